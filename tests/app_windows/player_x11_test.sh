#!/usr/bin/env bash
# The player window under Xvfb on a small media folder: an xdotool click on Play plays the first track
# (the window then looks as the kept image, within a tolerance for the running time), and a click on the
# close button ends the program.
# Usage: player_x11_test.sh <program> <work folder> <kept image>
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
# Play: the button's centre (client 127+39, 97+15 below the 20-pixel title bar).
xdotool mousemove $((x + 166)) $((y + 132)) click 1
expect playing
# The pointer off the controls, so that no hover look shows.
xdotool mousemove $((x + 300)) $((y + 150))
sleep 0.3
screenshot "$work/screen.png" "$width" "$height" "$x" "$y"
# The time display and the position slider's thumb move while playing: a few hundred pixels may differ.
differing=$(kept_difference "$kept" "$work/screen.png" 10%)
# Close: the frame button at (574, 2), 18 x 16.
xdotool mousemove $((x + 582)) $((y + 9)) click 1
expect closed
finish_program
within_kept "$differing" 400 "the screenshot"
echo "Play played, the window looked as kept, and the close button ended the program"
