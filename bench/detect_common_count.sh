#!/usr/bin/env bash
# Repeatability of our detector and a peer's at the same number of regions *in the common
# part* of each view pair. Capping both detectors at the same total count (as
# detect_chain_compare.sh does) lets a detector that puts its strongest regions where the
# other view cannot see them (on a warp's black fill, or beyond a zoomed view) be scored on
# fewer regions than the other. Here each view keeps, of each detector's regions in file
# order (strongest first), those whose ellipse maps inside the other image, and both
# detectors are cut to the smaller of their two counts, view by view. Prints one line per
# photograph and view: the counts, then the repeatability at 40 % overlap error (regions
# normalised to radius 30) of ours and of the peer.
#   detect_common_count.sh BUILD_DIR PEER PEER_METHOD OUT_DIR [IMAGE ...] [-- DETECT_OPTIONS ...]
# BUILD_DIR holds regdesc and make_viewpoint_pair; PEER is detect_peer (peer-bench), run
# with --method PEER_METHOD --k 3 and no cap.
set -euo pipefail
build=${1:?build folder with regdesc and make_viewpoint_pair}
peer=${2:?peer detect program}
method=${3:?peer method, e.g. vl-hessian-affine}
out=${4:?output folder}
shift 4
images=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do images+=("$1"); shift; done
[ $# -gt 0 ] && shift
options=("$@")
data=/work/shared/data
[ ${#images[@]} -gt 0 ] || images=("$data/astronaut.png" "$data/camera.png" "$data/coffee.png")
# name angle scale tilt
views=("default 20 1.2 0.0002" "zoom 0 1.5 0" "tilt 10 1.1 0.0006")
mkdir -p "$out"

# in_view REGIONS OUT H VIEW WIDTH HEIGHT N: the first N regions of REGIONS whose ellipse
# (its centre and the ends of its axes) maps inside the other image (VIEW 1 maps by H,
# VIEW 2 by its inverse); prints how many there are before the cut.
in_view() {
  python3 - "$@" <<'PY'
import math, sys
src, dst, hfile, view, width, height, cap = sys.argv[1:8]
width, height, cap = float(width), float(height), int(cap)
h = [list(map(float, l.split())) for l in open(hfile) if len(l.split()) == 3]
if view == '2':
    (a, b, c), (d, e, f), (g, k, i) = h
    adj = [[e*i - f*k, c*k - b*i, b*f - c*e], [f*g - d*i, a*i - c*g, c*d - a*f],
           [d*k - e*g, b*g - a*k, a*e - b*d]]
    h = adj  # the inverse up to a factor, which the division below removes
def maps_inside(x, y):
    z = h[2][0]*x + h[2][1]*y + h[2][2]
    u = (h[0][0]*x + h[0][1]*y + h[0][2]) / z
    v = (h[1][0]*x + h[1][1]*y + h[1][2]) / z
    return 0 <= u <= width - 1 and 0 <= v <= height - 1
lines = open(src).read().split('\n')
kept = []
for line in lines[2:]:
    p = line.split()
    if len(p) < 5:
        continue
    x, y, a, b, c = map(float, p[:5])
    # Ellipse a x^2 + 2 b x y + c y^2 = 1: semi-axes along the eigenvectors.
    root = math.sqrt((a - c) ** 2 + 4 * b * b)
    ends = [(x, y)]
    for lam in ((a + c - root) / 2, (a + c + root) / 2):
        if lam <= 0:
            ends = None
            break
        vx, vy = (b, lam - a) if abs(b) > 1e-12 else ((1, 0) if abs(lam - a) < abs(lam - c) else (0, 1))
        n = math.hypot(vx, vy)
        r = 1 / math.sqrt(lam)
        ends += [(x + s * r * vx / n, y + s * r * vy / n) for s in (1, -1)]
    if ends and all(maps_inside(px, py) for px, py in ends):
        kept.append(line)
print(len(kept))
with open(dst, 'w') as o:
    o.write(lines[0] + '\n' + str(min(cap, len(kept))) + '\n' + ''.join(l + '\n' for l in kept[:cap]))
PY
}

size() { python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" "$1"; }

printf '%-10s %-8s %9s %6s %6s\n' image view 'n1/n2' ours peer
for image in "${images[@]}"; do
  name=$(basename "$image" .png)
  read -r width height <<< "$(size "$image")"
  for v in "${views[@]}"; do
    read -r view angle scale tilt <<< "$v"
    dir="$out/$name-$view"
    mkdir -p "$dir"
    "$build/make_viewpoint_pair" "$image" "$dir/view2.png" "$dir/H.txt" --view "$angle" "$scale" "$tilt"
    "$build/regdesc" detect "${options[@]}" "$image" "$dir/ours1.all" > /dev/null
    "$build/regdesc" detect "${options[@]}" "$dir/view2.png" "$dir/ours2.all" > /dev/null
    "$peer" --method "$method" --k 3 "$image" "$dir/peer1.all" 2> /dev/null
    "$peer" --method "$method" --k 3 "$dir/view2.png" "$dir/peer2.all" 2> /dev/null
    declare -A count
    for who in ours peer; do
      for k in 1 2; do
        count[$who$k]=$(in_view "$dir/$who$k.all" /dev/null "$dir/H.txt" $k "$width" "$height" 0)
      done
    done
    n1=$(( count[ours1] < count[peer1] ? count[ours1] : count[peer1] ))
    n2=$(( count[ours2] < count[peer2] ? count[ours2] : count[peer2] ))
    line=""
    for who in ours peer; do
      in_view "$dir/${who}1.all" "$dir/${who}1.regions" "$dir/H.txt" 1 "$width" "$height" "$n1" > /dev/null
      in_view "$dir/${who}2.all" "$dir/${who}2.regions" "$dir/H.txt" 2 "$width" "$height" "$n2" > /dev/null
      "$build/regdesc" evaluate --homography "$dir/H.txt" --out "$dir/eval-$who" \
        "$image" "$dir/${who}1.regions" "$dir/view2.png" "$dir/${who}2.regions" > /dev/null
      line+=$(python3 -c "import json,sys; print(f'{100 * json.load(open(sys.argv[1]))[\"repeatability\"][\"score\"]:6.1f}')" "$dir/eval-$who/summary.json")
    done
    printf '%-10s %-8s %9s %s\n' "$name" "$view" "$n1/$n2" "$line"
  done
done
