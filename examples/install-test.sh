#!/usr/bin/env bash
# Builds the project as a user would (without its tests: no GoogleTest, Benchmark or Qt
# Test), installs it into a temporary prefix, then configures, builds and runs the two
# programs beside this script against that prefix with find_package; builds the widget
# program again with the project as its subproject; and checks the pkg-config files and the
# Debian package.
#   examples/install-test.sh [WORK_DIR]      (default: build-install)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-build-install}")
rm -rf "$work"
mkdir -p "$work"
jobs=$(nproc)
step() { echo "install-test: $*"; }

step "configure and build without tests"
cmake -S . -B "$work/build" -G Ninja -DKY_BUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
if grep -qE "^(GTest_DIR|GTEST_[A-Z_]*|benchmark_DIR|Qt6Test_DIR)[:=]" "$work/build/CMakeCache.txt"; then
  echo "install-test: a build without tests looked for a test package:" >&2
  grep -E "^(GTest_DIR|GTEST_[A-Z_]*|benchmark_DIR|Qt6Test_DIR)[:=]" "$work/build/CMakeCache.txt" >&2
  exit 1
fi
cmake --build "$work/build" -j"$jobs"

step "install into $work/prefix"
cmake --install "$work/build" --prefix "$work/prefix" > "$work/install.log"

for consumer in consumer-png consumer-widget; do
  step "build $consumer against the installed package"
  cmake -S "examples/$consumer" -B "$work/$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
    > "$work/$consumer.configure.log" 2>&1 || { cat "$work/$consumer.configure.log"; exit 1; }
  cmake --build "$work/$consumer" -j"$jobs"
done

step "run them"
"$work/consumer-png/consumer-png" "$work/bar.png"
test -s "$work/bar.png"
QT_QPA_PLATFORM=offscreen "$work/consumer-widget/consumer-widget" --screenshot "$work/widget.png"
test -s "$work/widget.png"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/consumer-widget/consumer-widget" \
  2> "$work/no-display.txt" || status=$?
if [ "$status" -ne 1 ] || ! grep -q "there is no display" "$work/no-display.txt"; then
  echo "install-test: without a display the widget program ended with $status:" >&2
  cat "$work/no-display.txt" >&2
  exit 1
fi

step "a version the package does not offer is refused"
mkdir -p "$work/too-new"
cat > "$work/too-new/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(too_new LANGUAGES CXX)
find_package(kyProgress 2.0 REQUIRED)
CMAKE
if cmake -S "$work/too-new" -B "$work/too-new/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
     > "$work/too-new.log" 2>&1; then
  echo "install-test: find_package(kyProgress 2.0) accepted version 1" >&2
  exit 1
fi

step "the project as a subproject (FetchContent)"
cmake -S examples/consumer-subproject -B "$work/consumer-subproject" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release > "$work/consumer-subproject.configure.log" 2>&1 ||
  { cat "$work/consumer-subproject.configure.log"; exit 1; }
if grep -qE "^(GTest_DIR|GTEST_[A-Z_]*|benchmark_DIR|Qt6Test_DIR)[:=]" "$work/consumer-subproject/CMakeCache.txt"; then
  echo "install-test: the subproject looked for a test package" >&2
  exit 1
fi
cmake --build "$work/consumer-subproject" -j"$jobs" --target consumer-subproject
QT_QPA_PLATFORM=offscreen "$work/consumer-subproject/consumer-subproject" --screenshot "$work/subproject.png"

step "pkg-config"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib/$(gcc -print-multiarch)/pkgconfig"
pkg-config --modversion kyProgress kyProgressWidgets
c++ -std=c++20 examples/consumer-png/main.cpp -o "$work/consumer-png-pc" \
  $(pkg-config --cflags --libs kyProgress)
"$work/consumer-png-pc" "$work/bar-pc.png"
cmp "$work/bar.png" "$work/bar-pc.png"

step "Debian package"
(cd "$work/build" && cpack -G DEB > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/build/kyprogress-dev_*.deb)
dpkg-deb -c "$deb" > "$work/deb-contents.txt"
for path in ./usr/include/kyProgress/component/kyProgressBar.h \
            ./usr/include/kyProgress/widgets/KyProgressWidget.h \
            ./usr/include/kyProgress/kyProgressVersion.h \
            ./usr/lib/cmake/kyProgress/kyProgressConfigVersion.cmake \
            ./usr/lib/pkgconfig/kyProgress.pc ./usr/lib/libky_widgets.a; do
  grep -q " $path\$" "$work/deb-contents.txt" || { echo "install-test: $deb lacks $path" >&2; exit 1; }
done
step "passed ($deb)"
