#!/usr/bin/env bash
# Builds the benchmarks in Release (in build-bench) and runs them with interleaved
# repetitions; prints one table of medians and ratios, whose last line sums up the speed
# goals. Extra arguments go to the benchmark program (e.g. --benchmark_filter=ours/3d).
# KY_BENCH_MIN_TIME sets the seconds each repetition of a case runs (default 0.2).
set -euo pipefail

root=$(cd "$(dirname "$0")" && pwd)
build="$root/build-bench"
results="$build/bench-results.json"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_BUILD_BENCH=ON \
  -DKY_SANITIZE=OFF >/dev/null
cmake --build "$build" --target kyprogress_bench -j2 >&2

# The benchmark's own console output goes to stderr, to follow progress; the table to stdout.
# A case that found its scene wrong makes the program fail; the table is printed anyway
# (with the error) and the script then fails too.
status=0
"$build/bench/kyprogress_bench" \
  --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time="${KY_BENCH_MIN_TIME:-0.2}" \
  --benchmark_out="$results" --benchmark_out_format=json \
  "$@" >&2 || status=$?

python3 "$root/bench/report.py" "$results"
exit "$status"
