/*
 * Builds the session first, hands it to each adapter, and starts them in that same order.
 */
#include "stage/stage.h"

#include "session/stage_services.h"

namespace velmora {

Stage::Stage(StageServices& services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_session(services),
      m_midiControl(m_session, services.preferences()),
      m_midiOut(m_session, services),
      m_remote(m_session, services.preferences()),
      m_link(m_session, services) {}

Stage::~Stage() = default;

void Stage::start() {
    if (m_started) return;
    // Set before the calls below, so a start() made from within one returns at once.
    m_started = true;
    m_session.start();
    m_midiControl.start();
    m_midiOut.start();
    m_remote.start();
    m_link.start();
}

}  // namespace velmora
