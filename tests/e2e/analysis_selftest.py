#!/usr/bin/env python3
"""Checks the recording measurements on synthetic signals whose true figures are known, so a
scenario that passes means the program behaved, not that the measuring was lenient."""

import array
import math
import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import audio_analysis as aa  # noqa: E402
import sound_library  # noqa: E402

RATE = 44100


def tone(frequency, seconds, amplitude=0.5, envelope=None):
    count = int(seconds * RATE)
    omega = 2 * math.pi * frequency / RATE
    return array.array("f", (amplitude * (envelope(n) if envelope else 1.0) * math.sin(omega * n)
                             for n in range(count)))


def ramp(start, length):
    """Gain 1 until `start`, falling linearly to 0 over `length` samples, then 0."""
    return lambda n: 1.0 if n < start else max(0.0, 1.0 - (n - start) / length)


def mix(*signals):
    length = max(len(s) for s in signals)
    out = array.array("f", bytes(4 * length))
    for signal in signals:
        for i, v in enumerate(signal):
            out[i] += v
    return out


class PitchTest(unittest.TestCase):
    def test_every_library_key_is_named_with_its_frequency(self):
        for key_id, cifra, frequency, _ in sound_library.KEYS:
            with self.subTest(key=key_id):
                samples = tone(frequency, 0.5)
                measured, name, cents = aa.pitch_of(samples, RATE, 2000)
                self.assertAlmostEqual(measured, frequency, delta=0.3)
                self.assertEqual(name, cifra)
                self.assertLess(abs(cents), 5)

    def test_strongest_partial_wins_over_a_weaker_overtone(self):
        samples = mix(tone(293.66, 0.5), tone(587.32, 0.5, amplitude=0.25))
        self.assertAlmostEqual(aa.strongest_frequency(samples, 0, RATE), 293.66, delta=0.3)


class KeyTest(unittest.TestCase):
    # A pad in D whose single loudest partial is its fifth, A: the key is still D.
    PAD = ((146.83, 0.5), (220.0, 0.6), (293.66, 0.4), (73.42, 0.3))

    def pad(self, detune_cents=0.0):
        ratio = 2 ** (detune_cents / 1200)
        return mix(*(tone(f * ratio, 2.4, amplitude=a) for f, a in self.PAD))

    def test_the_class_with_the_most_energy_names_the_key(self):
        samples = self.pad()
        self.assertEqual(aa.pitch_of(samples, RATE, 0)[1], "A")
        name, share, frequency, cents = aa.key_of(samples, RATE, 0)
        self.assertEqual(name, "D")
        self.assertAlmostEqual(share, 0.5 / 0.86, delta=0.02)
        self.assertAlmostEqual(frequency, 146.83, delta=0.2)
        self.assertLess(abs(cents), 1)

    def test_a_mistuned_pad_shows_its_offset(self):
        name, _, _, cents = aa.key_of(self.pad(detune_cents=20), RATE, 0)
        self.assertEqual(name, "D")
        self.assertAlmostEqual(cents, 20, delta=1.5)


class CrossfadeTest(unittest.TestCase):
    # (fade length ms, delay of the new tone after the fade begins ms, expected overlap range ms)
    CASES = (
        (350, 60, (270, 300)),     # the program's crossfade: under 350 ms
        (450, 60, (370, 400)),     # too long a fade must show as more than 350 ms
        (0, 0, (-30, 20)),         # a hard cut: the window's own width, no crossfade
    )

    def test_overlap_follows_the_fade(self):
        switch = int(0.5 * RATE)
        for fade_ms, delay_ms, (low, high) in self.CASES:
            with self.subTest(fade=fade_ms):
                fade = max(1, int(fade_ms * RATE / 1000))
                onset = switch + int(delay_ms * RATE / 1000)
                old = tone(440.0, 1.6, envelope=ramp(switch, fade))
                new = tone(293.66, 1.6, envelope=lambda n: 1.0 if n >= onset else 0.0)
                figures = aa.measure_crossfade(mix(old, new), RATE, 440.0, 293.66, int(0.1 * RATE),
                                               int(1.6 * RATE))
                self.assertGreaterEqual(figures["overlap_ms"], low)
                self.assertLessEqual(figures["overlap_ms"], high)
                self.assertAlmostEqual(figures["onset"], onset, delta=0.003 * RATE)
                self.assertLess(figures["rise_ms"], 25)
                self.assertLess(figures["old_residual_db"], -80)

    def test_a_fade_in_shows_as_a_slow_rise(self):
        onset = int(0.5 * RATE)
        fade_in = int(0.2 * RATE)
        old = tone(440.0, 1.6, envelope=ramp(onset, int(0.35 * RATE)))
        new = tone(293.66, 1.6, envelope=lambda n: min(1.0, max(0.0, (n - onset) / fade_in)))
        figures = aa.measure_crossfade(mix(old, new), RATE, 440.0, 293.66, int(0.1 * RATE),
                                       int(1.6 * RATE))
        self.assertGreater(figures["rise_ms"], 50)

    def test_fade_out_length_and_end(self):
        for fade_ms in (350, 500):
            with self.subTest(fade=fade_ms):
                start = int(0.4 * RATE)
                fade = int(fade_ms * RATE / 1000)
                samples = tone(329.63, 1.5, envelope=ramp(start, fade))
                figures = aa.measure_fade_out(samples, RATE, 329.63, int(0.1 * RATE),
                                              int(1.5 * RATE))
                self.assertAlmostEqual(figures["fade_ms"], fade_ms, delta=10)
                self.assertAlmostEqual(figures["start_sample"], start, delta=0.01 * RATE)
                self.assertAlmostEqual(figures["end_sample"], start + fade, delta=0.01 * RATE)


class ClickTest(unittest.TestCase):
    CLICK = [0.0, 0.6, -0.5, 0.4, -0.3, 0.2, -0.1] * 30

    def clicks(self, positions, seconds):
        out = array.array("f", bytes(4 * int(seconds * RATE)))
        for p in positions:
            for i, v in enumerate(self.CLICK):
                out[p + i] += v
        return out

    def test_intervals_are_exact_to_the_sample_even_under_a_pad(self):
        positions = [5000 + k * 22050 for k in range(6)]
        positions[3] += 66  # one click 1.5 ms late
        with_pad = mix(self.clicks(positions, 3.0), tone(440.0, 3.0, amplitude=0.4))
        for samples, pad in ((self.clicks(positions, 3.0), None), (with_pad, 440.0)):
            with self.subTest(pad=pad):
                onsets, intervals = aa.measure_clicks(samples, RATE, 4000, len(samples), pad)
                self.assertEqual(len(onsets), 6)
                self.assertEqual([round(i, 2) for i in intervals],
                                 [500.0, 500.0, 501.5, 498.5, 500.0])

    def test_leaks_are_measured_in_db(self):
        positions = [5000 + k * 22050 for k in range(4)]
        left = self.clicks(positions, 2.0)
        pad = tone(392.0, 2.0)
        right_clean = pad
        right_leaky = mix(pad, array.array("f", (v * 10 ** (-70 / 20) for v in left)))
        onsets, _ = aa.measure_clicks(left, RATE, 0, len(left))
        self.assertTrue(math.isinf(aa.click_leak_db(left, array.array("f", bytes(len(left) * 4)),
                                                    onsets, RATE)))
        self.assertGreater(aa.click_leak_db(left, right_clean, onsets, RATE, 392.0), 90)
        self.assertAlmostEqual(aa.click_leak_db(left, right_leaky, onsets, RATE, 392.0), 70,
                               delta=1.5)
        windows = [o + 4000 for o in onsets]
        leak, level = aa.tone_leak_db(pad, mix(left, tone(392.0, 2.0, amplitude=0.5e-3)), RATE,
                                      392.0, windows)
        self.assertAlmostEqual(leak, 60, delta=0.5)
        self.assertAlmostEqual(level, 0.5, delta=0.01)


class LoopTest(unittest.TestCase):
    """A pad looped twice, its seams at 1.5 s and 3.0 s, its level swaying by about 1.3 dB."""
    SEAMS = (int(1.5 * RATE), int(3.0 * RATE))

    def pad(self):
        sway = lambda n: 1.0 + 0.15 * math.sin(2 * math.pi * 0.25 * n / RATE)
        return mix(tone(261.63, 4.0, 0.3, sway), tone(523.25, 4.0, 0.12, sway),
                   tone(784.88, 4.0, 0.06, sway))

    def seam_ratios(self, samples, order):
        at_seams, (elsewhere, _) = aa.seam_steps(samples, RATE, self.SEAMS, 0, len(samples),
                                                 order)
        return [step / elsewhere for step, _ in at_seams]

    def test_a_steady_pad_has_no_dip_and_no_click(self):
        samples = self.pad()
        dip, _ = aa.deepest_dip(samples, 0, len(samples), RATE)
        self.assertGreater(dip, -1.0)
        for order in (1, 2):
            with self.subTest(order=order):
                self.assertLess(max(self.seam_ratios(samples, order)), aa.SEAM_STEP_LIMIT)

    def test_a_gap_of_one_buffer_is_a_dip_where_it_is(self):
        for gap_ms in (10, 50):
            with self.subTest(gap=gap_ms):
                samples = self.pad()
                at = int(2.2 * RATE)
                for n in range(at, at + int(gap_ms * RATE / 1000)):
                    samples[n] = 0.0
                dip, where = aa.deepest_dip(samples, 0, len(samples), RATE)
                self.assertLess(dip, aa.DIP_LIMIT_DB - 3)
                self.assertAlmostEqual(where, at, delta=gap_ms * RATE / 1000)

    def test_clicks_at_a_seam(self):
        # A seam whose two ends do not line up (the waveform turns over: a jump of up to twice
        # its value) and a faint tick of 2 % of the pad's level. The step catches the first;
        # only the high-passed step catches the second.
        second = self.SEAMS[1]
        for kind, clicked_orders in (("misaligned", (1, 2)), ("tick", (2,))):
            samples = self.pad()
            if kind == "misaligned":
                for n in range(second, len(samples)):
                    samples[n] = -samples[n]
            else:
                samples[second + 7] += 0.006
            for order in (1, 2):
                with self.subTest(kind=kind, order=order):
                    first_ratio, second_ratio = self.seam_ratios(samples, order)
                    self.assertLess(first_ratio, aa.SEAM_STEP_LIMIT)
                    if order in clicked_orders:
                        self.assertGreater(second_ratio, aa.SEAM_STEP_LIMIT)
                    else:
                        self.assertLess(second_ratio, aa.SEAM_STEP_LIMIT)

    def test_steps_are_found_where_they_land(self):
        samples = array.array("f", bytes(4 * 1000))
        samples[600] = 0.5
        self.assertEqual(aa.largest_step(samples, 100, 900), (0.5, 600))
        self.assertEqual(aa.largest_step(samples, 100, 900, order=2), (1.0, 600))
        self.assertEqual(aa.largest_step(samples, 700, 900), (0.0, 701))


class RampTest(unittest.TestCase):
    def test_a_linear_swell_and_fade_are_found_from_their_levels(self):
        # Silence, a 3 s rise, 1 s at full level, a 1.5 s fall, silence; 50 ms levels.
        start, rise, hold, fall = 0.5, 3.0, 1.0, 1.5
        top = start + rise + hold

        def gain(n):
            t = n / RATE
            return max(0.0, min(1.0, (t - start) / rise, 1.0 - (t - top) / fall))

        samples = tone(440.0, 7.0, envelope=gain)
        window = int(0.05 * RATE)
        full = 0.5 / math.sqrt(2)
        points = [((i + 0.5) * window / RATE, level / full) for i, level in
                  enumerate(aa.window_levels(samples, 0, len(samples), window))]
        self.assertEqual(len(points), 140)
        up = aa.ramp_span([p for p in points if p[0] < top])
        down = aa.ramp_span([p for p in points if p[0] > top])
        self.assertAlmostEqual(up[0], start, delta=0.01)
        self.assertAlmostEqual(up[1], start + rise, delta=0.01)
        self.assertAlmostEqual(down[1], top, delta=0.01)
        self.assertAlmostEqual(down[0], top + fall, delta=0.01)
        self.assertIsNone(aa.ramp_span([(0.0, 1.0), (1.0, 1.0)]))


class WavTest(unittest.TestCase):
    def write(self, tag, bits, payload, data_size):
        handle, path = tempfile.mkstemp(suffix=".wav")
        self.addCleanup(os.remove, path)
        header = b"RIFF" + struct.pack("<I", 0) + b"WAVE" + b"fmt " + struct.pack(
            "<IHHIIHH", 16, tag, 2, RATE, RATE * 2 * bits // 8, 2 * bits // 8, bits)
        with os.fdopen(handle, "wb") as out:
            out.write(header + b"data" + struct.pack("<I", data_size) + payload)
        return path

    def test_float_and_int16_with_unfinished_header(self):
        floats = array.array("f", [0.5, -0.25, 0.125, 1.0])
        ints = array.array("h", [16384, -8192, 4096, 32767])
        for tag, bits, payload in ((3, 32, floats.tobytes()), (1, 16, ints.tobytes())):
            with self.subTest(bits=bits):
                recording = aa.read_wav(self.write(tag, bits, payload, 0))
                self.assertEqual(recording.rate, RATE)
                self.assertEqual([round(v, 3) for v in recording.left], [0.5, 0.125])
                self.assertEqual([round(v, 3) for v in recording.right], [-0.25, 1.0])


if __name__ == "__main__":
    unittest.main()
