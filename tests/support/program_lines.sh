# Sourced by the tests that pace a program by its lines: the program writes what it saw, one line at a
# time, and waits for a line on its standard input before each step the script drives.
#   source tests/support/program_lines.sh; start_paced WORK PROGRAM [ARGS...]
# starts the program with its output on fd 3 and its input on fd 4 ($pid is the program), and gives
# fail (count a failure and go on), give_up (end the test now) and next (the program's next line into
# $said, waiting at most 30 seconds for it).
start_paced() {
  local work=$1
  shift
  mkfifo "$work/said" "$work/go"
  "$@" > "$work/said" < "$work/go" &
  pid=$!
  exec 3< "$work/said"
  exec 4> "$work/go"
}
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
give_up() {
  echo "FAILED: $*"
  kill "$pid" 2> /dev/null || true
  exit 1
}
said=""
next() {
  read -r -t 30 -u 3 said || give_up "the program said nothing more while the test waited for: $1"
}
