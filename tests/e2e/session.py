"""One isolated desktop for a test run: private HOME, X display, window manager, sound server.

Everything the session starts runs in its own process group and is killed with it, also when a
step fails, the run times out or the driver is told to stop. Each child also gets SIGKILL if the
driver itself dies, so nothing outlives a killed test.
"""

import ctypes
import glob
import os
import shutil
import signal
import subprocess
import time

SCREEN_SIZE = (1440, 900)
SAMPLE_RATE = 44100

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


# Programs the session runs, with the Debian package that brings each.
REQUIRED_PROGRAMS = {
    "Xvfb": "xvfb", "openbox": "openbox", "xdotool": "xdotool", "xprop": "x11-utils",
    "import": "imagemagick", "pulseaudio": "pulseaudio", "pactl": "pulseaudio-utils",
    "parecord": "pulseaudio-utils", "lame": "lame",
}


def missing_packages():
    """Debian packages the session needs that this machine lacks."""
    missing = {package for program, package in REQUIRED_PROGRAMS.items()
               if not shutil.which(program)}
    # PortAudio reaches the sound server through ALSA's PulseAudio plug-in.
    if not glob.glob("/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so") and \
            not glob.glob("/usr/lib/alsa-lib/libasound_module_pcm_pulse.so"):
        missing.add("libasound2-plugins")
    return sorted(missing)


class StepFailed(Exception):
    """A check of the scenario failed; the message says what was expected and what was seen."""


class Skipped(Exception):
    """The scenario cannot run in this build or on this machine; the message says why."""


def wait_until(condition, timeout, what, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise StepFailed("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Session:
    def __init__(self, work_dir, log=print, realtime_server=True):
        """realtime_server: the sound server takes real-time scheduling where the system allows
        it, as desktop sound servers do. As an ordinary process, other load on the machine delays
        it by up to a tenth of a second at times, longer than any low-latency client's buffer,
        which then underruns whatever it does."""
        self.work_dir = os.path.abspath(work_dir)
        self.log = log
        self.realtime_server = realtime_server
        self.home = os.path.join(self.work_dir, "home")
        self.config_home = os.path.join(self.home, ".config")
        self.runtime_dir = os.path.join(self.work_dir, "runtime")
        self.tmp_dir = os.path.join(self.work_dir, "tmp")
        self.logs_dir = os.path.join(self.work_dir, "logs")
        self.pulse_dir = os.path.join(self.runtime_dir, "pulse-server")
        self.display = None
        self._children = []
        self._shot = 0
        self._failure_shot = False

    # ---- life cycle -------------------------------------------------------------------------

    def __enter__(self):
        if os.path.isdir(self.work_dir):
            shutil.rmtree(self.work_dir)
        for folder in (self.config_home, self.runtime_dir, self.tmp_dir, self.logs_dir,
                       self.pulse_dir):
            os.makedirs(folder)
        os.chmod(self.runtime_dir, 0o700)
        # ALSA's default device goes to the private sound server whatever the machine's own
        # configuration says.
        with open(os.path.join(self.home, ".asoundrc"), "w") as out:
            out.write("pcm.!default { type pulse }\nctl.!default { type pulse }\n")
        try:
            self._start_display()
            self._start_window_manager()
            self._start_sound_server()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None and not issubclass(kind, Skipped):
            self.screenshot_failure()
        self.close()
        return False

    def screenshot_failure(self):
        """The screen as the failing step left it, taken once: whoever sees the failure first
        takes it, before anything is closed."""
        if self._failure_shot or self.display is None:
            return
        self._failure_shot = True
        try:
            self.screenshot("failure")
        except Exception as error:  # the failure itself matters more than its picture
            self.log("(no failure screenshot: %s)" % error)

    def close(self):
        for child in reversed(self._children):
            self.stop(child)
        self._children.clear()

    # ---- processes --------------------------------------------------------------------------

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "TMPDIR": self.tmp_dir,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "PULSE_SERVER": "unix:" + os.path.join(self.pulse_dir, "native"),
        }
        if self.display is not None:
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def spawn(self, name, argv, env=None, pass_fds=(), stdout=None):
        log_path = os.path.join(self.logs_dir, name + ".log")
        log_file = open(log_path, "ab")
        child = subprocess.Popen(
            argv, env=env or self.env(), stdin=subprocess.DEVNULL,
            stdout=stdout if stdout is not None else log_file, stderr=log_file,
            pass_fds=pass_fds, start_new_session=True, preexec_fn=_die_with_parent)
        child.name = name
        child.log_path = log_path
        child.log_file = log_file
        self._children.append(child)
        return child

    def stop(self, child, first_signal=signal.SIGTERM, grace=3.0):
        """Stops a child's whole process group: `first_signal`, then SIGKILL after `grace` s."""
        if child.poll() is None:
            try:
                os.killpg(child.pid, first_signal)
            except ProcessLookupError:
                pass
            try:
                child.wait(grace)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(child.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                child.wait()
        try:
            # Helpers the child started in its group may still be there after it ended.
            os.killpg(child.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        child.log_file.close()
        if child in self._children:
            self._children.remove(child)

    def run(self, argv, timeout=20, check=True):
        done = subprocess.run(argv, env=self.env(), capture_output=True, text=True,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise StepFailed("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                      done.stderr.strip()))
        return done

    def _start_display(self):
        read_end, write_end = os.pipe()
        width, height = SCREEN_SIZE
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                            "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"],
                   env=self.env(), pass_fds=(write_end,))
        os.close(write_end)
        # Xvfb picks a free display itself and writes its number once it accepts clients.
        try:
            number = b""
            deadline = time.monotonic() + 20
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise StepFailed("Xvfb did not report a display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise StepFailed("Xvfb ended before reporting a display")
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()

    def _start_window_manager(self):
        # With --debug it says when it reloads its key bindings, which the wait below needs.
        openbox = self.spawn("openbox", ["openbox", "--sm-disable", "--debug"])

        def managed():
            done = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in done.stdout

        wait_until(managed, 20, "the window manager")

        # The first synthetic key of a session moves the server onto the test keyboard's map, and
        # the window manager then drops and takes again every key binding; a key arriving in that
        # gap is lost (an Alt+F4 that never closes the window). One key now, before any program
        # runs, and the wait for the reload keep that gap out of every scenario.
        def bindings_reloaded():
            with open(openbox.log_path, encoding="utf-8", errors="replace") as source:
                return "Reloading keyboard bindings" in source.read()

        self.run(["xdotool", "key", "shift"])
        try:
            wait_until(bindings_reloaded, 5, "the window manager to take the test keyboard")
        except StepFailed:
            pass  # a server whose keyboards share one map has nothing to reload

    def _start_sound_server(self):
        script = os.path.join(self.work_dir, "pulse.pa")
        with open(script, "w") as out:
            out.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n"
                      % os.path.join(self.pulse_dir, "native"))
            # Float at the program's rate: nothing is requantised or resampled on the way.
            out.write("load-module module-null-sink sink_name=capture format=float32le "
                      "rate=%d channels=2\n" % SAMPLE_RATE)
            out.write("set-default-sink capture\n")
        self.spawn("pulseaudio", ["pulseaudio", "-n", "-F", script, "--exit-idle-time=-1",
                                  "--daemonize=no", "--use-pid-file=no",
                                  "--realtime=%s" % ("yes" if self.realtime_server else "no"),
                                  "--high-priority=%s" % ("yes" if self.realtime_server else "no"),
                                  "--log-target=stderr"])

        def ready():
            return self.run(["pactl", "info"], check=False).returncode == 0

        wait_until(ready, 20, "the sound server")

    # ---- looking and listening --------------------------------------------------------------

    def screenshot(self, label):
        self._shot += 1
        path = os.path.join(self.work_dir, "%02d-%s.png" % (self._shot, label))
        self.run(["import", "-display", self.display, "-window", "root", path])
        self.log("screenshot: %s" % path)
        return path

    def record(self, name):
        return Recorder(self, name)


class Recorder:
    """Records the capture sink's monitor into a float WAV file while it is running.

    `mark()` gives the position in the recording (seconds) that is being recorded now, so a
    sound caused by an action appears at the action's mark plus the playback latency.
    """

    BYTES_PER_FRAME = 8  # two float channels

    def __init__(self, session, name):
        self.session = session
        self.path = os.path.join(session.work_dir, name + ".wav")
        self._child = session.spawn(
            "parecord-" + name,
            ["parecord", "-d", "capture.monitor", "--file-format=wav", "--format=float32le",
             "--rate=%d" % SAMPLE_RATE, "--channels=2", "--latency-msec=20", self.path])
        self._origin = self._find_origin()

    def _header_length(self):
        try:
            with open(self.path, "rb") as source:
                head = source.read(4096)
        except OSError:
            return None
        found = head.find(b"data")
        return found + 8 if found >= 0 and len(head) > found + 8 else None

    def _find_origin(self):
        """The monotonic time of the recording's first sample.

        Samples reach the file in blocks, some time after they were taken, so each look at the
        file size gives a time no earlier than the true origin; the earliest over half a second
        of looks is close to it.
        """
        header = wait_until(self._header_length, 10, "the recorder to start")
        origin = None
        deadline = time.monotonic() + 0.5
        while time.monotonic() < deadline:
            now = time.monotonic()
            frames = (os.path.getsize(self.path) - header) // self.BYTES_PER_FRAME
            if frames > 0:
                estimate = now - frames / SAMPLE_RATE
                origin = estimate if origin is None else min(origin, estimate)
            time.sleep(0.005)
        if origin is None:
            raise StepFailed("the recorder wrote no sound")
        return origin

    def mark(self, at=None):
        """Position in the recording (s) of monotonic time `at`, by default now."""
        return (time.monotonic() if at is None else at) - self._origin

    def stop(self):
        # SIGINT lets the recorder write the final header sizes.
        self.session.stop(self._child, first_signal=signal.SIGINT)
        return self.path
