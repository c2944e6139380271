// The tool's version, from the project version the build is configured with.
#pragma once

namespace regdesc {

inline constexpr const char* regdesc_version = REGDESC_VERSION;

}  // namespace regdesc
