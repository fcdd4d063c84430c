#!/usr/bin/env bash
# The confirmation and playlist-name dialogs under Xvfb: an xdotool click on "yes to all" answers 242;
# a name typed into the name box fills the reading box as well, and OK stores both. Each dialog's
# screenshot matches the kept one within a tolerance for the font's rendering.
# Usage: dialogs_x11_test.sh <program> <work folder> <kept confirmation image> <kept name image>
set -euo pipefail
program=$1
kept_confirm=$3
kept_name=$4
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import compare -- "$@"
work_folder "$2"
start_program "$program"
# Template positions are dialog units; the dialogs are 254 x 82 and 262 x 70 of them.
read_line "the question did not show" word x y w h
[ "$word" = confirm ] || fail "unexpected: $word"
screenshot "$work/confirm.png" "$w" "$h" "$x" "$y"
# "すべて(&A)", button 1001 at (83, 61), 50 x 14.
xdotool mousemove $((x + (83 + 25) * w / 254)) $((y + (61 + 7) * h / 82)) click 1
read_line "the click did not end the question" word answer
[ "$word $answer" = "answer 242" ] || fail "the click gave $word $answer"

read_line "the name dialog did not show" word x y w h
[ "$word" = name ] || fail "unexpected: $word"
# The name box (92, 7), 163 x 13.
xdotool mousemove $((x + (92 + 80) * w / 262)) $((y + (7 + 6) * h / 70)) click 1
read_line "the name box did not take the focus" word restx resty
[ "$word" = focused ] || fail "unexpected: $word"
xdotool type --delay 20 "Road"
# The pointer off the controls; once it is there, the keys before it are done.
xdotool mousemove "$restx" "$resty"
expect settled
screenshot "$work/name.png" "$w" "$h" "$x" "$y"
# OK (148, 48), 50 x 14.
xdotool mousemove $((x + (148 + 25) * w / 262)) $((y + (48 + 7) * h / 70)) click 1
read_line "OK did not end the name dialog" word name reading
[ "$word" = stored ] && [ -n "$name" ] && [ "$reading" = Road ] || fail "the dialog ended with: $word $name $reading"
finish_program
within_kept "$(kept_difference "$kept_confirm" "$work/confirm.png" 10%)" 50 "$work/confirm.png"
within_kept "$(kept_difference "$kept_name" "$work/name.png" 10%)" 50 "$work/name.png"
echo "yes to all answered 242, the typed name and its reading were stored, and both dialogs looked as kept"
