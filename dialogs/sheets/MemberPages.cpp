// The member pages: the shared list pattern and the four pages' controls.
#include "dialogs/sheets/MemberPages.h"
#include "dialogs/model/DialogServices.h"

#include "dialogs/sheets/MemberClipboard.h"
#include "dialogs/sheets/MethodCodeWindow.h"
#include "dialogs/sheets/ParamsDialog.h"
#include "dialogs/sheets/SheetWidgets.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace qm {

namespace {

// Makes a single-line edit whose accessible name is the given text. The Attributes page passes "x"
// for the cardinality field, matching the "x" label shown beside it.
QLineEdit* Edit(QWidget* parent, const char* accessible) {
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(QString::fromLatin1(accessible));
    return edit;
}

// Calls f with the master's list of the kind.
template <class F> decltype(auto) OnList(Master& master, MemberKind kind, F&& f) {
    // Every branch returns what f returns, so the generic lambda must produce the same type for
    // all four lists or decltype(auto) fails to deduce one return type. An enum value outside the
    // four cases falls through to the attribute list.
    switch (kind) {
    case MemberKind::Attribute:
        return f(master.attributes);
    case MemberKind::Method:
        return f(master.methods);
    case MemberKind::Type:
        return f(master.types);
    case MemberKind::Exception:
        return f(master.exceptions);
    }
    return f(master.attributes);
}

// The record class stored in a member list: the list holds owning smart pointers, so its
// value_type's element_type is the record itself, for example MasterAttribute for the attribute
// list.
template <class List> using RecordOf = typename List::value_type::element_type;

// One Modes check box: its label with mnemonic and the mode bit it sets or clears.
struct ModeBox {
    const char* label;
    int bit;
};
// Box order is significant: index 3 is Annotate (kAnnotateBox) and index 7 is MACRO, which the
// Attributes page reads directly as modes[7].
constexpr ModeBox kAttributeModes[8] = {
    {"&Static", ModeStatic},       {"&Constant", ModeConst}, {"&Get/Set", ModeGetSet},
    {"A&nnotate", ModeAnnotate},   {"&Final", ModeFinal},    {"&Volatile", ModeVolatile},
    {"&Transient", ModeTransient}, {"&MACRO", ModeMacro},
};
// Annotate is also at index 3 here, so both pages can share kAnnotateBox.
constexpr ModeBox kMethodModes[8] = {
    {"&Static", ModeStatic},        {"Cons&tant", ModeConst},    {"&Virtual", ModeVirtual},
    {"A&nnotate", ModeAnnotate},    {"A&bstract", ModeAbstract}, {"&Final", ModeFinal},
    {"S&ynch'd", ModeSynchronized}, {"Na&tive", ModeNative},
};
constexpr int kAnnotateBox = 3;

// The record's own annotate bit (exceptions have none).
bool Annotated(const ModelObject* record) {
    // Each record kind is tried in turn with dynamic_cast. An exception, any other type or a null
    // record matches none of them and counts as not annotated.
    if (const auto* attribute = dynamic_cast<const MasterAttribute*>(record))
        return (attribute->mode & ModeAnnotate) != 0;
    if (const auto* method = dynamic_cast<const MasterMethod*>(record))
        return (method->mode & ModeAnnotate) != 0;
    if (const auto* type = dynamic_cast<const MasterType*>(record))
        return (type->mode & ModeAnnotate) != 0;
    return false;
}

// Lays the eight boxes out as two rows of four: box i goes to row i/4, column i%4, so box 5 lands
// in row 1, column 1.
QGroupBox* ModesGroup(QWidget* parent, const ModeBox (&table)[8], QCheckBox* (&boxes)[8]) {
    auto* group = new QGroupBox(QStringLiteral("Modes"), parent);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 8; ++i) {
        boxes[i] = new QCheckBox(QString::fromLatin1(table[i].label), group);
        grid->addWidget(boxes[i], i / 4, i % 4);
    }
    return group;
}

// ORs together the bits of the checked boxes. The result holds only the eight bits in the table,
// so it is what StoreControls writes into the record's mode.
int ModesOf(const ModeBox (&table)[8], QCheckBox* const (&boxes)[8]) {
    int mode = 0;
    for (int i = 0; i < 8; ++i) {
        if (boxes[i]->isChecked())
            mode |= table[i].bit;
    }
    return mode;
}

// Checks each box exactly when its bit is set in mode, and clears it otherwise.
void SetModes(const ModeBox (&table)[8], QCheckBox* const (&boxes)[8], int mode) {
    for (int i = 0; i < 8; ++i)
        boxes[i]->setChecked((mode & table[i].bit) != 0);
}

// Runs dialog on a detached copy of record (set hands the copy to the
// dialog); on OK, unless read-only, the copy's edits go back into record.
template <class Record, class Dialog>
bool RunOnCopy(Record& record, Dialog& dialog, void (Dialog::*set)(Record*), bool readOnly) {
    // The dialog edits a detached temporary copy, never the record itself. The record changes only
    // through the CopyFrom further down.
    Record temporary(Guid::FromText{""});
    temporary.CopyFrom(record);
    temporary.SetDetached();
    (dialog.*set)(&temporary);
    dialog.SetReadOnly(readOnly);
    // On Cancel, or when the row is read-only, the record is left untouched and the result is
    // false, so callers rewrite the list row only after an accepted, writable edit.
    if (dialog.RunModal() != QDialog::Accepted || readOnly)
        return false;
    record.CopyFrom(temporary);
    return true;
}

} // namespace

// ---- the shared frame ----

// The name and comment fields are made with the frame, before a page's own
// fields, so Tab would go from the name straight to the comment; this puts
// the fields in the order the form shows them.
void CMemberPage::TabInFormOrder(std::initializer_list<QWidget*> fields) {
    // Chains each field to the next one. For {name, type, card} this sets name→type and then
    // type→card; the first field keeps whatever focus comes before it.
    QWidget* previous = nullptr;
    for (QWidget* field : fields) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, field);
        previous = field;
    }
}

// The list, name, comment and the shared buttons are created here, before the derived page builds
// its own controls. That is why each page calls TabInFormOrder and FinishLayout from its
// constructor.
CMemberPage::CMemberPage(CObjSheet& sheet, MemberKind kind, const QString& title)
    : SheetPage(sheet, title),
      list(new TCheckListBox(this)),
      name(EditableCombo(this, "Name:")),
      comment(new QPlainTextEdit(this)),
      addButton(new QPushButton(QStringLiteral("&Add"), this)),
      deleteButton(new QPushButton(QStringLiteral("&Delete"), this)),
      upButton(new QPushButton(QStringLiteral("Move &Up"), this)),
      downButton(new QPushButton(QStringLiteral("Move Do&wn"), this)),
      okButton(new QPushButton(QStringLiteral("OK"), this)),
      kind_(kind) {
    list->SetOwner(this);
    list->setAccessibleName(title);
    comment->setAccessibleName(QStringLiteral("Comment:"));
    comment->setMaximumHeight(70);
    // A row change made by the user commits the controls and loads the new row. Code that moves
    // the current row itself sets loading_ first, so this handler skips those changes.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        if (!loading_)
            CommitAndLoad();
    });
    // Only the current row's check box is treated as an edit: a check change on any other row, or
    // while loading, or on a page whose Annotate box is hidden, is ignored.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // The check mark of the current row is its Annotate box.
        if (loading_ || list->row(item) != current_ || !AnnotateShown())
            return;
        SetAnnotate(list->IsChecked(current_));
        Changed();
    });
    connect(name, &QComboBox::editTextChanged, this, [this] { Changed(); });
    connect(comment, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    connect(addButton, &QPushButton::clicked, this, [this] { Add(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { Delete(); });
    connect(upButton, &QPushButton::clicked, this, [this] { MoveUp(); });
    connect(downButton, &QPushButton::clicked, this, [this] { MoveDown(); });
    // OK closes the whole sheet and applies it; Cancel, connected in FinishLayout, closes it
    // without applying.
    connect(okButton, &QPushButton::clicked, this, [this] { sheet_.CloseSheet(true); });
    BindRows(list, name, addButton, deleteButton, upButton, downButton, okButton);
}

// The list takes the stretch on the left with the page's controls below it. The right column
// stacks Add/Delete/Up/Down, then the page's extra buttons, then a stretch, then OK/Cancel/Help at
// the bottom.
void CMemberPage::FinishLayout(QWidget* controls, const std::vector<QPushButton*>& extraButtons,
                               const char* helpTopic) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(list, 1);
    left->addWidget(controls);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* button : {addButton, deleteButton, upButton, downButton})
        right->addWidget(button);
    for (QPushButton* button : extraButtons)
        right->addWidget(button);
    right->addStretch();
    for (QPushButton* button : {okButton, cancel, help})
        right->addWidget(button);
    layout->addLayout(right);
    connect(cancel, &QPushButton::clicked, this, [this] { sheet_.CloseSheet(false); });
    // The topic pointer is captured by value and shown only when Help is clicked; every page
    // passes a string literal.
    connect(help, &QPushButton::clicked, this, [helpTopic] { ShowDialogHelp(helpTopic); });
}

// Fills access[0..2] in the order Private, Protected, Public; AccessFromRadios and SetAccessRadios
// read and set them in that same order. A click on any radio marks the page changed.
QGroupBox* CMemberPage::MakeAccessGroup(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("Access"), parent);
    auto* box = new QHBoxLayout(group);
    const char* labels[] = {"P&rivate", "&Protected", "Pu&blic"};
    for (int i = 0; i < 3; ++i) {
        access[i] = new QRadioButton(QString::fromLatin1(labels[i]), group);
        box->addWidget(access[i]);
        connect(access[i], &QRadioButton::clicked, this, [this] { Changed(); });
    }
    return group;
}

int CMemberPage::AccessFromRadios() const {
    return RadioCode(access, 3);
}

void CMemberPage::SetAccessRadios(int value) {
    SetRadioCode(access, 3, value);
}

// Member pages work only on a master's working copy. For any other sheet kind this is null, and
// the pages load an empty list and disable their commands.
Master* CMemberPage::Copy() const {
    return sheet_.Kind() == PtMaster ? dynamic_cast<Master*>(sheet_.WorkingCopy()) : nullptr;
}

int CMemberPage::OwnCount() const {
    Master* copy = Copy();
    if (copy == nullptr)
        return 0;
    return OnList(*copy, kind_, [](auto& records) { return static_cast<int>(records.size()); });
}

// Index is an index into the master's own list, not a list row. An out-of-range index gives null
// instead of reading past the list.
ModelObject* CMemberPage::OwnAt(int index) const {
    Master* copy = Copy();
    if (copy == nullptr || index < 0 || index >= OwnCount())
        return nullptr;
    return OnList(*copy, kind_,
                  [index](auto& records) -> ModelObject* { return records[size_t(index)].get(); });
}

// List rows come in three bands: inherited rows first, then the master's own records, then one
// trailing new-entry row. For example, with 2 inherited and 3 own, the count is 6: rows 0–1 read
// inheritedRows_, rows 2–4 map to OwnAt(0..2), and row 5 (the new-entry row) gives null.
ModelObject* CMemberPage::RecordAt(int row) const {
    if (row < 0 || row >= list->count() - 1)
        return nullptr;
    if (row < inherited_)
        return inheritedRows_[size_t(row)].record;
    return OwnAt(row - inherited_);
}

// Requires a master sheet, because Copy() is dereferenced without a check. A default record is
// appended with its owner set to the working copy; the returned pointer stays owned by the list.
ModelObject* CMemberPage::AppendNewRecord() {
    Master* copy = Copy();
    return OnList(*copy, kind_, [copy](auto& records) -> ModelObject* {
        auto record = std::make_unique<RecordOf<std::decay_t<decltype(records)>>>();
        record->owner = copy;
        records.push_back(std::move(record));
        return records.back().get();
    });
}

// Index is an own-list index; callers subtract inherited_ from the row first.
void CMemberPage::RemoveOwn(int index) {
    OnList(*Copy(), kind_, [index](auto& records) { records.erase(records.begin() + index); });
}

void CMemberPage::SwapOwn(int a, int b) {
    OnList(*Copy(), kind_,
           [a, b](auto& records) { std::swap(records[size_t(a)], records[size_t(b)]); });
}

// A null record inserts the new-entry row. It has a check box except on the Exceptions page, where
// clearing CheckStateRole removes the box entirely, since exceptions have no Annotate bit.
void CMemberPage::InsertRowFor(int row, ModelObject* record) {
    if (record == nullptr) {
        list->InsertRow(row, QString::fromLatin1(kNewRowText), kind_ != MemberKind::Exception,
                        true);
        if (kind_ == MemberKind::Exception)
            list->item(row)->setData(Qt::CheckStateRole, QVariant());
        return;
    }
    MemberRow memberRow = RowOfRecord(kind_, record);
    list->InsertRow(row, Q(memberRow.text), memberRow.checked, true);
    if (kind_ == MemberKind::Exception)
        list->item(row)->setData(Qt::CheckStateRole, QVariant());
}

// Rows without a record (the new-entry row or out of range) are left as they are. loading_ is set
// while the text and check change, so the itemChanged handler does not read the rewrite as a user
// edit. The previous value is restored, not false, so a call made during loading stays guarded.
void CMemberPage::RewriteRow(int row) {
    ModelObject* record = RecordAt(row);
    if (record == nullptr)
        return;
    const bool saved = loading_;
    loading_ = true;
    MemberRow memberRow = RowOfRecord(kind_, record);
    list->item(row)->setText(Q(memberRow.text));
    if (kind_ != MemberKind::Exception)
        list->SetChecked(row, memberRow.checked);
    loading_ = saved;
}

// loading_ stays set while the list is rebuilt, so none of the insertions or the row selection
// trigger commits.
void CMemberPage::LoadPage() {
    loading_ = true;
    list->clear();
    inheritedRows_.clear();
    inherited_ = 0;
    Master* copy = Copy();
    if (copy == nullptr) {
        loading_ = false;
        return;
    }
    histories_.Load(sheet_.HistoryProfile());
    // The leading inherited_ rows come from the base masters. They are cached in inheritedRows_
    // because RecordAt takes their records from there rather than from the working copy.
    std::vector<MemberRow> rows = MemberRows(kind_, sheet_.BaseMasters(), *copy, inherited_);
    for (size_t i = 0; i < rows.size(); ++i) {
        const MemberRow& row = rows[i];
        list->InsertRow(int(i), Q(row.text), row.checked, row.enabled);
        if (kind_ == MemberKind::Exception)
            list->item(int(i))->setData(Qt::CheckStateRole, QVariant());
        if (int(i) < inherited_)
            inheritedRows_.push_back(row);
    }
    // The page always ends with the new-entry row selected, with no pending change. The final
    // CommitAndLoad then fills the controls for that empty row.
    InsertRowFor(list->count(), nullptr);
    current_ = list->count() - 1;
    list->setCurrentRow(current_);
    changed_ = false;
    addPending_ = false;
    loading_ = false;
    CommitAndLoad();
}

// Before the sheet applies, an entry that Add would accept is added, so text typed into the
// new-entry row reaches the working copy.
void CMemberPage::StorePage() {
    histories_.Store(sheet_.HistoryProfile());
    if (Copy() != nullptr && AddEnabled())
        Add();
}

// An out-of-range index is ignored.
void CMemberPage::SelectItem(int index) {
    if (index < 0 || index >= list->count())
        return;
    list->setCurrentRow(index);
}

bool CMemberPage::Ready() const {
    return Copy() != nullptr && list->count() > 0;
}

// Row is the new-entry row. A record is created from the controls, the placeholder item is
// replaced by that record's row, and a fresh placeholder is added after it. For example, a
// placeholder at row 5 becomes the record at row 5 and a new placeholder at row 6.
void CMemberPage::AppendRow(int row) {
    ModelObject* record = AppendNewRecord();
    StoreControls(*record);
    delete list->takeItem(row);
    InsertRowFor(row, record);
    InsertRowFor(row + 1, nullptr);
}

// Only rows that have a record are stored; the new-entry row and out-of-range rows do nothing.
void CMemberPage::StoreRow(int row) {
    if (ModelObject* record = RecordAt(row)) {
        StoreControls(*record);
        RewriteRow(row);
    }
}

// Inherited rows load with their controls disabled; the new-entry row and own rows are editable.
bool CMemberPage::LoadRow(int row) {
    ModelObject* record = RecordAt(row);
    LoadControls(record);
    EnableControls(record == nullptr || row >= inherited_);
    if (kind_ == MemberKind::Exception)
        return false;
    // The check mark is the row's Annotate box: a mark unlike the record's
    // bit is an edit of its own.
    const bool check = list->IsChecked(row);
    SetAnnotate(check);
    // The return value reports a pending change. On the new-entry row a check mark alone counts as
    // one; on a record it counts only when it differs from the record's Annotate bit. For example,
    // a checked row whose record has the bit clear returns true. Exceptions always return false.
    return record == nullptr ? check : check != Annotated(record);
}

// a and b are list rows of own records. They are turned into own indices by subtracting
// inherited_: with 2 inherited rows, rows 3 and 4 swap own records 1 and 2.
void CMemberPage::SwapRows(int a, int b) {
    SwapOwn(a - inherited_, b - inherited_);
    RewriteRow(a);
    RewriteRow(b);
}

// A sub-dialog needs a real record. Unsaved edits with a name are added first. If that leaves the
// new-entry row current, the selection steps back one row to the record just added, under the
// loading_ guard, and reloads it, so RecordAt returns that record instead of null.
ModelObject* CMemberPage::PrepareSubDialog() {
    if (changed_ && !name->currentText().isEmpty()) {
        Add();
        if (IsNewRow(current_) && current_ > 0) {
            --current_;
            loading_ = true;
            list->setCurrentRow(current_);
            loading_ = false;
            CommitAndLoad();
        }
    }
    return RecordAt(current_);
}

// Cut and Copy need an own, real record on the current row. Copy All needs at least one own
// record: with 2 inherited rows and a count of 3 (only the new-entry row after them), 2 < 2 is
// false. Paste needs the clipboard file to exist; the error_code overload makes a filesystem
// failure read as "not there" rather than throw.
bool CMemberPage::CanDoCommand(int command) {
    const bool isNew = IsNewRow(current_);
    const bool own = current_ >= inherited_;
    switch (command) {
    case cmd::MemberCut:
    case cmd::MemberCopy:
        return Copy() != nullptr && !isNew && own;
    case cmd::MemberCopyAll:
        return Copy() != nullptr && inherited_ < list->count() - 1;
    case cmd::MemberPaste: {
        std::error_code error;
        return Copy() != nullptr && std::filesystem::exists(MemberClipboardPath(), error);
    }
    default:
        return false;
    }
}

// container is a detached scratch master that carries records between the working copy and the
// clipboard file, in either direction.
void CMemberPage::DoCommand(int command) {
    if (!CanDoCommand(command))
        return;
    Master container;
    container.SetDetached();
    Master* copy = Copy();
    try {
        if (command == cmd::MemberCut || command == cmd::MemberCopy) {
            // The static_cast relies on the current row's record being of this page's kind, the
            // same kind that selects container's list.
            ModelObject* record = RecordAt(current_);
            OnList(container, kind_, [record](auto& records) {
                using Record = RecordOf<std::decay_t<decltype(records)>>;
                auto duplicate = std::make_unique<Record>(Guid::FromText{""});
                duplicate->CopyFrom(*static_cast<Record*>(record));
                records.push_back(std::move(duplicate));
            });
        } else if (command == cmd::MemberCopyAll) {
            // The nested OnList calls pick the same kind twice. if constexpr compiles CopyList
            // only for the matching pair of list types, since each lambda is instantiated for all
            // four.
            OnList(container, kind_, [copy, this](auto& records) {
                OnList(*copy, kind_, [&records](auto& own) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(records)>,
                                                 std::decay_t<decltype(own)>>)
                        CopyList(records, own);
                });
            });
        }
        // For Cut and Copy the container is written to the clipboard file; for Paste, the records
        // read from it end up in the container, which the code below consumes. Any exception
        // leaves the working copy and the list unchanged.
        ExchangeMemberClipboard(MemberClipboardPath(), container, kind_, command);
    } catch (...) {
        // The failure check has shown its message; nothing was pasted.
        return;
    }
    // Cut deletes the current record only after the clipboard step has succeeded.
    if (command == cmd::MemberCut) {
        Delete();
        return;
    }
    if (command != cmd::MemberPaste)
        return;
    // Pasted records get ids of their own: the file's ids may be in use.
    int added = 0;
    // Each pasted record is copied into a newly constructed record owned by the working copy, and
    // the container is emptied afterwards.
    OnList(container, kind_, [&](auto& records) {
        using Record = RecordOf<std::decay_t<decltype(records)>>;
        OnList(*copy, kind_, [&](auto& own) {
            if constexpr (std::is_same_v<std::decay_t<decltype(records)>,
                                         std::decay_t<decltype(own)>>) {
                for (auto& record : records) {
                    auto fresh = std::make_unique<Record>();
                    fresh->Assign(record.get());
                    fresh->owner = copy;
                    own.push_back(std::move(fresh));
                    ++added;
                }
            }
        });
        records.clear();
    });
    if (added == 0)
        return;
    loading_ = true;
    // newRow is the new-entry row's index, so pasted rows go in front of it. For example, with a
    // count of 6 and 2 pasted, rows 5 and 6 show the last two own records, the placeholder moves
    // to row 7, and row 6 (the last pasted record) becomes current.
    const int newRow = list->count() - 1;
    for (int i = 0; i < added; ++i)
        InsertRowFor(newRow + i, OwnAt(OwnCount() - added + i));
    current_ = newRow + added - 1;
    list->setCurrentRow(current_);
    loading_ = false;
    changed_ = false;
    CommitAndLoad();
}

// ---- Attributes ----

CObjPage2::CObjPage2(CObjSheet& sheet)
    : CMemberPage(sheet, MemberKind::Attribute, QStringLiteral("Attributes")) {
    // The page's controls go in a form under the list; the name and comment fields created by the
    // base class are placed into that form here.
    auto* controls = new QWidget(this);
    auto* form = new QFormLayout(controls);
    type = EditableCombo(controls, "Type:");
    card = Edit(controls, "x");
    container = EditableCombo(controls, "Container:");
    value = Edit(controls, "Value:");
    form->addRow(QStringLiteral("Name:"), name);
    auto* typeLine = new QHBoxLayout;
    typeLine->addWidget(type, 1);
    typeLine->addWidget(new QLabel(QStringLiteral("x"), controls));
    typeLine->addWidget(card);
    form->addRow(QStringLiteral("Type:"), typeLine);
    form->addRow(QStringLiteral("Container:"), container);
    form->addRow(QStringLiteral("Value:"), value);
    form->addRow(QStringLiteral("Comment:"), comment);
    form->addRow(MakeAccessGroup(controls));
    form->addRow(ModesGroup(controls, kAttributeModes, modes));
    TabInFormOrder({name, type, card, container, value, comment});
    for (QCheckBox* box : modes)
        connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
    // Clicking Annotate also updates the current row's check mark, keeping the two in step. The
    // itemChanged handler ignores this change because it matches the box already.
    connect(modes[kAnnotateBox], &QCheckBox::clicked, this,
            [this](bool on) { list->SetChecked(current_, on); });
    // Toggling MACRO re-runs EnableControls with the remembered editability, so the controls MACRO
    // locks change their state at once.
    connect(modes[7], &QCheckBox::clicked, this, [this] { EnableControls(editable_); });
    for (QComboBox* combo : {type, container})
        connect(combo, &QComboBox::editTextChanged, this, [this] { Changed(); });
    for (QLineEdit* edit : {card, value})
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
    // The name, type and container combos get their drop-down history lists, which LoadPage loads
    // and StorePage saves.
    histories_.Bind(name, HL_ATTRIBUTE);
    histories_.Bind(type, HL_ATTR_TYPE);
    histories_.Bind(container, HL_CONTAINER);
    FinishLayout(controls, {}, "Chapter8.html#MasterAttributes");
}

// The static_cast assumes the record is an attribute, which holds because this page only receives
// records from the attribute list.
void CObjPage2::StoreControls(ModelObject& record) {
    auto& attribute = static_cast<MasterAttribute&>(record);
    attribute.name = S(name->currentText());
    attribute.type = S(type->currentText());
    attribute.cardinality = S(card->text());
    attribute.container = S(container->currentText());
    attribute.value = S(value->text());
    attribute.comment = S(comment->toPlainText());
    attribute.access = AccessFromRadios();
    attribute.mode = ModesOf(kAttributeModes, modes);
}

// A null record (the new-entry row) clears the fields and defaults to Private access with no mode
// bits; the Methods and Types pages default to Public instead.
void CObjPage2::LoadControls(const ModelObject* record) {
    const auto* attribute = static_cast<const MasterAttribute*>(record);
    name->setEditText(attribute ? Q(attribute->name) : QString());
    type->setEditText(attribute ? Q(attribute->type) : QString());
    card->setText(attribute ? Q(attribute->cardinality) : QString());
    container->setEditText(attribute ? Q(attribute->container) : QString());
    value->setText(attribute ? Q(attribute->value) : QString());
    comment->setPlainText(attribute ? Q(attribute->comment) : QString());
    SetAccessRadios(attribute ? attribute->access : AccessPrivate);
    SetModes(kAttributeModes, modes, attribute ? attribute->mode : 0);
}

// editable_ is saved so that MACRO and later checks can re-apply it. With MACRO checked, only
// name, value, comment, Annotate and MACRO follow editable; the remaining controls stay disabled
// even on an own row.
void CObjPage2::EnableControls(bool editable) {
    editable_ = editable;
    const bool macro = modes[7]->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{name, value, comment, modes[3], modes[7]})
        control->setEnabled(editable);
    for (QWidget* control : std::initializer_list<QWidget*>{
             type, card, container, access[0], access[1], access[2], modes[0], modes[1], modes[2],
             modes[4], modes[5], modes[6]})
        control->setEnabled(editable && !macro);
}

void CObjPage2::SetAnnotate(bool on) {
    modes[kAnnotateBox]->setChecked(on);
}

bool CObjPage2::Annotate() const {
    return modes[kAnnotateBox]->isChecked();
}

// ---- Methods ----

CObjPage3::CObjPage3(CObjSheet& sheet)
    : CMemberPage(sheet, MemberKind::Method, QStringLiteral("Methods")) {
    auto* controls = new QWidget(this);
    auto* form = new QFormLayout(controls);
    returns = EditableCombo(controls, "Returns:");
    form->addRow(QStringLiteral("Name:"), name);
    form->addRow(QStringLiteral("Returns:"), returns);
    form->addRow(QStringLiteral("Comment:"), comment);
    TabInFormOrder({name, returns, comment});
    form->addRow(MakeAccessGroup(controls));
    form->addRow(ModesGroup(controls, kMethodModes, modes));
    for (QCheckBox* box : modes)
        connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(modes[kAnnotateBox], &QCheckBox::clicked, this,
            [this](bool on) { list->SetChecked(current_, on); });
    connect(returns, &QComboBox::editTextChanged, this, [this] { Changed(); });
    // These buttons belong to the page, not to the form, because FinishLayout places them in the
    // right-hand button column.
    parsButton = new QPushButton(QStringLiteral("&Pars..."), this);
    othersButton = new QPushButton(QStringLiteral("&Others..."), this);
    codeButton = new QPushButton(QStringLiteral("&Code"), this);
    connect(parsButton, &QPushButton::clicked, this, &CObjPage3::EditParameters);
    connect(othersButton, &QPushButton::clicked, this, &CObjPage3::EditOthers);
    connect(codeButton, &QPushButton::clicked, this, &CObjPage3::EditCode);
    // A double-click first commits and loads the clicked row. The code window opens only when Pars
    // is enabled, since all three extra buttons share one enabled state.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        CommitAndLoad();
        if (parsButton->isEnabled())
            EditCode();
    });
    histories_.Bind(name, HL_METHOD);
    histories_.Bind(returns, HL_RETURN_TYPE);
    FinishLayout(controls, {parsButton, othersButton, codeButton}, "Chapter8.html#MasterMethods");
}

void CObjPage3::StoreControls(ModelObject& record) {
    auto& method = static_cast<MasterMethod&>(record);
    method.name = S(name->currentText());
    method.returnType = S(returns->currentText());
    method.comment = S(comment->toPlainText());
    method.access = AccessFromRadios();
    method.mode = ModesOf(kMethodModes, modes);
}

// A null record clears the fields and defaults to Public access with no mode bits.
void CObjPage3::LoadControls(const ModelObject* record) {
    const auto* method = static_cast<const MasterMethod*>(record);
    name->setEditText(method ? Q(method->name) : QString());
    returns->setEditText(method ? Q(method->returnType) : QString());
    comment->setPlainText(method ? Q(method->comment) : QString());
    SetAccessRadios(method ? method->access : AccessPublic);
    SetModes(kMethodModes, modes, method ? method->mode : 0);
}

void CObjPage3::EnableControls(bool editable) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{name, returns, comment, access[0], access[1], access[2]})
        control->setEnabled(editable);
    for (QCheckBox* box : modes)
        box->setEnabled(editable);
}

// The buttons are enabled on any real row, inherited ones included; for inherited rows the dialogs
// run read-only through RunOnCopy.
void CObjPage3::UpdateExtraButtons(bool add, bool isNew, bool /*own*/) {
    for (QPushButton* button : {parsButton, othersButton, codeButton})
        button->setEnabled(add || !isNew);
}

void CObjPage3::SetAnnotate(bool on) {
    modes[kAnnotateBox]->setChecked(on);
}

bool CObjPage3::Annotate() const {
    return modes[kAnnotateBox]->isChecked();
}

// An inherited row opens the parameter dialog read-only, so its record cannot change. The list row
// is rewritten only after an accepted edit.
void CObjPage3::EditParameters() {
    auto* method = static_cast<MasterMethod*>(PrepareSubDialog());
    if (method == nullptr)
        return;
    if (RunOnCopy(*method, sheet_.ParamsDialogOf(), &CParamsDialog::SetMethod,
                  current_ < InheritedCount()))
        RewriteRow(current_);
}

void CObjPage3::EditOthers() {
    auto* method = static_cast<MasterMethod*>(PrepareSubDialog());
    if (method == nullptr)
        return;
    if (RunOnCopy(*method, sheet_.OthersDialogOf(), &COthersDialog::SetMethod,
                  current_ < InheritedCount()))
        RewriteRow(current_);
}

// With no record (for example, an empty new-entry row), the code window does not open and a beep
// is played.
void CObjPage3::EditCode() {
    auto* method = static_cast<MasterMethod*>(PrepareSubDialog());
    if (method == nullptr) {
        MessageBeep();
        return;
    }
    sheet_.CodeWindow().EditMethodCode(Copy(), method);
}

// ---- Exceptions ----

CObjPage4::CObjPage4(CObjSheet& sheet)
    : CMemberPage(sheet, MemberKind::Exception, QStringLiteral("Exceptions")) {
    // Exceptions have no access or mode controls, only a name and a comment.
    auto* controls = new QWidget(this);
    auto* form = new QFormLayout(controls);
    form->addRow(QStringLiteral("Name:"), name);
    form->addRow(QStringLiteral("Comment:"), comment);
    membersButton = new QPushButton(QStringLiteral("&Members..."), this);
    connect(membersButton, &QPushButton::clicked, this, &CObjPage4::EditMembers);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        CommitAndLoad();
        if (membersButton->isEnabled())
            EditMembers();
    });
    histories_.Bind(name, HL_EXCEPTION);
    FinishLayout(controls, {membersButton}, "Chapter8.html#MasterExceptions");
}

void CObjPage4::StoreControls(ModelObject& record) {
    auto& exception = static_cast<MasterException&>(record);
    exception.name = S(name->currentText());
    exception.comment = S(comment->toPlainText());
}

void CObjPage4::LoadControls(const ModelObject* record) {
    const auto* exception = static_cast<const MasterException*>(record);
    name->setEditText(exception ? Q(exception->name) : QString());
    comment->setPlainText(exception ? Q(exception->comment) : QString());
}

void CObjPage4::EnableControls(bool editable) {
    name->setEnabled(editable);
    comment->setEnabled(editable);
}

// Unlike on the Methods page, inherited rows keep Members disabled; EditMembers beeps on them as
// well.
void CObjPage4::UpdateExtraButtons(bool add, bool isNew, bool own) {
    membersButton->setEnabled(add || (own && !isNew));
}

void CObjPage4::EditMembers() {
    if (current_ < InheritedCount()) {
        MessageBeep();
        return;
    }
    // The members dialog always runs writable here, since inherited rows are rejected before it
    // opens.
    auto* exception = static_cast<MasterException*>(PrepareSubDialog());
    if (exception == nullptr)
        return;
    if (RunOnCopy(*exception, sheet_.ParamsDialogOf(), &CParamsDialog::SetException, false))
        RewriteRow(current_);
}

// ---- Types ----

CObjPage6::CObjPage6(CObjSheet& sheet)
    : CMemberPage(sheet, MemberKind::Type, QStringLiteral("Types")) {
    // Types carry a kind (Simple, Enum, Structure) instead of a mode group. Definition is editable
    // only for Simple types.
    auto* controls = new QWidget(this);
    auto* form = new QFormLayout(controls);
    definition = Edit(controls, "Definition:");
    form->addRow(QStringLiteral("Name:"), name);
    form->addRow(QStringLiteral("Definition:"), definition);
    form->addRow(QStringLiteral("Comment:"), comment);
    TabInFormOrder({name, definition, comment});
    form->addRow(MakeAccessGroup(controls));
    auto* kindGroup = new QGroupBox(QStringLiteral("Kind"), controls);
    auto* kindBox = new QHBoxLayout(kindGroup);
    const char* labels[] = {"&Simple", "&Enum", "Str&ucture"};
    for (int i = 0; i < 3; ++i) {
        kinds[i] = new QRadioButton(QString::fromLatin1(labels[i]), kindGroup);
        kindBox->addWidget(kinds[i]);
        // A kind click re-runs EnableControls, so Definition's state follows the newly chosen
        // kind.
        connect(kinds[i], &QRadioButton::clicked, this, [this] {
            Changed();
            EnableControls(editable_);
        });
    }
    form->addRow(kindGroup);
    auto* modeGroup = new QGroupBox(QStringLiteral("Mode"), controls);
    auto* modeBox = new QHBoxLayout(modeGroup);
    annotate = new QCheckBox(QStringLiteral("A&nnotate"), modeGroup);
    modeBox->addWidget(annotate);
    form->addRow(modeGroup);
    connect(annotate, &QCheckBox::clicked, this, [this](bool on) {
        list->SetChecked(current_, on);
        Changed();
    });
    connect(definition, &QLineEdit::textChanged, this, [this] { Changed(); });
    elementsButton = new QPushButton(QStringLiteral("&Elements..."), this);
    connect(elementsButton, &QPushButton::clicked, this, &CObjPage6::EditElements);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        CommitAndLoad();
        if (elementsButton->isEnabled())
            EditElements();
    });
    histories_.Bind(name, HL_TYPE);
    FinishLayout(controls, {elementsButton}, "Chapter8.html#MasterTypes");
}

// A row that has a record reports the record's stored kind; only the new-entry row reads the
// radios. An unsaved radio change on an own row is therefore not seen until the row is stored.
int CObjPage6::KindOfRow() const {
    if (const auto* type = static_cast<const MasterType*>(RecordAt(current_)))
        return type->kind;
    return kinds[0]->isChecked() ? TypeSimple : kinds[1]->isChecked() ? TypeEnum : TypeStruct;
}

void CObjPage6::StoreControls(ModelObject& record) {
    auto& type = static_cast<MasterType&>(record);
    type.name = S(name->currentText());
    type.definition = S(definition->text());
    type.comment = S(comment->toPlainText());
    type.access = AccessFromRadios();
    type.kind = RadioCode(kinds, 3);
    // Types keep only the Annotate bit, so the stored mode is either ModeAnnotate or 0.
    type.mode = annotate->isChecked() ? ModeAnnotate : 0;
}

// The Annotate box is not set here; LoadRow sets it afterwards from the row's check mark through
// SetAnnotate.
void CObjPage6::LoadControls(const ModelObject* record) {
    const auto* type = static_cast<const MasterType*>(record);
    name->setEditText(type ? Q(type->name) : QString());
    definition->setText(type ? Q(type->definition) : QString());
    comment->setPlainText(type ? Q(type->comment) : QString());
    SetAccessRadios(type ? type->access : AccessPublic);
    const int kind = type ? type->kind : TypeSimple;
    SetRadioCode(kinds, 3, kind);
}

// editable_ is saved because the kind radios and UpdateExtraButtons re-check it later.
void CObjPage6::EnableControls(bool editable) {
    editable_ = editable;
    for (QWidget* control :
         std::initializer_list<QWidget*>{name, comment, access[0], access[1], access[2], kinds[0],
                                         kinds[1], kinds[2], annotate})
        control->setEnabled(editable);
    definition->setEnabled(editable && KindOfRow() == TypeSimple);
}

// Elements needs an editable row, a non-Simple kind and a name; the add/new/own flags are not
// used.
void CObjPage6::UpdateExtraButtons(bool /*add*/, bool /*isNew*/, bool /*own*/) {
    elementsButton->setEnabled(editable_ && KindOfRow() != TypeSimple &&
                               !name->currentText().isEmpty());
}

void CObjPage6::SetAnnotate(bool on) {
    annotate->setChecked(on);
}

bool CObjPage6::Annotate() const {
    return annotate->isChecked();
}

// Inherited types open the elements dialog read-only; only an accepted edit on an own type
// rewrites the row.
void CObjPage6::EditElements() {
    auto* type = static_cast<MasterType*>(PrepareSubDialog());
    if (type == nullptr)
        return;
    if (RunOnCopy(*type, sheet_.ParamsDialogOf(), &CParamsDialog::SetType,
                  current_ < InheritedCount()))
        RewriteRow(current_);
}

} // namespace qm
