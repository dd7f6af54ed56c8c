/*
 * Turns an on/off target into a progress value that a QVariantAnimation moves and
 * progressChanged() reports. setTarget() starts each run from the present progress, so a reversal
 * does not jump.
 */
#include "widgets/kit/look_transition.h"

#include <cmath>

namespace velmora {

LookTransition::LookTransition(int durationMs, bool on, QObject* parent)
    : QObject(parent), m_progress(on ? 1.0 : 0.0), m_on(on), m_durationMs(durationMs) {
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        emit progressChanged(m_progress);
    });
    // Settles exactly on 0 or 1 for the current target.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = m_on ? 1.0 : 0.0;
        emit progressChanged(m_progress);
    });
}

void LookTransition::setTarget(bool on) {
    if (on == m_on) return;
    m_on = on;
    const qreal goal = on ? 1.0 : 0.0;
    m_animation.stop();
    // A reversal halfway through takes only the remaining share of the time.
    const int duration = static_cast<int>(std::lround(std::abs(goal - m_progress) * m_durationMs));
    // Reversing at 0.25 of a 200 ms transition runs 50 ms; a share that rounds to 0 skips the
    // animation.
    if (duration <= 0) {
        m_progress = goal;
        emit progressChanged(m_progress);
        return;
    }
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(goal);
    m_animation.setDuration(duration);
    m_animation.start();
}

}  // namespace velmora
