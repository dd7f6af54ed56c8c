#!/usr/bin/env bash
# Installs everything Velmora's tests need, builds the project and runs every test: the full
# suite on the release build, then the unit, engine and fuzz tests again under sanitizers.
# Safe to run again.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
install_fonts
install_browser_driver

echo "== Source format"
# The tree follows .clang-format; a file that does not fails the run and is named.
(cd "${VELMORA_ROOT}" && git ls-files '*.cpp' '*.h' | grep -v '^third_party/' | xargs clang-format --dry-run --Werror)

echo "== Build and run every test"
BUILD_DIR="${VELMORA_ROOT}/build-test"
# End-to-end download: the test build trusts the development certificate and fetches the sound
# library from a server the scenario starts on this port.
E2E_CERT="$("${VELMORA_ROOT}/scripts/make_dev_certificate.sh" | tail -n 1)"
E2E_LIBRARY_PORT="${VELMORA_E2E_LIBRARY_PORT:-18443}"
configure_and_build "${BUILD_DIR}" -DVELMORA_EXTRA_CA_CERT="${E2E_CERT}" \
  -DVELMORA_SOUND_LIBRARY_URL="https://localhost:${E2E_LIBRARY_PORT}/notes-data.zip"
ctest --test-dir "${BUILD_DIR}" --output-on-failure -j "${JOBS}"
echo "== Figures measured by the end-to-end scenarios"
cat "${BUILD_DIR}"/tests/e2e/runs/*/figures.txt

# The packages come from a build of their own with the release settings (the sounds package's
# file:// address), not from this test build and its HTTPS address.
"${VELMORA_ROOT}/scripts/check_package.sh"

echo "== Unit, engine and fuzz tests under AddressSanitizer and UndefinedBehaviorSanitizer"
SANITIZE_DIR="${VELMORA_ROOT}/build-asan"
CC=clang CXX=clang++ configure_and_build "${SANITIZE_DIR}" -DVELMORA_WERROR=OFF \
  -DVELMORA_FUZZ=ON -DVELMORA_BUILD_BENCH=OFF
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "${SANITIZE_DIR}" --output-on-failure -j "${JOBS}" -E '^e2e'

echo "== Engine, click generator, controller and Link tests under ThreadSanitizer"
# The suites where the real-time threads (the audio stream's, Link's) meet the UI thread; Qt's
# own handovers between threads are invisible to the sanitizer and suppressed by name. The MIDI
# suite is not among them: libjack ends its client threads with pthread_cancel inside calls the
# sanitizer wraps, and the sanitizer of this toolchain then stops the process ("thread finished
# with ignores enabled") before any test has run.
TSAN_DIR="${VELMORA_ROOT}/build-tsan"
export CCACHE_BASEDIR="${VELMORA_ROOT}" CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S "${VELMORA_ROOT}" -B "${TSAN_DIR}" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DVELMORA_WERROR=OFF -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "${TSAN_DIR}" -j "${JOBS}" --target tests_audio tests_services tests_session \
  tests_link link_peer
# Qt's libraries are not instrumented: their own memory accesses are left out, their locks kept.
export TSAN_OPTIONS="ignore_noninstrumented_modules=1 second_deadlock_stack=1 suppressions=${VELMORA_ROOT}/scripts/tsan_suppressions.txt"
QT_QPA_PLATFORM=offscreen "${TSAN_DIR}/tests/audio/tests_audio"
QT_QPA_PLATFORM=offscreen "${TSAN_DIR}/tests/tests_services" --gtest_filter='Metronome*:PadAudio*'
QT_QPA_PLATFORM=offscreen "${TSAN_DIR}/tests/session/tests_session" --gtest_filter='StageSession*'
# Link's tests need a private network; where none can be made they are skipped (77), as in the
# release run.
status=0
QT_QPA_PLATFORM=offscreen "${VELMORA_ROOT}/tests/link/in_private_network.sh" \
  "${TSAN_DIR}/tests/link/tests_link" || status=$?
if [ "${status}" -ne 0 ] && [ "${status}" -ne 77 ]; then exit "${status}"; fi
