// The diagram export: the frame and scale under the image limits, the DIB
// layout, JPEG and PNG files that Qt decodes, a user's own P.bmp left alone,
// failures that leave no file, and the conversions on their own.
#include "image/DiagramImageExport.h"

#include "drawables/CustomModel.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Primitives.h"
#include "kernel/Kernel.h"
#include "model/Guid.h"
#include "model/GuidMap.h"
#include "platform/Errors.h"
#include "platform/PainterDC.h"
#include "platform/ScopedInstall.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qm {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode; a file that cannot be opened yields an empty string, which later
// checks treat as a failed export.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Assembles a little-endian 32-bit value from four bytes at the offset, the byte order of the BMP
// headers. It has no bounds check, so callers confirm the size first; for example, bytes 36 00 00
// 00 give 54.
uint32_t U32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The same little-endian read for a 16-bit header field.
uint16_t U16(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// In these cases the scale is the smaller of the limit-to-bounds ratios, capped at 1. The bounds
// are scaled, then grown by 4 on every side. For example, 2000 x 500 at 10,20 under 1000 x 1000
// gives scale 0.5 and scaled bounds 5,10,1005,260, so the image is 1,6,1009,264.
TEST(ExportFrame, TheLimitsScaleTheDrawingAndTheMarginIsFour) {
    struct Case {
        CRect bounds;
        ImageLimits limits;
        double scale;
        CRect image;
    } cases[] = {
        {{0, 0, 100, 50}, {1000, 1000}, 1.0, {-4, -4, 104, 54}},
        {{10, 20, 2010, 520}, {1000, 1000}, 0.5, {1, 6, 1009, 264}},
        {{0, 0, 3000, 100}, {0, -5}, 1.0, {-4, -4, 3004, 104}}, // no limits
        {{0, 0, 100, 3000}, {1000, 1500}, 0.5, {-4, -4, 54, 1504}},
    };
    for (const Case& c : cases) {
        const ExportFrame frame = ComputeExportFrame(c.bounds, c.limits);
        EXPECT_DOUBLE_EQ(frame.scale, c.scale);
        // Prints the four edges, because a failing CRect comparison would not show them otherwise.
        EXPECT_EQ(frame.image, c.image) << frame.image.left << " " << frame.image.top << " "
                                        << frame.image.right << " " << frame.image.bottom;
    }
    // 100 x 50 is drawn at 1.0 into 108 x 58 pixels.
    const ExportFrame small = ComputeExportFrame(CRect(0, 0, 100, 50), {1000, 1000});
    EXPECT_EQ(small.image.Width(), 108);
    EXPECT_EQ(small.image.Height(), 58);
}

// Each test gets a kernel, an installed font table and one blue 100 x 50 box at the origin. base
// is a path in a fresh temporary folder without an extension, and each export appends its own.
class DiagramExportTest : public ::testing::Test {
  protected:
    DiagramExportTest() : tableScope(&table) {
        kest::initkernel();
        SetGuidStoreMode(GuidNoStore);
        table.Init();
        auto box = std::make_unique<BoxPrimitive>(&project);
        box->SetFrame(TkRectangle, CRect(0, 0, 100, 50));
        box->looks.fillColor = 12; // blue
        model.AddDrawable(std::move(box));
        base = dir.filePath("diagram").toStdString();
    }
    // Runs before any member is destroyed, so the model is still whole when it detaches.
    ~DiagramExportTest() override { model.Detach(nullptr); }

    FontFaceTable table;
    // Declared after table, so the installed pointer refers to a constructed table; Init runs
    // later in the constructor body.
    ScopedInstall<FontFaceTable> tableScope;
    GuidMap project;
    // Declared after project, because members are initialised in declaration order and the model
    // keeps project's address.
    CustomModel model{&project};
    QTemporaryDir dir;
    std::string base;
};

TEST_F(DiagramExportTest, BmpLeavesADibOfTheDrawingOnWhite) {
    ExportDiagramImage(&model, false, base, "bmp", {1000, 1000});
    const std::string bytes = ReadAll(base + ".bmp");
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U32(bytes, 2), bytes.size());
    EXPECT_EQ(U32(bytes, 6), 0u);
    EXPECT_EQ(U32(bytes, 10), 54u) << "no colour table";
    EXPECT_EQ(U32(bytes, 14), 40u);
    EXPECT_EQ(U32(bytes, 18), 108u);
    EXPECT_EQ(U32(bytes, 22), 58u) << "positive: bottom-up";
    EXPECT_EQ(U16(bytes, 26), 1u);
    EXPECT_EQ(U16(bytes, 28), 24u) << "a 32-bit screen stores 24 bits";
    EXPECT_EQ(U32(bytes, 30), 0u);
    // Each DIB row is padded to a multiple of four bytes. 108 * 3 = 324 is already one, so the
    // pixel data is 324 * 58 = 18792 bytes.
    const uint32_t rowBytes = (108 * 3 + 3) & ~3u;
    EXPECT_EQ(U32(bytes, 34), rowBytes * 58);
    // The two resolutions, colours used and important colours are all zero.
    for (size_t at : {38u, 42u, 46u, 50u})
        EXPECT_EQ(U32(bytes, at), 0u);
    EXPECT_EQ(bytes.size(), 54u + rowBytes * 58);

    QImage image(QString::fromStdString(base + ".bmp"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255)) << "the margin is white";
    // The image starts at -4, so pixel 50,30 is drawing point 46,26, inside the box.
    EXPECT_EQ(image.pixel(50, 30), qRgb(0, 0, 255)) << "inside the box";
    // The export leaves the model's zoom as it found it, even though it draws at the frame's
    // scale.
    EXPECT_EQ(model.zoom, 1.0);
}

TEST_F(DiagramExportTest, JpegAndPngAreDecodableAndAUsersBmpIsUntouched) {
    // This file carries the name a BMP export would use; the JPEG and PNG exports must neither
    // overwrite it nor delete it.
    std::ofstream(base + ".bmp") << "the user's own file";
    for (const char* format : {"jpg", "png"}) {
        ExportDiagramImage(&model, false, base, format, {1000, 1000});
        QImage image(QString::fromStdString(base + "." + format));
        ASSERT_FALSE(image.isNull()) << format;
        EXPECT_EQ(image.width(), 108);
        EXPECT_EQ(image.height(), 58);
        const QRgb inside = image.pixel(50, 30);
        // JPEG is lossy, so the colour is checked within loose bounds rather than exactly.
        EXPECT_LT(qRed(inside), 40) << format;
        EXPECT_GT(qBlue(inside), 200) << format;
    }
    EXPECT_EQ(ReadAll(base + ".bmp"), "the user's own file");
    // Nothing else is left beside the results.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path().toStdString())) {
        (void)entry;
        ++files;
    }
    // The user's BMP plus one JPEG and one PNG: three files.
    EXPECT_EQ(files, 3);
}

// JPEG and PNG are encoded from the drawn picture without a DIB file between:
// the files are byte for byte those converted from the BMP export of the same
// drawing, at full size and scaled down.
TEST_F(DiagramExportTest, JpegAndPngAreTheBmpExportsPictureEncoded) {
    // The text widens the bounds to 300, so a 150-pixel limit forces a scale below 1.
    auto text = std::make_unique<TextPrimitive>(&project);
    text->SetFrame(TkText, CRect(10, 60, 300, 90));
    text->text = "Full-size export";
    model.AddDrawable(std::move(text));
    for (const ImageLimits limits : {ImageLimits{1000, 1000}, ImageLimits{150, 1000}}) {
        ExportDiagramImage(&model, false, base, "bmp", limits);
        const std::string dib = dir.filePath("converted.bmp").toStdString();
        // Moving the DIB aside sends the conversion's output to converted.jpg and converted.png,
        // so it does not overwrite the direct export at base. The second limit replaces the first
        // one's file.
        fs::rename(base + ".bmp", dib);
        for (const char* format : {"jpg", "png"}) {
            ExportDiagramImage(&model, false, base, format, limits);
            const std::string converted = dir.filePath("converted.").toStdString() + format;
            // The conversions return 0 on success.
            ASSERT_EQ(std::string(format) == "jpg" ? ConvertBmpToJpeg(dib) : ConvertBmpToPng(dib),
                      0);
            const std::string direct = ReadAll(base + "." + format);
            EXPECT_FALSE(direct.empty());
            EXPECT_EQ(direct, ReadAll(converted)) << format << " at " << limits.maxWidth;
        }
    }
}

TEST_F(DiagramExportTest, AFolderThatCannotBeWrittenReportsAndLeavesNoFile) {
    // A "folder" that is a plain file cannot take files, whoever runs the test.
    const std::string notAFolder = dir.filePath("plain").toStdString();
    // Because this path is a regular file, every open of a path beneath it fails.
    std::ofstream(notAFolder) << "x";
    for (const char* format : {"bmp", "jpg", "png"}) {
        try {
            ExportDiagramImage(&model, false, notAFolder + "/diagram", format, {1000, 1000});
            ADD_FAILURE() << format << " did not fail";
        } catch (const CKestException& e) {
            EXPECT_EQ(e.Message(), "Failed to open image file") << format;
        }
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path().toStdString())) {
        (void)entry;
        ++files;
    }
    // No partial image file may remain after a failed open.
    EXPECT_EQ(files, 1) << "only the plain file";
}

// What no image can be made of writes nothing and says why, so that no
// caller reports an image that was never written.
TEST_F(DiagramExportTest, NullModelsAndOtherFormatsWriteNothingAndSayWhy) {
    const struct {
        Model* model;
        bool selectionOnly;
        const char* format;
        const char* why;
    } cases[] = {
        {nullptr, false, "png", "No diagram to draw"},
        {&model, false, "gif", "Can't write images of format \"gif\" (bmp, jpg or png)"},
        {&model, false, "PNG", "Can't write images of format \"PNG\" (bmp, jpg or png)"},
    };
    for (const auto& c : cases) {
        std::string why;
        // With a reason pointer, the export returns false and fills in the reason. Format matching
        // is case-sensitive, so "PNG" is refused.
        EXPECT_FALSE(
            ExportDiagramImage(c.model, c.selectionOnly, base, c.format, {1000, 1000}, &why))
            << c.why;
        EXPECT_EQ(why, c.why);
        // Without the pointer, the same refusal still does not throw.
        EXPECT_NO_THROW(ExportDiagramImage(c.model, c.selectionOnly, base, c.format, {1000, 1000}));
    }
    EXPECT_TRUE(fs::is_empty(dir.path().toStdString()));
    // The same arguments with a drawable model and a known format succeed.
    EXPECT_TRUE(ExportDiagramImage(&model, false, base, "png", {1000, 1000}));
}

TEST_F(DiagramExportTest, TheSelectionIsFramedByItsOwnBounds) {
    auto other = std::make_unique<BoxPrimitive>(&project);
    other->SetFrame(TkRectangle, CRect(500, 500, 540, 520));
    Drawable* chosen = model.AddDrawable(std::move(other));
    model.Select(chosen, 1, 0, 0);
    ExportDiagramImage(&model, true, base, "png", {1000, 1000});
    QImage image(QString::fromStdString(base + ".png"));
    ASSERT_FALSE(image.isNull());
    // The selected 40 x 20 box plus 4 on each side gives 48 x 28; the unselected first box does
    // not widen the frame.
    EXPECT_EQ(image.width(), 48);
    EXPECT_EQ(image.height(), 28);
}

TEST_F(DiagramExportTest, SaveDibFileAndTheConversionsReportTheirFailures) {
    ImageDC dc(16, 8);
    // A 16-colour device: 4 bits with a 16-entry colour table.
    SaveDibFile(dc, 16, 8, 16, 4, base + ".bmp");
    const std::string bytes = ReadAll(base + ".bmp");
    EXPECT_EQ(U16(bytes, 28), 4u);
    EXPECT_EQ(U32(bytes, 10), 54u + 64u);
    EXPECT_FALSE(QImage(QString::fromStdString(base + ".bmp")).isNull());

    try {
        SaveDibFile(dc, 16, 8, 0, 12, base + "-odd.bmp");
        ADD_FAILURE();
    } catch (const CKestException& e) {
        // An rfind at position 0 tests only that the message starts with this text.
        EXPECT_EQ(e.Message().rfind("Unsupported color depth...", 0), 0u);
    }
    EXPECT_FALSE(fs::exists(base + "-odd.bmp"));

    EXPECT_EQ(ConvertBmpToPng(base + ".bmp"), 0);
    EXPECT_FALSE(QImage(QString::fromStdString(base + ".png")).isNull());
    EXPECT_EQ(ConvertBmpToJpeg(base + ".bmp"), 0);
    EXPECT_FALSE(QImage(QString::fromStdString(base + ".jpg")).isNull());

    // Not a bitmap: the conversion fails and leaves no output.
    std::ofstream(base + "-bad.bmp") << "not a bitmap";
    // A failed conversion returns 1, both for content that is not a bitmap and for a missing
    // input.
    EXPECT_EQ(ConvertBmpToPng(base + "-bad.bmp"), 1);
    EXPECT_FALSE(fs::exists(base + "-bad.png"));
    EXPECT_EQ(ConvertBmpToJpeg(base + "-missing.bmp"), 1);
    EXPECT_FALSE(fs::exists(base + "-missing.jpg"));
}

TEST(WriteFileChecked, AShortWriteIsAFailure) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the read end closed, writing to the pipe fails with EPIPE. Ignoring SIGPIPE stops that
    // write from ending the test process.
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    const char data[] = "abc";
    EXPECT_FALSE(WriteFileChecked(fds[1], data, 3));
    close(fds[1]);
    // An invalid descriptor is also reported as false.
    EXPECT_FALSE(WriteFileChecked(-1, data, 3));
}

} // namespace
} // namespace qm
