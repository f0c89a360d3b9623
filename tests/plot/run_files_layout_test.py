#!/usr/bin/python3
"""tools/run_files.py keeps its own copy of the layouts of tides.out and of the marks of
tides.dia, since it reads them with numpy; this test holds that copy to the tool's own
definitions, as printed by the layout facts helper built with the tool.
Exits 77, which CTest counts as skipped, where numpy is missing.

usage: run_files_layout_test.py LAYOUT_FACTS_BINARY
"""
import os
import subprocess
import sys
import unittest

try:
    import numpy  # noqa: F401 (run_files needs it)
except ImportError as missing:
    print('skipped: %s (Debian: python3-numpy)' % missing)
    sys.exit(77)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import run_files  # noqa: E402

FACTS = None


def read_facts(binary):
    """Each name with the list of its values, in the order printed."""
    facts = {}
    out = subprocess.run([binary], check=True, capture_output=True).stdout.decode('latin-1')
    for line in out.splitlines():
        name, _, value = line.partition(' ')
        facts.setdefault(name, []).append(value)
    return facts


def slice_of(columns):
    """Columns 'first last' from 1, inclusive, as the slice run_files takes."""
    first, last = (int(v) for v in columns.split())
    return (first - 1, last)


class ResultsLayout(unittest.TestCase):
    def test_data_line(self):
        self.assertEqual(run_files.ROW_BYTES, int(FACTS['data_line_bytes'][0]))
        self.assertEqual(run_files.COORD_FIELDS, [slice_of(FACTS['longitude'][0]), slice_of(FACTS['latitude'][0])])
        values = [slice_of(c) for pair in zip(FACTS['amplitude'], FACTS['phase']) for c in pair]
        self.assertEqual(run_files.VALUE_FIELDS, values)

    def test_header_and_heading(self):
        # Tables reads six header lines and a 15-byte heading: two line ends, a blank, the
        # name, two line ends.
        self.assertEqual(int(FACTS['header_records'][0]), 6)
        self.assertEqual(FACTS['header_mark'][0], 'Constituent')
        self.assertEqual(slice_of(FACTS['heading_name'][0]), (1, 11))


class DiagnosticsMarks(unittest.TestCase):
    def test_marks(self):
        self.assertEqual(run_files.POSITION.decode('latin-1'), FACTS['position_block'][0])
        self.assertEqual(run_files.REPORT.pattern.decode('latin-1'), FACTS['element_report'][0])
        warning = run_files.WARNING.pattern.decode('latin-1')
        self.assertTrue(FACTS['outside_warning'][0].startswith(warning), warning)


if __name__ == '__main__':
    FACTS = read_facts(sys.argv.pop(1))
    unittest.main()
