#!/usr/bin/env python3
"""Checks how running() ends the program on every way out of a scenario's block, with a stand-in
for the program: a scenario cannot pass when its program ended badly or dropped out, a skip is
checked the same, and a failing block keeps its own failure."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenarios  # noqa: E402
from session import Skipped, StepFailed  # noqa: E402


class StandInApp:
    """What running() uses of VelmoraApp: a window, a close with an exit status, a log."""

    def __init__(self, session, executable, name="velmora", extra_env=None):
        self.events = session.events
        self.exit_status = session.exit_status
        self.log = session.log_text
        self.window = None
        self.process = None
        self._running = True

    def wait_window(self):
        self.window = "0x1"

    def running(self):
        return self._running

    def close_window(self):
        self.events.append("close")
        self._running = False
        return self.exit_status

    def log_lines(self, pattern):
        return [line for line in self.log if "Output underrun" in line]


class StandInSession:
    def __init__(self, exit_status, log_text=()):
        self.exit_status = exit_status
        self.log_text = list(log_text)
        self.events = []

    def screenshot_failure(self):
        self.events.append("failure screenshot")


class StandInContext:
    class options:
        velmora = "Velmora"

    def __init__(self):
        self.apps = []
        self.lines = []

    def log(self, text):
        self.lines.append(text)

    def figure(self, label, value):
        self.lines.append("%s: %s" % (label, value))


UNDERRUN = "[Audio] Output underrun (frames 512)"


class RunningTest(unittest.TestCase):
    def setUp(self):
        real = scenarios.VelmoraApp
        scenarios.VelmoraApp = StandInApp
        self.addCleanup(setattr, scenarios, "VelmoraApp", real)

    def run_block(self, session, raised=None, **options):
        """Runs a block that raises `raised` (or passes); returns what left the block, if
        anything."""
        context = StandInContext()
        try:
            with scenarios.running(context, session, **options):
                if raised is not None:
                    raise raised
        except (StepFailed, Skipped) as left:
            return left, context
        return None, context

    def test_a_passing_block_passes_only_when_the_program_ends_well(self):
        cases = [
            # exit status, log, underruns checked, what leaves the block
            (0, [], True, None),
            (1, [], True, "ended with status 1 when its window was closed"),
            (0, [UNDERRUN], True, "the output ran dry"),
            (0, [UNDERRUN], False, None),
        ]
        for status, log, check, expected in cases:
            with self.subTest(status=status, log=log, check=check):
                session = StandInSession(status, log)
                left, _ = self.run_block(session, check_underruns=check)
                self.assertEqual(session.events, ["close"])
                if expected is None:
                    self.assertIsNone(left)
                else:
                    self.assertIsInstance(left, StepFailed)
                    self.assertIn(expected, str(left))

    def test_a_skip_is_checked_like_a_pass(self):
        session = StandInSession(0)
        left, _ = self.run_block(session, raised=Skipped("no server"))
        self.assertIsInstance(left, Skipped)
        self.assertEqual(session.events, ["close"])

        left, _ = self.run_block(StandInSession(134), raised=Skipped("no server"))
        self.assertIsInstance(left, StepFailed)
        self.assertIn("status 134", str(left))

    def test_a_failing_block_keeps_its_failure_and_notes_the_end(self):
        session = StandInSession(139, [UNDERRUN])
        left, context = self.run_block(session, raised=StepFailed("no click heard"))
        self.assertEqual(str(left), "no click heard")
        # The screen is taken before the window goes.
        self.assertEqual(session.events, ["failure screenshot", "close"])
        self.assertTrue(any("status 139" in line for line in context.lines), context.lines)


if __name__ == "__main__":
    unittest.main()
