#!/usr/bin/env python3
"""Helper of scripts/include-check.sh, reading a build folder's compile_commands.json.

  include_check.py needs <compile_commands.json> <source root> [file...]
      the build steps those files read: precompiled headers, and the moc steps
      (<target>_autogen) of files that include moc output by hand
  include_check.py commands <compile_commands.json> <source root> [file...]
      one line per source file and header of the tree (or per file given):
      <file><TAB><command compiling it, syntax only>

A header is compiled alone as a one-line file that only includes it (written under
header-check/ in the build folder), with the flags of the source file beside it: its own
.cpp where there is one, else another file of its folder or of the nearest folder above.
"""
import json
import os
import re
import shlex
import subprocess
import sys


def arguments(entry):
    return shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])


def needs(entries, build):
    steps = set()
    for e in entries:
        args = arguments(e)
        for i, a in enumerate(args[:-1]):
            if a == "-include" and args[i + 1].endswith("cmake_pch.hxx"):
                steps.add(os.path.relpath(args[i + 1] + ".gch", build))
        try:
            with open(os.path.join(e["directory"], e["file"]), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        if re.search(r'#include\s+"(moc_[^"]*\.cpp|[^"]*\.moc)"', text):
            m = re.search(r"/([^/ ]+)_autogen/include", " ".join(args))
            if m:
                steps.add(m.group(1) + "_autogen")
    return sorted(steps)


def selected(entries, root, only):
    seen = set()
    for e in entries:
        f = os.path.abspath(os.path.join(e["directory"], e["file"]))
        rel = os.path.relpath(f, root)
        # Our own sources only: not moc output or other generated code, each file once.
        if rel.startswith(("build" + os.sep, "..")) or not rel.endswith(".cpp") or f in seen:
            continue
        if only and f not in only:
            continue
        seen.add(f)
        yield rel, e


def tracked_headers(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "src/*.h", "tests/*.h", "bench/*.h", "fuzz/*.h", "tools/*.h"],
                         check=True, capture_output=True, text=True).stdout
    return out.split()


def headers(entries, root, build, names):
    """Each header with the entry whose flags compile it and its one-line file."""
    by_dir = {}
    for rel, e in selected(entries, root, set()):
        by_dir.setdefault(os.path.dirname(rel), {})[os.path.splitext(os.path.basename(rel))[0]] = e
    for rel in names:
        folder, stem = os.path.dirname(rel), os.path.splitext(os.path.basename(rel))[0]
        entry, d = by_dir.get(folder, {}).get(stem), folder
        while entry is None and d:
            if by_dir.get(d):
                entry = by_dir[d][sorted(by_dir[d])[0]]
            d = os.path.dirname(d)
        if entry is None:
            continue
        unit = os.path.join(build, "header-check", rel + ".cpp")
        os.makedirs(os.path.dirname(unit), exist_ok=True)
        text = '#include "%s"\n' % os.path.join(root, rel)
        try:
            with open(unit, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            with open(unit, "w", encoding="utf-8") as f:
                f.write(text)
        yield rel, dict(entry, unit=unit)


def commands(picked):
    for rel, e in picked:
        args, out, skip = arguments(e), [], False
        if "unit" in e:
            source = os.path.abspath(os.path.join(e["directory"], e["file"]))
            args = [e["unit"] if os.path.abspath(os.path.join(e["directory"], a)) == source else a for a in args]
        if os.path.basename(args[0]) == "ccache":
            args = args[1:]
        for a in args:
            if skip:
                skip = False
            elif a == "-o":
                skip = True
            elif a == "-c":
                out.append("-fsyntax-only")
            elif a in ("-MD", "-MMD"):
                pass
            elif a in ("-MT", "-MF"):
                skip = True
            else:
                out.append(a)
        yield rel, "cd " + shlex.quote(e["directory"]) + " && " + " ".join(shlex.quote(a) for a in out)


def main():
    mode, path, root = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    with open(path) as f:
        entries = json.load(f)
    build = os.path.dirname(os.path.abspath(path))
    given = sys.argv[4:]
    sources = {os.path.abspath(p) for p in given if not p.endswith(".h")}
    names = [os.path.relpath(os.path.abspath(p), root) for p in given if p.endswith(".h")]
    if not given:
        names = tracked_headers(root)
    picked = list(selected(entries, root, sources)) if sources or not given else []
    picked += list(headers(entries, root, build, sorted(set(names))))
    if mode == "needs":
        print(" ".join(needs([e for _, e in picked], build)))
    else:
        for rel, cmd in commands(picked):
            print(rel + "\t" + cmd)


if __name__ == "__main__":
    main()
