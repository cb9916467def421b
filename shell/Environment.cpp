/*
 * Implements the environment. The constructor starts the script kernel and its built-ins, fills
 * the settings' defaults, and fills the document context with the settings, the template list and
 * a recent-file callback before the document manager is made from it. Process-wide seams are
 * installed through ScopedInstall members that live exactly as long as the environment. Templates
 * are passed to the cache. Files and help pages go through OpenFile, which picks a document, a
 * viewer from the settings, a registered command or the desktop's opener, and starts programs only
 * through the replaceable startProgram. The active document is a raw pointer that ActiveDocument
 * checks against the manager's list.
 */
#include "shell/Environment.h"

#include "document/CCASEDoc.h"
#include "image/DiagramImageExport.h"
#include "kernel/Kernel.h"
#include "model/Guid.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/PathHelpers.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "scripting/VxBuiltins.h"

#include <QUrl>

namespace qm {

namespace {
// Set by the constructor and cleared only by the destructor of the instance it points at. A second
// environment therefore replaces the first, and the first one's destruction then leaves the
// pointer alone.
Environment* theEnvironment = nullptr;

// The diagram export of scripts: no window is needed, so it runs the same
// in batch runs and with a frame open.
class SettingsImageWriter final : public DiagramImageWriter {
  public:
    explicit SettingsImageWriter(const Profile& settings) : settings_(settings) {}
    void WriteDiagramImage(Model& model, bool selectionOnly, const std::string& path,
                           const std::string& format) override {
        std::string whyNot;
        // The size limits are read from the settings at every call, so a changed limit applies to
        // the next image. A false return carries its reason in whyNot, which becomes the
        // exception's message.
        if (!ExportDiagramImage(&model, selectionOnly, path, format,
                                {settings_.MaxImageWidth, settings_.MaxImageHeight}, &whyNot))
            throw CKestException(whyNot);
    }

  private:
    const Profile& settings_;
};

} // namespace

std::unique_ptr<DiagramImageWriter> MakeSettingsImageWriter(const Profile& settings) {
    return std::make_unique<SettingsImageWriter>(settings);
}

// Members are built in declaration order, not in this list's order. fontFaces and profile are
// declared before installFonts_ and imageWriter_, so the addresses taken here are of members
// already built, although the profile holds no defaults until SetDefaults below.
Environment::Environment()
    : installFonts_(&fontFaces),
      installTemplateShell_(this),
      imageWriter_(MakeSettingsImageWriter(profile)),
      installImageWriter_(imageWriter_.get()) {
    // From this point on Current returns this instance, before the kernel and the built-ins start.
    theEnvironment = this;
    // The kernel registers the model-access built-ins while it starts.
    InstallVxBuiltins();
    kest::initkernel();
    fontFaces.Init();
    profile.SetDefaults();
    context_.profile = &profile;
    context_.templates = this;
    context_.recentFiles = [this](const std::string& path) { documents_->AddToRecentFiles(path); };
    documents_ = std::make_unique<DocumentManager>(context_);
    documents_->LoadRecentFiles();
    // fileNewArmed at 0 makes the first OnFileNew only arm, without making a document.
    fileNewArmed = 0;
    startupProject = 1;
    SetGuidStoreMode(GuidNoStore);
    // The default spawns without waiting for the child; tests assign their own function.
    startProgram = [](const std::vector<std::string>& argv) {
        SpawnProcess(argv, SpawnMode::NoWait);
    };
}

// Documents go first, while the template cache and the installed seams still exist, since those
// members are destroyed after this body in reverse declaration order.
Environment::~Environment() {
    documents_.reset();
    StoreRunState();
    if (theEnvironment == this)
        theEnvironment = nullptr;
}

void Environment::StoreRunState() {
    StoreGuidGenerator();
}

Environment* Environment::Current() {
    return theEnvironment;
}

NotationTemplate* Environment::AcquireTemplate(const std::string& path) {
    return templates_.AcquireTemplate(path);
}

void Environment::ReleaseTemplate(NotationTemplate* notation) {
    templates_.ReleaseTemplate(notation);
}

std::optional<std::string> Environment::AskTemplatePath(const std::string& initial) {
    if (context_.dialogs == nullptr)
        return std::nullopt;
    FileDialogRequest request;
    request.defaultExtension = "not";
    request.initialName = initial;
    request.filter = "Template Files (*.not) | *.not ||";
    return context_.dialogs->AskSaveFile(request);
}

void Environment::SetDocumentTemplate(ModelDocument* document, NotationTemplate* notation) {
    auto* project = dynamic_cast<CCASEDoc*>(document);
    if (project == nullptr || notation == nullptr)
        return;
    // The caller releases the template held so far: the document's own
    // release of it is balanced here.
    if (NotationTemplate* held = project->Template())
        held->AddRef();
    project->SetTemplate(notation);
    project->BindTemplate();
    project->SetTitle(project->GetTitle());
    project->Events().NoteProjectTreeChanged();
}

void Environment::SaveModifiedTemplates() {
    // Saving may add a template (a copy under the new name): walk by index.
    for (size_t i = 0; i < templates_.Templates().size(); ++i) {
        NotationTemplate& notation = *templates_.Templates()[i];
        if (!notation.modified)
            continue;
        const PromptAnswer answer =
            MessageBox("Save changes to template " + FileNameOfPath(notation.path) + "?",
                       PromptIcon::Exclamation, PromptButtons::YesNoCancel);
        // Only Yes acts. No and Cancel both fall through to the next template, so Cancel does not
        // end the loop.
        if (answer == PromptAnswer::Yes)
            notation.SaveTemplateAs(ActiveDocument());
    }
}

void Environment::ShowHelpTopic(const std::string& topic) {
    // The anchor ("Chapter8.html#Tools:Options") is no part of the file's
    // name: the file is looked for without it, and a page with an anchor is
    // opened by its address, which keeps the anchor.
    const size_t mark = topic.find('#');
    // For "Chapter8.html#Tools:Options", mark is 13 and file is the help folder joined with
    // "Chapter8.html". Without '#', substr(0, npos) keeps the whole topic.
    const std::string file = JoinPath(profile.HelpFolder, topic.substr(0, mark));
    if (!FileExists(file)) {
        MessageBox(Format("Can't access file '%s'.", file.c_str()), PromptIcon::Exclamation,
                   PromptButtons::Ok);
        return;
    }
    if (mark == std::string::npos) {
        OpenHtmlPage(file);
        return;
    }
    // The file URL with "#Tools:Options" appended names the page and its anchor; the plain path
    // with the anchor would name a file that does not exist.
    OpenHtmlPage(QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString() +
                 topic.substr(mark));
}

void Environment::OpenHtmlPage(const std::string& path) {
    OpenFile(path, true);
}

bool Environment::CopyToolBarIcon(int index, ToolBitmap& strip, int slot) {
    // An unset function answers false without being called.
    return copyToolBarIcon && copyToolBarIcon(index, strip, slot);
}

void Environment::StopIconEditing(ModelDocument* document) {
    if (stopIconEditing)
        stopIconEditing(document);
}

void Environment::IconStripChanged(NotationTemplate& notation, ModelDocument* document) {
    if (iconStripChanged)
        iconStripChanged(notation, document);
}

void Environment::OpenFile(const std::string& path, bool isHelp) {
    // Help pages are looked up as "htm" whatever their path ends with, so a help page never
    // reaches the project branch.
    const std::string extension = isHelp ? "htm" : ExtensionOfPath(path);
    if (extension == "pro") {
        OpenDocumentFile(path);
        return;
    }
    // A viewer that the settings name for the extension comes first: here the
    // desktop's opener serves every type, so it would otherwise never be asked.
    if (StartViewer(path, extension))
        return;
    const ShellOpenCommand command = FindShellOpenCommand(extension);
    if (command.program.empty()) {
        if (openWithViewer) {
            openWithViewer(path);
            return;
        }
        startProgram({DesktopOpener(), path});
        return;
    }
    // Example: program "v" with arguments "-a  -b" gives {"v", "-a", "-b", path}. The empty piece
    // between the two blanks is skipped by end > start.
    std::vector<std::string> argv{command.program};
    // The registered command's own arguments, split at blanks.
    size_t start = 0;
    const std::string& arguments = command.arguments;
    while (start < arguments.size()) {
        const size_t blank = arguments.find(' ', start);
        const size_t end = blank == std::string::npos ? arguments.size() : blank;
        if (end > start)
            argv.push_back(arguments.substr(start, end - start));
        start = end + 1;
    }
    argv.push_back(path);
    startProgram(argv);
}

bool Environment::StartViewer(const std::string& path, const std::string& extension) {
    std::string key = extension;
    const ViewerEntry* viewer = profile.FindViewer(key);
    // Returns false when the settings have no entry for the extension, its program is empty, or
    // that program file does not exist, which lets OpenFile try the next way.
    if (viewer == nullptr || viewer->application.empty() || !FileExists(viewer->application))
        return false;
    startProgram({viewer->application, path});
    return true;
}

CCASEDoc* Environment::OpenDocumentFile(const std::string& path) {
    CCASEDoc* document = documents_->OpenDocument(path);
    // Cleared even when opening fails.
    startupProject = 0;
    if (document != nullptr)
        active_ = document;
    return document;
}

CCASEDoc* Environment::OnFileNew() {
    CCASEDoc* document = nullptr;
    // Sequence: the first call finds fileNewArmed at 0, returns null and arms; every later call
    // makes a document.
    if (fileNewArmed != 0) {
        // A template named by the command line, or the start-up project,
        // is made without the template dialog.
        if (!newProjectTemplate.empty() || startupProject != 0) {
            // The armed flag and the template name are set for this one NewDocument call only and
            // reset right after it. newProjectTemplate is consumed, so it serves one new project.
            context_.newProjectArmed = true;
            context_.commandLineTemplate = newProjectTemplate;
            newProjectTemplate.clear();
        }
        document = documents_->NewDocument();
        context_.newProjectArmed = false;
        context_.commandLineTemplate.clear();
        if (document != nullptr)
            active_ = document;
    }
    fileNewArmed = 1;
    return document;
}

CCASEDoc* Environment::ActiveDocument() const {
    // active_ may point at a closed document. It is returned only if its address is still in the
    // manager's list; otherwise the last document is returned, or null when there are none.
    const auto& documents = documents_->Documents();
    for (const auto& document : documents)
        if (document.get() == active_)
            return active_;
    return documents.empty() ? nullptr : documents.back().get();
}

void Environment::ApplyPageSize(int32_t width, int32_t height, bool /*redraw*/) {
    // Equal sizes return here, so documents are not marked modified. Otherwise every open document
    // gets the size and the modified flag, even one whose own size already matched.
    if (profile.PageSetup.PaperWidth == width && profile.PageSetup.PaperHeight == height)
        return;
    profile.PageSetup.PaperWidth = width;
    profile.PageSetup.PaperHeight = height;
    for (const auto& document : documents_->Documents()) {
        document->SetPageSize(width, height);
        document->SetModifiedFlag(true);
    }
}

} // namespace qm
