// The program's version texts: the version written into and compared with
// file headers, the build number the About box shows, and the script
// kernel's version and build.
#pragma once

namespace qm {

inline constexpr const char* kProgramVersion = "8.0";
inline constexpr const char* kBuildNumber = "840";
inline constexpr const char* kKernelVersion = "2.0";
inline constexpr const char* kKernelBuild = "265";

} // namespace qm
