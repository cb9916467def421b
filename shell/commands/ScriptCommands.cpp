// The script, image and print commands of a project window: their table,
// update rules and handlers.
#include "shell/commands/ScriptCommands.h"

#include "dialogs/model/DialogServices.h"
#include "dialogs/script/ScriptTaskDialog.h"
#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "document/Profile.h"
#include "drawables/Drawable.h"
#include "drawables/Model.h"
#include "image/DiagramImageExport.h"
#include "model/CommandIds.h"
#include "platform/Errors.h"
#include "platform/Log.h"
#include "platform/PathHelpers.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "scripting/ScriptRunners.h"
#include "shell/commands/ScriptRunProgress.h"
#include "shell/frames/CChildFrame.h"
#include "shell/frames/CMainFrame.h"
#include "shell/panes/Explorer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include <array>

namespace qm {

namespace {

// The dialog's filters and the formats they write are parallel arrays: the filter at 1-based
// position i in ChooseImageTarget writes the format at i-1.
constexpr std::array<const char*, 3> kImageFilters = {"Bitmap File (*.bmp)", "JPEG File (*.jpg)",
                                                      "PNG File (*.png)"};
constexpr std::array<const char*, 3> kImageFormats = {"bmp", "jpg", "png"};

// The task commands in the order of the task kinds.
constexpr std::array<int, 5> kTaskCommands = {cmd::GenerateCode, cmd::GenerateDocumentation,
                                              cmd::RunOtherScript, cmd::ImportProject,
                                              cmd::ExportProject};

} // namespace

// Text of the Define New Task box.
const char* const kDefineNewTaskText =
    "To define a new task:\n\n1. Write a KestScript which implements the task (see Chapter 7 "
    "for details).\n2. Place the script file in the folder: Quillmark\\Scripts\\Task\\.\n3. "
    "Restart Quillmark (so that it picks up the new task definition).";

// The task kind is the command's position in kTaskCommands, e.g. cmd::ImportProject gives 3; any
// other id gives -1, which OnScriptTask takes as nothing to run.
int ScriptTaskOfCommand(int id) {
    for (size_t task = 0; task < kTaskCommands.size(); ++task)
        if (kTaskCommands[task] == id)
            return static_cast<int>(task);
    return -1;
}

// The filter index (1 to 3) picks the default format, and any other index falls back to 1, the
// bitmap. A typed extension naming one of the three formats wins over the filter: "diagram.jpg"
// with the PNG filter (3) gives format "jpg". The name is the typed path through RemoveExtension.
ImageTarget ChooseImageTarget(const std::string& typed, int filterIndex) {
    ImageTarget target;
    const size_t filter =
        filterIndex >= 1 && filterIndex <= 3 ? static_cast<size_t>(filterIndex) : 1;
    target.format = kImageFormats[filter - 1];
    const std::string extension = ExtensionOfPath(FileNameOfPath(typed));
    for (const char* format : kImageFormats)
        if (extension == format)
            target.format = format;
    target.name = RemoveExtension(typed);
    return target;
}

// Built once (static), so the returned span stays valid for every later dispatch. Each row gives
// the first and last id it covers, the menu and its text, the handler and the update handler. The
// row from cmd::FirstTask to cmd::LastTask covers the whole range of task ids with no menu text,
// and its handlers index the main window's task scripts.
std::span<const CommandRow<ScriptCommands>> ScriptCommands::CommandTable() {
    using S = ScriptCommands;
    static const CommandRow<S> rows[] = {
        {cmd::FileSaveImage, cmd::FileSaveImage, "&File#print", "Save &Image...", &S::OnSaveImage,
         &S::OnUpdateHasModel},
        {cmd::GenerateCode, cmd::GenerateCode, "&Tools#run", "Generate &Code...", &S::OnScriptTask,
         nullptr},
        {cmd::GenerateDocumentation, cmd::GenerateDocumentation, "&Tools#run",
         "Generate &Documentation...", &S::OnScriptTask, nullptr},
        {cmd::RunOtherScript, cmd::RunOtherScript, "&Tools#run", "Run Other &Script...",
         &S::OnScriptTask, nullptr},
        {cmd::ImportProject, cmd::ImportProject, "&Tools#run", "Import Project...",
         &S::OnScriptTask, nullptr},
        {cmd::ExportProject, cmd::ExportProject, "&Tools#run", "Export Project...",
         &S::OnScriptTask, nullptr},
        {cmd::FirstTask, cmd::LastTask, "", "", &S::OnRunTask, &S::OnUpdateRunTask},
        {cmd::RunInDebugMode, cmd::RunInDebugMode, "Tas&ks", "Run in &Debug Mode", &S::OnDebugMode,
         &S::OnUpdateDebugMode},
        {cmd::DefineNewTask, cmd::DefineNewTask, "Tas&ks", "Define New &Task...",
         &S::OnDefineNewTask, nullptr},
    };
    return rows;
}

bool ScriptCommands::OnCommand(int id) {
    return DispatchCommand(*this, CommandTable(), id);
}

bool ScriptCommands::OnUpdateCommand(int id, CommandState& state) {
    return UpdateCommand(*this, CommandTable(), id, state);
}

// Save Image is enabled only while the document shows a model.
void ScriptCommands::OnUpdateHasModel(int, CommandState& state) {
    state.enabled = frame_.Document().CurrentModel() != nullptr;
}

void ScriptCommands::OnSaveImage(int) {
    Model* model = frame_.Document().CurrentModel();
    // Checked again, since the command can come without its update being asked first.
    if (model == nullptr)
        return;
    QFileDialog dialog(&frame_, "Save Image");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kImageFilters[0], kImageFilters[1], kImageFilters[2]});
    // PNG first chosen: lossless and small, what people share diagrams in.
    dialog.selectNameFilter(kImageFilters[2]);
    // The dialog opens in the project file's folder when the document has a path.
    if (const std::string folder = DirectoryOfPath(frame_.Document().GetPathName());
        !folder.empty())
        dialog.setDirectory(QString::fromStdString(folder));
    const QStringList chosen = RunFileDialog(dialog);
    if (chosen.isEmpty())
        return;
    // indexOf gives -1 for a filter not in the list, so the index becomes 0, which
    // ChooseImageTarget turns into the bitmap filter.
    const int filterIndex =
        static_cast<int>(QStringList{kImageFilters[0], kImageFilters[1], kImageFilters[2]}.indexOf(
            dialog.selectedNameFilter())) +
        1;
    const ImageTarget target =
        ChooseImageTarget(QDir::toNativeSeparators(chosen.front()).toStdString(), filterIndex);
    // Without a profile in the document's context, the export gets ImageLimits as constructed.
    ImageLimits limits;
    if (const Profile* settings = frame_.Document().Context().profile) {
        limits.maxWidth = settings->MaxImageWidth;
        limits.maxHeight = settings->MaxImageHeight;
    }
    // The wait cursor lives inside the try, so it is gone before the failure's message box shows.
    // ExportDiagramImage is also told whether the model has a selection.
    try {
        WaitCursor wait;
        std::string whyNot;
        if (!ExportDiagramImage(model, !model->Selection().empty(), target.name, target.format,
                                limits, &whyNot))
            throw CKestException(whyNot);
    } catch (const CKestException& failure) {
        MessageBox(failure.Message(), PromptIcon::Exclamation, PromptButtons::Ok);
    }
}

namespace {

// Whether a drawable stands for a master, which the generation scripts
// write from.
bool ShowsMaster(Drawable* drawable) {
    // Only a place node that has a master counts.
    auto* node = dynamic_cast<NodeDrawable*>(drawable);
    return node != nullptr && drawable->IsPlace() && node->GetMaster() != nullptr;
}

// Why a code or documentation run over the current model or the selection
// will find nothing to write from (its count of files written would be 0
// with no word why), or "" when the scope holds a master.
std::string EmptyScopeReason(CCASEDoc& document) {
    // Bit 1 of the profile's flags is the "Select Objects" scope and bit 2 the "Current Model"
    // scope; with neither set there is no reason, and with both the selection is checked. E.g.
    // flags 2 and a model with no place of a master gives the "Current Model" text.
    const Model* model = document.CurrentModel();
    const uint32_t scope = document.Profile().flags;
    if (model == nullptr || (scope & 3) == 0)
        return "";
    if ((scope & 1) != 0) {
        for (Drawable* d : model->Selection())
            if (ShowsMaster(d))
                return "";
        return "Scope \"Select Objects\": nothing selected in \"" + model->name +
               "\" stands for a class or other model element, so nothing is generated.\r\n";
    }
    for (const auto& d : model->Drawables())
        if (ShowsMaster(d.get()))
            return "";
    return "Scope \"Current Model\": \"" + model->name +
           "\" shows no class or other model element, so nothing is generated. \"All "
           "Models\" takes the whole project.\r\n";
}

} // namespace

// The dialog chooses the script; a cancelled dialog runs nothing.
void ScriptCommands::OnScriptTask(int id) {
    const int task = ScriptTaskOfCommand(id);
    if (task < 0)
        return;
    ScriptTaskDialog dialog(frame_.Document(), task, &frame_);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // Asked before the run, which may change the model; told after it, as
    // the run starts with a clear log.
    const std::string emptyScope =
        task == TaskCodeGen || task == TaskDocGen ? EmptyScopeReason(frame_.Document()) : "";
    // The progress object is made before the run and destroyed after it, so menus, tool bars and
    // auto-save stay off for exactly the run.
    WaitCursor wait;
    ScriptRunProgress progress(frame_.Main());
    RunGenerationTask(task, dialog.ScriptPath(), dialog, frame_.Explorer());
    if (!emptyScope.empty())
        Log().Append(emptyScope);
}

// The id's offset from cmd::FirstTask indexes the main window's task scripts; an offset past the
// list, or below FirstTask (which wraps to a huge size_t), is rejected.
void ScriptCommands::OnRunTask(int id) {
    const std::vector<std::string>& scripts = frame_.Main().TaskScripts();
    const size_t index = static_cast<size_t>(id - cmd::FirstTask);
    if (index >= scripts.size())
        return;
    // Taken first: the run repaints the window, and nothing may refill the
    // list under it.
    const std::string script = scripts[index];
    WaitCursor wait;
    ScriptRunProgress progress(frame_.Main());
    // The run takes the debug mode as it is when the command starts.
    RunTaskScript(script, frame_.Document(), frame_.Explorer(), debugMode_);
}

// Same index rule as OnRunTask, so a task id with no script behind it is disabled.
void ScriptCommands::OnUpdateRunTask(int id, CommandState& state) {
    state.enabled = static_cast<size_t>(id - cmd::FirstTask) < frame_.Main().TaskScripts().size();
}

// The mode is only a flag of this object; OnRunTask passes it to each later run, and
// OnUpdateDebugMode shows it as the menu's check.
void ScriptCommands::OnDebugMode(int) {
    debugMode_ = !debugMode_;
}

void ScriptCommands::OnUpdateDebugMode(int, CommandState& state) {
    state.checked = debugMode_;
}

void ScriptCommands::OnDefineNewTask(int) {
    MessageBox(kDefineNewTaskText, PromptIcon::Information, PromptButtons::Ok);
}

} // namespace qm
