"""A small sound library whose every key is a pure tone at the key's own frequency.

Real pads blend many partials; pure tones let a recording say unambiguously which key sounds,
on which channel, and how loud. The library has the layout the program downloads: notes.json,
pads.json and one MP3 per key in one pad folder, packed under "notes/" in notes-data.zip.
"""

import array
import concurrent.futures
import json
import math
import operator
import os
import shutil
import struct
import subprocess
import wave
import zipfile
from itertools import repeat

PAD_FOLDER = "Pad #0 Test Tones"
RATE = 44100
AMPLITUDE = 0.5
LOOP_SECONDS = 3.0

# id, cifra, frequency (Hz), file names: the keys from C4 upward.
KEYS = (
    ("C", "C", 261.63, ["C.mp3"]),
    ("Db", "C#", 277.18, ["C#.mp3", "Db.mp3"]),
    ("D", "D", 293.66, ["D.mp3"]),
    ("Eb", "D#", 311.13, ["D#.mp3", "Eb.mp3"]),
    ("E", "E", 329.63, ["E.mp3"]),
    ("F", "F", 349.23, ["F.mp3"]),
    ("Gb", "F#", 369.99, ["F#.mp3", "Gb.mp3"]),
    ("G", "G", 392.0, ["G.mp3"]),
    ("Ab", "G#", 415.3, ["G#.mp3", "Ab.mp3"]),
    ("A", "A", 440.0, ["A.mp3"]),
    ("Bb", "A#", 466.16, ["A#.mp3", "Bb.mp3"]),
    ("B", "B", 493.88, ["B.mp3"]),
)


def frequency_of(key_id):
    return next(k[2] for k in KEYS if k[0] == key_id)


def cifra_of(key_id):
    return next(k[1] for k in KEYS if k[0] == key_id)


def _write_tone(path, frequency):
    # A whole number of cycles in the loop, so the seam does not click.
    cycles = max(1, round(frequency * LOOP_SECONDS))
    frames = round(cycles * RATE / frequency)
    omega = 2.0 * math.pi * cycles / frames
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        data = bytearray()
        for n in range(frames):
            value = int(round(32767 * AMPLITUDE * math.sin(omega * n)))
            data += struct.pack("<hh", value, value)
        out.writeframes(bytes(data))


def build(directory):
    """Writes the library to directory/notes and its archive to directory/notes-data.zip.

    Returns (notes folder, archive path). The second name of a key is not written, so the
    program must find each key by the first name it lists.
    """
    notes = os.path.join(directory, "notes")
    if os.path.isdir(notes):
        shutil.rmtree(notes)
    pad_dir = os.path.join(notes, PAD_FOLDER)
    os.makedirs(pad_dir)
    scratch = os.path.join(directory, "tone.wav")
    for key_id, _, frequency, files in KEYS:
        _write_tone(scratch, frequency)
        subprocess.run(["lame", "--quiet", "-b", "192", "-m", "j", scratch,
                        os.path.join(pad_dir, files[0])], check=True)
    os.remove(scratch)
    with open(os.path.join(notes, "notes.json"), "w", encoding="utf-8") as out:
        json.dump([{"id": k, "cifra": c, "frequency": f, "files": files}
                   for k, c, f, files in KEYS], out, indent=1)
    with open(os.path.join(notes, "pads.json"), "w", encoding="utf-8") as out:
        json.dump([PAD_FOLDER], out)

    archive = os.path.join(directory, "notes-data.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as packed:
        packed.writestr("notes/", b"")
        for root, _, names in os.walk(notes):
            for name in sorted(names):
                full = os.path.join(root, name)
                packed.write(full, "notes/" + os.path.relpath(full, notes).replace(os.sep, "/"))
    return notes, archive


def install(notes, home):
    """Puts an unpacked library where the program looks for it under `home`."""
    target = os.path.join(home, "Library", "Application Support", "Velmora", "notes")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copytree(notes, target)
    return target


# ---- a pad pack as a musician brings it to the import --------------------------------------------

# Each key's recording under a name of the kind packs use: track numbers, "Major", a spelled-out
# sharp, a prefix. The importer must read the key from each.
PACK_FILE_NAMES = {
    "C": "01 - C.wav", "Db": "Db Major.wav", "D": "D.wav", "Eb": "D sharp.wav",
    "E": "Pad - E.wav", "F": "F.wav", "Gb": "F#.wav", "G": "G maj.wav", "Ab": "Ab.wav",
    "A": "A.wav", "Bb": "Bb.wav", "B": "B.wav",
}
PACK_SECONDS = 20.0
# The fundamental's amplitude; with the overtones and the swaying below, peaks stay near -6 dBFS.
PACK_AMPLITUDE = 0.25
# (relative level, sway rate Hz): the overtones' balance drifts, each at its own slow rate, so
# the sound at a loop's end differs from its start and a careless seam would be heard. The
# fundamental stays the loudest partial at every moment.
PACK_OVERTONES = ((0.45, 0.07), (0.25, 0.11), (0.15, 0.17), (0.08, 0.23))
PACK_OVERTONE_SWAY = 0.5
# The whole sound swells and ebbs by about +-1.3 dB every 9 s.
PACK_LEVEL_SWAY = (0.15, 0.11)
# A recording's own attack and release, which the importer must leave out of its loop.
PACK_EDGE_SECONDS = 1.5


def _sway(count, rate, depth, phase):
    """1 + depth * sin(2 pi rate t + phase), per sample."""
    omega = 2.0 * math.pi * rate / RATE
    return map(operator.add, map(operator.mul, map(math.sin, map(
        operator.add, map(operator.mul, range(count), repeat(omega)), repeat(phase))),
        repeat(depth)), repeat(1.0))


def pack_tone(frequency, seconds=PACK_SECONDS):
    """One key of the pack: a sustained harmonic tone whose timbre and level move slowly, as 16-bit
    mono samples. Built from C-level maps over whole arrays: a loop per sample in Python would take
    a minute for the pack."""
    count = int(seconds * RATE)
    total = array.array("d", map(math.sin, map(operator.mul, range(count),
                                              repeat(2.0 * math.pi * frequency / RATE))))
    for harmonic, (level, rate) in enumerate(PACK_OVERTONES, 2):
        partial = map(math.sin, map(operator.mul, range(count),
                                    repeat(2.0 * math.pi * harmonic * frequency / RATE)))
        weight = map(operator.mul, _sway(count, rate, PACK_OVERTONE_SWAY, harmonic), repeat(level))
        total = array.array("d", map(operator.add, total, map(operator.mul, partial, weight)))
    depth, rate = PACK_LEVEL_SWAY
    edge = int(PACK_EDGE_SECONDS * RATE)
    shaped = map(operator.mul, total, _sway(count, rate, depth, 0.0))
    out = array.array("h", map(round, map(operator.mul, shaped, repeat(PACK_AMPLITUDE * 32767))))
    for n in range(edge):
        out[n] = round(out[n] * n / edge)
        out[count - 1 - n] = round(out[count - 1 - n] * n / edge)
    return out


def _write_pack_file(path, frequency):
    samples = pack_tone(frequency)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(samples.tobytes())
    return path


def write_pad_pack(folder):
    """Writes the twelve keys' recordings into `folder` (made anew); returns it. The keys are
    made side by side, one process each, on the cores this run may use."""
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    workers = max(1, min(len(KEYS), len(os.sched_getaffinity(0))))
    with concurrent.futures.ProcessPoolExecutor(workers) as pool:
        jobs = [pool.submit(_write_pack_file, os.path.join(folder, PACK_FILE_NAMES[key_id]),
                            frequency) for key_id, _, frequency, _ in KEYS]
        for job in jobs:
            job.result()
    return folder
