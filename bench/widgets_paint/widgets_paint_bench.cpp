// Paint cost of the pad and metronome panels at their size on the main screen, offscreen.
// Run: QT_QPA_PLATFORM=offscreen build/bench/widgets_paint/bench_widgets_paint

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPalette>
#include <memory>
#include <string>
#include <vector>

#include "desktop/display_fonts.h"
#include "models/app_config.h"
#include "models/note.h"
#include "widgets/kit/equipment_module.h"
#include "widgets/metronome/beat_lamps.h"
#include "widgets/metronome/metronome_panel.h"
#include "widgets/pad/pad_panel.h"

namespace {

using velmora::AppConfig;
using velmora::EquipmentModule;
using velmora::MetronomePanel;
using velmora::Note;
using velmora::PadPanel;

constexpr int kModuleHeight = 560;
constexpr int kPadWidth = 680;
constexpr int kMetronomeWidth = 300;

// Each name fills the first two fields of its Note, so the active key given to padInputs has to be
// spelled as it is here, sharps included.
std::vector<Note> twelveKeys() {
    std::vector<Note> notes;
    for (const char* key : {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}) {
        notes.push_back(Note{key, key, {}});
    }
    return notes;
}

// A dark page holding one module, shown offscreen.
std::unique_ptr<QWidget> page(QWidget* panel, const QString& title, int width) {
    auto window = std::make_unique<QWidget>();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0x0C, 0x0C, 0x0E));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    auto* module = new EquipmentModule(title, panel, window.get());
    // The 10 pixel margin on each side is why the window is 20 larger both ways: the pad module of
    // 680 x 560 gets a window of 700 x 580.
    module->setGeometry(10, 10, width, kModuleHeight);
    window->resize(width + 20, kModuleHeight + 20);
    window->show();
    // Handles the events that showing the window has queued, so they don't fall into the caller's
    // first repaint.
    QApplication::processEvents();
    return window;
}

PadPanel::Inputs padInputs(const char* active) {
    return {twelveKeys(),
            {"Pad #0 Default", "Pad #1 Airy High"},
            std::nullopt,
            std::string(active),
            false};
}

void BM_PadPanelFrame(benchmark::State& state) {
    auto* panel = new PadPanel(padInputs("F#"));
    auto window = page(panel, QStringLiteral("PAD"), kPadWidth);
    // repaint() paints before it returns; update() would only queue a paint event, and the loop
    // would time the queueing.
    for (auto _ : state) window->repaint();
}
BENCHMARK(BM_PadPanelFrame)->Unit(benchmark::kMicrosecond);

// Building the panel and its first frame, every cache cold (blurs included).
void BM_PadPanelFirstFrame(benchmark::State& state) {
    // The window is local to the loop body, so every pass builds a new one, and destroying it at
    // the end of the pass is part of the measured time.
    for (auto _ : state) {
        auto* panel = new PadPanel(padInputs("F#"));
        auto window = page(panel, QStringLiteral("PAD"), kPadWidth);
        window->repaint();
    }
}
BENCHMARK(BM_PadPanelFirstFrame)->Unit(benchmark::kMillisecond);

void BM_MetronomePanelFrame(benchmark::State& state) {
    AppConfig config;
    config.accent = true;
    auto* panel = new MetronomePanel({config, true, 0}, {});
    auto window = page(panel, QStringLiteral("METRONOME"), kMetronomeWidth);
    for (auto _ : state) window->repaint();
}
BENCHMARK(BM_MetronomePanelFrame)->Unit(benchmark::kMicrosecond);

// What one reported beat costs: the rebuild with the new beat and the repaint it causes.
void BM_MetronomeBeat(benchmark::State& state) {
    AppConfig config;
    config.accent = true;
    auto* panel = new MetronomePanel({config, true, 0}, {});
    auto window = page(panel, QStringLiteral("METRONOME"), kMetronomeWidth);
    int beat = 0;
    for (auto _ : state) {
        // Runs 1, 2, 3, 0 and round again; the panel was built with beat 0, so even the first pass
        // brings a different beat.
        beat = (beat + 1) % 4;
        panel->setInputs({config, true, beat});
        // Only the lamps are repainted directly, not the whole window as in the frame benchmark.
        panel->beatLamps()->repaint();
    }
}
BENCHMARK(BM_MetronomeBeat)->Unit(benchmark::kMicrosecond);

// A key change: rebuild with a new sounding key, then paint every frame of the 80 ms change.
void BM_PadKeyChange(benchmark::State& state) {
    auto* panel = new PadPanel(padInputs("C"));
    auto window = page(panel, QStringLiteral("PAD"), kPadWidth);
    bool flip = false;
    for (auto _ : state) {
        // The panel starts on C and the first pass flips to G, then back to C, so every pass is a
        // real change of key.
        flip = !flip;
        panel->setInputs(padInputs(flip ? "G" : "C"));
        window->repaint();
    }
}
BENCHMARK(BM_PadKeyChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to run before QApplication reads the variable; a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after the application object, which Qt's font handling needs, and before any benchmark
    // builds a panel.
    velmora::DisplayFonts::load();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
