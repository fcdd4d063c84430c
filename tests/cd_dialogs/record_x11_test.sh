#!/usr/bin/env bash
# The recording dialog under Xvfb over a simulated three-track disc: xdotool checks the first two rows and
# clicks execute, answers the completion box with a click on its OK, a screenshot shows the rows, and the close button
# ends the dialog with two new content files.
# Usage: record_x11_test.sh <program> <work folder>
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import -- "$@"
work_folder "$2"
export ORVELLA_CARD_LOCK=$work/card.lock ORVELLA_BROKER_SOCKET=$work/broker.sock
start_program "$program" "$work"
read_line "the dialog did not show" x y width height
read_line "no rows" x1 y1 x2 y2
xdotool mousemove "$x1" "$y1" click 1
xdotool mousemove "$x2" "$y2" click 1
screenshot "$work/checked.png" "$width" "$height" "$x" "$y"
# Buttons are 76 x 27 at client places below the 20-pixel title bar: execute (411, 474), close (504, 474).
xdotool mousemove $((x + 449)) $((y + 507)) click 1
read_line "no completion box" word okx oky
[ "$word" = asked ] || fail "unexpected: $word"
xdotool mousemove "$okx" "$oky" click 1
expect done
xdotool mousemove $((x + 300)) $((y + 5))
screenshot "$work/screen.png" "$width" "$height" "$x" "$y"
xdotool mousemove $((x + 542)) $((y + 507)) click 1
expect closed
finish_program
echo "two checked tracks were recorded through the dialog; screenshots: $work/checked.png $work/screen.png"
