#!/usr/bin/env bash
# Whole-process timing of region detection against a peer's Hessian-affine detector on an
# 800 x 640 and a 12-megapixel photograph made from examples/astronaut.png, with one and
# two threads (hyperfine, alternating runs), and the peak memory of each (/usr/bin/time).
#   [IMAGES="medium large"] detect_bench.sh BUILD_DIR PEER_DETECT [DETECTOR [PEER_METHOD]]
# PEER_DETECT is a detect_peer program (see the peer kit's README). The machine is shared:
# quote the ratios of one run, not absolute times.
set -euo pipefail
build=$1 peer=$2 detector=${3:-hessian-affine} method=${4:-vl-hessian-affine}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
"$build/make_detect_images" "$here/../examples/astronaut.png" "$d" >/dev/null 2>&1
for image in ${IMAGES:-medium large}; do
  runs=7
  [ "$image" = large ] && runs=3
  hyperfine -N -w 0 -r $runs --export-json "$d/h.json" \
    "$build/detect_main --detector $detector --threads 1 $d/$image.pgm $d/one.regions" \
    "$build/detect_main --detector $detector --threads 2 $d/$image.pgm $d/two.regions" \
    "$peer --method $method $d/$image.pgm $d/peer.regions" >/dev/null 2>&1
  /usr/bin/time -f "%M" -o "$d/one.mem" "$build/detect_main" --detector "$detector" --threads 1 \
    "$d/$image.pgm" "$d/one.regions" 2>/dev/null
  /usr/bin/time -f "%M" -o "$d/two.mem" "$build/detect_main" --detector "$detector" --threads 2 \
    "$d/$image.pgm" "$d/two.regions" 2>/dev/null
  /usr/bin/time -f "%M" -o "$d/peer.mem" "$peer" --method "$method" "$d/$image.pgm" "$d/peer.regions" \
    >/dev/null 2>&1
  python3 - "$d" "$image" <<'PY'
import json, sys
d, image = sys.argv[1], sys.argv[2]
r = json.load(open(f"{d}/h.json"))["results"]
count = lambda f: open(f"{d}/{f}.regions").read().split()[1]
mem = lambda f: int(open(f"{d}/{f}.mem").read().split()[-1]) / 1024
one, two, peer = (x["median"] for x in r)
print(f"{image}: regions {count('one')} (peer {count('peer')}); "
      f"peer / ours: {peer / one:.2f} with 1 thread, {peer / two:.2f} with 2; "
      f"user time peer / ours {r[2]['user'] / r[0]['user']:.2f}; "
      f"peak MB ours {mem('one'):.0f} / {mem('two'):.0f}, peer {mem('peer'):.0f}")
PY
done
