#!/usr/bin/env bash
# The playlist window under Xvfb: xdotool drags the first track of the all-tracks list onto the playlist
# Road; the window then looks as the kept image (within a tolerance), the close button closes it, and
# Road's file, read again, holds the track.
# Usage: playlist_x11_test.sh <program> <work folder> <kept image>
set -euo pipefail
program=$1
work=$2
kept=$3
source "$(dirname "$0")/../support/under_xvfb.sh"
run_under_xvfb xdotool import compare -- "$@"
rm -rf "$work"
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export ORVELLA_RUNTIME_DIR=$work/run HOME=$work/home XDG_DATA_HOME=$work/home ORVELLA_WAVE=simulated
mkfifo "$work/lines"
"$program" "$work" > "$work/lines" 2> "$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT
exec 3< "$work/lines"
read -r -t 30 x y width height <&3 || { echo "the playlist window did not show"; cat "$work/stderr.txt"; exit 1; }
read -r -t 30 fromx fromy tox toy <&3 || { echo "no rows"; cat "$work/stderr.txt"; exit 1; }
# Press on the track, move past the drag distance in steps, release over Road.
xdotool mousemove "$fromx" "$fromy" mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove $((fromx + (tox - fromx) * step / 6)) $((fromy + (toy - fromy) * step / 6))
  sleep 0.05
done
xdotool mouseup 1
read -r -t 30 line <&3 || { echo "nothing was dropped"; cat "$work/stderr.txt"; exit 1; }
[ "$line" = "dropped" ] || { echo "unexpected: $line"; exit 1; }
# The pointer off the rows and buttons.
xdotool mousemove $((x + 300)) $((y + 12))
sleep 0.3
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/screen.png"
differing=$(compare -metric AE -fuzz 10% "$kept" "$work/screen.png" null: 2>&1 || true)
if [ "${ORVELLA_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/screen.png" "$kept"
  differing=0
fi
# The close button (515, 216 below the 24-pixel title bar), 76 x 27.
xdotool mousemove $((x + 553)) $((y + 253)) click 1
read -r -t 30 line <&3 || { echo "the close button did not close the window"; cat "$work/stderr.txt"; exit 1; }
[ "$line" = "file holds 1" ] || { echo "unexpected: $line"; exit 1; }
code=0
wait "$pid" || code=$?
trap - EXIT
if [ "$code" != 0 ]; then
  echo "the program ended with $code"; cat "$work/stderr.txt"; exit 1
fi
if ! [[ "$differing" =~ ^[0-9]+$ ]] || [ "$differing" -gt 200 ]; then
  echo "the screenshot differs from $kept in $differing pixels (see $work)"
  exit 1
fi
echo "the drag added the track to Road, the window looked as kept, and Road's file holds the track"
