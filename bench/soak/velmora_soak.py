#!/usr/bin/env python3
"""Soaks the real program: a pad and the click for minutes while other processes keep the CPUs busy.

    velmora_soak.py --velmora build/host/Velmora [--minutes 10] [--busy 3] [--buffer 1024/50]
                    [--load compile|spin] [--work-dir /tmp/velmora-soak]
    velmora_soak.py --velmora build/host/Velmora --key-presses 20 [--busy 0] [--buffer ...]

Velmora runs under a private X display, window manager and PulseAudio server (the end-to-end
test session) and plays through its real output (natively to the sound server) into a null
sink, which is recorded.
The pad (a pure tone in G from the test library) goes to the right channel, the click (68 BPM)
to the left, so each is measured alone. `--busy` processes keep the CPUs busy meanwhile, at the
program's own priority: compilers (--load compile, the default) or spinning interpreters (--load
spin). `--buffer FRAMES/MILLISECONDS` replaces the program's output buffering for the run
(through VELMORA_OUTPUT_BUFFER), to compare settings side by side.

Printed at the end:
  dropouts   runs of digital silence inside the steady pad (none belong there), the output
             underruns the program logged and the times its buffering grew after one;
  clicks     number of clicks and the worst error of their intervals against the tempo;
  cpu        the program's share of one core over the soak (all its threads), as read from
             /proc, with the widget map the test driver has the program write paused.
With --control the same conditions then carry paplay playing a tone, and its dropouts are
printed beside: a server that cannot carry any stream is told apart from a dropout of ours.
paplay asks for the server's own buffering (two seconds) unless --control-latency-ms gives it
the same as the program's, which tells whether any client could hold at that buffering.
Exit status 0 when there was no dropout and every click interval was within 1 ms, else 1.

With --key-presses N it measures instead how soon a key is heard: N times, from silence, a key
pad is clicked and the time from the click to the first sample of its sound in the recording is
taken; the median and the worst are printed (exit status 1 when the worst is over 150 ms).
"""

import argparse
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import audio_analysis as aa  # noqa: E402
import sound_library  # noqa: E402
from home_controls import HomeScreen  # noqa: E402
from session import SAMPLE_RATE, Session  # noqa: E402
from velmora_app import VelmoraApp  # noqa: E402

KEY_ID = "G"
CONTROL_TONE_HZ = 392.0
BPM = 68
# A dropout is at least this many samples of exact zero: a steady tone never holds still so long.
DROPOUT_MIN_SAMPLES = 32
CLICK_TOLERANCE_MS = 1.0
# Leave the pad's start and the recorder's end out of the analysis.
EDGE_SECONDS = 2.0


# What keeps the CPUs busy: a spinning interpreter, or a compiler building a heavy translation
# unit again and again (a developer's machine during a build: processes come and go, memory and
# caches are churned).
LOADS = {
    "spin": [sys.executable, "-c", "while True: pass"],
    "compile": ["sh", "-c", "while :; do printf '#include <bits/stdc++.h>\\nint main(){}\\n' "
                "| g++ -O2 -x c++ - -o /dev/null; done"],
}


def start_load(session, options):
    return [session.spawn("busy-%d" % n, LOADS[options.load]) for n in range(options.busy)]


def cpu_seconds(pid):
    """User plus system time of every thread of process `pid` so far, in seconds."""
    with open("/proc/%d/stat" % pid) as source:
        fields = source.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    return ticks / os.sysconf("SC_CLK_TCK")


def silent_runs(samples, start, end, minimum):
    """(start sample, length) of every run of at least `minimum` exact zeros in [start, end)."""
    data = samples[start:end].tobytes()
    needle = bytes(4 * minimum)
    runs = []
    position = data.find(needle)
    while position >= 0:
        first = position // 4
        last = first
        while last < len(data) // 4 and data[4 * last:4 * last + 4] == b"\0\0\0\0":
            last += 1
        runs.append((start + first, last - first))
        position = data.find(needle, 4 * last)
    return runs


def start(options, session):
    notes, _ = sound_library.build(os.path.join(os.path.abspath(options.work_dir), "library"))
    sound_library.install(notes, session.home)
    extra = {"VELMORA_OUTPUT_BUFFER": options.buffer} if options.buffer else {}
    app = VelmoraApp(session, options.velmora, extra_env=extra)
    app.wait_window()
    home = HomeScreen(app)
    home.wait_ready()
    return app, home


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def key_latency(options):
    """Click to first sound, from silence, `options.key_presses` times."""
    with Session(os.path.join(os.path.abspath(options.work_dir), "session"),
                 realtime_server=not options.ordinary_server) as session:
        app, home = start(options, session)
        busy = start_load(session, options)
        recorder = session.record("keys")
        marks = []
        for press in range(options.key_presses):
            index = press % len(sound_library.KEYS)
            marks.append(recorder.mark(home.click_pad(index)))
            app.pause(0.8)
            # The lit key fades out: silence before the next press. Off its centre, since the
            # pointer cannot be moved to where it already is.
            x, y = home.pads()[index].centre
            app.click_at(x + 10, y + 10)
            app.pause(0.8)
        path = recorder.stop()
        for child in busy:
            session.stop(child)
        app.close_window()
    recording = aa.read_wav(path)
    latencies = []
    for mark in marks:
        first, end = recording.index(mark - 0.05), recording.index(mark + 0.7)
        onset = next((n for n in range(first, end)
                      if abs(recording.left[n]) >= 0.01 or abs(recording.right[n]) >= 0.01), None)
        if onset is None:
            print("no sound within 0.7 s of the click at %.3f s (the press missed its key?)"
                  % mark)
        else:
            latencies.append(1000.0 * (onset / recording.rate - mark))
    print("buffer:    %s%s" % (options.buffer or "default",
                                 ", ordinary sound server" if options.ordinary_server else ""))
    if not latencies:
        return 1
    print("key to sound over %d of %d presses: median %.1f ms, worst %.1f ms, best %.1f ms"
          % (len(latencies), len(marks), median(latencies), max(latencies), min(latencies)))
    return 0 if max(latencies) <= 150.0 and len(latencies) == len(marks) else 1


def control(options):
    """The same server, load and recorder carrying an ordinary client instead: paplay playing a
    steady tone. Its dropouts are the server's, whatever any client does; Velmora's beyond them
    are its own."""
    with Session(os.path.join(os.path.abspath(options.work_dir), "control"),
                 realtime_server=not options.ordinary_server) as session:
        recorder = session.record("control")
        seconds = 60.0 * options.minutes + 2 * EDGE_SECONDS + 2
        player = session.spawn("paplay", [
            "sh", "-c", "sox -q -n -t raw -r %d -e floating-point -b 32 -c 2 - synth %.1f sine %g "
            "vol 0.3 | paplay --raw --format=float32le --rate=%d --channels=2%s"
            % (SAMPLE_RATE, seconds, CONTROL_TONE_HZ, SAMPLE_RATE,
               " --latency-msec=%d" % options.control_latency_ms
               if options.control_latency_ms else "")])
        time.sleep(EDGE_SECONDS)
        busy = start_load(session, options)
        start_mark = recorder.mark()
        time.sleep(60.0 * options.minutes)
        end_mark = recorder.mark()
        for child in busy:
            session.stop(child)
        session.stop(player)
        path = recorder.stop()
    recording = aa.read_wav(path)
    first = recording.index(start_mark + EDGE_SECONDS)
    last = recording.index(end_mark - EDGE_SECONDS)
    runs = silent_runs(recording.right, first, last, DROPOUT_MIN_SAMPLES)
    print("control:   paplay (%s), %d silent runs in its tone over %.1f s%s" % (
        "%d ms" % options.control_latency_ms if options.control_latency_ms
        else "the server's buffering",
        len(runs), (last - first) / recording.rate, "".join(
            "\n           at %.3f s, %d samples" % (s / recording.rate, n) for s, n in runs[:20])))
    return runs


def soak(options):
    with Session(os.path.join(os.path.abspath(options.work_dir), "session"),
                 realtime_server=not options.ordinary_server) as session:
        app, home = start(options, session)
        home.route("MET", "ch1")
        home.route("PAD", "ch2")
        home.set_tempo(BPM)
        recorder = session.record("soak")
        home.click_pad(sound_library.KEYS.index(next(k for k in sound_library.KEYS
                                                     if k[0] == KEY_ID)))
        app.key("space")

        busy = start_load(session, options)
        soak_start = recorder.mark()
        # Nothing on screen changes from here on: the map the driver reads is not needed, and
        # its cost is the driver's, not the program's.
        paused = app.map_path + ".paused"
        open(paused, "w").close()
        cpu_before, wall_before = cpu_seconds(app.process.pid), time.monotonic()
        print("soaking %g min with %d busy processes (%s, buffer %s) ..."
              % (options.minutes, options.busy, options.load, options.buffer or "default"),
              flush=True)
        time.sleep(60.0 * options.minutes)
        cpu_share = (cpu_seconds(app.process.pid) - cpu_before) / (time.monotonic() - wall_before)
        os.remove(paused)
        soak_end = recorder.mark()
        for child in busy:
            session.stop(child)
        path = recorder.stop()
        underruns = app.log_lines(r"Output underrun")
        adaptations = app.log_lines(r"buffering grown")
        scheduling = app.log_lines(r"real-time scheduling")
        app.close_window()

    recording = aa.read_wav(path)
    first = recording.index(soak_start + EDGE_SECONDS)
    last = recording.index(soak_end - EDGE_SECONDS)
    runs = silent_runs(recording.right, first, last, DROPOUT_MIN_SAMPLES)
    onsets, intervals = aa.measure_clicks(recording.left, recording.rate, first, last)
    expected = 60000.0 / BPM
    worst = max((abs(i - expected) for i in intervals), default=float("inf"))

    print("buffer:    %s%s" % (options.buffer or "default",
                                 ", ordinary sound server" if options.ordinary_server else ""))
    print("analysed:  %.1f s of %.1f s recorded" % ((last - first) / recording.rate,
                                                      recording.duration))
    print("dropouts:  %d silent runs in the pad%s" % (len(runs), "".join(
        "\n           at %.3f s, %d samples" % (s / recording.rate, n) for s, n in runs[:20])))
    print("underruns: %d logged%s" % (len(underruns), (": last " + underruns[-1]) if underruns
                                       else ""))
    print("adapted:   %d time(s)%s" % (len(adaptations), "".join(
        "\n           " + line for line in adaptations)))
    print("clicks:    %d, intervals %.3f to %.3f ms, worst error %.3f ms (expected %.3f)"
          % (len(onsets), min(intervals, default=0), max(intervals, default=0), worst, expected))
    print("cpu:       %.2f %% of one core" % (100 * cpu_share))
    if scheduling:
        print("scheduling: " + scheduling[-1])
    if options.control:
        control(options)
    return 0 if not runs and worst <= CLICK_TOLERANCE_MS else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True, help="the Velmora executable")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--busy", type=int, default=3, help="busy processes beside it")
    parser.add_argument("--load", choices=sorted(LOADS), default="compile",
                        help="what the busy processes do")
    parser.add_argument("--buffer", default="",
                        help="FRAMES/MILLISECONDS output buffering instead of the default")
    parser.add_argument("--work-dir", default="/tmp/velmora-soak")
    parser.add_argument("--ordinary-server", action="store_true",
                        help="the sound server runs without real-time scheduling, unlike on a "
                             "desktop")
    parser.add_argument("--control", action="store_true",
                        help="then the same soak with paplay playing a tone instead, to tell "
                             "the server's own dropouts apart")
    parser.add_argument("--control-latency-ms", type=int, default=0,
                        help="the buffering paplay asks for in the control run (default: the "
                             "server's own)")
    parser.add_argument("--key-presses", type=int, default=0,
                        help="measure key-to-sound latency over this many presses instead")
    options = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    return key_latency(options) if options.key_presses else soak(options)


if __name__ == "__main__":
    sys.exit(main())
