#include <QApplication>

#include "app/app_entry.h"
#include "audio/audio_engine.h"
#include "audio/system_audio_backend.h"
#include "desktop/app_context.h"
#include "main_window.h"
#include "output_buffer_override.h"
#include "platform/debug_log.h"
#include "platform/quit_on_signal.h"
#include "platform_services.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/stage_services.h"
#include "shutdown_guard.h"
#include "stage/stage.h"

int main(int argc, char** argv) {
    // Declared first so that it watches the whole teardown, the application object's included.
    velmora::ShutdownGuard shutdownGuard;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    velmora::DebugLog::install();
    // A signal quits like closing the window: the teardown below runs.
    velmora::QuitOnSignal quitOnSignal;

    velmora::MainWindow window;
    QWidget* view = window.attachInterface();
    // The engine outlives the platform services: the click generator plays inside its stream.
    // The desktop sound server is reached natively, every other device through PortAudio.
    velmora::AudioEngine audioEngine(std::make_unique<velmora::SystemAudioBackend>());
    if (const auto measured = velmora::OutputBufferOverride::fromEnvironment())
        audioEngine.setStreamSettings(*measured);
    velmora::AudioController audioController(audioEngine);
    velmora::PlatformServices platform(&window, audioEngine);
    int result = 0;
    {
        // Pad and click over the one engine, and the stage over them, for every screen.
        velmora::StageServices services(audioController, platform.clickGenerator(),
                                        platform.preferences());
        velmora::Stage stage(services);
        velmora::AppContext context(view, stage, platform.windowManager());
        velmora::startApplication(context);
        result = application.exec();
        shutdownGuard.arm(std::chrono::seconds(5), result);
        // The screens go first, bound to the stage; then the stage with its remote, MIDI and
        // Link, then the services, which silence the click and the pad.
        delete view;
    }
    // The engine's owner closes it while the platform services still exist; the window itself
    // is destroyed last.
    audioEngine.deinit();
    return result;
}
