#!/usr/bin/env bash
# Takes the sample program as far as the tool chain reaches: the linked
# sample object is checked, dumped and disassembled, put into a library and
# listed, converted to Intel HEX, whose records are shown, and to a COD file,
# whose symbols are shown.
set -euo pipefail
bin=${1:?usage: demo.sh <bin folder>}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/sample.o" "$work/sample.o"
cd "$work"

echo "== kycoff sample.o (last lines)"
"$bin/kycoff" sample.o | tail -n 4

echo "== kydis sample.o"
"$bin/kydis" sample.o

echo "== kylib /c sample.lib sample.o, then /t"
"$bin/kylib" /q /c sample.lib sample.o
"$bin/kylib" /t sample.lib

echo "== ky2hex /a INHX32 sample.o"
"$bin/ky2hex" /a INHX32 sample.o
cat sample.hex

echo "== ky2cod sample.o, then kycod sample.cod (symbols)"
"$bin/ky2cod" /q sample.o
"$bin/kycod" sample.cod | grep '^Symbol:'
