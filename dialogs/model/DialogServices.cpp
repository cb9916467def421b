// The modal run and help seams of the dialogs.
#include "dialogs/model/DialogServices.h"

#include "platform/Log.h"

#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>

namespace qm {

namespace {

DialogAnswerer* installedAnswerer = nullptr;
DialogHelp* installedHelp = nullptr;

} // namespace

DialogAnswerer* Install(DialogAnswerer* answerer) {
    DialogAnswerer* previous = installedAnswerer;
    installedAnswerer = answerer;
    return previous;
}

DialogHelp* Install(DialogHelp* help) {
    DialogHelp* previous = installedHelp;
    installedHelp = help;
    return previous;
}

void FitTitle(QDialog& dialog) {
    // The window manager cuts a title wider than the window, the middle of
    // it first ("Choose type… el to create"). Besides the text the title
    // bar holds the window's icon and its buttons; its font may be bold.
    QFont font = dialog.font();
    font.setBold(true);
    const int title = QFontMetrics(font).horizontalAdvance(dialog.windowTitle());
    constexpr int kTitleBarExtras = 120;
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), title + kTitleBarExtras));
}

int RunModal(QDialog& dialog) {
    FitTitle(dialog);
    if (installedAnswerer == nullptr)
        return dialog.exec();
    dialog.show();
    installedAnswerer->Answer(dialog);
    const int result = dialog.result();
    dialog.hide();
    return result;
}

QStringList RunFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (RunModal(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void ShowDialogHelp(const std::string& topic) {
    if (installedHelp != nullptr) {
        installedHelp->ShowHelpTopic(topic);
        return;
    }
    Log().Append("help: " + topic + "\n");
}

} // namespace qm
