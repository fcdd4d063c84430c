#!/usr/bin/env bash
# The settings dialog under Xvfb: xdotool presses the player's Option button, types 7 into the slide
# interval and clicks OK. The dialog looks as the kept image (within a tolerance for the caret), and the
# profile then holds the interval.
# Usage: settings_x11_test.sh <program> <work folder> <kept image>
set -euo pipefail
program=$1
kept=$3
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import compare -- "$@"
work_folder "$2"
export ORVELLA_WAVE=simulated
start_program "$program" "$work"
read_line "the player did not show" x y width height
# Option: the button's centre (client 443+36, 97+15 below the 20-pixel title bar).
xdotool mousemove $((x + 479)) $((y + 132)) click 1
read_line "the settings did not show" word dx dy dwidth dheight
[ "$word" = dialog ] || fail "unexpected: $word"
# The interval edit (client 165, 311, 102 x 24): a click at its right end, then the old digit replaced.
xdotool mousemove $((dx + 245)) $((dy + 20 + 323)) click 1
xdotool key BackSpace type 7
expect typed
# The pointer off the controls, so that no hover look shows.
xdotool mousemove $((dx + 20)) $((dy + 470))
screenshot "$work/screen.png" "$dwidth" "$dheight" "$dx" "$dy"
# The caret may blink: a few pixels may differ.
differing=$(kept_difference "$kept" "$work/screen.png" 10%)
# OK: client 246, 423, 76 x 27.
xdotool mousemove $((dx + 284)) $((dy + 20 + 436)) click 1
expect "saved 7"
# Close the player: its frame button at (574, 2), 18 x 16.
xdotool mousemove $((x + 582)) $((y + 9)) click 1
expect closed
finish_program
within_kept "$differing" 200 "the screenshot"
echo "Option opened the settings, the typed interval was saved by OK, and the dialog looked as kept"
