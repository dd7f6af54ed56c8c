"""Drives the running program as a user does: finds its window and controls, clicks, types.

Controls are found in the widget map the program writes when VELMORA_E2E_WIDGET_MAP is set
(class, names, shown text and screen geometry of every visible widget), so no position is
guessed from pixels. Input goes through the X server with xdotool, like a real mouse and
keyboard.
"""

import json
import os
import re
import shutil
import time

from session import StepFailed, wait_until

WINDOW_TITLE = "VELMORA"


def thread_states(pid):
    """One line per thread: name, scheduler state and the kernel function it waits in."""
    lines = []
    task_dir = "/proc/%d/task" % pid
    try:
        tids = sorted(os.listdir(task_dir), key=int)
    except OSError:
        return ["(process %d is gone)" % pid]
    for tid in tids:
        def read(name):
            try:
                with open(os.path.join(task_dir, tid, name)) as source:
                    return source.read().strip()
            except OSError:
                return "?"
        stat = read("stat")
        state = stat.rsplit(")", 1)[-1].split()[0] if ")" in stat else "?"
        lines.append("%s %-16s state %s wchan %s syscall %s" % (
            tid, read("comm"), state, read("wchan"), read("syscall").split(" ")[0]))
    return lines


class Widget(dict):
    @property
    def cls(self):
        return self.get("class", "")

    @property
    def centre(self):
        return self["x"] + self["w"] // 2, self["y"] + self["h"] // 2

    def label(self):
        """What the user reads on or for the control: its text, else its accessible name."""
        text = self.get("text")
        if isinstance(text, str) and text:
            return text
        return self.get("accessibleName", "")

    def describe(self):
        return "%s%s %r at %d,%d %dx%d" % (
            self.cls, "#" + self["name"] if self.get("name") else "", self.label(), self["x"],
            self["y"], self["w"], self["h"])


class WidgetMap:
    def __init__(self, data):
        self.serial = data.get("serial", 0)
        self.windows = data.get("windows", [])
        self.widgets = [Widget(w) for w in data.get("widgets", [])]

    def find(self, text=None, cls=None, name=None, under=None, clickable=True):
        """Widgets matching every given criterion, in tree order.

        text: exact label (text or accessible name), or a compiled regular expression;
        cls: class name without namespace; name: object name; under: an ancestor's object name
        or class name.
        """
        found = []
        for index, widget in enumerate(self.widgets):
            if clickable and (widget.get("obscured") or widget["w"] <= 0 or widget["h"] <= 0):
                continue
            if cls is not None and widget.cls.split("::")[-1] != cls:
                continue
            if name is not None and widget.get("name") != name:
                continue
            if text is not None:
                label = widget.label()
                if isinstance(text, re.Pattern):
                    if not text.search(label):
                        continue
                elif label != text:
                    continue
            if under is not None and not self._has_ancestor(index, under):
                continue
            found.append(widget)
        return found

    def first(self, **criteria):
        found = self.find(**criteria)
        return found[0] if found else None

    def _has_ancestor(self, index, name_or_class):
        parent = self.widgets[index].get("parent", -1)
        while parent >= 0:
            ancestor = self.widgets[parent]
            if ancestor.get("name") == name_or_class or \
                    ancestor.cls.split("::")[-1] == name_or_class:
                return True
            parent = ancestor.get("parent", -1)
        return False

    def texts(self):
        return [w.label() for w in self.widgets if w.label()]


class VelmoraApp:
    """One run of the program inside a session."""

    def __init__(self, session, executable, name="velmora", extra_env=None):
        self.session = session
        self.map_path = os.path.join(session.work_dir, name + "-widgets.json")
        if os.path.exists(self.map_path):
            os.remove(self.map_path)
        env = session.env(QT_QPA_PLATFORM="xcb", VELMORA_E2E_WIDGET_MAP=self.map_path,
                          **(extra_env or {}))
        self.process = session.spawn(name, [executable], env=env)
        self.window = None

    # ---- state ------------------------------------------------------------------------------

    def running(self):
        return self.process.poll() is None

    def log_text(self):
        with open(self.process.log_path, encoding="utf-8", errors="replace") as source:
            return source.read()

    def log_lines(self, pattern):
        return [line for line in self.log_text().splitlines() if re.search(pattern, line)]

    def widget_map(self):
        try:
            with open(self.map_path, encoding="utf-8") as source:
                return WidgetMap(json.load(source))
        except (OSError, ValueError):
            return None

    def _check_alive(self):
        if not self.running():
            tail = "\n".join(self.log_text().splitlines()[-20:])
            raise StepFailed("Velmora ended (exit %s); last log lines:\n%s"
                             % (self.process.returncode, tail))

    def wait_map(self, condition, timeout, what):
        """Waits until condition(widget_map) is truthy and returns its value."""
        def check():
            self._check_alive()
            current = self.widget_map()
            return condition(current) if current is not None else None

        return wait_until(check, timeout, what)

    def wait_widget(self, timeout=10, **criteria):
        return self.wait_map(lambda m: m.first(**criteria), timeout,
                             "a widget %s" % ", ".join("%s=%r" % kv for kv in criteria.items()))

    # ---- window -----------------------------------------------------------------------------

    def wait_window(self, timeout=30):
        def visible():
            self._check_alive()
            done = self.session.run(["xdotool", "search", "--onlyvisible", "--name",
                                     "^%s$" % WINDOW_TITLE], check=False)
            ids = done.stdout.split()
            return ids[-1] if ids else None

        self.window = wait_until(visible, timeout, "the %s window" % WINDOW_TITLE)
        return self.window

    def window_geometry(self):
        done = self.session.run(["xdotool", "getwindowgeometry", "--shell", self.window])
        values = dict(line.split("=", 1) for line in done.stdout.split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def focus(self):
        self.session.run(["xdotool", "windowactivate", "--sync", self.window], check=False)
        self.session.run(["xdotool", "windowfocus", "--sync", self.window])

    # ---- input ------------------------------------------------------------------------------

    def click_at(self, x, y):
        """Clicks at a screen position; returns the monotonic time the button went down."""
        self._check_alive()
        # --sync waits until the pointer has moved: sent where the pointer already rests, it
        # waits out xdotool's own time limit (15 s) before the click.
        if self.pointer() != (x, y):
            self.session.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        pressed = time.monotonic()
        self.session.run(["xdotool", "click", "1"])
        return pressed

    def pointer(self):
        done = self.session.run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in done.stdout.split())
        return int(values["X"]), int(values["Y"])

    def click(self, widget):
        x, y = widget.centre
        return self.click_at(x, y)

    def click_widget(self, timeout=10, **criteria):
        widget = self.wait_widget(timeout=timeout, **criteria)
        self.click(widget)
        return widget

    def key(self, *names):
        """Presses keys; returns the monotonic time the first went down."""
        self._check_alive()
        pressed = time.monotonic()
        self.session.run(["xdotool", "key", "--clearmodifiers"] + list(names))
        return pressed

    def type_text(self, text):
        self._check_alive()
        self.session.run(["xdotool", "type", "--delay", "40", "--", text])

    # ---- end --------------------------------------------------------------------------------

    def close_window(self, timeout=15):
        """Closes the window through the window manager, as the user's close command does."""
        self.focus()
        self.key("alt+F4")
        try:
            self.process.wait(timeout)
        except Exception:
            raise StepFailed("Velmora did not end within %d s of closing its window\n%s"
                             % (timeout, self.describe_stuck()))
        code = self.process.returncode
        self.session.stop(self.process)
        # The program's own guard ends a teardown that hangs; the scenario goes on, but says so.
        for line in self.log_lines(r"Shutdown did not finish"):
            self.session.log("noticed: " + line)
        return code

    def describe_stuck(self):
        """Where a program that should have ended is: its window, its last log lines and what
        each of its threads is doing, so that a hang seen once can be found afterwards."""
        lines = []
        found = self.session.run(["xdotool", "search", "--name", "^%s$" % WINDOW_TITLE],
                                 check=False)
        lines.append("window still mapped: %s" % ("yes" if found.stdout.split() else "no"))
        for query in ("getactivewindow", "getwindowfocus"):
            done = self.session.run(["xdotool", query], check=False)
            lines.append("%s: %s (the program's window: %s)"
                         % (query, done.stdout.strip() or done.stderr.strip(), self.window))
        lines.append("last log lines:")
        lines.extend("  " + line for line in self.log_text().splitlines()[-15:])
        lines.append("threads:")
        lines.extend("  " + line for line in thread_states(self.process.pid))
        if shutil.which("gdb"):
            done = self.session.run(["gdb", "-batch", "-nx", "-p", str(self.process.pid),
                                     "-ex", "thread apply all bt 25"], timeout=60, check=False)
            lines.extend("  " + line for line in done.stdout.splitlines()
                         if line.startswith(("Thread", "#")))
        # Whether the close was lost on its way or the program ignores it: a second request.
        self.key("alt+F4")
        try:
            self.process.wait(5)
            lines.append("a second Alt+F4 ended it (exit %s)" % self.process.returncode)
        except Exception:
            lines.append("a second Alt+F4 did not end it either")
        return "\n".join(lines)

    def pause(self, seconds):
        time.sleep(seconds)
        self._check_alive()
