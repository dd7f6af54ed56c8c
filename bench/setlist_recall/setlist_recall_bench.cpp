// UI work of stepping through a setlist as long as a file may hold (2000 songs): the recall, the
// redraw it causes and a frame of the whole screen; and, for comparison, a rebuild of the strip.
// Run: QT_QPA_PLATFORM=offscreen build/bench/setlist_recall/bench_setlist_recall
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/home_screen.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/setlist_file.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"

namespace {

constexpr int kSongs = velmora::SetlistFile::kMaxSongs;

struct Screen {
    Screen() {
        qputenv("HOME", home.path().toLocal8Bit());
        std::vector<velmora::SetlistSong> songs;
        for (int i = 0; i < kSongs; ++i) {
            velmora::AppConfig config;
            config.bpm = 60 + i % 120;
            songs.push_back({"song" + std::to_string(i), "Música " + std::to_string(i), config});
        }
        velmora::SetlistStorage(store).save(songs);
        window.resize(1280, 800);
        screen = new velmora::HomeScreen(context, &window);
        screen->resize(window.size());
        window.show();
        QElapsedTimer waited;
        waited.start();
        while (screen->state().setlist().songs().size() != kSongs && waited.elapsed() < 60000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        // What is paid once per start (the first paint of the new cards, the first song shown)
        // stays out of the figures.
        screen->state().recallSongAt(kSongs - 1);
        QApplication::processEvents();
        QImage warm(1280, 800, QImage::Format_ARGB32_Premultiplied);
        screen->render(&warm);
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
    static Screen instance;
    return instance;
}

void BM_RecallIn2000Songs(benchmark::State& state) {
    screen();  // built outside the figures: loading 2000 songs is not a recall
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    int index = 0;
    for (auto _ : state) {
        screen().screen->state().recallSongAt(index++ % kSongs);
        QApplication::processEvents();
        screen().screen->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RecallIn2000Songs)->Unit(benchmark::kMillisecond);

void BM_FrameOf2000Songs(benchmark::State& state) {
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        screen().screen->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_FrameOf2000Songs)->Unit(benchmark::kMillisecond);

// What every recall cost when the strip was built anew each time.
void BM_StripRebuiltFor2000Songs(benchmark::State& state) {
    for (auto _ : state) {
        screen().screen->state().setlist().toggleEditing();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StripRebuiltFor2000Songs)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
