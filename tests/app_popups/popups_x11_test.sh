#!/usr/bin/env bash
# The player and its pop-ups under Xvfb: a track with lyrics and two page sequences plays from the start;
# both pop-ups show (lyrics below the player, the picture beside it); an xdotool click on the picture
# shows the next page, and the pop-ups then look as the kept images, within a tolerance; a click on the
# player's close button ends the program.
# Usage: popups_x11_test.sh <program> <work folder> <kept lyrics image> <kept picture image>
set -euo pipefail
program=$1
work=$2
kept_lyrics=$3
kept_picture=$4
source "$(dirname "$0")/../support/under_xvfb.sh"
run_under_xvfb xdotool import compare convert -- "$@"
rm -rf "$work"
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export ORVELLA_RUNTIME_DIR=$work/run HOME=$work/home XDG_DATA_HOME=$work/home ORVELLA_WAVE=simulated
convert -size 160x120 gradient:red-blue -depth 8 -type TrueColor "PNG24:$work/a.png"
convert -size 200x100 gradient:yellow-green -depth 8 -type TrueColor "PNG24:$work/b.png"
convert -size 120x150 pattern:checkerboard -depth 8 -type TrueColor "PNG24:$work/c.png"
mkfifo "$work/lines"
"$program" "$work" > "$work/lines" 2> "$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true' EXIT
exec 3< "$work/lines"
read -r -t 30 x y width height <&3 || { echo "the player did not show"; cat "$work/stderr.txt"; exit 1; }
read -r -t 30 word lx ly lw lh px py pw ph <&3 || { echo "the pop-ups did not show"; cat "$work/stderr.txt"; exit 1; }
[ "$word" = popups ] || { echo "unexpected: $word"; exit 1; }
read -r -t 30 word w h <&3 || { echo "no page reported"; exit 1; }
[ "$word $w $h" = "page 160 120" ] || { echo "the first page is $word $w $h"; exit 1; }
[ "$lx $ly" = "$x $((y + height))" ] || { echo "the lyrics stand at $lx,$ly, not below the player"; exit 1; }
[ "$px $py" = "$((x + width)) $y" ] || { echo "the picture stands at $px,$py, not beside the player"; exit 1; }
# A left click on the picture: the next page of its sequence.
xdotool mousemove $((px + pw / 2)) $((py + ph / 2)) click 1
read -r -t 30 word w h <&3 || { echo "the click showed no other page"; exit 1; }
[ "$word $w $h" = "page 200 100" ] || { echo "the click showed $word $w $h"; exit 1; }
xdotool mousemove $((x + 300)) $((y + 150))
sleep 0.5
import -window root -crop "${lw}x${lh}+${lx}+${ly}" +repage "$work/lyrics.png"
import -window root -crop "200x100+${px}+${py}" +repage "$work/picture.png"
import -window root "$work/screen.png"
if [ "${ORVELLA_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$work/lyrics.png" "$kept_lyrics"
  cp "$work/picture.png" "$kept_picture"
fi
# The picture is exact; the text may differ in a few pixels of its font's rendering.
lyrics_differing=$(compare -metric AE -fuzz 10% "$kept_lyrics" "$work/lyrics.png" null: 2>&1 || true)
picture_differing=$(compare -metric AE -fuzz 2% "$kept_picture" "$work/picture.png" null: 2>&1 || true)
# Close: the player's frame button at (574, 2), 18 x 16.
xdotool mousemove $((x + 582)) $((y + 9)) click 1
read -r -t 30 line <&3 || { echo "the close button did not end the program"; cat "$work/stderr.txt"; exit 1; }
[ "$line" = "closed" ] || { echo "unexpected: $line"; exit 1; }
code=0
wait "$pid" || code=$?
trap - EXIT
if [ "$code" != 0 ]; then
  echo "the program ended with $code"; cat "$work/stderr.txt"; exit 1
fi
if ! [[ "$lyrics_differing" =~ ^[0-9]+$ ]] || [ "$lyrics_differing" -gt 50 ]; then
  echo "the lyrics differ from $kept_lyrics in $lyrics_differing pixels (see $work)"; exit 1
fi
if ! [[ "$picture_differing" =~ ^[0-9]+$ ]] || [ "$picture_differing" -gt 0 ]; then
  echo "the picture differs from $kept_picture in $picture_differing pixels (see $work)"; exit 1
fi
echo "both pop-ups showed beside the player, a click turned the page, and they looked as kept"
