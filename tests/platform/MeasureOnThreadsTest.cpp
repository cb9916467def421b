// Work shared out between threads that measure texts as the painter does:
// every width and height equals the painter's own, whatever the text, font
// or resolution; work that measures in a font not handed over, or fails, is
// reported as not done, and an inactive context runs nothing.
#include "platform/PainterDC.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace qm {
namespace {

// Runs the work on a thread of its own, whose remembered widths start empty.
template <class Work> void OnFreshThread(Work work) {
    // The work is copied into the thread and joined before returning, so the references that the
    // tests' lambdas capture stay valid for the whole run.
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
    // A metre is 1/0.0254 inches, so 96 dpi gives 3779.5, which the +0.5 rounds to 3780 dots per
    // metre, and 200 dpi gives 7874.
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
        "X",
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
    // The two adjacent literals of the last sample join into one string, so there are 11 samples
    // and 660 suffixed texts after the 11 plain ones.
    for (int i = 0; i < 60; ++i) {
        for (const std::string& sample : samples)
            texts.push_back(sample + std::to_string(i));
    }
    // The repeats take indices 0, 7, … 343, all within the first 671 entries, so each one is a
    // text already listed; index 0 is the empty sample.
    for (int i = 0; i < 50; ++i)
        texts.push_back(texts[size_t(i) * 7]);
    return texts;
}

// Holds a text's extent together with the font's widest character, so that one EXPECT_EQ on the
// defaulted equality compares both.
struct Measure {
    CSize extent;
    int32_t widestChar = 0;
    bool operator==(const Measure&) const = default;
};

TEST(MeasureOnThreads, MeasuresEqualThoseOfThePainter) {
    struct Case {
        LogFont font;
        int dpi;
    };
    const Case cases[] = {
        {Font("Arial", -12, 400, false), 96},
        {Font("Times New Roman", 20, 700, true), 200}, // a cell height, bold italic
    };
    const std::vector<std::string> texts = ManyTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.faceName);
        // onThreads is sized before the work starts because the work writes into it by index from
        // several threads, one call per index; painters is filled in order on a single thread.
        std::vector<Measure> onThreads(texts.size()), painters;
        // One flag per index, as returned by MeasureOnThreads; 1 means that index's work was done.
        std::vector<uint8_t> done;
        std::set<std::thread::id> threads;
        std::mutex threadsMutex;
        OnFreshThread([&] {
            QImage image = ImageAt(c.dpi);
            PainterDC dc(&image);
            // The work receives a twin context and an index, and it selects the font it was handed
            // before measuring: the next test shows that work measuring in any other font is
            // reported as not done.
            done =
                dc.MeasureOnThreads({c.font}, texts.size(), 64, [&](DeviceContext& twin, size_t i) {
                    twin.SelectFont(c.font);
                    onThreads[i] = {twin.GetTextExtent(texts[i]),
                                    twin.GetTextMetrics().maxCharWidth};
                    // The lock guards only the set of thread ids; each onThreads slot is written
                    // by the single call for its index.
                    std::lock_guard lock(threadsMutex);
                    threads.insert(std::this_thread::get_id());
                });
        });
        // The reference widths come from a second fresh thread, so nothing remembered by the
        // threaded run can feed them.
        OnFreshThread([&] {
            QImage image = ImageAt(c.dpi);
            PainterDC dc(&image);
            dc.SelectFont(c.font);
            for (const std::string& text : texts)
                painters.push_back({dc.GetTextExtent(text), dc.GetTextMetrics().maxCharWidth});
        });
        EXPECT_EQ(done, std::vector<uint8_t>(texts.size(), 1));
        // With one processor all the work may run on one thread, so the sharing is checked only
        // when more are available.
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(threads.size(), 1u) << "the work must be shared";
        }
        ASSERT_EQ(painters.size(), texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(onThreads[i], painters[i]) << texts[i].substr(0, 40);
            // Only the empty text may measure zero wide, so equal widths cannot come from both
            // sides measuring nothing.
            EXPECT_EQ(painters[i].extent.cx > 0, !texts[i].empty()) << texts[i].substr(0, 40);
        }
    }
}

TEST(MeasureOnThreads, WorkInAnotherFontOrThatFailsIsNotDone) {
    OnFreshThread([] {
        ImageDC dc(8, 8);
        const LogFont given = Font("Arial", -12, 400, false);
        const LogFont other = Font("Arial", -13, 400, false);
        const size_t count = 500;
        const std::vector<uint8_t> done =
            dc.MeasureOnThreads({given}, count, 16, [&](DeviceContext& twin, size_t i) {
                twin.SelectFont(given);
                twin.GetTextExtent("in the font given " + std::to_string(i));
                // Each index takes one branch: i%7==3 measures in the other font, i%7==5 asks that
                // font's metrics, and only otherwise does i%11==4 throw; so i=4 and i=15 throw,
                // while i=26 (26%7=5) switches font instead.
                if (i % 7 == 3) {
                    twin.SelectFont(other);
                    twin.GetTextExtent("in another");
                } else if (i % 7 == 5) {
                    twin.SelectFont(other);
                    twin.GetTextMetrics();
                } else if (i % 11 == 4) {
                    throw std::runtime_error("failed");
                }
            });
        ASSERT_EQ(done.size(), count);
        for (size_t i = 0; i < count; ++i) {
            // This mirrors the else-if chain, in which the throw counts only for indices that
            // neither font branch took; i=59 has 59%7=3 and 59%11=4 and is not done because of the
            // font.
            const bool failed =
                i % 7 == 3 || i % 7 == 5 || (i % 7 != 3 && i % 7 != 5 && i % 11 == 4);
            EXPECT_EQ(done[i], failed ? 0 : 1) << i;
        }
    });
}

TEST(MeasureOnThreads, AnInactiveContextRunsNothing) {
    // A null device gives an inactive context.
    PainterDC dc(static_cast<QPaintDevice*>(nullptr));
    // It is atomic because the work, if it ran, could be called from several threads at once.
    std::atomic<int> ran{0};
    const std::vector<uint8_t> done = dc.MeasureOnThreads({Font("Arial", -12, 400, false)}, 300, 16,
                                                          [&](DeviceContext&, size_t) { ++ran; });
    // All 300 flags still come back, each of them 0.
    EXPECT_EQ(done, std::vector<uint8_t>(300, 0));
    EXPECT_EQ(ran.load(), 0);
}

} // namespace
} // namespace qm
