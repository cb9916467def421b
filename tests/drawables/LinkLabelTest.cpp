// A named association with roles and multiplicities, drawn with the shipped
// notation: its name and both end texts are measured to their texts and drawn
// whole, each inside its label rectangle, at every zoom, on a recording
// device, in pixels as the view and the image export draw them, and in a
// printed PDF read back as text.
#include "drawables/DrawingSwitches.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/ModelPrinting.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/SymbolDrawing.h"
#include "drawables/TemplateFile.h"
#include "drawables/ToolModel.h"
#include "drawables/ZoomScaling.h"
#include "platform/PagedDevice.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"
#include "platform/UserSettings.h"
#include "tests/drawables/DrawableFixture.h"
#include "tests/drawables/EndLabelChecks.h"
#include "tests/drawables/LinkLabelDiagram.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <sstream>

namespace qm::test {
namespace {

const double kZooms[] = {0.5, 1.0, 2.0};

class LinkLabelTest : public DrawableTest, public LinkLabelDiagram {
  protected:
    LinkLabelTest() : settingsScope(&settings) {
        CreateTemplate(notation, QM_NOTATIONS_DIR "/UML2.1.not");
        model = CreateModelOfKind(&project, &notation, 11);
        BuildDiagram(notation, project, *model);
    }
    ~LinkLabelTest() override { model->Detach(&scope); }

    // What the link's texts leave on an image: the drawing with the texts
    // compared with the same drawing without them.
    QImage Render(double zoom, bool texts) {
        return WithTexts(texts, [&] {
            CBitmap bitmap;
            bitmap.CreateBitmap(int32_t(640 * zoom), int32_t(260 * zoom));
            {
                PainterDC dc(bitmap);
                dc.FillSolidRect(CRect(0, 0, int32_t(640 * zoom), int32_t(260 * zoom)),
                                 RGB(255, 255, 255));
                model->SetZoom(zoom);
                model->Draw(dc, false);
                model->SetZoom(1.0);
            }
            return bitmap.Image()->copy();
        });
    }

    FixedUserSettings settings{kDefaultOptions | ShowLinkCardinalities};
    ScopedInstall<const UserSettings> settingsScope;
    NotationTemplate notation;
    std::unique_ptr<Model> model;
};

TEST_F(LinkLabelTest, TheRecordedDrawingShowsEveryLabelWholeInsideItsRectangle) {
    RecordingDC dc;
    // The old label box of the tool is 20 units wide, too small for any of
    // the texts; measuring gives each label its text's room.
    EXPECT_EQ(link->labelRect.Width(), 20);
    link->MeasureLabels(dc);
    for (const Label& label : Labels()) {
        SCOPED_TRACE(label.text);
        // The recording context measures 6 units a character at 12 high.
        EXPECT_GE(label.rect.Width(), int32_t(label.text.size()) * 6 + 2);
        EXPECT_GE(label.rect.Height(), 12);
    }
    for (double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        dc.Clear();
        link->Draw(dc, nullptr, zoom, nullptr, nullptr, 0);
        std::vector<std::string> drawn;
        for (const std::string& call : dc.CallsNamed("DrawText")) {
            const size_t close = call.rfind("\" ");
            const std::string text = call.substr(10, close - 10);
            drawn.push_back(text);
            std::istringstream in(call.substr(close + 2));
            CRect box;
            in >> box.left >> box.top >> box.right >> box.bottom;
            // The character width of the font the call drew with.
            const size_t at = call.find("font=");
            const int height = std::abs(std::atoi(call.c_str() + call.find('/', at) + 1));
            for (const Label& label : Labels()) {
                if (label.text != text)
                    continue;
                const CRect scaled = ScaleByZoom(label.rect, zoom);
                EXPECT_TRUE(box.left >= scaled.left && box.right <= scaled.right &&
                            box.top >= scaled.top && box.bottom <= scaled.bottom)
                    << text << " in " << box.left << " " << box.top << " " << box.right << " "
                    << box.bottom << " label " << scaled.left << " " << scaled.top << " "
                    << scaled.right << " " << scaled.bottom;
                EXPECT_LT(int32_t(text.size()) * (height / 2), box.Width()) << text;
            }
        }
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, (std::vector<std::string>{"borrows", "loans #0..*", "member #1"}));
    }
    // With the option off the end texts are not drawn.
    settings.SetOptionWord(kDefaultOptions & ~uint32_t(ShowLinkCardinalities));
    dc.Clear();
    link->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    EXPECT_EQ(dc.CallsNamed("DrawText").size(), 1u);
}

TEST_F(LinkLabelTest, OnScreenEveryLabelIsWholeAndInsideItsRectangleAtEveryZoom) {
    MeasureLabels();
    for (double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        const QImage with = Render(zoom, true);
        const QImage without = Render(zoom, false);
        if (const char* dump = std::getenv("QM_DUMP_LINK_LABELS"))
            with.save(
                QString::fromStdString(std::string(dump) + "-" + std::to_string(zoom) + ".png"));
        // Every pixel the texts change lies in one of the label rectangles;
        // each text's ink spans nearly its whole measured width (a text cut
        // to a few characters spans far less).
        const std::vector<Label> labels = Labels();
        const Ink ink = InkOf(with, without, zoom, CPoint(0, 0));
        EXPECT_EQ(ink.stray, 0);
        for (size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i].text);
            const int32_t expected = TextWidth(labels[i].text, zoom);
            EXPECT_GE(ink.spans[i], expected * 8 / 10);
            EXPECT_LE(expected, ScaleByZoom(labels[i].rect, zoom).Width());
        }
    }
}

TEST_F(LinkLabelTest, APrintedPdfHoldsEveryLabelWhole) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the PDF";
    MeasureLabels();
    QTemporaryDir dir;
    for (double zoom : kZooms) {
        SCOPED_TRACE(zoom);
        const std::string path = dir.filePath("labels.pdf").toStdString();
        model->BestPageMatrix(2000, 2000);
        {
            PdfPagedDevice device(path);
            ASSERT_TRUE(device.IsOpen());
            int page = 1;
            ScopedDrawingSwitch printing(DrawingSwitch::Printing);
            model->PrintPages(PrintJob{"Library", nullptr}, device, 0, page, 2000, 2000, zoom);
        }
        QProcess process;
        process.start("pdftotext", {QString::fromStdString(path), "-"});
        ASSERT_TRUE(process.waitForFinished(30000));
        const std::string text = process.readAllStandardOutput().toStdString();
        for (const char* label : {"borrows", "member #1", "loans #0..*"})
            EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;
    }
}

// End labels laid out as the diagram changes: a class whose links are
// rerouted (as a move of it does) gives each end label a place beside its
// line that crosses no line of its link, keeps off both classes and their
// shadows, and overlaps no other end label at the class. The cases are the
// layouts that broke each rule: two links leaving one side close together,
// a stepped link turning back over its end label, and a link arriving
// shallowly at a class's top edge.
class EndLabelLayoutTest : public DrawableTest {
  protected:
    EndLabelLayoutTest() : settingsScope(&settings) {
        CreateTemplate(notation, QM_NOTATIONS_DIR "/UML2.1.not");
    }
    ~EndLabelLayoutTest() override { DropModel(); }
    void DropModel() {
        if (model != nullptr)
            model->Detach(&scope);
        model.reset();
    }

    Place* AddClass(const char* name, const CRect& r) {
        masters.push_back(std::make_unique<Master>());
        masters.back()->SetToolAndName(notation.GetTool(10), name, "");
        auto owned = std::make_unique<Place>(&project);
        Place* p = owned.get();
        p->Setup(10, r, masters.back().get(), true);
        p->AddMasterReference();
        model->AddDrawable(std::move(owned));
        return p;
    }
    // An association (tool 3) with the two end texts; a path of more than
    // two points makes it a stepped link along them.
    Link* AddLink(Place* from, Place* to, const char* source, const char* target,
                  const std::vector<CPoint>& path = {}) {
        auto owned = std::make_unique<Link>(&project);
        Link* link = owned.get();
        link->Connect(3, notation.GetTool(3), from, to, 0);
        if (!path.empty()) {
            link->options |= LoStepped;
            link->SetVertices(path);
        }
        model->AddDrawable(std::move(owned));
        link->sourceEnd = source;
        link->targetEnd = target;
        CBitmap bitmap;
        bitmap.CreateBitmap(8, 8);
        PainterDC measure(bitmap);
        link->MeasureLabels(measure);
        return link;
    }
    // Reroutes the links of place, as a move of it does.
    void Reroute(Place* place) {
        model->MarkAll(0);
        place->Mark(1, 1, 0);
        CRect repaint;
        model->UpdateLinkGeometry(nullptr, repaint, false);
        model->MarkAll(0);
    }

    FixedUserSettings settings{kDefaultOptions | ShowLinkCardinalities | ShadowPlaces};
    ScopedInstall<const UserSettings> settingsScope;
    NotationTemplate notation;
    std::vector<std::unique_ptr<Master>> masters;
    std::unique_ptr<Model> model;
};

TEST_F(EndLabelLayoutTest, EndLabelsSitBesideTheirLineOffTheClassesAndApart) {
    const struct {
        const char* name;
        CRect other[2];
        // Stepped paths from the centre class to each other class; empty
        // for straight links.
        std::vector<CPoint> paths[2];
    } cases[] = {
        {"two links leave one side close together",
         {CRect(440, 40, 560, 100), CRect(440, 160, 560, 220)},
         {}},
        {"a stepped link turns back over its end label",
         {CRect(300, 0, 420, 40), CRect(300, 240, 420, 300)},
         {{CPoint(160, 150), CPoint(190, 150), CPoint(190, 20), CPoint(300, 20)},
          {CPoint(100, 160), CPoint(100, 270), CPoint(300, 270)}}},
        {"a link arrives shallowly at a class's top edge",
         {CRect(180, 150, 480, 210), CRect(-300, 100, -180, 160)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropModel();
        model = CreateModelOfKind(&project, &notation, 11);
        Place* centre = AddClass("Patient", CRect(40, 100, 160, 160));
        std::vector<Link*> links;
        for (int i = 0; i < 2; ++i) {
            Place* other = AddClass(i == 0 ? "Booking" : "Appointment", c.other[i]);
            links.push_back(AddLink(centre, other, "patient%%1",
                                    i == 0 ? "bookings%%0..*" : "appointments%%0..*", c.paths[i]));
        }
        Reroute(centre);
        std::vector<std::pair<CRect, const Drawable*>> atCentre;
        for (Link* link : links) {
            const std::pair<const CRect*, const Drawable*> ends[] = {
                {&link->sourceLabelRect, link->GetSourcePlace()},
                {&link->targetLabelRect, link->GetTargetPlace()}};
            for (const auto& [label, place] : ends) {
                ASSERT_FALSE(label->IsRectEmpty());
                const std::vector<CPoint>& v = link->Vertices();
                for (size_t i = 0; i + 1 < v.size(); ++i)
                    EXPECT_FALSE(SegmentMeetsRect(v[i], v[i + 1], *label))
                        << "label " << label->left << "," << label->top << " crosses segment " << i;
                for (const Drawable* end : {link->GetSourcePlace(), link->GetTargetPlace()}) {
                    CRect shadowed = end->bounds;
                    shadowed.right += kShadowOffset;
                    shadowed.bottom += kShadowOffset;
                    CRect common;
                    EXPECT_FALSE(common.IntersectRect(shadowed, *label))
                        << "label " << label->left << "," << label->top << " on a class";
                }
                if (place == centre)
                    atCentre.emplace_back(*label, link);
            }
        }
        for (size_t i = 0; i < atCentre.size(); ++i)
            for (size_t j = i + 1; j < atCentre.size(); ++j) {
                CRect common;
                EXPECT_FALSE(common.IntersectRect(atCentre[i].first, atCentre[j].first))
                    << "end labels at the class overlap";
            }
    }
}

// A class diagram of 20 classes drawn by hand, as a person draws one: rows
// and columns of classes at the distances people leave (60 to 100 units),
// each linked to its neighbours across and down, with diagonals, long
// links passing other classes, a class that many links reach, and names on
// some links; every link made after the last, its end labels laid out as
// the editor lays out a new link's (the labels it lies on giving way). Then a class moves, as a
// drag does. Every end label stays next to its end (within 30 units of the end point), on no other
// label and on no link's name.
TEST_F(EndLabelLayoutTest, EveryEndLabelOfAHandDrawnDiagramStaysAtItsEndApartFromTheOthers) {
    model = CreateModelOfKind(&project, &notation, 11);
    const int32_t columns[] = {40, 240, 420, 620, 800};
    const int32_t rows[] = {40, 180, 300, 460};
    std::vector<Place*> classes;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            const std::string name = "Class" + std::to_string(row * 5 + column);
            classes.push_back(AddClass(name.c_str(), CRect(columns[column], rows[row],
                                                           columns[column] + 120, rows[row] + 60)));
        }
    const struct {
        int from, to;
        const char* name;
    } links[] = {
        {0, 1, "owns"}, {1, 2, ""},       {2, 3, "holds"},  {3, 4, ""},        {5, 6, ""},
        {6, 7, "uses"}, {7, 8, ""},       {8, 9, ""},       {10, 11, "keeps"}, {11, 12, ""},
        {12, 13, ""},   {13, 14, ""},     {15, 16, ""},     {16, 17, "lists"}, {17, 18, ""},
        {18, 19, ""},   {0, 5, ""},       {5, 10, "plans"}, {10, 15, ""},      {2, 7, ""},
        {7, 12, ""},    {12, 17, ""},     {4, 9, ""},       {9, 14, ""},       {14, 19, "ends"},
        {0, 6, ""},     {6, 12, ""},      {4, 8, ""},       {8, 12, ""},       {1, 12, "hub"},
        {11, 7, ""},    {0, 19, "spans"}, {15, 4, ""},      {2, 17, ""},
    };
    int number = 0;
    for (const auto& l : links) {
        const std::string from = "role" + std::to_string(number) + "%%1";
        const std::string to = "items" + std::to_string(number) + "%%0..*";
        Link* link =
            AddLink(classes[size_t(l.from)], classes[size_t(l.to)], from.c_str(), to.c_str());
        link->name = l.name;
        link->LayoutName();
        SettleEndLabels(*link, model->Drawables());
        ++number;
    }
    int labels = 0;
    for (const std::string& fault : EndLabelFaults(model->Drawables(), labels))
        ADD_FAILURE() << "drawn: " << fault;
    EXPECT_EQ(labels, 2 * int(std::size(links)));
    // A drag of the hub class: its links are rerouted and their labels laid
    // out again among the others.
    CRect repaint;
    model->MarkAll(0);
    classes[12]->MoveBy(20, -10, repaint);
    Reroute(classes[12]);
    for (const std::string& fault : EndLabelFaults(model->Drawables(), labels))
        ADD_FAILURE() << "moved: " << fault;
}

// A link drawn at 45 degrees into a class whose bottom already holds
// another link's end label (the clinic's staff aggregation reaching the
// doctor below its "doctor #1"): every place tried beside a diagonal line
// touched the line within the clearance, so the label was put on the other
// one instead.
TEST_F(EndLabelLayoutTest, ADiagonalLinkKeepsItsEndLabelOffAnotherAtTheClass) {
    model = CreateModelOfKind(&project, &notation, 11);
    Place* doctor = AddClass("Doctor", CRect(454, 170, 594, 270));
    Place* appointment = AddClass("Appointment", CRect(294, 350, 434, 450));
    Place* clinic = AddClass("Clinic", CRect(634, 350, 774, 450));
    Link* treats = AddLink(doctor, appointment, "doctor%%1", "bookings%%0..*");
    LayoutEndLabelsAmong(*treats, model->Drawables());
    Link* staff = AddLink(clinic, doctor, "clinic%%1", "staff%%*");
    LayoutEndLabelsAmong(*staff, model->Drawables());
    const CRect& mine = staff->targetLabelRect;
    ASSERT_FALSE(mine.IsRectEmpty());
    CRect common;
    EXPECT_FALSE(common.IntersectRect(mine, treats->sourceLabelRect))
        << "staff's label " << mine.left << "," << mine.top << " lies on doctor's "
        << treats->sourceLabelRect.left << "," << treats->sourceLabelRect.top;
    const std::vector<CPoint>& v = staff->Vertices();
    for (size_t i = 0; i + 1 < v.size(); ++i)
        EXPECT_FALSE(SegmentMeetsRect(v[i], v[i + 1], mine)) << "crosses its own line";
    CRect shadowed = doctor->bounds;
    shadowed.right += kShadowOffset;
    shadowed.bottom += kShadowOffset;
    EXPECT_FALSE(common.IntersectRect(shadowed, mine)) << "on the class";
}

// A link's name stands beside its line for every link tool of the notation
// that draws one: above a segment that runs across, right of one that runs
// down, clear of a slanted one too. The text as drawn meets no segment of
// its link, and stays near the middle of its segment; a middle decoration
// (the message's arrow) stays on the line under its text.
TEST_F(EndLabelLayoutTest, ALinksNameStandsBesideItsLineForEveryLinkTool) {
    const struct {
        const char* name;
        CRect other;
    } layouts[] = {
        {"across", CRect(500, 100, 620, 160)},
        {"down", CRect(40, 400, 160, 460)},
        {"slanted", CRect(420, 260, 540, 320)},
        {"steep", CRect(200, 500, 320, 560)},
    };
    int tried = 0;
    for (int toolId = 0; toolId < 256; ++toolId) {
        if (!notation.IsLinkTool(toolId))
            continue;
        ToolModel* tool = notation.GetTool(toolId);
        for (const auto& layout : layouts) {
            SCOPED_TRACE(::testing::Message() << tool->name << ", " << layout.name);
            DropModel();
            model = CreateModelOfKind(&project, &notation, 11);
            Place* from = AddClass("Patient", CRect(40, 100, 160, 160));
            Place* to = AddClass("Appointment", layout.other);
            auto owned = std::make_unique<Link>(&project);
            Link* link = owned.get();
            link->Connect(toolId, tool, from, to, 0);
            model->AddDrawable(std::move(owned));
            link->name = "books an appointment with";
            RecordingDC dc;
            link->MeasureLabels(dc);
            ++tried;
            const std::vector<CPoint>& v = link->Vertices();
            ASSERT_EQ(v.size(), 2u);
            for (const CRect* r : {&link->labelRect, &link->nameRect})
                EXPECT_FALSE(SegmentMeetsRect(v[0], v[1], *r))
                    << "the name's box " << r->left << "," << r->top << "," << r->right << ","
                    << r->bottom << " is crossed by its line";
            // Beside the middle, not pushed far off.
            const CPoint mid((v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2);
            CRect near = link->labelRect;
            near.InflateRect(40, 40);
            EXPECT_TRUE(near.PtInRect(mid));
            dc.Clear();
            link->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
            bool named = false;
            for (const std::string& call : dc.CallsNamed("DrawText")) {
                const size_t close = call.rfind("\" ");
                if (call.find("books") == std::string::npos)
                    continue;
                named = true;
                std::istringstream in(call.substr(close + 2));
                CRect box;
                in >> box.left >> box.top >> box.right >> box.bottom;
                EXPECT_FALSE(SegmentMeetsRect(v[0], v[1], box))
                    << "the drawn name " << box.left << "," << box.top << "," << box.right << ","
                    << box.bottom << " is crossed by its line";
            }
            EXPECT_TRUE(named);
            // A decoration drawn in the middle of the line (the message's
            // arrow) stays on the line: the middle of every shape drawn near
            // the middle of the link lies on it.
            const CRect frame = tool->LinkFrame();
            bool decorated = false;
            for (const auto& d : tool->Drawing())
                decorated = decorated || (d->kindCode != TkText && frame.left <= d->bounds.left &&
                                          d->bounds.right <= frame.right);
            if (!decorated)
                continue;
            const double ux = double(v[1].x) - v[0].x, uy = double(v[1].y) - v[0].y;
            const double length = std::sqrt(ux * ux + uy * uy);
            int shapes = 0;
            std::vector<std::string> drawnShapes = dc.CallsNamed("Polyline");
            for (const std::string& call : dc.CallsNamed("Polygon"))
                drawnShapes.push_back(call);
            for (const std::string& call : drawnShapes) {
                std::istringstream in(call.substr(call.find(' ')));
                int count = 0;
                in >> count;
                double cx = 0, cy = 0;
                for (int i = 0; i < count; ++i) {
                    int32_t x = 0, y = 0;
                    char comma = 0;
                    in >> x >> comma >> y;
                    cx += double(x) / count;
                    cy += double(y) / count;
                }
                const double along = ((cx - v[0].x) * ux + (cy - v[0].y) * uy) / length;
                if (count < 3 || std::abs(along - length / 2) > length / 4)
                    continue;
                ++shapes;
                const double across = std::abs((cx - v[0].x) * uy - (cy - v[0].y) * ux) / length;
                EXPECT_LE(across, 3.0) << "a decoration drawn " << across << " off the line";
            }
            EXPECT_GT(shapes, 0);
        }
    }
    EXPECT_GE(tried, 8 * 4);
}

// An end label whose near places are taken (other labels crowd the end of a
// short link) stays on its own half of the link, where it reads as its
// end's, rather than sliding on past the middle to the other end.
TEST_F(EndLabelLayoutTest, ACrowdedEndLabelStaysOnItsOwnHalfOfAShortLink) {
    const struct {
        const char* name;
        CRect other;
    } layouts[] = {
        {"side by side", CRect(260, 100, 380, 160)},
        {"one above the other", CRect(40, 260, 160, 320)},
    };
    for (const auto& layout : layouts) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(::testing::Message() << layout.name << ", side " << side);
            DropModel();
            model = CreateModelOfKind(&project, &notation, 11);
            Place* from = AddClass("Patient", CRect(40, 100, 160, 160));
            Place* to = AddClass("Doctor", layout.other);
            Link* link = AddLink(from, to, "", "");
            const std::vector<CPoint>& v = link->Vertices();
            ASSERT_EQ(v.size(), 2u);
            const CPoint end = side == 0 ? v[0] : v[1], other = side == 0 ? v[1] : v[0];
            const CPoint mid((end.x + other.x) / 2, (end.y + other.y) / 2);
            // Every place from the end to just short of the middle is taken,
            // on both sides of the line.
            LabelObstacles crowd;
            CRect near;
            RectFromCorners(end.x, end.y, mid.x, mid.y, near);
            if (end.y == other.y) {
                near.InflateRect(-3, 60);
                crowd.rects = {CRect(near.left, near.top, near.right, end.y - 1),
                               CRect(near.left, end.y + 2, near.right, near.bottom)};
            } else {
                near.InflateRect(60, -3);
                crowd.rects = {CRect(near.left, near.top, end.x - 1, near.bottom),
                               CRect(end.x + 2, near.top, near.right, near.bottom)};
            }
            CRect label(0, 0, 20, 14);
            link->PlaceEndLabel(side, label, &crowd);
            const CPoint c = label.CenterPoint();
            const auto distance = [&](const CPoint& p) {
                return std::abs(c.x - p.x) + std::abs(c.y - p.y);
            };
            EXPECT_LT(distance(end), distance(other))
                << "the label at " << label.left << "," << label.top << " reads as the other end's";
        }
    }
}

// An index that enters the drawables near each query as it comes gives every
// layout what an index of the whole list gives it: on crowded diagrams of
// random classes and links (stepped ones, a class too large for the grid, a
// link across the whole diagram), each link's labels laid out alone, and all
// of them one after the other through one index (the walks past the lazy
// index's limit included, after which it enters the rest), come out the same
// through both.
TEST_F(EndLabelLayoutTest, ALazyIndexLaysOutEndLabelsAsAWholeIndexDoes) {
    for (const uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        DropModel();
        masters.clear();
        model = CreateModelOfKind(&project, &notation, 11);
        uint32_t state = seed;
        auto next = [&state](uint32_t below) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % below;
        };
        std::vector<Place*> places;
        for (int i = 0; i < 80; ++i) {
            const int32_t x = int32_t(next(40)) * 60, y = int32_t(next(40)) * 50;
            const int32_t w = 80 + int32_t(next(60)), h = 40 + int32_t(next(40));
            places.push_back(
                AddClass(("C" + std::to_string(i)).c_str(), CRect(x, y, x + w, y + h)));
        }
        places.push_back(AddClass("Huge", CRect(-20000, -20000, 30000, -15000)));
        std::vector<Link*> links;
        for (int i = 0; i < 120; ++i) {
            Place* from = places[next(uint32_t(places.size()))];
            Place* to = places[next(uint32_t(places.size()))];
            if (from == to)
                continue;
            std::vector<CPoint> path;
            if (next(4) == 0) {
                const CPoint a = from->bounds.CenterPoint(), b = to->bounds.CenterPoint();
                path = {CPoint(from->bounds.right, a.y), CPoint(b.x, a.y),
                        CPoint(b.x, to->bounds.top)};
            }
            links.push_back(AddLink(from, to, "role%%0..*", "other%%1", path));
        }
        links.push_back(AddLink(places.front(), places.back(), "far%%1", "away%%*"));
        for (Link* link : links)
            LayoutEndLabelsAmong(*link, model->Drawables());

        struct Labels {
            CRect source, target, name;
            bool operator==(const Labels&) const = default;
        };
        auto take = [&] {
            std::vector<Labels> all;
            for (Link* link : links)
                all.push_back({link->sourceLabelRect, link->targetLabelRect, link->nameRect});
            return all;
        };
        auto put = [&](const std::vector<Labels>& all) {
            for (size_t i = 0; i < links.size(); ++i) {
                links[i]->sourceLabelRect = all[i].source;
                links[i]->targetLabelRect = all[i].target;
                links[i]->nameRect = all[i].name;
                links[i]->UpdateRepaintRect();
            }
        };
        const std::vector<Labels> start = take();
        // Each link alone, with the links its labels now lie on giving way.
        for (size_t i = 0; i < links.size(); ++i) {
            SCOPED_TRACE(i);
            put(start);
            {
                EndLabelIndex whole(model->Drawables());
                whole.Layout(*links[i]);
                GiveWayTo({links[i]}, model->Drawables(), whole);
            }
            const std::vector<Labels> byWhole = take();
            put(start);
            {
                EndLabelIndex lazy(model->Drawables(), EndLabelIndex::Lazy{});
                lazy.Layout(*links[i]);
                GiveWayTo({links[i]}, model->Drawables(), lazy);
            }
            EXPECT_TRUE(take() == byWhole);
        }
        // All of them through one index, from the last to the first.
        put(start);
        {
            EndLabelIndex whole(model->Drawables());
            for (auto it = links.rbegin(); it != links.rend(); ++it)
                whole.Layout(**it);
        }
        const std::vector<Labels> byWhole = take();
        put(start);
        {
            EndLabelIndex lazy(model->Drawables(), EndLabelIndex::Lazy{});
            for (auto it = links.rbegin(); it != links.rend(); ++it)
                lazy.Layout(**it);
        }
        EXPECT_TRUE(take() == byWhole);
    }
}

// A lazy index keeps the drawables it has not entered waiting with the cells
// its first walk found them in; one that changes after that walk and is
// entered again (as every change through the index is) counts where it now
// stands, not where it waited: a class moved onto the end of a link far
// from the first query crowds that link's labels through the lazy index as
// through an index of the whole list made after the move.
TEST_F(EndLabelLayoutTest, ALazyIndexSeesADrawableWhereItMovedAfterItsFirstWalk) {
    model = CreateModelOfKind(&project, &notation, 11);
    Place* a = AddClass("A", CRect(0, 0, 100, 60));
    Place* b = AddClass("B", CRect(300, 0, 400, 60));
    Place* c = AddClass("C", CRect(4000, 4000, 4100, 4060));
    Place* d = AddClass("D", CRect(4300, 4000, 4400, 4060));
    Place* mover = AddClass("Mover", CRect(9000, 0, 9100, 60));
    Link* first = AddLink(a, b, "one%%1", "many%%*");
    Link* second = AddLink(c, d, "role%%0..*", "other%%1");
    LayoutEndLabelsAmong(*first, model->Drawables());
    LayoutEndLabelsAmong(*second, model->Drawables());
    const CRect secondStart[2] = {second->sourceLabelRect, second->targetLabelRect};
    // Where the label beside C's end stood: the mover covers it.
    CRect onLabel = second->sourceLabelRect;
    onLabel.InflateRect(10, 10);

    CRect byWhole[2];
    {
        mover->SetBounds(onLabel);
        EndLabelIndex whole(model->Drawables());
        whole.Layout(*second);
        byWhole[0] = second->sourceLabelRect;
        byWhole[1] = second->targetLabelRect;
    }
    mover->SetBounds(CRect(9000, 0, 9100, 60));
    second->sourceLabelRect = secondStart[0];
    second->targetLabelRect = secondStart[1];
    second->UpdateRepaintRect();
    {
        EndLabelIndex lazy(model->Drawables(), EndLabelIndex::Lazy{});
        lazy.Layout(*first);
        mover->SetBounds(onLabel);
        lazy.Update(*mover);
        lazy.Layout(*second);
    }
    EXPECT_EQ(second->sourceLabelRect, byWhole[0]);
    EXPECT_EQ(second->targetLabelRect, byWhole[1]);
    CRect common;
    EXPECT_FALSE(common.IntersectRect(second->sourceLabelRect, mover->bounds));
}

} // namespace
} // namespace qm::test
