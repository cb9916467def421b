// A master's symbol inside a place. The tool's sample drawing is mapped from
// its sample frame onto the place; its text primitives are not drawn but
// give the frames of the name, the second text and the compartments. Over
// the drawing come the name (with stereotype and instance label), the
// compartment lines, the names of the masters of an exploded submodel, the
// tool's icon and the submodel marker.
#include "drawables/SymbolDrawing.h"

#include "drawables/FontFaceTable.h"
#include "drawables/Junction.h"
#include "drawables/NotationTool.h"
#include "drawables/Place.h"
#include "drawables/Primitives.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/TextDrawing.h"
#include "drawables/ToolModel.h"
#include "drawables/ZoomScaling.h"
#include "model/Master.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace qm {

namespace {

const char* const kNotInTemplate = "Not in Template!";

std::string Guillemets(const std::string& text) {
    return "\xC2\xAB" + text + "\xC2\xBB";
}

// The place's rectangle in the frame the drawing goes to.
CRect TargetRect(const Place& place, const CRect* fromFrame, const CRect* toFrame) {
    CRect target = place.bounds;
    if (fromFrame != nullptr && toFrame != nullptr)
        MapRectBetweenRects(place.bounds, target, *fromFrame, *toFrame, false);
    return target;
}

bool IsFramingShape(int kindCode) {
    return kindCode >= TkRectangle && kindCode <= TkPolygon;
}

bool Near(int32_t a, int32_t b) {
    return std::llabs(int64_t(a) - int64_t(b)) < 2;
}

// The height of one line in the looks' font at zoom 1 (16 without metrics).
int32_t LineHeightOf(DeviceContext& dc, const Looks& looks) {
    CFont font;
    FontFaces().UpdateFont(font, looks, 1.0);
    const LogFont previous = dc.SelectObject(font);
    const int32_t h = dc.GetTextExtent("X").cy;
    dc.SelectFont(previous);
    return h > 0 ? h : 16;
}

// The first text primitive of the tool's drawing with the text flag, or null.
const TextPrimitive* TextFrameWithFlag(const NotationTool& tool, int32_t flag) {
    for (const auto& d : tool.Drawing()) {
        if (d->kindCode != TkText)
            continue;
        if (auto* text = dynamic_cast<TextPrimitive*>(d.get()); text && (text->textFlags & flag))
            return text;
    }
    return nullptr;
}

// The lines of a tool's drawing that divide its box into compartments, and
// where a place puts them.
struct Dividers {
    bool active = false;   // the place's compartments follow the lines
    bool moved = false;    // the lines lie elsewhere than the plain mapping puts them
    bool nameBand = false; // y[0] is the bottom of the band that holds the name
    int32_t sampleY[2] = {0, 0};
    int32_t y[2] = {0, 0};
};

// The heights of the horizontal lines of the tool's line primitives that
// cross (nearly) the whole sample frame inside it, ascending, once each.
std::vector<int32_t> DividerLines(const NotationTool& tool) {
    const CRect sample = tool.SampleFrame();
    std::vector<int32_t> ys;
    std::vector<CPoint> v;
    for (const auto& d : tool.Drawing()) {
        const auto* line = dynamic_cast<const LinePrimitive*>(d.get());
        if (line == nullptr)
            continue;
        line->GetVertices(v);
        for (size_t i = 1; i < v.size(); ++i) {
            const CPoint a = v[i - 1], b = v[i];
            if (a.y == b.y && a.y > sample.top + 1 && a.y < sample.bottom - 2 &&
                std::llabs(int64_t(a.x) - b.x) * 10 >= int64_t(sample.Width()) * 9)
                ys.push_back(a.y);
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
}

// The room a section of lines takes: its lines and 2 above and below.
constexpr int32_t kSectionPad = 2;

// Whether the tool's drawing divides its box by lines across it.
bool HasDividers(const NotationTool& tool) {
    return !DividerLines(tool).empty();
}

// Where the place's compartment lines go. Where the tool's proportions give
// each compartment room for its text they stay; otherwise the name takes its
// lines, the attributes theirs, and the methods the rest of the box. A tool
// with one line across has a name band above it, as high as the name needs.
Dividers LayOutDividers(const NotationTool& tool, const CRect& target, int32_t nameLines,
                        const CompartmentLayout& layout, int32_t lineHeight) {
    const std::vector<int32_t> lines = DividerLines(tool);
    Dividers out;
    if (lines.empty())
        return out;
    out.nameBand = true;
    const int64_t pad = 2 * kSectionPad;
    const int64_t nameNeed = int64_t(nameLines) * lineHeight + pad;
    if (lines.size() == 1) {
        // One line under the name: it goes down as far as the name (and
        // stereotype) need; what is listed stays below it.
        CPoint fixed(0, lines[0]);
        MapPointsBetweenRects(1, &fixed, &fixed, tool.SampleFrame(), target, false);
        out.sampleY[0] = lines[0];
        out.sampleY[1] = tool.SampleFrame().bottom;
        out.y[0] = fixed.y - int64_t(target.top) >= nameNeed
                       ? fixed.y
                       : int32_t(std::min<int64_t>(target.bottom, target.top + nameNeed));
        out.y[1] = target.bottom;
        out.moved = out.y[0] != fixed.y;
        return out;
    }
    out.active = true;
    out.sampleY[0] = lines[0];
    out.sampleY[1] = lines[1];
    CPoint fixed[2] = {CPoint(0, lines[0]), CPoint(0, lines[1])};
    MapPointsBetweenRects(2, fixed, fixed, tool.SampleFrame(), target, false);
    const int64_t attributeNeed =
        std::max<int64_t>(int64_t(layout.attributeLines) * lineHeight, lineHeight / 2) + pad;
    const int64_t methodNeed = int64_t(layout.methodLines) * lineHeight + pad;
    if (fixed[0].y - int64_t(target.top) >= nameNeed &&
        int64_t(fixed[1].y) - fixed[0].y >= attributeNeed &&
        int64_t(target.bottom) - fixed[1].y >= methodNeed) {
        out.y[0] = fixed[0].y;
        out.y[1] = fixed[1].y;
        return out;
    }
    out.y[0] = int32_t(std::min<int64_t>(target.bottom, target.top + nameNeed));
    // An empty attribute compartment holds nothing: where the box is short
    // (a stereotype's second name line, a box sized by the member lines
    // alone) it gives its room to the methods, down to its padding.
    const int64_t attributeRoom =
        layout.attributeLines > 0
            ? attributeNeed
            : std::clamp<int64_t>(int64_t(target.bottom) - methodNeed - out.y[0], pad,
                                  attributeNeed);
    out.y[1] = int32_t(std::min<int64_t>(target.bottom, out.y[0] + attributeRoom));
    out.moved = out.y[0] != fixed[0].y || out.y[1] != fixed[1].y;
    return out;
}

// Draws a line primitive of the tool's drawing mapped onto the place with
// its compartment lines moved where the dividers put them: each band of the
// sample between two lines is stretched onto the band between the moved
// lines.
void DrawWithDividers(const LinePrimitive& line, DeviceContext& dc, const Looks& looks, double zoom,
                      const CRect& sample, const CRect& target, const Dividers& dividers,
                      int flag) {
    std::vector<CPoint> v;
    line.GetVertices(v);
    std::vector<CPoint> mapped(v.size());
    MapPointsBetweenRects(int(v.size()), v.data(), mapped.data(), sample, target, false);
    const int64_t from[4] = {sample.top, dividers.sampleY[0], dividers.sampleY[1], sample.bottom};
    const int64_t to[4] = {target.top, dividers.y[0], dividers.y[1], target.bottom};
    for (size_t i = 0; i < v.size(); ++i) {
        const int64_t y = v[i].y;
        const int band = y <= from[1] ? 0 : y <= from[2] ? 1 : 2;
        const int64_t span = std::max<int64_t>(1, from[band + 1] - from[band]);
        mapped[i].y =
            ClampCoordinate(to[band] + (y - from[band]) * (to[band + 1] - to[band]) / span);
    }
    LinePrimitive moved;
    moved.looks = line.looks;
    moved.curved = line.curved;
    if (!moved.SetPoints(line.kindCode, int(mapped.size()), mapped.data()))
        return;
    moved.Draw(dc, &looks, zoom, nullptr, nullptr, flag);
}

// A tool's shapes that stand at the top of its sample without reaching its
// bottom (a package's tab) form a band, kept as high as the place's width
// scales it: a place far taller than the sample's proportions (a package
// listing hundreds of members) would otherwise stretch the tab down the
// list and start the box below it far down, leaving the list outside any
// outline. Below the band the shapes stretch to the place's bottom.
class ShapeMapping {
  public:
    // listTop: where the place's list begins; the box below the band
    // begins above it.
    ShapeMapping(const NotationTool& tool, const CRect& sample, const CRect& target,
                 int32_t listTop)
        : sample_(sample), target_(target) {
        if (sample.Height() <= 0 || sample.Width() <= 0 || target.Width() <= 0)
            return;
        int32_t band = sample.top;
        for (const auto& d : tool.Drawing()) {
            if (!IsFramingShape(d->kindCode))
                continue;
            const CRect& b = d->bounds;
            if (Near(b.top, sample.top) && b.bottom < sample.bottom - 1)
                band = std::max(band, b.bottom);
            else if (b.bottom >= sample.bottom - 1 && b.top > sample.top + 1)
                bodyTop_ = bodyTop_ < 0 ? b.top : std::min(bodyTop_, b.top);
        }
        const double xScale = double(target.Width()) / sample.Width();
        const double yScale = double(target.Height()) / sample.Height();
        if (band <= sample.top || band >= sample.bottom || yScale <= xScale)
            return;
        double scale = xScale;
        if (bodyTop_ > sample.top)
            scale = std::min(scale, std::max(0.0, double(int64_t(listTop) - 2 - target.top)) /
                                        double(bodyTop_ - sample.top));
        band_ = band;
        bandBottom_ = ClampCoordinate(int64_t(target.top) +
                                      int64_t(std::llround((band - sample.top) * scale)));
    }
    bool Active() const { return band_ > sample_.top; }
    int32_t MapY(int32_t y) const {
        if (y <= band_)
            return ClampCoordinate(int64_t(target_.top) +
                                   (int64_t(y) - sample_.top) * (bandBottom_ - target_.top) /
                                       std::max<int64_t>(1, int64_t(band_) - sample_.top));
        return ClampCoordinate(int64_t(bandBottom_) +
                               (int64_t(y) - band_) * (int64_t(target_.bottom) - bandBottom_) /
                                   std::max<int64_t>(1, int64_t(sample_.bottom) - band_));
    }
    // Where a shape of the sample goes on the place.
    CRect Map(const CRect& shape) const {
        CRect mapped;
        MapRectBetweenRects(shape, mapped, sample_, target_, false);
        if (Active()) {
            mapped.top = MapY(shape.top);
            mapped.bottom = MapY(shape.bottom);
        }
        return mapped;
    }

  private:
    CRect sample_, target_;
    int32_t band_ = INT32_MIN;
    int32_t bandBottom_ = 0;
    int32_t bodyTop_ = -1;
};

// Where the text inside a place may reach: within the outline the tool's
// shapes draw on the place (the box of its rectangles, ellipses and
// polygons), off the outline's line. Text has an opaque background: a list
// line wider than the place, clipped only at the place's edge, would wipe
// out the sides of the outline it crosses. Device pixels at the zoom.
struct TextRoom {
    CRect outline;
    int32_t inset = 1;
};

TextRoom TextRoomOf(const NotationTool& tool, const ShapeMapping& mapping, const CRect& target,
                    const Looks& looks, double zoom) {
    TextRoom room;
    int32_t pen = LineKindPenWidth(looks.lineKind);
    bool any = false;
    for (const auto& d : tool.Drawing()) {
        if (!IsFramingShape(d->kindCode))
            continue;
        CRect mapped = mapping.Map(d->bounds);
        mapped.NormalizeRect();
        if (any)
            room.outline.UnionRect(room.outline, mapped);
        else
            room.outline = mapped;
        any = true;
        pen = std::max<int32_t>(pen, LineKindPenWidth(d->looks.lineKind));
    }
    if (!any)
        room.outline = target;
    room.outline = ScaleByZoom(room.outline, zoom);
    // Half the pen lies inside the outline's line, at least one pixel.
    room.inset = std::max<int32_t>(1, int32_t(std::ceil(pen * zoom / 2.0)));
    return room;
}

// Narrows the device context's clip to a rectangle of the drawing (scaled by
// the zoom) while it lives, and, given the room of a place's text, keeps it
// inside the place's outline.
class ScopedClip {
  public:
    ScopedClip(DeviceContext& dc, const CRect& rect, double zoom, const TextRoom* room = nullptr)
        : dc_(dc) {
        dc_.SaveDC();
        CRect clip = ScaleByZoom(rect, zoom);
        if (room != nullptr) {
            CRect inside = room->outline;
            inside.DeflateRect(room->inset, room->inset);
            CRect common;
            if (!common.IntersectRect(clip, inside))
                common.SetRectEmpty();
            clip = common;
        }
        dc_.IntersectClipRect(clip);
    }
    ~ScopedClip() { dc_.RestoreDC(); }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

  private:
    DeviceContext& dc_;
};

// One section of member lines inside its compartment: the lines that fit
// between the compartment's lines, inset from its sides, clipped to it.
void DrawSection(DeviceContext& dc, const Looks& looks, Looks& imposed, std::string_view codes,
                 const std::string& lines, int32_t lineHeight, const CRect& compartment,
                 double zoom, const TextRoom& room) {
    if (lines.empty() || compartment.IsRectEmpty())
        return;
    const ScopedClip clip(dc, compartment, zoom, &room);
    // The text stops kSectionPad above the next line; DrawMultiLineText lets
    // a line's box reach one unit below the bottom it is given.
    DrawMultiLineText(dc, looks, imposed, codes, lines, int(lines.size()), lineHeight,
                      compartment.left + kSectionPad, compartment.top + kSectionPad,
                      compartment.right - kSectionPad, compartment.bottom - kSectionPad - 1, zoom);
}

// The first line primitive of a tool's drawing, or null.
const LinePrimitive* FirstOutline(const NotationTool& tool) {
    for (const auto& d : tool.Drawing())
        if (const auto* line = dynamic_cast<const LinePrimitive*>(d.get()))
            return line;
    return nullptr;
}

// A lifeline's head: the sample frame's box mapped onto the place, drawn
// with the looks of the tool's outline, and nothing inside it.
void DrawLifelineHead(const LinePrimitive& outline, DeviceContext& dc, const Looks& looks,
                      double zoom, const CRect& sample, const CRect& target, int flag) {
    CPoint corners[4] = {CPoint(sample.left, sample.top), CPoint(sample.right - 1, sample.top),
                         CPoint(sample.right - 1, sample.bottom - 1),
                         CPoint(sample.left, sample.bottom - 1)};
    MapPointsBetweenRects(4, corners, corners, sample, target, false);
    LinePrimitive box;
    box.looks = outline.looks;
    if (!box.SetPoints(TkPolygon, 4, corners))
        return;
    box.Draw(dc, &looks, zoom, nullptr, nullptr, flag);
}

} // namespace

void DrawName(const Master& master, DeviceContext& dc, Place& place, const CRect& rect,
              const Looks& looks, double zoom) {
    // A lifeline's name is written "instance : Class", not underlined: it
    // names a participant in the interaction, not an object of the class.
    const bool instance = (place.style & DsScenarioPlace) != 0;
    Looks nameLooks = looks;
    if (master.IsAbstract())
        nameLooks.style |= kStyleItalic;
    if ((Settings().OptionWord() & ShowHyperLinks) != 0 && !master.link.empty())
        nameLooks.style |= kStyleHyperlink;
    place.nameRect = rect;
    if ((master.flags & MoToolMissing) != 0)
        return;
    DrawLooksText(dc, nameLooks, nameLooks, master.FormatName(place.label, instance), rect, zoom);
}

void DrawShadow(const Master& master, DeviceContext& dc, double zoom, const CRect& placeRect,
                const CRect& target, int flag) {
    if ((Settings().OptionWord() & ShadowPlaces) == 0)
        return;
    NotationTool* tool = ToolOf(&master);
    if (tool == nullptr)
        return;
    const CRect sample = tool->SampleFrame();
    for (const auto& d : tool->Drawing()) {
        if (!IsFramingShape(d->kindCode))
            continue;
        CRect mapped;
        MapRectBetweenRects(d->bounds, mapped, sample, placeRect, false);
        const int matching = Near(mapped.left, placeRect.left) + Near(mapped.top, placeRect.top) +
                             Near(mapped.right, placeRect.right) +
                             Near(mapped.bottom, placeRect.bottom);
        if (matching < 3 || int64_t(mapped.Width()) * 2 <= placeRect.Width() ||
            int64_t(mapped.Height()) * 2 <= placeRect.Height())
            continue;
        Looks shadow = d->looks;
        shadow.lineColor = kColorCodeNone;
        shadow.fillColor = 8;
        CRect offsetTarget = target;
        offsetTarget.OffsetRect(kShadowOffset, kShadowOffset);
        d->Draw(dc, &shadow, zoom, &sample, &offsetTarget, flag);
        return;
    }
}

std::vector<const Master*> CollectSubmodelMasters(const Master& master, size_t capacity) {
    std::vector<const Master*> found;
    auto* submodel = dynamic_cast<DrawableModel*>(master.submodel);
    if (submodel == nullptr)
        return found;
    std::set<const Master*> seen;
    for (const auto& d : submodel->Drawables()) {
        if (found.size() >= capacity)
            break;
        if (!d->IsPlace())
            continue;
        const Master* shown = static_cast<NodeDrawable*>(d.get())->GetMaster();
        if (shown == nullptr || (d->kindCode < 10 || d->kindCode > 12))
            continue;
        if (seen.insert(shown).second)
            found.push_back(shown);
    }
    std::stable_sort(found.begin(), found.end(), [](const Master* a, const Master* b) {
        const bool a12 = a->ToolNumber() == 12, b12 = b->ToolNumber() == 12;
        if (a12 != b12)
            return a12;
        return a->name < b->name;
    });
    return found;
}

bool PrepareSymbol(const Master& master, Place& place) {
    NotationTool* tool = ToolOf(&master);
    if (tool == nullptr)
        return false;
    tool->MapTextFrame(TextFrameWithFlag(*tool, TextPrimitive::kLabel), place.bounds,
                       place.nameRect);
    return true;
}

void DrawSymbol(const Master& master, DeviceContext& dc, Place& place, const Looks& looks,
                double zoom, const CRect* fromFrame, const CRect* toFrame, int flag) {
    const CRect target = TargetRect(place, fromFrame, toFrame);
    NotationTool* tool = ToolOf(&master);
    // The tools whose drawings are being drawn, outermost first. A tool's
    // design holds shapes alone, but a design made some other way (a file
    // of an older program, a damaged one) may hold a place of the tool
    // itself, or of a tool whose design holds one of it: such a place is
    // not drawn again inside itself, whatever the depth.
    thread_local std::vector<const NotationTool*> drawing;
    if (tool != nullptr) {
        if (std::find(drawing.begin(), drawing.end(), tool) != drawing.end())
            return;
        drawing.push_back(tool);
    }
    struct Leave {
        std::vector<const NotationTool*>* stack;
        ~Leave() {
            if (stack != nullptr)
                stack->pop_back();
        }
    } leave{tool != nullptr ? &drawing : nullptr};
    if (tool == nullptr) {
        Looks unfilled = looks;
        unfilled.fillColor = kColorCodeNone;
        place.Drawable::Draw(dc, &unfilled, zoom, fromFrame, toFrame, flag);
        CRect box = target;
        const int32_t grow = std::max(1, TruncToInt32(zoom));
        box.InflateRect(grow, grow);
        DrawLooksText(dc, looks, looks, master.name + "\n(invalid kind)", box, zoom);
        return;
    }
    const CRect sample = tool->SampleFrame();
    DrawShadow(master, dc, zoom, target, target, flag);
    const TextPrimitive* nameFrame = TextFrameWithFlag(*tool, TextPrimitive::kLabel);
    const TextPrimitive* compartmentFrame = TextFrameWithFlag(*tool, TextPrimitive::kCompartments);
    const bool listsMembers = (place.placeFlags & PfCompartments) != 0;
    const std::string stereotype = master.ShownStereotype();
    // A lifeline shows a class as its head only, the name centred in the
    // box: the compartments it would leave empty are not drawn.
    const LinePrimitive* head = place.ShowsHeadOnly() ? FirstOutline(*tool) : nullptr;
    const bool dividing = compartmentFrame == nullptr && head == nullptr && HasDividers(*tool);
    // The line height is measured only for what is laid out by lines.
    const bool byLines = listsMembers || dividing || master.submodel != nullptr ||
                         head != nullptr || (!stereotype.empty() && nameFrame == nullptr);
    const int32_t lineHeight = byLines ? LineHeightOf(dc, looks) : 16;
    std::string text, codes;
    CompartmentLayout layout;
    if (listsMembers)
        place.LayoutCompartments(text, &codes, kPlaceTextRoom, place.placeFlags, nullptr, looks,
                                 layout);
    const int32_t nameLines = stereotype.empty() ? 1 : 2;
    // A tool without a compartment frame whose drawing divides the box by
    // lines has its compartments laid out by the text they hold; listing no
    // members, its first compartment still holds the name (and stereotype).
    const Dividers dividers =
        dividing ? LayOutDividers(*tool, target, nameLines, layout, lineHeight) : Dividers{};
    static const DrawableList kNothing;
    if (head != nullptr)
        DrawLifelineHead(*head, dc, looks, zoom, sample, target, flag);
    // Where a list below the name begins (as the list is placed below).
    CRect nameFrameRect;
    tool->MapTextFrame(nameFrame, target, nameFrameRect);
    const int32_t listTop = ClampCoordinate(int64_t(nameFrameRect.top) +
                                            int64_t(nameLines) * lineHeight + lineHeight / 2);
    const ShapeMapping mapping(*tool, sample, target, listTop);
    const bool banded = !dividing && head == nullptr && mapping.Active();
    for (const auto& d : head != nullptr ? kNothing : tool->Drawing()) {
        if (d->kindCode == TkText)
            continue;
        const auto* line = dynamic_cast<const LinePrimitive*>(d.get());
        if (dividers.moved && line != nullptr) {
            DrawWithDividers(*line, dc, looks, zoom, sample, target, dividers, flag);
        } else if (banded && d->bounds.Width() > 0 && d->bounds.Height() > 0) {
            const CRect shape = d->bounds;
            const CRect mapped = mapping.Map(shape);
            d->Draw(dc, &looks, zoom, &shape, &mapped, flag);
        } else {
            d->Draw(dc, &looks, zoom, &sample, &target, flag);
        }
    }

    CRect nameRect;
    tool->MapTextFrame(nameFrame, target, nameRect);
    // With dividers the name keeps to the first compartment; the name
    // rectangle that hit tests read stays the tool's.
    CRect nameText = nameRect;
    if (dividers.nameBand)
        nameText.bottom = std::min(nameText.bottom, dividers.y[0]);
    // Without a name frame the name stands in the whole place: it keeps off
    // the outline, which its opaque background would otherwise erase.
    // A lifeline's head holds nothing but the name: it stands in the middle
    // of the whole box, whatever part of a class box the tool gives it.
    if (head != nullptr)
        nameText = target;
    if (nameFrame == nullptr || head != nullptr)
        nameText.DeflateRect(1, 1);
    if (head != nullptr)
        nameText.top = ClampCoordinate(
            int64_t(nameText.top) +
            std::max<int64_t>(0,
                              (int64_t(nameText.Height()) - int64_t(nameLines) * lineHeight) / 2));
    if ((master.flags & MoToolMissing) != 0) {
        Looks warning = looks;
        warning.height = int16_t(warning.height - 1);
        warning.style = kStyleBold;
        warning.textColor = 9;
        place.nameRect = nameRect;
        DrawLooksText(dc, warning, warning, kNotInTemplate, nameText, zoom);
    } else if (!stereotype.empty()) {
        // A tool's name frame holds the two lines in its halves. Without one
        // the name frame is the whole place, whose halves would put the name
        // down among the compartments: the stereotype takes the first line
        // and the name the second, where the compartments below expect them.
        // Both keep inside the outline, as the name alone does.
        const int32_t split =
            nameFrame != nullptr
                ? nameRect.top + nameRect.Height() / 2
                : int32_t(std::min<int64_t>(int64_t(nameText.top) + lineHeight, nameText.bottom));
        const CRect stereoRect(nameText.left, nameText.top, nameText.right, split);
        const CRect lower(nameText.left, split, nameText.right, nameText.bottom);
        DrawLooksText(dc, looks, looks, Guillemets(stereotype), stereoRect, zoom);
        DrawName(master, dc, place, lower, looks, zoom);
        place.nameRect = nameRect;
    } else {
        DrawName(master, dc, place, nameText, looks, zoom);
        place.nameRect = nameRect;
    }

    CRect listRect;
    if (compartmentFrame != nullptr)
        tool->MapTextFrame(compartmentFrame, target, listRect);
    if (!listsMembers && master.submodel == nullptr) {
        CRect marker;
        place.GetSubmodelMarkerRect(marker);
        DrawSubmodelMarker(dc, marker, false, zoom);
        return;
    }
    if (compartmentFrame == nullptr) {
        // A tool without a compartment frame lists below the name (and the
        // stereotype's line), as the auto size measures the symbol.
        listRect = CRect(target.left,
                         ClampCoordinate(int64_t(nameRect.top) + int64_t(nameLines) * lineHeight +
                                         lineHeight / 2),
                         target.right, target.bottom);
        // Below the line under the name band, where the tool draws one.
        if (dividers.nameBand && !dividers.active)
            listRect.top = std::max(listRect.top, std::min(target.bottom, dividers.y[0] + 2));
    }
    if (listsMembers) {
        const std::string attributes = text.substr(0, size_t(layout.attributeChars));
        const std::string methods = text.substr(size_t(layout.attributeChars));
        Looks imposed = looks;
        const TextRoom room = TextRoomOf(*tool, mapping, target, looks, zoom);
        if (dividers.active) {
            // Each section in its compartment, cut at the first line that
            // would reach the compartment's line.
            const CRect first(target.left, dividers.y[0], target.right, dividers.y[1]);
            const CRect second(target.left, dividers.y[1], target.right, target.bottom);
            DrawSection(dc, looks, imposed, codes, attributes, lineHeight, first, zoom, room);
            DrawSection(dc, looks, imposed, codes.substr(size_t(layout.attributeLines)), methods,
                        lineHeight, second, zoom, room);
        } else {
            const ScopedClip clip(dc, listRect, zoom, &room);
            int32_t top = listRect.top + 2;
            DrawMultiLineText(dc, looks, imposed, codes, attributes, int(attributes.size()),
                              lineHeight, listRect.left + 2, top, listRect.right - 2,
                              listRect.bottom, zoom);
            top += layout.attributeLines * lineHeight + 4;
            if (layout.methodLines > 0 && top < listRect.bottom) {
                if (layout.attributeLines > 0) {
                    // The line between the attribute and the method section.
                    const LogPen pen = dc.SelectPen(PS_SOLID, 1, ColorFromCode(looks.lineColor));
                    CPoint divider[2] = {CPoint(listRect.left, top - 2),
                                         CPoint(listRect.right, top - 2)};
                    ScalePointsByZoom(2, divider, divider, zoom);
                    dc.Polyline(divider, 2);
                    dc.SelectPen(pen);
                }
                DrawMultiLineText(dc, looks, imposed, codes.substr(size_t(layout.attributeLines)),
                                  methods, int(methods.size()), lineHeight, listRect.left + 2, top,
                                  listRect.right - 2, listRect.bottom, zoom);
            }
        }
    } else if (master.submodel != nullptr) {
        // An exploded master lists the masters its submodel shows.
        const std::vector<const Master*> shown = CollectSubmodelMasters(master, 256);
        std::string names;
        for (const Master* m : shown)
            names += m->name + "\r\n";
        const CRect box = listRect;
        Looks imposed = looks;
        imposed.style |= kStyleItalic;
        const TextRoom room = TextRoomOf(*tool, mapping, target, looks, zoom);
        const ScopedClip clip(dc, box, zoom, &room);
        DrawMultiLineText(dc, looks, imposed, "", names, int(names.size()), lineHeight, box.left,
                          box.top, box.right, box.bottom, zoom);
    }
    CRect marker;
    place.GetSubmodelMarkerRect(marker);
    DrawSubmodelMarker(dc, marker, master.submodel != nullptr, zoom);
}

} // namespace qm
