#!/usr/bin/env bash
# Include check: each source file and each header compiles on its own, outside the unity
# batches the other presets build (a batch hides a header that a file forgot to include
# when an earlier file of the batch included it; a header read only after its own .cpp's
# other includes hides a type it uses but only declares).
#   scripts/include-check.sh            what a change brings (what CI runs): the .cpp
#                                       files changed since the base and those that include
#                                       a changed header; each changed header alone, and
#                                       each header that includes one
#   scripts/include-check.sh --all      every .cpp file and every header of the tree
#   scripts/include-check.sh a.cpp b.h  these files
# The base: QIRVANE_INCLUDE_BASE, else where the branch left main, else (on main itself,
# as in CI's fresh clone) the newest tag `checked/*` (the last commit whose CI passed:
# tag it `checked/<date>` when its run is green), else the newest commit made over 12
# hours before the last one (QIRVANE_INCLUDE_SINCE hours), so the check covers every
# commit of a submission, not only its last one; a history younger than that is checked
# whole. Past QIRVANE_INCLUDE_MAX files (the time a 2-core CI can give) it checks the
# changed headers alone first, then the changed .cpp files, then the files that include
# a changed header, up to that bound.
# Each file is compiled once with its own target's flags and precompiled header (the
# "includes" preset: no unity batches, no sanitizers, no optimisation), syntax only, in
# parallel; a header alone is a one-line file that includes it, compiled with the flags
# of the .cpp beside it. The messages of a file that fails are in
# build/includes/include-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/includes
max="${QIRVANE_INCLUDE_MAX:-100}"
files=()
all=0
if [ "${1:-}" = "--all" ]; then
  all=1
elif [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --git-dir >/dev/null 2>&1; then
  base="${QIRVANE_INCLUDE_BASE:-}"
  if [ -z "$base" ]; then
    for main in origin/main main; do
      if base=$(git merge-base HEAD "$main" 2>/dev/null); then break; fi
    done
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
      base=$(git describe --tags --abbrev=0 --match 'checked/*' HEAD 2>/dev/null || true)
      [ -z "$base" ] || base=$(git rev-parse "$base^{commit}")
    fi
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
      since=$(( $(git log -1 --format=%ct HEAD) - ${QIRVANE_INCLUDE_SINCE:-12} * 3600 ))
      base=$(git rev-list --first-parent --max-count=1 --before="$since" HEAD 2>/dev/null || true)
      [ -n "$base" ] || all=1
    fi
  fi
  if [ "$all" = 0 ]; then
    mapfile -t changed < <(git diff --name-only --diff-filter=AMR "$base" -- src tests bench fuzz tools | grep -E '\.(cpp|h)$' || true)
    includers=()
    for f in ${changed[@]+"${changed[@]}"}; do
      case "$f" in
        *.h)
          mapfile -t -O "${#includers[@]}" includers < <(grep -rlE --include='*.cpp' --include='*.h' \
            "#include [\"<]([^\">]*/)?$(basename "$f")[\">]" src tests bench fuzz tools || true) ;;
      esac
    done
    # In order: changed headers, changed sources, then what includes a changed header;
    # each file once, at most $max of them.
    # (awk, not grep: a grep that matches nothing fails the list under pipefail, and a
    # change without a header would check nothing.)
    mapfile -t files < <({ printf '%s\n' ${changed[@]+"${changed[@]}"} | awk '/\.h$/' | sort
                           printf '%s\n' ${changed[@]+"${changed[@]}"} | awk '/\.cpp$/' | sort
                           printf '%s\n' ${includers[@]+"${includers[@]}"} | sort; } | sed '/^$/d' | awk '!seen[$0]++')
    if [ "${#files[@]}" -gt "$max" ]; then
      echo "include check: ${#files[@]} files touched, checking the first $max (changed headers, then changed sources)"
      files=("${files[@]:0:$max}")
    fi
    echo "include check: the files touched since $(git rev-parse --short "$base")"
    if [ ${#files[@]} -eq 0 ]; then echo "include check: no source file touched"; exit 0; fi
  fi
fi
# QIRVANE_INCLUDE_LIST=1: name the files that would be checked, compile nothing.
if [ "${QIRVANE_INCLUDE_LIST:-}" = "1" ] && [ "$all" = 0 ]; then printf '%s\n' ${files[@]+"${files[@]}"}; exit 0; fi

cmake --preset includes >/dev/null
# What those files read besides the tree: the generated table layer and text fields,
# their targets' precompiled headers, and moc output for a file that includes it by
# hand (only that target's moc step: a moc step waits for every library its target links).
needs=$(python3 scripts/include_check.py needs "$build/compile_commands.json" "$PWD" ${files[@]+"${files[@]}"})
# shellcheck disable=SC2086
ninja -C "$build" -j "$(nproc)" qirvane_schema qirvane_text_fields $needs >/dev/null

list="$build/include-check.cmds"
python3 scripts/include_check.py commands "$build/compile_commands.json" "$PWD" ${files[@]+"${files[@]}"} >"$list"
logs="$build/include-check"
rm -rf "$logs" && mkdir -p "$logs"
export logs
start=$(date +%s)
failed=0
tr '\n' '\0' <"$list" | xargs -0 -P "$(nproc)" -n 1 bash -c '
  file="${0%%	*}"; cmd="${0#*	}"
  if ! out=$(eval "$cmd" 2>&1); then
    printf "%s\n" "$out" >"$logs/$(echo "$file" | tr / _).log"
    echo "include check: $file does not compile on its own" >&2
    exit 1
  fi' || failed=1
echo "include check: $(grep -c '\.cpp	' "$list" || true) source files and $(grep -c '\.h	' "$list" || true) headers compiled one at a time in $(( $(date +%s) - start )) s"
if [ "$failed" = 1 ]; then
  for f in "$logs"/*.log; do echo "== $f"; grep -m 10 -E "error|required from" "$f"; done >&2
  exit 1
fi
