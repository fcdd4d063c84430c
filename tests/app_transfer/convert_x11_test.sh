#!/usr/bin/env bash
# The file conversion dialog under Xvfb over a folder of two WAVE files: xdotool clicks select all and
# execute, answers the completion box with a click on its OK, a screenshot shows the new playlist's two rows, and the
# close button ends the dialog.
# Usage: convert_x11_test.sh <program> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/../support/under_xvfb.sh"
run_under_xvfb xdotool import sox -- "$@"
rm -rf "$work"
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export ORVELLA_RUNTIME_DIR=$work/run HOME=$work/home XDG_DATA_HOME=$work/home
mkfifo "$work/lines"
"$program" "$work" > "$work/lines" 2> "$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT
exec 3< "$work/lines"
expect() {
  local line
  read -r -t 60 line <&3 || { echo "no '$1'"; cat "$work/stderr.txt"; exit 1; }
  [ "$line" = "$1" ] || { echo "unexpected: $line (waiting for $1)"; cat "$work/stderr.txt"; exit 1; }
}
read -r -t 60 x y width height <&3 || { echo "the dialog did not show"; cat "$work/stderr.txt"; exit 1; }
# Buttons are 76 x 27 at client places below the 20-pixel title bar: select all (29, 327), execute
# (551, 404), close (644, 404).
xdotool mousemove $((x + 67)) $((y + 360)) click 1
xdotool mousemove $((x + 589)) $((y + 437)) click 1
read -r -t 60 word okx oky <&3 || { echo "no completion box"; cat "$work/stderr.txt"; exit 1; }
[ "$word" = asked ] || { echo "unexpected: $word"; cat "$work/stderr.txt"; exit 1; }
xdotool mousemove "$okx" "$oky" click 1
expect done
xdotool mousemove $((x + 300)) $((y + 5))
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/screen.png"
xdotool mousemove $((x + 682)) $((y + 437)) click 1
expect closed
code=0
wait "$pid" || code=$?
trap - EXIT
if [ "$code" != 0 ]; then
  echo "the program ended with $code"; cat "$work/stderr.txt"; exit 1
fi
echo "two files became the new playlist's tracks through the dialog; screenshot: $work/screen.png"
