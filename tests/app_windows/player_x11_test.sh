#!/usr/bin/env bash
# The player window under Xvfb on a small media folder: an xdotool click on Play plays the first track
# (the window then looks as the kept image, within a tolerance for the running time), and a click on the
# close button ends the program.
# Usage: player_x11_test.sh <program> <work folder> <kept image>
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
# Play: the button's centre (client 127+39, 97+15 below the 20-pixel title bar).
xdotool mousemove $((x + 166)) $((y + 132)) click 1
read -r -t 30 line <&3 || { echo "no track played"; cat "$work/stderr.txt"; exit 1; }
[ "$line" = "playing" ] || { echo "unexpected: $line"; exit 1; }
# The pointer off the controls, so that no hover look shows.
xdotool mousemove $((x + 300)) $((y + 150))
sleep 0.3
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/screen.png"
# The time display and the position slider's thumb move while playing: a few hundred pixels may differ.
differing=$(compare -metric AE -fuzz 10% "$kept" "$work/screen.png" null: 2>&1 || true)
if [ "${ORVELLA_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/screen.png" "$kept"
  differing=0
fi
# Close: the frame button at (574, 2), 18 x 16.
xdotool mousemove $((x + 582)) $((y + 9)) click 1
read -r -t 30 line <&3 || { echo "the close button did not end the program"; cat "$work/stderr.txt"; exit 1; }
[ "$line" = "closed" ] || { echo "unexpected: $line"; exit 1; }
code=0
wait "$pid" || code=$?
trap - EXIT
if [ "$code" != 0 ]; then
  echo "the program ended with $code"; cat "$work/stderr.txt"; exit 1
fi
if ! [[ "$differing" =~ ^[0-9]+$ ]] || [ "$differing" -gt 400 ]; then
  echo "the screenshot differs from $kept in $differing pixels (see $work)"
  exit 1
fi
echo "Play played, the window looked as kept, and the close button ended the program"
