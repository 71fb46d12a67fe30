#!/usr/bin/env python3
"""Runs one compile (or link) and records its peak memory.

Ninja starts every compile of the tree through this launcher (CMakeLists.txt), so the
build's own folder keeps, for each object, the resident peak of the largest process
the compile ran (the compiler proper under ccache and the driver) and its processor
time. scripts/compile-peaks.py reads the record and fails when a compile outgrew the
memory its preset gives each compile job.

Usage: compile-peak.py LOG COMMAND...   (appends "peak_mb<TAB>cpu_s<TAB>output" to LOG)
"""
import os
import resource
import subprocess
import sys


def output_of(cmd):
    for i, arg in enumerate(cmd):
        if arg == "-o" and i + 1 < len(cmd):
            return cmd[i + 1]
    return cmd[-1] if cmd else "?"


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: compile-peak.py LOG COMMAND...\n")
        return 2
    log, cmd = sys.argv[1], sys.argv[2:]
    rc = subprocess.call(cmd)
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    line = "%d\t%.1f\t%s\n" % (usage.ru_maxrss // 1024, usage.ru_utime + usage.ru_stime, output_of(cmd))
    try:
        # One short write on a file opened for appending: lines of parallel compiles
        # do not interleave.
        fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
        try:
            os.write(fd, line.encode())
        finally:
            os.close(fd)
    except OSError:
        pass  # the record is a check's input, never a reason to fail a compile
    return rc if rc >= 0 else 128 - rc


if __name__ == "__main__":
    sys.exit(main())
