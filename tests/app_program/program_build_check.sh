#!/usr/bin/env bash
# Building the program alone builds every module and program of the product (outside tests/ and bench/)
# and no test program: compares the build graph's inputs of the program with the configure's list
# (program_build_targets.txt: "product|test TARGET FILE" lines).
# Usage: program_build_check.sh NINJA BUILD_DIR PROGRAM_FILE
set -euo pipefail
ninja=$1
dir=$(realpath "$2")
program=$(realpath -m --relative-to="$dir" "$3")
list=$dir/program_build_targets.txt
[ -f "$list" ] || { echo "no $list"; exit 1; }
# The graph names files relative to the tree, the list by their full paths.
"$ninja" -C "$dir" -t inputs "$program" | awk -v root="$dir/" '
  FNR == NR { input[$0] = 1; next }
  {
    file = substr($3, 1, length(root)) == root ? substr($3, length(root) + 1) : $3
    if ($1 == "product") {
      products++
      if (!(file in input)) { print "FAILED: building the program does not build " $2 " (" file ")"; failed = 1 }
    } else if (file in input) {
      print "FAILED: building the program builds the test program " $2; failed = 1
    }
  }
  END {
    if (!failed) print "building the program builds the " products " modules and programs of the product and no test"
    exit failed
  }' - "$list"
