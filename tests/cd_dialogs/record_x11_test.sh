#!/usr/bin/env bash
# The recording dialog under Xvfb over a simulated three-track disc: xdotool checks the first two rows and
# clicks execute, answers the completion box with Enter, a screenshot shows the rows, and the close button
# ends the dialog with two new content files.
# Usage: record_x11_test.sh <program> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/../support/under_xvfb.sh"
run_under_xvfb xdotool import -- "$@"
rm -rf "$work"
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export ORVELLA_RUNTIME_DIR=$work/run HOME=$work/home XDG_DATA_HOME=$work/home
export ORVELLA_CARD_LOCK=$work/card.lock ORVELLA_BROKER_SOCKET=$work/broker.sock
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
read -r -t 60 x1 y1 x2 y2 <&3 || { echo "no rows"; cat "$work/stderr.txt"; exit 1; }
xdotool mousemove "$x1" "$y1" click 1
xdotool mousemove "$x2" "$y2" click 1
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/checked.png"
# Buttons are 76 x 27 at client places below the 20-pixel title bar: execute (411, 474), close (504, 474).
xdotool mousemove $((x + 449)) $((y + 507)) click 1
expect asked
xdotool key Return
expect done
xdotool mousemove $((x + 300)) $((y + 5))
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/screen.png"
xdotool mousemove $((x + 542)) $((y + 507)) click 1
expect closed
code=0
wait "$pid" || code=$?
trap - EXIT
if [ "$code" != 0 ]; then
  echo "the program ended with $code"; cat "$work/stderr.txt"; exit 1
fi
echo "two checked tracks were recorded through the dialog; screenshots: $work/checked.png $work/screen.png"
