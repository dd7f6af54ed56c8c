#include "equalizer_design.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace velmora {
namespace {

using Complex = std::complex<double>;

// Edges must stay clear of Nyquist for the pre-warp below.
constexpr double kMaxEdgeFraction = 0.45;
constexpr double kLowShelfProbeHz = 40.0;
constexpr double kHighShelfProbeHz = 16000.0;
constexpr double kHighShelfProbeFraction = 0.4;

double prewarp(double hz, double sampleRate) {
    const double limited = std::min(hz, kMaxEdgeFraction * sampleRate);
    return std::tan(std::numbers::pi * limited / sampleRate);
}

// Bilinear map from the pre-warped analogue plane to z.
Complex toZ(Complex sd) {
    return (1.0 + sd) / (1.0 - sd);
}

// A section with poles {p, conj p} and zeros {q, conj q}, scaled to gain 1 at `reference`
// (a point of the unit circle outside the band).
BiquadCoefficients sectionFromRoots(Complex pole, Complex zero, Complex reference) {
    const double a1 = -2.0 * pole.real();
    const double a2 = std::norm(pole);
    const double b1 = -2.0 * zero.real();
    const double b2 = std::norm(zero);
    const Complex zInv = 1.0 / reference;
    const Complex numerator = 1.0 + b1 * zInv + b2 * zInv * zInv;
    const Complex denominator = 1.0 + a1 * zInv + a2 * zInv * zInv;
    const double scale = std::abs(denominator) / std::abs(numerator);
    return {scale, scale * b1, scale * b2, a1, a2};
}

// Upper-half-plane root of prototype section i of order n: the poles of 1/(1 + s^2n) for
// radius 1, the zeros of g^2n + s^2n for radius g.
Complex prototypeRoot(int i, int order, double radius) {
    const double phi = (2.0 * i + 1.0) * std::numbers::pi / (2.0 * order);
    return radius * Complex(-std::sin(phi), std::cos(phi));
}

}  // namespace

EqualizerBandDesign designEqualizerBand(int band, double gain, double sampleRate) noexcept {
    EqualizerBandDesign design;
    if (gain == 1.0 || band < 0 || band >= static_cast<int>(kEqualizerBands.size())) return design;
    const EqualizerBand& edges = kEqualizerBands[static_cast<std::size_t>(band)];
    const bool lowShelf = edges.lowEdgeHz <= 0.0;
    const bool highShelf = edges.highEdgeHz <= 0.0;
    const int order = (lowShelf || highShelf) ? kShelfOrder : kBandPassOrder;
    const double g = std::pow(std::max(gain, 0.0), 1.0 / order);

    if (lowShelf || highShelf) {
        // s = sd / wc maps the prototype's inside (s = 0) to DC; s = wc / sd maps it to Nyquist.
        const double wc = prewarp(lowShelf ? edges.highEdgeHz : edges.lowEdgeHz, sampleRate);
        const Complex outside = lowShelf ? Complex(-1.0, 0.0) : Complex(1.0, 0.0);
        for (int i = 0; i < order / 2; ++i) {
            const Complex p = prototypeRoot(i, order, 1.0);
            const Complex q = prototypeRoot(i, order, g);
            const Complex zp = toZ(lowShelf ? wc * p : wc / p);
            const Complex zq = g == 0.0 ? (lowShelf ? Complex(1.0, 0.0) : Complex(-1.0, 0.0))
                                        : toZ(lowShelf ? wc * q : wc / q);
            design.sections[static_cast<std::size_t>(design.sectionCount++)] =
                sectionFromRoots(zp, zq, outside);
        }
        return design;
    }

    // s = (sd^2 + w0^2) / (B sd): each prototype root becomes two, both kept with their
    // conjugates, so every prototype section yields two sections.
    const double wl = prewarp(edges.lowEdgeHz, sampleRate);
    const double wh = prewarp(edges.highEdgeHz, sampleRate);
    const double bandwidth = wh - wl;
    const double centreSquared = wl * wh;
    const auto bandPassRoots = [&](Complex root) {
        const Complex disc = std::sqrt(root * root * bandwidth * bandwidth - 4.0 * centreSquared);
        return std::pair{(root * bandwidth + disc) / 2.0, (root * bandwidth - disc) / 2.0};
    };
    const Complex dc(1.0, 0.0);
    for (int i = 0; i < order / 2; ++i) {
        const auto [p1, p2] = bandPassRoots(prototypeRoot(i, order, 1.0));
        const auto [q1, q2] = bandPassRoots(prototypeRoot(i, order, g));
        design.sections[static_cast<std::size_t>(design.sectionCount++)] =
            sectionFromRoots(toZ(p1), toZ(q1), dc);
        design.sections[static_cast<std::size_t>(design.sectionCount++)] =
            sectionFromRoots(toZ(p2), toZ(q2), dc);
    }
    return design;
}

double equalizerBandProbeHz(int band, double sampleRate) noexcept {
    const EqualizerBand& edges = kEqualizerBands[static_cast<std::size_t>(band)];
    if (edges.lowEdgeHz <= 0.0) return kLowShelfProbeHz;
    if (edges.highEdgeHz <= 0.0)
        return std::min(kHighShelfProbeHz, kHighShelfProbeFraction * sampleRate);
    const double centre =
        std::sqrt(prewarp(edges.lowEdgeHz, sampleRate) * prewarp(edges.highEdgeHz, sampleRate));
    return std::atan(centre) * sampleRate / std::numbers::pi;
}

}  // namespace velmora
