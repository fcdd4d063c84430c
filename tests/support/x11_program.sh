# Sourced by the scripts that drive a test program on X (after run_under_xvfb): the program prints one
# line per step to a pipe, the script reads them, clicks with xdotool and takes screenshots.
#   work_folder "$work"              a fresh work folder with a runtime folder and home of its own
#   start_program PROGRAM ARGS...    runs it, its lines readable on fd 3, its errors in $work/stderr.txt
#   read_line "what failed" VAR...   reads the next line into VARs, or fails with the message
#   expect LINE                      the next line must be LINE
#   screenshot FILE [W H X Y]        the root window, or the given rectangle of it
#   kept_difference KEPT ACTUAL FUZZ [X Y W H]...
#                                    the count of pixels that differ from the kept image, leaving out
#                                    the rectangles given (what moves on its own: convert fills them
#                                    alike in both); with ORVELLA_UPDATE_GOLDEN=1 the kept image is
#                                    replaced first
#   within_kept COUNT LIMIT WHAT     fails unless COUNT is a number no greater than LIMIT
#   finish_program                   waits for the program, which must exit 0
# Uses $work as set by work_folder.

line_timeout=60

source "$(dirname "${BASH_SOURCE[0]}")/program_waits.sh"  # fail

work_folder() {
  work=$1
  rm -rf "$work"
  mkdir -p "$work/run" "$work/home"
  chmod 700 "$work/run"
  export ORVELLA_RUNTIME_DIR=$work/run HOME=$work/home XDG_DATA_HOME=$work/home
}

start_program() {
  mkfifo "$work/lines"
  "$@" > "$work/lines" 2> "$work/stderr.txt" &
  program_pid=$!
  trap 'kill "$program_pid" 2> /dev/null || true' EXIT
  exec 3< "$work/lines"
}

# The variables are set in the caller's scope.
read_line() {
  local what=$1
  shift
  read -r -t "$line_timeout" "$@" <&3 || fail "$what"
}

expect() {
  local line
  read -r -t "$line_timeout" line <&3 || fail "no '$1'"
  [ "$line" = "$1" ] || fail "unexpected: $line (waiting for $1)"
}

screenshot() {
  if [ $# -ge 5 ]; then
    import -window root -crop "${2}x${3}+${4}+${5}" +repage "$1"
  else
    import -window root "$1"
  fi
}

kept_difference() {
  local kept=$1 actual=$2 fuzz=$3
  shift 3
  if [ "${ORVELLA_UPDATE_GOLDEN:-}" = 1 ]; then
    cp "$actual" "$kept"
  fi
  if [ $# -gt 0 ]; then
    local draw=()
    while [ $# -ge 4 ]; do
      draw+=(-draw "rectangle $1,$2 $(($1 + $3 - 1)),$(($2 + $4 - 1))")
      shift 4
    done
    convert "$kept" -fill magenta "${draw[@]}" "$work/kept-masked.png"
    convert "$actual" -fill magenta "${draw[@]}" "$work/actual-masked.png"
    kept=$work/kept-masked.png actual=$work/actual-masked.png
  fi
  compare -metric AE -fuzz "$fuzz" "$kept" "$actual" null: 2>&1 || true
}

within_kept() {
  if ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -gt "$2" ]; then
    echo "$3 differs from the kept image in $1 pixels (see $work)"
    exit 1
  fi
}

finish_program() {
  local code=0
  wait "$program_pid" || code=$?
  trap - EXIT
  [ "$code" = 0 ] || fail "the program ended with $code"
}
