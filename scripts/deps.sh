# Sourced by test.sh, run.sh and bench.sh: installs the Debian 12 packages the project needs.
# As root it installs what is missing with apt-get; otherwise it prints the exact command.

KY_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libgtest-dev libgmock-dev
             libbenchmark-dev libpng-dev qt6-base-dev xvfb xauth xdotool imagemagick libx11-dev
             fonts-dejavu-extra lintian dbus at-spi2-core python3-pyatspi)

ky_missing_packages() {
  local p missing=()
  for p in "${KY_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

ky_ensure_deps() {
  local missing
  missing=$(ky_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
    return 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
}
