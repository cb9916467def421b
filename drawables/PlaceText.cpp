// The text a place's symbol shows and the sizes it needs: the compartment
// lines of the master's shown attributes, types and methods, the box of the
// master's template parameters, and the auto size that fits both around the
// place's centre.
//
// Text is built in growable strings; a room limit keeps the rule that the
// first line that does not fit ends its section (the lines before it stay),
// so a master with enormous members gives a long but bounded text. Widths
// are measured only with a device context; without one the fixed parts
// count (10 for the margin, 10 for a parameter line's height).
#include "drawables/FontFaceTable.h"
#include "drawables/NotationTool.h"
#include "drawables/Place.h"
#include "drawables/Primitives.h"
#include "drawables/ToolModel.h"
#include "model/Master.h"
#include "platform/PainterDC.h"

#include <algorithm>

namespace qm {

namespace {

const char* const kGuillemetOpen = "\xC2\xAB";
const char* const kGuillemetClose = "\xC2\xBB";

// Selects the looks' font at zoom 1 for the lifetime of the object.
class ScopedLooksFont {
  public:
    ScopedLooksFont(DeviceContext* dc, const Looks& looks) : dc_(dc) {
        if (dc_ == nullptr)
            return;
        FontFaces().UpdateFont(font_, looks, 1.0);
        previous_ = dc_->SelectObject(font_);
    }
    ~ScopedLooksFont() {
        if (dc_ != nullptr)
            dc_->SelectFont(previous_);
    }
    ScopedLooksFont(const ScopedLooksFont&) = delete;
    ScopedLooksFont& operator=(const ScopedLooksFont&) = delete;

  private:
    DeviceContext* dc_;
    CFont font_;
    LogFont previous_;
};

// Whether a line, with its CR LF, after used bytes stays below the room.
bool LineFits(size_t used, const std::string& line, size_t room) {
    return used + line.size() + 2 < room;
}

// Appends one line (and its style code) when it fits; false when it does not.
bool AppendLine(std::string& text, std::string* codes, size_t room, const std::string& line,
                char code) {
    if (!LineFits(text.size(), line, room))
        return false;
    text += line;
    text += "\r\n";
    if (codes != nullptr)
        codes->push_back(code);
    return true;
}

} // namespace

// Where the compartment lines go: into a text (and its style codes), or,
// for a caller that only wants the sizes, nowhere, the text's length alone
// being kept for the room rule.
class CompartmentText {
  public:
    CompartmentText(std::string* text, std::string* codes, size_t room)
        : text_(text), codes_(codes), room_(room), size_(text != nullptr ? text->size() : 0) {}
    bool Append(const std::string& line, char code) {
        if (text_ != nullptr)
            return AppendLine(*text_, codes_, room_, line, code);
        if (!LineFits(size_, line, room_))
            return false;
        size_ += line.size() + 2;
        return true;
    }
    size_t Size() const { return text_ != nullptr ? text_->size() : size_; }

  private:
    std::string* text_;
    std::string* codes_;
    size_t room_;
    size_t size_;
};

namespace {

std::string AttributeLine(const MasterAttribute& a, bool details) {
    const bool macro = (a.mode & ModeMacro) != 0;
    std::string line;
    if (!macro)
        line += AccessSign(a.access);
    line += a.name;
    if (details) {
        if (!macro && !a.type.empty())
            line += ": " + a.type;
        if (!a.value.empty())
            line += " = " + a.value;
    }
    return line;
}

std::string TypeLine(const MasterType& t, bool details) {
    std::string line(1, AccessSign(t.access));
    line += t.name;
    if (!details)
        return line;
    if (t.kind == TypeSimple) {
        line += ": " + t.definition;
    } else if (t.kind == TypeEnum || t.kind == TypeStruct) {
        line += ": {";
        for (size_t i = 0; i < t.elements.size(); ++i) {
            const Parameter& item = *t.elements[i];
            if (i > 0)
                line += ", ";
            line += item.name;
            if (t.kind == TypeStruct && !item.value.empty())
                line += ":" + item.value;
        }
        line += "}";
    }
    return line;
}

std::string MethodLine(const MasterMethod& m, bool details) {
    std::string line(1, AccessSign(m.access));
    line += m.name + "(";
    if (details) {
        for (size_t i = 0; i < m.parameters.size(); ++i) {
            const Parameter& p = *m.parameters[i];
            if (i > 0)
                line += ", ";
            line += p.name;
            if (!p.type.empty())
                line += ":" + p.type;
        }
    }
    line += ")";
    if (details && !m.returnType.empty())
        line += ": " + m.returnType;
    return line;
}

char MethodCode(const MasterMethod& m) {
    const bool classScope = (m.mode & ModeStatic) != 0;
    if ((m.mode & (ModeAbstract | ModeVirtual)) != 0)
        return classScope ? 'C' : 'I';
    return classScope ? 'U' : ' ';
}

// The widest of the member lines in the DC's current font, or of `widest`,
// the widest text measured before them; once that reaches `enough` the
// rest are not measured (a compartment is no wider however wide its lines
// are). Shaping a line to measure it is the costly part of laying out a
// large class, and only the widest line counts: the lines are measured
// longest first, and a line of printable ASCII characters that even at the
// font's widest character (plus one for rounding) could not reach the
// widest so far is not measured.
int64_t WidestLine(DeviceContext& dc, std::vector<std::string>& lines, int64_t widest,
                   int64_t enough) {
    if (widest >= enough)
        return widest;
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    const int64_t widestChar = dc.GetTextMetrics().maxCharWidth;
    for (const std::string& line : lines) {
        const bool plain = widestChar > 0 && std::all_of(line.begin(), line.end(), [](char c) {
                               return c >= 0x20 && c < 0x7f;
                           });
        if (plain && int64_t(line.size() + 1) * (widestChar + 1) <= widest)
            continue;
        widest = std::max<int64_t>(widest, dc.GetTextExtent(line).cx);
        if (widest >= enough)
            break;
    }
    return widest;
}

// The width of a compartment's text from which its place is as wide as a
// place gets.
constexpr int64_t kWidestCounted = kMaxCompartmentWidth - 10;

int32_t Finish(int64_t width) {
    return int32_t(std::min<int64_t>(width + 10, kMaxCompartmentWidth));
}

} // namespace

int32_t Place::LayoutCompartments(std::string& text, std::string* codes, size_t room,
                                  uint32_t flagsShown, DeviceContext* dc, const Looks& placeLooks,
                                  CompartmentLayout& out) const {
    CompartmentText into(&text, codes, room);
    return LayoutCompartmentsInto(into, flagsShown, dc, placeLooks, out);
}

int32_t Place::MeasureCompartments(uint32_t flagsShown, DeviceContext* dc, const Looks& placeLooks,
                                   CompartmentLayout& out) const {
    CompartmentText nowhere(nullptr, nullptr, kPlaceTextRoom);
    return LayoutCompartmentsInto(nowhere, flagsShown, dc, placeLooks, out);
}

int32_t Place::LayoutCompartmentsInto(CompartmentText& text, uint32_t flagsShown, DeviceContext* dc,
                                      const Looks& placeLooks, CompartmentLayout& out) const {
    out = CompartmentLayout();
    if (master == nullptr)
        return Finish(0);
    ScopedLooksFont font(dc, placeLooks);
    int64_t width = 0;
    if (dc != nullptr) {
        const std::string name = master->FormatName(label, (style & DsScenarioPlace) != 0);
        CSize extent;
        {
            // An abstract master's name is drawn in italics.
            Looks nameLooks = placeLooks;
            if (master->IsAbstract())
                nameLooks.style |= kStyleItalic;
            ScopedLooksFont nameFont(dc, nameLooks);
            extent = dc->GetTextExtent(name);
        }
        width = extent.cx;
        out.nameHeight = extent.cy;
        out.lineHeight = extent.cy;
        if (const std::string stereotype = master->ShownStereotype(); !stereotype.empty()) {
            out.nameHeight *= 2;
            const CSize stereo =
                dc->GetTextExtent(std::string(kGuillemetOpen) + stereotype + kGuillemetClose);
            width = std::max<int64_t>(width, stereo.cx);
        }
    }
    if ((flagsShown & PfCompartments) == 0)
        return Finish(width);
    if (dc != nullptr)
        out.lineHeight = dc->GetTextExtent("X").cy;
    const bool details = (flagsShown & PfDetails) != 0;
    std::vector<std::string> lines; // measured at the end, widest first
    auto measure = [&](std::string& line) {
        if (dc != nullptr)
            lines.push_back(std::move(line));
    };

    const size_t attributeStart = text.Size();
    bool fits = true;
    for (const auto& a : master->attributes) {
        if (!fits || (a->mode & ModeAnnotate) == 0)
            continue;
        std::string line = AttributeLine(*a, details);
        fits = text.Append(line, (a->mode & ModeStatic) != 0 ? 'U' : ' ');
        if (fits) {
            ++out.attributeLines;
            measure(line);
        }
    }
    for (const auto& t : master->types) {
        if (!fits || (t->mode & ModeAnnotate) == 0)
            continue;
        std::string line = TypeLine(*t, details);
        fits = text.Append(line, 'I');
        if (fits) {
            ++out.attributeLines;
            measure(line);
        }
    }
    out.attributeChars = int32_t(text.Size() - attributeStart);
    const size_t methodStart = text.Size();
    fits = true;
    for (const auto& m : master->methods) {
        if (!fits || (m->mode & ModeAnnotate) == 0)
            continue;
        std::string line = MethodLine(*m, details);
        fits = text.Append(line, MethodCode(*m));
        if (fits) {
            ++out.methodLines;
            measure(line);
        }
    }
    out.methodChars = int32_t(text.Size() - methodStart);
    if (dc != nullptr && !lines.empty())
        width = WidestLine(*dc, lines, width, kWidestCounted);
    return Finish(width);
}

int32_t Place::LayoutParameterText(std::string& text, size_t room, DeviceContext* dc,
                                   const Looks& placeLooks, int32_t& boxHeight,
                                   int32_t& lineHeight) const {
    ScopedLooksFont font(dc, placeLooks);
    lineHeight = dc != nullptr ? dc->GetTextExtent("X").cy : 10;
    int64_t width = std::min<int64_t>(20, bounds.Width() / 2);
    int64_t lines = 0;
    if (master != nullptr) {
        for (const auto& p : master->parameters) {
            std::string line = p->name;
            if (!p->type.empty())
                line += ": " + p->type;
            if (!AppendLine(text, nullptr, room, line, ' '))
                break;
            ++lines;
            if (dc != nullptr)
                width = std::max<int64_t>(width, dc->GetTextExtent(line).cx);
        }
    }
    boxHeight = lines > 0 ? int32_t(std::min<int64_t>(lines * lineHeight, kMaxCoordinate))
                          : std::min(10, bounds.Height() / 2);
    return int32_t(std::min<int64_t>(width + 2, kMaxCoordinate));
}

int Place::LayoutParameterBox(DeviceContext* dc, const Looks& placeLooks) {
    parameterBox.SetRectEmpty();
    NotationTool* tool = ToolOf(master);
    const TextPrimitive* frame = tool != nullptr ? tool->FindCompartmentText() : nullptr;
    if (frame == nullptr)
        return 0;
    const CRect sample = tool->SampleFrame();
    const CPoint p = frame->bounds.TopLeft();
    const bool upper = int64_t(p.y) - sample.top < int64_t(sample.bottom) - p.y;
    const bool left = int64_t(p.x) - sample.left < int64_t(sample.right) - p.x;
    std::string text;
    int32_t h = 0, lineHeight = 0;
    const int32_t w = LayoutParameterText(text, kPlaceTextRoom, dc, placeLooks, h, lineHeight);
    const int32_t dy = std::min(4, bounds.Height() / 2);
    const int32_t dx = std::min(w / 2, bounds.Width() / 2);
    CRect box;
    if (upper) {
        box.bottom = bounds.top + dy;
        box.top = box.bottom - h;
    } else {
        box.top = bounds.bottom - dy;
        box.bottom = box.top + h;
    }
    if (left) {
        box.right = bounds.left + dx;
        box.left = box.right - w;
    } else {
        box.left = bounds.right - dx;
        box.right = box.left + w;
    }
    parameterBox = ClampRect(box);
    UpdateRepaintRect();
    return lineHeight;
}

namespace {
// Above and below the name in a lifeline's head.
constexpr int64_t kHeadMargin = 4;
} // namespace

bool Place::ShowsHeadOnly() const {
    const NotationTool* tool = ToolOf(master);
    return (style & DsScenarioPlace) != 0 && (placeFlags & PfCompartments) == 0 &&
           tool != nullptr && tool->IsPlaceTool() && tool->Semantics() == SemClass;
}

bool Place::FitTextSize(DeviceContext* dc, CRect& label, CSize& fitted,
                        const MeasuredCompartments* measured) const {
    NotationTool* tool = ToolOf(master);
    if (tool == nullptr)
        return false;
    CompartmentLayout layout;
    int32_t w = 0;
    if (measured != nullptr) {
        w = measured->width;
        layout = measured->layout;
    } else {
        w = MeasureCompartments(placeFlags, dc, looks, layout);
    }
    if (ShowsHeadOnly()) {
        // The name stands in the whole head (its measured width has the
        // side margins), a margin above and below: no class compartments
        // to make room for.
        label = ClampRect(CRect(label.left, label.top, int32_t(label.left + w),
                                int32_t(label.top + layout.nameHeight)));
        fitted = CSize(w, ClampCoordinate(int64_t(layout.nameHeight) + 2 * kHeadMargin));
        return true;
    }
    const int64_t n = (placeFlags & PfCompartments) != 0
                          ? int64_t(layout.attributeLines) + layout.methodLines
                          : 0;
    const int64_t h = int64_t(layout.nameHeight) + (n > 0 ? (n + 1) * layout.lineHeight : 0);
    if (label.IsRectEmpty())
        label.InflateRect(1, 1);
    label.InflateRect(int32_t((w - int64_t(label.Width())) / 2),
                      int32_t((std::min<int64_t>(h, kMaxCoordinate) - label.Height()) / 2));
    label = ClampRect(label);
    CRect placeRect;
    tool->ComputeNameRect(label, placeRect);
    fitted = CSize(placeRect.Width(), placeRect.Height());
    return true;
}

void Place::ComputeAutoSize(DeviceContext* dc, CRect& rect, const MeasuredCompartments* measured) {
    rect = bounds;
    if (master == nullptr)
        return;
    if ((master->flags & MoToolMissing) != 0) {
        const CPoint c = bounds.CenterPoint();
        bounds = CRect(c.x - 35, c.y - 25, c.x + 35, c.y + 25);
        rect = bounds;
        labelRect = rect;
        labelRect.DeflateRect(2, 2);
        return;
    }
    // The label is fitted on a copy: working out a size changes nothing of
    // the place, whose label is laid out again once it is given the size.
    CRect label = labelRect;
    CSize fitted;
    if (!FitTextSize(dc, label, fitted, measured))
        return;
    // A place is at least half its tool's drawing at real size, the size a
    // new place is given; a lifeline's head, which holds the name only, at
    // least that whole size. The sample the tool is drawn in is scaled up
    // for editing, and half of it is twice a new place: a short name would
    // grow its place to that.
    const CRect real = ToolOf(master)->LabelFrame();
    const CRect least = ShowsHeadOnly() ? real : CRect(0, 0, real.Width() / 2, real.Height() / 2);
    const int64_t width = std::max<int64_t>(fitted.cx, least.Width());
    const int64_t height = std::max<int64_t>(fitted.cy, least.Height());
    rect = bounds;
    rect.InflateRect(int32_t((width - bounds.Width()) / 2),
                     int32_t((height - bounds.Height()) / 2));
    rect = ClampRect(rect);
}

void Place::ComputeGrownToText(DeviceContext* dc, CRect& rect) const {
    rect = bounds;
    if (master == nullptr || (master->flags & MoToolMissing) != 0)
        return;
    CRect label = labelRect;
    CSize fitted;
    if (!FitTextSize(dc, label, fitted))
        return;
    const int32_t dx = std::max(0, int32_t((int64_t(fitted.cx) - bounds.Width() + 1) / 2));
    const int32_t dy = std::max(0, int32_t((int64_t(fitted.cy) - bounds.Height() + 1) / 2));
    rect.InflateRect(dx, dy);
    rect = ClampRect(rect);
}

// Below this many places a thread measures, a thread (which makes its own
// fonts) costs more than it saves.
constexpr size_t kPlacesPerMeasuringThread = 128;

std::vector<std::optional<MeasuredCompartments>>
MeasurePlacesAhead(DeviceContext& dc, std::span<Place* const> places) {
    std::vector<std::optional<MeasuredCompartments>> measured(places.size());
    PainterDC* painter = dc.AsPainterDC();
    if (painter == nullptr || places.size() < 2 * kPlacesPerMeasuringThread)
        return measured;
    // The fonts the places' looks select, which the painter works out for
    // the threads before they start.
    std::vector<LogFont> fonts;
    CFont font;
    for (const Place* place : places) {
        FontFaces().UpdateFont(font, place->looks, 1.0);
        if (std::find(fonts.begin(), fonts.end(), font.Log()) == fonts.end())
            fonts.push_back(font.Log());
    }
    std::vector<MeasuredCompartments> results(places.size());
    const std::vector<uint8_t> done = painter->MeasureOnThreads(
        fonts, places.size(), kPlacesPerMeasuringThread, [&](DeviceContext& twin, size_t i) {
            const Place& place = *places[i];
            MeasuredCompartments& result = results[i];
            result.width =
                place.MeasureCompartments(place.placeFlags, &twin, place.looks, result.layout);
        });
    for (size_t i = 0; i < places.size(); ++i) {
        if (done[i] != 0)
            measured[i] = results[i];
    }
    return measured;
}

} // namespace qm
