// The reference project pane: a master list over the reference project,
// whose drop copies a missing master into the project before placing it.
#include "shell/panes/Reference.h"

#include "document/CCASEDoc.h"
#include "model/Master.h"
#include "shell/ProjectWindow.h"

namespace qm {

TReference::TReference(ProjectWindow& window, QWidget* parent)
    : MasterList(window, {0, 1, 2, 5}, {"Reference", "Kind", "Namespace", "ID"}, {70, 50, 80, 60},
                 parent) {
    setAccessibleName("Reference Project");
}

const GuidMap* TReference::MapOfMasters() const {
    return reference_ != nullptr ? &reference_->IdMap() : nullptr;
}

void TReference::Fill(CCASEDoc* reference) {
    Clear();
    reference_ = reference;
    if (reference == nullptr)
        return;
    QList<QTreeWidgetItem*> rows;
    const auto& masters = reference->Masters().Masters();
    for (auto it = masters.rbegin(); it != masters.rend(); ++it)
        if (MasterRow* row = NewRow(**it))
            rows.push_back(row);
    addTopLevelItems(rows);
}

Master* TReference::DropReferenceMaster(Master& master, const QPoint& screenPoint) {
    if (!window_.CanDropAt(screenPoint))
        return nullptr;
    CCASEDoc& project = window_.Document();
    Master* target = project.FindMaster(master.Kind(), master.name, master.nameSpace);
    const bool copied = target == nullptr;
    // The copy keeps the master's id unless the project holds it; it is
    // placed alone: its submodel stays in the reference project.
    if (copied)
        target = project.CopyMasterIn(master);
    // The place's record makes the copy with it, so that undo takes both.
    if (!window_.DropMaster(*target, screenPoint, copied)) {
        // Refused, nothing placed and nothing recorded: the copy made for
        // this drop goes again with its id, or the project would keep a
        // master that no step brought in and no undo takes out.
        if (copied) {
            project.IdMap().Remove(target);
            std::unique_ptr<Master> discarded = project.Masters().Remove(target, true);
        }
        return nullptr;
    }
    project.Events().Publish();
    return target;
}

void TReference::DropAt(Master& master, const QPoint& screenPoint) {
    DropReferenceMaster(master, screenPoint);
}

} // namespace qm
