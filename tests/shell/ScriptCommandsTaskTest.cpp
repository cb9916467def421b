// The script task commands of a project window: Generate Code through the
// Run Script dialog reaching the script with the scope, folders and options
// chosen; a large generation stepping the status bar's progress while the
// event loop runs; the Tasks menu with its debug switch and its information
// box; and the documentation run offering what it wrote.
#include "dialogs/model/DialogServices.h"
#include "dialogs/print/ProgressDialog.h"
#include "dialogs/script/ScriptTaskDialog.h"
#include "dialogs/sheets/CheckListBox.h"
#include "document/CCASEDoc.h"
#include "drawables/Model.h"
#include "kernel/Eval.h"
#include "model/CommandIds.h"
#include "platform/Format.h"
#include "platform/PathHelpers.h"
#include "platform/Socket.h"
#include "scripting/RunContext.h"
#include "shell/Environment.h"
#include "shell/commands/ScriptCommands.h"
#include "shell/frames/CChildFrame.h"
#include "shell/panes/LogWindow.h"
#include "tests/shell/WindowedAppFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace qm {
namespace {

// Answers the Run Script dialog through a function, then presses Run.
struct RunScriptAnswer : DialogAnswerer {
    // Called with the dialog before Run is pressed, so whatever it sets is what the command reads
    // when the dialog closes.
    std::function<void(ScriptTaskDialog&)> fill;
    // Counts the dialogs that reached this answerer; the tests expect exactly one per command.
    int shown = 0;
    void Answer(QDialog& dialog) override {
        // On failure ASSERT_NE returns from Answer, so neither fill nor the Run click reaches a
        // dialog of another type.
        auto* task = dynamic_cast<ScriptTaskDialog*>(&dialog);
        ASSERT_NE(task, nullptr);
        ++shown;
        fill(*task);
        // Run is pressed after fill, so the dialog carries the filled choices.
        task->RunButton()->click();
    }
};

class ScriptTasks : public test::ProjectWindowTest {
  protected:
    // Points the script folder at the scratch area so the commands find the files WriteScript puts
    // there; the large generation test later switches to the shipped folder.
    ScriptTasks() { app->Env()->Settings().ScriptFolder = scratch / "Scripts"; }

    // The subfolder in name matches the command that lists the script in these tests: CodeGen for
    // Generate Code, DocGen for documentation, Task for the Tasks menu, Other for Run Other
    // Script.
    void WriteScript(const std::string& name, const std::string& text) {
        MakeDirectories(DirectoryOfPath(scratch / ("Scripts/" + name)));
        ASSERT_TRUE(WriteFileReplacing(scratch / ("Scripts/" + name), text));
    }
    // Dereferenced without a check, so the fixture must have a project open with an active child.
    CChildFrame& Child() { return *frame->ActiveChild(); }
};

TEST_F(ScriptTasks, GenerateCodeHandsTheDialogsChoicesToTheScript) {
    // KestMain prints its six arguments and the three header options to args.txt in the target
    // folder; rows 0 and 1 of the option list are checked below, and the expected line shows $Tag
    // as "abc", $Loud as t and the unchecked $Mode as nil.
    WriteScript("CodeGen/Args.vxs",
                ";$Tag=abc\n;? A text.\n;$Loud\n;$Mode=fast|slow\n"
                "(def KestMain (lam (scope name target file e n)\n"
                "  (setq c (open (strconc target \"/args.txt\") \"w\"))\n"
                "  (print (list scope name target file e n $Tag $Loud $Mode) c)\n"
                "  (close c) t))\n");
    const std::string out = scratch / "out";
    MakeDirectories(out);
    RunScriptAnswer answer;
    answer.fill = [&](ScriptTaskDialog& dialog) {
        // The expected output shows button 2 passes allModels as the scope; the empty-scope test
        // uses 0 for the selection and 1 for the current model.
        dialog.ScopeButton(2)->click();
        dialog.TargetFolder()->setText(QString::fromStdString(out));
        dialog.TargetFile()->setText("one.h");
        dialog.OptionList()->SetChecked(0, true);
        dialog.OptionList()->SetChecked(1, true);
    };
    ScopedDialogAnswerer scoped(&answer);
    // The command's update state must report it enabled before it is routed.
    ASSERT_TRUE(frame->RouteUpdate(cmd::GenerateCode).enabled);
    ASSERT_TRUE(frame->RouteCommand(cmd::GenerateCode));
    EXPECT_EQ(answer.shown, 1);
    // Traced against the dialog: scope allModels, "shapes", the out folder, the file one.h from
    // the dialog, then "" and nil, then the three option values; the read is capped at 64 KiB.
    EXPECT_EQ(ReadWholeFile(out + "/args.txt", 1 << 16).value_or(""),
              "(allModels \"shapes\" \"" + out + "\" \"one.h\" \"\" nil \"abc\" t nil)\n");
    // The choices stay with the project for the next run.
    EXPECT_EQ(Child().Document().Profile().stringsA[TaskCodeGen], "Args.vxs");
    // After scope button 2 the low three bits of the profile flags read 4.
    EXPECT_EQ(Child().Document().Profile().flags & 7u, 4u);
    // The commands are back after the run.
    EXPECT_TRUE(frame->menuBar()->isEnabled());
}

// A code run over the current model or the selection that holds no model
// element says why it wrote nothing; over a diagram that shows classes it
// says nothing more.
TEST_F(ScriptTasks, GenerationOverAnEmptyScopeSaysWhyNothingIsWritten) {
    // Every case logs the same count line, so what tells the cases apart is only the reason line
    // the command adds.
    WriteScript("CodeGen/Count.vxs", "(def KestMain (lam (scope n target f e x)\n"
                                     "  (VxWriteLog \"files written: 0\") t))\n");
    const std::string out = scratch / "out";
    MakeDirectories(out);
    Model* shapes = Child().Document().CurrentModel();
    ASSERT_NE(shapes, nullptr);
    // A new class diagram with no drawables, so a current-model scope over it holds no class.
    Model* empty = Child().Document().NewModel(MkClass, nullptr, "Empty Diagram");
    ASSERT_NE(empty, nullptr);
    struct Case {
        Model* model;
        int scope; // the dialog's scope button: 0 selection, 1 current model
        const char* reason;
    };
    // Only the empty diagram expects a reason; the fixture model, whether as current model or with
    // all its drawables selected, must produce no line beginning Scope ".
    const Case cases[] = {
        {empty, 1, "Scope \"Current Model\": \"Empty Diagram\" shows no class"},
        {shapes, 1, nullptr},
        {shapes, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model->name + " " + std::to_string(c.scope));
        ASSERT_TRUE(Child().ShowModel(c.model));
        // For the selection scope every drawable is selected, so the selection is not empty.
        if (c.scope == 0)
            for (const auto& d : c.model->Drawables())
                c.model->Select(d.get(), 1, 1, 0);
        RunScriptAnswer answer;
        answer.fill = [&](ScriptTaskDialog& dialog) {
            dialog.ScopeButton(c.scope)->click();
            dialog.TargetFolder()->setText(QString::fromStdString(out));
        };
        ScopedDialogAnswerer scoped(&answer);
        // Cleared so each case reads only the log of its own run.
        frame->Log()->Clear();
        ASSERT_TRUE(frame->RouteCommand(cmd::GenerateCode));
        ASSERT_EQ(answer.shown, 1);
        const std::string log = frame->Log()->Text();
        EXPECT_NE(log.find("files written: 0"), std::string::npos) << log;
        if (c.reason != nullptr)
            EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Scope \""), std::string::npos) << log;
    }
}

TEST_F(ScriptTasks, CancelledDialogRunsNothing) {
    // The file named touched appears only if this script runs, so its absence shows no command ran
    // it.
    WriteScript("Other/Touch.vxs", "(def KestMain (lam (s n t f e x) (open \"" +
                                       (scratch / "touched") + "\" \"w\")))\n");
    struct Cancel : DialogAnswerer {
        // Rejecting closes the dialog as cancelled.
        void Answer(QDialog& dialog) override { dialog.reject(); }
    } cancel;
    ScopedDialogAnswerer scoped(&cancel);
    // Each command still reports itself handled although its dialog was cancelled.
    for (int id : {cmd::GenerateCode, cmd::GenerateDocumentation, cmd::RunOtherScript,
                   cmd::ImportProject, cmd::ExportProject})
        EXPECT_TRUE(frame->RouteCommand(id)) << id;
    EXPECT_FALSE(std::filesystem::exists(scratch / "touched"));
}

TEST_F(ScriptTasks, LargeGenerationStepsTheProgressWhileTheEventLoopRuns) {
    // A project of 500 classes, generated by the shipped C++ header script.
    std::string masters;
    // Ids are zero-padded to seven digits: for i = 7 the master id is m-gen-0000007 with class
    // name Gen7.
    for (int i = 0; i < 500; ++i)
        masters += Format("(master \"m-gen-%07d\" 1 0 \"Gen%d\" \"\" \"\" \"\" \"\" \"\" 1 nil "
                          "nil nil nil nil 10 \"\")\n",
                          i, i);
    // The fixture project is read, capped at 1 MiB.
    std::string text = ReadWholeFile(project, 1 << 20).value_or("");
    const size_t at = text.find("(masters ");
    ASSERT_NE(at, std::string::npos);
    // 9 is the length of "(masters ", so the new entries go right after the list's head, before
    // the fixture's own masters.
    text.insert(at + 9, masters);
    const std::string big = scratch / "big.pro";
    ASSERT_TRUE(WriteFileReplacing(big, text));
    ASSERT_NE(app->OpenDocumentFile(big), nullptr);
    // Set after the project opens but before the command runs, so the shipped CppHeaders.vxs is
    // the one listed.
    app->Env()->Settings().ScriptFolder = QM_SOURCE_DIR "/resources/Scripts";
    // Counts the fixture's masters as well, hence at least 500.
    const size_t classes = Child().Document().Masters().Masters().size();
    ASSERT_GE(classes, 500u);

    const std::string out = scratch / "gen";
    MakeDirectories(out);
    RunScriptAnswer answer;
    answer.fill = [&](ScriptTaskDialog& dialog) {
        dialog.Scripts()->setCurrentText("CppHeaders.vxs");
        dialog.ScopeButton(2)->click();
        dialog.TargetFolder()->setText(QString::fromStdString(out));
    };
    ScopedDialogAnswerer scoped(&answer);
    std::vector<int> positions;
    int maximum = 0;
    bool menusOffDuringRun = false;
    // Each progress step records the value, the bar's maximum at that moment and whether the menu
    // bar was disabled then.
    QObject::connect(frame->Progress(), &QProgressBar::valueChanged, [&](int value) {
        positions.push_back(value);
        maximum = frame->Progress()->maximum();
        menusOffDuringRun = !frame->menuBar()->isEnabled();
    });
    // A timer started before the command fires only when the event loop
    // runs during the script.
    bool timerDuringRun = false;
    // A zero-delay single shot fires on the next event-loop pass; it sees a project in RunContext
    // only if that pass happens while the script is running.
    QTimer::singleShot(0, [&] { timerDuringRun = RunContext().project != nullptr; });
    ASSERT_TRUE(frame->RouteCommand(cmd::GenerateCode));
    EXPECT_TRUE(timerDuringRun);
    EXPECT_TRUE(menusOffDuringRun);
    // The maximum equals the class count, one step per class.
    EXPECT_EQ(maximum, static_cast<int>(classes));
    ASSERT_FALSE(positions.empty());
    // Progress values never go backwards.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.back(), 500);
    // Gen499.h comes from the last added class; on failure the log is printed.
    EXPECT_TRUE(std::filesystem::exists(out + "/Gen499.h"))
        << (frame->Log() != nullptr ? frame->Log()->Text() : "");
    // The progress control goes away and the commands come back.
    EXPECT_TRUE(frame->Progress()->isHidden());
    EXPECT_TRUE(frame->menuBar()->isEnabled());
}

TEST_F(ScriptTasks, TasksMenuRunsTaskScriptsInTheDebugModeOfTheWindow) {
    // A script that clears its log: a debugging run keeps the whole log.
    WriteScript("Task/Probe.vxs", "(def KestTask (lam ()\n  (VxWriteLog \"before\")\n"
                                  "  (VxClearLog)\n  (VxWriteLog \"after\")))\n");
    // The menu is built from the scripts in the Task folder; Probe comes first, followed by the
    // two fixed entries.
    frame->FillTasksMenu();
    // Found by the menu's object name.
    QMenu* tasks = frame->menuBar()->findChild<QMenu*>("Tasks");
    ASSERT_NE(tasks, nullptr);
    std::vector<std::string> labels;
    for (QAction* action : tasks->actions())
        labels.push_back(action->text().toStdString());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Probe", "Run in &Debug Mode", "Define New &Task..."}));

    // The switch toggles, and is checked while on.
    const struct {
        // In the first case the switch is off and VxClearLog removes "before"; in the second it is
        // on and "before" stays.
        bool debug;
        bool keepsBefore;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        // Toggled only in the second case; the switch stays on from then, so the order of the
        // cases matters.
        if (c.debug)
            frame->RouteCommand(cmd::RunInDebugMode);
        EXPECT_EQ(frame->RouteUpdate(cmd::RunInDebugMode).checked, c.debug);
        // FirstTask is the id of the first collected script, here Probe.
        ASSERT_TRUE(frame->RouteCommand(cmd::FirstTask));
        ASSERT_NE(frame->Log(), nullptr);
        const std::string text = frame->Log()->Text();
        EXPECT_NE(text.find("after"), std::string::npos) << text;
        EXPECT_EQ(text.find("before") != std::string::npos, c.keepsBefore) << text;
    }
    // A second toggle turns the switch off again.
    frame->RouteCommand(cmd::RunInDebugMode);
    EXPECT_FALSE(frame->RouteUpdate(cmd::RunInDebugMode).checked);
    // An entry past the collected scripts does nothing.
    EXPECT_FALSE(frame->RouteUpdate(cmd::FirstTask + 1).enabled);
    EXPECT_FALSE(frame->RouteCommand(cmd::FirstTask + 1));

    // Cleared so the information box is the only text recorded.
    prompts.asked.clear();
    frame->RouteCommand(cmd::DefineNewTask);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked.back(),
              "To define a new task:\n\n1. Write a KestScript which implements the task (see "
              "Chapter 7 for details).\n2. Place the script file in the folder: "
              "Quillmark\\Scripts\\Task\\.\n3. Restart Quillmark (so that it picks up the new "
              "task definition).");
}

TEST_F(ScriptTasks, ALogShownByATaskLiesOverTheBottomOfTheMainFrame) {
    WriteScript("Task/Shout.vxs", "(def KestTask (lam ()\n  (VxShowLog t)\n"
                                  "  (VxWriteLog \"shown\")))\n");
    frame->FillTasksMenu();
    // A fixed geometry and a shown frame give the central widget a real area to measure the log
    // against.
    frame->setGeometry(40, 30, 900, 700);
    frame->show();
    QApplication::processEvents();
    ASSERT_NE(frame->Log(), nullptr);
    // The log window exists but stays hidden until the task's VxShowLog t.
    ASSERT_FALSE(frame->Log()->isVisible());
    ASSERT_TRUE(frame->RouteCommand(cmd::FirstTask));
    LogWindow& log = *frame->Log();
    EXPECT_TRUE(log.isVisible());
    EXPECT_NE(log.Text().find("shown"), std::string::npos);
    const QWidget* client = frame->centralWidget();
    // The central widget's area in global coordinates; the log must take the geometry
    // LogWindowGeometry derives from it and the same width.
    const QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
    EXPECT_EQ(log.geometry(), LogWindowGeometry(area));
    EXPECT_EQ(log.width(), area.width());
    log.hide();
    frame->hide();
}

// The visible dialog of a running script, or null.
ProgressDialog* RunningScriptDialog() {
    // Returns the first visible ProgressDialog among the top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<ProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// A task that loops, or waits for a server that never answers, does not
// hold the window for ever: after a moment the modal dialog with Cancel
// shows, Escape or Cancel stops the script, the log says so, and the window
// takes commands again. (A limit on the steps and a server that goes after
// twenty seconds end a run that cannot be stopped, with another message.)
TEST_F(ScriptTasks, ARunningTaskIsStoppedByEscapeOrCancel) {
    uint16_t port = 0;
    const int listener = ListenTcp(nullptr, 0, 4, &port);
    ASSERT_GE(listener, 0);
    std::atomic<bool> done{false};
    // Closes the listener once done is set or after twenty seconds, whichever comes first, which
    // ends the wait case if it cannot be stopped.
    std::thread closer([listener, &done] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CloseSocket(listener);
    });
    // Sends an expression to a client connected to the listener, which never answers, so the
    // script waits.
    const std::string wait =
        "(send '(+ 1 2) (client \"127.0.0.1\" \"" + std::to_string(port) + "\"))";
    struct Case {
        const char* name;
        std::string body;
        bool escape; // else Cancel
    };
    const Case cases[] = {
        {"loop, Escape", "(prog () loop (go loop))", true},
        {"loop, Cancel", "(prog () loop (go loop))", false},
        {"wait, Escape", wait, true},
    };
    // Caps the evaluation steps so a loop that Cancel fails to stop still ends; set back to 0
    // after the cases.
    kest::setevaluationlimit(200000000);
    frame->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same script and refills the menu, so FirstTask runs that case's
        // body.
        WriteScript("Task/Stuck.vxs", "(def KestTask (lam () " + c.body + "))\n");
        frame->FillTasksMenu();
        bool shownModal = false;
        bool menusOff = false;
        QTimer user;
        user.setInterval(50);
        // Polls every 50 ms; on the first visible dialog it records its modality, the Cancel
        // button and the menu bar, then presses Escape or Cancel.
        QObject::connect(&user, &QTimer::timeout, [&] {
            ProgressDialog* dialog = RunningScriptDialog();
            // If the modality check fails, shownModal stays false and the next tick acts again.
            if (dialog == nullptr || shownModal)
                return;
            shownModal = dialog->windowModality() == Qt::ApplicationModal &&
                         dialog->CancelButton()->isVisible();
            menusOff = !frame->menuBar()->isEnabled();
            if (c.escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->CancelButton()->click();
        });
        user.start();
        const auto started = std::chrono::steady_clock::now();
        // The polling timer can fire only because the event loop runs while the script does.
        ASSERT_TRUE(frame->RouteCommand(cmd::FirstTask));
        user.stop();
        // Ending under ten seconds shows the user's stop ended the run, not the twenty-second
        // close of the server.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_TRUE(shownModal);
        EXPECT_TRUE(menusOff);
        ASSERT_NE(frame->Log(), nullptr);
        EXPECT_NE(frame->Log()->Text().find("FATAL ERROR: script stopped by the user"),
                  std::string::npos)
            << frame->Log()->Text();
        EXPECT_EQ(RunningScriptDialog(), nullptr);
        EXPECT_TRUE(frame->menuBar()->isEnabled());
        // After the run the script context holds no project.
        EXPECT_EQ(RunContext().project, nullptr);
    }
    kest::setevaluationlimit(0);
    frame->Log()->hide();
    frame->hide();
    // Lets the closer thread end early instead of sleeping out its twenty seconds.
    done = true;
    closer.join();
}

// A task whose file cannot be written (a full disk: /dev/full refuses every
// write) says in the log window which file and why.
TEST_F(ScriptTasks, ATaskThatCannotWriteItsFileSaysWhichAndWhy) {
    // The test needs a device that refuses every write.
    if (!FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    WriteScript("Task/Full.vxs", "(def KestTask (lam ()\n"
                                 "  (setq c (open \"/dev/full\" \"w\"))\n"
                                 "  (princ \"header\" c) (close c) t))\n");
    frame->FillTasksMenu();
    ASSERT_TRUE(frame->RouteCommand(cmd::FirstTask));
    ASSERT_NE(frame->Log(), nullptr);
    // The message names the path and the system text for ENOSPC.
    EXPECT_NE(frame->Log()->Text().find(std::string("can't write file /dev/full: ") +
                                        std::strerror(ENOSPC)),
              std::string::npos)
        << frame->Log()->Text();
    frame->Log()->hide();
}

TEST_F(ScriptTasks, OnlyADocumentationRunOffersTheFirstGeneratedDocument) {
    // b.html is added first and a.html second with t; the opened file must be a.html, the entry
    // marked t.
    const std::string pages = "(def KestMain (lam (s n target f e x)\n"
                              "  (VxClearTree 'docoModel)\n"
                              "  (VxAddTree 'docoModel (strconc target \"/b.html\") nil)\n"
                              "  (VxAddTree 'docoModel (strconc target \"/a.html\") t) t))\n";
    WriteScript("DocGen/Pages.vxs", pages);
    // The same script sits under both commands, so the command alone decides whether the document
    // is offered.
    WriteScript("CodeGen/Pages.vxs", pages);
    const std::string out = scratch / "doc";
    MakeDirectories(out);
    const std::string viewer = scratch / "viewer";
    ASSERT_TRUE(WriteFileReplacing(viewer, "#!/bin/sh\n"));
    Environment& environment = *app->Env();
    environment.Settings().Viewers = {{"HTML", viewer}};
    std::vector<std::vector<std::string>> started;
    // Replaced so nothing is launched; each program's argument list is kept.
    environment.startProgram = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
    };
    RunScriptAnswer answer;
    answer.fill = [&](ScriptTaskDialog& dialog) {
        dialog.ScopeButton(2)->click();
        dialog.TargetFolder()->setText(QString::fromStdString(out));
    };
    ScopedDialogAnswerer scoped(&answer);
    const struct {
        int command;
        PromptAnswer reply;
        bool asks;
        bool opens;
    } cases[] = {
        {cmd::GenerateDocumentation, PromptAnswer::Yes, true, true},
        {cmd::GenerateDocumentation, PromptAnswer::No, true, false},
        {cmd::GenerateCode, PromptAnswer::Yes, false, false},
    };
    for (const auto& c : cases) {
        started.clear();
        prompts.asked.clear();
        // The scripted reply answers the next prompt shown.
        prompts.scripted = {c.reply};
        ASSERT_TRUE(frame->RouteCommand(c.command));
        // Asked only if that exact question is among the recorded prompts.
        const bool asked = std::find(prompts.asked.begin(), prompts.asked.end(),
                                     "Open Generated Document?") != prompts.asked.end();
        std::string questions;
        for (const std::string& q : prompts.asked)
            questions += q + " / ";
        EXPECT_EQ(asked, c.asks) << c.command << " " << questions;
        ASSERT_EQ(started.size(), c.opens ? 1u : 0u) << c.command << " " << questions;
        if (c.opens) {
            // The last argument of the started program must name the generated page.
            const std::string& last = started.front().back();
            EXPECT_NE(last.find(out + "/a.html"), std::string::npos) << last;
        }
    }
}

} // namespace
} // namespace qm
