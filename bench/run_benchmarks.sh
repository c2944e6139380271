#!/usr/bin/env bash
# Runs every kernel benchmark, then the whole-process benchmarks of the tool and the
# stage breakdown of the region pipeline.
#   run_benchmarks.sh BUILD_DIR
set -euo pipefail
build=${1:-build/bench}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for b in "$build"/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
bash "$here/tool_bench.sh" "$build"
echo "== region pipeline"
bash "$here/region_pipeline_bench.sh" "$build" 2
regions=$(mktemp)
bash "$here/make_regions.sh" "$here/../examples/astronaut.regions" 10000 > "$regions"
"$build/pipeline_stages" "$here/../examples/astronaut.png" "$regions"
rm -f "$regions"
echo "== batch"
bash "$here/batch_bench.sh" "$build"
