#pragma once

#include <QObject>

#include "session/stage_session.h"
#include "stage/midi_control.h"
#include "stage/stage_link.h"
#include "stage/stage_midi_out.h"
#include "stage/stage_remote.h"

namespace velmora {

class StageServices;

// The stage as one object: the session and every input and output around it (MIDI control,
// MIDI out with its clock, the phone remote, Link). Built once by the program over its stage
// services, before any screen; the screens only bind to it. The members are declared in the
// order they are built, so they go in the reverse one: every adapter before the session it
// drives. The inputs open what is stored (ports, the remote, Link) only in `start()`, so nothing
// reaches the session before its engine runs. UI thread only.
class Stage : public QObject {
    Q_OBJECT
  public:
    // `services` outlives the stage.
    explicit Stage(StageServices& services, QObject* parent = nullptr);
    ~Stage() override;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Starts the engine, the loading of the catalogue and the setlist, then the inputs and
    // outputs. Only the first call does anything.
    void start();
    bool started() const { return m_started; }

    StageServices& services() { return m_services; }
    StageSession& session() { return m_session; }
    MidiControl& midiControl() { return m_midiControl; }
    StageMidiOut& midiOut() { return m_midiOut; }
    StageRemote& remote() { return m_remote; }
    StageLink& link() { return m_link; }

  private:
    StageServices& m_services;
    StageSession m_session;
    MidiControl m_midiControl;
    StageMidiOut m_midiOut;
    StageRemote m_remote;
    StageLink m_link;
    bool m_started = false;
};

}  // namespace velmora
