#!/usr/bin/env python3
"""Where a build's time went, from its .ninja_log: seconds per target (compile steps
summed, link separately), the largest first.

  python3 scripts/ninja-times.py build/ci            every target
  python3 scripts/ninja-times.py build/ci 15         the 15 largest
"""
import collections
import os
import re
import sys


def target_of(output):
    # <dir>/CMakeFiles/<target>.dir/<object> for compile steps, <target>_autogen/ for moc;
    # else the output's name (a library or executable: its link).
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if m:
        return m.group(1), "compile"
    m = re.search(r"([^/]+)_autogen/", output)
    if m:
        return m.group(1), "other"
    if re.search(r"generated/", output):
        return "generated code", "other"
    return os.path.basename(output), "link" if re.search(r"(\.so|\.a|/[^./]+)$", output) else "other"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/ci"
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    last = {}
    with open(os.path.join(build, ".ninja_log")) as f:
        for line in f:
            if line.startswith("#"):
                continue
            start, end, _, output, command = line.rstrip("\n").split("\t")
            # One line per output: a step with several outputs counts once; a later run of
            # a step replaces the earlier.
            last[command] = (output, int(start), int(end))
    times = collections.defaultdict(lambda: collections.Counter())
    wall = max(e for _, _, e in last.values()) - min(s for _, s, _ in last.values()) if last else 0
    for output, start, end in last.values():
        target, kind = target_of(output)
        times[target][kind] += (end - start) / 1000.0
        times[target]["steps"] += 1
    rows = sorted(times.items(), key=lambda kv: -(kv[1]["compile"] + kv[1]["link"] + kv[1]["other"]))
    if top:
        rows = rows[:top]
    total = sum(c["compile"] + c["link"] + c["other"] for c in times.values())
    print(f"{'target':40} {'steps':>5} {'compile s':>10} {'link s':>8} {'moc etc s':>9}")
    for target, c in rows:
        print(f"{target:40} {c['steps']:5d} {c['compile']:10.1f} {c['link']:8.1f} {c['other']:9.1f}")
    print(f"{len(last)} steps, {total:.0f} s of work, {wall / 1000.0:.0f} s from the first start to the last end")


if __name__ == "__main__":
    main()
