"""The base of end-to-end test cases: one desktop and one game host per test class."""

import os
import unittest

from .desktop import Desktop
from .game_host import GameHost

# Set by run.py: the ClientBuild under test.
BUILD = None


class DesktopCase(unittest.TestCase):
    """Gives each test class `self.desktop` and `self.host`; programs are started per test."""

    scale = 1

    @classmethod
    def setUpClass(cls):
        log_dir = os.path.join(BUILD.artifacts, cls.__name__)
        cls.desktop = cls.make_desktop(log_dir)
        cls.desktop.__enter__()
        try:
            cls.host = GameHost(cls.desktop, BUILD.port, BUILD.certificate, BUILD.key)
        except BaseException:
            cls.desktop.__exit__(None, None, None)
            raise

    @classmethod
    def make_desktop(cls, log_dir):
        return Desktop(log_dir, scale=cls.scale)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

    def artifact(self, name):
        return os.path.join(BUILD.artifacts, name)
