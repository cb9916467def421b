// TExplorer: the project tree. Folders are built once; model items follow
// the document's model list through its events (SyncModelItems), so that a
// model made by a script, undo or paste appears and a removed one goes.
#include "shell/panes/Explorer.h"

#include "dialogs/model/PaneImages.h"
#include "document/CCASEDoc.h"
#include "document/Profile.h"
#include "document/UndoJournal.h"
#include "drawables/DrawingTables.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/ToolModel.h"
#include "editor/EditorHost.h"
#include "model/Master.h"
#include "platform/PathHelpers.h"
#include "platform/Prompt.h"
#include "platform/UserSettings.h"
#include "shell/ProjectWindow.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>

namespace qm {

namespace {

// The three roles keep, in column 0 of each item: its ItemKind; its data (the GUID text of a model
// or tool, or the model kind of a diagram type); and, for tools, a flag that sends lookups to the
// template's GUID map instead of the document's.
constexpr int kKindRole = Qt::UserRole;
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kToolRole = Qt::UserRole + 2;

std::string IdOf(const QTreeWidgetItem* item) {
    return item->data(0, kDataRole).toString().toStdString();
}

// Pairs a slot of folders_ with the text shown for that folder, which is also the name of the
// subfolder on disk that FillScriptFolder lists.
struct FolderRow {
    int index;
    const char* label;
};

// The script folders, each filled from the folder of the same name under
// the settings' script folder.
constexpr FolderRow kScriptFolders[] = {
    {EfCodeGen, "CodeGen"}, {EfDocGen, "DocGen"}, {EfOtherScripts, "Other"}, {EfImport, "Import"},
    {EfExport, "Export"},   {EfRevEng, "RevEng"}, {EfTask, "Task"},
};

} // namespace

// Single selection makes currentItem() the one selected item that every command works on. Mouse
// tracking lets mouseMoveEvent update the status text without a button held. The pane observes the
// document's events until its destructor removes it, so the document it holds by reference must
// outlive it.
TExplorer::TExplorer(ProjectWindow& window, QWidget* parent)
    : QTreeWidget(parent), window_(window), document_(window.Document()) {
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setMouseTracking(true);
    setAccessibleName("Project Explorer");
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    document_.Events().AddObserver(this);
}

TExplorer::~TExplorer() {
    document_.Events().RemoveObserver(this);
}

// A null item counts as a folder, so callers can test the kind of currentItem() or itemAt() before
// checking for null, and a null item is never taken for a file, object or diagram type.
TExplorer::ItemKind TExplorer::KindOfItem(const QTreeWidgetItem* item) {
    if (item == nullptr)
        return ItemFolder;
    return static_cast<ItemKind>(item->data(0, kKindRole).toInt());
}

QTreeWidgetItem* TExplorer::NewFolder(QTreeWidgetItem* parent, const char* label) {
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromUtf8(label)));
    item->setData(0, kKindRole, ItemFolder);
    item->setIcon(0, PaneImage(PiFolder));
    return item;
}

// clear() has already deleted every item, so modelItems_ and folders_ are emptied too, or they
// would keep pointers to freed items. Model items and template items are not made here; resetting
// filled_ lets the next FillModelItems(true) make them, so this must run first.
void TExplorer::FillProjectTree() {
    clear();
    modelItems_.clear();
    folders_.fill(nullptr);
    root_ = new QTreeWidgetItem(this, QStringList("Project"));
    root_->setData(0, kKindRole, ItemFolder);
    root_->setIcon(0, PaneImage(PiFolder));
    folders_[EfModels] = NewFolder(root_, "Models");
    const std::string templateName = document_.Template() != nullptr
                                         ? FileNameOfPath(document_.Template()->path)
                                         : std::string();
    folders_[EfTemplate] = NewFolder(root_, templateName.c_str());
    folders_[EfDiagrams] = NewFolder(folders_[EfTemplate], "Diagrams");
    folders_[EfLinks] = NewFolder(folders_[EfTemplate], "Links");
    folders_[EfPlaces] = NewFolder(folders_[EfTemplate], "Places");
    QTreeWidgetItem* generated = NewFolder(root_, "Generated");
    folders_[EfCode] = NewFolder(generated, "Code");
    folders_[EfDocuments] = NewFolder(generated, "Documents");
    folders_[EfOtherGenerated] = NewFolder(generated, "Other");
    folders_[EfReversed] = NewFolder(root_, "Reversed");
    QTreeWidgetItem* scripts = NewFolder(root_, "Scripts");
    for (const FolderRow& row : kScriptFolders)
        folders_[size_t(row.index)] = NewFolder(scripts, row.label);
    // The slots from MkClass to MkCollaboration all point at the Models folder, so
    // FolderItemOfKind puts a model of any of these kinds with no parent model there.
    for (int kind = MkClass; kind <= MkCollaboration; ++kind)
        folders_[size_t(kind)] = folders_[EfModels];
    root_->setExpanded(true);
    for (const FolderRow& row : kScriptFolders)
        FillScriptFolder(row.index, row.label);
    for (int folder : {EfCode, EfDocuments, EfOtherGenerated, EfReversed})
        FillFileFolder(folder);
    filled_ = false;
}

// Lists the settings' script folder plus "/" plus the name, for example "/s" and "Task" give
// "/s/Task". Only regular files ending in ".vxs" become items. Each item's text is the full path,
// which OpenItem and GetFileItemText pass on. Opening the folder with an error code means an
// unreadable folder returns quietly instead of throwing.
void TExplorer::FillScriptFolder(int folder, const char* name) {
    const Profile* settings = document_.Context().profile;
    if (settings == nullptr || settings->ScriptFolder.empty())
        return;
    // A missing folder leaves the item empty; the listing's order is kept.
    const std::string path = settings->ScriptFolder + "/" + name;
    std::error_code error;
    std::filesystem::directory_iterator it(path, error);
    if (error)
        return;
    for (const auto& entry : it) {
        if (entry.path().extension() != ".vxs" || !entry.is_regular_file(error))
            continue;
        auto* item = new QTreeWidgetItem(folders_[size_t(folder)]);
        item->setText(0, QString::fromStdString(path + "/" + entry.path().filename().string()));
        item->setData(0, kKindRole, ItemFile);
        item->setIcon(0, PaneImage(PiFile));
    }
}

// Of gives null for a folder whose list the document does not keep; such a folder stays empty. The
// final sort puts the children in the order AddFileItem's binary search relies on.
void TExplorer::FillFileFolder(int folder) {
    std::vector<std::string>* files = document_.Folders().Of(folder);
    if (files == nullptr)
        return;
    for (const std::string& file : *files) {
        auto* item = new QTreeWidgetItem(folders_[size_t(folder)]);
        item->setText(0, QString::fromStdString(file));
        item->setData(0, kKindRole, ItemFile);
        item->setIcon(0, PaneImage(PiFile));
    }
    folders_[size_t(folder)]->sortChildren(0, Qt::AscendingOrder);
}

// Template items are only appended. A call with refill false on folders that are already filled
// would list each diagram type and tool twice. Each diagram type stores its kind in the data role,
// which ShowSelectionProperties uses to find it again.
void TExplorer::FillTemplateItems(bool refill) {
    if (root_ == nullptr)
        return;
    if (refill) {
        for (int folder : {EfDiagrams, EfLinks, EfPlaces})
            qDeleteAll(folders_[size_t(folder)]->takeChildren());
    }
    NotationTemplate* notation = document_.Template();
    if (notation == nullptr)
        return;
    for (size_t i = 0; i < DiagramTypeTable::size(); ++i) {
        const DiagramType& type = notation->diagramTypes[i];
        auto* item = new QTreeWidgetItem(folders_[EfDiagrams]);
        item->setText(0, QString::fromStdString(type.name));
        item->setIcon(0, PaneImage(ImageIndexOfModelKind(type.kind)));
        item->setData(0, kKindRole, ItemDiagramType);
        item->setData(0, kDataRole, type.kind);
        item->setToolTip(0, QString::fromStdString(type.description));
    }
    for (int i = 0; i < notation->ToolCount(); ++i)
        if (ToolModel* tool = notation->ToolAt(i))
            AddToolItem(*tool);
}

void TExplorer::SetTemplateLabel(const std::string& name) {
    if (folders_[EfTemplate] != nullptr)
        folders_[EfTemplate]->setText(0, QString::fromStdString(name));
}

// Hidden tools get no item and a null return. A tool whose base tool already has an item nests
// under that item with the stereotype image. A base tool that is not found, or not yet added,
// leaves the tool directly under Links or Places.
QTreeWidgetItem* TExplorer::AddToolItem(ToolModel& tool) {
    if (root_ == nullptr || (tool.modelFlags & MfToolHidden) != 0)
        return nullptr;
    QTreeWidgetItem* parent = folders_[tool.IsLinkTool() ? EfLinks : EfPlaces];
    int image = tool.IsLinkTool() ? PiLinkTool : PiPlaceTool;
    if (tool.baseId >= 0 && document_.Template() != nullptr) {
        if (ToolModel* base = document_.Template()->GetTool(tool.baseId))
            if (QTreeWidgetItem* baseItem = FindToolItem(base)) {
                parent = baseItem;
                image = tool.IsLinkTool() ? PiLinkStereotype : PiPlaceStereotype;
            }
    }
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, QString::fromStdString(tool.name));
    item->setIcon(0, PaneImage(image));
    item->setData(0, kKindRole, ItemObject);
    item->setData(0, kDataRole, QString::fromUtf8(tool.guid.Text()));
    item->setData(0, kToolRole, true);
    if (tool.id >= 0 && tool.id < 24) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    return item;
}

// Models are found through modelItems_ by their GUID text. Tools are found by a linear scan of the
// Links or Places folder, two levels deep. That depth matches the single level of nesting
// AddToolItem creates. The result is null when nothing matches.
QTreeWidgetItem* TExplorer::FindToolItem(const ModelObject* object) const {
    if (object == nullptr || root_ == nullptr)
        return nullptr;
    const auto* tool = dynamic_cast<const ToolModel*>(object);
    if (tool == nullptr) {
        auto at = modelItems_.find(object->guid.Text());
        return at == modelItems_.end() ? nullptr : at->second;
    }
    const std::string id = tool->guid.Text();
    QTreeWidgetItem* folder = folders_[tool->IsLinkTool() ? EfLinks : EfPlaces];
    for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem* child = folder->child(i);
        if (IdOf(child) == id)
            return child;
        for (int j = 0; j < child->childCount(); ++j)
            if (IdOf(child->child(j)) == id)
                return child->child(j);
    }
    return nullptr;
}

// Only the first call after FillProjectTree asks the document for its default model and rebuilds
// the template items. Every call then syncs the model items, and each call returns the document's
// model count.
size_t TExplorer::FillModelItems(bool first) {
    if (first && !filled_) {
        document_.MakeDefaultModel();
        FillTemplateItems(true);
    }
    filled_ = true;
    SyncModelItems();
    return document_.ModelCount();
}

// With no parent given, the folder of the model's kind is used. With no "after" item, the new item
// is appended; otherwise it goes just after it (after at index 2 gives index 3). The map entry for
// the GUID is overwritten. Selecting goes through OnSelectionChanged unless syncing_ is set.
QTreeWidgetItem* TExplorer::InsertModelItem(QTreeWidgetItem* parent, QTreeWidgetItem* after,
                                            Model& model, bool select) {
    if (parent == nullptr)
        parent = FolderItemOfKind(model.kind);
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromStdString(model.name));
    item->setIcon(0, PaneImage(ImageIndexOfModelKind(model.kind)));
    item->setData(0, kKindRole, ItemObject);
    item->setData(0, kDataRole, QString::fromUtf8(model.guid.Text()));
    const int at = after != nullptr ? parent->indexOfChild(after) + 1 : parent->childCount();
    parent->insertChild(at, item);
    modelItems_[model.guid.Text()] = item;
    if (select) {
        setCurrentItem(item);
        scrollToItem(item);
    }
    return item;
}

// Deleting a QTreeWidgetItem deletes its children too. Every object entry in the subtree is
// therefore erased from modelItems_ first, so the map never keeps a pointer to a freed item.
void TExplorer::RemoveModelItem(const Model& model) {
    auto at = modelItems_.find(model.guid.Text());
    if (at == modelItems_.end())
        return;
    QTreeWidgetItem* item = at->second;
    // The subtree goes with the item, and so do the entries of its models.
    std::vector<QTreeWidgetItem*> stack{item};
    while (!stack.empty()) {
        QTreeWidgetItem* next = stack.back();
        stack.pop_back();
        if (KindOfItem(next) == ItemObject)
            modelItems_.erase(IdOf(next));
        for (int i = 0; i < next->childCount(); ++i)
            stack.push_back(next->child(i));
    }
    delete item;
}

// The parent model's item is resolved first, and made if it is missing, so a chain of models is
// built top down. The depth argument counts the levels of recursion.
QTreeWidgetItem* TExplorer::ItemForModel(Model& model, int depth) {
    auto at = modelItems_.find(model.guid.Text());
    QTreeWidgetItem* parent = FolderItemOfKind(model.kind);
    // A parent model that is not in the project leaves the model under the
    // folder of its kind; a chain of parents deeper than any real tree (a
    // cycle read from a damaged file) ends there too.
    if (model.parentModel != nullptr && model.parentModel != &model &&
        document_.HasModel(model.parentModel) && depth < 256)
        parent = ItemForModel(*model.parentModel, depth + 1);
    if (at == modelItems_.end())
        return InsertModelItem(parent, nullptr, model, false);
    QTreeWidgetItem* item = at->second;
    // The item moves when its parent changed, unless that would put it
    // below itself.
    if (item->parent() != parent) {
        // Walks up from the new parent. If the model's own item is among its ancestors, moving it
        // would make a cycle, so the item stays where it is.
        for (QTreeWidgetItem* up = parent; up != nullptr; up = up->parent())
            if (up == item)
                return item;
        if (item->parent() != nullptr)
            item->parent()->removeChild(item);
        parent->addChild(item);
    }
    if (item->text(0).toStdString() != model.name)
        item->setText(0, QString::fromStdString(model.name));
    return item;
}

// Runs in order: remember the selected GUID; index the model list; drop items of models no longer
// listed; place each diagram-kind model in list order; reorder siblings; then restore the
// selection. syncing_ keeps OnSelectionChanged and CurrentModelChanged from acting on the
// selection changes made along the way.
void TExplorer::SyncModelItems() {
    if (root_ == nullptr)
        return;
    syncing_ = true;
    const QString selectedId = currentItem() != nullptr && KindOfItem(currentItem()) == ItemObject
                                   ? currentItem()->data(0, kDataRole).toString()
                                   : QString();
    std::unordered_map<const Model*, size_t> position;
    for (size_t i = 0; i < document_.ModelCount(); ++i)
        position[document_.GetModelAt(i)] = i;
    // Items of models gone: their children that are still listed are kept
    // aside and placed again below.
    std::vector<QTreeWidgetItem*> gone;
    // Gone items are collected first and deleted afterwards, because erasing from modelItems_
    // while iterating over it would invalidate the loop.
    for (const auto& [id, item] : modelItems_) {
        auto* model = dynamic_cast<Model*>(document_.IdMap().Lookup(id.c_str()));
        if (model == nullptr || position.count(model) == 0)
            gone.push_back(item);
    }
    for (QTreeWidgetItem* item : gone) {
        // A child parked under Models is either still listed, and moved to its right parent by
        // ItemForModel below, or gone as well. In the second case its own entry is in the list and
        // it is deleted in its turn.
        for (QTreeWidgetItem* child : item->takeChildren())
            folders_[EfModels]->addChild(child);
        modelItems_.erase(IdOf(item));
        delete item;
    }
    std::unordered_set<QTreeWidgetItem*> parents;
    for (size_t i = 0; i < document_.ModelCount(); ++i) {
        Model* model = document_.GetModelAt(i);
        // Only models of diagram kinds get items; every other model is left out of the tree.
        if (!IsDiagramKind(model->kind))
            continue;
        QTreeWidgetItem* item = ItemForModel(*model, 0);
        parents.insert(item->parent());
    }
    // Siblings follow the order of the model list.
    auto order = [&](const QTreeWidgetItem* item) -> size_t {
        auto* model = dynamic_cast<Model*>(document_.IdMap().Lookup(IdOf(item).c_str()));
        auto at = position.find(model);
        return at == position.end() ? position.size() : at->second;
    };
    for (QTreeWidgetItem* parent : parents) {
        // The check comes before taking the children, so a parent already in order keeps its items
        // untouched.
        bool sorted = true;
        for (int i = 1; i < parent->childCount() && sorted; ++i)
            sorted = order(parent->child(i - 1)) <= order(parent->child(i));
        if (sorted)
            continue;
        QList<QTreeWidgetItem*> children = parent->takeChildren();
        std::stable_sort(children.begin(), children.end(),
                         [&](auto* a, auto* b) { return order(a) < order(b); });
        parent->addChildren(children);
    }
    if (!selectedId.isEmpty()) {
        auto at = modelItems_.find(selectedId.toStdString());
        if (at != modelItems_.end()) {
            setCurrentItem(at->second);
        } else {
            // The selected model went (an undone New Model, a delete): the
            // tree highlights the model the view shows, not whichever item
            // took the place of the one that went.
            QTreeWidgetItem* shown = FindToolItem(document_.CurrentModel());
            setCurrentItem(shown);
            if (shown == nullptr)
                clearSelection();
        }
    }
    syncing_ = false;
}

// Tool items look up the template's map, which may be null; every other object item looks up the
// document's map. Folders, files and diagram types give null.
ModelObject* TExplorer::ModelOfItem(const QTreeWidgetItem* item) const {
    if (item == nullptr || KindOfItem(item) != ItemObject)
        return nullptr;
    const std::string id = IdOf(item);
    GuidMap* map = item->data(0, kToolRole).toBool() ? document_.TemplateMap() : &document_.IdMap();
    return map != nullptr ? map->Lookup(id.c_str()) : nullptr;
}

ModelObject* TExplorer::GetSelectedModel() const {
    return ModelOfItem(currentItem());
}

bool TExplorer::IsDiagramTypeSelected() const {
    return KindOfItem(currentItem()) == ItemDiagramType && currentItem() != nullptr;
}

// Kinds that are not diagram kinds fall back to the project root.
QTreeWidgetItem* TExplorer::FolderItemOfKind(int kind) const {
    if (IsDiagramKind(kind))
        return folders_[size_t(kind)];
    return root_;
}

// A null object moves the selection to the root, but only when an object item is current. A folder
// or file selection is kept.
QTreeWidgetItem* TExplorer::SelectObjectItem(const ModelObject* object) {
    if (object == nullptr) {
        if (KindOfItem(currentItem()) == ItemObject)
            setCurrentItem(root_);
        return nullptr;
    }
    QTreeWidgetItem* item = FindToolItem(object);
    if (item != nullptr) {
        setCurrentItem(item);
        scrollToItem(item);
    }
    return item;
}

// Walks depth first in tree order: children are pushed in reverse, so children X, Y are pushed as
// Y, X and X pops first. Found submodels are appended to the caller's list, skipping any already
// in it. The model itself is not added.
void TExplorer::CollectSubmodels(const Model& model, std::vector<Model*>& list) const {
    QTreeWidgetItem* item = FindToolItem(&model);
    if (item == nullptr)
        return;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = item->childCount() - 1; i >= 0; --i)
        stack.push_back(item->child(i));
    while (!stack.empty()) {
        QTreeWidgetItem* next = stack.back();
        stack.pop_back();
        if (auto* sub = dynamic_cast<Model*>(ModelOfItem(next));
            sub != nullptr && std::find(list.begin(), list.end(), sub) == list.end())
            list.push_back(sub);
        for (int i = next->childCount() - 1; i >= 0; --i)
            stack.push_back(next->child(i));
    }
}

bool TExplorer::FolderHasItems(int folder) const {
    if (folder < 0 || folder >= EfFolderCount || folders_[size_t(folder)] == nullptr)
        return false;
    return folders_[size_t(folder)]->childCount() > 0;
}

// A null item means the current item. Only file items give text, which is the full path or file
// name stored when the item was made.
bool TExplorer::GetFileItemText(const QTreeWidgetItem* item, std::string& text) const {
    if (item == nullptr)
        item = currentItem();
    if (item == nullptr || KindOfItem(item) != ItemFile)
        return false;
    text = item->text(0).toStdString();
    return true;
}

// Empties both the tree folder and the document's list, so the project file and the tree stay in
// step.
void TExplorer::DeleteFolderChildren(int folder) {
    if (folder < 0 || folder >= EfFolderCount || folders_[size_t(folder)] == nullptr)
        return;
    qDeleteAll(folders_[size_t(folder)]->takeChildren());
    document_.Folders().Clear(folder);
}

// The path goes into the document's list before the tree is touched. The unique_ptr frees the new
// item on each early return where it is not inserted.
void TExplorer::AddFileItem(int folder, const std::string& path) {
    if (folder < 0 || folder >= EfFolderCount || folders_[size_t(folder)] == nullptr)
        return;
    QTreeWidgetItem* parent = folders_[size_t(folder)];
    const QString text = QString::fromStdString(path);
    // The document keeps the generated and reversed lists the project file
    // stores; the tree shows them.
    document_.Folders().Add(folder, path);
    auto item = std::make_unique<QTreeWidgetItem>();
    item->setText(0, text);
    item->setData(0, kKindRole, ItemFile);
    item->setIcon(0, PaneImage(PiFile));
    if (document_.Folders().Of(folder) == nullptr) {
        // The other folders are filled in listing or model order; a file added
        // there sorts the whole folder once, as it always has.
        for (int i = 0; i < parent->childCount(); ++i)
            if (KindOfItem(parent->child(i)) == ItemFile && parent->child(i)->text(0) == text)
                return;
        parent->addChild(item.release());
        parent->sortChildren(0, Qt::AscendingOrder);
        return;
    }
    // A file folder is kept sorted by its fill and by every add, so the new
    // item goes in at its place by binary search with the tree's own order; a
    // generator adds tens of thousands of files one by one.
    int low = 0;
    int high = parent->childCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (*parent->child(middle) < *item)
            low = middle + 1;
        else
            high = middle;
    }
    // An item with the same text at the found place means the file is already shown, so no second
    // item is inserted.
    if (low < parent->childCount() && parent->child(low)->text(0) == text)
        return;
    parent->insertChild(low, item.release());
}

// Expanding also opens every ancestor so the folder can be seen. Collapsing leaves the ancestors
// as they are.
void TExplorer::ExpandFolder(int folder, bool expand) {
    if (folder < 0 || folder >= EfFolderCount || folders_[size_t(folder)] == nullptr)
        return;
    QTreeWidgetItem* item = folders_[size_t(folder)];
    item->setExpanded(expand);
    if (expand)
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
}

void TExplorer::ExpandModelItem(const Model& model, bool expand) {
    QTreeWidgetItem* item = FindToolItem(&model);
    if (item == nullptr)
        return;
    item->setExpanded(expand);
    if (expand)
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
}

// Child 0 is the first document in the folder's sorted order.
void TExplorer::OpenFirstGeneratedDocument() {
    if (QTreeWidgetItem* folder = folders_[EfDocuments]; folder != nullptr && folder->childCount())
        OpenItem(folder->child(0));
}

void TExplorer::OpenItem(QTreeWidgetItem* item) {
    if (item == nullptr)
        item = currentItem();
    if (item == nullptr)
        return;
    switch (KindOfItem(item)) {
    case ItemFile:
        window_.OpenFile(item->text(0).toStdString());
        return;
    case ItemObject:
    case ItemDiagramType:
        ShowSelectionProperties(true);
        return;
    case ItemFolder:
        return;
    }
}

// A diagram type is looked up by the kind stored in its item and shown with the template's GUID
// map. Any other object is shown with the map that matches whether it is a tool.
void TExplorer::ShowSelectionProperties(bool activate) {
    QTreeWidgetItem* item = currentItem();
    if (KindOfItem(item) == ItemDiagramType && item != nullptr) {
        NotationTemplate* notation = document_.Template();
        if (notation == nullptr)
            return;
        if (DiagramType* type = notation->diagramTypes.FindByKind(item->data(0, kDataRole).toInt()))
            window_.Host().ShowProperties(document_, ObjectHandle(type, &notation->guidMap), 2, {},
                                          activate);
        return;
    }
    ModelObject* object = GetSelectedModel();
    if (object == nullptr)
        return;
    const GuidMap* map =
        dynamic_cast<ToolModel*>(object) ? document_.TemplateMap() : &document_.IdMap();
    window_.Host().ShowProperties(document_, ObjectHandle(object, map), 1, {}, activate);
}

// ---- moving, cutting, copying and deleting models ----

void TExplorer::MoveModelUpDown(Model* model, bool up, bool noJournal) {
    // A beep answers a call with no item, a non-diagram kind, or an item without a parent. child()
    // gives null when the index is out of range, so moving the first item up or the last one down
    // also beeps.
    QTreeWidgetItem* item = model != nullptr ? FindToolItem(model) : nullptr;
    if (item == nullptr || !IsDiagramKind(model->kind) || item->parent() == nullptr) {
        Prompts().Beep();
        return;
    }
    QTreeWidgetItem* parent = item->parent();
    const int index = parent->indexOfChild(item);
    QTreeWidgetItem* neighbour = parent->child(up ? index - 1 : index + 1);
    auto* other = dynamic_cast<Model*>(ModelOfItem(neighbour));
    if (neighbour == nullptr || other == nullptr) {
        Prompts().Beep();
        return;
    }
    // Siblings stand in the tree in the order of the project's list, which
    // the file keeps: the model and its neighbour exchange their places in
    // the list, so the tree, the file and the next reading agree, and undo
    // (the same exchange) gives back the very order the file had.
    document_.SwapModels(model, other);
    // The tree shows the new order whether or not the list's events come;
    // the moved model stays selected and shown, its neighbour is never shown
    // on the way.
    syncing_ = true;
    // After the take, the siblings close up. Down from index 2 re-inserts at 3, just after the
    // neighbour that moved to 2. Up from index 2 inserts at 1, before the neighbour.
    QTreeWidgetItem* taken = parent->takeChild(index);
    parent->insertChild(up ? index - 1 : index + 1, taken);
    setCurrentItem(taken);
    syncing_ = false;
    scrollToItem(taken);
    window_.ShowModel(model);
    if (!noJournal) {
        const ChangeKind kind = up ? ChangeKind::MoveModelUp : ChangeKind::MoveModelDown;
        UndoJournal& journal = document_.GetJournal();
        JournalChange change(journal, kind);
        change.Record(up ? "Move Model Up" : "Move Model Down", model, nullptr);
    }
    document_.Events().Publish();
}

// Tools are excluded even though they are models, so cut, copy and this check apply only to
// diagram models of the project.
bool TExplorer::HasDiagramModelSelected() const {
    auto* model = dynamic_cast<Model*>(GetSelectedModel());
    return model != nullptr && dynamic_cast<ToolModel*>(model) == nullptr &&
           IsDiagramKind(model->kind);
}

namespace {

// Returns true without asking when there are no settings or the confirm option is off. The
// question defaults to Yes.
bool ConfirmModel(CCASEDoc& document, const char* verb, const std::string& name) {
    const Profile* settings = document.Context().profile;
    if (settings == nullptr || (settings->Options & ConfirmModelDelete) == 0)
        return true;
    const std::string text =
        std::string("Are you sure you want to ") + verb + " model '" + name + "'?";
    return Prompts().Ask(text, PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::Yes) ==
           PromptAnswer::Yes;
}

} // namespace

// Model and master marks are reset before this model and its places are marked, so marks left by
// an earlier operation do not carry into this one.
void TExplorer::CutOrCopyModel(bool cut, bool shallow) {
    auto* model = dynamic_cast<Model*>(GetSelectedModel());
    if (model == nullptr || !HasDiagramModelSelected())
        return;
    if (!ConfirmModel(document_, cut ? "cut" : "copy", model->name))
        return;
    document_.Masters().MarkAll(0);
    document_.MarkModels(false);
    DrawableRefList places;
    for (const auto& drawable : model->Drawables())
        places.push_back(drawable.get());
    model->MarkWithPlaces(places, 1, shallow);
    model->Mark(1, 1, 0);
    // A failed write is reported and the method stops before the picture is copied. In a cut, the
    // model is then never deleted.
    try {
        document_.CopyToClipboardFile(model, {});
    } catch (const std::exception& error) {
        CCASEDoc::ReportSaveLoadException(error);
        return;
    }
    // Other programs get the model's picture beside the reference to the
    // masters clipboard file that this program's Paste reads.
    window_.CopyModelPicture(*model);
    // The cut was already confirmed above, so the delete does not ask again. It is journalled as a
    // Cut.
    if (cut)
        DeleteModel(model, int(ChangeKind::Cut), false, false);
}

// After a paste, the last model in the list is shown.
void TExplorer::PasteModel() {
    if (PasteClipboardFile(document_) && document_.ModelCount() > 0)
        window_.ShowModel(document_.GetModelAt(document_.ModelCount() - 1));
}

// Tools, which are models too, are hidden through the template. Other models are removed from the
// project. Both paths record an undo change unless noJournal is set, and both publish the
// document's events at the end.
void TExplorer::DeleteModel(ModelObject* object, int journalKind, bool confirm, bool noJournal) {
    if (object == nullptr)
        return;
    auto* tool = dynamic_cast<ToolModel*>(object);
    auto* model = dynamic_cast<Model*>(object);
    if (model == nullptr)
        return;
    if (confirm && !ConfirmModel(document_, "delete", model->name))
        return;
    UndoJournal& journal = document_.GetJournal();
    std::optional<JournalChange> change;
    if (tool != nullptr) {
        // A tool of the template is hidden, not removed: its record is the
        // reverse of a new tool's, so that undo shows it again.
        if (document_.Template() == nullptr)
            return;
        if (!noJournal)
            change.emplace(journal, ChangeKind::NewToolModel);
        document_.Template()->HideTool(*tool);
        if (QTreeWidgetItem* item = FindToolItem(tool))
            delete item;
        if (change)
            change->Record("Delete Model", tool, nullptr);
        document_.Events().Publish();
        return;
    }
    if (!document_.HasModel(model))
        return;
    // Clears the master's link so the master no longer points at the model being removed.
    if (model->parentMaster != nullptr && model->parentMaster->submodel == model)
        model->parentMaster->submodel = nullptr;
    // The view moves to the parent model, or to none, before the model leaves the list, so it
    // never shows a removed model.
    window_.ShowModel(model->parentModel != nullptr && document_.HasModel(model->parentModel)
                          ? model->parentModel
                          : nullptr);
    const auto kind = static_cast<ChangeKind>(journalKind);
    // The change opens before RemoveModel, so the removal and the changed object both fall inside
    // it.
    if (!noJournal)
        change.emplace(journal, kind);
    document_.RemoveModel(model, false);
    journal.AddChangedObject(model, nullptr);
    // The tree item goes at once rather than waiting for the event sync that Publish sets off.
    RemoveModelItem(*model);
    // The record is the project's: the removed models go to the journal's
    // file with it and are freed there.
    if (change)
        change->Record(kind == ChangeKind::Delete ? "Delete Model" : "Cut Model", nullptr, nullptr);
    document_.Events().Publish();
}

// ---- commands ----

void TExplorer::OnCutOrCopy(int id) {
    // Cut ids pick cut; the shallow copy ids pick a shallow mark. Every other id copies in full.
    const bool cut = id == cmd::EditCut || id == cmd::PopupCut;
    CutOrCopyModel(cut, id == cmd::EditShallowCopy || id == cmd::PopupShallowCopy);
}

void TExplorer::OnUpdateCutOrCopy(int, CommandState& state) {
    state.enabled = HasDiagramModelSelected();
}

void TExplorer::OnPaste(int) {
    PasteModel();
}

void TExplorer::OnUpdatePaste(int, CommandState& state) {
    state.enabled = CCASEDoc::ClipboardFileExists();
}

void TExplorer::OnDelete(int) {
    DeleteModel(GetSelectedModel(), int(ChangeKind::Delete), true, false);
}

// A tool can be deleted only when it has a base tool or its id is at least kFirstUserToolId.
void TExplorer::OnUpdateDelete(int, CommandState& state) {
    auto* tool = dynamic_cast<ToolModel*>(GetSelectedModel());
    state.enabled = HasDiagramModelSelected() ||
                    (tool != nullptr && (tool->baseId >= 0 || tool->id >= kFirstUserToolId));
}

void TExplorer::OnProperties(int) {
    ShowSelectionProperties(true);
}

void TExplorer::OnNewModel(int) {
    window_.NewModel();
}

void TExplorer::OnUpdateNewModel(int, CommandState& state) {
    state.enabled = true;
}

void TExplorer::OnImplode(int) {
    window_.Implode();
}

// Implode is enabled only when the current model has a parent model.
void TExplorer::OnUpdateImplode(int, CommandState& state) {
    Model* current = document_.CurrentModel();
    state.enabled = current != nullptr && current->parentModel != nullptr;
}

QMenu* TExplorer::BuildContextMenu() {
    return BuildPopupMenu(this, window_.Host());
}

// Right-clicking an item selects it first, so the menu's commands act on it. Clicking empty space
// keeps the current selection.
void TExplorer::contextMenuEvent(QContextMenuEvent* event) {
    if (QTreeWidgetItem* item = itemAt(event->pos()))
        setCurrentItem(item);
    BuildContextMenu()->popup(event->globalPos());
}

void TExplorer::keyPressEvent(QKeyEvent* event) {
    // The key is Edit/Delete, by the same door and under the same rule, so
    // that a built-in tool, which the rule does not let go, stays.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        window_.Host().RouteCommand(cmd::EditDelete, *this);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The status text shows a diagram type's tooltip, or else a model's comment, or else nothing.
void TExplorer::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (KindOfItem(item) == ItemDiagramType && item != nullptr) {
        window_.Host().SetStatusText(item->toolTip(0).toStdString());
    } else if (auto* model = dynamic_cast<Model*>(ModelOfItem(item))) {
        window_.Host().SetStatusText(model->comment);
    } else {
        window_.Host().SetStatusText("");
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TExplorer::leaveEvent(QEvent* event) {
    window_.Host().SetStatusText("");
    QTreeWidget::leaveEvent(event);
}

// The base class handles the double click first. When no item is under the pointer, OpenItem falls
// back to the current item.
void TExplorer::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    OpenItem(itemAt(event->position().toPoint()));
}

// ShowModel gets null for every item that is not a model. When it accepts, a file item shows its
// text and a diagram type shows its properties.
void TExplorer::OnSelectionChanged() {
    if (syncing_)
        return;
    QTreeWidgetItem* item = currentItem();
    auto* model = dynamic_cast<Model*>(ModelOfItem(item));
    if (window_.ShowModel(model)) {
        // A file item shows its text in the view, a diagram type its
        // properties, opening the sheet when it is hidden; the view then
        // shows no model.
        std::string path;
        if (GetFileItemText(item, path))
            window_.ShowFileText(path);
        else if (KindOfItem(item) == ItemDiagramType && item != nullptr)
            ShowSelectionProperties(true);
        return;
    }
    // The view refused: the current model's item is selected again.
    syncing_ = true;
    // The current model's item is selected again under syncing_, so this handler does not run a
    // second time.
    if (QTreeWidgetItem* back = FindToolItem(document_.CurrentModel()))
        setCurrentItem(back);
    syncing_ = false;
}

// ---- the document's events ----

void TExplorer::ModelsChanged(ModelsChange, const std::vector<Model*>&) {
    SyncModelItems();
}

void TExplorer::ObjectsRemoved(const std::vector<Guid>&) {
    SyncModelItems();
}

// Deleting a null item does nothing, so a hidden tool without an item is harmless. A tool shown
// again is added under syncing_, so selecting it does not call ShowModel.
void TExplorer::ToolChanged(Model& model) {
    // An undone or redone delete (or new tool) shows or hides the tool.
    auto* tool = dynamic_cast<ToolModel*>(&model);
    if (tool == nullptr || root_ == nullptr)
        return;
    QTreeWidgetItem* item = FindToolItem(tool);
    if (tool->IsHidden()) {
        delete item;
    } else if (item == nullptr) {
        syncing_ = true;
        item = AddToolItem(*tool);
        if (item != nullptr && document_.CurrentModel() == tool)
            setCurrentItem(item);
        syncing_ = false;
    }
}

// A null model leaves the selection alone. syncing_ skips changes the pane itself set off while it
// adjusts the selection.
void TExplorer::CurrentModelChanged(Model* model) {
    if (model == nullptr || syncing_)
        return;
    syncing_ = true;
    if (QTreeWidgetItem* item = FindToolItem(model))
        setCurrentItem(item);
    syncing_ = false;
}

} // namespace qm
