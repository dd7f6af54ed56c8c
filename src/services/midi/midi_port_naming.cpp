/*
 * Turns raw port names into prefixed ones and numbers repeats from counts kept per instance, so
 * each listing needs a fresh object.
 */
#include "services/midi/midi_port_naming.h"

#include <QRegularExpression>

namespace velmora {

QString MidiPortNaming::prefix(RtMidi::Api api) {
    return api == RtMidi::UNIX_JACK ? QStringLiteral("JACK: ") : QStringLiteral("ALSA: ");
}

QString MidiPortNaming::stable(RtMidi::Api api, const std::string& raw) {
    QString text = QString::fromStdString(raw);
    // Only a trailing pair goes: "Synth 20:0" becomes "Synth", while digits elsewhere stay.
    if (api == RtMidi::LINUX_ALSA)
        text.remove(QRegularExpression(QStringLiteral("\\s+\\d+:\\d+$")));
    return prefix(api) + text;
}

// A new name's count starts at zero, so its first port stays unnumbered.
QString MidiPortNaming::next(RtMidi::Api api, const std::string& raw) {
    const QString name = stable(api, raw);
    const int occurrence = ++m_seen[name];
    return occurrence == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(occurrence);
}

}  // namespace velmora
