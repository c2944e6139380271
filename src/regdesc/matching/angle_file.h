// The angle file written beside a descriptor file: one line "angle scale" per descriptor,
// the angle in radians (the direction of the dominant gradient orientation the
// descriptor was computed at), in the descriptor file's order.
#pragma once

#include <string>
#include <vector>

namespace regdesc {

// The angles of an angle file (the first number of each pair), read as white-space
// separated numbers. False, angles empty, with a one-line message naming the file when it
// cannot be opened, holds an odd count of numbers, or a number cannot be read or is not
// finite.
bool readAngleFile(const char* path, std::vector<float>& angles, std::string& message);

}  // namespace regdesc
