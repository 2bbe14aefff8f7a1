#!/usr/bin/env bash
# The signing tests' parts, made in folder $1: a test CA, a signer (and an expired one) with their PKCS#12
# files (PIN 1234), a timestamp authority and its openssl ts configuration, an NSS database trusting the CA,
# and a SoftHSM token "Tuk Firma" (PIN 1234) holding the signer's key "firma" and its certificates.
set -euo pipefail
d=$1
need() { command -v "$1" >/dev/null || { echo "$1 is missing: scripts/setup.sh installs $2" >&2; exit 2; }; }
need openssl openssl
need certutil libnss3-tools
need softhsm2-util softhsm2
need pkcs11-tool opensc
cd "$d"

cat > ca.cnf <<'CNF'
[ca]
default_ca = test
[test]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
copy_extensions = none
[any]
commonName = supplied
[v3_ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsa]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tsa_config]
default_tsa = tsa_section
[tsa_section]
serial = tsaserial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
# The timestamp server runs in another folder: its serial file is named in full.
sed -i "s|^serial = tsaserial|serial = $PWD/tsaserial|" ca.cnf
: > index.txt
echo 01 > serial
echo 01 > tsaserial

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Tuk Test Root CA" \
    -config ca.cnf -extensions v3_ca 2>/dev/null
issue() { # name, subject, extensions, start, end
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in "$1.csr" -out "$1.pem" -extensions "$3" \
        -startdate "$4" -enddate "$5" -notext 2>/dev/null
}
now=$(date -u +%Y%m%d%H%M%SZ)
soon=$(date -u -d '+20 days' +%Y%m%d%H%M%SZ)
issue signer "/CN=Mario Rossi/O=BRIX ITALIA S.R.L." signer "$now" 20360101000000Z
issue expired "/CN=Luigi Bianchi" signer 20200101000000Z 20210101000000Z
issue shortlived "/CN=Anna Verdi" signer "$now" "$soon"
issue tsa "/CN=Tuk Test TSA" tsa "$now" 20360101000000Z
for who in signer expired shortlived; do
    openssl pkcs12 -export -inkey "$who.key" -in "$who.pem" -certfile ca.pem -passout pass:1234 -out "$who.p12"
done

mkdir -p nss
certutil -N -d sql:nss --empty-password
certutil -A -d sql:nss -n "Tuk Test Root CA" -t "CT,C,C" -i ca.pem

mkdir -p tokens
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$PWD" > softhsm2.conf
export SOFTHSM2_CONF=$PWD/softhsm2.conf
module=/usr/lib/softhsm/libsofthsm2.so
softhsm2-util --init-token --free --label "Tuk Firma" --pin 1234 --so-pin 87654321 >/dev/null
openssl pkcs8 -topk8 -nocrypt -in signer.key -out signer.pk8
softhsm2-util --import signer.pk8 --token "Tuk Firma" --label firma --id 01 --pin 1234 >/dev/null
openssl x509 -in signer.pem -outform DER -out signer.der
openssl x509 -in ca.pem -outform DER -out ca.der
pkcs11-tool --module "$module" --token-label "Tuk Firma" --login --pin 1234 --write-object signer.der \
    --type cert --id 01 --label firma >/dev/null 2>&1
pkcs11-tool --module "$module" --token-label "Tuk Firma" --login --pin 1234 --write-object ca.der \
    --type cert --id 02 --label ca >/dev/null 2>&1
echo ready
