#!/usr/bin/env bash
# A tray icon under Xvfb (kit_x11_tray). In the tests' own XEmbed tray: the icon window carries the tip as
# its name, the program's class and the XEmbed mapped flag, and shows the icon's colour where the tray put
# it; each button's press and release come back as its down and up messages with the cursor at the click; a
# change of icon and tip shows; the keys reach the menu of a hidden window opened at the middle button's
# release, wherever the pointer is; and a delete takes the icon out of the tray. As an item of the tests' own
# status-notifier watcher (on a private session bus, beside that tray): the title, tip and pixmaps, the
# three activations with their points, a change announced with NewIcon, NewTitle and NewToolTip, and a
# delete that takes the item off the watcher. A tray, and a watcher, that start after the program take the
# icon that waited for them, and its menu takes the keys; when that watcher leaves, the next tray takes the
# icon. With neither, the add fails at once.
# Usage: x11_tray_test.sh <kit_x11_tray> <xembed tray host> <status-notifier watcher> <work folder>
set -euo pipefail
program=$1
tray_host=$2
watcher=$3
work=$4
source "$(dirname "$0")/../../support/under_xvfb.sh"
run_under_xvfb xdotool xprop import dbus-daemon gdbus -- "$@"
rm -rf "$work"
mkdir -p "$work"
unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done' EXIT
fail() { echo "$*"; for f in "$work"/*.txt; do echo "--- $f"; cat "$f"; done; exit 1; }
# Waits (at most 20 s) until the command succeeds: for what the X server and the bus do on their own time.
wait_until() {
  local deadline=$((SECONDS + 20))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
line_in() { grep -qx -- "$2" "$1" 2> /dev/null; }
expect_lines() {
  local file=$1 line
  shift
  for line in "$@"; do
    wait_until line_in "$file" "$line" || fail "no \"$line\" in $file"
  done
}
# The colour of the screen at a point, as #RRGGBB.
colour_at() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
colour_is() { [ "$(colour_at "$1" "$2")" = "$3" ]; }

# --- The XEmbed tray.
"$tray_host" > "$work/tray.txt" 2>&1 &
pids+=("$!")
wait_until line_in "$work/tray.txt" ready || fail "the test tray did not start"
"$program" "$work" > "$work/xembed.txt" 2>&1 &
pid=$!
pids+=("$pid")
expect_lines "$work/xembed.txt" "added 1"
wait_until grep -q "^docked" "$work/tray.txt" || fail "the icon did not dock"
read -r _ icon x y < <(grep "^docked" "$work/tray.txt")
properties=$(xprop -id "$icon" WM_NAME WM_CLASS _XEMBED_INFO _NET_WM_PID)
for want in 'WM_NAME(STRING) = "first tip"' 'WM_CLASS(STRING) = "kit_x11_tray", "Kit_x11_tray"' \
    '_XEMBED_INFO(_XEMBED_INFO) = 0x0, 0x1' "_NET_WM_PID(CARDINAL) = $pid"; do
  grep -qxF "$want" <<< "$properties" || fail "the icon window lacks $want: $properties"
done
wait_until colour_is "$x" "$y" "#206080" || fail "the icon shows $(colour_at "$x" "$y"), not #206080"
xdotool mousemove "$x" "$y" click 1
expect_lines "$work/xembed.txt" "click 0x201" "click 0x202" "at $x $y" "modified 1"
wait_until colour_is "$x" "$y" "#C04020" || fail "the changed icon shows $(colour_at "$x" "$y"), not #C04020"
xprop -id "$icon" WM_NAME | grep -qF '"second tip"' || fail "the icon window's name did not change"
xdotool mousemove $((x - 3)) $((y + 2)) click 2
expect_lines "$work/xembed.txt" "click 0x207" "click 0x208" "at $((x - 3)) $((y + 2))" "menu shown"
# The menu of a window that never shows takes the keys, with the pointer away from it.
xdotool mousemove 600 300 key Down Down Return
expect_lines "$work/xembed.txt" "menu 2"
xdotool mousemove $((x - 3)) $((y + 2)) click 3
expect_lines "$work/xembed.txt" "click 0x204" "click 0x205" "deleted 1" "end"
expect_lines "$work/tray.txt" "undocked $icon"
wait "$pid" || fail "the program ended with $?"

# start_late LINES HOST HOST_LINES WHAT: the program (its lines in $work/LINES) with nothing yet to take its
# icon, then HOST (its lines in $work/HOST_LINES), until the host is ready.
start_late() {
  "$program" "$work" late > "$work/$1" 2>&1 &
  pid=$!
  pids+=("$pid")
  expect_lines "$work/$1" "added 0"
  "$2" > "$work/$3" 2>&1 &
  pids+=("$!")
  wait_until line_in "$work/$3" ready || fail "$4 did not start again"
}

# --- An XEmbed tray that starts after the program: its announcement docks the icon that waited for it.
kill "${pids[0]}"
wait "${pids[0]}" 2> /dev/null || true
start_late late-xembed.txt "$tray_host" late-tray.txt "the test tray"
wait_until grep -q "^docked" "$work/late-tray.txt" || fail "the icon did not dock in a tray that started later"
read -r _ icon x y < <(grep "^docked" "$work/late-tray.txt")
wait_until colour_is "$x" "$y" "#206080" || fail "the late icon shows $(colour_at "$x" "$y"), not #206080"
xdotool mousemove "$x" "$y" click 2
expect_lines "$work/late-xembed.txt" "click 0x207" "click 0x208" "menu shown"
xdotool key Escape
expect_lines "$work/late-xembed.txt" "menu 0"
xdotool mousemove "$x" "$y" click 3
expect_lines "$work/late-xembed.txt" "click 0x204" "click 0x205" "deleted 1" "end"
expect_lines "$work/late-tray.txt" "undocked $icon"
wait "$pid" || fail "the program ended with $?"
tray_pid=${pids[-1]}

# --- A status-notifier watcher on a private session bus, beside the XEmbed tray.
dbus-daemon --session --nofork --nopidfile --print-address=1 > "$work/bus.txt" 2> /dev/null &
pids+=("$!")
wait_until grep -q . "$work/bus.txt" || fail "the private session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.txt")
export DBUS_SESSION_BUS_ADDRESS
"$watcher" > "$work/watcher.txt" 2>&1 &
watcher_pid=$!
pids+=("$watcher_pid")
wait_until line_in "$work/watcher.txt" ready || fail "the test watcher did not start"
"$program" "$work" > "$work/notifier.txt" 2>&1 &
pid=$!
pids+=("$pid")
expect_lines "$work/notifier.txt" "added 1"
wait_until grep -q "^registered" "$work/watcher.txt" || fail "no item registered"
item=$(awk '/^registered/ {print $2; exit}' "$work/watcher.txt")
[ "$(grep -c "^docked" "$work/late-tray.txt")" = 1 ] || fail "the icon docked in the XEmbed tray as well"
item_call() { gdbus call --session --dest "$item" --object-path /StatusNotifierItem --method "$@"; }
property() { item_call org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"; }
[ "$(property Title)" = "(<'first tip'>,)" ] || fail "the title is $(property Title)"
[ "$(property ToolTip)" = "(<('', @a(iiay) [], 'first tip', '')>,)" ] || fail "the tip is $(property ToolTip)"
[ "$(property Id)" = "(<'kit_x11_tray'>,)" ] || fail "the id is $(property Id)"
pixmaps=$(property IconPixmap)
# Both sizes, largest first, each pixel alpha, red, green, blue.
first_pixels() { grep -oE '\([0-9]+, [0-9]+, \[(byte )?(0x[0-9a-f]+, ){3}0x[0-9a-f]+' | sed 's/byte //' | tr '\n' ';'; }
sizes=$(first_pixels <<< "$pixmaps")
[ "$sizes" = "(32, 32, [0xff, 0x20, 0x60, 0x80;(16, 16, [0xff, 0x20, 0x60, 0x80;" ] || fail "the pixmaps begin $sizes"
[ "$(grep -o '0x' <<< "$pixmaps" | wc -l)" = $(((32 * 32 + 16 * 16) * 4)) ] || fail "the pixmaps lack pixels"
item_call org.kde.StatusNotifierItem.Activate 7 9 > /dev/null
expect_lines "$work/notifier.txt" "click 0x201" "click 0x202" "at 7 9" "modified 1"
expect_lines "$work/watcher.txt" "signal NewIcon" "signal NewTitle" "signal NewToolTip"
[ "$(property Title)" = "(<'second tip'>,)" ] || fail "the changed title is $(property Title)"
sizes=$(property IconPixmap | first_pixels)
[ "$sizes" = "(32, 32, [0xff, 0xc0, 0x40, 0x20;" ] || fail "the changed pixmaps begin $sizes"
item_call org.kde.StatusNotifierItem.SecondaryActivate 11 13 > /dev/null
expect_lines "$work/notifier.txt" "click 0x207" "click 0x208" "at 11 13" "menu shown"
xdotool mousemove 600 300 key Escape
expect_lines "$work/notifier.txt" "menu 0"
item_call org.kde.StatusNotifierItem.ContextMenu 17 19 > /dev/null
expect_lines "$work/notifier.txt" "click 0x204" "click 0x205" "at 17 19" "deleted 1" "end"
expect_lines "$work/watcher.txt" "unregistered $item"
wait "$pid" || fail "the program ended with $?"

# --- A watcher that starts after the program (and no XEmbed tray): the icon becomes its item then.
kill "$tray_pid" "$watcher_pid"
wait "$tray_pid" "$watcher_pid" 2> /dev/null || true
start_late late-notifier.txt "$watcher" late-watcher.txt "the test watcher"
wait_until grep -q "^registered" "$work/late-watcher.txt" || fail "no item registered with a watcher that started later"
item=$(awk '/^registered/ {print $2; exit}' "$work/late-watcher.txt")
[ "$(property Title)" = "(<'first tip'>,)" ] || fail "the late item's title is $(property Title)"
item_call org.kde.StatusNotifierItem.SecondaryActivate 21 23 > /dev/null
expect_lines "$work/late-notifier.txt" "click 0x207" "click 0x208" "at 21 23" "menu shown"
xdotool mousemove 600 300 key Down Return
expect_lines "$work/late-notifier.txt" "menu 1"
# The watcher leaves: the item goes with it, and the icon waits for the XEmbed tray that starts next.
kill "${pids[-1]}"
wait "${pids[-1]}" 2> /dev/null || true
"$tray_host" > "$work/last-tray.txt" 2>&1 &
pids+=("$!")
wait_until grep -q "^docked" "$work/last-tray.txt" || fail "the icon did not dock in a tray after its watcher left"
read -r _ icon x y < <(grep "^docked" "$work/last-tray.txt")
xdotool mousemove "$x" "$y" click 3
expect_lines "$work/late-notifier.txt" "click 0x204" "click 0x205" "deleted 1" "end"
expect_lines "$work/last-tray.txt" "undocked $icon"
wait "$pid" || fail "the program ended with $?"

# --- Neither: the add fails, and the program ends without waiting on anything.
unset DBUS_SESSION_BUS_ADDRESS
for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
for p in "${pids[@]}"; do wait "$p" 2> /dev/null || true; done
code=0
timeout 20 "$program" "$work" > "$work/none.txt" 2>&1 || code=$?
[ "$code" = 0 ] || fail "without a tray the program ended with $code"
[ "$(cat "$work/none.txt")" = "$(printf 'added 0\nend')" ] || fail "without a tray: $(cat "$work/none.txt")"
echo "the icon docked in the XEmbed tray and was an item of the watcher: clicks, changes and the delete came through"
