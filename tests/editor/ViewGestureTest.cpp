// Drawing as a user draws, through the real view: every link tool from every
// kind of node to every kind of node, whatever was clicked, moved or opened
// before, each link one undoable step.
#include "document/UndoJournal.h"
#include "drawables/CustomModel.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/ScenarioPlace.h"
#include "editor/TContent.h"
#include "tests/editor/ViewFixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

class LinkDrawingTest : public test::ViewTest {
  protected:
    LinkDrawingTest() {
        // The shape, with the junction on its side, moves into sight beside
        // the circle, and the circle gets a junction of its own.
        classes->DeselectAll(nullptr, false);
        classes->Select(shape, true, nullptr, false);
        classes->MoveDrawables(nullptr, 300, 300, false);
        classes->DeselectAll(nullptr, false);
        shapePort = dynamic_cast<Junction*>(doc->IdMap().Lookup("j-shape-00001"));
        circlePort = circle->AddJunction(&doc->IdMap(), 400, 230, 400);
        view->viewport()->update();
    }

    // A point inside drawable where the link tool finds it.
    CPoint Inside(const Drawable& drawable) const {
        const CRect& b = drawable.bounds;
        return drawable.IsJunction() ? b.CenterPoint()
                                     : CPoint(b.left + b.Width() * 3 / 4, b.bottom - 6);
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& drawable : classes->Drawables())
            ids.push_back(drawable->Id().Text());
        return ids;
    }
    // Undoes every step recorded since position.
    void UndoTo(int32_t position) {
        UndoJournal& journal = doc->GetJournal();
        while (journal.Position() > position && journal.CanUndo())
            journal.Replay(1, false);
    }
    static bool OnBorder(const CPoint& p, const Drawable& node) {
        CRect inner = node.bounds;
        inner.DeflateRect(3, 3);
        CRect outer = node.bounds;
        outer.InflateRect(3, 3);
        return outer.PtInRect(p) && !inner.PtInRect(p);
    }

    Junction* shapePort = nullptr;
    Junction* circlePort = nullptr;
};

// What the user did just before drawing the link.
enum class Before { Nothing, ClickTarget, MoveTarget, OpenTarget, ClickSource, ClickEmpty };
const char* NameOf(Before before) {
    switch (before) {
    case Before::Nothing:
        return "nothing";
    case Before::ClickTarget:
        return "target clicked";
    case Before::MoveTarget:
        return "target moved";
    case Before::OpenTarget:
        return "target's sheet opened";
    case Before::ClickSource:
        return "source clicked";
    case Before::ClickEmpty:
        return "empty page clicked";
    }
    return "";
}

// Every link tool, between a class and a junction either way, after each of
// the clicks a user makes before picking a tool: the link ends on the node
// released on, at its border, and one undo takes exactly it away.
TEST_F(LinkDrawingTest, EveryLinkToolJoinsEveryKindOfNodeWhateverWasClickedBefore) {
    ASSERT_NE(shapePort, nullptr);
    ASSERT_NE(circlePort, nullptr);
    const struct {
        const char* name;
        Drawable* source;
        Drawable* target;
    } pairs[] = {
        {"class to class", circle, shape},
        {"class to junction", circle, shapePort},
        {"junction to class", shapePort, circle},
        {"junction to junction", circlePort, shapePort},
    };
    const Before befores[] = {Before::Nothing,    Before::ClickTarget, Before::MoveTarget,
                              Before::OpenTarget, Before::ClickSource, Before::ClickEmpty};
    UndoJournal& journal = doc->GetJournal();
    for (int tool = 0; tool < 10; ++tool) {
        for (const auto& pair : pairs) {
            for (Before before : befores) {
                SCOPED_TRACE(std::string("tool ") + std::to_string(tool) + ", " + pair.name + ", " +
                             NameOf(before));
                const int32_t start = journal.Position();
                host.SetCurrentTool(TkPointer);
                switch (before) {
                case Before::Nothing:
                    break;
                case Before::ClickTarget:
                    Click(Inside(*pair.target));
                    break;
                case Before::MoveTarget: {
                    const QPoint from = At(Inside(*pair.target));
                    Drag(from, from + QPoint(0, 16));
                    break;
                }
                case Before::OpenTarget:
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                                       At(Inside(*pair.target)));
                    break;
                case Before::ClickSource:
                    Click(Inside(*pair.source));
                    break;
                case Before::ClickEmpty:
                    Click(CPoint(700, 500));
                    break;
                }
                const std::vector<std::string> ids = Ids();
                const int32_t drawn = journal.Position();
                host.SetCurrentTool(tool);
                Drag(At(Inside(*pair.source)), At(Inside(*pair.target)));
                EXPECT_EQ(view->Mode(), DM_NONE);
                ASSERT_EQ(classes->Drawables().size(), ids.size() + 1);
                auto* link = dynamic_cast<Link*>(classes->Drawables().back().get());
                ASSERT_NE(link, nullptr);
                EXPECT_EQ(link->GetSource(), pair.source);
                EXPECT_EQ(link->GetTarget(), pair.target);
                // An end on a class meets its border, wherever inside the
                // class the button went down or up.
                if (pair.source->IsPlace()) {
                    EXPECT_TRUE(OnBorder(link->Vertices().front(), *pair.source));
                }
                if (pair.target->IsPlace()) {
                    EXPECT_TRUE(OnBorder(link->Vertices().back(), *pair.target));
                }
                EXPECT_EQ(host.CurrentTool(), TkPointer);
                EXPECT_EQ(journal.Position(), drawn + 1);
                journal.Replay(1, false);
                EXPECT_EQ(Ids(), ids);
                UndoTo(start);
            }
        }
    }
}

// A message of a sequence diagram, drawn as the tools' status text says:
// from the sender's life line, released on the receiver's life line or on
// its head (the object a «create» message makes stands there), with each
// link tool the sequence diagram offers, whatever was clicked before. It
// runs level from the press to the receiver's life line, and one undo
// takes exactly it away.
TEST_F(LinkDrawingTest, AMessageGoesFromALifeLineToTheReceiversLifeLineOrHead) {
    Model* sequence = doc->NewModel(MkSequence, nullptr, "Scenario");
    ASSERT_NE(sequence, nullptr);
    ASSERT_TRUE(view->ShowModel(sequence));
    auto* diagram = dynamic_cast<CustomModel*>(sequence);
    ASSERT_NE(diagram, nullptr);
    auto lifeline = [&](const char* name, int left) {
        return dynamic_cast<ScenarioPlace*>(
            diagram->CreatePlaceOfTool(doc.get(), 11, name, "", CRect(left, 40, left + 80, 90)));
    };
    ScenarioPlace* sender = lifeline("sender", 80);
    ScenarioPlace* receiver = lifeline("receiver", 360);
    ASSERT_NE(sender, nullptr);
    ASSERT_NE(receiver, nullptr);
    // A level on the life lines clear of the call box each new object has.
    const int32_t y = 240;
    ASSERT_GT(sender->lifeLinePoint.y, y);
    ASSERT_GT(receiver->lifeLinePoint.y, y);
    const CPoint press(sender->lifeLinePoint.x, y);
    const struct {
        const char* name;
        CPoint at;
    } releases[] = {
        {"on the receiver's life line", CPoint(receiver->lifeLinePoint.x, y)},
        {"on the receiver's head", receiver->bounds.CenterPoint()},
    };
    const struct {
        const char* name;
        CPoint at;
    } befores[] = {{"nothing", CPoint(-1, -1)},
                   {"the receiver's head clicked", receiver->bounds.CenterPoint()},
                   {"the sender's head clicked", sender->bounds.CenterPoint()}};
    UndoJournal& journal = doc->GetJournal();
    for (int tool : {4, 5, 6}) {
        for (const auto& release : releases) {
            for (const auto& before : befores) {
                SCOPED_TRACE(std::string("tool ") + std::to_string(tool) + ", " + release.name +
                             ", " + before.name);
                host.SetCurrentTool(TkPointer);
                if (before.at.x >= 0)
                    Click(before.at);
                const size_t count = sequence->Drawables().size();
                const int32_t drawn = journal.Position();
                host.SetCurrentTool(tool);
                Drag(At(press), At(release.at));
                EXPECT_EQ(view->Mode(), DM_NONE);
                ASSERT_EQ(sequence->Drawables().size(), count + 1);
                Link* link = nullptr;
                for (const auto& drawable : sequence->Drawables())
                    if (drawable->IsLink())
                        link = static_cast<Link*>(drawable.get());
                ASSERT_NE(link, nullptr);
                EXPECT_EQ(link->GetSource(), sender);
                EXPECT_EQ(link->GetTarget(), receiver);
                ASSERT_EQ(link->VertexCount(), 2);
                EXPECT_EQ(link->Vertices().front().y, y);
                EXPECT_EQ(link->Vertices().back().y, y);
                EXPECT_LE(std::abs(link->Vertices().back().x - receiver->lifeLinePoint.x), 4);
                EXPECT_EQ(journal.Position(), drawn + 1);
                journal.Replay(1, false);
                EXPECT_EQ(sequence->Drawables().size(), count);
                EXPECT_EQ(journal.Position(), drawn);
            }
        }
    }
}

} // namespace
} // namespace qm
