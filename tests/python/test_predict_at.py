"""tides_predict --at-file against model.predict on the bundled example: the same constants from
the same model and the same sum, so every printed value is the module's to the last digit (as
"%.4f" prints it); rows left blank by the distance limit are passed over."""
import csv
import io
import os
import subprocess
import tempfile
import unittest

import numpy as np

import cases
import tides_coastdata as tc

TOOL = os.environ["TIDES_BINARY"]
PREDICT = os.path.join(os.path.dirname(TOOL), "tides_predict")


def printed(value):
    text = "%.4f" % value
    return "0.0000" if text == "-0.0000" else text


@unittest.skipUnless(os.path.exists(PREDICT), "tides_predict is not built")
class PredictAt(unittest.TestCase):
    def test_the_module_bit_for_bit(self):
        with tempfile.TemporaryDirectory() as case:
            cases.copy_example(case)
            with open(os.path.join(case, "tides.in")) as f:
                lines = f.read().splitlines()[1:]
            with open(os.path.join(case, "where.txt"), "w") as f:
                f.write("\n".join(lines) + "\n")
            done = subprocess.run([PREDICT, "--at-file", "where.txt", "--start", "2026-01-01T00:00+01:00",
                                   "--end", "+2d", "--step", "20m", "--output", "-"],
                                  cwd=case, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            rows = list(csv.DictReader(io.StringIO(done.stdout)))
            model = tc.open(case)
        self.assertEqual(len(rows), 17 * 145)
        first = {}
        for row in rows:
            first.setdefault(int(row["position"]), row)
        self.assertEqual(sorted(first), list(range(1, 18)))
        # The shortest texts of the floats read, so the module takes the same floats.
        lon = np.array([first[n]["longitude"] for n in range(1, 18)], dtype=np.float32)
        lat = np.array([first[n]["latitude"] for n in range(1, 18)], dtype=np.float32)
        self.assertEqual([cases.text(v) for v in lon], [first[n]["longitude"] for n in range(1, 18)])
        times = np.array(sorted({row["time"].rstrip("Z") for row in rows}), dtype="datetime64[s]")
        self.assertEqual(str(times[0]), "2025-12-31T23:00:00")
        s = model.predict(lon, lat, times)
        compared, outside = 0, set()
        for row in rows:
            if row["elevation_m"] == "":
                continue
            i = int(row["position"]) - 1
            j = int(np.searchsorted(times, np.datetime64(row["time"].rstrip("Z"))))
            self.assertEqual(int(row["outside"]), int(s.outside[i]))
            for column, values in (("elevation_m", s.elevation), ("east_m_s", s.east_velocity),
                                   ("north_m_s", s.north_velocity)):
                self.assertEqual(row[column], printed(values[i, j]), (row["position"], row["time"], column))
                compared += 1
            if row["outside"] == "1":
                outside.add(i + 1)
        self.assertGreater(compared, 3 * 16 * 145 - 1)
        self.assertEqual(outside, {3, 13, 17})


if __name__ == "__main__":
    unittest.main()
