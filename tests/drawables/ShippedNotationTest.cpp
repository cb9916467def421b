// The shipped UML notation (Notations/UML2.1.not): the link tools draw the
// class-diagram relations as UML 2.5 shows them, read from the template's
// own records and checked again where a drawn link puts its decoration.
#include "drawables/DrawableFactory.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/Primitives.h"
#include "drawables/TemplateFile.h"
#include "drawables/ToolModel.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"
#include "tests/drawables/DrawableFixture.h"

#include <QImage>

#include <cctype>
#include <set>
#include <sstream>

namespace qm::test {
namespace {

// One primitive of a link tool's drawing as a person names it.
struct Decoration {
    std::string end;   // "source", "middle" or "target"
    std::string shape; // "triangle", "diamond", "open arrow", ...
    bool filled = false;
    bool operator==(const Decoration& o) const {
        return end == o.end && shape == o.shape && filled == o.filled;
    }
};

std::ostream& operator<<(std::ostream& out, const Decoration& d) {
    return out << d.end << " " << (d.filled ? "filled " : "hollow ") << d.shape;
}

std::vector<Decoration> DecorationsOf(const ToolModel& tool) {
    std::vector<Decoration> out;
    const CRect frame = tool.LinkFrame();
    for (const auto& d : tool.Drawables()) {
        Decoration dec;
        dec.end = d->bounds.right <= frame.left   ? "source"
                  : d->bounds.left >= frame.right ? "target"
                                                  : "middle";
        const auto* line = dynamic_cast<const LinePrimitive*>(d.get());
        const int n = line != nullptr ? line->GetVertexCount() : 0;
        if (d->kindCode == TkPolygon && n == 3)
            dec.shape = "triangle";
        else if (d->kindCode == TkPolygon && n == 4)
            dec.shape = "diamond";
        else if (d->kindCode == TkPolyline && n == 3)
            dec.shape = "open arrow";
        else
            dec.shape = "kind " + std::to_string(d->kindCode);
        dec.filled = d->looks.fillColor == 0;
        out.push_back(dec);
    }
    return out;
}

class ShippedNotationTest : public DrawableTest {
  protected:
    ShippedNotationTest() { CreateTemplate(notation, QM_NOTATIONS_DIR "/UML2.1.not"); }
    NotationTemplate notation;
};

constexpr int kSolid = 4, kDash = 0;

TEST_F(ShippedNotationTest, LinkToolsDrawTheUmlClassDiagramRelations) {
    struct Row {
        int id;
        const char* name;
        const char* semantics;
        int lineKind;
        std::vector<Decoration> decorations;
    };
    const Row table[] = {
        {0, "Inheritance", "Inheritance", kSolid, {{"target", "triangle", false}}},
        {1, "Composition", "Composition", kSolid, {{"source", "diamond", true}}},
        {2, "Aggregation", "Aggregation", kSolid, {{"source", "diamond", false}}},
        {3, "Association", "Association", kSolid, {}},
        {100, "Directed Association", "Association", kSolid, {{"target", "open arrow", false}}},
        {8, "Realization", "Realization", kDash, {{"target", "triangle", false}}},
        {9, "Dependency", "Dependency", kDash, {{"target", "open arrow", false}}},
        {4, "Control Flow/Transition", "Unspecified", kSolid, {{"target", "open arrow", false}}},
        {5, "Data Flow", "Data-Flow", kSolid, {{"target", "triangle", true}}},
        {6,
         "Message",
         "Control-Flow",
         kSolid,
         {{"middle", "triangle", true}, {"target", "triangle", true}}},
        {7,
         "Duplex",
         "Unspecified",
         kSolid,
         {{"source", "triangle", true}, {"target", "triangle", true}}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const ToolModel* tool = notation.GetTool(row.id);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->IsLinkTool());
        EXPECT_EQ(tool->name, row.name);
        EXPECT_EQ(tool->GetSemanticsName(), row.semantics);
        EXPECT_EQ(int(tool->lineKind), row.lineKind);
        EXPECT_EQ(DecorationsOf(*tool), row.decorations);
        // The relations of a class diagram generate code by default.
        if (std::string(row.semantics) != "Unspecified" && row.id != 5 && row.id != 6) {
            EXPECT_EQ(tool->modelFlags & 1u, 1u);
        }
    }
    // Scripts and reverse engineering find the class relations by meaning.
    EXPECT_EQ(notation.FindToolBySemantics(true, 1, -1), 0);
    EXPECT_EQ(notation.FindToolBySemantics(true, 2, -1), 8);
    EXPECT_EQ(notation.FindToolBySemantics(true, 4, -1), 1);
    EXPECT_EQ(notation.FindToolBySemantics(true, 5, -1), 2);
    EXPECT_EQ(notation.FindToolBySemantics(true, 6, -1), 3);
    EXPECT_EQ(notation.FindToolBySemantics(true, 10, -1), 9);
}

TEST_F(ShippedNotationTest, ToolNamesAreUniqueAndIconSlotsDistinct) {
    std::set<std::string> names;
    std::set<int> iconSlots;
    int tools = 0;
    for (int index = 0;; ++index) {
        const int id = notation.ToolIdAt(index, true);
        if (id < 0)
            break;
        const ToolModel* tool = notation.GetTool(id);
        ASSERT_NE(tool, nullptr);
        std::string folded = tool->name;
        for (char& c : folded)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(names.insert(folded).second) << tool->name;
        EXPECT_TRUE(iconSlots.insert(tool->iconSlot).second) << tool->name;
        // Every icon lies within the strip.
        EXPECT_LE((tool->iconSlot + 1) * 16, notation.toolBitmap.Width()) << tool->name;
        // A link tool's icon is its link: the line runs along the icon's middle
        // row beside the decoration, unbroken when solid, broken when dashed.
        if (tool->IsLinkTool() && id != 6 && id != 7) {
            const bool atSource =
                !DecorationsOf(*tool).empty() && DecorationsOf(*tool).front().end == "source";
            int black = 0, columns = 0;
            for (int x = atSource ? 11 : 0; x <= (atSource ? 15 : 7); ++x, ++columns)
                black += notation.toolBitmap.PixelAt(tool->iconSlot * 16 + x, 7) == 0;
            if (tool->lineKind == kDash) {
                EXPECT_TRUE(black > 0 && black < columns) << tool->name;
            } else {
                EXPECT_EQ(black, columns) << tool->name;
            }
        }
        ++tools;
    }
    EXPECT_EQ(tools, 25);
    // The class outline is a solid line; the package has a tab over its body.
    const ToolModel* classTool = notation.GetTool(10);
    ASSERT_FALSE(classTool->Drawables().empty());
    EXPECT_EQ(int(classTool->Drawables().front()->looks.lineKind), kSolid);
    EXPECT_EQ(notation.GetTool(12)->name, "Package");
    EXPECT_EQ(notation.GetTool(12)->Drawables().size(), 2u);
    // A class diagram offers the class relations, classes, objects and packages.
    const DiagramType* classDiagram = notation.diagramTypes.FindByKind(11);
    ASSERT_NE(classDiagram, nullptr);
    for (int id : {0, 1, 2, 3, 8, 9, 10, 11, 12, 100})
        EXPECT_TRUE(classDiagram->IsToolAllowed(id)) << id;
    for (int id : {4, 5, 6, 7, 13})
        EXPECT_FALSE(classDiagram->IsToolAllowed(id)) << id;
}

// The points of the first recorded call of a kind ("Polygon", "Polyline")
// drawn after the link's own path.
std::vector<CPoint> PointsOf(const std::string& call) {
    std::istringstream in(call.substr(call.find(' ') + 1));
    int count = 0;
    in >> count;
    std::vector<CPoint> points;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0;
        char comma = 0;
        in >> x >> comma >> y;
        points.emplace_back(x, y);
    }
    return points;
}

// A place of the shipped notation's tool drawn alone at zoom 1 on white.
QImage DrawnAlone(GuidMap& project, GuidScope& scope, NotationTemplate& notation, int toolId,
                  const std::string& name, int32_t masterFlags, const CRect& at) {
    Master master;
    master.SetToolAndName(notation.GetTool(toolId), name, "");
    master.masterFlags = masterFlags;
    auto place = std::make_unique<Place>(&project);
    place->Setup(toolId, at, &master, true);
    place->AddMasterReference();
    ImageDC dc(at.right + 20, at.bottom + 20);
    dc.FillSolidRect(CRect(0, 0, at.right + 20, at.bottom + 20), RGB(255, 255, 255));
    place->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    QImage image = dc.GetImage().copy();
    DiscardDrawable(std::move(place), &scope);
    return image;
}

bool IsDark(QRgb pixel) {
    return qGray(pixel) < 128;
}

// An abstract class's picture differs from a plain one's (its name leans),
// and so does an interface's, whose «interface» stands inside the box under
// an unbroken top border; the master list says what each is.
TEST_F(ShippedNotationTest, AbstractClassesAndInterfacesAreMarked) {
    const CRect at(10, 10, 170, 110);
    const QImage plain = DrawnAlone(project, scope, notation, 10, "Appointment", MasterGenCode, at);
    const QImage abstract =
        DrawnAlone(project, scope, notation, 10, "Appointment", MasterGenCode | MasterAbstract, at);
    const QImage interface = DrawnAlone(project, scope, notation, 10, "Appointment",
                                        MasterGenCode | MasterInterface, at);
    EXPECT_NE(plain, abstract);
    EXPECT_NE(plain, interface);
    for (const QImage* image : {&plain, &interface}) {
        for (int x = at.left + 1; x < at.right - 1; ++x)
            EXPECT_TRUE(IsDark(image->pixel(x, at.top))) << "top border at " << x;
    }
    // The interface's stereotype is text inside the box, above the name.
    int inkRows = 0;
    for (int y = at.top + 2; y < at.top + 40; ++y) {
        bool ink = false;
        for (int x = at.left + 2; x < at.right - 2; ++x)
            ink = ink || IsDark(interface.pixel(x, y)) != IsDark(plain.pixel(x, y));
        inkRows += ink ? 1 : 0;
    }
    EXPECT_GT(inkRows, 4);

    Master master;
    master.SetToolAndName(notation.GetTool(10), "Appointment", "");
    EXPECT_EQ(master.KindName(), "Class");
    master.masterFlags |= MasterAbstract;
    EXPECT_EQ(master.KindName(), "Abstract Class");
    master.masterFlags |= MasterInterface;
    EXPECT_EQ(master.KindName(), "Interface");
    EXPECT_EQ(master.ShownStereotype(), "interface");
    master.stereotype = "remote";
    EXPECT_EQ(master.ShownStereotype(), "remote");
}

// A place of the tool with every line of lines listed as an attribute, drawn
// alone on white at the zoom (the place at `at` in the drawing's units).
QImage DrawnListing(GuidMap& project, GuidScope& scope, NotationTemplate& notation, int toolId,
                    const std::vector<std::string>& lines, const CRect& at, double zoom) {
    Master master;
    master.SetToolAndName(notation.GetTool(toolId), "Wide", "");
    for (const std::string& line : lines) {
        auto attribute = std::make_unique<MasterAttribute>();
        attribute->name = line;
        attribute->type = "void(*)(void* ctx, const xmlChar* elem, const xmlChar* fullname, int "
                          "type, int def, const xmlChar* defaultValue, xmlEnumerationPtr tree)";
        attribute->access = AccessPublic;
        attribute->mode = ModeAnnotate;
        attribute->owner = &master;
        master.attributes.push_back(std::move(attribute));
    }
    auto place = std::make_unique<Place>(&project);
    place->Setup(toolId, at, &master, true);
    place->AddMasterReference();
    // As a place drawn with the tool or made from sources: every look
    // inherits, so text is set on the white of the box.
    place->looks.Init(true, nullptr);
    const int32_t width = int32_t((at.right + 20) * zoom) + 1;
    const int32_t height = int32_t((at.bottom + 20) * zoom) + 1;
    ImageDC dc(width, height);
    dc.FillSolidRect(CRect(0, 0, width, height), RGB(255, 255, 255));
    place->Draw(dc, nullptr, zoom, nullptr, nullptr, 0);
    QImage image = dc.GetImage().copy();
    DiscardDrawable(std::move(place), &scope);
    return image;
}

// Every listed member line lies inside the outline drawn beside it, which it
// leaves whole: for a class (an outline divided by lines) and a package (a
// tab over a box, listing below its name), at the size a few members need
// and as tall as a package of hundreds of members is (whose tab stays a tab
// instead of stretching down beside the list), on the screen and at the
// smaller and larger scales of printing and zooming. The lines are far
// wider than the place: they are cut at its sides.
TEST_F(ShippedNotationTest, ListedMembersStayInsideTheOutlineAndLeaveItWhole) {
    const std::vector<std::string> wide = {"attributeDeclSAXFunc",      "elementDeclSAXFunc",
                                           "unparsedEntityDeclSAXFunc", "setDocumentLocator",
                                           "internalSubsetSAXFunc",     "ignorableWhitespace"};
    const CRect sizes[] = {CRect(20, 20, 200, 220), CRect(20, 20, 200, 1020)};
    for (int toolId : {10, 12}) {
        for (const CRect& at : sizes) {
            for (double zoom : {1.0, 0.65, 2.0}) {
                SCOPED_TRACE("tool " + std::to_string(toolId) + ", " + std::to_string(at.Height()) +
                             " high, at zoom " + std::to_string(zoom));
                const QImage empty = DrawnListing(project, scope, notation, toolId, {}, at, zoom);
                const QImage listed =
                    DrawnListing(project, scope, notation, toolId, wide, at, zoom);
                ASSERT_EQ(empty.size(), listed.size());
                int rows = 0, outside = 0, wiped = 0;
                for (int y = 0; y < listed.height(); ++y) {
                    int first = -1, last = -1;
                    for (int x = 0; x < listed.width(); ++x)
                        if (IsDark(listed.pixel(x, y)) && !IsDark(empty.pixel(x, y))) {
                            first = first < 0 ? x : first;
                            last = x;
                        }
                    if (first < 0)
                        continue;
                    ++rows;
                    // The outline beside the row's text, on either side.
                    int left = -1, right = -1;
                    for (int x = first; x >= 0 && left < 0; --x)
                        left = IsDark(empty.pixel(x, y)) ? x : -1;
                    for (int x = last; x < empty.width() && right < 0; ++x)
                        right = IsDark(empty.pixel(x, y)) ? x : -1;
                    if (left < 0 || right < 0) {
                        ++outside;
                        continue;
                    }
                    wiped += !IsDark(listed.pixel(left, y));
                    wiped += !IsDark(listed.pixel(right, y));
                }
                EXPECT_GT(rows, int(5 * 10 * zoom));
                EXPECT_EQ(outside, 0);
                EXPECT_EQ(wiped, 0);
            }
        }
    }
}

// Every box-like outline of the shipped notation's place tools is closed:
// the Object tool's name band has its left edge.
TEST_F(ShippedNotationTest, TheObjectToolsOutlineIsClosed) {
    const CRect at(10, 10, 170, 110);
    const QImage object = DrawnAlone(project, scope, notation, 11, "a", MasterGenCode, at);
    for (int y = at.top + 1; y < at.bottom - 1; ++y)
        EXPECT_TRUE(IsDark(object.pixel(at.left, y))) << "left edge at " << y;
}

// The sequence diagram's palette has a message tool whose links offer the
// call menu of the class they call ("Call..." after a message).
TEST_F(ShippedNotationTest, TheSequencePaletteOffersTheCallMenu) {
    const DiagramType* sequence = notation.diagramTypes.FindByKind(MkSequence);
    ASSERT_NE(sequence, nullptr);
    std::vector<std::string> calling;
    for (int id = 0; id < 32; ++id) {
        ToolModel* tool = notation.GetTool(id);
        if (tool == nullptr || !sequence->IsToolAllowed(id) || tool->IsPlaceTool())
            continue;
        Link link(&project);
        link.SetTool(tool);
        if (link.CanPopupCall())
            calling.push_back(tool->name);
        link.Detach(&scope);
    }
    EXPECT_EQ(calling, std::vector<std::string>{"Message"});
}

TEST_F(ShippedNotationTest, ADrawnLinkPutsItsDecorationAtTheEndItsToolNames) {
    // A link from Part (below) up to Whole (above): the source end is at
    // Part's top edge (y 260), the target end at Whole's bottom edge (y 140).
    std::unique_ptr<Model> model = CreateModelOfKind(&project, &notation, 11);
    Master whole, part;
    whole.SetToolAndName(notation.GetTool(10), "Whole", "");
    part.SetToolAndName(notation.GetTool(10), "Part", "");
    auto place = [&](Master* m, const CRect& r) {
        auto owned = std::make_unique<Place>(&project);
        Place* p = owned.get();
        p->Setup(10, r, m, true);
        p->AddMasterReference();
        model->AddDrawable(std::move(owned));
        return p;
    };
    Place* top = place(&whole, CRect(200, 40, 340, 140));
    Place* bottom = place(&part, CRect(200, 260, 340, 360));
    for (int id : {0, 1, 2, 3, 8, 9, 100}) {
        ToolModel* tool = notation.GetTool(id);
        SCOPED_TRACE(tool->name);
        Link link(&project);
        link.Connect(id, tool, bottom, top, 0);
        link.looks.Init(true, nullptr);
        RecordingDC dc;
        link.Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
        // The path's pen: dashed for realization and dependency.
        const auto pens = dc.CallsNamed("SelectPen");
        ASSERT_FALSE(pens.empty());
        std::istringstream pen(pens.front().substr(10));
        int style = -1;
        pen >> style;
        EXPECT_EQ(style, tool->lineKind == kDash ? PS_DASH : PS_SOLID);
        // The decorations are drawn solid, also on a dashed link: the pen in
        // use at each closed shape or three-point line is a solid one.
        int penStyle = -1, decorationsSeen = 0;
        for (const std::string& call : dc.calls) {
            if (call.rfind("SelectPen ", 0) == 0) {
                std::istringstream in(call.substr(10));
                in >> penStyle;
            } else if (call.rfind("Polygon", 0) == 0 ||
                       (call.rfind("Polyline", 0) == 0 && PointsOf(call).size() == 3)) {
                ++decorationsSeen;
                EXPECT_EQ(penStyle, PS_SOLID) << call;
            }
        }
        EXPECT_EQ(decorationsSeen, int(DecorationsOf(*tool).size()));
        // Each decoration lies within 21 units of the end its tool names.
        const std::vector<Decoration> wanted = DecorationsOf(*tool);
        std::vector<std::string> drawn = dc.CallsNamed("Polygon");
        for (const std::string& call : dc.CallsNamed("Polyline")) {
            if (PointsOf(call).size() == 3)
                drawn.push_back(call);
        }
        ASSERT_EQ(drawn.size(), wanted.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            const CPoint end =
                wanted[i].end == "source" ? link.Vertices().front() : link.Vertices().back();
            for (const CPoint& p : PointsOf(drawn[i])) {
                EXPECT_LE(std::abs(p.x - end.x), 21) << drawn[i];
                EXPECT_LE(std::abs(p.y - end.y), 21) << drawn[i];
                // On the link's side of the node it touches.
                if (wanted[i].end == "source") {
                    EXPECT_LE(p.y, end.y + 1) << drawn[i];
                } else {
                    EXPECT_GE(p.y, end.y - 1) << drawn[i];
                }
            }
        }
        link.Detach(&scope);
    }
    model->Detach(&scope);
}

} // namespace
} // namespace qm::test
