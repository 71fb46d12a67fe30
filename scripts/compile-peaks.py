#!/usr/bin/env python3
"""Checks that no compile of a build outgrew the memory its preset gives a compile job.

The build runs at most (the machine's memory / QIRVANE_COMPILE_MB) compiles at once
(CMakeLists.txt), and scripts/compile-peak.py records each compile's and link's peak in
the build folder's compile-peaks.log. This reads that record and fails when a compile
or a link of the tree held more than QIRVANE_COMPILE_MB: then the figure of the preset
(CMakePresets.json, docs/ci.md) no longer keeps the build within the machine's memory.

Usage: compile-peaks.py BUILD_DIR [--figure MB]
"""
import argparse
import os
import sys

# A compile that ccache answered runs no compiler: its record says nothing of the
# batch's peak, so an earlier record of a compile that ran is kept instead.
CACHE_HIT_CPU_S = 1.0
COMPILED = ('.o', '.obj', '.gch', '.pch')


def cache_value(build, name):
    try:
        with open(os.path.join(build, 'CMakeCache.txt'), encoding='utf-8') as handle:
            for line in handle:
                key, _, value = line.rstrip('\n').partition('=')
                if key.split(':')[0] == name:
                    return value
    except OSError:
        pass
    return None


def read_record(build):
    """The peak of each output of the build that still exists, by its latest compile
    that ran: {output: (peak_mb, cpu_s)}."""
    latest = {}
    with open(os.path.join(build, 'compile-peaks.log'), encoding='utf-8', errors='replace') as handle:
        for line in handle:
            parts = line.rstrip('\n').split('\t')
            if len(parts) != 3:
                continue
            try:
                peak, cpu = int(parts[0]), float(parts[1])
            except ValueError:
                continue
            out = parts[2]
            before = latest.get(out)
            if before and cpu < CACHE_HIT_CPU_S and before[1] >= CACHE_HIT_CPU_S:
                continue
            latest[out] = (peak, cpu)
    return {out: v for out, v in latest.items() if os.path.exists(os.path.join(build, out))}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build')
    parser.add_argument('--figure', type=int, help='MB a compile job is given (default: the build\'s QIRVANE_COMPILE_MB)')
    args = parser.parse_args(argv)
    figure = args.figure or int(cache_value(args.build, 'QIRVANE_COMPILE_MB') or 0)
    if not figure:
        print('compile peaks: %s has no QIRVANE_COMPILE_MB' % args.build, file=sys.stderr)
        return 1
    if not os.path.exists(os.path.join(args.build, 'compile-peaks.log')):
        print('compile peaks: %s recorded none (QIRVANE_COMPILE_PEAKS is off, or nothing was built)' % args.build)
        return 0
    record = read_record(args.build)
    compiles = sorted(((peak, out) for out, (peak, _) in record.items() if out.endswith(COMPILED)), reverse=True)
    links = sorted(((peak, out) for out, (peak, _) in record.items() if not out.endswith(COMPILED)), reverse=True)
    if not compiles:
        print('compile peaks: %s recorded no compile' % args.build)
        return 0
    top = compiles[0][0]
    print('compile peaks: %d compiles, largest %s; figure %d MB a compile (%d %% of it used)'
          % (len(compiles), ', '.join('%d MB %s' % c for c in compiles[:3]), figure, 100 * top // figure))
    if links:
        print('compile peaks: %d links, largest %s' % (len(links), ', '.join('%d MB %s' % c for c in links[:2])))
    over = [c for c in compiles + links if c[0] > figure]
    for peak, out in over:
        print('compile peaks: %s held %d MB, over the %d MB this preset gives a compile job: raise the preset\'s '
              'QIRVANE_COMPILE_MB (CMakePresets.json, with docs/ci.md) or make the batch lighter' % (out, peak, figure),
              file=sys.stderr)
    return 1 if over else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
