// The main window's side of a script run: progress, repaints, the commands
// switched off while the script runs, and the user's way to stop it.
#include "shell/commands/ScriptRunProgress.h"

#include "dialogs/print/ProgressDialog.h"
#include "shell/frames/CMainFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace qm {

namespace {

// Enables or disables the frame's menus and tool bars.
void EnableCommands(CMainFrame& frame, bool enable) {
    frame.menuBar()->setEnabled(enable);
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        bar->setEnabled(enable);
}

} // namespace

ScriptRunProgress::ScriptRunProgress(CMainFrame& frame) : frame_(frame) {
    EnableCommands(frame_, false);
    // An auto-save in the middle of a script would store half its changes.
    if (QTimer* timer = frame_.AutoSaveTimer()) {
        autoSaveWasActive_ = timer->isActive();
        timer->stop();
    }
    qApp->installEventFilter(this);
    sinceBegin_.start();
}

ScriptRunProgress::~ScriptRunProgress() {
    qApp->removeEventFilter(this);
    if (dialog_ != nullptr)
        dialog_->Hide();
    if (QTimer* timer = frame_.AutoSaveTimer(); timer != nullptr && autoSaveWasActive_)
        timer->start();
    EnableCommands(frame_, true);
}

void ScriptRunProgress::Begin(int range) {
    range_ = std::max(0, range);
    position_ = 0;
    frame_.BeginProgress(range_);
    Repaint(true);
}

void ScriptRunProgress::Advance() {
    // More files than masters: the control stays full.
    if (position_ < range_)
        frame_.SetProgressPos(++position_);
    Repaint(false);
}

void ScriptRunProgress::Pulse() {
    Repaint(false);
}

void ScriptRunProgress::End() {
    frame_.EndProgress("");
}

bool ScriptRunProgress::StopRequested() {
    if (!stopRequested_)
        Repaint(false);
    return stopRequested_;
}

bool ScriptRunProgress::eventFilter(QObject* watched, QEvent* event) {
    // A dialog the script itself opened keeps its own Escape.
    QWidget* modal = QApplication::activeModalWidget();
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (modal == nullptr || modal == dialog_.get())) {
        stopRequested_ = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ScriptRunProgress::ShowCancelDialog() {
    dialog_ = std::make_unique<ProgressDialog>(&frame_);
    dialog_->setWindowTitle("Running Script");
    // Modal: while the script runs, the dialog is the one window that takes
    // input.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->SetCancel([this] {
        stopRequested_ = true;
        dialog_->CancelButton()->setEnabled(false);
    });
    dialog_->Start(0);
    dialog_->SetProgress("Running the script... (Escape or Cancel stops it)", 0);
}

void ScriptRunProgress::Repaint(bool now) {
    if (!now && sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintMilliseconds)
        return;
    if (dialog_ == nullptr && sinceBegin_.elapsed() >= kCancelDialogDelayMs)
        ShowCancelDialog();
    QApplication::processEvents(dialog_ != nullptr ? QEventLoop::AllEvents
                                                   : QEventLoop::ExcludeUserInputEvents);
    sinceRepaint_.start();
}

} // namespace qm
