#!/usr/bin/env bash
# Builds the benchmarks in their own release tree and runs the linker
# benchmark: kylink against GNU ld, lld (one thread) and gold, each a fresh
# process. Installs lld and binutils first when they are missing.
#
#   scripts/link-bench.sh [objects (2000)] [rounds (5)] [--keep]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
need=()
for pkg in lld binutils; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
build="$top/build-bench"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKY_TESTS=OFF -DKY_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kylink link_bench >/dev/null
"$build/bin/link_bench" "$@"
