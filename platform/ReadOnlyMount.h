// Whether a path lies on a file system mounted read-only.
#pragma once

#include <string>

namespace qm {

// True when the file (or folder) at path lies on a file system mounted
// read-only: nothing there can be written, whatever its permissions say.
bool IsOnReadOnlyFileSystem(const std::string& path);

} // namespace qm
