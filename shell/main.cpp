// The quillmark program: the windowed application, or a batch run without a
// display when the command line asks for one.
#include "shell/CCASEApp.h"
#include "shell/CommandLine.h"
#include "shell/MainWindow.h"

#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "platform/UserFolders.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Whether an option of that name (without regard to case) is given.
bool HasOption(const std::vector<std::string>& arguments, const std::string& option) {
    for (const std::string& item : arguments) {
        if (item.size() != option.size() + 1 || (item[0] != '-' && item[0] != '/'))
            continue;
        std::string name = item.substr(1);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == option)
            return true;
    }
    return false;
}

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Qt's messages, less its note that it chose a runtime folder of its own: a
// run without a display has no session, and the note is no error of the run.
QtMessageHandler qtHandler = nullptr;
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    if (qtHandler != nullptr)
        qtHandler(type, context, message);
}

// A display a person sees the windows on. The platform variable names no
// display: under the offscreen platform nobody sees or answers a window.
bool HaveDisplay() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// Where windows can be made: a display, or a platform the user chose by
// name (the offscreen platform of the tests and of trying the windows).
bool HaveWindowPlatform() {
    return HaveDisplay() || Set("QT_QPA_PLATFORM");
}

// A question or dialog that waits for an answer when a signal asks the
// program to end (one shown at start-up, before the event loop runs, or
// one in the middle of the way out) runs a loop of its own: it is turned
// down, so that the program goes on to its end. Later questions are not
// shown at all (see WindowPrompts).
void EndWaitingDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit would end the process with SIGXFSZ,
    // without a word, halfway through a save. Ignored, the write fails with
    // EFBIG instead: the save reports it and the previous file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGTERM, SIGINT and SIGHUP end the program through its way out, so
    // that the journal files go and the settings are kept.
    const int terminationWake = qm::InstallTerminationHandlers();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // --help and --version answer at once, with or without a display.
    switch (qm::FindInformationRequest(arguments)) {
    case qm::InformationRequest::Help:
        std::fputs(qm::CommandLineUsage().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case qm::InformationRequest::Version:
        std::fputs(qm::VersionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case qm::InformationRequest::None:
        break;
    }
    // A run that ends when done (-exit) needs no display: it never shows a
    // window, its message boxes are lines on standard error with their
    // default answers, and its log goes to standard error. A batch run that
    // goes on afterwards keeps its windows where a person sees them; without
    // a display it ends when done too. Without any platform for windows the
    // command line is still checked and its errors reported on standard error.
    const bool display = HaveDisplay();
    const bool endsWhenDone = HasOption(arguments, "exit");
    const bool batch = HasOption(arguments, "batch") && (endsWhenDone || !display);
    const bool headless = batch || endsWhenDone || !HaveWindowPlatform();
    if (headless) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qtHandler = qInstallMessageHandler(FilterQtMessages);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quillmark");
    qm::SetApplicationFolder(QCoreApplication::applicationDirPath().toStdString());

    qm::StderrLogSink log;
    qm::ScopedLogSink installLog(&log);
    qm::HeadlessPrompts stderrPrompts;
    std::unique_ptr<qm::PromptService> windowPrompts;
    qm::PromptService* prompts = &stderrPrompts;
    if (!headless) {
        windowPrompts = qm::CreateWindowPrompts();
        prompts = windowPrompts.get();
    }
    qm::ScopedPromptService installPrompts(prompts);

    int code = 0;
    {
        qm::CCASEApp app(headless ? qm::CCASEApp::FrameFactory()
                                  : qm::CCASEApp::FrameFactory(qm::CreateMainWindow));
        std::unique_ptr<QSocketNotifier> termination;
        if (terminationWake >= 0) {
            termination = std::make_unique<QSocketNotifier>(terminationWake, QSocketNotifier::Read);
            QObject::connect(termination.get(), &QSocketNotifier::activated, [&app] {
                app.EndOnSignal(qm::TakeTerminationWakeUp());
                EndWaitingDialogs();
            });
        }
        if (!app.InitInstance(arguments)) {
            // A batch run that is done (or refused) ends at once.
            if (batch)
                app.EndBatchRunNow(app.ExitCode());
            return app.ExitCode();
        }
        // Without a display there is nothing to go on with once the batch is
        // done; a run that ends when done (-exit without -batch) ends once
        // start-up has opened or printed what the command line names.
        if (batch || endsWhenDone)
            app.EndBatchRunNow(app.ExitInstance());
        if (headless) {
            qm::Log().Append("quillmark: no display to show the windows on (DISPLAY is not set)\n");
            return 1;
        }
        try {
            // A signal that came before the event loop ran ends it at once.
            code =
                qm::TerminationSignal() != 0 ? 128 + qm::TerminationSignal() : QApplication::exec();
        } catch (const qm::CommandLineExit& exit) {
            code = exit.Code();
        }
        const int exitCode = app.ExitInstance();
        if (code == 0)
            code = exitCode;
    }
    return code;
}
