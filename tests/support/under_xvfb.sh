# Sourced by the tests that drive a program on an X server of their own:
#   source tests/support/under_xvfb.sh; run_under_xvfb TOOL... -- "$@"
# skips the test (exit 77, which CTest reports as skipped) when xvfb-run or a tool it names is missing,
# and otherwise runs the calling script again inside xvfb-run on a fresh display; in there it returns.
# In CI (CI set) a missing tool fails the test instead: the set-up installs every tool a test needs.
# The display's screen is 1024x768x24 unless the script sets xvfb_screen first. A script that sets
# xvfb_monitors (an array: the arguments of one `xrandr --setmonitor` each) has the screen split into those
# RandR monitors before it returns; the server then runs with -noreset, as it would otherwise drop them
# whenever its last client leaves.
run_under_xvfb() {
  local tools=(xvfb-run) monitor
  local monitors=("${xvfb_monitors[@]+"${xvfb_monitors[@]}"}")
  [ ${#monitors[@]} -eq 0 ] || tools+=(xrandr)
  while [ $# -gt 0 ] && [ "$1" != -- ]; do tools+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for tool in "${tools[@]}"; do
    command -v "$tool" > /dev/null && continue
    if [ -n "${CI:-}" ]; then
      echo "FAILED: $tool is missing (scripts/install-deps.sh installs it)"
      exit 1
    fi
    echo "skipped: $tool is missing"
    exit 77
  done
  if [ -z "${ORVELLA_UNDER_XVFB:-}" ]; then
    local server="-screen 0 ${xvfb_screen:-1024x768x24}"
    [ ${#monitors[@]} -eq 0 ] || server="-noreset $server"
    ORVELLA_UNDER_XVFB=1 exec xvfb-run -a -s "$server" bash "$0" "$@"
  fi
  for monitor in "${monitors[@]}"; do
    local arguments
    read -r -a arguments <<< "$monitor"
    xrandr --setmonitor "${arguments[@]}" > /dev/null
  done
}
