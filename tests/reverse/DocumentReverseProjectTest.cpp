// Reverse engineering into a real project document: package places and
// submodels, masters and their places, inheritance and attribute links, a
// repeated run, the Reversed files, the layout, the link style, the window's
// calls, and a project that saves and loads with what a run made.
#include "reverse/DocumentReverseProject.h"

#include "DocumentProjectFixture.h"
#include "drawables/CustomModel.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/ToolModel.h"
#include "model/Guid.h"
#include "model/Members.h"
#include "platform/Log.h"
#include "reverse/ReverseDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace qm {
namespace {

// The window of a shown document, recording what a run asks of it and
// when its project tree is rebuilt.
struct RecordingFrame : DocumentFrame, DocumentObserver {
    FrameLayout CurrentLayout() const override { return {}; }
    void ShowModelAt(int32_t index) override { calls.push_back("show " + std::to_string(index)); }
    void ApplyLayout(const FrameLayout&, bool) override {}
    void BeginProgress(int) override {}
    void SetProgress(int) override {}
    void EndProgress(const std::string&) override {}
    void ClearLog() override {}
    void ProjectTreeChanged() override { calls.push_back("tree"); }
    void SetTemplateLabel(const std::string&) override {}
    void ShowFirstModel() override {}
    void UpdateLibraryPane(bool) override {}
    std::vector<std::string> calls;
};

class DocumentReverseProjectTest : public test::DocumentProjectTest {
  protected:
    void Run(CCASEDoc& doc, const std::vector<std::string>& files,
             const std::vector<NameValuePair>& options = {}, const std::string& model = "",
             const std::string& language = "C++") {
        DocumentReverseProject project(doc);
        ReverseEngineerFiles(project, language, model, &files, nullptr, &options);
    }

    static std::vector<Place*> Places(const Model* model) {
        std::vector<Place*> places;
        for (const auto& drawable : model->Drawables()) {
            if (auto* place = dynamic_cast<Place*>(drawable.get())) {
                places.push_back(place);
            }
        }
        return places;
    }
    // The line kind each link from t without a name is drawn with, by its
    // target ("Base" for base, else "Shape"): its own, or its tool's where its
    // looks follow the tool.
    static std::map<std::string, int> DrawnBaseLines(Model* model, Place* t, Place* base) {
        std::map<std::string, int> kinds;
        for (const Link* link : Links(model)) {
            if (link->GetSource() == t && link->name.empty()) {
                int kind = link->looks.lineKind;
                if (kind == kLineKindInherit) {
                    kind = link->Tool() != nullptr ? link->Tool()->LineKind() : kLineKindSolid1;
                }
                kinds[link->GetTarget() == base ? "Base" : "Shape"] = kind;
            }
        }
        return kinds;
    }
    static std::vector<Link*> Links(const Model* model) {
        std::vector<Link*> links;
        for (const auto& drawable : model->Drawables()) {
            if (auto* link = dynamic_cast<Link*>(drawable.get())) {
                links.push_back(link);
            }
        }
        return links;
    }
    static Place* PlaceNamed(const Model* model, const std::string& name) {
        for (Place* place : Places(model)) {
            if (place->master != nullptr && place->master->name == name) {
                return place;
            }
        }
        return nullptr;
    }
    // Three runs over the files: the later two add no master and no drawable,
    // and every master is counted once per place.
    void RunTwiceAddsNothing(const std::vector<std::string>& files);
    static int SemanticsOf(const Link* link) {
        return link->Tool() != nullptr ? link->Tool()->Semantics() : -1;
    }
};

TEST_F(DocumentReverseProjectTest, QualifiedClassesFromTwoFilesGoIntoPackageSubmodelsOnce) {
    const std::vector<std::string> files = {
        WriteFile("a.h", "namespace p.q {\nclass A : public B { };\n}\n"),
        WriteFile("b.h", "namespace p.q { class B { }; }")};
    auto doc = NewProject();
    Model* main = doc->CurrentModel();
    for (int run = 0; run < 2; ++run) {
        log.Clear();
        Run(*doc, files);
        EXPECT_EQ(log.Text(), "Reverse engineering...\r\n" + files[0] + " (4 lines)\r\n" +
                                  files[1] +
                                  " (1 lines)\r\nTotal of 5 lines.\r\n"
                                  "Reverse Engineering Completed.\r\n");
        EXPECT_EQ(doc->Folders().revFiles, files);

        ASSERT_EQ(Places(main).size(), 1u) << run;
        Master* p = Places(main)[0]->master;
        EXPECT_EQ(p->name, "p");
        ASSERT_NE(p->tool, nullptr);
        EXPECT_EQ(p->Kind(), doc->Template()->FindToolBySemantics(false, SemPackage, 12));
        EXPECT_EQ(p->masterFlags & MasterGenCode, MasterGenCode);
        auto* pModel = dynamic_cast<CustomModel*>(p->submodel);
        ASSERT_NE(pModel, nullptr);
        EXPECT_TRUE(doc->HasModel(pModel));
        EXPECT_EQ(pModel->name, "p");
        EXPECT_EQ(pModel->kind, MkClass);
        EXPECT_EQ(pModel->parentMaster, p);
        EXPECT_EQ(pModel->parentModel, main);

        ASSERT_EQ(Places(pModel).size(), 1u) << run;
        Master* q = Places(pModel)[0]->master;
        EXPECT_EQ(q->name, "q");
        EXPECT_EQ(q->nameSpace, "p");
        auto* qModel = dynamic_cast<Model*>(q->submodel);
        ASSERT_NE(qModel, nullptr);
        EXPECT_EQ(qModel->GetQualifiedName(main), "p.q");

        ASSERT_EQ(Places(qModel).size(), 2u) << run;
        Place* a = PlaceNamed(qModel, "A");
        Place* b = PlaceNamed(qModel, "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->master->nameSpace, "p.q");
        const std::vector<Link*> links = Links(qModel);
        ASSERT_EQ(links.size(), 1u) << run;
        EXPECT_EQ(SemanticsOf(links[0]), 1); // inheritance
        EXPECT_EQ(links[0]->GetSource(), a);
        EXPECT_EQ(links[0]->GetTarget(), b);
        // One master per package and class, each counted once per place.
        EXPECT_EQ(doc->Masters().Masters().size(), 4u) << run;
        for (const auto& master : doc->Masters().Masters()) {
            EXPECT_EQ(master->refCount, 1) << master->name;
        }
        // The new project's own model, Main and the two package submodels.
        EXPECT_EQ(doc->ModelCount(), 4u) << run;
    }
    // Laid out: the two classes do not lie on each other.
    Model* qModel = doc->FindModelByName("q");
    ASSERT_NE(qModel, nullptr);
    CRect overlap;
    EXPECT_FALSE(
        overlap.IntersectRect(PlaceNamed(qModel, "A")->bounds, PlaceNamed(qModel, "B")->bounds));

    // The project saves and loads with its packages, masters and link.
    auto loaded = Load(doc->StoreText());
    Model* loadedQ = loaded->FindModelByName("q");
    ASSERT_NE(loadedQ, nullptr);
    EXPECT_EQ(Places(loadedQ).size(), 2u);
    ASSERT_EQ(Links(loadedQ).size(), 1u);
    EXPECT_EQ(Links(loadedQ)[0]->GetSourceMaster()->name, "A");
    EXPECT_EQ(Links(loadedQ)[0]->GetTargetMaster()->name, "B");
    EXPECT_EQ(loaded->Folders().revFiles, files);
}

// On the shipped notation, which has a realization tool drawn dashed, an
// implemented interface is drawn dashed by its tool: the links reverse
// engineering makes follow their tools' looks, as links drawn by hand do.
TEST_F(DocumentReverseProjectTest, LinksMadeFromSourcesAreDrawnAsTheirToolsDraw) {
    const std::vector<std::string> files = {
        WriteFile("T.java", "package p;\n"
                            "interface Shape { }\n"
                            "abstract class Base { }\n"
                            "public final class T extends Base implements Shape { }\n")};
    auto doc = NewProject(true, std::string(QM_FIXTURES) + "/../../resources/Notations/UML2.1.not");
    DocumentReverseProject project(*doc);
    ReverseEngineerFiles(project, "Java", "", &files, nullptr, nullptr);
    Model* p = doc->FindModelByName("p");
    ASSERT_NE(p, nullptr);
    Place* t = PlaceNamed(p, "T");
    Place* base = PlaceNamed(p, "Base");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(DrawnBaseLines(p, t, base),
              (std::map<std::string, int>{{"Base", kLineKindSolid1}, {"Shape", 0}}));
    for (const Link* link : Links(p)) {
        EXPECT_EQ(link->looks.lineKind, kLineKindInherit) << link->name;
    }
}

// Java on the built-in template, which has no realization tool: an
// implemented interface is drawn with the inheritance tool, so it still reads
// as a base. Under the relationships-as-links option only instance fields
// become links; a static field (a shared instance, an enumeration's
// constant) keeps its modifiers and value as an attribute. An enumeration's
// master says what it is.
TEST_F(DocumentReverseProjectTest, JavaBasesStaticsAndEnumerationsOnTheBuiltInTemplate) {
    const std::vector<std::string> files = {
        WriteFile("T.java", "package p;\n"
                            "interface Shape { }\n"
                            "abstract class Base { }\n"
                            "public final class T extends Base implements Shape {\n"
                            "  public static final T ZERO = new T(null);\n"
                            "  private final Shape other;\n"
                            "  T(Shape s) { other = s; }\n"
                            "}\n"
                            "enum Unit { DAYS(1), WEEKS(7); Unit(int d) { } }\n")};
    auto doc = NewProject();
    DocumentReverseProject project(*doc);
    ReverseEngineerFiles(project, "Java", "", &files, nullptr, nullptr);
    Model* p = doc->FindModelByName("p");
    ASSERT_NE(p, nullptr);
    Place* t = PlaceNamed(p, "T");
    Place* shape = PlaceNamed(p, "Shape");
    Place* unit = PlaceNamed(p, "Unit");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(unit, nullptr);
    std::vector<std::pair<std::string, int>> links;
    for (const Link* link : Links(p)) {
        if (link->GetSource() == t && link->GetTarget() == shape) {
            links.emplace_back(link->name, SemanticsOf(link));
        }
    }
    EXPECT_EQ(links, (std::vector<std::pair<std::string, int>>{{"", 1}, {"other", 4}}));
    // The built-in template has no realization tool: the implemented
    // interface is drawn with the inheritance tool and a dashed line of its
    // own, the base class with a solid one.
    Place* base = PlaceNamed(p, "Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(DrawnBaseLines(p, t, base),
              (std::map<std::string, int>{{"Base", kLineKindSolid1}, {"Shape", 0}}));
    ASSERT_EQ(t->master->attributes.size(), 1u);
    EXPECT_EQ(t->master->attributes[0]->name, "ZERO");
    EXPECT_EQ(t->master->attributes[0]->value, "new T(null)");
    EXPECT_EQ(unit->master->stereotype, "enum");
    EXPECT_EQ(t->master->stereotype, "");
    ASSERT_EQ(unit->master->attributes.size(), 2u);
    EXPECT_EQ(unit->master->attributes[1]->name, "WEEKS");
    EXPECT_EQ(unit->master->attributes[1]->value, "(7)");
}

TEST_F(DocumentReverseProjectTest, ClassTypedAttributesBecomeLinksOnlyWhenAsked) {
    const std::vector<std::string> files = {
        WriteFile("c.h", "class B { };\nclass C { B items[10]; B* ptr; B val; int n; };\n")};
    {
        auto doc = NewProject();
        Run(*doc, files, {{"ShowRelationshipsGraphically", "true"}});
        EXPECT_NE(doc->Profile().flags & kRevRelationshipsAsLinks, 0u);
        Model* main = doc->CurrentModel();
        Place* c = PlaceNamed(main, "C");
        Place* b = PlaceNamed(main, "B");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(c->master->attributes.size(), 1u);
        EXPECT_EQ(c->master->attributes[0]->name, "n");
        // The template's tools by meaning, else the reverse engineer's defaults.
        const int aggregation = doc->Template()->FindToolBySemantics(true, 5, 3);
        const int composition = doc->Template()->FindToolBySemantics(true, 4, 1);
        struct Expected {
            const char* name;
            int tool;
            bool plain; // the aggregation's flag bit
            const char* sourceEnd;
            const char* targetEnd;
        };
        const Expected expected[] = {
            {"items", aggregation, true, "1", "n"},
            {"ptr", aggregation, true, "%%", "%%"},
            {"val", composition, false, "%%", "%%"},
        };
        const std::vector<Link*> links = Links(main);
        ASSERT_EQ(links.size(), std::size(expected));
        for (size_t i = 0; i < links.size(); ++i) {
            const Expected& e = expected[i];
            EXPECT_EQ(links[i]->name, e.name);
            EXPECT_EQ(links[i]->kindCode, e.tool) << e.name;
            EXPECT_EQ((links[i]->options & LoPlainComposition) != 0, e.plain) << e.name;
            EXPECT_EQ(links[i]->sourceEnd, e.sourceEnd) << e.name;
            EXPECT_EQ(links[i]->targetEnd, e.targetEnd) << e.name;
            EXPECT_EQ(links[i]->access, AccessPrivate) << e.name;
            EXPECT_EQ(links[i]->GetSource(), c) << e.name;
            EXPECT_EQ(links[i]->GetTarget(), b) << e.name;
        }
        // A second run draws no link twice and keeps one place per class.
        Run(*doc, files);
        EXPECT_EQ(Links(main).size(), std::size(expected));
        EXPECT_EQ(Places(main).size(), 2u);
        // The end labels are written with the project.
        auto loaded = Load(doc->StoreText());
        const std::vector<Link*> read = Links(loaded->FindModelByName("Main"));
        ASSERT_EQ(read.size(), std::size(expected));
        EXPECT_EQ(read[0]->sourceEnd, "1");
        EXPECT_EQ(read[0]->targetEnd, "n");
    }
    {
        auto doc = NewProject();
        Run(*doc, files, {{"ShowRelationshipsGraphically", "false"}});
        Model* main = doc->CurrentModel();
        EXPECT_TRUE(Links(main).empty());
        Place* c = PlaceNamed(main, "C");
        ASSERT_NE(c, nullptr);
        std::vector<std::string> attributes;
        for (const auto& attribute : c->master->attributes) {
            attributes.push_back(attribute->name + ":" + attribute->type + "[" +
                                 attribute->cardinality + "]");
        }
        EXPECT_EQ(attributes,
                  (std::vector<std::string>{"items:B[10]", "ptr:B*[]", "val:B[]", "n:int[]"}));
    }
}

TEST_F(DocumentReverseProjectTest, ClassesNamedWithoutTheirNamespacesArePlacedOnceOverRuns) {
    struct Case {
        const char* what;
        const char* source;
    };
    const Case cases[] = {
        // V's base A is named without A's namespace: the document finds A's
        // master by name, and a second run must find its place too.
        {"base in a namespace",
         "namespace p.q { class A { }; }\n"
         "template <class T> class V : public A { class N : public V { }; };\n"},
        // Two classes B, one global and one in n: a later master of the same
        // name must not stand in for the global one on the next run.
        {"same name in two namespaces", "class B { };\nclass A : public B { };\n"
                                        "namespace n { class B { }; class C : public B { }; }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunTwiceAddsNothing({WriteFile("v.h", c.source)});
    }
}

// Each id of a project text replaced by its order of first use, and every
// run of blanks and line ends by one blank (a longer id printed breaks a
// record's lines elsewhere): two texts that differ only in the values of
// their ids become equal.
std::string IdsByFirstUse(const std::string& text) {
    std::map<std::string, size_t> order;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '\n') {
            if (out.empty() || out.back() != ' ')
                out += ' ';
            ++at;
            continue;
        }
        if (text[at] != '"') {
            out += text[at++];
            continue;
        }
        // A quoted text, a ^ escaping the character after it.
        size_t end = at + 1;
        std::string shown;
        while (end < text.size() && text[end] != '"') {
            if (text[end] == '^' && end + 1 < text.size())
                ++end;
            shown += text[end++];
        }
        if (shown.size() != Guid::Length) {
            out.append(text, at, end + 1 - at);
        } else {
            const auto [id, added] = order.emplace(shown, order.size());
            out += "\"#" + std::to_string(id->second) + "\"";
        }
        at = end + 1;
    }
    return out;
}

// The same sources reverse-engineered twice, by runs whose ids differ (as
// those of runs a second apart do), give the same project but for the ids:
// the layout takes no order from the ids' values.
TEST_F(DocumentReverseProjectTest, TheSameSourcesGiveTheSameProjectWhateverTheIds) {
    std::string source;
    for (const char* name : {"Engine", "Wheel", "Door", "Seat", "Mirror", "Light", "Pedal"})
        source += std::string("class ") + name + " { };\n";
    source += "class Car : public Engine { Wheel wheels[4]; Door* doors; Seat seat; };\n"
              "class Van : public Car { Mirror mirror; Light lights[2]; };\n"
              "class Bike { Wheel front; Wheel back; Light light; Pedal pedals[2]; };\n"
              "class Cart { Wheel wheel; };\nclass Lone { };\n";
    const std::vector<std::string> files = {WriteFile("cars.h", source)};
    const GuidGeneratorState kept = GuidGenerator();
    std::vector<std::string> texts;
    for (int32_t start : {1000, 777777}) {
        GuidGenerator().sequence = start;
        auto doc = NewProject();
        Run(*doc, files, {{"ShowRelationshipsGraphically", "true"}});
        texts.push_back(doc->StoreText());
    }
    GuidGenerator() = kept;
    ASSERT_NE(texts[0], texts[1]);
    EXPECT_EQ(IdsByFirstUse(texts[0]), IdsByFirstUse(texts[1]));
}

// The files of a run read in every order give one project (but for its
// ids, and for the Reversed folder, which lists the files as given): which
// file declares a name first, and which namespace a base is named from
// first, decide nothing.
TEST_F(DocumentReverseProjectTest, EveryOrderOfTheFilesGivesOneProject) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;
        // A class the sources do not declare there, which no order makes
        // (none when empty).
        const char* invented;
        // The name is a type alias: a master that generates no code stands
        // for it, so that the classes deriving from it keep their base.
        bool aliasStandsIn = false;
        const char* language = "C++";
    };
    const Case cases[] = {
        {"functions of one namespace from several files, one declared twice",
         {{"a.h", "namespace n { /** from a */ void f(int); void g(); }\n"},
          {"b.h", "namespace n { void h(); /** from b */ void f(int x); }\n"},
          {"c.h", "namespace n { void k(const char* s); void k(int s); }\n"}},
         ""},
        {"a base named before its namespace declares it",
         {{"a.h", "namespace n { namespace m { class D : public B { int d; }; } }\n"},
          {"b.h", "namespace n { class B { int b; }; }\n"},
          {"c.h", "namespace n { namespace m { class E : public B { }; } }\n"}},
         "n::m::B"},
        {"a base the run never declares, named from a namespace and one inside it",
         {{"a.h", "namespace t { namespace i { class X : public I<int> { }; } }\n"},
          {"b.h", "namespace t { class Y : public I<long> { }; }\n"}},
         "t::i::I"},
        {"a base that is a type alias of a file read after",
         {{"a.h", "namespace r { namespace in { struct S : F { int s; }; } }\n"},
          {"b.h", "namespace r { namespace in { template <bool B> struct Bool { };\n"
                  "typedef Bool<false> F; using T = Bool<true>; } }\n"},
          {"c.h", "namespace r { namespace in { struct U : T { }; } }\n"}},
         "r::in::F",
         true},
        {"a base declared only, named from an inner namespace",
         {{"a.h", "namespace p { namespace q { class D : public B { }; } }\n"},
          {"b.h", "namespace p { class B; }\n"}},
         "p::q::B"},
        {"a class template whose name is shaped like a macro, used before it is read",
         {{"a.h", "struct Uses { MAC_CODE<int> code; WRITER_FLAG flag; };\n"},
          {"b.h", "template <class T> struct MAC_CODE { T t; };\n"},
          {"c.h", "enum WRITER_FLAG { WF_A, WF_B };\n"}},
         ""},
        {"a class template two headers define with other parameter names",
         {{"a.h", "namespace t { template <class UnordSet> class Modifiers { int a; }; }\n"},
          {"b.h", "namespace t { template <class UnordMap> class Modifiers { int b; }; }\n"}},
         ""},
        {"an alias template two headers define as other types",
         {{"a.h", "namespace t { template <class T> using expect = Set<T>; }\n"},
          {"b.h", "namespace t { template <class U> using expect = Map<U>; }\n"}},
         ""},
        {"a nested class defined outside its class, read before the class",
         {{"a.h", "namespace n { struct S::T { int t; }; }\n"},
          {"b.h", "namespace n { struct S { struct T; int s; }; }\n"}},
         ""},
        {"a nested class defined outside its class, in a file with #include lines",
         {{"a.h",
           "#include <vector>\nnamespace n { class S::T { std::vector<int> t; int f(); }; }\n"},
          {"b.h", "#include <string>\nnamespace n { class S { class T; std::string s; }; }\n"}},
         ""},
        {"a nested class defined outside one of two definitions of its class",
         {{"v1a.h", "namespace n { struct S { union U { int i; }; struct T; int s; }; }\n"},
          {"v1b.h", "namespace n { struct S::T : S { int t; }; }\n"},
          {"v2a.h", "namespace n { struct S : R { using R::T; int s2; }; }\n"}},
         ""},
        // Headers for two language levels, never included together, that
        // declare a class template with other parameter lists.
        {"a class template declared with defaults and defined variadic",
         {{"a.h", "namespace t { template <typename A0 = void, typename A1 = void> struct D;\n"
                  "template <> struct D<> { int e; }; }\n"},
          {"b.h", "namespace t { template <typename... Args> struct D { int d; }; }\n"}},
         ""},
        {"a class template declared only, with lists of other lengths",
         {{"a.h", "namespace t { template <typename X = void, typename Y = void> struct E;\n"
                  "template <> struct E<int> { }; }\n"},
          {"b.h", "namespace t { template <typename... Z> struct E; }\n"},
          {"c.h", "namespace t { template <typename W> struct E; }\n"}},
         ""},
        {"a class of an inline namespace named from the namespace around it",
         {{"a.h", "namespace lib { struct Pool : Zone { };\nstruct Heap : v1::Zone { };\n"
                  "namespace v1 { struct Again { }; } }\n"},
          {"b.h", "namespace lib { inline namespace v1 { struct Zone { int z; }; } }\n"},
          {"c.h", "namespace lib { namespace v2 { struct Object : lib::Zone { }; } }\n"}},
         "lib::Zone"},
        {"a comment after a namespace's closing brace, and the class after it",
         {{"a.h", "namespace x { class A { }; } // namespace x\nclass B { int b; };\n"},
          {"b.h", "/** The B. */\nclass B;\n"}},
         ""},
        {"a base brought in by a using-declaration",
         {{"a.h", "namespace lib { using std::true_type; struct X : true_type { }; }\n"},
          {"b.h", "namespace lib { struct W : true_type { int w; }; }\n"}},
         "lib::true_type"},
        {"a base that a template computes",
         {{"a.h", "namespace lib { struct Y : std::conditional<true, A, B>::type { }; }\n"},
          {"b.h", "namespace lib { struct A { }; struct B { }; }\n"}},
         "std::conditional"},
        {"a class declared with a comment and defined with another",
         {{"a.h", "namespace c {\n/** Forward declaration. */\nclass P;\n}\n"},
          {"b.h", "namespace c {\n/** The casters. */\nclass P { int p; };\n}\n"}},
         ""},
        {"a type alias declared again, with a comment and without",
         {{"fwd.h", "namespace r {\ntemplate <typename E, typename A> class G;\n"
                    "typedef G<int, long> V;\n}\n"},
          {"doc.h", "namespace r {\ntemplate <typename E, typename A = long> class G { E e; };\n"
                    "/** The value. */\ntypedef G<int> V;\n}\n"}},
         ""},
        {"a type alias declared again with the same text and another comment",
         {{"lowp.h", "namespace r {\ntemplate <typename T> class G { T t; };\n"
                     "/// Low precision.\ntypedef G<float> V;\n}\n"},
          {"vec.h", "namespace r {\ntemplate <typename T> class G;\n"
                    "/// One value.\ntypedef G<float> V;\n}\n"}},
         ""},
        {"classes of one name in two namespaces",
         {{"a.h", "namespace p { class A { int a; }; }\n"},
          {"b.h", "namespace q { class A { int b; }; class D : public A { }; }\n"},
          {"c.h", "class A;\nclass E : public A { };\n"}},
         ""},
        // Each file declaring a namespace's type gives the namespace's
        // imports its #include lines, whichever declaration is kept.
        {"types of a namespace that several files declare, each with its #include lines",
         {{"a.h", "#include <set>\nnamespace n { typedef int T; enum E { e1 };\n"
                  "using U = long; namespace al = n; template <class X> class F; }\n"
                  "typedef int G; enum H { h1 };\n"},
          {"b.h", "#include <ciso646>\nnamespace n { typedef int T; enum E { e1 };\n"
                  "using U = long; namespace al = n; template <class X> class F; }\n"
                  "typedef int G; enum H { h1 };\n"},
          {"c.h", "#include <vector>\nnamespace n { template <class X> class F { X x; }; }\n"}},
         ""},
        // A Java base written through a type the run declares in several
        // packages, or through a name the run does not know as a package,
        // is one type whatever file was read first.
        {"a Java base written through a nested type of a lower-case name",
         {{"a.java", "package p.cf;\npublic class Table {\n"
                     "  public static class frame { public interface Visitor<R> { } } }\n"},
          {"b.java", "package p.cf;\nimport static p.cf.Table.*;\n"
                     "public class Writer { class V implements frame.Visitor<Void> { } }\n"},
          {"c.java", "package p.other;\npublic interface Visitor { }\n"},
          {"d.java", "package p.more;\npublic interface Visitor { }\n"}},
         "frame::Visitor",
         false,
         "Java"},
        {"a Java base written through an outer type two packages declare",
         {{"a.java", "package p.one;\npublic class Outer { public interface In { } }\n"},
          {"b.java", "package p.two;\npublic class Outer { public interface In { } }\n"},
          {"c.java", "package p.use;\npublic class User implements Outer.In { }\n"}},
         "",
         false,
         "Java"},
        // Of two files defining one enumeration, or one type alias at file
        // level, one definition is kept whatever the order.
        {"an enumeration two files define, and a global type alias",
         {{"a.h", "namespace n {\n/** From a. */\nenum E { A1, A2 };\n}\n"
                  "/** From a. */\nenum G { GA };\ntypedef long Size;\n"},
          {"b.h", "namespace n {\n/** From b. */\nenum E { B1 };\n}\n"
                  "/** From b. */\nenum G { GB };\n/** From b. */\ntypedef int Size;\n"}},
         ""},
        // The unnamed enumerations of a scope are one type: its constants
        // follow the files' paths and its comment is the first file's.
        {"unnamed enumerations of one scope in several files",
         {{"a.h", "namespace n {\n/** From a. */\nenum { A1, A2 };\n}\n"
                  "/** Global, from a. */\nenum { GA };\n"},
          {"b.h", "namespace n {\n/** From b. */\nenum { B1 };\nenum { B2 };\n}\n"
                  "/** Global, from b. */\nenum { GB };\n"},
          {"c.h", "namespace n {\n/** From c. */\nenum { C1, A2 };\n}\n"
                  "enum { GC, GA };\n"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> files;
        for (const auto& [name, text] : c.files) {
            files.push_back(WriteFile(name, text));
        }
        std::sort(files.begin(), files.end());
        std::vector<std::string> order = files;
        std::string first;
        do {
            auto doc = NewProject();
            Run(*doc, order, {}, "", c.language);
            std::vector<std::string>& reversed = doc->Folders().revFiles;
            std::sort(reversed.begin(), reversed.end());
            for (const auto& master : doc->Masters().Masters()) {
                if (c.aliasStandsIn && master->nameSpace + "::" + master->name == c.invented) {
                    EXPECT_EQ(master->masterFlags & MasterGenCode, 0u);
                } else {
                    EXPECT_NE(master->nameSpace + "::" + master->name, c.invented);
                }
            }
            const std::string text = IdsByFirstUse(doc->StoreText());
            if (first.empty()) {
                first = text;
            } else {
                std::string shown;
                for (const std::string& file : order) {
                    shown += std::filesystem::path(file).filename().string() + " ";
                }
                EXPECT_EQ(text, first) << shown;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// An inline namespace's package keeps its mark through a save and a read,
// and the project read back saves the same text.
TEST_F(DocumentReverseProjectTest, AnInlineNamespaceStaysInlineThroughASaveAndARead) {
    const std::vector<std::string> files = {
        WriteFile("zone.h", "namespace lib { inline namespace v1 { struct Zone { int z; }; }\n"
                            "struct Pool : Zone { }; }\n")};
    auto doc = NewProject();
    Run(*doc, files, {});
    const std::string text = doc->StoreText();
    auto again = NewDoc(true);
    again->LoadText(text);
    std::map<std::string, std::string> read; // namespace::name -> stereotype
    for (const auto& master : again->Masters().Masters()) {
        read[master->nameSpace + "::" + master->name] = std::string(master->stereotype.view());
    }
    EXPECT_EQ(read["lib::v1"], "inline");
    EXPECT_EQ(read["::lib"], "");
    EXPECT_TRUE(read.contains("lib::v1::Zone"));
    EXPECT_FALSE(read.contains("lib::Zone"));
    EXPECT_EQ(again->StoreText(), text);
}

// The same tree of sources read from folders of other names and depths
// gives one project and one log, but for the folder's name: the reader
// keeps files in tables keyed by their paths, and no answer (a file's
// namespace through an include cycle, a name's kind, which declaration comes
// first) may follow the order such a table takes from the paths' hashes.
TEST_F(DocumentReverseProjectTest, TheSameTreeInAnyFolderGivesOneProjectAndOneLog) {
    const std::pair<const char*, const char*> tree[] = {
        {"all.h", "#pragma once\nnamespace lib {\n#include \"mid.h\"\n}\n#include \"macros.h\"\n"},
        {"mid.h", "#include \"all.h\"\n#include \"box.h\"\n#include \"detail/impl.h\"\n"},
        {"box.h", "#include \"base.h\"\n/** A box. */\nclass LIB_API Box : public Base {\n"
                  "  Item* items; MAC_CODE<int> code; int size;\n};\n"},
        {"base.h", "class Base { protected: int kept; };\n"},
        {"macros.h", "#define LIB_API\ntemplate <class T> struct MAC_CODE { T t; };\n"},
        {"detail/impl.h",
         "namespace detail {\nclass Impl : public Box { WRITER_FLAG flag; };\n}\n"},
        {"z.h", "namespace zed {\n#include \"a.h\"\n}\n"},
        {"a.h", "#include \"z.h\"\n#include \"item.h\"\n"},
        {"item.h", "class Item { int id; };\nenum WRITER_FLAG { WF_A, WF_B };\n"},
        {"broken.h", "class Broken { void f(; };\nclass After : public { };\n"},
    };
    const char* const folders[] = {"r",
                                   "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
                                   "x/y/z",
                                   "Q9",
                                   "tree-of-sources",
                                   "a/bb/ccc/dddd/eeeee"};
    std::string firstProject;
    std::string firstLog;
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const std::string root = scratch / folder;
        std::vector<std::string> files;
        for (const auto& [name, text] : tree) {
            std::filesystem::create_directories(
                std::filesystem::path(root + "/" + name).parent_path());
            files.push_back(WriteFile(std::string(folder) + "/" + name, text));
        }
        std::sort(files.begin(), files.end());
        RecordingLogSink log;
        ScopedLogSink scope(&log);
        auto doc = NewProject();
        Run(*doc, files, {{"ShowRelationshipsGraphically", "true"}});
        // The folder's own name, wherever the project or the log gives it.
        auto withoutFolder = [&root](std::string text) {
            for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
                text.replace(at, root.size(), "<folder>");
            }
            return text;
        };
        const std::string project = withoutFolder(IdsByFirstUse(doc->StoreText()));
        const std::string logged = withoutFolder(log.Text());
        if (firstProject.empty()) {
            firstProject = project;
            firstLog = logged;
            // The tree is read: its classes and its error are there to differ.
            EXPECT_NE(project.find("Impl"), std::string::npos);
            EXPECT_NE(logged.find("*** ERROR in <folder>/broken.h"), std::string::npos) << logged;
            continue;
        }
        EXPECT_EQ(project, firstProject);
        EXPECT_EQ(logged, firstLog);
    }
}

// Each syntax error of a run is one line of the log, naming the file and
// the line where it stands, also when that file is read inside another's
// class body.
TEST_F(DocumentReverseProjectTest, AnErrorIsLoggedOnceWhereItStands) {
    const std::string inner = WriteFile("entries.inc", "int a;\nint b;\nvoid f(;\nint c;\n");
    const std::string outer = WriteFile("table.h", "// The table.\n\nstruct Table {\n"
                                                   "#include \"entries.inc\"\n"
                                                   "  int d;\n};\nclass X : public { };\n");
    RecordingLogSink log;
    ScopedLogSink scope(&log);
    auto doc = NewProject();
    Run(*doc, {outer});
    std::vector<std::string> errors;
    const std::string text = log.Text();
    for (size_t at = text.find("*** ERROR"); at != std::string::npos;
         at = text.find("*** ERROR", at + 1)) {
        errors.push_back(text.substr(at, text.find('\r', at) - at));
    }
    EXPECT_EQ(errors,
              (std::vector<std::string>{"*** ERROR in " + inner + "(3): f: ) expected",
                                        "*** ERROR in " + outer + "(7): X: bad base class list"}))
        << text;
}

void DocumentReverseProjectTest::RunTwiceAddsNothing(const std::vector<std::string>& files) {
    auto doc = NewProject();
    auto drawables = [&] {
        size_t count = 0;
        for (size_t i = 0; i < doc->ModelCount(); ++i) {
            count += doc->GetModelAt(i)->Drawables().size();
        }
        return count;
    };
    Run(*doc, files);
    const size_t masters = doc->Masters().Masters().size();
    const size_t first = drawables();
    for (int run = 0; run < 2; ++run) {
        Run(*doc, files);
        EXPECT_EQ(doc->Masters().Masters().size(), masters) << run;
        EXPECT_EQ(drawables(), first) << run;
    }
    for (const auto& master : doc->Masters().Masters()) {
        size_t places = 0;
        for (size_t i = 0; i < doc->ModelCount(); ++i) {
            for (Place* place : Places(doc->GetModelAt(i))) {
                places += place->master == master.get();
            }
        }
        EXPECT_EQ(static_cast<size_t>(master->refCount), places) << master->name;
    }
}

TEST_F(DocumentReverseProjectTest, ARepeatedRunReplacesTheMembersAndReleasesTheirIds) {
    const std::string path = WriteFile("m.h", "class M { int old; void gone(); };");
    auto doc = NewProject();
    Run(*doc, {path});
    Master* m = PlaceNamed(doc->CurrentModel(), "M")->master;
    ASSERT_EQ(m->attributes.size(), 1u);
    ASSERT_EQ(m->methods.size(), 1u);
    // Members that something refers to by id (the journal, a paste) are in
    // the project's map.
    std::vector<std::string> oldIds;
    for (ModelObject* member :
         std::initializer_list<ModelObject*>{m->attributes[0].get(), m->methods[0].get()}) {
        oldIds.push_back(member->guid.Text());
        doc->IdMap().Register(0, member->guid.Text(), true, member);
        ASSERT_EQ(doc->IdMap().Lookup(member->guid.Text()), member);
    }

    ASSERT_TRUE(WriteFileReplacing(path, "class M { int fresh; };"));
    Run(*doc, {path});
    ASSERT_EQ(m->attributes.size(), 1u);
    EXPECT_EQ(m->attributes[0]->name, "fresh");
    EXPECT_TRUE(m->methods.empty());
    for (const std::string& id : oldIds) {
        EXPECT_EQ(doc->IdMap().Lookup(id.c_str()), nullptr) << id;
    }
    const std::string saved = doc->StoreText();
    EXPECT_EQ(saved.find("\"old\""), std::string::npos);
    EXPECT_EQ(saved.find("\"gone\""), std::string::npos);
    EXPECT_NE(saved.find("\"fresh\""), std::string::npos);
    Load(saved);
}

TEST_F(DocumentReverseProjectTest, TheNamedModelIsShownAndTheStepStyleComesBack) {
    const std::vector<std::string> files = {
        WriteFile("s.h", "class Base { };\nclass Derived : public Base { };\n")};
    RecordingFrame frame;
    auto doc = NewProject(false);
    doc->SetFrame(&frame);
    doc->Events().AddObserver(&frame);
    Model* other = doc->NewModel(MkClass, nullptr);
    other->name = "Target";
    other->modelFlags |= MfStepLink;
    Run(*doc, files, {{"ShowAllAttributesAndMethods", "true"}}, "Target");
    EXPECT_EQ(doc->CurrentModel(), other);
    EXPECT_TRUE(Places(doc->FindModelByName("Main")).empty());
    ASSERT_EQ(Places(other).size(), 2u);
    for (Place* place : Places(other)) {
        EXPECT_NE(place->placeFlags & PfCompartments, 0u) << place->master->name;
    }
    // Links are drawn plain during the run and take the step style after it.
    EXPECT_NE(other->modelFlags & MfStepLink, 0u);
    ASSERT_EQ(Links(other).size(), 1u);
    EXPECT_NE(Links(other)[0]->options & LoStepped, 0);
    // Target is the third model: after the new project's own and Main.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"show 2", "tree"}));
    doc->Events().RemoveObserver(&frame);
    doc->SetFrame(nullptr);
}

TEST_F(DocumentReverseProjectTest, IdlModulesBecomePackagesWithTheirInterfaces) {
    const std::vector<std::string> files = {
        WriteFile("m.idl", "module M {\n"
                           "  interface J { };\n"
                           "  interface I : J {\n"
                           "    readonly attribute long x;\n"
                           "    void f(in long a, out string b) raises (E);\n"
                           "  };\n"
                           "};\n")};
    auto doc = NewProject();
    for (int run = 0; run < 2; ++run) {
        DocumentReverseProject project(*doc);
        const std::vector<NameValuePair> options;
        ReverseEngineerFiles(project, "IDL", "", &files, nullptr, &options);
        Model* main = doc->CurrentModel();
        ASSERT_EQ(Places(main).size(), 1u) << run;
        Master* module = Places(main)[0]->master;
        EXPECT_EQ(module->name, "M");
        auto* moduleModel = dynamic_cast<Model*>(module->submodel);
        ASSERT_NE(moduleModel, nullptr);
        ASSERT_EQ(Places(moduleModel).size(), 2u) << run;
        Place* i = PlaceNamed(moduleModel, "I");
        Place* j = PlaceNamed(moduleModel, "J");
        ASSERT_NE(i, nullptr);
        ASSERT_NE(j, nullptr);
        EXPECT_NE(i->master->masterFlags & MasterInterface, 0);
        ASSERT_EQ(i->master->attributes.size(), 1u);
        EXPECT_EQ(i->master->attributes[0]->name, "x");
        ASSERT_EQ(i->master->methods.size(), 1u);
        const MasterMethod& f = *i->master->methods[0];
        EXPECT_EQ(f.name, "f");
        ASSERT_EQ(f.parameters.size(), 2u);
        ASSERT_EQ(f.others.size(), 1u);
        EXPECT_EQ(f.others[0]->name, "E");
        const std::vector<Link*> links = Links(moduleModel);
        ASSERT_EQ(links.size(), 1u) << run;
        EXPECT_EQ(links[0]->GetSource(), i);
        EXPECT_EQ(links[0]->GetTarget(), j);
    }
}

// Modules are scopes: what a module declares outside its interfaces (a
// struct, an exception) is a class of it, and a base is the interface of the
// innermost scope around the declaring one that holds its written scopes, in
// whatever order the files are read; a base the run does not declare stands
// in the module its scopes name, generating no code.
TEST_F(DocumentReverseProjectTest, IdlDeclarationsStayInTheirModulesAndBasesAreFoundByScope) {
    std::vector<std::string> files = {
        WriteFile("a.idl", "struct Top { long t; };\n"
                           "module M {\n"
                           "  struct S { long a; };\n"
                           "  exception E { string why; };\n"
                           "  interface A { };\n"
                           "  module Inner {\n"
                           "    interface B : A { };\n"
                           "    interface C : M::A { };\n"
                           "    interface D : ::M::A { };\n"
                           "    interface F : Other::X { };\n"
                           "    interface G : Far::Away { };\n"
                           "    interface H : Near { };\n"
                           "  };\n"
                           "};\n"),
        WriteFile("b.idl", "module Other { interface X { void g(); }; };\n"),
        WriteFile("c.idl", "module M { module Inner { interface A { }; }; };\n")};
    std::sort(files.begin(), files.end());
    const std::vector<std::string> masters = {"::Top {t}",         "M::S {a}",
                                              "M::E {why}",        "M::A {}",
                                              "M.Inner::A {}",     "M.Inner::B {}",
                                              "M.Inner::C {}",     "M.Inner::D {}",
                                              "M.Inner::F {}",     "M.Inner::G {}",
                                              "M.Inner::H {}",     "Other::X {g}",
                                              "Far::Away {} only", "M.Inner::Near {} only"};
    const std::vector<std::string> links = {
        "M.Inner::B -> M.Inner::A", "M.Inner::C -> M::A",      "M.Inner::D -> M::A",
        "M.Inner::F -> Other::X",   "M.Inner::G -> Far::Away", "M.Inner::H -> M.Inner::Near"};
    auto named = [](const Master* m) { return m->nameSpace + "::" + m->name; };
    std::vector<std::string> order = files;
    do {
        auto doc = NewProject();
        DocumentReverseProject project(*doc);
        const std::vector<NameValuePair> options;
        ReverseEngineerFiles(project, "IDL", "", &order, nullptr, &options);
        std::vector<std::string> gotMasters;
        for (const auto& master : doc->Masters().Masters()) {
            if (master->submodel != nullptr && master->attributes.empty() &&
                master->methods.empty() && (master->masterFlags & MasterInterface) == 0) {
                continue; // a module's package
            }
            std::string members;
            for (const auto& a : master->attributes) {
                members += (members.empty() ? "" : ",") + a->name;
            }
            for (const auto& m : master->methods) {
                members += (members.empty() ? "" : ",") + m->name;
            }
            gotMasters.push_back(named(master.get()) + " {" + members + "}" +
                                 ((master->masterFlags & MasterGenCode) == 0 ? " only" : ""));
        }
        std::vector<std::string> gotLinks;
        for (size_t i = 0; i < doc->ModelCount(); ++i) {
            for (Link* link : Links(doc->GetModelAt(i))) {
                gotLinks.push_back(named(link->GetSource()->GetMaster()) + " -> " +
                                   named(dynamic_cast<Place*>(link->GetTarget())->master));
            }
        }
        std::sort(gotMasters.begin(), gotMasters.end());
        std::sort(gotLinks.begin(), gotLinks.end());
        std::vector<std::string> wantMasters = masters;
        std::vector<std::string> wantLinks = links;
        std::sort(wantMasters.begin(), wantMasters.end());
        std::sort(wantLinks.begin(), wantLinks.end());
        std::string shown;
        for (const std::string& file : order) {
            shown += std::filesystem::path(file).filename().string() + " ";
        }
        EXPECT_EQ(gotMasters, wantMasters) << shown;
        EXPECT_EQ(gotLinks, wantLinks) << shown;
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(DocumentReverseProjectTest, ModelsThatHoldNoPlacesAreLeftAlone) {
    // Without a current model, or into a tool model, nothing is made.
    auto doc = NewProject();
    doc->SetCurrentModel(nullptr);
    const std::vector<std::string> files = {WriteFile("n.h", "class N { };")};
    Run(*doc, files);
    EXPECT_TRUE(doc->Masters().Masters().empty());
    EXPECT_EQ(doc->Folders().revFiles, files);

    DocumentReverseProject project(*doc);
    Model plain;
    EXPECT_EQ(project.AddMasterPlace(&plain, 10, "X", "", false), nullptr);
    EXPECT_EQ(project.FindOrCreatePackage(&plain, "p", "", 12, false), nullptr);
    EXPECT_EQ(project.AddLink(&plain, 0, "", nullptr, nullptr), nullptr);
    EXPECT_EQ(project.EnsureSubmodel(nullptr, &plain), nullptr);
    EXPECT_TRUE(doc->Masters().Masters().empty());
}

TEST_F(DocumentReverseProjectTest, MastersAreFoundByToolNameAndNamespaceAmongManyOfOneName) {
    // Hundreds of classes of one name, each in a namespace of its own, and a
    // package of that name: the tables grow many times over while every
    // entry of one name and tool shares its key but for the namespace.
    auto doc = NewProject();
    Model* main = doc->CurrentModel();
    const int classTool = doc->Template()->FindToolBySemantics(false, SemClass, 10);
    const int packageTool = doc->Template()->FindToolBySemantics(false, SemPackage, 12);
    ASSERT_NE(classTool, packageTool);
    constexpr int kSpaces = 300;
    std::vector<Master*> made;
    {
        DocumentReverseProject project(*doc);
        for (int i = 0; i < kSpaces; ++i) {
            auto* place = dynamic_cast<Place*>(
                project.AddMasterPlace(main, classTool, "Same", "ns" + std::to_string(i), false));
            ASSERT_NE(place, nullptr);
            made.push_back(place->master);
            ASSERT_NE(
                project.AddMasterPlace(main, classTool, "Other" + std::to_string(i), "", false),
                nullptr);
        }
        ASSERT_NE(project.AddMasterPlace(main, packageTool, "Same", "", false), nullptr);
        EXPECT_EQ(doc->Masters().Masters().size(), size_t(2 * kSpaces + 1));
        // The same tool, name and namespace again: a new place of the master.
        auto* again =
            dynamic_cast<Place*>(project.AddMasterPlace(main, classTool, "Same", "ns5", false));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->master, made[5]);
        EXPECT_EQ(doc->Masters().Masters().size(), size_t(2 * kSpaces + 1));
    }
    // A second run indexes the document's masters (newest first) and must
    // answer as the run that made them did.
    for (const bool indexedFromTheDocument : {false, true}) {
        SCOPED_TRACE(indexedFromTheDocument);
        DocumentReverseProject project(*doc);
        if (!indexedFromTheDocument) {
            // A master made by this run before its first look-up: the
            // document's masters are indexed with it.
            ASSERT_NE(project.AddMasterPlace(main, classTool, "Late", "", false), nullptr);
        }
        for (const int i : {0, 1, 5, 150, kSpaces - 1}) {
            EXPECT_EQ(project.FindMaster(classTool, "Same", "ns" + std::to_string(i)), made[i]);
        }
        // No class of the empty namespace: an exact look-up finds none, a
        // reference takes the oldest of any namespace.
        EXPECT_EQ(project.FindMaster(classTool, "Same", ""), nullptr);
        EXPECT_EQ(project.FindMasterInScopes(classTool, "Same", "", ""), made[0]);
        EXPECT_EQ(project.FindMasterInScopes(classTool, "Same", "nsX", ""), nullptr);
        EXPECT_EQ(project.FindMasterInScopes(classTool, "Same", "nsX", "ns7"), made[7]);
        Master* package = project.FindMaster(packageTool, "Same", "");
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->Kind(), packageTool);
        EXPECT_EQ(project.FindMasterInScopes(packageTool, "Same", "", ""), package);
        EXPECT_EQ(project.FindMaster(classTool, "Other17", ""),
                  PlaceNamed(main, "Other17")->master);
        EXPECT_TRUE(project.MayHaveMasterNamed("Same"));
        EXPECT_TRUE(project.MayHaveMasterNamed("Other299"));
        EXPECT_FALSE(project.MayHaveMasterNamed("Other300"));
        EXPECT_FALSE(project.MayHaveMasterNamed(""));
        EXPECT_EQ(project.FindMaster(classTool, "Other300", ""), nullptr);
        // The package of that name placed in the model is found, not made
        // again.
        const size_t masters = doc->Masters().Masters().size();
        EXPECT_NE(project.FindOrCreatePackage(main, "Same", "", packageTool, false), nullptr);
        EXPECT_EQ(doc->Masters().Masters().size(), masters);
    }
}

} // namespace
} // namespace qm
