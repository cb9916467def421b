// The query built-ins and property lists where a script alone cannot set the
// stage: selections, deleted objects and closed projects, the window seams,
// runs without a project, and the looks clause reader.
#include "ScriptingFixture.h"
#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "document/Profile.h"
#include "document/ProjectFile.h"
#include "document/TemplateCache.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Looks.h"
#include "drawables/Model.h"
#include "kernel/Symbol.h"
#include "model/Master.h"
#include "model/Members.h"
#include "scripting/ModelRefs.h"
#include "scripting/QuerySeams.h"
#include "scripting/RunContext.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {
namespace {

class QueryBuiltinsTest : public ScriptingTest {
  protected:
    QueryBuiltinsTest() : runtime("XDG_RUNTIME_DIR", scratch.Path().c_str()) {
        settings.Language = "C++";
        context.profile = &settings;
        context.templates = &templates;
        project = std::make_unique<CCASEDoc>(context, true);
        project->LoadText(ReadFileText(QM_FIXTURES "/scripting/KestScript.pro", "fixture"));
        ScriptRunContext run;
        run.project = project.get();
        scoped = std::make_unique<ScopedRunContext>(run);
        classes = project->FindModelByName("Classes");
    }
    ~QueryBuiltinsTest() override {
        scoped.reset();
        References().Reset();
    }

    ScopedEnvironment runtime;
    Profile settings;
    TemplateCache templates;
    DocumentContext context;
    std::unique_ptr<CCASEDoc> project;
    std::unique_ptr<ScopedRunContext> scoped;
    Model* classes = nullptr;
};

TEST_F(QueryBuiltinsTest, SelectedDrawablesOnlyWithAFilter) {
    ASSERT_NE(classes, nullptr);
    Drawable* links[2] = {};
    int found = 0;
    for (const auto& d : classes->Drawables())
        if (d->IsLink() && found < 2)
            links[found++] = d.get();
    ASSERT_EQ(found, 2);
    Drawable* firstPlace = nullptr;
    for (const auto& d : classes->Drawables())
        if (d->IsPlace() && firstPlace == nullptr)
            firstPlace = d.get();
    classes->Select(links[1], 1, 1, 0);
    classes->Select(firstPlace, 1, 1, 0);
    const char* names = "(def names (lam (refs) (mapcar 'name refs)))"
                        "(def name (lam (x) (cadr (assoc 'name (VxProps x)))))"
                        "(setq m (VxFind 'model \"Classes\"))";
    ASSERT_TRUE(Run(names).ok);
    EXPECT_EQ(Value("(names (VxList 'link m t))"), "(\"uses\")");
    EXPECT_EQ(Value("(names (VxList 'link m))"), "(\"is a\" \"uses\")");
    EXPECT_EQ(Value("(length (VxList 'place m 1))"), "1");
    EXPECT_EQ(Value("(length (VxList 'drawable m t))"), "2");
    EXPECT_EQ(Value("(VxList 'primitive m t)"), "nil");
}

TEST_F(QueryBuiltinsTest, AReferenceNeverOutlivesItsObject) {
    ASSERT_TRUE(Run("(setq gone (car (VxList 'master)))"
                    "(setq m (VxFind 'model \"Classes\"))")
                    .ok);
    // The master deleted while the script holds it (the deleting code
    // forgets it first).
    References().Forget(project->Masters().At(0));
    const struct {
        const char* script;
        const char* expected;
    } afterDelete[] = {
        {"(VxProps gone)", "error: VxProps: referenced object no longer exists: <ref:2>"},
        {"(VxMark gone)", "error: VxMark: referenced object no longer exists: <ref:2>"},
        {"(VxList 'attribute gone)", "error: VxList: referenced object no longer exists: <ref:2>"},
        {"(VxAssociations gone)",
         "error: VxAssociations: referenced object no longer exists: <ref:2>"},
    };
    for (const auto& c : afterDelete)
        EXPECT_EQ(Value(c.script), c.expected) << c.script;
    // A closed project takes every reference into it along.
    References().Forget(project.get());
    EXPECT_NE(Value("(VxProps m)").find("no longer exists"), std::string::npos);
    EXPECT_NE(Value("(VxList 'drawable m)").find("no longer exists"), std::string::npos);
}

// Property lists share the properties that say nothing of one object alone
// only while the heap keeps the cells:
// lists made after a mark gave them back are whole, however the freed
// memory was used meanwhile.
TEST_F(QueryBuiltinsTest, SharedPropertiesNeverOutliveTheirCells) {
    const std::string members = "(mapcar 'VxProps (conc (VxList 'attribute (car (VxList "
                                "'master))) (VxList 'method (car (VxList 'master)))))";
    const std::string master = "(VxProps (car (VxList 'master)))";
    kest::savemark();
    const std::string membersBefore = Value(members);
    const std::string masterBefore = Value(master);
    // Within one heap: one list for (tool place1).
    EXPECT_EQ(Value("(eq (assoc 'tool " + master + ") (assoc 'tool " + master + "))"), "t");
    kest::restoremark();
    for (int i = 0; i < 20000; ++i)
        kest::mkstr("the freed cells used for something else");
    kest::savemark();
    EXPECT_EQ(Value(members), membersBefore);
    EXPECT_EQ(Value(master), masterBefore);
    kest::restoremark();
}

// Asking again for a list the run has made costs no more script memory: a
// generator asks for a class's list for every link that reaches it and for
// every class below it, and a run keeps every cell until it ends.
TEST_F(QueryBuiltinsTest, AskingAgainForAListTakesNoMoreScriptMemory) {
    ASSERT_TRUE(Run("(setq c (car (VxList 'master)))"
                    "(setq at (car (VxList 'attribute c)))"
                    "(setq me (car (VxList 'method c)))"
                    "(setq ln (car (VxList 'link (VxFind 'model \"Classes\"))))"
                    "(setq pl (car (VxList 'place (VxFind 'model \"Classes\"))))")
                    .ok);
    auto used = [] { return kest::heapblocks() * kest::BlockSize + kest::heapused(); };
    auto loop = [&](const std::string& ask) {
        const size_t before = used();
        EXPECT_TRUE(Run("(do 3000 " + ask + ")").ok) << ask;
        return used() - before;
    };
    const size_t empty = loop("nil");
    for (const char* ask :
         {"(VxProps c)", "(VxProps at)", "(VxProps me)", "(VxProps ln)", "(VxProps pl)",
          "(VxAssociations c)", "(VxList 'attribute c)", "(VxList 'method c)"}) {
        const std::string first = Value(ask);
        ASSERT_EQ(first.find("error"), std::string::npos) << ask;
        EXPECT_LT(loop(ask), empty + kest::BlockSize) << ask;
        EXPECT_EQ(Value(ask), first) << ask;
    }
}

// The lists a run hands out again, and the properties lists share, are
// cells a script may change in place: after any such change every later ask,
// of the same object or another, still gives the model's own answer.
TEST_F(QueryBuiltinsTest, AnAnswerChangedInPlaceChangesNoLaterAnswer) {
    ASSERT_TRUE(Run("(mapa '(lam (m) (cond ((== (cadr (assoc 'name (VxProps m))) \"Shape\")"
                    " (setq c m)))) (VxList 'master))"
                    "(setq at (cadr (VxList 'attribute c)))"
                    "(setq at2 (car (VxList 'attribute c)))"
                    "(setq pi (car (VxList 'macro c)))"
                    "(setq me (car (VxList 'method c)))")
                    .ok);
    // The attribute and the method share their access property, and the
    // attribute and the constant of one type their type: a change to it
    // through one list must not reach the other's next answer.
    ASSERT_EQ(Value("(eq (assoc 'access (VxProps at)) (assoc 'access (VxProps me)))"), "t");
    ASSERT_EQ(Value("(eq (assoc 'type (VxProps at2)) (assoc 'type (VxProps pi)))"), "t");
    const char* const witnesses[] = {
        "(VxProps c)",  "(VxProps at)",          "(VxProps at2)",      "(VxProps me)",
        "(VxProps pi)", "(VxList 'attribute c)", "(VxList 'method c)", "(VxAssociations c)"};
    std::vector<std::string> truth;
    for (const char* ask : witnesses) {
        truth.push_back(Value(ask));
        ASSERT_EQ(truth.back().find("error"), std::string::npos) << ask;
    }
    const struct {
        const char* answer;
        const char* change; // changes x, the answer, in place
    } cases[] = {
        {"(VxProps c)", "(rplaca x nil)"},
        {"(VxProps c)", "(rplacd x nil)"},
        {"(VxProps c)", "(rplaca (car x) 'other)"},
        {"(VxProps c)", "(*conc x (list '(extra 1)))"},
        {"(VxProps c)", "(*conc (car x) (list 9))"},
        {"(VxProps c)", "(*remove (cadr x) x)"},
        {"(VxProps c)", "(*reverse x)"},
        {"(VxProps c)", "(*subst 'other (caar x) x)"},
        {"(VxProps c)", "(*convset x)"},
        {"(VxProps c)", "(*convset (car x))"},
        {"(VxProps c)", "(setchar (cadr (assoc 'name x)) 0 88)"},
        {"(VxProps c)", "(list (setplist 'holder x) (putprop 'holder 'other (car x)))"},
        {"(VxProps c)", "(list (setplist 'holder x) (remprop 'holder (caddr x)))"},
        {"(VxProps at)", "(setchar (cadr (assoc 'name x)) 0 88)"},
        {"(VxProps at2)", "(setchar (cadr (assoc 'type x)) 0 88)"},
        {"(VxProps at2)", "(rplaca (cdr (assoc 'type x)) \"other\")"},
        {"(VxProps at)", "(rplaca (cdr (assoc 'access x)) 'other)"},
        {"(VxProps at)", "(*subst 'other (cadr (assoc 'access x)) x)"},
        {"(VxProps me)", "(*reverse (assoc 'name x))"},
        {"(VxList 'attribute c)", "(*reverse x)"},
        {"(VxList 'attribute c)", "(rplaca x nil)"},
        {"(VxList 'attribute c)", "(*remove (cadr x) x)"},
        {"(VxList 'method c)", "(*conc x (list nil))"},
        {"(VxAssociations c)", "(*reverse x)"},
        {"(VxAssociations c)", "(rplaca x 'other)"},
    };
    for (const auto& row : cases) {
        // Each change in a heap of its own: a missed change fails its row alone.
        kest::savemark();
        const std::string change = std::string("(setq x ") + row.answer + ")" + row.change;
        EXPECT_EQ(Value(change).find("error"), std::string::npos) << change;
        for (size_t i = 0; i < std::size(witnesses); ++i)
            EXPECT_EQ(Value(witnesses[i]), truth[i]) << change << " then " << witnesses[i];
        kest::restoremark();
    }
    // Answers nobody changed are still handed out again.
    EXPECT_EQ(Value("(eq (VxProps c) (VxProps c))"), "t");
}

TEST_F(QueryBuiltinsTest, WithoutAProjectTheQueriesSaySo) {
    ScopedRunContext none(ScriptRunContext{});
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"(VxProject)", "nil"},
        {"(VxProjectFile)", "nil"},
        {"(VxList 'model)", "error: VxList: no current project"},
        {"(VxList 'master)", "error: VxList: no current project"},
        {"(VxFind 'master \"A\" nil)", "error: VxFind: no current project"},
        {"(VxMarkAll 'master)", "error: VxMarkAll: no current project"},
        // An unknown scope is refused before the project is asked for.
        {"(VxUnmarkAll 'link)", "error: VxUnmarkAll: invalid argument: link"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(c.script), c.expected) << c.script;
}

// Sorting moves a reference only past neighbours of its own named kind:
// equal names keep their order, and a reference of another kind (or any
// other cell) stays where it is and parts the list into runs sorted apart.
TEST_F(QueryBuiltinsTest, SortRefsKeepsEqualNamesAndBarriersInPlace) {
    Master* shape = project->Masters().At(0);
    ASSERT_NE(shape, nullptr);
    for (const char* name : {"b", "a", "b", "a", "c"}) {
        auto attribute = std::make_unique<MasterAttribute>();
        attribute->name = name;
        shape->attributes.push_back(std::move(attribute));
    }
    ASSERT_TRUE(Run("(setq as (VxList 'attribute (car (VxList 'master))))"
                    "(def pos (lam (x l n) (cond ((null? l) 'none)"
                    "                           ((eq x (car l)) n)"
                    "                           (t (pos x (cdr l) (+ n 1))))))"
                    "(def at (lam (n) (nthelem as n)))"
                    "(def where (lam (l) (mapcar '(lam (x) (pos x as 0)) l)))")
                    .ok);
    // The positions are those of the list as; the five made here come last.
    const size_t first = std::stoul(Value("(length as)")) - 5;
    const auto nth = [&](size_t i) { return std::to_string(first + i); };
    const auto item = [&](size_t i) { return "(at " + std::to_string(first + i + 1) + ")"; };
    const struct {
        std::string list;
        std::string expected;
    } cases[] = {
        // b1 a1 b2 a2 c: a1 a2 b1 b2 c.
        {"(list " + item(0) + item(1) + item(2) + item(3) + item(4) + ")",
         "(" + nth(1) + " " + nth(3) + " " + nth(0) + " " + nth(2) + " " + nth(4) + ")"},
        // A master between them: b1 a1 | master | b2 a2, each side on its own.
        {"(list " + item(0) + item(1) + " (car (VxList 'master)) " + item(2) + item(3) + ")",
         "(" + nth(1) + " " + nth(0) + " none " + nth(3) + " " + nth(2) + ")"},
        // A string parts the run as well, and stays where it was.
        {"(list " + item(4) + item(0) + " \"x\" " + item(3) + item(1) + ")",
         "(" + nth(0) + " " + nth(4) + " none " + nth(3) + " " + nth(1) + ")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value("(where (VxSortRefs " + c.list + "))"), c.expected) << c.list;
}

TEST_F(QueryBuiltinsTest, ProjectFileOfAProjectNeverSaved) {
    EXPECT_EQ(Value("(VxProjectFile)"), "((path \"\") (title \"\") (date 0))");
    const std::string saved = scratch / "saved.pro";
    project->SaveToFile(saved);
    project->SetPathName(saved);
    EXPECT_EQ(Value("(cadr (assoc 'path (VxProjectFile)))"), "\"" + saved + "\"");
    EXPECT_EQ(Value("(> (cadr (assoc 'date (VxProjectFile))) 0)"), "t");
}

class FakeLister : public MasterListerSelection {
  public:
    std::vector<Master*> SelectedMasters(CCASEDoc* of) override {
        asked = of;
        return selected;
    }
    std::vector<Master*> selected;
    CCASEDoc* asked = nullptr;
};

TEST_F(QueryBuiltinsTest, MastersSelectedInTheListerInItsOrder) {
    FakeLister lister;
    lister.selected = {project->Masters().At(2), project->Masters().At(0)};
    ScopedInstall<MasterListerSelection> installed(&lister);
    ASSERT_TRUE(Run("(def name (lam (x) (cadr (assoc 'name (VxProps x)))))").ok);
    EXPECT_EQ(Value("(mapcar 'name (VxList 'master t))"), "(\"User\" \"Shape\")");
    EXPECT_EQ(lister.asked, project.get());
    lister.selected.clear();
    EXPECT_EQ(Value("(VxList 'master 'selected)"), "nil");
    EXPECT_EQ(Value("(length (VxList 'master))"), "5");
}

TEST_F(QueryBuiltinsTest, LooksClauses) {
    Looks base;
    base.Init(false, nullptr);
    base.height = -20;
    base.style = 0x8;
    kest::Symbol* self = kest::intern("VxMakeBox");
    struct Case {
        const char* clauses;
        int height;
        int style;
        int alignment;
        uint32_t fill;
    } cases[] = {
        // The base looks stand where no clause speaks.
        {"()", -20, 0x8, 1, 15},
        // (fontStyle) sets no style bits; other heads are ignored.
        {"((fontStyle) (shadow 3))", -20, 0, 1, 15},
        {"((fontStyle bold underline) (fontSize 9) (justify right) (fillColor 7))", 9, 0x5, 2, 7},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("(setq clauses '") + c.clauses + ")").ok);
        Looks looks;
        ReadLooksSpec(self, kest::intern("clauses")->value(), looks, &base);
        EXPECT_EQ(looks.height, c.height) << c.clauses;
        EXPECT_EQ(looks.style, c.style) << c.clauses;
        EXPECT_EQ(looks.alignment, c.alignment) << c.clauses;
        EXPECT_EQ(looks.fillColor, c.fill) << c.clauses;
    }
    // A new face is added to the table.
    ASSERT_TRUE(Run("(setq clauses '((font \"Quill Sans\")))").ok);
    Looks looks;
    ReadLooksSpec(self, kest::intern("clauses")->value(), looks, nullptr);
    EXPECT_EQ(FontFaces().FaceName(looks.face), "Quill Sans");
}

// The looks reader's errors reach the script as errors of the maker.
kest::Cell* ProbeLooks(kest::Symbol* self) {
    Looks looks;
    ReadLooksSpec(self, kest::argument(0), looks, nullptr);
    return kest::mkint(looks.height);
}

TEST_F(QueryBuiltinsTest, LooksClauseErrors) {
    kest::registerbuiltin("TestLooks", kest::KBuiltin, ProbeLooks);
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"(TestLooks '((fontSize 8)))", "8"},
        {"(TestLooks '(fontSize 8))", "error: TestLooks: invalid looks specification: fontSize"},
        {"(TestLooks '((fontSize \"8\")))", "error: TestLooks: integer number expected: \"8\""},
        {"(TestLooks '((font 3)))", "error: TestLooks: string expected: 3"},
        {"(TestLooks '((justify middle)))", "error: TestLooks: invalid justification: middle"},
        {"(TestLooks '((fontStyle bold heavy)))", "error: TestLooks: invalid font style: heavy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(c.script), c.expected) << c.script;
}

} // namespace
} // namespace qm::test
