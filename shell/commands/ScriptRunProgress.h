// How a script run shows in the main window: the status bar's progress
// control steps with each file the script writes, the window repaints while
// the script runs, and the frame's menus and tool bars are disabled (and
// auto-save paused) until the run ends. A run that goes on for a moment
// shows the "Progress" dialog with a Cancel button; Cancel or Escape stops
// the script.
#pragma once

#include "platform/ScopedInstall.h"
#include "scripting/RunContext.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

namespace qm {

class CMainFrame;
class ProgressDialog;

class ScriptRunProgress : public QObject, public ScriptProgress {
  public:
    // The shortest time between two repaints while a script runs.
    static constexpr int kRepaintMilliseconds = 40;
    // How long a run goes before its dialog with Cancel shows.
    static constexpr int kCancelDialogDelayMs = 400;

    // Installs itself for the runs made while it lives.
    explicit ScriptRunProgress(CMainFrame& frame);
    ~ScriptRunProgress() override;
    ScriptRunProgress(const ScriptRunProgress&) = delete;
    ScriptRunProgress& operator=(const ScriptRunProgress&) = delete;

    void Begin(int range) override;
    void Advance() override;
    void Pulse() override;
    void End() override;
    bool StopRequested() override;

    // The dialog with Cancel, once it has been shown (null before).
    ProgressDialog* CancelDialog() const { return dialog_.get(); }

  protected:
    // Escape, wherever it is pressed while the script runs, stops it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Lets the window repaint (and timers run), at most every
    // kRepaintMilliseconds unless now is set. Until the dialog shows, user
    // input waits, so that no command starts in the middle of the script;
    // once the (application-modal) dialog shows, input reaches the dialog
    // alone.
    void Repaint(bool now);
    void ShowCancelDialog();

    CMainFrame& frame_;
    ScopedInstall<ScriptProgress> installed_{this};
    QElapsedTimer sinceRepaint_;
    QElapsedTimer sinceBegin_;
    std::unique_ptr<ProgressDialog> dialog_;
    int range_ = 0;
    int position_ = 0;
    bool autoSaveWasActive_ = false;
    bool stopRequested_ = false;
};

} // namespace qm
