#!/usr/bin/env bash
# Window titles under Xvfb: a window and its dialog with Japanese titles carry them as UTF-8 in
# _NET_WM_NAME (type UTF8_STRING), as window managers and task bars read them, and a title changed while
# the dialog shows is the new one there. xprop reads the bytes; the program's lines pace the script (see
# x11_title_main.cpp), each wait for one bounded.
# Usage: x11_title_test.sh <program> <work folder>
set -euo pipefail
program=$1
work=$2
source "$(dirname "$0")/../../support/under_xvfb.sh"
run_under_xvfb xdotool xprop -- "$@"
rm -rf "$work"
mkdir -p "$work"
source "$(dirname "$0")/../../support/program_lines.sh"
start_paced "$work" "$program" "$work"
# A text as xprop gives its bytes in hexadecimal ("0xe9, 0x9f, ...").
as_hex() {
  printf '%s' "$1" | od -An -v -tx1 | tr -s ' \n' ' ' | sed -e 's/^ //' -e 's/ $//' -e 's/ /, 0x/g' -e 's/^/0x/'
}
# Checks that property $2 of window $1 is UTF8_STRING holding the text $3 ($4 names it for the message).
expect_name() {
  local typed bytes
  typed=$(xprop -id "$1" "$2")
  [[ "$typed" == "$2(UTF8_STRING) = "* ]] || { fail "$4: $2 is not UTF-8: $typed"; return; }
  bytes=$(xprop -id "$1" -notype -f "$2" 8x ' $0+' "$2")
  [ "$bytes" = "$2 $(as_hex "$3")" ] || fail "$4: $2 holds $bytes"
}

library=$'\xe9\x9f\xb3\xe6\xa5\xbd\xe3\x83\xa9\xe3\x82\xa4\xe3\x83\x96\xe3\x83\xa9\xe3\x83\xaa'  # 音楽ライブラリ
format=$'\xe3\x83\xa1\xe3\x83\xa2\xe3\x83\xaa\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xbc\xe3\x83\x89\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xbc\xe3\x83\x9e\xe3\x83\x83\xe3\x83\x88'  # メモリーカードのフォーマット
working=$'\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xbc\xe3\x83\x9e\xe3\x83\x83\xe3\x83\x88\xe4\xb8\xad'  # フォーマット中

next "ready"
[ "$said" = ready ] || give_up "expected ready, got: $said"
# The program's two windows; the dialog is the one transient for the other.
owner="" dialog=""
for window in $(xdotool search --all --pid "$pid" --class '^Kit_x11_title$'); do
  if xprop -id "$window" WM_TRANSIENT_FOR | grep -q 'window id'; then dialog=$window; else owner=$window; fi
done
[ -n "$owner" ] && [ -n "$dialog" ] || give_up "the window and the dialog are not both shown"
for property in _NET_WM_NAME _NET_WM_ICON_NAME; do
  expect_name "$owner" "$property" "$library" "the window"
  expect_name "$dialog" "$property" "$format" "the dialog"
done
echo go >&4
next "changed"
[ "$said" = changed ] || give_up "expected changed, got: $said"
expect_name "$dialog" _NET_WM_NAME "$working" "the dialog's new title"
echo go >&4
next "end"
[ "$said" = "end 1" ] || fail "the dialog ended with: $said"
wait "$pid" || fail "the program ended with $?"
[ "$failures" -eq 0 ] || exit 1
echo "the window's and the dialog's titles, and a changed title, are UTF-8 in _NET_WM_NAME"
