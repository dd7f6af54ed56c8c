#!/usr/bin/env python3
"""The real program's click in a Link session with a real peer, heard against the session's beats.

    velmora_link_peer.py --velmora build/host/Velmora [--seconds 120] [--scenarios abcd]
                         [--observer build/tests/link/link_peer] [--work-dir /tmp/velmora-link]

Everything runs in a network namespace of its own (loopback up, multicast routed to it, as
tests/link/in_private_network.sh makes; the script re-runs itself there), so no Link traffic
leaves the machine. Velmora runs with its window under a private X display, window manager and
PulseAudio server (the end-to-end test session), with "link_enabled" on, and plays into a null
sink that parecord records. The peer is Pure Data's abl_link~ (pd -nogui -nosound with a patch
of the script's own that takes "connect 1", "tempo 97.4", "play 1" as FUDI over UDP). A third
Link participant, tests/link/link_peer, only watches: every 50 ms it is asked for the session's
tempo and beat at a Link time (every participant shares one timeline), which gives the
session's beat grid, tempo changes found to the microsecond where two answers disagree.

Scenarios, each --seconds long:
  a  the peer at 120 BPM, Velmora's click started with Space (it waits for the bar line);
  b  the peer sets 97.4 BPM (Velmora shows 97 and should play the session's exact tempo);
  c  110 typed into Velmora's tempo field while it runs, which the session takes on;
  d  a second run with "link_start_stop" on: START with Space here, STOP from the peer, START
     from the peer, STOP with Space here, each a quarter of the time.
Printed for each: the beats the session played that Velmora left silent, stray clicks (more
than 10 ms from every beat, or a second on one beat), and each heard click's distance to the
session's beat (ms, heard minus beat: mean and worst of their size, signed mean beside). The
first beat after a tempo change is let off (the click follows within a beat) and printed
apart, as is the bar after a START, when the click waits for the bar line. Then the program's
log lines about Link. Goals: no beat silent, no stray click, mean under 1 ms, worst under 3 ms;
the exit status is 1 when one is missed.

Mapping the recording onto Link's clock (CLOCK_MONOTONIC_RAW): while it records, the file's
size is read every 50 ms with that clock. The file grows in blocks, each some time after its
samples were taken (and the null sink takes its streams' audio up to a block ahead of the
moment it stands for), so each look is late by a varying few ms; the least late look of every
5 s is kept and a line fitted through them gives the recording's true rate against Link's
clock (printed: were it taken as exactly 44100 a second, an error of tens of ppm would add
milliseconds over minutes) and an origin that is late by the least delay, unknown to a few ms.
The origin is therefore calibrated: the heard clicks of scenario a's second
bar (after a bar of settling) are set on the session's beats by their median, and every figure
after that is against that one offset, which is printed. What is measured is thus how well the clicks stay on the session's beats from then
on (tempo changes, a peer's START, drift over minutes), to the sample (22.7 us) plus the
error of the fitted rate and of the observer's timeline (its answers
are exact Link times; a change is placed at the answer before it, and the beat after it is
let off). The fitted rate is the weak part: over the 6 minutes of a full first run it
came out at +48 ppm, over shorter runs (or on busy cores, where the file's growth lags more
unevenly) between -46 and +58 ppm, and each 10 ppm is 1.2 ms at the end of two minutes, so a
drift of under a millisecond across scenarios, or one of another run's sign, is within what
this mapping can tell. A control on JACK's clock (the program's output on a private JACK
server, recorded with frame times as bench/midi_clock does) would remove it; it is not done
here. A constant error of Velmora's own output
delay cannot be seen this way. Scenario d starts the program again; its recording is
calibrated in the same way on the second bar after its first START.
Exit status 0 when every goal was met.
"""

import argparse
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "midi_clock"))

import audio_analysis as aa  # noqa: E402
from session import Session, StepFailed, wait_until  # noqa: E402
from velmora_midi_clock import click_starts, sound_lead, start_velmora  # noqa: E402

RATE = 44100
IN_NAMESPACE = "VELMORA_BENCH_PRIVATE_NETWORK"
POLL_SECONDS = 0.05
STRAY_MS = 10.0
GOAL_MEAN_MS = 1.0
GOAL_WORST_MS = 3.0
QUANTUM = 4
PD_PORT = 39131

PD_PATCH = """#N canvas 0 0 450 300 12;
#X obj 20 20 netreceive -u 39131;
#X obj 20 60 abl_link~ 1 0 4 120;
#X obj 200 20 loadbang;
#X msg 200 60 \\; pd dsp 1;
#X obj 20 100 print peer_tempo;
#X connect 0 0 1 0;
#X connect 1 3 4 0;
#X connect 2 0 3 0;
"""


def raw_now_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000


def clocks_now():
    return time.monotonic(), raw_now_us()


class PdPeer:
    """Pure Data with abl_link~, driven by FUDI messages over UDP on loopback."""

    def __init__(self, session):
        patch = os.path.join(session.work_dir, "peer.pd")
        with open(patch, "w") as out:
            out.write(PD_PATCH)
        self.process = session.spawn("pd", ["pd", "-nogui", "-nosound", "-nomidi", "-stderr",
                                            "-path", "/usr/lib/pd/extra/abl_link~", patch])
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        time.sleep(1.0)

    def send(self, message):
        self.socket.sendto((message + ";\n").encode(), ("127.0.0.1", PD_PORT))


class Observer:
    """tests/link/link_peer asked, every POLL_SECONDS, for the session's state."""

    def __init__(self, session, executable):
        self.growth = []  # (link us, frames in the recording's file)
        self.recording = None
        self.process = subprocess.Popen([executable], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1,
                                        start_new_session=True)
        if self.process.stdout.readline().strip() != "ready":
            raise StepFailed("the observer did not start")
        self.samples = []  # (link us, beat, tempo, playing)
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def ask(self, line):
        with self.lock:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
            return self.process.stdout.readline().split()

    def _poll(self):
        while self.running:
            state = self.ask("state")
            playing = self.ask("playing")
            if self.recording is not None:
                now = raw_now_us()
                try:
                    size = os.path.getsize(self.recording[0])
                except OSError:
                    size = 0
                if size > self.recording[1]:
                    self.growth.append((now, (size - self.recording[1]) // 8))
            if len(state) == 4 and state[0] == "state":
                self.samples.append((int(state[3]), float(state[2]), float(state[1]),
                                     playing[-1:] == ["1"]))
            time.sleep(POLL_SECONDS)

    def peers(self):
        return int(self.ask("peers")[1])

    def close(self):
        self.running = False
        self.thread.join()
        try:
            self.ask("quit")
        except (BrokenPipeError, IndexError):
            pass
        self.process.wait(5)


class Timeline:
    """The session's beat at any Link time, from the observer's answers.

    Each answer gives the line beat(t) the session follows from the last change before it to
    the next. Where two answers disagree (a new tempo, or the beat moved), the change was
    committed between them; the new line is taken from the earlier answer on, and a beat after
    that is let off by the judging, which covers the one poll interval in doubt."""

    def __init__(self, samples):
        self.pieces = []  # (from us, beat there, tempo)
        self.changes = []  # (link us, old tempo, new tempo)
        previous = None
        for t, beat, tempo, _ in samples:
            if previous is None:
                self.pieces.append((t, beat, tempo))
            else:
                t1, b1, old = previous
                predicted = b1 + (t - t1) * old / 60e6
                if abs(tempo - old) > 1e-9 or abs(predicted - beat) > 1e-6:
                    self.pieces.append((t1, beat - (t - t1) * tempo / 60e6, tempo))
                    self.changes.append((t1, old, tempo))
            previous = (t, beat, tempo)
        self.playing = [(t, p) for t, _, _, p in samples]

    def play_changes(self):
        found = []
        state = None
        for t, playing in self.playing:
            if playing != state:
                found.append((t, playing))
                state = playing
        return found

    def piece(self, t):
        chosen = self.pieces[0]
        for candidate in self.pieces:
            if candidate[0] <= t:
                chosen = candidate
            else:
                break
        return chosen

    def beat_at(self, t):
        start, beat, tempo = self.piece(t)
        return beat + (t - start) * tempo / 60e6

    def time_of_beat(self, target):
        for start, beat, tempo in reversed(self.pieces):
            if target >= beat:
                return start + (target - beat) * 60e6 / tempo
        start, beat, tempo = self.pieces[0]
        return start + (target - beat) * 60e6 / tempo

    def tempo_at(self, t):
        return self.piece(t)[2]

    def playing_at(self, t):
        state = False
        for when, playing in self.playing:
            if when > t:
                break
            state = playing
        return state


def recording_clock(growth, window_us=5e6):
    """Link time (us) of the recording's n-th sample, and its rate against 44100 a second.

    The file grows in blocks, each some time after its samples were taken; in every window
    of five seconds the look at the file that found it least behind is kept, and a line is
    fitted through those: its slope is the recording's true rate, its intercept (a few ms
    late, by the least delay seen) is calibrated away afterwards."""
    nominal = 1e6 / RATE
    best = {}
    for t, frames in growth:
        key = int(t // window_us)
        behind = t - frames * nominal
        if key not in best or behind < best[key][1]:
            best[key] = (frames, behind)
    points = sorted(best.values())
    if len(points) < 3:
        raise StepFailed("too few looks at the recording to find its rate")
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    mx, my = mean(xs), mean(ys)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    intercept = my - slope * mx

    def at(n):
        return intercept + n * (nominal + slope)

    return at, -slope / nominal * 1e6


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def heard_times(path, mapping):
    """Link time (us) of every click's first sample in the recording."""
    recording = aa.read_wav(path)
    lead = sound_lead()
    starts = click_starts(recording.left, recording.rate, lead)
    return [mapping(n) for n in starts], recording.duration


def error_ms(timeline, t):
    beat = timeline.beat_at(t)
    nearest = round(beat)
    return (t - timeline.time_of_beat(nearest)) / 1000.0, nearest


def calibrate(timeline, clicks, window):
    """The offset (us) that puts the clicks heard in `window` (Link us) on their beats."""
    inside = [t for t in clicks if window[0] <= t < window[1]]
    if len(inside) < 2:
        raise StepFailed("no clicks to calibrate the recording on")
    errors = sorted(error_ms(timeline, t)[0] * 1000.0 for t in inside)
    return errors[len(errors) // 2], len(inside)


def judge(name, timeline, clicks, window, playing_windows, excused, failures):
    """Figures of one scenario: clicks (Link us, already calibrated) in window, against the
    session's beats while Velmora should be clicking (playing_windows)."""
    start, end = window
    inside = [t for t in clicks if start <= t < end]

    def excused_at(t):
        return any(a <= t < b for a, b in excused)

    matched = {}
    stray = []
    let_off = []
    for t in inside:
        err, beat = error_ms(timeline, t)
        if excused_at(t):
            let_off.append((t, err))
            continue
        if abs(err) > STRAY_MS or beat in matched:
            stray.append((t, err))
        else:
            matched[beat] = err
    expected = set()
    for a, b in playing_windows:
        a, b = max(a, start), min(b, end)
        if b <= a:
            continue
        first = int(timeline.beat_at(a)) + 1
        last = int(timeline.beat_at(b))
        for beat in range(first, last + 1):
            t = timeline.time_of_beat(beat)
            if not excused_at(t) and start <= t < end:
                expected.add(beat)
    silent = sorted(expected - set(matched))
    errors = list(matched.values())
    sizes = [abs(e) for e in errors]
    print("%s: %d beats expected, %d heard on a beat, %d silent, %d stray" % (
        name, len(expected), len(matched), len(silent), len(stray)))
    if errors:
        print("%s: heard - beat: mean |%.3f| ms (signed %+.3f), worst %+.3f ms" % (
            name, mean(sizes), mean(errors), max(errors, key=abs)))
    for t, err in let_off:
        print("%s:   let off: click at %+.3f s %+.3f ms from its beat" % (
            name, (t - start) / 1e6, err))
    for t, err in stray[:10]:
        print("%s:   stray click at %+.3f s, %+.3f ms from the nearest beat" % (
            name, (t - start) / 1e6, err))
    for beat in silent[:10]:
        print("%s:   silent beat %d at %+.3f s" % (
            name, beat, (timeline.time_of_beat(beat) - start) / 1e6))
    if silent:
        failures.append("%s: %d beats silent" % (name, len(silent)))
    if stray:
        failures.append("%s: %d stray clicks" % (name, len(stray)))
    if not errors:
        failures.append("%s: no click heard" % name)
    elif mean(sizes) >= GOAL_MEAN_MS or max(sizes) >= GOAL_WORST_MS:
        failures.append("%s: heard - beat mean %.3f ms, worst %.3f ms" % (
            name, mean(sizes), max(sizes)))


class Run:
    """One program run: session, peer, observer, Velmora, recorder."""

    def __init__(self, options, name, preferences):
        self.options = options
        self.name = name
        self.session = Session(os.path.join(os.path.abspath(options.work_dir), name))
        self.session.__enter__()
        self.peer = PdPeer(self.session)
        self.peer.send("connect 1")
        self.observer = Observer(self.session, options.observer)
        wait_until(lambda: self.observer.peers() >= 1, 15, "the observer to find the peer")
        self.app, self.home = start_velmora(options, self.session, None, preferences)
        wait_until(lambda: self.observer.peers() >= 2, 15, "the observer to find Velmora")
        self.recorder = self.session.record(name)
        self.observer.recording = (self.recorder.path, self.recorder._header_length())
        self.clock_start = clocks_now()
        self.marks = {}

    def mark(self, label):
        self.marks[label] = raw_now_us()
        return self.marks[label]

    def finish(self):
        self.clock_end = clocks_now()
        path = self.recorder.stop()
        self.log = self.app.log_lines(r"\[Link\]")
        try:
            self.app.close_window()
        finally:
            self.observer.close()
            self.session.close()
        estimated, self.rate_ppm = recording_clock(self.observer.growth)
        self.timeline = Timeline(self.observer.samples)
        self.clicks, self.duration = heard_times(path, estimated)
        print("%s: recorded %.1f s, %d clicks, %d observer answers, %d timeline changes; the "
              "recording's samples come %+.1f ppm faster than 44100 a second of Link's clock"
              % (self.name, self.duration, len(self.clicks), len(self.observer.samples),
                 len(self.timeline.changes), self.rate_ppm))
        for t, old, new in self.timeline.changes:
            print("%s: session timeline changed, %.2f -> %.2f BPM, at %+.3f s" % (
                self.name, old, new, (t - self.clock_start[1]) / 1e6))
        for t, playing in self.timeline.play_changes():
            print("%s: session %s at %+.3f s" % (self.name, "playing" if playing else "stopped",
                                                 (t - self.clock_start[1]) / 1e6))
        for label, t in self.marks.items():
            print("%s: mark %s at %+.3f s" % (self.name, label, (t - self.clock_start[1]) / 1e6))

    def calibrated(self, window):
        offset_us, count = calibrate(self.timeline, self.clicks, window)
        print("%s: calibration on %d clicks: the fitted origin puts them %+.3f ms from their "
              "beats; that is taken off" % (self.name, count, offset_us / 1000.0))
        return [t - offset_us for t in self.clicks]

    def print_log(self):
        for line in self.log:
            print("%s log: %s" % (self.name, line))


def beat_window_after(timeline, t, beats):
    """(t, the time `beats` session beats after t)."""
    return (t, timeline.time_of_beat(timeline.beat_at(t) + beats))


def scenarios_abc(options, failures):
    run = Run(options, "run1", {"link_enabled": True, "link_start_stop": False})
    seconds = options.seconds
    try:
        run.home.give_focus_to_screen()
        start = run.mark("start")
        run.app.key("space")
        run.app.pause(seconds)
        if "b" in options.scenarios or "c" in options.scenarios:
            run.mark("b")
            run.peer.send("tempo 97.4")
            run.app.pause(seconds)
        if "c" in options.scenarios:
            run.mark("c")
            run.home.set_tempo(110)
            run.app.pause(seconds)
        run.mark("end")
        run.app.key("space")
        run.app.pause(1.0)
        shown = run.home.tempo_shown()
    finally:
        run.finish()
    timeline = run.timeline
    # The click starts on the session's next bar line; the bar after it settles the recorder.
    first_bar = QUANTUM * (int(timeline.beat_at(start) // QUANTUM) + 1)
    calibration = (timeline.time_of_beat(first_bar + QUANTUM) - 1000,
                   timeline.time_of_beat(first_bar + 2 * QUANTUM) - 1000)
    clicks = run.calibrated(calibration)
    playing = [(timeline.time_of_beat(first_bar) - 1000, run.marks["end"])]
    excused = [(start, calibration[1])]
    for t, _, _ in timeline.changes:
        excused.append(beat_window_after(timeline, t, 1.0))
    order = [("a", "start", "b" if "b" in run.marks else "end"),
             ("b", "b", "c" if "c" in run.marks else "end"), ("c", "c", "end")]
    for name, first, last in order:
        if name in options.scenarios and first in run.marks:
            judge("(%s)" % name, timeline, clicks, (run.marks[first], run.marks[last]), playing,
                  excused, failures)
    print("run1: tempo shown at the end: %s" % shown)
    run.print_log()


def scenario_d(options, failures):
    run = Run(options, "run2", {"link_enabled": True, "link_start_stop": True})
    quarter = options.seconds / 4.0
    try:
        run.home.give_focus_to_screen()
        events = []
        events.append(("START here", run.mark("start")))
        run.app.key("space")
        run.app.pause(quarter)
        events.append(("STOP from the peer", run.mark("peer stop")))
        run.peer.send("play 0")
        run.app.pause(quarter)
        events.append(("START from the peer", run.mark("peer start")))
        run.peer.send("play 1")
        run.app.pause(quarter)
        events.append(("STOP here", run.mark("stop")))
        run.app.key("space")
        run.app.pause(quarter)
        run.mark("end")
    finally:
        run.finish()
    timeline = run.timeline

    def next_bar(t):
        return timeline.time_of_beat(QUANTUM * (int(timeline.beat_at(t) // QUANTUM) + 1))

    first_bar = next_bar(run.marks["start"])
    calibration = (timeline.time_of_beat(timeline.beat_at(first_bar) + QUANTUM) - 1000,
                   timeline.time_of_beat(timeline.beat_at(first_bar) + 2 * QUANTUM) - 1000)
    clicks = run.calibrated(calibration)
    # Clicking is expected from the bar line after each START to each STOP; the bar up to that
    # bar line, and a beat after each STOP, are let off.
    playing = [(first_bar, run.marks["peer stop"]),
               (next_bar(run.marks["peer start"]), run.marks["stop"])]
    excused = [(run.marks["start"], calibration[1]),
               (run.marks["peer start"], next_bar(run.marks["peer start"]) + 1000)]
    for _, t in events:
        if "STOP" in _:
            excused.append(beat_window_after(timeline, t, 1.0))
    for label, t in events:
        print("(d): %s at %+.3f s; the session %s playing a beat later" % (
            label, (t - run.marks["start"]) / 1e6,
            "is" if timeline.playing_at(beat_window_after(timeline, t, 1.0)[1]) else "is not"))
    for label, t in events:
        wanted = "START" in label
        later = beat_window_after(timeline, t, 2.0)[1]
        if timeline.playing_at(later) != wanted:
            failures.append("(d): after %s the session is %s" % (
                label, "still stopped" if wanted else "still playing"))
    judge("(d)", timeline, clicks, (run.marks["start"], run.marks["end"]), playing, excused,
          failures)
    run.print_log()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True, help="the Velmora executable")
    parser.add_argument("--seconds", type=float, default=120.0, help="length of each scenario")
    parser.add_argument("--scenarios", default="abcd", help="which of a, b, c, d to run")
    parser.add_argument("--observer", default="",
                        help="tests/link/link_peer (default: beside the program's build)")
    parser.add_argument("--work-dir", default="/tmp/velmora-link")
    options = parser.parse_args()
    options.velmora = os.path.abspath(options.velmora)
    options.observer = os.path.abspath(options.observer or os.path.join(
        os.path.dirname(options.velmora), "..", "tests", "link", "link_peer"))
    if os.environ.get(IN_NAMESPACE) != "1":
        os.environ[IN_NAMESPACE] = "1"
        script = os.path.join(ROOT, "tests", "link", "in_private_network.sh")
        return subprocess.call([script, sys.executable, os.path.abspath(__file__)] +
                               sys.argv[1:])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    failures = []
    if set(options.scenarios) & set("abc"):
        scenarios_abc(options, failures)
    if "d" in options.scenarios:
        scenario_d(options, failures)
    for failure in failures:
        print("MISSED: " + failure)
    print("result: %s" % ("every goal met" if not failures else "%d goal(s) missed"
                          % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
