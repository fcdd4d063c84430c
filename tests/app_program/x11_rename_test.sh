#!/usr/bin/env bash
# Renaming a playlist from its menu with a Japanese name typed on the X keyboard, as a new user does it
# under Xvfb: the playlist window opened from the player, a new playlist made from the playlist pane's
# menu, then its own menu's rename line, the name shown rubbed out and "テスト曲" typed by xdotool (which
# sends keysyms beyond Latin-1), OK. The playlist's file takes the typed name and the old file is gone.
# The manager service the run starts is stopped at the end.
# Usage: x11_rename_test.sh <program> <package writer> <work folder>
set -euo pipefail
program=$1
write_package=$2
work=$3
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/program_waits.sh"
run_under_xvfb xdotool -- "$@"
program_user "$work"

# A track in the library, so that the playlist pane has rows and menus.
"$write_package" "$work/home/Downloads/Tone.aacx" "Tone" 550 1
start_player "$program"
# The player's プレイリスト button.
xdotool mousemove $((X + 479)) $((Y + 101)) click 1
wait_until find_window 596x274 || fail "the playlist window did not open"
list_x=$X
list_y=$Y
folder=$work/home/Tavo_Data/OrvellaV2

# The menu of the all-tracks row (row 0): its first line, 新規プレイリスト; then OK on the box that says so.
xdotool mousemove $((list_x + 74)) $((list_y + 58)) click 3
wait_until find_window 125x63 || fail "the playlist pane's menu did not open"
xdotool mousemove $((X + 20)) $((Y + 3 + 9)) click 1
wait_until find_window 162x73 || fail "no box said the playlist was made"
xdotool mousemove $((X + 80)) $((Y + 48)) click 1
wait_until gone 162x73 || fail "the box did not close"
made=$(cd "$folder" && ls ./*.sdi) || fail "no playlist file was made"
[ "$(echo "$made" | wc -l)" = 1 ] || fail "more than one playlist file: $made"

# The new playlist's menu (row 1): its second line, 名前の変更.
xdotool mousemove $((list_x + 74)) $((list_y + 74)) click 3
wait_until find_window 125x63 || fail "the playlist's menu did not open"
xdotool mousemove $((X + 20)) $((Y + 3 + 19 + 9)) click 1
wait_until focused 393x105 || fail "the name dialog did not open with the keyboard's focus"
# The name box (92, 7), 163 x 13 dialog units of 262 x 70; OK (148, 48), 50 x 14.
xdotool mousemove $((X + (92 + 80) * 393 / 262)) $((Y + (7 + 6) * 105 / 70)) click 1
xdotool key End
for _ in $(seq 12); do xdotool key BackSpace; done
type_text "テスト曲"
xdotool mousemove $((X + (148 + 25) * 393 / 262)) $((Y + (48 + 7) * 105 / 70)) click 1
wait_until gone 393x105 || fail "OK did not close the name dialog"
wait_until test -f "$folder/テスト曲.sdi" || fail "the playlist's file did not take the typed name: $(ls "$folder")"
[ ! -e "$folder/$made" ] || fail "the old file $made stayed"
find_window 162x73 && fail "a box showed after the rename"

kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "the program ended with $code"
echo "the playlist took the Japanese name typed on the X keyboard"
