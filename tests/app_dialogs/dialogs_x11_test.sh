#!/usr/bin/env bash
# The confirmation and playlist-name dialogs under Xvfb: an xdotool click on "yes to all" answers 242;
# a name typed into the name box fills the reading box as well, and OK stores both. Each dialog's
# screenshot matches the kept one within a tolerance for the font's rendering.
# Usage: dialogs_x11_test.sh <program> <work folder> <kept confirmation image> <kept name image>
set -euo pipefail
program=$1
work=$2
kept_confirm=$3
kept_name=$4
source "$(dirname "$0")/../support/under_xvfb.sh"
run_under_xvfb xdotool import compare -- "$@"
rm -rf "$work"
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export ORVELLA_RUNTIME_DIR=$work/run HOME=$work/home XDG_DATA_HOME=$work/home
mkfifo "$work/lines"
"$program" > "$work/lines" 2> "$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT
exec 3< "$work/lines"
differs() {  # kept, actual: the count of differing pixels
  compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true
}
# Template positions are dialog units; the dialogs are 254 x 82 and 262 x 70 of them.
read -r -t 30 word x y w h <&3 || { echo "the question did not show"; cat "$work/stderr.txt"; exit 1; }
[ "$word" = confirm ] || { echo "unexpected: $word"; exit 1; }
sleep 0.3
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/confirm.png"
# "すべて(&A)", button 1001 at (83, 61), 50 x 14.
xdotool mousemove $((x + (83 + 25) * w / 254)) $((y + (61 + 7) * h / 82)) click 1
read -r -t 30 word answer <&3 || { echo "the click did not end the question"; exit 1; }
[ "$word $answer" = "answer 242" ] || { echo "the click gave $word $answer"; exit 1; }

read -r -t 30 word x y w h <&3 || { echo "the name dialog did not show"; cat "$work/stderr.txt"; exit 1; }
[ "$word" = name ] || { echo "unexpected: $word"; exit 1; }
# The name box (92, 7), 163 x 13.
xdotool mousemove $((x + (92 + 80) * w / 262)) $((y + (7 + 6) * h / 70)) click 1
sleep 0.2
xdotool type --delay 20 "Road"
xdotool mousemove $((x + 5)) $((y + h - 5))
sleep 0.3
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/name.png"
# OK (148, 48), 50 x 14.
xdotool mousemove $((x + (148 + 25) * w / 262)) $((y + (48 + 7) * h / 70)) click 1
read -r -t 30 word name reading <&3 || { echo "OK did not end the name dialog"; exit 1; }
[ "$word" = stored ] && [ -n "$name" ] && [ "$reading" = Road ] || { echo "the dialog ended with: $word $name $reading"; exit 1; }
code=0
wait "$pid" || code=$?
trap - EXIT
[ "$code" = 0 ] || { echo "the program ended with $code"; cat "$work/stderr.txt"; exit 1; }
if [ "${ORVELLA_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/confirm.png" "$kept_confirm"
  cp "$work/name.png" "$kept_name"
fi
for pair in "$kept_confirm $work/confirm.png" "$kept_name $work/name.png"; do
  set -- $pair
  n=$(differs "$1" "$2")
  if ! [[ "$n" =~ ^[0-9]+$ ]] || [ "$n" -gt 50 ]; then
    echo "$2 differs from $1 in $n pixels"; exit 1
  fi
done
echo "yes to all answered 242, the typed name and its reading were stored, and both dialogs looked as kept"
