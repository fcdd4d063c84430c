#!/usr/bin/env bash
# The program's tray icon under Xvfb. With the tests' own XEmbed tray running, the icon docks in it, a
# click on the icon hides the player and the next shows it again, and the icon's menu ends the program.
# With the tests' own status-notifier watcher on a private session bus as well, the icon is an item
# registered with the watcher instead: its properties describe it, Activate hides and shows the player, and
# ContextMenu opens the same menu at the point given. A watcher that knows no host leaves the icon to the
# XEmbed tray, and when that tray ends the icon goes with it instead of showing as a window of its own.
# Without any tray (a session bus without a watcher) the program starts all the same and its close button
# ends it, and a right click on its title bar gives the icon's menu; a tray that starts after the program
# takes its icon, whose menu ends it. Each run ends in order: exit code 0, the AutoPlay put back, the window bridge's socket gone, no
# process left, the icon gone from its tray. The manager service is stopped at the end.
# Usage: x11_tray_test.sh <program> <xembed tray host> <status-notifier watcher> <work folder>
set -euo pipefail
program=$1
tray_host=$2
watcher=$3
work=$4
source "$(dirname "$0")/../support/under_xvfb.sh"
source "$(dirname "$0")/../support/program_waits.sh"
run_under_xvfb xdotool xwininfo dbus-daemon gdbus -- "$@"
rm -rf "$work"
mkdir -p "$work"
export ORVELLA_DEBUG_OUTPUT=1 ORVELLA_WAVE=simulated
# No session bus at first: neither the machine's nor a user's.
unset ORVELLA_PRESENTER DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  stop_services "$work"/*/run
}
trap stop_all EXIT

fail() { echo "$*"; for f in "$run"/*.txt; do echo "--- $f"; cat "$f"; done; exit 1; }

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
# Chooses the icon menu's exit item (130x81: minimise/restore, a separator, exit, a separator, about).
choose_exit() {
  wait_until window_sized "$pid" 130x81 || fail "$1 showed no menu"
  read -r menu_x menu_y < <(windows_of "$pid" | awk '$2 == "130x81" {print $3, $4; exit}')
  xdotool mousemove $((menu_x + 65)) $((menu_y + 40)) click 1
}

# --- With the tray.
run=$work/tray
mkdir -p "$run"
"$tray_host" > "$run/tray.txt" 2>&1 &
tray_pid=$!
pids+=("$tray_pid")
wait_until line_in "$run/tray.txt" "^ready" || fail "the test tray did not start"
start_program tray
wait_until line_in "$run/tray.txt" "^docked" || fail "the icon did not dock"
read -r _ icon icon_x icon_y < <(grep "^docked" "$run/tray.txt")
xdotool mousemove "$icon_x" "$icon_y" click 1
wait_until no_window_sized "$pid" 592x155 || fail "a click on the icon did not hide the player"
xdotool click 1
wait_until window_sized "$pid" 592x155 || fail "a second click on the icon did not show the player"
xdotool click 3
choose_exit "a right click on the icon"
check_ended
wait_until line_in "$run/tray.txt" "^undocked $icon" || fail "the icon stayed in the tray"
tray_output=$run/tray.txt

# --- With a status-notifier watcher too: the icon is its item, and nothing docks in the XEmbed tray.
run=$work/notifier
mkdir -p "$run"
dbus-daemon --session --nofork --nopidfile --print-address=1 > "$run/bus.txt" 2> /dev/null &
pids+=("$!")
wait_until line_in "$run/bus.txt" . || fail "the private session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$run/bus.txt")
export DBUS_SESSION_BUS_ADDRESS
"$watcher" > "$run/watcher.txt" 2>&1 &
watcher_pid=$!
pids+=("$watcher_pid")
wait_until line_in "$run/watcher.txt" "^ready" || fail "the test watcher did not start"
start_program notifier
wait_until line_in "$run/watcher.txt" "^registered" || fail "no item registered with the watcher"
item=$(awk '/^registered/ {print $2; exit}' "$run/watcher.txt")
[ "$(grep -c "^docked" "$tray_output")" = 1 ] || fail "the icon docked in the XEmbed tray as well"
item_call() { gdbus call --session --dest "$item" --object-path /StatusNotifierItem --method "$@"; }
property() { item_call org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"; }
expect_property() {
  local got
  got=$(property "$1") || fail "the item has no $1"
  [ "$got" = "$2" ] || fail "the item's $1 is $got, not $2"
}
# The title and the tip are the program's tray tip, as the player window's caption shows it.
expect_property Id "(<'orvella'>,)"
expect_property Title "(<'OrvellaV2'>,)"
expect_property Status "(<'Active'>,)"
expect_property Category "(<'ApplicationStatus'>,)"
expect_property ItemIsMenu "(<false>,)"
expect_property ToolTip "(<('', @a(iiay) [], 'OrvellaV2', '')>,)"
# Every size of icon 143, as opaque ARGB in network order (alpha byte first).
pixmaps=$(property IconPixmap)
[[ "$pixmaps" == *"(32, 32, [byte 0xff,"* ]] || fail "the item's pixmaps lack the 32x32 icon: ${pixmaps:0:120}"
item_call org.kde.StatusNotifierItem.Activate 10 10 > /dev/null
wait_until no_window_sized "$pid" 592x155 || fail "Activate did not hide the player"
item_call org.kde.StatusNotifierItem.Activate 10 10 > /dev/null
wait_until window_sized "$pid" 592x155 || fail "Activate did not show the player again"
item_call org.kde.StatusNotifierItem.ContextMenu 500 500 > /dev/null
choose_exit "ContextMenu"
[ "$menu_x,$menu_y" = "435,500" ] || fail "the menu showed at $menu_x,$menu_y, not centred below 500,500"
check_ended
wait_until line_in "$run/watcher.txt" "^unregistered $item" || fail "the item stayed with the watcher"

# --- A watcher without a host: the icon docks in the XEmbed tray, and goes when that tray ends.
kill "$watcher_pid"
wait "$watcher_pid" 2> /dev/null || true
run=$work/no-host
mkdir -p "$run"
"$watcher" --no-host > "$run/watcher.txt" 2>&1 &
watcher_pid=$!
pids+=("$watcher_pid")
wait_until line_in "$run/watcher.txt" "^ready" || fail "the test watcher did not start again"
start_program no-host
wait_until line_in "$tray_output" "^docked" || fail "the icon did not dock"
[ "$(grep -c "^docked" "$tray_output")" = 2 ] || fail "the icon did not dock in the XEmbed tray"
! line_in "$run/watcher.txt" "^registered" || fail "the icon registered with a watcher that shows no items"
read -r _ icon _ < <(grep "^docked" "$tray_output" | tail -n 1)
kill "$tray_pid"
icon_gone() { ! xwininfo -id "$icon" > /dev/null 2>&1; }
wait_until icon_gone || fail "the icon stayed as a window of its own when the tray ended"
read -r player_x player_y < <(player_of "$pid")
xdotool mousemove $((player_x + 581)) $((player_y + 9)) click 1
check_ended
kill "$watcher_pid"

# --- Without a tray, on a session bus without a watcher: the program starts without its icon, and the
# close button ends it.
start_program no-tray
read -r player_x player_y < <(player_of "$pid")
xdotool mousemove $((player_x + 581)) $((player_y + 9)) click 1
check_ended
if grep -qi "error" "$run/stderr.txt"; then fail "errors were reported"; fi

# --- Without a tray the title bar stands in for the icon: a right click there gives the icon's menu.
start_program no-tray-menu
read -r player_x player_y < <(player_of "$pid")
xdotool mousemove $((player_x + 300)) $((player_y + 9)) click 3
choose_exit "a right click on the title bar"
check_ended
# --- A tray that starts after the program: the icon docks in it then, and its menu ends the program.
start_program late-tray
"$tray_host" > "$run/tray.txt" 2>&1 &
late_tray_pid=$!
pids+=("$late_tray_pid")
wait_until line_in "$run/tray.txt" "^docked" || fail "the icon did not dock in a tray that started after the program"
read -r _ icon icon_x icon_y < <(grep "^docked" "$run/tray.txt")
xdotool mousemove "$icon_x" "$icon_y" click 3
choose_exit "a right click on the icon in a tray that started later"
check_ended
wait_until line_in "$run/tray.txt" "^undocked $icon" || fail "the icon stayed in the tray that started later"
kill "$late_tray_pid"
wait "$late_tray_pid" 2> /dev/null || true

# --- Without a tray, under a window manager: the minimise button minimises the player itself (hidden
# behind a minimised tray window, nothing could bring it back), and a second start brings it back.
if command -v twm > /dev/null; then
  cat > "$work/twmrc" <<'RC'
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
RandomPlacement
UsePPosition "on"
NoTitle
RC
  twm -f "$work/twmrc" > "$work/twm.log" 2>&1 &
  pids+=("$!")
  start_program no-tray-minimise
  read -r player_x player_y < <(player_of "$pid")
  player_window=$(windows_of "$pid" | awk '$2 == "592x155" {print $1; exit}')
  xdotool mousemove $((player_x + 561)) $((player_y + 9)) click 1
  iconified() { xprop -id "$player_window" WM_STATE 2> /dev/null | grep -q "window state: Iconic"; }
  wait_until iconified || fail "the minimise button did not minimise the player"
  ORVELLA_CONFIG_DIR=$run/config XDG_DATA_HOME=$run/data HOME=$run/home ORVELLA_RUNTIME_DIR=$run/run \
    ORVELLA_DRIVES=$run/drives.conf ORVELLA_BROKER_SOCKET=$run/broker.sock \
    timeout 20 "$program" 'C:\Music\song.sdi' > /dev/null 2> "$run/second.txt" || fail "the second start failed"
  grep -q "start-up 6: file handed over" "$run/second.txt" || fail "the second start handed nothing over"
  wait_until window_sized "$pid" 592x155 || fail "the second start did not bring the player back"
  read -r player_x player_y < <(player_of "$pid")
  xdotool mousemove $((player_x + 581)) $((player_y + 9)) click 1
  check_ended
else
  echo "twm is missing: the minimise without a tray is not tried"
fi
echo "the icon docked, or registered with a watcher, hid and showed the player and ended the program; without a tray the close button did"
