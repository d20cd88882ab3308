// The version every program of the register prints for --version.
#pragma once

namespace velt {

inline constexpr const char* kProgramVersion = "1.0";

}  // namespace velt
