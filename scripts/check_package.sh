#!/usr/bin/env bash
# Builds the .deb from a configured build folder and runs Debian's checkers on it: lintian on the
# package, appstreamcli on its metadata, desktop-file-validate on its desktop entry; any error or
# warning fails. Then installs the package, starts the program from it and removes it again,
# checking that nothing of it is left behind.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
BUILD_DIR="$(cd "$1" && pwd)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

WORK="$(mktemp -d)"
trap 'rm -rf "${WORK}"' EXIT

echo "== Package"
rm -f "${BUILD_DIR}"/velmora_*.deb
(cd "${BUILD_DIR}" && cpack -G DEB >/dev/null)
DEB="$(ls "${BUILD_DIR}"/velmora_*.deb)"
echo "${DEB}"

echo "== lintian"
lintian --fail-on error,warning "${DEB}"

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

echo "== Install, start, remove"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${DEB}" >/dev/null
FILES="$(dpkg -L velmora)"
mkdir -p "${WORK}/home"
# Started with a home of its own and no display: still running after a few seconds means it
# came up (its own start-up failure ends it with a non-zero status at once).
STATUS=0
HOME="${WORK}/home" XDG_CONFIG_HOME="${WORK}/home/.config" QT_QPA_PLATFORM=offscreen \
  timeout 5 /usr/bin/Velmora >"${WORK}/run.log" 2>&1 || STATUS=$?
if [ "${STATUS}" -ne 124 ]; then
  echo "the installed program ended with status ${STATUS} before it was stopped:"
  cat "${WORK}/run.log"
  as_root dpkg --purge velmora >/dev/null
  exit 1
fi
as_root dpkg --purge velmora >/dev/null
LEFT=""
while IFS= read -r path; do
  [ -f "${path}" ] || [ -L "${path}" ] && LEFT+="${path}"$'\n'
done <<< "${FILES}"
if [ -n "${LEFT}" ] || dpkg-query -W velmora >/dev/null 2>&1; then
  echo "left behind after removal:"
  printf '%s' "${LEFT}"
  exit 1
fi
echo "installed, started and removed; nothing of it left behind"
