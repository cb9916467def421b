// The model dialogs driven as a user drives them: the words the reposition
// and annotation dialogs answer for every choice, the template list, the
// add-method choice and the model type tree with its refusal.
#include "dialogs/model/ModelDialogs.h"
#include "dialogs/model/DialogServices.h"
#include "dialogs/model/ModelTypeDialog.h"

#include "drawables/Model.h"
#include "model/Master.h"
#include "platform/Prompt.h"
#include "platform/UserFolders.h"
#include "tests/dialogs/FindDialogInput.h"
#include "tests/document/DocumentFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "tests/dialogs/ShownTexts.h"
#include <functional>

#include <gtest/gtest.h>
#include <map>

namespace qm {
namespace {

// Reads the shared fixture project whole, up to 1 << 20 bytes (1 MiB); if the read fails, value_or
// hands Load an empty text.
std::string DialogProject() {
    return ReadWholeFile(QM_FIXTURES "/dialogs/find.pro", 1 << 20).value_or("");
}

using test::Click;

// Chooses entry index of a drop-down list as a user does.
void Choose(QComboBox* list, int index) {
    // setCurrentIndex alone does not emit activated, which is the signal a user's pick raises, so
    // the signal is emitted by hand after the index is set.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Texts in display order, so a comparison checks both the entries and their sorting.
std::vector<std::string> Rows(const QListWidget& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.push_back(list.item(i)->text().toStdString());
    return rows;
}

// Text of the first selected row, or "" when no row is selected.
std::string Selected(const QListWidget& list) {
    return list.selectedItems().isEmpty() ? "" : list.selectedItems().front()->text().toStdString();
}

// Index 0 of each table is the "none" choice with no bits; the loops cover 5 * 5 * 4 = 100
// combinations. For example, h = 3, v = 2 and sizes = 3 give 0x4 | 0x40 | 0x10 | 0x200 = 0x254.
// Bit 0 of sizes stands for Same Width (0x10) and bit 1 for Same Height (0x200).
TEST(ModelDialogWordsTest, RepositionWordForEveryCombinationOfChoices) {
    // The bits each choice stands for, as the reposition of a model reads them.
    const uint32_t across[5] = {0, 0x1, 0x2, 0x4, 0x8};
    const uint32_t down[5] = {0, 0x20, 0x40, 0x80, 0x100};
    for (int h = 0; h < 5; ++h) {
        for (int v = 0; v < 5; ++v) {
            for (int sizes = 0; sizes < 4; ++sizes) {
                // A fresh dialog each round, so no radio button or answer from the previous
                // combination carries over.
                CReposDialog dialog;
                dialog.show();
                Click(dialog.Horizontal(static_cast<HorizontalChoice>(h)));
                Click(dialog.Vertical(static_cast<VerticalChoice>(v)));
                if ((sizes & 1) != 0)
                    Click(dialog.SameWidth());
                if ((sizes & 2) != 0)
                    Click(dialog.SameHeight());
                dialog.accept();
                const uint32_t expected = across[h] | down[v] | ((sizes & 1) != 0 ? 0x10 : 0) |
                                          ((sizes & 2) != 0 ? 0x200 : 0);
                EXPECT_EQ(CReposDialog::GetRepositionWord(), expected)
                    << h << " " << v << " " << sizes;
            }
        }
    }
    // Each radio button unchecks the others of its group.
    CReposDialog dialog;
    dialog.show();
    EXPECT_TRUE(dialog.Horizontal(HorizontalChoice::None)->isChecked());
    Click(dialog.Horizontal(HorizontalChoice::AlignRight));
    Click(dialog.SameHeight());
    EXPECT_FALSE(dialog.Horizontal(HorizontalChoice::None)->isChecked());
    dialog.accept();
    // 0x204 is Align Right across (0x4) with Same Height (0x200).
    EXPECT_EQ(CReposDialog::GetRepositionWord(), 0x204u);
    // A new dialog clears the answer; Cancel leaves it cleared.
    CReposDialog cancelled;
    Click(cancelled.Horizontal(HorizontalChoice::AlignLeft));
    cancelled.reject();
    EXPECT_EQ(CReposDialog::GetRepositionWord(), 0u);
}

TEST(ModelDialogWordsTest, AnnotationWordForEveryChoiceOfBothGroups) {
    struct Choice {
        int radio; // 0 hide all, 1 show all, 2 leave as is
        int list;  // the entry chosen in the list beside it
        uint32_t attributes;
        uint32_t methods;
    };
    // Each row pairs an attribute word with a method word for the same choice. The method bits are
    // the attribute bits moved up: hide is 0x1 against 0x4, and list bits such as 0x60 become
    // 0x600. Leave As Is gives 0 in both groups. The two groups share no bits, so the expected
    // word is their OR, checked over 7 * 7 = 49 pairs.
    const std::vector<Choice> choices = {
        {0, 0, 0x1 | 0x40, 0x4 | 0x400},
        {0, 1, 0x1 | 0x60, 0x4 | 0x600},
        {0, 2, 0x1 | 0x70, 0x4 | 0x700},
        {1, 0, 0x2 | 0x10, 0x8 | 0x100},
        {1, 1, 0x2 | 0x30, 0x8 | 0x300},
        {1, 2, 0x2 | 0x70, 0x8 | 0x700},
        {2, 0, 0, 0},
    };
    for (const Choice& a : choices) {
        for (const Choice& m : choices) {
            CAnnotationDialog dialog(true);
            dialog.show();
            auto choose = [&dialog](int group, const Choice& c) {
                if (c.radio == 0)
                    Choose(dialog.HideList(group), c.list);
                else if (c.radio == 1)
                    Choose(dialog.ShowList(group), c.list);
                else
                    Click(dialog.Radio(group, AnnotationChoice::LeaveAsIs));
            };
            choose(0, a);
            choose(1, m);
            dialog.accept();
            EXPECT_EQ(CAnnotationDialog::GetAnnotationWord(), a.attributes | m.methods)
                << a.radio << a.list << " " << m.radio << m.list;
        }
    }
    // The false argument gives the "Selected Places" title; Leave As Is starts checked in both
    // groups.
    CAnnotationDialog dialog(false);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Annotate Selected Places");
    EXPECT_TRUE(dialog.Radio(0, AnnotationChoice::LeaveAsIs)->isChecked());
    // A list chosen checks its radio button; the group stays exclusive.
    Choose(dialog.HideList(1), 1);
    EXPECT_TRUE(dialog.Radio(1, AnnotationChoice::HideAll)->isChecked());
    EXPECT_FALSE(dialog.Radio(1, AnnotationChoice::LeaveAsIs)->isChecked());
    dialog.accept();
    // Attributes are left as is (0), and methods are hidden (0x4) with list entry 1 (0x600), which
    // gives 0x604.
    EXPECT_EQ(CAnnotationDialog::GetAnnotationWord(), 0x604u);
}

TEST(ModelDialogWordsTest, ListSelectionByTheBeginningOfAnEntry) {
    const std::vector<std::string> entries = {"<Internal>", "Booch.not", "UML.not", "uml2.not"};
    struct Case {
        std::string prefix;
        int index;
    };
    // The match ignores case and takes the first hit: "uml" picks UML.not (2) ahead of uml2.not
    // (3). The empty prefix matches entry 0, and no match gives -1.
    for (const Case& c : std::vector<Case>{
             {"UML.not", 2}, {"uml", 2}, {"uml2", 3}, {"", 0}, {"OMT.not", -1}, {"<", 0}}) {
        EXPECT_EQ(FirstEntryBeginningWith(entries, c.prefix), c.index) << c.prefix;
    }
    // An empty list has no entry to match, even for the empty prefix.
    EXPECT_EQ(FirstEntryBeginningWith({}, ""), -1);
}

class TemplateDialogTest : public test::DocumentTest {};

TEST_F(TemplateDialogTest, AFolderWithoutTemplatesOffersOnlyTheInternalOne) {
    const std::string folder = scratch / "Empty";
    MakeDirectories(folder);
    WriteFile("Empty/readme.txt", "not a template");
    // The default UML.not is not in the folder, so the selection falls back to the one row left.
    CTemplateDialog dialog(folder, "UML.not");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Choose a Template");
    EXPECT_EQ(Rows(*dialog.List()), std::vector<std::string>{"<Internal>"});
    EXPECT_EQ(Selected(*dialog.List()), "<Internal>");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.show();
    Click(dialog.OkButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Even the internal entry comes back joined to the folder as a path.
    EXPECT_EQ(CTemplateDialog::GetChosenTemplate(), folder + "/<Internal>");
}

TEST_F(TemplateDialogTest, TheTemplatesAreListedSortedWithTheDefaultChosen) {
    const std::string folder = settings.NotationFolder;
    for (const char* name : {"UML.not", "Booch.not", "notes.txt"})
        WriteFile(std::string("Notations/") + name, "");
    CTemplateDialog dialog(folder, "UML.not");
    EXPECT_EQ(Rows(*dialog.List()),
              (std::vector<std::string>{"<Internal>", "Booch.not", "UML.not"}));
    EXPECT_EQ(Selected(*dialog.List()), "UML.not");
    // A double-click chooses too.
    dialog.show();
    QListWidget* list = dialog.List();
    // Row 1 is Booch.not; the double-click accepts the dialog without the OK button.
    test::DoubleClickAt(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(CTemplateDialog::GetChosenTemplate(), folder + "/Booch.not");

    CTemplateDialog cancelled(folder, "UML.not");
    cancelled.reject();
    // A rejected dialog clears the stored choice to "".
    EXPECT_EQ(CTemplateDialog::GetChosenTemplate(), "");
}

// Templates whose names differ only in case come in one order, by their
// bytes, whatever order the folder lists them in.
TEST_F(TemplateDialogTest, NamesDifferingOnlyInCaseAreListedInOneOrder) {
    const std::string folder = scratch / "Cased";
    MakeDirectories(folder);
    std::vector<std::string> spellings;
    // Bits 0 to 2 upper-case the first three letters; for example, bits = 5 writes "UmL.not". All
    // eight spellings are written, and std::sort gives byte order, with upper case before lower
    // case.
    for (int bits = 0; bits < 8; ++bits) {
        std::string name = "uml.not";
        for (int i = 0; i < 3; ++i)
            if ((bits & (1 << i)) != 0)
                name[size_t(i)] = static_cast<char>(name[size_t(i)] - 'a' + 'A');
        WriteFile("Cased/" + name, "");
        spellings.push_back(name);
    }
    std::sort(spellings.begin(), spellings.end());
    spellings.insert(spellings.begin(), "<Internal>");
    EXPECT_EQ(TemplateEntries(folder), spellings);
}

class ModelDialogTest : public test::DocumentTest {
  public:
    // headless is declared before prompts, so it is built first and outlives the prompt scope that
    // points at it. Its asked list records every prompt raised during the test.
    ModelDialogTest() : prompts(&headless) { doc = Load(DialogProject()); }
    // Gives nullptr when the id is unknown or its object is not a Master.
    Master* MasterOf(const char* id) { return dynamic_cast<Master*>(doc->IdMap().Lookup(id)); }
    HeadlessPrompts headless;
    ScopedPromptService prompts;
    std::unique_ptr<CCASEDoc> doc;
};

TEST_F(ModelDialogTest, AddMethodOffersTheCandidatesByName) {
    ASSERT_NE(MasterOf("m-shape-000001"), nullptr);
    std::vector<ObjectHandle> candidates = {
        ObjectHandle(MasterOf("m-shape-000001"), &doc->IdMap()),
        ObjectHandle(MasterOf("m-car-00000001"), &doc->IdMap())};
    CAddMethodDialog dialog(candidates, "Draw");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Add method 'Draw' to class?");
    // The rows are sorted by name, so Car comes before Shape, although Shape is passed first.
    // Shape is still the row selected.
    EXPECT_EQ(Rows(*dialog.List()), (std::vector<std::string>{"Car", "Shape"}));
    EXPECT_EQ(Selected(*dialog.List()), "Shape");
    EXPECT_TRUE(dialog.AddButton()->isDefault());
    dialog.show();
    Click(dialog.AddButton());
    EXPECT_EQ(CAddMethodDialog::GetChosenClass().Get(), MasterOf("m-shape-000001"));

    // With no candidates, Add is disabled and Cancel becomes the default; the chosen class comes
    // back as an empty handle.
    CAddMethodDialog empty({}, "Draw");
    EXPECT_FALSE(empty.AddButton()->isEnabled());
    EXPECT_TRUE(empty.CancelButton()->isDefault());
    empty.show();
    Click(empty.CancelButton());
    EXPECT_TRUE(CAddMethodDialog::GetChosenClass().IsEmpty());
}

TEST_F(ModelDialogTest, ModelTypesAreTheSupportedDiagramKinds) {
    CModelTypeDialog dialog(*doc, CModelTypeDialog::kListDiagramTypes, false, nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Choose type of model to create");
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = dialog.Tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0).toStdString(), "New Model Types");
    std::vector<std::string> offered;
    for (int i = 0; i < root->childCount(); ++i)
        offered.push_back(root->child(i)->text(0).toStdString());
    // The use-case diagram type is not flagged supported by the built-in template.
    EXPECT_EQ(offered,
              (std::vector<std::string>{"Default Diagram", "Class Diagram", "Sequence Diagram",
                                        "Collaboration Diagram", "State Diagram",
                                        "Interaction Diagram", "Implementation Diagram"}));
    // The first offered type is current from the start.
    EXPECT_EQ(dialog.Tree()->currentItem(), root->child(0));

    // The root cannot be chosen.
    dialog.show();
    // The root is only a heading; making it current disables OK until a type row is current again.
    dialog.Tree()->setCurrentItem(root);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.Tree()->setCurrentItem(root->child(1));
    Click(dialog.OkButton());
    // Row 1, Class Diagram, answers MkClass; without exploding there is no parent model.
    EXPECT_EQ(CModelTypeDialog::GetNewModelKind(), MkClass);
    EXPECT_TRUE(CModelTypeDialog::GetParentModel().IsEmpty());
}

// Shown, either model type dialog is wide enough for its whole title, which
// a window manager would otherwise cut in the middle.
TEST_F(ModelDialogTest, ModelTypeDialogsShowTheirWholeTitle) {
    // The title is measured in the bold form of the dialog's font, plus 60 pixels of margin. The
    // answerer runs inside each modal run and rejects the dialog so the run returns. The count of
    // 2 proves both the plain and the exploding dialog were measured.
    struct Measure : DialogAnswerer {
        void Answer(QDialog& dialog) override {
            QFont bold = dialog.font();
            bold.setBold(true);
            EXPECT_GT(dialog.width(),
                      QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 60)
                << dialog.windowTitle().toStdString();
            ++answered;
            dialog.reject();
        }
        int answered = 0;
    } measure;
    ScopedDialogAnswerer installed(&measure);
    for (bool explode : {false, true}) {
        CModelTypeDialog dialog(*doc, CModelTypeDialog::kListDiagramTypes, explode, nullptr);
        EXPECT_EQ(RunModal(dialog), QDialog::Rejected);
    }
    EXPECT_EQ(measure.answered, 2);
}

TEST_F(ModelDialogTest, ExplodingIntoTheCurrentModelIsRefused) {
    Model* shapes = doc->FindModelByName("Shapes");
    Model* vehicles = doc->FindModelByName("Vehicles");
    doc->SetCurrentModel(shapes);
    // Flags 0 list no new types; exploding from Shapes makes the child option forced on and fixed.
    CModelTypeDialog dialog(*doc, 0, true, shapes);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Choose model to explode into");
    EXPECT_TRUE(dialog.AsChild()->isChecked());
    EXPECT_FALSE(dialog.AsChild()->isEnabled());
    dialog.show();

    dialog.Tree()->setCurrentItem(dialog.ItemOfModel(shapes));
    Click(dialog.OkButton());
    // Choosing the current model raises this prompt, keeps the dialog open and leaves the
    // existing-model answer empty.
    EXPECT_EQ(headless.asked,
              std::vector<std::string>{"Exploding a model into itself is meaningless!"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(CModelTypeDialog::GetExistingModel().IsEmpty());

    dialog.Tree()->setCurrentItem(dialog.ItemOfModel(vehicles));
    Click(dialog.OkButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(CModelTypeDialog::GetExistingModel().Get(), vehicles);
    EXPECT_EQ(CModelTypeDialog::GetParentModel().Get(), shapes);
    // Picking an existing model answers no new kind, which is -1.
    EXPECT_EQ(CModelTypeDialog::GetNewModelKind(), -1);
}

// A scripted answer stands in for the person at a modal run.
struct ChooseAlignLeft : DialogAnswerer {
    void Answer(QDialog& dialog) override {
        // The reference cast throws std::bad_cast if another dialog type is ever run under this
        // answerer.
        auto& repos = dynamic_cast<CReposDialog&>(dialog);
        Click(repos.Horizontal(HorizontalChoice::AlignLeft));
        repos.accept();
    }
};

TEST(ModelDialogRunTest, AModalRunIsAnsweredByTheInstalledAnswerer) {
    ChooseAlignLeft answerer;
    ScopedDialogAnswerer installed(&answerer);
    CReposDialog dialog;
    EXPECT_EQ(RunModal(dialog), QDialog::Accepted);
    // 0x1 is the Align Left bit across.
    EXPECT_EQ(CReposDialog::GetRepositionWord(), 0x1u);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Each offered model type and each existing model shows its kind's image:
// the same image for the same kind, another for another kind.
TEST_F(ModelDialogTest, ModelTypesAndModelsShowTheirKindsImage) {
    // The application folder is set only while the dialog is built, so its icons load from the
    // source resources then. It is reset at once so that later tests see no folder.
    SetApplicationFolder(QM_SOURCE_DIR "/resources");
    CModelTypeDialog dialog(*doc, CModelTypeDialog::kListDiagramTypes, true, nullptr);
    SetApplicationFolder("");
    // When exploding, a second top-level item lists the document's existing models after the
    // types.
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* types = dialog.Tree()->topLevelItem(0);
    ASSERT_GT(types->childCount(), 2);
    // Icons are compared by their 16x16 rendering, read back as images.
    auto key = [](const QTreeWidgetItem* item) { return item->icon(0).pixmap(16, 16).toImage(); };
    std::map<int, QImage> byKind;
    for (int i = 0; i < types->childCount(); ++i) {
        QTreeWidgetItem* item = types->child(i);
        ASSERT_FALSE(item->icon(0).isNull()) << item->text(0).toStdString();
        // Each type row keeps its model kind in Qt::UserRole.
        byKind[item->data(0, Qt::UserRole).toInt()] = key(item);
    }
    EXPECT_NE(byKind[MkDefault], byKind[MkClass]);
    EXPECT_NE(byKind[MkClass], byKind[MkSequence]);
    QTreeWidgetItem* models = dialog.Tree()->topLevelItem(1);
    ASSERT_GT(models->childCount(), 0);
    // itemBelow walks every row below the first model in tree order, until nullptr after the last
    // one. The models branch is the last top-level item, so the walk stays inside it.
    for (QTreeWidgetItem* item = models->child(0); item != nullptr;
         item = dialog.Tree()->itemBelow(item)) {
        const Model* model = doc->FindModelByName(item->text(0).toStdString());
        ASSERT_NE(model, nullptr) << item->text(0).toStdString();
        // A model whose kind is not among the offered types only needs some icon.
        if (byKind.count(model->kind) != 0)
            EXPECT_EQ(key(item), byKind[model->kind]) << model->name;
        else
            EXPECT_FALSE(item->icon(0).isNull()) << model->name;
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST_F(ModelDialogTest, EveryLabelKeepsItsAccessKey) {
    CAddMethodDialog add({}, "Draw");
    // Each label is expected with its & marker intact, the character that follows it being the
    // access key.
    test::ExpectShown(add, {"&Add", "&Help"});
    CReposDialog repos;
    test::ExpectShown(repos, {"Align &Left", "Align &Center", "Align &Right", "Space &Evenly",
                              "Same &Width", "Align &Top", "Align Ce&nter", "Align &Bottom",
                              "Space E&venly", "Same Heig&ht", "&Help"});
    CModelTypeDialog types(*doc, CModelTypeDialog::kListDiagramTypes, false, nullptr);
    test::ExpectShown(types, {"&As a Child of Currently-Selected Model", "&Help"});
}

} // namespace
} // namespace qm
