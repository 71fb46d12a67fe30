#!/usr/bin/env python3
"""Checks that every include of src/app follows the levels of scripts/feature-layers.txt.

Prints the graph of the folders under src/app/features (edges, pairs that include each
other, the largest strongly connected component) and exits 1 on any include the table
does not allow, on a cycle among the folders of a level the table keeps acyclic (the
rooms of features/common), or on an exception that no longer matches an include.

  feature-layers.py              check this checkout
  feature-layers.py --report     print the figures only (works on any checkout)
  feature-layers.py --root DIR   read DIR/src/app instead (the table stays this one's)
"""
import argparse
import fnmatch
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_ENDINGS = ('.h', '.cpp', '.hpp', '.cc')


class Table:
    """The levels (first matching pattern wins), what each may include, the exceptions."""

    def __init__(self, text):
        self.levels = []        # (pattern, level)
        self.allowed = {}       # level -> set of levels, 'own' (same folder) or '*'
        self.exceptions = {}    # (from-file, header) -> reason
        self.acyclic = set()    # levels whose folders may include each other, never in a cycle
        for number, raw in enumerate(text.splitlines(), 1):
            line, _, comment = raw.partition('#')
            line = line.strip()
            if not line:
                continue
            words = line.split()
            if words[0] == 'level' and len(words) >= 3:
                for pattern in words[2:]:
                    self.levels.append((pattern, words[1]))
            elif words[0] == 'allow' and len(words) >= 3 and words[2] == ':':
                self.allowed[words[1]] = set(words[3:])
            elif words[0] == 'acyclic' and len(words) >= 2:
                self.acyclic.update(words[1:])
            elif len(words) == 3 and words[1] == '->':
                if not comment.strip():
                    raise ValueError(f'line {number}: an exception needs "# reason"')
                self.exceptions[(words[0], words[2])] = comment.strip()
            else:
                raise ValueError(f'line {number}: not a level, a rule or an exception: {raw}')
        for _, level in self.levels:
            if level not in self.allowed:
                raise ValueError(f'level {level} has no "allow {level} :" rule')
        for level in self.acyclic:
            if level not in self.allowed:
                raise ValueError(f'acyclic names {level}, which is no level')

    def level_of(self, path):
        for pattern, level in self.levels:
            if fnmatch.fnmatchcase(path, pattern):
                return level
        return None

    def allows(self, source, header):
        """Whether `source` may include `header` (both relative to src/app)."""
        source_level, header_level = self.level_of(source), self.level_of(header)
        if source_level is None or header_level is None:
            return True  # outside the levels (a generated .moc, a stray path)
        rule = self.allowed[source_level]
        if '*' in rule or header_level in rule:
            return True
        return 'own' in rule and folder_of(source) == folder_of(header)


def folder_of(path):
    """The folder that names a room: features/common/<room>, features/<name>, or the
    top folder otherwise."""
    parts = path.split('/')
    if parts[:2] == ['features', 'common'] and len(parts) > 3:
        return 'features/common/' + parts[2]
    if parts[0] == 'features' and len(parts) > 2:
        return 'features/' + parts[1]
    return parts[0]


def read_includes(app):
    """(source, header, line number) for every quoted include under `app`."""
    found = []
    for directory, _, files in os.walk(app):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            full = os.path.join(directory, name)
            source = os.path.relpath(full, app).replace(os.sep, '/')
            with open(full, encoding='utf-8', errors='replace') as handle:
                text = handle.read()
            for match in INCLUDE.finditer(text):
                header = match.group(1)
                if '/' not in header:  # a neighbour in the same folder
                    header = posix_join(os.path.dirname(source), header)
                found.append((source, header, text.count('\n', 0, match.start()) + 1))
    return found


def posix_join(directory, name):
    return f'{directory}/{name}' if directory else name


def feature_graph(includes):
    """Edges between the folders of features/ (a folder's own includes are not edges)."""
    edges = {}
    for source, header, _ in includes:
        a, b = folder_of(source), folder_of(header)
        if a != b and a.startswith('features/') and b.startswith('features/'):
            edges.setdefault(a, set()).add(b)
    return edges


def largest_component(edges):
    """The largest strongly connected component."""
    best = []
    for component in components(edges):
        if len(component) > len(best):
            best = component
    return best


def components(edges):
    """Every strongly connected component, each sorted (Tarjan's algorithm, iterative)."""
    nodes = sorted(set(edges) | {b for targets in edges.values() for b in targets})
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, targets = work[-1]
            step = next(targets, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = counter
                    counter += 1
                    stack.append(step)
                    on_stack.add(step)
                    work.append((step, iter(sorted(edges.get(step, ())))))
                elif step in on_stack:
                    low[node] = min(low[node], index[step])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                found.append(sorted(component))
    return found


def report(includes):
    edges = feature_graph(includes)
    count = sum(len(targets) for targets in edges.values())
    mutual = sorted((a, b) for a, targets in edges.items() for b in targets
                    if a < b and a in edges.get(b, ()))
    component = largest_component(edges)
    short = lambda folder: folder.split('/', 1)[-1]
    print(f'feature folders: {count} edges, {len(mutual)} mutual pairs, '
          f'largest strongly connected component {len(component)} folders')
    for a, b in mutual:
        print(f'  mutual: {short(a)} <-> {short(b)}')
    if len(component) > 1:
        print('  component: ' + ' '.join(short(f) for f in component))


def check(table, includes):
    """Messages for each include the table refuses and each exception nothing uses."""
    faults, used = [], set()
    for source, header, line in includes:
        if table.allows(source, header):
            continue
        if (source, header) in table.exceptions:
            used.add((source, header))
            continue
        faults.append(f'src/app/{source}:{line}: {table.level_of(source)} includes '
                      f'{table.level_of(header)} "{header}"')
    for source, header in sorted(set(table.exceptions) - used):
        faults.append(f'exception matches no refused include: {source} -> {header}')
    faults.extend(cycles(table, includes))
    return faults


def cycles(table, includes):
    """A message for each cycle among the folders of a level the table keeps acyclic,
    with one include of each edge inside the cycle."""
    edges, example, levels = {}, {}, {}
    for source, header, line in includes:
        level = table.level_of(source)
        if level not in table.acyclic or table.level_of(header) != level:
            continue
        a, b = folder_of(source), folder_of(header)
        if a != b:
            levels[a] = level
            edges.setdefault(a, set()).add(b)
            example.setdefault((a, b), f'src/app/{source}:{line} "{header}"')
    faults = []
    for component in components(edges):
        if len(component) < 2:
            continue
        members = set(component)
        through = [example[(a, b)] for a in component for b in sorted(edges.get(a, ())) if b in members]
        faults.append(f'cycle among the {levels[component[0]]} folders '
                      f'{" ".join(component)}: ' + '; '.join(through))
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--report', action='store_true', help='print the figures, check nothing')
    parser.add_argument('--root', default=os.path.dirname(HERE), help='the checkout to read')
    parser.add_argument('--table', default=os.path.join(HERE, 'feature-layers.txt'))
    args = parser.parse_args(argv)
    includes = read_includes(os.path.join(args.root, 'src', 'app'))
    report(includes)
    if args.report:
        return 0
    with open(args.table, encoding='utf-8') as handle:
        table = Table(handle.read())
    faults = check(table, includes)
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} fault(s) against the levels of {os.path.relpath(args.table)}')
        return 1
    print('every include follows the levels')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
