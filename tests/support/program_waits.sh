# Sourced by the scripts that run the program under X and wait on what it does in its own time:
#   wait_until COMMAND...    runs COMMAND until it succeeds, for at most 20 s (the program, the X server
#                            and the bus each go at their own pace)
#   line_in FILE PATTERN     FILE has a line that PATTERN matches
#   stop_services FOLDER...  stops the manager service that a run started in each runtime folder given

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
