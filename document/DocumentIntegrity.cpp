// The integrity check of an open project.
#include "document/DocumentIntegrity.h"

#include "document/CCASEDoc.h"
#include "drawables/NotationTemplate.h"
#include "drawables/ProjectIntegrity.h"
#include "drawables/ToolModel.h"

namespace qm {

std::vector<std::string> CheckDocumentIntegrity(CCASEDoc& document) {
    std::vector<const Model*> models;
    models.reserve(document.ModelCount());
    for (size_t i = 0; i < document.ModelCount(); ++i)
        models.push_back(document.GetModelAt(i));
    std::vector<std::string> findings =
        CheckProjectIntegrity(document.Masters(), models, &document.IdMap());
    // The notation's tool designs draw the project's places: what they hold
    // is saved with the notation and undone with the project's journal.
    if (const NotationTemplate* notation = document.Template()) {
        std::vector<const Model*> designs;
        for (int i = 0; i < notation->ToolCount(); ++i) {
            if (const ToolModel* tool = notation->ToolAt(i))
                designs.push_back(tool);
        }
        for (std::string& finding : CheckToolDesigns(designs))
            findings.push_back(std::move(finding));
    }
    return findings;
}

} // namespace qm
