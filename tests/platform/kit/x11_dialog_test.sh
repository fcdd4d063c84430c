#!/usr/bin/env bash
# A dialog program under Xvfb: its X window shows exactly its surface (and, when a golden image is given,
# exactly that image), and an xdotool click on OK ends it with OK.
# Usage: x11_dialog_test.sh <program> <work folder> [golden.png]
set -euo pipefail
program=$1
work=$2
golden=${3:-}
source "$(dirname "$0")/../../support/under_xvfb.sh"
run_under_xvfb xdotool import compare -- "$@"
rm -rf "$work"
mkdir -p "$work"
mkfifo "$work/ready"
"$program" "$work/surface.png" > "$work/ready" &
pid=$!
read -r x y width height okX okY < "$work/ready"
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/screen.png"
differing=$(compare -metric AE "$work/surface.png" "$work/screen.png" null: 2>&1 || true)
fromGolden=0
if [ -n "$golden" ]; then
  fromGolden=$(compare -metric AE "$golden" "$work/screen.png" null: 2>&1 || true)
fi
xdotool mousemove "$okX" "$okY" click 1
wait "$pid"
if [ "$differing" != "0" ]; then
  echo "the screenshot differs from the dialog's surface in $differing pixels (see $work)"
  exit 1
fi
if [ "$fromGolden" != "0" ]; then
  echo "the screenshot differs from $golden in $fromGolden pixels (see $work)"
  exit 1
fi
echo "the dialog showed as drawn and OK ended it"
