#!/usr/bin/env bash
# Reads the test window over AT-SPI as a screen reader does: a session bus of its own
# (dbus-run-session, which starts the accessibility bus on demand), an X server of its own
# (Xvfb) and the Python client. Exits 77 (skipped) where a tool or pyatspi is missing.
#   atspi-test.sh PROGRAM CLIENT
set -euo pipefail
program=$1
client=$2

for tool in dbus-run-session xvfb-run xauth; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIPPED: $tool is not installed (packages dbus, xvfb, xauth)"
    exit 77
  fi
done
if [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "SKIPPED: the accessibility bus is not installed (package at-spi2-core)"
  exit 77
fi
# The system's Python carries pyatspi; another python3 first on the path (a virtual
# environment, pyenv) does not.
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' > /dev/null 2>&1; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "SKIPPED: no python3 with pyatspi (package python3-pyatspi)"
  exit 77
fi

# A runtime folder of its own, where the accessibility bus puts its socket: runs side by side
# never meet there.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

# The whole run is bounded; the buses, the X server and the program end with it.
status=0
timeout 100 dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" "$python" "$client" "$program" || status=$?
exit "$status"
