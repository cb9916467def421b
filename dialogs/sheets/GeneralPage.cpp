// CObjPage1 "General": load, store, captions and the tool switching.
#include "dialogs/sheets/GeneralPage.h"
#include "dialogs/model/DialogServices.h"

#include "dialogs/sheets/ParamsDialog.h"
#include "dialogs/sheets/SheetWidgets.h"
#include "document/CCASEDoc.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/Primitives.h"
#include "drawables/Tag.h"
#include "drawables/ToolModel.h"
#include "platform/PathHelpers.h"
#include "platform/TextHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qm {

namespace {

// The index here is the kind combo index that LoadPage derives from textFlags (1 for 0x2, 2 for
// 0x4). StorePage decodes the choice by these exact texts.
const char* const kTextKinds[] = {"Plain", "For Details", "For Parameters"};

// Gives null when the tool is null or is not a ToolModel.
ToolModel* ToolOf(MasterTool* tool) {
    return dynamic_cast<ToolModel*>(tool);
}

// Any tool that is not a ToolModel has no semantics, so the result is false.
bool HasSemantics(MasterTool* tool, int semantics) {
    ToolModel* model = ToolOf(tool);
    return model != nullptr && model->Semantics() == semantics;
}

// Example: a word of 0x5 with bit 0x4 turned off becomes 0x1; turned on, it stays 0x5.
void SetBit(uint32_t& word, uint32_t bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace

// The widgets are built once here. LoadPage shows, hides, relabels and fills them for each object
// kind.
CObjPage1::CObjPage1(CObjSheet& sheet) : SheetPage(sheet, QStringLiteral("General")) {
    Layout();
}

// Every row puts a label in column 0 and its field across columns 1 to 3. Many rows and boxes
// serve several object kinds, so the meaning of a widget depends on the labels LoadPage sets.
void CObjPage1::Layout() {
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The buddy makes the label's mnemonic move focus to the field.
    auto addRow = [&](QLabel* label, QWidget* field) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
        label->setBuddy(field);
        ++row;
    };
    nameLabel_ = new QLabel(QStringLiteral("Name:"), this);
    name = EditableCombo(this, "Name:");
    addRow(nameLabel_, name);
    kindLabel_ = new QLabel(QStringLiteral("Kind:"), this);
    kind = new QComboBox(this);
    kind->setAccessibleName(QStringLiteral("Kind:"));
    addRow(kindLabel_, kind);
    // This row holds the semantics, namespace and type fields. LoadPage shows only the ones the
    // object's kind uses and retitles the label to match.
    label1182_ = new QLabel(QStringLiteral("Nm'space:"), this);
    auto* line1182 = new QWidget(this);
    auto* box1182 = new QHBoxLayout(line1182);
    box1182->setContentsMargins(0, 0, 0, 0);
    semantics = new QComboBox(line1182);
    semantics->setAccessibleName(QStringLiteral("Semantics:"));
    nameSpace = EditableCombo(line1182, "Nm'space:");
    type = EditableCombo(line1182, "Type:");
    box1182->addWidget(semantics);
    box1182->addWidget(nameSpace);
    box1182->addWidget(type);
    addRow(label1182_, line1182);
    // The graphical box chooses between the list of tool variants and the free-text stereotype.
    // ShowStereotype shows only one of the two.
    stereotypeLabel_ = new QLabel(QStringLiteral("Stereotype:"), this);
    auto* lineStereo = new QWidget(this);
    auto* boxStereo = new QHBoxLayout(lineStereo);
    boxStereo->setContentsMargins(0, 0, 0, 0);
    graphical = new QCheckBox(QStringLiteral("&Graphical"), lineStereo);
    graphicalList = new QComboBox(lineStereo);
    graphicalList->setAccessibleName(QStringLiteral("Graphical stereotype"));
    stereotype = EditableCombo(lineStereo, "Stereotype:");
    boxStereo->addWidget(graphical);
    boxStereo->addWidget(graphicalList, 1);
    boxStereo->addWidget(stereotype, 1);
    addRow(stereotypeLabel_, lineStereo);
    // This row opens with a button instead of a label; the button browses for a file. The field
    // spans columns 1 and 2, and the URL box takes column 3.
    linkToButton = new QPushButton(QStringLiteral("&Link To:"), this);
    linkTo = EditableCombo(this, "Link To:");
    url = new QCheckBox(QStringLiteral("&URL"), this);
    grid->addWidget(linkToButton, row, 0);
    grid->addWidget(linkTo, row, 1, 1, 2);
    grid->addWidget(url, row, 3);
    ++row;
    // Masters use this row for their bases list and links for their two cardinalities. LoadPage
    // swaps the label between "Bases:" and "Cardinality:".
    label1049_ = new QLabel(QStringLiteral("Cardinality:"), this);
    auto* lineCard = new QWidget(this);
    auto* boxCard = new QHBoxLayout(lineCard);
    boxCard->setContentsMargins(0, 0, 0, 0);
    bases = new QListWidget(lineCard);
    bases->setAccessibleName(QStringLiteral("Bases:"));
    bases->setMaximumHeight(60);
    sourceCard = new QLineEdit(lineCard);
    sourceCard->setAccessibleName(QStringLiteral("Source cardinality"));
    targetCard = new QLineEdit(lineCard);
    targetCard->setAccessibleName(QStringLiteral("Target cardinality"));
    arrows_[0] = new QLabel(QStringLiteral("==>"), lineCard);
    boxCard->addWidget(bases);
    boxCard->addWidget(sourceCard);
    boxCard->addWidget(arrows_[0]);
    boxCard->addWidget(targetCard);
    addRow(label1049_, lineCard);
    rolesLabel_ = new QLabel(QStringLiteral("Roles:"), this);
    auto* lineRoles = new QWidget(this);
    auto* boxRoles = new QHBoxLayout(lineRoles);
    boxRoles->setContentsMargins(0, 0, 0, 0);
    sourceRole = new QLineEdit(lineRoles);
    sourceRole->setAccessibleName(QStringLiteral("Source role"));
    targetRole = new QLineEdit(lineRoles);
    targetRole->setAccessibleName(QStringLiteral("Target role"));
    arrows_[1] = new QLabel(QStringLiteral("==>"), lineRoles);
    boxRoles->addWidget(sourceRole);
    boxRoles->addWidget(arrows_[1]);
    boxRoles->addWidget(targetRole);
    addRow(rolesLabel_, lineRoles);
    fileNameLabel_ = new QLabel(QStringLiteral("File Name:"), this);
    fileName = new QLineEdit(this);
    fileName->setAccessibleName(QStringLiteral("File Name:"));
    addRow(fileNameLabel_, fileName);
    commentLabel_ = new QLabel(QStringLiteral("Comment:"), this);
    comment = new QPlainTextEdit(this);
    comment->setAccessibleName(QStringLiteral("Comment:"));
    addRow(commentLabel_, comment);

    // The Auto Size, Annotate and Editable boxes change meaning with the object's kind. LoadPage
    // relabels them, and LoadPage, StorePage and StorePlace map them to different flag bits.
    modes_ = new QGroupBox(QStringLiteral("Modes"), this);
    auto* modesBox = new QGridLayout(modes_);
    genCode = new QCheckBox(QStringLiteral("&Gen.Code"), modes_);
    check1145 = new QCheckBox(QStringLiteral("Auto &Size"), modes_);
    check1144 = new QCheckBox(QStringLiteral("A&nnotate"), modes_);
    interfaceBox = new QCheckBox(QStringLiteral("&Interface"), modes_);
    abstractBox = new QCheckBox(QStringLiteral("&Abstract"), modes_);
    finalBox = new QCheckBox(QStringLiteral("&Final"), modes_);
    check1121 = new QCheckBox(QStringLiteral("&Editable"), modes_);
    QCheckBox* boxes[] = {genCode,     check1145, check1144, interfaceBox,
                          abstractBox, finalBox,  check1121};
    // i / 4 and i % 4 lay the seven boxes out in two rows of four. For example, i = 5 (Final) goes
    // to row 1, column 1.
    for (int i = 0; i < 7; ++i)
        modesBox->addWidget(boxes[i], i / 4, i % 4);
    grid->addWidget(modes_, row++, 0, 1, 4);
    // The radios are kept in Private, Protected, Public, Package order. SetAccessRadios and
    // StoredAccess pass this order to SetRadioCode and RadioCode.
    accessGroup_ = new QGroupBox(QStringLiteral("Access"), this);
    auto* accessBox = new QHBoxLayout(accessGroup_);
    const char* accessLabels[] = {"P&rivate", "&Protected", "Pu&blic", "Pac&kage"};
    for (int i = 0; i < 4; ++i) {
        access[i] = new QRadioButton(QString::fromLatin1(accessLabels[i]), accessGroup_);
        accessBox->addWidget(access[i]);
    }
    parameters = new QPushButton(QStringLiteral("Pars/Args..."), accessGroup_);
    accessBox->addWidget(parameters);
    grid->addWidget(accessGroup_, row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    grid->addLayout(buttons, row, 0, 1, 4);
    okButton->setDefault(true);
    connect(help, &QPushButton::clicked, this,
            [] { ShowDialogHelp("Chapter8.html#Edit:Properties"); });
    // The combos bound here get their history lists. LoadPage loads them from the sheet's history
    // profile and StorePage stores them back.
    histories_.Bind(name, HL_NAME);
    histories_.Bind(nameSpace, HL_NAMESPACE);
    histories_.Bind(type, HL_CONTAINER);
    histories_.Bind(linkTo, HL_LINK);
    histories_.Bind(stereotype, HL_STEREO);

    // OK and Cancel close the whole sheet, not just this page. The edits are applied or dropped.
    connect(okButton, &QPushButton::clicked, this, [this] { sheet_.CloseSheet(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { sheet_.CloseSheet(false); });
    // An editable combo box keeps Enter to itself: in this page's, Enter
    // presses OK, as it does in the other fields.
    for (QComboBox* combo : {name, nameSpace, type, linkTo, stereotype})
        if (QLineEdit* edit = combo->lineEdit())
            connect(edit, &QLineEdit::returnPressed, okButton, &QPushButton::click);
    // The sheet's title follows the name as it is typed. ApplyCaption skips the changes LoadPage
    // makes itself.
    connect(name, &QComboBox::editTextChanged, this, [this] { ApplyCaption(); });
    // activated fires only when the user picks an entry. The setCurrentIndex calls in LoadPage
    // therefore do not change the tool.
    connect(kind, &QComboBox::activated, this, &CObjPage1::OnKindChanged);
    // The current noStereotype_ is passed so that toggling never shows a row the object's kind
    // does not offer.
    connect(graphical, &QCheckBox::toggled, this, [this] { ShowStereotype(!noStereotype_); });
    connect(graphicalList, &QComboBox::activated, this, [this] { OnGraphicalChanged(); });
    connect(parameters, &QPushButton::clicked, this, &CObjPage1::EditParameters);
    connect(linkToButton, &QPushButton::clicked, this, &CObjPage1::BrowseLinkTo);
    // Step and curve links of a diagram type exclude each other.
    connect(check1145, &QCheckBox::toggled, this, [this](bool on) {
        // The check only applies to diagram types; for other kinds the two boxes are independent.
        // Unchecking the other box fires its handler with false, which does nothing.
        if (on && sheet_.Kind() == PtDiagramType)
            check1144->setChecked(false);
    });
    connect(check1144, &QCheckBox::toggled, this, [this](bool on) {
        if (on && sheet_.Kind() == PtDiagramType)
            check1145->setChecked(false);
    });
}

// The earlier loading_ value is restored, not cleared, so a call made while a load is running
// leaves the load's guard in place. Handlers that test loading_ ignore the changes made here.
void CObjPage1::FillKindCombo() {
    const bool saved = loading_;
    loading_ = true;
    kind->clear();
    CCASEDoc* document = sheet_.Document();
    NotationTemplate* notation = document != nullptr ? document->Template() : nullptr;
    switch (sheet_.Kind()) {
    // This order gives the index LoadPage sets: 0 for a plain model, 1 for a link tool model, 2
    // for a place tool model.
    case PtModel:
        kind->addItems({QStringLiteral("Custom Model"), QStringLiteral("Link Model"),
                        QStringLiteral("Place Model")});
        break;
    case PtMaster:
        // The blank first entry stands for "no tool". Place tool i is therefore at combo index i +
        // 1, which LoadPage and OnKindChanged account for.
        kind->addItem(QString());
        if (notation != nullptr) {
            for (int i = 0; i < notation->CountPlaceTools(false); ++i) {
                ToolModel* tool = notation->GetTool(notation->PlaceToolIdAt(i, false));
                // A missing tool still adds an empty entry, so later indices stay in step with the
                // tool positions.
                kind->addItem(tool != nullptr ? Q(tool->name) : QString());
            }
        }
        break;
    // Links have no blank entry, so the combo index equals the link tool index.
    case PtLink:
        if (notation != nullptr) {
            for (int i = 0; i < notation->CountLinkTools(false); ++i) {
                ToolModel* tool = notation->GetTool(notation->LinkToolIdAt(i, false));
                kind->addItem(tool != nullptr ? Q(tool->name) : QString());
            }
        }
        break;
    case PtTextPrimitive:
        for (const char* text : kTextKinds)
            kind->addItem(QString::fromLatin1(text));
        break;
    default:
        break;
    }
    loading_ = saved;
}

// While hidden, neither stereotype field shows. Once shown, the graphical box decides between the
// variant list and the text field.
void CObjPage1::ShowStereotype(bool shown) {
    stereotypeLabel_->setVisible(shown);
    graphical->setVisible(shown);
    graphicalList->setVisible(shown && graphical->isChecked());
    stereotype->setVisible(shown && !graphical->isChecked());
}

// The list starts with an empty entry, then lists the tool's family. A master's tool comes from
// the master; a link's tool is looked up by its kindCode.
void CObjPage1::FillGraphicalList() {
    graphicalList->clear();
    graphicalList->addItem(QString());
    CCASEDoc* document = sheet_.Document();
    NotationTemplate* notation = document != nullptr ? document->Template() : nullptr;
    ToolModel* tool = nullptr;
    if (auto* master = dynamic_cast<Master*>(sheet_.WorkingCopy()))
        tool = ToolOf(master->tool);
    else if (auto* link = dynamic_cast<Link*>(sheet_.WorkingCopy()); link != nullptr && notation)
        tool = notation->GetTool(link->kindCode);
    if (notation == nullptr || tool == nullptr)
        return;
    std::vector<ToolModel*> family;
    // A variant is looked up through its baseId, so a variant and its base list the same family.
    notation->GetToolVariants(tool->IsVariant() ? tool->baseId : tool->id, tool->IsLinkTool(),
                              family);
    // Hidden variants are left out of the list.
    for (ToolModel* member : family) {
        if (!member->IsHidden())
            graphicalList->addItem(Q(member->name));
    }
    graphicalList->setCurrentText(Q(tool->name));
}

void CObjPage1::LoadPage() {
    // The sheet has one default button, which each page's own buttons take
    // in turn: shown, this page's OK is the one Enter presses.
    okButton->setDefault(true);
    ModelObject* copy = sheet_.WorkingCopy();
    if (copy == nullptr)
        return;
    // While loading_ is set, the signal handlers skip the changes made below. It is cleared again
    // before ApplyCaption at the end.
    loading_ = true;
    histories_.Load(sheet_.HistoryProfile());
    const int k = sheet_.Kind();
    auto* master = dynamic_cast<Master*>(copy);
    auto* link = dynamic_cast<Link*>(copy);
    auto* model = dynamic_cast<Model*>(copy);
    auto* toolModel = dynamic_cast<ToolModel*>(copy);
    auto* diagramType = dynamic_cast<DiagramType*>(copy);
    auto* text = dynamic_cast<TextPrimitive*>(copy);
    auto* floater = dynamic_cast<Floater*>(copy);
    Place* place = sheet_.ThePlace();
    const bool classTool = master != nullptr && HasSemantics(master->tool, SemClass);
    const bool packageTool = master != nullptr && HasSemantics(master->tool, SemPackage);
    const bool placeToolModel = toolModel != nullptr && toolModel->IsPlaceTool();
    const bool sequence = diagramType != nullptr && diagramType->kind == MkSequence;
    // StorePlace uses these flags to keep the bits of any box this page does not show.
    placeFlagsAtLoad_ = place != nullptr ? place->placeFlags : 0;

    // Labels.
    check1145->setText(k == PtDiagramType ? QStringLiteral("&Step Link")
                                          : QStringLiteral("Auto &Size"));
    // The same box reads as Curve Link for diagram types, Fixed Upper for place tool models and
    // Annotate otherwise. Group places relabel it again further down.
    check1144->setText(k == PtDiagramType ? QStringLiteral("&Curve Link")
                       : placeToolModel   ? QStringLiteral("Fi&xed Upper")
                                          : QStringLiteral("A&nnotate"));
    commentLabel_->setText(k == PtTextPrimitive ? QStringLiteral("Text:")
                                                : QStringLiteral("Comment:"));
    interfaceBox->setText(QStringLiteral("&Interface"));
    abstractBox->setText(QStringLiteral("&Abstract"));
    // Editable is relabelled for diagram types and message floaters; StorePage maps it to each
    // kind's own bit.
    const char* label1121 = k == PtDiagramType      ? "&Supported Diagram"
                            : k == PtMessageFloater ? "&Reverse"
                                                    : "&Editable";
    check1121->setText(QString::fromLatin1(label1121));

    // Visibility.
    const bool named = k != PtTextPrimitive;
    nameLabel_->setVisible(named);
    name->setVisible(named);
    const bool kinded = k == PtModel || k == PtMaster || k == PtLink || k == PtTextPrimitive;
    kindLabel_->setVisible(kinded);
    kind->setVisible(kinded);
    // A model's kind is shown but cannot be changed.
    kind->setEnabled(k != PtModel);
    const bool toolModelShown = k == PtModel && toolModel != nullptr;
    semantics->setVisible(toolModelShown);
    nameSpace->setVisible(k == PtMaster);
    type->setVisible(k == PtLink);
    label1182_->setVisible(toolModelShown || k == PtMaster || k == PtLink);
    label1182_->setText(toolModelShown ? QStringLiteral("Semantics:")
                        : k == PtLink  ? QStringLiteral("Type:")
                                       : QStringLiteral("Nm'space:"));
    // Only masters that have a tool, and all links, offer the stereotype row.
    noStereotype_ = !((k == PtMaster && master->tool != nullptr) || k == PtLink);
    const bool flagged = k == PtModel || k == PtDiagramType || k == PtMaster || k == PtLink;
    modes_->setVisible(true);
    genCode->setVisible(flagged);
    // Models (their setting word), diagram types (the setting they give new
    // models), masters and links keep an access code.
    const bool accessible = flagged;
    accessGroup_->setVisible(accessible);
    for (QRadioButton* radio : access)
        radio->setVisible(accessible);
    check1121->setVisible(k == PtDiagramType || k == PtTextPrimitive || k == PtMessageFloater);
    interfaceBox->setVisible(classTool);
    abstractBox->setVisible(classTool);
    finalBox->setVisible(classTool);
    bases->setVisible(k == PtMaster);
    parameters->setVisible(k == PtMaster);
    const bool linked = k == PtMaster || k == PtLink || k == PtMessageFloater;
    linkToButton->setVisible(linked);
    linkTo->setVisible(linked);
    url->setVisible(linked);
    label1049_->setVisible(k == PtMaster || k == PtLink);
    label1049_->setText(k == PtMaster ? QStringLiteral("Bases:") : QStringLiteral("Cardinality:"));
    sourceCard->setVisible(k == PtLink);
    targetCard->setVisible(k == PtLink);
    arrows_[0]->setVisible(k == PtLink);
    rolesLabel_->setVisible(k == PtLink);
    sourceRole->setVisible(k == PtLink);
    targetRole->setVisible(k == PtLink);
    arrows_[1]->setVisible(k == PtLink);
    fileNameLabel_->setVisible(k == PtMaster);
    fileName->setVisible(k == PtMaster);
    // Auto Size shows for tool models, for diagram types other than sequence, and for masters on a
    // place whose tool is a class or that is a group.
    check1145->setVisible(
        toolModelShown || (k == PtDiagramType && !sequence) ||
        (k == PtMaster && place != nullptr && (classTool || place->IsPlaceGroup())));
    check1144->setVisible(
        placeToolModel || (k == PtDiagramType && !sequence) ||
        (k == PtMaster && place != nullptr && (place->IsPlaceGroup() || classTool || packageTool)));
    // For a group place, three boxes get new meanings: Interface becomes Border, and the other two
    // become Lock Mem. and Auto Size. They map to place flags 0x8, 0x20 and 0x40 below and in
    // StorePlace.
    if (k == PtMaster && place != nullptr && place->IsPlaceGroup()) {
        interfaceBox->setVisible(true);
        interfaceBox->setText(QStringLiteral("B&order"));
        check1144->setText(QStringLiteral("Lock &Mem."));
        check1145->setText(QStringLiteral("&Auto Size"));
    } else if (k == PtMaster && place != nullptr && classTool) {
        check1145->setText(QStringLiteral("&Detailed"));
    }

    // Values.
    QCheckBox* all[] = {genCode,  check1145, check1144, interfaceBox, abstractBox,
                        finalBox, check1121, url,       graphical};
    // Every box is cleared first, so a box the new object does not set never keeps the value of
    // the object shown before.
    for (QCheckBox* box : all)
        box->setChecked(false);
    SetAccessRadios(0);
    comment->clear();
    name->setEditText(QString());
    if (model != nullptr) {
        name->setEditText(Q(model->name));
        // Kind index: 0 for a plain model, 1 for a link tool model, 2 for a place tool model,
        // matching FillKindCombo.
        kind->setCurrentIndex(toolModel == nullptr ? 0 : placeToolModel ? 2 : 1);
        semantics->clear();
        if (toolModel != nullptr) {
            // The semantics entries run 0..count-1, so the combo index is the semantics value: 3
            // entries for place tool models, 12 for the others.
            const int count = placeToolModel ? 3 : 12;
            for (int i = 0; i < count; ++i)
                semantics->addItem(Q(SemanticsName(placeToolModel, i)));
            semantics->setCurrentIndex(toolModel->semantics);
        }
        genCode->setChecked((model->modelFlags & MfGenCode) != 0);
        // Bit 0x2 is Auto Size and 0x100 is Annotate. StorePage rebuilds these bits and keeps 0x4
        // and 0x8 as they were.
        check1145->setChecked((model->modelFlags & 0x2) != 0);
        check1144->setChecked((model->modelFlags & 0x100) != 0);
        comment->setPlainText(Q(model->comment));
        SetAccessRadios(model->setting);
    } else if (diagramType != nullptr) {
        name->setEditText(Q(diagramType->name));
        // Diagram type bits: 0x1 Gen.Code, 0x4 Step Link, 0x8 Curve Link, 0x10 Supported Diagram.
        const uint32_t flags = uint32_t(diagramType->newModelFlags);
        genCode->setChecked((flags & 0x1) != 0);
        check1145->setChecked((flags & 0x4) != 0);
        check1144->setChecked((flags & 0x8) != 0);
        check1121->setChecked((flags & 0x10) != 0);
        comment->setPlainText(Q(diagramType->description));
        SetAccessRadios(diagramType->newModelSetting);
    } else if (master != nullptr) {
        // A class instance shows as label, colon, name. For example, label "a" and name "Point"
        // show as "a:Point". StorePage and StorePlace split this text back apart.
        QString shown = Q(master->name);
        if (place != nullptr && classTool && (place->placeFlags & PfInstanceLabel) != 0)
            shown = Q(place->label) + QLatin1Char(':') + shown;
        name->setEditText(shown);
        CCASEDoc* document = sheet_.Document();
        NotationTemplate* notation = document != nullptr ? document->Template() : nullptr;
        // +1 skips the blank entry. A master without a tool, or without a notation, shows index 0,
        // the blank.
        const int position = master->tool != nullptr && notation != nullptr
                                 ? notation->PlaceToolIndex(master->tool->ToolId(), false) + 1
                                 : 0;
        kind->setCurrentIndex(position);
        nameSpace->setEditText(Q(master->nameSpace));
        linkTo->setEditText(Q(master->link));
        ToolModel* tool = ToolOf(master->tool);
        // The box is checked when the master's own flag 0x20 is set or its tool is a variant.
        graphical->setChecked((master->masterFlags & 0x20) != 0 ||
                              (tool != nullptr && tool->IsVariant()));
        stereotype->setEditText(Q(master->stereotype));
        fileName->setText(Q(master->file));
        genCode->setChecked((master->masterFlags & 0x1) != 0);
        interfaceBox->setChecked((master->masterFlags & 0x2) != 0);
        abstractBox->setChecked((master->masterFlags & 0x4) != 0);
        finalBox->setChecked((master->masterFlags & 0x8) != 0);
        url->setChecked((master->masterFlags & 0x10) != 0);
        comment->setPlainText(Q(master->comment));
        SetAccessRadios(master->access);
        // The bases list shows the master's own name first, then its base masters.
        bases->clear();
        bases->addItem(Q(master->name));
        for (Master* base : sheet_.BaseMasters())
            bases->addItem(Q(base->name));
        // Mode 2 (parameters) applies when the master has tool text, mode 3 (arguments) otherwise.
        // EditParameters hands this mode to the parameters dialog.
        parameterMode_ = master->HasToolText() ? 2 : 3;
        parameters->setText(parameterMode_ == 2 ? QStringLiteral("Pars...")
                                                : QStringLiteral("Args..."));
        // Groups keep the three repurposed boxes in place flags 0x8, 0x20 and 0x40. Other places
        // use 0x1 and 0x2.
        if (place != nullptr && place->IsPlaceGroup()) {
            interfaceBox->setChecked((place->placeFlags & 0x8) != 0);
            check1144->setChecked((place->placeFlags & 0x20) != 0);
            check1145->setChecked((place->placeFlags & 0x40) != 0);
        } else if (place != nullptr) {
            check1144->setChecked((place->placeFlags & 0x1) != 0);
            check1145->setChecked((place->placeFlags & 0x2) != 0);
        }
    } else if (link != nullptr) {
        name->setEditText(Q(link->name));
        CCASEDoc* document = sheet_.Document();
        NotationTemplate* notation = document != nullptr ? document->Template() : nullptr;
        // Without a notation the index is -1, which leaves the combo with no entry selected.
        kind->setCurrentIndex(notation != nullptr ? notation->LinkToolIndex(link->kindCode, false)
                                                  : -1);
        type->setEditText(Q(link->type));
        linkTo->setEditText(Q(link->file));
        ToolModel* tool = notation != nullptr ? notation->GetTool(link->kindCode) : nullptr;
        graphical->setChecked((link->options & LoGraphical) != 0 ||
                              (tool != nullptr && tool->IsVariant()));
        stereotype->setEditText(Q(link->stereotype));
        // Each link end holds its role and cardinality in one string, split here and joined again
        // by JoinDoublePercent in StorePage.
        sourceRole->setText(Q(SplitDoublePercent(link->sourceEnd, false)));
        sourceCard->setText(Q(SplitDoublePercent(link->sourceEnd, true)));
        targetRole->setText(Q(SplitDoublePercent(link->targetEnd, false)));
        targetCard->setText(Q(SplitDoublePercent(link->targetEnd, true)));
        genCode->setChecked((link->options & LoGenCode) != 0);
        url->setChecked((link->options & LoWebPage) != 0);
        comment->setPlainText(Q(link->comment));
        SetAccessRadios(link->access);
    } else if (text != nullptr) {
        // 0x2 is tested before 0x4, so a text with both bits set shows as For Details.
        kind->setCurrentIndex((text->textFlags & 0x2) != 0   ? 1
                              : (text->textFlags & 0x4) != 0 ? 2
                                                             : 0);
        check1121->setChecked((text->textFlags & 0x1) != 0);
        comment->setPlainText(Q(text->text));
    } else if (floater != nullptr) {
        name->setEditText(Q(floater->text));
        linkTo->setEditText(Q(floater->attachment));
        check1121->setChecked((floater->tagFlags & FfReversed) != 0);
        url->setChecked((floater->tagFlags & FfAttachmentOpen) != 0);
        comment->setPlainText(Q(floater->secondText));
    }
    // The variant list is filled only when the stereotype row is offered.
    if (!noStereotype_)
        FillGraphicalList();
    ShowStereotype(!noStereotype_);
    loading_ = false;
    // The title is set once loading_ is clear, so it shows the loaded name.
    ApplyCaption();
    name->setFocus();
    // The whole name is selected, so typing replaces it.
    name->lineEdit()->selectAll();
}

// The widgets are written back into the sheet's working copy for the same object kinds LoadPage
// reads. Bits that no box shows are handled case by case below.
void CObjPage1::StorePage() {
    ModelObject* copy = sheet_.WorkingCopy();
    if (copy == nullptr)
        return;
    histories_.Store(sheet_.HistoryProfile());
    const std::string nameText = S(name->currentText());
    const std::string commentText = S(comment->toPlainText());
    if (auto* model = dynamic_cast<Model*>(copy)) {
        model->name = nameText;
        // Only bits 0x4 and 0x8 survive from the copy; the rest come from the boxes. Example:
        // 0x10C with only Gen.Code checked gives 0xC | 0x1 = 0xD.
        uint32_t flags = model->modelFlags & (0x4 | 0x8);
        SetBit(flags, 0x1, genCode->isChecked());
        SetBit(flags, 0x2, check1145->isChecked());
        SetBit(flags, 0x100, check1144->isChecked());
        model->modelFlags = flags;
        // An empty semantics combo has index -1, and then the stored value is kept.
        if (auto* toolModel = dynamic_cast<ToolModel*>(copy);
            toolModel && semantics->currentIndex() >= 0)
            toolModel->semantics = uint8_t(semantics->currentIndex());
        model->comment = commentText;
        // With no radio chosen (code 0), the access value loaded from the copy is kept.
        model->setting = StoredAccess(model->setting);
    } else if (auto* diagramType = dynamic_cast<DiagramType*>(copy)) {
        // Diagram type flags are rebuilt from zero, so any bit outside the four boxes is dropped.
        uint32_t flags = 0;
        SetBit(flags, 0x1, genCode->isChecked());
        SetBit(flags, 0x4, check1145->isChecked());
        SetBit(flags, 0x8, check1144->isChecked());
        SetBit(flags, 0x10, check1121->isChecked());
        diagramType->newModelFlags = int32_t(flags);
        diagramType->name = nameText;
        diagramType->description = commentText;
        diagramType->newModelSetting = StoredAccess(diagramType->newModelSetting);
    } else if (auto* master = dynamic_cast<Master*>(copy)) {
        // For a class master on a place, "label:type" is split. The master takes the type part and
        // StorePlace gives the label to the place. Otherwise the whole text is the name.
        NameAndType parts{nameText, {}, false};
        if (sheet_.ThePlace() != nullptr && HasSemantics(master->tool, SemClass))
            parts = SplitNameAndType(nameText);
        master->name = parts.split ? parts.type : parts.name;
        // When graphical is checked, the stereotype text is left alone and the master's tool
        // becomes the variant named in the list. An unknown name keeps the tool.
        if (!graphical->isChecked()) {
            master->stereotype = S(stereotype->currentText());
        } else if (CCASEDoc* document = sheet_.Document(); document && master->tool != nullptr) {
            if (document->Template() != nullptr) {
                if (ToolModel* variant = document->Template()->FindVariant(
                        master->tool->ToolId(), S(graphicalList->currentText())))
                    master->tool = variant;
            }
        }
        master->nameSpace = S(nameSpace->currentText());
        master->link = S(linkTo->currentText());
        master->file = S(fileName->text());
        uint32_t flags = 0;
        SetBit(flags, 0x1, genCode->isChecked());
        Place* place = sheet_.ThePlace();
        // In a group the Interface box means Border and belongs to the place flags, so the
        // master's 0x2 bit is cleared.
        const bool border = place != nullptr && place->IsPlaceGroup();
        SetBit(flags, 0x2, !border && interfaceBox->isChecked());
        SetBit(flags, 0x4, abstractBox->isChecked());
        SetBit(flags, 0x8, finalBox->isChecked());
        SetBit(flags, 0x10, url->isChecked());
        SetBit(flags, 0x20, graphical->isChecked());
        // Master flags are rebuilt from zero from these six boxes.
        master->masterFlags = int32_t(flags);
        master->comment = commentText;
        master->access = StoredAccess(master->access);
    } else if (auto* link = dynamic_cast<Link*>(copy)) {
        link->name = nameText;
        // A graphical link keeps the stereotype it already had.
        link->stereotype =
            graphical->isChecked() ? link->stereotype.str() : S(stereotype->currentText());
        link->file = S(linkTo->currentText());
        link->type = S(type->currentText());
        link->sourceEnd = JoinDoublePercent(S(sourceRole->text()), S(sourceCard->text()));
        link->targetEnd = JoinDoublePercent(S(targetRole->text()), S(targetCard->text()));
        // Link options keep bits 0x2, 0x4 and 0x8 from the copy; the other three come from the
        // boxes.
        uint32_t flags = uint32_t(link->options) & (0x2 | 0x4 | 0x8);
        SetBit(flags, LoGenCode, genCode->isChecked());
        SetBit(flags, LoWebPage, url->isChecked());
        SetBit(flags, LoGraphical, graphical->isChecked());
        link->options = int32_t(flags);
        link->comment = commentText;
        link->access = StoredAccess(link->access);
    } else if (auto* text = dynamic_cast<TextPrimitive*>(copy)) {
        uint32_t flags = 0;
        SetBit(flags, 0x1, check1121->isChecked());
        // The text kind is decoded by its text, which must match kTextKinds.
        if (kind->currentText() == QLatin1String("For Details"))
            flags |= 0x2;
        else if (kind->currentText() == QLatin1String("For Parameters"))
            flags |= 0x4;
        text->textFlags = int32_t(flags);
        text->text = commentText;
    } else if (auto* floater = dynamic_cast<Floater*>(copy)) {
        floater->text = nameText;
        floater->attachment = S(linkTo->currentText());
        uint32_t flags = 0;
        SetBit(flags, FfReversed, check1121->isChecked());
        SetBit(flags, FfAttachmentOpen, url->isChecked());
        floater->tagFlags = uint8_t(flags);
        floater->secondText = commentText;
    }
}

// Place flags are rebuilt from the page and the place is laid out and repainted only if they
// differ from its current flags. The working copy's class semantics decide whether the name
// carries an instance label.
void CObjPage1::StorePlace(Place& place) {
    auto* master = dynamic_cast<Master*>(sheet_.WorkingCopy());
    const bool classTool = master != nullptr && HasSemantics(master->tool, SemClass);
    // The instance-label bit starts as it was at load. Only class masters recompute it from the
    // name.
    uint32_t flags = placeFlagsAtLoad_ & PfInstanceLabel;
    if (classTool) {
        NameAndType parts = SplitNameAndType(S(name->currentText()));
        SetBit(flags, PfInstanceLabel, parts.split);
        // Without a split the bit is cleared, but the place's old label text is not overwritten.
        if (parts.split)
            place.label = parts.name;
    }
    // A box counts when the page shows it, whichever page of the sheet is
    // in front (isVisible would be false for every box of a page behind
    // another tab); a box the page does not offer keeps the place's bit.
    auto stored = [&](QCheckBox* box, uint32_t bit) {
        // Groups never set these two bits; their boxes go to 0x8, 0x20 and 0x40 below.
        if (place.IsPlaceGroup())
            return false;
        return box->isVisibleTo(this) ? box->isChecked() : (placeFlagsAtLoad_ & bit) != 0;
    };
    SetBit(flags, PfCompartments, stored(check1144, PfCompartments));
    SetBit(flags, PfDetails, stored(check1145, PfDetails));
    if (place.IsPlaceGroup()) {
        SetBit(flags, 0x8, interfaceBox->isChecked());
        SetBit(flags, 0x20, check1144->isChecked());
        SetBit(flags, 0x40, check1145->isChecked());
    }
    // The swimlane bit follows the place itself, not any box.
    SetBit(flags, PfSwimlane, place.IsSwimlane());
    // When the flags are unchanged, the relayout and repaint are skipped.
    if (place.placeFlags == flags)
        return;
    place.placeFlags = flags;
    place.Relayout();
    place.UpdateRepaintRect();
}

// Example: a link named Order gives "Order" Properties in quotes. A class master named "a:Point"
// gives "a" instance of "Point" Properties. An empty instance part reads as anonymous.
QString CObjPage1::Caption() const {
    const QString properties = QStringLiteral("Properties");
    auto quoted = [](const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    switch (sheet_.Kind()) {
    case PtModel:
    case PtDiagramType:
    case PtLink:
    case PtMessageFloater:
        return quoted(name->currentText()) + QLatin1Char(' ') + properties;
    case PtTextPrimitive:
        return properties;
    case PtMaster:
        break;
    default:
        // Any kind not listed here gets "No Properties".
        return QStringLiteral("No ") + properties;
    }
    auto* master = dynamic_cast<Master*>(sheet_.WorkingCopy());
    Place* place = sheet_.ThePlace();
    if (place != nullptr && master != nullptr && HasSemantics(master->tool, SemClass)) {
        NameAndType parts = SplitNameAndType(S(name->currentText()));
        if (parts.split) {
            QString instance =
                parts.name.empty() ? QStringLiteral("anonymous") : quoted(Q(parts.name));
            return instance + QStringLiteral(" instance of ") + quoted(Q(parts.type)) +
                   QLatin1Char(' ') + properties;
        }
    }
    // Group places get a "Group " prefix.
    const QString group =
        place != nullptr && place->IsPlaceGroup() ? QStringLiteral("Group ") : QString();
    return group + quoted(name->currentText()) + QLatin1Char(' ') + properties;
}

void CObjPage1::ApplyCaption() {
    // Nothing is retitled while loading or when the sheet has no working copy.
    if (loading_ || sheet_.WorkingCopy() == nullptr)
        return;
    sheet_.setWindowTitle(Caption());
}

// The working copy's tool changes right away, not at OK. For masters, index 0 (the blank entry)
// clears the tool and index i picks place tool i - 1.
void CObjPage1::OnKindChanged(int index) {
    if (loading_)
        return;
    CCASEDoc* document = sheet_.Document();
    NotationTemplate* notation = document != nullptr ? document->Template() : nullptr;
    if (notation == nullptr)
        return;
    if (auto* master = dynamic_cast<Master*>(sheet_.WorkingCopy())) {
        master->tool =
            index > 0 ? document->FindTool(notation->PlaceToolIdAt(index - 1, false)) : nullptr;
    } else if (auto* link = dynamic_cast<Link*>(sheet_.WorkingCopy())) {
        // Link indices map one to one to link tools, since their combo has no blank entry.
        const int id = notation->LinkToolIdAt(index, false);
        link->kindCode = id;
        link->SetTool(document->FindTool(id));
    } else {
        return;
    }
    // A master left without a tool hides the stereotype row. Links keep it.
    noStereotype_ = dynamic_cast<Master*>(sheet_.WorkingCopy()) != nullptr &&
                    dynamic_cast<Master*>(sheet_.WorkingCopy())->tool == nullptr;
    if (!noStereotype_)
        FillGraphicalList();
    ShowStereotype(!noStereotype_);
    // The sheet is asked to refresh its set of pages after the tool changed.
    sheet_.RefreshPageSet();
}

void CObjPage1::OnGraphicalChanged() {
    // Only acts while graphical is checked. A variant name the notation does not find leaves the
    // tool as it was.
    if (loading_ || !graphical->isChecked())
        return;
    CCASEDoc* document = sheet_.Document();
    NotationTemplate* notation = document != nullptr ? document->Template() : nullptr;
    if (notation == nullptr)
        return;
    const std::string chosen = S(graphicalList->currentText());
    if (auto* master = dynamic_cast<Master*>(sheet_.WorkingCopy()); master && master->tool) {
        if (ToolModel* tool = notation->FindVariant(master->tool->ToolId(), chosen))
            master->tool = tool;
    } else if (auto* link = dynamic_cast<Link*>(sheet_.WorkingCopy())) {
        if (ToolModel* tool = notation->FindVariant(link->kindCode, chosen)) {
            // kindCode follows the variant's id, so LoadPage and FillGraphicalList find the
            // variant later.
            link->kindCode = tool->id;
            link->SetTool(tool);
        }
    }
    sheet_.RefreshPageSet();
}

// RadioCode gives 0 when no radio is chosen; the loaded value is then returned unchanged.
int32_t CObjPage1::StoredAccess(int32_t loaded) const {
    const int chosen = RadioCode(access, 4);
    return chosen != 0 ? chosen : loaded;
}

void CObjPage1::SetAccessRadios(int value) {
    SetRadioCode(access, 4, value);
}

// The dialog edits a copy of the parameter list. The master's list is replaced only when the
// dialog is accepted, so Cancel leaves it untouched.
void CObjPage1::EditParameters() {
    auto* master = dynamic_cast<Master*>(sheet_.WorkingCopy());
    if (master == nullptr)
        return;
    ParameterList copy;
    CopyList(copy, master->parameters);
    CParamsDialog& dialog = sheet_.ParamsDialogOf();
    dialog.SetClassParameters(&copy, parameterMode_);
    dialog.SetReadOnly(false);
    if (dialog.RunModal() == QDialog::Accepted)
        CopyList(master->parameters, copy);
}

// Browsing starts in the folder of the current link text. The first chosen file replaces the text,
// and a cancelled dialog leaves it.
void CObjPage1::BrowseLinkTo() {
    const std::string folder = DirectoryOfPath(S(linkTo->currentText()));
    QFileDialog dialog(this, QStringLiteral("Link To"), Q(folder), QStringLiteral("*.*"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList chosen = RunFileDialog(dialog);
    if (!chosen.isEmpty())
        linkTo->setEditText(chosen.front());
}

// Reads the sheet's target, not the working copy. A text primitive updates the comment field
// rather than the name, and other kinds, floaters among them, leave the fields as they are.
void CObjPage1::UpdateNameFromTarget() {
    ModelObject* target = sheet_.Target();
    if (auto* model = dynamic_cast<Model*>(target))
        name->setEditText(Q(model->name));
    else if (auto* type = dynamic_cast<DiagramType*>(target))
        name->setEditText(Q(type->name));
    else if (auto* master = dynamic_cast<Master*>(target))
        name->setEditText(Q(master->name));
    else if (auto* link = dynamic_cast<Link*>(target))
        name->setEditText(Q(link->name));
    else if (auto* text = dynamic_cast<TextPrimitive*>(target))
        comment->setPlainText(Q(text->text));
}

} // namespace qm
