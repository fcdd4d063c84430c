#!/usr/bin/env bash
# The keyboard as a new user drives the program under Xvfb: each window is opened by a click, the pointer
# is moved away, and only keys follow. 設定 closes with Esc; its range box ("0から10までの数値を入力して
# ください。") closes with Enter and Esc then closes 設定; a number typed on the keypad into スライドの表示間隔
# is the value kept after OK (Enter); CDDB設定 takes Tab and Esc at once; the playlist name box opens with
# the name selected, so the typed name replaces it, Esc and Enter do not end it, and Space on OK renames; the
# delete question answers its mnemonics N, A and Y; the icon's menu closes with Esc. The manager service the
# run starts is stopped at the end.
# Usage: x11_keys_test.sh <program> <package writer> <work folder>
set -euo pipefail
program=$1
write_package=$2
work=$3
xvfb_screen=1280x1024x24
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/program_waits.sh"
run_under_xvfb xdotool -- "$@"
program_user "$work"
# Clicks at a place of the player, then waits for a window of the size given and moves the pointer away.
open_by_click() {
  xdotool mousemove "$1" "$2" click "${4:-1}"
  wait_until find_window "$3" || fail "no window $3 opened"
  xdotool mousemove 5 5
}
# As open_by_click, for a window that keys follow: it must have the keyboard's focus.
open_for_keys() {
  open_by_click "$@"
  wait_until focused "$3" || fail "$3 opened without the keyboard's focus"
}
keys() { xdotool key --delay 40 "$@"; }

for n in 1 2 3; do "$write_package" "$work/home/Downloads/Tone$n.aacx" "Tone$n" 550 1; done
start_player "$program"
player_x=$X
player_y=$Y
settings_button=("$((player_x + 481))" "$((player_y + 132))")

# 設定 (532x484) opened by a click closes with Esc.
open_for_keys "${settings_button[@]}" 532x484
keys Escape
wait_until gone 532x484 || fail "Esc did not close 設定"

# Eleven Tabs from the first check box reach スライドの表示間隔, its text selected: 99 is out of range, and
# Enter (OK) brings the range box (226x73); Enter closes it, Esc then closes 設定.
open_for_keys "${settings_button[@]}" 532x484
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab 9 9 Return
wait_until focused 226x73 || fail "99 brought no range box"
keys Return
wait_until gone 226x73 || fail "Enter did not close the range box"
keys Escape
wait_until gone 532x484 || fail "Esc did not close 設定 after the range box"

# 7 on the keypad replaces the selected 0; Enter is OK, which keeps it.
open_for_keys "${settings_button[@]}" 532x484
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab KP_7 Return
wait_until gone 532x484 || fail "Enter did not close 設定 with the keypad's 7"

# CDDB設定 (433x391), opened from 設定 by its button, takes Tab and Esc at once; Esc then closes 設定.
open_for_keys "${settings_button[@]}" 532x484
open_for_keys "$((X + 404))" "$((Y + 415))" 433x391
keys Tab Escape
wait_until gone 433x391 || fail "Esc did not close CDDB設定"
keys Escape
wait_until gone 532x484 || fail "Esc did not close 設定 after CDDB設定"

# The playlist window (596x274) from the player's プレイリスト button; a new playlist from the all-tracks
# row's menu (125x63), the box that says so (162x73) closed with Enter.
open_by_click "$((player_x + 479))" "$((player_y + 101))" 596x274
list_x=$X
list_y=$Y
open_by_click "$((list_x + 74))" "$((list_y + 58))" 125x63 3
open_for_keys "$((X + 20))" "$((Y + 12))" 162x73
keys Return
wait_until gone 162x73 || fail "Enter did not close the box"
folder=$work/home/Tavo_Data/OrvellaV2
made=$(cd "$folder" && ls ./*.sdi) || fail "no playlist file was made"
# The new playlist's menu, 名前の変更: the name box (393x105) opens with the name selected, so the typed name
# replaces it; it swallows Esc and Enter (only its buttons end it); Tab, Tab reach OK, which Space presses.
open_by_click "$((list_x + 74))" "$((list_y + 74))" 125x63 3
open_for_keys "$((X + 20))" "$((Y + 31))" 393x105
type_text "テスト"
keys Escape Return Tab Tab space
wait_until gone 393x105 || fail "Space on OK did not close the name box"
wait_until test -f "$folder/テスト.sdi" || fail "the typed name did not replace the old one: $(ls "$folder")"
[ ! -e "$folder/$made" ] || fail "the old file $made stayed"

# The three tracks of the all-tracks row, selected by a click and a Shift+click, and Delete: the question
# (381x123, はい(&Y) すべて(&A) いいえ(&N) キャンセル) for the first answers N, and the one for the next A, which
# deletes both that are left; the last track, Deleted alone, answers Y.
packages() { ls "$work/home/Downloads" | wc -l; }
xdotool mousemove "$((list_x + 74))" "$((list_y + 58))" click 1
xdotool mousemove "$((list_x + 360))" "$((list_y + 61))" click 1
xdotool keydown shift mousemove "$((list_x + 360))" "$((list_y + 101))" click 1 keyup shift
xdotool mousemove 5 5
keys Delete
wait_until focused 381x123 || fail "Delete asked nothing"
first=$found
keys n
next_question() { focused 381x123 && [ "$found" != "$first" ]; }
wait_until next_question || fail "N did not pass to the next track's question"
[ "$(packages)" = 3 ] || fail "N deleted a track"
keys a
wait_until gone 381x123 || fail "A did not answer the question"
wait_until test "$(packages)" = 1 || fail "A did not delete the two tracks left: $(ls "$work/home/Downloads")"
# (A click on its first column: one on the title of a selected row edits the title.)
xdotool mousemove "$((list_x + 252))" "$((list_y + 61))" click 1
xdotool mousemove 5 5
keys Delete
wait_until focused 381x123 || fail "Delete asked nothing for the last track"
keys y
wait_until gone 381x123 || fail "Y did not answer the question"
wait_until test "$(packages)" = 0 || fail "Y did not delete the last track"

# The icon's menu (130x81), from a right click on the player's title bar (no tray runs), closes with Esc.
open_for_keys "$((player_x + 200))" "$((player_y + 8))" 130x81 3
keys Escape
wait_until gone 130x81 || fail "Esc did not close the icon's menu"

kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[ "$code" = 0 ] || fail "the program ended with $code"
# The profile keeps the interval as a 4-byte number (REG_DWORD, little-endian).
grep -qF 'value 4 "IntervalTime" "%07%00%00%00"' "$work/home/.config/orvella/registry/HKEY_CURRENT_USER.reg" ||
  fail "the keypad's 7 was not kept: $(grep IntervalTime "$work/home/.config/orvella/registry/HKEY_CURRENT_USER.reg")"
echo "every window opened by a click took the keys"
