#!/usr/bin/env bash
# The settings dialog under Xvfb: xdotool presses the player's Option button, types 7 into the slide
# interval and clicks OK. The dialog looks as the kept image (within a tolerance for the caret), and the
# profile then holds the interval.
# Usage: settings_x11_test.sh <program> <work folder> <kept image>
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
read -r -t 30 x y width height <&3 || { echo "the player did not show"; cat "$work/stderr.txt"; exit 1; }
# Option: the button's centre (client 443+36, 97+15 below the 20-pixel title bar).
xdotool mousemove $((x + 479)) $((y + 132)) click 1
read -r -t 30 word dx dy dwidth dheight <&3 || { echo "the settings did not show"; cat "$work/stderr.txt"; exit 1; }
[ "$word" = dialog ] || { echo "unexpected: $word"; exit 1; }
# The interval edit (client 165, 311, 102 x 24): a click at its right end, then the old digit replaced.
xdotool mousemove $((dx + 245)) $((dy + 20 + 323)) click 1
xdotool key BackSpace type 7
read -r -t 30 line <&3 || { echo "the interval was not typed"; cat "$work/stderr.txt"; exit 1; }
[ "$line" = typed ] || { echo "unexpected: $line"; exit 1; }
# The pointer off the controls, so that no hover look shows.
xdotool mousemove $((dx + 20)) $((dy + 470))
import -window root -crop "${dwidth}x${dheight}+${dx}+${dy}" +repage "$work/screen.png"
# The caret may blink: a few pixels may differ.
differing=$(compare -metric AE -fuzz 10% "$kept" "$work/screen.png" null: 2>&1 || true)
if [ "${ORVELLA_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/screen.png" "$kept"
  differing=0
fi
# OK: client 246, 423, 76 x 27.
xdotool mousemove $((dx + 284)) $((dy + 20 + 436)) click 1
read -r -t 30 word saved <&3 || { echo "the dialog did not end"; cat "$work/stderr.txt"; exit 1; }
[ "$word $saved" = "saved 7" ] || { echo "unexpected: $word $saved"; exit 1; }
# Close the player: its frame button at (574, 2), 18 x 16.
xdotool mousemove $((x + 582)) $((y + 9)) click 1
read -r -t 30 line <&3 || { echo "the close button did not end the program"; cat "$work/stderr.txt"; exit 1; }
[ "$line" = closed ] || { echo "unexpected: $line"; exit 1; }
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
echo "Option opened the settings, the typed interval was saved by OK, and the dialog looked as kept"
