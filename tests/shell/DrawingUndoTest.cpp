// Undo after each kind of link a user draws in the project
// window: to a class, from a class's member list, and one left with a free
// end that still follows the mouse. Each Ctrl+Z takes away that link alone.
#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "editor/TContent.h"
#include "model/CommandIds.h"
#include "shell/frames/CChildFrame.h"
#include "tests/shell/WindowedAppFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

class DrawingUndoTest : public test::ProjectWindowTest {
  protected:
    DrawingUndoTest() {
        frame->show();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        model = Document().CurrentModel();
    }
    ~DrawingUndoTest() override { frame->hide(); }

    TContent& View() { return *frame->ActiveChild()->View(); }
    QPoint At(CPoint p) {
        const CPoint scroll = View().ScrollPosition();
        return QPoint(static_cast<int>(p.x * model->zoom) - scroll.x,
                      static_cast<int>(p.y * model->zoom) - scroll.y);
    }
    // A link drawn with the association tool by a press at from, a few
    // moves and a release at to.
    void DrawLink(CPoint from, CPoint to) {
        frame->ActiveChild()->SetCurrentTool(3);
        QWidget* port = View().viewport();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, At(from));
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = At(from) + (At(to) - At(from)) * i / 4;
            QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, At(to));
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& drawable : model->Drawables())
            ids.push_back(drawable->Id().Text());
        return ids;
    }
    void Undo() { EXPECT_TRUE(frame->RouteCommand(cmd::EditUndo)); }

    Model* model = nullptr;
};

// A link to a class, one from a class's member list and one whose end was
// left on the empty page: after each, Ctrl+Z takes that one away and leaves
// the links drawn before it; the one with the free end was never recorded.
TEST_F(DrawingUndoTest, EachUndoTakesAwayTheLinkDrawnLast) {
    ASSERT_NE(model, nullptr);
    const std::vector<std::string> before = Ids();
    const size_t records = Document().GetJournal().Records().size();
    DrawLink(CPoint(60, 50), CPoint(350, 210));
    ASSERT_EQ(model->Drawables().size(), before.size() + 1);
    const std::vector<std::string> one = Ids();
    // From the circle's member list, below its name, to the shape.
    DrawLink(CPoint(350, 250), CPoint(60, 50));
    ASSERT_EQ(model->Drawables().size(), before.size() + 2);
    const std::vector<std::string> two = Ids();
    // From the shape to the empty page: the link follows the mouse.
    DrawLink(CPoint(60, 50), CPoint(700, 500));
    EXPECT_EQ(View().Mode(), DM_CREATE_POINTS);
    EXPECT_EQ(model->Drawables().size(), before.size() + 3);

    Undo();
    EXPECT_EQ(View().Mode(), DM_NONE);
    EXPECT_EQ(Ids(), two);
    EXPECT_EQ(Document().GetJournal().Records().size(), records + 2);
    Undo();
    EXPECT_EQ(Ids(), one);
    Undo();
    EXPECT_EQ(Ids(), before);
}

} // namespace
} // namespace qm
