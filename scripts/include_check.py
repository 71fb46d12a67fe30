#!/usr/bin/env python3
"""Helper of scripts/include-check.sh, reading a build folder's compile_commands.json.

  include_check.py needs <compile_commands.json> <source root> [file...]
      the build steps those files read: precompiled headers, and the moc steps
      (<target>_autogen) of files that include moc output by hand
  include_check.py commands <compile_commands.json> <source root> [file...]
      one line per source file of the tree (or per file given):
      <file><TAB><command compiling it, syntax only>
"""
import json
import os
import re
import shlex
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


def commands(picked):
    for rel, e in picked:
        args, out, skip = arguments(e), [], False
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
    picked = list(selected(entries, root, {os.path.abspath(p) for p in sys.argv[4:]}))
    if mode == "needs":
        print(" ".join(needs([e for _, e in picked], os.path.dirname(os.path.abspath(path)))))
    else:
        for rel, cmd in commands(picked):
            print(rel + "\t" + cmd)


if __name__ == "__main__":
    main()
