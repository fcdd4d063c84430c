#!/usr/bin/env bash
# A CD settings dialog under Xvfb: xdotool replaces the number in its first edit (read frames, or the
# CDDB time-out) and clicks OK; the screenshot is kept in the work folder, and the stored value is the
# typed one.
# Usage: cd_settings_x11_test.sh <program> <work folder> detail|cddb
set -euo pipefail
program=$1
dialog=$3
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import -- "$@"
work_folder "$2/$dialog"
if [ "$dialog" = cddb ]; then typed=90; else typed=12; fi
export ORVELLA_X11_DIALOG=$dialog
start_program "$program" "$work"
read_line "the dialog did not show" word dx dy dwidth dheight
[ "$word" = dialog ] || fail "unexpected: $word"
read_line "no edit point" word ex ey
read_line "no OK point" word ox oy
xdotool mousemove "$ex" "$ey" click 1
xdotool key End BackSpace BackSpace BackSpace type "$typed"
expect typed
xdotool mousemove $((dx + 5)) $((dy + dheight - 5))
screenshot "$work/screen.png" "$dwidth" "$dheight" "$dx" "$dy"
xdotool mousemove "$ox" "$oy" click 1
expect "saved $typed result 1"
finish_program
echo "the $dialog dialog took $typed from the keyboard and stored it on OK (screenshot: $work/screen.png)"
