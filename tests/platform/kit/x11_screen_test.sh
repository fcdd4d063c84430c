#!/usr/bin/env bash
# The screen under Xvfb (1280x1024, no window manager): the metrics and the work area are the display's,
# a work area announced on the root window (as a window manager with a panel does) is taken up while the
# program runs, a box without an owner is centred on that work area, and a modal box whose owner shows after it stays above that
# owner on the server and takes the click on its OK. Then the screen is split into two monitors (RandR): the
# metrics follow, the primary monitor is the screen, and a menu stays on the monitor it opens on. The program's lines pace the script (see
# x11_screen_main.cpp).
# Usage: x11_screen_test.sh <program> <work folder>
set -euo pipefail
program=$1
work=$2
xvfb_screen=1280x1024x24
source "$(dirname "$0")/../../support/under_xvfb.sh"
run_under_xvfb xdotool xwininfo xprop xrandr -- "$@"
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "$0")/../../support/program_lines.sh"
start_paced "$work" "$program" "$work"

next "screen"
[ "$said" = "screen 1280 1024 0 0 1280 1024" ] || fail "the screen and work area: $said"
# A panel 24 pixels high along the top: x, y, width, height of the one desktop's work area.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 24, 1280, 1000"
echo go >&4
next "work"
[ "$said" = "work 0 24 1280 1024" ] || fail "the announced work area: $said"

next "unowned"
read -r what x y width height <<< "$said"
[ "$what" = unowned ] || give_up "expected the box without owner, got: $said"
[ "$x" -eq $(((1280 - width) / 2)) ] && [ "$y" -eq $((24 + (1000 - height) / 2)) ] ||
  fail "the box without owner is at ($x,$y), not centred on the work area"
xwininfo -root -children | grep -q " ${width}x${height}+${x}+${y} " ||
  fail "the server does not show the box where the program has it"
echo go >&4

next "owned"
read -r what x y width height okX okY <<< "$said"
[ "$what" = owned ] || give_up "expected the owned box, got: $said"
# xwininfo lists the root's children top first.
stack=$(xwininfo -root -children)
boxLine=$(grep -n " ${width}x${height}+${x}+${y} " <<< "$stack" | head -n 1 | cut -d: -f1)
ownerLine=$(grep -n " 600x400+340+312 " <<< "$stack" | head -n 1 | cut -d: -f1)
[ -n "$boxLine" ] && [ -n "$ownerLine" ] || give_up "the box and its owner are not both on the server: $stack"
[ "$boxLine" -lt "$ownerLine" ] || fail "the box is under the owner it disables"
xdotool mousemove "$okX" "$okY" click 1
next "answered"
[ "$said" = "answered 1" ] || fail "the click on OK did not answer the box: $said"

# Two monitors side by side, the right one primary, set while the program runs (RandR 1.5 monitors).
xrandr --setmonitor LEFT 640/169x1024/270+0+0 screen > /dev/null
xrandr --setmonitor '*RIGHT' 640/169x1024/270+640+0 none > /dev/null
echo go >&4
next "monitors"
[ "$said" = "monitors 2 0 0 1280 1024 640 1024 640 24 1280 1024" ] ||
  fail "two monitors, the right one primary, under the panel: $said"
next "menu"
read -r what left top right bottom <<< "$said"
[ "$what" = menu ] || give_up "expected the menu, got: $said"
[ "$left" -ge 640 ] && [ "$right" -le 1280 ] || fail "the menu opened right of the seam lies across it: $said"
next "end"
wait "$pid" || fail "the program ended with $?"
[ "$failures" -eq 0 ] || exit 1
echo "the screen and its work area are the display's; a box without owner is centred there; a modal box stays above its owner; the monitors are followed"
