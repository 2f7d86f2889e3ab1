#!/usr/bin/env bash
# Builds a release tree and runs the sample program through the tool chain.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-release"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKY_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
"$top/examples/demo.sh" "$build/bin"
