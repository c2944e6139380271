#!/usr/bin/env bash
# The whole chain against a peer detector: for each photograph and view, our regions
# (regdesc detect) and the peer's Hessian-affine regions (as many as ours, ellipses of
# 3 characteristic scales, like ours) are both described by the same command (pipeline
# SIFT, first dominant orientation) and evaluated under the known homography. Prints one
# line per case: repeatability, correspondences, matching score and correct matches.
#   detect_chain_compare.sh BUILD_DIR PEER OUT_DIR [IMAGE ...]
# BUILD_DIR holds regdesc and make_viewpoint_pair; PEER is the peer's detect program.
set -euo pipefail
build=${1:?build folder with regdesc and make_viewpoint_pair}
peer=${2:?peer detect program}
out=${3:?output folder}
shift 3
data=/work/shared/data
images=("$@")
[ ${#images[@]} -gt 0 ] || images=("$data/astronaut.png" "$data/camera.png" "$data/coffee.png")
# name angle scale tilt
views=("default 20 1.2 0.0002" "zoom 0 1.5 0" "tilt 10 1.1 0.0006")
mkdir -p "$out"

# The count of a region file (second line).
count() { sed -n 2p "$1"; }

# evaluate's figures: repeatability, correspondences, matching score, correct matches.
figures() {
  "$build/regdesc" evaluate --homography "$1" --out "$2" --descriptors "$5" "$8" \
    "$3" "$4" "$6" "$7" > /dev/null
  python3 - "$2/summary.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
r, d = s["repeatability"], s["descriptors"]
print(f'{100 * r["score"]:5.1f} {r["correspondences"]:4d} {100 * d["matching_score"]:5.1f} '
      f'{d["correct_matches"]:4d}')
PY
}

printf '%-10s %-8s %-5s %5s %5s %4s %5s %4s\n' image view who n1 rep corr score correct
for image in "${images[@]}"; do
  name=$(basename "$image" .png)
  for v in "${views[@]}"; do
    read -r view angle scale tilt <<< "$v"
    dir="$out/$name-$view"
    mkdir -p "$dir"
    "$build/make_viewpoint_pair" "$image" "$dir/view2.png" "$dir/H.txt" \
      --view "$angle" "$scale" "$tilt"
    for k in 1 2; do
      img=$image
      [ $k = 2 ] && img=$dir/view2.png
      "$build/regdesc" detect "$img" "$dir/ours$k.regions" > /dev/null
      "$peer" --method vl-hessian-affine --k 3 --max "$(count "$dir/ours$k.regions")" \
        "$img" "$dir/peer$k.regions" 2> /dev/null
      for who in ours peer; do
        "$build/regdesc" --quiet --descriptor sift 1 "$img" "$dir/$who$k.regions" \
          "$dir/$who$k.sift" > /dev/null
      done
    done
    for who in ours peer; do
      line=$(figures "$dir/H.txt" "$dir/eval-$who" "$image" "$dir/${who}1.regions" \
        "$dir/${who}1.sift" "$dir/view2.png" "$dir/${who}2.regions" "$dir/${who}2.sift")
      printf '%-10s %-8s %-5s %5s %s\n' "$name" "$view" "$who" \
        "$(count "$dir/${who}1.regions")" "$line"
    done
  done
done
