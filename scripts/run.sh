#!/usr/bin/env bash
# Installs everything Velmora needs, builds it, serves the sound library on this machine and
# starts the program. Safe to run again.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}"
install_fonts

CERT_DIR="${VELMORA_CACHE}/dev-certificate"
LIBRARY_DIR="${VELMORA_CACHE}/sound-library"
PORT="${VELMORA_LIBRARY_PORT:-8443}"
"${VELMORA_ROOT}/scripts/make_dev_certificate.sh" "${CERT_DIR}"

# Only the program and the library generator: the tests and benchmarks are the test command's.
BUILD_DIR="${VELMORA_ROOT}/build"
configure "${BUILD_DIR}" -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
  -DVELMORA_SOUND_LIBRARY_URL="https://localhost:${PORT}/notes-data.zip" \
  -DVELMORA_EXTRA_CA_CERT="${CERT_DIR}/cert.pem"

LIBRARY_PID=""
if [ ! -f "${LIBRARY_DIR}/notes-data.zip" ]; then
  cmake --build "${BUILD_DIR}" -j "${JOBS}" --target make_sound_library
  echo "== Generating the sound library (once), while the program builds"
  "${BUILD_DIR}/tools/make_sound_library/make_sound_library" --out "${LIBRARY_DIR}" &
  LIBRARY_PID=$!
fi
cmake --build "${BUILD_DIR}" -j "${JOBS}" --target Velmora
if [ -n "${LIBRARY_PID}" ]; then
  wait "${LIBRARY_PID}"
fi

python3 "${VELMORA_ROOT}/scripts/serve_library.py" --dir "${LIBRARY_DIR}" --port "${PORT}" \
  --cert "${CERT_DIR}/cert.pem" --key "${CERT_DIR}/key.pem" &
SERVER_PID=$!
trap 'kill "${SERVER_PID}" 2>/dev/null || true' EXIT

"${BUILD_DIR}/host/Velmora"
