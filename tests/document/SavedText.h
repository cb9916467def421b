// The text a project saves, for the tests that compare a project before and
// after a change (an undo, a redo, a gesture that should change nothing).
#pragma once

#include "document/CCASEDoc.h"

#include <string>

namespace qm::test {

// The project's saved text with the modified flag left out: the flag (and
// the check-in stamp's changed flag that follows it) says nothing of the
// project's content. The flag is as it was afterwards.
inline std::string SavedText(CCASEDoc& project) {
    const bool modified = project.IsModified();
    project.SetModifiedFlag(false);
    std::string text = project.StoreText();
    project.SetModifiedFlag(modified);
    return text;
}

} // namespace qm::test
