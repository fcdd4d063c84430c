#!/usr/bin/env bash
# tests/support/under_xvfb.sh when a tool a test names is missing: the test skips itself (exit 77) on a
# developer's machine and fails (exit 1) in CI (CI set), where the set-up has installed every tool.
# Usage: under_xvfb_test.sh
set -uo pipefail
helper="$(cd "$(dirname "$0")" && pwd)/under_xvfb.sh"
failures=0
# ends_with CODE CI_VALUE: a script that names a tool no machine has, run with CI as given ("" unset).
ends_with() {
  local expected=$1 code=0
  if [ -n "$2" ]; then
    CI=$2 bash -c 'source "$0"; run_under_xvfb orvella-no-such-tool -- ; exit 0' "$helper" > /dev/null || code=$?
  else
    env -u CI bash -c 'source "$0"; run_under_xvfb orvella-no-such-tool -- ; exit 0' "$helper" > /dev/null || code=$?
  fi
  if [ "$code" != "$expected" ]; then
    echo "FAILED: with CI='$2' a missing tool ends the test with $code, not $expected"
    failures=$((failures + 1))
  fi
}
ends_with 77 ""
ends_with 1 1
ends_with 1 true
[ "$failures" -eq 0 ] || exit 1
echo "a missing tool skips the test, and fails it in CI"
