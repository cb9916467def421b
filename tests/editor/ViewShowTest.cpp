// Showing a diagram changes nothing the project saves: every diagram of every
// fixture project, opened and painted once in an offscreen view, leaves the
// project's saved text as it was read, and the journal empty.
#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "drawables/Drawable.h"
#include "drawables/Model.h"
#include "drawables/PlaceGroup.h"
#include "editor/EditorHost.h"
#include "editor/TContent.h"

#include "drawables/PlaceGroup.h"
#include "platform/Files.h"
#include "platform/UserSettings.h"
#include "tests/document/DocumentFixture.h"
#include "tests/document/SavedText.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm {
namespace {

using test::DocumentTest;
using test::SavedText;

// The lines of after that differ from before, each with the line it replaced.
std::string ChangedLines(const std::string& before, const std::string& after) {
    std::istringstream a(before);
    std::istringstream b(after);
    std::string left;
    std::string right;
    std::string changed;
    while (true) {
        const bool moreLeft = static_cast<bool>(std::getline(a, left));
        const bool moreRight = static_cast<bool>(std::getline(b, right));
        if (!moreLeft && !moreRight)
            break;
        if (left != right || moreLeft != moreRight)
            changed += "- " + (moreLeft ? left : "") + "\n+ " + (moreRight ? right : "") + "\n";
        if (!moreLeft || !moreRight)
            left.clear(), right.clear();
    }
    return changed;
}

// Each diagram is shown twice: in a view large enough to draw all of it, and
// in a small one where most drawables lie outside the clip and only prepare
// what their drawing leaves for hit tests. Besides the projects as read, each
// is shown with every saved repaint and label rectangle moved off the layout
// this program would give them, as a project saved by an earlier version
// keeps them (but for the labels of place groups, which reading lays out):
// the view shows them and leaves them as they were.
TEST_F(DocumentTest, ShowingEachDiagramChangesNothingSaved) {
    FixedUserSettings settings(SnapToGrid, 8);
    const UserSettings* previous = Install(&settings);
    NullEditorHost host;
    for (const char* name :
         {"document/every_record.pro", "document/every_drawable.pro", "document/every_control.pro",
          "shell/library.pro", "shell/shapes.pro", "scripts/Shapes.pro", "dialogs/find.pro",
          "scripting/KestScript.pro", "fuzz/project/minimal.pro", "fuzz/project/every_record.pro",
          "fuzz/project/every_control.pro"}) {
        for (const bool offLayout : {false, true}) {
            SCOPED_TRACE(std::string(name) + (offLayout ? ", rectangles off the layout" : ""));
            auto doc =
                Load(ReadWholeFile(std::string(QM_FIXTURES "/") + name, 1 << 20).value_or(""));
            ASSERT_NE(doc, nullptr);
            for (size_t i = 0; offLayout && i < doc->ModelCount(); ++i) {
                std::vector<Drawable*> all;
                doc->GetModelAt(i)->CollectAllDrawables(all);
                for (Drawable* drawable : all) {
                    drawable->repaintRect.InflateRect(3, 4);
                    // The reader lays out the label of a place group that is
                    // not a lane, whatever the file holds.
                    const bool laidOutByReader =
                        AsPlaceGroup(drawable) != nullptr && !drawable->IsSwimlane();
                    if (!drawable->labelRect.IsRectEmpty() && !laidOutByReader)
                        drawable->labelRect.OffsetRect(1, 2);
                }
            }
            const std::string opened = SavedText(*doc);
            for (size_t i = 0; i < doc->ModelCount(); ++i) {
                Model* model = doc->GetModelAt(i);
                doc->SetCurrentModel(model);
                for (const QSize size : {QSize(3000, 2400), QSize(200, 150)}) {
                    SCOPED_TRACE(model->name + " in " + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()));
                    auto view = std::make_unique<TContent>(*doc, host);
                    view->resize(size);
                    view->show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
                    view->viewport()->repaint();
                    QApplication::processEvents();
                    EXPECT_EQ(ChangedLines(opened, SavedText(*doc)), "");
                }
            }
            EXPECT_TRUE(doc->GetJournal().Records().empty());
            EXPECT_FALSE(doc->IsModified());
        }
    }
    Install(previous);
}

} // namespace
} // namespace qm
