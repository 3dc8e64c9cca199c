#!/usr/bin/env bash
# Builds the project as a user would (without its tests: no GoogleTest, Benchmark or Qt
# Test), static and shared, installs each into a prefix of its own and builds programs
# against them: the programs beside this script through find_package, through pkg-config,
# and as a subproject; checks what the libraries define and export, what a build without Qt
# says, and the Debian package (its contents and lintian).
#   examples/install-test.sh [WORK_DIR]      (default: build-install)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ky_ensure_deps
work=$(realpath -m "${1:-build-install}")
rm -rf "$work"
mkdir -p "$work"
jobs=$(nproc)
multiarch=$(gcc -print-multiarch)
step() { echo "install-test: $*"; }
fail() {
  echo "install-test: $*" >&2
  exit 1
}
# Runs a command with its output in $work/NAME.log, shown only when it fails.
logged() {
  local name=$1
  shift
  "$@" > "$work/$name.log" 2>&1 || { cat "$work/$name.log"; fail "$name failed"; }
}
# Whether a log says a text; CMake wraps its messages, so line breaks count as spaces. (grep
# reads all of a pipe here: one that stops early would fail its writer under pipefail.)
said() { tr -s '[:space:]' ' ' < "$1" | grep -F -- "$2" > /dev/null; }
test_packages="^(GTest_DIR|GTEST_[A-Z_]*|benchmark_DIR|Qt6Test_DIR)[:=]"

# The static build is the one the Debian package is made from: configured for /usr, so that
# GNUInstallDirs gives the multiarch library folder; installed into a prefix for the tests.
step "configure and build without tests: static, for /usr"
logged static.configure cmake -S . -B "$work/static" -G Ninja -DKY_BUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
if grep -qE "$test_packages" "$work/static/CMakeCache.txt"; then
  grep -E "$test_packages" "$work/static/CMakeCache.txt" >&2
  fail "a build without tests looked for a test package"
fi
cmake --build "$work/static" -j"$jobs"
logged static.install cmake --install "$work/static" --prefix "$work/prefix"
static_libdir="$work/prefix/lib/$multiarch"

# Each installed header is also compiled on its own here (it includes what it needs).
step "configure and build without tests: shared"
logged shared.configure cmake -S . -B "$work/shared" -G Ninja -DKY_BUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_VERIFY_INTERFACE_HEADER_SETS=ON
cmake --build "$work/shared" -j"$jobs" --target all all_verify_interface_header_sets
logged shared.install cmake --install "$work/shared" --prefix "$work/prefix-shared"
shared_libdir="$work/prefix-shared/lib"

step "what the libraries define and export"
for lib in libkyprogress.so.1 libkyprogress-widgets.so.1; do
  readelf -d "$shared_libdir/$lib" | grep "(SONAME).*\[$lib\]" > /dev/null || fail "$lib has another SONAME"
done
readelf -d "$shared_libdir/libkyprogress-widgets.so.1" | grep "(NEEDED).*\[libkyprogress.so.1\]" > /dev/null ||
  fail "libkyprogress-widgets.so does not stand on libkyprogress.so.1"
# Static: nothing of ours outside namespace ky. Shared: besides, nothing exported that the
# installed headers do not declare (the API is what they declare).
scripts/symbols.sh "$static_libdir/libkyprogress.a" "$static_libdir/libkyprogress-widgets.a"
scripts/symbols.sh --headers "$work/prefix-shared/include" \
  "$shared_libdir/libkyprogress.so.1" "$shared_libdir/libkyprogress-widgets.so.1"
# Headers that serve only the libraries' own code stay out of the package.
for internal in toolkit/graphics/PixelKernels.h toolkit/themes/ProgressArt.h toolkit/themes/ProgressArtCache.h \
  toolkit/themes/ProgressArtPlan.h toolkit/themes/ProgressArtRender.h widgets/KyProgressAccessible.h; do
  [ ! -e "$work/prefix/include/kyProgress/$internal" ] || fail "$internal is installed"
done

for consumer in consumer-png consumer-widget qt-look; do
  step "build $consumer against the installed package"
  logged "$consumer.configure" cmake -S "examples/$consumer" -B "$work/$consumer" -G Ninja \
    -DCMAKE_PREFIX_PATH="$work/prefix"
  cmake --build "$work/$consumer" -j"$jobs"
done

step "run them"
"$work/consumer-png/consumer-png" "$work/bar.png"
test -s "$work/bar.png"
QT_QPA_PLATFORM=offscreen "$work/consumer-widget/consumer-widget" --screenshot "$work/widget.png"
test -s "$work/widget.png"
# The Qt face from the package: text, right to left, a dark palette, the taskbar entry.
QT_QPA_PLATFORM=offscreen "$work/qt-look/kyprogress-qt-look" --dark --rtl --text --themed \
  --screenshot "$work/qt-look.png"
test -s "$work/qt-look.png"
# The installed viewer reads its protocol to the end.
printf 'parts 2 10\nset 0 10\nadd 1 10\ndone\n' | "$work/prefix/bin/kyprogress" --tty 2> "$work/viewer.txt" ||
  { cat "$work/viewer.txt" >&2; fail "the installed kyprogress did not end with status 0"; }
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/consumer-widget/consumer-widget" \
  2> "$work/no-display.txt" || status=$?
if [ "$status" -ne 1 ] || ! grep -q "there is no display" "$work/no-display.txt"; then
  cat "$work/no-display.txt" >&2
  fail "without a display the widget program ended with $status"
fi

# The program with names of its own beside the headers, at the strictest warnings, and the
# plugin loaded with dlopen: with GCC and with Clang, against the static and the shared
# libraries.
for variant in static shared; do
  if [ $variant = static ]; then prefix=$work/prefix; else prefix=$work/prefix-shared; fi
  for compiler in g++ clang++; do
    name=neighbours-$variant-$compiler
    step "build consumer-neighbours with $compiler against the $variant libraries"
    logged "$name.configure" cmake -S examples/consumer-neighbours -B "$work/$name" -G Ninja \
      -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_PREFIX_PATH="$prefix"
    cmake --build "$work/$name" -j"$jobs"
    if [ $variant = shared ] &&
       ! ldd "$work/$name/consumer-neighbours" | grep "libkyprogress-widgets.so.1 => $shared_libdir/" > /dev/null; then
      ldd "$work/$name/consumer-neighbours" >&2
      fail "$name does not run on the shared libraries it was built against"
    fi
    QT_QPA_PLATFORM=offscreen "$work/$name/consumer-neighbours"
    QT_QPA_PLATFORM=offscreen "$work/$name/neighbours-loader" \
      "$work/$name/libneighbours-plugin.so" "$work/$name/plugin.png"
  done
done

step "a version the package does not offer is refused"
mkdir -p "$work/too-new"
cat > "$work/too-new/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(too_new LANGUAGES CXX)
find_package(kyProgress 2.0 REQUIRED)
CMAKE
if cmake -S "$work/too-new" -B "$work/too-new/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
     > "$work/too-new.log" 2>&1; then
  fail "find_package(kyProgress 2.0) accepted version 1"
fi

step "the project as a subproject (FetchContent)"
logged consumer-subproject.configure cmake -S examples/consumer-subproject \
  -B "$work/consumer-subproject" -G Ninja -DCMAKE_BUILD_TYPE=Release
if grep -qE "$test_packages" "$work/consumer-subproject/CMakeCache.txt"; then
  fail "the subproject looked for a test package"
fi
cmake --build "$work/consumer-subproject" -j"$jobs" --target consumer-subproject
QT_QPA_PLATFORM=offscreen "$work/consumer-subproject/consumer-subproject" --screenshot "$work/subproject.png"

step "pkg-config"
export PKG_CONFIG_PATH="$static_libdir/pkgconfig"
pkg-config --modversion kyProgress kyProgressWidgets
# Static libraries bring what they link only with --static (libpng is Requires.private).
c++ -std=c++20 examples/consumer-png/main.cpp -o "$work/consumer-png-pc" \
  $(pkg-config --static --cflags --libs kyProgress)
"$work/consumer-png-pc" "$work/bar-pc.png"
cmp "$work/bar.png" "$work/bar-pc.png"
export PKG_CONFIG_PATH="$shared_libdir/pkgconfig"
c++ -std=c++20 examples/consumer-png/main.cpp -o "$work/consumer-png-pc-shared" \
  $(pkg-config --cflags --libs kyProgress)
LD_LIBRARY_PATH="$shared_libdir" "$work/consumer-png-pc-shared" "$work/bar-pc-shared.png"
cmp "$work/bar.png" "$work/bar-pc-shared.png"
unset PKG_CONFIG_PATH

step "without Qt"
# Where Qt is not found the build goes on without the widgets and says why; asked for with
# -DKY_WITH_QT=ON it stops.
logged no-qt.configure cmake -S . -B "$work/no-qt" -G Ninja -DKY_BUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
said "$work/no-qt.configure.log" \
  "building without the widgets (kyProgress::Widgets), the sample and the Qt tests" ||
  { cat "$work/no-qt.configure.log"; fail "no word of what is left out"; }
said "$work/no-qt.configure.log" "install qt6-base-dev" || fail "no word of what to install"
if cmake -S . -B "$work/no-qt-required" -G Ninja -DKY_BUILD_TESTING=OFF -DKY_WITH_QT=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON > "$work/no-qt-required.log" 2>&1; then
  fail "-DKY_WITH_QT=ON without Qt configured"
fi
said "$work/no-qt-required.log" "KY_WITH_QT is ON, but Qt 6 Widgets was not found" ||
  { cat "$work/no-qt-required.log"; fail "-DKY_WITH_QT=ON without Qt stopped without saying why"; }
cmake --build "$work/no-qt" -j"$jobs" --target kyprogress kyprogress-viewer kyprogress-man-page
logged no-qt.install cmake --install "$work/no-qt" --prefix "$work/prefix-no-qt"
[ ! -e "$work/prefix-no-qt/include/kyProgress/widgets" ] || fail "a build without Qt installed the widgets' headers"
# The viewer without Qt has the terminal alone.
printf 'parts 1 1\nset 0 1\ndone\n' | "$work/prefix-no-qt/bin/kyprogress" 2> "$work/viewer-no-qt.txt" ||
  { cat "$work/viewer-no-qt.txt" >&2; fail "the viewer built without Qt did not end with status 0"; }
# A program that needs the widgets is told that this package has none, and why; one that can
# do without them finds the package.
mkdir -p "$work/components"
cat > "$work/components/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(components LANGUAGES CXX)
find_package(kyProgress 1.0 REQUIRED ${KY_ASK})
message(STATUS "kyProgress_Widgets_FOUND=${kyProgress_Widgets_FOUND}")
CMAKE
if cmake -S "$work/components" -B "$work/components/required" -DCMAKE_PREFIX_PATH="$work/prefix-no-qt" \
     "-DKY_ASK=COMPONENTS;Widgets" > "$work/components-required.log" 2>&1; then
  fail "find_package(kyProgress COMPONENTS Widgets) accepted a package without them"
fi
said "$work/components-required.log" "was built without Qt, so it has no Widgets" ||
  { cat "$work/components-required.log"; fail "the package without widgets did not say so"; }
logged components-optional cmake -S "$work/components" -B "$work/components/optional" \
  -DCMAKE_PREFIX_PATH="$work/prefix-no-qt" "-DKY_ASK=OPTIONAL_COMPONENTS;Widgets"
grep -q "kyProgress_Widgets_FOUND=FALSE" "$work/components-optional.log" ||
  fail "OPTIONAL_COMPONENTS Widgets: kyProgress_Widgets_FOUND is not FALSE"
logged consumer-png-no-qt.configure cmake -S examples/consumer-png -B "$work/consumer-png-no-qt" \
  -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix-no-qt"
cmake --build "$work/consumer-png-no-qt" -j"$jobs"
"$work/consumer-png-no-qt/consumer-png" "$work/bar-no-qt.png"
cmp "$work/bar.png" "$work/bar-no-qt.png"

step "Debian package"
(cd "$work/static" && logged cpack cpack -G DEB)
deb=$(ls "$work"/static/kyprogress-dev_*.deb)
dpkg-deb -c "$deb" > "$work/deb-contents.txt"
for path in ./usr/include/kyProgress/component/kyProgressBar.h \
            ./usr/include/kyProgress/widgets/KyProgressWidget.h \
            ./usr/include/kyProgress/kyProgressVersion.h \
            ./usr/include/kyProgress/kyProgressExport.h \
            ./usr/include/kyProgress/kyProgressWidgetsExport.h \
            "./usr/lib/$multiarch/cmake/kyProgress/kyProgressConfigVersion.cmake" \
            "./usr/lib/$multiarch/pkgconfig/kyProgress.pc" \
            "./usr/lib/$multiarch/pkgconfig/kyProgressWidgets.pc" \
            "./usr/lib/$multiarch/libkyprogress.a" \
            "./usr/lib/$multiarch/libkyprogress-widgets.a" \
            ./usr/share/doc/kyprogress-dev/copyright \
            ./usr/share/doc/kyprogress-dev/changelog.gz \
            ./usr/bin/kyprogress \
            ./usr/share/man/man1/kyprogress.1.gz; do
  grep -q " $path\$" "$work/deb-contents.txt" || fail "$deb lacks $path"
done
if grep -E " ./usr/lib/[^/]+$|/usr/lib/(cmake|pkgconfig)/" "$work/deb-contents.txt"; then
  fail "$deb has files outside the multiarch library folder"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for package in libpng-dev qt6-base-dev; do
  [[ ", $depends," == *", $package,"* ]] || fail "$deb does not depend on $package: $depends"
done
# Errors fail; warnings are shown.
lintian --fail-on error "$deb" | tee "$work/lintian.txt"
# A Debian package holds the static libraries only.
if (cd "$work/shared" && cpack -G DEB > "$work/cpack-shared.log" 2>&1); then
  fail "cpack made a Debian package of shared libraries"
fi
said "$work/cpack-shared.log" "the Debian package holds the static libraries" ||
  { cat "$work/cpack-shared.log"; fail "cpack of a shared build stopped without saying why"; }
step "passed ($deb)"
