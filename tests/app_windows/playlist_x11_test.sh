#!/usr/bin/env bash
# The playlist window under Xvfb: xdotool drags the first track of the all-tracks list onto the playlist
# Road; the window then looks as the kept image (within a tolerance), the close button closes it, and
# Road's file, read again, holds the track.
# Usage: playlist_x11_test.sh <program> <work folder> <kept image>
set -euo pipefail
program=$1
kept=$3
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import compare -- "$@"
work_folder "$2"
export ORVELLA_WAVE=simulated
start_program "$program" "$work"
read_line "the playlist window did not show" x y width height
read_line "no rows" fromx fromy tox toy
# Press on the track, move past the drag distance in steps, release over Road.
xdotool mousemove "$fromx" "$fromy" mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove $((fromx + (tox - fromx) * step / 6)) $((fromy + (toy - fromy) * step / 6))
done
xdotool mouseup 1
read_line "no 'dropped'" word restx resty
[ "$word" = dropped ] || fail "unexpected: $word"
# The pointer off the rows and buttons (the title bar), so that no hover look shows.
xdotool mousemove "$restx" "$resty"
expect settled
screenshot "$work/screen.png" "$width" "$height" "$x" "$y"
differing=$(kept_difference "$kept" "$work/screen.png" 10%)
# The close button (515, 216 below the 24-pixel title bar), 76 x 27.
xdotool mousemove $((x + 553)) $((y + 253)) click 1
expect "file holds 1"
finish_program
within_kept "$differing" 200 "the screenshot"
echo "the drag added the track to Road, the window looked as kept, and Road's file holds the track"
