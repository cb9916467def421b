// The file dialogs a document asks for (open, save as, the template choice),
// over Qt's file dialog.
#pragma once

#include "dialogs/model/DialogServices.h"
#include "document/DocumentContext.h"
#include "platform/PathHelpers.h"
#include "shell/MainWindow.h"

#include <QFileDialog>

#include <functional>
#include <optional>
#include <string>

namespace qm {

// The file dialogs a document asks for, over Qt's.
class WindowFileDialogs : public FileDialogs {
  public:
    // projectFolder: the folder of the project being worked on ("" when it
    // has none yet), where a dialog given no folder of its own starts.
    WindowFileDialogs(QWidget* owner, std::function<std::string()> projectFolder)
        : owner_(owner), projectFolder_(std::move(projectFolder)) {}

    std::optional<std::string> AskOpenFile(const FileDialogRequest& request) override {
        QFileDialog dialog(owner_, "Open", Initial(request.initialName),
                           QString::fromStdString(QtFileFilter(request.filter)));
        StartInProject(dialog, request.initialName);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        // Opening starts with the pattern ("*.pro") in the name field.
        if (Initial(request.initialName).isEmpty() && !request.initialName.empty())
            dialog.selectFile(QString::fromStdString(request.initialName));
        return Run(dialog);
    }
    std::optional<std::string> AskSaveFile(const FileDialogRequest& request) override {
        QFileDialog dialog(owner_, "Save As", Initial(request.initialName),
                           QString::fromStdString(QtFileFilter(request.filter)));
        StartInProject(dialog, request.initialName);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        return Run(dialog);
    }
    std::optional<std::string> ChooseTemplate(const std::string& folder,
                                              const std::string& defaultNotation) override {
        QFileDialog dialog(owner_, "Choose a Template",
                           QString::fromStdString(JoinPath(folder, defaultNotation)),
                           "Notation Template Files (*.not)");
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return Run(dialog);
    }

  private:
    // A dialog whose initial name carries no folder starts in the project's
    // folder rather than the working folder the program was started in.
    void StartInProject(QFileDialog& dialog, const std::string& initialName) const {
        if (DirectoryOfPath(initialName).empty() && projectFolder_)
            if (const std::string folder = projectFolder_(); !folder.empty()) {
                dialog.setDirectory(QString::fromStdString(folder));
                if (!Initial(initialName).isEmpty())
                    dialog.selectFile(Initial(initialName));
            }
    }
    // A pattern such as "*.pro" names no file to start from.
    static QString Initial(const std::string& name) {
        return name.find('*') != std::string::npos ? QString() : QString::fromStdString(name);
    }
    static std::optional<std::string> Run(QFileDialog& dialog) {
        const QStringList chosen = RunFileDialog(dialog);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.front().toStdString();
    }

    QWidget* owner_;
    std::function<std::string()> projectFolder_;
};

} // namespace qm
