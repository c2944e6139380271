#!/usr/bin/env bash
# Whole-process benchmark of the region pipeline (--descriptor NAME) on the bundled
# example image with 10,000 regions made from its ellipses at random centres: processor
# time, regions per second and peak memory for every NAME, each as a ratio against the
# classic road measured in the same run, and the cost ratio 20,000 / 10,000 regions for
# sift (linear cost gives 2). One thread throughout. Processor time (user + system)
# rather than wall time: it hardly changes with other load on the machine.
#   region_pipeline_bench.sh BUILD_DIR [ANGLE_MODE]
set -euo pipefail
build=${1:-build/bench}
mode=${2:-1}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
tool="$build/regdesc"
image="$root/examples/astronaut.png"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/make_regions.sh" "$root/examples/astronaut.regions" 10000 > "$work/r10k"
bash "$here/make_regions.sh" "$root/examples/astronaut.regions" 20000 > "$work/r20k"

# Processor seconds and peak resident size (KB) of one run.
measure() {
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$tool" --threads 1 "$@" "$work/out" > /dev/null 2>&1
  awk '{printf "%.2f %d\n", $1 + $2, $3}' "$work/time"
}

read -r base basemem <<< "$(measure "$mode" "$image" "$work/r10k")"
printf '%-14s %8s %10s %10s %9s\n' name cpu_s regions/s vs_classic peak_MB
printf '%-14s %8s %10.0f %10s %9.1f\n' classic "$base" "$(echo "10000 / $base" | bc -l)" 1.00 \
  "$(echo "$basemem / 1024" | bc -l)"
for name in sift esift shape-context pca-sift moments jet invariants spin cc; do
  read -r t m <<< "$(measure --descriptor "$name" "$mode" "$image" "$work/r10k")"
  printf '%-14s %8s %10.0f %10.2f %9.1f\n' "$name" "$t" "$(echo "10000 / $t" | bc -l)" \
    "$(echo "$base / $t" | bc -l)" "$(echo "$m / 1024" | bc -l)"
done
read -r t10 _ <<< "$(measure --descriptor sift "$mode" "$image" "$work/r10k")"
read -r t20 _ <<< "$(measure --descriptor sift "$mode" "$image" "$work/r20k")"
printf 'sift cost 20,000 / 10,000 regions: %.2f (linear: 2)\n' "$(echo "$t20 / $t10" | bc -l)"
