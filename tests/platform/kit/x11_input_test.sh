#!/usr/bin/env bash
# The X11 presenter's input and window properties under Xvfb, driven by xdotool: a click and the keys typed
# with it in one call reach the clicked edit, every time; keys reach the active window with the pointer
# elsewhere; the keypad types; Esc in an open drop-down list closes the list, not the dialog; a window
# created visible shows; xdotool finds the windows by class and process; xprop shows their hints; a move the server makes
# reaches the dialog. The program's lines say what it saw (see x11_input_main.cpp); each wait for one is
# bounded.
# Usage: x11_input_test.sh <program> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/../../support/under_xvfb.sh"
run_under_xvfb xdotool xprop xwininfo -- "$@"
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "$0")/../../support/program_lines.sh"
start_paced "$work" "$program"
next "ready"
read -r word firstX firstY secondX secondY listX listY <<< "$said"
[ "$word" = ready ] || give_up "expected ready, got: $said"

# The windows, by process and by class, each found at once now that the dialog shows.
dialog=$(xdotool search --all --pid "$pid" --name '^kit input$' | head -n 1)
owner=$(xdotool search --all --pid "$pid" --name '^kit owner$' | head -n 1)
[ -n "$dialog" ] || give_up "xdotool search --pid finds no dialog"
[ -n "$owner" ] || give_up "xdotool search --pid finds no window created visible"
byClass=$(xdotool search --class '^Kit_x11_input$')
grep -qx "$dialog" <<< "$byClass" || fail "xdotool search --class does not find the dialog"
grep -qx "$owner" <<< "$byClass" || fail "xdotool search --class does not find the owner"
xwininfo -id "$owner" | grep -q "Map State: IsViewable" || fail "the window created visible is not shown"

# The hints: class and process on both, the dialog transient for its owner, the owner (no caption) without
# decoration and the dialog (a caption) left to the window manager.
xprop -id "$dialog" WM_CLASS | grep -qF 'WM_CLASS(STRING) = "kit_x11_input", "Kit_x11_input"' || fail "WM_CLASS: $(xprop -id "$dialog" WM_CLASS)"
xprop -id "$owner" _NET_WM_PID | grep -qF "_NET_WM_PID(CARDINAL) = $pid" || fail "_NET_WM_PID: $(xprop -id "$owner" _NET_WM_PID)"
transient=$(xprop -id "$dialog" WM_TRANSIENT_FOR)
[ "$(printf '%d' "${transient##* }")" = "$owner" ] || fail "WM_TRANSIENT_FOR: $transient (owner $owner)"
xprop -id "$owner" _MOTIF_WM_HINTS | grep -qF '= 0x2, 0x0, 0x0, 0x0, 0x0' || fail "owner _MOTIF_WM_HINTS: $(xprop -id "$owner" _MOTIF_WM_HINTS)"
xprop -id "$dialog" _MOTIF_WM_HINTS | grep -q 'not found' || fail "dialog _MOTIF_WM_HINTS: $(xprop -id "$dialog" _MOTIF_WM_HINTS)"

# Twenty rounds of a click on one edit and a letter typed in the same call, alternating between the edits:
# the focus starts on the first edit, so every round moves it. The letter must land in the clicked edit.
# The program is held (F2) while xdotool sends the click and the key, so that they reach it together.
declare -A text=([100]="" [101]="")
letters=(a b c d e f g h i j k l m n o p q r s t)
reached=0
for round in "${!letters[@]}"; do
  letter=${letters[$round]}
  if [ $((round % 2)) -eq 0 ]; then id=101; x=$secondX; y=$secondY; else id=100; x=$firstX; y=$firstY; fi
  xdotool key F2
  next "the program held"
  [ "$said" = held ] || give_up "F2 gave: $said"
  xdotool mousemove "$x" "$y" click 1 type "$letter"
  echo go >&4
  next "the letter $letter in edit $id"
  read -r word changed rest <<< "$said"
  if [ "$word" = text ] && [ "$changed" = "$id" ]; then
    text[$id]+=$letter
    [ "${rest:-}" = "${text[$id]}" ] && reached=$((reached + 1))
  elif [ "$word" = text ]; then
    text[$changed]=${rest:-}
  fi
done
[ "$reached" -eq 20 ] || fail "a click and typing in one call reached the clicked edit $reached times of 20"

# With the pointer away from every window of the program, keys go to the active one (the last edit clicked).
xdotool mousemove 1010 750
xdotool type z
next "a letter typed with the pointer elsewhere"
[ "$said" = "text 100 ${text[100]}z" ] || fail "a key typed with the pointer elsewhere gave: $said"

# The keypad with NumLock off (as a new server starts) moves the caret: keypad 7 is Home. xdotool then
# locks NumLock to send KP_7, which types its digit; keypad + types whatever NumLock.
xdotool key KP_Home KP_7 KP_Add
typed="${text[100]}z"
for expected in "7$typed" "7+$typed"; do
  next "the keypad's text $expected"
  [ "$said" = "text 100 $expected" ] || fail "the keypad gave: $said (expected $expected)"
done

# Esc in the open list closes the list; the dialog goes on (it still hears its move).
xdotool mousemove "$listX" "$listY" click 1
next "the list opening"
[ "$said" = dropdown ] || fail "a click on the list gave: $said"
xdotool key Escape
next "the list closing"
[ "$said" = closeup ] || fail "Esc in the open list gave: $said"

# A move made by another client (as a window manager would) reaches the dialog.
xdotool windowmove "$dialog" 300 200
next "the dialog's move"
[ "$said" = "moved 300 200" ] || fail "a move of the X window gave: $said"

# Esc in the dialog itself cancels it.
xdotool key Escape
next "the end"
[ "$said" = "end 2" ] || fail "Esc in the dialog gave: $said"
wait "$pid" || fail "the program ended with $?"
[ "$failures" -eq 0 ] || exit 1
echo "input, focus, the list's Esc, the hints and a server move all reached the program"
