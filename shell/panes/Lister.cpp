// TLister and what it shares with the reference pane: master rows that
// answer their texts from the master they name, the master comparison, the
// drag of a master into the diagram view.
#include "shell/panes/Lister.h"

#include "document/CCASEDoc.h"
#include "drawables/Model.h"
#include "editor/EditorHost.h"
#include "model/Master.h"
#include "shell/ProjectWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// Column texts longer than this are cut to this many characters by MasterRow::data; a
// 200-character namespace, for example, shows only its first 127.
constexpr size_t kMaxColumnText = 127;

// The listers alive, so that a script finds the one of its project.
std::vector<TLister*>& LiveListers() {
    // A function-local static, so it is built at first use. Each TLister adds itself on
    // construction and erases itself on destruction, so ListerSelection only walks listers that
    // are still alive.
    static std::vector<TLister*> listers;
    return listers;
}

// The result is empty when the submodel is null or is not a Model. The "Submodel" column text and
// its comparison both use it, so sorting matches what is shown.
std::string SubmodelName(const Master& master) {
    auto* model = dynamic_cast<const Model*>(master.submodel);
    return model != nullptr ? model->name : std::string();
}

// Folds any comparison result to -1, 0 or 1; a compare() result of 5 becomes 1, and a
// reference-count difference of -3 becomes -1.
int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// column is a lister column (0 to 5), not a list's column index. Column 0 and unknown columns
// compare nothing here and go straight to the name tie-break.
int CompareMasters(const Master& a, const Master& b, int column) {
    int result = 0;
    switch (column) {
    case 1:
        result = a.KindName().compare(b.KindName());
        break;
    case 2:
        result = a.nameSpace.compare(b.nameSpace);
        break;
    case 3:
        // Difference of the counts as int: 2 references against 5 gives -3, which Sign later turns
        // into -1.
        result = int(a.refCount) - int(b.refCount);
        break;
    case 4:
        // Masters without a Model submodel compare as the empty string, so they come before named
        // ones; their ties are then ordered by name.
        result = std::strcmp(SubmodelName(a).c_str(), SubmodelName(b).c_str());
        break;
    case 5:
        result = std::strcmp(a.guid.Text(), b.guid.Text());
        break;
    default:
        break;
    }
    // Ties, and every column without its own key, are ordered by name.
    if (result == 0)
        result = a.name.compare(b.name);
    return Sign(result);
}

// ---- MasterRow ----

MasterRow::MasterRow(const ObjectHandle& master, const std::vector<int>& columns)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), master_(master), columns_(columns) {}

// The handle is resolved at each call, and the result is null once the master is gone from the
// map; every caller below checks for that.
Master* MasterRow::GetMaster() const {
    return master_.As<Master>();
}

// Only display texts come from the master; other roles, and columns past the mapping, fall back to
// the stored item data. The text is built on every call, so a renamed master shows its new name at
// the next repaint without rebuilding the row.
QVariant MasterRow::data(int column, int role) const {
    if (role != Qt::DisplayRole || column < 0 || size_t(column) >= columns_.size())
        return QTreeWidgetItem::data(column, role);
    const Master* master = GetMaster();
    // A row whose master has gone shows blank cells until ObjectsRemoved drops it.
    if (master == nullptr)
        return QString();
    std::string text;
    // The list column goes through columns_ to a lister column: a list built with {0, 3} shows the
    // name in column 0 and the reference count in column 1.
    switch (columns_[size_t(column)]) {
    case 0:
        text = master->name;
        break;
    case 1:
        text = master->KindName();
        break;
    case 2:
        text = master->nameSpace;
        break;
    case 3:
        text = std::to_string(master->refCount);
        break;
    case 4:
        text = SubmodelName(*master);
        break;
    case 5:
        text = master->guid.Text();
        break;
    default:
        break;
    }
    if (text.size() > kMaxColumnText)
        text.resize(kMaxColumnText);
    return QString::fromStdString(text);
}

// Rows with a vanished master sort before live ones, and two vanished rows compare equal.
// Otherwise the sort column is mapped to a lister column and compared by CompareMasters.
bool MasterRow::operator<(const QTreeWidgetItem& other) const {
    const auto* row = dynamic_cast<const MasterRow*>(&other);
    const Master* a = GetMaster();
    const Master* b = row != nullptr ? row->GetMaster() : nullptr;
    if (a == nullptr || b == nullptr)
        return a == nullptr && b != nullptr;
    // An item outside a tree widget sorts by the first column.
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    const int lister =
        column >= 0 && size_t(column) < columns_.size() ? columns_[size_t(column)] : 0;
    return CompareMasters(*a, *b, lister) < 0;
}

// ---- MasterList ----

MasterList::MasterList(ProjectWindow& window, std::vector<int> columns, const QStringList& titles,
                       const std::vector<int>& widths, QWidget* parent)
    : QTreeWidget(parent), window_(window), columns_(std::move(columns)) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMouseTracking(true);
    setColumnCount(int(titles.size()));
    setHeaderLabels(titles);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    for (size_t i = 0; i < widths.size(); ++i)
        setColumnWidth(int(i), widths[i]);
    // A header click sorts by the clicked column through SortByColumn, which also records the
    // column for SortColumn.
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(column); });
}

// The duplicate check keeps a master from getting two rows. The new row is entered in rows_ and
// its hash bit is set, but placing it in the tree is left to the caller: AddMaster puts it at the
// top, Fill adds all rows in one step.
MasterRow* MasterList::NewRow(Master& master) {
    if (RowOf(master.guid) != nullptr)
        return nullptr;
    auto* row = new MasterRow(ObjectHandle(&master, MapOfMasters()), columns_);
    const GuidTree::TextKey key(master.guid.Text());
    rows_[key] = row;
    const size_t bit = RowBit(key);
    // bit / 64 picks the word and bit % 64 the bit within it; bit 130 sets bit 2 of word 2.
    rowBits_[bit / 64] |= uint64_t(1) << (bit % 64);
    return row;
}

MasterRow* MasterList::AddMaster(Master& master) {
    // An existing row is only redrawn, so calling this again for the same master adds no second
    // row.
    if (MasterRow* row = RowOf(master.guid)) {
        row->Update();
        return row;
    }
    MasterRow* row = NewRow(master);
    // New masters go to the top, not to their sorted place.
    insertTopLevelItem(0, row);
    return row;
}

// The hash bit stays set, because only Clear resets the bits. A set bit therefore only means an id
// may have a row, and RowOf still confirms it in the map. Deleting the item also takes it out of
// the tree.
void MasterList::RemoveMaster(const Guid& id) {
    auto at = rows_.find(GuidTree::TextKey(id.Text()));
    if (at == rows_.end())
        return;
    MasterRow* row = at->second;
    rows_.erase(at);
    delete row;
}

void MasterList::UpdateMaster(const Master& master) {
    if (MasterRow* row = RowOf(master.guid))
        row->Update();
}

void MasterList::RedrawAllItems() {
    viewport()->update();
}

// The look-up and the bits are reset before clear() deletes the items, so rows_ keeps no pointers
// to deleted rows.
void MasterList::Clear() {
    rows_.clear();
    std::fill(rowBits_.begin(), rowBits_.end(), 0);
    clear();
}

MasterRow* MasterList::RowOf(const Guid& id) const {
    const GuidTree::TextKey key(id.Text());
    const size_t bit = RowBit(key);
    // A clear bit proves there is no row and skips the map. A set bit may come from another id
    // with the same hash value, or from a removed row, so the map decides.
    if ((rowBits_[bit / 64] & (uint64_t(1) << (bit % 64))) == 0)
        return nullptr;
    auto at = rows_.find(key);
    return at == rows_.end() ? nullptr : at->second;
}

int MasterList::GetSelectedCount() const {
    return int(selectedItems().size());
}

Master* MasterList::MasterAt(int row) const {
    auto* item = dynamic_cast<MasterRow*>(topLevelItem(row));
    return item != nullptr ? item->GetMaster() : nullptr;
}

// First in list order, because GetSelectedMasters walks the rows from top to bottom.
Master* MasterList::GetFirstSelectedMaster() const {
    std::vector<Master*> masters;
    GetSelectedMasters(masters);
    return masters.empty() ? nullptr : masters.front();
}

// Appends to masters without clearing it, and skips selected rows whose masters are gone.
void MasterList::GetSelectedMasters(std::vector<Master*>& masters) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (!item->isSelected())
            continue;
        if (Master* master = static_cast<MasterRow*>(item)->GetMaster())
            masters.push_back(master);
    }
}

// Always ascending, so a second click on the same header keeps the same order.
void MasterList::SortByColumn(int column) {
    sortColumn_ = column;
    sortItems(column, Qt::AscendingOrder);
}

// A drag starts only from a row that is under the point and is the single selected row.
MasterRow* MasterList::DragCandidate(const QPoint& point) const {
    auto* row = dynamic_cast<MasterRow*>(itemAt(point));
    if (row == nullptr || selectedItems().size() != 1 || !row->isSelected())
        return nullptr;
    return row;
}

void MasterList::mousePressEvent(QMouseEvent* event) {
    downPoint_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (MasterRow* row = DragCandidate(downPoint_)) {
            // The selection stays: the press is not passed on.
            dragItem_ = indexOfTopLevelItem(row);
            dragged_ = row->Handle();
            // The viewport takes the mouse: the scroll area passes on only
            // the mouse events its viewport receives.
            viewport()->grabMouse();
            return;
        }
        // A left press that could not start a drag: the press may select a row, and a later move
        // then starts the drag from it.
        dragItem_ = -2;
    }
    QTreeWidget::mousePressEvent(event);
}

void MasterList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // While dragging, the tree gets no moves; the cursor shows whether the point is over the list
    // or over a place where the window accepts a drop.
    if (dragItem_ >= 0) {
        const bool over =
            rect().contains(point) || window_.CanDropAt(event->globalPosition().toPoint());
        setCursor(over ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
        return;
    }
    if (dragItem_ == -2 && (event->buttons() & Qt::LeftButton) && point != downPoint_) {
        // The press has meanwhile selected a row: the drag starts from it.
        if (MasterRow* row = DragCandidate(point)) {
            dragItem_ = indexOfTopLevelItem(row);
            dragged_ = row->Handle();
            viewport()->grabMouse();
            setCursor(Qt::DragCopyCursor);
            return;
        }
        // A moving press that found no single selected row under the mouse gives up the pending
        // drag.
        dragItem_ = -1;
    } else if (dragItem_ == -2) {
        dragItem_ = -1;
    }
    const auto* row = dynamic_cast<MasterRow*>(itemAt(point));
    const Master* master = row != nullptr ? row->GetMaster() : nullptr;
    // Hovering puts the comment of the master under the mouse into the status bar, and clears it
    // where there is no live row.
    window_.Host().SetStatusText(master != nullptr ? master->comment.str() : std::string());
    QTreeWidget::mouseMoveEvent(event);
}

void MasterList::mouseReleaseEvent(QMouseEvent* event) {
    // Read before dragItem_ is reset below.
    const bool dragging = dragItem_ >= 0;
    if (dragging)
        viewport()->releaseMouse();
    dragItem_ = -1;
    unsetCursor();
    // The master is found again by its handle: the drag may have outlived it.
    if (dragging)
        if (Master* master = dragged_.As<Master>())
            DropAt(*master, event->globalPosition().toPoint());
    dragged_ = ObjectHandle();
    QTreeWidget::mouseReleaseEvent(event);
}

void MasterList::contextMenuEvent(QContextMenuEvent* event) {
    // The base class shows no menu; with onPopup unset, the right button does nothing.
    if (onPopup)
        onPopup(event->globalPos());
}

void MasterList::keyPressEvent(QKeyEvent* event) {
    // Delete goes to onDelete instead of the base key handling, but only when onDelete is set.
    if (event->key() == Qt::Key_Delete && onDelete) {
        onDelete();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---- TLister ----

TLister::TLister(ProjectWindow& window, QWidget* parent)
    : MasterList(window, {0, 1, 2, 3, 4, 5},
                 {"Name", "Kind", "Namespace", "#Refs", "Submodel", "ID"}, {70, 50, 80, 50, 80, 60},
                 parent),
      document_(window.Document()) {
    setAccessibleName("Master Lister");
    // Added here and removed in the destructor, so document events reach only live listers.
    document_.Events().AddObserver(this);
    LiveListers().push_back(this);
}

TLister::~TLister() {
    document_.Events().RemoveObserver(this);
    std::erase(LiveListers(), this);
}

const GuidMap* TLister::MapOfMasters() const {
    return &document_.IdMap();
}

void TLister::Fill() {
    Clear();
    // The rows read as AddMaster would leave them, each master put at the
    // top in turn (the last master first), added in one step.
    QList<QTreeWidgetItem*> rows;
    const auto& masters = document_.Masters().Masters();
    rows.reserve(qsizetype(masters.size()));
    // Walking the masters backwards and appending matches putting each master at the top in turn;
    // NewRow drops a master that appears twice.
    for (auto it = masters.rbegin(); it != masters.rend(); ++it)
        if (MasterRow* row = NewRow(**it))
            rows.push_back(row);
    addTopLevelItems(rows);
}

void TLister::ShowProperties(bool activate) {
    Master* master = GetFirstSelectedMaster();
    // With nothing selected, the handle is built from a null master.
    window_.Host().ShowProperties(document_, ObjectHandle(master, &document_.IdMap()), 3, {},
                                  activate);
}

void TLister::SelectExploded() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        Master* master = MasterAt(i);
        // Selects exactly the rows whose masters have a submodel and deselects all others,
        // including rows of vanished masters.
        topLevelItem(i)->setSelected(master != nullptr && master->submodel != nullptr);
    }
}

void TLister::SelectAll() {
    selectAll();
}

void TLister::DropAt(Master& master, const QPoint& screenPoint) {
    // The drop goes on only over a place the window accepts; elsewhere the release does nothing.
    if (window_.CanDropAt(screenPoint))
        window_.DropMaster(master, screenPoint, false);
}

void TLister::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class handles the click first, so the properties shown are those of the first
    // selected master after the click.
    QTreeWidget::mouseDoubleClickEvent(event);
    ShowProperties(true);
}

void TLister::MastersChanged(const std::vector<Master*>& masters) {
    for (Master* master : masters) {
        // Masters no longer in the document are skipped, so a change report about a removed master
        // adds no row.
        if (!document_.HasMaster(master))
            continue;
        if (MasterRow* row = RowOf(master->guid))
            row->Update();
        else
            AddMaster(*master);
    }
}

void TLister::ObjectsRemoved(const std::vector<Guid>& ids) {
    for (const Guid& id : ids) {
        MasterRow* row = RowOf(id);
        // A master undo re-created is registered under the same id again:
        // its row stays and now shows the new master.
        if (row != nullptr && row->GetMaster() == nullptr)
            RemoveMaster(id);
    }
    // A place deleted with them leaves its master one reference fewer.
    RedrawAllItems();
}

void TLister::DrawablesChanged(Model&, const CRect&) {
    // Places made, deleted or brought back change their masters' reference
    // counts, which the "Ref" column shows.
    RedrawAllItems();
}

void TLister::ModelsChanged(ModelsChange change, const std::vector<Model*>&) {
    // A new, renamed or removed submodel shows in the "Submodel" column
    // (an explode adds the model its master then names).
    if (change != ModelsChange::Moved)
        RedrawAllItems();
}

std::vector<Master*> ListerSelection::SelectedMasters(CCASEDoc* project) {
    std::vector<Master*> masters;
    // Only the first live lister of that project is asked, matched by document address; a project
    // without one yields an empty list.
    for (TLister* lister : LiveListers())
        if (&lister->Document() == project) {
            lister->GetSelectedMasters(masters);
            break;
        }
    return masters;
}

} // namespace qm
