# Shared by scripts/run, scripts/test, scripts/package and fuzz/run: install what is missing,
# then configure and build.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
  gstreamer1.0-libav gstreamer1.0-plugins-ugly
  zlib1g-dev libjpeg62-turbo-dev libsimpleini-dev libyuv-dev libxcb1-dev libxcb-shm0-dev
  fonts-wqy-microhei sound-theme-freedesktop
  libglib2.0-dev
  libcairo2-dev
  libuchardet-dev
  dpkg-dev file  # CPack's dependency lookup (dpkg-shlibdeps) for scripts/package
  libsqlite3-dev qt6-charts-dev libqt6opengl6-dev  # the visit history and its statistics window (Qt Charts needs Qt OpenGL's CMake files)
  libmosquitto-dev libsecret-1-dev  # the MQTT publisher; its password in the secret service
)
# What the tests need besides: GoogleTest, and what they start or check with (an X server, a
# session bus, a sound server, the checkers of the installed files). A build without tests
# (scripts/package) does without them.
test_packages=(
  libgtest-dev libgmock-dev
  xvfb xauth dbus-daemon pulseaudio pulseaudio-utils
  gnome-keyring  # a secret service of the tests' own, on their own session bus
  desktop-file-utils appstream man-db
  mosquitto mosquitto-clients openssl  # a broker of the MQTT tests' own, and their test CA
  locales  # de_DE.UTF-8 for the tests of numbers written whatever the locale
)
# What the screenshot tools (tools/screenshots/) drive the program and take its pictures with.
screenshot_packages=(xdotool imagemagick)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing. Install them, then run this again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# quietly COMMAND...: runs it, and shows what it said only when it fails.
quietly() {
  local output
  if ! output=$("$@" 2>&1); then
    printf '%s\n' "$output" >&2
    return 1
  fi
}

# configure DIR [cmake args...]: the one configure line of every build here (Ninja, optimised
# with debug information, through ccache where it is installed).
configure() {
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  quietly cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
}

# build DIR [cmake args...]: configures, then builds everything.
build() {
  configure "$@"
  cmake --build "$1"
}
