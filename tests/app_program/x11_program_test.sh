#!/usr/bin/env bash
# The program under Xvfb: its start-up picture shows as an X window of its own (400x240), the desktop
# then knows its file types, a second start hands its file over and ends, and SIGTERM ends it in order:
# exit code 0, its shut-down written, its window bridge's socket gone, no process left behind. The
# manager service it starts is stopped at the end.
# The display is two monitors side by side, the left one primary: the start-up picture, the player and
# 設定 opened from the player all show on the primary one, none across the seam.
# Usage: x11_program_test.sh <program> <work folder>
set -euo pipefail
program=$1
work=$2
xvfb_screen=2560x1024x24
xvfb_monitors=("*LEFT 1280/338x1024/270+0+0 screen" "RIGHT 1280/338x1024/270+1280+0 none")
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/program_waits.sh"
run_under_xvfb xdotool -- "$@"
rm -rf "$work"
mkdir -p "$work/config" "$work/data" "$work/home" "$work/run"
chmod 700 "$work/run"
: > "$work/drives.conf"
export ORVELLA_CONFIG_DIR=$work/config XDG_DATA_HOME=$work/data HOME=$work/home ORVELLA_RUNTIME_DIR=$work/run
export ORVELLA_DRIVES=$work/drives.conf ORVELLA_BROKER_SOCKET=$work/broker.sock ORVELLA_DEBUG_OUTPUT=1
# Without a sound device the player window would say so in a box that waits for its OK.
export ORVELLA_WAVE=simulated
unset ORVELLA_PRESENTER

# Its output goes to files: the manager service it starts would otherwise hold the test's streams.
"$program" > "$work/stdout.txt" 2> "$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true; stop_services "$work/run"' EXIT
splash=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || {
  echo "no window of the program showed"; cat "$work/stderr.txt"; exit 1; }
geometry=$(xdotool getwindowgeometry "$splash" | sed -n 's/.*Geometry: //p')
if [ "$geometry" != "400x240" ]; then
  echo "the first window of the program is $geometry, not the start-up picture's 400x240"
  exit 1
fi
# on_primary WINDOW WHAT: the window lies on the left monitor (0,0)-(1280,1024).
on_primary() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt 1280 ] || [ $((Y + HEIGHT)) -gt 1024 ]; then
    echo "$2 shows at ${WIDTH}x${HEIGHT}+$X+$Y, not on the primary monitor (1280x1024+0+0)"
    exit 1
  fi
}
on_primary "$splash" "the start-up picture"
# The program is up once its start-up has written its last step.
timeout 20 grep -q "start-up 21: running" <(tail -f --pid="$pid" "$work/stderr.txt") || {
  echo "the start-up did not finish"; cat "$work/stderr.txt"; exit 1; }
# The desktop knows the file types the start registered: a file manager gives a content file and a
# package their types and opens them with the program.
if command -v gio > /dev/null; then
  printf 'orvella\0\1\2\3' > "$work/home/song.sdi"
  printf 'orvella\0\3\2\1' > "$work/home/tune.aacx"
  content_type() { gio info -a standard::content-type "$1" 2> /dev/null | sed -n 's/^ *standard::content-type: //p'; }
  default_opener() { gio mime "$1" 2> /dev/null | sed -n 's/^Default application for .*: //p'; }
  known() { [ "$(content_type "$1")" = "$2" ] && [ "$(default_opener "$2")" = orvella.desktop ]; }
  for file in song.sdi:application/x-orvella-sdi tune.aacx:application/x-orvella-aacx; do
    wait_until known "$work/home/${file%%:*}" "${file#*:}" || {
      echo "${file%%:*} is $(content_type "$work/home/${file%%:*}"), opened by '$(default_opener "${file#*:}")'"
      cat "$work/stderr.txt"; exit 1; }
  done
else
  echo "gio is missing: the desktop's reading of the file types is not checked"
fi
wait_until find_window 592x155 || { echo "the player did not show"; exit 1; }
player=$found
on_primary "$player" "the player"
for window in $(xdotool search --onlyvisible --pid "$pid"); do
  on_primary "$window" "a window of the start"
done
# 設定: the button's centre (client 443+36, 97+15 below the 20-pixel title bar).
eval "$(xdotool getwindowgeometry --shell "$player")"
xdotool mousemove $((X + 479)) $((Y + 132)) click 1
wait_until find_window 532x484 || { echo "設定 did not open from the player"; exit 1; }
settings=$found
on_primary "$settings" "設定"
# キャンセル closes it.
eval "$(xdotool getwindowgeometry --shell "$settings")"
xdotool mousemove $((X + 376)) $((Y + 455)) click 1
wait_until gone 532x484 || { echo "キャンセル did not close 設定"; exit 1; }
# A second start hands its file to the running program and ends at once. Its bound lies beyond the program's
# own for finding the running instance (15 s) and for its taking the file (30 s).
second=0
timeout 60 "$program" 'C:\Music\song.sdi' > /dev/null 2> "$work/second.txt" || second=$?
if [ "$second" != 0 ] || ! grep -q "start-up 6: file handed over" "$work/second.txt"; then
  echo "the second start ended with $second without handing its file over"; cat "$work/second.txt"; exit 1
fi
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
if [ "$code" != 0 ]; then
  echo "SIGTERM ended the program with $code"; cat "$work/stderr.txt"; exit 1
fi
grep -q "shut-down 4: exit code 0" "$work/stderr.txt" || { echo "no orderly shut-down"; cat "$work/stderr.txt"; exit 1; }
if [ -e "$work/run/$pid.sock" ]; then
  echo "the window bridge's socket stayed behind"
  exit 1
fi
if kill -0 "$pid" 2> /dev/null; then
  echo "the program is still running"
  exit 1
fi
echo "the start-up picture, the player and 設定 showed on the primary monitor, and SIGTERM ended the program in order"
