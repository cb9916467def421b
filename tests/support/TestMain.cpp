// The main function of every test executable: runs headless on Qt's offscreen
// platform, with an application object so that fonts, images and widgets work,
// and with the headless prompt service, so no test ever waits on a dialog.
#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

// Sanitizer defaults of every test program. Qt's JPEG reader loads the system
// JPEG library as a plugin, and that library keeps thread-local state in a
// dynamically allocated TLS block. This toolchain's leak checker records such
// blocks from its __tls_get_addr hook, misreads their bounds and crashes
// while scanning them at exit, although every test passed; any test that
// decodes a JPEG file (an image export read back) can meet it. Without the
// hook those blocks stay out of the leak scan; they hold nothing of ours, and
// the static TLS, stacks and heap are scanned as before. ASAN_OPTIONS from
// the environment are applied on top of these.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// Every test begins with the mouse's buttons up. A simulated double-click
// on a widget presses the button and sends the double-click but no release,
// and a test whose click closes its dialog never sends one either; the
// button then stays down in the test library's own state, every later
// simulated move is a drag, and a later test's hover opens nothing,
// depending on which tests ran before it in the same process.
class MouseButtonsUpBetweenTests : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
    }
};

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new MouseButtonsUpBetweenTests);
    return RUN_ALL_TESTS();
}
