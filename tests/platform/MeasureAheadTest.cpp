// Texts measured ahead on several threads: every width equals the one the
// painter measures one by one, whatever the text, font or resolution; small
// batches and texts already measured are left alone.
#include "platform/PainterDC.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace qm {
namespace {

// Runs the work on a thread of its own, whose remembered widths start empty.
template <class Work> void OnFreshThread(Work work) {
    std::thread thread(work);
    thread.join();
}

LogFont Font(const char* face, int32_t height, int32_t weight, bool italic) {
    LogFont font;
    font.faceName = face;
    font.height = height;
    font.weight = weight;
    font.italic = italic ? 1 : 0;
    return font;
}

// An image of the given resolution (dots per inch) to paint on.
QImage ImageAt(int dpi) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int perMeter = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(perMeter);
    image.setDotsPerMeterY(perMeter);
    return image;
}

// Many distinct texts from each sample (so that several threads share the
// work), each sample itself too, and some asked twice.
std::vector<std::string> ManyTexts() {
    const std::vector<std::string> samples = {
        "",
        "x",
        "+getValue(index:int): QString",
        "-\xC3\xA9t\xC3\xA9: \xC3\x80 la fa\xC3\xA7on na\xC3\xAFve \xC3\x9F",
        "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
        "a\tb\t\tc",
        "first line\nsecond line",
        "AV To Wa fi ffl",
        std::string(3000, 'W') + " end",
        "Gr\xC3\xB6\xC3\x9F"
        "e: \xE6\x95\xB0 = 3",
    };
    std::vector<std::string> texts;
    for (const std::string& sample : samples)
        texts.push_back(sample);
    for (int i = 0; i < 180; ++i) {
        for (const std::string& sample : samples)
            texts.push_back(sample + std::to_string(i));
    }
    for (int i = 0; i < 50; ++i)
        texts.push_back(texts[size_t(i) * 7]);
    return texts;
}

TEST(MeasureAhead, WidthsMeasuredOnThreadsEqualThoseMeasuredOneByOne) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one processor: nothing is measured ahead";
    struct Case {
        LogFont font;
        int dpi;
    };
    const Case cases[] = {
        {Font("Arial", -12, 400, false), 96},
        {Font("Times New Roman", 20, 700, true), 200}, // a cell height, bold italic
    };
    const std::vector<std::string> texts = ManyTexts();
    const size_t distinct =
        std::set<std::string>(texts.begin(), texts.end()).size() - 1; // without ""
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.faceName);
        std::vector<int32_t> ahead, oneByOne;
        size_t measuredAhead = 0;
        OnFreshThread([&] {
            QImage image = ImageAt(c.dpi);
            PainterDC dc(&image);
            measuredAhead = dc.MeasureAhead({FontTexts{c.font, texts}});
            dc.SelectFont(c.font);
            for (const std::string& text : texts)
                ahead.push_back(dc.GetTextExtent(text).cx);
        });
        OnFreshThread([&] {
            QImage image = ImageAt(c.dpi);
            PainterDC dc(&image);
            dc.SelectFont(c.font);
            for (const std::string& text : texts)
                oneByOne.push_back(dc.GetTextExtent(text).cx);
        });
        EXPECT_EQ(measuredAhead, distinct);
        ASSERT_EQ(ahead.size(), texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(ahead[i], oneByOne[i]) << texts[i].substr(0, 40);
            EXPECT_EQ(oneByOne[i] > 0, !texts[i].empty()) << texts[i].substr(0, 40);
        }
    }
}

TEST(MeasureAhead, SmallBatchesAndTextsAlreadyMeasuredAreLeftAlone) {
    OnFreshThread([] {
        ImageDC dc(8, 8);
        const LogFont font = Font("Arial", -12, 400, false);
        EXPECT_EQ(dc.MeasureAhead({FontTexts{font, {"one", "two", "three"}}}), 0u);
        if (std::thread::hardware_concurrency() < 2)
            return;
        const std::vector<std::string> texts = ManyTexts();
        EXPECT_GT(dc.MeasureAhead({FontTexts{font, texts}}), 0u);
        EXPECT_EQ(dc.MeasureAhead({FontTexts{font, texts}}), 0u) << "all remembered";
        // Another font's widths are its own.
        EXPECT_GT(dc.MeasureAhead({FontTexts{Font("Arial", -13, 400, false), texts}}), 0u);
    });
}

TEST(MeasureAhead, AnInactiveContextMeasuresNothing) {
    PainterDC dc(static_cast<QPaintDevice*>(nullptr));
    EXPECT_EQ(dc.MeasureAhead({FontTexts{Font("Arial", -12, 400, false), ManyTexts()}}), 0u);
}

} // namespace
} // namespace qm
