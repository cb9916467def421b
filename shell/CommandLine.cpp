/*
 * Turns the program's arguments into the fields of BatchCommandLineInfo, checks the files they
 * name, and reads a list of files to add into kernel cells. ParseCommandLine sorts each argument
 * into an option or a file name with IsOptionItem, passes it to ParseParam, and then calls Finish,
 * which picks the shell command or checks the batch project. Every problem goes through
 * CommandLineError, which shows a box and throws CommandLineExit(1), so a caller gets either fully
 * parsed settings or that exception. The usage text, the version text and the search for --help
 * and --version sit beside the parser.
 */
#include "shell/CommandLine.h"

#include "document/Profile.h"
#include "drawables/NotationTemplate.h"
#include "kernel/Cell.h"
#include "platform/Files.h"
#include "platform/PathHelpers.h"
#include "platform/Prompt.h"
#include "platform/TextHelpers.h"
#include "scripting/ScriptRunners.h"
#include "shell/Version.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace qm {

namespace {

// The array size is deduced, so fixed tables such as kScopeNames are passed as they are; true when
// value equals any entry without regard to case.
template <size_t N> bool IsOneOf(const std::string& value, const char* const (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* name) { return EqualNoCase(value, name); });
}

} // namespace

// Never returns: the box reads "Command Line Error: <message><separator><detail>.\nQuillmark will
// exit!" and the exception then carries exit code 1.
void CommandLineError(const std::string& message, const std::string& separator,
                      const std::string& detail) {
    MessageBox("Command Line Error: " + message + separator + detail + ".\nQuillmark will exit!",
               PromptIcon::Exclamation);
    throw CommandLineExit(1);
}

// A value that starts with a path separator is kept as it is; any other value is joined to the
// notation folder, so "UML.not" becomes the folder's "UML.not".
std::string CommandLineTemplatePath(const std::string& notationFolder, const std::string& value) {
    if (!value.empty() && IsPathSeparator(value.front()))
        return value;
    return JoinPath(notationFolder, value);
}

// Existence is checked before the extension, so a missing file is reported as missing, not as the
// wrong kind; the message table is indexed by the kind's numeric value and must follow the enum's
// order.
void CheckCommandLineFile(const std::string& path, CommandLineFileKind kind) {
    if (!FileExists(path)) {
        static const char* const missing[] = {"Project does not exit", "Template does not exit",
                                              "Script does not exit", "File does not exit"};
        CommandLineError(missing[static_cast<int>(kind)], ": ", path);
    }
    const std::string extension = ExtensionOfPath(path);
    switch (kind) {
    case CommandLineFileKind::Project:
        if (extension != "pro")
            CommandLineError("file is not a Quillmark project", ": ", path);
        break;
    case CommandLineFileKind::Template:
        if (extension != "not")
            CommandLineError("file is not a Quillmark notation template", ": ", path);
        break;
    case CommandLineFileKind::Script:
        if (extension != "vxs")
            CommandLineError("file is not a KestScript", ": ", path);
        break;
    case CommandLineFileKind::PlainFile:
        break;
    }
}

BatchCommandLineInfo::BatchCommandLineInfo(const Profile& settings) : settings_(settings) {}

// A non-flag argument replaces fileName, so the last one wins. A flag is split at the first '='
// found from index 1, so "script=CodeGen/A.vxs" gives the name "script" and the value
// "CodeGen/A.vxs", while "=x" stays a whole name with no value.
void BatchCommandLineInfo::ParseParam(std::string_view text, bool isFlag, bool /*isLast*/) {
    if (!isFlag) {
        fileName = std::string(text);
        return;
    }
    const std::string whole(text);
    std::string name = whole;
    std::string value;
    const size_t equals = whole.find('=', 1);
    if (equals != std::string::npos) {
        name = whole.substr(0, equals);
        value = whole.substr(equals + 1);
    }
    const auto is = [&](const char* option) { return EqualNoCase(name, option); };
    // Throws when the option has no value, with the whole option text as the detail.
    const auto required = [&](const char* message) {
        if (value.empty())
            CommandLineError(message, ": ", whole);
    };

    // No value takes the settings' default notation; the internal template name skips the file
    // check; any other value must exist as a template, but it is stored as given, not as the
    // joined path.
    if (is("new")) {
        if (value.empty()) {
            newTemplate = settings_.DefaultNotation;
        } else if (EqualNoCase(value, kInternalTemplateName)) {
            newTemplate = value;
        } else {
            CheckCommandLineFile(CommandLineTemplatePath(settings_.NotationFolder, value),
                                 CommandLineFileKind::Template);
            newTemplate = value;
        }
    } else if (is("save")) {
        save = true;
        if (!value.empty())
            saveAs = value;
    } else if (is("exit")) {
        exitWhenDone = true;
    } else if (is("batch")) {
        batch = true;
    } else if (is("script")) {
        // The script is looked up under the settings' script folder, not the current folder.
        required("Script name expected");
        script = value;
        CheckCommandLineFile(ScriptFilePath(settings_.ScriptFolder, value),
                             CommandLineFileKind::Script);
    } else if (is("scope")) {
        required("No scope specified");
        // The value is stored before it is checked, but an invalid scope throws, so the stored
        // value is never used.
        scope = value;
        if (!IsOneOf(value, kScopeNames))
            CommandLineError("Invalid Scope", ": ", value);
    } else if (is("folder")) {
        required("No folder specified");
        folder = value;
    } else if (is("file")) {
        required("No file specified");
        file = value;
    } else if (is("add")) {
        required("No add file specified");
        addFile = value;
        // A plain file is only checked for existence.
        CheckCommandLineFile(value, CommandLineFileKind::PlainFile);
    } else if (is("revLang")) {
        required("No language specified");
        revLanguage = value;
        if (!IsOneOf(value, kReverseLanguages))
            CommandLineError("Invalid Language", ": ", value);
    } else if (is("revModel")) {
        required("No model specified");
        revModel = value;
    } else if (is("p")) {
        print = true;
    } else {
        // Unknown options become script options, for example "Verbose=TRUE" gives {"Verbose",
        // "TRUE"}; an option without '=' gets an empty value.
        scriptOptions.push_back({name, value});
    }
}

// Items shorter than two characters are never options. A leading '-' always makes an option, so
// "--help" reaches ParseParam as the name "-help". A leading '/' makes an option only when the
// name up to any '=' has no other '/' and no file of that whole name exists, so "/home/a.pro" is a
// path and "/save" is an option unless a file "/save" exists.
bool IsOptionItem(std::string_view item) {
    if (item.size() < 2)
        return false;
    if (item[0] == '-')
        return true;
    if (item[0] != '/')
        return false;
    const std::string_view name = item.substr(0, item.find('=', 2));
    if (name.find('/', 1) != std::string_view::npos)
        return false;
    return !FileExists(std::string(item));
}

void BatchCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& item = arguments[i];
        const bool isLast = i + 1 == arguments.size();
        // The leading '-' or '/' is dropped before parsing.
        if (IsOptionItem(item))
            ParseParam(std::string_view(item).substr(1), true, isLast);
        else
            ParseParam(item, false, isLast);
    }
    // Runs once, after every argument, so the decisions it makes see all options whatever their
    // order.
    Finish();
}

// Without -batch, a file name means FileOpen and none means FileNew, and -p overrides both with
// FilePrint. With -batch, a template and no file name make a new project, so nothing is checked;
// otherwise the file name must be an existing ".pro" project.
void BatchCommandLineInfo::Finish() {
    if (!batch) {
        if (!fileName.empty()) {
            shellFileName = fileName;
            shellCommand = ShellCommand::FileOpen;
        } else {
            shellCommand = ShellCommand::FileNew;
        }
        if (print)
            shellCommand = ShellCommand::FilePrint;
        return;
    }
    if (fileName.empty() && !newTemplate.empty())
        return;
    CheckCommandLineFile(fileName, CommandLineFileKind::Project);
}

std::string CommandLineUsage() {
    return "Usage: quillmark [file] [options]\n"
           "Opens a project (*.pro), makes a new project with a notation template (*.not),\n"
           "or, with -batch, runs a script or reverse engineering on a project without\n"
           "windows. Options start with '-' or '/'; their names are compared without\n"
           "regard to case.\n"
           "\n"
           "  -new[=template]    a new project, with the default or the named template\n"
           "  -save[=file]       save the project when done (to file when given)\n"
           "  -exit              end when done\n"
           "  -batch             run without windows, then end with -exit\n"
           "  -p                 print the project (to a PDF file beside it)\n"
           "  -script=kind/file  the script to run, from the script folder\n"
           "                     (CodeGen, DocGen, Other, Import, Export, Task, RevEng)\n"
           "  -scope=scope       \"Select Objects\", \"Current Model\" or \"All Models\"\n"
           "  -folder=folder     the target folder of a generation script\n"
           "  -file=file         the extra folder or file of a generation script\n"
           "  -add=file          the list of source files to reverse-engineer\n"
           "  -revLang=language  reverse-engineer the added files without a script:\n"
           "                     C++, C#, Java, Orvistal, IDL, PHP or \"Forte TOOL\"\n"
           "  -revModel=model    the model that reverse engineering builds into\n"
           "  -name=value        sets the script option name (TRUE and FALSE switch it)\n"
           "  --help             shows this text\n"
           "  --version          shows the version\n"
           "\n"
           "Example:\n"
           "  quillmark shop.pro -batch -exit -script=CodeGen/CppHeaders.vxs \\\n"
           "      \"-scope=All Models\" -folder=out\n";
}

std::string VersionText() {
    return std::string("Quillmark ") + kProgramVersion + " (Build " + kBuildNumber +
           ")\nKestScript " + kKernelVersion + " (Build " + kKernelBuild + ")\n";
}

// Matching is exact and case-sensitive; whichever of the two comes first decides.
InformationRequest FindInformationRequest(const std::vector<std::string>& arguments) {
    for (const std::string& item : arguments) {
        if (item == "--help")
            return InformationRequest::Help;
        if (item == "--version")
            return InformationRequest::Version;
    }
    return InformationRequest::None;
}

kest::Cell* ReadAddFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        CommandLineError("can't open file", ": ", path);
    kest::Cell* items = kest::nil;
    std::string line;
    // Whole lines are read, however long, so that a long path is never
    // split into two file names.
    while (std::getline(in, line)) {
        // The kernel's strings end at a NUL byte: so does a line, so that no
        // file name is empty or ends in blanks.
        const size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                                 line.back() == '\n'))
            line.pop_back();
        if (line.empty())
            continue;
        // A line ";$name=value" is a script option: the name is taken from index 1 with all
        // whitespace removed, so it keeps the '$', and ";$ Out Dir=x" gives "$OutDir" and "x"; the
        // value keeps any leading blanks.
        if (line.size() >= 2 && line[0] == ';' && line[1] == '$') {
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
                CommandLineError("missing = in file option", ": ", line);
            std::string name;
            for (size_t i = 1; i < equals; ++i)
                if (!std::isspace(static_cast<unsigned char>(line[i])))
                    name += line[i];
            if (name.empty())
                CommandLineError("empty option name in", ": ", line);
            const std::string value = line.substr(equals + 1);
            kest::Cell* pair =
                kest::mkcons(kest::mkstr(name.c_str(), name.size()),
                             kest::mkcons(kest::mkstr(value.c_str(), value.size()), kest::nil));
            // Items are consed onto the front, so the list is built in reverse; nreverse at the
            // end restores the file's order.
            items = kest::mkcons(pair, items);
        } else if (line[0] == ';') {
            continue;
        } else {
            items = kest::mkcons(kest::mkstr(line.c_str(), line.size()), items);
        }
    }
    return kest::nreverse(items);
}

} // namespace qm
