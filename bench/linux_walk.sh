#!/usr/bin/env bash
# Walk speed over AT-SPI2 (bench/linux_walk_bench.cpp) in a private headless desktop.
# Usage: bench/linux_walk.sh [BUILD_DIR]   (default build/bench, which scripts/bench builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
exec "$root/tests/linux/desktop.sh" "$build/bench/linux_walk_bench"
