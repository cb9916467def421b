// A class diagram built from the built-in template: two class places and an
// inheritance link drawn headless (non-blank and the same pixels on every
// run; the arrowhead at the target end), and places and links held by a
// primitive group's record.
#include "drawables/DrawableFactory.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/PrimitiveGroup.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/TemplateFile.h"
#include "drawables/ToolModel.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"
#include "tests/drawables/DrawableFixture.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace qm::test {
namespace {

// Fixture with Shape and Circle, two class places in one column, Shape above, joined by an
// inheritance link whose source is Circle's place and whose target is Shape's; project and scope
// come from DrawableTest.
class ClassDiagramTest : public DrawableTest {
  protected:
    // The order matters: the template must exist before its tools are looked up, the tools before
    // the masters are named with them, and both places before the link is connected to them.
    ClassDiagramTest() {
        CreateTemplate(notation, kInternalTemplateName);
        // Tool 10 serves below as the class tool and tool 0 as the inheritance link;
        // DrawsTheSamePicturesOnEveryRun asserts that both were found in the template.
        classTool = notation.GetTool(10);
        inheritance = notation.GetTool(0);
        model = CreateModelOfKind(&project, &notation, 11);
        shape.SetToolAndName(classTool, "Shape", "");
        circle.SetToolAndName(classTool, "Circle", "");
        // Shape's single method; ABuiltInClassListsItsShownMembersBelowItsName expects it drawn as
        // "-area(): double".
        auto area = std::make_unique<MasterMethod>();
        area->name = "area";
        area->returnType = "double";
        area->mode = ModeAnnotate | ModeVirtual;
        area->owner = &shape;
        shape.methods.push_back(std::move(area));
        // Shape spans x 200 to 340 and y 40 to 140, and Circle the same columns at y 260 to 360.
        // The link therefore runs straight up from Circle's top edge at 260 to Shape's bottom edge
        // at 140.
        shapePlace = AddPlace(&shape, CRect(200, 40, 340, 140));
        circlePlace = AddPlace(&circle, CRect(200, 260, 340, 360));
        // The model takes ownership at AddDrawable; the raw pointer kept in link stays valid for
        // as long as the model holds the link.
        auto owned = std::make_unique<Link>(&project);
        link = owned.get();
        // Circle's place is the source and Shape's the target, which the read-back test checks
        // through GetSource and GetTarget.
        link->Connect(0, inheritance, circlePlace, shapePlace, 0);
        model->AddDrawable(std::move(owned));
    }
    // Runs in the body, before any member is destroyed. shape and circle are declared after model,
    // so they are destroyed before it; detaching here happens while the masters the places point
    // to still exist.
    ~ClassDiagramTest() override { model->Detach(&scope); }

    // Sets up a class-tool place on master and counts it as one of the master's references.
    // AModelRecordReadsItsPlacesAndLinksBack relies on that count, expecting 2 after one more
    // place is read. The model owns the place; the returned pointer does not.
    Place* AddPlace(Master* master, const CRect& r) {
        auto owned = std::make_unique<Place>(&project);
        Place* p = owned.get();
        p->Setup(10, r, master, true);
        p->AddMasterReference();
        model->AddDrawable(std::move(owned));
        return p;
    }
    // Draws every drawable in the model's order at scale 1.0.
    void DrawModel(DeviceContext& dc) {
        for (const auto& d : model->Drawables())
            d->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    }
    // Paints the whole model onto a 600 x 400 bitmap.
    QImage Render() {
        CBitmap bitmap;
        bitmap.CreateBitmap(600, 400);
        {
            // The painter lives only in this block, so it is gone before the image is read below.
            PainterDC dc(bitmap);
            DrawModel(dc);
        }
        // copy() gives a deep image that outlives the local bitmap.
        return bitmap.Image()->copy();
    }

    // Owns the tools that classTool and inheritance point into, so it must outlive them.
    NotationTemplate notation;
    ToolModel* classTool = nullptr;
    ToolModel* inheritance = nullptr;
    std::unique_ptr<Model> model;
    Master shape, circle;
    // Non-owning; the model owns both places and the link.
    Place* shapePlace = nullptr;
    Place* circlePlace = nullptr;
    Link* link = nullptr;
};

// Two renders must match pixel for pixel. More than 200 dark pixels shows something was drawn at
// all.
TEST_F(ClassDiagramTest, DrawsTheSamePicturesOnEveryRun) {
    ASSERT_NE(classTool, nullptr);
    ASSERT_NE(inheritance, nullptr);
    const QImage first = Render();
    const QImage second = Render();
    ASSERT_FALSE(first.isNull());
    // QImage equality compares the pixels, not the buffers.
    EXPECT_TRUE(first == second);
    int dark = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x)
            dark += qGray(first.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 200);
    // The places' outlines are where their bounds are (the class outline is dashed).
    int left = 0, right = 0;
    // Column 200 is Shape's left edge and column 199 lies just outside it, over the 100 rows of
    // the box.
    for (int y = 40; y < 140; ++y) {
        left += qGray(first.pixel(200, y)) < 128;
        right += qGray(first.pixel(199, y)) < 128;
    }
    // Over 30 of 100 rows leaves room for the dashes' gaps.
    EXPECT_GT(left, 30);
    // Not a single dark pixel outside means the outline is not drawn one pixel to the left of the
    // bounds.
    EXPECT_EQ(right, 0);
}

TEST_F(ClassDiagramTest, EveryCompartmentOfAClassBoxHasBothSideBordersAndIsFilled) {
    // Shape's box is (200, 40, 340, 140): its compartment lines lie at 30%
    // and 65% of the height (y = 70 and y = 105). The outline is dotted, so a
    // side shows as every other pixel; a missing side shows none. The page is
    // grey so that the box's white fill shows where it reaches.
    CBitmap bitmap;
    bitmap.CreateBitmap(600, 400);
    {
        PainterDC dc(bitmap);
        // The grey page (gray level 128) lets any pixel the fill misses show as non-white.
        dc.FillSolidRect(CRect(0, 0, 600, 400), RGB(128, 128, 128));
        shapePlace->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    }
    const QImage image = bitmap.Image()->copy();
    // Setting the variable saves the picture to the named file for inspection.
    if (const char* dump = std::getenv("QM_DUMP_CLASS_BOX"))
        image.save(dump);
    struct Side {
        const char* compartment;
        int x, top, bottom;
    };
    // Each run stops two pixels short of the compartment lines at 70 and 105 and of the outer
    // edges. x = 339 is the last column inside, because right is exclusive.
    const Side sides[] = {
        {"name, left", 200, 42, 68},      {"name, right", 339, 42, 68},
        {"members, left", 200, 72, 103},  {"members, right", 339, 72, 103},
        {"methods, left", 200, 107, 138}, {"methods, right", 339, 107, 138},
    };
    for (const Side& side : sides) {
        int black = 0;
        // Gray below 64 counts only near-black pixels, not the grey page.
        for (int y = side.top; y <= side.bottom; ++y)
            black += qGray(image.pixel(side.x, y)) < 64;
        // For example, the name side spans 42 to 68, so 26 / 3 = 8 of its 27 pixels must be black.
        // A dotted line gives about half, and an absent side gives none.
        EXPECT_GE(black, (side.bottom - side.top) / 3) << side.compartment;
    }
    // The fill covers every compartment up to its sides.
    for (int y : {45, 60, 75, 90, 100, 110, 125, 135}) {
        // x = 201 and 338 lie one pixel inside each side, so the fill must reach the outline.
        for (int x : {201, 338})
            EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
    }
}

TEST_F(ClassDiagramTest, ABuiltInClassListsItsShownMembersBelowItsName) {
    // Records each drawing call as a string instead of painting.
    RecordingDC dc;
    shapePlace->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    std::vector<std::string> texts;
    // Cuts each call just after the text's closing quote, dropping the rectangle and font that
    // follow.
    for (const std::string& call : dc.CallsNamed("DrawText"))
        texts.push_back(call.substr(0, call.find("\" ") + 1));
    EXPECT_EQ(texts,
              (std::vector<std::string>{"DrawText \"Shape\"", "DrawText \"-area(): double\""}));
}

TEST_F(ClassDiagramTest, AStereotypeAndTheNameTakeTheFirstTwoLinesAboveTheMembers) {
    // The class tool has no name frame: the two lines go at the top of the
    // box, inside it, and the member list starts below them.
    shape.stereotype = "entity";
    // A small box at the origin makes the expected tops simple numbers: the top line is y = 0.
    shapePlace->bounds = CRect(0, 0, 100, 60);
    RecordingDC dc;
    shapePlace->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    const auto texts = dc.CallsNamed("DrawText");
    // Three texts: the stereotype, the name and Shape's one method.
    ASSERT_EQ(texts.size(), 3u);
    // Reads the four rectangle coordinates written after the text's closing quote.
    auto box = [](const std::string& call) {
        std::istringstream in(call.substr(call.rfind("\" ") + 2));
        CRect r;
        in >> r.left >> r.top >> r.right >> r.bottom;
        return r;
    };
    // rfind from position 0 is a starts-with check: the first text must begin with the stereotype
    // exactly as spelled in the literal.
    EXPECT_EQ(texts[0].rfind("DrawText \"\xC2\xAB"
                             "entity\xC2\xBB\"",
                             0),
              0u)
        << texts[0];
    EXPECT_EQ(texts[1].rfind("DrawText \"Shape\"", 0), 0u) << texts[1];
    const CRect stereo = box(texts[0]), name = box(texts[1]), member = box(texts[2]);
    // One member line's height serves as the line height for the check below.
    const int32_t line = member.Height();
    // Below the top line, which the stereotype's background would erase.
    EXPECT_EQ(stereo.top, 1);
    EXPECT_EQ(name.top, stereo.bottom);
    EXPECT_GT(name.top, stereo.top);
    // The name's line must end at or above the first member's top, so the two never overlap.
    EXPECT_LE(name.top + line, member.top) << texts[1] << " / " << texts[2];
}

// The horizontal lines of the recorded polygons that cross a box from side
// to side inside it: its compartment lines.
std::vector<int32_t> CompartmentLines(const RecordingDC& dc, const CRect& box) {
    // Collects y values of horizontal segments across the box. A box's outline edges are excluded
    // by the bounds checked below.
    std::vector<int32_t> ys;
    for (const std::string& call : dc.CallsNamed("Polygon")) {
        // Skips the 8 characters of "Polygon " to reach the point count, followed by x,y pairs
        // separated by a comma.
        std::istringstream in(call.substr(8));
        int count = 0;
        in >> count;
        std::vector<CPoint> points;
        for (int i = 0; i < count; ++i) {
            CPoint p;
            char comma;
            in >> p.x >> comma >> p.y;
            points.push_back(p);
        }
        for (size_t i = 1; i < points.size(); ++i) {
            const CPoint a = points[i - 1], b = points[i];
            // A segment counts if it lies strictly between top + 1 and bottom - 2 and spans at
            // least 90% of the width. For a box 140 wide, that is 126 or more.
            if (a.y == b.y && a.y > box.top + 1 && a.y < box.bottom - 2 &&
                std::abs(a.x - b.x) * 10 >= box.Width() * 9)
                ys.push_back(a.y);
        }
    }
    // Sorting and unique make a line drawn by more than one polygon, or twice, count once.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
}

struct DrawnText {
    std::string text;
    CRect rect;
};

// Splits each recorded DrawText into its text and its rectangle.
std::vector<DrawnText> DrawnTexts(const RecordingDC& dc) {
    std::vector<DrawnText> texts;
    for (const std::string& call : dc.CallsNamed("DrawText")) {
        // The last quote followed by a space closes the text, so quotes inside the text do not cut
        // it short.
        const size_t close = call.rfind("\" ");
        std::istringstream in(call.substr(close + 2));
        // Offset 10 skips the ten characters of DrawText, the space and the opening quote.
        DrawnText t{call.substr(10, close - 10), CRect()};
        in >> t.rect.left >> t.rect.top >> t.rect.right >> t.rect.bottom;
        texts.push_back(t);
    }
    return texts;
}

TEST_F(ClassDiagramTest, EveryMemberTextOfAnAutoSizedClassKeepsInsideItsCompartment) {
    NotationTemplate shipped;
    // The notation file shipped with the program, loaded from the configured notations directory.
    CreateTemplate(shipped, QM_NOTATIONS_DIR "/UML2.1.not");
    struct Case {
        const char* notation;
        ToolModel* tool;
        std::string name;
    };
    const Case cases[] = {
        {"built-in", classTool, "Order"},
        {"shipped", shipped.GetTool(10), "Order"},
        {"built-in, long member names", classTool, "Invoice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        ASSERT_NE(c.tool, nullptr);
        Master master;
        master.SetToolAndName(c.tool, c.name, "");
        // Invoice stands for the case whose attribute names are too long for the fixed 120-wide
        // box set in fit.
        const bool longNames = c.name == "Invoice";
        for (int i = 0; i < 5; ++i) {
            auto a = std::make_unique<MasterAttribute>();
            a->name =
                (longNames ? "aVeryLongAttributeNameThatRunsOn" : "attribute") + std::to_string(i);
            a->type = "int";
            a->mode = ModeAnnotate;
            a->owner = &master;
            master.attributes.push_back(std::move(a));
            auto m = std::make_unique<MasterMethod>();
            m->name = "method" + std::to_string(i);
            m->returnType = "bool";
            m->mode = ModeAnnotate;
            m->owner = &master;
            master.methods.push_back(std::move(m));
        }
        auto owned = std::make_unique<Place>(&project);
        Place* place = owned.get();
        // These bounds are only a starting point; fit replaces them.
        place->Setup(10, CRect(100, 100, 200, 160), &master, true);
        // The size the layout gives, measured on dc, at (20, 20); long member
        // names are cut at the box's side, not widened past it.
        auto fit = [&](DeviceContext& measure) {
            CRect fitted;
            place->ComputeAutoSize(&measure, fitted);
            if (longNames)
                fitted.right = fitted.left + 120;
            fitted.OffsetRect(20 - fitted.left, 20 - fitted.top);
            place->SetBounds(fitted);
        };
        RecordingDC dc;
        fit(dc);
        // Drops the measuring calls so only those of Draw are inspected.
        dc.Clear();
        place->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
        const CRect box = place->bounds;
        const std::vector<int32_t> lines = CompartmentLines(dc, box);
        // Two full-width lines split the box into name, attribute and method compartments.
        ASSERT_EQ(lines.size(), 2u) << "the name, attribute and method compartments";
        const std::vector<DrawnText> texts = DrawnTexts(dc);
        int attributes = 0, methods = 0;
        for (const DrawnText& t : texts) {
            const CRect& r = t.rect;
            SCOPED_TRACE(t.text);
            EXPECT_TRUE(r.left >= box.left && r.right <= box.right && r.top >= box.top &&
                        r.bottom <= box.bottom)
                << r.left << " " << r.top << " " << r.right << " " << r.bottom;
            // A line crosses a text if it falls in the rows top to bottom - 1.
            for (int32_t y : lines)
                EXPECT_FALSE(r.top <= y && y < r.bottom) << "the line at " << y << " crosses it";
            // "ttribute" matches both "attribute0" and "aVeryLongAttributeNameThatRunsOn0", whose
            // capital A would defeat a match on "attribute".
            if (t.text.find("ttribute") != std::string::npos) {
                ++attributes;
                EXPECT_TRUE(r.top >= lines[0] && r.bottom <= lines[1]);
            } else if (t.text.find("method") != std::string::npos) {
                ++methods;
                EXPECT_GE(r.top, lines[1]);
            } else {
                EXPECT_LE(r.bottom, lines[0]) << "the name";
            }
        }
        // At the size the layout gives every member is shown.
        EXPECT_EQ(attributes, 5);
        EXPECT_EQ(methods, 5);
        // The member texts are clipped to the box as well.
        EXPECT_FALSE(dc.CallsNamed("IntersectClipRect").empty());
        if (const char* dump = std::getenv("QM_DUMP_CLASS_BOX")) {
            CBitmap bitmap;
            bitmap.CreateBitmap(box.right + 200, box.bottom + 100);
            {
                PainterDC painter(bitmap);
                painter.FillSolidRect(CRect(0, 0, box.right + 200, box.bottom + 100),
                                      RGB(255, 255, 255));
                fit(painter);
                place->Draw(painter, nullptr, 1.0, nullptr, nullptr, 0);
            }
            // Each case saves its own file, numbered by its index in cases.
            bitmap.Image()->save(QString::fromStdString(std::string(dump) + "-" +
                                                        std::to_string(&c - cases) + ".png"));
        }
        // Returns the place to the fixture's disposal, since it was never added to the model.
        DiscardDrawable(std::move(owned), &scope);
    }
}

TEST_F(ClassDiagramTest, AutoSizeFitsTenMembersWithTheMarginsAndNoMore) {
    // The recording context measures 6 units a character and 12 a line: the
    // box is the longest line + 10 wide and the name and 10 member lines + 1
    // high, or half the tool's drawing where that is larger.
    NotationTemplate shipped;
    CreateTemplate(shipped, QM_NOTATIONS_DIR "/UML2.1.not");
    struct Case {
        const char* notation;
        ToolModel* tool;
        uint32_t flags;
    } cases[] = {
        {"built-in, detailed", classTool, PfCompartments | PfDetails},
        {"shipped, detailed", shipped.GetTool(10), PfCompartments | PfDetails},
        {"shipped, names only", shipped.GetTool(10), PfCompartments},
        {"shipped, no compartments", shipped.GetTool(10), PfDetails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        ASSERT_NE(c.tool, nullptr);
        Master master;
        master.SetToolAndName(c.tool, "Reservation", "");
        const char* attributes[] = {"id", "reservedOn", "pickUpBy", "status", "copies"};
        const char* types[] = {"long", "Date", "Date", "ReservationStatus", "int"};
        for (int i = 0; i < 5; ++i) {
            auto a = std::make_unique<MasterAttribute>();
            a->name = attributes[i];
            a->type = types[i];
            a->mode = ModeAnnotate;
            a->owner = &master;
            master.attributes.push_back(std::move(a));
            auto m = std::make_unique<MasterMethod>();
            m->name = "step" + std::to_string(i);
            auto p = std::make_unique<Parameter>();
            p->name = "member";
            p->type = "Member";
            m->parameters.push_back(std::move(p));
            m->returnType = "bool";
            m->mode = ModeAnnotate;
            m->owner = &master;
            master.methods.push_back(std::move(m));
        }
        auto owned = std::make_unique<Place>(&project);
        Place* place = owned.get();
        // Centred at (135, 125); auto size must keep that centre, as checked below.
        place->Setup(10, CRect(100, 100, 170, 150), &master, true);
        // Compartments turn the member list on, and details add types, parameters and return
        // types.
        place->placeFlags = c.flags;
        RecordingDC dc;
        CRect fitted;
        place->ComputeAutoSize(&dc, fitted);
        place->SetBounds(fitted);
        // Only Draw's calls are inspected from here on.
        dc.Clear();
        place->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
        const std::vector<DrawnText> texts = DrawnTexts(dc);
        const bool listed = (c.flags & PfCompartments) != 0;
        // Listed: the name, 5 attributes and 5 methods make 11 texts; otherwise the name alone.
        ASSERT_EQ(texts.size(), listed ? 11u : 1u);
        size_t longest = 0;
        for (const DrawnText& t : texts) {
            SCOPED_TRACE(t.text);
            longest = std::max(longest, t.text.size());
            const CRect& r = t.rect;
            EXPECT_TRUE(r.left >= fitted.left && r.right <= fitted.right && r.top >= fitted.top &&
                        r.bottom <= fitted.bottom)
                << r.left << " " << r.top << " " << r.right << " " << r.bottom;
            // At 6 units a character, no text is given a rectangle narrower than its line.
            EXPECT_LE(int32_t(t.text.size()) * 6, r.Width()) << "the whole line fits its box";
        }
        // Detailed lines carry the types, the parameters and the return type.
        if (c.flags == (PfCompartments | PfDetails)) {
            // Index 1 is the first attribute and index 6 the first method (1 + 5 attributes).
            EXPECT_EQ(texts[1].text, "-id: long");
            // substr(1) drops the mark before the method's name.
            EXPECT_EQ(texts[6].text.substr(1), "step0(member:Member): bool");
        } else if (listed) {
            EXPECT_EQ(texts[1].text, "-id");
            EXPECT_EQ(texts[6].text.substr(1), "step0()");
        }
        // Half the tool's sample drawing is the floor on the fitted size.
        const CRect half(0, 0, c.tool->SampleFrame().Width() / 2,
                         c.tool->SampleFrame().Height() / 2);
        // For example, "-step0(member:Member): bool" has 27 characters: 27 x 6 + 10 = 172, unless
        // half the sample is wider; +1 allows rounding.
        EXPECT_LE(fitted.Width(), std::max<int32_t>(int32_t(longest) * 6 + 10, half.Width()) + 1);
        // Listed: 12 lines of 12 give 144; otherwise one line of 12.
        EXPECT_LE(fitted.Height(), std::max<int32_t>(12 * (listed ? 12 : 1), half.Height()) + 1);
        // The place keeps its centre.
        EXPECT_LE(std::abs(fitted.CenterPoint().x - 135), 1);
        EXPECT_LE(std::abs(fitted.CenterPoint().y - 125), 1);
        DiscardDrawable(std::move(owned), &scope);
    }
}

TEST_F(ClassDiagramTest, TheArrowheadIsDrawnAtTheTargetEnd) {
    // The vertices run from source to target, so back() is the end on Shape.
    const CPoint end = link->Vertices().back();
    const CPoint start = link->Vertices().front();
    // The link runs from Circle's top edge up to Shape's bottom edge.
    EXPECT_LE(std::abs(start.y - 260), 1);
    EXPECT_LE(std::abs(end.y - 140), 1);
    RecordingDC dc;
    link->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    const auto polygons = dc.CallsNamed("Polygon");
    // The only polygon drawn is the arrowhead.
    ASSERT_EQ(polygons.size(), 1u);
    // Every corner of the head lies within its 20 x 30 box at the target end.
    std::istringstream in(polygons[0].substr(polygons[0].find(' ') + 1));
    int count = 0;
    in >> count;
    // The head is a triangle.
    EXPECT_EQ(count, 3);
    bool tip = false;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        char comma = 0;
        in >> x >> comma >> y;
        EXPECT_LE(std::abs(x - end.x), 16) << polygons[0];
        EXPECT_LE(std::abs(y - end.y), 21) << polygons[0];
        // No corner lies more than a pixel above the tip, so the head opens toward the source
        // below.
        EXPECT_GE(y, end.y - 1) << polygons[0];
        // One corner must sit within a pixel of the link's end.
        tip = tip || (std::abs(x - end.x) <= 1 && std::abs(y - end.y) <= 1);
    }
    EXPECT_TRUE(tip) << polygons[0];
}

TEST_F(ClassDiagramTest, AGroupRecordKeepsItsPlacesAndLinks) {
    const std::string record =
        "(group ((place \"\" (2) \"\" (junctions) 10 \"GP000000000001\" (0 0 70 50) (-5 -5 75 55) "
        "(3 3 67 47) 1 0 nil \"\") "
        "(link \"GP000000000001\" \"GP000000000001\" (0 0 70 0) 3 \"\" \"\" \"%%\" \"%%\" \"\" "
        "\"\" "
        "\"\" 1 0 (0 0 0 0) (0 0 0 0) (0 0 0 0) 0 0 \"GL000000000001\" (0 0 70 1) (0 0 70 1) "
        "(0 0 0 0) 2 0 nil \"\")) "
        "33 \"GG000000000001\" (0 0 70 50) (0 0 0 0) (0 0 0 0) 4 1 nil \"\")";
    // Resolves identifiers against the project and the notation's tools.
    GuidScope withTools(&project, &notation.guidMap);
    // read parses the text into a record; it is the fixture's, not the local string's.
    std::unique_ptr<Drawable> d = CreateDrawableFromRecord(read(record), &withTools);
    ASSERT_NE(d, nullptr);
    auto* group = dynamic_cast<PrimitiveGroup*>(d.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Members().size(), 2u);
    EXPECT_TRUE(group->Members().front()->IsPlace());
    EXPECT_TRUE(group->Members().back()->IsLink());
    // Resolves the link's recorded references to the group's members; before this, GetSource would
    // not point at the place.
    group->ResolveRefs(nullptr, &withTools, false);
    auto* member = static_cast<Link*>(group->Members().back().get());
    EXPECT_EQ(member->GetSource(), group->Members().front().get());
    EXPECT_EQ(member->Tool(), inheritance);
    // The group is not in the model, so it is detached here.
    group->Detach(&withTools);
}

// A stereotype is drawn inside the box, above the name, for every place
// tool of the built-in and the shipped notation, with and without the
// members listed: a place sized to its text (as a new or renamed place
// grows, and as Auto Size fits it) holds the stereotype and the name, and
// neither is crossed by a line of the tool's drawing across the box.
TEST_F(ClassDiagramTest, AStereotypeIsDrawnInsideEveryShapeThatHoldsIt) {
    NotationTemplate shipped;
    CreateTemplate(shipped, QM_NOTATIONS_DIR "/UML2.1.not");
    std::vector<std::pair<std::string, ToolModel*>> tools;
    // Collects the place tools of both notations whose ids fall from TkFirstPlace up to 29.
    for (NotationTemplate* n : {&notation, &shipped})
        for (int i = 0; i < n->ToolCount(); ++i)
            if (ToolModel* tool = n->ToolAt(i);
                tool != nullptr && tool->IsPlaceTool() && tool->id >= TkFirstPlace && tool->id < 30)
                tools.emplace_back((n == &notation ? "built-in " : "shipped ") + tool->name, tool);
    // At least two tools from each notation, as a guard against the filter matching nothing.
    ASSERT_GE(tools.size(), 4u);
    for (const auto& [label, tool] : tools) {
        for (const bool members : {false, true}) {
            for (const bool autoSize : {false, true}) {
                SCOPED_TRACE(::testing::Message() << label << (members ? ", members" : "")
                                                  << (autoSize ? ", auto size" : ", grown"));
                Master master;
                master.SetToolAndName(tool, "Schedulable", "");
                master.stereotype = "interface";
                auto m = std::make_unique<MasterMethod>();
                m->name = "reschedule";
                m->returnType = "bool";
                m->mode = ModeAnnotate;
                m->owner = &master;
                master.methods.push_back(std::move(m));
                Place place(&project);
                // Starts from the tool's label frame with its corner moved to (100, 100).
                CRect start = tool->LabelFrame();
                start.OffsetRect(100 - start.left, 100 - start.top);
                place.Setup(tool->id, start, &master, true);
                if (members)
                    place.placeFlags |= PfCompartments;
                else
                    place.placeFlags &= ~uint32_t(PfCompartments);
                RecordingDC dc;
                CRect sized;
                // Auto Size and the growth on a new or renamed place are the two ways a place is
                // sized to its text.
                if (autoSize)
                    place.ComputeAutoSize(&dc, sized);
                else
                    place.ComputeGrownToText(&dc, sized);
                place.SetBounds(sized);
                // The tests call Relayout after SetBounds, before drawing.
                place.Relayout();
                dc.Clear();
                place.Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
                const CRect box = place.bounds;
                const std::vector<int32_t> lines = CompartmentLines(dc, box);
                bool stereotypeDrawn = false;
                for (const DrawnText& t : DrawnTexts(dc)) {
                    SCOPED_TRACE(t.text);
                    const CRect& r = t.rect;
                    stereotypeDrawn |= t.text.find("interface") != std::string::npos;
                    // Strictly below the top: a text starting on the top line would cover it.
                    EXPECT_TRUE(r.left >= box.left && r.right <= box.right && r.top > box.top &&
                                r.bottom <= box.bottom)
                        << r.left << " " << r.top << " " << r.right << " " << r.bottom << " in "
                        << box.left << " " << box.top << " " << box.right << " " << box.bottom;
                    for (int32_t y : lines)
                        EXPECT_FALSE(r.top <= y && y < r.bottom) << "the line at " << y;
                }
                EXPECT_TRUE(stereotypeDrawn);
                // Clears the place's pointer to the local master before both leave scope. This
                // place never took a master reference.
                place.master = nullptr;
            }
        }
    }
}

// Every member of a class box is drawn, for a plain, an abstract and an
// interface class, listing attributes, operations or both, with and without
// a stereotype (an interface's own «interface» among them): at the size the
// box grows to, and one member at the size the tool gives a new place.
// Abstract and virtual operations are drawn in italics.
TEST_F(ClassDiagramTest, EveryMemberIsDrawnWhateverTheKindStereotypeAndCompartments) {
    NotationTemplate shipped;
    CreateTemplate(shipped, QM_NOTATIONS_DIR "/UML2.1.not");
    struct Kind {
        const char* name;
        uint32_t flags;
    };
    const Kind kinds[] = {
        {"class", 0}, {"abstract", MasterAbstract}, {"interface", MasterInterface}};
    struct Members {
        const char* name;
        bool attributes;
        // How many of these three operations are added, in this order.
        int operations; // ship() abstract, track() virtual, cancel() plain
    };
    const Members lists[] = {{"one attribute", true, 0},
                             {"one operation", false, 1},
                             {"operations", false, 3},
                             {"both", true, 3}};
    for (NotationTemplate* n : {&notation, &shipped}) {
        ToolModel* tool = n->GetTool(10);
        ASSERT_NE(tool, nullptr);
        for (const Kind& kind : kinds)
            for (const Members& list : lists)
                for (const char* stereotype : {"", "entity"})
                    for (const bool grown : {false, true}) {
                        // Boxes at the size the tool gives are checked with one member only; more
                        // need the grown size.
                        if (!grown && int(list.attributes) + list.operations > 1)
                            continue;
                        SCOPED_TRACE(::testing::Message()
                                     << (n == &notation ? "built-in " : "shipped ") << kind.name
                                     << ", " << list.name << ", stereotype '" << stereotype << "'"
                                     << (grown ? ", grown" : ", as placed"));
                        Master master;
                        master.SetToolAndName(tool, "Shipment", "");
                        master.masterFlags |= kind.flags;
                        master.stereotype = stereotype;
                        std::vector<std::string> expected;
                        if (list.attributes) {
                            auto a = std::make_unique<MasterAttribute>();
                            a->name = "weight";
                            a->type = "int";
                            a->mode = ModeAnnotate;
                            a->owner = &master;
                            master.attributes.push_back(std::move(a));
                            expected.push_back("weight: int");
                        }
                        // ship is abstract, track is virtual and cancel is neither; the italic
                        // check below follows these modes.
                        const std::pair<const char*, int> operations[] = {
                            {"ship", ModeAbstract}, {"track", ModeVirtual}, {"cancel", 0}};
                        for (int i = 0; i < list.operations; ++i) {
                            const auto& [name, mode] = operations[i];
                            auto m = std::make_unique<MasterMethod>();
                            m->name = name;
                            m->mode = ModeAnnotate | mode;
                            m->owner = &master;
                            master.methods.push_back(std::move(m));
                            // Matched as a substring, so any mark or return type around it is
                            // allowed.
                            expected.push_back(std::string(name) + "()");
                        }
                        Place place(&project);
                        CRect start = tool->LabelFrame();
                        start.OffsetRect(100 - start.left, 100 - start.top);
                        place.Setup(tool->id, start, &master, true);
                        RecordingDC dc;
                        if (grown) {
                            CRect sized;
                            place.ComputeGrownToText(&dc, sized);
                            place.SetBounds(sized);
                            place.Relayout();
                        }
                        dc.Clear();
                        place.Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
                        const std::vector<DrawnText> texts = DrawnTexts(dc);
                        // Same calls, in the same order, as texts: index i refers to the same
                        // drawn text in both.
                        const std::vector<std::string> calls = dc.CallsNamed("DrawText");
                        for (const std::string& member : expected) {
                            SCOPED_TRACE(member);
                            size_t found = 0;
                            for (size_t i = 0; i < texts.size(); ++i) {
                                if (texts[i].text.find(member) == std::string::npos)
                                    continue;
                                ++found;
                                // Italic when the call's font part contains "/i".
                                const bool italic =
                                    calls[i].find(" font=") != std::string::npos &&
                                    calls[i].substr(calls[i].find(" font=")).find("/i") !=
                                        std::string::npos;
                                EXPECT_EQ(italic, member == "ship()" || member == "track()")
                                    << calls[i];
                            }
                            // Exactly one drawn text holds each member: none is lost, and none is
                            // drawn twice.
                            EXPECT_EQ(found, 1u)
                                << ::testing::PrintToString(calls) << " in " << place.bounds.Width()
                                << "x" << place.bounds.Height();
                        }
                        place.master = nullptr;
                    }
    }
}

// A lifeline's head holds its name only: bound to a class with members it
// is sized as for a class without them, by the growth a rename or a new
// place makes and by Auto Size alike, in the built-in and the shipped
// notation; it still widens to a long name.
TEST_F(ClassDiagramTest, ALifelineHeadIsSizedByItsNameNotByItsClassMembers) {
    NotationTemplate shipped;
    CreateTemplate(shipped, QM_NOTATIONS_DIR "/UML2.1.not");
    struct Case {
        const char* notation;
        ToolModel* tool;
        bool autoSize;
    };
    const Case cases[] = {
        {"built-in, grown", classTool, false},
        {"built-in, auto size", classTool, true},
        {"shipped, grown", shipped.GetTool(10), false},
        {"shipped, auto size", shipped.GetTool(10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        ASSERT_NE(c.tool, nullptr);
        // Same name and tool; only rich has members.
        Master rich, bare;
        rich.SetToolAndName(c.tool, "PatientRecordKeeper", "");
        bare.SetToolAndName(c.tool, "PatientRecordKeeper", "");
        for (int i = 0; i < 6; ++i) {
            auto a = std::make_unique<MasterAttribute>();
            a->name = "attribute" + std::to_string(i);
            a->type = "int";
            a->mode = ModeAnnotate;
            a->owner = &rich;
            rich.attributes.push_back(std::move(a));
            auto m = std::make_unique<MasterMethod>();
            m->name = "aLongerOperationName" + std::to_string(i);
            m->returnType = "bool";
            m->mode = ModeAnnotate;
            m->owner = &rich;
            rich.methods.push_back(std::move(m));
        }
        // Sizes a lifeline head bound to master with compartments off. It then clears the head's
        // pointer before the local head is destroyed.
        auto sized = [&](Master& master) {
            ScenarioPlace head(&project);
            head.Setup(10, CRect(400, 40, 480, 70), &master, true);
            head.placeFlags &= ~uint32_t(PfCompartments);
            RecordingDC dc;
            CRect rect;
            if (c.autoSize)
                head.ComputeAutoSize(&dc, rect);
            else
                head.ComputeGrownToText(&dc, rect);
            head.master = nullptr;
            return rect;
        };
        const CRect withMembers = sized(rich);
        const CRect without = sized(bare);
        // The members change nothing in the size.
        EXPECT_EQ(withMembers, without);
        // The recording context measures 6 units a character and 12 a line.
        EXPECT_GE(withMembers.Width(), 6 * 19);
        // Six attributes and six operations would need far more than 60.
        EXPECT_LE(withMembers.Height(), 60);
    }
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

TEST_F(ClassDiagramTest, AModelRecordReadsItsPlacesAndLinksBack) {
    // The model's identifiers resolve through the project and the notation's tools.
    GuidScope withTools(&project, &notation.guidMap);
    // Writing reads the list alone.
    auto& drawables = const_cast<DrawableList&>(model->Drawables());
    // With kest::nil as input it writes the list and returns the records.
    kest::Cell* records = PersistDrawables(nullptr, drawables, &withTools, model.get(), nullptr,
                                           kest::nil, nullptr, false);
    const std::string written = print(records);
    // A separate map holding the two masters, so the places read resolve to the fixture's Shape
    // and Circle.
    GuidMap other;
    GuidScope again(&other, &notation.guidMap);
    other.Add(&shape);
    other.Add(&circle);
    DrawableList read;
    CRect repaint;
    // With records given it reads them into read, and repaint receives the area to redraw.
    PersistDrawables(nullptr, read, &again, nullptr, nullptr, records, &repaint, false);
    // Order is kept: Shape's place, Circle's place, then the link.
    ASSERT_EQ(read.size(), 3u);
    auto* readLink = dynamic_cast<Link*>(read.back().get());
    ASSERT_NE(readLink, nullptr);
    EXPECT_EQ(readLink->GetSource(), std::next(read.begin())->get());
    EXPECT_EQ(readLink->GetTarget(), read.front().get());
    // The link's record keeps its ends' bounds as they were when written.
    EXPECT_EQ(readLink->savedSourceBounds, circlePlace->bounds);
    EXPECT_EQ(readLink->savedTargetBounds, shapePlace->bounds);
    EXPECT_EQ(readLink->Tool(), inheritance);
    EXPECT_EQ(shape.refCount, 2); // the diagram's place and the one read
    // Writing what was read gives the same text: the round trip loses nothing.
    EXPECT_EQ(
        print(PersistDrawables(nullptr, read, &again, nullptr, nullptr, kest::nil, nullptr, false)),
        written);
    // The places read hold references to the masters, so they are detached before the masters
    // leave the map.
    for (auto& d : read)
        d->Detach(&again);
    other.Remove(&shape);
    other.Remove(&circle);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// A lifeline's head is drawn as a box with the name in it: a class, which
// a lifeline shows without its members, has no empty compartments drawn
// across the head; the name stands in the box's middle band.
TEST_F(ClassDiagramTest, ALifelineHeadIsABoxWithTheNameAndNoEmptyCompartments) {
    auto owned = std::make_unique<ScenarioPlace>(&project);
    ScenarioPlace* lifeline = owned.get();
    // Bound to Shape, whose area method a class box would list.
    lifeline->Setup(10, CRect(400, 40, 540, 100), &shape, true);
    lifeline->AddMasterReference();
    // With compartments off, the head must not draw empty compartment lines.
    lifeline->placeFlags &= ~uint32_t(PfCompartments);
    // The model owns the head from here, so the fixture's destructor detaches it.
    model->AddDrawable(std::move(owned));
    CBitmap bitmap;
    bitmap.CreateBitmap(600, 400);
    {
        PainterDC dc(bitmap);
        lifeline->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    }
    const QImage image = bitmap.Image()->copy();
    const CRect& head = lifeline->bounds;
    // The share of dark pixels along a row of the head.
    auto darkAlong = [&](int y) {
        int dark = 0;
        for (int x = head.left + 1; x < head.right - 1; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
        return double(dark) / (head.Width() - 2);
    };
    // The top outline must be dark over more than 30% of the row.
    EXPECT_GT(darkAlong(head.top), 0.3) << "the top edge";
    int text = 0;
    // Rows from top + 2 up to bottom - 3 skip the top and bottom outlines. No row may be over 30%
    // dark, which a line across the head would be.
    for (int y = head.top + 2; y < head.bottom - 2; ++y) {
        EXPECT_LT(darkAlong(y), 0.3) << "a line across the head at y = " << y;
        // Keeps the first row with any dark pixel, the name's top.
        if (darkAlong(y) > 0.0)
            text = text == 0 ? y : text;
    }
    // The name's first dark row lies below the top quarter of the box.
    EXPECT_GT(text, head.top + head.Height() / 4);
}

} // namespace
} // namespace qm::test
