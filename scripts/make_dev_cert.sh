#!/bin/sh
# Makes a self-signed certificate for a development HTTPS server on this machine
# (valid for localhost and 127.0.0.1).
#
#   scripts/make_dev_cert.sh [OUT_DIR]      (default OUT_DIR: ./dev-cert)
#
# Writes OUT_DIR/dev-cert.pem (give it to the build as VELMORA_EXTRA_CA_CERT and to the server
# as --cert) and OUT_DIR/dev-key.pem (the server's --key). An existing pair is kept, so the
# certificate compiled into a build stays valid; pass --force as the second argument to renew.
set -eu

out="${1:-dev-cert}"
force="${2:-}"
cert="$out/dev-cert.pem"
key="$out/dev-key.pem"

if [ -s "$cert" ] && [ -s "$key" ] && [ "$force" != "--force" ]; then
    echo "$cert"
    exit 0
fi

mkdir -p "$out"
# The key stays readable by its owner only: anyone holding it can impersonate the server.
umask 077
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 825 \
    -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$key" -out "$cert" 2>/dev/null
chmod 644 "$cert"
echo "$cert"
