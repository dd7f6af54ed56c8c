"""Measurements on a stereo recording: tone levels, pitch, fades, click onsets, silence.

Standard library only, so it runs wherever the suite runs. Levels are linear amplitudes (a sine
of amplitude A measures A); helpers convert to dB where a figure is reported.
"""

import array
import cmath
import ctypes
import ctypes.util
import math
import operator
import struct
import sys

NOTE_NAMES = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")

# Below this a level counts as digital silence when a ratio in dB is formed.
_FLOOR = 1e-12


class Recording:
    """A recording split into its left and right channels (array('f'), -1.0 to 1.0)."""

    def __init__(self, rate, left, right):
        self.rate = rate
        self.left = left
        self.right = right

    @property
    def duration(self):
        return len(self.left) / self.rate

    def channel(self, name):
        return self.left if name == "left" else self.right

    def index(self, seconds):
        return max(0, min(len(self.left), int(round(seconds * self.rate))))


def read_wav(path):
    """Reads a 16-bit, 32-bit integer or 32-bit float WAV file with one or two channels.

    A recorder stopped abruptly may leave the size fields unset, so the data chunk is read to
    the end of the file whatever its header says.
    """
    with open(path, "rb") as source:
        data = source.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("%s is not a WAV file" % path)
    position = 12
    fmt = None
    samples = None
    while position + 8 <= len(data):
        chunk_id = data[position:position + 4]
        size = struct.unpack_from("<I", data, position + 4)[0]
        body = position + 8
        if chunk_id == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", data, body)
            bits = struct.unpack_from("<H", data, body + 14)[0]
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", data, body + 24)[0]
            fmt = (tag, channels, rate, bits)
        elif chunk_id == b"data":
            end = len(data) if size in (0, 0xFFFFFFFF) or body + size > len(data) else body + size
            samples = data[body:end]
            break
        position = body + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError("%s has no format or no data" % path)
    tag, channels, rate, bits = fmt
    if tag == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(samples[: len(samples) // 4 * 4])
    elif tag == 1 and bits in (16, 32):
        code, scale = ("h", 32768.0) if bits == 16 else ("i", 2147483648.0)
        raw = array.array(code)
        raw.frombytes(samples[: len(samples) // raw.itemsize * raw.itemsize])
        values = array.array("f", (v / scale for v in raw))
    else:
        raise ValueError("%s: unsupported WAV format %d/%d bits" % (path, tag, bits))
    if sys.byteorder != "little":
        values.byteswap()
    if channels == 1:
        return Recording(rate, values, array.array("f", values))
    if channels != 2:
        raise ValueError("%s: %d channels, expected 1 or 2" % (path, channels))
    frames = len(values) // 2
    return Recording(rate, values[0:frames * 2:2], values[1:frames * 2:2])


class _SoundFileInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int),
                ("channels", ctypes.c_int), ("format", ctypes.c_int), ("sections", ctypes.c_int),
                ("seekable", ctypes.c_int)]


_SFM_READ = 0x10


def read_sound(path):
    """Decodes any file libsndfile reads (the MP3s the program stores among them) into a
    Recording, through the same library the program decodes with: an MP3 comes out gapless, its
    frame count exactly the frames that were encoded."""
    name = ctypes.util.find_library("sndfile")
    if name is None:
        raise OSError("libsndfile is not installed")
    library = ctypes.CDLL(name)
    library.sf_open.restype = ctypes.c_void_p
    library.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(_SoundFileInfo)]
    library.sf_readf_float.restype = ctypes.c_int64
    library.sf_readf_float.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
    library.sf_close.argtypes = [ctypes.c_void_p]
    info = _SoundFileInfo()
    handle = library.sf_open(path.encode(), _SFM_READ, ctypes.byref(info))
    if not handle:
        raise ValueError("libsndfile cannot read %s" % path)
    try:
        values = array.array("f", bytes(4 * info.frames * info.channels))
        address, _ = values.buffer_info()
        done = library.sf_readf_float(handle, address, info.frames)
    finally:
        library.sf_close(handle)
    if done != info.frames or info.channels not in (1, 2):
        raise ValueError("%s: %d of %d frames, %d channels" % (path, done, info.frames,
                                                              info.channels))
    if info.channels == 1:
        return Recording(info.samplerate, values, array.array("f", values))
    return Recording(info.samplerate, values[0::2], values[1::2])


def db(value, reference=1.0):
    return 20.0 * math.log10(max(value, _FLOOR) / max(reference, _FLOOR))


def ratio_db(signal, leak):
    """How far `leak` lies below `signal`, in dB; infinite when nothing leaks at all."""
    if leak <= _FLOOR:
        return math.inf
    return db(signal, leak)


def format_db(value):
    return "inf (digital silence)" if math.isinf(value) else "%.1f dB" % value


def format_dbfs(value):
    return "digital silence" if math.isinf(value) else "%.1f dBFS" % value


def _blackman_harris(length):
    a0, a1, a2, a3 = 0.35875, 0.48829, 0.14128, 0.01168
    step = 2.0 * math.pi / (length - 1)
    return [a0 - a1 * math.cos(step * n) + a2 * math.cos(2 * step * n) - a3 * math.cos(3 * step * n)
            for n in range(length)]


_windows = {}
_bases = {}


def _window(length):
    if length not in _windows:
        _windows[length] = _blackman_harris(length)
    return _windows[length]


def _basis(length, frequency, rate):
    key = (length, frequency, rate)
    if key not in _bases:
        window = _window(length)
        # Normalised so that a sine of amplitude A measures A whatever its phase.
        scale = 2.0 / sum(window)
        omega = 2.0 * math.pi * frequency / rate
        _bases[key] = (
            array.array("d", (scale * w * math.cos(omega * n) for n, w in enumerate(window))),
            array.array("d", (scale * w * math.sin(omega * n) for n, w in enumerate(window))))
    return _bases[key]


def tone_level(samples, start, length, frequency, rate):
    """Amplitude of the sinusoid at `frequency` in samples[start:start + length].

    A Blackman-Harris window keeps a tone 7 bins away more than 90 dB down.
    """
    cosines, sines = _basis(length, frequency, rate)
    segment = samples[start:start + length]
    if len(segment) < length:
        return 0.0
    real = sum(map(operator.mul, segment, cosines))
    imaginary = sum(map(operator.mul, segment, sines))
    return math.hypot(real, imaginary)


def tone_envelope(samples, frequency, rate, start, end, hop=88, length=2048):
    """Levels of one tone over time: a list of (centre sample, amplitude), `hop` samples apart."""
    points = []
    half = length // 2
    for first in range(max(0, start - half), max(0, end - half), hop):
        if first + length > len(samples):
            break
        points.append((first + half, tone_level(samples, first, length, frequency, rate)))
    return points


def first_crossing(envelope, level, rising, after=0):
    """Sample where the envelope first rises to (or falls below) `level`, interpolated."""
    previous = None
    for centre, value in envelope:
        if centre < after:
            previous = (centre, value)
            continue
        crossed = value >= level if rising else value < level
        if crossed:
            if previous is None:
                return centre
            (c0, v0), (c1, v1) = previous, (centre, value)
            if v1 == v0:
                return c1
            return c0 + (level - v0) / (v1 - v0) * (c1 - c0)
        previous = (centre, value)
    return None


def last_at_or_above(envelope, level, after=0):
    """Sample after which the envelope stays below `level`, interpolated; None if it never is."""
    last = None
    for i, (centre, value) in enumerate(envelope):
        if centre >= after and value >= level:
            last = i
    if last is None:
        return None
    if last + 1 >= len(envelope):
        return envelope[last][0]
    (c0, v0), (c1, v1) = envelope[last], envelope[last + 1]
    return c0 + (v0 - level) / (v0 - v1) * (c1 - c0) if v0 != v1 else c0


def median(values):
    ordered = sorted(values)
    if not ordered:
        return 0.0
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else 0.5 * (ordered[middle - 1] + ordered[middle])


def _fft(values):
    """In-place iterative radix-2 FFT of a list of complex numbers (length a power of two)."""
    n = len(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            values[i], values[j] = values[j], values[i]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        twiddles = [step ** k for k in range(half)]
        for block in range(0, n, size):
            for k in range(half):
                a = values[block + k]
                b = values[block + k + half] * twiddles[k]
                values[block + k] = a + b
                values[block + k + half] = a - b
        size *= 2
    return values


def strongest_frequency(samples, start, rate, length=16384, lowest=40.0):
    """Frequency (Hz) of the strongest spectral peak above `lowest` in one windowed block.

    Parabolic interpolation of the log magnitude places the peak to a small part of a bin.
    """
    segment = samples[start:start + length]
    if len(segment) < length:
        raise ValueError("recording too short for a %d-sample spectrum" % length)
    window = _window(length)
    spectrum = _fft([complex(x * w) for x, w in zip(segment, window)])
    magnitudes = [abs(c) for c in spectrum[: length // 2]]
    first = max(1, int(lowest * length / rate))
    peak = max(range(first, len(magnitudes) - 1), key=magnitudes.__getitem__)
    left, centre, right = (math.log(max(magnitudes[peak + d], _FLOOR)) for d in (-1, 0, 1))
    denominator = left - 2 * centre + right
    offset = 0.5 * (left - right) / denominator if denominator else 0.0
    return (peak + offset) * rate / length


def note_of(frequency):
    """(pitch-class name, deviation in cents) of a frequency, equal temperament, A = 440 Hz."""
    midi = 69 + 12 * math.log2(frequency / 440.0)
    nearest = int(round(midi))
    return NOTE_NAMES[nearest % 12], 100.0 * (midi - nearest)


def rms(samples, start, end):
    segment = samples[max(0, start):max(0, end)]
    if not segment:
        return 0.0
    return math.sqrt(sum(map(operator.mul, segment, segment)) / len(segment))


def peak(samples, start, end):
    segment = samples[max(0, start):max(0, end)]
    return max((abs(x) for x in segment), default=0.0)


def notch(samples, frequency, rate, pole_radius=0.995):
    """Removes one steady sinusoid and leaves the rest nearly untouched.

    Zeros on the unit circle at +-w cancel the tone exactly; poles just inside them make the
    notch about 70 Hz wide, so clicks keep their level and a leak measured after the filter is
    the leak before it. Where the tone starts or changes the filter needs about 50 ms to settle.
    Used to look at clicks on a channel that also carries a pad tone.
    """
    c = 2.0 * math.cos(2.0 * math.pi * frequency / rate)
    a1, a2 = pole_radius * c, pole_radius * pole_radius
    out = array.array("f", bytes(4 * len(samples)))
    x1 = x2 = y1 = y2 = 0.0
    for n, x in enumerate(samples):
        y = x - c * x1 + x2 + a1 * y1 - a2 * y2
        out[n] = y
        x2, x1, y2, y1 = x1, x, y1, y
    return out


def click_onsets(samples, start, end, rate, threshold_ratio=0.3, dead_time=0.1, floor=1e-3):
    """Sample positions where clicks begin in samples[start:end].

    A click begins where the signal first reaches `threshold_ratio` of the loudest peak of the
    range; the next `dead_time` seconds belong to that click. Identical clicks cross the
    threshold at the same point of their waveform, so the distance between two onsets is the
    distance between the clicks to the sample. Returns [] when the range holds nothing above
    `floor`.
    """
    loudest = peak(samples, start, end)
    if loudest < floor:
        return []
    threshold = threshold_ratio * loudest
    skip = int(dead_time * rate)
    onsets = []
    n = max(0, start)
    stop = min(end, len(samples))
    while n < stop:
        if abs(samples[n]) >= threshold:
            onsets.append(n)
            n += skip
        else:
            n += 1
    return onsets


def intervals_ms(onsets, rate):
    return [1000.0 * (b - a) / rate for a, b in zip(onsets, onsets[1:])]


# ---- measurements the scenarios report ----------------------------------------------------------

# A tone counts as audible down to this level below its steady level.
AUDIBLE_DB = -40.0


def steady_level(envelope, first, last):
    return median([v for c, v in envelope if first <= c <= last])


def pitch_of(samples, rate, start):
    """(strongest frequency in Hz, pitch-class name, cents off that pitch class)."""
    frequency = strongest_frequency(samples, start, rate)
    name, cents = note_of(frequency)
    return frequency, name, cents


def key_of(samples, rate, start, length=32768, blocks=3, lowest=50.0, highest=4000.0):
    """The key a rich, sustained sound is heard in: (pitch-class name, that class's share of the
    tonal energy, its strongest partial in Hz, that partial's cents off equal temperament).

    A pad blends its root with octaves and a fifth, any of which can be the single loudest peak
    at a given moment, so the class is the one holding the most energy over `blocks`
    consecutive spectra (partials within 30 cents of a semitone, from `lowest` to `highest`
    Hz), and the tuning is read from the strongest partial of that class.
    """
    power = [0.0] * (length // 2)
    window = _window(length)
    for block in range(blocks):
        segment = samples[start + block * length:start + (block + 1) * length]
        if len(segment) < length:
            raise ValueError("recording too short for %d spectra of %d samples" % (blocks, length))
        spectrum = _fft([complex(x * w) for x, w in zip(segment, window)])
        for k in range(len(power)):
            power[k] += abs(spectrum[k]) ** 2
    chroma = [0.0] * 12
    classes = {}
    for k in range(max(1, int(lowest * length / rate)), min(len(power) - 1,
                                                             int(highest * length / rate))):
        midi = 69 + 12 * math.log2(k * rate / length / 440.0)
        nearest = int(round(midi))
        if abs(midi - nearest) <= 0.3:
            chroma[nearest % 12] += power[k]
            classes[k] = nearest % 12
    total = sum(chroma)
    if total <= _FLOOR:
        return None, 0.0, 0.0, 0.0
    heard = max(range(12), key=chroma.__getitem__)
    peak = max((k for k, c in classes.items() if c == heard), key=power.__getitem__)
    left, centre, right = (math.log(max(power[peak + d], _FLOOR)) for d in (-1, 0, 1))
    denominator = left - 2 * centre + right
    offset = 0.5 * (left - right) / denominator if denominator else 0.0
    frequency = (peak + offset) * rate / length
    return NOTE_NAMES[heard], chroma[heard] / total, frequency, note_of(frequency)[1]


def measure_crossfade(samples, rate, old_frequency, new_frequency, start, end, settle=0.2):
    """How one tone hands over to another within samples[start:end].

    The range must begin at least `settle` seconds before the change with the old tone steady,
    and end at least `settle` seconds after the new tone is steady. Returns a dict of figures in
    milliseconds and dB; `overlap_ms` is how long both tones are audible, measured from the new
    tone's onset (where its level passes half its steady level: the centre of a symmetric window
    over a step) to the moment the old tone falls for good below AUDIBLE_DB.
    """
    hop = max(1, rate // 500)
    settle_samples = int(settle * rate)
    old = tone_envelope(samples, old_frequency, rate, start, end, hop)
    new = tone_envelope(samples, new_frequency, rate, start, end, hop)
    old_steady = steady_level(old, start, start + settle_samples)
    new_steady = steady_level(new, end - settle_samples, end)
    if old_steady <= 0 or new_steady <= 0:
        return None
    onset = first_crossing(new, 0.5 * new_steady, rising=True, after=start)
    full = first_crossing(new, 0.9 * new_steady, rising=True, after=start)
    audible = old_steady * 10 ** (AUDIBLE_DB / 20)
    old_end = last_at_or_above(old, audible, after=start)
    if onset is None or full is None or old_end is None:
        return None
    residual = max((v for c, v in old if c > old_end + 0.02 * rate), default=0.0)
    old_at_onset = next((v for c, v in old if c >= onset), 0.0)
    return {
        "onset": onset,
        "overlap_ms": 1000.0 * (old_end - onset) / rate,
        "rise_ms": 1000.0 * (full - onset) / rate,
        "old_at_onset_db": db(old_at_onset, old_steady),
        "old_residual_db": db(residual, old_steady),
        "old_level": old_steady,
        "new_level": new_steady,
    }


def measure_fade_out(samples, rate, frequency, start, end, settle=0.2):
    """How a steady tone fades out within samples[start:end].

    The fade time is inferred from the fall between 90 % and 10 % of the steady level, which a
    linear fade covers in 0.8 of its length; `end_sample` is where the tone falls for good below
    AUDIBLE_DB.
    """
    hop = max(1, rate // 500)
    envelope = tone_envelope(samples, frequency, rate, start, end, hop)
    steady = steady_level(envelope, start, start + int(settle * rate))
    if steady <= 0:
        return None
    high = first_crossing(envelope, 0.9 * steady, rising=False, after=start)
    low = first_crossing(envelope, 0.1 * steady, rising=False, after=start)
    gone = last_at_or_above(envelope, steady * 10 ** (AUDIBLE_DB / 20), after=start)
    if high is None or low is None or gone is None:
        return None
    return {
        "fade_ms": 1000.0 * (low - high) / rate / 0.8,
        "start_sample": high - 0.1 / 0.8 * (low - high),
        "end_sample": gone,
        "level": steady,
    }


def measure_clicks(samples, rate, start, end, pad_frequency=None):
    """Onsets (samples) and intervals (ms) of the clicks in samples[start:end].

    With `pad_frequency`, that steady tone is first notched out so it cannot hide the clicks.
    """
    source = notch(samples, pad_frequency, rate) if pad_frequency else samples
    onsets = click_onsets(source, start, end, rate)
    return onsets, intervals_ms(onsets, rate)


def click_leak_db(loud, quiet, onsets, rate, pad_frequency=None, length=0.03):
    """How far the clicks on `loud` are heard on `quiet`, in dB below, `length` s per click.

    A steady pad tone is notched out of both channels first (the same filter on both, so a click
    leaking across at some gain measures that gain); whatever is left on the quiet channel in the
    click windows counts as leak, so the figure is a lower bound of the separation.
    """
    if pad_frequency:
        loud, quiet = notch(loud, pad_frequency, rate), notch(quiet, pad_frequency, rate)
    span = int(length * rate)
    loud_power = sum(rms(loud, o, o + span) ** 2 for o in onsets)
    quiet_power = sum(rms(quiet, o, o + span) ** 2 for o in onsets)
    return ratio_db(math.sqrt(loud_power), math.sqrt(quiet_power))


def tone_leak_db(loud, quiet, rate, frequency, windows, length=8192):
    """How far the tone at `frequency` on `loud` lies below itself on `quiet`, in dB.

    `windows` are start samples chosen away from anything else on the channels (e.g. between
    clicks), so only the tone itself is compared.
    """
    loud_level = median([tone_level(loud, w, length, frequency, rate) for w in windows])
    quiet_level = max(tone_level(quiet, w, length, frequency, rate) for w in windows)
    return ratio_db(loud_level, quiet_level), loud_level


def silence_db(recording, start, end):
    """Loudest RMS of the two channels over [start, end), in dBFS (-inf for digital silence)."""
    level = max(rms(recording.left, start, end), rms(recording.right, start, end))
    return -math.inf if level <= _FLOOR else db(level)


# ---- a sustained sound: gaps and clicks ---------------------------------------------------------

def window_levels(samples, start, end, window):
    """RMS of each whole window of `window` samples from `start` up to `end`, in order."""
    return [rms(samples, first, first + window)
            for first in range(max(0, start), min(end, len(samples)) - window + 1, window)]


def deepest_dip(samples, start, end, rate, window=0.01, around=0.5):
    """Where a sustained sound falls furthest below its own running level in samples[start:end]:
    (dB against the running level, centre sample of that window).

    Levels over `window` s, taken every half window so that a gap as long as one window lies
    whole in one of them, are each held against the median of those within `around` s either
    side: a slow swell of the sound itself is followed, and only a sudden gap (a dropout, a seam
    that cancels itself) shows. A steady tone of a few hundred Hz measures within half a dB of 0
    over 10 ms windows; a gap of 10 ms measures far below it.
    """
    size = max(2, int(window * rate))
    hop = size // 2
    firsts = range(max(0, start), min(end, len(samples)) - size + 1, hop)
    levels = [rms(samples, first, first + size) for first in firsts]
    reach = max(1, int(around * rate / hop))
    worst, where = math.inf, None
    for i, level in enumerate(levels):
        running = median(levels[max(0, i - reach):i + reach + 1])
        below = db(level, running)
        if below < worst:
            worst, where = below, firsts[i] + size // 2
    return worst, where


def largest_step(samples, start, end, order=1):
    """(largest |difference| of the given order, sample where it lands) in samples[start:end].

    Order 1 is the sample-to-sample step. Order 2 is a high-pass of 12 dB per octave: a pad's
    partials below a few kHz nearly vanish from it while a click, which is a sudden step, keeps
    its full size, so a small click stands out far above a loud tone."""
    segment = samples[max(0, start):max(0, end)]
    for _ in range(order):
        segment = array.array("f", map(operator.sub, segment[1:], segment[:-1]))
    if not segment:
        return 0.0, None
    high, low = max(segment), min(segment)
    value = high if high >= -low else low
    # The sample a difference is centred on (order 1: the later of its two).
    return abs(value), max(0, start) + (order + 1) // 2 + segment.index(value)


# A sustained sound is heard to drop out where it falls this far below its running level.
DIP_LIMIT_DB = -3.0
# A loop's seam is heard to click where its largest step outgrows the sound's own by this much.
SEAM_STEP_LIMIT = 1.25


def seam_steps(samples, rate, seams, start, end, order, near=0.05, away=0.25):
    """The largest steps (largest_step of `order`) within `near` s of each seam (sample
    positions), and the largest in samples[start:end] further than `away` s from every seam:
    ([(step, sample) per seam], (step, sample) away from them)."""
    near_samples, away_samples = int(near * rate), int(away * rate)
    at_seams = [largest_step(samples, s - near_samples, s + near_samples, order) for s in seams]
    stretches, first = [], start
    for seam in sorted(seams):
        stretches.append((first, seam - away_samples))
        first = seam + away_samples
    stretches.append((first, end))
    elsewhere = max((largest_step(samples, a, b, order) for a, b in stretches if b - a > order),
                    key=lambda found: found[0], default=(0.0, None))
    return at_seams, elsewhere


def ramp_span(points, low=0.2, high=0.8):
    """A straight line fitted (least squares) to the (time, share of full level) points whose
    share lies between `low` and `high`, for a rise or a fall that follows a line: (time where
    the line is at 0, time where it is at 1). A rise gives the first before the second, a fall
    the reverse; None with fewer than two such points or no slope."""
    chosen = [(t, v) for t, v in points if low <= v <= high]
    if len(chosen) < 2:
        return None
    count = len(chosen)
    mean_t = sum(t for t, _ in chosen) / count
    mean_v = sum(v for _, v in chosen) / count
    spread = sum((t - mean_t) ** 2 for t, _ in chosen)
    slope = sum((t - mean_t) * (v - mean_v) for t, v in chosen) / spread if spread else 0.0
    if slope == 0.0:
        return None
    return mean_t - mean_v / slope, mean_t + (1.0 - mean_v) / slope
