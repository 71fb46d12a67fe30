#!/usr/bin/env python3
"""Checks the compile-peak record and its check on small build folders (nothing is
compiled). Run: python3 scripts/compile-peaks.test.py"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'compile-peaks.py')
LAUNCHER = os.path.join(HERE, 'compile-peak.py')


def folder(figure, outputs, log):
    """A build folder with the figure in its cache, the given outputs on disk and the log."""
    root = tempfile.mkdtemp()
    with open(os.path.join(root, 'CMakeCache.txt'), 'w', encoding='utf-8') as handle:
        handle.write('QIRVANE_COMPILE_MB:STRING=%d\n' % figure)
    for out in outputs:
        os.makedirs(os.path.dirname(os.path.join(root, out)) or root, exist_ok=True)
        open(os.path.join(root, out), 'w').close()
    with open(os.path.join(root, 'compile-peaks.log'), 'w', encoding='utf-8') as handle:
        handle.writelines('%d\t%.1f\t%s\n' % row for row in log)
    return root


def check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


BATCH = 'src/CMakeFiles/lib.dir/Unity/unity_0_cxx.cxx.o'
OTHER = 'tests/CMakeFiles/t.dir/Unity/unity_0_cxx.cxx.o'
LIB = 'src/libApp.so'


class Check(unittest.TestCase):
    def test_cases(self):
        # (what, figure, outputs on disk, log rows (peak MB, cpu s, output), fails, named)
        cases = [
            ('every compile within the figure', 3000, [BATCH, OTHER],
             [(2900, 50.0, BATCH), (1200, 20.0, OTHER)], False, None),
            ('a batch over the figure', 3000, [BATCH, OTHER],
             [(3100, 50.0, BATCH), (1200, 20.0, OTHER)], True, BATCH),
            ('a cache hit after the batch grew keeps the compile that ran', 3000, [BATCH],
             [(3100, 50.0, BATCH), (12, 0.1, BATCH)], True, BATCH),
            ('a later compile that ran replaces an earlier one', 3000, [BATCH],
             [(3100, 50.0, BATCH), (2500, 45.0, BATCH)], False, None),
            ('a batch that no longer exists is not counted', 3000, [OTHER],
             [(3900, 50.0, BATCH), (1200, 20.0, OTHER)], False, None),
            ('a link over the figure', 3000, [BATCH, LIB],
             [(2000, 50.0, BATCH), (3500, 9.0, LIB)], True, LIB),
        ]
        for what, figure, outputs, log, fails, named in cases:
            with self.subTest(what):
                root = folder(figure, outputs, log)
                try:
                    result = check(root)
                    self.assertEqual(result.returncode, 1 if fails else 0, result.stdout + result.stderr)
                    if named:
                        self.assertIn(named, result.stderr)
                finally:
                    shutil.rmtree(root)


class Launcher(unittest.TestCase):
    def test_records_the_peak_and_keeps_the_exit_code(self):
        root = tempfile.mkdtemp()
        try:
            log = os.path.join(root, 'compile-peaks.log')
            # A "compile" that holds 300 MB and fails with 3.
            grow = 'b = bytearray(300 * 1024 * 1024); b[::4096] = b"x" * len(b[::4096]); raise SystemExit(3)'
            rc = subprocess.call([sys.executable, LAUNCHER, log, sys.executable, '-c', grow, '-o', 'obj.o'])
            self.assertEqual(rc, 3)
            with open(log, encoding='utf-8') as handle:
                peak, _, out = handle.read().rstrip('\n').split('\t')
            self.assertGreaterEqual(int(peak), 300)
            self.assertEqual(out, 'obj.o')
        finally:
            shutil.rmtree(root)


if __name__ == '__main__':
    unittest.main()
