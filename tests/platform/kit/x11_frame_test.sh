#!/usr/bin/env bash
# A self-framed window under Xvfb with a window manager (twm: Xvfb alone iconifies nothing, so WM_STATE
# never turns iconic), driven by xdotool: a click on its own minimise button iconifies the X window
# (WM_STATE IconicState, unmapped), the window manager's de-iconifying restores it, the window manager's
# iconifying minimises it as well, _NET_WM_ICON carries both sizes of its icon, and its close button ends
# it. The program's lines say what it saw (see x11_frame_main.cpp); each wait is bounded.
# Usage: x11_frame_test.sh <program> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/../../support/under_xvfb.sh"
run_under_xvfb xdotool xprop xwininfo twm -- "$@"
rm -rf "$work"
mkdir -p "$work"
# twm with the server's own font, placing windows where they ask, without title bars of its own.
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
wm=$!
mkfifo "$work/said"
"$program" "$work" > "$work/said" &
pid=$!
exec 3< "$work/said"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
finish() {
  kill "$pid" "$wm" 2> /dev/null || true
}
trap finish EXIT
give_up() {
  echo "FAILED: $*"
  exit 1
}
said=""
next() {
  read -r -t 30 -u 3 said || give_up "the program said nothing more while the test waited for: $1"
}
# Waits (at most 30 seconds between changes) until the window's WM_STATE reads the state given.
await_state() {
  local spy line found=1
  rm -f "$work/spy"
  mkfifo "$work/spy"
  xprop -spy -id "$window" WM_STATE > "$work/spy" 2> /dev/null &
  spy=$!
  while read -r -t 30 line; do
    if [[ $line == *"window state: $1"* ]]; then
      found=0
      break
    fi
  done < "$work/spy"
  kill "$spy" 2> /dev/null || true
  wait "$spy" 2> /dev/null || true
  return $found
}
map_state() {
  xwininfo -id "$window" | sed -n 's/^ *Map State: //p'
}

next "ready"
read -r word minX minY closeX closeY <<< "$said"
[ "$word" = ready ] || give_up "expected ready, got: $said"
window=$(xdotool search --all --pid "$pid" --name '^kit frame$' | head -n 1)
[ -n "$window" ] || give_up "xdotool finds no window of the program"
await_state Normal || give_up "the window manager never took the window (twm: $(head -c 300 "$work/twm.log"))"

icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[ "$icons" = "Icon (32 x 32) Icon (16 x 16) " ] || fail "_NET_WM_ICON holds: $icons"

# The window's own minimise button.
xdotool mousemove --window "$window" "$minX" "$minY" click 1
next "the minimising"
[ "$said" = minimized ] || fail "a click on the minimise button gave: $said"
await_state Iconic || fail "WM_STATE never became iconic"
[ "$(map_state)" = IsUnMapped ] || fail "the minimised window is $(map_state)"

# The window manager brings it back (as a click on its icon would).
xdotool windowmap "$window"
next "the restoring"
[ "$said" = restored ] || fail "the window manager's de-iconifying gave: $said"
await_state Normal || fail "WM_STATE never became normal again"
[ "$(map_state)" = IsViewable ] || fail "the restored window is $(map_state)"

# The window manager's own iconifying minimises the window too, and its de-iconifying restores it.
xdotool windowminimize "$window"
next "the window manager's minimising"
[ "$said" = minimized ] || fail "the window manager's iconifying gave: $said"
xdotool windowmap "$window"
next "the second restoring"
[ "$said" = restored ] || fail "the second de-iconifying gave: $said"
await_state Normal || fail "WM_STATE never became normal the second time"

# The close button ends it.
xdotool mousemove --window "$window" "$closeX" "$closeY" click 1
next "the end"
[ "$said" = end ] || fail "a click on the close button gave: $said"
wait "$pid" || fail "the program ended with $?"
[ "$failures" -eq 0 ] || exit 1
echo "the frame button minimised the window, the window manager iconified and restored it, the icon and close button worked"
