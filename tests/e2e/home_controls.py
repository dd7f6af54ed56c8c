"""What a musician does on the main screen, expressed as clicks and keys on its controls."""

import json
import os
import time

import sound_library
from session import StepFailed, wait_until

PAD_COUNT = len(sound_library.KEYS)
CHANNEL_LABELS = {"both": "L+R", "ch1": "CH 1", "ch2": "CH 2"}
# Clicks land this far above the bottom edge of an output-channel selector: inside its segments.
SEGMENT_HALF_HEIGHT = 10
# The swells' whole range (0.35 to 20 s) is fewer taps than this.
MAX_SWELL_TAPS = 40


def missing(what):
    raise StepFailed("%s is not on the main screen" % what)


class HomeScreen:
    def __init__(self, app):
        self.app = app

    def wait_ready(self, timeout=30):
        """Waits for the main screen with its key pads, and answers the greeting if it comes."""
        self.app.wait_widget(name="HomeScreen", timeout=timeout)
        self.app.wait_map(lambda m: len(m.find(cls="RidiPad")) >= PAD_COUNT, 10,
                          "the %d key pads" % PAD_COUNT)
        self.dismiss_blessing()
        self.app.focus()
        self.give_focus_to_screen()

    def blessing_shown(self, timeout=10):
        try:
            self.app.wait_widget(name="BlessingDialog", timeout=timeout)
            return True
        except StepFailed:
            return False

    def dismiss_blessing(self, timeout=5):
        if not self.blessing_shown(timeout):
            return False
        self.app.click_widget(text="AINDA NÃO")
        # The dialog animates to the new page's height for 250 ms: a button read from the map
        # during that time may have moved by the time it is clicked, so let it settle and retry.
        for attempt in range(3):
            time.sleep(0.6)
            self.app.click_widget(text="FECHAR")
            try:
                self.app.wait_map(lambda m: not m.find(name="BlessingDialog", clickable=False),
                                  5, "the greeting to close")
                return True
            except StepFailed:
                if attempt == 2:
                    raise
        return True

    def give_focus_to_screen(self):
        """A click on an unused spot of the header hands the keys back to the screen."""
        header = self.app.widget_map().first(cls="HomeHeader", clickable=False)
        if header is None:
            missing("the header")
        self.app.click_at(header["x"] + header["w"] // 2, header["y"] + header["h"] // 2)

    # ---- pads -------------------------------------------------------------------------------

    def pads(self):
        return self.app.widget_map().find(cls="RidiPad")

    def lit_pads(self, widget_map=None):
        """Positions of the key pads shown lit."""
        pads = (widget_map or self.app.widget_map()).find(cls="RidiPad")
        return [index for index, pad in enumerate(pads) if pad.get("checked")]

    def key_shown(self, widget_map=None):
        """The PAD module's readout: the sounding key's chord name, or "--"."""
        readout = (widget_map or self.app.widget_map()).first(name="keyReadout")
        return readout.get("text") if readout else None

    def click_pad(self, index):
        pads = self.pads()
        if len(pads) <= index:
            raise StepFailed("only %d key pads on screen" % len(pads))
        return self.app.click(pads[index])

    # ---- the PAD module's timbre and swells -------------------------------------------------

    def timbre_shown(self, widget_map=None):
        selector = (widget_map or self.app.widget_map()).first(cls="WellSelector", under="PadPanel")
        return selector.get("currentText") if selector else None

    def pick_timbre(self, entries, name, screenshot=None):
        """Opens the timbre drop-down and clicks `name` in its list. `entries`: what the list
        holds, in order (the catalogue's timbres), since the list's rows are not widgets: each is
        an equal share of the list's height. `screenshot` labels a picture of the open list."""
        selector = self.app.widget_map().first(cls="WellSelector", under="PadPanel")
        if selector is None:
            missing("the timbre drop-down")
        self.app.click(selector)
        rows = self.app.wait_widget(cls="QComboBoxListView", timeout=5)
        if screenshot:
            self.app.session.screenshot(screenshot)
        height = rows["h"] / len(entries)
        self.app.click_at(rows["x"] + rows["w"] // 2,
                          rows["y"] + int(height * (entries.index(name) + 0.5)))
        self.app.wait_map(lambda m: not m.find(cls="QComboBoxListView", clickable=False)
                          and self.timbre_shown(m) == name, 5, "the timbre %r chosen" % name)
        self.give_focus_to_screen()

    def swell_shown(self, fade_in, widget_map=None):
        name = "padFadeInValue" if fade_in else "padFadeOutValue"
        value = (widget_map or self.app.widget_map()).first(name=name)
        return value.get("text") if value else None

    def set_swell(self, fade_in, seconds):
        """Taps SUBIDA's (fade_in) or DESCIDA's arrows until it shows `seconds`, watching the
        value after each tap as a musician does; returns the number of taps."""
        wanted = swell_text(seconds)
        prefix = "padFadeIn" if fade_in else "padFadeOut"
        for taps in range(MAX_SWELL_TAPS):
            shown = self.swell_shown(fade_in)
            if shown is None:
                missing("the swell row")
            if shown == wanted:
                return taps
            value = float(shown.split()[0].replace(",", "."))
            self.app.click_widget(name=prefix + ("Up" if seconds > value else "Down"))
            self.app.wait_map(lambda m, before=shown: self.swell_shown(fade_in, m) != before, 3,
                              "the swell value to move from %s" % shown)
        raise StepFailed("%s shows %s after %d taps, not %s"
                         % (prefix, self.swell_shown(fade_in), MAX_SWELL_TAPS, wanted))

    # ---- metronome --------------------------------------------------------------------------

    def set_tempo(self, bpm):
        field = self.app.widget_map().first(cls="QLineEdit", under="MetronomePanel")
        if field is None:
            missing("the tempo field")
        self.app.click(field)
        self.app.key("ctrl+a")
        self.app.type_text(str(bpm))
        self.app.wait_map(lambda m: (m.first(cls="QLineEdit", under="MetronomePanel") or {})
                          .get("text") == str(bpm), 5, "the tempo field to show %d" % bpm)
        self.give_focus_to_screen()

    def tempo_shown(self):
        field = self.app.widget_map().first(cls="QLineEdit", under="MetronomePanel")
        return field.get("text") if field else None

    # ---- mixer ------------------------------------------------------------------------------

    def route(self, selector, channel):
        """Clicks the segment of `channel` in the "MET" or "PAD" output-channel selector.

        The selector draws its three segments side by side, equal in width, along its bottom
        edge under a caption, in the order L+R, CH 1, CH 2.
        """
        name = "metChannelSelector" if selector == "MET" else "padChannelSelector"
        owner = self.app.widget_map().first(name=name)
        if owner is None:
            missing("the %s output-channel selector" % selector)
        index = list(CHANNEL_LABELS).index(channel)
        self.app.click_at(owner["x"] + owner["w"] * (2 * index + 1) // 6,
                          owner["y"] + owner["h"] - SEGMENT_HALF_HEIGHT)

    def set_fader(self, strip, height):
        """Presses a mixer fader at `height` of its travel (0 bottom, 1 top); returns the value
        the strip then shows. strip: "metStrip", "padStrip" or "masterStrip"."""
        fader = self.app.widget_map().first(cls="VerticalFader", under=strip)
        if fader is None:
            missing("the %s fader" % strip)
        # The fader's travel ends half a cap short of its edges; a press beyond an end clamps.
        y = fader["y"] + fader["h"] - 1 - int(height * (fader["h"] - 2))
        before = self.fader_value(strip)
        self.app.click_at(fader["x"] + fader["w"] // 2, y)
        try:
            self.app.wait_map(lambda m: self.fader_value(strip, m) != before, 2,
                              "the %s readout to change" % strip)
        except StepFailed:
            pass  # the fader already stood there
        self.give_focus_to_screen()
        return self.fader_value(strip)

    def fader_value(self, strip, widget_map=None):
        readout = (widget_map or self.app.widget_map()).first(name="stripValue", under=strip)
        return int(readout["text"]) if readout and readout.get("text") else None

    # ---- setlist ----------------------------------------------------------------------------

    def song_cards(self):
        return self.app.widget_map().find(name="songCard")

    def save_song(self, name):
        before = len(self.song_cards())
        add = self.app.widget_map().first(name="addButton")
        if add is None:
            missing("the setlist bar")
        self.app.click(add)
        self.app.click_widget(name="nameField", under="SaveSongModal")
        self.app.type_text(name)
        self.app.key("Return")
        self.app.wait_map(lambda m: not m.find(name="SaveSongModal", clickable=False)
                          and len(m.find(name="songCard")) == before + 1, 10,
                          "the song %r in the setlist" % name)
        self.give_focus_to_screen()

    def select_song(self, position):
        return self.app.click(self.song_cards()[position])


def swell_text(seconds):
    """How the swell row shows a number of seconds: "0,35 s", "1,5 s", "12 s"."""
    text = ("%.2f" % seconds).rstrip("0").rstrip(".")
    return text.replace(".", ",") + " s"


def stored_setlist(session):
    """The stored setlist, decoded from its preference; None when nothing (readable) is stored."""
    path = os.path.join(session.config_home, "Velmora", "preferences.json")
    try:
        with open(path, encoding="utf-8") as source:
            return json.loads(json.load(source)["pad_setlist"])
    except (OSError, KeyError, TypeError, ValueError):
        return None


def wait_stored_songs(session, names, timeout=10):
    """Waits until the stored setlist holds exactly the songs `names`, in order; returns it."""
    def stored():
        songs = stored_setlist(session)
        return songs if songs and [s.get("name") for s in songs] == list(names) else None

    return wait_until(stored, timeout, "the songs %s in the stored setlist" % ", ".join(names))
