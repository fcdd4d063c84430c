#!/usr/bin/env bash
# Downloaded packages as a new user meets them, the program under Xvfb with the simulated wave device
# recording what it plays. The packages in the user's download folder are in the library at the first
# start, one of them titled in Japanese: the player shows its title (judged against a kept image), and Play
# plays its tone and then the next one's. A package saved elsewhere, named on the command line as a file
# manager opens it, plays at once; a second start handing over another package plays that one; and both
# are in the library at the next plain start, where Play plays them in turn. A package saved in a folder
# named in Japanese plays from the command line and from a hand-over as well. Each run ends in order. The
# manager service each run starts is stopped at the end.
# Usage: x11_downloads_test.sh <program> <package writer> <work folder> <kept images folder>
set -euo pipefail
program=$1
write_package=$2
work=$3
kept=$4
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/program_waits.sh"
source "$(dirname "$0")/../support/x11_program.sh"
run_under_xvfb xdotool sox import compare -- "$@"
rm -rf "$work"
mkdir -p "$work"
export ORVELLA_DEBUG_OUTPUT=1 ORVELLA_WAVE=simulated
unset ORVELLA_PRESENTER XDG_CONFIG_HOME
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  stop_services "$work"/*/run
}
trap stop_all EXIT

fail() { echo "$*"; [ -f "$run/stderr.txt" ] && cat "$run/stderr.txt"; exit 1; }

# The recording holds at least this many seconds of sound.
recorded() { [ -f "$run/played.wav" ] && [ "$(stat -c %s "$run/played.wav")" -ge $((44 + 176400 * $1 / 1000)) ]; }
# The rough frequency (Hz) of one channel of the recording over a second from `from` seconds.
frequency_at() { sox "$run/played.wav" -n remix 1 trim "$1" 1 stat 2>&1 | awk '/Rough +frequency/ {print $3}'; }
within() { [ "$1" -ge $(($2 * 97 / 100)) ] && [ "$1" -le $(($2 * 103 / 100)) ]; }

# A new user (folder $run); the program's id in $pid once its start-up has run.
start_program() {
  run=$work/$1
  shift
  mkdir -p "$run/home" "$run/run"
  chmod 700 "$run/run"
  HOME=$run/home ORVELLA_RUNTIME_DIR=$run/run ORVELLA_BROKER_SOCKET=$run/broker.sock \
    ORVELLA_WAVE_RECORD=$run/played.wav "$program" "$@" > "$run/stdout.txt" 2> "$run/stderr.txt" &
  pid=$!
  pids+=("$pid")
  wait_until line_in "$run/stderr.txt" "start-up 21: running" || fail "the start-up did not finish"
}

end_program() {
  local code=0
  kill -TERM "$pid"
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "the program ended with $code"
  grep -q "shut-down 4: exit code 0" "$run/stderr.txt" || fail "no orderly shut-down"
}

player=""
find_player() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
    if xdotool getwindowgeometry "$window" | grep -q "Geometry: 592x155"; then player=$window; return 0; fi
  done
  return 1
}
# Play: the button's centre (client 127+39, 97+15 below the 20-pixel title bar).
press_play() {
  wait_until find_player || fail "the player window did not show"
  [ ! -e "$run/played.wav" ] || fail "the program played before Play was pressed"
  eval "$(xdotool getwindowgeometry --shell "$player")"
  xdotool mousemove $((X + 166)) $((Y + 132)) click 1
}

# 終了: the button's centre (client 513+39, 97+15); the program ends in order.
quit_by_button() {
  wait_until find_player || fail "the player window did not show"
  eval "$(xdotool getwindowgeometry --shell "$player")"
  xdotool mousemove $((X + 552)) $((Y + 132)) click 1
  wait_until eval '! kill -0 "$pid" 2> /dev/null' || fail "終了 did not end the program"
  local code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "the program ended with $code"
  grep -q "shut-down 4: exit code 0" "$run/stderr.txt" || fail "no orderly shut-down"
}

# The crop (x y w h within the player) matches the kept image `name` within a few pixels.
shows() {
  local name=$1
  shift
  screenshot "$run/$name" "$3" "$4" $((X + $1)) $((Y + $2))
  local differing
  differing=$(kept_difference "$kept/$name" "$run/$name" 10%)
  [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le 20 ]
}
title_line=(120 45 200 17)  # the display's title line, after its label

# The first start with two packages in the download folder; the first of the list is titled in Japanese.
mkdir -p "$work/first/home/Downloads"
"$write_package" "$work/first/home/Downloads/Beta.aacx" "ベータ音" 330 1.2
"$write_package" "$work/first/home/Downloads/Tone.aacx" "Tone" 550 2
start_program first
wait_until find_player || fail "the player window did not show"
eval "$(xdotool getwindowgeometry --shell "$player")"
wait_until shows download_title_japanese.png "${title_line[@]}" ||
  fail "the player does not show the title ベータ音 (see $run)"
press_play
wait_until recorded 1100 || fail "Play played nothing: the downloads are not in the library"
heard=$(frequency_at 0.1)
within "$heard" 330 || fail "Play played a tone of $heard Hz, not the Japanese-titled download's 330 Hz"
wait_until recorded 2800 || fail "the second download did not play after the first"
heard=$(frequency_at 1.8)
within "$heard" 550 || fail "the second download played a tone of $heard Hz, not 550 Hz"
end_program

# A package saved elsewhere, opened from the file manager: its path on the command line.
mkdir -p "$work/second/home"
"$write_package" "$work/second/saved/Saved Song.aacx" "Saved Song" 880 1.5
start_program second "$work/second/saved/Saved Song.aacx"
wait_until recorded 1300 || fail "the package named on the command line did not play"
heard=$(frequency_at 0.3)
within "$heard" 880 || fail "the command line's package played a tone of $heard Hz, not 880 Hz"
# A second start hands its package over to the running program, which plays it next.
wait_until recorded 1500 || fail "the first package did not play to its end"
"$write_package" "$work/second/saved/Other.aacx" "Other" 660 1.5
HOME=$run/home ORVELLA_RUNTIME_DIR=$run/run ORVELLA_BROKER_SOCKET=$run/broker.sock \
  timeout 20 "$program" "$work/second/saved/Other.aacx" > /dev/null 2> "$run/handed.txt" ||
  fail "the second start did not end"
grep -q "start-up 6: file handed over" "$run/handed.txt" || fail "the second start did not hand its file over"
wait_until recorded 2800 || fail "the handed-over package did not play"
heard=$(frequency_at 1.8)
within "$heard" 660 || fail "the handed-over package played a tone of $heard Hz, not 660 Hz"
quit_by_button

# A plain start of the same user: both packages stay in the library where they were saved, in the order
# they were taken in.
rm -f "$run/played.wav"
start_program second
press_play
wait_until recorded 1300 || fail "Play played nothing: the packages taken in before are not in the library"
heard=$(frequency_at 0.3)
within "$heard" 880 || fail "the plain start's first track played a tone of $heard Hz, not the saved 880 Hz"
wait_until recorded 2800 || fail "the handed-over package is not in the library at the plain start"
heard=$(frequency_at 1.8)
within "$heard" 660 || fail "the plain start's second track played a tone of $heard Hz, not the handed-over 660 Hz"
end_program

# Saved in a folder named in Japanese: the command line's UTF-8 path reaches the program in code page 932,
# and so does the path a second start hands over.
# (The writer takes ASCII paths: each package is written, then moved in.)
mkdir -p "$work/third/home" "$work/third/音楽"
"$write_package" "$work/third/Kyoku.aacx" "Kyoku" 440 1.2
mv "$work/third/Kyoku.aacx" "$work/third/音楽/曲 一.aacx"
start_program third "$work/third/音楽/曲 一.aacx"
wait_until recorded 1200 || fail "the package at a Japanese path did not play"
heard=$(frequency_at 0.1)
within "$heard" 440 || fail "the package at a Japanese path played a tone of $heard Hz, not 440 Hz"
"$write_package" "$work/third/Tsugi.aacx" "Tsugi" 770 1.2
mv "$work/third/Tsugi.aacx" "$work/third/音楽/次の曲.aacx"
HOME=$run/home ORVELLA_RUNTIME_DIR=$run/run ORVELLA_BROKER_SOCKET=$run/broker.sock \
  timeout 20 "$program" "$work/third/音楽/次の曲.aacx" > /dev/null 2> "$run/handed.txt" ||
  fail "the second start did not end"
grep -q "start-up 6: file handed over" "$run/handed.txt" || fail "the second start did not hand its file over"
wait_until recorded 2400 || fail "the package handed over from a Japanese path did not play"
heard=$(frequency_at 1.3)
within "$heard" 770 || fail "the package handed over from a Japanese path played a tone of $heard Hz, not 770 Hz"
end_program
echo "the downloads were in the library at start and played; packages from the command line played and stayed"
