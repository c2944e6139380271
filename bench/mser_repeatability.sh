#!/usr/bin/env bash
# Repeatability of our MSER regions and of OpenCV's (detect_peer --method cv-mser --k 1)
# on synthetic viewpoint pairs (bench/make_viewpoint_pair, three views) of the given
# photographs, one line per image and view: repeatability at 40 % overlap error
# (regions normalised to radius 30) with the region counts of both images, then the
# same on "distinct" regions: near-duplicates (centres within 1 pixel and both
# diagonal ellipse terms within 15 %) kept once, as repeated copies of one stable
# region each find a partner and raise the figure. OURS_ONLY=1: ours only. Words
# after -- go to `regdesc detect` (MSER options).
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

# distinct IN OUT: the region file IN without near-duplicates of earlier regions.
distinct() {
  python3 - "$1" "$2" <<'PY'
import sys
lines = open(sys.argv[1]).read().split('\n')
rows = [l for l in lines[2:] if len(l.split()) >= 5]
kept, out = [], []
def near(r, s):
    return (abs(r[0] - s[0]) < 1 and abs(r[1] - s[1]) < 1 and
            all(abs(r[i] - s[i]) <= 0.15 * max(abs(r[i]), abs(s[i])) for i in (2, 4)))
for line in rows:
    v = tuple(map(float, line.split()[:5]))
    if any(near(v, k) for k in kept):
        continue
    kept.append(v)
    out.append(line)
open(sys.argv[2], 'w').write(lines[0] + '\n' + str(len(out)) + '\n' + ''.join(l + '\n' for l in out))
PY
}
# score IMAGE VIEW R1 R2: "percent % (count1 / count2)" of the pair.
score() {
  local r
  r=$("$build/regdesc" evaluate --homography "$work/view.H" --out "$work/eval" "$1" "$3" "$2" "$4" \
    2>&1 | sed -n 's/.*repeatability \([0-9.e-]*\).*/\1/p')
  python3 -c "print(f'{$r * 100:5.1f} % ({$(sed -n 2p "$3")} / {$(sed -n 2p "$4")})')"
}
# pair IMAGE VIEW PREFIX: the full and the distinct figure of regions PREFIX1 / PREFIX2.
pair() {
  distinct "$3"1 "$3"d1
  distinct "$3"2 "$3"d2
  printf '%-20s distinct %-20s' "$(score "$1" "$2" "$3"1 "$3"2)" "$(score "$1" "$2" "$3"d1 "$3"d2)"
}
for image in "${images[@]}"; do
  name=$(basename "$image" .png)
  for view in "${views[@]}"; do
    view_args=()
    [ "$view" = default ] || view_args=(--view $view)
    "$build/make_viewpoint_pair" "$image" "$work/view.png" "$work/view.H" "${view_args[@]}" >/dev/null
    "$build/regdesc" detect --detector mser "${options[@]}" "$image" "$work/o1" >/dev/null 2>&1
    "$build/regdesc" detect --detector mser "${options[@]}" "$work/view.png" "$work/o2" >/dev/null 2>&1
    line=$(printf '%-10s %-14s ours %s' "$name" "$view" "$(pair "$image" "$work/view.png" "$work/o")")
    if [ -z "${OURS_ONLY:-}" ]; then
      "$peer" --method cv-mser --k 1 "$image" "$work/p1" >/dev/null 2>&1
      "$peer" --method cv-mser --k 1 "$work/view.png" "$work/p2" >/dev/null 2>&1
      line="$line  opencv $(pair "$image" "$work/view.png" "$work/p")"
    fi
    echo "$line"
  done
done
