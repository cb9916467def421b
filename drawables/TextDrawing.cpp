// Looks text drawing.
#include "drawables/TextDrawing.h"

#include "drawables/DrawingSwitches.h"
#include "drawables/FontFaceTable.h"
#include "drawables/LabelText.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/ZoomScaling.h"

#include <algorithm>

namespace qm {

void DrawLooksText(DeviceContext& dc, const Looks& own, const Looks& imposed, std::string_view text,
                   CRect box, double zoom, bool singleLine) {
    // Returning here happens before any device context state is touched, so there is nothing to
    // restore on this path.
    if (text.empty() || zoom <= 0.25 || SwitchOn(DrawingSwitch::OverviewDrawing))
        return;
    Looks looks;
    // Resolve fills the local looks from own under imposed; everything below reads only this
    // resolved copy.
    own.Resolve(looks, imposed);
    // Assigning the style replaces every other style bit, so a bold or italic hyperlink draws with
    // underline alone, in colour code 12.
    if (looks.style & kStyleHyperlink) {
        looks.textColor = 12;
        looks.style = kStyleUnderline;
    }
    // The font comes from the face table and is reconfigured in place for these looks and zoom
    // before it is selected.
    CFont& font = FontFaces().FirstWorkFont();
    FontFaces().UpdateFont(font, looks, zoom);
    const LogFont previousFont = dc.SelectObject(font);
    const COLORREF previousText = dc.SetTextColor(ColorFromCode(looks.textColor));
    // The background colour is read now so it can be put back, but it is only changed, and
    // restored, in the opaque case.
    const COLORREF previousBk = dc.GetBkColor();
    int previousMode;
    // With an inherited fill the text gets an opaque white background; any other fill draws
    // transparently over what is already painted.
    if (looks.fillColor == kColorCodeInherit) {
        dc.SetBkColor(RGB(255, 255, 255));
        previousMode = dc.SetBkMode(OPAQUE);
    } else {
        previousMode = dc.SetBkMode(TRANSPARENT);
    }
    // The box is scaled in place, so the width test below compares the text extent with device
    // units.
    ScaleByZoom(box, box, zoom);
    if (singleLine) {
        // The text is measured with the newly selected font; for example a 120-wide text in a
        // 100-wide box fails the test and is drawn with DT_LEFT instead of its alignment.
        const bool fits = dc.GetTextExtent(text).cx <= box.Width();
        dc.DrawText(text, box,
                    DT_SINGLELINE | DT_NOPREFIX |
                        (fits ? uint32_t(looks.alignment) : uint32_t(DT_LEFT)));
    } else if (SwitchOn(DrawingSwitch::MetafileOutput))
        DrawWrappedText(dc, text, box, looks.alignment);
    else
        dc.DrawText(text, box, DT_WORDBREAK | DT_NOPREFIX | looks.alignment);
    // State is restored in reverse order of setting: mode, background colour if it was set, text
    // colour, then font.
    dc.SetBkMode(previousMode);
    if (looks.fillColor == kColorCodeInherit)
        dc.SetBkColor(previousBk);
    dc.SetTextColor(previousText);
    dc.SelectFont(previousFont);
}

// Splits the text into lines and draws each one with DrawLooksText in its own box of one line
// height.
void DrawMultiLineText(DeviceContext& dc, const Looks& own, const Looks& imposed,
                       std::string_view codes, std::string_view text, int maxLength, int lineHeight,
                       int left, int top, int right, int bottom, double zoom) {
    // The scan ends at a zero character, the end of the view, or after
    // maxLength + 1 characters.
    size_t limit = text.size();
    // A negative maxLength means no limit; maxLength 5 lets at most 6 characters through.
    if (maxLength >= 0)
        limit = std::min(limit, size_t(maxLength) + 1);
    text = text.substr(0, std::min(limit, text.find('\0')));
    if (text.empty())
        return;
    // The box edges are computed in 64 bits so that top + i * height cannot overflow for many
    // lines.
    const int64_t height = lineHeight;
    size_t start = 0;
    for (int64_t i = 0; start < text.size(); ++i) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A CR is dropped only when an LF follows it; a CR that ends the last unterminated line
        // stays in the line.
        if (!last && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = last ? text.size() : end + 1;
        // "a\n" draws one line, while "a\n\nb" draws three boxes, the middle one empty.
        if (last && line.empty())
            break;
        line = line.substr(0, kMultiLineBufferSize - 1);
        const int64_t boxTop = top + i * height, boxBottom = top + (i + 1) * height;
        // For example, with top 10, height 20 and bottom 69, the box 50 to 70 is drawn, but a box
        // ending at 71 stops the loop.
        if (boxBottom > int64_t(bottom) + 1)
            break;
        // The line's own style goes onto the font the line resolves to: where
        // the imposed looks inherit the font, it comes from `own`, and a style
        // set on the imposed looks alone would be lost.
        Looks lineLooks;
        own.Resolve(lineLooks, imposed);
        // When codes is shorter than the number of lines, the later lines keep the resolved looks
        // unchanged.
        if (size_t(i) < codes.size()) {
            switch (codes[size_t(i)]) {
            case 'I':
                lineLooks.style |= kStyleItalic;
                break;
            case 'U':
                lineLooks.style |= kStyleUnderline;
                break;
            case 'C':
                lineLooks.style |= kStyleItalic | kStyleUnderline;
                break;
            case 'D':
                lineLooks.textColor = RGB(85, 85, 255);
                break;
            default:
                break;
            }
        }
        // The already-resolved looks are passed as both own and imposed, and singleLine is set, so
        // each line is cut at the box's sides rather than wrapped.
        DrawLooksText(dc, lineLooks, lineLooks, line,
                      CRect(left, int32_t(boxTop), right, int32_t(boxBottom)), zoom, true);
    }
}

} // namespace qm
