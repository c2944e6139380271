#!/usr/bin/env bash
# COLMAP's two-view geometry on the real pairs: how many inlier matches COLMAP's own
# verification keeps from our features (detector, SIFT at every orientation, exact
# matching with ratio 0.8 and the mutual check, as COLMAP's matcher does) and from
# COLMAP's own SIFT extraction and matching on the same images (CPU).
#   colmap_inliers.sh BUILD_DIR OUT_DIR [DATA_DIR] [DETECTOR...]
set -euo pipefail
build=$(cd "${1:?build folder with regdesc}" && pwd)
out=${2:?output folder}
data=${3:-"$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/data/real"}
shift $(( $# < 3 ? $# : 3 ))
detectors=("$@")
[ ${#detectors[@]} -gt 0 ] || detectors=(dog hessian-affine)
export QT_QPA_PLATFORM=offscreen
mkdir -p "$out"
cd "$out"
inliers() { sqlite3 "$1" 'select rows from two_view_geometries'; }
for pair in "river1 river2" "roofs1 roofs2" "box box_in_scene"; do
  set -- $pair
  echo "$1.png $2.png" > pairs.txt
  printf '%s.png\n%s.png\n' "$1" "$2" > list.txt
  rm -f colmap.db
  colmap feature_extractor --database_path colmap.db --image_path "$data" --image_list_path list.txt \
    --SiftExtraction.use_gpu 0 > colmap.log 2>&1
  colmap matches_importer --database_path colmap.db --match_list_path pairs.txt --match_type pairs \
    --SiftMatching.use_gpu 0 >> colmap.log 2>&1
  echo "$1: colmap sift: $(inliers colmap.db) inliers"
  for detector in "${detectors[@]}"; do
    for image in "$1" "$2"; do
      "$build/regdesc" detect --quiet --detector "$detector" "$data/$image.png" "$image.regions" > /dev/null
      "$build/regdesc" --quiet --descriptor sift 2 "$data/$image.png" "$image.regions" "$image.sift" > /dev/null
    done
    "$build/regdesc" match --quiet --ratio 0.8 --mutual "$1.sift" "$2.sift" pair.matches > /dev/null
    rm -f ours.db
    "$build/regdesc" export colmap --quiet --matches "$1.png" "$2.png" pair.matches ours.db "$data" \
      "$1.png" "$1.sift" "$2.png" "$2.sift" > /dev/null
    colmap matches_importer --database_path ours.db --match_list_path pairs.txt --match_type pairs \
      --SiftMatching.use_gpu 0 >> colmap.log 2>&1
    echo "$1: regdesc $detector + sift: $(inliers ours.db) inliers"
  done
done
