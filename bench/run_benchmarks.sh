#!/usr/bin/env bash
# Runs every kernel benchmark, then the whole-process benchmark of the tool.
#   run_benchmarks.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for b in "$build"/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
bash "$here/tool_bench.sh" "$build"
echo "== batch"
bash "$here/batch_bench.sh" "$build"
