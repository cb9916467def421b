// The project explorer on the shapes fixture: its folders, the models in
// their hierarchy following the document (scripts, undo), delete with its
// question and undo, moving models, the context menu.
#include "shell/panes/Explorer.h"

#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "kernel/Init.h"
#include "platform/UserSettings.h"
#include "scripting/ScriptRunners.h"
#include "scripting/VxBuiltins.h"
#include "tests/shell/PaneFixture.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Collects the first-column text of the direct children only, in tree order. It does not descend,
// so a leaf gives an empty vector.
std::vector<std::string> ChildTexts(const QTreeWidgetItem* item) {
    std::vector<std::string> texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.push_back(item->child(i)->text(0).toStdString());
    return texts;
}

// The models under an item as "name(children...)", depth first.
std::string Tree(const QTreeWidgetItem* item) {
    // Siblings are joined by single spaces, because the separator is added only for i > 0. A
    // child's subtree is wrapped in parentheses only when it has children. For example, Classes
    // holding Shape, followed by Later, reads "Classes(Shape) Later". An item with no children
    // gives "", which the delete test relies on.
    std::string text;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        text += (i ? " " : "") + child->text(0).toStdString();
        if (child->childCount() > 0)
            text += "(" + Tree(child) + ")";
    }
    return text;
}

// Each test starts from an explorer over the fixture's window. It fills the folders first, then
// the model items with true, the same sequence the empty-project test repeats by hand.
class ExplorerTest : public PaneTest {
  protected:
    ExplorerTest() {
        explorer = std::make_unique<TExplorer>(*window);
        explorer->FillProjectTree();
        explorer->FillModelItems(true);
    }
    // Renders the whole Models folder through Tree, so a hierarchy check is a single string
    // comparison.
    std::string Models() const { return Tree(explorer->Folder(EfModels)); }
    // Making a model's tool item current is how tests select. The selection test shows this also
    // makes that model the document's current model.
    void Select(const std::string& name) {
        explorer->setCurrentItem(explorer->FindToolItem(ModelNamed(name)));
    }

    // Owned by the fixture and destroyed with it, after each test body ends.
    std::unique_ptr<TExplorer> explorer;
};

TEST_F(ExplorerTest, FoldersAndModelsInTheirOrder) {
    QTreeWidgetItem* root = explorer->Root();
    EXPECT_EQ(root->text(0).toStdString(), "Project");
    const std::vector<std::string> top = ChildTexts(root);
    // Exactly five top-level folders. The one at index 1 is checked only through its children
    // below.
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0], "Models");
    EXPECT_EQ(top[2], "Generated");
    EXPECT_EQ(top[3], "Reversed");
    EXPECT_EQ(top[4], "Scripts");
    EXPECT_EQ(ChildTexts(root->child(1)),
              (std::vector<std::string>{"Diagrams", "Links", "Places"}));
    EXPECT_EQ(ChildTexts(root->child(2)), (std::vector<std::string>{"Code", "Documents", "Other"}));
    EXPECT_EQ(ChildTexts(root->child(4)),
              (std::vector<std::string>{"CodeGen", "DocGen", "Other", "Import", "Export", "RevEng",
                                        "Task"}));
    // Every model kind leads to "Models"; any other kind to the root.
    for (int kind : {0, 11, 14, 17})
        EXPECT_EQ(explorer->FolderItemOfKind(kind), explorer->Folder(EfModels)) << kind;
    EXPECT_EQ(explorer->FolderItemOfKind(1), root);
    // The submodel sits below its parent model; the generated files are
    // listed sorted, the template's diagram types and tools filled.
    EXPECT_EQ(Models(), "Classes(Shape)");
    EXPECT_EQ(ChildTexts(explorer->Folder(EfCode)),
              (std::vector<std::string>{"gen/Circle.java", "gen/Shape.java"}));
    // The template supplies eight diagram types. Places only needs to be non-empty.
    EXPECT_EQ(explorer->Folder(EfDiagrams)->childCount(), 8);
    EXPECT_GT(explorer->Folder(EfPlaces)->childCount(), 0);
}

TEST_F(ExplorerTest, ProjectWithoutModelsGetsItsDefaultModelOnTheFirstFill) {
    auto empty = NewDoc();
    // Cutting the fixture text just before the first "(customModel" leaves a project that declares
    // no models, as the assertion on the next line confirms.
    empty->LoadText(FixtureText().substr(0, FixtureText().find("(customModel")));
    ASSERT_EQ(empty->ModelCount(), 0u);
    FakeProjectWindow emptyWindow(*empty);
    TExplorer tree(emptyWindow);
    tree.FillProjectTree();
    // On a project without models, the fill returns 1 after adding a default model named Untitled
    // of kind 0. That model is then the only item under Models.
    EXPECT_EQ(tree.FillModelItems(true), 1u);
    EXPECT_EQ(empty->GetModelAt(0)->name, "Untitled");
    EXPECT_EQ(empty->GetModelAt(0)->kind, 0);
    EXPECT_EQ(Tree(tree.Folder(EfModels)), "Untitled");
}

TEST_F(ExplorerTest, ModelMadeByAScriptAppearsUnderItsParent) {
    // The builtins are installed and the kernel initialised before the task script runs.
    // RunTaskScript then receives the explorer so the new model can reach the tree.
    InstallVxBuiltins();
    kest::initkernel();
    // The script defines KestTask, which makes a class model named Detail whose parent is the
    // model found by the name Shape.
    const std::string script = WriteFile(
        "make.vxs", "(def KestTask (lam () (VxMakeModel (VxProject) (name \"Detail\") (type class)"
                    " (parentModel (VxFind 'model \"Shape\")))))\n");
    ASSERT_TRUE(RunTaskScript(script, *doc, explorer.get()));
    EXPECT_EQ(Models(), "Classes(Shape(Detail))");
    // A rename reaches the item, and a model the script removes goes.
    ModelNamed("Detail")->name = "Details";
    // A rename alone does not touch the tree. The item text changes only after the change is noted
    // and the events are published.
    doc->Events().NoteChanged(nullptr, nullptr, {});
    doc->Events().Publish();
    EXPECT_EQ(Models(), "Classes(Shape(Details))");
}

TEST_F(ExplorerTest, DeleteAsksRemovesAndUndoBringsTheModelsBack) {
    settings.Options |= ConfirmModelDelete;
    Select("Classes");
    // With confirmation on and No scripted, the question names the model. Neither the tree nor the
    // journal changes.
    prompts.Script(PromptAnswer::No);
    explorer->OnCommand(cmd::EditDelete);
    EXPECT_EQ(prompts.asked.back(), "Are you sure you want to delete model 'Classes'?");
    EXPECT_EQ(Models(), "Classes(Shape)");
    EXPECT_TRUE(Journal().Records().empty());

    prompts.Script(PromptAnswer::Yes);
    explorer->OnCommand(cmd::EditDelete);
    // Deleting Classes also takes its submodel Shape, leaving zero models and a single "Delete
    // Model" record.
    EXPECT_EQ(doc->ModelCount(), 0u);
    EXPECT_EQ(Models(), "");
    ASSERT_EQ(Journal().Records().size(), 1u);
    EXPECT_EQ(Journal().Records()[0].description, "Delete Model");

    // Replaying that one record restores both models, with Classes back at index 0 and Shape under
    // it.
    ASSERT_TRUE(Journal().Replay(1, false));
    EXPECT_EQ(Models(), "Classes(Shape)");
    EXPECT_EQ(doc->GetModelAt(0)->name, "Classes");
    // The items name the models undo re-created.
    EXPECT_EQ(explorer->ModelOfItem(explorer->FindToolItem(ModelNamed("Shape"))),
              ModelNamed("Shape"));
}

// The Delete key keeps the command's rule: a built-in tool stays, asked
// nothing; a diagram goes as the command takes it.
TEST_F(ExplorerTest, TheDeleteKeyKeepsTheCommandsRule) {
    settings.Options |= ConfirmModelDelete;
    QTreeWidgetItem* links = explorer->Folder(EfLinks);
    ASSERT_GT(links->childCount(), 0);
    QTreeWidgetItem* tool = links->child(0);
    const std::string name = tool->text(0).toStdString();
    explorer->setCurrentItem(tool);
    CommandState state;
    // The command is handled, but it is reported as disabled for a built-in link tool.
    ASSERT_TRUE(explorer->OnUpdateCommand(cmd::EditDelete, state));
    ASSERT_FALSE(state.enabled);
    const size_t asked = prompts.asked.size();
    prompts.Script(PromptAnswer::Yes);
    QTest::keyClick(explorer.get(), Qt::Key_Delete);
    // The key asks nothing even though Yes is scripted, and the tool stays first in Links.
    EXPECT_EQ(prompts.asked.size(), asked);
    ASSERT_GT(links->childCount(), 0);
    EXPECT_EQ(links->child(0)->text(0).toStdString(), name);
    EXPECT_TRUE(Journal().Records().empty());

    Select("Classes");
    // Confirmation is still on and no new answer is scripted here, so this deletion goes through
    // on the Yes set above.
    QTest::keyClick(explorer.get(), Qt::Key_Delete);
    EXPECT_EQ(doc->ModelCount(), 0u);
    ASSERT_EQ(Journal().Records().size(), 1u);
}

TEST_F(ExplorerTest, DeleteWithoutConfirmationAsksNothingAndShowsTheParent) {
    // Clears only the confirmation bit and leaves the other options as they were.
    settings.Options &= ~uint32_t(ConfirmModelDelete);
    Select("Shape");
    explorer->OnCommand(cmd::PopupDelete);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(Models(), "Classes");
    // After the submodel goes, the last model shown is its parent.
    ASSERT_FALSE(window->shown.empty());
    EXPECT_EQ(window->shown.back(), ModelNamed("Classes"));
}

TEST_F(ExplorerTest, MovingModelsAmongTheirSiblings) {
    // A top-level model of kind 12 is added after Classes. It appears in the tree only once the
    // events are published.
    Model* later = doc->NewModel(12, nullptr);
    later->name = "Later";
    doc->Events().Publish();
    ASSERT_EQ(Models(), "Classes(Shape) Later");

    // The first model cannot move up: a beep, and nothing recorded.
    explorer->MoveModelUpDown(ModelNamed("Classes"), true, false);
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(Models(), "Classes(Shape) Later");
    EXPECT_TRUE(Journal().Records().empty());

    // Moving Classes down swaps it with Later. The document's model order follows the tree, and
    // one "Move Model Down" record is kept.
    explorer->MoveModelUpDown(ModelNamed("Classes"), false, false);
    EXPECT_EQ(Models(), "Later Classes(Shape)");
    EXPECT_LT(doc->GetModelIndex(later), doc->GetModelIndex(ModelNamed("Classes")));
    ASSERT_EQ(Journal().Records().size(), 1u);
    EXPECT_EQ(Journal().Records()[0].description, "Move Model Down");

    ASSERT_TRUE(Journal().Replay(1, false));
    EXPECT_EQ(Models(), "Classes(Shape) Later");
}

TEST_F(ExplorerTest, ContextMenuLabelsAndTheirStates) {
    // Builds a fresh menu on every call, because the enabled states depend on the current item and
    // current model. Each menu is deleted after reading. A label that is missing fails the check
    // and returns false.
    auto enabled = [&](const std::string& label) {
        QMenu* menu = explorer->BuildContextMenu();
        bool on = false;
        bool found = false;
        for (QAction* action : menu->actions())
            if (action->text().toStdString() == label) {
                on = action->isEnabled();
                found = true;
            }
        delete menu;
        EXPECT_TRUE(found) << label;
        return on;
    };
    // A folder: only the commands that need no model.
    explorer->setCurrentItem(explorer->Folder(EfModels));
    EXPECT_TRUE(enabled("New Model..."));
    EXPECT_TRUE(enabled("Properties..."));
    EXPECT_FALSE(enabled("Delete"));
    EXPECT_FALSE(enabled("Cut"));
    for (const char* label : {"Explode...", "Submodel", "Break Explode Link", "Call..."})
        EXPECT_FALSE(enabled(label)) << label;
    Select("Classes");
    for (const char* label : {"Cut", "Copy", "Shallow Copy", "Delete"})
        EXPECT_TRUE(enabled(label)) << label;
    // Implode needs a current model with a parent.
    doc->SetCurrentModel(ModelNamed("Shape"));
    EXPECT_TRUE(enabled("Implode"));
    doc->SetCurrentModel(ModelNamed("Classes"));
    EXPECT_FALSE(enabled("Implode"));
}

TEST_F(ExplorerTest, SelectingShowsTheModelAndARefusalSelectsTheCurrentOneAgain) {
    Select("Shape");
    EXPECT_EQ(doc->CurrentModel(), ModelNamed("Shape"));
    // While the window refuses, selecting Classes reverts the selection to the current model,
    // Shape.
    window->refuse = true;
    Select("Classes");
    EXPECT_EQ(explorer->GetSelectedModel(), ModelNamed("Shape"));
    // A file item opens its file.
    window->refuse = false;
    // Child 0 of Code is gen/Circle.java because the folder is sorted. Opening it records that
    // path.
    explorer->OpenItem(explorer->Folder(EfCode)->child(0));
    EXPECT_EQ(window->opened, (std::vector<std::string>{"gen/Circle.java"}));
}

TEST_F(ExplorerTest, ScriptBuiltinsFillTheFileFolders) {
    // The folder is emptied first, so only the two added paths remain, in sorted order even though
    // b was added before a.
    explorer->DeleteFolderChildren(EfDocuments);
    explorer->AddFileItem(EfDocuments, "doc/b.html");
    explorer->AddFileItem(EfDocuments, "doc/a.html");
    EXPECT_EQ(ChildTexts(explorer->Folder(EfDocuments)),
              (std::vector<std::string>{"doc/a.html", "doc/b.html"}));
    // The document keeps what the project file stores.
    EXPECT_EQ(doc->Folders().docFiles.size(), 2u);
    // Opens the first document in the folder's sorted order, which is a.html.
    explorer->OpenFirstGeneratedDocument();
    EXPECT_EQ(window->opened.back(), "doc/a.html");
}

TEST_F(ExplorerTest, AFileFolderStaysSortedAndListsEachPathOnce) {
    // Each row: the paths added one by one to an emptied folder, then the
    // folder's items as they must read.
    const struct {
        std::vector<std::string> added;
        std::vector<std::string> shown;
    } rows[] = {
        {{"c.h", "a.h", "b.h", "a.h", "c.h"}, {"a.h", "b.h", "c.h"}},
        {{"b/x.h", "B/x.h", "a/x.h", "b/x.h"}, {"B/x.h", "a/x.h", "b/x.h"}},
        {{"z.h", "y.h", "x.h", "w.h", "z.h", "w.h"}, {"w.h", "x.h", "y.h", "z.h"}},
        {{"same.h", "same.h", "same.h"}, {"same.h"}},
    };
    for (const auto& row : rows) {
        // Emptying the folder before each row also clears the document's stored list, since
        // revFiles then matches the shown count.
        explorer->DeleteFolderChildren(EfReversed);
        for (const std::string& path : row.added)
            explorer->AddFileItem(EfReversed, path);
        EXPECT_EQ(ChildTexts(explorer->Folder(EfReversed)), row.shown);
        EXPECT_EQ(doc->Folders().revFiles.size(), row.shown.size());
    }
    // A path the project file listed is not added a second time either.
    ASSERT_GT(explorer->Folder(EfCode)->childCount(), 0);
    const std::vector<std::string> before = ChildTexts(explorer->Folder(EfCode));
    // Re-adding a path that came from the project file leaves the Code folder unchanged.
    explorer->AddFileItem(EfCode, before.front());
    EXPECT_EQ(ChildTexts(explorer->Folder(EfCode)), before);
}

} // namespace
} // namespace qm::test
