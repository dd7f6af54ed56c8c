#include "session/stage_services.h"

#include "services/audio_controller.h"
#include "services/metronome_service.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"

namespace velmora {

StageServices::StageServices(AudioController& audio, ClickGeneratorCommands* clickGenerator,
                             PreferencesStore& preferences, QObject* parent)
    : QObject(parent),
      m_audio(audio),
      m_preferences(preferences),
      m_clickGenerator(clickGenerator),
      m_notes(std::make_unique<NotesLoader>()),
      m_metronome(std::make_unique<MetronomeService>(
          clickGenerator, [this](int heard, bool) { emit beat(heard); })),
      m_pad(std::make_unique<PadAudioService>(*m_notes, audio)) {}

StageServices::~StageServices() {
    // The click first, then the pad: neither may be heard again once its service is gone. The
    // engine is closed by whoever owns it.
    m_metronome->dispose();
    m_pad->dispose();
}

}  // namespace velmora
