#!/bin/sh
# Installs the build into a scratch prefix and checks that the program and its documentation
# page, with every picture the page shows, are where the program looks for them.
#   install-test.sh CMAKE BUILD_DIR WORK_DIR
set -eu
cmake=$1 build=$2 work=$3
rm -rf "$work"
"$cmake" --install "$build" --prefix "$work" > "$work.log" 2>&1 || { cat "$work.log"; exit 1; }
test -x "$work/bin/kyprogress-sample" || { echo "FAIL no bin/kyprogress-sample"; exit 1; }
docs="$work/share/doc/kyprogress"
test -f "$docs/kyprogress.html" || { echo "FAIL no $docs/kyprogress.html"; exit 1; }
for picture in $(grep -o 'src="[^"]*"' "$docs/kyprogress.html" | sed 's/^src="//; s/"$//'); do
  test -f "$docs/$picture" || { echo "FAIL the page shows $picture, which is not installed"; exit 1; }
  echo "ok   $picture"
done
rm -rf "$work"
