#!/usr/bin/env python3
"""Checks which files the include check picks for a change, on small git trees (nothing
is compiled). Run: python3 scripts/include-check.test.py"""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# The tree every case starts from: c.cpp and d.h include b.h.
START = {
    'src/a.cpp': 'int a() { return 1; }\n',
    'src/b.h': '#pragma once\nint b();\n',
    'src/c.cpp': '#include "b.h"\nint c() { return b(); }\n',
    'src/d.h': '#pragma once\n#include "sub/b.h"\n',
    'src/e.cpp': 'int e() { return 5; }\n',
    'README.md': 'x\n',
}


def git(root, *args):
    subprocess.run(['git', '-C', root, *args], check=True, capture_output=True,
                   env={**os.environ, 'GIT_AUTHOR_NAME': 't', 'GIT_AUTHOR_EMAIL': 't@t', 'GIT_COMMITTER_NAME': 't',
                        'GIT_COMMITTER_EMAIL': 't@t'})


def commit(root, files, message):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
        with open(os.path.join(root, path), 'a', encoding='utf-8') as handle:
            handle.write(text)
    git(root, 'add', '-A')
    git(root, 'commit', '-qm', message)


def picked(root, base=None):
    env = {k: v for k, v in os.environ.items() if not k.startswith('QIRVANE_INCLUDE')}
    env['QIRVANE_INCLUDE_LIST'] = '1'
    if base:
        env['QIRVANE_INCLUDE_BASE'] = base
    out = subprocess.run(['bash', os.path.join(root, 'scripts', 'include-check.sh')], check=True, capture_output=True,
                         text=True, env=env).stdout
    return [line for line in out.splitlines() if not line.startswith('include check:')]


class Picks(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, 'scripts'))
        shutil.copy(os.path.join(HERE, 'include-check.sh'), os.path.join(self.root, 'scripts'))
        git(self.root, 'init', '-q', '-b', 'main')
        commit(self.root, START, 'start')
        self.base = subprocess.run(['git', '-C', self.root, 'rev-parse', 'HEAD'], check=True, capture_output=True,
                                   text=True).stdout.strip()

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_what_a_change_brings(self):
        cases = [
            ('a source alone', {'src/a.cpp': '// x\n'}, ['src/a.cpp']),
            ('a header: it, then what includes it', {'src/b.h': '// x\n'}, ['src/b.h', 'src/c.cpp', 'src/d.h']),
            ('headers first, then sources, then includers', {'src/e.cpp': '// x\n', 'src/b.h': '// x\n'},
             ['src/b.h', 'src/e.cpp', 'src/c.cpp', 'src/d.h']),
            ('no source', {'README.md': 'y\n'}, []),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                git(self.root, 'reset', '-q', '--hard', self.base)
                commit(self.root, change, name)
                self.assertEqual(picked(self.root, self.base), expected)

    def test_on_main_the_last_checked_tag_is_the_base(self):
        # Two commits since the tag: both are checked, not only the last.
        commit(self.root, {'src/e.cpp': '// x\n'}, 'checked')
        git(self.root, 'tag', 'checked/one')
        commit(self.root, {'src/a.cpp': '// x\n'}, 'after')
        commit(self.root, {'README.md': 'y\n'}, 'docs')
        self.assertEqual(picked(self.root), ['src/a.cpp'])


if __name__ == '__main__':
    unittest.main()
