#!/usr/bin/env bash
# Repeatability of our MSER regions and of OpenCV's (detect_peer --method cv-mser --k 1)
# on synthetic viewpoint pairs of the given photographs, one line per image and view:
# repeatability at 40 % overlap error (regions normalised to radius 30) and region
# counts in both images (OURS_ONLY=1: ours only). Extra words after -- go to `regdesc detect` (MSER options).
#   mser_repeatability.sh BUILD_DIR [IMAGE ...] [-- DETECT_OPTIONS ...]
set -euo pipefail
build=${1:-build/bench}
shift || true
images=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do images+=("$1"); shift; done
[ $# -gt 0 ] && shift
options=("$@")
[ ${#images[@]} -gt 0 ] || images=(/work/shared/data/{astronaut,camera,coffee}.png)
peer=${PEER:-/work/peer-bin/detect_peer}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
views=("default" "25 0.7 6e-4" "-15 1.2 3e-4")
count() { sed -n 2p "$1"; }
for image in "${images[@]}"; do
  name=$(basename "$image" .png)
  for view in "${views[@]}"; do
    view_args=()
    [ "$view" = default ] || view_args=(--view $view)
    "$build/make_viewpoint_pair" "$image" "$work/view.png" "$work/view.H" "${view_args[@]}" >/dev/null
    "$build/regdesc" detect --detector mser "${options[@]}" "$image" "$work/o1" >/dev/null 2>&1
    "$build/regdesc" detect --detector mser "${options[@]}" "$work/view.png" "$work/o2" >/dev/null 2>&1
    ours=$("$build/regdesc" evaluate --homography "$work/view.H" --out "$work/eo" \
      "$image" "$work/o1" "$work/view.png" "$work/o2" 2>&1 | sed -n 's/.*repeatability \([0-9.e-]*\).*/\1/p')
    if [ -n "${OURS_ONLY:-}" ]; then
      printf '%-10s %-14s ours %5.1f %% (%s / %s)\n' "$name" "$view" \
        "$(python3 -c "print($ours*100)")" "$(count "$work/o1")" "$(count "$work/o2")"
      continue
    fi
    "$peer" --method cv-mser --k 1 "$image" "$work/p1" >/dev/null 2>&1
    "$peer" --method cv-mser --k 1 "$work/view.png" "$work/p2" >/dev/null 2>&1
    theirs=$("$build/regdesc" evaluate --homography "$work/view.H" --out "$work/ep" \
      "$image" "$work/p1" "$work/view.png" "$work/p2" 2>&1 | sed -n 's/.*repeatability \([0-9.e-]*\).*/\1/p')
    printf '%-10s %-14s ours %5.1f %% (%s / %s)  opencv %5.1f %% (%s / %s)\n' "$name" "$view" \
      "$(python3 -c "print($ours*100)")" "$(count "$work/o1")" "$(count "$work/o2")" \
      "$(python3 -c "print($theirs*100)")" "$(count "$work/p1")" "$(count "$work/p2")"
  done
done
