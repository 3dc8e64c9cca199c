#!/bin/sh
# Copies files into a folder in chunks of 1 MiB and tells kyprogress how far it got, one
# part for each file:
#
#   examples/progress-sh/copy-files.sh DEST FILE... | kyprogress
#
# The progress goes to standard output as the kyprogress line protocol; a file whose copy
# differs from it ends as a failed part. POSIX sh, dd and cmp.
set -eu

if [ $# -lt 2 ] || [ ! -d "$1" ]; then
  echo "usage: copy-files.sh DEST FILE... (DEST an existing folder)" >&2
  exit 2
fi
dest=$1
shift
chunk=1048576

# A file's name as one line of text: a line end in it would start a line of its own.
line_safe() { printf '%s' "$1" | tr '\n\r' '??'; }

# Every file is checked before the first line goes out, so that the parts are all there.
for file in "$@"; do
  if [ ! -f "$file" ] || [ ! -r "$file" ]; then
    echo "copy-files.sh: cannot read the file $file" >&2
    exit 2
  fi
done

echo "title Copying $# files to $(line_safe "$dest")"
offset=0
for file in "$@"; do
  size=$(($(wc -c < "$file")))
  echo "part $offset $size"
  offset=$((offset + size))
done

index=0
for file in "$@"; do
  name=$(basename -- "$file")
  target=$dest/$name
  size=$(($(wc -c < "$file")))
  : > "$target"
  block=0
  copied=0
  while [ "$copied" -lt "$size" ]; do
    dd if="$file" of="$target" bs=$chunk skip=$block seek=$block count=1 conv=notrunc 2> /dev/null
    block=$((block + 1))
    copied=$((block * chunk))
    [ "$copied" -le "$size" ] || copied=$size
    echo "set $index $copied"
  done
  if cmp -s -- "$file" "$target"; then
    echo "status $index success"
    echo "log copied $(line_safe "$name") ($size bytes)"
  else
    echo "status $index failed the copy differs from $(line_safe "$name")"
  fi
  index=$((index + 1))
done
echo done
