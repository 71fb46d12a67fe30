#!/usr/bin/env python3
"""Helper of scripts/include-check.sh, reading a build folder's compile_commands.json.

  include_check.py moc <compile_commands.json>
      the moc steps (<target>_autogen) that files including moc output by hand need
  include_check.py commands <compile_commands.json> <source root> [file...]
      one line per source file of the tree: <file><TAB><command compiling it, syntax only>
"""
import json
import os
import re
import shlex
import sys


def arguments(entry):
    return shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])


def moc_steps(entries):
    steps = set()
    for e in entries:
        try:
            with open(os.path.join(e["directory"], e["file"]), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        if re.search(r'#include\s+"(moc_[^"]*\.cpp|[^"]*\.moc)"', text):
            m = re.search(r"/([^/ ]+)_autogen/include", " ".join(arguments(e)))
            if m:
                steps.add(m.group(1) + "_autogen")
    return sorted(steps)


def commands(entries, root, only):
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
    mode, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        entries = json.load(f)
    if mode == "moc":
        print(" ".join(moc_steps(entries)))
    else:
        root = os.path.abspath(sys.argv[3])
        only = {os.path.abspath(p) for p in sys.argv[4:]}
        for rel, cmd in commands(entries, root, only):
            print(rel + "\t" + cmd)


if __name__ == "__main__":
    main()
