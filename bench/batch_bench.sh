#!/usr/bin/env bash
# Whole-process benchmark of --batch: JOBS describing jobs (angle mode 2) over the
# photographs of DATA_DIR with their region files (NAME.png beside NAME.regions), taken
# in turn, run as one batch on THREADS threads against the same jobs run as separate
# processes one after another (each on one thread). Prints the median times and the
# ratio, and checks that both wrote the same files.
#   batch_bench.sh BUILD_DIR [DATA_DIR] [JOBS] [THREADS] [RUNS]
set -euo pipefail
build=${1:-build/bench}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
data=${2:-$(dirname "$here")/examples}
jobs=${3:-200}
threads=${4:-2}
runs=${5:-3}
tool="$(cd "$build" && pwd)/regdesc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

images=()
for png in "$data"/*.png; do
  [ -f "${png%.png}.regions" ] && images+=("${png%.png}")
done
[ ${#images[@]} -gt 0 ] || { echo "no NAME.png with NAME.regions in $data" >&2; exit 1; }
mkdir -p "$work/batch" "$work/single"
: > "$work/jobs.txt"
: > "$work/sequential.sh"
for k in $(seq 0 $((jobs - 1))); do
  base=${images[$((k % ${#images[@]}))]}
  echo "2 $base.png $base.regions $work/batch/$k.sift" >> "$work/jobs.txt"
  echo "'$tool' --threads 1 2 '$base.png' '$base.regions' '$work/single/$k.sift' > /dev/null" >> "$work/sequential.sh"
done

# Median wall time (s) of a command over the runs.
median_time() {
  local times=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e" -o "$work/time" "$@" > /dev/null 2>&1
    times+=("$(cat "$work/time")")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

sequential=$(median_time bash "$work/sequential.sh")
batch=$(median_time "$tool" --threads "$threads" --batch "$work/jobs.txt")
diff -r "$work/batch" "$work/single" > /dev/null || { echo "batch and separate runs differ" >&2; exit 1; }
awk -v s="$sequential" -v b="$batch" -v n="$jobs" -v t="$threads" 'BEGIN {
  printf "%d jobs: separate processes %.3f s, --batch on %d threads %.3f s, speed-up %.2f\n", n, s, t, b, s / b
}'
