#!/usr/bin/env bash
# Writes a region file of COUNT regions that reuse the ellipses of a detector's region
# file in turn, at random centres (fixed seed) over a WIDTH x HEIGHT image, optionally
# enlarged by FACTOR (the ellipse's semi-axes times FACTOR).
#   make_regions.sh SOURCE COUNT [FACTOR] [WIDTH] [HEIGHT] [SEED] > regions
set -euo pipefail
source=$1 count=$2 factor=${3:-1} width=${4:-512} height=${5:-512} seed=${6:-17}
awk -v count="$count" -v factor="$factor" -v w="$width" -v h="$height" -v seed="$seed" '
  BEGIN { n = 0 }
  NR > 2 && NF >= 5 { a[n] = $3; b[n] = $4; c[n] = $5; n++ }
  END {
    srand(seed)
    f2 = factor * factor
    print "1.0"; print count
    for (i = 0; i < count; i++) {
      k = i % n
      printf "%.3f %.3f %g %g %g\n", rand() * w, rand() * h, a[k] / f2, b[k] / f2, c[k] / f2
    }
  }' "$source"
