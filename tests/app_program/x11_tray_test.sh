#!/usr/bin/env bash
# The program's tray icon under Xvfb. With the tests' own XEmbed tray running, the icon docks in it, a
# click on the icon hides the player and the next shows it again, and the icon's menu ends the program;
# without a tray the program starts all the same and its close button ends it. Each run ends in order:
# exit code 0, the AutoPlay put back, the window bridge's socket gone, no process left, the icon out of
# the tray. The manager service the program starts is stopped at the end.
# Usage: x11_tray_test.sh <program> <xembed tray host> <work folder>
set -euo pipefail
program=$1
tray_host=$2
work=$3
source "$(dirname "$0")/../support/under_xvfb.sh"
run_under_xvfb xdotool xwininfo -- "$@"
rm -rf "$work"
mkdir -p "$work"
export ORVELLA_DEBUG_OUTPUT=1 ORVELLA_WAVE=simulated
unset ORVELLA_PRESENTER DBUS_SESSION_BUS_ADDRESS
pids=()
stop_all() {
  local pid state
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for state in "$work"/*/run/services/*.pid; do
    [ -f "$state" ] && kill "$(cut -d' ' -f1 "$state")" 2> /dev/null || true
  done
}
trap stop_all EXIT

fail() { echo "$*"; for f in "$run"/*.txt; do echo "--- $f"; cat "$f"; done; exit 1; }

# Waits (at most 20 s) until the command succeeds: for what the X server does on its own time.
wait_until() {
  local deadline=$((SECONDS + 20))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
line_in() { grep -q "$2" "$1"; }
# The visible X windows of a process with their sizes, one "id WIDTHxHEIGHT X Y" a line.
windows_of() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" 2> /dev/null); do
    xwininfo -id "$window" 2> /dev/null | awk -v id="$window" '
      /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF} /Map State: IsViewable/ {v=1}
      END {if (v) print id, w "x" h, x, y}'
  done
}
window_sized() { local shown; shown=$(windows_of "$1"); [[ "$shown" == *" $2 "* ]]; }
no_window_sized() { ! window_sized "$1" "$2"; }

# A fresh user and program; the program's id in $pid, its folder in $run.
start_program() {
  run=$work/$1
  mkdir -p "$run/config" "$run/data" "$run/home" "$run/run"
  chmod 700 "$run/run"
  : > "$run/drives.conf"
  ORVELLA_CONFIG_DIR=$run/config XDG_DATA_HOME=$run/data HOME=$run/home ORVELLA_RUNTIME_DIR=$run/run \
    ORVELLA_DRIVES=$run/drives.conf ORVELLA_BROKER_SOCKET=$run/broker.sock \
    "$program" > "$run/stdout.txt" 2> "$run/stderr.txt" &
  pid=$!
  pids+=("$pid")
  wait_until line_in "$run/stderr.txt" "start-up 21: running" || fail "the start-up did not finish"
  # The player window (592x155) shows once the start-up picture is gone.
  wait_until window_sized "$pid" 592x155 || fail "the player window did not show"
  [ -e "$run/data/applications/orvella-audio-cd.desktop" ] || fail "the AutoPlay was not pointed at the program"
}

# The program has ended in order.
check_ended() {
  local code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "the program ended with $code"
  grep -q "shut-down 4: exit code 0" "$run/stderr.txt" || fail "no orderly shut-down"
  grep -q "shut-down 1: AudioCD AutoPlay restored" "$run/stderr.txt" || fail "the AutoPlay was not put back"
  [ ! -e "$run/data/applications/orvella-audio-cd.desktop" ] || fail "the audio-CD handler entry stayed"
  ! grep -q 'AudioCD' "$run/config/registry/HKEY_LOCAL_MACHINE.reg" || fail "the AudioCD keys stayed"
  [ ! -e "$run/run/$pid.sock" ] || fail "the window bridge's socket stayed behind"
  ! kill -0 "$pid" 2> /dev/null || fail "the program is still running"
}

player_of() { windows_of "$1" | awk '$2 == "592x155" {print $3, $4; exit}'; }

# --- With the tray.
run=$work/tray
mkdir -p "$run"
"$tray_host" > "$run/tray.txt" 2>&1 &
pids+=("$!")
wait_until line_in "$run/tray.txt" "^ready" || fail "the test tray did not start"
start_program tray
wait_until line_in "$run/tray.txt" "^docked" || fail "the icon did not dock"
read -r _ icon icon_x icon_y < <(grep "^docked" "$run/tray.txt")
xdotool mousemove "$icon_x" "$icon_y" click 1
wait_until no_window_sized "$pid" 592x155 || fail "a click on the icon did not hide the player"
xdotool click 1
wait_until window_sized "$pid" 592x155 || fail "a second click on the icon did not show the player"
# The icon's menu (130x81: minimise/restore, a separator, exit, a separator, about) shows at the pointer.
xdotool click 3
wait_until window_sized "$pid" 130x81 || fail "a right click on the icon showed no menu"
read -r menu_x menu_y < <(windows_of "$pid" | awk '$2 == "130x81" {print $3, $4; exit}')
xdotool mousemove $((menu_x + 65)) $((menu_y + 40)) click 1
check_ended
wait_until line_in "$run/tray.txt" "^undocked $icon" || fail "the icon stayed in the tray"

# --- Without a tray: the program starts without its icon, and the close button ends it.
start_program no-tray
read -r player_x player_y < <(player_of "$pid")
xdotool mousemove $((player_x + 581)) $((player_y + 9)) click 1
check_ended
if grep -qi "error" "$run/stderr.txt"; then fail "errors were reported"; fi
echo "the icon docked, hid and showed the player and ended the program; without a tray the close button did"
