#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs one of them for a while,
# with its dictionary and its corpus.
#
#   scripts/fuzz.sh [--update-corpus] TARGET MINUTES
#
# TARGET is form_text, model, paint or protocol (with or without the fuzz_ prefix). The corpus
# in the tree is only read: the run works on a copy, so the tree stays as it was, unless
# --update-corpus is given; then the inputs that reach code the corpus did not are merged
# into the tree's corpus (to be reviewed and committed like any other change).
#
# Ends with status 0 and a line "TARGET: N runs in M min, no fault found" when the time ran
# out without a fault; otherwise with libFuzzer's status, the fault and the path of the input
# that shows it (build-fuzz/artifacts/), which `build-fuzz/fuzz/fuzz_TARGET FILE` replays.
set -euo pipefail
cd "$(dirname "$0")/.."

update=0
if [ "${1:-}" = "--update-corpus" ]; then
  update=1
  shift
fi
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]] || [ "$2" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [--update-corpus] form_text|model|paint|protocol MINUTES" >&2
  exit 2
fi
name=${1#fuzz_}
minutes=$2
case "$name" in
  form_text) corpus=fuzz/corpus; dict=fuzz/form_text.dict ;;
  model) corpus=fuzz/corpus-model; dict= ;;
  paint) corpus=fuzz/corpus-paint; dict= ;;
  protocol) corpus=fuzz/corpus-protocol; dict=fuzz/protocol.dict ;;
  *) echo "scripts/fuzz.sh: no fuzz target '$1' (form_text, model, paint, protocol)" >&2; exit 2 ;;
esac

source scripts/deps.sh
ky_ensure_deps

build=${KY_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKY_BUILD_FUZZ=ON -DKY_WITH_QT=OFF -DKY_BUILD_BENCH=OFF > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target "fuzz_$name" -j"$(nproc)"

work=$(mktemp -d "${TMPDIR:-/tmp}/ky-fuzz-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/artifacts"
cp -r "$corpus"/. "$work/corpus/"
args=(-max_total_time=$((minutes * 60)) -print_final_stats=1 -artifact_prefix="$PWD/$build/artifacts/$name-")
[ -n "$dict" ] && args+=(-dict="$dict")

log="$build/fuzz_$name.log"
status=0
"$build/fuzz/fuzz_$name" "${args[@]}" "$work/corpus" > "$log" 2>&1 || status=$?
runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
if [ "$status" -ne 0 ] || [ -z "$runs" ]; then
  tail -n 60 "$log"
  echo "fuzz_$name: stopped with status $status; the whole log is $log" >&2
  exit $((status == 0 ? 1 : status))
fi

if [ "$update" -eq 1 ]; then
  before=$(find "$corpus" -type f | wc -l)
  "$build/fuzz/fuzz_$name" -merge=1 "$corpus" "$work/corpus" > "$build/fuzz_$name.merge.log" 2>&1
  after=$(find "$corpus" -type f | wc -l)
  echo "fuzz_$name: $((after - before)) new inputs merged into $corpus"
fi
echo "fuzz_$name: $runs runs in $minutes min, no fault found"
