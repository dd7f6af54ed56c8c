// Paint cost of the whole main screen at 1280 x 800, and of one beat.
// Run: QT_QPA_PLATFORM=offscreen build/bench/home_paint/bench_home_paint
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/home_screen.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"

namespace {

// One complete screen on an offline audio backend, shared by the benchmarks here. Members are
// built in declaration order before the constructor body runs, so each one may use those above it:
// the store needs the folder's path, the services need the audio and the store.
struct Screen {
    Screen() {
        qputenv("HOME", home.path().toLocal8Bit());
        window.resize(1280, 800);
        // The window is the parent and deletes the screen, hence the plain pointer.
        screen = new velmora::HomeScreen(context, &window);
        screen->resize(window.size());
        window.show();
        QApplication::processEvents();
    }
    QTemporaryDir home;
    velmora::PreferencesStore store{home.path() + "/preferences.json"};
    velmora::AudioEngine engine{std::make_unique<velmora::OfflineBackend>()};
    velmora::AudioController audio{engine};
    velmora::ClickGenerator generator;
    velmora::StageServices services{audio, &generator, store};
    velmora::Stage stage{services};
    QWidget window;
    velmora::AppContext context{&window, stage};
    velmora::HomeScreen* screen;
};

Screen& screen() {
    // Built on the first call, which has to come after main has created the QApplication, because
    // widgets cannot exist without one.
    static Screen instance;
    return instance;
}

void BM_HomeScreenFullFrame(benchmark::State& state) {
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        screen().screen->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_HomeScreenFullFrame)->Unit(benchmark::kMillisecond);

void BM_HomeScreenFrameAfterAChange(benchmark::State& state) {
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    int tempo = 60;
    for (auto _ : state) {
        velmora::AppConfig config = screen().screen->state().config();
        // Gives a different tempo on each pass, so the new config never equals the last: 60 % 100
        // gives 120 bpm, 99 gives 159, then 100 wraps to 60.
        config.bpm = 60 + (tempo++ % 100);
        screen().screen->state().applyPanelConfig(config);
        screen().screen->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_HomeScreenFrameAfterAChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin while being constructed. A
    // value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
