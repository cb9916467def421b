// A «create» message of a sequence diagram and the object it makes: every
// drag that moves the message or the object's head keeps the arrow on the
// head, at the message's height, and undoes and redoes in one step; a saved
// project reopens with the same drawing.
#include "drawables/CustomModel.h"
#include "drawables/ScenarioPlace.h"
#include "tests/drawables/CreatedObject.h"
#include "tests/editor/OpFixture.h"

#include <functional>

namespace qm {
namespace {

using test::OperationTest;
using test::PointsAtCreatedHead;

class OpCreatedObjectTest : public OperationTest {
  protected:
    // The sequence diagram afresh with a life line "Server" right of the
    // fixture's "User" and a level «create» message from User to it at
    // height 150, its head standing there: (300, 125, 400, 175).
    void MakeScene() {
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel("Sequence");
        context.snapOn = false;
        auto* sequence = dynamic_cast<SequenceModel*>(model);
        ASSERT_NE(sequence, nullptr);
        user = Find<ScenarioPlace>("s-user-000001");
        ASSERT_NE(user, nullptr);
        server = dynamic_cast<ScenarioPlace*>(
            sequence->CreatePlaceOfTool(doc.get(), 10, "Server", "", CRect(300, 0, 400, 50)));
        ASSERT_NE(server, nullptr);
        message = sequence->CreateLink(doc.get(), 3, "", user, server);
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(message->SetVertices({CPoint(54, 150), CPoint(346, 150)}));
        message->options |= LoMessageEnds;
        message->stereotype = "create";
        CRect area;
        EXPECT_EQ(sequence->StandCreatedObject(*message, area), 125);
        ASSERT_EQ(server->bounds, CRect(300, 125, 400, 175));
        ASSERT_TRUE(PointsAtCreatedHead(*message));
        model->DeselectAll(nullptr, false);
        journal().Reset();
    }

    void Select(Drawable* drawable) {
        model->DeselectAll(nullptr, false);
        model->Select(drawable, true, nullptr, false);
        host.SetCurrentTool(24);
    }

    ScenarioPlace* user = nullptr;
    ScenarioPlace* server = nullptr;
    Link* message = nullptr;
};

TEST_F(OpCreatedObjectTest, EveryDragKeepsTheArrowOnTheCreatedHeadAndUndoesInOneStep) {
    struct Route {
        const char* name;
        std::function<void()> act;
        // The height of the message and of the head's middle afterwards.
        int32_t height;
        std::vector<std::string> records;
    };
    const std::vector<Route> routes = {
        {"the message dragged down",
         [this] {
             Select(message);
             Drag(DM_DRAG_LINK, message, -1, HpBody,
                  {CPoint(150, 150), CPoint(150, 160), CPoint(150, 230)});
         },
         230,
         {"Drag Link Edge", "Drag Drawables"}},
        {"the message dragged up",
         [this] {
             Select(message);
             Drag(DM_DRAG_LINK, message, -1, HpBody,
                  {CPoint(150, 150), CPoint(150, 140), CPoint(150, 100)});
         },
         100,
         {"Drag Link Edge", "Drag Drawables"}},
        {"the source end's knob dragged down",
         [this] {
             Select(message);
             Drag(DM_DRAG_KNOB, message, 0, HpKnob,
                  {CPoint(54, 150), CPoint(54, 170), CPoint(50, 260)});
         },
         260,
         {"Drag Knob", "Drag Drawables"}},
        {"the target end's knob dragged down onto the life line",
         [this] {
             Select(message);
             Drag(DM_DRAG_KNOB, message, 1, HpKnob,
                  {CPoint(300, 150), CPoint(320, 170), CPoint(350, 240)});
         },
         240,
         {"Drag Knob", "Drag Drawables"}},
        {"the head dragged down",
         [this] {
             Select(server);
             Drag(DM_DRAG_DRAWABLES, server, -1, HpBody,
                  {CPoint(350, 150), CPoint(360, 150), CPoint(350, 250)});
         },
         250,
         {"Drag Drawables"}},
        {"the head dragged up",
         [this] {
             Select(server);
             Drag(DM_DRAG_DRAWABLES, server, -1, HpBody,
                  {CPoint(350, 150), CPoint(360, 150), CPoint(350, 90)});
         },
         90,
         {"Drag Drawables"}},
        {"the source dragged past the head: the arrow comes from the right",
         [this] {
             Select(user);
             Drag(DM_DRAG_DRAWABLES, user, -1, HpBody,
                  {CPoint(50, 25), CPoint(60, 25), CPoint(650, 25)});
             EXPECT_GT(message->Vertices().front().x, server->bounds.right);
         },
         150,
         {"Drag Drawables"}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        MakeScene();
        const std::string before = Saved();
        route.act();
        EXPECT_TRUE(PointsAtCreatedHead(*message));
        EXPECT_EQ(message->Vertices().back().y, route.height);
        EXPECT_EQ(Descriptions(), route.records);
        const std::string after = Saved();
        EXPECT_TRUE(
            UndoRedoUndo(before, after,
                         {.afterUndo = [this] { EXPECT_TRUE(PointsAtCreatedHead(*message)); },
                          .afterRedo = [this] { EXPECT_TRUE(PointsAtCreatedHead(*message)); }}));
    }
}

// The head may go only as far as the source's life line takes the message
// it follows: dragged far down, it stops with the message 8 above the end of
// the source's life line.
TEST_F(OpCreatedObjectTest, TheHeadStopsWhereTheSourceLifeLineEnds) {
    MakeScene();
    user->lifeLinePoint.y = 300;
    user->UpdateRepaintRect();
    Select(server);
    Drag(DM_DRAG_DRAWABLES, server, -1, HpBody,
         {CPoint(350, 150), CPoint(360, 150), CPoint(350, 790)});
    EXPECT_TRUE(PointsAtCreatedHead(*message));
    EXPECT_EQ(message->Vertices().front().y, user->lifeLinePoint.y - 8);
}

// Saved and opened again, the project shows the message on the head as it
// was drawn.
TEST_F(OpCreatedObjectTest, AReopenedProjectKeepsTheArrowOnTheHead) {
    MakeScene();
    const std::string text = Saved();
    const std::vector<CPoint> path = message->Vertices();
    const std::string id = message->Id().Text();
    doc = Load(text);
    context.document = doc.get();
    UseModel("Sequence");
    auto* reopened = Find<Link>(id.c_str());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(PointsAtCreatedHead(*reopened));
    EXPECT_EQ(reopened->Vertices(), path);
    EXPECT_TRUE(test::SameText(Saved(), text));
}

} // namespace
} // namespace qm
