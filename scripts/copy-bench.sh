#!/usr/bin/env bash
# range-copy beside cp on one file in the page cache, in one run: each tool copies the same
# file in turn, RUNS times, and the median wall time of each is printed with its ratio to
# cp's. range-copy also puts its copy on disk (fsync) before it names it, which cp does not;
# "cp + sync" shows what that costs cp.
#
#   scripts/copy-bench.sh [--smoke] [--size BYTES] [--runs N] [--build DIR]
#
# --smoke: a small file, one run, every copy compared with the source (what CI runs).
# The file lives under $TMPDIR (else /tmp) and is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

size=$((1 << 30))
runs=5
build=build
smoke=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --smoke) smoke=1; size=$((8 << 20)); runs=1; shift ;;
    --size) size="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--smoke] [--size BYTES] [--runs N] [--build DIR]" >&2; exit 2 ;;
  esac
done
program="$build/examples/range-copy/range-copy"
[[ -x "$program" ]] || { echo "copy-bench: no $program; build range-copy first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/copy-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c "$size" /dev/urandom > "$work/source"
cat "$work/source" > /dev/null  # into the page cache

names=("cp" "cp + sync" "range-copy --ranges 1 --no-verify" "range-copy --ranges 4 --no-verify"
       "range-copy --ranges 4" "range-copy --no-verify" "range-copy")
commands=("cp '$work/source' '$work/copy'"
          "cp '$work/source' '$work/copy' && sync '$work/copy'"
          "'$program' --no-window --ranges 1 --no-verify '$work/source' '$work/copy' >/dev/null"
          "'$program' --no-window --ranges 4 --no-verify '$work/source' '$work/copy' >/dev/null"
          "'$program' --no-window --ranges 4 '$work/source' '$work/copy' >/dev/null"
          "'$program' --no-window --no-verify '$work/source' '$work/copy' >/dev/null"
          "'$program' --no-window '$work/source' '$work/copy' >/dev/null")
declare -A times
for ((run = 0; run < runs; ++run)); do
  for i in "${!commands[@]}"; do
    rm -f "$work/copy"
    sync  # what the last copy left to write does not weigh on the next
    start=$(date +%s%N)
    bash -c "${commands[$i]}"
    end=$(date +%s%N)
    times[$i]+="$(((end - start) / 1000)) "
    if [[ $smoke == 1 ]]; then cmp "$work/source" "$work/copy"; fi
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
cp_time=$(echo "${times[0]}" | median)
printf '%s bytes in the page cache, %d runs, median wall time\n' "$size" "$runs"
printf '%-36s %10s %8s\n' "command" "seconds" "x cp"
for i in "${!commands[@]}"; do
  t=$(echo "${times[$i]}" | median)
  awk -v n="${names[$i]}" -v t="$t" -v c="$cp_time" 'BEGIN {printf "%-36s %10.3f %8.2f\n", n, t / 1e6, t / c}'
done
