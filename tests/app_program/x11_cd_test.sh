#!/usr/bin/env bash
# The program with an audio CD, as a new user starts it: a new home whose drive table names a simulated drive
# over a two-track disc and whose disc database holds the disc's xmcd record, the simulated sound device, and
# nothing else. Driven by xdotool:
#   - the CD radio shows the disc with the record's album, artist and first title, and no box;
#   - track 2 plays on the drive (its title, the playing mark, a running time);
#   - REC lists the record's titles and records track 1 into the library: the new content file carries the
#     record's title and artist (xmllint) and its audio, decoded by ffmpeg, is the disc's track 1 within the
#     encoder's usual error;
#   - a new start without the record: the look-up's "no match" box, then the tracks by their numbers.
# Before all that, a first start without the CDDB control (ORVELLA_CDDB_CONTROL=absent) says so once and
# leaves the profile's UseCDDB at 9: the start with the control recovers it, or no texts would show.
# What the windows show is judged against kept images, polled for until they show or a bound passes.
# Usage: x11_cd_test.sh <program> <content_parts> <pcm_match> <work folder> <kept images folder>
set -euo pipefail
program=$1
content_parts=$2
pcm_match=$3
kept=$5
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/program_waits.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool import compare sox ffmpeg xmllint iconv -- "$@"
work=$4
rm -rf "$work"
mkdir -p "$work/run" "$work/home" "$work/disc"
chmod 700 "$work/run"

# Only what a user has: a home. The runtime folder and the broker socket keep this run apart from the tests
# beside it; the sound device is the simulated one, as a machine without one would need.
unset XDG_DATA_HOME XDG_CONFIG_HOME ORVELLA_CONFIG_DIR ORVELLA_DRIVES ORVELLA_CDDB_DATABASE ORVELLA_CDDB_CONTROL
unset ORVELLA_PRESENTER ORVELLA_MIXER
export HOME=$work/home ORVELLA_RUNTIME_DIR=$work/run ORVELLA_BROKER_SOCKET=$work/broker.sock ORVELLA_DEBUG_OUTPUT=1
export ORVELLA_WAVE=simulated

# The disc: track 1 a sweep (so that its delay in the encoded audio is found unambiguously), track 2 two tones.
disc=$work/disc
sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw "$disc/track1.raw" synth 5 sine 300-3000 gain -8
sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw "$disc/track2.raw" synth 4 sine 550 sine 330 gain -8
cat "$disc/track1.raw" "$disc/track2.raw" > "$disc/disc.bin"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n' \
  > "$disc/disc.cue"
echo "cue = disc.cue" > "$disc/drive.conf"
mkdir -p "$HOME/.config/orvella"
echo "D: cd $disc/drive.conf" > "$HOME/.config/orvella/drives.conf"

# Its record, named by the disc id: frame offsets with the 150 frames of lead-in.
starts=(150 525)
lead_out=825
digit_sum() { local n=$1 s=0; while [ "$n" -gt 0 ]; do s=$((s + n % 10)); n=$((n / 10)); done; echo "$s"; }
sum=0
for start in "${starts[@]}"; do sum=$((sum + $(digit_sum $((start / 75))))); done
disc_id=$(printf '%02x%04x%02x' $((sum % 255)) $((lead_out / 75 - starts[0] / 75)) ${#starts[@]})
record=$HOME/.local/share/orvella/cddb/misc/$disc_id
mkdir -p "$(dirname "$record")"
{
  printf '# xmcd\n#\n# Track frame offsets:\n'
  for start in "${starts[@]}"; do printf '#\t%d\n' "$start"; done
  printf '#\n# Disc length: %d seconds\n#\n# Revision: 1\n#\n' $((lead_out / 75))
  printf 'DISCID=%s\nDTITLE=Kestrel Band / Harbour Lights\nDYEAR=2001\nDGENRE=Misc\n' "$disc_id"
  printf 'TTITLE0=Morning Tide\nTTITLE1=Evening Bell\nEXTD=\nEXTT0=\nEXTT1=\nPLAYORDER=\n'
} > "$record"

trap 'stop_services "$work/run"' EXIT

# Polls (every 0.1 s, up to $1 seconds) until the command succeeds.
poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The program's visible windows as "id name" lines.
visible_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
    echo "$id $(xdotool getwindowname "$id" 2> /dev/null)"
  done
}

find_window() {  # name: sets $found to the id of the program's visible window of that name
  found=$(visible_windows | awk -v name="$1" '{ id = $1; $1 = ""; sub(/^ /, ""); if ($0 == name) { print id; exit } }')
  [ -n "$found" ]
}

start() {
  "$program" > "$work/stdout.txt" 2> "$work/stderr.txt" &
  pid=$!
  trap 'kill "$pid" 2> /dev/null || true; stop_services "$work/run"' EXIT
  poll 30 player_shows || fail "the player window did not show"
  px=$X
  py=$Y
  ox=$px
  oy=$py
  poll 30 grep -q "start-up 21: running" "$work/stderr.txt" || fail "the start-up did not finish"
}

player_shows() {  # the start-up picture comes first
  find_window Orvella || return 1
  player=$found
  eval "$(xdotool getwindowgeometry --shell "$player")"
  [ "$WIDTH" = 592 ]
}

finish() {
  kill -TERM "$pid"
  local code=0
  wait "$pid" || code=$?
  trap 'stop_services "$work/run"' EXIT
  [ "$code" = 0 ] || fail "SIGTERM ended the program with $code"
}

click() {  # x y within the player window
  xdotool mousemove $((px + $1)) $((py + $2)) click 1
}

# The crop (x y w h within the window at $ox $oy, the player unless said otherwise) matches the kept image
# `name` within a few pixels. A kept image that is missing is made from what shows two seconds on (look at
# it before keeping it).
shows() {
  local name=$1
  shift
  if [ ! -f "$kept/$name" ]; then
    sleep 2
    screenshot "$kept/$name" "$3" "$4" $((ox + $1)) $((oy + $2))
    echo "made $kept/$name"
  fi
  screenshot "$work/$name" "$3" "$4" $((ox + $1)) $((oy + $2))
  local differing
  differing=$(kept_difference "$kept/$name" "$work/$name" 10%)
  [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le 20 ]
}

texts=(70 30 260 48)    # the display's list, title and artist lines
mark=(338 30 16 14)     # the play state mark
clock=(345 62 80 18)    # the running time
only_the_player() {
  local others
  others=$(visible_windows | grep -v "^$player " || true)
  [ -z "$others" ] || fail "besides the player the program shows: $others"
}

# The boxes (caption "OrvellaV2") that show until the texts match the kept image `$1`, each matching the
# kept image `$2`, answered with Return and counted in $boxes.
boxes_then() {
  local texts_image=$1 box_image=$2
  if find_window OrvellaV2; then
    eval "$(xdotool getwindowgeometry --shell "$found")"
    screenshot "$work/$box_image" "$WIDTH" "$HEIGHT" "$X" "$Y"
    [ -f "$kept/$box_image" ] || cp "$work/$box_image" "$kept/$box_image"
    local differing
    differing=$(kept_difference "$kept/$box_image" "$work/$box_image" 10%)
    within_kept "$differing" 20 "box $((boxes + 1))"
    boxes=$((boxes + 1))
    xdotool key Return
    poll 10 eval '! visible_windows | grep -q "^$found "' || fail "the box did not close"
    return 1
  fi
  shows "$texts_image" "${texts[@]}"
}

# 0. Without the control: its box once, then the tracks by their numbers.
ORVELLA_CDDB_CONTROL=absent start
click 24 41
boxes=0
poll 30 boxes_then cd_texts_numbers.png cd_box_no_control.png || fail "the CD did not show (see $work)"
[ "$boxes" = 1 ] || fail "$boxes boxes said that the CDDB control is missing"
only_the_player
finish

# 1. The CD radio: the record's album, first title and artist, and no box.
start
grep -q "start-up 19: CDDB options initialised" "$work/stderr.txt" || fail "the start did not try the control again"
click 24 41
poll 20 shows cd_texts_record.png "${texts[@]}" || fail "the CD's texts from its record did not show (see $work)"
only_the_player

# 2. The next track plays on the drive.
click 251 131
poll 20 shows cd_texts_track2.png "${texts[@]}" || fail "track 2 did not show (see $work)"
click 167 131
poll 20 shows cd_mark_playing.png "${mark[@]}" || fail "the player did not show playing (see $work)"
screenshot "$work/clock_before.png" "${clock[2]}" "${clock[3]}" $((px + clock[0])) $((py + clock[1]))
time_runs() {
  screenshot "$work/clock_now.png" "${clock[2]}" "${clock[3]}" $((px + clock[0])) $((py + clock[1]))
  [ "$(compare -metric AE "$work/clock_before.png" "$work/clock_now.png" null: 2>&1 || true)" != 0 ]
}
poll 10 time_runs || fail "the playing time did not run"
only_the_player
click 82 131
poll 20 shows cd_mark_stopped.png "${mark[@]}" || fail "the player did not stop (see $work)"

# 3. REC records track 1 into the library.
click 552 41
poll 20 find_window 録音 || fail "the recording dialog did not open"
dialog=$found
eval "$(xdotool getwindowgeometry --shell "$dialog")"
ox=$X
oy=$Y
rows=(26 160 264 40)  # the disc's track list: check boxes, numbers, titles, lengths
poll 20 shows cd_record_rows.png "${rows[@]}" || fail "the recording dialog did not list the record's titles (see $work)"
xdotool mousemove $((ox + 34)) $((oy + 170)) click 1
poll 20 shows cd_record_rows_first.png "${rows[@]}" || fail "track 1 was not chosen (see $work)"
xdotool mousemove $((ox + 448)) $((oy + 507)) click 1
poll 60 find_window CD録音 || fail "the recording did not end with its notice"
xdotool key Return
xdotool mousemove $((ox + 541)) $((oy + 507)) click 1
ox=$px
oy=$py
dialog_gone() { ! visible_windows | grep -q "^$dialog "; }
poll 20 dialog_gone || fail "the recording dialog did not close"
only_the_player
finish

recorded=()
while IFS= read -r -d '' file; do
  "$content_parts" "$file" "$work/descriptor.xml" "$work/audio.aac" 2> /dev/null && recorded+=("$file")
done < <(find "$HOME" -name '*.sdi' -print0)
[ ${#recorded[@]} = 1 ] || fail "the library holds ${#recorded[@]} recorded content files, not 1"
"$content_parts" "${recorded[0]}" "$work/descriptor.xml" "$work/audio.aac"
# Its coded names use the code page's user-defined range, which code page 932 reads and Shift_JIS does not.
iconv -f CP932 -t UTF-8 "$work/descriptor.xml" | sed '1s/encoding="shift_jis"/encoding="UTF-8"/' > "$work/descriptor.utf8.xml"
title=$(xmllint --xpath 'string(//TRACK/METADATA/ROMANIZED_METADATA/@NAME)' "$work/descriptor.utf8.xml")
artist=$(xmllint --xpath 'string(//TRACK/METADATA/ROMANIZED_METADATA/@ARTIST)' "$work/descriptor.utf8.xml")
[ "$title / $artist" = "Morning Tide / Kestrel Band" ] || fail "the recorded track is \"$title / $artist\""
ffmpeg -v error -xerror -i "$work/audio.aac" -f s16le -ac 2 -ar 44100 -y "$work/decoded.raw" \
  || fail "ffmpeg does not decode the recorded audio"
"$pcm_match" "$disc/track1.raw" "$work/decoded.raw" || fail "the recorded audio is not the disc's track 1"

# 4. Without the record: the look-up says it found nothing (a box each of its two passes may give), then the
# tracks show by their numbers.
rm "$record"
start
click 24 41
boxes=0
poll 30 boxes_then cd_texts_numbers.png cd_box_no_match.png || fail "the tracks did not show by their numbers (see $work)"
[ "$boxes" -ge 1 ] && [ "$boxes" -le 2 ] || fail "$boxes \"no match\" boxes showed"
only_the_player
finish
echo "without the control its box showed once; with it the CD showed its record's texts without a box," \
  "played, and recorded its first track into the library; without the record it showed the \"no match\" box" \
  "and its tracks by their numbers"
