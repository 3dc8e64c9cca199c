#!/bin/sh
# Runs kyprogress-render on a few argument sets: pictures of the right size and format, the
# same picture DrawProgress gives in the component tests, and clean failures.
#   render-test.sh RENDER SOURCE_DIR WORK_DIR
set -u
render=$1
source_dir=$2
work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A bar in the classic look of the layout's first worked example.
cat > "$work/xp1.txt" <<'FORM'
object Bar: TkyProgressBar
  UseWindowsThemes = False
  DrawScheme = dsWindowsXP_1
  ProgressSplit = 80
end
FORM
e1="--total 5000 --item 0,1000,120,rsProcess --item 1000,1000,100,rsErrors --item 2000,1000,50,0"
e1="$e1 --item 3000,1000,200,2 --item 4000,1000,130,rsUnknown"

# 1. Without a description: a new bar's size, 150 x 17, as binary PPM.
if "$render" -o "$work/new.ppm"; then
  header=$(head -c 14 "$work/new.ppm")
  [ "$header" = "$(printf 'P6\n150 17\n255\n')" ] || fail "PPM header is '$header'"
  size=$(wc -c < "$work/new.ppm")
  [ "$size" -eq $((14 + 150 * 17 * 3)) ] || fail "PPM has $size bytes"
else
  fail "a plain run failed"
fi

# 2. A description from standard input, the E1 list: the picture the pipeline test recorded.
# shellcheck disable=SC2086
if "$render" --form - --size 150x20 $e1 -o "$work/e1.png" < "$work/xp1.txt"; then
  cmp -s "$work/e1.png" "$source_dir/tests/reference/component/xp1-e1.png" ||
    fail "E1 differs from tests/reference/component/xp1-e1.png"
else
  fail "the E1 run failed"
fi

# 3. The same from a file, with PNG's size in its header (bytes 16..23, big-endian).
# shellcheck disable=SC2086
if "$render" --form "$work/xp1.txt" --size 518x25 $e1 -o "$work/wide.png"; then
  dims=$(od -An -tu1 -j16 -N8 "$work/wide.png" | tr -s ' ' | sed 's/^ //')
  [ "$dims" = "0 0 2 6 0 0 0 25" ] || fail "PNG size bytes are '$dims'"
else
  fail "the 518x25 run failed"
fi

# 4. The E1 list from an items file (with a comment, a blank line and a CRLF line), and
# from standard input: the same picture as the --item arguments.
printf '# offset,size,processed,status\n0,1000,120,rsProcess\n\n1000,1000,100,rsErrors\r\n' > "$work/e1.items"
printf '2000,1000,50,0\n3000,1000,200,2\n4000,1000,130,rsUnknown' > "$work/e1-rest.items"
if "$render" --form "$work/xp1.txt" --size 150x20 --total 5000 --items "$work/e1.items" \
     --items "$work/e1-rest.items" -o "$work/e1-file.png"; then
  cmp -s "$work/e1-file.png" "$work/e1.png" || fail "E1 from items files differs from E1"
else
  fail "the items-file run failed"
fi
if cat "$work/e1.items" "$work/e1-rest.items" |
     "$render" --form "$work/xp1.txt" --size 150x20 --total 5000 --items - -o "$work/e1-stdin.png"; then
  cmp -s "$work/e1-stdin.png" "$work/e1.png" || fail "E1 from standard input differs from E1"
else
  fail "the items-from-standard-input run failed"
fi

# 5. Failures: exit status 2, one line naming the problem, no output file.
expect_error() {
  expected_text=$1
  shift
  rm -f "$work/err.png" "$work/err.txt"
  "$@" 2> "$work/err.txt"
  status=$?
  [ "$status" -eq 2 ] || fail "'$*' exited with $status"
  [ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "'$*' wrote $(wc -l < "$work/err.txt") lines"
  grep -q -- "$expected_text" "$work/err.txt" || fail "'$*' said: $(cat "$work/err.txt")"
  [ ! -e "$work/err.png" ] || fail "'$*' left an output file"
  [ -z "$(ls "$work" | grep 'err\.png\.')" ] || fail "'$*' left a temporary file"
}
printf 'object Bar: TkyProgressBar\n  Colour = 5\nend\n' > "$work/bad.txt"
expect_error "line 2" "$render" --form "$work/bad.txt" -o "$work/err.png"
expect_error "cannot read" "$render" --form "$work/missing.txt" -o "$work/err.png"
expect_error "OFFSET,SIZE,PROCESSED,STATUS" "$render" --item 1,2,3 -o "$work/err.png"
expect_error "unknown status" "$render" --total 10 --item 0,5,5,6 -o "$work/err.png"
expect_error "positive" "$render" --size 0x20 -o "$work/err.png"
expect_error "--size" "$render" --size 150 -o "$work/err.png"
expect_error "64-bit" "$render" --total 9223372036854775808 -o "$work/err.png"
expect_error "32767" "$render" --size 40000x10 -o "$work/err.png"
expect_error "no-list" "$render" --no-list --item 0,1,1,0 -o "$work/err.png"
expect_error ".png or .ppm" "$render" -o "$work/err.gif"
expect_error "no output" "$render" --total 5
expect_error "unknown argument" "$render" --colour red -o "$work/err.png"
printf '0,10,5,rsSuccess\n10,10,x,rsSuccess\n' > "$work/bad.items"
expect_error "bad.items' line 2 processed" "$render" --total 20 --items "$work/bad.items" -o "$work/err.png"
printf '0,10,5,rsSuccess\n\n# fine\n10,10\n' > "$work/short.items"
expect_error "short.items' line 4 needs OFFSET" "$render" --total 20 --items "$work/short.items" -o "$work/err.png"
printf '0,10,5,rsDone\n' > "$work/status.items"
expect_error "line 1: unknown status" "$render" --total 20 --items "$work/status.items" -o "$work/err.png"
expect_error "cannot read" "$render" --items "$work/none.items" -o "$work/err.png"
expect_error "no-list" "$render" --no-list --items "$work/e1.items" -o "$work/err.png"

[ "$failures" -eq 0 ] && echo "kyprogress-render: all checks passed"
[ "$failures" -eq 0 ]
