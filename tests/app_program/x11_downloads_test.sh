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
# The recording reaches MS milliseconds and holds a tone of HZ over the second from AT seconds, or the test
# fails, saying that WHAT did not play or played something else.
hears() {
  local ms=$1 at=$2 hz=$3 what=$4 heard
  wait_until recorded "$ms" || fail "$what did not play"
  heard=$(frequency_at "$at")
  within "$heard" "$hz" || fail "$what played a tone of $heard Hz, not $hz Hz"
}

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

# Play: the button's centre (client 127+39, 97+15 below the 20-pixel title bar).
press_play() {
  wait_until find_window 592x155 || fail "the player window did not show"
  [ ! -e "$run/played.wav" ] || fail "the program played before Play was pressed"
  xdotool mousemove $((X + 166)) $((Y + 132)) click 1
}

# A second start of the same user hands FILE over to the running program and ends. Its bound lies beyond the
# program's own: up to 15 s to find the running instance and 30 s for it to take the file, which a loaded
# machine may need; past those the program says so itself (in $run/handed.txt).
hand_over() {
  HOME=$run/home ORVELLA_RUNTIME_DIR=$run/run ORVELLA_BROKER_SOCKET=$run/broker.sock \
    timeout 60 "$program" "$1" > /dev/null 2> "$run/handed.txt" ||
    { cat "$run/handed.txt"; fail "the second start did not end"; }
  grep -q "start-up 6: file handed over" "$run/handed.txt" ||
    { cat "$run/handed.txt"; fail "the second start did not hand its file over"; }
}

# 終了: the button's centre (client 513+39, 97+15); the program ends in order.
quit_by_button() {
  wait_until find_window 592x155 || fail "the player window did not show"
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
wait_until find_window 592x155 || fail "the player window did not show"
wait_until shows download_title_japanese.png "${title_line[@]}" ||
  fail "the player does not show the title ベータ音 (see $run)"
press_play
hears 1100 0.1 330 "Play, the Japanese-titled download in the library,"
hears 2800 1.8 550 "the second download, after the first,"
end_program

# A package saved elsewhere, opened from the file manager: its path on the command line.
mkdir -p "$work/second/home"
"$write_package" "$work/second/saved/Saved Song.aacx" "Saved Song" 880 1.5
start_program second "$work/second/saved/Saved Song.aacx"
hears 1300 0.3 880 "the package named on the command line"
# A second start hands its package over to the running program, which plays it next.
wait_until recorded 1500 || fail "the first package did not play to its end"
"$write_package" "$work/second/saved/Other.aacx" "Other" 660 1.5
hand_over "$work/second/saved/Other.aacx"
hears 2800 1.8 660 "the handed-over package"
quit_by_button

# A plain start of the same user: both packages stay in the library where they were saved, in the order
# they were taken in.
rm -f "$run/played.wav"
start_program second
press_play
hears 1300 0.3 880 "Play, the package saved before in the library,"
hears 2800 1.8 660 "the handed-over package, in the library at the plain start,"
end_program

# Saved in a folder named in Japanese: the command line's UTF-8 path reaches the program in code page 932,
# and so does the path a second start hands over.
# (The writer takes ASCII paths: each package is written, then moved in.)
mkdir -p "$work/third/home" "$work/third/音楽"
"$write_package" "$work/third/Kyoku.aacx" "Kyoku" 440 1.2
mv "$work/third/Kyoku.aacx" "$work/third/音楽/曲 一.aacx"
start_program third "$work/third/音楽/曲 一.aacx"
hears 1200 0.1 440 "the package at a Japanese path"
"$write_package" "$work/third/Tsugi.aacx" "Tsugi" 770 1.2
mv "$work/third/Tsugi.aacx" "$work/third/音楽/次の曲.aacx"
hand_over "$work/third/音楽/次の曲.aacx"
hears 2400 1.3 770 "the package handed over from a Japanese path"
end_program
echo "the downloads were in the library at start and played; packages from the command line played and stayed"
