#!/usr/bin/env bash
# Builds the two Debian packages from a build with the release settings (the library address the
# sounds package serves, no test certificate) and checks them: lintian on both, appstreamcli and
# desktop-file-validate on the program's metadata and desktop entry; any error or warning fails.
# Then installs both, runs a musician's first run of the installed program under a private X
# display and sound server (tests/e2e, scenario installed_package: "Baixar sons" with no server
# anywhere, then a pad heard in its key), removes both and checks nothing of them is left
# behind. Installs what it needs; safe to run again.
# The build folder is build-package in the source tree, kept for the next run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

BUILD_DIR="${VELMORA_ROOT}/build-package"
PACKAGES=(velmora velmora-sounds)
PACKAGED_URL="file:///usr/share/velmora/notes-data.zip"

install_packages "${BUILD_PACKAGES[@]}" lintian appstream desktop-file-utils \
  xvfb openbox xdotool x11-utils imagemagick lame
install_fonts

WORK="$(mktemp -d)"
purge_installed() {
  local installed=()
  for package in "${PACKAGES[@]}"; do
    dpkg-query -W "${package}" >/dev/null 2>&1 && installed+=("${package}")
  done
  if [ "${#installed[@]}" -gt 0 ]; then
    as_root dpkg --purge "${installed[@]}" >/dev/null
  fi
}
trap 'purge_installed; rm -rf "${WORK}"' EXIT

echo "== Build with the release settings"
# Settings a test build passes are dropped, so the cache cannot carry them in.
configure "${BUILD_DIR}" -UVELMORA_SOUND_LIBRARY_URL -UVELMORA_EXTRA_CA_CERT \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
cmake --build "${BUILD_DIR}" -j "${JOBS}" --target Velmora sound_library
URL="$(sed -n 's/^VELMORA_SOUND_LIBRARY_URL:STRING=//p' "${BUILD_DIR}/CMakeCache.txt")"
if [ "${URL}" != "${PACKAGED_URL}" ]; then
  echo "the package build fetches its sounds from ${URL}, not from ${PACKAGED_URL}"
  exit 1
fi

echo "== Packages"
rm -f "${BUILD_DIR}"/velmora_*.deb "${BUILD_DIR}"/velmora-sounds_*.deb
(cd "${BUILD_DIR}" && cpack -G DEB >/dev/null)
DEB="$(ls "${BUILD_DIR}"/velmora_*.deb)"
SOUNDS_DEB="$(ls "${BUILD_DIR}"/velmora-sounds_*_all.deb)"
for deb in "${DEB}" "${SOUNDS_DEB}"; do
  echo "${deb}: $(du -k "${deb}" | cut -f1) KiB"
  dpkg-deb -f "${deb}" Package Architecture Depends Recommends | sed 's/^/  /'
done

echo "== lintian"
lintian --fail-on error,warning "${DEB}" "${SOUNDS_DEB}"

echo "== appstreamcli validate"
dpkg-deb -x "${DEB}" "${WORK}/root"
appstreamcli validate --no-net "${WORK}"/root/usr/share/metainfo/*.metainfo.xml

echo "== desktop-file-validate"
# It reports warnings without failing: any output at all is a failure here.
REPORT="$(desktop-file-validate "${WORK}"/root/usr/share/applications/*.desktop 2>&1 || true)"
if [ -n "${REPORT}" ]; then
  echo "${REPORT}"
  exit 1
fi

echo "== Install both, a first run of the installed program, remove both"
purge_installed
# The folders the packages list that are there already (/usr/share, ...) stay after removal.
EXISTING="${WORK}/existing-folders"
for deb in "${DEB}" "${SOUNDS_DEB}"; do
  dpkg-deb -c "${deb}" | awk '{print substr($6, 2)}' | sed 's|/$||'
done | sort -u | while IFS= read -r path; do
  if [ -d "${path}" ]; then echo "${path}"; fi
done >"${EXISTING}"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${DEB}" "${SOUNDS_DEB}" >/dev/null
FILES="$(dpkg -L "${PACKAGES[@]}")"
python3 "${VELMORA_ROOT}/tests/e2e/velmora_e2e.py" --velmora /usr/bin/Velmora \
  --scenario installed_package --work-dir "${BUILD_DIR}/e2e-installed" --timeout 300
purge_installed
LEFT=""
while IFS= read -r path; do
  if [ "${path}" = "/." ]; then
    continue
  elif [ -f "${path}" ] || [ -L "${path}" ]; then
    LEFT+="${path}"$'\n'
  elif [ -d "${path}" ] && ! grep -qxF "${path}" "${EXISTING}"; then
    LEFT+="${path}/"$'\n'
  fi
done <<< "${FILES}"
for package in "${PACKAGES[@]}"; do
  if dpkg-query -W "${package}" >/dev/null 2>&1; then LEFT+="package ${package}"$'\n'; fi
done
if [ -n "${LEFT}" ]; then
  echo "left behind after removal:"
  printf '%s' "${LEFT}"
  exit 1
fi
echo "installed, run and removed; nothing of either package left behind"
