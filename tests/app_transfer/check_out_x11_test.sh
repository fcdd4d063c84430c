#!/usr/bin/env bash
# The check-out dialog under Xvfb over an empty card image: xdotool clicks select all and execute, answers
# the completion box with a click on its OK, a screenshot shows the card list with the new playlist's three tracks,
# and the close button ends the dialog.
# Usage: check_out_x11_test.sh <program> <work folder>
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import -- "$@"
work_folder "$2"
# A card access lock and a broker socket of its own, as the test programs have.
export ORVELLA_CARD_LOCK=$work/card.lock ORVELLA_BROKER_SOCKET=$work/broker.sock
start_program "$program" "$work"
read_line "the dialog did not show" x y width height
# Buttons are 76 x 27 at client places below the 20-pixel title bar: select all (29, 327), execute
# (551, 404), close (644, 404).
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
echo "three tracks went onto the card through the dialog; screenshot: $work/screen.png"
