#!/usr/bin/env python3
"""Checks the layer check on small trees: what it refuses, what it lets through, the
exceptions and the folder graph's figures. Run: python3 scripts/feature-layers.test.py"""
import importlib.util
import io
import os
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location('feature_layers', os.path.join(HERE, 'feature-layers.py'))
layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(layers)

with open(os.path.join(HERE, 'feature-layers.txt'), encoding='utf-8') as handle:
    REAL_RULES = '\n'.join(line for line in handle.read().splitlines() if ' -> ' not in line)


def tree(files):
    """A checkout holding `files` (path under src/app -> text); returns its root."""
    root = tempfile.mkdtemp()
    for path, text in files.items():
        full = os.path.join(root, 'src', 'app', path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as out:
            out.write(text)
    return root


def faults(files, exceptions=''):
    includes = layers.read_includes(os.path.join(tree(files), 'src', 'app'))
    return layers.check(layers.Table(REAL_RULES + '\n' + exceptions), includes)


class Levels(unittest.TestCase):
    def test_each_level_reaches_only_what_it_may(self):
        cases = [  # (from, header, allowed)
            ('core/repos/a.cpp', 'core/util/b.h', True),
            ('core/repos/a.cpp', 'db/tables/x.h', True),
            ('core/repos/a.cpp', 'features/common/kit/b.h', False),
            ('core/repos/a.cpp', 'features/common/money/b.h', False),
            ('core/nav/a.cpp', 'features/shell/b.h', False),
            ('features/common/kit/a.cpp', 'l10n/text_fields.h', True),
            ('features/common/kit/a.cpp', 'features/common/kit/b.h', True),
            ('features/common/kit/a.cpp', 'features/common/money/b.h', False),
            ('features/common/kit/a.cpp', 'features/wallets/b.h', False),
            ('features/common/kit/a.cpp', 'features/shell/b.h', False),
            ('features/common/money/a.cpp', 'core/util/b.h', True),
            ('features/common/money/a.cpp', 'features/common/kit/b.h', True),
            ('features/common/stock/a.cpp', 'features/common/money/b.h', True),
            ('features/common/money/a.cpp', 'features/wallets/b.h', False),
            ('features/common/money/a.cpp', 'features/shell/b.h', False),
            # A file lying directly in features/common is in no room.
            ('features/common/a.cpp', 'core/util/b.h', False),
            ('features/wallets/a.cpp', 'features/common/b.h', False),
            ('features/wallets/a.cpp', 'features/wallets/sub/b.h', True),
            ('features/wallets/a.cpp', 'features/common/kit/b.h', True),
            ('features/wallets/a.cpp', 'features/common/money/b.h', True),
            ('features/wallets/a.cpp', 'features/loans/b.h', False),
            ('features/wallets/a.cpp', 'features/more/b.h', False),
            ('features/wallets/a.cpp', 'entry/app_root.h', False),
            ('features/shell/a.cpp', 'features/wallets/b.h', True),
            ('features/shell/a.cpp', 'features/shell/b.h', True),
            ('features/shell/a.cpp', 'features/common/kit/b.h', True),
            ('features/shell/a.cpp', 'features/common/people/b.h', True),
            ('features/shell/a.cpp', 'features/splash/b.h', False),
            ('features/more/a.cpp', 'features/shell/b.h', False),
            ('features/more/a.cpp', 'entry/feature_hooks.h', False),
            ('entry/app_root.cpp', 'features/shell/b.h', True),
            ('entry/app_root.cpp', 'features/more/b.h', True),
        ]
        for source, header, allowed in cases:
            with self.subTest(source=source, header=header):
                found = faults({source: f'#include "{header}"\n', header: ''})
                self.assertEqual(found == [], allowed, found)

    def test_an_exception_lets_one_include_through_and_a_stale_one_fails(self):
        files = {'features/loans/a.cpp': '#include <QString>\n#include "features/tools/b.h"\n', 'features/tools/b.h': ''}
        self.assertIn('src/app/features/loans/a.cpp:2', faults(files)[0])
        self.assertEqual(faults(files, 'features/loans/a.cpp -> features/tools/b.h  # not yet moved\n'), [])
        stale = faults(files, 'features/loans/a.cpp -> features/tools/b.h  # x\n'
                              'features/loans/z.cpp -> features/tools/b.h  # gone\n')
        self.assertEqual(stale, ['exception matches no refused include: features/loans/z.cpp -> features/tools/b.h'])
        with self.assertRaises(ValueError):
            layers.Table(REAL_RULES + '\nfeatures/loans/a.cpp -> features/tools/b.h\n')


class Rooms(unittest.TestCase):
    def test_rooms_may_include_each_other_but_never_in_a_cycle(self):
        chain = {
            'features/common/khata/a.cpp': '#include "features/common/stock/b.h"\n',
            'features/common/stock/b.h': '#include "features/common/money/c.h"\n#include "features/common/kit/k.h"\n',
            'features/common/money/c.h': '#include "features/common/kit/k.h"\n',
            'features/common/kit/k.h': '',
            'features/khatas/x.cpp': '#include "features/common/khata/a.cpp"\n#include "features/common/money/c.h"\n',
        }
        self.assertEqual(faults(chain), [])
        closed = dict(chain)
        closed['features/common/money/c.h'] += '#include "features/common/khata/d.h"\n'
        closed['features/common/khata/d.h'] = ''
        found = faults(closed)
        self.assertEqual(len(found), 1, found)
        self.assertIn('features/common/khata features/common/money features/common/stock', found[0])
        for edge in ('khata/a.cpp:1 "features/common/stock/b.h"', 'stock/b.h:1 "features/common/money/c.h"',
                     'money/c.h:2 "features/common/khata/d.h"'):
            self.assertIn(edge, found[0])

    def test_two_rooms_that_include_each_other_fail(self):
        found = faults({'features/common/people/a.h': '#include "features/common/money/b.h"\n',
                        'features/common/money/b.h': '#include "features/common/people/c.h"\n',
                        'features/common/people/c.h': ''})
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith('cycle among the room folders features/common/money features/common/people'), found)

    def test_areas_are_no_rooms_of_each_other(self):
        # An area's includes of two rooms make no edge between the rooms.
        found = faults({'features/loans/a.cpp': '#include "features/common/money/b.h"\n#include "features/common/people/c.h"\n',
                        'features/common/money/b.h': '', 'features/common/people/c.h': '#include "features/common/money/b.h"\n'})
        self.assertEqual(found, [])


class RealTable(unittest.TestCase):
    def test_the_real_table_names_no_exception(self):
        with open(os.path.join(HERE, 'feature-layers.txt'), encoding='utf-8') as handle:
            table = layers.Table(handle.read())
        self.assertEqual(table.exceptions, {})
        self.assertEqual(table.acyclic, {'room'})


class Graph(unittest.TestCase):
    def test_each_room_of_common_is_a_folder_of_its_own(self):
        self.assertEqual(layers.folder_of('features/common/kit/snack_bar.h'), 'features/common/kit')
        self.assertEqual(layers.folder_of('features/common/money/sub/x.h'), 'features/common/money')
        self.assertEqual(layers.folder_of('features/common/x.h'), 'features/common')
        self.assertEqual(layers.folder_of('features/loans/sub/x.h'), 'features/loans')

    def test_edges_pairs_and_the_largest_cycle(self):
        root = tree({
            'features/a/x.cpp': '#include "features/b/y.h"\n#include "features/a/z.h"\n',
            'features/b/y.h': '#include "features/c/w.h"\n#include "core/q.h"\n',
            'features/c/w.h': '#include "features/a/z.h"\n#include "features/b/y.h"\n',
            'features/d/v.cpp': '#include "features/a/z.h"\n',
        })
        includes = layers.read_includes(os.path.join(root, 'src', 'app'))
        edges = layers.feature_graph(includes)
        self.assertEqual(edges, {'features/a': {'features/b'}, 'features/b': {'features/c'},
                                 'features/c': {'features/a', 'features/b'}, 'features/d': {'features/a'}})
        self.assertEqual(layers.largest_component(edges), ['features/a', 'features/b', 'features/c'])
        printed = io.StringIO()
        with redirect_stdout(printed):
            layers.report(includes)
        self.assertIn('5 edges, 1 mutual pairs, largest strongly connected component 3 folders', printed.getvalue())
        self.assertIn('mutual: b <-> c', printed.getvalue())


if __name__ == '__main__':
    unittest.main()
