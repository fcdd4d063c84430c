# Sourced by the tests that drive a program on an X server of their own:
#   source tests/support/under_xvfb.sh; run_under_xvfb TOOL... -- "$@"
# skips the test (exit 77, which CTest reports as skipped) when xvfb-run or a tool it names is missing,
# and otherwise runs the calling script again inside xvfb-run on a fresh display; in there it returns.
# The display's screen is 1024x768x24 unless the script sets xvfb_screen first.
run_under_xvfb() {
  local tools=(xvfb-run)
  while [ $# -gt 0 ] && [ "$1" != -- ]; do tools+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for tool in "${tools[@]}"; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
  done
  if [ -z "${ORVELLA_UNDER_XVFB:-}" ]; then
    ORVELLA_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 ${xvfb_screen:-1024x768x24}" bash "$0" "$@"
  fi
}
