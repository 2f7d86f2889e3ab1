#!/usr/bin/env bash
# Takes the sample program as far as the tool chain reaches: its objects
# (written by mksample until the assembler writes objects) are linked by
# kylink with the delay routine taken from a library made by kylib, the map
# is shown, and the linked object is checked, dumped and disassembled,
# converted to Intel HEX, whose records are shown, and to a COD file, whose
# symbols are shown.
set -euo pipefail
bin=${1:?usage: demo.sh <bin folder>}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/mksample" "$work"
cp "$here/sample.lkr" "$work/sample.lkr"
cd "$work"

# Creation times are the only texts that change from run to run.
echo "== kylib /c sample.lib delay.o, then /t"
"$bin/kylib" /q /c sample.lib delay.o
"$bin/kylib" /t sample.lib | sed -e 's/Date: .*/Date: <date>/'

echo "== kylink sample.lkr reset.o main.o sample.lib /o sample.o /m sample.map"
"$bin/kylink" /q /l . sample.lkr reset.o main.o sample.lib /o sample.o /m sample.map
sed -e 's/\r$//' -e 's/Created .*/Created <date>/' sample.map

echo "== kycoff sample.o (last lines)"
"$bin/kycoff" sample.o | tail -n 4

echo "== kydis sample.o"
"$bin/kydis" sample.o

echo "== ky2hex /a INHX32 sample.o"
"$bin/ky2hex" /a INHX32 sample.o
cat sample.hex

echo "== ky2cod sample.o, then kycod sample.cod (symbols)"
"$bin/ky2cod" /q sample.o
"$bin/kycod" sample.cod | grep '^Symbol:'
