#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds a small program against it
# as a user of the library would: with find_package(regdesc) and with pkg-config. Both
# programs include every installed header; internal headers must not be installed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DREGDESC_BUILD_TESTS=OFF > /dev/null
cmake --build "$work/build" -j "${JOBS:-2}" > /dev/null
cmake --install "$work/build" --prefix "$work/prefix" > /dev/null
prefix="$work/prefix"
test -x "$prefix/bin/regdesc"

# Only public headers: none of the tool's, none of the internal helpers.
for internal in tool support/work_matrix.h support/text_number_reader.h \
    support/general_format.h support/regular_file.h matching/distance_kernel.h \
    drawing/cairo_canvas.h support/x86_paths.h; do
  if [ -e "$prefix/include/regdesc/$internal" ]; then
    echo "install check: internal header installed: $internal" >&2
    exit 1
  fi
done
# regdesc.pc beside the CMake package: <libdir>/pkgconfig next to <libdir>/cmake.
configdir=$(dirname "$(find "$prefix" -name regdescConfig.cmake)")
pcfile="$configdir/../../pkgconfig/regdesc.pc"
[ -f "$pcfile" ] || { echo "install check: no regdesc.pc beside the CMake package" >&2; exit 1; }

mkdir -p "$work/consumer"
(cd "$prefix/include" && find regdesc -name '*.h' | sort | sed 's/.*/#include <&>/') > "$work/consumer/main.cpp"
cat >> "$work/consumer/main.cpp" <<'CPP'

int main() {
  regdesc::ImageContent magnitude(9, 9, "float", 1.0f), orientation(9, 9, "float", 0.0f);
  regdesc::FeatureDescriptor record;
  record.setAngle(0.0f);
  regdesc::computeSift(&magnitude, &magnitude, &magnitude, &orientation, &record);
  // Reading an image pulls in libpng, which the package must bring along.
  regdesc::ImageContent missing("no-such-image.png");
  return record.getSize() == 128 && record.vec[0] > 0 && missing.size == 0 ? 0 : 1;
}
CPP
cat > "$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(consumer CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(regdesc REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE regdesc::regdesc)
CMAKE
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/consumer/build" > /dev/null
"$work/consumer/build/consumer" > /dev/null 2>&1

# pkg-config, as a Makefile would use it; --static because the library is static.
export PKG_CONFIG_PATH="$(dirname "$pcfile")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
flags=$(pkg-config --cflags --libs --static regdesc)
${CXX:-c++} -std=c++20 "$work/consumer/main.cpp" -o "$work/consumer/pkgconfig_consumer" $flags
"$work/consumer/pkgconfig_consumer" > /dev/null 2>&1
echo "install check: find_package(regdesc) and pkg-config both built and ran a consumer"
