#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed. As root it installs the
# missing ones; otherwise it prints the exact apt-get line to run and fails.
set -euo pipefail
packages=(cmake g++ make pkg-config ccache libpng-dev libjpeg62-turbo-dev libtiff-dev libhwy-dev
  libcairo2-dev libsqlite3-dev libhdf5-dev libgtest-dev libbenchmark-dev pybind11-dev python3-dev
  python3-pybind11 python3-numpy python3-pytest python3-setuptools python3-dask python3-distributed
  python3-h5py colmap)
[ "${1:-}" = "--bench" ] && packages+=(hyperfine time)
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing missing packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "missing packages; run as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
