/*
 * Writes each click command down as text and then hands it to the inner generator, if there is
 * one. Most commands go through record, which first lets failOn throw, so a failing command is
 * neither written down nor passed on. Sounds are turned into names by comparing their bytes with
 * the shipped files, and numbers into short text, which keeps the lines easy to compare.
 */
#include "support/session/recording_click_generator.h"

#include <QFile>
#include <QString>
#include <stdexcept>

namespace velmora::test {
namespace {

QByteArray shippedSound(const char* name) {
    QFile file(QStringLiteral(":/assets/audio/%1.wav").arg(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Which shipped sound some bytes are, so that the lines read as names.
std::string soundName(const QByteArray& bytes) {
    // Must come first: shippedSound also gives no bytes for a resource it cannot open, and empty
    // input would then be taken for that sound.
    if (bytes.isEmpty()) return "none";
    for (const char* name : {"beep", "deep", "click", "click_accent"}) {
        if (bytes == shippedSound(name)) return name;
    }
    return "unknown";
}

// Whole numbers as the numbers they are ("120"), others with their fraction ("97.5").
std::string number(double value) {
    // Qt's default format keeps six significant digits, so 120.00001 also reads "120".
    return QString::number(value).toStdString();
}

}  // namespace

RecordingClickGenerator::RecordingClickGenerator(ClickGeneratorCommands& inner) : m_inner(&inner) {
    // Joins signal to signal: a tick of the inner generator leaves this object as its own, just as
    // one from sendTick does.
    connect(&inner, &ClickGeneratorCommands::tick, this, &ClickGeneratorCommands::tick);
}

void RecordingClickGenerator::initialize(const QByteArray& mainWav, const QByteArray& accentWav,
                                         double tempo, double level, bool ticksOn, int beatsPerBar,
                                         int sampleRate) {
    record("initialize",
           soundName(mainWav) + " " + soundName(accentWav) + " tempo=" + number(tempo) +
               " level=" + number(level) + " ticks=" + (ticksOn ? "on" : "off") +
               " beats=" + std::to_string(beatsPerBar) + " rate=" + std::to_string(sampleRate));
    if (m_inner)
        m_inner->initialize(mainWav, accentWav, tempo, level, ticksOn, beatsPerBar, sampleRate);
}

void RecordingClickGenerator::play() {
    record("play");
    if (m_inner) m_inner->play();
}

void RecordingClickGenerator::playAt(std::uint64_t frame) {
    record("playAt", std::to_string(frame));
    if (m_inner) m_inner->playAt(frame);
}

void RecordingClickGenerator::stop() {
    record("stop");
    if (m_inner) m_inner->stop();
}

// Frame 48000 at tempo 120, 4 beats, level 0.5 and beat 0 reads "restart 48000 tempo=120 beats=4
// level=0.5 beat=0".
void RecordingClickGenerator::restart(std::uint64_t frame, const ClickTrack::RunChange& change) {
    record("restart", std::to_string(frame) + " tempo=" + number(change.tempo) + " beats=" +
                          std::to_string(change.beatsPerBar) + " level=" + number(change.level) +
                          " beat=" + std::to_string(change.beat));
    if (m_inner) m_inner->restart(frame, change);
}

void RecordingClickGenerator::setTempo(double tempo) {
    record("setTempo", number(tempo));
    if (m_inner) m_inner->setTempo(tempo);
}

void RecordingClickGenerator::shiftAt(std::uint64_t expected, std::int64_t shift) {
    record("shiftAt", std::to_string(expected) + " " + std::to_string(shift));
    if (m_inner) m_inner->shiftAt(expected, shift);
}

void RecordingClickGenerator::setLevel(double level) {
    record("setLevel", number(level));
    // Kept as a double too, since the text line rounds it; a level whose command threw does not
    // get here.
    levels.push_back(level);
    if (m_inner) m_inner->setLevel(level);
}

void RecordingClickGenerator::setRoute(double pan, int outputPair) {
    record("setRoute", number(pan) + " " + std::to_string(outputPair));
    if (m_inner) m_inner->setRoute(pan, outputPair);
}

void RecordingClickGenerator::setBeatsPerBar(int beatsPerBar) {
    record("setBeatsPerBar", std::to_string(beatsPerBar));
    if (m_inner) m_inner->setBeatsPerBar(beatsPerBar);
}

void RecordingClickGenerator::setPattern(const ClickPattern& pattern) {
    // Checks failOn directly instead of through record, so a pattern can fail like the other
    // commands yet adds no line to commands.
    throwIfFailing("setPattern");
    patterns.push_back(pattern);
    if (m_inner) m_inner->setPattern(pattern);
}

void RecordingClickGenerator::setSounds(const QByteArray& mainWav, const QByteArray& accentWav) {
    record("setSounds", soundName(mainWav) + " " + soundName(accentWav));
    if (m_inner) m_inner->setSounds(mainWav, accentWav);
}

void RecordingClickGenerator::destroy() {
    record("destroy");
    if (m_inner) m_inner->destroy();
}

// A change that stops the run gets a last word: "changeAt 96000 tempo=90 beats=3 ends". The level
// and beat of the change are not in the line.
void RecordingClickGenerator::changeAt(std::uint64_t frame, const ClickTrack::RunChange& change) {
    record("changeAt", std::to_string(frame) + " tempo=" + number(change.tempo) +
                           " beats=" + std::to_string(change.beatsPerBar) +
                           (change.keepsRunning ? "" : " ends"));
    if (m_inner) m_inner->changeAt(frame, change);
}

// Only the number of words is written down, not which sounds they are.
void RecordingClickGenerator::setCountIn(const QList<QByteArray>& words) {
    record("setCountIn", std::to_string(words.size()));
    if (m_inner) m_inner->setCountIn(words);
}

void RecordingClickGenerator::collectRendered() {
    if (m_inner) m_inner->collectRendered();
}

// With an inner generator its answer counts and barLines is ignored.
std::optional<std::array<std::uint64_t, 2>> RecordingClickGenerator::nextBarLines() const {
    return m_inner ? m_inner->nextBarLines() : barLines;
}

void RecordingClickGenerator::record(const std::string& name, const std::string& arguments) {
    // Throwing before the push keeps commands to those that were accepted.
    throwIfFailing(name);
    commands.push_back(arguments.empty() ? name : name + " " + arguments);
}

void RecordingClickGenerator::throwIfFailing(const std::string& name) const {
    // An empty failOn matches no command, as each passes a name. It is read anew on every call, so
    // a test can set or clear it between two commands.
    if (failOn == "*" || failOn == name) throw std::runtime_error("device gone");
}

}  // namespace velmora::test
