// The fixture of the diagram view's tests: the shapes fixture project shown
// in an offscreen view, with helpers that click, drag and hover as a user
// does, and read back the selection and the journal's records.
#pragma once

#include "document/UndoJournal.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "editor/EditorHost.h"
#include "editor/TContent.h"
#include "platform/Files.h"
#include "platform/UserSettings.h"
#include "tests/document/DocumentFixture.h"
#include "tests/editor/OpFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// The grid step installed, with snapping on, for every test of the fixture.
constexpr int kSnap = 8;

class ViewTest : public DocumentTest {
  protected:
    ViewTest() : userSettings(SnapToGrid, kSnap) {
        // Installed before the project loads and the view is made, so both already see the
        // fixture's settings; the destructor puts the returned settings back.
        previousSettings = Install(&userSettings);
        QApplication::clipboard()->clear();
        // A file that cannot be read gives Load empty text instead of failing here.
        doc = Load(ReadWholeFile(QM_FIXTURES "/shell/shapes.pro", 1 << 20).value_or(""));
        classes = doc->FindModelByName("Classes");
        doc->SetCurrentModel(classes);
        // Made after the current model is set, so the view opens on the class diagram.
        view = MakeView(*doc, host);
        shape = Find<Place>("p-shape-00001");
        circle = Find<Place>("p-circle-0001");
    }
    ~ViewTest() override {
        // The view goes first, so it is gone before the earlier settings come back.
        view.reset();
        Install(previousSettings);
    }

    static std::unique_ptr<TContent> MakeView(CCASEDoc& document, EditorHost& host) {
        auto made = std::make_unique<TContent>(document, host);
        made->resize(800, 600);
        made->show();
        // EXPECT rather than ASSERT because the helper returns a value; a window that never shows
        // is reported, and the view is still returned.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
    template <class T> T* Find(const char* id) {
        // The cast gives null both for an unknown id and for a drawable of another type; either
        // way the failure names the id.
        auto* found = dynamic_cast<T*>(doc->IdMap().Lookup(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    // The client point where model point p shows.
    QPoint At(CPoint p) const {
        // For example, p (100, 50) at zoom 2 with scroll (40, 0) shows at (160, 100); the scaled
        // value is truncated before the scroll is taken off.
        const CPoint scroll = view->ScrollPosition();
        const double zoom = view->CurrentModel()->zoom;
        return QPoint(static_cast<int>(p.x * zoom) - scroll.x,
                      static_cast<int>(p.y * zoom) - scroll.y);
    }
    void Click(CPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, At(p));
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, modifiers, from);
        // Moves in a few steps, as a hand does.
        for (int i = 1; i <= 4; ++i) {
            // At i = 4 the step is exactly to, so the last move ends where the release happens.
            const QPoint p = from + (to - from) * i / 4;
            // No button changes on a move, but the left button is reported as held.
            QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, modifiers);
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, modifiers, to);
    }
    // A move with no button held.
    void Hover(CPoint p) {
        QWidget* port = view->viewport();
        const QPoint at = At(p);
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(port, &move);
    }
    std::vector<std::string> Selected() const {
        std::vector<std::string> ids;
        for (Drawable* drawable : view->CurrentModel()->Selection())
            ids.push_back(drawable->Id().Text());
        return ids;
    }
    std::vector<std::string> Descriptions() {
        std::vector<std::string> names;
        for (const JournalRecord& record : doc->GetJournal().Records())
            names.push_back(record.description);
        return names;
    }
    bool Enabled(TContent& target, int id) {
        CommandState state;
        // A command the view does not handle fails the test; its state stays as constructed.
        EXPECT_TRUE(target.OnUpdateCommand(id, state)) << id;
        return state.enabled;
    }

    FixedUserSettings userSettings;
    const UserSettings* previousSettings = nullptr;
    NullEditorHost host;
    std::unique_ptr<CCASEDoc> doc;
    Model* classes = nullptr;
    // Declared after doc, so even without the destructor's reset the view would be destroyed
    // before the project it shows.
    std::unique_ptr<TContent> view;
    Place* shape = nullptr;
    Place* circle = nullptr;
};

} // namespace qm::test
