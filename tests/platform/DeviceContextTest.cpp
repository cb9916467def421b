// The QPainter device context on offscreen images: pixel geometry probed
// pixel by pixel, the exactly self-inverse mix modes, state keeping, text
// layout, and the other targets (SVG, PDF printer).
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QPrinter>
#include <QSvgGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace qm {
namespace {

// Tests the QPainter-backed device context on offscreen images (ImageDC), on SVG and PDF devices
// (PainterDC), and the text-only RecordingDC. Most tests build a fresh ImageDC, select pens,
// brushes, fonts, mix modes, origins or clips, draw, and read pixels back with GetPixel or
// GetImage. Results are checked against GDI pixel rules through the helpers Painted and
// OutlinePixels, or against Qt's own drawing of the same shape or text. The tests assume a new
// ImageDC starts all white. The polygon and text comparison tests reuse one context across cases,
// so a cached picture from an earlier draw can be checked against a later one.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The set of pixels of the image that are not white, as "x,y" in row order.
std::vector<CPoint> Painted(const ImageDC& dc) {
    std::vector<CPoint> out;
    const QImage& image = dc.GetImage();
    // Rows form the outer loop, so points come out in row-major order. OutlinePixels uses the same
    // order, which lets EXPECT_EQ compare the two vectors as sets.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (dc.GetPixel(x, y) != kWhite)
                out.emplace_back(x, y);
    return out;
}

// The pixels a one-pixel outline of the rectangle covers: its left and top
// edges and the column and row just inside its right and bottom edges.
std::vector<CPoint> OutlinePixels(const CRect& r) {
    std::vector<CPoint> out;
    // The rectangle is half-open. For (2,3,9,8) the loops visit x 2..8 and y 3..7, and keep the
    // pixels where x is 2 or 8 or y is 3 or 7.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1)
                out.emplace_back(x, y);
    return out;
}

// A picture with something in every pixel, so that exact restoration shows.
void PaintNoise(ImageDC& dc) {
    QImage* image = dc.Image();
    // Masking each channel with 0xFF keeps it within 0..255 while neighbouring pixels still
    // differ. An inexact mix or restore therefore changes some pixel's value visibly.
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            image->setPixel(
                x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, (x * y + 3) & 0xFF));
}

TEST(PainterDC, OnePixelRectangleOutlineCoversGdiPixels) {
    struct Case {
        CRect rect;
    } cases[] = {{{2, 3, 9, 8}}, {{0, 0, 2, 2}}, {{4, 4, 5, 9}}, {{1, 6, 12, 7}}};
    for (const Case& c : cases) {
        ImageDC dc(16, 16);
        dc.SelectPen(PS_SOLID, 1, kBlack);
        // With no brush only the pen paints, so any non-white pixel must belong to the outline.
        dc.SelectNullBrush();
        dc.Rectangle(c.rect);
        EXPECT_EQ(Painted(dc), OutlinePixels(c.rect))
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

TEST(PainterDC, RectangleInteriorIsTheBrushAndNullPenFillsOneShort) {
    ImageDC dc(16, 16);
    dc.SelectPen(PS_SOLID, 1, kBlack);
    dc.SelectSolidBrush(kRed);
    dc.Rectangle(CRect(2, 2, 8, 8));
    // The pen covers the left/top edge and the column and row just inside right/bottom, so (7,7)
    // takes the pen, the inside takes the brush, and (8,8) stays out.
    EXPECT_EQ(dc.GetPixel(2, 2), kBlack);
    EXPECT_EQ(dc.GetPixel(7, 7), kBlack);
    EXPECT_EQ(dc.GetPixel(3, 3), kRed);
    EXPECT_EQ(dc.GetPixel(6, 6), kRed);
    EXPECT_EQ(dc.GetPixel(8, 8), kWhite);

    // With a null pen the fill covers only 2..6 in each direction, one pixel short on the right
    // and bottom, which is why (7,7) stays white.
    ImageDC bare(16, 16);
    bare.SelectPen(PS_NULL, 1, kBlack);
    bare.SelectSolidBrush(kRed);
    bare.Rectangle(CRect(2, 2, 8, 8));
    EXPECT_EQ(bare.GetPixel(2, 2), kRed);
    EXPECT_EQ(bare.GetPixel(6, 6), kRed);
    EXPECT_EQ(bare.GetPixel(7, 7), kWhite);
}

TEST(PainterDC, FillFrameAndLinesExcludeRightAndBottom) {
    ImageDC dc(20, 20);
    // The fill covers x 1..3 and y 1..2; the right column 4 and bottom row 3 stay white.
    dc.FillSolidRect(CRect(1, 1, 4, 3), kRed);
    EXPECT_EQ(dc.GetPixel(1, 1), kRed);
    EXPECT_EQ(dc.GetPixel(3, 2), kRed);
    EXPECT_EQ(dc.GetPixel(4, 2), kWhite);
    EXPECT_EQ(dc.GetPixel(3, 3), kWhite);

    ImageDC frame(20, 20);
    // A solid-brush frame must paint exactly the pixels a one-pixel pen outline would.
    frame.FrameRect(CRect(5, 5, 10, 9), LogBrush{BS_SOLID, kBlack});
    EXPECT_EQ(Painted(frame), OutlinePixels(CRect(5, 5, 10, 9)));

    ImageDC lines(20, 20);
    lines.SelectPen(PS_SOLID, 1, kBlack);
    lines.MoveTo(2, 5);
    lines.LineTo(10, 5);
    lines.LineTo(10, 12);
    EXPECT_EQ(lines.GetPixel(2, 5), kBlack);
    EXPECT_EQ(lines.GetPixel(9, 5), kBlack);
    EXPECT_EQ(lines.GetPixel(10, 11), kBlack);
    // Each LineTo leaves out its end point but moves the current position there. The second
    // segment starts at (10,5) and covers 5..11, so (10,12) stays white.
    EXPECT_EQ(lines.GetPixel(10, 12), kWhite); // the last point stays out
    EXPECT_EQ(lines.GetCurrentPosition(), CPoint(10, 12));
}

TEST(PainterDC, NotXorPenAndInvertRectAreExactlySelfInverse) {
    ImageDC dc(40, 30);
    PaintNoise(dc);
    const QImage before = dc.GetImage().copy();

    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectPen(PS_SOLID, 1, RGB(100, 100, 100));
    // Under not-xor the result is the complement of source xor destination. A white source
    // therefore leaves every pixel unchanged, so only the outlines and the inversion alter the
    // picture.
    dc.SelectSolidBrush(kWhite);
    auto drawAll = [&] {
        dc.Rectangle(CRect(3, 4, 30, 20));
        // A 1x1 rectangle checks the degenerate case, where the outline is a single pixel.
        dc.Rectangle(CRect(5, 5, 6, 6));
        const CPoint zigzag[] = {{1, 1}, {20, 25}, {35, 2}, {1, 1}};
        dc.Polyline(zigzag, 4);
        dc.InvertRect(CRect(10, 10, 39, 29));
    };
    // Two passes restore the picture because not-xor with the same source twice gives back the
    // destination, and InvertRect twice complements each pixel back.
    drawAll();
    // The first pass must change the image, or the equality after the second pass would prove
    // nothing.
    EXPECT_NE(dc.GetImage(), before);
    EXPECT_NE(dc.GetPixel(3, 4), CLR_INVALID);
    drawAll();
    EXPECT_EQ(dc.GetImage(), before);
    // Besides QImage equality, the whole pixel buffer is compared byte for byte over sizeInBytes.
    EXPECT_EQ(std::memcmp(dc.GetImage().constBits(), before.constBits(), before.sizeInBytes()), 0);
}

// A view paints with its scroll position as the viewport origin and clips to
// the part it repaints: a rectangle inverted there changes exactly the part
// of it inside the clip, wherever it lies against the clip.
TEST(PainterDC, InvertRectChangesOnlyWhatLiesInsideTheClip) {
    struct Case {
        const char* name;
        CRect rect; // logical
    };
    const Case cases[] = {
        {"inside", CRect(107, 107, 112, 112)},
        {"across the right", CRect(112, 108, 130, 110)},
        {"across the top", CRect(108, 90, 110, 107)},
        {"covering", CRect(90, 90, 140, 140)},
        {"outside", CRect(120, 120, 125, 125)},
        {"against the right edge", CRect(115, 106, 118, 109)},
        {"left of it", CRect(100, 106, 105, 109)},
    };
    // The clip is logical 105..115. With the origin below it maps to pixels 5..14.
    const CRect clip(105, 105, 115, 115);
    // A logical point maps to its pixel by adding the origin: logical (105,105) lands on pixel
    // (5,5).
    const CPoint origin(-100, -100); // logical (100, 100) is pixel (0, 0)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDC dc(30, 30);
        // The image is filled white first so that every inverted pixel becomes exactly black (0)
        // and every other pixel stays 0xFFFFFF.
        dc.FillRect(CRect(0, 0, 30, 30), LogBrush{BS_SOLID, kWhite});
        dc.SetViewportOrg(origin);
        dc.IntersectClipRect(clip);
        dc.InvertRect(c.rect);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // This undoes the origin: pixel (0,0) is logical (100,100).
                const CPoint logical(x - origin.x, y - origin.y);
                // Both rectangles are half-open. For "across the right" (112..130 by 108..110),
                // only logical x 112..114 inside the clip invert, which are pixels 12..14 in rows
                // 8..9.
                const bool inverted = clip.PtInRect(logical) && c.rect.PtInRect(logical);
                // Masking with 0xFFFFFF drops the alpha byte, so only colour is compared.
                const QRgb pixel = dc.GetImage().pixel(x, y) & 0xFFFFFF;
                // An ASSERT ends the case at the first wrong pixel instead of reporting up to 900
                // failures.
                ASSERT_EQ(pixel, inverted ? 0u : 0xFFFFFFu) << x << "," << y;
            }
    }
}

TEST(PainterDC, NotXorPenChangesOutlineByTheComplementOfThePen) {
    ImageDC dc(10, 10);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectPen(PS_SOLID, 1, RGB(100, 100, 100));
    dc.SelectSolidBrush(kWhite);
    dc.Rectangle(CRect(1, 1, 8, 8));
    // Per channel 100 xor 255 is 155, and its 8-bit complement is 100 again. So the outline keeps
    // the pen colour over white.
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(100, 100, 100)); // not (pen xor white)
    EXPECT_EQ(dc.GetPixel(4, 4), kWhite);             // a white brush changes nothing
}

TEST(PainterDC, OriginsAndClipping) {
    ImageDC dc(20, 20);
    // Logical to device is logical − window origin + viewport origin: (1,0) − (1,0) + (5,5) =
    // (5,5).
    dc.SetViewportOrg(CPoint(5, 5));
    dc.SetWindowOrg(CPoint(1, 0));
    dc.FillSolidRect(CRect(1, 0, 2, 1), kRed);
    EXPECT_EQ(dc.GetPixel(5, 5), kRed);

    ImageDC clipped(20, 20);
    clipped.IntersectClipRect(CRect(0, 0, 5, 5));
    clipped.FillSolidRect(CRect(0, 0, 10, 10), kRed);
    EXPECT_EQ(clipped.GetPixel(4, 4), kRed);
    EXPECT_EQ(clipped.GetPixel(5, 4), kWhite);
    CRect box;
    // GetClipBox returns true while a clip is set and gives the clip's bounds.
    ASSERT_TRUE(clipped.GetClipBox(&box));
    EXPECT_EQ(box, CRect(0, 0, 5, 5));
    // A null rectangle removes the clip, so the later fill reaches (9,9).
    clipped.SelectClipRect(nullptr);
    clipped.FillSolidRect(CRect(0, 0, 10, 10), kBlack);
    EXPECT_EQ(clipped.GetPixel(9, 9), kBlack);
}

TEST(PainterDC, SaveAndRestoreBringBackSettings) {
    ImageDC dc(10, 10);
    dc.SaveDC();
    dc.SetTextColor(kRed);
    dc.SetROP2(R2_NOTXORPEN);
    dc.IntersectClipRect(CRect(0, 0, 1, 1));
    dc.RestoreDC();
    // After RestoreDC the text colour, mix mode and clip are back to the values the saved state
    // held: black, copy pen, and no clip.
    EXPECT_EQ(dc.GetTextColor(), kBlack);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    // With no clip set, GetClipBox returns false, and here it is given no rectangle to fill.
    EXPECT_FALSE(dc.GetClipBox(nullptr));
    dc.FillSolidRect(CRect(0, 0, 10, 10), kRed);
    EXPECT_EQ(dc.GetPixel(9, 9), kRed);
}

TEST(PainterDC, ShapesStayInsideTheirBoundingRectangle) {
    struct Case {
        const char* name;
        std::function<void(DeviceContext&)> draw;
        CRect bounds;
    } cases[] = {
        {"ellipse", [](DeviceContext& dc) { dc.Ellipse(CRect(2, 3, 18, 13)); }, {2, 3, 18, 13}},
        {"round rect",
         [](DeviceContext& dc) { dc.RoundRect(CRect(1, 1, 15, 12), CPoint(4, 4)); },
         {1, 1, 15, 12}},
        {"arc",
         [](DeviceContext& dc) { dc.Arc(CRect(0, 0, 19, 19), CPoint(19, 9), CPoint(0, 9)); },
         {0, 0, 19, 10}},
        {"polygon",
         [](DeviceContext& dc) {
             const CPoint p[] = {{2, 2}, {12, 2}, {7, 10}};
             dc.Polygon(p, 3);
         },
         {2, 2, 13, 11}},
        {"bezier",
         [](DeviceContext& dc) {
             const CPoint p[] = {{1, 10}, {5, 1}, {10, 1}, {15, 10}};
             dc.PolyBezier(p, 4);
         },
         {1, 1, 16, 11}},
    };
    for (const Case& c : cases) {
        ImageDC dc(24, 24);
        dc.SelectPen(PS_SOLID, 1, kBlack);
        dc.SelectSolidBrush(kRed);
        c.draw(dc);
        const std::vector<CPoint> painted = Painted(dc);
        EXPECT_FALSE(painted.empty()) << c.name;
        // Each case must paint something and nothing outside its bounds, so an empty drawing
        // cannot pass.
        for (CPoint p : painted)
            EXPECT_TRUE(c.bounds.PtInRect(p)) << c.name << " " << p.x << "," << p.y;
    }
}

TEST(PainterDC, ExtremeCoordinatesDrawWithoutOverflow) {
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    // The width and height of this rectangle, hi − lo, do not fit in 32 bits. The shapes and text
    // below must therefore cope with that span.
    const CRect huge(lo, lo, hi, hi);
    ImageDC dc(20, 20);
    dc.SelectPen(PS_DASH, 1, kBlack);
    dc.SelectSolidBrush(kRed);
    dc.Rectangle(huge);
    dc.Ellipse(huge);
    // The corner size mixes the largest positive and the most negative value.
    dc.RoundRect(huge, CPoint(hi, lo));
    dc.FrameRect(huge, LogBrush{BS_SOLID, kBlack});
    dc.FillRect(huge, LogBrush{BS_HATCHED, kBlack, HS_DIAGCROSS});
    dc.InvertRect(huge);
    CRect text = huge;
    dc.DrawText("far", text, DT_WORDBREAK);
    // The only requirement is that all the calls complete and the context still reads a pixel
    // afterwards.
    EXPECT_NE(dc.GetPixel(10, 10), CLR_INVALID);
}

TEST(PainterDC, PolyBezierNeedsThreeKPlusOnePoints) {
    ImageDC dc(10, 10);
    const CPoint p[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    // Valid counts are 3k+1 with k at least 1. Four points pass, while five and a single point are
    // rejected.
    EXPECT_FALSE(dc.PolyBezier(p, 5));
    EXPECT_FALSE(dc.PolyBezier(p, 1));
    EXPECT_TRUE(dc.PolyBezier(p, 4));
}

TEST(PainterDC, DashedPenLeavesGapsAndOpaqueModeFillsThem) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
        ImageDC dc(60, 4);
        // Blue underneath shows transparent gaps, while opaque mode should turn the gaps red.
        dc.FillSolidRect(CRect(0, 0, 60, 4), RGB(0, 0, 255));
        dc.SetBkMode(mode);
        dc.SetBkColor(kRed);
        dc.SelectPen(PS_DASH, 1, kBlack);
        dc.MoveTo(0, 1);
        // The end point (60,1) is excluded, so the line covers exactly x 0..59, the 60 pixels
        // counted below.
        dc.LineTo(60, 1);
        int black = 0, gap = 0;
        for (int x = 0; x < 60; ++x) {
            COLORREF p = dc.GetPixel(x, 1);
            black += p == kBlack;
            gap += p == (mode == OPAQUE ? kRed : RGB(0, 0, 255));
        }
        EXPECT_GT(black, 0);
        EXPECT_GT(gap, 0) << mode;
        // Every pixel of the row must be either dash or gap, so no blended or stray colours are
        // allowed.
        EXPECT_EQ(black + gap, 60) << mode;
    }
}

// Qt's own drawing of a polygon as the context draws it: in opaque mode a
// dashed outline's gaps first in the background colour, then the interior
// and the outline.
void ReferencePolygon(QImage& image, const std::vector<CPoint>& shape, CPoint at, int penStyle,
                      int rop, QColor pen, QColor fill, QColor background) {
    QPainter painter(&image);
    // Antialiasing stays off so each pixel is either fully pen, fully fill or untouched, as the
    // context draws them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (rop == R2_NOTXORPEN)
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QPolygon polygon;
    for (const CPoint& p : shape)
        polygon << QPoint(p.x + at.x, p.y + at.y);
    auto thin = [](QColor color) {
        QPen q(color);
        // A cosmetic zero-width pen draws one-pixel lines whatever the transform.
        q.setWidth(0);
        q.setCosmetic(true);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
        return q;
    };
    // For a dashed pen the outline is first drawn solid in the background colour, so the dash
    // drawn over it leaves background-coloured gaps. The test below never calls SetBkMode, so its
    // equality relies on the context's starting mode painting dash gaps this way.
    if (penStyle == PS_DASH) {
        painter.setPen(thin(background));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    QPen outline = thin(pen);
    if (penStyle == PS_DASH)
        outline.setDashPattern({18, 6});
    painter.setPen(penStyle == PS_NULL ? QPen(Qt::NoPen) : outline);
    painter.setBrush(fill);
    // Odd-even fill treats overlapping parts and edges that double back the same way the context
    // must.
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

// Filled polygons drawn over a noisy picture, twice each in places where
// nothing clips them (a shape drawn again comes from the context's cached
// picture of it) and once across the edge, with the pens and mixes in turn
// on one context: every pixel must be what Qt's own drawing gives, so that a
// cached picture is never one of another pen or shape.
TEST(PainterDC, PolygonsMatchQtPixelForPixel) {
    // The first and third shapes have edges that run back along themselves and regions covered
    // twice, which odd-even filling leaves unfilled.
    const std::vector<std::vector<CPoint>> shapes = {
        {{0, 0},
         {59, 0},
         {59, 39},
         {0, 39},
         {0, 26},
         {59, 26},
         {0, 26},
         {0, 12},
         {59, 12},
         {0, 12}},
        {{0, 0}, {0, 30}, {15, 30}, {15, 10}, {40, 10}, {40, 0}},
        {{10, 0},
         {20, 0},
         {20, 40},
         {10, 40},
         {10, 15},
         {0, 15},
         {0, 25},
         {48, 25},
         {48, 15},
         {10, 15}},
        {{4, 4}, {44, 9}, {20, 36}},
    };
    struct Case {
        int pen;
        int rop;
        COLORREF color;
    };
    // Two dashed cases differ only in colour, and two solid-colour cases differ only in mix mode.
    // A cached picture keyed on too little would then show the wrong pixels.
    const Case cases[] = {{PS_NULL, R2_COPYPEN, RGB(200, 20, 90)},
                          {PS_DASH, R2_COPYPEN, RGB(200, 20, 90)},
                          {PS_DASH, R2_COPYPEN, RGB(20, 200, 90)},
                          {PS_SOLID, R2_COPYPEN, RGB(20, 200, 90)},
                          {PS_SOLID, R2_NOTXORPEN, RGB(200, 20, 90)}};
    const QColor fill(30, 160, 220), background(250, 240, 10);
    // Each shape gets a fresh context, but the cases share it, so earlier draws have filled the
    // cache when later cases run.
    for (size_t s = 0; s < shapes.size(); ++s) {
        ImageDC dc(150, 100);
        // The clip is larger than the 150x100 image, so clipping is on but removes nothing.
        dc.IntersectClipRect(CRect(-10, -10, 160, 110)); // clipped, but nothing clipped off
        dc.SetBkColor(RGB(250, 240, 10));
        dc.SelectSolidBrush(RGB(30, 160, 220));
        for (const Case& c : cases) {
            PaintNoise(dc);
            // The reference starts from the same noise the context now holds.
            QImage expected = dc.GetImage().copy();
            dc.SetROP2(c.rop);
            dc.SelectPen(c.pen, 1, c.color);
            const QColor pen(GetRValue(c.color), GetGValue(c.color), GetBValue(c.color));
            // The first two positions keep each shape wholly inside the image. (125,-5) crosses
            // the right and top edges.
            for (CPoint at : {CPoint(2, 3), CPoint(70, 50), CPoint(125, -5)}) {
                // Drawn through a viewport origin, which must not matter.
                const CPoint origin(at.x % 7, -(at.y % 5));
                dc.SetViewportOrg(origin);
                std::vector<CPoint> moved = shapes[s];
                for (CPoint& p : moved)
                    p = CPoint(p.x + at.x - origin.x, p.y + at.y - origin.y);
                dc.Polygon(moved.data(), int(moved.size()));
                ReferencePolygon(expected, shapes[s], at, c.pen, c.rop, pen, fill, background);
            }
            const QImage& got = dc.GetImage();
            // Differing pixels are counted rather than asserted one by one, so a failure reports a
            // single count per case.
            int differing = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x)
                    differing += got.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0) << "shape " << s << " pen " << c.pen << " rop " << c.rop;
        }
    }
}

TEST(PainterDC, HatchedBrushesAndWidePens) {
    for (int mode : {TRANSPARENT, OPAQUE}) {
        ImageDC dc(40, 40);
        dc.SetBkMode(mode);
        dc.SetBkColor(RGB(0, 0, 255));
        dc.FillRect(CRect(0, 0, 40, 40), LogBrush{BS_HATCHED, kBlack, HS_CROSS});
        int black = 0, other = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const COLORREF p = dc.GetPixel(x, y);
                black += p == kBlack;
                other += p == (mode == OPAQUE ? RGB(0, 0, 255) : kWhite);
            }
        EXPECT_GT(black, 0);
        // With 40x40 = 1600 pixels, each one must be hatch black or the background. The background
        // is blue when opaque, or the image's original white when transparent.
        EXPECT_EQ(black + other, 1600) << mode;
    }
    ImageDC wide(40, 40);
    wide.SelectPen(PS_SOLID, 5, kBlack);
    wide.MoveTo(5, 20);
    wide.LineTo(35, 20);
    // A 5-wide pen centred on row 20 covers rows 18..22. Only x 8..31 are checked, away from the
    // line's ends.
    for (int x = 8; x < 32; ++x) {
        EXPECT_EQ(wide.GetPixel(x, 18), kBlack) << x;
        EXPECT_EQ(wide.GetPixel(x, 22), kBlack) << x;
    }
    // Row 25 is beyond the pen's half-width.
    EXPECT_EQ(wide.GetPixel(20, 25), kWhite);
}

// Text at the small sizes a zoomed-out diagram uses keeps every letter: the
// "i" after each first letter leaves ink where the word's width puts it.
TEST(PainterDC, SmallTextKeepsItsNarrowLetters) {
    // Negative heights give the character height. A positive height gives the cell height, as
    // tested further down.
    for (const int height : {-6, -7, -8, -9, -10, -11, -12}) {
        for (const char* face : {"MS Sans Serif", "Arial"}) {
            SCOPED_TRACE(testing::Message() << face << " " << height);
            ImageDC dc(200, 40);
            dc.FillSolidRect(CRect(0, 0, 200, 40), kWhite);
            CFont font;
            LogFont log;
            log.height = height;
            log.faceName = face;
            font.CreateFontIndirect(log);
            dc.SelectObject(font);
            // Each word's "i" after its first letter, measured where the
            // word's own width puts it.
            int x = 0;
            for (const std::string word : {"Ai", "pi", "oi", "ti", "bi", "ni", "ki", "Appoi"}) {
                CRect box(x, 0, 200, 40);
                dc.DrawText(word, box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
                // For "Ai", before is the width of "A" and after is the width of "Ai". The columns
                // between them must hold ink from the "i".
                const int before = dc.GetTextExtent(word.substr(0, word.size() - 1)).cx;
                const int after = dc.GetTextExtent(word).cx;
                bool ink = false;
                for (int col = x + before; col < x + after; ++col)
                    for (int y = 0; y < 40; ++y)
                        ink = ink || dc.GetPixel(col, y) != kWhite;
                EXPECT_TRUE(ink) << word;
                // An 8-pixel gap keeps one word's ink out of the next word's measured columns.
                x += after + 8;
            }
        }
    }
}

// A dashed line drawn zoomed in (its pen as wide as the zoom) keeps its gaps,
// as long as the zoom makes them, across the whole width of the line; in
// opaque mode the gaps take the background colour.
TEST(PainterDC, WideDashedPensDrawGapsScaledByTheirWidth) {
    for (const int style : {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT}) {
        for (const int zoom : {2, 4}) {
            for (const int mode : {TRANSPARENT, OPAQUE}) {
                SCOPED_TRACE(testing::Message()
                             << "style " << style << " zoom " << zoom << " mode " << mode);
                ImageDC dc(400, 20);
                dc.SetBkMode(mode);
                dc.SetBkColor(kRed);
                dc.SelectPen(style, zoom, kBlack);
                dc.MoveTo(0, 10);
                dc.LineTo(400, 10);
                const COLORREF gapColour = mode == OPAQUE ? kRed : kWhite;
                int black = 0;
                int longestGap = 0;
                int gap = 0;
                for (int x = 0; x < 400; ++x) {
                    const COLORREF p = dc.GetPixel(x, 10);
                    black += p == kBlack;
                    // The run length resets at any pixel that is not the gap colour, so longestGap
                    // is the longest unbroken gap.
                    gap = p == gapColour ? gap + 1 : 0;
                    longestGap = std::max(longestGap, gap);
                    // Every row the pen covers shows the same dash.
                    EXPECT_EQ(dc.GetPixel(x, 10 - zoom / 2), p) << x;
                }
                EXPECT_GT(black, 0);
                // Gaps must grow with the pen width. For zoom 4 at least one gap must run 11
                // pixels.
                EXPECT_GE(longestGap, 3 * zoom - 1);
            }
        }
    }
}

TEST(PainterDC, BlitsCopyAndStretchPixels) {
    ImageDC source(8, 8);
    source.FillSolidRect(CRect(0, 0, 2, 2), kRed);
    ImageDC target(20, 20);
    // The source is white except a red 2x2 at its corner. Copying 4x4 to (5,5) gives red at 5..6
    // and white from 7 on.
    EXPECT_TRUE(target.BitBlt(5, 5, 4, 4, source, 0, 0, SRCCOPY));
    EXPECT_EQ(target.GetPixel(5, 5), kRed);
    EXPECT_EQ(target.GetPixel(6, 6), kRed);
    EXPECT_EQ(target.GetPixel(7, 7), kWhite);
    // Stretching 4x4 to 8x8 doubles each pixel, so the red square covers 10..13 and 14 stays
    // white.
    EXPECT_TRUE(target.StretchBlt(10, 10, 8, 8, source, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(target.GetPixel(13, 13), kRed);
    EXPECT_EQ(target.GetPixel(14, 14), kWhite);

    // Source-and with white keeps the target; source-invert twice restores it.
    ImageDC noise(8, 8);
    PaintNoise(noise);
    const QImage before = noise.GetImage().copy();
    ImageDC white(8, 8);
    // AND with white keeps every bit, and XOR with the same source twice cancels out.
    EXPECT_TRUE(noise.BitBlt(0, 0, 8, 8, white, 0, 0, SRCAND));
    EXPECT_EQ(noise.GetImage(), before);
    EXPECT_TRUE(noise.BitBlt(0, 0, 8, 8, source, 0, 0, SRCINVERT));
    EXPECT_TRUE(noise.BitBlt(0, 0, 8, 8, source, 0, 0, SRCINVERT));
    EXPECT_EQ(noise.GetImage(), before);

    RecordingDC recorder;
    // A recording context has no pixels to copy from, so the blit fails.
    EXPECT_FALSE(target.BitBlt(0, 0, 2, 2, recorder, 0, 0, SRCCOPY));
}

TEST(PainterDC, TextUsesColourAndBackgroundMode) {
    LogFont font;
    font.faceName = "Arial";
    font.height = -14;
    for (int mode : {TRANSPARENT, OPAQUE}) {
        ImageDC dc(100, 30);
        dc.SelectFont(font);
        dc.SetTextColor(kRed);
        dc.SetBkColor(RGB(0, 0, 255));
        dc.SetBkMode(mode);
        dc.TextOut(2, 2, "Hello");
        int red = 0, blue = 0;
        for (CPoint p : Painted(dc)) {
            red += dc.GetPixel(p.x, p.y) == kRed;
            blue += dc.GetPixel(p.x, p.y) == RGB(0, 0, 255);
        }
        EXPECT_GT(red, 0);
        // Blue background pixels may appear only when the mode is opaque.
        EXPECT_EQ(blue > 0, mode == OPAQUE);
        const CSize extent = dc.GetTextExtent("Hello");
        // All ink and background must lie within the text's measured extent placed at (2,2).
        for (CPoint p : Painted(dc))
            EXPECT_TRUE(CRect(2, 2, 2 + extent.cx, 2 + extent.cy).PtInRect(p));
    }
}

TEST(PainterDC, TextMeasuresFollowTheFont) {
    ImageDC dc(10, 10);
    // An empty string measures zero even before any font is selected.
    EXPECT_EQ(dc.GetTextExtent(""), CSize(0, 0));
    LogFont font;
    font.faceName = "MS Sans Serif";
    font.height = -12;
    dc.SelectFont(font);
    const CSize small = dc.GetTextExtent("Mm");
    const TextMetrics m = dc.GetTextMetrics();
    // A single line's extent height equals the font's line height, which is the ascent plus the
    // descent.
    EXPECT_EQ(small.cy, m.height);
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_GE(m.height, 12);
    font.height = -24;
    dc.SelectFont(font);
    EXPECT_GT(dc.GetTextExtent("Mm").cx, small.cx);
    EXPECT_GT(dc.GetTextExtent("Mm").cy, small.cy);
    // A positive height is the cell height.
    font.height = 30;
    dc.SelectFont(font);
    // A cell height of 30 is matched only to within 3 pixels, depending on the available font.
    EXPECT_NEAR(dc.GetTextMetrics().height, 30, 3);
}

TEST(DrawText, RecordingLayoutFollowsTheFormat) {
    RecordingDC dc;
    dc.SetFixedMetrics(10, 20);
    struct Case {
        const char* text;
        CRect rect;
        uint32_t format;
        int32_t height;
        CRect calc;
    } cases[] = {
        {"abc def", {0, 0, 100, 50}, DT_WORDBREAK | DT_CALCRECT, 20, {0, 0, 70, 20}},
        {"abc def", {0, 0, 50, 50}, DT_WORDBREAK | DT_CALCRECT, 40, {0, 0, 30, 40}},
        {"abcdefgh ij", {0, 0, 50, 50}, DT_WORDBREAK | DT_CALCRECT, 40, {0, 0, 80, 40}},
        {"a\r\nb\nc", {0, 0, 50, 50}, DT_CALCRECT, 60, {0, 0, 10, 60}},
        {"a\r\nb", {0, 0, 50, 50}, DT_SINGLELINE | DT_CALCRECT, 20, {0, 0, 20, 20}},
        {"&Save", {0, 0, 90, 50}, DT_CALCRECT, 20, {0, 0, 40, 20}},
        {"&Save", {0, 0, 90, 50}, DT_NOPREFIX | DT_CALCRECT, 20, {0, 0, 50, 20}},
        {"", {0, 0, 90, 50}, DT_CALCRECT, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CRect r = c.rect;
        // DrawText returns the text height and, with DT_CALCRECT, rewrites r to the calculated
        // rectangle.
        EXPECT_EQ(dc.DrawText(c.text, r, c.format), c.height) << c.text;
        EXPECT_EQ(r, c.calc) << c.text;
    }
}

TEST(DrawText, AlignsAndClipsOnImages) {
    LogFont font;
    font.faceName = "Arial";
    font.height = -12;
    auto painted = [&](uint32_t format) {
        ImageDC dc(200, 40);
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        CRect r(10, 5, 190, 35);
        dc.DrawText("W", r, format);
        return Painted(dc);
    };
    const auto left = painted(DT_LEFT);
    const auto centre = painted(DT_CENTER);
    const auto right = painted(DT_RIGHT);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(centre.empty());
    ASSERT_FALSE(right.empty());
    auto minX = [](const std::vector<CPoint>& v) {
        int m = 1 << 30;
        for (CPoint p : v)
            m = std::min(m, p.x);
        return m;
    };
    // The box spans x 10..190. Left-aligned ink starts near 10, centred ink near the middle, and
    // right-aligned ink near 190.
    EXPECT_LT(minX(left), 30);
    EXPECT_GT(minX(centre), 80);
    EXPECT_LT(minX(centre), 110);
    EXPECT_GT(minX(right), 160);

    ImageDC clipped(100, 40);
    font.height = -30;
    clipped.SelectFont(font);
    CRect tiny(0, 0, 100, 4);
    // A 30-pixel font in a 4-pixel-high box must be clipped to the box's rows 0..3.
    clipped.DrawText("Hello", tiny, DT_LEFT);
    for (CPoint p : Painted(clipped))
        EXPECT_LT(p.y, 4);
}

TEST(DrawText, MeasuresLinesOnImages) {
    ImageDC dc(10, 10);
    LogFont font;
    font.faceName = "Arial";
    font.height = -12;
    dc.SelectFont(font);
    const int32_t line = dc.GetTextMetrics().height;
    const CSize word = dc.GetTextExtent("Hello");
    CRect wide(5, 5, 1000, 100);
    EXPECT_EQ(dc.DrawText("Hello world", wide, DT_WORDBREAK | DT_CALCRECT), line);
    EXPECT_EQ(wide.bottom, 5 + line);
    CRect narrow(5, 5, 5 + word.cx + 2, 100);
    // The box is just wider than "Hello", so "world" wraps to a second line.
    EXPECT_EQ(dc.DrawText("Hello world", narrow, DT_WORDBREAK | DT_CALCRECT), 2 * line);
    CRect two(0, 0, 1000, 100);
    EXPECT_EQ(dc.DrawText("a\r\nb", two, DT_CALCRECT), 2 * line);
    CRect single(0, 0, 1000, 100);
    EXPECT_EQ(dc.DrawText("a\r\nb", single, DT_SINGLELINE | DT_CALCRECT), line);
    CRect empty(0, 0, 10, 10);
    EXPECT_EQ(dc.DrawText("", empty, DT_CALCRECT), 0);
}

TEST(DrawText, OpaqueModePaintsTheBackgroundColour) {
    ImageDC dc(100, 30);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(0, 0, 255));
    CRect r(0, 0, 100, 30);
    // No font or text colour is set here. The check only needs some blue background pixel among
    // the painted ones.
    dc.DrawText("Hi", r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    int blue = 0;
    for (CPoint p : Painted(dc))
        blue += dc.GetPixel(p.x, p.y) == RGB(0, 0, 255);
    EXPECT_GT(blue, 0);
}

// Texts in several formats, fonts and colours drawn over a noisy picture,
// each twice in different places on one context (the second from the cache
// of drawn texts), one across the image's edge and one running out of its
// box: every pixel must be what Qt's own formatted drawing gives, and the
// height the same, so that no drawn text stands in for another.
TEST(DrawText, CachedTextsMatchQtPixelForPixel) {
    struct Case {
        const char* text;
        uint32_t format;
        int qtFlags;
        int32_t height;
        int32_t weight;
        uint8_t italic;
        int bkMode;
        COLORREF color;
    };
    const int single = Qt::TextSingleLine;
    // Consecutive cases differ only in colour, background mode, or size, weight and slant. A
    // cached text from one case must therefore never be reused for the next.
    const Case cases[] = {
        {"Class12", DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
         Qt::AlignHCenter | Qt::AlignVCenter | single, -12, 400, 0, OPAQUE, kBlack},
        {"Class12", DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
         Qt::AlignHCenter | Qt::AlignVCenter | single, -12, 400, 0, OPAQUE, kRed},
        {"Class13", DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
         Qt::AlignHCenter | Qt::AlignVCenter | single, -12, 400, 0, TRANSPARENT, kRed},
        {"Class13", DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
         Qt::AlignHCenter | Qt::AlignVCenter | single, -15, 700, 1, TRANSPARENT, kRed},
        {"uses &it", DT_RIGHT | DT_SINGLELINE | DT_BOTTOM,
         Qt::AlignRight | Qt::AlignBottom | single | Qt::TextShowMnemonic, -11, 400, 0, OPAQUE,
         kBlack},
        {"a name that wraps over lines", DT_WORDBREAK | DT_NOPREFIX,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, -12, 400, 1, OPAQUE, kBlack},
        {"much too long for the box", DT_SINGLELINE | DT_NOPREFIX,
         Qt::AlignLeft | Qt::AlignTop | single, -13, 400, 0, TRANSPARENT, kBlack},
    };
    ImageDC dc(160, 120);
    for (const Case& c : cases) {
        PaintNoise(dc);
        QImage expected = dc.GetImage().copy();
        LogFont font;
        font.faceName = "Arial";
        font.height = c.height;
        font.weight = c.weight;
        font.italic = c.italic;
        dc.SelectFont(font);
        dc.SetTextColor(c.color);
        dc.SetBkMode(c.bkMode);
        dc.SetBkColor(RGB(250, 240, 10));
        QPainter painter(&expected);
        // Text antialiasing is off in the reference so the glyph pixels compare exactly.
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(FontFromLogFont(font));
        painter.setPen(QColor(GetRValue(c.color), GetGValue(c.color), GetBValue(c.color)));
        painter.setBackground(QColor(250, 240, 10));
        painter.setBackgroundMode(c.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        // The third box extends past the 160x120 image on the right and bottom.
        for (CPoint at : {CPoint(5, 4), CPoint(83, 61), CPoint(140, 100)}) {
            CRect box(at.x, at.y, at.x + 64, at.y + 40);
            QRect bounds;
            painter.drawText(QRect(at.x, at.y, 64, 40), c.qtFlags, QString::fromUtf8(c.text),
                             &bounds);
            // DrawText's returned height must equal the height of Qt's bounding rectangle for the
            // same text.
            EXPECT_EQ(dc.DrawText(c.text, box, c.format), bounds.height()) << c.text;
        }
        // The painter is ended before the expected image is read.
        painter.end();
        const QImage& got = dc.GetImage();
        int differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                differing += got.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.text << " height " << c.height << " mode " << c.bkMode;
    }
}

// The cache of drawn texts keeps within its bound however many texts pass.
TEST(DrawText, TextCacheStaysBounded) {
    ImageDC dc(1100, 60);
    LogFont font;
    font.faceName = "Arial";
    font.height = -14;
    dc.SelectFont(font);
    const std::string filler(50, 'W');
    // Each of the 600 texts is different, so every draw can add a new entry to the cache.
    for (int i = 0; i < 600; ++i) {
        CRect box(10, 10, 1010, 50); // narrow enough to be kept
        dc.DrawText(std::to_string(i) + filler, box, DT_SINGLELINE | DT_NOPREFIX);
    }
    // Texts whose glyphs come out blended are drawn directly and kept empty,
    // so what is kept depends on the fonts installed; its bound does not.
    EXPECT_LE(TextPictureCacheBytes(), size_t(16) << 20);
}

TEST(PainterDC, DrawsIntoSvgAndPrinter) {
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(100, 100));
    {
        PainterDC dc(&generator);
        ASSERT_TRUE(dc.IsActive());
        dc.SelectPen(PS_SOLID, 1, kRed);
        dc.Rectangle(CRect(10, 10, 50, 50));
        // An SVG generator has no pixels to read back, so the inversion is skipped.
        dc.InvertRect(CRect(0, 0, 10, 10)); // no destination to read: ignored
        dc.TextOut(5, 60, "svg text");
    }
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("svg text"));

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    {
        PainterDC dc(&printer);
        ASSERT_TRUE(dc.IsActive());
        dc.Ellipse(CRect(100, 100, 900, 600));
    }
    // The printer writes the PDF once the context in the block is gone.
    EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 0);

    // Without a device the context is inactive, drawing returns false, and measuring gives zero.
    PainterDC none(static_cast<QPaintDevice*>(nullptr));
    EXPECT_FALSE(none.IsActive());
    EXPECT_FALSE(none.Rectangle(CRect(0, 0, 5, 5)));
    EXPECT_EQ(none.GetTextExtent("x"), CSize(0, 0));
}

TEST(RecordingDC, WritesCallsAndTextState) {
    RecordingDC dc;
    dc.SelectPen(PS_DOT, 1, RGB(1, 2, 3));
    dc.Rectangle(CRect(1, 2, 3, 4));
    LogFont font;
    font.faceName = "Arial";
    font.height = -12;
    font.weight = FW_BOLD;
    font.underline = 1;
    dc.SelectFont(font);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(5, 6, "hi");
    ASSERT_EQ(dc.CallsNamed("Rectangle").size(), 1u);
    EXPECT_EQ(dc.CallsNamed("Rectangle")[0], "Rectangle 1 2 3 4");
    // PS_DOT is 2, and RGB puts red in the low byte, so RGB(1,2,3) is written 0x030201.
    EXPECT_EQ(dc.CallsNamed("SelectPen")[0], "SelectPen 2 1 0x030201");
    EXPECT_EQ(dc.CallsNamed("TextOut")[0],
              "TextOut 5 6 \"hi\" font=Arial/-12/700/u color=0xff0000 bk=transparent");
    EXPECT_EQ(dc.GetTextExtent("hi"), CSize(12, 12));
}

} // namespace
} // namespace qm
