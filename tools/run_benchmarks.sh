#!/usr/bin/env bash
# Runs every benchmark program (*_bench) of a folder, one after the other, and ends with the
# closing list: every expectation a benchmark judged NOT held, said again at the end where it is
# seen, or that every one held. ./kx bench runs it on build/release/bench.
#
#   tools/run_benchmarks.sh FOLDER
#
# Benchmarks print "expectation: <claim>: held" or "...: NOT held" (bench/expectation.h). The
# list matches the words in any case, so a line spelled another way is not left out. The exit
# status is 1 when a benchmark program failed, whatever the expectations say.
set -euo pipefail

folder=${1:?usage: tools/run_benchmarks.sh FOLDER}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
for b in "$folder"/*_bench; do
  [ -x "$b" ] || continue
  "$b" 2>&1 | tee -a "$log" || failed=1
done
echo
if grep -qi "expectation.*not held" "$log"; then
  echo "Expectations NOT held:"
  grep -i "expectation.*not held" "$log"
else
  echo "Every expectation held."
fi
exit $failed
