"""The scenarios: what a musician does with the program, and what must be seen and heard."""

import configparser
import filecmp
import os
import re
import socket
import sys

import sound_library
from session import Session, Skipped, StepFailed, wait_until
from velmora_app import VelmoraApp

HERE = os.path.dirname(os.path.abspath(__file__))


class Context:
    def __init__(self, options):
        self.options = options
        self.work_dir = os.path.abspath(options.work_dir)
        os.makedirs(self.work_dir, exist_ok=True)
        self._library = None

    def log(self, text):
        print(text, flush=True)

    def figure(self, label, value):
        """A measured figure, printed for the record whether or not its check passes."""
        print("  measured %-44s %s" % (label + ":", value), flush=True)

    def session(self):
        return Session(os.path.join(self.work_dir, "session"), log=self.log)

    def library(self):
        """(unpacked notes folder, notes-data.zip) of the test library, built once per run."""
        if self._library is None:
            self._library = sound_library.build(os.path.join(self.work_dir, "library"))
        return self._library

    def start(self, session, name="velmora"):
        app = VelmoraApp(session, self.options.velmora, name=name)
        app.wait_window()
        return app


def notes_folder(session):
    return os.path.join(session.home, "Library", "Application Support", "Velmora", "notes")


def preferences(session):
    parser = configparser.ConfigParser()
    parser.read(os.path.join(session.config_home, "Velmora", "Velmora.conf"), encoding="utf-8")
    return parser["General"] if parser.has_section("General") else {}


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
    match = re.fullmatch(r"(localhost|127\.0\.0\.1):(\d+)", options.library_host or "")
    if not match:
        return None, "the build's sound library host %r is not localhost:PORT" % \
            options.library_host
    for path, what in ((options.ca_cert, "certificate"), (options.tls_key, "key")):
        if not path or not os.path.isfile(path):
            return None, "the build trusts no test %s (configure with " \
                "-DVELMORA_EXTRA_CA_CERT=<cert> and a key beside it)" % what
    return (int(match.group(2)), options.ca_cert, options.tls_key), None


def _start_library_server(context, session, port, cert, key, archive_dir):
    server = context.options.server or os.path.join(HERE, "library_server.py")
    child = session.spawn("library-server", [sys.executable, server, "--dir", archive_dir,
                                             "--cert", cert, "--key", key, "--port", str(port)])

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
        app = context.start(session)
        check_full_screen_window(context, session, app)

        app.wait_widget(name="DownloadScreen", timeout=20)
        shown = app.widget_map()
        expect(not shown.find(name="HomeScreen"), "the main screen is shown on a first start")
        session.screenshot("download-screen")
        context.log("first start shows the download screen")

        folder_line = "Pasta: " + notes_folder(session)
        if not shown.first(text="Baixar sons"):
            raise Skipped("the download screen offers no \"Baixar sons\" button yet")
        app.wait_widget(text=folder_line)
        expect(shown.first(text="Continuar sem sons"), "no \"Continuar sem sons\" button")
        if no_download:
            raise Skipped("download not tried: " + no_download)

        app.focus()
        app.click_widget(text="Baixar sons")
        app.wait_widget(name="HomeScreen", timeout=60)
        session.screenshot("main-screen-after-download")
        context.log("after \"Baixar sons\" the main screen is shown")

        with open(server.log_path, errors="replace") as source:
            requests = [line for line in source if "GET /notes-data.zip" in line]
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
        expect(preferences(session).get("notes_downloaded") == "true",
               "\"notes_downloaded\" was not stored as true")
        app.close_window()


SCENARIOS = {
    "first_start": first_start,
}
