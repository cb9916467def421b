// The form-design controls: creation by kind (sizes, names, flags), the
// containers' members, client areas and hit tests, the tab control's tabs and
// their drawing, pen widths at a zoom, and the records: every kind written,
// read and written again, damaged records refused without a trace.
#include "drawables/UiControl.h"
#include "drawables/DrawableFactory.h"
#include "kernel/Kernel.h"
#include "platform/RecordingDC.h"
#include "tests/drawables/DrawableFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace qm::test {
namespace {

class UiControlTest : public DrawableTest {
  protected:
    UiControlTest() { SetControlCounter(1000); }

    // Builds a control of the given kind named "c", centred on (x, y), in the shared document. For
    // example, a label at the default point spans 64x16 around (100, 100), giving (68, 92, 132,
    // 108).
    std::unique_ptr<UiControlPlace> Make(int kind, int x = 100, int y = 100) {
        return CreateUiControl(&doc, kind, "c", x, y);
    }
    // Writes a drawable's record as text.
    std::string Write(Drawable& d, GuidScope& s) { return pretty(d.Persist(&s, kest::nil)); }

    FakeDocument doc{&project, &templ};
};

TEST_F(UiControlTest, EachKindIsMadeWithItsSizeNameAndFlags) {
    struct Case {
        int kind;
        const char* type;
        CSize rect;        // the new control's rectangle
        CSize defaultSize; // right after construction
    } cases[] = {
        {TkUiLabel, typeid(UiLabelControl).name(), {64, 16}, {20, 14}},
        {TkUiEdit, typeid(UiEditControl).name(), {92, 20}, {52, 20}},
        {TkUiComboBox, typeid(UiComboBoxControl).name(), {106, 20}, {67, 20}},
        {TkUiButton, typeid(UiButtonControl).name(), {64, 20}, {20, 14}},
        {TkUiRadioButton, typeid(UiRadioButtonControl).name(), {64, 16}, {20, 14}},
        {TkUiCheckBox, typeid(UiCheckBoxControl).name(), {64, 16}, {20, 14}},
        {TkUiMultiLineEdit, typeid(UiMultiLineEditControl).name(), {74, 64}, {35, 45}},
        {TkUiListBox, typeid(UiListBoxControl).name(), {100, 96}, {51, 66}},
        {TkUiGroupBox, typeid(UiGroupBoxControl).name(), {100, 40}, {36, 51}},
        {TkUiTabControl, typeid(UiTabControl).name(), {100, 40}, {51, 66}},
    };
    // The cases are made in order and each creation takes the next counter value, so case i
    // carries 1001 + i.
    int number = 1001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A bare control with no document shows the size it has before the factory resizes it.
        // That is why the two sizes in each case differ.
        auto fresh = MakeUiControl(c.kind, nullptr);
        CSize size;
        CRect content;
        // Only the size is checked; the content rectangle is filled but ignored here.
        fresh->GetDefaultSize(size, content);
        EXPECT_EQ(size, c.defaultSize);

        std::unique_ptr<UiControlPlace> control = CreateUiControl(&doc, c.kind, "given", 100, 100);
        ASSERT_NE(control, nullptr);
        const UiControlPlace& made = *control;
        EXPECT_STREQ(typeid(made).name(), c.type);
        EXPECT_EQ(control->bounds.Size(), c.rect);
        EXPECT_EQ(control->bounds.CenterPoint(), CPoint(100, 100));
        EXPECT_EQ(control->controlNumber, number);
        EXPECT_EQ(control->name, "given");
        EXPECT_EQ(control->caption, "Untitled");
        EXPECT_EQ(control->controlFlags, 22u);
        EXPECT_EQ(control->kind, DkUiControl);
        EXPECT_EQ(control->kindCode, c.kind);
        EXPECT_EQ(project.Lookup(control->guid.Text()), control.get());
        ++number;
    }
    // The set-up names the control by its number; the factory renames it.
    UiButtonControl plain;
    // Ten creations used 1001 to 1010, so this call draws 1011 and builds the name from it.
    plain.MakeDefaultName(TkUiButton, CRect(0, 0, 10, 10));
    EXPECT_EQ(plain.name, "ctrl1011");
    EXPECT_EQ(ControlCounter(), 1011);
    // Codes 34 and 45 make no control: the factory returns null before drawing a number, so the
    // counter stays at 1011.
    EXPECT_EQ(CreateUiControl(&doc, 34, "x", 0, 0), nullptr);
    EXPECT_EQ(CreateUiControl(&doc, 45, "x", 0, 0), nullptr);
    EXPECT_EQ(ControlCounter(), 1011) << "no number for a kind not made";

    EXPECT_EQ(Make(TkUiLabel)->bounds, CRect(68, 92, 132, 108));
    // A group box is 100x40, so centred on (100, 100) it spans 50 to 150 across and 80 to 120
    // down.
    EXPECT_EQ(Make(TkUiGroupBox)->bounds, CRect(50, 80, 150, 120));
}

TEST_F(UiControlTest, ContainersTakeMembersInsideTheirClientArea) {
    auto box = Make(TkUiGroupBox);
    auto* group = static_cast<UiGroupBoxControl*>(box.get());
    EXPECT_EQ(group->ClientArea(), CRect(54, 99, 146, 116));
    CRect client;
    // For a group, GetBounds reports the client area, not the outer rectangle.
    group->GetBounds(client);
    EXPECT_EQ(client, group->ClientArea());

    // Partly outside: moved in, and the container owns it.
    UiControlPlace* button = CreateUiControl(&doc, *box, TkUiButton, "ok", 150, 100);
    // Centred on (150, 100), the 64-wide button would span 118 to 182, past the client's right
    // edge at 146, so the factory pulls it inside.
    ASSERT_NE(button, nullptr);
    EXPECT_GE(button->bounds.left, client.left);
    EXPECT_LE(button->bounds.right, client.right);
    // A member's parent is the container's member group, not the container itself.
    EXPECT_EQ(button->Parent(), &group->MemberGroup());
    EXPECT_EQ(group->Members().size(), 1u);

    // Resizing does not move or resize members; moving takes them along.
    const CRect before = button->bounds;
    box->SetBounds(CRect(0, 0, 400, 300));
    EXPECT_EQ(button->bounds, before);
    EXPECT_EQ(group->ClientArea(), CRect(4, 19, 396, 296));
    CRect dirty;
    // The dirty rectangle is an out-parameter that is not inspected here; only the member's shift
    // by (10, 5) matters.
    box->MoveBy(10, 5, dirty);
    EXPECT_EQ(button->bounds,
              CRect(before.left + 10, before.top + 5, before.right + 10, before.bottom + 5));

    // Controls that are no containers refuse members.
    auto label = Make(TkUiLabel);
    std::unique_ptr<Drawable> member = Make(TkUiButton);
    // A control that is not a container returns 0 and does not take the pointer, so the caller
    // still owns the member.
    EXPECT_EQ(label->AddMember(member), 0);
    EXPECT_NE(member, nullptr) << "a refused member stays with the caller";
    EXPECT_EQ(CreateUiControl(&doc, *label, TkUiButton, "x", 0, 0), nullptr);
}

TEST_F(UiControlTest, ClicksHitTheControlInsideAContainerAndTheContainerOnItsCaption) {
    UiWindowControl window(&project);
    window.SetBounds(CRect(0, 0, 300, 200));
    UiControlPlace* box = CreateUiControl(&doc, window, TkUiGroupBox, "box", 100, 100);
    ASSERT_NE(box, nullptr);
    // With the 4/19/4/4 inset, the group's client area becomes (24, 59, 216, 176). The caption
    // band is 40 to 59, and the left frame is 20 to 24, which the cases below probe.
    box->SetBounds(CRect(20, 40, 220, 180));
    UiControlPlace* button = CreateUiControl(&doc, *box, TkUiButton, "ok", 100, 100);
    ASSERT_NE(button, nullptr);
    // The button's rectangle is read after the factory has placed it, because the click cases
    // depend on where it actually landed.
    const CRect b = button->bounds;

    struct Case {
        CPoint at;
        Drawable* hit;
        int part;
    } cases[] = {
        {{50, 10}, &window, HpLabel},               // the caption bar
        {{b.left + 3, b.top + 3}, button, HpLabel}, // a button two deep
        {{30, 60}, box, HpBody},                    // the group's client area
        {{40, 44}, box, HpLabel},                   // the group's caption
        {{250, 100}, &window, HpBody},              // the window's client area
        {{1, 100}, &window, kHitControlFrame},      // the window's frame
        {{21, 170}, box, kHitControlFrame},         // the group's frame
        {{302, 202}, &window, HpKnob},              // a knob outside
        {{400, 400}, nullptr, HpNone},              // far away
    };
    for (const Case& c : cases) {
        int part = -1, knob = -1;
        // Part and knob are written through references. Starting them at -1 shows that even a miss
        // (the far-away case) writes HpNone.
        Drawable* hit = window.HitTest(c.at.x, c.at.y, part, knob, 0);
        EXPECT_EQ(hit, c.hit) << c.at.x << "," << c.at.y;
        EXPECT_EQ(part, c.part) << c.at.x << "," << c.at.y;
    }
    // The stack window and the members the factory gave it are unregistered from the scope before
    // the window is destroyed.
    window.Detach(&scope);
}

TEST_F(UiControlTest, TabControlLaysOutItsTabsAndDrawsTheCurrentInFront) {
    auto made = Make(TkUiTabControl);
    auto* tabs = static_cast<UiTabControl*>(made.get());
    // A new tab control starts with two pages that share one caption.
    ASSERT_EQ(tabs->PageCount(), 2);
    EXPECT_EQ(tabs->Page(0)->caption, "Untitled");
    EXPECT_EQ(tabs->Page(1)->caption, "Untitled");
    EXPECT_EQ(tabs->Page(0)->labelRect, CRect(50, 80, 99, 100)); // (100 - 2 + 1) / 2 wide
    EXPECT_EQ(tabs->Page(1)->labelRect, CRect(100, 80, 149, 100));

    tabs->Page(0)->caption = "General";
    tabs->Page(1)->caption = "Advanced";
    // An index beyond the page count appends, and the tabs are laid out again. Three tabs in 100
    // pixels are (100 - 2 + 1) / 3 = 33 wide each, so tab i starts at the left edge plus i * 33.
    tabs->AddTab(&doc, 99, "More"); // past the end: appended
    ASSERT_EQ(tabs->PageCount(), 3);
    EXPECT_EQ(tabs->Page(2)->caption, "More");
    EXPECT_EQ(tabs->Page(2)->labelRect.left, 50 + 2 * 33);

    // Moving takes the pages along.
    CRect dirty;
    // Moving by 10 shifts every label, so the third tab's left goes from 116 to 126.
    tabs->MoveBy(10, 0, dirty);
    EXPECT_EQ(tabs->Page(2)->labelRect.left, 60 + 2 * 33);
    // Every page shares the tab control's bounds; only the labels differ.
    EXPECT_EQ(tabs->Page(2)->bounds, tabs->bounds);

    // A control put on the tab control is held, but the tab control draws
    // only its tabs and the current page's body, never a member.
    UiControlPlace* member = CreateUiControl(&doc, *tabs, TkUiButton, "ok", 100, 100);
    ASSERT_NE(member, nullptr);
    member->caption = "Member";
    // Both the first and the last page are tried as the current one, so the offset for the front
    // face is checked at both ends.
    for (int current : {0, 2}) {
        tabs->SetCurrentPage(current);
        RecordingDC dc;
        tabs->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
        const std::vector<std::string> texts = dc.CallsNamed("DrawText");
        // The "Member" caption must not appear among the DrawText calls, so exactly three are
        // expected, one per tab.
        ASSERT_EQ(texts.size(), 3u) << "one face per tab and no member";
        for (int i = 0; i < 3; ++i) {
            const UiGroupBoxControl& page = *tabs->Page(i);
            // A face in front is filled from 2 below its top, one behind from 4.
            const int top = page.labelRect.top + (i == current ? 2 : 4);
            const std::string expected = "DrawText \"" + page.caption + "\" " +
                                         std::to_string(page.labelRect.left + 2) + " " +
                                         std::to_string(top);
            // A match of rfind at position 0 means the call starts with the expected text. The
            // text x is always the label's left plus 2.
            EXPECT_EQ(texts[size_t(i)].rfind(expected, 0), 0u) << texts[size_t(i)];
        }
    }
    // The copy has pages of its own.
    auto copy = tabs->Clone();
    auto* copied = dynamic_cast<UiTabControl*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->PageCount(), 3);
    EXPECT_NE(copied->Page(0), tabs->Page(0));
    EXPECT_EQ(copied->Page(1)->caption, "Advanced");
    // The copy keeps the current page but takes no control number from the counter.
    EXPECT_EQ(copied->CurrentPage(), 2);
    EXPECT_EQ(copied->controlNumber, 0);
}

TEST_F(UiControlTest, DrawingUsesScaledPensAndTheHeaderCellsOfAListBox) {
    auto list = Make(TkUiListBox);
    for (double zoom : {0.5, 1.0, 2.5}) {
        RecordingDC dc;
        list->Draw(dc, nullptr, zoom, nullptr, nullptr, 0);
        // The dark shadow edge of every frame.
        const std::string pen = "SelectPen 0 " + std::to_string(zoom < 1.0 ? 1 : int(zoom)) + " ";
        int frames = 0;
        for (const std::string& call : dc.CallsNamed("SelectPen")) {
            // Only pens in the dark shadow colour are checked; other pens can have other widths.
            if (call.find("0x404040") == std::string::npos)
                continue;
            EXPECT_EQ(call.rfind(pen, 0), 0u) << call;
            ++frames;
        }
        EXPECT_GT(frames, 0);
    }
    // Without members one header cell spans the strip left of the scroll bar.
    RecordingDC dc;
    list->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    const CRect b = list->bounds;
    // A 100x96 list box centred on (100, 100) spans (50, 52, 150, 148). The single header cell
    // then fills (52, 54, 134, 66), inset 2 and stopping short of the 15-pixel strip on the right.
    const std::string cellFill =
        "FillRect " + std::to_string(b.left + 2) + " " + std::to_string(b.top + 2) + " " +
        std::to_string(b.right - 15 - 1) + " " + std::to_string(b.top + 15 - 1);
    bool found = false;
    for (const std::string& call : dc.CallsNamed("FillRect"))
        found = found || call.rfind(cellFill, 0) == 0;
    EXPECT_TRUE(found) << cellFill;
}

// Every kind, with items, members and pages, nested in a window.
class UiRecordTest : public UiControlTest {
  protected:
    // Builds a 400x300 window holding one control for each kind code from TkUiLabel to
    // TkUiTabControl. Each control is placed at x = 60 + kind so that none share a centre.
    std::unique_ptr<UiWindowControl> Dialog() {
        auto window = std::make_unique<UiWindowControl>(&project);
        window->SetBounds(CRect(0, 0, 400, 300));
        window->caption = "Settings";
        for (int kind = TkUiLabel; kind <= TkUiTabControl; ++kind)
            CreateUiControl(&doc, *window, kind, "k" + std::to_string(kind), 60 + kind, 150);
        for (const auto& member : window->Members()) {
            // The embedded quotes make the written item strings need escaping, which the round
            // trip must preserve.
            if (auto* edit = dynamic_cast<UiEditControl*>(member.get()))
                edit->items = {"one", "two \"quoted\""};
            if (auto* tabs = dynamic_cast<UiTabControl*>(member.get()))
                tabs->SetCurrentPage(1);
            if (auto* box = dynamic_cast<UiListBoxControl*>(member.get()))
                CreateUiControl(&doc, *box, TkUiLabel, "column", 0, 0);
        }
        return window;
    }
};

TEST_F(UiRecordTest, EveryKindIsWrittenReadAndWrittenAlike) {
    auto window = Dialog();
    const std::string text = Write(*window, scope);
    // Each class must appear as a record head, "(name ", somewhere in the written text.
    for (const char* head :
         {"uiWindow", "uiLabel", "uiEdit", "uiComboBox", "uiButton", "uiRadioButton", "uiCheckBox",
          "uiMultiLineEdit", "uiListBox", "uiGroupBox", "uiTabControl"})
        EXPECT_NE(text.find(std::string("(") + head + " "), std::string::npos) << head;

    // The read controls reuse the written ids, so they get a separate map and scope; the originals
    // stay registered in the first scope.
    GuidMap again;
    GuidScope scope2(&again, &templ);
    // this->read is the fixture's text parser; the local named read is only declared on this line.
    std::unique_ptr<Drawable> read = CreateDrawableFromRecord(this->read(text), &scope2);
    ASSERT_NE(read, nullptr);
    read->ResolveRefs(nullptr, &scope2, static_cast<DrawableModel*>(nullptr));
    // Writing the read tree again must reproduce the first text exactly, not merely something
    // equivalent.
    EXPECT_EQ(Write(*read, scope2), text);
    EXPECT_TRUE(read->IsEqual(*window));
    auto* copy = dynamic_cast<UiWindowControl*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Members().size(), 10u);
    // Both member lists are walked in step, which relies on reading keeping the written order.
    auto member = copy->Members().begin();
    for (const auto& original : window->Members()) {
        EXPECT_EQ((*member)->Parent(), &copy->MemberGroup());
        // The pages are laid out on the bounds read.
        if (auto* tabs = dynamic_cast<UiTabControl*>(original.get())) {
            auto* readTabs = dynamic_cast<UiTabControl*>(member->get());
            ASSERT_NE(readTabs, nullptr);
            ASSERT_EQ(readTabs->PageCount(), tabs->PageCount());
            for (int i = 0; i < tabs->PageCount(); ++i) {
                EXPECT_EQ(readTabs->Page(i)->labelRect, tabs->Page(i)->labelRect);
                EXPECT_EQ(readTabs->Page(i)->bounds, tabs->bounds);
            }
        }
        ++member;
    }
    read->Detach(&scope2);
    window->Detach(&scope);
}

// Replaces the element at index (from the end when negative) of the record.
void SetElement(kest::Cell* record, int index, kest::Cell* value) {
    // The length is counted only to turn a negative index into a position. For example, -4 in a
    // 12-element record becomes 8.
    int length = 0;
    for (kest::Cell* at = record; at != kest::nil; at = kest::cdr(at))
        ++length;
    if (index < 0)
        index += length;
    kest::Cell* at = record;
    for (int i = 0; i < index; ++i)
        at = kest::cdr(at);
    // The index must lie inside the record; the cell found there has its car replaced in place.
    at->a.car = value;
}

TEST_F(UiRecordTest, DamagedRecordsAreRefusedAndLeaveNothingBehind) {
    auto tabs = Make(TkUiTabControl);
    const std::string tabText = Write(*tabs, scope);
    auto edit = Make(TkUiEdit);
    const std::string editText = Write(*edit, scope);
    // Base run from the end: kind code -9, kind byte -4, style -3.
    struct Case {
        const char* what;
        const std::string* text;
        int index;
        kest::Cell* value;
        const char* message;
    } cases[] = {
        {"kind byte", &tabText, -4, kest::mkint(4), "kind 5 expected, got 4"},
        {"kind code", &tabText, -9, kest::mkint(TkUiGroupBox), "kind code 43 does not suit"},
        {"group style", &tabText, -3, kest::mkint(DsGroup), "style 1 does not suit"},
        {"negative page", &tabText, 1, kest::mkint(-1), "current page -1 outside the 2 pages"},
        {"page past the end", &tabText, 1, kest::mkint(2), "current page 2 outside the 2 pages"},
        {"pages no list", &tabText, 2, kest::mkint(-3), "pages"},
        {"page caption", &tabText, 2, kest::mklist(kest::mkint(1), nullptr), "page caption"},
        {"member group", &tabText, 3, kest::mkint(0), "member group"},
        {"numeric property", &tabText, 9,
         kest::mklist(kest::mkint(0), kest::mkint(70000), kest::mkint(1), nullptr),
         "integers from 0 to 65535"},
        {"flag count", &tabText, 10, kest::mklist(kest::mkint(0), nullptr), "5 integers"},
        {"item", &editText, 1, kest::mklist(kest::mkint(3), nullptr), "item string expected"},
        {"bounds", &editText, -7,
         kest::mklist(kest::mkint(0), kest::mkint(0), kest::mkint(0x7FFFFFFF), kest::mkint(5),
                      nullptr),
         "coordinates"},
    };
    // Every case parses the text afresh into a new map, so one case's damage or leftover ids never
    // affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuidMap fresh;
        GuidScope s(&fresh, &templ);
        kest::Cell* record = read(*c.text);
        SetElement(record, c.index, c.value);
        // The message is the failure that reading the damaged record raised.
        const std::string message = failure([&] { (void)CreateDrawableFromRecord(record, &s); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // No id of the record (the control's, its member group's) is left.
        for (const auto* control : {tabs.get(), edit.get()}) {
            // The ids come from the controls the text was written from, because a record carries
            // its control's id.
            EXPECT_EQ(fresh.Lookup(control->guid.Text()), nullptr);
            if (auto* group = dynamic_cast<const UiGroupBoxControl*>(control)) {
                EXPECT_EQ(fresh.Lookup(group->MemberGroup().guid.Text()), nullptr);
            }
        }
    }
    // A record of another class is the failure check's message.
    UiEditControl target;
    // Persisting into an edit control reads the given record, so a tab-control record fails on its
    // head.
    EXPECT_NE(failure([&] { target.Persist(&scope, read(tabText)); }).find("uiEdit sym expected"),
              std::string::npos);
}

} // namespace
} // namespace qm::test
