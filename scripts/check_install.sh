#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds a small program against it
# with find_package(regdesc), as a user of the library would.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DREGDESC_BUILD_TESTS=OFF > /dev/null
cmake --build "$work/build" -j "${JOBS:-2}" > /dev/null
cmake --install "$work/build" --prefix "$work/prefix" > /dev/null
mkdir -p "$work/consumer"
cat > "$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(consumer CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(regdesc REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE regdesc::regdesc)
CMAKE
cat > "$work/consumer/main.cpp" <<'CPP'
#include <regdesc/descriptors/sift.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/image/image_content.h>

int main() {
  regdesc::ImageContent magnitude(9, 9, "float", 1.0f), orientation(9, 9, "float", 0.0f);
  regdesc::FeatureDescriptor record;
  record.setAngle(0.0f);
  regdesc::computeSift(&magnitude, &magnitude, &magnitude, &orientation, &record);
  return record.getSize() == 128 && record.vec[0] > 0 ? 0 : 1;
}
CPP
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/consumer/build" > /dev/null
"$work/consumer/build/consumer"
test -x "$work/prefix/bin/regdesc"
echo "install check: find_package(regdesc) works, consumer built and ran"
