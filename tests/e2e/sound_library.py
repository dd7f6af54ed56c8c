"""A small sound library whose every key is a pure tone at the key's own frequency.

Real pads blend many partials; pure tones let a recording say unambiguously which key sounds,
on which channel, and how loud. The library has the layout the program downloads: notes.json,
pads.json and one MP3 per key in one pad folder, packed under "notes/" in notes-data.zip.
"""

import json
import math
import os
import shutil
import struct
import subprocess
import wave
import zipfile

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
