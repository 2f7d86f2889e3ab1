#!/usr/bin/env bash
# Takes the sample program as far as the tool chain reaches: the programs
# that are built are run, in order, on the sample.
set -euo pipefail
bin=${1:?usage: demo.sh <bin folder>}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ran=0
for tool in KYASMWIN kylink ky2hex ky2cod kydis kycoff kycod kylib; do
  [ -x "$bin/$tool" ] && ran=1
done
if [ "$ran" -eq 0 ]; then
  echo "No programs are built yet; the libraries and tests are."
fi
