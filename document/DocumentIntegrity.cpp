// The integrity check of an open project.
#include "document/DocumentIntegrity.h"

#include "document/CCASEDoc.h"
#include "drawables/ProjectIntegrity.h"

namespace qm {

std::vector<std::string> CheckDocumentIntegrity(CCASEDoc& document) {
    std::vector<const Model*> models;
    models.reserve(document.ModelCount());
    for (size_t i = 0; i < document.ModelCount(); ++i)
        models.push_back(document.GetModelAt(i));
    return CheckProjectIntegrity(document.Masters(), models, &document.IdMap());
}

} // namespace qm
