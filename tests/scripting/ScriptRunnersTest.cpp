// The script runners over a real project: the entry function's call, the
// target folder question, the clean-up after every run, the offer of the
// generated document, the debug flag and the stepped links of a
// reverse-engineering run.
#include "scripting/ScriptRunners.h"
#include "ScriptingFixture.h"
#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "document/Profile.h"
#include "document/TemplateCache.h"
#include "drawables/Model.h"
#include "model/Master.h"
#include "platform/Files.h"
#include "platform/PathHelpers.h"
#include "scripting/RunContext.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <sys/resource.h>

namespace qm::test {
namespace {

// The log window as a run sees it: its text, whether it is shown, and how
// often it was cleared.
class LogWindow : public LogSink {
  public:
    // Append only adds to the text. Only Clear empties it and counts the clear, so a test that
    // never clears the window sees the text of the last run, which the run itself started from an
    // empty log.
    void Append(std::string_view text) override { text_ += text; }
    void Show(bool visible) override { shown = visible; }
    void Clear() override {
        text_.clear();
        ++clears;
    }
    const std::string& Text() const { return text_; }
    bool shown = false;
    int clears = 0;

  private:
    std::string text_;
};

// Counts only the request to open the generated document; the tree calls of a run are accepted and
// dropped.
class RecordingExplorer : public ScriptExplorer {
  public:
    void DeleteFolderChildren(int) override {}
    void AddFileItem(int, const std::string&) override {}
    void ExpandFolder(int, bool) override {}
    void OpenFirstGeneratedDocument() override { ++opened; }
    int opened = 0;
};

// Holds the document by reference, so the document must outlive the dialog. The options list is
// copied in and handed out unchanged to every runner that asks.
class TaskDialog : public ScriptDialog {
  public:
    TaskDialog(CCASEDoc& document, ScriptOptionList options)
        : document_(document), options_(std::move(options)) {}
    CCASEDoc& Document() const override { return document_; }
    const ScriptOptionList& Options() const override { return options_; }

  private:
    CCASEDoc& document_;
    ScriptOptionList options_;
};

// KestMain and KestReverse that log their arguments between bars.
constexpr const char* kEchoScript =
    "(def KestMain (lam (scope name target extra e n)\n"
    "  (VxWriteLog scope \"|\" name \"|\" target \"|\" extra \"|\" e \"|\" n)\n"
    "  t))\n"
    "(def KestReverse (lam (name files) (VxWriteLog name \"|\" files) t))\n";

class ScriptRunnersTest : public ScriptingTest {
  protected:
    // Points XDG_RUNTIME_DIR at the scratch folder for the fixture's life. The profile and
    // template cache are wired into the context before the project is built from it.
    ScriptRunnersTest() : runtime("XDG_RUNTIME_DIR", scratch.Path().c_str()) {
        settings.Language = "C++";
        context.profile = &settings;
        context.templates = &templates;
        project = std::make_unique<CCASEDoc>(context, true);
        target = scratch / "out";
        MakeDirectories(target);
    }

    // Writes over any earlier file of the same name. EXPECT rather than ASSERT lets the caller go
    // on and report what the run then does.
    std::string Script(const std::string& name, const std::string& text) {
        const std::string path = scratch / name;
        EXPECT_TRUE(WriteFileReplacing(path, text));
        return path;
    }
    // An empty folder stands for the fixture's target. "extra" is handed on as the entry
    // function's fourth argument, where the echo script logs it.
    void Generate(int task, const std::string& script, bool batch = false,
                  const ScriptOptionList& options = {}, const std::string& folder = "") {
        WriteGeneratedOutput(task, script, folder.empty() ? target : folder, "extra", options,
                             *project, &explorer, batch);
    }

    ScopedEnvironment runtime;
    Profile settings;
    TemplateCache templates;
    DocumentContext context;
    // Declared after the profile, template cache and context it is built from, so it is destroyed
    // before them.
    std::unique_ptr<CCASEDoc> project;
    std::string target;
    LogWindow window;
    // Declared after the window it installs, so the sink is uninstalled before the window is
    // destroyed.
    ScopedLogSink scopedWindow{&window};
    RecordingExplorer explorer;
};

// A task folder found in any letter case: the exact spelling when there is
// one, else the first spelling by name, whatever order the folder lists its
// entries in.
TEST_F(ScriptRunnersTest, ATaskFolderSpeltSeveralWaysIsFoundTheSameWayEveryTime) {
    const std::string scripts = scratch / "Scripts";
    // Bits 1 to 15 give the fifteen spellings with at least one capital: bit i raises letter i, so
    // bits 5 (0101) give "TaSk". The all-lowercase spelling is left out until the exact-spelling
    // check below.
    for (int bits = 1; bits < 16; ++bits) {
        std::string name = "task";
        for (int i = 0; i < 4; ++i)
            if ((bits & (1 << i)) != 0)
                name[size_t(i)] = static_cast<char>(name[size_t(i)] - 'a' + 'A');
        ASSERT_TRUE(MakeDirectories(JoinPath(scripts, name)));
    }
    // With no exact spelling, the first name in byte order wins. Capitals sort before small
    // letters ('T' 0x54 < 't' 0x74), so "TASK" comes first of the fifteen.
    EXPECT_EQ(FindSubfolderNoCase(scripts, "task"), JoinPath(scripts, "TASK"));
    EXPECT_EQ(FindSubfolderNoCase(scripts, "Other"), "");
    // Once the exact spelling exists it is preferred over "TASK", which still sorts first.
    ASSERT_TRUE(MakeDirectories(JoinPath(scripts, "task")));
    EXPECT_EQ(FindSubfolderNoCase(scripts, "task"), JoinPath(scripts, "task"));
}

TEST_F(ScriptRunnersTest, KestMainTakesTheScopeTheProjectNameAndTheFolders) {
    const std::string script = Script("echo.vxs", kEchoScript);
    const struct {
        const char* path;
        uint32_t scopeBits;
        const char* expected; // before "|<target>|extra||nil"
    } cases[] = {
        {"/p/x.pro", 4, "allModels|x"},  {"/p/a.b.pro", 4, "allModels|a"},
        {"", 4, "allModels|Untitled"},   {"/p/.hidden.pro", 2, "currModel|.hidden"},
        {"/p/x.pro", 3, "selObjects|x"}, {"/p/x.pro", 0, "allModels|x"},
    };
    for (const auto& c : cases) {
        project->SetPathName(c.path);
        // Clears the low three scope bits with ~7u and sets the case's bits, leaving the other
        // profile flags as they were. Scope 0 still gives allModels, as the last case shows.
        project->Profile().flags = (project->Profile().flags & ~7u) | c.scopeBits;
        Generate(TaskCodeGen, script);
        // The echo script logs its six arguments between bars: scope word, project name, target,
        // "extra", an empty fifth and nil. The window is not cleared between cases, so an exact
        // match also shows that each run cleared the log first.
        EXPECT_EQ(window.Text(), std::string(c.expected) + "|" + target + "|extra||nil")
            << c.path << " " << c.scopeBits;
    }
}

TEST_F(ScriptRunnersTest, EveryRunLeavesTheKernelAsItFoundIt) {
    const std::string written = scratch / "left-open.txt";
    // The script leaves three things behind for the run to undo: a definition, a global set to t,
    // and a file left open with "kept" written to it. It then fails on a call to car with two
    // arguments.
    const std::string script = Script("leaky.vxs", "(def helper (lam () 1))\n"
                                                   "(def KestMain (lam (s n tg e x y)\n"
                                                   "  (setq literal t)\n"
                                                   "  (setq stray (open \"" +
                                                       written +
                                                       "\" \"w\"))\n"
                                                       "  (princ \"kept\" stray)\n"
                                                       "  (car 'a 'b)))\n");
    // Taken before the run so the count can show that every reference the run made was given back.
    const size_t livesBefore = References().LiveCount();
    Generate(TaskCodeGen, script);
    // The script error reached the log and the run went on to its end.
    EXPECT_NE(window.Text().find("car: incorrect number of arguments"), std::string::npos)
        << window.Text();
    // Definitions and globals made by the script are gone once the run ends.
    EXPECT_EQ(kest::findsym("helper"), nullptr);
    EXPECT_EQ(kest::findsym("stray"), nullptr);
    window.Clear();
    // KestMain went with the run, so calling it again is an undefined function.
    EXPECT_FALSE(Run("(KestMain 1 2 3 4 5 6)").ok);
    EXPECT_NE(window.Text().find("undefined function"), std::string::npos) << window.Text();
    // intern makes the symbol again if the run removed it. Either way its value must be nil, not
    // the t the script set.
    EXPECT_EQ(kest::intern("literal")->value(), kest::nil);
    // rfind at position 0 tests that the file starts with "kept": the file left open was written
    // out when the run ended.
    EXPECT_EQ(ReadWholeFile(written, 100).value_or("").rfind("kept", 0), 0u);
    EXPECT_EQ(References().LiveCount(), livesBefore);
    EXPECT_EQ(RunContext().log, nullptr);

    // A missing entry function and a missing script file end as cleanly.
    RunTaskScript(Script("empty.vxs", "(def helper (lam () 2))\n"), *project);
    EXPECT_NE(window.Text().find("undefined function"), std::string::npos) << window.Text();
    EXPECT_EQ(kest::findsym("helper"), nullptr);
    RunTaskScript(scratch / "no-such-script.vxs", *project);
    EXPECT_EQ(kest::findsym("helper"), nullptr);
    EXPECT_EQ(kest::intern("literal")->value(), kest::nil);

    // Model code failing with an exception ends the run the same way.
    Generate(TaskCodeGen, Script("fails.vxs", "(def helper (lam () 3))\n"
                                              "(def KestMain (lam (s n tg e x y) "
                                              "(TestModelFailure)))\n"));
    EXPECT_EQ(kest::findsym("helper"), nullptr);
    // The kernel still evaluates after a run ended by an exception from model code.
    EXPECT_EQ(Value("(+ 1 2)"), "3");
}

TEST_F(ScriptRunnersTest, AMissingTargetFolderIsAskedForOrInBatchModeCreated) {
    const std::string script = Script("echo.vxs", kEchoScript);
    // A plain file; a folder path under it cannot be made because one of its parts is not a
    // directory.
    const std::string blocker = scratch / "a-file";
    ASSERT_TRUE(WriteFileReplacing(blocker, "x"));
    const std::string question = "Target Folder does not exist.\nDo you want it to be created?";
    const struct {
        const char* name;
        bool batch;
        PromptAnswer answer;
        bool underAFile; // the folder cannot be made
        std::vector<std::string> asked;
        bool created;
        bool ran;
        bool loggedFailure;
    } cases[] = {
        {"yes", false, PromptAnswer::Yes, false, {question}, true, true, false},
        {"no", false, PromptAnswer::No, false, {question}, false, false, false},
        {"yes-fails",
         false,
         PromptAnswer::Yes,
         true,
         {question, "Failed to create folder.\nFOLDER: Not a directory"},
         false,
         false,
         false},
        {"batch", true, PromptAnswer::No, false, {}, true, true, false},
        {"batch-fails", true, PromptAnswer::No, true, {}, false, false, true},
    };
    for (const auto& c : cases) {
        // The failing cases put the folder under the file, the others directly in scratch.
        const std::string folder = c.underAFile ? blocker + "/" + c.name : scratch / c.name;
        prompts.asked.clear();
        // The headless prompt service answers the next question with this queued answer and
        // records the question's text.
        prompts.scripted = {c.answer};
        window.Clear();
        log.Clear();
        Generate(TaskCodeGen, script, c.batch, {}, folder);
        // The failure names the folder and the reason.
        std::vector<std::string> asked = c.asked;
        // The failure text holds the folder's path, known only per case, so "FOLDER" (six letters)
        // is replaced with it.
        for (std::string& text : asked)
            if (const size_t at = text.find("FOLDER"); at != std::string::npos)
                text.replace(at, 6, folder);
        EXPECT_EQ(prompts.asked, asked) << c.name;
        EXPECT_EQ(IsDirectory(folder), c.created) << c.name;
        // Whether the entry function ran is read from the scope word the echo script logs.
        EXPECT_EQ(window.Text().find("allModels") != std::string::npos ||
                      window.Text().find("currModel") != std::string::npos,
                  c.ran)
            << c.name;
        // A batch run has no one to ask, so its failure goes to the log with \r\n line ends, where
        // the prompt used \n.
        EXPECT_EQ(window.Text().find("Failed to create folder.\r\n" + folder + ": ") !=
                      std::string::npos,
                  c.loggedFailure)
            << c.name << ": " << window.Text();
    }
}

TEST_F(ScriptRunnersTest, OnlyASuccessfulDocumentationRunOffersTheDocument) {
    const std::string good = Script("good.vxs", "(def KestMain (lam (s n tg e x y) 'done))\n");
    const std::string bad = Script("bad.vxs", "(def KestMain (lam (s n tg e x y) (car 'a 'b)))\n");
    const std::string nilResult = Script("nil.vxs", "(def KestMain (lam (s n tg e x y) nil))\n");
    const std::string offer = "Open Generated Document?";
    const struct {
        const char* name;
        int task;
        std::string script;
        bool batch;
        PromptAnswer answer;
        bool asked;
        int opened;
    } cases[] = {
        {"doc yes", TaskDocGen, good, false, PromptAnswer::Yes, true, 1},
        {"doc no", TaskDocGen, good, false, PromptAnswer::No, true, 0},
        // The entry function's nil value is a result: the run went well.
        {"doc nil result", TaskDocGen, nilResult, false, PromptAnswer::Yes, true, 1},
        {"doc failed", TaskDocGen, bad, false, PromptAnswer::Yes, false, 0},
        {"doc batch", TaskDocGen, good, true, PromptAnswer::Yes, false, 0},
        {"code", TaskCodeGen, good, false, PromptAnswer::Yes, false, 0},
        {"other", TaskOther, good, false, PromptAnswer::Yes, false, 0},
    };
    // Only a documentation task, not in batch mode, whose entry function ran to its end offers the
    // document; a Yes answer opens it once.
    for (const auto& c : cases) {
        prompts.asked.clear();
        prompts.scripted = {c.answer};
        // Reset per case so that each count covers one run.
        explorer.opened = 0;
        Generate(c.task, c.script, c.batch);
        const std::vector<std::string> expected =
            c.asked ? std::vector<std::string>{offer} : std::vector<std::string>{};
        EXPECT_EQ(prompts.asked, expected) << c.name;
        EXPECT_EQ(explorer.opened, c.opened) << c.name;
    }
}

TEST_F(ScriptRunnersTest, TheDebugFlagComesFromTheScriptsAllowDebuggingOption) {
    const std::string script = Script("debug.vxs", "(def KestMain (lam (s n tg e x y)\n"
                                                   "  (VxWriteLog \"before\") (VxClearLog)\n"
                                                   "  (VxWriteLog \" after\")))\n");
    const struct {
        const char* name;
        ScriptOptionList options;
        uint32_t settingsOptions;
        bool shown;
        const char* text;
    } cases[] = {
        {"debugging",
         {ScriptOption("AllowDebugging", true)},
         0,
         true,
         "Loaded: KestMain\r\nbefore after"},
        {"left off", {ScriptOption("AllowDebugging", false)}, 0, false, " after"},
        {"no option", {}, 0, false, " after"},
        {"log setting", {}, 0x10, true, " after"},
    };
    for (const auto& c : cases) {
        // The profile's options are set per case. "log setting" shows the window without
        // debugging: the text after the clear is the same as with debugging off.
        settings.Options = c.settingsOptions;
        window.shown = false;
        // With debugging the log keeps everything, a load line included, and the VxClearLog call
        // leaves "before" in place. Without it the clear leaves only " after".
        Generate(TaskCodeGen, script, false, c.options);
        EXPECT_EQ(window.shown, c.shown) << c.name;
        EXPECT_EQ(window.Text(), c.text) << c.name;
        // The debug flag belongs to a run and is off again once the run has ended.
        EXPECT_FALSE(RunContext().debug) << c.name;
    }
}

TEST_F(ScriptRunnersTest, TheTaskAndReverseDialogsHandTheirDocumentAndOptions) {
    const std::string script = Script("echo.vxs", "(def KestMain (lam (s n tg e x y)\n"
                                                  "  (VxWriteLog tg \"|\" e \"|\" $Lang)))\n"
                                                  "(def KestReverse (lam (n files)\n"
                                                  "  (VxWriteLog n \"|\" files \"|\" $Lang)))\n");
    // A choice option; choice 1 picks the second of the bar-separated values, which the script
    // reads as "Java".
    ScriptOption language("Lang", "C++|Java");
    language.kind = OptionChoice;
    language.checked = 1;
    language.choice = 1;
    TaskDialog dialog(*project, {language});
    project->SetPathName("/p/shop.pro");
    const std::string docs = scratch / "docs";
    MakeDirectories(docs);
    *GenerationSettings(*project, TaskDocGen).targetFolder = docs;
    *GenerationSettings(*project, TaskDocGen).targetFile = "index.html";
    *GenerationSettings(*project, TaskCodeGen).targetFolder = target;
    // Declines the offer of the document, so nothing is opened.
    prompts.scripted = {PromptAnswer::No};
    RunGenerationTask(TaskDocGen, script, dialog, &explorer);
    // (The headless prompt service logs the offer of the document after it.)
    EXPECT_EQ(window.Text().rfind(docs + "|index.html|Java", 0), 0u) << window.Text();
    RunGenerationTask(TaskCodeGen, script, dialog, &explorer);
    // The code task has no target file set, so its extra argument is empty.
    EXPECT_EQ(window.Text(), target + "||Java");

    kest::Cell* files = kest::mklist(kest::mkstr("a.h"), kest::mkstr("b.h"), nullptr);
    // The reverse entry gets the project's name without folder or extension, and the file list as
    // given.
    RunReverseTask(files, script, dialog, &explorer);
    EXPECT_EQ(window.Text(), "shop|(a.h b.h)|Java");

    // The settings of the five tasks are three sets of five texts.
    EXPECT_EQ(GenerationSettings(*project, TaskExport).scriptName,
              &project->Profile().stringsA[TaskExport]);
    // Task numbers outside 0 to 4 give null pointers rather than slots.
    EXPECT_EQ(GenerationSettings(*project, -1).targetFolder, nullptr);
    EXPECT_EQ(GenerationSettings(*project, 5).targetFolder, nullptr);
}

TEST(ScriptFilePathTest, AbsoluteNamesStandAndBothSeparatorsWork) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"CodeGen/Cpp.vxs", "/opt/q/Scripts/CodeGen/Cpp.vxs"},
        {"CodeGen\\Cpp.vxs", "/opt/q/Scripts/CodeGen/Cpp.vxs"},
        {"/home/u/Mine.vxs", "/home/u/Mine.vxs"},
        {"\\home\\u\\Mine.vxs", "/home/u/Mine.vxs"},
        {"Cpp.vxs", "/opt/q/Scripts/Cpp.vxs"},
    };
    // Relative names are joined to the scripts folder and backslashes become slashes. A name that
    // starts with either separator stands as an absolute path.
    for (const Case& c : cases)
        EXPECT_EQ(ScriptFilePath("/opt/q/Scripts", c.name), c.path) << c.name;
}

TEST_F(ScriptRunnersTest, EachRunnerAnswersWhetherItsEntryRanToItsEnd) {
    // Each entry writes a line and then, in the failing scripts, meets an
    // error at run time: the runner that reported success before must say
    // the run failed, and the error with its stack is in the log.
    const std::string entries = "(def KestMain (lam (s n d x e m) (VxWriteLog \"begun\") BODY))\n"
                                "(def KestTask (lam () (VxWriteLog \"begun\") BODY))\n"
                                "(def KestReverse (lam (n f) (VxWriteLog \"begun\") BODY))\n";
    struct Case {
        const char* body;
        bool completes;
    };
    // A nil result still counts as running to the end. An argument error and an uncaught throw
    // both count as failure.
    const Case cases[] = {{"t", true}, {"nil", true}, {"(car 5)", false}, {"(throw 'x 1)", false}};
    for (const Case& c : cases) {
        std::string text = entries;
        // Replaces every BODY, so each of the three entry functions gets the same body.
        for (size_t at; (at = text.find("BODY")) != std::string::npos;)
            text.replace(at, 4, c.body);
        const std::string script = Script("entries.vxs", text);
        // One script serves all three runners; each calls its own entry function: KestMain,
        // KestTask or KestReverse.
        const bool ran[] = {
            WriteGeneratedOutput(TaskCodeGen, script, target, "", {}, *project, nullptr, true),
            RunTaskScript(script, *project),
            RunReverseScript(kest::nil, script, {}, "", *project, nullptr),
        };
        for (size_t i = 0; i < std::size(ran); ++i)
            EXPECT_EQ(ran[i], c.completes) << c.body << " in runner " << i;
        EXPECT_NE(window.Text().find("begun"), std::string::npos) << c.body;
        if (!c.completes) {
            EXPECT_NE(window.Text().find("KestScript ERROR: "), std::string::npos) << c.body;
            EXPECT_NE(window.Text().find("Stack Dump follows:\r\n[01] "), std::string::npos)
                << window.Text();
        }
    }
}

// A run that fails half-way takes away what it half wrote: the file whose
// write failed (the disk fills; the file-size limit stands in for it) and
// the scratch file it merged from. What it wrote in full (also a file a
// script error left open, written out at the end) and what was there
// before the run stay.
TEST_F(ScriptRunnersTest, AFailedRunRemovesWhatItHalfWrote) {
    const std::string done = JoinPath(target, "done.h");
    const std::string merged = JoinPath(target, "merged.h");
    // The scratch file the merge reads from. Like the half-written file, a failed run must not
    // leave it behind.
    const std::string scratchFile = JoinPath(target, ".quillmark-merge");
    const std::string half = JoinPath(target, "half.h");
    const std::string before = JoinPath(target, "before.h");
    struct Case {
        const char* name;
        const char* failure; // what the script does last, with half.h open as ch
        rlim_t sizeLimit;
    };
    // 4000 writes of 32 characters come to 128000 bytes, well over the 32768-byte limit, so a
    // write fails part-way through half.h.
    const Case cases[] = {
        {"the disk fills",
         "(prog ((i 0)) loop (princ \"0123456789abcdef0123456789abcdef\" ch) (setq i (+ i 1)) "
         "(cond ((< i 4000) (go loop)))) (close ch)",
         32768},
        {"a script error", "(princ \"// half\" ch) (car 5)", RLIM_INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again each case, so the earlier case's run has no effect on this
        // one.
        ASSERT_TRUE(WriteFileReplacing(merged, "// old\n"));
        ASSERT_TRUE(WriteFileReplacing(before, "// kept\n"));
        // In order: done.h is written in full, the scratch file is written and merged into
        // merged.h, before.h is rewritten, and half.h is opened and then fails.
        std::string text =
            "(def KestMain (lam (s n d x e m)\n"
            "  (let ((ch (open \"DONE\" \"w\"))) (princ \"// done\" ch) (close ch))\n"
            "  (let ((ch (open \"SCRATCH\" \"w\"))) (princ \"// new\" ch) (close ch))\n"
            "  (VxMergeFiles \"MERGED\" \"SCRATCH\" \"MERGED\" \"BEGIN\" \"END\")\n"
            "  (let ((ch (open \"BEFORE\" \"w\"))) (princ \"// again\" ch) (close ch))\n"
            "  (let ((ch (open \"HALF\" \"w\"))) FAILURE)\n"
            "  t))\n";
        for (const auto& [word, value] : {std::pair<std::string, std::string>{"DONE", done},
                                          {"SCRATCH", scratchFile},
                                          {"MERGED", merged},
                                          {"BEFORE", before},
                                          {"HALF", half},
                                          {"FAILURE", c.failure}})
            for (size_t at; (at = text.find(word)) != std::string::npos;)
                text.replace(at, word.size(), value);
        const std::string script = Script("half.vxs", text);
        // The file-size limit stands in for a full disk. The soft limit is kept at or below the
        // hard limit because setrlimit refuses a soft limit above it.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limited = old;
        limited.rlim_cur = std::min(c.sizeLimit, old.rlim_max);
        // SIGXFSZ is ignored because its default action ends the process. Ignored, the oversized
        // write fails with an error the run can see.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool ran =
            WriteGeneratedOutput(TaskCodeGen, script, target, "", {}, *project, nullptr, true);
        // Restored before any check, so the test's later file writes and later tests run without
        // the limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(ran) << window.Text();
        const bool diskFull = c.sizeLimit != RLIM_INFINITY;
        // Only the file whose write failed is removed. After a script error, half.h was left open
        // and is written out in full when the run ends, so it stays.
        EXPECT_EQ(FileExists(half), !diskFull) << window.Text();
        EXPECT_FALSE(FileExists(scratchFile));
        EXPECT_EQ(ReadWholeFile(done, 100).value_or(""), "// done\n");
        // The merge finished before the failure, so merged.h keeps the new text.
        EXPECT_EQ(ReadWholeFile(merged, 100).value_or(""), "// new\n");
        EXPECT_EQ(ReadWholeFile(before, 100).value_or(""), "// again\n");
        EXPECT_EQ(window.Text().find("Removed the unfinished file " + half) != std::string::npos,
                  diskFull)
            << window.Text();
        // Removed so that the next case starts with neither file present.
        std::remove(done.c_str());
        std::remove(half.c_str());
    }
}

// A script whose file cannot be written (a full disk: /dev/full refuses
// every write) fails its run, and the log says which file and why, whether
// the script closed the file itself or left it to the end of the run.
TEST_F(ScriptRunnersTest, AFileThatCannotBeWrittenFailsTheRunAndSaysWhichAndWhy) {
    if (!FileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string entries = "(def KestMain (lam (s n d x e m) BODY t))\n"
                                "(def KestTask (lam () BODY t))\n"
                                "(def KestReverse (lam (n f) BODY t))\n";
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"closed by the script",
         "(let ((ch (open \"/dev/full\" \"w\"))) (princ \"header\" ch) (close ch))"},
        {"left open", "(princ \"header\" (open \"/dev/full\" \"w\"))"},
        {"opened for reading and writing", "(princ \"header\" (open \"/dev/full\" \"w+\"))"},
    };
    // Writes to /dev/full fail with ENOSPC, so the expected line ends with that error's system
    // text.
    const std::string expected =
        std::string("can't write file /dev/full: ") + std::strerror(ENOSPC) + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = entries;
        for (size_t at; (at = text.find("BODY")) != std::string::npos;)
            text.replace(at, 4, c.body);
        const std::string script = Script("full.vxs", text);
        const std::function<bool()> runners[] = {
            [&] {
                return WriteGeneratedOutput(TaskCodeGen, script, target, "", {}, *project, nullptr,
                                            true);
            },
            [&] { return RunTaskScript(script, *project); },
            [&] { return RunReverseScript(kest::nil, script, {}, "", *project, nullptr); },
        };
        for (const auto& run : runners) {
            // Cleared per runner, so each run's own failure has to show the window and write the
            // line.
            window.Clear();
            window.shown = false;
            EXPECT_FALSE(run());
            EXPECT_NE(window.Text().find(expected), std::string::npos) << window.Text();
            EXPECT_TRUE(window.shown);
        }
    }
}

TEST_F(ScriptRunnersTest, SteppedLinksAreRestoredAfterAReverseRunAlsoWhenItFails) {
    auto model = std::make_unique<Model>();
    model->name = "Classes";
    // Only this model draws stepped links. The reverse runs below name it, so it becomes the
    // current model.
    model->modelFlags |= MfStepLink;
    Model* classes = model.get();
    project->AddModel(std::move(model));
    auto other = std::make_unique<Model>();
    other->name = "Other";
    Model* second = other.get();
    project->AddModel(std::move(other));
    project->SetCurrentModel(second);

    const std::string good = Script("rev.vxs", "(def KestReverse (lam (n files)\n"
                                               "  (VxWriteLog (TestCurrentModelFlags))))\n");
    const std::string failing = Script("revfail.vxs", "(def KestReverse (lam (n files)\n"
                                                      "  (VxWriteLog (TestCurrentModelFlags))\n"
                                                      "  (TestModelFailure)))\n");
    const std::string scriptError =
        Script("reverr.vxs", "(def KestReverse (lam (n files) (car 'a 'b)))\n");
    // What the script should log: the model's flags with the step-link bit off, as they stand
    // while the run goes on.
    const std::string during = std::to_string(classes->modelFlags & ~MfStepLink);
    for (const std::string& script : {good, failing, scriptError}) {
        project->SetCurrentModel(second);
        // Naming "Classes" makes it the current model, which it stays after the run. Its step-link
        // bit is set again however the run ended.
        RunReverseScript(kest::nil, script, {}, "Classes", *project, nullptr);
        EXPECT_EQ(project->CurrentModel(), classes) << script;
        EXPECT_NE(classes->modelFlags & MfStepLink, 0u) << script;
        // The model code's failure that ended the run is in the log.
        if (script == good) {
            EXPECT_EQ(window.Text(), during) << script;
        }
        if (script == failing) {
            // A failure in model code adds its message after the entry's own line.
            EXPECT_EQ(window.Text(), during + "Script run failed: model failure\r\n") << script;
        }
    }
    // A missing script file is a failure before the script runs.
    RunReverseScript(kest::nil, scratch / "missing.vxs", {}, "Classes", *project, nullptr);
    EXPECT_NE(classes->modelFlags & MfStepLink, 0u);

    // A model drawing straight links is left as it is.
    second->modelFlags &= ~MfStepLink;
    project->SetCurrentModel(second);
    // With no model named, the run works on the current model. The logged flags equal that model's
    // whole flags, so nothing of it was changed.
    RunReverseScript(kest::nil, good, {}, "", *project, nullptr);
    EXPECT_EQ(second->modelFlags & MfStepLink, 0u);
    EXPECT_EQ(window.Text(), std::to_string(second->modelFlags));
}

// Counts the masters events of a document.
struct MastersObserver : DocumentObserver {
    // Keeps the number of events and the list from the latest one.
    void MastersChanged(const std::vector<Master*>& masters) override {
        ++events;
        last = masters;
    }
    int events = 0;
    std::vector<Master*> last;
};

TEST_F(ScriptRunnersTest, ARunThatMadeAMasterIsHeardOnceWhenItEnds) {
    // A project with no masters, so the two masters in the event are the run's own.
    project->LoadText("(Quillmark \"8.0\" project)\n(repository \"\" 0)\n"
                      "(notation \"<Internal>\")\n(genProfile 178 \"C++\" nil \"\" 0 nil nil)\n"
                      "(codeFiles)\n(docFiles)\n(masters)\n");
    MastersObserver observer;
    project->Events().AddObserver(&observer);
    const std::string script =
        Script("make.vxs", "(def KestTask (lam ()\n"
                           "  (VxMakeMaster (VxProject) (name Made) (tool class))\n"
                           "  (VxMakeMaster (VxProject) (name Other) (tool class))))\n");
    EXPECT_TRUE(RunTaskScript(script, *project));
    // Removed while the project still exists, so the project holds no pointer to the local
    // observer once it goes out of scope.
    project->Events().RemoveObserver(&observer);
    EXPECT_EQ(observer.events, 1) << window.Text();
    ASSERT_EQ(observer.last.size(), 2u);
    // Compared as a set because only the names are checked, not their order.
    std::set<std::string> names{observer.last[0]->name, observer.last[1]->name};
    EXPECT_EQ(names, (std::set<std::string>{"Made", "Other"}));
}

// A project with no models, for the runs below.
constexpr const char* kEmptyProject =
    "(Quillmark \"8.0\" project)\n(repository \"\" 0)\n"
    "(notation \"<Internal>\")\n(genProfile 178 \"C++\" nil \"\" 0 nil nil)\n"
    "(codeFiles)\n(docFiles)\n(masters)\n";

TEST_F(ScriptRunnersTest, ARunGivesBackItsCellsAlsoWhenItSavedAProject) {
    // Saving writes the project under a heap mark of its own; the cells the
    // run made before it go with the run all the same, so that a long
    // session of runs does not fill the heap.
    project->LoadText(kEmptyProject);
    const std::string saved = scratch / "saved.pro";
    // Taken after the project is loaded, so every run must give the heap back to this size.
    const size_t before = kest::heapbytes();
    for (int run = 0; run < 3; ++run) {
        const std::string script =
            Script("junk.vxs", "(def KestTask (lam ()\n"
                               "  (setq junk nil)\n"
                               "  (do 200000 (setq junk (cons \"cell\" junk)))\n"
                               "  (VxMakeMaster (VxProject) (name Made" +
                                   std::to_string(run) +
                                   ") (tool class))\n"
                                   "  (VxSaveProject (VxProject) \"" +
                                   saved + "\")))\n");
        EXPECT_TRUE(RunTaskScript(script, *project)) << window.Text();
        // Holds after every one of the three runs: 200000 cells a run must not build up over a
        // session.
        EXPECT_EQ(kest::heapbytes(), before) << "run " << run;
    }
    // The mark taken for the save is not left behind.
    EXPECT_FALSE(kest::markactive());
    // The last run's master reached the saved file.
    EXPECT_NE(ReadWholeFile(saved, 1 << 20).value_or("").find("\"Made2\""), std::string::npos);
}

TEST_F(ScriptRunnersTest, ExhaustedCellMemoryEndsTheRunAndTheNextRunWorks) {
    project->LoadText(kEmptyProject);
    // The cons loop below far exceeds four megabytes of cells, so the greedy run exhausts its
    // memory.
    settings.ScriptMemory = 4; // megabytes
    const std::string greedy =
        Script("greedy.vxs", "(def KestTask (lam ()\n"
                             "  (setq junk nil)\n"
                             "  (do 100000000 (setq junk (cons \"cell\" junk)))\n"
                             "  (VxWriteLog \"never\")))\n");
    const size_t before = kest::heapbytes();
    for (int round = 0; round < 2; ++round) {
        const std::string modest =
            Script("modest.vxs", "(def KestTask (lam ()\n  (VxMakeMaster (VxProject) (name After" +
                                     std::to_string(round) +
                                     ") (tool class))\n  (VxWriteLog \"done\") t))\n");
        // The run fails before its log line, and the window is shown with the exhaustion message.
        EXPECT_FALSE(RunTaskScript(greedy, *project));
        EXPECT_NE(window.Text().find("KestScript cell memory exhausted"), std::string::npos)
            << window.Text();
        EXPECT_EQ(window.Text().find("never"), std::string::npos);
        EXPECT_TRUE(window.shown);
        // The cells of the failed run are all given back and no mark is left active.
        EXPECT_EQ(kest::heapbytes(), before);
        EXPECT_FALSE(kest::markactive());

        // The next run works, and its master is kept.
        EXPECT_TRUE(RunTaskScript(modest, *project)) << window.Text();
        EXPECT_EQ(window.Text(), "done");
    }
    // The greedy runs made no master, so the two come from the modest runs.
    EXPECT_EQ(project->Masters().Masters().size(), 2u); // one per modest run
}

TEST_F(ScriptRunnersTest, ARunsShortLivedCellsAreGivenBackWhileItRuns) {
    // A generator makes lists and texts for each class and drops them: a run
    // that makes many times its cell memory that way ends as with room enough,
    // keeping what it still holds.
    project->LoadText(kEmptyProject);
    settings.ScriptMemory = 4; // megabytes
    // Each call of Line makes a four-element list and a new string, and all but the first are
    // dropped. 300000 of them exceed the four-megabyte limit if none are given back.
    const std::string script =
        Script("lines.vxs", "(def Line (lam (n) (list n (strconc \"line \" n) n n)))\n"
                            "(def KestTask (lam ()\n"
                            "  (setq first (Line 1))\n"
                            "  (setq n 0)\n"
                            "  (do 300000 (Line n) (setq n (+ n 1)))\n"
                            "  (VxWriteLog (cadr first) \" \" n)\n"
                            "  t))\n");
    const size_t before = kest::heapbytes();
    const size_t collections = kest::collections();
    EXPECT_TRUE(RunTaskScript(script, *project)) << window.Text();
    // The first list survived every collection, and the count shows the loop ran to its end.
    EXPECT_EQ(window.Text(), "line 1 300000");
    // At least one collection ran during the run, which is how it kept within its memory.
    EXPECT_GT(kest::collections(), collections);
    EXPECT_EQ(kest::heapbytes(), before);
    EXPECT_FALSE(kest::collecting());
}

// With a collection at every safe point, the property lists and reference
// cells a run asked for and dropped since the last collection are forgotten
// and made anew when asked for again; a list the run still holds stays the
// same list.
TEST_F(ScriptRunnersTest, PropertyListsAskedAgainAcrossCollectionsStayRight) {
    for (const char* name : {"One", "Two", "Three"}) {
        auto master = std::make_unique<Master>();
        master->name = name;
        project->Masters().Add(std::move(master));
    }
    const std::string script = Script(
        "asks.vxs", "(def Name (lam (m) (cadr (assoc 'name (VxProps m)))))\n"
                    "(def KestTask (lam ()\n"
                    "  (setq held (VxProps (car (VxList 'master))))\n"
                    "  (setq names nil)\n"
                    "  (do 40 (setq names (mapcar 'Name (VxList 'master))))\n"
                    "  (VxWriteLog (car names) \" \" (cadr names) \" \" (caddr names) \" \"\n"
                    "    (eq held (VxProps (car (VxList 'master)))))\n"
                    "  t))\n");
    // A collection at every safe point. Set back to 0 before any check, so the following tests run
    // without it.
    kest::setcollectevery(1);
    const size_t collections = kest::collections();
    const bool ran = RunTaskScript(script, *project);
    kest::setcollectevery(0);
    EXPECT_TRUE(ran) << window.Text();
    // The masters are listed last added first, and held is still eq to the list asked for again: a
    // list the run holds is not made anew.
    EXPECT_EQ(window.Text(), "Three Two One t");
    // More than one collection per round of the 40-round loop.
    EXPECT_GT(kest::collections(), collections + 40);
}

// What a run reported to the window around it.
struct RecordingProgress : ScriptProgress {
    // Each call is kept as a word in order; Begin also keeps its range.
    void Begin(int range) override { events.push_back("begin " + std::to_string(range)); }
    void Advance() override { events.push_back("advance"); }
    void Pulse() override { events.push_back("pulse"); }
    void End() override { events.push_back("end"); }
    std::vector<std::string> events;
};

TEST_F(ScriptRunnersTest, RunsReportTheirFilesAndLogLinesAndEndOnEveryPath) {
    for (const char* name : {"One", "Two"}) {
        auto master = std::make_unique<Master>();
        master->name = name;
        project->Masters().Add(std::move(master));
    }
    const struct {
        const char* body;
        std::vector<std::string> events;
    } cases[] = {
        {"(VxAddTree 'codeModel \"a.h\" nil) (VxWriteLog \"x\") (VxAddTree 'codeModel \"b.h\" t)",
         {"begin 2", "advance", "pulse", "advance", "end"}},
        {"(VxAddTree 'codeModel \"a.h\" nil) (car 5)", {"begin 2", "advance", "end"}},
        {"t", {"begin 2", "end"}},
    };
    for (const auto& c : cases) {
        const std::string script =
            Script("progress.vxs", std::string("(def KestMain (lam (s n d x e m) ") + c.body +
                                       "))\n" + "(def KestTask (lam () " + c.body + "))\n");
        // Runner 0 goes through the generation path, runner 1 through the task path; both must
        // give the same events.
        for (int runner = 0; runner < 2; ++runner) {
            RecordingProgress progress;
            // Installs the recorder for this scope only, so each runner gets a fresh one.
            ScopedInstall<ScriptProgress> installed(&progress);
            if (runner == 0)
                Generate(TaskCodeGen, script);
            else
                RunTaskScript(script, *project, &explorer);
            EXPECT_EQ(progress.events, c.events) << c.body << " in runner " << runner;
        }
    }
    // Without a target folder the run ends before it begins: nothing to report.
    RecordingProgress progress;
    ScopedInstall<ScriptProgress> installed(&progress);
    // In batch mode a folder under /proc cannot be made, so the run stops before its entry is
    // looked up, let alone called.
    Generate(TaskCodeGen, Script("none.vxs", "(def KestMain nil)\n"), true, {}, "/proc/no/such");
    EXPECT_TRUE(progress.events.empty());
}

// A batch run, with no window and so no explorer, records the files it
// writes in the project's lists as a run in the window does.
TEST_F(ScriptRunnersTest, ABatchRunRecordsItsFilesInTheProjectsLists) {
    project->Folders().codeFiles = {"old.h"};
    // VxClearTree drops old.h, and a.h added twice is kept once. The docoModel entry goes to the
    // documentation list.
    const std::string script =
        Script("lists.vxs", "(def KestMain (lam (s n d x e m) (VxClearTree 'codeModel)"
                            " (VxAddTree 'codeModel \"a.h\" nil) (VxAddTree 'codeModel \"a.h\" nil)"
                            " (VxAddTree 'docoModel \"index.html\" t) t))\n");
    // Batch mode with no explorer: the lists are filled by the run itself.
    ASSERT_TRUE(
        WriteGeneratedOutput(TaskCodeGen, script, target, "extra", {}, *project, nullptr, true));
    EXPECT_EQ(project->Folders().codeFiles, std::vector<std::string>{"a.h"});
    EXPECT_EQ(project->Folders().docFiles, std::vector<std::string>{"index.html"});
}

} // namespace
} // namespace qm::test
