#!/usr/bin/env bash
# Include check: each source file compiles on its own, outside the unity batches the
# other presets build (a batch hides a header that a file forgot to include when an
# earlier file of the batch included it).
#   scripts/include-check.sh            the files a change touches (what CI runs): the
#                                       .cpp files changed since the base, and those that
#                                       include a changed header
#   scripts/include-check.sh --all      every file of the tree
#   scripts/include-check.sh a.cpp ...  these files
# The base: QIRVANE_INCLUDE_BASE, else where the branch left main, else (on main
# itself) the commit before the last one, so a merge checks what it brought.
# Each file is compiled once with its own target's flags and precompiled header (the
# "includes" preset: no unity batches, no sanitizers, no optimisation), syntax only, in
# parallel. The messages of a file that fails are in build/includes/include-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/includes
files=()
if [ "${1:-}" = "--all" ]; then
  files=()
elif [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --git-dir >/dev/null 2>&1; then
  base="${QIRVANE_INCLUDE_BASE:-}"
  if [ -z "$base" ]; then
    for main in origin/main main; do
      if base=$(git merge-base HEAD "$main" 2>/dev/null); then break; fi
    done
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then base=$(git rev-parse HEAD~1 2>/dev/null || true); fi
  fi
  if [ -n "$base" ]; then
    mapfile -t changed < <(git diff --name-only --diff-filter=AMR "$base" -- src tests bench fuzz tools)
    for f in "${changed[@]}"; do
      case "$f" in
        *.cpp) files+=("$f") ;;
        *.h) mapfile -t -O "${#files[@]}" files < <(grep -rlE --include='*.cpp' "#include [\"<]([^\">]*/)?$(basename "$f")[\">]" src tests bench fuzz tools || true) ;;
      esac
    done
    # A change to a widely included header would name most of the tree: past a bound
    # (the time a 2-core CI can give), check the changed .cpp files themselves.
    mapfile -t files < <(printf "%s\n" ${files[@]+"${files[@]}"} | sed "/^$/d" | sort -u)
    if [ "${#files[@]}" -gt "${QIRVANE_INCLUDE_MAX:-150}" ]; then
      echo "include check: ${#files[@]} files touched, checking the changed .cpp files only"
      mapfile -t files < <(printf '%s\n' "${changed[@]}" | grep -E '\.cpp$' | head -n "${QIRVANE_INCLUDE_MAX:-150}" || true)
    fi
    echo "include check: the files touched since $(git rev-parse --short "$base")"
    if [ ${#files[@]} -eq 0 ]; then echo "include check: no source file touched"; exit 0; fi
  fi
fi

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
echo "include check: $(wc -l <"$list") files compiled one at a time in $(( $(date +%s) - start )) s"
if [ "$failed" = 1 ]; then
  for f in "$logs"/*.log; do echo "== $f"; grep -m 10 -E "error|required from" "$f"; done >&2
  exit 1
fi
