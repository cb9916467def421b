// The undo journal's handlers, one row per change kind in the order of the
// kinds' table (model/ChangeJournal.cpp): the handler that builds a kind's
// record and the one that replays it. Kinds of one family share handlers,
// which tell the kinds apart where their records differ.
#include "document/UndoJournal.h"

#include <cstddef>

namespace qm {

using J = UndoJournal;
using K = ChangeKind;

// Indexed by the kind's number; a row whose replays are all null replays as
// nothing, one whose build is null writes no record.
constexpr UndoJournal::Handler UndoJournal::kHandlers[kChangeKindCount] = {
    {K::ProjectSaved, nullptr, nullptr, nullptr, nullptr},
    {K::Create, &J::BuildObjectsForm, nullptr, nullptr, &J::ReplayObjects},
    {K::MoveDrawables, &J::BuildMoveForm, nullptr, &J::ReplayMove, nullptr},
    {K::Reshape, &J::BuildReshapeForm, nullptr, &J::ReplayReshape, nullptr},
    {K::Reshape4, &J::BuildReshapeForm, nullptr, &J::ReplayReshape, nullptr},
    {K::SwapSwimlanes, &J::BuildSwapForm, nullptr, &J::ReplaySwap, nullptr},
    {K::PropertyChanges, &J::BuildPropertyForm, &J::ReplayPropertyChanges, nullptr, nullptr},
    {K::PlaceMasterSwitch, &J::BuildMasterSwitchForm, nullptr, &J::ReplayMasterSwitch, nullptr},
    {K::TextEdit, &J::BuildTextEditForm, nullptr, &J::ReplayTextEdit, nullptr},
    {K::Delete, &J::BuildObjectsForm, nullptr, nullptr, &J::ReplayObjects},
    {K::Cut, &J::BuildObjectsForm, nullptr, nullptr, &J::ReplayObjects},
    {K::Paste, &J::BuildObjectsForm, nullptr, nullptr, &J::ReplayObjects},
    {K::Replace, &J::BuildReplaceForm, nullptr, &J::ReplayReplace, nullptr},
    {K::NewModel, &J::BuildNewModelForm, &J::ReplayNewModel, nullptr, nullptr},
    {K::NewToolModel, &J::BuildNewToolForm, nullptr, &J::ReplayNewTool, nullptr},
    {K::Explode, &J::BuildNewModelForm, &J::ReplayNewModel, nullptr, nullptr},
    {K::ExplodeToExisting, &J::BuildSubmodelLinkForm, nullptr, &J::ReplaySubmodelLink, nullptr},
    {K::BreakExplode, &J::BuildSubmodelLinkForm, nullptr, &J::ReplaySubmodelLink, nullptr},
    {K::BringToFront, &J::BuildOrderForm, nullptr, &J::ReplayOrder, nullptr},
    {K::SendToBack, &J::BuildOrderForm, nullptr, &J::ReplayOrder, nullptr},
    {K::GroupAsPrimitive, &J::BuildGroupForm, nullptr, &J::ReplayGroup, nullptr},
    {K::GroupAsPlace, &J::BuildGroupForm, nullptr, &J::ReplayGroup, nullptr},
    {K::CreateSwimlane, &J::BuildGroupForm, nullptr, &J::ReplayGroup, nullptr},
    {K::UngroupPrimitive, &J::BuildGroupForm, nullptr, &J::ReplayGroup, nullptr},
    {K::UngroupPlace, &J::BuildGroupForm, nullptr, &J::ReplayGroup, nullptr},
    {K::FlipHorizontal, &J::BuildTurnForm, nullptr, &J::ReplayTurn, nullptr},
    {K::FlipVertical, &J::BuildTurnForm, nullptr, &J::ReplayTurn, nullptr},
    {K::RotateLeft, &J::BuildTurnForm, nullptr, &J::ReplayTurn, nullptr},
    {K::RotateRight, &J::BuildTurnForm, nullptr, &J::ReplayTurn, nullptr},
    {K::AutoSize, &J::BuildGeometryForm, nullptr, &J::ReplayGeometry, nullptr},
    {K::LooksChange, &J::BuildLooksForm, nullptr, &J::ReplayLooks, nullptr},
    {K::LinksLooksChange, &J::BuildGeometryForm, nullptr, &J::ReplayGeometry, nullptr},
    {K::ResizeTool, &J::BuildToolForm, &J::ReplayTool, nullptr, nullptr},
    {K::IconEdit, &J::BuildToolForm, &J::ReplayTool, nullptr, nullptr},
    {K::AutoSizeDrawable, &J::BuildAutoSizeDrawableForm, nullptr, &J::ReplayAutoSizeDrawable,
     nullptr},
    {K::UndoneCreate, nullptr, nullptr, nullptr, nullptr},
    {K::MoveModelUp, &J::BuildModelStepForm, nullptr, &J::ReplayModelStep, nullptr},
    {K::MoveModelDown, &J::BuildModelStepForm, nullptr, &J::ReplayModelStep, nullptr},
    {K::RenumberMessages, &J::BuildRenumberForm, nullptr, &J::ReplayRenumber, nullptr},
    {K::Annotation, &J::BuildAnnotationForm, nullptr, &J::ReplayAnnotation, nullptr},
    {K::AnnotationMultiple, &J::BuildAnnotationsForm, nullptr, &J::ReplayAnnotations, nullptr},
    {K::ResizeCallBox, &J::BuildCallBoxForm, nullptr, &J::ReplayCallBoxes, nullptr},
    {K::DragCallBox, &J::BuildCallBoxForm, nullptr, &J::ReplayCallBoxes, nullptr},
    {K::DragJunction, &J::BuildJunctionForm, nullptr, &J::ReplayJunction, nullptr},
    {K::DeleteCallBox, &J::BuildCallBoxForm, nullptr, &J::ReplayCallBoxes, nullptr},
    {K::DeleteJunction, &J::BuildJunctionForm, nullptr, &J::ReplayJunction, nullptr},
    {K::AddJunction, &J::BuildJunctionForm, nullptr, &J::ReplayJunction, nullptr},
};

// Finds a kind's handlers by using the kind's number directly as the index into kHandlers, with no
// search. This only works because every row sits at its own kind's number, and the assertion below
// checks that when the code is built.
const UndoJournal::Handler& UndoJournal::HandlerOf(ChangeKind kind) {
    // Runs at compile time. It walks all kChangeKindCount rows and compares each row's kind,
    // converted to size_t, with the row's index. For example, the third row (index 2) names
    // MoveDrawables, so MoveDrawables must be numbered 2.
    constexpr auto inKindOrder = [] {
        for (size_t i = 0; i < kChangeKindCount; ++i) {
            // The first row out of place fails the whole check. For example, a row added for a new
            // kind anywhere but at that kind's number shifts every later row by one and makes this
            // false. Rows missing from the end of the initialiser are zero-filled, so their kind
            // reads as 0 and also fails here for any index above 0.
            if (static_cast<size_t>(kHandlers[i].kind) != i)
                return false;
        }
        // Every row matched its index, so indexing by kind number gives that kind's own row.
        return true;
    };
    // A table out of order stops the build. Without this check, the program would still compile
    // and a kind would quietly get a neighbour's handlers, such as a group record replayed by a
    // turn handler.
    static_assert(inKindOrder(), "the handlers' rows follow the kinds' numbers");
    // The reference points into the static constexpr table, so it stays valid for the life of the
    // program. Callers must check each handler for null, because a row whose replays are all null
    // replays as nothing and a row whose build is null writes no record.
    return kHandlers[static_cast<size_t>(kind)];
}

} // namespace qm
