// Drawing a model, its page matrix and printing it page by page, with its
// submodels or as the model tree.
#include "drawables/DrawingSwitches.h"
#include "drawables/Model.h"
#include "drawables/ModelPrinting.h"
#include "drawables/TextDrawing.h"
#include "drawables/ZoomScaling.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/PagedDevice.h"

#include <algorithm>

namespace qm {

namespace {

// Model trees deeper than this are not printed further.
constexpr int kMaxTreeDepth = 1000;

// Substitutes 1 for zero or negative sizes, so every page size used as a divisor or multiplier
// below is positive.
int32_t AtLeast1(int32_t size) {
    return size > 0 ? size : 1;
}

// Pages of size needed for extent: (extent + size - 1) / size, at least 1.
int32_t PagesFor(int64_t extent, int32_t size) {
    const int64_t n = (extent + AtLeast1(size) - 1) / AtLeast1(size);
    // Both ends are clamped: an empty or negative extent still gives one page, and the upper bound
    // keeps the cast to int32_t in range. For example, extent 2500 with size 1000 gives (2500 +
    // 999) / 1000 = 3.
    return int32_t(std::clamp<int64_t>(n, 1, 1 << 20));
}

// Writes text into a band kFooterBand high just below the page area, using one default-initialised
// Looks for both look arguments.
void DrawFooter(DeviceContext& dc, const std::string& text, int32_t pageWidth, int32_t pageHeight,
                double scale) {
    Looks plain;
    plain.Init(false, nullptr);
    // The sum is widened to 64 bits before ClampCoordinate, so a page height near the int32 limit
    // cannot overflow.
    const CRect band(0, pageHeight, pageWidth, ClampCoordinate(int64_t(pageHeight) + kFooterBand));
    DrawLooksText(dc, plain, plain, text, band, scale);
}

// Nesting counter shared by PrintWithSubmodels and PrintTreeItem, so their recursion is limited
// together by kMaxTreeDepth.
int depth = 0;

// Increments depth for the lifetime of a scope and decrements it on every exit, including
// exceptions, so depth always returns to its value before the call.
struct DepthGuard {
    DepthGuard() { ++depth; }
    ~DepthGuard() { --depth; }
};

} // namespace

// Ratio of device units to page units; for example, printable width 4800 over page width 1200
// gives 4.0. A non-positive page width yields 1.0 instead of dividing by zero.
double DeviceScale(const PagedDevice& device, int32_t pageWidth) {
    if (pageWidth <= 0)
        return 1.0;
    return double(device.PrintableWidth()) / double(pageWidth);
}

void Model::Draw(DeviceContext& dc, bool selectedOnly) {
    // The flag stays set only while this call draws.
    ScopedDrawingFlag flag(modelFlags & MfRenumber);
    CRect clip;
    // Without a clip box every drawable is drawn in full.
    const bool clipped = dc.GetClipBox(&clip);
    for (const auto& drawable : drawables_) {
        if (selectedOnly && !drawable->IsSelected(false))
            continue;
        // Outside the clip nothing would show: the drawable only computes
        // what its drawing leaves for later hit tests.
        if (clipped && !drawable->MayReach(clip, zoom)) {
            drawable->PrepareDrawing();
            continue;
        }
        drawable->Draw(dc, &drawable->looks, zoom, nullptr, nullptr, 0);
    }
}

CSize Model::GetPageSize(bool unzoomed) const {
    const CRect& page = unzoomed ? pageMatrix : zoomedPageMatrix;
    return CSize(page.Width(), page.Height());
}

// Sizes the page matrix from the bounds' right and bottom, so it always starts at the origin. For
// example, bounds reaching (2500, 900) on 1000x1000 pages give 3 columns and 1 row, a 3000x1000
// matrix, and a return value of (3, 1).
CSize Model::BestPageMatrix(int32_t pageWidth, int32_t pageHeight) {
    CRect drawing;
    GetBounds(drawing);
    const int32_t columns = PagesFor(drawing.right, pageWidth);
    const int32_t rows = PagesFor(drawing.bottom, pageHeight);
    SetPageMatrix(CRect(0, 0, ClampCoordinate(int64_t(columns) * AtLeast1(pageWidth)),
                        ClampCoordinate(int64_t(rows) * AtLeast1(pageHeight))));
    return CSize(columns, rows);
}

void Model::PrintWithSubmodels(const PrintJob& job, PagedDevice& device, int options,
                               int& pageNumber, int32_t pageWidth, int32_t pageHeight,
                               double atZoom) {
    // The depth check comes before the guard, so a refused call leaves depth unchanged.
    if (depth >= kMaxTreeDepth)
        return;
    DepthGuard guard;
    PrintPages(job, device, options, pageNumber, pageWidth, pageHeight, atZoom);
    for (const auto& drawable : drawables_) {
        if (!drawable->IsPlace())
            continue;
        auto* node = dynamic_cast<NodeDrawable*>(drawable.get());
        Master* master = node != nullptr ? node->GetMaster() : nullptr;
        auto* submodel = master != nullptr ? dynamic_cast<Model*>(master->submodel) : nullptr;
        // Marking stops a submodel reached from several places, or through a cycle, from printing
        // more than once. This function never clears marks, and the model it is called on is not
        // marked here.
        if (submodel == nullptr || submodel->IsMarked())
            continue;
        submodel->ModelObject::Mark(1, 1, 0);
        submodel->PrintWithSubmodels(job, device, options, pageNumber, pageWidth, pageHeight,
                                     atZoom);
    }
}

void Model::PrintPages(const PrintJob& job, PagedDevice& device, int options, int& pageNumber,
                       int32_t pageWidth, int32_t pageHeight, double atZoom) {
    // A zero zoom is treated as 1.
    if (atZoom == 0.0)
        atZoom = 1.0;
    const CRect zoomed = ScaleByZoom(pageMatrix, atZoom);
    const int32_t columns = PagesFor(zoomed.Width(), pageWidth);
    const int32_t rows = PagesFor(zoomed.Height(), pageHeight);
    const bool fit = (options & kPrintFitToPage) != 0;
    // Pages are visited row by row with the column varying fastest. For example, 3 columns and 2
    // rows print (row 0, column 0), (0, 1), (0, 2), then (1, 0), (1, 1), (1, 2), numbering them
    // consecutively through pageNumber.
    for (int32_t row = 0, column = 0; row < rows;) {
        ReportOperationFailure(device.StartPage(), "can't start page");
        // Fit-to-page prints one page at zoom 1 and leaves the loop, and PrintPage shrinks the
        // drawing to fit it.
        if (fit) {
            PrintPage(job, device, options, pageNumber, CRect(0, 0, pageWidth, pageHeight), 1.0);
        } else {
            const int64_t left = int64_t(column) * pageWidth;
            const int64_t top = int64_t(row) * pageHeight;
            PrintPage(job, device, options, pageNumber,
                      CRect(ClampCoordinate(left), ClampCoordinate(top),
                            ClampCoordinate(left + pageWidth), ClampCoordinate(top + pageHeight)),
                      atZoom);
        }
        ReportOperationFailure(device.EndPage(), "can't end page");
        ++pageNumber;
        if (fit)
            break;
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
    // The callback runs once, after all of this model's pages.
    if (job.modelPrinted)
        job.modelPrinted(*this);
}

// pageNumber is taken by value and only appears in the footer.
void Model::PrintPage(const PrintJob& job, PagedDevice& device, int options, int pageNumber,
                      const CRect& pageRect, double atZoom) {
    DeviceContext& dc = device.DC();
    double scale = DeviceScale(device, pageRect.Width()) * atZoom;
    const CPoint oldOrigin = dc.GetViewportOrg();
    // The footer is drawn before the viewport shift, so it stays in page-local coordinates.
    if ((options & kPrintPageFooter) != 0)
        DrawFooter(dc,
                   Format("Project <%s>    ~~~    Model <%s>    ~~~    Page <%d>",
                          job.title.c_str(), name.c_str(), pageNumber),
                   pageRect.Width(), pageRect.Height(), scale);
    if ((options & kPrintFitToPage) != 0) {
        CRect drawing;
        GetBounds(drawing);
        // The drawing is only ever shrunk, never enlarged. For example, bounds reaching (2000,
        // 1000) on a 1000x1000 page multiply the scale by min(0.5, 1.0) = 0.5.
        if (drawing.Width() > pageRect.Width() || drawing.Height() > pageRect.Height()) {
            const double w = AtLeast1(drawing.right), h = AtLeast1(drawing.bottom);
            scale *= std::min(pageRect.Width() / w, pageRect.Height() / h);
        }
    }
    const CPoint corner = ScaleByZoom(pageRect, scale).TopLeft();
    // Shifts the origin so the scaled top-left of pageRect lands on the device origin. The old
    // origin is restored after drawing, so later pages start unshifted.
    dc.SetViewportOrg(CPoint(oldOrigin.x - corner.x, oldOrigin.y - corner.y));
    for (const auto& drawable : drawables_)
        drawable->Draw(dc, &drawable->looks, scale, nullptr, nullptr, 0);
    dc.SetViewportOrg(oldOrigin);
}

void Model::PrintTreeItem(const PrintJob& job, ModelTree& tree, int item, PagedDevice& device,
                          int options, int& pageNumber, CPoint& position, int32_t pageWidth,
                          int32_t pageHeight) {
    if (depth >= kMaxTreeDepth)
        return;
    DepthGuard guard;
    DeviceContext& dc = device.DC();
    const double scale = DeviceScale(device, pageWidth);
    // Counts lines as newlines plus one; for example, a comment "a\nb" gives 2 lines, and an empty
    // comment gives none.
    const int32_t lines =
        comment.empty() ? 0 : 1 + int32_t(std::count(comment.begin(), comment.end(), '\n'));
    const int32_t commentHeight = lines * kTreeCommentLine;
    // An entry that would reach the page height moves to a new page, with y reset to 0.
    if (int64_t(position.y) + kTreeNameRow + commentHeight >= pageHeight) {
        position.y = 0;
        ++pageNumber;
    }
    // A new page ends the previous one only after the first page. The last page started here is
    // never ended in this function.
    if (position.y == 0) {
        if (pageNumber > 1)
            ReportOperationFailure(device.EndPage(), "can't end page");
        ReportOperationFailure(device.StartPage(), "can't start page");
        if ((options & kPrintPageFooter) != 0)
            DrawFooter(dc,
                       Format("Project <%s>    ~~~    Model Tree    ~~~    Page <%d>",
                              job.title.c_str(), pageNumber),
                       pageWidth, pageHeight, scale);
    }
    Looks plain;
    plain.Init(false, nullptr);
    Looks bold = plain;
    bold.height = int16_t(plain.height - 4);
    bold.style |= kStyleBold;
    const LogPen oldPen = dc.SelectPen(PS_SOLID, 1, RGB(0, 0, 0));
    const LogBrush oldBrush = dc.SelectSolidBrush(RGB(0, 0, 0));
    // Draws one dot per indent step from 0 to position.x, so an item at nesting level k shows k +
    // 1 dots. The old pen and brush are reselected afterwards.
    for (int32_t x = 0; x <= position.x; x += kTreeIndent)
        dc.Ellipse(ScaleByZoom(CRect(x, position.y + 5, x + 2, position.y + 7), scale));
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    DrawLooksText(dc, bold, bold, name,
                  CRect(position.x + 8, position.y, pageWidth, position.y + kTreeNameRow), scale);
    position.y += kTreeNameRow;
    if (lines > 0) {
        Looks italic = plain;
        italic.style |= kStyleItalic;
        DrawLooksText(dc, italic, italic, comment,
                      CRect(position.x + 28, position.y, pageWidth, position.y + commentHeight),
                      scale);
        position.y += commentHeight;
    }
    // Children are indented one step, and the indent is undone afterwards so siblings share the
    // same x.
    position.x += kTreeIndent;
    for (int child : tree.ChildItems(item)) {
        if (Model* model = tree.ItemModel(child))
            model->PrintTreeItem(job, tree, child, device, options, pageNumber, position, pageWidth,
                                 pageHeight);
    }
    position.x -= kTreeIndent;
}

} // namespace qm
