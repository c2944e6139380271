#!/usr/bin/env bash
# The evaluation on a real photograph: a second view is made under a known homography,
# the photograph's regions are carried into it (the regions a perfect detector would
# find again), both views are described with the tool's SIFT, and evaluate_pair writes
# summary.json, curves.csv, curves.png and the region and match pictures.
#   evaluation_demo.sh BUILD_DIR OUT_DIR [IMAGE REGIONS]
set -euo pipefail
build=${1:?build folder with make_viewpoint_pair, evaluate_pair and regdesc}
out=${2:?output folder}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
image=${3:-$here/../examples/astronaut.png}
regions=${4:-$here/../examples/astronaut.regions}
mkdir -p "$out"
"$build/make_viewpoint_pair" "$image" "$out/view2.png" "$out/H.txt" \
  --regions "$regions" "$out/view2.regions"
"$build/regdesc" 0 "$image" "$regions" "$out/view1.sift" > /dev/null
"$build/regdesc" 0 "$out/view2.png" "$out/view2.regions" "$out/view2.sift" > /dev/null
"$build/evaluate_pair" "$image" "$out/view1.sift" "$out/view2.png" "$out/view2.sift" \
  "$out/H.txt" "$out"
