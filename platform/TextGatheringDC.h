// A device context that draws nothing and writes down, font by font, the
// texts it is asked to measure, so that a layout can be run once beforehand
// to learn what it will measure. Widths are estimated from the widths of
// single characters in the measuring context, a little under their sum,
// close enough for code that skips texts by the widths measured so far to
// ask about nearly the same texts; the font metrics are the real ones.
#pragma once

#include "platform/DeviceContext.h"

#include <array>
#include <string>
#include <vector>

namespace qm {

// Texts to be measured in one font.
struct FontTexts {
    LogFont font;
    std::vector<std::string> texts;
};

class TextGatheringDC : public DeviceContext {
  public:
    // measuring answers the font metrics; it is left with the font it had.
    explicit TextGatheringDC(DeviceContext& measuring) : measuring_(measuring) {}

    // The texts asked so far, in the order asked, grouped by font (each
    // group's texts may repeat); the record is emptied.
    std::vector<FontTexts> TakeTexts();

    bool LineTo(int32_t, int32_t) override { return false; }
    bool Polyline(const CPoint*, int) override { return false; }
    bool PolyBezier(const CPoint*, int) override { return false; }
    bool Polygon(const CPoint*, int) override { return false; }
    bool Rectangle(const CRect&) override { return false; }
    bool RoundRect(const CRect&, CPoint) override { return false; }
    bool Ellipse(const CRect&) override { return false; }
    bool Arc(const CRect&, CPoint, CPoint) override { return false; }
    void FillRect(const CRect&, const LogBrush&) override {}
    void FrameRect(const CRect&, const LogBrush&) override {}
    void InvertRect(const CRect&) override {}
    bool BitBlt(int32_t, int32_t, int32_t, int32_t, DeviceContext&, int32_t, int32_t,
                uint32_t) override {
        return false;
    }
    bool StretchBlt(int32_t, int32_t, int32_t, int32_t, DeviceContext&, int32_t, int32_t, int32_t,
                    int32_t, uint32_t) override {
        return false;
    }
    bool TextOut(int32_t, int32_t, std::string_view) override { return false; }
    // Drawn texts are measured by other means than GetTextExtent: not gathered.
    int32_t DrawText(std::string_view, CRect&, uint32_t) override { return 0; }
    CSize GetTextExtent(std::string_view text) override;
    TextMetrics GetTextMetrics() override;

  private:
    // The group and metrics of the selected font.
    struct Font {
        FontTexts gathered;
        TextMetrics metrics;
        // The widths of the printable ASCII characters, one by one.
        std::array<int32_t, 0x7f - 0x20> printable{};
    };
    Font& Current();

    DeviceContext& measuring_;
    std::vector<Font> fonts_;
    size_t current_ = 0; // index into fonts_ when it holds the selected font
};

} // namespace qm
