#!/usr/bin/python3
"""Runs end-to-end test modules of this folder and ends with "N passed, N failed".

    run.py --client-build BUILD/e2e-client --port 47813 [--weston-driver PATH] [test_module ...]

The Wayland modules are wayland.test_*; they need the compositor module of
tests/e2e/compositor, given with --weston-driver.

Screenshots and logs go to BUILD/e2e-client/e2e-artifacts/.
"""

import argparse
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import case  # noqa: E402
from harness.programs import ClientBuild  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client-build", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--weston-driver")
    parser.add_argument("modules", nargs="*")
    arguments = parser.parse_args()

    case.BUILD = ClientBuild(arguments.client_build, arguments.port, arguments.weston_driver)
    os.makedirs(case.BUILD.artifacts, exist_ok=True)
    names = arguments.modules or sorted(
        name[:-3] for name in os.listdir(os.path.dirname(os.path.abspath(__file__)))
        if name.startswith("test_") and name.endswith(".py"))
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    started = time.monotonic()
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    passed = result.testsRun - failed - skipped
    print(f"e2e ({', '.join(names)}) took {time.monotonic() - started:.1f} s")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
