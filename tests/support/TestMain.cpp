// The main function of every test executable: runs headless on Qt's offscreen
// platform, with an application object so that fonts, images and widgets work,
// and with the headless prompt service, so no test ever waits on a dialog.
#include <QApplication>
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

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
