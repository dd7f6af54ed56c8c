#pragma once

#include <QObject>
#include <memory>

namespace velmora {

class AudioController;
class ClickGeneratorCommands;
class MetronomeService;
class NotesLoader;
class PadAudioService;
class PreferencesStore;

// The services a stage session plays through, built once by the program's composition root
// over its one engine: the notes catalogue, the pad (through the audio controller) and the
// click (through the click generator inside the engine's stream). Pad and click reach the audio
// core the same way, and a test builds them over an offline engine. UI thread.
class StageServices : public QObject {
    Q_OBJECT
  public:
    // `audio`, `clickGenerator` and `preferences` outlive this object; the generator may be
    // missing (no click, said once).
    StageServices(AudioController& audio, ClickGeneratorCommands* clickGenerator,
                  PreferencesStore& preferences, QObject* parent = nullptr);
    // Silences the click and the pad; the engine stays open.
    ~StageServices() override;

    AudioController& audio() { return m_audio; }
    PreferencesStore& preferences() { return m_preferences; }
    NotesLoader& notes() { return *m_notes; }
    MetronomeService& metronome() { return *m_metronome; }
    PadAudioService& pad() { return *m_pad; }
    // The click generator the metronome drives, for what follows the click (the MIDI clock);
    // may be missing.
    ClickGeneratorCommands* clickGenerator() const { return m_clickGenerator; }

  signals:
    // The beat heard, from 0 at the bar line.
    void beat(int beat);

  private:
    AudioController& m_audio;
    PreferencesStore& m_preferences;
    ClickGeneratorCommands* m_clickGenerator;
    std::unique_ptr<NotesLoader> m_notes;
    std::unique_ptr<MetronomeService> m_metronome;
    std::unique_ptr<PadAudioService> m_pad;
};

}  // namespace velmora
