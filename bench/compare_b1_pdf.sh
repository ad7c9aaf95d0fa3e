#!/usr/bin/env bash
# B1 (a grouped list of ROWS items with page N of M) built and printed to the PDF printer by this
# checkout and by an earlier commit, both built in Release, their runs interleaved in one go.
#
#   bench/compare_b1_pdf.sh [COMMIT [ROWS [ROUNDS]]]     (defaults: f18eb35, 100000, 3)
#
# The earlier commit is checked out in build/compare/<commit> (a detached worktree) and built
# there in Release with its own benchmarks, through the same compiler cache; this checkout's
# benchmarks are build/release's (./kx bench builds them). Each round runs each side's
# BM_BuildAndPrintGroupedListToPdf/ROWS/0 once (three repetitions inside, median taken). The
# earlier commit builds with KX_BUILD_JOBS jobs (default: all cores). The
# script prints every round, the min and median of each side, their ratio, whether this checkout
# is at least 1.5 times as fast, and whether both PDFs hold the same text (pdftotext).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BASE="${1:-f18eb35}"
ROWS="${2:-100000}"
ROUNDS="${3:-3}"
OURS="$ROOT/build/release/bench/report_build_bench"
BASE_TREE="$ROOT/build/compare/$BASE"
THEIRS="$BASE_TREE/build/release/bench/report_build_bench"

if [ ! -x "$OURS" ]; then
  echo "compare: $OURS is missing; run ./kx bench first" >&2
  exit 1
fi
if [ ! -x "$THEIRS" ]; then
  if [ ! -d "$BASE_TREE" ]; then
    git -C "$ROOT" worktree add --detach "$BASE_TREE" "$BASE" >/dev/null
  fi
  echo "compare: building $BASE in Release in $BASE_TREE"
  export CCACHE_BASEDIR="$BASE_TREE" CCACHE_NOHASHDIR=1
  cmake -S "$BASE_TREE" -B "$BASE_TREE/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=ON >/dev/null
  cmake --build "$BASE_TREE/build/release" --parallel "${KX_BUILD_JOBS:-$(nproc)}" --target report_build_bench >/dev/null
fi

OUT="$ROOT/build/compare/pdf"
mkdir -p "$OUT/ours" "$OUT/theirs"
export QT_QPA_PLATFORM=offscreen

# One run of a side: prints the median wall time in seconds, then build_s and print_s when the
# benchmark reports them.
run_side() {
  local binary=$1 keep=$2
  KX_BENCH_KEEP_PDF="$keep" "$binary" --benchmark_filter="BM_BuildAndPrintGroupedListToPdf/$ROWS/0/" \
    2>/dev/null | awk '/_median/ {
      for (i = 1; i <= NF; ++i) if ($(i + 1) == "ms") { printf "%.3f", $i / 1000; break }
      for (i = 1; i <= NF; ++i) if ($i ~ /^(build_s|print_s)=/) printf " %s", $i
      print ""
    }'
}

ours=() theirs=()
for round in $(seq 1 "$ROUNDS"); do
  a=$(run_side "$OURS" "$OUT/ours")
  b=$(run_side "$THEIRS" "$OUT/theirs")
  echo "round $round: this checkout $a s; $BASE ${b%% *} s"
  ours+=("${a%% *}")
  theirs+=("${b%% *}")
done

python3 - "$BASE" "${ours[*]}" "${theirs[*]}" <<'EOF'
import statistics, sys
base, ours, theirs = sys.argv[1], [float(x) for x in sys.argv[2].split()], [float(x) for x in sys.argv[3].split()]
ratio = statistics.median(theirs) / statistics.median(ours)
print(f"this checkout  min {min(ours):.3f} s  median {statistics.median(ours):.3f} s")
print(f"{base:<14} min {min(theirs):.3f} s  median {statistics.median(theirs):.3f} s")
print(f"{base} / this checkout: {ratio:.2f} (medians)")
print("expectation: B1 to PDF at least 1.5 times as fast as " + base + ": " + ("held" if ratio >= 1.5 else "NOT held"))
EOF

pdf="b1_${ROWS}_0.pdf"
if ! command -v pdftotext >/dev/null; then
  echo "compare: pdftotext is missing (poppler-utils): the PDFs' text was NOT compared" >&2
  exit 1
fi
if cmp -s <(pdftotext "$OUT/ours/$pdf" -) <(pdftotext "$OUT/theirs/$pdf" -); then
  echo "the two PDFs hold the same text"
else
  echo "the two PDFs' text DIFFERS ($OUT/ours/$pdf, $OUT/theirs/$pdf)"
  exit 1
fi
if pdffonts "$OUT/ours/$pdf" | awk 'NR > 2 && $(NF - 4) != "yes" { missing = 1 } END { exit missing }'; then
  echo "every font of this checkout's PDF is embedded"
else
  echo "this checkout's PDF has fonts that are NOT embedded"
  exit 1
fi
