#!/usr/bin/env bash
# Makes the certificates the local stand-in service needs, for tests and the demo:
#   ca.pem / ca.key         a test certificate authority
#   server.pem / server.key a server certificate signed by it, valid for 127.0.0.1 and localhost
#   other_ca.pem            an unrelated authority, for the "wrong CA" test
# Usage: tools/make_test_ca.sh OUTDIR
# Idempotent: when every file is present, the server certificate still verifies against
# ca.pem and stays valid for at least a day, nothing is made again.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
command -v openssl >/dev/null || { echo "make_test_ca: openssl not found" >&2; exit 1; }
mkdir -p "$out"
cd "$out"

all_present() {
  for f in ca.pem ca.key server.pem server.key other_ca.pem; do
    [ -s "$f" ] || return 1
  done
}

if all_present \
   && openssl verify -CAfile ca.pem server.pem >/dev/null 2>&1 \
   && openssl x509 -in server.pem -noout -checkend 86400 >/dev/null 2>&1; then
  exit 0
fi

umask 077
tmp=$(mktemp -d "./.make_test_ca.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Elliptic-curve keys: quick to make, accepted by every TLS library we use.
newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

newkey "$tmp/ca.key"
openssl req -x509 -new -key "$tmp/ca.key" -sha256 -days 3650 \
  -subj "/CN=Orbit Viewer Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out "$tmp/ca.pem"

newkey "$tmp/server.key"
openssl req -new -key "$tmp/server.key" -subj "/CN=localhost" -out "$tmp/server.csr"
cat > "$tmp/server.ext" <<'EOF'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EOF
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" \
  -CAcreateserial -sha256 -days 825 -extfile "$tmp/server.ext" -out "$tmp/server.pem" 2>/dev/null

newkey "$tmp/other_ca.key"
openssl req -x509 -new -key "$tmp/other_ca.key" -sha256 -days 3650 \
  -subj "/CN=Unrelated Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out "$tmp/other_ca.pem"

openssl verify -CAfile "$tmp/ca.pem" "$tmp/server.pem" >/dev/null

# Certificates are public; keys stay readable by the owner only.
chmod 644 "$tmp/ca.pem" "$tmp/server.pem" "$tmp/other_ca.pem"
chmod 600 "$tmp/ca.key" "$tmp/server.key"
mv -f "$tmp/ca.key" "$tmp/ca.pem" "$tmp/server.key" "$tmp/server.pem" "$tmp/other_ca.pem" .
echo "make_test_ca: certificates written to $(pwd)"
