#!/usr/bin/env bash
# Re-vendors the icons listed in vendor/material-icons/icons.txt from the npm package
# @material-design-icons/svg and rewrites the resource file that compiles them in.
# Needs npm and network access; run it after editing the list, then commit the result.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
LIST="$ROOT/vendor/material-icons/icons.txt"
DEST="$ROOT/vendor/material-icons"
QRC="$ROOT/src/app/core/theme/icons.qrc"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
(cd "$WORK" && npm install --silent --no-audit --no-fund @material-design-icons/svg >/dev/null)
PKG="$WORK/node_modules/@material-design-icons/svg"

for style in filled outlined round; do rm -rf "${DEST:?}/$style"; done
cp "$PKG/LICENSE" "$DEST/LICENSE"

{
  echo '<RCC>'
  echo '  <qresource prefix="/icons">'
  grep -v '^\s*#' "$LIST" | grep -v '^\s*$' | while read -r ref; do
    style="${ref%%/*}"
    name="${ref#*/}"
    src="$PKG/$style/$name.svg"
    if [ ! -f "$src" ]; then
      echo "vendor-icons: no icon $ref in the package" >&2
      exit 1
    fi
    mkdir -p "$DEST/$style"
    cp "$src" "$DEST/$style/$name.svg"
    echo "    <file alias=\"$style/$name.svg\">../../../../vendor/material-icons/$style/$name.svg</file>"
  done
  echo '  </qresource>'
  echo '</RCC>'
} > "$QRC.tmp"
mv "$QRC.tmp" "$QRC"
echo "vendor-icons: $(grep -c '<file' "$QRC") icons"
