# Shared by the set-up scripts: installs what Velmora needs on Debian 12 and builds it.
# Idempotent: packages already present are not fetched again and the build is incremental.
set -euo pipefail

VELMORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELMORA_CACHE="${VELMORA_ROOT}/.cache"
JOBS="${VELMORA_JOBS:-2}"

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-httpserver-dev qt6-websockets-dev
  portaudio19-dev libsndfile1-dev libsoxr-dev libmp3lame-dev libarchive-dev librtmidi-dev
  libpulse-dev espeak-ng
  nlohmann-json3-dev libqrencode-dev ableton-link-dev libasio-dev
  openssl python3
  fonts-noto-color-emoji fonts-dejavu-core
  libasound2-plugins pulseaudio pulseaudio-utils
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool x11-utils imagemagick lame sox valgrind clang libclang-rt-14-dev
  lintian appstream desktop-file-utils clang-format libmpg123-dev gdb jackd2 chromium zbar-tools iproute2 util-linux
  klick  # renders a tempo map to a file: the click map is checked against it
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "== Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

install_fonts() {
  local font_dir="${VELMORA_ROOT}/third_party/node_modules/@expo-google-fonts/orbitron"
  if ! ls "${font_dir}"/Orbitron_*.ttf >/dev/null 2>&1; then
    # Machines may carry their own Node.js build, whose npm conflicts with Debian's package.
    command -v npm >/dev/null 2>&1 || install_packages nodejs npm
    echo "== Fetching the Orbitron font"
    (cd "${VELMORA_ROOT}/third_party" && npm install --no-audit --no-fund --silent)
  fi
}

# The browser driver of the phone remote's end-to-end test (it drives Debian's Chromium).
install_browser_driver() {
  local e2e_dir="${VELMORA_ROOT}/tests/e2e"
  if [ ! -d "${e2e_dir}/node_modules/puppeteer-core" ]; then
    command -v npm >/dev/null 2>&1 || install_packages nodejs npm
    echo "== Fetching the browser driver for the remote's test"
    (cd "${e2e_dir}" && npm ci --no-audit --no-fund --silent)
  fi
}

# configure BUILD_DIR [extra cmake arguments...]
configure() {
  local build_dir="$1"; shift
  export CCACHE_BASEDIR="${VELMORA_ROOT}" CCACHE_NOHASHDIR=true
  cmake -S "${VELMORA_ROOT}" -B "${build_dir}" -G Ninja \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DVELMORA_WERROR=ON "$@" >/dev/null
}

# configure_and_build BUILD_DIR [extra cmake arguments...]: everything, tests included.
configure_and_build() {
  local build_dir="$1"
  configure "$@"
  cmake --build "${build_dir}" -j "${JOBS}"
}
