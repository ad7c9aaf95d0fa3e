#!/usr/bin/env bash
# The closing list of ./kx bench (tools/run_benchmarks.sh): benchmarks that print an expectation
# not held in either spelling ("NOT held" as bench/expectation.h writes it, "NOT HELD", "not
# held") are all listed at the end, those that held are not, and a run where every one held says
# so; a benchmark program that fails makes the run fail.
set -euo pipefail

tool="$(cd "$(dirname "$0")/../.." && pwd)/tools/run_benchmarks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A benchmark program that prints the given lines and ends with the given status.
bench() {
  local folder=$1 name=$2 code=$3
  shift 3
  mkdir -p "$folder"
  { echo '#!/bin/sh'; for line in "$@"; do printf "echo '%s'\n" "$line"; done; echo "exit $code"; } \
    >"$folder/${name}_bench"
  chmod +x "$folder/${name}_bench"
}

# The lines after the closing list's heading, or the closing line.
closing() { sed -n '/^Expectations NOT held:$/,$p; /^Every expectation held\.$/p' "$1"; }

fail() {
  echo "FAILED: $*"
  status=1
}

# Either spelling, beside expectations that held and lines that only mention the words.
bench "$work/mixed" a 0 "expectation: the cache is warm: held" "expectation: a build within 1.3 times: NOT held"
bench "$work/mixed" b 0 "HundredPastes/side:1: expectation NOT HELD: a paste in 12384 rows costs 3 times" \
  "ClickAndOneCellPaste: expectation held: a click in 12384 rows costs 1 times"
bench "$work/mixed" c 0 "figures: min 1 ms median 2 ms" "expectation: the writer: not held"
code=0
"$tool" "$work/mixed" >"$work/mixed.out" 2>&1 || code=$?
[ "$code" = 0 ] || fail "a run whose programs all ended well ended with $code"
closing "$work/mixed.out" >"$work/mixed.list"
for line in "expectation: a build within 1.3 times: NOT held" \
  "HundredPastes/side:1: expectation NOT HELD: a paste in 12384 rows costs 3 times" \
  "expectation: the writer: not held"; do
  grep -qxF "$line" "$work/mixed.list" || fail "not in the closing list: $line"
done
[ "$(wc -l <"$work/mixed.list")" = 4 ] || fail "the closing list holds more than the three not held"
grep -q "Every expectation held" "$work/mixed.out" && fail "a run with failures said every expectation held"

# Only the upper-case spelling: the run where grid paste alone fails.
bench "$work/upper" grid_paste 0 "ClickAndOneCellPaste: expectation NOT HELD: a click costs 5 times"
bench "$work/upper" xls 0 "expectation: the writer's process takes at most a tenth: held"
"$tool" "$work/upper" >"$work/upper.out" 2>&1 || true
closing "$work/upper.out" | grep -qxF "ClickAndOneCellPaste: expectation NOT HELD: a click costs 5 times" ||
  fail "the upper-case spelling is not in the closing list"
grep -q "Every expectation held" "$work/upper.out" && fail "a run with an upper-case failure said every expectation held"

# Every one held; a program that fails fails the run.
bench "$work/held" a 0 "expectation: the cache is warm: held"
bench "$work/held" b 3 "expectation: the writer: held"
code=0
"$tool" "$work/held" >"$work/held.out" 2>&1 || code=$?
[ "$(closing "$work/held.out")" = "Every expectation held." ] || fail "a run where all held does not say so"
[ "$code" = 1 ] || fail "a run with a failing program ended with $code"

[ "$status" = 0 ] && echo "the closing list holds every expectation not held"
exit $status
