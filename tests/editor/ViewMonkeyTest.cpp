// A seeded monkey through the diagram view: random presses, moves with the
// button held or not, releases, double clicks and keys (arrows, Delete,
// Escape, Ctrl+Z, Ctrl+Y) sent as real events to an offscreen view over the
// fixture that holds every drawable kind, with the current tool changed at
// random, the view's commands (group as place or primitive, ungroup, copy,
// cut, paste, zoom, select all) run as the frame routes them, and labels
// edited by a click on a selected drawable's label. After each event that
// leaves the view quiet, the journal's record check undoes and redoes the
// records written since the last one and compares the project's text.
// Afterwards the project saves, reads back and saves again to the same text,
// and undoing every recorded step gives back the text it started from.
// The same monkey runs over a sequence diagram with the tools a sequence
// diagram offers (scenario places, messages, call boxes on the life lines).
// QM_VIEW_MONKEY_EVENTS and QM_VIEW_MONKEY_SEED lengthen and vary the run by
// hand. The monkeys hold the project to the text it had at each position of
// the journal as well (a change that reached it unrecorded, or an undo that
// gave back another text than the one that position had, fails at the next
// quiet step); QM_MONKEY_POSITIONS=0 leaves that to the journal's plain
// check. QM_MONKEY_TRACE=N prints every event from event N on.
#include "editor/TContent.h"

#include "document/DocumentIntegrity.h"
#include "drawables/NotationTool.h"
#include "drawables/Primitives.h"
#include "drawables/ProjectIntegrity.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/Tag.h"
#include "drawables/TemplateFile.h"
#include "drawables/ToolModel.h"
#include "editor/TEdit.h"
#include "editor/operations/OperationSupport.h"
#include "model/CommandIds.h"
#include "tests/editor/OpFixture.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <random>

namespace qm {
namespace {

// The frame as far as the view asks it: the call menu and the add-method
// offer answered at random, property sheets and frame commands counted.
struct MonkeyHost : NullEditorHost {
    explicit MonkeyHost(std::mt19937& random) : random(random) {}
    int PopupMenu(const std::vector<std::string>& items, CPoint) override {
        ++menus;
        return int(random() % uint32_t(items.size() + 1)) - 1;
    }
    ObjectHandle OfferToAddMethod(CCASEDoc&, const std::vector<ObjectHandle>& candidates,
                                  const std::string&) override {
        const size_t pick = random() % (candidates.size() + 1);
        return pick < candidates.size() ? candidates[pick] : ObjectHandle();
    }
    void ShowProperties(CCASEDoc&, const ObjectHandle&, int, const ObjectHandle&, bool) override {
        ++sheets;
    }
    bool RouteCommand(int, CommandTarget&) override {
        ++commands;
        return false;
    }

    std::mt19937& random;
    int menus = 0;
    int sheets = 0;
    int commands = 0;
};

// The palette of a class diagram as the monkey picks from it: the pointer
// (three times as likely), the link and place tools of the template, the
// primitives, the tag, message, lane and junction tools, icon instances.
const std::vector<int> kClassDiagramTools = {24, 24, 24,  0,   1,   2,   3,   10, 11, 12,
                                             13, 25, 26,  27,  28,  29,  30,  31, 32, 46,
                                             47, 48, 400, 401, 405, 500, 503, 523};
// The palette of a sequence diagram: the pointer (which also drags and
// stretches call boxes), the scenario places (class and object), the
// message links (control flow, data flow, message), the primitives and
// the tag, and an icon instance. Junction and lane tools are offered too:
// the view refuses them on scenario places.
const std::vector<int> kSequenceDiagramTools = {24, 24, 24, 4,  4,  5,  5,  6,  6,   10, 11,
                                                25, 26, 27, 28, 29, 31, 46, 47, 401, 500};

class ViewMonkeyTest : public test::OperationTest {
  protected:
    ViewMonkeyTest() : ViewMonkeyTest("every_drawable.pro", "Everything", kClassDiagramTools) {}
    ViewMonkeyTest(const char* fixture, const char* diagram, const std::vector<int>& palette)
        : random(uint32_t(test::EnvironmentCount("QM_VIEW_MONKEY_SEED", 20261210))),
          monkeyHost(random),
          scopedKeeping(&keeping),
          tools(palette) {
        doc = Load(
            ReadWholeFile(std::string(QM_FIXTURES "/document/") + fixture, 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel(diagram);
        monkeyHost.SetCurrentTool(TkPointer);
        view = OpenView(*doc);
    }
    ~ViewMonkeyTest() override { view.reset(); }

    // A view of the project, shown and active. Undo and Redo reach the
    // journal of the project the monkey works on as the frame's menu
    // shortcuts do.
    std::unique_ptr<TContent> OpenView(CCASEDoc& project) {
        auto shown = std::make_unique<TContent>(project, monkeyHost);
        shown->resize(700, 500);
        shown->show();
        shown->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown.get()));
        for (const bool redo : {false, true}) {
            auto* shortcut = new QShortcut(
                QKeySequence(redo ? Qt::CTRL | Qt::Key_Y : Qt::CTRL | Qt::Key_Z), shown.get());
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(shortcut, &QShortcut::activated, [this, redo] {
                ++replays;
                doc->GetJournal().Replay(1, redo);
            });
        }
        return shown;
    }

    int Pick(int n) { return static_cast<int>(random() % uint32_t(n)); }

    // The client point where model point p shows.
    QPoint ClientOf(CPoint p) const {
        const CPoint scroll = view->ScrollPosition();
        const double zoom = view->CurrentModel()->zoom;
        return QPoint(static_cast<int>(p.x * zoom) - scroll.x,
                      static_cast<int>(p.y * zoom) - scroll.y);
    }
    // Half the time anywhere over the viewport (a little past its edges, to
    // scroll), else on or beside a corner, an edge's middle or the centre of
    // a drawable, where the knobs, borders and labels are.
    QPoint RandomPoint() {
        const QSize size = view->viewport()->size();
        if (Pick(2) == 0)
            return QPoint(Pick(size.width() + 40) - 20, Pick(size.height() + 40) - 20);
        std::vector<Drawable*> all;
        view->CurrentModel()->CollectAllDrawables(all);
        if (all.empty())
            return QPoint(Pick(size.width()), Pick(size.height()));
        const Drawable* drawable = all[size_t(Pick(int(all.size())))];
        const CRect b = drawable->bounds;
        // A scenario place's life line half the time, where messages
        // start and end and call boxes sit.
        if (const auto* scenario = dynamic_cast<const ScenarioPlace*>(drawable);
            scenario != nullptr && Pick(2) == 0) {
            CRect line;
            scenario->GetLifeLineBounds(line);
            return ClientOf(CPoint((line.left + line.right) / 2 + Pick(5) - 2,
                                   line.top + Pick(std::max(1, int(line.Height())))));
        }
        const int xs[] = {b.left, (b.left + b.right) / 2, b.right};
        const int ys[] = {b.top, (b.top + b.bottom) / 2, b.bottom};
        const CPoint at(xs[Pick(3)] + Pick(7) - 3, ys[Pick(3)] + Pick(7) - 3);
        return ClientOf(at);
    }
    Qt::KeyboardModifiers RandomModifiers() {
        const int which = Pick(8);
        return which == 0 ? Qt::ShiftModifier : which == 1 ? Qt::ControlModifier : Qt::NoModifier;
    }
    void MoveTo(QPoint p, Qt::KeyboardModifiers modifiers) {
        QWidget* port = view->viewport();
        QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton,
                         held ? Qt::LeftButton : Qt::NoButton, modifiers);
        QApplication::sendEvent(port, &move);
        last = p;
    }

    // One random event, as a hand at the mouse and the keyboard gives it;
    // note names it for the trace.
    void Event() {
        note.clear();
        QWidget* port = view->viewport();
        // An open label editor takes typing; a press elsewhere ends it.
        if (view->IsEditingLabel() && !held && Pick(3) != 0) {
            static const char* const typed[] = {"x", "Ab", "  ", "1%"};
            const int what = Pick(6);
            if (what < 3)
                QTest::keyClicks(view->LabelEditor(), typed[Pick(4)]);
            else if (what == 3)
                QTest::keyClick(view->LabelEditor(), Qt::Key_Backspace);
            else
                QTest::keyClick(view->LabelEditor(), what == 4 ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        const int action = Pick(20);
        const Qt::KeyboardModifiers modifiers = RandomModifiers();
        if (action < 2 && !held && view->Mode() == DM_NONE) {
            // Another tool from the diagram's palette.
            monkeyHost.SetCurrentTool(tools[size_t(Pick(int(tools.size())))]);
            note = "tool " + std::to_string(monkeyHost.CurrentTool());
        } else if (action < 6) {
            if (held) {
                QTest::mouseRelease(port, Qt::LeftButton, modifiers, last);
                held = false;
                note = "release";
            } else {
                last = RandomPoint();
                QTest::mousePress(port, Qt::LeftButton, modifiers, last);
                held = true;
                note = "press";
            }
        } else if (action < 12) {
            // A hand moves in small steps while it drags.
            const QPoint to =
                held && Pick(2) == 0 ? last + QPoint(Pick(41) - 20, Pick(41) - 20) : RandomPoint();
            MoveTo(to, modifiers);
            note = "move";
        } else if (action < 14 && held) {
            QTest::mouseRelease(port, Qt::LeftButton, modifiers, last);
            held = false;
            note = "release";
        } else if (action == 14 && !held) {
            last = RandomPoint();
            QTest::mouseDClick(port, Qt::LeftButton, modifiers, last);
            note = "dclick";
        } else if (action == 15 && !held && view->Mode() == DM_NONE) {
            Command();
            note = "command";
        } else if (action == 16 && !held && view->Mode() == DM_NONE && Pick(2) == 0) {
            ClickALabel();
            note = "label";
        } else {
            static const Qt::Key keys[] = {Qt::Key_Left,   Qt::Key_Right,  Qt::Key_Up, Qt::Key_Down,
                                           Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Z,  Qt::Key_Y};
            const Qt::Key key = keys[Pick(int(std::size(keys)))];
            const bool command = key == Qt::Key_Z || key == Qt::Key_Y;
            QTest::keyClick(view.get(), key, command ? Qt::ControlModifier : modifiers);
            note = "key " + std::to_string(int(key));
        }
        // Now and then the window paints what changed.
        if (Pick(8) == 0)
            QApplication::processEvents();
    }

    // A command of the Edit, View or Arrange menu, as the frame routes it to
    // the view (the view's rules refuse what does not apply).
    void Command() {
        static const int commands[] = {cmd::GroupAsPlace, cmd::GroupAsPlace,  cmd::GroupAsPrimitive,
                                       cmd::Ungroup,      cmd::EditCopy,      cmd::EditCut,
                                       cmd::EditPaste,    cmd::EditPaste,     cmd::ZoomIn,
                                       cmd::ZoomOut,      cmd::NormalSize,    cmd::EditSelectAll,
                                       cmd::BringToFront, cmd::FlipHorizontal};
        view->OnCommand(commands[Pick(int(std::size(commands)))]);
    }
    // A click on a drawable that selects it, and a second on its label,
    // which opens the label editor where the drawable has a label.
    void ClickALabel() {
        std::vector<Drawable*> all;
        view->CurrentModel()->CollectAllDrawables(all);
        if (all.empty())
            return;
        Drawable* drawable = all[size_t(Pick(int(all.size())))];
        const CRect label =
            drawable->labelRect.IsRectEmpty() ? drawable->bounds : drawable->labelRect;
        last = ClientOf(label.CenterPoint());
        QWidget* port = view->viewport();
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, last);
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, last);
    }
    // Runs the journal's check of the records written since the last quiet
    // moment; a failure is reported once, with the event it followed.
    void CheckRecords(long event) {
        if (traceFrom >= 0 && event >= traceFrom)
            std::printf(
                "event %ld: %s, held %d, mode %d, editing %d, position %d of %zu, at %d %d\n",
                event, note.c_str(), int(held), int(view->Mode()), int(view->IsEditingLabel()),
                journal().Position(), journal().Records().size(), last.x(), last.y());
        if (held || view->Mode() != DM_NONE || view->IsEditingLabel())
            return;
        const std::string failure = journal().CheckNewRecords();
        if (!failure.empty() && ++checkFailures <= 3)
            ADD_FAILURE() << "after event " << event << ": " << failure
                          << (keeping.asked.empty()
                                  ? ""
                                  : "; the journal said: " + keeping.asked.back());
    }

    // The project's saved text with every model at zoom 1: the zoom is the
    // view's, kept with the model but never journaled.
    std::string ZoomlessSaved() {
        std::vector<double> zooms;
        for (size_t i = 0; i < doc->ModelCount(); ++i) {
            zooms.push_back(doc->GetModelAt(i)->zoom);
            doc->GetModelAt(i)->SetZoomFactor(1.0);
        }
        std::string written = Saved();
        for (size_t i = 0; i < doc->ModelCount(); ++i)
            doc->GetModelAt(i)->SetZoomFactor(zooms[i]);
        return written;
    }

    // Undoes every step, which must give back before, then redoes every
    // step, which must give back after (the texts without the zoom). Called
    // through ASSERT_NO_FATAL_FAILURE, so a replay that fails ends the test.
    void UndoAllThenRedoAll(const std::string& before, const std::string& after) {
        while (journal().CanUndo())
            ASSERT_TRUE(Undo());
        EXPECT_TRUE(test::SameText(ZoomlessSaved(), before));
        while (journal().CanRedo())
            ASSERT_TRUE(Redo());
        EXPECT_TRUE(test::SameText(ZoomlessSaved(), after));
    }

    // The hand lets go: the button comes up, a point-by-point creation ends
    // with a click at its last point, the label editor closes.
    void Settle() {
        QWidget* port = view->viewport();
        if (held) {
            QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
            held = false;
        }
        // A line built point by point ends with a click where its last
        // point went: a new point, then a click on it. A link goes on
        // taking points until it reaches a place or its vertex limit; a
        // click on its own source before its first bend adds none, so a
        // click that added nothing is followed by one beside the source (a
        // tall source, a lane, would otherwise take every click).
        for (int i = 0; i < 2 * kMaxLinkVertices + 8 && view->Mode() != DM_NONE; ++i) {
            if (i % 2 == 0)
                MoveTo(last + QPoint(i % 4 == 0 ? 30 : -30, 30), Qt::NoModifier);
            const Link* building = LinkBeingBuilt();
            const int count = building != nullptr ? building->VertexCount() : 0;
            QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, last);
            if (building != nullptr && view->Mode() != DM_NONE && LinkBeingBuilt() == building &&
                building->VertexCount() == count && building->GetSource() != nullptr) {
                const CRect source = building->GetSource()->bounds;
                const CPoint beside(source.right + 20, source.top + source.Height() / 2);
                MoveTo(ClientOf(beside), Qt::NoModifier);
            }
        }
        ASSERT_EQ(view->Mode(), DM_NONE);
        view->EditLabel(nullptr);
        monkeyHost.SetCurrentTool(TkPointer);
        QApplication::processEvents();
    }

    // The link a point-by-point creation is building: the last drawable
    // of the model, while the view creates points.
    const Link* LinkBeingBuilt() const {
        if (view->Mode() != DM_CREATE_POINTS || view->CurrentModel()->Drawables().empty())
            return nullptr;
        return dynamic_cast<const Link*>(view->CurrentModel()->Drawables().back().get());
    }

    std::mt19937 random;
    // What the last event was, for the trace from event traceFrom on (-1:
    // none), and whether the journal's check holds each position's text.
    std::string note;
    const long traceFrom = test::EnvironmentCount("QM_MONKEY_TRACE", -1);
    const bool checkPositions = test::EnvironmentCount("QM_MONKEY_POSITIONS", 1) != 0;
    // How the journal checks the records of a run that holds positions, or
    // does not.
    UndoJournal::RecordCheck CheckHow(bool positions) const {
        return positions && checkPositions ? UndoJournal::RecordCheck::Positions
                                           : UndoJournal::RecordCheck::Undo;
    }
    MonkeyHost monkeyHost;
    test::JournalKeepingPrompts keeping;
    ScopedPromptService scopedKeeping;
    std::unique_ptr<TContent> view;
    QPoint last;
    bool held = false;
    int replays = 0;
    int checkFailures = 0;
    std::vector<int> tools;

    // The whole run: random events with the journal's check after each,
    // then save, read back, and undo of every step to the text at the start.
    // With positions (unless QM_MONKEY_POSITIONS is 0), the journal's check
    // also holds the project to the text it had at each position of the
    // journal. The text checked leaves out the zoom, which is never
    // journaled (ZoomlessSaved).
    void RunMonkey(const char* what, bool positions = false) {
        const std::string start = Saved();
        const double zoom = model->zoom;
        const long events = test::EnvironmentCount("QM_VIEW_MONKEY_EVENTS", 1500);
        journal().SetRecordCheck([this] { return ZoomlessSaved(); }, CheckHow(positions));
        for (long event = 0; event < events; ++event) {
            Event();
            CheckRecords(event);
        }
        Settle();
        CheckRecords(events);
        journal().SetRecordCheck(nullptr);
        EXPECT_GT(replays, 0) << "Ctrl+Z and Ctrl+Y reached the journal";
        EXPECT_GT(journal().Records().size(), 0u);
        EXPECT_GT(journal().CheckedRecords(), 0);
        std::printf(
            "view monkey (%s): %ld events, %zu records, %ld checked, %d undo or redo keys\n", what,
            events, journal().Records().size(), journal().CheckedRecords(), replays);

        const std::string saved = Saved();
        auto again = Load(saved);
        ASSERT_NE(again, nullptr);
        again->SetModifiedFlag(false);
        EXPECT_TRUE(test::SameText(again->StoreText(), saved));

        while (journal().CanUndo()) {
            const JournalRecord& record = journal().Records()[size_t(journal().Position() - 1)];
            ASSERT_TRUE(journal().Replay(1, false))
                << record.description << ": "
                << (keeping.asked.empty() ? "" : keeping.asked.back());
        }
        // The zoom is the view's, kept with the model but never journaled.
        model->SetZoomFactor(zoom);
        QApplication::processEvents();
        EXPECT_TRUE(test::SameText(Saved(), start));
    }
};

// The monkey over the fixture's sequence diagram.
class SequenceMonkeyTest : public ViewMonkeyTest {
  protected:
    SequenceMonkeyTest() : ViewMonkeyTest("every_record.pro", "Sequence", kSequenceDiagramTools) {}
};

// The monkey over two projects on one notation, each in a view of its own.
// The first also edits the notation's tool designs (shown now and then in
// place of its diagram); the second shows its class diagram, which draws
// its places through those designs. The monkey switches between the two,
// so that the clipboard carries classes and shapes from one to the other,
// and now and then closes one without saving and opens it again: the other
// repaints at once. The record check covers the notation's text as well as
// the project's. At the end each project undoes to the text it was last
// opened with, and the notation to the text it had then.
// QM_NOTATION_MONKEY_SEEDS and QM_VIEW_MONKEY_EVENTS lengthen the run.
class NotationMonkeyTest : public ViewMonkeyTest {
  protected:
    NotationMonkeyTest() : ViewMonkeyTest("every_record.pro", "Classes", kClassDiagramTools) {
        text = ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or("");
    }
    ~NotationMonkeyTest() override { other.view.reset(); }

    // What the record check compares: the project's text, and the
    // notation's for the project that edits it, whose journal records its
    // changes (the other project's checks would see what the first changed
    // while it was parked).
    std::string Checked(int side) {
        return side == 0 ? ZoomlessSaved() + NotationText() : ZoomlessSaved();
    }
    // The notation's text with every tool design at zoom 1: the zoom is the
    // view's, kept with the model but never journaled, and the first
    // project's view zooms the designs it shows.
    std::string NotationText() {
        NotationTemplate& notation = *doc->Template();
        std::vector<double> zooms;
        for (int i = 0; i < notation.ToolCount(); ++i) {
            zooms.push_back(notation.ToolAt(i)->zoom);
            notation.ToolAt(i)->SetZoomFactor(1.0);
        }
        std::string written = WriteTemplateText(notation);
        for (int i = 0; i < notation.ToolCount(); ++i)
            notation.ToolAt(i)->SetZoomFactor(zooms[size_t(i)]);
        return written;
    }

    // The project not being worked on.
    struct Parked {
        std::unique_ptr<CCASEDoc> doc;
        std::unique_ptr<TContent> view;
        Model* model = nullptr;
    };

    // Opens the project from text with its class diagram shown, the
    // journal's check on and its start kept (the notation's too).
    void Open(int side) {
        doc = Load(starts[side].empty() ? text : starts[side]);
        context.document = doc.get();
        UseModel("Classes");
        view = OpenView(*doc);
        journal().SetRecordCheck([this, side] { return Checked(side); }, CheckHow(true));
        starts[side] = Saved();
        if (side == 0)
            notationStart = NotationText();
    }
    // The other project becomes the one worked on.
    void Switch() {
        Settle();
        std::swap(doc, other.doc);
        std::swap(view, other.view);
        std::swap(model, other.model);
        context.document = doc.get();
        current = 1 - current;
        view->activateWindow();
        QApplication::processEvents();
    }
    // The first project shows one of the notation's tools, or its diagram.
    void ShowADesign() {
        Settle();
        static const int designs[] = {10, 11, 12, 13, 0, 1};
        Model* shown = model;
        if (Pick(3) != 0)
            shown = doc->FindTool(designs[Pick(int(std::size(designs)))]);
        if (shown != nullptr)
            view->ShowModel(shown);
        QApplication::processEvents();
    }
    // Closes the project worked on without saving (what it changed in the
    // notation stays there), lets the other repaint, and opens it again.
    void CloseAndReopen() {
        Settle();
        ++closes;
        const std::string kept = starts[current];
        view.reset();
        doc.reset();
        model = nullptr;
        other.view->viewport()->repaint();
        QApplication::processEvents();
        starts[current] = kept;
        Open(current);
    }

    void RunNotationMonkey() {
        const long events = test::EnvironmentCount("QM_VIEW_MONKEY_EVENTS", 600);
        starts[0] = Saved();
        journal().SetRecordCheck([this] { return Checked(0); }, CheckHow(true));
        notationStart = NotationText();
        // The second project, on the same notation.
        std::swap(doc, other.doc);
        std::swap(view, other.view);
        std::swap(model, other.model);
        Open(1);
        ASSERT_EQ(doc->Template(), other.doc->Template());
        current = 1;
        Switch();
        for (long event = 0; event < events; ++event) {
            const int what = Pick(400);
            if (what < 6)
                Switch();
            else if (what < 14 && current == 0)
                ShowADesign();
            else if (what == 14)
                CloseAndReopen();
            else
                Event();
            CheckRecords(event);
        }
        Settle();
        CheckRecords(events);
        std::printf("notation monkey: %ld events, %d closes, %d undo or redo keys\n", events,
                    closes, replays);
        // Each project undoes to its start, the second first: the first
        // then gives the notation back as it was when it was opened.
        if (current == 0)
            Switch();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(current == 0 ? "the project that edits the notation" : "the other");
            journal().SetRecordCheck(nullptr);
            Settle();
            view->ShowModel(model);
            const std::string saved = Saved();
            auto again = Load(saved);
            ASSERT_NE(again, nullptr);
            again->SetModifiedFlag(false);
            EXPECT_TRUE(test::SameText(again->StoreText(), saved));
            again.reset();
            while (journal().CanUndo()) {
                const JournalRecord& record = journal().Records()[size_t(journal().Position() - 1)];
                ASSERT_TRUE(journal().Replay(1, false))
                    << record.description << ": "
                    << (keeping.asked.empty() ? "" : keeping.asked.back());
            }
            model->SetZoomFactor(1.0);
            QApplication::processEvents();
            EXPECT_TRUE(test::SameText(Saved(), starts[current]));
            if (current == 0) {
                EXPECT_TRUE(test::SameText(NotationText(), notationStart));
            }
            if (round == 0)
                Switch();
        }
    }

    std::string text;
    Parked other;
    // 0: the project that edits the notation, 1: the other.
    int current = 0;
    std::string starts[2];
    std::string notationStart;
    int closes = 0;
};

// Delete while a line is being built point by point ends the line first:
// the half-made line, which no record knows, leaves the model, and undoing
// the delete gives back the text from before the line was begun.
TEST_F(ViewMonkeyTest, DeleteDuringAPointByPointLineCancelsTheLine) {
    const std::string start = Saved();
    const size_t count = model->Drawables().size();
    QWidget* port = view->viewport();
    monkeyHost.SetCurrentTool(TkPolyline);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(CPoint(500, 700)));
    held = false;
    MoveTo(ClientOf(CPoint(600, 720)), Qt::NoModifier);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(CPoint(600, 720)));
    ASSERT_EQ(view->Mode(), DM_CREATE_POINTS);
    ASSERT_EQ(model->Drawables().size(), count + 1) << "the line being built";
    view->SelectList({Find<Drawable>("box-1")});
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(view->Mode(), DM_NONE);
    EXPECT_EQ(model->Drawables().size(), count - 1) << "the box deleted, the line gone";
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Delete Drawables"});
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(test::SameText(Saved(), start));
}

// Swapping two lanes with the arrow keys moves what they hold; the links
// and tags that follow get back exactly their geometry on undo and redo.
TEST_F(ViewMonkeyTest, SwappedLanesGiveBackTheirFollowersExactly) {
    CRect repaint;
    auto* lane = model->CreateSwimlane(doc.get(), nullptr, 10, repaint);
    ASSERT_NE(lane, nullptr);
    journal().Reset();
    const std::string start = Saved();
    view->SelectList({lane});
    QTest::keyClick(view.get(), Qt::Key_Right);
    ASSERT_EQ(Descriptions(), std::vector<std::string>{"Swap Swimlanes"});
    EXPECT_TRUE(UndoRedoUndo(start, Saved()));
}

// Ctrl+Z while a link is being built from a new place undoes that place:
// the link being built ends with it, and moving on touches nothing freed.
TEST_F(ViewMonkeyTest, UndoWhileALinkIsBuiltEndsTheLink) {
    const std::string start = Saved();
    QWidget* port = view->viewport();
    monkeyHost.SetCurrentTool(10);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(CPoint(500, 700)));
    ASSERT_EQ(Descriptions(), std::vector<std::string>{"Create Place"});
    monkeyHost.SetCurrentTool(0);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(CPoint(500, 700)));
    MoveTo(ClientOf(CPoint(600, 600)), Qt::NoModifier);
    ASSERT_EQ(view->Mode(), DM_CREATE_POINTS);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(view->Mode(), DM_NONE);
    MoveTo(ClientOf(CPoint(650, 560)), Qt::NoModifier);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(CPoint(650, 560)));
    QApplication::processEvents();
    EXPECT_TRUE(test::SameText(Saved(), start));
}

// An arrow key that nudges the selection while a link is being built ends
// the link first: the nudge's record does not name the unrecorded link, so
// every step undoes to the start.
TEST_F(ViewMonkeyTest, NudgeWhileALinkIsBuiltEndsTheLinkFirst) {
    const std::string start = Saved();
    QWidget* port = view->viewport();
    for (const int x : {500, 640}) {
        monkeyHost.SetCurrentTool(10);
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(CPoint(x, 700)));
    }
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    monkeyHost.SetCurrentTool(0);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(CPoint(500, 700)));
    MoveTo(ClientOf(CPoint(560, 600)), Qt::NoModifier);
    ASSERT_EQ(view->Mode(), DM_CREATE_POINTS);
    // Redo selects the place it brings back; Right nudges it.
    QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
    ASSERT_FALSE(model->Selection().empty());
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->Mode(), DM_NONE);
    EXPECT_EQ(Descriptions(),
              (std::vector<std::string>{"Create Place", "Create Place", "Nudge Drawables"}));
    while (journal().CanUndo())
        ASSERT_TRUE(Undo()) << journal().Position();
    EXPECT_TRUE(test::SameText(Saved(), start));
}

// Ctrl+Z or Ctrl+Y pressed while the button still drags ends the drag
// before the journal replays: the release afterwards changes nothing, so
// the project is what the plain undo or redo leaves, and a cancelled knob
// drag leaves no record that a redo could bring back.
TEST_F(ViewMonkeyTest, UndoOrRedoDuringADragEndsTheDragFirst) {
    struct Case {
        const char* what;
        bool knob; // the box's bottom-right knob, else its body
        bool redo;
    };
    const Case cases[] = {{"body, Ctrl+Z", false, false},
                          {"knob, Ctrl+Z", true, false},
                          {"body, Ctrl+Y", false, true},
                          {"knob, Ctrl+Y", true, true}};
    view->resize(1100, 900);
    QWidget* port = view->viewport();
    const std::string start = Saved();
    auto drag = [&](CPoint from, CPoint to, bool keyWhileHeld, bool redo) {
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, ClientOf(from));
        held = true;
        for (int step = 1; step <= 4; ++step)
            MoveTo(ClientOf(CPoint(from.x + (to.x - from.x) * step / 4,
                                   from.y + (to.y - from.y) * step / 4)),
                   Qt::NoModifier);
        if (keyWhileHeld)
            QTest::keyClick(view.get(), redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
        held = false;
        QApplication::processEvents();
    };
    auto center = [&] { return Find<Drawable>("box-1")->bounds.CenterPoint(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (journal().CanUndo())
            ASSERT_TRUE(Undo());
        journal().Reset();
        ASSERT_TRUE(test::SameText(Saved(), start));
        // A finished drag upwards, undone for a redo case.
        const CPoint first = center();
        drag(first, CPoint(first.x, first.y - 100), false, false);
        ASSERT_EQ(Descriptions(), std::vector<std::string>{"Drag Drawables"});
        const std::string moved = Saved();
        if (c.redo) {
            ASSERT_TRUE(Undo());
        }
        // The box selected, then the second drag: into the lane, or its
        // corner knob outwards.
        const CPoint body = center();
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, ClientOf(body));
        const CRect box = Find<Drawable>("box-1")->bounds;
        if (c.knob)
            drag(CPoint(box.right, box.bottom), CPoint(box.right + 60, box.bottom + 40), true,
                 c.redo);
        else
            drag(body, CPoint(850, 300), true, c.redo);
        EXPECT_EQ(view->Mode(), DM_NONE);
        EXPECT_TRUE(test::SameText(Saved(), c.redo ? moved : start));
        EXPECT_EQ(Descriptions(), std::vector<std::string>{"Drag Drawables"});
        EXPECT_EQ(journal().Position(), c.redo ? 1 : 0);
    }
}

// Ctrl+Z or Ctrl+Y that finds nothing to replay leaves a drag under way
// as it was: the drag still ends, or is cancelled by an arrow key, through
// the state it took when it began (the key dropped that state, so a bent
// link kept the vertex its bend had added and a knob drag recorded nothing
// to undo). Every record then undoes to the start.
TEST_F(ViewMonkeyTest, AKeyWithNothingToReplayLeavesTheDragItsState) {
    struct Case {
        const char* what;
        CPoint from; // the press: a link's segment, else a box's corner knob
        Qt::Key replay;
        bool cancel; // an arrow key ends the drag, else the release
    };
    const Case cases[] = {{"bend, Ctrl+Y, arrow", CPoint(200, 130), Qt::Key_Y, true},
                          {"bend, Ctrl+Z, arrow", CPoint(200, 130), Qt::Key_Z, true},
                          {"bend, Ctrl+Y, release", CPoint(200, 130), Qt::Key_Y, false},
                          {"knob, Ctrl+Y, arrow", CPoint(), Qt::Key_Y, true},
                          {"knob, Ctrl+Z, release", CPoint(), Qt::Key_Z, false}};
    view->resize(1100, 900);
    QWidget* port = view->viewport();
    const std::string start = ZoomlessSaved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal().Reset();
        ASSERT_TRUE(test::SameText(ZoomlessSaved(), start));
        CPoint from = c.from;
        if (from == CPoint()) {
            Drawable* box = Find<Drawable>("box-1");
            view->SelectList({box});
            from = CPoint(box->bounds.right, box->bounds.bottom);
        }
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, ClientOf(from));
        held = true;
        for (int step = 1; step <= 3; ++step) {
            MoveTo(ClientOf(CPoint(from.x + 5 * step, from.y + 15 * step)), Qt::NoModifier);
            if (step == 1)
                QTest::keyClick(view.get(), c.replay, Qt::ControlModifier);
        }
        ASSERT_NE(view->Mode(), DM_NONE) << "the drag goes on";
        if (c.cancel)
            QTest::keyClick(view.get(), Qt::Key_Left);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
        held = false;
        ASSERT_FALSE(Descriptions().empty());
        while (journal().CanUndo())
            ASSERT_TRUE(Undo());
        EXPECT_TRUE(test::SameText(ZoomlessSaved(), start));
    }
}

// A press on a link's edge dragged along the edge bends nothing: the
// release records nothing and leaves the project as it was, the message on
// the link too (it was placed anew from the link's path, unrecorded).
TEST_F(ViewMonkeyTest, ADragAlongALinkEdgeChangesNothing) {
    view->resize(1100, 900);
    QWidget* port = view->viewport();
    auto* link = Find<Link>("l-inherit-001");
    const std::vector<CPoint> path = link->Vertices();
    ASSERT_EQ(path.size(), 2u);
    const CPoint a = path[0];
    const CPoint b = path[1];
    // The message where a drag of its own left it, off the place the
    // link's path would give it.
    auto* message = Find<Floater>("f-message-001");
    message->frameOrigin.x += 1;
    const std::string before = ZoomlessSaved();
    auto along = [&](int percent) {
        return CPoint(a.x + (b.x - a.x) * percent / 100, a.y + (b.y - a.y) * percent / 100);
    };
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, ClientOf(along(40)));
    held = true;
    for (const int percent : {45, 50, 55})
        MoveTo(ClientOf(along(percent)), Qt::NoModifier);
    EXPECT_EQ(view->Mode(), DM_BEND_LINK);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
    held = false;
    EXPECT_TRUE(Descriptions().empty());
    EXPECT_TRUE(test::SameText(ZoomlessSaved(), before));
}

// A link's name edited in place, with automatic sizing and without: undo
// gives back the name's rectangle the link had (read from the file, never
// laid out since), not one laid out anew for the old name.
TEST_F(ViewMonkeyTest, ALinkNameEditUndoesToTheRectangleItHad) {
    for (const uint32_t options : {uint32_t(SnapToGrid), uint32_t(SnapToGrid | AutoResizeToText)}) {
        SCOPED_TRACE(options);
        userSettings.SetOptionWord(options);
        auto* link = Find<Link>("l-inherit-001");
        // The name's rectangle as a file may hold it.
        link->labelRect.OffsetRect(7, -5);
        journal().Reset();
        const std::string before = ZoomlessSaved();
        view->SelectList({link});
        view->EditLabel(link);
        ASSERT_TRUE(view->IsEditingLabel());
        view->LabelEditor()->selectAll();
        QTest::keyClicks(view->LabelEditor(), "is one of");
        QTest::keyClick(view->LabelEditor(), Qt::Key_Return);
        ASSERT_FALSE(view->IsEditingLabel());
        ASSERT_FALSE(Descriptions().empty());
        const std::string after = ZoomlessSaved();
        ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(before, after));
        while (journal().CanUndo())
            ASSERT_TRUE(Undo());
    }
}

// Keys that reach the view while a label is edited belong to the editor,
// as in any text field: a click on the edited label gives the view the
// focus, and the arrow keys then move the caret and nudge nothing; the
// edit ends with one record, of the new name alone.
TEST_F(ViewMonkeyTest, ArrowKeysWhileALabelIsEditedMoveTheCaretNotTheSelection) {
    auto* place = Find<Place>("p-shape-00001");
    view->SelectList({place});
    view->EditLabel(place);
    ASSERT_TRUE(view->IsEditingLabel());
    TEdit* editor = view->LabelEditor();
    editor->setPlainText("abc");
    QTextCursor caret = editor->textCursor();
    caret.setPosition(3);
    editor->setTextCursor(caret);
    journal().Reset();
    const std::string before = Saved();
    CRect label;
    ASSERT_NE(place->GetEditableText(label), nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      ClientOf(label.CenterPoint()));
    ASSERT_TRUE(view->IsEditingLabel());
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Left})
        QTest::keyClick(view.get(), key);
    EXPECT_EQ(view->LabelEditor()->textCursor().position(), 1);
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown})
        QTest::keyClick(view.get(), key);
    ASSERT_TRUE(view->IsEditingLabel()) << "the keys leave the edit open";
    EXPECT_TRUE(Descriptions().empty());
    EXPECT_TRUE(test::SameText(Saved(), before)) << "nothing moved";
    QTest::keyClick(view.get(), Qt::Key_X);
    EXPECT_EQ(view->LabelEditor()->toPlainText().size(), 4);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(view->IsEditingLabel());
    // One record, of the new name (a place renamed shows another class).
    ASSERT_EQ(Descriptions().size(), 1u);
    EXPECT_NE(Descriptions().front(), "Nudge Drawables");
}

// A place nudged past the group that holds the members of its place group
// leaves that group as it was; a junction added on the place group's
// border then fits the group around its members again. Undo gives back
// the group's rectangle with the project before, redo the one after.
TEST_F(ViewMonkeyTest, JunctionOnAPlaceGroupGivesBackItsMemberGroup) {
    QWidget* port = view->viewport();
    view->SelectList({Find<Drawable>("p-inner-00001")});
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(view.get(), key);
    const std::string nudged = Saved();
    monkeyHost.SetCurrentTool(401);
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, ClientOf(CPoint(413, 337)));
    ASSERT_EQ(Descriptions().back(), "Add Junction");
    EXPECT_TRUE(UndoRedoUndo(nudged, Saved()));
}

// Deleting lanes closes the gap each leaves; undoing the delete opens the
// gaps again, so every lane comes back where it was, wherever the deleted
// lanes lay among the others and in whatever order they were selected.
TEST_F(ViewMonkeyTest, UndoOfDeletedLanesPutsEveryLaneBack) {
    CRect repaint;
    const std::string second = model->CreateSwimlane(doc.get(), nullptr, 10, repaint)->Id().Text();
    const std::string first = model->CreateSwimlane(doc.get(), nullptr, 10, repaint)->Id().Text();
    const std::string third = "lane-0000001";
    journal().Reset();
    auto rects = [&] {
        std::vector<CRect> out;
        for (const std::string& id : {first, second, third})
            out.push_back(Find<Drawable>(id.c_str())->bounds);
        return out;
    };
    const std::vector<CRect> before = rects();
    ASSERT_LT(before[0].right, before[2].left) << "the first and third lanes are apart";
    const std::vector<std::vector<std::string>> selections = {
        {first, third}, {third, first}, {second, third}, {first, second, third}};
    for (const std::vector<std::string>& ids : selections) {
        SCOPED_TRACE(ids.size());
        std::vector<Drawable*> lanes;
        for (const std::string& id : ids)
            lanes.push_back(Find<Drawable>(id.c_str()));
        view->SelectList(lanes);
        QTest::keyClick(view.get(), Qt::Key_Delete);
        ASSERT_EQ(Descriptions(), std::vector<std::string>{"Delete Drawables"});
        ASSERT_TRUE(Undo());
        EXPECT_EQ(rects(), before);
        journal().Reset();
    }
}

// Lanes copied with their neighbours are pasted as a chain of their own,
// each where its copy stood: redo of the paste puts each back there, and
// makes no room among them as the return of deleted lanes does.
TEST_F(ViewMonkeyTest, PastedChainedLanesRedoWhereThePasteLeftThem) {
    CRect repaint;
    const std::string second = model->CreateSwimlane(doc.get(), nullptr, 10, repaint)->Id().Text();
    const std::string first = model->CreateSwimlane(doc.get(), nullptr, 10, repaint)->Id().Text();
    const std::string third = "lane-0000001";
    const std::vector<std::vector<std::string>> selections = {
        {first, second}, {second, third}, {first, second, third}, {third}};
    for (const std::vector<std::string>& ids : selections) {
        SCOPED_TRACE(ids.size());
        std::vector<Drawable*> lanes;
        for (const std::string& id : ids)
            lanes.push_back(Find<Drawable>(id.c_str()));
        view->SelectList(lanes);
        view->OnCommand(cmd::EditCopy);
        journal().Reset();
        const std::string before = Saved();
        view->OnCommand(cmd::EditPaste);
        ASSERT_EQ(Descriptions(), std::vector<std::string>{"Paste"});
        EXPECT_TRUE(UndoRedoUndo(before, Saved()));
    }
}

// A turn of a group and of one of its members, both selected, in either
// order: undo gives every shape back as it was before either turned, and
// redo turns them again to the same shapes.
TEST_F(ViewMonkeyTest, AGroupTurnedWithItsMemberUndoesAndRedoesExactly) {
    for (const bool memberFirst : {false, true}) {
        SCOPED_TRACE(memberFirst ? "member first" : "group first");
        view->SelectList({Find<Drawable>("line-1"), Find<Drawable>("text-1")});
        view->OnCommand(cmd::GroupAsPrimitive);
        ASSERT_EQ(model->Selection().size(), 1u);
        Drawable* group = model->Selection().front();
        Drawable* line = Find<Drawable>("line-1");
        ASSERT_EQ(line->Parent(), group);
        journal().Reset();
        const std::string before = Saved();
        view->SelectList(memberFirst ? std::vector<Drawable*>{line, group}
                                     : std::vector<Drawable*>{group, line});
        view->OnCommand(cmd::FlipHorizontal);
        ASSERT_EQ(Descriptions(), std::vector<std::string>{"Flip Horizontal"});
        EXPECT_TRUE(UndoRedoUndo(before, Saved()));
        view->SelectList({group});
        view->OnCommand(cmd::Ungroup);
    }
}

// A member of a group of primitives, selected alone, is nudged inside the
// group's frame as a drag keeps it: past the edge the steps stop, so the
// frame still encloses its members (a frame the group grew later turned it
// about another centre on redo), and undo and redo are exact.
TEST_F(ViewMonkeyTest, AMemberNudgedAloneStaysInsideItsGroupsFrame) {
    view->SelectList({Find<Drawable>("line-1"), Find<Drawable>("text-1")});
    view->OnCommand(cmd::GroupAsPrimitive);
    ASSERT_EQ(model->Selection().size(), 1u);
    Drawable* group = model->Selection().front();
    const CRect frame = group->bounds;
    journal().Reset();
    const std::string before = Saved();
    for (const char* id : {"line-1", "text-1"}) {
        SCOPED_TRACE(id);
        Drawable* member = Find<Drawable>(id);
        ASSERT_EQ(member->Parent(), group);
        view->SelectList({member});
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            for (int i = 0; i < 40; ++i)
                QTest::keyClick(view.get(), key);
            CRect grown;
            grown.UnionRect(frame, member->bounds);
            EXPECT_EQ(grown, frame) << "key " << int(key);
            EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
        }
    }
    while (journal().CanUndo())
        ASSERT_TRUE(Undo());
    EXPECT_TRUE(test::SameText(Saved(), before));
    while (journal().CanRedo())
        ASSERT_TRUE(Redo());
    const std::string nudged = Saved();
    view->SelectList({group});
    view->OnCommand(cmd::FlipHorizontal);
    ASSERT_EQ(Descriptions().back(), "Flip Horizontal");
    EXPECT_TRUE(UndoRedoUndo(nudged, Saved()));
}

// A member of a group of primitives turned alone keeps inside the group's
// frame: a turn that would take it past the frame is refused, as a drag or
// a nudge stops at it.
TEST_F(ViewMonkeyTest, AMemberTurnedAloneStaysInsideItsGroupsFrame) {
    view->SelectList({Find<Drawable>("line-1"), Find<Drawable>("text-1")});
    view->OnCommand(cmd::GroupAsPrimitive);
    ASSERT_EQ(model->Selection().size(), 1u);
    Drawable* group = model->Selection().front();
    const CRect frame = group->bounds;
    for (const int command :
         {cmd::RotateRight, cmd::RotateLeft, cmd::FlipHorizontal, cmd::FlipVertical}) {
        SCOPED_TRACE(command);
        journal().Reset();
        view->SelectList({Find<Drawable>("line-1")});
        const std::string before = Saved();
        view->OnCommand(command);
        EXPECT_EQ(group->bounds, frame);
        EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
        if (journal().CanUndo()) {
            EXPECT_TRUE(UndoRedoUndo(before, Saved()));
        }
    }
}

// A place group named by a text of its members shows its name where that
// text lies: its label is the text's rectangle. Every change that moves or
// reshapes the text alone (a nudge, a knob drag, a turn, a delete and its
// undo) takes the label along in the same record, so the label and the text
// agree after the change, its undo and its redo, and a later change that
// lays the label out from the text finds it where it is.
TEST_F(ViewMonkeyTest, ATitleChangedAloneTakesItsGroupsLabelAlong) {
    view->SelectList({Find<Drawable>("line-1"), Find<Drawable>("text-1")});
    view->OnCommand(cmd::GroupAsPlace);
    ASSERT_EQ(model->Selection().size(), 1u);
    ASSERT_NE(AsPlaceGroup(model->Selection().front()), nullptr);
    const std::string groupId = model->Selection().front()->Id().Text();
    // The group and its title by id: a delete and its undo make them anew.
    auto agree = [&](const char* when) {
        const auto* group = AsPlaceGroup(Find<Drawable>(groupId.c_str()));
        const Drawable* title = Find<Drawable>("text-1");
        ASSERT_NE(group, nullptr) << when;
        if (title != nullptr) {
            EXPECT_EQ(group->labelRect, title->bounds) << when;
        }
        EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "") << when;
    };
    agree("grouped");
    struct Step {
        const char* name;
        const char* selected;
        std::function<void()> make;
    };
    const Step steps[] = {
        {"nudge", "text-1", [&] { QTest::keyClick(view.get(), Qt::Key_Right); }},
        {"turn", "text-1", [&] { view->OnCommand(cmd::RotateRight); }},
        {"delete of another member", "line-1",
         [&] { QTest::keyClick(view.get(), Qt::Key_Delete); }},
        {"delete", "text-1", [&] { QTest::keyClick(view.get(), Qt::Key_Delete); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        journal().Reset();
        view->SelectList({Find<Drawable>(step.selected)});
        const std::string before = Saved();
        step.make();
        ASSERT_EQ(Descriptions().size(), 1u);
        agree("after the change");
        EXPECT_TRUE(UndoRedoUndo(before, Saved(), {.afterUndo = [&] { agree("after undo"); }}));
        agree("at the end");
    }
}

// A place's label is laid out from its tool's name frame. Once the design
// has changed, a change that lays the label out anew (a knob drag, a switch
// of its master, a relayout after a rename, with automatic sizing or
// without) changes it: undo gives back the label the place had, laid out
// for the design of its time, and redo the new one (the replays laid it out
// from the design as it is, or left the relayout unrecorded).
TEST_F(NotationMonkeyTest, ALabelLaidOutForAnEarlierDesignComesBackExactly) {
    struct Case {
        const char* what;
        const char* typed; // a new name; null: a drag of the bottom right knob
        uint32_t options;
    };
    const Case cases[] = {{"knob drag", nullptr, SnapToGrid},
                          {"switch to the other class", "Circle", SnapToGrid},
                          {"rename", "Renamed", SnapToGrid},
                          {"rename, sized", "Renamed", SnapToGrid | AutoResizeToText}};
    view->resize(1100, 900);
    QWidget* port = view->viewport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        userSettings.SetOptionWord(c.options);
        auto* place = Find<Place>("p-shape-00001");
        auto* tool = dynamic_cast<ToolModel*>(ToolOf(place->master));
        ASSERT_NE(tool, nullptr);
        // The design changes after the label was laid out: it gains a name
        // frame, which then moves, outside the journal.
        if (tool->FindNameText() == nullptr) {
            auto name = std::make_unique<TextPrimitive>(doc->TemplateMap());
            name->SetFrame(TkText, CRect(10, 10, 200, 40));
            name->textFlags = 0x1;
            tool->AddDrawable(std::move(name));
        }
        tool->FindNameText()->bounds.OffsetRect(-3, 7);
        journal().Reset();
        const std::string before = ZoomlessSaved();
        if (c.typed == nullptr) {
            view->SelectList({place});
            const CPoint knob(place->bounds.right, place->bounds.bottom);
            QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, ClientOf(knob));
            held = true;
            for (int step = 1; step <= 3; ++step)
                MoveTo(ClientOf(CPoint(knob.x + 10 * step, knob.y + 10 * step)), Qt::NoModifier);
            QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
            held = false;
        } else {
            view->SelectList({place});
            view->EditLabel(place);
            ASSERT_TRUE(view->IsEditingLabel());
            view->LabelEditor()->selectAll();
            QTest::keyClicks(view->LabelEditor(), c.typed);
            QTest::keyClick(view->LabelEditor(), Qt::Key_Return);
            ASSERT_FALSE(view->IsEditingLabel());
        }
        QApplication::processEvents();
        ASSERT_FALSE(Descriptions().empty());
        const std::string after = ZoomlessSaved();
        ASSERT_FALSE(test::SameText(after, before));
        ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(before, after));
        while (journal().CanUndo())
            ASSERT_TRUE(Undo());
    }
}

// A label edit belongs to the diagram it was begun in: an undo that shows
// a tool's design while the editor is open leaves the edit in the diagram,
// so the edit's record names the diagram and undoes (it named the design
// shown, and its undo looked for the label's drawable among the notation's).
TEST_F(NotationMonkeyTest, ALabelEditEndedAfterAnUndoShowedADesignUndoes) {
    Model* other = doc->FindTool(10);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(view->ShowModel(other));
    view->OnCommand(cmd::EditSelectAll);
    ASSERT_FALSE(other->Selection().empty());
    QTest::keyClick(view.get(), Qt::Key_Right);
    ASSERT_EQ(Descriptions(), std::vector<std::string>{"Nudge Drawables"});
    ASSERT_TRUE(view->ShowModel(model));
    auto* text = Find<Drawable>("text-1");
    QWidget* port = view->viewport();
    last = ClientOf(text->labelRect.IsRectEmpty() ? text->bounds.CenterPoint()
                                                  : text->labelRect.CenterPoint());
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, last);
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, last);
    ASSERT_TRUE(view->IsEditingLabel());
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(replays, 1);
    ASSERT_EQ(view->CurrentModel(), other) << "the undo shows the diagram it changed";
    const std::string undone = Saved();
    QTest::keyClicks(view->LabelEditor(), "x");
    QTest::keyClick(view->LabelEditor(), Qt::Key_Return);
    EXPECT_FALSE(view->IsEditingLabel());
    ASSERT_EQ(Descriptions().back(), "Text Edit");
    EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
    EXPECT_TRUE(UndoRedoUndo(undone, Saved()));
}

// A junction dragged along its place's border (an arrow key may nudge the
// place while the button is down), dragged off it, or added: every step
// undoes to the text before it and redoes to the text after it. The place
// holds two junctions, so that one deleted comes back where it stood among
// them, and a repaint rectangle of its own, as a stored project may keep it,
// which replays laid out anew from the junctions instead of giving it back.
// A place group takes the same gestures: its member group keeps a frame of
// its own that need not enclose its members, and a change of the junctions
// leaves that frame as it is.
TEST_F(ViewMonkeyTest, JunctionGesturesUndoAndRedoExactly) {
    struct Case {
        const char* what;
        bool nudge;  // Down while the button is held
        CPoint move; // from the glyph; far away drags the junction off
        bool add;    // a junction tool's click on the border instead
        const char* record;
    };
    const Case cases[] = {
        {"drag along the border", false, CPoint(0, 20), false, "Drag Junction"},
        {"drag with a nudge", true, CPoint(-5, 20), false, "Drag Junction"},
        {"drag off the border", false, CPoint(200, 300), false, "Delete Junction"},
        {"drag off after a nudge", true, CPoint(200, 300), false, "Delete Junction"},
        {"add on the border", false, CPoint(), true, "Add Junction"}};
    view->resize(1100, 900);
    QWidget* port = view->viewport();
    auto* circle = Find<Place>("p-circle-0001");
    ASSERT_NE(circle->AddJunction(&doc->IdMap(), circle->bounds.left, circle->bounds.top + 20, 401),
              nullptr);
    auto* group = Find<PlaceGroup>("pg-000000001");
    Junction* groupJunction =
        group->AddJunction(&doc->IdMap(), group->bounds.left, group->bounds.top + 40, 401);
    ASSERT_NE(groupJunction, nullptr);
    const int32_t memberBottom = Find<Place>("p-inner-00001")->bounds.bottom;
    const std::string groupJunctionId = groupJunction->Id().Text();
    struct Target {
        Place* place;
        std::string junction;
    };
    for (const Target& target : {Target{circle, "j-circle-0001"}, Target{group, groupJunctionId}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + target.place->Id().Text());
            Place* const place = target.place;
            while (journal().CanUndo())
                ASSERT_TRUE(Undo());
            journal().Reset();
            place->UpdateRepaintRect();
            place->repaintRect.InflateRect(3, 4);
            if (place == group) {
                PrimitiveGroup& members = group->MemberGroup();
                members.bounds.bottom = memberBottom - 10;
                members.repaintRect = members.bounds;
                members.repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
            }
            QApplication::processEvents();
            const std::string start = ZoomlessSaved();
            if (c.add) {
                monkeyHost.SetCurrentTool(400);
                QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier,
                                  ClientOf(CPoint(place->bounds.left + 30, place->bounds.bottom)));
            } else {
                view->SelectList({place});
                const CPoint glyph = Find<Drawable>(target.junction.c_str())->bounds.CenterPoint();
                QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, ClientOf(glyph));
                held = true;
                ASSERT_EQ(view->Mode(), DM_DRAG_JUNCTION);
                if (c.nudge)
                    QTest::keyClick(view.get(), Qt::Key_Down);
                for (int step = 1; step <= 4; ++step)
                    MoveTo(ClientOf(CPoint(glyph.x + c.move.x * step / 4,
                                           glyph.y + c.move.y * step / 4)),
                           Qt::NoModifier);
                QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
                held = false;
            }
            QApplication::processEvents();
            ASSERT_FALSE(Descriptions().empty());
            EXPECT_EQ(Descriptions().back(), c.record);
            const std::string after = ZoomlessSaved();
            ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(start, after));
            EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
        }
}

// A selection led by a message moves the messages alone, by a key or by a
// drag of the message: the record names what moved, so undo leaves the
// other selected drawables where they stayed.
TEST_F(ViewMonkeyTest, MovingMessagesAloneUndoesOnlyTheMessages) {
    view->resize(1100, 900);
    QWidget* port = view->viewport();
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "drag" : "key");
        while (journal().CanUndo())
            ASSERT_TRUE(Undo());
        journal().Reset();
        const std::string start = ZoomlessSaved();
        auto* message = Find<Drawable>("f-message-001");
        view->SelectList({message, Find<Drawable>("box-1")});
        if (drag) {
            const CPoint from = message->bounds.CenterPoint();
            QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, ClientOf(from));
            held = true;
            for (const int step : {1, 2, 3})
                MoveTo(ClientOf(CPoint(from.x + 10 * step, from.y)), Qt::NoModifier);
            QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, last);
            held = false;
        } else {
            QTest::keyClick(view.get(), Qt::Key_Right);
        }
        ASSERT_EQ(Descriptions().size(), 1u);
        const std::string after = ZoomlessSaved();
        ASSERT_FALSE(test::SameText(after, start));
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(test::SameText(ZoomlessSaved(), start));
        ASSERT_TRUE(Redo());
        EXPECT_TRUE(test::SameText(ZoomlessSaved(), after));
    }
}

TEST_F(ViewMonkeyTest, RandomEventsLeaveAProjectThatSavesAndUndoesToItsStart) {
    RunMonkey("class diagram", true);
}

TEST_F(SequenceMonkeyTest, RandomEventsLeaveAProjectThatSavesAndUndoesToItsStart) {
    ASSERT_EQ(model->kind, MkSequence);
    RunMonkey("sequence diagram", true);
    // The run reached the diagram's creation tools: scenario places and
    // messages between life lines were made (and undone).
    const std::vector<std::string> made = Descriptions();
    EXPECT_NE(std::find(made.begin(), made.end(), "Create Place"), made.end());
    EXPECT_NE(std::find(made.begin(), made.end(), "Create Link"), made.end());
}

// Random input over two projects on one notation, its tool designs and the
// clipboard between them; a few seeds (more by hand, see the class).
TEST_F(NotationMonkeyTest, RandomEventsOverToolDesignsAndTwoProjectsUndoToTheirStart) {
    const long seeds = test::EnvironmentCount("QM_NOTATION_MONKEY_SEEDS", 2);
    const long first = test::EnvironmentCount("QM_VIEW_MONKEY_SEED", 20261212);
    for (long seed = first; seed < first + seeds; ++seed) {
        SCOPED_TRACE(seed);
        if (seed != first) {
            // A fresh start: both projects closed, the notation let go.
            Settle();
            other.view.reset();
            other.doc.reset();
            view.reset();
            doc.reset();
            starts[0].clear();
            starts[1].clear();
            Open(0);
            current = 0;
        }
        random.seed(uint32_t(seed));
        RunNotationMonkey();
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace qm
