// The find-and-replace sheet and its two pages.
#include "dialogs/find/CFindSheet.h"

#include "dialogs/model/DialogServices.h"
#include "dialogs/sheets/SheetWidgets.h"
#include "document/CCASEDoc.h"
#include "document/Profile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

// Indexes of the two combos: each picks find_ or replace_ and the matching slot of histories_, and
// ExchangeHistory maps 0 to HL_FIND and 1 to HL_REPLACE.
constexpr int kSearchCombo = 0;
constexpr int kReplaceCombo = 1;

// With NoInsert, pressing Enter never adds the typed text to the list by Qt's own doing; the
// list's items come only from histories_ through ShowHistory.
QComboBox* NewHistoryCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    SuggestOnly(*combo);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The edit field inside is what is typed into: it carries the name (the
    // label beside the box names the box).
    combo->lineEdit()->setAccessibleName(name);
    combo->setMinimumContentsLength(30);
    return combo;
}

} // namespace

// ---- page 1 ----

CFindPage1::CFindPage1(CFindSheet& sheet) : QWidget(&sheet), sheet_(sheet) {
    auto* layout = new QHBoxLayout(this);
    auto* fields = new QGridLayout;
    auto* findLabel = new QLabel("Find:", this);
    fields->addWidget(findLabel, 0, 0);
    find_ = NewHistoryCombo(this, "Find:");
    findLabel->setBuddy(find_);
    fields->addWidget(find_, 0, 1);
    replaceLabel_ = new QLabel("Replace:", this);
    fields->addWidget(replaceLabel_, 1, 0);
    replace_ = NewHistoryCombo(this, "Replace:");
    replaceLabel_->setBuddy(replace_);
    fields->addWidget(replace_, 1, 1);
    nameOnly_ = new QCheckBox("&Search Name Only", this);
    matchCase_ = new QCheckBox("Match &Case", this);
    wholeWords_ = new QCheckBox("Match &Whole Words only", this);
    fields->addWidget(nameOnly_, 2, 1);
    fields->addWidget(matchCase_, 3, 1);
    fields->addWidget(wholeWords_, 4, 1);
    fields->setRowStretch(5, 1);
    layout->addLayout(fields, 1);

    auto* buttons = new QVBoxLayout;
    const char* labels[5] = {"Find &Next", "Find &Previous", "Find &All", "Re&place",
                             "Replace A&ll"};
    // Each button's index is cast straight to FindMode, so the labels must stay in FindMode's
    // order: index 0 is the Find Next button, which UpdateButtons makes the default.
    for (int i = 0; i < 5; ++i) {
        modes_[i] = new QPushButton(labels[i], this);
        buttons->addWidget(modes_[i]);
        const auto mode = static_cast<FindMode>(i);
        connect(modes_[i], &QPushButton::clicked, this, [this, mode] { sheet_.Run(mode); });
    }
    close_ = new QPushButton("Close", this);
    help_ = new QPushButton("&Help", this);
    buttons->addWidget(close_);
    buttons->addWidget(help_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(close_, &QPushButton::clicked, this, [this] { sheet_.CloseSheet(); });
    connect(help_, &QPushButton::clicked, this, [this] {
        ShowDialogHelp(sheet_.FindOnly() ? "Chapter8.html#Edit:Find"
                                         : "Chapter8.html#Edit:Replace");
    });
    // Typing and picking an item from the list both decide whether the mode buttons can be used.
    connect(find_, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    connect(find_, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
    // Leaving a combo keeps its text in the history.
    connect(find_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { AddEditTextToHistory(kSearchCombo); });
    connect(replace_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { AddEditTextToHistory(kReplaceCombo); });
    // Run once at construction so the buttons start disabled while the find box is empty.
    UpdateButtons();
}

// Only these three bits are read by FindInModels, which masks the options to them and adds its own
// replacing bit.
int CFindPage1::Options() const {
    return (nameOnly_->isChecked() ? FoNameOnly : 0) | (matchCase_->isChecked() ? FoMatchCase : 0) |
           (wholeWords_->isChecked() ? FoWholeWords : 0);
}

// In find-only mode the replace field, its label and the two replace buttons are hidden, and the
// sheet's title follows the mode.
void CFindPage1::Reload(bool findOnly) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{replaceLabel_, replace_, ModeButton(FindMode::Replace),
                                         ModeButton(FindMode::ReplaceAll)})
        widget->setVisible(!findOnly);
    sheet_.setWindowTitle(findOnly ? "Find" : "Replace");
    UpdateButtons();
}

// With an empty find text all five buttons are disabled and Close becomes the default button, so
// Enter closes the sheet; otherwise Enter runs Find Next.
void CFindPage1::UpdateButtons() {
    const bool any = !find_->currentText().isEmpty();
    for (QPushButton* button : modes_)
        button->setEnabled(any);
    modes_[0]->setDefault(any);
    close_->setDefault(!any);
}

void CFindPage1::ShowHistory(int combo) {
    ShowHistoryItems(combo == kSearchCombo ? *find_ : *replace_, histories_[combo]);
}

// The combo is refilled from the history only when the history's size changed or the current text
// is not yet one of the box's items, so leaving a box with unchanged text leaves its list alone.
void CFindPage1::AddEditTextToHistory(int combo) {
    QComboBox* box = combo == kSearchCombo ? find_ : replace_;
    const size_t before = histories_[combo].size();
    AddComboTextToHistory(histories_[combo], box->currentText().toStdString());
    if (histories_[combo].size() != before || box->findText(box->currentText()) < 0)
        ShowHistory(combo);
}

// Called at the start of every run, so the texts used reach both histories even when focus never
// left the combos.
void CFindPage1::RememberTexts() {
    AddEditTextToHistory(kSearchCombo);
    AddEditTextToHistory(kReplaceCombo);
}

// ---- page 2 ----

CFindPage2::CFindPage2(CFindSheet& sheet) : QWidget(&sheet) {
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setAccessibleName("Matches");
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton("Close", this);
    auto* help = new QPushButton("&Help", this);
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // The lambdas hold a reference to the sheet; the sheet is this page's parent, so it outlives
    // the page and its connections.
    connect(close, &QPushButton::clicked, this, [&sheet] { sheet.CloseSheet(); });
    connect(help, &QPushButton::clicked, this,
            [] { ShowDialogHelp("Chapter8.html#Edit:Replace"); });
    // The row number is passed as the match index, which holds because Refill adds exactly one row
    // per match, in the match list's order.
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this, &sheet](QListWidgetItem* item) { sheet.GoToMatch(list_->row(item)); });
}

// The rows are rebuilt from scratch each time, since FindInModels clears the match list and fills
// it anew on every run.
void CFindPage2::Refill(const FindMatchList& matches) {
    list_->clear();
    for (const FindMatch& match : matches.Matches())
        list_->addItem(QString::fromStdString(match.line));
}

// ---- the sheet ----

CFindSheet::CFindSheet(QWidget* parent) : QDialog(parent) {
    // Modeless, so the document can still be worked on while the sheet stays open.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    page1_ = new CFindPage1(*this);
    page2_ = new CFindPage2(*this);
    tabs_->addTab(page1_, "Search Criteria");
    tabs_->addTab(page2_, "Match List");
    layout->addWidget(tabs_);
    SetFindOnly(true);
}

CFindSheet::~CFindSheet() = default;

void CFindSheet::SetDocument(CCASEDoc& document, const std::string& listerMaster) {
    // A new engine, with a fresh position and an empty match list, is made only when the document
    // changes or there is none yet; otherwise the search carries on from where it stopped.
    if (document_ != &document || engine_ == nullptr) {
        engine_ = std::make_unique<FindEngine>(document);
        page2_->Refill(engine_->MatchList());
    }
    document_ = &document;
    // Histories are read from the profile once per sheet, at the first document that has a
    // profile.
    if (!historiesLoaded_ && document.Context().profile != nullptr) {
        ExchangeHistory(*document.Context().profile, true);
        historiesLoaded_ = true;
    }
    QComboBox* find = page1_->FindCombo();
    // A master name from the lister fills the find box and turns on name-only search; with no name
    // the find box is emptied.
    if (!listerMaster.empty()) {
        find->setEditText(QString::fromStdString(listerMaster));
        page1_->NameOnly()->setChecked(true);
    } else {
        find->setEditText("");
    }
    page1_->UpdateButtons();
}

// Only the document the sheet is bound to is forgotten; without an engine, Run and GoToMatch
// return at once until SetDocument is called again.
void CFindSheet::ForgetDocument(CCASEDoc& document) {
    if (document_ != &document)
        return;
    engine_.reset();
    document_ = nullptr;
    page2_->List()->clear();
}

void CFindSheet::SetFindOnly(bool findOnly) {
    findOnly_ = findOnly;
    page1_->Reload(findOnly);
    tabs_->setCurrentWidget(page1_);
}

void CFindSheet::ExchangeHistory(Profile& profile, bool load) {
    for (int combo : {kSearchCombo, kReplaceCombo}) {
        std::vector<std::string>& list =
            profile.Histories[combo == kSearchCombo ? HL_FIND : HL_REPLACE];
        std::vector<std::string>& items = page1_->History(combo);
        ExchangeComboHistory(items, list, load);
        // On load the combo lists are also redrawn from the histories just read; on save the
        // combos are left as they are.
        if (load)
            page1_->ShowHistory(combo);
    }
}

void CFindSheet::Run(FindMode mode) {
    if (engine_ == nullptr)
        return;
    // Without an installed host the requests to show or repaint go to nullHost_.
    FindHost& host = host_ != nullptr ? *host_ : nullHost_;
    page1_->RememberTexts();
    const std::string word = page1_->FindCombo()->currentText().toStdString();
    const std::string replacement = page1_->ReplaceCombo()->currentText().toStdString();
    const FindResult result =
        engine_->FindInModels(mode, word, replacement, page1_->Options(), host);
    page2_->Refill(engine_->MatchList());
    // FindInModels sets showMatchList only for Find All and Replace All runs that found something,
    // so the page switches only then.
    if (result.showMatchList)
        tabs_->setCurrentWidget(page2_);
}

void CFindSheet::GoToMatch(int row) {
    if (engine_ == nullptr || row < 0)
        return;
    FindHost& host = host_ != nullptr ? *host_ : nullHost_;
    // The row is known to be non-negative here; GoToMatch itself rejects an index past the end and
    // matches whose model or drawable no longer exists.
    engine_->MatchList().GoToMatch(*document_, static_cast<size_t>(row), host);
}

void CFindSheet::ClearMatchList() {
    if (engine_ != nullptr)
        engine_->MatchList().ClearMatchList();
    page2_->List()->clear();
}

void CFindSheet::CloseSheet() {
    // Closing writes both histories back to the profile, and ResetPosition makes the next run
    // start again from the first model.
    if (document_ != nullptr && document_->Context().profile != nullptr)
        ExchangeHistory(*document_->Context().profile, false);
    hide();
    if (engine_ != nullptr)
        engine_->ResetPosition();
}

void CFindSheet::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the dialog itself: it is only hidden, both from the
    // title bar and through reject, so the sheet, its engine and its histories stay for reuse.
    event->ignore();
    CloseSheet();
}

void CFindSheet::reject() {
    CloseSheet();
}

} // namespace qm
