# Sourced by the scripts that run the program under X and wait on what it does in its own time:
#   wait_until COMMAND...    runs COMMAND until it succeeds, for at most 20 s (the program, the X server
#                            and the bus each go at their own pace)
#   line_in FILE PATTERN     FILE has a line that PATTERN matches
#   stop_services FOLDER...  stops the manager service that a run started in each runtime folder given
#   fail MESSAGE             says so, shows $work/stderr.txt if there is one, and ends the script
#   program_user FOLDER      a new user in FOLDER (emptied first, then $work): a home with a download
#                            folder, a runtime folder and broker socket of its own, the simulated sound
#                            device and the debugger output
#   start_player PROGRAM ARGS...
#                            runs it for that user (its id in $pid, its output in $work/stdout.txt and
#                            stderr.txt) until its start-up has run and its player shows, whose place is
#                            then in $X and $Y; the program and its manager service are stopped at the exit
#   find_window SIZE         the program $pid shows a window of that size (WxH): its id in $found, its
#                            place in $X and $Y
#   gone SIZE                it shows none
#   focused SIZE             it shows one, and that window has the X keyboard focus
#   type_text TEXT           xdotool types TEXT, slowly enough for letters beyond the keyboard map

wait_until() {
  local deadline=$((SECONDS + 20))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

line_in() { grep -q "$2" "$1" 2> /dev/null; }

stop_services() {
  local folder state
  for folder in "$@"; do
    for state in "$folder"/services/*.pid; do
      [ -f "$state" ] && kill "$(cut -d' ' -f1 "$state")" 2> /dev/null || true
    done
  done
}

fail() {
  echo "$*"
  [ -f "$work/stderr.txt" ] && cat "$work/stderr.txt"
  exit 1
}

program_user() {
  work=$1
  rm -rf "$work"
  mkdir -p "$work/home/Downloads" "$work/run"
  chmod 700 "$work/run"
  export HOME=$work/home ORVELLA_RUNTIME_DIR=$work/run ORVELLA_BROKER_SOCKET=$work/broker.sock
  export ORVELLA_DEBUG_OUTPUT=1 ORVELLA_WAVE=simulated
  unset ORVELLA_PRESENTER XDG_CONFIG_HOME XDG_DATA_HOME
}

start_player() {
  "$@" > "$work/stdout.txt" 2> "$work/stderr.txt" &
  pid=$!
  trap 'kill "$pid" 2> /dev/null || true; stop_services "$work/run"' EXIT
  wait_until line_in "$work/stderr.txt" "start-up 21: running" || fail "the start-up did not finish"
  wait_until find_window 592x155 || fail "the player window did not show"
}

find_window() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
    if xdotool getwindowgeometry "$window" | grep -q "Geometry: $1\$"; then
      found=$window
      eval "$(xdotool getwindowgeometry --shell "$window")"
      return 0
    fi
  done
  return 1
}

gone() { ! find_window "$1"; }

# focused SIZE: find_window SIZE, and that window has the X keyboard focus. A window shows a moment before
# the program gives it the focus, and keys sent in that moment reach no window of the program.
focused() { find_window "$1" && [ "$(xdotool getwindowfocus 2> /dev/null)" = "$found" ]; }

# type_text TEXT: xdotool types it. A letter the keyboard map lacks is bound to a spare key for the moment
# of its press and then unbound; a program reads the key's letter from the map when it handles the press,
# so one that is slow to read (a sanitizer build on a busy machine) can find the key unbound already and
# lose the letter. xdotool leaves each binding in place for the delay between letters: a generous one.
type_text() { xdotool type --delay 150 "$1"; }
