#!/usr/bin/env bash
# Takes the sample program from source through the tool chain: both modules
# are assembled with kyasmwin /o, linked by kylink with sample.lkr into
# sample.o (the map file is shown), converted to Intel HEX by ky2hex and to
# a COD file by ky2cod, and dumped by kycoff and kycod; the hex file is
# shown last.
#
#   demo.sh <bin folder> [work folder]
#
# Without a work folder the files are made in a temporary one and removed.
set -euo pipefail
bin=$(cd "${1:?usage: demo.sh <bin folder> [work folder]}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ge 2 ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
cp "$here/main.asm" "$here/tables.asm" "$here/sample.inc" "$here/sample.lkr" "$work/"
cd "$work"

# Creation times are the only texts that change from run to run.
for module in main tables; do
    echo "== kyasmwin /q /o $module.asm"
    "$bin/kyasmwin" /q /o "$module.asm"
    sed -e 's/\r$//' "$module.ERR"
done

echo "== kylink /q sample.lkr main.O tables.O /o sample.o /m sample.map"
"$bin/kylink" /q sample.lkr main.O tables.O /o sample.o /m sample.map
sed -e 's/\r$//' -e 's/Created .*/Created <date>/' sample.map

echo "== ky2hex /q /a INHX32 sample.o"
"$bin/ky2hex" /q /a INHX32 sample.o

echo "== ky2cod /q sample.o"
"$bin/ky2cod" /q sample.o

echo "== kycoff sample.o"
"$bin/kycoff" sample.o | sed -e 's/^f_timdat=.*/f_timdat=<time>/'

echo "== kycod sample.cod"
"$bin/kycod" sample.cod | sed -e 's/Date=[^ ]*/Date=<date>/' -e 's/Time=[^ ]*/Time=<time>/'

echo "== sample.hex"
sed -e 's/\r$//' sample.hex
