#!/usr/bin/env bash
# The file conversion dialog under Xvfb over a folder of two WAVE files, reached from the user's home
# folder by typing its path into the folder chooser: xdotool clicks select all and execute, answers the
# completion box with a click on its OK, a screenshot shows the new playlist's two rows, and the close
# button ends the dialog.
# Usage: convert_x11_test.sh <program> <work folder>
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import sox -- "$@"
work_folder "$2"
unset XDG_CONFIG_HOME  # the music folder is then the new home folder
start_program "$program" "$work"
read_line "the dialog did not show" x y width height
# Buttons are 76 x 27 at client places below the 20-pixel title bar: browse (342, 63), select all (29, 327),
# execute (551, 404), close (644, 404). Browse opens the folder chooser; the sources' path typed into its
# name box opens that folder, and Return with the box empty chooses it.
xdotool mousemove $((x + 380)) $((y + 96)) click 1
read_line "no folder chooser" word namex namey
[ "$word" = chooser ] || fail "unexpected: $word"
xdotool mousemove "$namex" "$namey" click 1
xdotool type --delay 10 "$work/sources"
xdotool key Return
xdotool key Return
expect scanned
xdotool mousemove $((x + 67)) $((y + 360)) click 1
xdotool mousemove $((x + 589)) $((y + 437)) click 1
read_line "no completion box" word okx oky
[ "$word" = asked ] || fail "unexpected: $word"
xdotool mousemove "$okx" "$oky" click 1
expect done
xdotool mousemove $((x + 300)) $((y + 5))
screenshot "$work/screen.png" "$width" "$height" "$x" "$y"
xdotool mousemove $((x + 682)) $((y + 437)) click 1
expect closed
finish_program
echo "two files became the new playlist's tracks through the dialog; screenshot: $work/screen.png"
