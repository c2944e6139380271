#!/usr/bin/env bash
# Whole-process speed of the MSER detector against OpenCV's MSER (detect_peer), one
# thread each, on grey photograph mosaics of 800 x 640 and 4000 x 3000 pixels: read the
# image, detect both polarities, write the common region file. Prints, per size, the
# region counts and the ratios peer time / our time (above 1: ours is faster) of the
# median wall time and of the mean CPU time (user + system, steadier on a busy machine).
#   mser_compare.sh BUILD_DIR [RUNS] [PEER]
set -euo pipefail
build=${1:-build/bench}
runs=${2:-7}
peer=${3:-/work/peer-bin/detect_peer}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in "800 640" "4000 3000"; do
  set -- $size
  image="$work/mosaic_$1x$2.pgm"
  "$build/mser_mosaic" "$1" "$2" "$image"
  hyperfine -N -w 1 -r "$runs" --export-json "$work/h.json" \
    "$build/mser_main $image $work/ours.regions" \
    "$peer --method cv-mser $image $work/peer.regions" >/dev/null 2>&1
  ours=$(sed -n 2p "$work/ours.regions"); theirs=$(sed -n 2p "$work/peer.regions")
  python3 - "$work/h.json" "$1 x $2" "$ours" "$theirs" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))['results']
o, p = r[0], r[1]
cpu = lambda x: x['user'] + x['system']
print(f"{sys.argv[2]}: ours {sys.argv[3]} regions, wall {o['median']:.3f} s, cpu {cpu(o):.3f} s; "
      f"peer {sys.argv[4]} regions, wall {p['median']:.3f} s, cpu {cpu(p):.3f} s; "
      f"peer/ours wall {p['median']/o['median']:.2f}, cpu {cpu(p)/cpu(o):.2f}")
PY
done
