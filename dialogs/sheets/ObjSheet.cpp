// CObjSheet: targets, the page set and the journaled apply.
#include "dialogs/sheets/ObjSheet.h"

#include "dialogs/sheets/GeneralPage.h"
#include "dialogs/sheets/MemberPages.h"
#include "dialogs/sheets/MethodCodeWindow.h"
#include "dialogs/sheets/ParamsDialog.h"
#include "dialogs/sheets/ToolsPage.h"
#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "drawables/DiagramView.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/ToolModel.h"
#include "editor/operations/ViewEdits.h"
#include "platform/Prompt.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qm {

namespace {

// Title shown whenever the sheet has no target, set both when a target cannot be copied and when
// the target vanishes.
const char* const kNoProperties = "No Properties";
// Shown only when the copy's new name belongs to another master and there is no place that could
// take that master instead.
const char* const kNameClash = "Cannot rename a master to another existing master!";

// True only for a tool that is a ToolModel with SemClass semantics; a null or other tool gives
// false, which keeps the member pages off the sheet.
bool IsClassTool(const MasterTool* tool) {
    const auto* model = dynamic_cast<const ToolModel*>(tool);
    return model != nullptr && model->Semantics() == SemClass;
}

// The tool id a master is looked up and compared by.
int ToolIdOf(const Master& master) {
    // A master with no tool gets NoToolKind, so masters without tools can still be looked up and
    // compared.
    return master.tool != nullptr ? master.tool->ToolId() : NoToolKind;
}

// Whether a link shows other label texts than before.
bool LabelTextsDiffer(const Link& link, const ModelObject* before) {
    // A null or non-link "before" counts as different, so the link's labels are measured again.
    const auto* old = dynamic_cast<const Link*>(before);
    return old == nullptr || old->name != link.name || old->stereotype != link.stereotype ||
           old->sourceEnd != link.sourceEnd || old->targetEnd != link.targetEnd ||
           old->access != link.access;
}

} // namespace

SheetPage::SheetPage(CObjSheet& sheet, const QString& title) : sheet_(sheet), title_(title) {}

// Trades the page's histories with the sheet's profile in the direction load gives; the profile is
// null once the document is gone.
void SheetPage::ExchangeHistory(bool load) {
    histories_.Exchange(sheet_.HistoryProfile(), load);
}

// All six pages are built once and owned here for the sheet's life; only General is on a tab at
// first, and RebuildPageSet puts the others on when the target needs them.
CObjSheet::CObjSheet(QWidget* parent) : QDialog(parent), tabs_(new QTabWidget(this)) {
    setModal(false);
    setWindowTitle(QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    general_ = std::make_unique<CObjPage1>(*this);
    attributes_ = std::make_unique<CObjPage2>(*this);
    methods_ = std::make_unique<CObjPage3>(*this);
    types_ = std::make_unique<CObjPage6>(*this);
    exceptions_ = std::make_unique<CObjPage4>(*this);
    tools_ = std::make_unique<CObjPage5>(*this);
    SetPages({general_.get()});
    connect(tabs_, &QTabWidget::currentChanged, this, &CObjSheet::OnTabChanged);
}

CObjSheet::~CObjSheet() {
    // The tab widget must not own the pages the sheet owns.
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    // Unparenting each page leaves its deletion to the owning pointer alone, not to the Qt parent
    // as well.
    for (SheetPage* page :
         std::initializer_list<SheetPage*>{general_.get(), attributes_.get(), methods_.get(),
                                           types_.get(), exceptions_.get(), tools_.get()})
        page->setParent(nullptr);
    // Takes the sheet off the observer list of a document that is still alive.
    SetDocument(nullptr);
}

CCASEDoc* CObjSheet::Document() const {
    // The raw document pointer is handed out only while the handle made in SetDocument still has
    // its map; otherwise callers get null.
    return documentAlive_.Map() != nullptr ? document_ : nullptr;
}

Profile* CObjSheet::HistoryProfile() const {
    CCASEDoc* document = Document();
    return document != nullptr ? document->Context().profile : nullptr;
}

Place* CObjSheet::ThePlace() const {
    return place_.As<Place>();
}

bool CObjSheet::IsClassLike() const {
    // The answer is read from the working copy, so it must be taken before copy_ is reset when the
    // target changes.
    const auto* master = dynamic_cast<const Master*>(copy_.get());
    return kind_ == PtMaster && master != nullptr && IsClassTool(master->tool);
}

std::vector<Master*> CObjSheet::BaseMasters() const {
    // Base masters come from the live target in the document, not from the copy; the result is
    // empty with no document or with a target that is not a master.
    CCASEDoc* document = Document();
    auto* master = target_.As<Master>();
    if (document == nullptr || master == nullptr)
        return {};
    return document->CollectNestedMasters(master);
}

MethodCodeWindow& CObjSheet::CodeWindow() {
    // The code window is made on first use and kept, so its placement and text survive between
    // Code presses.
    if (codeWindow_ == nullptr)
        codeWindow_ = std::make_unique<MethodCodeWindow>(*this);
    return *codeWindow_;
}

CParamsDialog& CObjSheet::ParamsDialogOf() {
    if (paramsDialog_ == nullptr)
        paramsDialog_ = std::make_unique<CParamsDialog>(this);
    // The profile is set on every call because the sheet can move to another document after the
    // dialog was made.
    paramsDialog_->SetHistoryProfile(HistoryProfile());
    return *paramsDialog_;
}

COthersDialog& CObjSheet::OthersDialogOf() {
    if (othersDialog_ == nullptr)
        othersDialog_ = std::make_unique<COthersDialog>(this);
    othersDialog_->SetHistoryProfile(HistoryProfile());
    return *othersDialog_;
}

CMemberPage& CObjSheet::MemberPage(MemberKind kind) {
    switch (kind) {
    case MemberKind::Attribute:
        return *attributes_;
    case MemberKind::Method:
        return *methods_;
    case MemberKind::Type:
        return *types_;
    case MemberKind::Exception:
        return *exceptions_;
    }
    // A value outside the four kinds falls back to the Attributes page.
    return *attributes_;
}

void CObjSheet::ExchangeHistory(bool load) {
    for (SheetPage* page : Pages())
        page->ExchangeHistory(load);
}

std::vector<SheetPage*> CObjSheet::Pages() const {
    // Pages in tab order; the cast holds because only SetPages adds tabs, and only SheetPages.
    std::vector<SheetPage*> pages;
    for (int i = 0; i < tabs_->count(); ++i)
        pages.push_back(static_cast<SheetPage*>(tabs_->widget(i)));
    return pages;
}

SheetPage* CObjSheet::CurrentPage() const {
    return static_cast<SheetPage*>(tabs_->currentWidget());
}

void CObjSheet::SetPages(const std::vector<SheetPage*>& pages) {
    // The same list returns at once, so no signals fire and no page is stored or reloaded.
    if (Pages() == pages)
        return;
    // With busy_ set and storing off, the currentChanged signals from removing and re-adding tabs
    // neither store nor load any page.
    const bool saved = storeOnDeactivate_;
    storeOnDeactivate_ = false;
    busy_ = true;
    SheetPage* current = CurrentPage();
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    for (SheetPage* page : pages)
        tabs_->addTab(page, page->Title());
    // The page that was current stays current when it is in the new set; shownPage_ then follows
    // whatever Qt made current.
    if (std::find(pages.begin(), pages.end(), current) != pages.end())
        tabs_->setCurrentWidget(current);
    shownPage_ = CurrentPage();
    busy_ = false;
    storeOnDeactivate_ = saved;
}

void CObjSheet::ActivatePage(SheetPage* page) {
    // A page switched to by code does not store the page left, but OnTabChanged still loads the
    // new one.
    const bool saved = storeOnDeactivate_;
    storeOnDeactivate_ = false;
    tabs_->setCurrentWidget(page);
    storeOnDeactivate_ = saved;
}

void CObjSheet::OnTabChanged(int /*index*/) {
    // Signals raised while tabs are rebuilt or the target is swapped are ignored here.
    if (busy_)
        return;
    // Switching pages by hand keeps the edits: the page left stores them.
    if (shownPage_ != nullptr && storeOnDeactivate_ && copy_ != nullptr)
        shownPage_->StorePage();
    shownPage_ = CurrentPage();
    if (shownPage_ != nullptr && copy_ != nullptr)
        shownPage_->LoadPage();
}

void CObjSheet::SetDocument(CCASEDoc* document) {
    // The same live document is a no-op; a null document still runs through and clears the pointer
    // and handle.
    if (document == Document() && document != nullptr)
        return;
    if (CCASEDoc* old = Document())
        old->Events().RemoveObserver(this);
    document_ = document;
    documentAlive_ = document != nullptr
                         ? ObjectHandle(&document->IdMap(), Guid(Guid::FromText{"document"}))
                         : ObjectHandle();
    if (document != nullptr)
        document->Events().AddObserver(this);
}

void CObjSheet::SetTargetObject(CCASEDoc* document, const ObjectHandle& target, int kind,
                                bool apply, bool reload, const ObjectHandle& place) {
    std::optional<JournalGroup> group;
    // The whole switch, including an apply, is one journal group, taken on the old document if it
    // is alive, else on the new one.
    if (CCASEDoc* grouped = Document() != nullptr ? Document() : document)
        group.emplace(grouped->GetJournal());
    // Reopening the same non-empty target at the same place in the same document keeps the sheet
    // and its unapplied edits.
    if (!target.IsEmpty() && target == target_ && place == place_ && document == Document())
        return;
    busy_ = true;
    // Hiding the code window stores its text into the old copy first, so an apply right after
    // carries it.
    if (codeWindow_ != nullptr)
        codeWindow_->Show(false);
    // Applies only when asked and while the target and document are still alive.
    if (copy_ != nullptr && apply && target_.Get() != nullptr && Document() != nullptr)
        Apply();
    const bool wasClassLike = IsClassLike();
    const int previousKind = kind_;
    copy_.reset();

    SetDocument(document);
    Model* current = document != nullptr ? document->CurrentModel() : nullptr;
    model_ = document != nullptr ? ObjectHandle(current, &document->IdMap()) : ObjectHandle();
    target_ = target;
    place_ = place;
    ModelObject* object = target_.Get();
    if (object != nullptr) {
        // The sheet edits a detached clone; the live target changes only in Apply.
        copy_ = object->Clone();
        if (copy_ != nullptr)
            copy_->SetDetached();
    }
    // An object that is gone or cannot be cloned leaves the sheet empty, with kind PtNone.
    if (copy_ == nullptr) {
        target_ = ObjectHandle();
        place_ = ObjectHandle();
        kind = PtNone;
    }
    busy_ = false;

    // Pages are rebuilt only when the kind or class-likeness changed, or nothing is left; kind_ is
    // set first because RebuildPageSet reads it.
    if (kind != previousKind || IsClassLike() != wasClassLike || copy_ == nullptr) {
        kind_ = kind;
        RebuildPageSet();
    }
    kind_ = kind;
    if (copy_ == nullptr) {
        setWindowTitle(QString::fromLatin1(kNoProperties));
        hide();
        return;
    }
    // If the rebuild left no page current, General is made current without storing.
    if (CurrentPage() == nullptr)
        ActivatePage(general_.get());
    general_->FillKindCombo();
    // Reload is false from CloseSheet, where there is nothing left to show.
    if (reload) {
        for (SheetPage* page : Pages())
            page->LoadPage();
    }
    // Records the page a later tab change must store.
    shownPage_ = CurrentPage();
}

void CObjSheet::Apply() {
    CCASEDoc* document = Document();
    ModelObject* target = target_.Get();
    Place* place = ThePlace();
    // Every page stores first, so the copy holds all edits before anything is written to the
    // target.
    for (SheetPage* page : Pages())
        page->StorePage();
    auto* model = model_.As<Model>();
    UndoJournal& journal = document->GetJournal();
    bool toolChanged = false;
    if (kind_ == PtMaster) {
        auto* master = dynamic_cast<Master*>(target);
        auto* copy = dynamic_cast<Master*>(copy_.get());
        if (master != nullptr && copy != nullptr) {
            // A tool change for a master is a change of tool id between target and copy.
            toolChanged = ToolIdOf(*master) != ToolIdOf(*copy);
            // Every place whose text the apply changed, in every diagram,
            // takes the room the new text needs; one whose text stays as it
            // was keeps its size.
            std::vector<std::pair<Place*, CRect>> needBefore;
            // The room each place needs is taken before the apply, to compare with the room needed
            // after it.
            for (const PlaceInModel& at : PlacesOfMaster(*document, *master))
                needBefore.emplace_back(at.place, GrownToText(*at.place));
            ApplyMaster(*master, *copy, place, model);
            // A place that took another master may have left its unnamed one
            // out of the project: the sheet goes on with the master the place
            // shows now.
            if (place != nullptr && place->master != nullptr && place->master != master) {
                // The sheet's handle moves to the master the place shows now, so later applies go
                // there.
                target_ = ObjectHandle(place->master, &document->IdMap());
                target = place->master;
            }
            const Master* now =
                place != nullptr && place->master != nullptr ? place->master : master;
            std::vector<PlaceInModel> changed;
            for (const PlaceInModel& at : PlacesOfMaster(*document, *now)) {
                const auto was =
                    std::find_if(needBefore.begin(), needBefore.end(),
                                 [&](const auto& need) { return need.first == at.place; });
                // A place counts only when it was measured before and now needs a different
                // rectangle; places new to the master are left as they are.
                if (was != needBefore.end() && GrownToText(*at.place) != was->second)
                    changed.push_back(at);
            }
            CRect repaint;
            GrowPlacesToText(*document, changed, model, repaint);
        }
    } else {
        if (kind_ == PtLink) {
            auto* link = dynamic_cast<Link*>(target);
            auto* copy = dynamic_cast<Link*>(copy_.get());
            // For links, a tool change is a change of kindCode.
            toolChanged = link != nullptr && copy != nullptr && link->kindCode != copy->kindCode;
        }
        // The clone from before the change goes to the journal as the state to restore.
        std::unique_ptr<ModelObject> previous = target->Clone();
        previous->SetDetached();
        JournalChange change(journal, ChangeKind::PropertyChanges);
        target->Assign(copy_.get());
        // A link whose kindCode changed gets the tool of the new code from the document.
        if (auto* link = dynamic_cast<Link*>(target); link != nullptr && toolChanged)
            link->SetTool(document->FindTool(link->kindCode));
        auto* link = dynamic_cast<Link*>(target);
        // For example, a link renamed from "uses" to "calls" differs in name, so its labels are
        // measured again on the new text.
        const bool relabel =
            link != nullptr && (toolChanged || LabelTextsDiffer(*link, previous.get()));
        const auto* old = dynamic_cast<const Link*>(previous.get());
        const bool restereotyped =
            link != nullptr && old != nullptr && old->stereotype != link->stereotype;
        journal.AddChangedObject(target, std::move(previous));
        // A diagram type is recorded with no model, and a model is recorded as its own model.
        ModelObject* recordModel = kind_ == PtDiagramType ? nullptr : model;
        if (kind_ == PtModel)
            recordModel = target;
        change.Record("Property Changes", recordModel, target);
        // A message made «create» (or no longer) keeps to the object it
        // makes before its labels are measured on its new path.
        if (restereotyped && model != nullptr)
            KeepCreatedObjectRecorded(*document, *model, *link);
        // Labels are measured after the created object is kept recorded, so they are measured on
        // the new path.
        if (relabel)
            MeasureLinkLabels(*link, model);
    }
    // After a tool change the current model binds its tools again from the template.
    if (toolChanged && model != nullptr)
        model->RebindTools(document->Template());
    auto* targetModel = dynamic_cast<Model*>(target);
    // Edits to a diagram type or a tool model mark the template as modified, not the document.
    const bool templateChange =
        kind_ == PtDiagramType || (targetModel != nullptr && targetModel->IsToolModel());
    if (templateChange && document->Template() != nullptr)
        document->Template()->modified = true;
    else
        document->SetModifiedFlag(true);
}

void CObjSheet::ApplyMaster(Master& target, Master& copy, Place* place, Model* model) {
    CCASEDoc& document = *Document();
    UndoJournal& journal = document.GetJournal();
    // The copy's new name is looked up under its tool id and namespace.
    Master* found = document.FindMaster(ToolIdOf(copy), copy.name, copy.nameSpace);
    // For example, renaming A to B while B exists is a clash; leaving A's name as it is finds A
    // itself, and that is no clash.
    const bool clash =
        found != nullptr && (found->name != target.name || found->nameSpace != target.nameSpace);
    Master* master = &target;
    // With a place, a clash or a target named "?" makes the place take the master of the new name
    // instead of renaming the target.
    if (place != nullptr && (clash || target.name == "?")) {
        // The place takes the master of the new name (an existing one, or
        // its own renamed) instead of renaming the master it shows. Laid
        // out again, a place group fits the group of its members around
        // them: the followers keep that.
        std::optional<FollowerShapes> followers;
        if (model != nullptr)
            followers = UndoJournal::CaptureFollowers(*model);
        JournalChange change(journal, ChangeKind::PlaceMasterSwitch);
        if (followers.has_value())
            journal.SetFollowersBefore(std::move(*followers));
        Master* left = place->master;
        journal.AddChangedObject(left, nullptr);
        std::string oldText = left != nullptr ? left->name : std::string();
        // A null result leaves the place on its old master, and the property change below then
        // goes to the target.
        Master* switched = document.RenamePlaceMaster(place, copy.name, copy.nameSpace, true);
        if (switched != nullptr) {
            place->master = switched;
            place->Relayout();
            place->UpdateRepaintRect();
            master = switched;
            journal.AddChangedObject(switched, nullptr);
            // The master left behind is removed as a placeholder only when the place really took
            // another one.
            if (switched != left)
                document.RemoveLeftPlaceholder(left);
        }
        // The journal keeps the old and new names for this switch.
        journal.SetTexts(oldText, copy.name);
        change.Record("Place Master Switch", model, place);
    }
    std::unique_ptr<ModelObject> previous = master->Clone();
    previous->SetDetached();
    JournalChange change(journal, ChangeKind::PropertyChanges);
    // On a clash nothing of the copy is assigned; only the place's settings below are stored.
    if (!clash) {
        // Assign hands the copied member records to the master.
        master->Assign(&copy);
    } else if (place == nullptr) {
        MessageBox(kNameClash, PromptIcon::Exclamation);
    }
    journal.AddChangedObject(master, std::move(previous));
    if (place != nullptr) {
        journal.AddChangedObject(place, nullptr);
        // The place's flags as they were at load go to the journal before StorePlace writes the
        // new ones.
        journal.SetSavedFlags(general_->PlaceFlagsAtLoad());
        general_->StorePlace(*place);
    }
    change.Record("Property Changes", model, master);
}

void CObjSheet::MeasureLinkLabels(Link& link, Model* model) {
    // With a model the measuring is journaled; without one the labels are measured directly on a
    // borrowed device context.
    if (model != nullptr) {
        MeasureLinkLabelsRecorded(*Document(), *model, link, true);
        return;
    }
    BorrowedDC borrowed(Document());
    link.MeasureLabels(borrowed.dc());
}

CRect CObjSheet::GrownToText(Place& place) {
    // The rectangle the place would need for its current text, measured on the document's device
    // context; Apply compares it before and after.
    CRect grown;
    BorrowedDC borrowed(Document());
    place.ComputeGrownToText(&borrowed.dc(), grown);
    return grown;
}

void CObjSheet::RebuildPageSet() {
    // A class-like master gets five pages, a diagram type gets General and Tools, and anything
    // else only General.
    if (kind_ == PtMaster && IsClassLike())
        SetPages(
            {general_.get(), attributes_.get(), methods_.get(), types_.get(), exceptions_.get()});
    else if (kind_ == PtDiagramType)
        SetPages({general_.get(), tools_.get()});
    else
        SetPages({general_.get()});
}

void CObjSheet::RefreshPageSet() {
    RebuildPageSet();
    // General is not reloaded, so its unapplied edits stay.
    for (SheetPage* page : Pages()) {
        if (page != general_.get())
            page->LoadPage();
    }
}

void CObjSheet::CloseSheet(bool apply) {
    const bool saved = storeOnDeactivate_;
    // Clears the target through SetTargetObject, applying only when apply is true; General is made
    // current so the next opening starts there.
    storeOnDeactivate_ = apply;
    SetTargetObject(Document(), ObjectHandle(), PtNone, apply, false, ObjectHandle());
    ActivatePage(general_.get());
    hide();
    storeOnDeactivate_ = saved;
}

void CObjSheet::ShowMemberPage(int memberKind, int item) {
    // memberKind 0 is Attributes, 1 is Types, 2 is Methods; other values, or a sheet that is not
    // class-like, do nothing.
    MemberKind kinds[] = {MemberKind::Attribute, MemberKind::Type, MemberKind::Method};
    if (memberKind < 0 || memberKind > 2 || !IsClassLike())
        return;
    CMemberPage& page = MemberPage(kinds[memberKind]);
    tabs_->setCurrentWidget(&page);
    page.SelectItem(item);
}

void CObjSheet::UpdateNameField() {
    general_->UpdateNameFromTarget();
}

void CObjSheet::DropVanishedTarget() {
    copy_.reset();
    target_ = ObjectHandle();
    place_ = ObjectHandle();
    // The copy is gone, so the code window forgets its method without storing text into it.
    if (codeWindow_ != nullptr)
        codeWindow_->Forget();
    kind_ = PtNone;
    RebuildPageSet();
    setWindowTitle(QString::fromLatin1(kNoProperties));
    hide();
}

void CObjSheet::ObjectsRemoved(const std::vector<Guid>& /*ids*/) {
    if (busy_ || copy_ == nullptr)
        return;
    // The sheet is emptied when the target is gone, or when it had a place and that place is gone.
    if (target_.Get() == nullptr || (!place_.IsEmpty() && place_.Get() == nullptr))
        DropVanishedTarget();
}

void CObjSheet::MastersChanged(const std::vector<Master*>& masters) {
    if (busy_ || copy_ == nullptr)
        return;
    if (target_.Get() == nullptr) {
        DropVanishedTarget();
        return;
    }
    // The target changed under the sheet (undo, a script): the pages show
    // it as it is now.
    ModelObject* target = target_.Get();
    // Only a change to this target matters; other masters leave the pages as they are.
    if (std::find(masters.begin(), masters.end(), target) == masters.end())
        return;
    // The copy is cloned anew from the target, so edits not yet applied are dropped for the
    // target's current state.
    copy_ = target->Clone();
    copy_->SetDetached();
    for (SheetPage* page : Pages())
        page->LoadPage();
}

void CObjSheet::closeEvent(QCloseEvent* event) {
    // Closing applies and hides the sheet; the event is ignored so Qt does not close it a second
    // time.
    CloseSheet(true);
    event->ignore();
}

} // namespace qm
