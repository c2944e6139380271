#!/usr/bin/env bash
# Whole-process benchmark of the descriptor tool on the bundled example image with
# regions made from the example's scales at random centres: time and peak memory for
# 10,000 and 100,000 regions and for the 10,000 regions enlarged 2.5 times, the cost
# ratio 100,000 / 10,000 (linear cost gives 10), the memory budget, the gain of
# --threads 2 over --threads 1 with its memory per extra thread, and the per-stage
# breakdown.
#   tool_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build/bench}
runs=${2:-5}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
tool="$build/regdesc"
image="$root/examples/astronaut.png"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/make_regions.sh" "$root/examples/astronaut.regions" 10000 > "$work/r10k"
bash "$here/make_regions.sh" "$root/examples/astronaut.regions" 100000 > "$work/r100k"
bash "$here/make_regions.sh" "$root/examples/astronaut.regions" 10000 2.5 > "$work/r10k_large"

# Median wall time (s) and the largest peak resident size (KB) over the runs.
#   measure REGIONS [THREADS]   (one thread unless given)
measure() {
  local regions=$1 threads=${2:-1} times=() peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$tool" --threads "$threads" 2 "$image" "$regions" "$work/out" > /dev/null
    read -r t m < "$work/time"
    times+=("$t")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$median $peak"
}

read -r t10 m10 <<< "$(measure "$work/r10k")"
read -r t100 m100 <<< "$(measure "$work/r100k")"
read -r tl ml <<< "$(measure "$work/r10k_large")"
# Budget: the float image and its two gradient planes, 1 KB per region, 16 MB.
pixels=$((512 * 512))
budget() { echo $(( (pixels * 4 * 3 + $1 * 1024 + 16 * 1024 * 1024) / 1024 )); }
awk -v t10="$t10" -v t100="$t100" -v tl="$tl" -v m10="$m10" -v m100="$m100" -v ml="$ml" \
    -v b10="$(budget 10000)" -v b100="$(budget 100000)" 'BEGIN {
  printf "10,000 regions:        %.3f s (%.0f regions/s), peak %d KB (budget %d KB)\n", t10, 10000 / t10, m10, b10
  printf "100,000 regions:       %.3f s (%.0f regions/s), peak %d KB (budget %d KB)\n", t100, 100000 / t100, m100, b100
  printf "10,000 regions x 2.5:  %.3f s (%.0f regions/s), peak %d KB\n", tl, 10000 / tl, ml
  printf "time 100,000 / 10,000 = %.2f (linear: 10); time enlarged / plain = %.2f\n", t100 / t10, tl / t10
}'
read -r t100x2 m100x2 <<< "$(measure "$work/r100k" 2)"
read -r tlx2 mlx2 <<< "$(measure "$work/r10k_large" 2)"
awk -v t1="$t100" -v t2="$t100x2" -v m1="$m100" -v m2="$m100x2" -v tl1="$tl" -v tl2="$tlx2" 'BEGIN {
  printf "100,000 regions, --threads 2: %.3f s, %.2f times as fast as one thread; peak %d KB (%+d KB)\n", t2, t1 / t2, m2, m2 - m1
  printf "10,000 regions x 2.5, --threads 2: %.3f s, %.2f times as fast as one thread\n", tl2, tl1 / tl2
}'
echo "stage breakdown, 10,000 regions:"
"$build/stage_breakdown" 2 "$image" "$work/r10k" "$work/out" | tail -n 2
echo "stage breakdown, 10,000 regions x 2.5:"
"$build/stage_breakdown" 2 "$image" "$work/r10k_large" "$work/out" | tail -n 2
