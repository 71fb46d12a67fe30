#!/usr/bin/env python3
"""Checks that other configured build folders compile the same unity batches as a reference.

  unity-batches.py <reference build folder> <build folder>...

A unity batch can lend a file an include it lacks, from an earlier file of the same batch.
When the package's build cuts its batches differently from the one CI builds, a file that
compiles in CI can fail in the package (or the other way round). So every target that two
folders both build must hold the same batches, file for file, in the same order. Targets
only one folder builds (tests, fuzz targets, benchmarks) are left out.
"""
import os
import re
import sys


def batches(build):
    """{target folder: [batch text, ...]} with the build folder's own paths folded away."""
    out = {}
    root = os.path.abspath(build)
    for dirpath, dirnames, filenames in os.walk(root):
        if os.path.basename(dirpath) != "Unity":
            continue
        names = sorted((f for f in filenames if re.fullmatch(r"unity_\d+_cxx\.cxx", f)),
                       key=lambda f: int(re.search(r"\d+", f).group()))
        texts = []
        for f in names:
            with open(os.path.join(dirpath, f), encoding="utf-8") as fh:
                texts.append(fh.read().replace(root, "<build>"))
        out[os.path.relpath(os.path.dirname(dirpath), root)] = texts
    return out


def included(text):
    return re.findall(r'#include "([^"]+)"', text)


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    ref_dir = sys.argv[1]
    ref = batches(ref_dir)
    if not ref:
        print(f"unity batches: {ref_dir} has no unity batches (not configured with unity builds?)", file=sys.stderr)
        return 1
    failed = False
    for other_dir in sys.argv[2:]:
        other = batches(other_dir)
        common = sorted(set(ref) & set(other))
        for target in common:
            a, b = ref[target], other[target]
            if a == b:
                continue
            failed = True
            print(f"unity batches: {target} is batched differently in {other_dir} than in {ref_dir} "
                  f"({len(b)} batches against {len(a)})", file=sys.stderr)
            for i in range(max(len(a), len(b))):
                fa = included(a[i]) if i < len(a) else []
                fb = included(b[i]) if i < len(b) else []
                if fa != fb:
                    only_a = [f for f in fa if f not in fb][:3]
                    only_b = [f for f in fb if f not in fa][:3]
                    print(f"  batch {i}: only in {ref_dir}: {only_a}; only in {other_dir}: {only_b}", file=sys.stderr)
                    break
        print(f"unity batches: {len(common)} targets of {other_dir} checked against {ref_dir}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
