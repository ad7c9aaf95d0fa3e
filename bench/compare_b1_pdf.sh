#!/usr/bin/env bash
# B1 (a grouped list of ROWS items with page N of M) built and printed to the PDF printer by this
# checkout and by an earlier commit, both built in Release, their runs interleaved in one go.
#
#   bench/compare_b1_pdf.sh [COMMIT [ROWS [ROUNDS]]]     (defaults: f18eb35, 100000, 3)
#
# The earlier commit is checked out in build/compare/<commit> (a detached worktree) and built
# there in Release with its own benchmarks, through the same compiler cache; this checkout's
# benchmarks are build/release's (./kx bench builds them). Each round runs each side's
# BM_BuildAndPrintGroupedListToPdf/ROWS/0 once as a process of its own (three repetitions
# inside, their median and minimum taken), the side that runs first alternating from round to
# round, and takes the process's CPU time (user and system, all its threads) from the shell. The
# earlier commit builds with KX_BUILD_JOBS jobs (default: all cores). The script prints every
# round with the load, which side ran first and each side's median and minimum wall time and
# process CPU, then the min and median of each side's wall time and process CPU over the rounds
# and their ratios, whether this checkout is at least 1.5 times as fast on both (medians),
# whether both PDFs hold the same text (pdftotext), and whether this checkout's PDF lists its
# fonts with every one embedded (pdffonts). It ends with status 1 when any of these fails.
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

# One run of a side: prints the median wall time in seconds, the process's CPU seconds (user and
# system of all its threads, the making of its data file included) and the minimum wall time of
# its repetitions, then build_s and print_s when the benchmark reports them.
run_side() {
  local binary=$1 keep=$2 out cpu TIMEFORMAT='%3U %3S'
  out=$(mktemp)
  cpu=$( { time KX_BENCH_KEEP_PDF="$keep" "$binary" \
             --benchmark_filter="BM_BuildAndPrintGroupedListToPdf/$ROWS/0/" 2>/dev/null >"$out"; } 2>&1 )
  awk -v cpu="$cpu" '
    function wall() { for (i = 1; i <= NF; ++i) if ($(i + 1) == "ms") return $i / 1000; return "" }
    /_median/ {
      median = wall()
      rest = ""
      for (i = 1; i <= NF; ++i) if ($i ~ /^(build_s|print_s)=/) rest = rest " " $i
    }
    /_min / { minimum = wall() }
    END {
      if (median == "") exit
      split(cpu, t, " ")
      printf "%.3f %.3f %.3f%s\n", median, t[1] + t[2], minimum == "" ? median : minimum, rest
    }' "$out"
  rm -f "$out"
}

# Each round runs both sides; the side that runs first alternates, so that neither always meets
# the machine as the other left it (its caches, its frequency, the files just written).
ours=() theirs=() ours_cpu=() theirs_cpu=() ours_min=() theirs_min=()
for round in $(seq 1 "$ROUNDS"); do
  if [ $((round % 2)) = 1 ]; then
    a=$(run_side "$OURS" "$OUT/ours")
    b=$(run_side "$THEIRS" "$OUT/theirs")
    first="this checkout"
  else
    b=$(run_side "$THEIRS" "$OUT/theirs")
    a=$(run_side "$OURS" "$OUT/ours")
    first=$BASE
  fi
  read -r a_wall a_cpu a_min a_rest <<<"$a" || true
  read -r b_wall b_cpu b_min b_rest <<<"$b" || true
  if [ -z "${a_min:-}" ] || [ -z "${b_min:-}" ]; then
    echo "compare: a side reported no median (this checkout: '$a'; $BASE: '$b')" >&2
    exit 1
  fi
  echo "round $round ($first first, load $(cut -d' ' -f1 /proc/loadavg)):" \
       "this checkout median $a_wall s, min $a_min s, CPU $a_cpu s ${a_rest:-};" \
       "$BASE median $b_wall s, min $b_min s, CPU $b_cpu s"
  ours+=("$a_wall") theirs+=("$b_wall") ours_cpu+=("$a_cpu") theirs_cpu+=("$b_cpu")
  ours_min+=("$a_min") theirs_min+=("$b_min")
done

status=0
python3 - "$BASE" "${ours[*]}" "${theirs[*]}" "${ours_cpu[*]}" "${theirs_cpu[*]}" "${ours_min[*]}" \
  "${theirs_min[*]}" <<'PY' || status=1
import statistics, sys
base = sys.argv[1]
ours, theirs, ours_cpu, theirs_cpu, ours_min, theirs_min = ([float(x) for x in arg.split()] for arg in sys.argv[2:8])
held = True
# The wall time's minimum is that of every repetition of every round; the CPU time is taken
# once per process, so its minimum is over the rounds.
for what, a, b, a_least, b_least in (("wall", ours, theirs, ours_min, theirs_min),
                                     ("process CPU", ours_cpu, theirs_cpu, ours_cpu, theirs_cpu)):
    ratio = statistics.median(b) / statistics.median(a)
    print(f"{what:<11}  this checkout min {min(a_least):.3f} s  median {statistics.median(a):.3f} s;  "
          f"{base} min {min(b_least):.3f} s  median {statistics.median(b):.3f} s;  "
          f"{base} / this checkout {ratio:.2f} (medians), {min(b_least) / min(a_least):.2f} (minima)")
    print(f"expectation: B1 to PDF at least 1.5 times as fast as {base} on {what}: " + ("held" if ratio >= 1.5 else "NOT held"))
    held = held and ratio >= 1.5
sys.exit(0 if held else 1)
PY

pdf="b1_${ROWS}_0.pdf"
if ! command -v pdftotext >/dev/null || ! command -v pdffonts >/dev/null; then
  echo "compare: pdftotext or pdffonts is missing (poppler-utils): the PDFs were NOT checked" >&2
  exit 1
fi
if cmp -s <(pdftotext "$OUT/ours/$pdf" -) <(pdftotext "$OUT/theirs/$pdf" -); then
  echo "the two PDFs hold the same text"
else
  echo "the two PDFs' text DIFFERS ($OUT/ours/$pdf, $OUT/theirs/$pdf)"
  exit 1
fi
# pdffonts prints two header lines, then a line per font whose "emb" column is the fifth from the
# end. A PDF that lists no font fails as well as one with a font that is not embedded.
if pdffonts "$OUT/ours/$pdf" 2>/dev/null |
  awk 'NR > 2 { ++fonts; if ($(NF - 4) != "yes") missing = 1 } END { exit !(fonts > 0 && !missing) }'; then
  echo "every font of this checkout's PDF is embedded"
else
  echo "this checkout's PDF lists no font, or fonts that are NOT embedded ($OUT/ours/$pdf)"
  exit 1
fi
exit $status
