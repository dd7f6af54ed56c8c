#!/usr/bin/env python3
"""Runs one end-to-end scenario against the real Velmora program.

    velmora_e2e.py --velmora PATH --scenario NAME --work-dir DIR
                   [--ca-cert PEM --tls-key PEM --library-url https://localhost:PORT/notes-data.zip]

Exit status: 0 passed, 1 or 2 (interrupted, timed out) failed, 77 skipped (the reason is
printed). Everything the run leaves behind (screenshots, recordings, logs, the private HOME, the
figures) stays in DIR.
"""

import argparse
import os
import signal
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenarios  # noqa: E402
from session import Skipped, StepFailed, missing_packages  # noqa: E402

SKIP_EXIT = 77


class Interrupted(BaseException):
    pass


def _interrupt(signum, frame):
    raise Interrupted("stopped by %s" % signal.Signals(signum).name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True, help="the Velmora executable")
    parser.add_argument("--scenario", required=True, choices=sorted(scenarios.SCENARIOS))
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--ca-cert", default="", help="certificate the build trusts")
    parser.add_argument("--tls-key", default="", help="private key of that certificate")
    parser.add_argument("--library-url", default="", help="sound library address of the build")
    parser.add_argument("--server", help="HTTPS server script for the library (default: the "
                        "project's scripts/serve_library.py)",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                             "..", "scripts", "serve_library.py"))
    parser.add_argument("--midi-sender", default="",
                        help="jack_midi_send, the stand-in pedal of the MIDI scenario")
    parser.add_argument("--timeout", type=int, default=240,
                        help="seconds before the run gives up and cleans up")
    options = parser.parse_args()

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(signum, _interrupt)
    # Below the CTest limit, so the run still cleans up after itself when it hangs.
    signal.alarm(options.timeout)

    missing = missing_packages()
    if missing:
        print("FAILED %s: this machine lacks %s (apt-get install %s)"
              % (options.scenario, ", ".join(missing), " ".join(missing)))
        return 1

    started = time.monotonic()
    outcome, status, context = run_scenario(options, options.work_dir)
    signal.alarm(0)
    line = "%s %s (%.1f s)" % (options.scenario, outcome, time.monotonic() - started)
    print(line)
    context.record("  " + line)
    return status


def run_scenario(options, work_dir):
    """Runs the scenario; returns (outcome text, exit status, its context)."""
    context = scenarios.Context(options, work_dir)
    try:
        scenarios.SCENARIOS[options.scenario](context)
    except Skipped as reason:
        return "SKIPPED: %s" % reason, SKIP_EXIT, context
    except StepFailed as failure:
        return "FAILED: %s" % failure, 1, context
    except Interrupted as reason:
        return "FAILED: %s" % reason, 2, context
    except Exception:
        traceback.print_exc()
        return "FAILED: error in the driver", 1, context
    return "PASSED", 0, context


if __name__ == "__main__":
    sys.exit(main())
