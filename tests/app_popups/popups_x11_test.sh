#!/usr/bin/env bash
# The player and its pop-ups under Xvfb: a track with lyrics and two page sequences plays from the start;
# both pop-ups show (lyrics below the player, the picture beside it); an xdotool click on the picture
# shows the next page, and the pop-ups then look as the kept images, within a tolerance; a click on the
# player's close button ends the program.
# Usage: popups_x11_test.sh <program> <work folder> <kept lyrics image> <kept picture image>
set -euo pipefail
program=$1
kept_lyrics=$3
kept_picture=$4
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import compare convert -- "$@"
work_folder "$2"
export ORVELLA_WAVE=simulated
convert -size 160x120 gradient:red-blue -depth 8 -type TrueColor "PNG24:$work/a.png"
convert -size 200x100 gradient:yellow-green -depth 8 -type TrueColor "PNG24:$work/b.png"
convert -size 120x150 pattern:checkerboard -depth 8 -type TrueColor "PNG24:$work/c.png"
start_program "$program" "$work"
read_line "the player did not show" x y width height
read_line "the pop-ups did not show" word lx ly lw lh px py pw ph
[ "$word" = popups ] || fail "unexpected: $word"
read_line "no page reported" word w h
[ "$word $w $h" = "page 160 120" ] || fail "the first page is $word $w $h"
[ "$lx $ly" = "$x $((y + height))" ] || fail "the lyrics stand at $lx,$ly, not below the player"
[ "$px $py" = "$((x + width)) $y" ] || fail "the picture stands at $px,$py, not beside the player"
# A left click on the picture: the next page of its sequence.
xdotool mousemove $((px + pw / 2)) $((py + ph / 2)) click 1
read_line "the click showed no other page" word w h
[ "$word $w $h" = "page 200 100" ] || fail "the click showed $word $w $h"
screenshot "$work/lyrics.png" "$lw" "$lh" "$lx" "$ly"
screenshot "$work/picture.png" 200 100 "$px" "$py"
screenshot "$work/screen.png"
# The picture is exact; the text may differ in a few pixels of its font's rendering.
lyrics_differing=$(kept_difference "$kept_lyrics" "$work/lyrics.png" 10%)
picture_differing=$(kept_difference "$kept_picture" "$work/picture.png" 2%)
# Close: the player's frame button at (574, 2), 18 x 16.
xdotool mousemove $((x + 582)) $((y + 9)) click 1
expect closed
finish_program
within_kept "$lyrics_differing" 50 "the lyrics"
within_kept "$picture_differing" 0 "the picture"
echo "both pop-ups showed beside the player, a click turned the page, and they looked as kept"
