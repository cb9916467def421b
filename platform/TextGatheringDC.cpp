// The text gathering device context.
#include "platform/TextGatheringDC.h"

#include <algorithm>

namespace qm {

// Answers the record of the font selected in state_, trying the cached index first, then a linear
// search, and only then measuring a new font; the measuring context gets its earlier font back, so
// callers never see it change.
TextGatheringDC::Font& TextGatheringDC::Current() {
    const LogFont& selected = state_.font;
    if (current_ < fonts_.size() && fonts_[current_].gathered.font == selected)
        return fonts_[current_];
    const auto known = std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& font) {
        return font.gathered.font == selected;
    });
    // For a new font, known is end and current_ becomes fonts_.size(), which is exactly the index
    // the push_back below gives it.
    current_ = size_t(known - fonts_.begin());
    if (known != fonts_.end())
        return *known;
    Font font;
    font.gathered.font = selected;
    const LogFont before = measuring_.SelectFont(selected);
    font.metrics = measuring_.GetTextMetrics();
    // Each of the 95 characters from 0x20 to 0x7e is measured alone, so the table holds plain
    // widths without kerning.
    for (size_t i = 0; i < font.printable.size(); ++i)
        font.printable[i] = measuring_.GetTextExtent(std::string(1, char(0x20 + i))).cx;
    measuring_.SelectFont(before);
    fonts_.push_back(std::move(font));
    return fonts_.back();
}

std::vector<FontTexts> TextGatheringDC::TakeTexts() {
    std::vector<FontTexts> taken;
    for (Font& font : fonts_) {
        if (!font.gathered.texts.empty())
            taken.push_back(FontTexts{font.gathered.font, std::move(font.gathered.texts)});
        // Cleared even after the move, so every group is surely empty while the font and its
        // measured widths stay cached.
        font.gathered.texts.clear();
    }
    return taken;
}

CSize TextGatheringDC::GetTextExtent(std::string_view text) {
    if (text.empty())
        return CSize(0, 0);
    Font& font = Current();
    font.gathered.texts.emplace_back(text);
    int64_t width = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII uses the table; UTF-8 continuation bytes add nothing, so a multi-byte
        // character counts once, at the average width (clamped to 0 if negative).
        if (byte >= 0x20 && byte < 0x7f)
            width += font.printable[byte - 0x20];
        else if ((byte & 0xC0) != 0x80)
            width += std::max(0, font.metrics.aveCharWidth);
    }
    // A little under the sum, as kerning pulls pairs together: a layout that
    // skips texts by the widest so far then skips rather too few than too many.
    width -= width / 16;
    // Clamped to INT32_MAX; a raw sum of 160 becomes 150 here.
    return CSize(int32_t(std::min<int64_t>(width, INT32_MAX)), font.metrics.height);
}

TextMetrics TextGatheringDC::GetTextMetrics() {
    return Current().metrics;
}

} // namespace qm
