#!/usr/bin/env bash
# The player window under Xvfb on a small media folder: an xdotool click on Play plays the first track
# (the window then looks as the kept image, but for the time display and the position slider, which
# move on their own while it plays), and a click on the close button ends the program.
# Usage: player_x11_test.sh <program> <work folder> <kept image>
set -euo pipefail
program=$1
kept=$3
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import compare convert -- "$@"
work_folder "$2"
export ORVELLA_WAVE=simulated
start_program "$program" "$work"
read_line "the player did not show" x y width height
# Play: the button's centre (client 127+39, 97+15 below the 20-pixel title bar).
xdotool mousemove $((x + 166)) $((y + 132)) click 1
read_line "no 'playing'" word time_x time_y time_width time_height slider_x slider_y slider_width slider_height
[ "$word" = playing ] || fail "unexpected: $word"
# The pointer stays on Play, disabled now: Pause, which took the focus when the track started, keeps its
# hover look.
screenshot "$work/screen.png" "$width" "$height" "$x" "$y"
differing=$(kept_difference "$kept" "$work/screen.png" 10% \
  "$time_x" "$time_y" "$time_width" "$time_height" "$slider_x" "$slider_y" "$slider_width" "$slider_height")
# Close: the frame button at (574, 2), 18 x 16.
xdotool mousemove $((x + 582)) $((y + 9)) click 1
expect closed
finish_program
within_kept "$differing" 0 "the screenshot"
echo "Play played, the window looked as kept, and the close button ended the program"
