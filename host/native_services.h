#pragma once

#include <QObject>
#include <QWidget>

namespace velmora {

class AudioEngine;
class ClickGenerator;
class NativeRegistry;

// The host's native services, alive for the whole program.
class NativeServices {
  public:
    // `audioEngine` must outlive this object: the click generator plays inside its stream.
    NativeServices(QWidget* mainWindow, AudioEngine& audioEngine);
    ~NativeServices();
    NativeServices(const NativeServices&) = delete;
    NativeServices& operator=(const NativeServices&) = delete;

    // Binds the services in the host's order: click generator, screen information,
    // preferences store, window manager.
    void registerAll(NativeRegistry& registry);

  private:
    QObject m_owner;  // parent of every service, so they go together
    QWidget* m_mainWindow;
    AudioEngine& m_audioEngine;
    ClickGenerator* m_clickGenerator = nullptr;
};

}  // namespace velmora
