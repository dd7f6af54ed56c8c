"""The scenarios: what a musician does with the program, and what must be seen and heard."""

import contextlib
import filecmp
import json
import math
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import zipfile
import zlib

import audio_analysis as aa
import sound_library
from home_controls import HomeScreen, wait_stored_songs
from session import Session, Skipped, StepFailed, wait_until
from velmora_app import VelmoraApp

class Context:
    def __init__(self, options, work_dir):
        self.options = options
        self.work_dir = os.path.abspath(work_dir)
        os.makedirs(self.work_dir, exist_ok=True)
        self._library = None
        self.apps = []
        # The figures are also kept in a file: the test runner does not show a passing test's
        # output, and the figures should be seen.
        self.figures_path = os.path.join(os.path.abspath(options.work_dir), "figures.txt")
        with open(self.figures_path, "w", encoding="utf-8") as out:
            out.write("%s\n" % options.scenario)

    def log(self, text):
        print(text, flush=True)

    def figure(self, label, value):
        """A measured figure, printed for the record whether or not its check passes."""
        line = "  measured %-44s %s" % (label + ":", value)
        print(line, flush=True)
        self.record(line)

    def record(self, line):
        with open(self.figures_path, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    def session(self):
        return Session(os.path.join(self.work_dir, "session"), log=self.log)

    def library(self):
        """(unpacked notes folder, notes-data.zip) of the test library, built once per run."""
        if self._library is None:
            self._library = sound_library.build(os.path.join(self.work_dir, "library"))
        return self._library


@contextlib.contextmanager
def running(context, session, name="velmora", extra_env=None, check_underruns=True):
    """The program started in `session`, its window shown, for the block. However the block is
    left, the window is then closed as the user's close command does, and the program must end
    with status 0; with `check_underruns`, a dropout in its output fails the scenario as well.

    A skipped block is checked the same. After a failing block the failure is what is reported:
    the screen is taken as the failure left it, and how the program then ended is only noted. A
    run stopped by a signal (its time is up) leaves the program to the session to end."""
    app = VelmoraApp(session, context.options.velmora, name=name, extra_env=extra_env)
    context.apps.append(app)
    try:
        app.wait_window()
        yield app
    except Skipped:
        _close_checked(app)
        raise
    except Exception:
        session.screenshot_failure()
        _note_end_after_failure(context, app)
        raise
    _close_checked(app)
    if check_underruns:
        _report_underruns(context, app)


def _close_checked(app):
    code = app.close_window()
    expect(code == 0, "Velmora ended with status %s when its window was closed" % code)


def _note_end_after_failure(context, app):
    if not app.running():
        context.log("noticed: Velmora had ended with status %s" % app.process.returncode)
        return
    if app.window is None:
        return  # no window to close: the session ends it
    try:
        code = app.close_window()
        context.log("noticed: after the failure Velmora ended with status %s when its window "
                    "was closed" % code)
    except Exception as error:
        context.log("noticed: after the failure Velmora could not be closed: %s" % error)


def _report_underruns(context, app):
    """A dropout in the program's output is heard by the whole room: none may happen."""
    lines = app.log_lines(r"\[Audio\] Output underrun")
    context.figure("output underruns the program reported", "%d" % len(lines))
    expect(not lines, "the output ran dry: %s" % lines[-1] if lines else "")


def notes_folder(session):
    return os.path.join(session.home, ".local", "share", "Velmora", "notes")


def preferences(session):
    """The program's stored preferences (key -> value), empty when none are stored."""
    path = os.path.join(session.config_home, "Velmora", "preferences.json")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as source:
        return json.load(source)


def write_preferences(session, values):
    """The preferences file as another tool (or an earlier run) left it before the start."""
    folder = os.path.join(session.config_home, "Velmora")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "preferences.json"), "w", encoding="utf-8") as out:
        json.dump(values, out)


def expect(condition, message):
    if not condition:
        raise StepFailed(message)


def check_full_screen_window(context, session, app):
    done = session.run(["xdotool", "getwindowname", app.window])
    expect(done.stdout.strip() == "VELMORA", "window title %r" % done.stdout.strip())
    screen = session.run(["xdotool", "getdisplaygeometry"]).stdout.split()
    screen = tuple(int(v) for v in screen)

    def covers_screen():
        x, y, width, height = app.window_geometry()
        return (width, height) == screen and (x, y) == (0, 0)

    wait_until(covers_screen, 10, "the window to fill the %dx%d screen" % screen)
    context.figure("window geometry", "%dx%d at 0,0 (screen %dx%d)" % (screen + screen))


# ---- 1. first start ---------------------------------------------------------------------------

def _library_endpoint(options):
    """(port, certificate, key) the build was configured for, or the reason there are none."""
    match = re.fullmatch(r"https://(localhost|127\.0\.0\.1):(\d+)/notes-data\.zip",
                         options.library_url or "")
    if not match:
        return None, "the build's sound library address %r is not " \
            "https://localhost:PORT/notes-data.zip" % options.library_url
    for path, what in ((options.ca_cert, "certificate"), (options.tls_key, "key")):
        if not path or not os.path.isfile(path):
            return None, "the build trusts no test %s (configure with " \
                "-DVELMORA_EXTRA_CA_CERT=<cert> and a key beside it)" % what
    return (int(match.group(2)), options.ca_cert, options.tls_key), None


def _start_library_server(context, session, port, cert, key, archive_dir):
    child = session.spawn("library-server", [sys.executable, context.options.server, "--verbose",
                                             "--dir", archive_dir, "--cert", cert, "--key", key,
                                             "--port", str(port)])

    def listening():
        if child.poll() is not None:
            with open(child.log_path, errors="replace") as source:
                raise StepFailed("the library server ended: %s" % source.read()[-400:])
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            return False

    wait_until(listening, 15, "the library server on port %d" % port)
    return child


def first_start(context):
    endpoint, no_download = _library_endpoint(context.options)
    notes, archive = context.library()
    with context.session() as session:
        if endpoint:
            port, cert, key = endpoint
            server = _start_library_server(context, session, port, cert, key,
                                           os.path.dirname(archive))
        # Nothing plays on a first start, so there is no dropout to hear.
        with running(context, session, check_underruns=False) as app:
            check_full_screen_window(context, session, app)

            app.wait_widget(name="DownloadScreen", timeout=20)
            shown = app.widget_map()
            expect(not shown.find(name="HomeScreen"), "the main screen is shown on a first start")
            session.screenshot("download-screen")
            context.log("first start shows the download screen")

            folder_line = "Pasta: " + notes_folder(session)
            app.wait_widget(text=folder_line)
            expect(shown.first(text="Baixar sons"), "no \"Baixar sons\" button")
            expect(shown.first(text="Continuar sem sons"), "no \"Continuar sem sons\" button")
            if no_download:
                raise Skipped("download not tried: " + no_download)

            app.focus()
            app.click_widget(text="Baixar sons")
            app.wait_widget(name="HomeScreen", timeout=60)
            # The library's own timbre in the selector: the main screen reads the downloaded
            # catalogue, so no download hint may be shown.
            app.wait_map(lambda m: m.first(cls="WellSelector", under="PadPanel", clickable=False)
                         and m.first(cls="WellSelector", under="PadPanel", clickable=False)
                         .get("currentText") == sound_library.PAD_FOLDER,
                         15, "the pad panel to offer %r" % sound_library.PAD_FOLDER)
            shown = app.widget_map()
            pads = shown.find(cls="RidiPad", clickable=False)
            expect(len(pads) == len(sound_library.KEYS),
                   "%d key pads on the main screen" % len(pads))
            expect(not shown.find(text=re.compile("^Baixe os sons"), clickable=False),
                   "the main screen asks to download the sounds after they were downloaded")
            session.screenshot("main-screen-after-download")
            context.log("after \"Baixar sons\" the main screen is shown with the downloaded "
                        "library")

            with open(server.log_path, errors="replace") as source:
                requests = [line for line in source if "GET /notes-data.zip" in line and
                            '" 200 ' in line]
            expect(requests, "the server saw no request for /notes-data.zip")
            context.figure("library archive served", "%d bytes" % os.path.getsize(archive))

            installed = notes_folder(session)
            mismatch = filecmp.dircmp(notes, installed)
            expect(not mismatch.left_only and not mismatch.diff_files,
                   "the notes folder differs from the library: missing %s, different %s"
                   % (mismatch.left_only, mismatch.diff_files))
            for pad_folder in mismatch.common_dirs:
                sub = mismatch.subdirs[pad_folder]
                expect(not sub.left_only and not sub.diff_files,
                       "%s: missing %s, different %s" % (pad_folder, sub.left_only, sub.diff_files))
            expect(not os.path.exists(os.path.join(session.tmp_dir, "notes-data.zip")),
                   "the downloaded archive was left in the temporary folder")
            expect(preferences(session).get("notes_downloaded") is True,
                   "\"notes_downloaded\" was not stored as true")
            # The greeting holds the keyboard, the window manager's close command included.
            expect(HomeScreen(app).dismiss_blessing(), "the main screen came without the greeting")


# ---- shared by the sound scenarios ------------------------------------------------------------

KEY_IDS = [k[0] for k in sound_library.KEYS]
# Levels and ratios a user would call silent or separate.
SILENCE_DBFS = -80.0
SEPARATION_DB = 60.0
CLICK_TOLERANCE_MS = 1.0
PITCH_TOLERANCE_CENTS = 10.0
CROSSFADE_LIMIT_MS = 350.0
# MP3 coding of the test tones costs them a few tenths of a dB.
PAD_LEVEL_TOLERANCE_DB = 0.6


@contextlib.contextmanager
def running_with_library(context, session, **options):
    """running() with the test library already in the notes folder: (app, its main screen),
    ready."""
    notes, _ = context.library()
    sound_library.install(notes, session.home)
    with running(context, session, **options) as app:
        home = HomeScreen(app)
        home.wait_ready()
        yield app, home


def network_sockets(pid):
    """The UDP sockets and listening TCP sockets process `pid` holds, by table."""
    inodes = set()
    fd_dir = "/proc/%d/fd" % pid
    for fd in os.listdir(fd_dir):
        try:
            target = os.readlink(os.path.join(fd_dir, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    held = {}
    for table in ("udp", "udp6", "tcp", "tcp6"):
        with open("/proc/%d/net/%s" % (pid, table), encoding="ascii") as source:
            for line in source.read().splitlines()[1:]:
                fields = line.split()
                listening = table.startswith("udp") or fields[3] == "0A"
                if fields[9] in inodes and listening:
                    held[table] = held.get(table, 0) + 1
    return held


def check_no_network_sockets(context, app):
    """With the remote and Link off (as they start), Velmora listens on no network at all."""
    held = network_sockets(app.process.pid)
    context.figure("network sockets held with remote and Link off", "%d" % sum(held.values()))
    expect(not held, "Velmora holds network sockets with the remote and Link off: %s" % held)


def cents_off(measured, expected):
    return 1200.0 * math.log2(measured / expected)


def first_sound(recording, before_seconds, level=0.01):
    """Seconds at which anything is first heard in the recording, up to `before_seconds`."""
    end = recording.index(before_seconds)
    for side in (recording.left, recording.right):
        for n in range(min(end, len(side))):
            if abs(side[n]) >= level:
                end = n
                break
    return end / recording.rate if end < recording.index(before_seconds) else None


def check_pitch(context, recording, channel, key_id, start_seconds, label):
    frequency, name, _ = aa.pitch_of(recording.channel(channel), recording.rate,
                                     recording.index(start_seconds))
    expected = sound_library.frequency_of(key_id)
    off = cents_off(frequency, expected)
    context.figure("%s pitch (%s)" % (label, channel),
                   "%.2f Hz = %s %+.1f cents from the key" % (frequency, name, off))
    expect(name == sound_library.cifra_of(key_id) and abs(off) <= PITCH_TOLERANCE_CENTS,
           "%s: key %s expected (%.2f Hz), heard %.2f Hz (%s)"
           % (label, key_id, expected, frequency, name))


# ---- 2. key pads ------------------------------------------------------------------------------

def pad_keys(context):
    with context.session() as session:
        recorder = session.record("pads")
        with running_with_library(context, session) as (app, home):
            hold = 1.2
            marks = []
            for index, key_id in enumerate(KEY_IDS):
                marks.append(recorder.mark(home.click_pad(index)))
                app.pause(hold)
            session.screenshot("last-key-lit")
            # A wide jump (B down to D) so the two tones stay apart in the analysis.
            switch_index = KEY_IDS.index("D")
            switch_mark = recorder.mark(home.click_pad(switch_index))
            app.pause(1.5)
            stop_mark = recorder.mark(home.click_pad(switch_index))
            app.pause(1.5)
            session.screenshot("after-stop")
            recording = aa.read_wav(recorder.stop())
            check_no_network_sockets(context, app)

    onset = first_sound(recording, marks[0] + 1.0)
    expect(onset is not None, "nothing was heard within 1 s of clicking the first key pad")
    latency = onset - marks[0]
    context.figure("first key in the recording after its click", "%.0f ms" % (1000 * latency))
    # Later analysis windows sit this far after each click.
    latency = max(0.0, latency)

    for key_id, mark in zip(KEY_IDS, marks):
        for channel in ("left", "right"):
            check_pitch(context, recording, channel, key_id, mark + latency + 0.4, "key " + key_id)

    old, new = sound_library.frequency_of("B"), sound_library.frequency_of("D")
    fade = aa.measure_crossfade(recording.left, recording.rate, old, new,
                                recording.index(switch_mark - 0.3),
                                recording.index(switch_mark + 1.4))
    expect(fade is not None, "no change from key B to key D was heard")
    context.figure("crossfade B -> D, both audible", "%.1f ms (limit %.0f ms)"
                   % (fade["overlap_ms"], CROSSFADE_LIMIT_MS))
    context.figure("crossfade B -> D, new key at full level", "%.0f ms after its onset"
                   % fade["rise_ms"])
    context.figure("crossfade B -> D, old key afterwards", "%.1f dB" % fade["old_residual_db"])
    expect(30 < fade["overlap_ms"] < CROSSFADE_LIMIT_MS,
           "both keys audible for %.0f ms, expected a crossfade under %.0f ms"
           % (fade["overlap_ms"], CROSSFADE_LIMIT_MS))
    expect(fade["rise_ms"] < 30, "the new key took %.0f ms to reach its level" % fade["rise_ms"])
    expect(fade["old_residual_db"] < -60, "the old key is still heard at %.1f dB"
           % fade["old_residual_db"])

    out = aa.measure_fade_out(recording.left, recording.rate, new,
                              recording.index(stop_mark - 0.3), recording.index(stop_mark + 1.4))
    expect(out is not None, "the lit key did not fade out")
    after = aa.silence_db(recording, int(out["end_sample"] + 0.05 * recording.rate),
                          recording.index(stop_mark + 1.4))
    context.figure("fade-out of the lit key", "%.0f ms" % out["fade_ms"])
    context.figure("level after the fade-out", aa.format_dbfs(after))
    expect(300 <= out["fade_ms"] <= 400, "fade-out of %.0f ms, expected 350" % out["fade_ms"])
    expect(after < SILENCE_DBFS, "not silent after the fade-out: %.1f dBFS" % after)


# ---- 3. output channels -------------------------------------------------------------------------

def check_routing(context, recording, label, start, end, key_id, pad_channels, bpm, click_channel,
                  pad_level=None):
    """Checks one stretch of sound: which channels carry the pad and the click, and the tempo.

    pad_channels: "left", "right" or "both"; click_channel: "left", "right" or None (no click);
    pad_level: the pad's expected amplitude, if it is to be checked. Where the click is on, it
    never shares a channel with the pad in these scenarios, so each is measured alone and the
    other channel shows what leaks across.
    """
    rate = recording.rate
    frequency = sound_library.frequency_of(key_id)
    first, last = recording.index(start), recording.index(end)
    sides = ("left", "right")
    pad_sides = sides if pad_channels == "both" else (pad_channels,)
    for side in pad_sides:
        check_pitch(context, recording, side, key_id, start, label)

    if click_channel is None:
        for side in sides:
            onsets, _ = aa.measure_clicks(recording.channel(side), rate, first, last, frequency)
            expect(not onsets, "%s: clicks on the %s channel although the click is off"
                   % (label, side))
        context.figure("%s click" % label, "none on either channel")
    else:
        clicks = recording.channel(click_channel)
        onsets, intervals = aa.measure_clicks(clicks, rate, first, last)
        expected = 60000.0 / bpm
        expect(len(onsets) >= 4, "%s: %d clicks on the %s channel in %.1f s"
               % (label, len(onsets), click_channel, end - start))
        error = max(abs(i - expected) for i in intervals)
        context.figure("%s click interval (%s)" % (label, click_channel),
                       "%d clicks, %.3f to %.3f ms, worst error %.3f ms (expected %.3f)"
                       % (len(onsets), min(intervals), max(intervals), error, expected))
        expect(error <= CLICK_TOLERANCE_MS, "%s: click intervals off by up to %.3f ms"
               % (label, error))
        other = "right" if click_channel == "left" else "left"
        leak = aa.click_leak_db(clicks, recording.channel(other), onsets, rate, frequency)
        context.figure("%s click separation %s -> %s" % (label, click_channel, other),
                       aa.format_db(leak))
        expect(leak >= SEPARATION_DB, "%s: the click is heard on the %s channel only %.1f dB down"
               % (label, other, leak))

    # Between the clicks, so only the pad tone itself is measured.
    windows = list(range(first, last - 8192, int(0.25 * rate)))
    if click_channel is not None:
        windows = [o + int(0.1 * rate) for o in onsets if o + int(0.1 * rate) + 8192 < last]
    for side in pad_sides:
        other = "right" if side == "left" else "left"
        leak, level = aa.tone_leak_db(recording.channel(side), recording.channel(other), rate,
                                      frequency, windows)
        if pad_channels != "both":
            context.figure("%s pad separation %s -> %s" % (label, side, other), aa.format_db(leak))
            expect(leak >= SEPARATION_DB, "%s: the pad is heard on the %s channel only %.1f dB "
                   "down" % (label, other, leak))
        if pad_level is not None:
            off = aa.db(level, pad_level)
            context.figure("%s pad level (%s)" % (label, side), "%.3f, %+.2f dB from %.3f"
                           % (level, off, pad_level))
            expect(abs(off) <= PAD_LEVEL_TOLERANCE_DB, "%s: pad level %.3f on the %s channel, "
                   "expected %.3f" % (label, level, side, pad_level))


def channel_routing(context):
    key_id, bpm = "A", 120
    with context.session() as session:
        recorder = session.record("routing")
        with running_with_library(context, session) as (app, home):
            home.route("PAD", "ch2")
            home.route("MET", "ch1")
            home.set_tempo(bpm)
            home.click_pad(KEY_IDS.index(key_id))
            app.pause(0.5)
            start = recorder.mark(app.key("space"))
            app.pause(6.5)
            session.screenshot("click-left-pad-right")
            recording = aa.read_wav(recorder.stop())

    # The first change on the mixer puts its volumes into effect: PAD 45 under MASTER 90.
    level = sound_library.AMPLITUDE * 0.45 * 0.90
    check_routing(context, recording, "MET CH 1 / PAD CH 2", start + 0.8, start + 6.3, key_id,
                  "right", bpm, "left", level)


# ---- 4. setlist recall, 5. restart ----------------------------------------------------------------

class Song:
    """A song as the scenario sets it up; `pad_height` is where the PAD fader is pressed
    (None leaves it), `pad_volume` the value the fader then shows."""

    def __init__(self, name, key_id, bpm, met, pad, click_on, pad_height):
        self.name, self.key_id, self.bpm = name, key_id, bpm
        self.met, self.pad, self.click_on, self.pad_height = met, pad, click_on, pad_height
        self.pad_volume = None


SIDE = {"ch1": "left", "ch2": "right", "both": "both"}
MASTER_VOLUME = 90  # the main screen's default, left alone here


def setlist_songs():
    return (
        Song("Abertura", "D", 90, "ch1", "ch2", True, None),
        Song("Ministracao", "G", 140, "both", "both", False, 1.0),
        Song("Final", "Bb", 100, "ch2", "ch1", True, 0.5),
    )


def check_key_shown(home, song, label):
    """The lit pad and the readout name the song's key, which check_song hears in the
    recording. The pad starts once its file is loaded, so the screen is given a moment."""
    position = KEY_IDS.index(song.key_id)
    chord = sound_library.cifra_of(song.key_id)
    try:
        home.app.wait_map(lambda m: home.lit_pads(m) == [position] and home.key_shown(m) == chord,
                          3, "the key of %s on screen" % song.name)
    except StepFailed:
        pass
    lit, shown = home.lit_pads(), home.key_shown()
    expect(lit == [position] and shown == chord,
           "after %s (%s) the lit pads are %s and the readout shows %r; %s sounds"
           % (label, song.name, [KEY_IDS[i] for i in lit], shown, song.key_id))


def check_song(context, recording, song, label, start, end):
    level = sound_library.AMPLITUDE * song.pad_volume / 100 * MASTER_VOLUME / 100
    check_routing(context, recording, "%s, %s" % (label, song.name), start, end, song.key_id,
                  SIDE[song.pad], song.bpm, SIDE[song.met] if song.click_on else None, level)


def setlist_recall(context):
    songs = setlist_songs()
    with context.session() as session:
        recorder = session.record("setlist")
        with running_with_library(context, session) as (app, home):
            click_running = False
            for song in songs:
                home.set_tempo(song.bpm)
                home.route("MET", song.met)
                home.route("PAD", song.pad)
                if song.pad_height is not None:
                    home.set_fader("padStrip", song.pad_height)
                song.pad_volume = home.fader_value("padStrip")
                home.click_pad(KEY_IDS.index(song.key_id))
                if song.click_on != click_running:
                    app.key("space")
                    click_running = song.click_on
                app.pause(0.5)
                home.save_song(song.name)
            context.figure("pad volumes saved", ", ".join("%s %d" % (s.name, s.pad_volume)
                                                          for s in songs))
            stored = home_stored(session, songs)
            context.log("three songs saved; the last one is active")

            app.key("Escape")
            app.pause(1.0)
            # Every song recalled at least once: Left twice from the last, then Right twice. A song
            # with the click is held until 4 of its clicks fit after the first second however late
            # the first one comes (up to half a second on a busy machine).
            visits = []
            for key, position, hold in (("Left", 1, 3.0), ("Left", 0, 4.0), ("Right", 1, 3.0),
                                        ("Right", 2, 3.5)):
                visits.append((songs[position], key, recorder.mark(app.key(key)), hold))
                app.pause(hold)
                expect(home.tempo_shown() == str(songs[position].bpm),
                       "after %s the tempo shows %s, expected %d"
                       % (key, home.tempo_shown(), songs[position].bpm))
                expect(home.fader_value("padStrip") == songs[position].pad_volume,
                       "after %s the PAD fader shows %s, expected %d"
                       % (key, home.fader_value("padStrip"), songs[position].pad_volume))
                check_key_shown(home, songs[position], key)
            session.screenshot("last-song-recalled")
            escape = recorder.mark(app.key("Escape"))
            app.pause(2.0)
            recording = aa.read_wav(recorder.stop())

            for song, key, mark, hold in visits:
                check_song(context, recording, song, key, mark + 1.0, mark + hold - 0.1)
            quiet = aa.silence_db(recording, recording.index(escape + 0.8),
                                  recording.index(escape + 1.9))
            context.figure("after Escape", aa.format_dbfs(quiet))
            expect(quiet < SILENCE_DBFS, "Escape left sound at %.1f dBFS" % quiet)

            # ---- the program closed and started again -------------------------------------------
        recorder = session.record("restart")
        with running(context, session, name="velmora-again") as app:
            home = HomeScreen(app)
            seen = set()

            def main_screen(current):
                seen.update(w.get("name") for w in current.widgets if w.get("name") in
                            ("DownloadScreen", "HomeScreen"))
                return current.first(name="HomeScreen")

            app.wait_map(main_screen, 30, "the main screen")
            expect("DownloadScreen" not in seen,
                   "the download screen was shown on the second start")
            expect(home.blessing_shown(), "the greeting was not shown on the second start")
            session.screenshot("second-start")
            home.wait_ready()
            expect(len(home.song_cards()) == len(songs), "%d songs in the setlist after the restart"
                   % len(home.song_cards()))
            expect(home_stored(session, songs) == stored,
                   "the stored setlist changed across the restart")
            context.log("second start: main screen, greeting, setlist of %d songs" % len(songs))
            mark = recorder.mark(home.select_song(0))
            app.pause(4.0)
            check_key_shown(home, songs[0], "the first card")
            recording = aa.read_wav(recorder.stop())

    check_song(context, recording, songs[0], "restarted, first card", mark + 1.0, mark + 3.9)


def home_stored(session, songs):
    return wait_stored_songs(session, [song.name for song in songs])


# ---- 5. a MIDI pedal ----------------------------------------------------------------------------

class MidiPedal:
    """The stand-in pedal (jack_midi_send): one JACK client, sending what it is told."""

    def __init__(self, session, sender, env):
        self._child = subprocess.Popen([sender, "pedal"], env=env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True, bufsize=1)
        ready = self._child.stdout.readline().strip()
        if not ready.startswith("ready"):
            raise StepFailed("the MIDI pedal did not start: %r" % ready)

    def send(self, *message):
        """Sends once Velmora listens; the monotonic time it went to JACK."""
        self._child.stdin.write(" ".join("%02x" % byte for byte in message) + "\n")
        self._child.stdin.flush()
        answer = self._child.stdout.readline().strip()
        if answer in ("", "none"):
            raise StepFailed("nothing listened to the MIDI pedal")
        return float(answer)

    def close(self):
        self._child.stdin.close()
        self._child.wait(timeout=10)


MIDI_CLICK_LIMIT_S = 0.25


def midi_pedal(context):
    """A pedal on MIDI: program changes recall songs, a taught note starts the click."""
    if not context.options.midi_sender or shutil.which("jackd") is None:
        raise Skipped("no JACK server or MIDI sender on this machine")
    with context.session() as session:
        server = "velmora-e2e-%d" % os.getpid()
        jack_env = {"JACK_DEFAULT_SERVER": server, "JACK_NO_AUDIO_RESERVATION": "1"}
        # Real-time, as on stage: an ordinary JACK loses the MIDI of every cycle it misses.
        session.spawn("jackd", ["jackd", "--realtime", "-n", server, "-d", "dummy",
                                "-r", "44100", "-p", "128"], env=session.env(**jack_env))
        # MIDI listens to every port, and note 36 was taught to start and stop the click.
        folder = os.path.join(session.config_home, "Velmora")
        os.makedirs(folder, exist_ok=True)
        mapping = {"channel": 0, "triggers": {"toggleClick": {"kind": "note", "number": 36}}}
        with open(os.path.join(folder, "preferences.json"), "w", encoding="utf-8") as out:
            json.dump({"midi_port": "*", "midi_mapping": json.dumps(mapping)}, out)

        recorder = session.record("midi")
        with running_with_library(context, session, extra_env=jack_env) as (app, home):
            for name, bpm in (("Primeira", 90), ("Segunda", 140)):
                home.set_tempo(bpm)
                home.save_song(name)
            app.key("Escape")

            pedal = MidiPedal(session, context.options.midi_sender, session.env(**jack_env))
            try:
                for program, bpm in ((0, 90), (1, 140), (0, 90)):
                    sent = pedal.send(0xC0, program)
                    app.wait_map(
                        lambda m, bpm=bpm: (m.first(cls="QLineEdit", under="MetronomePanel")
                                            or {}).get("text") == str(bpm),
                        5, "program change %d to recall the song at %d BPM" % (program, bpm))
                    context.figure("program change %d recalled %d BPM" % (program, bpm),
                                   "within %.0f ms (screen polled)"
                                   % (1000 * (time.monotonic() - sent)))
                app.pause(1.0)
                click = recorder.mark(pedal.send(0x90, 36, 100))
                app.pause(1.5)
            finally:
                pedal.close()
            recording = aa.read_wav(recorder.stop())
            heard = first_sound(recording, click + 1.0)
            expect(heard is not None, "the taught pedal did not start the click")
            context.figure("pedal to first click heard", "%.1f ms" % (1000 * (heard - click)))
            expect(heard >= click - 0.01,
                   "a sound came before the pedal (%.3f s)" % (heard - click))
            expect(heard - click <= MIDI_CLICK_LIMIT_S,
                   "the click came %.0f ms after the pedal" % (1000 * (heard - click)))
            listened = app.log_lines(r"\[MIDI\] Listening to JACK: pedal:out")
            expect(listened, "Velmora never logged listening to the pedal")


# ---- 6. a song that comes in on the bar line ----------------------------------------------------

BAR_LINE_TOLERANCE_MS = 1.0


def downbeat_change(context):
    """With "Troca no tempo 1" on, a song recalled mid-bar waits for the next bar line."""
    with context.session() as session:
        write_preferences(session, {"change_on_downbeat": True})
        recorder = session.record("downbeat")
        with running_with_library(context, session) as (app, home):
            home.set_tempo(120)
            app.key("space")
            home.save_song("Primeira")
            home.set_tempo(90)
            home.save_song("Segunda")
            app.key("Escape")
            app.pause(1.0)

            # The click is stopped: the first song comes in at once.
            start = recorder.mark(app.key("Left"))
            app.pause(2.3)
            armed = recorder.mark(app.key("Right"))
            app.pause(0.3)
            expect(home.tempo_shown() == "120", "the armed song took over before its bar line "
                   "(tempo %s)" % home.tempo_shown())
            app.pause(3.5)
            expect(home.tempo_shown() == "90", "the armed song never came in (tempo %s)"
                   % home.tempo_shown())
            session.screenshot("after-the-bar-line")
            app.key("Escape")
            app.pause(0.5)
            recording = aa.read_wav(recorder.stop())

    rate = recording.rate
    onsets, intervals = aa.measure_clicks(recording.left, rate, recording.index(start),
                                          recording.index(armed + 3.6))
    expect(len(onsets) >= 8, "%d clicks recorded" % len(onsets))
    # The change is the first click after which the clicks come at 90 BPM.
    change = next((i for i, interval in enumerate(intervals) if interval > 600.0), None)
    expect(change is not None, "the clicks never slowed to 90 BPM")
    bar = 4 * 500.0
    since_start = 1000.0 * (onsets[change] - onsets[0]) / rate
    off = since_start - bar * round(since_start / bar)
    context.figure("first song's clicks", "%d, %.3f to %.3f ms apart"
                   % (change + 1, min(intervals[:change]), max(intervals[:change])))
    context.figure("change after the first click", "%.3f ms (%.0f bars, %+.3f ms off a bar line)"
                   % (since_start, round(since_start / bar), off))
    context.figure("second song's clicks", "%.3f to %.3f ms apart"
                   % (min(intervals[change:]), max(intervals[change:])))
    expect(abs(off) <= BAR_LINE_TOLERANCE_MS, "the change is %.3f ms off a bar line" % off)
    expect(0.0 < (onsets[change] / rate - armed) <= 2.1,
           "the change came %.3f s after the press, not on the next bar line"
           % (onsets[change] / rate - armed))
    expect(all(abs(i - 500.0) <= CLICK_TOLERANCE_MS for i in intervals[:change]),
           "the first song's clicks drifted")
    expect(all(abs(i - 60000.0 / 90) <= CLICK_TOLERANCE_MS for i in intervals[change:]),
           "the second song's clicks drifted")


# ---- 7. songs in other metres, their beats divided ---------------------------------------------

def metre_song(song_id, name, bpm, metre, groups, subdivision):
    config = {"bpm": bpm, "time68": metre == "6/8", "accent": True, "metChannel": 1,
              "padChannel": 0, "metVol": 100, "padVol": 45, "masterVol": 90, "noteId": None,
              "padFolder": None, "metronomeOn": True, "metroSound": "beep", "lowCut": 0.0,
              "softPad": False, "metre": metre, "subdivision": subdivision}
    if groups:
        config["beatGroups"] = groups
    return {"id": song_id, "name": name, "config": config}


# Each kind of click: its level against the bar's accent and its sound. The accent and a later
# group's first beat play "deep" (about 870 Hz), a beat and a click between the beats (at the
# default 50 % of the click's level) "beep" (1750 Hz); the shipped sounds peak alike.
CLICK_KINDS = {"A": (1.0, "deep"), "G": (0.6, "deep"), "b": (1.0, "beep"), "s": (0.5, "beep")}
LEVEL_TOLERANCE = 0.08
DEEP_BELOW_HZ = 1300.0


def click_pattern(recording, onsets, window=0.02):
    """(level against the loudest, sound) of the click at each onset, on the left side."""
    rate = recording.rate
    found = []
    for n in onsets:
        part = recording.left[n:n + int(window * rate)]
        crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0.0) != (b < 0.0))
        found.append((aa.peak(recording.left, n, n + int(window * rate)),
                      "deep" if crossings / 2.0 / window < DEEP_BELOW_HZ else "beep"))
    loudest = max(level for level, _ in found) if found else 1.0
    return [(level / loudest, sound) for level, sound in found]


def expected_pattern(groups, per_beat):
    pattern = []
    starts = set()
    beat = 0
    for group in groups:
        starts.add(beat)
        beat += group
    for b in range(sum(groups)):
        pattern.append("A" if b == 0 else ("G" if b in starts else "b"))
        pattern.extend("s" * (per_beat - 1))
    return pattern


def metres(context):
    """A song in 7/8 (2+2+3) with eighths and one in 3/4 with triplets, written into the stored
    setlist as another tool would and recalled with the arrow keys: every click on its time,
    the accents on the bar's and the groups' first beats, the clicks between the beats softer."""
    songs = [metre_song("m1", "Sete por oito", 60, "7/8", [2, 2, 3], "eighths"),
             metre_song("m2", "Valsa", 80, "3/4", None, "triplets"),
             metre_song("m3", "Balada", 50, "12/8", None, "none")]
    with context.session() as session:
        write_preferences(session, {"pad_setlist": json.dumps(songs)})
        recorder = session.record("metres")
        with running_with_library(context, session) as (app, home):
            expect(len(home.song_cards()) == 3, "%d songs in the setlist, expected 3"
                   % len(home.song_cards()))
            # Each song is held for three of its bars: a recall that lands just after a beat of the
            # song before it can hide its first downbeat inside that click's ring, and two whole
            # bars are measured from the first downbeat heard.
            visits = [(0, recorder.mark(home.select_song(0)), 11.5)]
            app.pause(11.5)
            home.give_focus_to_screen()
            for key, position, hold in (("Right", 1, 7.5), ("Left", 0, 11.5)):
                visits.append((position, recorder.mark(app.key(key)), hold))
                app.pause(hold)
                expect(home.tempo_shown() == str(songs[position]["config"]["bpm"]),
                       "after %s the tempo shows %s" % (key, home.tempo_shown()))
            app.key("Right")
            app.key("Right")
            app.pause(1.5)
            session.screenshot("metronome-in-12-8")
            app.key("Escape")
            app.pause(0.5)
            recording = aa.read_wav(recorder.stop())

    rate = recording.rate
    for position, mark, hold in visits:
        config = songs[position]["config"]
        groups = config.get("beatGroups") or [3]
        eighths = config["metre"].endswith("/8")
        per_beat = {"eighths": 2, "triplets": 3}.get(config["subdivision"], 1)
        beat_ms = 60000.0 / (config["bpm"] * (2 if eighths else 1))
        pulse_ms = beat_ms / per_beat
        onsets, intervals = aa.measure_clicks(recording.left, rate, recording.index(mark),
                                              recording.index(mark + hold - 0.1))
        levels = click_pattern(recording, onsets)
        # A recall starts on beat 1: the first click heard is the bar's accent.
        first = next((i for i, (level, sound) in enumerate(levels)
                      if level > 0.9 and sound == "deep"), None)
        expect(first is not None, "%s: no downbeat heard" % songs[position]["name"])
        pattern = expected_pattern(groups, per_beat)
        bars = 2
        heard = levels[first:first + bars * len(pattern)]
        label = "%s (%s %s, %s)" % (songs[position]["name"], config["metre"],
                                     "+".join(map(str, groups)), config["subdivision"])
        context.figure(label + " intervals",
                       "%d, %.3f to %.3f ms (expected %.3f)"
                       % (len(intervals[first:first + bars * len(pattern)]),
                          min(intervals[first:first + bars * len(pattern)]),
                          max(intervals[first:first + bars * len(pattern)]), pulse_ms))
        context.figure(label + " levels", " ".join("%.2f%s" % (level, sound[0])
                                                   for level, sound in heard[:len(pattern)]))
        context.figure(label + " pattern", " ".join(pattern))
        expect(len(heard) == bars * len(pattern), "%s: %d clicks in two bars, expected %d"
               % (label, len(heard), bars * len(pattern)))
        for i, (level, sound) in enumerate(heard):
            kind = pattern[i % len(pattern)]
            want, want_sound = CLICK_KINDS[kind]
            expect(abs(level - want) <= LEVEL_TOLERANCE and sound == want_sound,
                   "%s: click %d is %s at %.2f of the accent, expected %s at %.2f (%s)"
                   % (label, i, sound, level, want_sound, want, kind))
        expect(all(abs(i - pulse_ms) <= CLICK_TOLERANCE_MS
                   for i in intervals[first:first + bars * len(pattern) - 1]),
               "%s: the clicks are not %.3f ms apart" % (label, pulse_ms))
        right = aa.peak(recording.right, recording.index(mark), recording.index(mark + hold))
        expect(right < 1e-3, "%s: the click leaked onto the right side (%.4f)" % (label, right))


# ---- 8. a phone on the stage network ------------------------------------------------------------

E2E_DIR = os.path.dirname(os.path.abspath(__file__))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def toggle_remote(app):
    """The remote switched in its panel, the panel closed again."""
    app.click_widget(name="remoteChip")
    app.click_widget(name="remoteEnable")
    app.key("Escape")


def phone_remote(context):
    """The remote page in a real browser on a phone-sized screen drives the program."""
    node = shutil.which("node")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_modules = os.path.join(E2E_DIR, "node_modules", "puppeteer-core")
    if not node or not chromium or not os.path.isdir(driver_modules):
        raise Skipped("no node, chromium or puppeteer-core (npm ci in tests/e2e) on this machine")
    with context.session() as session:
        port = free_port()
        write_preferences(session, {"remote_enabled": True, "remote_interface": "lo",
                                    "remote_port": port})
        with running_with_library(context, session) as (app, home):
            for name, bpm in (("Primeira", 90), ("Segunda", 140), ("Terceira", 120)):
                home.set_tempo(bpm)
                home.save_song(name)
            app.key("Escape")
            stored = preferences(session)
            token = stored.get("remote_token", "")
            expect(re.fullmatch(r"[0-9a-f]{32}", token), "no token of 128 bits was stored")
            mode = os.stat(os.path.join(session.config_home, "Velmora", "preferences.json")).st_mode
            expect(mode & 0o077 == 0, "the preferences file is readable by others (%o)" % mode)
            context.figure("preferences file mode", "%o" % (mode & 0o777))
            expect(app.log_lines(r"\[Remote\] Listening on port %d" % port),
                   "Velmora never logged listening for the remote")

            out = os.path.join(context.work_dir, "remote")
            os.makedirs(out, exist_ok=True)
            url = "http://127.0.0.1:%d/?token=%s" % (port, token)
            driver = subprocess.Popen(
                [node, os.path.join(E2E_DIR, "remote_browser.mjs"), "--url", url, "--out", out,
                 "--rounds", "50", "--chromium", chromium, "--reconnect"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                for line in driver.stdout:
                    line = line.rstrip()
                    context.log("  browser: " + line)
                    found = re.match(r"(tap to .*) over (\d+): (.*)$", line)
                    if found:
                        context.figure("%s (%s taps)" % (found.group(1), found.group(2)),
                                       found.group(3))
                    if line.startswith("reconnect: back"):
                        context.figure("page reconnected by itself", line.split("itself ")[1])
                    if line == "reconnect: drop it now":
                        # As a Wi-Fi drop would: the server goes, and comes back a moment later.
                        toggle_remote(app)
                        app.pause(2.0)
                        toggle_remote(app)
                driver.wait(timeout=60)
            finally:
                if driver.poll() is None:
                    driver.kill()
            expect(driver.returncode == 0, "the browser run failed: %s"
                   % (driver.stderr.read().strip().splitlines() or ["(no message)"])[-1])
            for shot in ("remote_phone.png", "remote_phone_playing.png"):
                expect(os.path.exists(os.path.join(out, shot)), "no screenshot %s" % shot)
            # What the musician at the computer sees of it.
            app.click_widget(name="remoteChip")
            app.wait_widget(name="remoteCode")
            session.screenshot("remote-panel")
            app.key("Escape")
            expect(not any(token in line for line in app.log_lines(r".")),
                   "the token was written to the log")


# ---- 9. the packages as a musician installs them -------------------------------------------------

PACKAGED_ARCHIVE = "/usr/share/velmora/notes-data.zip"
# Not C, the first pad, so that a click landing on the wrong pad is heard as such.
INSTALLED_FIRST_KEY = "A"


def check_unpacked(archive, folder):
    """Every file of the archive is in the notes folder with the archive's bytes; returns how
    many files there are."""
    count = 0
    with zipfile.ZipFile(archive) as packed:
        for entry in packed.infolist():
            if entry.is_dir():
                continue
            name = entry.filename
            name = name[len("notes/"):] if name.startswith("notes/") else name
            path = os.path.join(folder, name)
            expect(os.path.isfile(path), "%s of the archive was not unpacked" % name)
            with open(path, "rb") as source:
                data = source.read()
            expect(len(data) == entry.file_size and zlib.crc32(data) == entry.CRC,
                   "%s differs from the archive's" % name)
            count += 1
    return count


def installed_package(context):
    """A musician's first run of the installed packages (velmora and velmora-sounds), with no
    library server anywhere: "Baixar sons" unpacks the archive the sounds package installed, and
    the first pad key clicked is heard in its key. Run against /usr/bin/Velmora by
    scripts/check_package.sh."""
    expect(os.path.isfile(PACKAGED_ARCHIVE),
           "%s is not installed (package velmora-sounds)" % PACKAGED_ARCHIVE)
    with context.session() as session:
        recorder = session.record("first-run")
        started = recorder.mark()
        with running(context, session) as app:
            app.wait_widget(name="DownloadScreen", timeout=20)
            app.wait_widget(text="Pasta: " + notes_folder(session))
            shown_at = recorder.mark()
            session.screenshot("download-screen")
            app.focus()
            asked = recorder.mark(app.click(app.wait_widget(text="Baixar sons")))
            app.wait_widget(name="HomeScreen", timeout=120)
            arrived = recorder.mark()
            home = HomeScreen(app)
            home.wait_ready()
            expect(not app.widget_map().find(text=re.compile("^Baixe os sons"), clickable=False),
                   "the main screen asks to download the sounds after they were unpacked")
            session.screenshot("main-screen")

            folder = notes_folder(session)
            files = check_unpacked(PACKAGED_ARCHIVE, folder)
            context.figure("library unpacked from the package", "%d files from a %.1f MB archive"
                           % (files, os.path.getsize(PACKAGED_ARCHIVE) / 1e6))
            expect(not os.path.exists(os.path.join(session.tmp_dir, "notes-data.zip")),
                   "the archive's copy was left in the temporary folder")
            expect(preferences(session).get("notes_downloaded") is True,
                   "\"notes_downloaded\" was not stored as true")
            with open(os.path.join(folder, "notes.json"), encoding="utf-8") as source:
                keys = json.load(source)
            ids = [key["id"] for key in keys]
            cifra = keys[ids.index(INSTALLED_FIRST_KEY)]["cifra"]
            pressed = recorder.mark(home.click_pad(ids.index(INSTALLED_FIRST_KEY)))
            app.pause(4.0)
            session.screenshot("first-pad")
            recording = aa.read_wav(recorder.stop())

    onset = first_sound(recording, pressed + 2.0)
    expect(onset is not None, "nothing was heard within 2 s of clicking the %s pad" % cifra)
    expect(onset >= pressed, "sound %.2f s before the pad was clicked" % (pressed - onset))
    context.figure("first run: start to the download screen", "%.1f s" % (shown_at - started))
    context.figure("first run: \"Baixar sons\" to the main screen", "%.1f s" % (arrived - asked))
    context.figure("first run: start to the pad in the recording", "%.1f s" % (onset - started))
    for channel in ("left", "right"):
        name, share, frequency, cents = aa.key_of(recording.channel(channel), recording.rate,
                                                  recording.index(onset + 0.5))
        context.figure("first pad %s (%s)" % (cifra, channel),
                       "heard in %s (%.0f %% of the tonal energy), its strongest partial "
                       "%.2f Hz, %+.1f cents" % (name, 100 * share, frequency, cents))
        expect(name == cifra and abs(cents) <= PITCH_TOLERANCE_CENTS,
               "the %s pad was heard in %s, %+.1f cents, on the %s channel"
               % (cifra, name, cents, channel))

    # ---- a musician who skipped the download comes back to it after a restart --------------
    with context.session() as session:
        # Nothing plays before the sounds are there.
        with running(context, session, name="velmora-skips", check_underruns=False) as app:
            app.wait_widget(name="DownloadScreen", timeout=20)
            app.focus()
            app.click(app.wait_widget(text="Continuar sem sons"))
            app.wait_widget(name="HomeScreen", timeout=30)
            expect(preferences(session).get("notes_skipped") is True,
                   "\"notes_skipped\" was not stored as true")

        recorder = session.record("after-the-skip")
        started = recorder.mark()
        with running(context, session, name="velmora-comes-back") as app:
            home = HomeScreen(app)
            home.wait_ready()
            session.screenshot("pad-offer")
            asked = recorder.mark(app.click(app.wait_widget(name="downloadSoundsButton")))
            app.wait_widget(name="DownloadScreen", timeout=20)
            app.focus()
            app.click(app.wait_widget(text="Baixar sons"))
            app.wait_widget(name="HomeScreen", timeout=120)
            arrived = recorder.mark()
            home.wait_ready()
            expect(not app.widget_map().find(text=re.compile("^Baixe os sons"), clickable=False),
                   "the main screen still asks for the sounds after the download it offered")
            session.screenshot("main-screen-after-the-offer")
            catalogue = os.path.join(notes_folder(session), "notes.json")
            with open(catalogue, encoding="utf-8") as source:
                keys = json.load(source)
            ids = [key["id"] for key in keys]
            cifra = keys[ids.index(INSTALLED_FIRST_KEY)]["cifra"]
            pressed = recorder.mark(home.click_pad(ids.index(INSTALLED_FIRST_KEY)))
            app.pause(4.0)
            recording = aa.read_wav(recorder.stop())

    onset = first_sound(recording, pressed + 2.0)
    expect(onset is not None, "nothing was heard within 2 s of clicking the %s pad after the "
           "offered download" % cifra)
    context.figure("after a skip and a restart: the PAD's \"Baixar sons\" to the main screen",
                   "%.1f s" % (arrived - asked))
    context.figure("after a skip and a restart: start to the pad in the recording",
                   "%.1f s" % (onset - started))
    name, share, frequency, cents = aa.key_of(recording.channel("left"), recording.rate,
                                              recording.index(onset + 0.5))
    context.figure("pad %s after the offered download" % cifra,
                   "heard in %s (%.0f %% of the tonal energy), %+.1f cents"
                   % (name, 100 * share, cents))
    expect(name == cifra and abs(cents) <= PITCH_TOLERANCE_CENTS,
           "after the offered download the %s pad was heard in %s, %+.1f cents"
           % (cifra, name, cents))



# ---- 10. a song with a shape: its click map against klick's -------------------------------------

# The tempo map every click of which is compared with klick's rendering of the same text.
KLICK_MAP = """intro:   2 120
verso1:  4 120
         2 120-140
refrao1: 4 3/4 140
ponte1:  2 7/8 100
final:   2 140-80
"""
KLICK_MAP_SECTIONS = [
    {"name": "Intro", "bars": 2, "metre": "4/4", "bpm": 120},
    {"name": "Verso 1", "bars": 4, "metre": "4/4", "bpm": 120},
    {"name": "Verso 1", "bars": 2, "metre": "4/4", "bpm": 120, "bpmEnd": 140},
    {"name": "Refrão 1", "bars": 4, "metre": "3/4", "bpm": 140},
    {"name": "Ponte 1", "bars": 2, "metre": "7/8", "bpm": 100},
    {"name": "Final", "bars": 2, "metre": "4/4", "bpm": 140, "bpmEnd": 80},
]
MAP_ONSET_GOAL_MS = 1.0


def rising_edges(samples, start, end, level, quiet):
    """Where a click begins: the first sample at or above `level` after `quiet` samples below
    it. Both renderings start each click at full step, so this is the click's first frame."""
    edges = []
    below = quiet
    for n in range(max(0, start), min(end, len(samples))):
        if abs(samples[n]) >= level:
            if below >= quiet:
                edges.append(n)
            below = 0
        else:
            below += 1
    return edges


def klick_onsets(work_dir, rate):
    """klick's own rendering of KLICK_MAP at `rate`, as click onsets in frames; None without
    klick."""
    klick = shutil.which("klick")
    if klick is None:
        return None
    map_path = os.path.join(work_dir, "map.txt")
    wav_path = os.path.join(work_dir, "klick.wav")
    with open(map_path, "w") as out:
        out.write(KLICK_MAP)
    subprocess.run([klick, "-W", wav_path, "-r", str(rate), "-f", map_path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    rendering = aa.read_wav(wav_path)
    samples = rendering.left
    loudest = aa.peak(samples, 0, len(samples))
    return rising_edges(samples, 0, len(samples), 0.05 * loudest, 200)


def click_map(context):
    """The map above, stored as a song's sections and started with Space: the real program's
    clicks, recorded from the private sound server, fall where klick puts the same map's, click
    by click; the click stops by itself after the last bar."""
    config = metre_song("k1", "Mapa", 120, "4/4", None, "none")["config"]
    config["accent"] = False
    config["metronomeOn"] = False
    config["sections"] = KLICK_MAP_SECTIONS
    songs = [{"id": "k1", "name": "Mapa", "config": config}]
    with context.session() as session:
        write_preferences(session, {"pad_setlist": json.dumps(songs)})
        recorder = session.record("click-map")
        with running_with_library(context, session) as (app, home):
            home.select_song(0)
            app.pause(1.0)
            home.give_focus_to_screen()
            start = recorder.mark(app.key("space"))
            app.pause(33.0)
            session.screenshot("click-map-ended")
            recording = aa.read_wav(recorder.stop())

    rate = recording.rate
    samples = recording.left
    first = recording.index(start)
    loudest = aa.peak(samples, first, len(samples))
    expect(loudest > 1e-3, "no click heard after Space")
    ours = rising_edges(samples, first, len(samples), 0.05 * loudest, 200)
    theirs = klick_onsets(context.work_dir, rate)
    context.figure("map clicks heard", "%d" % len(ours))
    if theirs is None:
        context.log("klick is not installed: the clicks are compared with the map's own count")
        expect(len(ours) == 66, "%d clicks heard, the map has 66" % len(ours))
        return
    context.figure("klick's clicks", "%d" % len(theirs))
    expect(len(ours) == len(theirs), "%d clicks heard, klick renders %d"
           % (len(ours), len(theirs)))
    offsets = [1000.0 * ((a - ours[0]) - (b - theirs[0])) / rate for a, b in zip(ours, theirs)]
    worst = max(abs(o) for o in offsets)
    middle = sorted(abs(o) for o in offsets)[len(offsets) // 2]
    context.figure("map onsets against klick",
                   "%d clicks, median %.3f ms, worst %.3f ms (goal under %.1f ms)"
                   % (len(offsets), middle, worst, MAP_ONSET_GOAL_MS))
    expect(worst < MAP_ONSET_GOAL_MS, "a click of the map is %.3f ms off klick's" % worst)


# ---- 11. a musician's own pad pack: imported, looped, swelled -----------------------------------

PACK_FOLDER_NAME = "Meu pacote"
PACK_TIMBRE = "Meu Pad"
# A: its fundamental, the strongest partial of the pack's tones, lies far from every other key's.
PACK_KEY = "A"
IMPORT_LIMIT_S = 120
# A 20 s recording loops over its middle 80 % less the 3 s the seam is crossfaded over; the seam's
# search for a matching waveform moves either end by up to 50 ms.
PACK_LOOP_S = 0.8 * sound_library.PACK_SECONDS - 3.0
PACK_LOOP_TOLERANCE_S = 0.1
SEAM_PASSES = 2
SWELL_IN_S, SWELL_OUT_S = 12, 6
SWELL_CURVE_STEP_S = 0.5
SWELL_FIT_STEP_S = 0.05
SWELL_LENGTH_TOLERANCE_S = 0.1
SWELL_START_LIMIT_S = 0.3


def check_import_table(app):
    """The dialog's table names, for each key, the pack's file for it."""
    def cell(m, index):
        return (m.first(name="keyCell%d" % index, under="padImportDialog") or {}).get("text", "")

    def matched(m):
        return all(cell(m, i).split(None, 1)[-1:] == [sound_library.PACK_FILE_NAMES[key_id]]
                   for i, key_id in enumerate(KEY_IDS))

    try:
        app.wait_map(matched, 15, "the pack's twelve files in the dialog's table")
    except StepFailed:
        shown = app.widget_map()
        raise StepFailed("the dialog's table shows %s" % [cell(shown, i) for i in range(12)])


def pick_folder(session, app, folder):
    """"Pasta", then the folder typed into the file dialog that opens and accepted with Return.

    That dialog is Qt's own here (no desktop's file chooser is configured in the session), a
    window of the program like any other, so its file-name field is in the widget map."""
    app.click_widget(name="folderButton", under="padImportDialog")
    try:
        app.wait_widget(cls="QFileDialog", timeout=10)
    except StepFailed:
        raise StepFailed("\"Pasta\" opened no Qt file dialog (windows: %s)"
                         % [w.get("class") for w in app.widget_map().windows])
    field = app.wait_widget(name="fileNameEdit", under="QFileDialog")
    app.click(field)
    app.key("ctrl+a")
    app.type_text(folder)
    app.wait_map(lambda m: (m.first(name="fileNameEdit", under="QFileDialog") or {})
                 .get("text") == folder, 5, "the folder typed into the file dialog")
    session.screenshot("file-dialog")
    # The field's completer may hold its list open: its first Return only closes that.
    for attempt in range(3):
        app.key("Return")
        try:
            app.wait_map(lambda m: not m.find(cls="QFileDialog", clickable=False), 3,
                         "the file dialog to close")
            return
        except StepFailed:
            if attempt == 2:
                raise


def import_pad_pack(session, app, pack):
    """"IMPORTAR PADS" with the pack's folder and the timbre's name, waited for to the end;
    returns how long the import took (s) from the button."""
    app.click_widget(name="importPadsButton")
    app.wait_widget(name="padImportDialog")
    pick_folder(session, app, pack)
    check_import_table(app)
    field = app.wait_widget(name="timbreNameField")
    expect(field.get("text") == PACK_FOLDER_NAME, "the timbre's name was offered as %r, not the "
           "pack's folder name" % field.get("text"))
    app.click(field)
    app.key("ctrl+a")
    app.type_text(PACK_TIMBRE)
    app.wait_map(lambda m: (m.first(name="timbreNameField") or {}).get("text") == PACK_TIMBRE,
                 5, "the timbre's name in its field")
    session.screenshot("import-dialog-matched")
    started = app.click(app.wait_widget(name="importButton", under="padImportDialog"))

    def ended(m):
        if not m.find(name="padImportDialog", clickable=False):
            return "imported"
        if m.find(name="offPitchChoice", clickable=False):
            return "asked whether to keep keys it heard out of tune"
        message = m.first(name="messageLine", under="padImportDialog")
        return message and message.get("text") and "failed: " + message["text"]

    outcome = app.wait_map(ended, IMPORT_LIMIT_S, "the import to end")
    took = time.monotonic() - started
    expect(outcome == "imported", "the import " + outcome)
    # The notice paints its text ("Timbre ... importado."): the map shows only that it is there,
    # and the screenshot what it says. The timbre's entry in the drop-down is checked later.
    app.wait_widget(cls="TransientNotice", clickable=False, timeout=5)
    session.screenshot("after-import")
    return took


def check_imported_files(context, session):
    """The new timbre as stored: a folder of one loop per key, named as the library's, listed
    last in pads.json. Returns pads.json's list (the timbre drop-down's entries)."""
    notes = notes_folder(session)
    with open(os.path.join(notes, "pads.json"), encoding="utf-8") as source:
        timbres = json.load(source)
    expect(timbres == [sound_library.PAD_FOLDER, PACK_TIMBRE],
           "pads.json lists %s after the import" % timbres)
    stored = sorted(os.listdir(os.path.join(notes, PACK_TIMBRE)))
    wanted = sorted([files[0] for _, _, _, files in sound_library.KEYS] + [".pad-pack"])
    expect(stored == wanted, "the timbre's folder holds %s" % stored)
    leftovers = [name for name in os.listdir(notes) if name.startswith(".importing-")]
    expect(not leftovers, "the import left %s in the notes folder" % leftovers)
    context.figure("timbre stored", "%s: %d loops, listed after %r in pads.json"
                   % (PACK_TIMBRE, len(stored) - 1, sound_library.PAD_FOLDER))
    return timbres


def pad_pack(context):
    """A musician's pad pack (twelve 20 s recordings) imported through "IMPORTAR PADS" with the
    folder picked in the file dialog; the new timbre's key played across two of its loop's seams
    with no dropout, no click and in its key; then a 12 s swell and its 6 s fade-out set on the
    swell row, heard rising and falling as set."""
    pack = sound_library.write_pad_pack(os.path.join(context.work_dir, PACK_FOLDER_NAME))
    key_index = KEY_IDS.index(PACK_KEY)
    with context.session() as session:
        with running_with_library(context, session) as (app, home):
            took = import_pad_pack(session, app, pack)
            context.figure("import of 12 keys of %.0f s" % sound_library.PACK_SECONDS,
                           "%.1f s from the button to the notice" % took)
            timbres = check_imported_files(context, session)
            expect(home.timbre_shown() == sound_library.PAD_FOLDER,
                   "the PAD module shows %r after the import" % home.timbre_shown())
            loop_file = os.path.join(notes_folder(session), PACK_TIMBRE,
                                     sound_library.KEYS[key_index][3][0])
            loop = aa.read_sound(loop_file)
            context.figure("stored loop of %s" % PACK_KEY, "%.3f s (%d frames at %d Hz)"
                           % (loop.duration, len(loop.left), loop.rate))
            expect(abs(loop.duration - PACK_LOOP_S) <= PACK_LOOP_TOLERANCE_S,
                   "the loop is %.3f s long, expected %.1f s from a %.0f s file"
                   % (loop.duration, PACK_LOOP_S, sound_library.PACK_SECONDS))

            home.pick_timbre(timbres, PACK_TIMBRE, screenshot="timbre-drop-down")
            recorder = session.record("pack-seams")
            pressed = recorder.mark(home.click_pad(key_index))
            app.pause(SEAM_PASSES * loop.duration + 1.0)
            session.screenshot("pack-playing")
            released = recorder.mark(home.click_pad(key_index))
            app.pause(0.6)
            seams_recording = aa.read_wav(recorder.stop())

            # The swell on the library's steady tone: what is heard is the swell's gain alone.
            taps = (home.set_swell(True, SWELL_IN_S), home.set_swell(False, SWELL_OUT_S))
            context.figure("swell row", "SUBIDA %s and DESCIDA %s after %d and %d taps"
                           % ((home.swell_shown(True), home.swell_shown(False)) + taps))
            home.pick_timbre(timbres, sound_library.PAD_FOLDER)
            recorder = session.record("swell")
            app.pause(0.5)
            swell_pressed = recorder.mark(home.click_pad(key_index))
            app.pause(SWELL_IN_S + 2.0)
            session.screenshot("swelled")
            swell_released = recorder.mark(home.click_pad(key_index))
            app.pause(SWELL_OUT_S + 2.0)
            swell_recording = aa.read_wav(recorder.stop())

    check_seams(context, seams_recording, loop, pressed, released)
    check_swell(context, swell_recording, swell_pressed, swell_released)


def check_seams(context, recording, loop, pressed, released):
    rate = recording.rate
    onset = first_sound(recording, pressed + 2.0)
    expect(onset is not None, "nothing was heard within 2 s of clicking %s" % PACK_KEY)
    context.figure("%s of %s heard after its click" % (PACK_KEY, PACK_TIMBRE),
                   "%.0f ms" % (1000 * (onset - pressed)))
    # The key starts at full level from its loop's first frame, so each seam is a whole number
    # of loops after the first sound.
    seams = [onset + k * loop.duration for k in range(1, SEAM_PASSES + 1)]
    context.figure("seams in the recording", ", ".join("%.3f s" % s for s in seams))
    expect(seams[-1] + 0.3 < released, "the key was stopped before its second seam")
    first, last = recording.index(onset + 0.05), recording.index(released)
    seam_samples = [recording.index(s) for s in seams]
    for channel in ("left", "right"):
        samples = recording.channel(channel)
        dip, where = aa.deepest_dip(samples, first, last, rate)
        context.figure("lowest 10 ms level against its running median (%s)" % channel,
                       "%.2f dB at %.3f s (limit %.0f dB)" % (dip, where / rate, aa.DIP_LIMIT_DB))
        expect(dip > aa.DIP_LIMIT_DB, "the pad drops %.1f dB below its level at %.3f s (%s)"
               % (-dip, where / rate, channel))
        for order, what in ((1, "step"), (2, "high-passed step")):
            at_seams, (elsewhere, away_at) = aa.seam_steps(samples, rate, seam_samples, first,
                                                           last, order)
            context.figure("largest %s away from the seams (%s)" % (what, channel),
                           "%.5f at %.3f s" % (elsewhere, away_at / rate))
            for number, (step, at) in enumerate(at_seams, 1):
                ratio = step / elsewhere
                context.figure("largest %s within 50 ms of seam %d (%s)" % (what, number, channel),
                               "%.5f at %.3f s, %.2f of the rest's (limit %.2f)"
                               % (step, at / rate, ratio, aa.SEAM_STEP_LIMIT))
                expect(ratio < aa.SEAM_STEP_LIMIT, "seam %d clicks on the %s channel: its %s is "
                       "%.2f times the loop's own" % (number, channel, what, ratio))
    check_pitch(context, recording, "left", PACK_KEY, onset + 1.0, "%s first pass" % PACK_TIMBRE)
    for number, seam in enumerate(seams, 1):
        # The spectrum's 16384 samples centred on the seam.
        check_pitch(context, recording, "left", PACK_KEY, seam - 8192 / rate,
                    "%s across seam %d" % (PACK_TIMBRE, number))


def check_swell(context, recording, pressed, released):
    rate = recording.rate
    samples = recording.left
    step = int(SWELL_CURVE_STEP_S * rate)
    levels = aa.window_levels(samples, recording.index(pressed),
                              recording.index(released + SWELL_OUT_S + 2.0), step)
    # Full level: the windows between the swell's end (with the key's latency) and the release.
    held = int((SWELL_IN_S + SWELL_CURVE_STEP_S) / SWELL_CURVE_STEP_S)
    released_window = int((released - pressed) / SWELL_CURVE_STEP_S)
    full = aa.median(levels[held:released_window])
    expect(full > 1e-3, "no steady level after the swell")
    shares = [level / full for level in levels]
    context.figure("swell level per %.1f s as a share of full" % SWELL_CURVE_STEP_S,
                   " ".join("%.2f" % s for s in shares[:released_window]))
    context.figure("fade-out level per %.1f s as a share of full" % SWELL_CURVE_STEP_S,
                   " ".join("%.3f" % s for s in shares[released_window:]))

    # Between neighbouring windows a linear 12 s swell gains 4 % of full level; the recording is
    # digital and the tone steady, so anything beyond a 1 % wobble is the swell turning back.
    wobble = 0.01
    expect(shares[0] < 0.05, "the swell starts at %.2f of full level, not near silence"
           % shares[0])
    rise = shares[:held]
    backs = [i for i in range(1, len(rise)) if rise[i] < rise[i - 1] - wobble]
    expect(not backs, "the swell falls back at %.1f s" % (backs[0] * SWELL_CURVE_STEP_S)
           if backs else "")
    fall = shares[released_window:]
    ups = [i for i in range(1, len(fall)) if fall[i] > fall[i - 1] + wobble]
    expect(not ups, "the fade-out rises again at %.1f s" % (ups[0] * SWELL_CURVE_STEP_S)
           if ups else "")

    fine = int(SWELL_FIT_STEP_S * rate)
    points = [(i * SWELL_FIT_STEP_S + SWELL_FIT_STEP_S / 2, level / full) for i, level in
              enumerate(aa.window_levels(samples, recording.index(pressed),
                                         recording.index(released + SWELL_OUT_S + 2.0), fine))]
    release_at = released - pressed
    up = aa.ramp_span([p for p in points if p[0] < release_at])
    down = aa.ramp_span([p for p in points if p[0] > release_at])
    expect(up is not None and down is not None, "no rise or no fall followed a line")
    full_at = next((t for t, share in points if share >= 0.97), None)
    silent_at = next((t for t, share in points if t > release_at and share < 1e-3), None)
    context.figure("swell rise (fitted line)", "from %.3f s to %.3f s after the click: %.3f s "
                   "(set %d s)" % (up[0], up[1], up[1] - up[0], SWELL_IN_S))
    context.figure("swell at 97 % of full", "%.2f s after the click" % full_at
                   if full_at is not None else "never")
    context.figure("fade-out fall (fitted line)", "from %.3f s to %.3f s after its click: %.3f s "
                   "(set %d s)" % (down[1] - release_at, down[0] - release_at, down[0] - down[1],
                                   SWELL_OUT_S))
    context.figure("fade-out below -60 dB of full", "%.2f s after its click"
                   % (silent_at - release_at) if silent_at is not None else "never")
    quiet = aa.silence_db(recording, recording.index(released + SWELL_OUT_S + 0.5),
                          recording.index(released + SWELL_OUT_S + 1.9))
    context.figure("after the fade-out", aa.format_dbfs(quiet))

    # The lines are fitted to levels of a steady tone recorded digitally, so they land within a
    # few milliseconds of the gain's own ramp; the tolerances leave room for the start of the
    # sound, which follows the click by the key's latency (the file's loading included).
    expect(abs((up[1] - up[0]) - SWELL_IN_S) <= SWELL_LENGTH_TOLERANCE_S,
           "the swell rose over %.2f s, set to %d s" % (up[1] - up[0], SWELL_IN_S))
    expect(0.0 <= up[0] <= SWELL_START_LIMIT_S,
           "the swell began %.2f s after the click" % up[0])
    expect(full_at is not None and SWELL_IN_S - 1.0 <= full_at <= SWELL_IN_S + 0.5,
           "the swell reached 97 %% of its level %s after the click, set to %d s"
           % ("%.2f s" % full_at if full_at is not None else "never", SWELL_IN_S))
    expect(abs((down[0] - down[1]) - SWELL_OUT_S) <= SWELL_LENGTH_TOLERANCE_S,
           "the fade-out fell over %.2f s, set to %d s" % (down[0] - down[1], SWELL_OUT_S))
    expect(0.0 <= down[1] - release_at <= SWELL_START_LIMIT_S,
           "the fade-out began %.2f s after its click" % (down[1] - release_at))
    expect(silent_at is not None and
           SWELL_OUT_S - 0.3 <= silent_at - release_at <= SWELL_OUT_S + 0.6,
           "the fade-out fell below -60 dB %s after its click, set to %d s"
           % ("%.2f s" % (silent_at - release_at) if silent_at is not None else "never",
              SWELL_OUT_S))
    expect(quiet < SILENCE_DBFS, "not silent after the fade-out: %.1f dBFS" % quiet)

SCENARIOS = {
    "first_start": first_start,
    "pad_keys": pad_keys,
    "channel_routing": channel_routing,
    "setlist_recall": setlist_recall,
    "midi_pedal": midi_pedal,
    "downbeat_change": downbeat_change,
    "metres": metres,
    "phone_remote": phone_remote,
    "installed_package": installed_package,
    "click_map": click_map,
    "pad_pack": pad_pack,
}
