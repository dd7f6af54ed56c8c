#!/bin/sh
# Makes a self-signed certificate for a development HTTPS server on this machine, valid for
# localhost and 127.0.0.1.
#
#   scripts/make_dev_certificate.sh [OUT_DIR] [--force]
#
# OUT_DIR defaults to .cache/dev-certificate in the source tree. Writes OUT_DIR/cert.pem (give
# it to the build as VELMORA_EXTRA_CA_CERT and to scripts/serve_library.py as --cert) and
# OUT_DIR/key.pem (the server's --key), then prints the certificate's path. An existing pair is
# kept, so the certificate compiled into a build stays valid; --force makes a new one.
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/.cache/dev-certificate}"
force="${2:-}"
cert="$out/cert.pem"
key="$out/key.pem"

if [ -s "$cert" ] && [ -s "$key" ] && [ "$force" != "--force" ]; then
    echo "$cert"
    exit 0
fi

mkdir -p "$out"
# The key stays readable by its owner only: whoever holds it can pose as the server.
umask 077
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 825 \
    -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$key" -out "$cert" 2>/dev/null
chmod 644 "$cert"
echo "$cert"
