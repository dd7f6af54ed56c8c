#!/usr/bin/env bash
# Installs everything Velmora's tests need, builds the project and runs every test.
# Safe to run again.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
install_fonts

BUILD_DIR="${VELMORA_ROOT}/build-test"
configure_and_build "${BUILD_DIR}"
ctest --test-dir "${BUILD_DIR}" --output-on-failure -j "${JOBS}"
