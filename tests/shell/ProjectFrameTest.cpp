// The project window as the user meets it: the real frame started on a
// scratch copy of the shapes project, its explorer, view and sheets.
#include "dialogs/model/DialogServices.h"
#include "dialogs/sheets/GeneralPage.h"
#include "dialogs/sheets/ObjSheet.h"
#include "document/CCASEDoc.h"
#include "document/Profile.h"
#include "document/UndoJournal.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/ToolModel.h"
#include "editor/TContent.h"
#include "editor/ViewClipboard.h"
#include "model/ChangeJournal.h"
#include "model/CommandIds.h"
#include "platform/DesktopClipboard.h"
#include "shell/Environment.h"
#include "shell/FrameEditorHost.h"
#include "shell/frames/CChildFrame.h"
#include "shell/frames/CMainFrame.h"
#include "shell/panes/Explorer.h"
#include "shell/panes/Lister.h"
#include "shell/panes/PaneCommands.h"
#include "shell/panes/SidePane.h"
#include "tests/shell/CommandChecks.h"
#include "tests/shell/WindowedAppFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

class ProjectFrameTest : public ProjectWindowTest {
  protected:
    CChildFrame& Frame() { return *frame->ActiveChild(); }
    TExplorer& Explorer() { return *dynamic_cast<TExplorer*>(Frame().GetExplorerPane()); }
    QPlainTextEdit* TextView() { return Frame().View()->findChild<QPlainTextEdit*>("TextView"); }
    // Chooses the explorer's second diagram type; the property sheet shows it.
    void ExpectChoosingADiagramTypeShowsIt(CObjSheet& sheet) {
        QTreeWidgetItem* type = Explorer().Folder(EfDiagrams)->child(1);
        Explorer().setCurrentItem(type);
        EXPECT_FALSE(sheet.isHidden());
        EXPECT_EQ(sheet.Kind(), 2);
        auto* shown = dynamic_cast<DiagramType*>(sheet.Target());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->name, type->text(0).toStdString());
    }
    // The item of a file of the explorer's generated "Other" folder.
    QTreeWidgetItem* FileItem(const std::string& path) {
        QTreeWidgetItem* folder = Explorer().Folder(EfOtherGenerated);
        for (int i = 0; i < folder->childCount(); ++i)
            if (folder->child(i)->text(0).toStdString() == path)
                return folder->child(i);
        ADD_FAILURE() << path;
        return nullptr;
    }
    Model* ModelNamed(const std::string& name) {
        for (size_t i = 0; i < Document().ModelCount(); ++i)
            if (Document().GetModelAt(i)->name == name)
                return Document().GetModelAt(i);
        return nullptr;
    }
};

TEST_F(ProjectFrameTest, ChoosingAFileOrADiagramTypeItemShowsItsTextOrProperties) {
    TExplorer& explorer = Explorer();
    const std::string notes = scratch / "notes.txt";
    ASSERT_TRUE(WriteFileReplacing(notes, "first line\nsecond line\n"));
    const std::string missing = scratch / "missing.txt";
    explorer.AddFileItem(EfOtherGenerated, notes);
    explorer.AddFileItem(EfOtherGenerated, missing);
    ASSERT_NE(TextView(), nullptr);

    // The file's text, read only, in place of the model.
    explorer.setCurrentItem(FileItem(notes));
    EXPECT_EQ(Document().CurrentModel(), nullptr);
    EXPECT_FALSE(TextView()->isHidden());
    EXPECT_TRUE(TextView()->isReadOnly());
    EXPECT_EQ(TextView()->toPlainText().toStdString(), "first line\nsecond line\n");
    // A file that cannot be read says so in the view.
    explorer.setCurrentItem(FileItem(missing));
    EXPECT_EQ(TextView()->toPlainText().toStdString(), "Can't access file '" + missing + "'.");
    // A model hides the text again.
    Model* classes = ModelNamed("Classes");
    ASSERT_NE(classes, nullptr);
    explorer.setCurrentItem(explorer.FindToolItem(classes));
    EXPECT_EQ(Document().CurrentModel(), classes);
    EXPECT_TRUE(TextView()->isHidden());

    // With the property sheet open, a diagram type item moves it to that
    // diagram type's properties; the view shows no model.
    explorer.ShowSelectionProperties(true);
    CObjSheet& sheet = ObjectSheetOf(*frame);
    ASSERT_FALSE(sheet.isHidden());
    EXPECT_EQ(sheet.Target(), classes);
    ExpectChoosingADiagramTypeShowsIt(sheet);
    EXPECT_EQ(Document().CurrentModel(), nullptr);
    sheet.hide();
}

TEST_F(ProjectFrameTest, ExplorerCutAndCopyPutTheModelsPictureOnTheClipboard) {
    app->Env()->Settings().Options &= ~uint32_t(ConfirmModelDelete);
    TExplorer& explorer = Explorer();
    Model* classes = ModelNamed("Classes");
    ASSERT_NE(classes, nullptr);
    ASSERT_FALSE(classes->Drawables().empty());
    explorer.setCurrentItem(explorer.FindToolItem(classes));
    ASSERT_EQ(Document().CurrentModel(), classes);
    // Nothing selected in the diagram: the picture is still the whole model.
    Frame().View()->DeselectAll();

    for (const int command : {int(cmd::EditCopy), int(cmd::EditShallowCopy), int(cmd::EditCut)}) {
        QGuiApplication::clipboard()->clear();
        if (command == cmd::EditCut)
            explorer.setCurrentItem(explorer.FindToolItem(classes));
        ASSERT_TRUE(explorer.OnCommand(command));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr) << command;
        EXPECT_TRUE(data->hasFormat(kSvgMime)) << command;
        EXPECT_FALSE(data->data(kSvgMime).isEmpty()) << command;
        const QImage image = qvariant_cast<QImage>(data->imageData());
        EXPECT_FALSE(image.isNull()) << command;
        EXPECT_GT(image.width(), 10) << command;
        // This program's Paste still finds the masters clipboard file.
        EXPECT_TRUE(data->hasFormat(kMastersClipboardMime)) << command;
    }
    // The cut took the model away.
    EXPECT_EQ(ModelNamed("Classes"), nullptr);
}

TEST_F(ProjectFrameTest, SelectAllAndPanToSelectedTakeTheListerAndTheTextView) {
    Model* model = Document().CurrentModel();
    ASSERT_NE(model, nullptr);
    TExtra& side = *Frame().Extra();
    side.SelectTab(TabLister);
    TLister& lister = *side.Lister();
    ASSERT_GT(lister.topLevelItemCount(), 1);

    // One master chosen in the lister: Pan to Selected selects its place.
    int row = 0;
    while (row < lister.topLevelItemCount() &&
           model->FindPlaceOfMaster(lister.MasterAt(row)) == nullptr)
        ++row;
    ASSERT_LT(row, lister.topLevelItemCount());
    Drawable* place = model->FindPlaceOfMaster(lister.MasterAt(row));
    Frame().View()->DeselectAll();
    lister.clearSelection();
    lister.topLevelItem(row)->setSelected(true);
    ASSERT_EQ(lister.GetSelectedCount(), 1);
    EXPECT_TRUE(frame->RouteUpdate(cmd::PanToSelected).enabled);
    EXPECT_TRUE(frame->RouteCommand(cmd::PanToSelected));
    ASSERT_EQ(model->Selection().size(), 1u);
    EXPECT_EQ(model->Selection().front(), place);
    // Two chosen, and nothing selected in the drawing: nothing to pan to.
    Frame().View()->DeselectAll();
    lister.topLevelItem(row == 0 ? 1 : 0)->setSelected(true);
    EXPECT_FALSE(frame->RouteUpdate(cmd::PanToSelected).enabled);

    // A file shown in the view (no model): Select All takes its text...
    const std::string notes = scratch / "notes.txt";
    ASSERT_TRUE(WriteFileReplacing(notes, "alpha\nbeta\n"));
    Explorer().AddFileItem(EfOtherGenerated, notes);
    Explorer().setCurrentItem(FileItem(notes));
    ASSERT_EQ(Document().CurrentModel(), nullptr);
    EXPECT_TRUE(frame->RouteUpdate(cmd::EditSelectAll).enabled);
    EXPECT_TRUE(frame->RouteCommand(cmd::EditSelectAll));
    EXPECT_EQ(TextView()->textCursor().selectedText().size(), QString("alpha\nbeta\n").size());

    // ...while with the side pane active on the lister's tab, the lister
    // takes it, with or without a model.
    frame->show();
    frame->activateWindow();
    lister.setFocus();
    QApplication::processEvents();
    ASSERT_EQ(Frame().ActivePane(), Frame().GetExtraPane());
    lister.clearSelection();
    EXPECT_TRUE(frame->RouteUpdate(cmd::EditSelectAll).enabled);
    EXPECT_TRUE(frame->RouteCommand(cmd::EditSelectAll));
    EXPECT_EQ(lister.GetSelectedCount(), lister.topLevelItemCount());
    frame->hide();
}

std::vector<std::string> ComboItems(const QComboBox& combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo.count(); ++i)
        items.push_back(combo.itemText(i).toStdString());
    return items;
}

TEST_F(ProjectFrameTest, ClearComboHistoriesEmptiesAnOpenSheetsListsForGood) {
    Profile& settings = app->Env()->Settings();
    settings.Histories[HL_NAME] = {"OldName", "Older"};
    TExplorer& explorer = Explorer();
    Model* classes = ModelNamed("Classes");
    ASSERT_NE(classes, nullptr);
    explorer.setCurrentItem(explorer.FindToolItem(classes));
    explorer.ShowSelectionProperties(true);
    CObjSheet& sheet = ObjectSheetOf(*frame);
    ASSERT_EQ(sheet.Target(), classes);
    QComboBox& name = *sheet.General().name;
    ASSERT_EQ(ComboItems(name), (std::vector<std::string>{"OldName", "Older"}));

    ASSERT_TRUE(Frame().OnCommand(cmd::ClearComboHistories));
    EXPECT_TRUE(settings.Histories[HL_NAME].empty());
    // The open sheet shows the empty list, keeping the name being edited...
    EXPECT_TRUE(ComboItems(name).empty());
    EXPECT_EQ(name.currentText().toStdString(), "Classes");
    // ...and its apply brings none of the old entries back.
    sheet.CloseSheet(true);
    for (const auto& history : settings.Histories)
        for (const std::string& entry : history)
            EXPECT_TRUE(entry != "OldName" && entry != "Older") << entry;
}

// The page set-up dialog in inches: reads the margins it offers, then sets
// new ones (when given) and accepts, or cancels.
class PageSetupAnswer : public DialogAnswerer {
  public:
    static constexpr const char* kSides[] = {"leftMargin", "topMargin", "rightMargin",
                                             "bottomMargin"};
    void Answer(QDialog& dialog) override {
        ASSERT_NE(qobject_cast<QPageSetupDialog*>(&dialog), nullptr);
        auto* units = dialog.findChild<QComboBox*>("unitCombo");
        ASSERT_NE(units, nullptr);
        for (int i = 0; i < units->count(); ++i)
            if (units->itemText(i).contains("Inch")) {
                // As the user picks it (the dialog follows the activation).
                units->setCurrentIndex(i);
                emit units->activated(i);
            }
        offered.clear();
        for (const char* side : kSides) {
            auto* box = dialog.findChild<QDoubleSpinBox*>(side);
            ASSERT_NE(box, nullptr) << side;
            offered.push_back(box->value());
        }
        if (chosen.empty()) {
            dialog.reject();
            return;
        }
        for (size_t i = 0; i < chosen.size(); ++i)
            dialog.findChild<QDoubleSpinBox*>(kSides[i])->setValue(chosen[i]);
        // The dialog hands its choice to the printer when its own modal run
        // ends accepted, as when the user presses OK.
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        dialog.exec();
    }
    std::vector<double> offered;
    std::vector<double> chosen;
};

TEST_F(ProjectFrameTest, PrintSetupKeepsTheMarginsBetweenRunsAndOffersThemAgain) {
    PageSetupAnswer answer;
    ScopedDialogAnswerer answering{&answer};
    EXPECT_EQ(frame->PageMargins(), nullptr);
    answer.chosen = {0.3, 0.4, 0.5, 0.6};
    ASSERT_TRUE(frame->RouteCommand(cmd::FilePrintSetup));
    ASSERT_NE(frame->PageMargins(), nullptr);
    EXPECT_EQ(*frame->PageMargins(), (std::array<int32_t, 4>{300, 400, 500, 600}));
    // The next set-up offers them; a cancel keeps them.
    answer.chosen.clear();
    ASSERT_TRUE(frame->RouteCommand(cmd::FilePrintSetup));
    ASSERT_EQ(answer.offered.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(answer.offered[i], 0.3 + 0.1 * double(i), 0.005) << i;
    EXPECT_EQ(*frame->PageMargins(), (std::array<int32_t, 4>{300, 400, 500, 600}));
    // The settings written at exit give the next run the same margins.
    app->Env()->Settings().ExchangeWithRegistry(true);
    Profile next;
    next.SetDefaults();
    ASSERT_TRUE(next.PageSetup.Margins.has_value());
    EXPECT_EQ(*next.PageSetup.Margins, (std::array<int32_t, 4>{300, 400, 500, 600}));
}

// The window layout a project file holds is what its window shows (the
// explorer's width and height, the lister's six column widths and its sort
// column), and what the window saves again, the frame's normal size even
// while it is maximised. Maximising a project window is no setting of the
// user's: the settings' word is left as it was.
TEST_F(ProjectFrameTest, TheProjectsWindowLayoutSurvivesOpenAndSave) {
    const auto genProfile = [](const std::string& text) {
        const size_t at = text.find("(genProfile");
        return at == std::string::npos ? std::string()
                                       : text.substr(at, text.find("(codeFiles") - at);
    };
    const std::string before = genProfile(ReadWholeFile(project, 1 << 20).value_or(""));
    ASSERT_NE(before.find("640 480 200 220 51 52 83 54 85 66 2 3)"), std::string::npos) << before;
    CChildFrame& child = Frame();
    child.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(child.MainSplitter()->sizes()[0], 200);
    EXPECT_EQ(child.SubSplitter()->sizes()[0], 220);
    TLister* lister = child.Extra()->Lister();
    ASSERT_NE(lister, nullptr);
    const int widths[] = {51, 52, 83, 54, 85, 66};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lister->columnWidth(i), widths[i]) << i;
    EXPECT_EQ(lister->SortColumn(), 2);

    const FrameLayout layout = child.CurrentLayout();
    EXPECT_EQ(layout.explorerWidth, 200);
    EXPECT_EQ(layout.explorerHeight, 220);
    EXPECT_EQ(layout.listerWidths, (std::array<int32_t, 6>{51, 52, 83, 54, 85, 66}));
    EXPECT_EQ(layout.listerSortColumn, 2);
    const QSize normal = child.size();
    const uint32_t settingWord = app->Env()->Settings().Settings;
    child.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(child.isMaximized());
    EXPECT_EQ(child.CurrentLayout().frameWidth, normal.width());
    EXPECT_EQ(child.CurrentLayout().frameHeight, normal.height());
    // The panes are stored at their share of that normal size: saved while
    // maximised, the project reopens as it shows when made normal again.
    EXPECT_NEAR(child.CurrentLayout().explorerWidth, 200, 4);
    EXPECT_NEAR(child.CurrentLayout().explorerHeight, 220, 4);
    child.showNormal();
    QApplication::processEvents();

    // A save from the window writes the layout the window shows; the
    // column widths follow the panes' new sizes, the sort column stays the
    // one the file held.
    const FrameLayout shown = child.CurrentLayout();
    EXPECT_EQ(shown.listerSortColumn, 2);
    Document().SetModifiedFlag(true);
    ASSERT_TRUE(Document().OnSaveDocument(project));
    const std::string saved = genProfile(ReadWholeFile(project, 1 << 20).value_or(""));
    std::string expected = std::to_string(normal.width()) + " " + std::to_string(normal.height()) +
                           " " + std::to_string(shown.explorerWidth) + " " +
                           std::to_string(shown.explorerHeight);
    for (int32_t width : shown.listerWidths)
        expected += " " + std::to_string(width);
    expected += " " + std::to_string(shown.listerSortColumn) + " ";
    EXPECT_NE(saved.find(expected), std::string::npos) << saved << "\n" << expected;
    child.showMaximized();
    QApplication::processEvents();
    frame->CloseFrame();
    EXPECT_EQ(app->Env()->Settings().Settings, settingWord);
}

// Reads the text a dialog shows at first in one named field, then cancels
// the dialog.
template <typename Field> class FirstTextLook : public DialogAnswerer {
  public:
    explicit FirstTextLook(const char* fieldName) : fieldName_(fieldName) {}
    void Answer(QDialog& dialog) override {
        if (auto* field = dialog.findChild<Field*>(fieldName_))
            text = FieldText(*field);
        dialog.reject();
    }
    std::string text;

  private:
    static std::string FieldText(const QComboBox& box) { return box.currentText().toStdString(); }
    static std::string FieldText(const QLineEdit& edit) { return edit.text().toStdString(); }
    const char* fieldName_;
};

// The unit the page set-up dialog starts in.
TEST_F(ProjectFrameTest, PageSetupShowsThePaperAndTheMarginsInInches) {
    FirstTextLook<QComboBox> look("unitCombo");
    ScopedDialogAnswerer answering{&look};
    ASSERT_EQ(frame->PageMargins(), nullptr);
    ASSERT_TRUE(frame->RouteCommand(cmd::FilePrintSetup));
    EXPECT_NE(look.text.find("Inch"), std::string::npos) << look.text;
}

// What File/Open offers at first in its name field.
TEST_F(ProjectFrameTest, FileOpenStartsWithTheProjectPattern) {
    FirstTextLook<QLineEdit> look("fileNameEdit");
    ScopedDialogAnswerer answering{&look};
    ASSERT_TRUE(frame->RouteCommand(cmd::FileOpen));
    EXPECT_EQ(look.text, "*.pro");
}

// Escape on the object sheet is Cancel: what was typed is dropped, and a
// later OK on the same object applies nothing.
TEST_F(ProjectFrameTest, EscapeOnThePropertySheetThenOkAppliesNothing) {
    TExplorer& explorer = Explorer();
    Model* classes = ModelNamed("Classes");
    ASSERT_NE(classes, nullptr);
    explorer.setCurrentItem(explorer.FindToolItem(classes));
    explorer.ShowSelectionProperties(true);
    CObjSheet& sheet = ObjectSheetOf(*frame);
    ASSERT_EQ(sheet.Target(), classes);
    sheet.General().name->setEditText("Abandoned");
    QTest::keyClick(sheet.General().name, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isHidden());

    explorer.ShowSelectionProperties(true);
    ASSERT_FALSE(sheet.isHidden());
    EXPECT_EQ(sheet.General().name->currentText().toStdString(), "Classes");
    sheet.General().okButton->click();
    EXPECT_EQ(classes->name, "Classes");
}

// Enter presses the default button: OK on the General page too.
TEST_F(ProjectFrameTest, EnterOnTheGeneralPagePressesOk) {
    TExplorer& explorer = Explorer();
    Model* classes = ModelNamed("Classes");
    explorer.setCurrentItem(explorer.FindToolItem(classes));
    explorer.ShowSelectionProperties(true);
    CObjSheet& sheet = ObjectSheetOf(*frame);
    ASSERT_EQ(sheet.Target(), classes);
    sheet.General().name->setEditText("Renamed");
    QTest::keyClick(sheet.General().name, Qt::Key_Return);
    EXPECT_TRUE(sheet.isHidden());
    EXPECT_EQ(classes->name, "Renamed");
}

// A single click on a diagram type shows its properties, opening the sheet
// when it is hidden.
TEST_F(ProjectFrameTest, ChoosingADiagramTypeOpensTheHiddenSheet) {
    CObjSheet& sheet = ObjectSheetOf(*frame);
    sheet.hide();
    ExpectChoosingADiagramTypeShowsIt(sheet);
    sheet.hide();
}

// The edit-mode buttons follow the model shown: a tool model in design
// editing checks Tool Design Edit, a diagram Model Edit.
TEST_F(ProjectFrameTest, TheEditModeButtonsFollowTheModelShown) {
    ToolModel* tool = Document().Template()->GetTool(10);
    ASSERT_NE(tool, nullptr);
    Explorer().setCurrentItem(Explorer().FindToolItem(tool));
    ASSERT_EQ(Document().CurrentModel(), tool);
    EXPECT_TRUE(frame->RouteUpdate(cmd::ToolDesignEdit).checked);
    EXPECT_FALSE(frame->RouteUpdate(cmd::ModelEdit).checked);
    Explorer().setCurrentItem(Explorer().FindToolItem(ModelNamed("Classes")));
    EXPECT_TRUE(frame->RouteUpdate(cmd::ModelEdit).checked);
    EXPECT_FALSE(frame->RouteUpdate(cmd::ToolDesignEdit).checked);
}

// The window's title names the file the project was saved as.
TEST_F(ProjectFrameTest, TheTitleNamesTheFileAfterSaveAs) {
    const std::string saved = scratch / "renamed.pro";
    ASSERT_TRUE(Document().OnSaveDocument(saved));
    Document().SetPathName(saved);
    EXPECT_TRUE(Frame().windowTitle().startsWith("renamed.pro"))
        << Frame().windowTitle().toStdString();
}

// A prompt in the status bar gives way to "Ready" again.
TEST_F(ProjectFrameTest, TheStatusBarReturnsToReady) {
    frame->SetStatusText("");
    QLabel* pane = nullptr;
    for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
        if (label->text() == "Ready")
            pane = label;
    ASSERT_NE(pane, nullptr);
    Frame().Host().SetStatusText("A comment");
    EXPECT_EQ(pane->text().toStdString(), "A comment");
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
    Frame().Host().SetStatusText("");
    EXPECT_EQ(pane->text().toStdString(), "Ready");
    // Off every item of the explorer.
    Frame().Host().SetStatusText("A comment");
    QMouseEvent move(QEvent::MouseMove, QPointF(5, Explorer().viewport()->height() - 2),
                     QPointF(Explorer().viewport()->mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Explorer().viewport(), &move);
    EXPECT_EQ(pane->text().toStdString(), "Ready");
}

// Move Up gives one order in the tree, in the file and after reopening, and
// the moved diagram stays selected and shown.
TEST_F(ProjectFrameTest, MoveUpKeepsOneOrderInTheTreeTheFileAndAfterReopening) {
    TExplorer& explorer = Explorer();
    Model* later = Document().NewModel(12, nullptr);
    later->name = "Later";
    Document().Events().Publish();
    auto topNames = [](TExplorer& tree) {
        std::vector<std::string> names;
        QTreeWidgetItem* models = tree.Folder(EfModels);
        for (int i = 0; i < models->childCount(); ++i)
            names.push_back(models->child(i)->text(0).toStdString());
        return names;
    };
    ASSERT_EQ(topNames(explorer), (std::vector<std::string>{"Classes", "Later"}));
    explorer.setCurrentItem(explorer.FindToolItem(later));
    ASSERT_EQ(Document().CurrentModel(), later);
    ASSERT_TRUE(frame->RouteCommand(cmd::ModelMoveUp));
    EXPECT_EQ(topNames(explorer), (std::vector<std::string>{"Later", "Classes"}));
    EXPECT_EQ(explorer.GetSelectedModel(), later);
    EXPECT_EQ(Document().CurrentModel(), later);

    const std::string saved = scratch / "ordered.pro";
    ASSERT_TRUE(Document().OnSaveDocument(saved));
    Document().SetModifiedFlag(false);
    app->Env()->Documents().CloseDocument(&Document());
    ASSERT_NE(app->Env()->OpenDocumentFile(saved), nullptr);
    EXPECT_EQ(topNames(Explorer()), (std::vector<std::string>{"Later", "Classes"}));
}

// Moving a diagram among its siblings is one step of the undo history:
// undo puts the tree and the saved order back as they were, redo moves it
// again, and the moved diagram stays selected throughout. The diagram that
// moves has a child diagram, so other models lie between siblings in the
// project's list.
TEST_F(ProjectFrameTest, UndoAndRedoOfMoveUpAndDownRestoreTheOrder) {
    TExplorer& explorer = Explorer();
    Model* classes = ModelNamed("Classes");
    ASSERT_NE(classes, nullptr);
    Model* later = Document().NewModel(12, nullptr);
    later->name = "Later";
    Document().Events().Publish();
    auto tree = [&] {
        std::string text;
        QTreeWidgetItem* models = explorer.Folder(EfModels);
        for (int i = 0; i < models->childCount(); ++i)
            text += (i ? " " : "") + models->child(i)->text(0).toStdString() + "/" +
                    std::to_string(models->child(i)->childCount());
        return text;
    };
    ASSERT_EQ(tree(), "Classes/1 Later/0");
    struct Case {
        const char* moved;
        int command;
        const char* after;
    } cases[] = {
        {"Classes", cmd::ModelMoveDown, "Later/0 Classes/1"},
        {"Later", cmd::ModelMoveUp, "Later/0 Classes/1"},
    };
    for (const Case& c : cases) {
        Model* moved = ModelNamed(c.moved);
        explorer.setCurrentItem(explorer.FindToolItem(moved));
        const std::string before = SavedTextBaseline(Document());
        const std::string treeBefore = tree();
        ASSERT_TRUE(frame->RouteCommand(c.command)) << c.moved;
        ASSERT_EQ(tree(), c.after) << c.moved;
        const std::string movedText = SavedTextBaseline(Document());
        ASSERT_TRUE(frame->RouteCommand(cmd::EditUndo));
        EXPECT_EQ(tree(), treeBefore) << c.moved;
        EXPECT_EQ(Document().StoreText(), before) << c.moved;
        EXPECT_EQ(explorer.GetSelectedModel(), moved) << c.moved;
        ASSERT_TRUE(frame->RouteCommand(cmd::EditRedo));
        EXPECT_EQ(tree(), c.after) << c.moved;
        EXPECT_EQ(Document().StoreText(), movedText) << c.moved;
        EXPECT_EQ(explorer.GetSelectedModel(), moved) << c.moved;
        ASSERT_TRUE(frame->RouteCommand(cmd::EditUndo));
    }
}

// After New Model is undone the tree highlights the model the view shows.
TEST_F(ProjectFrameTest, UndoOfNewModelLeavesTheShownModelHighlighted) {
    TExplorer& explorer = Explorer();
    Model* classes = ModelNamed("Classes");
    explorer.setCurrentItem(explorer.FindToolItem(classes));
    Model* made = Document().NewModel(12, nullptr);
    made->name = "Made";
    Document().Events().Publish();
    explorer.setCurrentItem(explorer.FindToolItem(made));
    ASSERT_EQ(Document().CurrentModel(), made);
    {
        JournalChange change(Document().GetJournal(), ChangeKind::NewModel);
        change.Record("New Model", made, nullptr);
    }
    ASSERT_TRUE(frame->RouteCommand(cmd::EditUndo));
    EXPECT_EQ(ModelNamed("Made"), nullptr);
    Model* shown = Document().CurrentModel();
    EXPECT_EQ(explorer.GetSelectedModel(), shown);
}

} // namespace
} // namespace qm::test
