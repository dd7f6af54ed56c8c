#!/usr/bin/env python3
"""MIDI clock of the real program, received on a private JACK server beside its click.

    velmora_midi_clock.py --velmora build/host/Velmora [--seconds 60] [--period 128]
                          [--recorder build/bench/midi_clock/jack_timing_recorder]
                          [--work-dir /tmp/velmora-midi-clock]

Velmora runs with its window under a private X display and window manager (the end-to-end test
session), with a private JACK server (dummy driver, 44.1 kHz) it sends its MIDI to
("midi_out_port": "JACK: gear:in", "midi_clock_out": true) and plays its audio to (the
OUTPUT list's "system", chosen with the mouse and keyboard as a musician does). The stored song
"Clock" (120 BPM, click on, a bank select MSB 1 / LSB 3 and program change 5 on channel 2) is
recalled by a click on its card, which starts the click; after --seconds the tempo field is
clicked and 97 typed; after --seconds more Space stops the click.

Two receivers take the MIDI:
  gear        the bench's own client (jack_timing_recorder): every message with its JACK frame,
              and Velmora's left output with the frame of its first sample, so the clock and the
              click are compared on one clock, to the sample;
  midi_dump   Debian's jack_midi_dump -a: every message with its frame counted from its own
              start, which is set against gear's by the first message.
A click is placed at its first frame in Velmora's audio as it leaves Velmora in the JACK cycle:
where the recording first reaches 1 % of the loudest click, less the frames the shipped click
sound takes to reach 1 % of its peak. "The click as heard" is that frame plus the playback
latency JACK gives for the first physical output (system:playback_1): the frame at which the
speakers sound it. The MIDI is taken as it reaches gear's port, with no latency of its own
(gear stands for a sound module inside the JACK graph or a MIDI interface of no delay), so
the offset against the click as heard is what a musician hears between the click and gear
playing on the clock. Both are counted in JACK frames: no clock is mapped onto another.

Printed per tempo: the clocks' mean interval in frames against 44100 * 60 / (24 * bpm) (918.75
at 120, 1136.60 at 97); the jitter, |interval - mean of the tempo|, at p50, p99 and worst; the
offset of each beat's clock (every 24th from Start) against its click (clock frame minus click
frame), as it leaves Velmora and as heard, mean and worst; clocks off the run's grid (sent
after the next run started) are counted and left out of the figures; then the order of what came before the first Start, and whether
jack_midi_dump saw the same messages on the same frames.

Goals (exit status 1 when one is missed): each tempo's mean interval within 0.1 frame of its
tempo's; worst jitter 2 frames (each clock within a frame of its place); every beat's clock
within 3 ms of its click and their mean within 1 ms; bank select MSB, LSB, program change, Song
Position Pointer 0, Start in that order before the first clock; then Stop, SPP 0, Start at the
new tempo and Stop at the end, nothing else, and no clock off its run's grid;
no JACK cycle missed by the recorder; jack_midi_dump agreeing with gear.
"""

import argparse
import array
import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import audio_analysis as aa  # noqa: E402
import sound_library  # noqa: E402
from home_controls import HomeScreen  # noqa: E402
from session import Session, StepFailed, wait_until  # noqa: E402
from velmora_app import VelmoraApp  # noqa: E402

RATE = 44100
FIRST_BPM, SECOND_BPM = 120, 97
CLOCKS_PER_BEAT = 24
SONG_CHANNEL, SONG_PROGRAM, SONG_MSB, SONG_LSB = 2, 5, 1, 3
CLICK_SOUND = os.path.join(ROOT, "assets", "audio", "beep.wav")
# Where a click is found: the first sample reaching this share of the loudest click.
ONSET_SHARE = 0.01
# A click is never closer than this to the one before (240 BPM in 8ths is 125 ms).
CLICK_DEAD_SECONDS = 0.1

GOAL_MEAN_FRAMES = 0.1
GOAL_JITTER_FRAMES = 2.0
GOAL_OFFSET_MEAN_MS = 1.0
GOAL_OFFSET_WORST_MS = 3.0

CLOCK, START, STOP, SPP = 0xF8, 0xFA, 0xFC, 0xF2


def nominal_interval(bpm):
    return RATE * 60.0 / (CLOCKS_PER_BEAT * bpm)


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def sound_lead(path=CLICK_SOUND, share=ONSET_SHARE):
    """Frames from a click sound's first sample to the first reaching `share` of its peak."""
    sound = aa.read_wav(path)
    loudest = aa.peak(sound.left, 0, len(sound.left))
    return next(n for n, v in enumerate(sound.left) if abs(v) >= share * loudest)


def click_starts(samples, rate, lead, start=0, end=None, share=ONSET_SHARE, floor=1e-3):
    """First frame of every click in samples[start:end] (positions in `samples`).

    Between clicks the click's output is digital silence (no pad plays), so a low threshold
    finds each click within its first frames; `lead` frames are taken off to reach its first.
    """
    end = len(samples) if end is None else end
    loudest = aa.peak(samples, start, end)
    if loudest < floor:
        return []
    threshold = share * loudest
    skip = int(CLICK_DEAD_SECONDS * rate)
    starts = []
    n = start
    while n < end:
        if abs(samples[n]) >= threshold:
            starts.append(n - lead)
            n += skip
        else:
            n += 1
    return starts


def read_raw_floats(path):
    values = array.array("f")
    with open(path, "rb") as source:
        data = source.read()
    values.frombytes(data[: len(data) // 4 * 4])
    return values


# ---- the private JACK server --------------------------------------------------------------------

class JackServer:
    """A JACK server of the bench's own (dummy driver, no card needed), real-time as on stage."""

    def __init__(self, session, period, rate=RATE):
        self.session = session
        self.name = "velmora-bench-%d" % os.getpid()
        self.env_extra = {"JACK_DEFAULT_SERVER": self.name, "JACK_NO_AUDIO_RESERVATION": "1"}
        self.process = session.spawn("jackd", ["jackd", "--realtime", "-n", self.name, "-d",
                                               "dummy", "-r", str(rate), "-p", str(period)],
                                     env=self.env())
        wait_until(lambda: self.run(["jack_lsp"]).returncode == 0, 20, "the JACK server")

    def env(self):
        return self.session.env(**self.env_extra)

    def run(self, argv):
        return subprocess.run(argv, env=self.env(), capture_output=True, text=True, timeout=20)

    def ports(self):
        return self.run(["jack_lsp"]).stdout.splitlines()

    def connect(self, source, destination):
        done = self.run(["jack_connect", source, destination])
        if done.returncode != 0 and "already" not in done.stderr:
            raise StepFailed("jack_connect %s %s: %s" % (source, destination, done.stderr))


def start_recorder(session, jack, executable, name, audio_path):
    out_path = os.path.join(session.logs_dir, name + "-events.txt")
    out = open(out_path, "wb")
    child = session.spawn(name, [executable, name, audio_path], env=jack.env(), stdout=out)
    child.events_path = out_path
    child.events_file = out

    def ready():
        with open(out_path, encoding="utf-8", errors="replace") as source:
            return "ready" in source.read()

    wait_until(ready, 10, "the %s client" % name)
    return child


def stop_recorder(session, child):
    session.stop(child, first_signal=signal.SIGINT)
    child.events_file.close()
    return parse_recorder(child.events_path)


def parse_recorder(path):
    parsed = {"midi": [], "gaps": [], "clock": [], "audio": None, "lost": 0}
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            words = line.split()
            if not words:
                continue
            if words[0] == "midi":
                parsed["midi"].append((int(words[1]), bytes(int(b, 16) for b in words[2:])))
            elif words[0] == "audio":
                parsed["audio"] = int(words[1])
            elif words[0] == "gap":
                parsed["gaps"].append((int(words[1]), int(words[2])))
            elif words[0] == "clock":
                parsed["clock"].append(tuple(int(w) for w in words[1:]))
            elif words[0] == "lost":
                parsed["lost"] = int(words[1])
    return parsed


def parse_midi_dump(path):
    """(frame, bytes) of each message jack_midi_dump -a printed ("  123: f8 ...")."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            head, colon, rest = line.partition(":")
            if not colon or not head.strip().isdigit():
                continue
            data = []
            for word in rest.split():
                if len(word) == 2 and all(c in "0123456789abcdefABCDEF" for c in word):
                    data.append(int(word, 16))
                else:
                    break
            found.append((int(head), bytes(data)))
    return found


def choose_output(app, name):
    """Opens the mixer's OUTPUT list and picks `name` from it with the keyboard."""
    app.click_widget(name="deviceList")
    time.sleep(0.5)
    app.type_text(name)
    app.key("Return")
    app.wait_map(lambda m: (m.first(name="deviceList") or {}).get("currentText") == name, 10,
                 "the OUTPUT list to show %s" % name)


def write_preferences(session, values):
    folder = os.path.join(session.config_home, "Velmora")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "preferences.json"), "w", encoding="utf-8") as out:
        json.dump(values, out)


def start_velmora(options, session, jack, preferences, log_name="velmora"):
    notes, _ = sound_library.build(os.path.join(os.path.abspath(options.work_dir), "library"))
    sound_library.install(notes, session.home)
    write_preferences(session, preferences)
    app = VelmoraApp(session, options.velmora, name=log_name,
                     extra_env=jack.env_extra if jack else None)
    app.wait_window()
    home = HomeScreen(app)
    home.wait_ready()
    return app, home


def portaudio_outputs(jack):
    return [p for p in jack.ports() if ":out_" in p and not p.startswith(("system:", "gear:"))]


# ---- analysis -------------------------------------------------------------------------------------

def runs_of_clock(messages):
    """The clocks of each run: the frames of the F8s from a Start to the next Start, or to the
    last Stop before it (a Stop out of its place is the transport check's to report)."""
    runs = []
    for frame, data in messages:
        if data[:1] == bytes([START]):
            runs.append({"clocks": [], "until": None})
        elif runs and data[:1] == bytes([STOP]):
            runs[-1]["until"] = len(runs[-1]["clocks"])
        elif runs and data[:1] == bytes([CLOCK]):
            runs[-1]["clocks"].append(frame)
    return [run["clocks"][:run["until"]] for run in runs]


def off_grid(clocks, nominal):
    """Clocks that fall between the places of the run's grid (its first clock, then one every
    `nominal` frames): ones left over from another run, sent after this one started."""
    return [f for f in clocks
            if abs((f - clocks[0]) / nominal - round((f - clocks[0]) / nominal)) > 0.25]


def measure_run(label, bpm, clocks, starts, heard_delay, failures):
    """Figures of one run of the clock at `bpm`: clocks are the frames of its F8s, starts the
    first frames of the clicks meanwhile as they left the program, heard_delay the frames JACK
    says the speakers are behind that."""
    nominal = nominal_interval(bpm)
    strays = off_grid(clocks, nominal) if clocks else []
    if strays:
        print("%s: %d clock(s) off the run's grid, at frames %s (left out below)"
              % (label, len(strays), ", ".join(map(str, strays[:10]))))
        failures.append("%s: %d clock(s) off the run's grid" % (label, len(strays)))
        clocks = [f for f in clocks if f not in strays]
    intervals = [b - a for a, b in zip(clocks, clocks[1:])]
    if len(intervals) < CLOCKS_PER_BEAT * 4:
        failures.append("%s: only %d clocks" % (label, len(clocks)))
        print("%s: only %d clocks" % (label, len(clocks)))
        return
    mean = (clocks[-1] - clocks[0]) / len(intervals)
    jitter = [abs(i - mean) for i in intervals]
    p50, p99, worst = percentile(jitter, 0.5), percentile(jitter, 0.99), max(jitter)
    print("%s: %d clocks, mean interval %.4f frames (tempo's %.4f, %+.4f), %d to %d"
          % (label, len(clocks), mean, nominal, mean - nominal, min(intervals), max(intervals)))
    print("%s: jitter p50 %.2f / p99 %.2f / worst %.2f frames (%.1f / %.1f / %.1f us)"
          % (label, p50, p99, worst, p50 * 1e6 / RATE, p99 * 1e6 / RATE, worst * 1e6 / RATE))
    if abs(mean - nominal) > GOAL_MEAN_FRAMES:
        failures.append("%s: mean interval %.4f, the tempo's %.4f" % (label, mean, nominal))
    if worst > GOAL_JITTER_FRAMES:
        failures.append("%s: worst jitter %.2f frames" % (label, worst))

    half_beat = nominal * CLOCKS_PER_BEAT / 2
    offsets = []
    unmatched = 0
    position = 0
    for clock in clocks[::CLOCKS_PER_BEAT]:
        while position + 1 < len(starts) and abs(starts[position + 1] - clock) <= \
                abs(starts[position] - clock):
            position += 1
        if starts and abs(starts[position] - clock) < half_beat:
            offsets.append(clock - starts[position])
        else:
            unmatched += 1
    if not offsets:
        failures.append("%s: no click heard beside its clocks" % label)
        print("%s: no click heard beside its clocks" % label)
        return

    def ms(frames):
        return 1000.0 * frames / RATE

    left = [ms(o) for o in offsets]
    heard = [ms(o - heard_delay) for o in offsets]
    print("%s: beat clock - click leaving Velmora, over %d beats: mean %+.3f ms, %.3f to %.3f ms"
          % (label, len(left), sum(left) / len(left), min(left), max(left)))
    mean_heard = sum(heard) / len(heard)
    worst_heard = max(heard, key=abs)
    print("%s: beat clock - click as heard (%d frames later), mean %+.3f ms, worst %+.3f ms%s"
          % (label, heard_delay, mean_heard, worst_heard,
             ", %d beats without a click" % unmatched if unmatched else ""))
    if abs(mean_heard) > GOAL_OFFSET_MEAN_MS or abs(worst_heard) > GOAL_OFFSET_WORST_MS:
        failures.append("%s: beat clock against the click as heard: mean %+.3f, worst %+.3f ms"
                        % (label, mean_heard, worst_heard))
    if unmatched:
        failures.append("%s: %d beats' clocks without a click" % (label, unmatched))


def describe(data):
    names = {START: "Start", STOP: "Stop", CLOCK: "Clock"}
    if data[0] in names:
        return names[data[0]]
    if data[0] == SPP:
        return "SPP %d" % (data[1] | (data[2] << 7) if len(data) == 3 else -1)
    kind = data[0] & 0xF0
    channel = (data[0] & 0x0F) + 1
    if kind == 0xB0 and len(data) == 3:
        return "CC%d=%d ch%d" % (data[1], data[2], channel)
    if kind == 0xC0 and len(data) == 2:
        return "PC%d ch%d" % (data[1], channel)
    return data.hex(" ")


def check_order(messages, failures):
    """What came before the first clock: the song's bank select and program change, then Song
    Position Pointer 0 and Start."""
    first_clock = next((i for i, (_, d) in enumerate(messages) if d[:1] == bytes([CLOCK])), None)
    before = [describe(d) for _, d in messages[:first_clock]]
    status = 0xB0 | (SONG_CHANNEL - 1)
    wanted = [describe(bytes([status, 0, SONG_MSB])), describe(bytes([status, 32, SONG_LSB])),
              describe(bytes([0xC0 | (SONG_CHANNEL - 1), SONG_PROGRAM])), "SPP 0", "Start"]
    frames = [f for f, _ in messages[:first_clock]]
    print("before the first clock: %s (frames %s)" % (", ".join(before) or "nothing",
                                                       ", ".join(map(str, frames))))
    if before != wanted:
        failures.append("before the first clock came %s, expected %s" % (before, wanted))


def compare_receivers(gear, dump, failures):
    if not dump:
        failures.append("jack_midi_dump printed nothing")
        print("jack_midi_dump: nothing received")
        return
    # Its frames count from its own start: set them against gear's by the first message.
    shift = gear[0][0] - dump[0][0] if gear else 0
    shifted = [(f + shift, d) for f, d in dump]
    same = sum(1 for a, b in zip(gear, shifted) if a == b)
    print("jack_midi_dump: %d messages, gear %d; %d the same bytes on the same frame"
          % (len(dump), len(gear), same))
    if len(dump) != len(gear) or same != len(gear):
        failures.append("jack_midi_dump saw %d messages (%d alike), gear %d"
                        % (len(dump), same, len(gear)))
    clocks = [f for f, d in dump if d[:1] == bytes([CLOCK])]
    return clocks


def analyse(options, recorded, dump, audio_path):
    failures = []
    messages = recorded["midi"]
    if recorded["gaps"] or recorded["lost"]:
        print("recorder: %d cycles missed, %d samples lost" % (len(recorded["gaps"]),
                                                               recorded["lost"]))
        failures.append("the recorder missed cycles: the figures around them are not sound")
    samples = read_raw_floats(audio_path)
    lead = sound_lead()
    origin = recorded["audio"]
    starts = [origin + s for s in click_starts(samples, RATE, lead)]
    print("recorded: %.1f s of Velmora's audio, %d clicks, %d MIDI messages"
          % (len(samples) / RATE, len(starts), len(messages)))
    check_order(messages, failures)
    transport = [describe(d) for _, d in messages if d[:1] != bytes([CLOCK])]
    print("transport: %s" % ", ".join(transport))
    wanted = transport[:3] + ["SPP 0", "Start", "Stop", "SPP 0", "Start", "Stop"]
    if transport != wanted:
        failures.append("the transport went %s, expected the song's messages, then %s"
                        % (", ".join(transport), ", ".join(wanted[3:])))
    heard_delay = recorded["clock"][0][5] if recorded["clock"] else 0
    runs = runs_of_clock(messages)
    labels = ((FIRST_BPM, "%d BPM" % FIRST_BPM), (SECOND_BPM, "%d BPM" % SECOND_BPM))
    if len(runs) != 2:
        failures.append("%d runs of the clock, expected 2" % len(runs))
    for clocks, (bpm, label) in zip(runs, labels):
        measure_run(label, bpm, clocks, starts, heard_delay, failures)
    starts_at = [f for f, d in messages if d[:1] == bytes([START])]
    stops_at = [f for f, d in messages if d[:1] == bytes([STOP])]
    if len(starts_at) >= 2 and stops_at:
        print("tempo change: first Stop %+.1f ms from the second Start"
              % (1000.0 * (stops_at[0] - starts_at[1]) / RATE))
    compare_receivers(messages, dump, failures)
    return failures


def run(options):
    work_dir = os.path.abspath(options.work_dir)
    recorder_exe = options.recorder or os.path.join(
        os.path.dirname(os.path.abspath(options.velmora)), "..", "bench", "midi_clock",
        "jack_timing_recorder")
    song = {"id": "clock", "name": "Clock",
            "config": {"bpm": FIRST_BPM, "time68": False, "accent": False, "metronomeOn": True,
                       "metChannel": 0, "metVol": 100, "masterVol": 90, "noteId": None,
                       "metroSound": "beep"},
            "midiOut": [{"channel": SONG_CHANNEL, "program": SONG_PROGRAM, "bankMsb": SONG_MSB,
                         "bankLsb": SONG_LSB}]}
    with Session(os.path.join(work_dir, "session")) as session:
        jack = JackServer(session, options.period)
        audio_path = os.path.join(work_dir, "gear-audio.raw")
        gear = start_recorder(session, jack, recorder_exe, "gear", audio_path)
        dump_path = os.path.join(session.logs_dir, "midi_dump-events.txt")
        dump_out = open(dump_path, "wb")
        dump = session.spawn("midi_dump", ["stdbuf", "-oL", "jack_midi_dump", "-a", "midi_dump"],
                             env=jack.env(), stdout=dump_out)
        wait_until(lambda: "midi_dump:input" in jack.ports(), 10, "jack_midi_dump")
        app, home = start_velmora(options, session, jack, {
            "midi_out_port": "JACK: gear:in", "midi_clock_out": True,
            "pad_setlist": json.dumps([song])})
        choose_output(app, "system")
        outputs = wait_until(lambda: portaudio_outputs(jack), 10, "Velmora's JACK audio ports")
        jack.connect(sorted(outputs)[0], "gear:audio")
        midi_port = wait_until(lambda: next((p for p in jack.ports() if p.startswith(
            "Velmora out:")), None), 10, "Velmora's MIDI port")
        jack.connect(midi_port, "midi_dump:input")
        home.give_focus_to_screen()
        time.sleep(1.0)
        print("recalling %r at %d BPM, %g s, then typing %d, %g s ..."
              % (song["name"], FIRST_BPM, options.seconds, SECOND_BPM, options.seconds),
              flush=True)
        app.click(home.song_cards()[0])
        app.pause(options.seconds)
        home.set_tempo(SECOND_BPM)
        app.pause(options.seconds)
        app.key("space")
        app.pause(1.0)
        recorded = stop_recorder(session, gear)
        session.stop(dump, first_signal=signal.SIGINT)
        dump_out.close()
        midi_lines = app.log_lines(r"\[MIDI\]")
        app.close_window()
    for line in midi_lines:
        print("log: " + line)
    failures = analyse(options, recorded, parse_midi_dump(dump_path), audio_path)
    for failure in failures:
        print("MISSED: " + failure)
    print("result: %s" % ("every goal met" if not failures else "%d goal(s) missed"
                          % len(failures)))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True, help="the Velmora executable")
    parser.add_argument("--seconds", type=float, default=60.0, help="length of each tempo")
    parser.add_argument("--period", type=int, default=128, help="JACK frames per cycle")
    parser.add_argument("--recorder", default="",
                        help="jack_timing_recorder (default: beside the program's build)")
    parser.add_argument("--work-dir", default="/tmp/velmora-midi-clock")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    return run(options)


if __name__ == "__main__":
    sys.exit(main())
