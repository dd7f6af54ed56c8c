/*
 * Turns calls on the UI thread into commands for a mixer, which the backend's stream renders on
 * its own thread. A sound enters through adoptDecoded, start binds it to a free voice slot, and
 * later calls reach the voice by its handle through send. Voices the mixer has finished with come
 * back as retired handles, and collectRetired then releases their slots and audio. While no stream
 * is open, commands are applied on the calling thread instead, so voices keep their state until
 * checkStream or changeDevice opens one again.
 */
#include "audio_engine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio_engine_error.h"

namespace velmora {
namespace {

constexpr double kMaxVolume = 16.0;
// The generation gets the bits of a 32-bit handle that the slot index leaves free.
constexpr std::uint32_t kGenerationMask = (1u << (32 - kVoiceSlotBits)) - 1;

// Clamps to the pairs the mixer knows, not to those of the open stream: -1 becomes 0, outputs 1+2.
std::uint8_t outputPairCode(int pair) {
    return static_cast<std::uint8_t>(std::clamp<int>(pair, 0, Mixer::kMaxPairs - 1));
}

// A NaN or an infinity of either sign becomes `low`, so an infinite volume gives 0 and not 16. The
// test is needed because std::clamp hands a NaN straight back.
double clampFinite(double value, double low, double high) {
    return std::isfinite(value) ? std::clamp(value, low, high) : low;
}

// Filters given whole are held to the same ranges as those set one attribute at a time.
FilterChainSettings clampedFilters(const FilterChainSettings& given) {
    FilterChainSettings chain = given;
    // Clamped before the loop, which uses the count to index the fixed filter array.
    chain.count = std::clamp(chain.count, 0, kMaxFiltersPerSound);
    for (int slot = 0; slot < chain.count; ++slot) {
        FilterSettings& filter = chain.filters[static_cast<std::size_t>(slot)];
        const int attributes = FilterSettings::attributeCount(filter.type);
        for (int attribute = 0; attribute < attributes; ++attribute) {
            float& value = filter.values[static_cast<std::size_t>(attribute)];
            // A value that is not finite counts as 0 and is then moved into the attribute's own
            // range, which need not contain 0.
            value = FilterSettings::clampAttribute(filter.type, attribute,
                                                   std::isfinite(value) ? value : 0.0F);
        }
    }
    return chain;
}

}  // namespace

// The mixer exists from here on, before any stream does, so sources can be attached and the clock
// members read before init. init later gives it the rate of its settings.
AudioEngine::AudioEngine(std::unique_ptr<AudioBackend> backend)
    : m_backend(std::move(backend)),
      m_mixer(std::make_unique<Mixer>(EngineSettings{}.sampleRate)) {}

AudioEngine::~AudioEngine() {
    // The stream has to close before the members go: m_mixer is declared after m_backend and so
    // destroyed first, while an open stream would still be rendering through it.
    deinit();
}

void AudioEngine::requireInitialized() const {
    if (!m_initialized) throw AudioEngineError("engine not initialized");
}

void AudioEngine::init() {
    init(m_settings);
}

void AudioEngine::init(const EngineSettings& settings) {
    if (m_initialized) return;
    // The latency test is written as a negation so that NaN is refused along with negative values.
    if (settings.sampleRate == 0 || settings.framesPerBuffer == 0 ||
        !(settings.outputLatencySeconds >= 0.0))
        throw AudioEngineError("invalid stream settings");
    // Stored before opening because openStream reads m_settings. They stay stored when opening
    // fails, so a plain init() tries the same ones again.
    m_settings = settings;
    m_backend->initialize();
    try {
        m_mixer->setSampleRate(settings.sampleRate);
        openStream(settings.deviceId >= 0 ? settings.deviceId : m_backend->defaultDeviceId());
    } catch (...) {
        m_backend->terminate();
        throw;
    }
    // Set only once the stream is open: after a failure the backend is terminated and init can be
    // called again.
    m_initialized = true;
    m_globalVolume = 1.0;
}

// Voices are reset before collectRetired so that their slots let go of the audio, and the sounds
// follow. m_nextSound is not reset, so sounds of the next init get new handles.
void AudioEngine::deinit() noexcept {
    if (!m_initialized) return;
    m_backend->closeStream();
    // No stream runs now, so this thread may drive the mixer directly.
    m_mixer->resetVoicesAndVolume();
    collectRetired();
    m_sounds.clear();
    m_backend->terminate();
    m_initialized = false;
    m_streamLost = false;
    m_deviceId = -1;
}

void AudioEngine::openStream(int deviceId) {
    // The mixer's width may change only while no block is being rendered.
    m_backend->closeStream();
    const std::uint32_t channels = outputChannelsOf(deviceId);
    m_mixer->setOutputChannels(channels);
    m_mixer->beginStream();
    m_backend->openStream({deviceId, m_settings.sampleRate, m_settings.framesPerBuffer,
                           m_settings.outputLatencySeconds, channels, m_settings.latencyChosen},
                          *m_mixer);
    // Reached only when the backend did not throw, so after a failed open m_deviceId still names
    // the device used before. changeDevice and tryReopenLostStream build on that. The underrun
    // count restarts because the backend counts from the opening of its stream.
    m_deviceId = deviceId;
    m_underrunsReported = 0;
}

// A device listed with 1 output gives 2, one with 6 gives 6 and one with 32 gives 16; a device not
// in the list gives 2.
std::uint32_t AudioEngine::outputChannelsOf(int deviceId) {
    std::vector<PlaybackDevice> devices;
    try {
        devices = m_backend->devices();
    } catch (const AudioEngineError&) {
        return 2;  // the device may still open; stereo is what every device takes
    }
    for (const PlaybackDevice& device : devices)
        if (device.id == deviceId)
            return static_cast<std::uint32_t>(
                std::clamp<int>(device.outputChannels, 2, static_cast<int>(kMaxOutputChannels)));
    return 2;
}

std::vector<PlaybackDevice> AudioEngine::listPlaybackDevices() {
    requireInitialized();
    return m_backend->devices();
}

void AudioEngine::changeDevice(int deviceId) {
    requireInitialized();
    const int previous = m_deviceId;
    m_backend->closeStream();
    try {
        openStream(deviceId);
        m_streamLost = false;
    } catch (const AudioEngineError&) {
        try {
            openStream(previous);
        } catch (const AudioEngineError&) {
            // Neither device plays; the voices wait for the previous one to come back.
            m_streamLost = true;
            m_lastReopenAttempt = std::chrono::steady_clock::now();
        }
        // Rethrows the failure of the requested device, even when the previous one failed to open
        // as well, so the caller learns why its own choice was refused.
        throw;
    }
}

bool AudioEngine::isStreamRunning() const {
    return m_initialized && m_backend->isStreamOpen();
}

void AudioEngine::checkStream() {
    collectRetired();
    if (!m_initialized) return;
    if (!m_backend->isStreamOpen()) {
        if (m_streamLost) tryReopenLostStream();
        return;
    }
    // Runs before the failure check, so the last underruns of a dying stream are queued ahead of
    // its streamStopped event.
    reportStreamHealth();
    std::optional<std::string> failure = m_backend->pollFailure();
    if (!failure) return;
    m_events.push_back({EngineEvent::Kind::streamStopped, std::move(*failure)});
    m_backend->closeStream();
    // The closed stream will not take the commands still queued, so they are applied here; voices
    // this ends are released straight after.
    m_mixer->applyPendingCommands();
    collectRetired();
    m_streamLost = true;
    // Counts as an attempt, so the first reopening waits for a check more than one second from
    // now.
    m_lastReopenAttempt = std::chrono::steady_clock::now();
}

bool AudioEngine::takeEvent(EngineEvent& event) {
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

void AudioEngine::reportStreamHealth() {
    if (std::optional<std::string> refusal = m_backend->takeSchedulingRefusal())
        m_events.push_back({EngineEvent::Kind::realtimeRefused, std::move(*refusal)});
    // The event carries the buffer in whole milliseconds: 0.05 s is reported as 50.
    if (const std::optional<double> buffer = m_backend->takeBufferGrowth())
        m_events.push_back({EngineEvent::Kind::bufferGrown,
                            {},
                            static_cast<std::uint64_t>(std::lround(*buffer * 1000.0))});
    // Events carry the total since the stream opened, not the increase: counts of 3 and then 5
    // give two events, 3 and 5.
    const std::uint64_t underruns = m_backend->underrunCount();
    if (underruns == m_underrunsReported) return;
    m_events.push_back({EngineEvent::Kind::underruns, {}, underruns});
    m_underrunsReported = underruns;
}

void AudioEngine::tryReopenLostStream() {
    // A device that is gone fails to open at once or hangs for a moment; once a second keeps
    // the UI thread responsive while still catching the device's return quickly.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastReopenAttempt <= kReopenInterval) return;
    // Noted before opening, so the interval runs from the start of an attempt, whether it succeeds
    // or not.
    m_lastReopenAttempt = now;
    try {
        openStream(m_deviceId);
    } catch (const AudioEngineError&) {
        return;
    }
    m_streamLost = false;
    m_events.push_back({EngineEvent::Kind::streamResumed, {}, 0, m_deviceId});
}

void AudioEngine::send(EngineCommand command) {
    // A command that already names a frame keeps it; the others take the one from setCommandFrame.
    if (std::uint64_t& atFrame = atFrameOf(command); atFrame == 0) atFrame = m_commandFrame;
    // A full queue throws before anything is counted or applied, so a caller can undo its own
    // bookkeeping knowing the mixer never got the command.
    if (!m_mixer->post(command)) throw AudioEngineError("too many pending audio commands");
    ++m_commandsSent;
    // With no stream to take them, commands apply at once: voices keep their state for later.
    if (!m_backend->isStreamOpen()) m_mixer->applyPendingCommands();
    collectRetired();
}

void AudioEngine::collectRetired() {
    VoiceHandle handle = 0;
    while (m_mixer->takeRetired(handle)) {
        VoiceSlot& slot = m_slots[voiceSlotOf(handle)];
        // A retired handle that is no longer the slot's own is skipped, so it cannot release the
        // audio of another voice. The generation is left alone below, because the next voice in
        // this slot counts on from it.
        if (slot.handle != handle) continue;
        slot.handle = 0;
        slot.sound = 0;
        slot.audio.reset();
    }
}

void AudioEngine::setGlobalVolume(double volume) {
    requireInitialized();
    const double clamped = clampFinite(volume, 0.0, kMaxVolume);
    send(engine_command::SetGlobalVolume{.volume = clamped});
    // Stored after send, so a refused command leaves globalVolume() at the last value the mixer
    // was given.
    m_globalVolume = clamped;
}

SoundHandle AudioEngine::adoptDecoded(std::shared_ptr<const DecodedAudio> audio) {
    requireInitialized();
    if (!audio || audio->frames() == 0) throw AudioEngineError("no audio frames");
    if (audio->sampleRate != sampleRate())
        throw AudioEngineError("decoded at " + std::to_string(audio->sampleRate) +
                               " Hz for a stream at " + std::to_string(sampleRate()) + " Hz");
    // Handles start at 1, which leaves 0 to mark a voice slot without a sound.
    const SoundHandle handle = m_nextSound++;
    m_sounds.emplace(handle, std::move(audio));
    return handle;
}

// The reference points into m_sounds and holds until that sound is erased.
const std::shared_ptr<const DecodedAudio>& AudioEngine::soundAudio(SoundHandle sound) const {
    const auto it = m_sounds.find(sound);
    if (it == m_sounds.end()) throw AudioEngineError("unknown sound " + std::to_string(sound));
    return it->second;
}

void AudioEngine::disposeSource(SoundHandle sound) {
    requireInitialized();
    const auto it = m_sounds.find(sound);
    if (it == m_sounds.end()) throw AudioEngineError("unknown sound " + std::to_string(sound));
    // Voices still playing keep the audio alive through their slots' own references.
    m_sounds.erase(it);
    bool lostCommand = false;
    for (std::uint32_t index = 0; index < Mixer::kMaxVoices; ++index) {
        const VoiceSlot& slot = m_slots[index];
        if (slot.sound != sound || !isValidVoiceHandle(slot.handle)) continue;
        // Posted directly and not through send, so a full queue does not end the loop before the
        // other voices are tried. The frame from setCommandFrame is therefore not applied, and
        // these stops are not in commandsSent.
        if (!m_mixer->post(engine_command::Stop{.handle = slot.handle})) {
            lostCommand = true;  // the voice plays on with its audio still referenced: no harm
            continue;
        }
        m_mixer->liveHandle(index).store(0);
    }
    if (!m_backend->isStreamOpen()) m_mixer->applyPendingCommands();
    collectRetired();
    // Thrown last: by now the sound is forgotten and each stop that found room has been posted.
    if (lostCommand) throw AudioEngineError("too many pending audio commands");
}

VoiceHandle AudioEngine::start(SoundHandle sound, const VoiceStart& start) {
    requireInitialized();
    // Frees the slots of voices that have ended since the last call, before looking for one. A
    // stopped voice occupies its slot until the mixer retires it.
    collectRetired();
    const std::shared_ptr<const DecodedAudio>& audio = soundAudio(sound);
    const auto free = std::find_if(m_slots.begin(), m_slots.end(),
                                   [](const VoiceSlot& slot) { return slot.handle == 0; });
    if (free == m_slots.end())
        throw AudioEngineError("all " + std::to_string(Mixer::kMaxVoices) + " voices are busy");
    const auto index = static_cast<std::uint32_t>(free - m_slots.begin());
    VoiceSlot& slot = *free;
    // A new generation gives the slot's next voice a different handle, so old handles stop
    // matching. After the highest value it wraps to 1, passing over 0.
    slot.generation = (slot.generation + 1) & kGenerationMask;
    if (slot.generation == 0) slot.generation = 1;

    const engine_command::Play play{
        .handle = makeVoiceHandle(index, slot.generation),
        .audio = audio.get(),
        .volume = clampFinite(start.volume, 0.0, kMaxVolume),
        .left = clampFinite(start.left, -1.0, 1.0),
        .right = clampFinite(start.right, -1.0, 1.0),
        .pair = outputPairCode(start.outputPair),
        .follow = start.follow,
        .looping = start.looping,
        .filters = clampedFilters(start.filters),
        .fadeInFrames = start.fadeInSeconds > 0.0 ? framesFor(start.fadeInSeconds) : 0,
    };
    // Slot and live handle are filled in before the command goes out: the audio thread may use the
    // raw audio pointer as soon as it is posted, and only the slot's reference keeps that audio
    // alive if the sound is disposed.
    slot.handle = play.handle;
    slot.sound = sound;
    slot.audio = audio;
    m_mixer->liveHandle(index).store(play.handle);
    try {
        send(play);
    } catch (...) {
        m_mixer->liveHandle(index).store(0);
        // Frees the slot but keeps its generation, so the next attempt gets a new handle.
        slot = VoiceSlot{0, slot.generation, 0, nullptr};
        throw;
    }
    return play.handle;
}

bool AudioEngine::isValidVoiceHandle(VoiceHandle voice) const {
    if (!m_initialized || voice == 0) return false;
    const std::uint32_t index = voiceSlotOf(voice);
    // The index is checked before it is used, since a caller may pass any number. Comparing the
    // whole handle also rejects an earlier voice of the same slot.
    return index < Mixer::kMaxVoices && m_mixer->liveHandle(index).load() == voice;
}

std::uint32_t AudioEngine::framesFor(double seconds) const {
    // 0.25 s at 44100 Hz gives 11025 frames; negative or non-finite times give 0. The cap of one
    // hour keeps the result within 32 bits: at 192000 Hz it is 691200000.
    const double frames = std::round(clampFinite(seconds, 0.0, 3600.0) * sampleRate());
    return static_cast<std::uint32_t>(frames);
}

void AudioEngine::setVolume(VoiceHandle voice, double volume) {
    requireInitialized();
    if (!isValidVoiceHandle(voice)) return;
    send(
        engine_command::SetVolume{.handle = voice, .volume = clampFinite(volume, 0.0, kMaxVolume)});
}

void AudioEngine::setMix(VoiceHandle voice, double volume, double left, double right,
                         int outputPair) {
    requireInitialized();
    if (!isValidVoiceHandle(voice)) return;
    send(engine_command::SetMix{.handle = voice,
                                .volume = clampFinite(volume, 0.0, kMaxVolume),
                                .left = clampFinite(left, -1.0, 1.0),
                                .right = clampFinite(right, -1.0, 1.0),
                                .pair = outputPairCode(outputPair)});
}

void AudioEngine::fadeOutAndStop(VoiceHandle voice, double seconds) {
    requireInitialized();
    if (!isValidVoiceHandle(voice)) return;
    // Unlike stop, this leaves the live handle set, so the voice still accepts commands while it
    // fades.
    send(engine_command::FadeOut{.handle = voice, .frames = framesFor(seconds)});
}

void AudioEngine::setVoiceFilters(VoiceHandle voice, const FilterChainSettings& filters) {
    requireInitialized();
    if (!isValidVoiceHandle(voice)) return;
    send(engine_command::SetFilters{.handle = voice, .filters = clampedFilters(filters)});
}

void AudioEngine::stop(VoiceHandle voice) {
    requireInitialized();
    if (!isValidVoiceHandle(voice)) return;
    send(engine_command::Stop{.handle = voice});
    // Cleared after send, so a stop that throws can be repeated. From here the handle is invalid
    // even if the stop waits for a later frame, and further calls on the voice do nothing.
    m_mixer->liveHandle(voiceSlotOf(voice)).store(0);
}

// Needs no initialized engine, because the mixer lives as long as the engine does; null is
// ignored.
void AudioEngine::attachSource(AudioSource* source) {
    if (!source) return;
    if (!m_mixer->attachSource(source)) throw AudioEngineError("too many attached sources");
}

void AudioEngine::detachSource(AudioSource* source) {
    if (source) m_mixer->detachSource(source);
}

std::uint64_t AudioEngine::heardFramePosition() const noexcept {
    return m_mixer->heardFramePosition();
}

std::uint32_t AudioEngine::sampleRate() const noexcept {
    // The mixer's rate, not that of m_settings, which setStreamSettings may already have changed
    // for the next init.
    return m_mixer->sampleRate();
}

OutputAnchor AudioEngine::outputAnchor() const noexcept {
    return m_mixer->outputAnchor();
}

}  // namespace velmora
