// The integrity check of an open project: the checker of the drawables
// layer over the document's masters, models and id map.
#pragma once

#include <string>
#include <vector>

namespace qm {

class CCASEDoc;

// The findings over the document's project, each one readable line; empty
// when the project is whole. Changes nothing.
std::vector<std::string> CheckDocumentIntegrity(CCASEDoc& document);

} // namespace qm
