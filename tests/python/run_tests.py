"""Runs the module's tests (test_*.py beside this file) with unittest; exits 77, which CTest
counts as skipped, with the reason on standard output where the module or numpy cannot be
imported. Usage: run_tests.py TOOL [TEST_MODULE ...]"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import numpy  # noqa: F401
    import tides_coastdata  # noqa: F401
except ImportError as error:
    print("skipped: cannot import the module's needs: %s" % error)
    sys.exit(77)

# Guarded: the process scheduler's workers import this file again.
if __name__ == "__main__":
    os.environ["TIDES_BINARY"] = sys.argv[1]
    names = sys.argv[2:] or [f[:-3] for f in sorted(os.listdir(os.path.dirname(os.path.abspath(__file__))))
                             if f.startswith("test_") and f.endswith(".py")]
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
