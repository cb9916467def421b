// The child frame's side of the editor's host, over Qt's status bar and menus.
#include "shell/FrameEditorHost.h"

#include "dialogs/model/DialogServices.h"
#include "dialogs/model/ModelDialogs.h"
#include "dialogs/sheets/CtrlSheet.h"
#include "dialogs/sheets/ObjSheet.h"
#include "drawables/DiagramView.h"
#include "editor/TContent.h"
#include "shell/bars/LibraryMenu.h"
#include "shell/frames/CChildFrame.h"
#include "shell/frames/CMainFrame.h"
#include "shell/panes/Overview.h"
#include "shell/panes/SidePane.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

namespace qm {

// looks_ and tool_ stand in for the frame's looks and tool while frame_ is null.
FrameEditorHost::FrameEditorHost(QMainWindow& mainWindow, CChildFrame* frame)
    : mainWindow_(mainWindow), frame_(frame) {
    looks_.Init(false, nullptr);
}

// findChild searches by object name. If a dialog of that name has another type, the cast fails and
// a second sheet is made. adjustSize runs first, so rect() has the final size before the sheet's
// centre is placed on the main window's centre.
CObjSheet& ObjectSheetOf(QMainWindow& mainWindow) {
    // One sheet per application: a child of the main window, made on first
    // use, centred over it, and hidden rather than destroyed.
    if (auto* sheet =
            dynamic_cast<CObjSheet*>(mainWindow.findChild<QDialog*>(QStringLiteral("objectSheet"))))
        return *sheet;
    auto* sheet = new CObjSheet(&mainWindow);
    sheet->setObjectName(QStringLiteral("objectSheet"));
    sheet->adjustSize();
    sheet->move(mainWindow.geometry().center() - sheet->rect().center());
    return *sheet;
}

// The one control sheet, made like the object sheet on first use.
CCtrlSheet& ControlSheetOf(QMainWindow& mainWindow) {
    if (auto* sheet = dynamic_cast<CCtrlSheet*>(
            mainWindow.findChild<QDialog*>(QStringLiteral("controlSheet"))))
        return *sheet;
    auto* sheet = new CCtrlSheet(&mainWindow);
    sheet->setObjectName(QStringLiteral("controlSheet"));
    sheet->adjustSize();
    sheet->move(mainWindow.geometry().center() - sheet->rect().center());
    return *sheet;
}

void FrameEditorHost::ShowProperties(CCASEDoc& document, const ObjectHandle& target, int kind,
                                     const ObjectHandle& place, bool activate) {
    // Closing the object sheet first leaves only one of the two sheets shown at a time.
    if (kind == PtControlPlace) {
        // A form-design control has a sheet of its own.
        CCtrlSheet& controls = ControlSheetOf(mainWindow_);
        if (!activate && !controls.isVisible())
            return;
        ObjectSheetOf(mainWindow_).CloseSheet(true);
        controls.SetTarget(&document, target);
        // When SetTarget leaves no target the sheet is not shown, while the object sheet stays
        // closed.
        if (controls.Target() == nullptr)
            return;
        controls.show();
        if (activate) {
            controls.raise();
            controls.activateWindow();
        }
        return;
    }
    // A plain lookup rather than ControlSheetOf, so no control sheet is made just to be closed.
    if (auto* controls = dynamic_cast<CCtrlSheet*>(
            mainWindow_.findChild<QDialog*>(QStringLiteral("controlSheet"))))
        controls->CloseSheet(true);
    CObjSheet& sheet = ObjectSheetOf(mainWindow_);
    // Without activation the sheet only follows the selection while it is shown.
    if (!activate && !sheet.isVisible())
        return;
    sheet.SetTargetObject(&document, target, kind, true, true, place);
    // A sheet that took no working copy of the target is not shown.
    if (sheet.WorkingCopy() == nullptr)
        return;
    sheet.show();
    if (activate) {
        sheet.raise();
        sheet.activateWindow();
    }
}

// An empty candidate list returns a null handle without a dialog, and so does a dialog that is not
// accepted. The choice is read through the class's static getter after the dialog closes.
ObjectHandle FrameEditorHost::OfferToAddMethod(CCASEDoc&,
                                               const std::vector<ObjectHandle>& candidates,
                                               const std::string& method) {
    if (candidates.empty())
        return {};
    CAddMethodDialog dialog(candidates, method, &mainWindow_);
    if (RunModal(dialog) != QDialog::Accepted)
        return {};
    return CAddMethodDialog::GetChosenClass();
}

const Looks& FrameEditorHost::CurrentLooks() const {
    return frame_ != nullptr ? frame_->CurrentLooks() : looks_;
}

int FrameEditorHost::CurrentTool() const {
    return frame_ != nullptr ? frame_->CurrentTool() : tool_;
}

void FrameEditorHost::SetCurrentTool(int tool) {
    if (frame_ != nullptr)
        frame_->SetCurrentTool(tool);
    else
        tool_ = tool;
}

// Without a child frame the base host routes. With one, the main frame routes with the child frame
// as context, so the child frame's commands take part.
bool FrameEditorHost::RouteCommand(int id, CommandTarget& origin) {
    if (frame_ == nullptr)
        return EditorHost::RouteCommand(id, origin);
    return frame_->Main().RouteCommand(id, &origin, frame_);
}

CommandState FrameEditorHost::RouteUpdate(int id, CommandTarget& origin) {
    if (frame_ == nullptr)
        return EditorHost::RouteUpdate(id, origin);
    return frame_->Main().RouteUpdate(id, &origin, frame_);
}

void FrameEditorHost::SelectionShown(const ObjectHandle&) {
    // An open sheet follows the view's selection; a hidden one stays hidden.
    if (frame_ == nullptr || frame_->View() == nullptr)
        return;
    if (auto* sheet = mainWindow_.findChild<QDialog*>(QStringLiteral("objectSheet")))
        if (sheet->isVisible())
            frame_->View()->ShowSelectionProperties(false);
}

void FrameEditorHost::ZoomShown(double) {
    if (frame_ != nullptr && frame_->View() != nullptr)
        frame_->UpdateZoomCombo(frame_->View()->CurrentModel());
}

bool FrameEditorHost::AskRepositionOptions(int& options) {
    CReposDialog dialog(&mainWindow_);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // On cancel options is left as it was and false is returned.
    options = static_cast<int>(CReposDialog::GetRepositionWord());
    return true;
}

void FrameEditorHost::HidePropertySheet() {
    if (auto* sheet = dynamic_cast<CObjSheet*>(
            mainWindow_.findChild<QDialog*>(QStringLiteral("objectSheet"))))
        sheet->HideAndApply();
}

void FrameEditorHost::LabelCommitted() {
    if (auto* sheet = dynamic_cast<CObjSheet*>(
            mainWindow_.findChild<QDialog*>(QStringLiteral("objectSheet")));
        sheet != nullptr && sheet->isVisible())
        sheet->UpdateNameField();
}

void FrameEditorHost::EditedOutsideCommands() {
    // Nothing happens when the main window is not a CMainFrame.
    if (auto* main = dynamic_cast<CMainFrame*>(&mainWindow_))
        main->UpdateCommandStates();
}

void FrameEditorHost::ShowMemberProperties(CCASEDoc& document, const ObjectHandle& master,
                                           int memberKind, int item) {
    // Shows and activates the master's sheet first. The member page is opened only when the sheet
    // took a working copy of the master.
    ShowProperties(document, master, PtMaster, {}, true);
    CObjSheet& sheet = ObjectSheetOf(mainWindow_);
    if (sheet.WorkingCopy() != nullptr)
        sheet.ShowMemberPage(memberKind, item);
}

void FrameEditorHost::MasterShownChanged(Master& master) {
    if (frame_ == nullptr)
        return;
    if (auto* view = dynamic_cast<TContent*>(frame_->GetContent()))
        view->NotifyChange(VcPlace, &master, false);
}

void FrameEditorHost::SetStatusText(const std::string& text) {
    // One message pane for every prompt, which "" returns to "Ready".
    if (auto* main = dynamic_cast<CMainFrame*>(&mainWindow_))
        main->SetStatusText(text);
    else
        mainWindow_.statusBar()->showMessage(QString::fromStdString(text));
}

// Returns the index of the chosen item, or -1 for an empty list or a dismissed menu (exec returns
// null). Example: with {"Cut", "Copy"}, choosing Copy returns 1.
int FrameEditorHost::PopupMenu(const std::vector<std::string>& items, CPoint screenPoint) {
    if (items.empty())
        return -1;
    QMenu menu(&mainWindow_);
    std::vector<QAction*> actions;
    for (const std::string& item : items)
        actions.push_back(menu.addAction(QString::fromStdString(item)));
    QAction* chosen = menu.exec(QPoint(screenPoint.x, screenPoint.y));
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen)
            return static_cast<int>(i);
    return -1;
}

void FrameEditorHost::ToolEditModeShown(int mode) {
    if (frame_ != nullptr)
        frame_->SetToolEditMode(mode);
}

void FrameEditorHost::ViewScrolled(bool sizesChanged) {
    TExtra* extra = frame_ != nullptr ? frame_->Extra() : nullptr;
    // Nothing is done while the side pane is hidden. A size change refreshes the whole overview
    // pane; a plain scroll only moves the locater's visible area, and only when its tab is
    // selected.
    if (extra == nullptr || !extra->isVisible())
        return;
    if (sizesChanged)
        extra->RefreshOverviewPane(true);
    else if (extra->SelectedTab() == TabLocater)
        extra->Locater()->TrackVisibleArea(true);
}

LibrarySymbol FrameEditorHost::LibrarySymbolForTool(int tool) {
    LibraryMenu* library = frame_ != nullptr ? frame_->Library() : nullptr;
    // Without a frame or a library the symbol is empty. The document is set only when a symbol was
    // found, and asPlace holds when the library's mode is positive.
    if (library == nullptr)
        return {};
    LibrarySymbol symbol;
    symbol.symbol = library->GetSymbolForCommand(tool);
    symbol.model = library->GetModelForCommand(tool);
    symbol.document = symbol.symbol != nullptr ? library->Document() : nullptr;
    symbol.asPlace = library->Mode() > 0;
    return symbol;
}

} // namespace qm
