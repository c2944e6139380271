#!/usr/bin/env bash
# The whole chain on real view pairs (bench/data/real: two photographs taken from different
# places, with the homography between them), ours against the peers' chains.
#   real_pairs.sh BUILD_DIR PEER_DIR OUT_DIR [-- REGDESC_OPTIONS ...]
# BUILD_DIR holds regdesc and real_pair_score; PEER_DIR holds chain_peer and detect_peer
# (built outside the project by the peer kit's build.sh). REGDESC_OPTIONS go to every chain
# of ours (e.g. --threshold 40), to compare settings. DETECTORS="dog ..." picks our detectors,
# PEER_CHAINS="..." the peer chains (empty: none), EQUAL_COUNTS=0 leaves out table 2.
#
# Chains, one thread each, every region at every dominant orientation:
#   ours  regdesc --threads 1 --quiet --detector D --descriptor sift 2 IMAGE - OUT
#   peers chain_peer --method vl-hessian-affine-sift | vl-dog-sift | cv-sift
# Table 1, per pair and chain: descriptors in view 1 and 2; nearest-neighbour matches of
# every view-1 descriptor among all of view 2 that are correct at 5 px (centre mapped by H)
# and by overlap (error below 40 %, radius 30); the view-1 descriptors that have a 5 px
# partner at all; AP of the matches ranked by distance ratio; processor time of both views
# (user + system, seconds); the larger peak memory of the two runs (MB).
# Table 2, per pair and detector: the detector's regions (regdesc detect) against the
# matching VLFeat detector's (detect_peer, ellipses of 3 scales): the counts in view 1, and
# the repeatability of both at the same number of regions in the common part.
set -euo pipefail
build=${1:?build folder with regdesc and real_pair_score}
peers=${2:?folder with chain_peer and detect_peer}
out=${3:?output folder}
shift 3
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
options=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data=$here/data/real
pairs=("roofs1 roofs2 roofs1_to_roofs2" "box box_in_scene box_to_box_in_scene"
       "river1 river2 river1_to_river2")
read -r -a detectors <<< "${DETECTORS:-hessian-affine harris-affine hessian-laplace harris-laplace dog}"
read -r -a peer_chains <<< "${PEER_CHAINS-vl-hessian-affine-sift vl-dog-sift cv-sift}"
mkdir -p "$out"

# timed LOG COMMAND ...: runs the command, appends "processor_seconds peak_kb" to LOG.
timed() {
  local log=$1
  shift
  /usr/bin/time -f '%U %S %M' -o "$log.one" "$@" > /dev/null 2>> "$out/stderr.log"
  awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$log.one" >> "$log"
}

# cost LOG: "seconds peak_MB" over the runs in LOG (time summed, memory the larger).
cost() {
  awk '{ t += $1; if ($2 > m) m = $2 } END { printf "%6.2f %6.0f", t, m / 1024 }' "$1"
}

size() { python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" "$1"; }

peer_detector() {
  case $1 in
    hessian-affine) echo vl-hessian-affine ;;
    harris-affine) echo vl-harris-affine ;;
    hessian-laplace) echo vl-hessian-laplace ;;
    harris-laplace) echo vl-harris-laplace ;;
    dog) echo vl-dog ;;
  esac
}

echo "chains (descriptors n1 n2; correct nearest-neighbour matches at 5 px and by overlap;"
echo "view-1 descriptors with a 5 px partner; AP; processor seconds of both views; peak MB)"
printf '%-8s %-24s %6s %6s %6s %6s %6s %6s %6s %6s\n' pair chain n1 n2 '5px' overlap possible AP seconds MB
for p in "${pairs[@]}"; do
  read -r view1 view2 homography <<< "$p"
  name=$view1
  dir=$out/$name
  mkdir -p "$dir"
  chains=()
  for d in "${detectors[@]}"; do chains+=("ours:$d"); done
  for c in "${peer_chains[@]}"; do chains+=("peer:$c"); done
  for chain in "${chains[@]}"; do
    who=${chain%%:*}
    what=${chain#*:}
    rm -f "$dir/$what.cost"
    for k in 1 2; do
      view=$view1
      [ $k = 2 ] && view=$view2
      if [ "$who" = ours ]; then
        timed "$dir/$what.cost" "$build/regdesc" --threads 1 --quiet --detector "$what" \
          "${options[@]}" --descriptor sift 2 "$data/$view.png" - "$dir/$what.$k"
      else
        timed "$dir/$what.cost" "$peers/chain_peer" --method "$what" "$data/$view.png" "$dir/$what.$k"
      fi
    done
    read -r n1 n2 c5 co possible ap <<< \
      "$("$build/real_pair_score" matches "$data/$homography.homography" "$dir/$what.1" "$dir/$what.2")"
    printf '%-8s %-24s %6s %6s %6s %6s %6s %6s %s\n' "$name" "$what" "$n1" "$n2" "$c5" "$co" \
      "$possible" "$ap" "$(cost "$dir/$what.cost")"
  done
done

[ "${EQUAL_COUNTS:-1}" = 1 ] || exit 0
echo
echo "detectors at equal counts (regions in view 1, ours and VLFeat's; repeatability in %"
echo "at 40 % overlap error of both, cut to the same count in the common part)"
printf '%-8s %-16s %6s %6s %11s %6s %6s\n' pair detector ours vlfeat 'equal n1/n2' ours vlfeat
for p in "${pairs[@]}"; do
  read -r view1 view2 homography <<< "$p"
  name=$view1
  dir=$out/$name
  read -r w1 h1 <<< "$(size "$data/$view1.png")"
  read -r w2 h2 <<< "$(size "$data/$view2.png")"
  for d in "${detectors[@]}"; do
    for k in 1 2; do
      view=$view1
      [ $k = 2 ] && view=$view2
      "$build/regdesc" detect --threads 1 --detector "$d" "${options[@]}" "$data/$view.png" \
        "$dir/$d.$k.regions" > /dev/null
      "$peers/detect_peer" --method "$(peer_detector "$d")" --k 3 "$data/$view.png" \
        "$dir/$d.$k.peer" 2>> "$out/stderr.log"
    done
    read -r e1 e2 ro rp <<< "$("$build/real_pair_score" repeatability "$data/$homography.homography" \
      "$w1" "$h1" "$w2" "$h2" "$dir/$d.1.regions" "$dir/$d.2.regions" "$dir/$d.1.peer" "$dir/$d.2.peer")"
    printf '%-8s %-16s %6s %6s %11s %6s %6s\n' "$name" "$d" "$(sed -n 2p "$dir/$d.1.regions")" \
      "$(sed -n 2p "$dir/$d.1.peer")" "$e1/$e2" "$ro" "$rp"
  done
done
