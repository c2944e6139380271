#!/usr/bin/env bash
# Compares the MSER regions of bench/mser_main with OpenCV's (detect_peer --method cv-mser,
# its defaults: delta 5, areas 60 .. 14400 pixels, variation 0.25, diversity 0.2) on a
# synthetic image whose stable regions are unique (flat discs, ellipses and squares, one of
# them nested, on a flat background), and on any images given. Regions match when their
# centres lie within 1 pixel and their ellipse axes within 5 %.
#   mser_agreement.sh BUILD_DIR [IMAGE ...]
set -euo pipefail
build=${1:-build/bench}
shift || true
peer=${PEER:-/work/peer-bin/detect_peer}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/synthetic.pgm" <<'PY'
import math, sys
W, H = 400, 300
img = [[100] * W for _ in range(H)]
def paint(inside, v):
    for y in range(H):
        for x in range(W):
            if inside(x, y): img[y][x] = v
def ellipse(cx, cy, a, b, angle, v):
    c, s = math.cos(angle), math.sin(angle)
    paint(lambda x, y: ((x - cx) * c + (y - cy) * s) ** 2 / a**2
          + (-(x - cx) * s + (y - cy) * c) ** 2 / b**2 <= 1, v)
def rect(x0, y0, x1, y1, v):
    paint(lambda x, y: x0 <= x < x1 and y0 <= y < y1, v)
ellipse(60, 60, 20, 20, 0, 200)
ellipse(200, 80, 30, 12, math.pi / 6, 20)
rect(300, 40, 340, 80, 180)
rect(40, 160, 100, 220, 160)
ellipse(70, 190, 15, 15, 0, 230)
ellipse(250, 220, 40, 18, -0.4, 50)
ellipse(350, 240, 10, 10, 0, 0)
with open(sys.argv[1], 'wb') as f:
    f.write(b'P5\n%d %d\n255\n' % (W, H))
    f.write(bytes(v for row in img for v in row))
PY
for image in "$work/synthetic.pgm" "$@"; do
  "$build/mser_main" --min-area 60 --max-area 14400 "$image" "$work/ours.regions" 2>/dev/null
  "$peer" --method cv-mser "$image" "$work/peer.regions" 2>/dev/null
  python3 - "$work/ours.regions" "$work/peer.regions" "$(basename "$image")" <<'PY'
import math, sys
def load(path):
    t = open(path).read().split()
    v = list(map(float, t[2:]))
    return [tuple(v[5 * i:5 * i + 5]) for i in range(int(t[1]))]
def axes(r):
    a, b, c = r[2:]
    m, d = (a + c) / 2, math.sqrt(max(((a - c) / 2) ** 2 + b * b, 0))
    return 1 / math.sqrt(m - d), 1 / math.sqrt(m + d)
ours, peer = load(sys.argv[1]), load(sys.argv[2])
used, worst_centre, worst_axis = set(), 0.0, 0.0
for r in ours:
    best = None
    for j, q in enumerate(peer):
        d = math.hypot(r[0] - q[0], r[1] - q[1])
        if j in used or d > 1:
            continue
        e = max(abs(x - y) / y for x, y in zip(axes(r), axes(q)))
        if e < 0.05 and (best is None or d + e < best[0]):
            best = (d + e, j, d, e)
    if best:
        used.add(best[1])
        worst_centre, worst_axis = max(worst_centre, best[2]), max(worst_axis, best[3])
print(f"{sys.argv[3]}: ours {len(ours)} regions, peer {len(peer)}, matched {len(used)}; "
      f"largest centre offset {worst_centre:.3g} px, largest axis difference {100 * worst_axis:.2g} %")
PY
done
