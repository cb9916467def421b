// The parse tree to masters: packages, masters and their members, links, and
// a second run over the same files.
#include "FakeProject.h"
#include "ReverseTestSupport.h"

#include "model/Members.h"
#include "platform/Log.h"
#include "reverse/LanguageParsers.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace qm {
namespace {

using test::FakeLink;
using test::FakeProject;
using test::ParseText;

constexpr uint32_t kLinks = kRevRelationshipsAsLinks;

// Parses the sources (C++ unless told) in one run and builds the masters
// into the project's current model.
void BuildRun(FakeProject& project, const std::vector<std::string>& sources,
              int language = kLangCpp) {
    SourceParser parser(&project, language);
    for (const std::string& source : sources) {
        ParseText(parser, source, "src.h");
    }
    parser.BuildModelFromParse(&project, project.CurrentModel());
}

// Masters and models make ids: the settings go to a scratch folder.
class BuildModelTest : public test::ModelTest {};

Master* Placed(FakeProject& project, const Model* model, const std::string& name) {
    for (Master* master : project.PlacedMasters(model)) {
        if (master->name == name) {
            return master;
        }
    }
    return nullptr;
}

// "type name" of each of a master's fields, in order.
std::vector<std::string> FieldTexts(const Master& master) {
    std::vector<std::string> fields;
    for (const auto& attribute : master.attributes) {
        fields.push_back(attribute->type + " " + attribute->name);
    }
    return fields;
}

TEST_F(BuildModelTest, QualifiedClassesFromTwoFilesGoIntoPackageSubmodelsOnce) {
    FakeProject project(0);
    const std::vector<std::string> files = {"namespace p.q { class A : public B { }; }",
                                            "namespace p.q { class B { }; }"};
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, files);
        Model* main = project.CurrentModel();
        ASSERT_EQ(project.PlacedMasters(main).size(), 1u) << run;
        Master* p = Placed(project, main, "p");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(project.ToolOf(p), 12);
        EXPECT_EQ(p->masterFlags & 1, 1);
        auto* pModel = dynamic_cast<Model*>(p->submodel);
        ASSERT_NE(pModel, nullptr);
        ASSERT_EQ(project.PlacedMasters(pModel).size(), 1u);
        Master* q = Placed(project, pModel, "q");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->nameSpace, "p");
        auto* qModel = dynamic_cast<Model*>(q->submodel);
        ASSERT_NE(qModel, nullptr);
        EXPECT_EQ(qModel->GetQualifiedName(main), "p.q");
        Master* a = Placed(project, qModel, "A");
        Master* b = Placed(project, qModel, "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->nameSpace, "p.q");
        EXPECT_EQ(project.ToolOf(a), 10);
        std::vector<FakeLink*> links = project.Links(qModel);
        ASSERT_EQ(links.size(), 1u) << run;
        EXPECT_EQ(links[0]->kindCode, 0);
        EXPECT_EQ(links[0]->from->GetMaster(), a);
        EXPECT_EQ(links[0]->to->GetMaster(), b);
        EXPECT_EQ(qModel->Drawables().size(), 3u) << run;
        EXPECT_EQ(project.MasterCount(), 4u) << run;
    }
}

TEST_F(BuildModelTest, ClassTypedAttributesBecomeLinksWhenAsked) {
    // B comes before C in the table's order, so its master exists when C is built.
    const std::string source = "class B { };\n"
                               "class C { B items[10]; B* ptr; B val; B* other; int n; };";
    {
        FakeProject project(kLinks);
        BuildRun(project, {source});
        Model* main = project.CurrentModel();
        Master* a = Placed(project, main, "C");
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->attributes.size(), 1u);
        EXPECT_EQ(a->attributes[0]->name, "n");
        struct Expected {
            const char* name;
            int tool;
            uint32_t flags;
            const char* first;
            const char* second;
        };
        const Expected expected[] = {
            {"items", 3, 0x20, "1", "n"},
            {"ptr", 3, 0x20, "", ""},
            {"val", 1, 0, "", ""},
            {"other", 3, 0x20, "", ""},
        };
        std::vector<FakeLink*> links = project.Links(main);
        ASSERT_EQ(links.size(), std::size(expected));
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i]->name, expected[i].name);
            EXPECT_EQ(links[i]->kindCode, expected[i].tool) << expected[i].name;
            EXPECT_EQ(links[i]->linkFlags, expected[i].flags) << expected[i].name;
            EXPECT_EQ(links[i]->firstLabel, expected[i].first) << expected[i].name;
            EXPECT_EQ(links[i]->secondLabel, expected[i].second) << expected[i].name;
            EXPECT_EQ(links[i]->access, AccessPrivate);
            EXPECT_EQ(links[i]->from->GetMaster(), a);
            EXPECT_EQ(links[i]->to->GetMaster()->name, "B");
        }
        // A second run draws no link twice.
        BuildRun(project, {source});
        EXPECT_EQ(project.Links(main).size(), std::size(expected));
    }
    {
        FakeProject project(0);
        BuildRun(project, {source});
        Master* a = Placed(project, project.CurrentModel(), "C");
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(project.Links(project.CurrentModel()).empty());
        std::vector<std::string> attributes;
        for (const auto& attribute : a->attributes) {
            attributes.push_back(attribute->name + ":" + attribute->type + "[" +
                                 attribute->cardinality + "]");
        }
        EXPECT_EQ(attributes, (std::vector<std::string>{"items:B[10]", "ptr:B*[]", "val:B[]",
                                                        "other:B*[]", "n:int[]"}));
    }
}

// A member typed by a name its class declares itself (an alias, an
// enumeration, a type parameter) holds that type, not a class of the same
// name elsewhere: a link to that class would give the member its type, and
// the generated header would name the wrong class.
TEST_F(BuildModelTest, AMemberTypedByItsClassesOwnTypeIsNoLinkToANamesake) {
    FakeProject project(kLinks);
    BuildRun(project, {"struct Data { int n; };\n"
                       "template <typename T> struct Typed { };\n"
                       "class Plain { Data* d; };\n"
                       "template <class T> class Aliased { typedef Typed<T> Data; Data* d; };\n"
                       "class Used { using Data = Typed<int>; Data d; };\n"
                       "class Enumerated { enum Data { A, B }; Data d; };\n"
                       "template <class Data> class Parameter { Data* d; };\n"});
    Model* main = project.CurrentModel();
    std::vector<std::string> linked;
    for (FakeLink* link : project.Links(main)) {
        linked.push_back(link->from->GetMaster()->name + "." + link->name + "->" +
                         link->to->GetMaster()->name);
    }
    EXPECT_EQ(linked, (std::vector<std::string>{"Plain.d->Data"}));
    for (const char* name : {"Aliased", "Used", "Enumerated", "Parameter"}) {
        Master* master = Placed(project, main, name);
        ASSERT_NE(master, nullptr) << name;
        ASSERT_EQ(master->attributes.size(), 1u) << name;
        EXPECT_EQ(master->attributes[0]->name, "d") << name;
    }
}

// A member of a nested class typed by a simple name means what the classes
// around it declare before a namesake elsewhere: their nested class (also
// when the outer class is in the global namespace), else their alias or
// type parameter, which makes no link at all. An earlier class's nested
// namesake is another class.
TEST_F(BuildModelTest, ANestedClassesMemberNamesWhatItsOuterClassDeclares) {
    struct Case {
        const char* source;
        const char* link; // "" when the member makes no link
    };
    const Case cases[] = {
        {"class Multi { public: class Iter { int a; }; };\n"
         "class Hash { public: class Iter { int b; }; class Keys { Iter i; }; };\n",
         "Keys.i->Hash::Iter"},
        {"namespace n { class Multi { public: class Iter { int a; }; };\n"
         "class Hash { public: class Iter { int b; }; class Keys { Iter i; }; }; }\n",
         "Keys.i->n::Hash::Iter"},
        {"class Multi { public: class Iter { int a; }; };\n"
         "class Hash { public: class Outer { public: class Keys { Iter i; }; }; class Iter { }; "
         "};\n",
         "Keys.i->Hash::Iter"},
        {"class Iter { int a; };\n"
         "class Hash { typedef int Iter; class Keys { Iter i; }; };\n",
         ""},
        {"class Key { int a; };\n"
         "template <class Key> class Hash { class Keys { Key k; }; };\n",
         ""},
    };
    for (const Case& c : cases) {
        FakeProject project(kLinks);
        BuildRun(project, {c.source});
        std::vector<std::string> linked;
        for (FakeLink* link : project.AllLinks()) {
            linked.push_back(link->from->GetMaster()->name + "." + link->name + "->" +
                             link->to->GetMaster()->nameSpace + "::" + link->to->GetMaster()->name);
        }
        EXPECT_EQ(linked,
                  *c.link == 0 ? std::vector<std::string>{} : std::vector<std::string>{c.link})
            << c.source;
    }
}

TEST_F(BuildModelTest, AnAttributeWhoseClassComesLaterStaysAndGetsItsLink) {
    // A is built before Z (the table's order), so Z has no master yet then.
    FakeProject project(kLinks);
    BuildRun(project, {"class A { Z* z; }; class Z { };"});
    Master* a = Placed(project, project.CurrentModel(), "A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->attributes.size(), 1u);
    EXPECT_EQ(a->attributes[0]->type, "Z*");
    ASSERT_EQ(project.Links(project.CurrentModel()).size(), 1u);
    EXPECT_EQ(project.Links(project.CurrentModel())[0]->name, "z");
}

TEST_F(BuildModelTest, ANestedStructWithABaseIsANestedClassNotARecord) {
    // A nested struct of fields alone is kept as a record type of its
    // class; one that derives is a class of its own, with its base, whether
    // it has fields or none (a record would have kept the base as a field).
    const std::string source = "template <class A, class B> struct Impl { typedef A state; };\n"
                               "template <class S, class T> class Fold {\n"
                               "  struct Plain { int x; };\n"
                               "  struct Derived : Impl<S, T> { };\n"
                               "  struct Filled : public Impl<T, S> { int y; };\n"
                               "};\n";
    FakeProject project(0);
    BuildRun(project, {source});
    Master* fold = Placed(project, project.CurrentModel(), "Fold");
    ASSERT_NE(fold, nullptr);
    std::vector<std::string> types;
    for (const auto& type : fold->types)
        types.push_back(type->name);
    EXPECT_EQ(types, std::vector<std::string>{"Plain"});
    auto* submodel = dynamic_cast<Model*>(fold->submodel);
    ASSERT_NE(submodel, nullptr);
    for (const char* name : {"Derived", "Filled"}) {
        Master* nested = Placed(project, submodel, name);
        ASSERT_NE(nested, nullptr) << name;
        EXPECT_TRUE(nested->attributes.size() <= 1u) << name;
    }
}

TEST_F(BuildModelTest, MembersAmongBasesAndLinkedAttributesKeepTheirOrderAndTheLinks) {
    // Methods, types and static attributes between a class's bases and its
    // class-typed attributes, in the class and in a nested one; twice, the
    // second run over the first's masters.
    const std::string source = "class B { };\n"
                               "class C : public B {\n"
                               "  enum E { x, y };\n"
                               "  void f(int a);\n"
                               "  static B shared;\n"
                               "  B* p;\n"
                               "  typedef int T;\n"
                               "  int g() const;\n"
                               "  class N : public B { void h(); B* q; int k; };\n"
                               "  B* r;\n"
                               "};\n";
    for (uint32_t flags : {kLinks, 0u}) {
        FakeProject project(flags);
        for (int run = 0; run < 2; ++run) {
            BuildRun(project, {source});
            Model* main = project.CurrentModel();
            Master* c = Placed(project, main, "C");
            ASSERT_NE(c, nullptr);
            std::vector<std::string> members;
            for (const auto& method : c->methods) {
                members.push_back(method->name + "(" +
                                  (method->parameters.empty() ? "" : method->parameters[0]->name) +
                                  ")");
            }
            for (const auto& type : c->types) {
                members.push_back(type->name);
            }
            for (const auto& attribute : c->attributes) {
                members.push_back(attribute->name);
            }
            const std::vector<std::string> linked = {"f(a)", "g()", "E", "T", "shared"};
            const std::vector<std::string> unlinked = {"f(a)", "g()", "E", "T", "shared", "p", "r"};
            EXPECT_EQ(members, flags != 0 ? linked : unlinked) << run;
            std::vector<std::string> links;
            for (FakeLink* link : project.Links(main)) {
                links.push_back(link->from->GetMaster()->name + ">" + link->name + ">" +
                                link->to->GetMaster()->name);
            }
            const std::vector<std::string> mainLinks = {"C>>B", "C>p>B", "C>r>B"};
            EXPECT_EQ(links, flags != 0 ? mainLinks : std::vector<std::string>{"C>>B"}) << run;
            auto* submodel = dynamic_cast<Model*>(c->submodel);
            ASSERT_NE(submodel, nullptr);
            Master* n = Placed(project, submodel, "N");
            ASSERT_NE(n, nullptr);
            ASSERT_EQ(n->methods.size(), 1u);
            EXPECT_EQ(n->methods[0]->name, "h");
            EXPECT_EQ(n->attributes.size(), flags != 0 ? 1u : 2u) << run;
            EXPECT_EQ(project.Links(submodel).size(), flags != 0 ? 2u : 1u) << run;
        }
    }
}

TEST_F(BuildModelTest, ASecondBuildOfOneParseMakesTheSameMastersAndPlaces) {
    for (uint32_t flags : {kLinks, 0u}) {
        FakeProject project(flags);
        SourceParser parser(&project, kLangCpp);
        ParseText(parser,
                  "namespace n { int free(int a); class B { }; }\n"
                  "class C : public n::B { void f(); enum E { x }; static int s; n::B* p; };",
                  "src.h");
        parser.BuildModelFromParse(&project, project.CurrentModel());
        const size_t masters = project.MasterCount();
        const size_t drawables = project.DrawableCount();
        parser.BuildModelFromParse(&project, project.CurrentModel());
        EXPECT_EQ(project.MasterCount(), masters) << flags;
        EXPECT_EQ(project.DrawableCount(), drawables) << flags;
    }
}

TEST_F(BuildModelTest, MembersAreReplacedByEachRunAndDuplicatesDropped) {
    FakeProject project(0);
    BuildRun(project, {"class A { int x; void f(); };", "class A { int x; void f(); int g(); };"});
    Master* a = Placed(project, project.CurrentModel(), "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->attributes.size(), 1u);
    ASSERT_EQ(a->methods.size(), 2u);
    EXPECT_EQ(a->methods[0]->name, "f");
    EXPECT_EQ(a->methods[1]->name, "g");
    BuildRun(project, {"class A { long y; };"});
    ASSERT_EQ(a->attributes.size(), 1u);
    EXPECT_EQ(a->attributes[0]->name, "y");
    EXPECT_TRUE(a->methods.empty());
    EXPECT_EQ(project.discarded, 3u);
    EXPECT_EQ(project.PlacedMasters(project.CurrentModel()).size(), 1u);
}

// Overloads whose parameters are named alike but typed apart are kept, in
// every language; a method declared twice alike is kept once.
TEST_F(BuildModelTest, OverloadsDifferingInParameterTypesAloneAreKept) {
    struct Case {
        int language;
        const char* source;
    };
    const Case cases[] = {
        {kLangCpp, "class A { void f(const char* s); void f(int s); void f(int s); };"},
        {kLangCSharp, "class A { void f(string s) {} void f(int s) {} void f(int s) {} }"},
        {kLangJava, "class A { void f(String s) {} void f(int s) {} void f(int s) {} }"},
    };
    for (const Case& c : cases) {
        FakeProject project(0);
        BuildRun(project, {c.source}, c.language);
        Master* a = Placed(project, project.CurrentModel(), "A");
        ASSERT_NE(a, nullptr) << c.source;
        ASSERT_EQ(a->methods.size(), 2u) << c.source;
        EXPECT_NE(a->methods[0]->parameters[0]->type, a->methods[1]->parameters[0]->type);
    }
}

// A class template is a class: the class tool, which the generators and the
// pages take as one; its parameters are the master's.
TEST_F(BuildModelTest, GenericClassesTakeTheClassToolAndTheirParameters) {
    FakeProject project(0);
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, {"template <class T, int N = 4> class V { T item; };"});
        ASSERT_EQ(project.PlacedMasters(project.CurrentModel()).size(), 1u) << run;
        Master* v = Placed(project, project.CurrentModel(), "V");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(project.ToolOf(v), 10);
        ASSERT_EQ(v->parameters.size(), 2u);
        EXPECT_EQ(v->parameters[0]->name, "T");
        EXPECT_EQ(v->parameters[1]->name, "N");
        // Each type is the parameter's kind, marked so, with its default.
        EXPECT_EQ(v->parameters[1]->type, "int");
        EXPECT_EQ(v->parameters[1]->value, "4");
        for (const auto& p : v->parameters)
            EXPECT_EQ(p->direction, ParamTypeKind) << p->name;
        EXPECT_EQ(v->attributes.size(), 1u);
    }
}

// A kind written through a macro is the macro's text, wherever in the run
// the macro is defined; a function-like macro or one whose text is no kind
// stays a name.
TEST_F(BuildModelTest, AKindWrittenThroughAMacroIsTheMacrosText) {
    FakeProject project(0);
    BuildRun(project, {"template <KIND F, KINDS... Fs, ODD(1) G, NUMBER n> class S { };",
                       "#define KIND \\\n  template <typename T> \\\n  class\n"
                       "#define KINDS template <class> class\n#define ODD(x) template <x> class\n"
                       "#define NUMBER int\n"});
    Master* s = Placed(project, project.CurrentModel(), "S");
    ASSERT_NE(s, nullptr);
    std::vector<std::string> kinds;
    for (const auto& p : s->parameters)
        kinds.push_back(p->name + ":" + p->type);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"F:template <typename T> class",
                                        "Fs:template <class> class...", "G:ODD(1)", "n:NUMBER"}));
}

TEST_F(BuildModelTest, ATemplateBaseKeepsItsArgumentsOnTheLink) {
    FakeProject project(0);
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, {"template <class K, class V> class Base { };\n"
                           "class Plain { };\n"
                           "template <class T> class D : public Base<T, int>, Plain { };"});
        std::vector<FakeLink*> links = project.Links(project.CurrentModel());
        ASSERT_EQ(links.size(), 2u) << run;
        EXPECT_EQ(links[0]->to->GetMaster()->name, "Base");
        EXPECT_EQ(links[0]->type, "<T,int>");
        EXPECT_EQ(links[1]->to->GetMaster()->name, "Plain");
        EXPECT_EQ(links[1]->type, "");
    }
    // A base named inside an instance of a template derives from that
    // template, the rest of its name on the link.
    FakeProject scoped(0);
    BuildRun(scoped, {"template <int N> struct Seq;\n"
                      "template <int N> struct Make : Seq<N / 2>::type { };"});
    std::vector<FakeLink*> links = scoped.Links(scoped.CurrentModel());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->to->GetMaster()->name, "Seq");
    EXPECT_EQ(links[0]->type, "<N/2>::type");
}

// A base that is a template parameter (or a type named through one) is no
// class of the run: a master of the parameter's bare name that generates no
// code stands for it, one for every template deriving from a parameter of
// that name, and a class of the namespace of that name is not taken for it.
TEST_F(BuildModelTest, ABaseThatIsATemplateParameterIsKept) {
    FakeProject project(0);
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, {"namespace n {\n"
                           "class B { int real; };\n"
                           "template <class B> class X : public B { int x; };\n"
                           "template <class B, class T> struct Y : B, T::Base, Holder<T> { };\n"
                           "template <class T> struct Holder { T t; };\n"
                           "template <class B> struct Outer { struct In : B { }; };\n"
                           "}"});
        std::map<std::string, std::vector<std::string>> bases;
        for (const FakeLink* link : project.AllLinks()) {
            const Master* to = link->to->GetMaster();
            bases[link->from->GetMaster()->name].push_back(
                to->nameSpace + "::" + to->name + link->type +
                ((to->masterFlags & MasterGenCode) != 0 ? "" : " (stand-in)"));
        }
        EXPECT_EQ(bases, (std::map<std::string, std::vector<std::string>>{
                             {"X", {"::B (stand-in)"}},
                             {"Y", {"::B (stand-in)", "::T::Base (stand-in)", "n::Holder<T>"}},
                             {"In", {"::B (stand-in)"}}}))
            << run;
    }
}

// A base that no declaration of the run names (one of the standard library)
// is the target of the inheritance but generates no code; a base declared
// later in the run is a class like any other.
TEST_F(BuildModelTest, ABaseTheRunNeverDeclaresGeneratesNoCode) {
    FakeProject project(0);
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, {"class D : public false_type, Later { };\nclass Later { int x; };"});
        std::vector<FakeLink*> links = project.Links(project.CurrentModel());
        ASSERT_EQ(links.size(), 2u) << run;
        const Master* standIn = links[0]->to->GetMaster();
        EXPECT_EQ(standIn->name, "false_type");
        EXPECT_EQ(standIn->masterFlags & MasterGenCode, 0u) << run;
        const Master* later = links[1]->to->GetMaster();
        EXPECT_EQ(later->name, "Later");
        EXPECT_EQ(later->masterFlags, MasterGenCode) << run;
    }
}

// A base named through a using-declaration of a namespace around the
// derived class is the class the declaration names, in either order of the
// files; none is made up where the base is named.
TEST_F(BuildModelTest, ABaseNamedThroughAUsingDeclarationIsTheClassItNames) {
    const std::vector<std::string> files = {
        "namespace c { namespace m { namespace impl { template <class T> class Base { T t; }; } }\n"
        "using m::impl::Base; }",
        "namespace c { namespace m { namespace e { class D : public Base<int> { int x; }; } } }",
    };
    for (const bool reversed : {false, true}) {
        FakeProject project(0);
        BuildRun(project, reversed ? std::vector<std::string>{files[1], files[0]} : files);
        std::vector<std::string> bases;
        for (Master* master : project.Masters()) {
            if (master->name == "Base") {
                bases.push_back(master->nameSpace);
            }
        }
        EXPECT_EQ(bases, (std::vector<std::string>{"c::m::impl"})) << reversed;
    }
}

// A class template only declared is the primary of the specialisations
// defined beside it: it gets a master with its parameters, unnamed ones too,
// and so does a member class template declared in its class and
// specialised there or outside it. One declared only and never specialised
// still makes none.
TEST_F(BuildModelTest, ADeclaredPrimaryOfASpecialisationGetsAMaster) {
    FakeProject project(0);
    BuildRun(project, {"namespace n { template <typename T, bool B> struct Impl;\n"
                       "template <typename T> struct Impl<T, true> { int x; };\n"
                       "template <typename U> struct Alone;\n"
                       "template <typename T> struct User : Seq<T>, Impl<T, true> { };\n"
                       "template <typename T> struct Seq;\ntemplate <> struct Seq<int> { };\n"
                       "template <typename> struct Elem;\n"
                       "template <int... I> struct Elem<Seq<I...>> { };\n"
                       "template <class... T> class Gen { template <class I> class It;\n"
                       "  template <int... I> class It<Seq<I...>> { }; It<int>* it; };\n"
                       "struct Tr { template <class T, bool = true> struct Disp; };\n"
                       "template <class T> struct Tr::Disp<T, false> { int d; }; }"});
    Master* n = Placed(project, project.CurrentModel(), "n");
    ASSERT_NE(n, nullptr);
    const Model* inside = dynamic_cast<Model*>(n->submodel);
    ASSERT_NE(inside, nullptr);
    // The names of the parameters of a master placed in a model, or "none".
    auto parameters = [&project](const Model* model, const std::string& name) {
        const Master* master = Placed(project, model, name);
        std::vector<std::string> names;
        if (master == nullptr) {
            return std::vector<std::string>{"none"};
        }
        for (const auto& p : master->parameters) {
            names.push_back(p->name);
        }
        return names;
    };
    EXPECT_EQ(parameters(inside, "Impl"), (std::vector<std::string>{"T", "B"}));
    EXPECT_EQ(Placed(project, inside, "Impl")->masterFlags, MasterGenCode);
    EXPECT_NE(Placed(project, inside, "Impl<T,true>"), nullptr);
    // Named as a base before its specialisation is read.
    Master* seq = Placed(project, inside, "Seq");
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->masterFlags, MasterGenCode);
    EXPECT_EQ(Placed(project, inside, "Alone"), nullptr);
    EXPECT_EQ(parameters(inside, "Elem"), (std::vector<std::string>{""}));
    Master* gen = Placed(project, inside, "Gen");
    ASSERT_NE(gen, nullptr);
    const Model* genInside = dynamic_cast<Model*>(gen->submodel);
    ASSERT_NE(genInside, nullptr);
    EXPECT_EQ(parameters(genInside, "It"), (std::vector<std::string>{"I"}));
    EXPECT_NE(Placed(project, genInside, "It<Seq<I...>>"), nullptr);
    // Specialised outside its class.
    Master* tr = Placed(project, inside, "Tr");
    ASSERT_NE(tr, nullptr);
    const Model* trInside = dynamic_cast<Model*>(tr->submodel);
    ASSERT_NE(trInside, nullptr);
    EXPECT_EQ(parameters(trInside, "Disp"), (std::vector<std::string>{"T", ""}));
    EXPECT_NE(Placed(project, trInside, "Disp<T,false>"), nullptr);
}

// A class of a namespace that the run only declares makes no master; the
// namespace's package declares it as a type, so that a generated header can
// name it. A class declared and defined, or a class template, is not one.
// The file level's go to the global namespace's package, which includes
// what a template's defaults name, and no other file's includes.
TEST_F(BuildModelTest, AClassOnlyDeclaredIsATypeOfItsNamespace) {
    FakeProject project(0);
    BuildRun(project, {"namespace p { class Impl; struct Data; class Def;\n"
                       "template <class T> class Tmpl; class User { Impl* impl; };\n"
                       "template <typename T, class A = Alloc<T>> struct Info; }\n"
                       "namespace p { class Def { int x; }; }\nclass Global;",
                       "#include <alloc.h>\ntemplate <typename F, class A = Alloc<F>> class Rgba;\n"
                       "class Shown { int y; };",
                       "#include <other.h>\nstruct Later;"});
    auto typesOf = [](const Master* package) {
        std::vector<std::string> types;
        for (const auto& type : package->types) {
            std::string text = type->name + "=" + type->definition;
            for (const auto& element : type->elements) {
                text += " " + element->name + ":" + element->type + "=" + element->value;
            }
            types.push_back(text);
        }
        std::sort(types.begin(), types.end());
        return types;
    };
    Master* p = Placed(project, project.CurrentModel(), "p");
    ASSERT_NE(p, nullptr);
    // A class template is declared with its parameters and their defaults.
    EXPECT_EQ(typesOf(p), (std::vector<std::string>{"Data=struct Data", "Impl=class Impl",
                                                    "Info=struct Info T:= A:=Alloc<T>",
                                                    "Tmpl=class Tmpl T:="}));
    const Model* inside = dynamic_cast<Model*>(p->submodel);
    ASSERT_NE(inside, nullptr);
    EXPECT_NE(Placed(project, inside, "Def"), nullptr);
    EXPECT_EQ(Placed(project, inside, "Impl"), nullptr);
    EXPECT_EQ(Placed(project, inside, "Tmpl"), nullptr);
    Master* global = Placed(project, project.CurrentModel(), "::");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(typesOf(global),
              (std::vector<std::string>{"Global=class Global", "Later=struct Later",
                                        "Rgba=class Rgba F:= A:=Alloc<F>"}));
    EXPECT_EQ(global->imports, "<alloc.h>");
    EXPECT_EQ(Placed(project, project.CurrentModel(), "Rgba"), nullptr);
    EXPECT_NE(Placed(project, project.CurrentModel(), "Shown"), nullptr);
}

// A member's type that names a macro standing for a class's name names the
// class, even when a later file defines the macro; other macros
// (function-like, of other text, undefined again) stay.
TEST_F(BuildModelTest, AMacroStandingForANameIsExpandedInAMemberType) {
    FakeProject project(0);
    BuildRun(project, {"class A { const std::unique_ptr<SAVER_> s; P<CALL_> c; P<TWO_*> t; "
                       "P<GONE_> g; P<SAVER_X_, SAVER_> n; };",
                       "#define SAVER_ ::lib::Saver\n#define CALL_(x) x\n#define TWO_ a b\n"
                       "#define GONE_ Gone\n#undef GONE_\n"});
    Master* a = Placed(project, project.CurrentModel(), "A");
    ASSERT_NE(a, nullptr);
    std::vector<std::string> types;
    for (const auto& attribute : a->attributes) {
        types.push_back(attribute->type);
    }
    EXPECT_EQ(types,
              (std::vector<std::string>{"std::unique_ptr<::lib::Saver>", "P<CALL_>", "P<TWO_*>",
                                        "P<GONE_>", "P<SAVER_X_,::lib::Saver>"}));
}

// The macros that stand for kinds and names share one bounded table: a
// text of over 200 characters is not kept, nor any macro once 4,096 are
// (whether kind or name), until an #undef makes room.
TEST_F(BuildModelTest, MacroTextsAreBoundedInLengthAndNumber) {
    FakeProject project(0);
    std::string defines;
    for (int i = 0; i < 4094; ++i) {
        defines += "#define FILL" + std::to_string(i) + "_ Filler\n";
    }
    const std::string edge = "::" + std::string(198, 'e');
    defines += "#define EDGE_ " + edge + "\n#define LONG_ ::" + std::string(199, 'l') + "\n";
    defines += "#define NAME_ Kept\n#define KIND template <class> class\n";
    defines += "#undef FILL0_\n#define LATE_ Late\n#define LATER_ Later\n";
    BuildRun(project, {"template <KIND F> class S { P<EDGE_> e; P<LONG_> l; P<NAME_> n; "
                       "P<FILL0_> f0; P<FILL1_> f1; P<LATE_> a; P<LATER_> b; };",
                       defines});
    Master* s = Placed(project, project.CurrentModel(), "S");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->parameters.size(), 1u);
    EXPECT_EQ(s->parameters[0]->type, "KIND") << "defined when the table was full";
    std::vector<std::string> types;
    for (const auto& attribute : s->attributes) {
        types.push_back(attribute->type);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"P<" + edge + ">", "P<LONG_>", "P<Kept>",
                                               "P<FILL0_>", "P<Filler>", "P<Late>", "P<LATER_>"}));
}

TEST_F(BuildModelTest, TypeAliasesOfANamespaceBecomeTypesOfItsPackage) {
    FakeProject project(0);
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, {"namespace p { namespace q { typedef long long Big; class A { }; }\n"
                           "using Millis = long; enum class Level : int { kLow, kHigh = 4 };\n"
                           "template <typename T, int N = 2> using Arr = Box<T, N>;\n"
                           "enum { kLoose }; enum A { kTaken }; }\nenum Global { kG };"});
        Master* p = Placed(project, project.CurrentModel(), "p");
        ASSERT_NE(p, nullptr);
        // The unnamed enumeration keeps its constants, in a type named " ".
        ASSERT_EQ(p->types.size(), 5u) << run;
        const auto unnamed = std::find_if(p->types.begin(), p->types.end(),
                                          [](const auto& type) { return type->name == " "; });
        ASSERT_NE(unnamed, p->types.end());
        EXPECT_EQ((*unnamed)->kind, TypeEnum);
        ASSERT_EQ((*unnamed)->elements.size(), 1u);
        EXPECT_EQ((*unnamed)->elements[0]->name, "kLoose");
        EXPECT_EQ(p->types[1]->name, "Millis");
        EXPECT_EQ(p->types[1]->definition, "long");
        // A named enumeration of the namespace, with its entries.
        const MasterType& level = *p->types[2];
        EXPECT_EQ(level.name, "Level");
        EXPECT_EQ(level.kind, TypeEnum);
        ASSERT_EQ(level.elements.size(), 2u);
        EXPECT_EQ(level.elements[1]->name, "kHigh");
        EXPECT_EQ(level.elements[1]->value, "4");
        EXPECT_EQ(p->types[4]->name, "A");
        // An alias template: its parameters are its elements (name, kind,
        // default).
        const MasterType& arr = *p->types[0];
        EXPECT_EQ(arr.name, "Arr");
        EXPECT_EQ(arr.kind, TypeSimple);
        EXPECT_EQ(arr.definition, "Box<T,N>");
        ASSERT_EQ(arr.elements.size(), 2u);
        EXPECT_EQ(arr.elements[0]->name, "T");
        EXPECT_EQ(arr.elements[0]->type, "");
        EXPECT_EQ(arr.elements[1]->name, "N");
        EXPECT_EQ(arr.elements[1]->type, "int");
        EXPECT_EQ(arr.elements[1]->value, "2");
        Master* q = Placed(project, dynamic_cast<Model*>(p->submodel), "q");
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->types.size(), 1u) << run;
        EXPECT_EQ(q->types[0]->name, "Big");
        EXPECT_EQ(q->types[0]->kind, TypeSimple);
    }
}

// A namespace's package takes as imports the kept #include lines of the
// files declaring its types and functions, each once and in one order
// whatever the order the files are read in; a second run adds none again.
// A namespace declaring only classes takes none (its classes keep them),
// and a file's includes do not go with the next file's declarations.
TEST_F(BuildModelTest, ANamespaceTakesTheIncludesOfTheFilesDeclaringItsTypes) {
    const std::vector<std::string> files = {
        "#include <b/x.h>\n#include <a/y.h>\nnamespace p { typedef long Big; }\n"
        "namespace only { class C {}; }",
        "#include <a/y.h>\n#include \"c/z.h\"\nnamespace p { enum Kind { kOne }; }\n"
        "namespace p { namespace q { template <typename T> using V = T*; } }",
        "#include <d.h>\nnamespace p { void Run(int n); }",
        "namespace p { typedef int Later; }\nnamespace r { typedef int Alone; }",
    };
    const std::vector<std::vector<size_t>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    for (const std::vector<size_t>& order : orders) {
        FakeProject project(0);
        std::vector<std::string> sources;
        for (size_t at : order) {
            sources.push_back(files[at]);
        }
        for (int run = 0; run < 2; ++run) {
            BuildRun(project, sources);
            Master* p = Placed(project, project.CurrentModel(), "p");
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->imports, "\"c/z.h\"\n<a/y.h>\n<b/x.h>\n<d.h>") << order[0] << run;
            Master* q = Placed(project, dynamic_cast<Model*>(p->submodel), "q");
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->imports, "\"c/z.h\"\n<a/y.h>");
            Master* only = Placed(project, project.CurrentModel(), "only");
            ASSERT_NE(only, nullptr);
            EXPECT_EQ(only->imports, "");
            Master* r = Placed(project, project.CurrentModel(), "r");
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->imports, "");
        }
    }
}

// A namespace's type alias that classes derive from is a type of the
// namespace's package whether a class naming it as its base is read before
// or after it (typedef and alias template alike), and each such class keeps
// an inheritance link to a master of the alias's name that generates no code.
TEST_F(BuildModelTest, AnAliasUsedAsABaseStaysTheNamespacesTypeInEitherOrder) {
    const std::vector<std::string> files = {
        "namespace p { template <typename T> struct IsBig : No {};\n"
        "template <typename T> struct IsList : Alias<T> {}; }",
        "namespace p { template <bool B> struct Bool { static const bool v = B; };\n"
        "typedef Bool<false> No;\ntemplate <typename T> using Alias = Bool<true>;\n"
        "template <typename T, typename U> struct IsSame : No {}; }",
    };
    for (const bool aliasFirst : {false, true}) {
        FakeProject project(0);
        const std::vector<std::string> sources =
            aliasFirst ? std::vector<std::string>{files[1], files[0]} : files;
        for (int run = 0; run < 2; ++run) {
            BuildRun(project, sources);
            Master* p = Placed(project, project.CurrentModel(), "p");
            ASSERT_NE(p, nullptr);
            std::vector<std::string> types;
            for (const auto& type : p->types) {
                types.push_back(type->name + "=" + type->definition);
            }
            EXPECT_EQ(types, (std::vector<std::string>{"Alias=Bool<true>", "No=Bool<false>"}))
                << aliasFirst << run;
            auto* pModel = dynamic_cast<Model*>(p->submodel);
            ASSERT_NE(pModel, nullptr);
            std::vector<std::string> links;
            for (FakeLink* link : project.Links(pModel)) {
                const Master* to = link->to->GetMaster();
                links.push_back(link->from->GetMaster()->name + ">" + to->name + " " +
                                std::to_string(to->masterFlags & MasterGenCode));
            }
            std::sort(links.begin(), links.end());
            EXPECT_EQ(links,
                      (std::vector<std::string>{"IsBig>No 0", "IsList>Alias 0", "IsSame>No 0"}))
                << aliasFirst << run;
        }
    }
}

// An inline namespace, written so or opened by a macro that expands to it,
// is a package of its own marked inline, opened again without the word or
// not; what it declares is named from the namespace around it as the
// compiler names it, plainly, through the outer namespace or through the
// inline one, from a sibling namespace too: each base is the one class, in
// every order of the files, and no master stands for a name without the
// inline namespace. Its nested classes, types and functions go with it.
TEST_F(BuildModelTest, AnInlineNamespaceIsAPackageOfItsOwnInEveryOrderOfFiles) {
    namespace fs = std::filesystem;
    constexpr int kPackageTool = 12; // the reader's own without a template
    const fs::path dir = fs::path(scratch.Path()) / "inline";
    fs::create_directories(dir / "lib");
    const std::vector<std::pair<const char*, const char*>> files = {
        {"zone.h", "namespace lib {\ninline namespace v1 {\nstruct Zone { struct Chunk { int "
                   "Size() const; }; };\n"
                   "void Clear(Zone& z);\ntypedef Zone Arena_t;\n}\n}\n"},
        {"user.h", "namespace lib {\nstruct Pool : Zone { };\nstruct Arena : lib::Zone { };\n"
                   "struct Heap : v1::Zone { };\nstruct Chunky : Zone::Chunk { };\n"
                   "namespace v1 { struct Again { }; }\n}\n"},
        {"v2.h", "namespace lib { namespace v2 {\nstruct Object : v1::Zone { };\n"
                 "struct Plain : Zone { };\nstruct Whole : ::lib::v1::Zone { };\n} }\n"},
        {"macro.h", "#define LIB_API_NAMESPACE(ns) inline namespace ns\n"
                    "namespace lib { LIB_API_NAMESPACE(v1) { struct Handle : Zone { }; } }\n"},
    };
    std::vector<std::string> paths;
    for (const auto& [name, text] : files) {
        paths.push_back((dir / "lib" / name).string());
        std::ofstream(paths.back()) << text;
    }
    std::sort(paths.begin(), paths.end());
    do {
        FakeProject project(0);
        for (int run = 0; run < 2; ++run) {
            SourceParser parser(&project, kLangCpp);
            parser.GatherDefines(paths, 1);
            parser.DefineGatheredMacros();
            for (const std::string& path : paths) {
                EXPECT_EQ(parser.ParseCppFile(path), 1) << path;
            }
            parser.BuildModelFromParse(&project, project.CurrentModel());
            std::string order;
            for (const std::string& path : paths) {
                order += fs::path(path).filename().string() + " ";
            }
            std::map<std::string, std::string> spaces; // class -> its namespace
            for (Master* master : project.Masters()) {
                if (project.ToolOf(master) != kPackageTool) {
                    EXPECT_FALSE(spaces.contains(master->name)) << master->name << " " << order;
                    spaces[master->name] = master->nameSpace;
                }
            }
            EXPECT_EQ(spaces, (std::map<std::string, std::string>{{"Again", "lib::v1"},
                                                                  {"Arena", "lib"},
                                                                  {"Chunk", "lib::v1::Zone"},
                                                                  {"Chunky", "lib"},
                                                                  {"Handle", "lib::v1"},
                                                                  {"Heap", "lib"},
                                                                  {"Object", "lib::v2"},
                                                                  {"Plain", "lib::v2"},
                                                                  {"Pool", "lib"},
                                                                  {"Whole", "lib::v2"},
                                                                  {"Zone", "lib::v1"}}))
                << order;
            std::vector<std::string> bases;
            for (FakeLink* link : project.AllLinks()) {
                const Master* to = link->to->GetMaster();
                bases.push_back(link->from->GetMaster()->name + ">" + to->nameSpace +
                                "::" + to->name);
            }
            std::sort(bases.begin(), bases.end());
            bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
            EXPECT_EQ(bases,
                      (std::vector<std::string>{
                          "Arena>lib::v1::Zone", "Chunky>lib::v1::Zone::Chunk",
                          "Handle>lib::v1::Zone", "Heap>lib::v1::Zone", "Object>lib::v1::Zone",
                          "Plain>lib::v1::Zone", "Pool>lib::v1::Zone", "Whole>lib::v1::Zone"}))
                << order;
            const Master* v1 = project.FindMaster(kPackageTool, "v1", "lib");
            ASSERT_NE(v1, nullptr) << order;
            EXPECT_EQ(v1->stereotype.view(), "inline") << order;
            ASSERT_EQ(v1->methods.size(), 1u) << order;
            EXPECT_EQ(v1->methods[0]->name, "Clear") << order;
            ASSERT_EQ(v1->types.size(), 1u) << order;
            EXPECT_EQ(v1->types[0]->name, "Arena_t") << order;
            const Master* lib = project.FindMaster(kPackageTool, "lib", "");
            ASSERT_NE(lib, nullptr) << order;
            EXPECT_EQ(lib->stereotype.view(), "") << order;
            EXPECT_TRUE(lib->methods.empty() && lib->types.empty()) << order;
            const Master* v2 = project.FindMaster(kPackageTool, "v2", "lib");
            ASSERT_NE(v2, nullptr) << order;
            EXPECT_EQ(v2->stereotype.view(), "") << order;
        }
    } while (std::next_permutation(paths.begin(), paths.end()));
}

// The type aliases and enumerations of the file level become types of the
// global namespace's package "::", one per name whatever the order the
// files are read in: an enumeration before a typedef of its name, the
// unnamed enumerations as one. A name a class of the global namespace has
// is left to the class, and a second run adds nothing.
TEST_F(BuildModelTest, TypesOfTheFileLevelBecomeTypesOfTheGlobalNamespacesPackage) {
    const std::vector<std::string> files = {
        "#include <stdint.h>\ntypedef int8_t UBool;\ntypedef enum UCode { kOk, kBad = 2 } UCode;\n"
        "enum { kLoose };\nenum { kMore };\ntypedef struct UText UText;\nstruct UText { int n; };\n"
        "enum UDir { kUp, kDown };",
        "typedef void (*UHook)(UBool);\ntypedef struct { int x; } UPoint;\ntypedef enum UDir "
        "UDir;\ntemplate <typename T> using UPair = Pair<T, T>;\n"
        "namespace icu { typedef int Inner; }",
    };
    for (const bool reversed : {false, true}) {
        FakeProject project(0);
        const std::vector<std::string> sources =
            reversed ? std::vector<std::string>{files[1], files[0]} : files;
        for (int run = 0; run < 2; ++run) {
            BuildRun(project, sources);
            Master* global = Placed(project, project.CurrentModel(), "::");
            ASSERT_NE(global, nullptr);
            EXPECT_EQ(global->nameSpace, "");
            EXPECT_EQ(global->imports, "<stdint.h>");
            std::vector<std::string> types;
            for (const auto& type : global->types) {
                std::string text =
                    type->name + "=" + type->definition + "/" + std::to_string(type->kind);
                for (const auto& element : type->elements) {
                    text += " " + element->name;
                }
                types.push_back(text);
            }
            EXPECT_EQ(types, (std::vector<std::string>{
                                 " =/" + std::to_string(TypeEnum) + " kLoose kMore",
                                 "UBool=int8_t /" + std::to_string(TypeSimple),
                                 "UCode=enum UCode{kOk,kBad=2}/" + std::to_string(TypeSimple),
                                 "UDir=/" + std::to_string(TypeEnum) + " kUp kDown",
                                 "UHook=void(* )(UBool)/" + std::to_string(TypeSimple),
                                 "UPair=Pair<T,T>/" + std::to_string(TypeSimple) + " T"}))
                << reversed << run;
            Master* icu = Placed(project, project.CurrentModel(), "icu");
            ASSERT_NE(icu, nullptr);
            ASSERT_EQ(icu->types.size(), 1u);
        }
    }
}

// A C# enumeration outside every namespace is a type of the global
// namespace's package, with its entries, as one inside a namespace is a type
// of that namespace's; a second run adds it no second time.
TEST_F(BuildModelTest, ACSharpEnumerationOfTheFileLevelIsATypeOfTheGlobalNamespace) {
    FakeProject project(0);
    for (int run = 0; run < 2; ++run) {
        BuildRun(project,
                 {"using System;\n[Flags] public enum State : uint { None = 0, Local = 1 }\n"
                  "namespace N { enum Kind { A } class C { } }"},
                 kLangCSharp);
        Master* global = Placed(project, project.CurrentModel(), "::");
        ASSERT_NE(global, nullptr) << run;
        ASSERT_EQ(global->types.size(), 1u) << run;
        const MasterType& state = *global->types[0];
        std::string text = state.name + "/" + std::to_string(state.kind);
        for (const auto& element : state.elements) {
            text += " " + element->name + "=" + element->value;
        }
        EXPECT_EQ(text, "State/" + std::to_string(TypeEnum) + " None=0 Local=1");
        Master* n = Placed(project, project.CurrentModel(), "N");
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->types.size(), 1u) << run;
        EXPECT_EQ(n->types[0]->name, "Kind");
    }
}

// The functions a namespace declares become methods of its package: each
// overload with its own signature (types that read alike run together too), a function template
// with its head (unnamed parameters and defaults too, which choose the overload), once for a
// declaration and its later definition, and once again after a second run. Definitions of members
// of other scopes, variables and macro calls record nothing; a function outside every namespace
// is the global namespace's, a method of its package "::".
TEST_F(BuildModelTest, FunctionsOfANamespaceBecomeMethodsOfItsPackage) {
    FakeProject project(0);
    const std::string source =
        "namespace p {\n"
        "typedef int Yes;\n"
        "/** Picks the first overload for containers. */\n"
        "template <class C, class It = decltype(begin(C())), class = typename C::iterator>\n"
        "Yes Test(int /* dummy */) { return 0; }\n"
        "template <class C> char Test(long) { return 0; }\n"
        "std::string Name(const Item& item, int width = 4);\n"
        "std::string Name(const Item& other, int w) { return {}; }\n"
        "static bool operator==(Item a, Item b);\n"
        "void Fill(const char a[], size_t n);\n"
        "void Pair(A a, B b);\n"
        "void Pair(AB ab);\n"
        "int counter = 0;\n"
        "Item made(1, 2);\n"
        "void Item::Clear() { }\n"
        "Item::~Item() { }\n"
        "bool Item::operator<(const Item& o) const { return false; }\n"
        "template <typename T> T Box<T>::Get() const { return T(); }\n"
        "template void Sort<int>(int*);\n"
        "template <> void Sort<long>(long* p) { }\n"
        "class Impl* Lost();\n"
        "struct tm ToTM(Time t);\n"
        "struct tm* Now();\n"
        "REGISTER(Item);\n"
        "class After { int x; };\n"
        "namespace q { template <typename... Ts> void Log(Ts&&... ts); }\n"
        "}\n"
        "void Global();\n";
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, {source});
        Master* p = Placed(project, project.CurrentModel(), "p");
        ASSERT_NE(p, nullptr);
        std::vector<std::string> signatures;
        for (const auto& method : p->methods) {
            std::string text = method->returnType + " " + method->name + "(";
            for (const auto& parameter : method->parameters) {
                text += parameter->type + " " + parameter->name +
                        (parameter->value.empty() ? "" : "=" + parameter->value) + ";";
            }
            signatures.push_back(text + ")");
        }
        EXPECT_EQ(signatures,
                  (std::vector<std::string>{
                      "template <typename C, typename It = decltype(begin(C())), typename = "
                      "typename C::iterator> Yes Test(int ;)",
                      "template <typename C> char Test(long ;)",
                      "std::string Name(const Item& item;int width=4;)",
                      "bool operator==(Item a;Item b;)", "void Fill(const char[] a;size_t n;)",
                      "void Pair(A a;B b;)", "void Pair(AB ab;)", "class Impl* Lost()",
                      "struct tm ToTM(Time t;)", "struct tm* Now()"}))
            << run;
        ASSERT_EQ(p->methods.size(), 10u);
        EXPECT_EQ(p->methods[0]->comment, "Picks the first overload for containers. ");
        EXPECT_NE(p->methods[3]->mode & ModeStatic, 0);
        EXPECT_EQ(p->methods[0]->owner, p);
        // The namespace goes on after the functions' bodies.
        const Model* inside = dynamic_cast<Model*>(p->submodel);
        ASSERT_NE(inside, nullptr);
        EXPECT_NE(Placed(project, inside, "After"), nullptr);
        // A namespace that declares nothing but a function gets its package.
        Master* q = Placed(project, inside, "q");
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->methods.size(), 1u);
        EXPECT_EQ(q->methods[0]->returnType, "template <typename... Ts> void");
        EXPECT_EQ(q->methods[0]->parameters[0]->type, "Ts&&...");
        Master* global = Placed(project, project.CurrentModel(), "::");
        ASSERT_NE(global, nullptr);
        ASSERT_EQ(global->methods.size(), 1u) << run;
        EXPECT_EQ(global->methods[0]->returnType + " " + global->methods[0]->name, "void Global");
    }
}

// What no namespace can declare is no function of it: an operator that
// only a class declares (a member read from a file a library includes
// inside a class's braces), and a declaration whose types still call a
// macro the run could not expand. Types that merely look alike stay.
TEST_F(BuildModelTest, WhatNoNamespaceCanDeclareIsNoFunctionOfIt) {
    const struct {
        const char* declaration;
        bool kept;
    } cases[] = {
        {"R operator()(int a);", false},
        {"R operator[](int a);", false},
        {"R* operator->();", false},
        {"Item& operator=(const Item& o);", false},
        {"bool operator!();", false},
        {"bool operator!(Item a);", true},
        {"void* operator new(std::size_t n, void* p, Tag t);", true},
        {"template <typename R> typename encode<Flags_of, 0>::type "
         "classify(Syntax_of(cc_of, EMPTY_OF)(Nullary_of ell_of) cv_of);",
         false},
        {"template <typename R> void swap(function_N<R REPEAT_N_ARGS(PARAMS_M, T)>& f);", false},
        {"REPEAT_N_TYPE(PARAMS_M, T) Make(int n);", false},
        {"void Call(std::function<R(A, B)> f);", true},
        {"void Apply(int (*f)(int, int));", true},
        {"void Take(void (&f)(int), Box<F(int, int)> b);", true},
        {"R (*Lookup(const char* name))(int, int);", true},
        {"std::size_t Count(Item a, COUNT_TYPE n);", true},
        {"decltype(Sum(a, b)) Add(int a, int b);", true},
    };
    for (const auto& c : cases) {
        FakeProject project(0);
        BuildRun(project, {std::string("namespace p {\n") + c.declaration + "\nclass After;\n}\n"});
        Master* p = Placed(project, project.CurrentModel(), "p");
        ASSERT_NE(p, nullptr) << c.declaration;
        EXPECT_EQ(p->methods.size(), c.kept ? 1u : 0u) << c.declaration;
    }
}

// A type named in capitals, as macros are, is the type of what follows it
// though the run has not read its typedef (a header read after this one, or
// none): a declarator written with "*" or "&", a function's name, a
// parameter's name with its bounds. A file's functions and members are the
// same whichever file of the run comes first.
TEST_F(BuildModelTest, ACapitalisedTypeBeforeAPointerIsATypeInAnyOrderOfFiles) {
    const std::string types = "typedef struct asn1_string_st ASN1_TIME;\n"
                              "typedef struct slot_info *CK_SLOT_PTR;\n"
                              "typedef struct param_st OSSL_PARAM;\n";
    const std::string user = "ASN1_TIME *ASN1_TIME_set(ASN1_TIME *s, long t);\n"
                             "EXPORT_API int ASN1_TIME_check(const ASN1_TIME *a);\n"
                             "ASN1_TIME &ASN1_TIME_ref(void);\n"
                             "ASN1_TIME\n"
                             "*ASN1_TIME_next(const ASN1_TIME *a);\n"
                             "CK_SLOT_PTR    get_slot_info   (Uri *uri);\n"
                             "int get_params(Ctx *ctx, OSSL_PARAM params[], OSSL_PARAM p);\n"
                             "struct Holder {\n"
                             "    ASN1_TIME *when;\n"
                             "    EXPORT_API int count;\n"
                             "    ASN1_TIME &At(int i) CONST_MACRO;\n"
                             "};\n";
    for (const bool typesFirst : {true, false}) {
        FakeProject project(0);
        BuildRun(project, typesFirst ? std::vector{types, user} : std::vector{user, types});
        Master* global = Placed(project, project.CurrentModel(), "::");
        ASSERT_NE(global, nullptr) << typesFirst;
        std::vector<std::string> signatures;
        for (const auto& method : global->methods) {
            std::string text = method->returnType + " " + method->name + "(";
            for (const auto& parameter : method->parameters) {
                text += parameter->type + " " + parameter->name + ";";
            }
            signatures.push_back(text + ")");
        }
        EXPECT_EQ(signatures,
                  (std::vector<std::string>{"ASN1_TIME* ASN1_TIME_set(ASN1_TIME* s;long t;)",
                                            "int ASN1_TIME_check(const ASN1_TIME* a;)",
                                            "ASN1_TIME& ASN1_TIME_ref()",
                                            "ASN1_TIME* ASN1_TIME_next(const ASN1_TIME* a;)",
                                            "CK_SLOT_PTR get_slot_info(Uri* uri;)",
                                            "int get_params(Ctx* ctx;OSSL_PARAM[] params;"
                                            "OSSL_PARAM p;)"}))
            << typesFirst;
        Master* holder = Placed(project, project.CurrentModel(), "Holder");
        ASSERT_NE(holder, nullptr) << typesFirst;
        std::vector<std::string> members = FieldTexts(*holder);
        for (const auto& method : holder->methods) {
            members.push_back(method->returnType + " " + method->name + "()");
        }
        EXPECT_EQ(members,
                  (std::vector<std::string>{"ASN1_TIME* when", "int count", "ASN1_TIME& At()"}))
            << typesFirst;
    }
}

// A pointer to a function written with a calling convention the run does
// not define (PR_CALLBACK, from a library's header outside it) is a field
// typed as the compiler reads it, whichever file comes first, also when
// its type is in capitals and its parameters are on the next line; a
// function type is named by the word before its parameters.
TEST_F(BuildModelTest, APointerToAFunctionWithACallingConventionIsAFieldInAnyOrderOfFiles) {
    const std::string types = "typedef unsigned long CK_RV;\n"
                              "typedef struct Info_ CK_INFO;\n";
    const std::string user = "typedef CK_RV (PR_CALLBACK *CK_C_Open)(CK_INFO *info);\n"
                             "typedef int Verify(CK_INFO *info, const char *name);\n"
                             "struct Funcs {\n"
                             "    CK_RV(PR_CALLBACK *Initialize)\n"
                             "    (\n"
                             "        CK_INFO *info,\n"
                             "        void *reserved);\n"
                             "    void(PR_CALLBACK *Finalize)(CK_INFO *info);\n"
                             "    CK_VERSION (*Version)(void);\n"
                             "};\n";
    for (const bool typesFirst : {true, false}) {
        FakeProject project(0);
        BuildRun(project, typesFirst ? std::vector{types, user} : std::vector{user, types});
        Master* funcs = Placed(project, project.CurrentModel(), "Funcs");
        ASSERT_NE(funcs, nullptr) << typesFirst;
        EXPECT_EQ(FieldTexts(*funcs),
                  (std::vector<std::string>{"CK_RV(*)(CK_INFO* info,void* reserved) Initialize",
                                            "void(*)(CK_INFO* info) Finalize",
                                            "CK_VERSION(*)(void) Version"}))
            << typesFirst;
        Master* global = Placed(project, project.CurrentModel(), "::");
        ASSERT_NE(global, nullptr) << typesFirst;
        std::vector<std::string> aliases;
        for (const auto& type : global->types) {
            aliases.push_back(type->name + ": " + type->definition);
        }
        std::ranges::sort(aliases);
        EXPECT_EQ(aliases,
                  (std::vector<std::string>{"CK_C_Open: CK_RV(* )(CK_INFO* info)",
                                            "CK_INFO: struct Info_ ", "CK_RV: unsigned long ",
                                            "Verify: int (CK_INFO* info,const char* name)"}))
            << typesFirst;
    }
}

// A struct two headers of a library each define (an older and a newer
// header of one protocol, which no file includes together) is the one
// definition of the header first by path, whole, whichever order the files
// are read in: not a mix of both definitions' fields, the types of the
// first read.
TEST_F(BuildModelTest, AClassTwoFilesDefineIsOneFilesDefinitionInAnyOrder) {
    const std::pair<const char*, const char*> newer = {
        "rpc/yp.h", "typedef char *domainname;\n"
                    "struct parms { domainname domain; unsigned ordernum; int peer; };\n"};
    const std::pair<const char*, const char*> older = {
        "rpc/yp_prot.h", "struct parms { char *domain; unsigned int ordernum; char *owner; };\n"
                         "struct other { int n; };\n"};
    for (const bool newerFirst : {true, false}) {
        FakeProject project(0);
        SourceParser parser(&project, kLangCpp);
        for (const auto& [path, text] :
             newerFirst ? std::vector{newer, older} : std::vector{older, newer}) {
            ParseText(parser, text, path);
        }
        parser.BuildModelFromParse(&project, project.CurrentModel());
        Master* parms = Placed(project, project.CurrentModel(), "parms");
        ASSERT_NE(parms, nullptr) << newerFirst;
        EXPECT_EQ(FieldTexts(*parms),
                  (std::vector<std::string>{"domainname domain", "unsigned ordernum", "int peer"}))
            << newerFirst;
        EXPECT_NE(Placed(project, project.CurrentModel(), "other"), nullptr) << newerFirst;
    }
}

// A class template two headers only declare, each naming its parameters
// its own way, and specialised: its master's parameters are the same
// whichever header is read first, and a definition's names win over both.
TEST_F(BuildModelTest, AClassTemplateDeclaredTwiceHasOneParameterListInAnyOrder) {
    const char* first = "namespace n { template <class... Types> class variant; }\n";
    const char* second = "namespace n { template <typename... Ts> class variant;\n"
                         "template <class T0, class... Tn> class variant<T0, Tn...> { }; }\n";
    const char* defined = "namespace n { template <class... Alts> class variant { }; }\n";
    struct Case {
        std::vector<const char*> files;
        const char* names;
    };
    const Case cases[] = {
        {{first, second}, "Ts"},
        {{second, first}, "Ts"},
        {{first, defined, second}, "Alts"},
        {{second, first, defined}, "Alts"},
    };
    for (const Case& c : cases) {
        FakeProject project(0);
        std::vector<std::string> files(c.files.begin(), c.files.end());
        BuildRun(project, files);
        Master* n = Placed(project, project.CurrentModel(), "n");
        ASSERT_NE(n, nullptr);
        Master* variant = Placed(project, dynamic_cast<Model*>(n->submodel), "variant");
        ASSERT_NE(variant, nullptr) << c.names;
        std::string names;
        for (const auto& p : variant->parameters) {
            names += (names.empty() ? "" : ",") + p->name;
        }
        EXPECT_EQ(names, c.names) << files[0];
    }
}

// A class template declared in one file and specialised in another is a
// class of the project whichever file is read first: the specialisation
// makes its template a class the run knows, read before or after it.
TEST_F(BuildModelTest, AClassTemplateSpecialisedElsewhereIsAClassInAnyOrderOfFiles) {
    const std::string declared = "template <class P> struct next_impl;\n";
    const std::string specialised = "struct tag { };\n"
                                    "template <> struct next_impl<tag> { int x; };\n";
    for (const bool declaredFirst : {true, false}) {
        FakeProject project(0);
        BuildRun(project, declaredFirst ? std::vector{declared, specialised}
                                        : std::vector{specialised, declared});
        std::vector<std::string> names;
        for (Master* master : project.PlacedMasters(project.CurrentModel())) {
            names.push_back(master->name);
        }
        std::ranges::sort(names);
        EXPECT_EQ(names, (std::vector<std::string>{"next_impl", "next_impl<tag>", "tag"}))
            << declaredFirst;
    }
}

// The constants of a namespace (const or constexpr, static, inline or
// neither) become constant attributes of its package with their values,
// once after a second run, variable templates with their heads apart; so do
// its variables declared extern (defined elsewhere), the word kept apart as
// a head is, whether or not their type is written with its class key; and
// its other variables, neither const nor static (a writer declares them
// extern). A variable of the file level is not kept, and a macro call with a
// literal before a constant (_Pragma("...")) does not make it a variable.
TEST_F(BuildModelTest, ConstantsOfANamespaceBecomeAttributesOfItsPackage) {
    FakeProject project(0);
    const std::string source =
        "namespace v {\n"
        "const int kPointerSize = sizeof(void*);\n"
        "constexpr int kTaggedSize = kPointerSize;\n"
        "static constexpr int kTagBits = 2;\n"
        "inline constexpr long kInline = 3;\n"
        "constexpr inline long kInlineAfter = 4;\n"
        "constexpr const char* kName = \"v\";\n"
        "constexpr static double kScale = 2.5;\n"
        "int counter;\n"
        "static double ratio = 0.5;\n"
        "extern const int kElsewhere;\n"
        "extern char* names[];\n"
        "extern ::std::string label;\n"
        "Item item(1, 2);\n"
        "_Pragma(\"GCC diagnostic push\")\n"
        "template <typename T> constexpr bool kIsPointer = false;\n"
        "template <class T, int N = 2> inline constexpr T kPi[N] = {3};\n"
        "template <> constexpr bool kIsPointer<void*> = true;\n"
        "template <int D> const unsigned char Table<D>::kBits[4] = {0, 1, 0, 1};\n"
        "template <char... Cs> const char Str<Cs...>::str[sizeof...(Cs) + 1] = {Cs..., 0};\n"
        "const int Outer::kPair[2] = {1, 2};\n"
        "extern class Peer peer;\n"
        "extern struct Item items[], *first;\n"
        "constexpr struct Size kZero{0};\n"
        "struct Item plain;\n"
        "extern enum Mode mode;\n"
        "extern union Cell cell;\n"
        "class After { int x;\n"
        "  template <class U> static constexpr bool kBig = sizeof(U) > 8; };\n"
        "}\n"
        "int global_count;\n";
    for (int run = 0; run < 2; ++run) {
        BuildRun(project, {source});
        Master* v = Placed(project, project.CurrentModel(), "v");
        ASSERT_NE(v, nullptr);
        std::vector<std::string> constants;
        // A variable template's head is kept apart from its type.
        auto text = [](const MasterAttribute& attribute) {
            return (attribute.container.empty() ? "" : "[" + attribute.container + "] ") +
                   attribute.type +
                   (attribute.cardinality.empty() ? "" : "[" + attribute.cardinality + "]") + " " +
                   attribute.name + "=" + attribute.value;
        };
        std::vector<std::string> variables;
        for (const auto& attribute : v->attributes) {
            EXPECT_EQ(attribute->mode & ModeStatic, 0) << attribute->name;
            if (attribute->container != "extern" && (attribute->mode & ModeConst) == 0) {
                variables.push_back(attribute->name);
            }
            constants.push_back(text(*attribute));
        }
        EXPECT_EQ(variables, (std::vector<std::string>{"counter", "ratio", "plain"}));
        EXPECT_EQ(constants,
                  (std::vector<std::string>{"int kPointerSize=sizeof(void*)",
                                            "int kTaggedSize=kPointerSize",
                                            "int kTagBits=2",
                                            "long kInline=3",
                                            "long kInlineAfter=4",
                                            "const char* kName=\"v\"",
                                            "double kScale=2.5",
                                            "int counter=",
                                            "double ratio=0.5",
                                            "[extern] int kElsewhere=",
                                            "[extern] char*[] names=",
                                            "[extern] ::std::string label=",
                                            "[template <typename T>] bool kIsPointer=false",
                                            "[template <typename T, int N = 2>] T[N] kPi={3}",
                                            "[extern] class Peer peer=",
                                            "[extern] struct Item[] items=",
                                            "[extern] struct Item* first=",
                                            "struct Size kZero={0}",
                                            "struct Item plain=",
                                            "[extern] enum Mode mode=",
                                            "[extern] union Cell cell="}))
            << run;
        const Master* global = Placed(project, project.CurrentModel(), "::");
        EXPECT_TRUE(global == nullptr || global->attributes.empty());
        const Model* inside = dynamic_cast<Model*>(v->submodel);
        ASSERT_NE(inside, nullptr);
        Master* after = Placed(project, inside, "After");
        ASSERT_NE(after, nullptr);
        ASSERT_EQ(after->attributes.size(), 2u);
        EXPECT_EQ(text(*after->attributes[1]), "[template <typename U>] bool kBig=sizeof(U)>8");
    }
}

// A namespace's function whose return type names an enumeration by its tag
// ("enum Mode Pick(int v);", C style) is a method of the package as any
// other, declared or defined, while the enumeration written before it stays
// a type of the package; at file level such a function is the global
// namespace's, and the declarations after it are read.
//
// So is one whose return type trails its parameters (auto f(int) -> T&;, an
// operator's and a function template's too), one named in parentheses, and
// nothing is kept of a definition of another scope's member named so; none
// of them is reported.
TEST_F(BuildModelTest, AFunctionReturningAnEnumByItsTagIsAFunctionOfItsNamespace) {
    RecordingLogSink log;
    ScopedLogSink scope(&log);
    const struct {
        const char* source;
        std::vector<std::string> signatures;
    } cases[] = {
        {"namespace p {\nenum Mode { A, B };\nenum Mode Pick(int v);\nclass After { int x; };\n}",
         {"enum Mode Pick(int v;)"}},
        {"namespace p {\nenum Mode { A, B };\nenum Mode Pick(int v) { return A; }\n"
         "enum Mode* Modes();\nclass After { int x; };\n}",
         {"enum Mode Pick(int v;)", "enum Mode* Modes()"}},
        {"enum Mode { A, B };\nenum Mode Global(int v);\n"
         "namespace p {\nenum Mode Pick(void);\nclass After { int x; };\n}",
         {"enum Mode Pick()"}},
        {"namespace p {\nclass Str { };\nauto operator+=(Str& s, int v) -> Str&;\n"
         "auto Find(const char* k) -> const Str*;\nstatic auto Count() -> int { return 0; }\n"
         "template <typename T> auto Get(T t) -> T&;\nclass After { int x; };\n}",
         {"Str& operator+=(Str& s;int v;)", "const Str* Find(const char* k;)", "int Count()",
          "template <typename T> T& Get(T t;)"}},
        {"namespace p {\nclass Device { };\nResult (Free)(Pool pool, int n);\n"
         "template <typename D> inline void (Device::free)(Pool pool, D const& d) const noexcept\n"
         "{ d.f(pool); }\n__inline__ Result (Device::wait)(int t) const { return {}; }\n"
         "class After { int x; };\n}",
         {"Result Free(Pool pool;int n;)"}},
    };
    for (const auto& c : cases) {
        FakeProject project(0);
        BuildRun(project, {c.source});
        Master* p = Placed(project, project.CurrentModel(), "p");
        ASSERT_NE(p, nullptr) << c.source;
        std::vector<std::string> signatures;
        for (const auto& method : p->methods) {
            std::string text = method->returnType + " " + method->name + "(";
            for (const auto& parameter : method->parameters) {
                text += parameter->type + " " + parameter->name + ";";
            }
            signatures.push_back(text + ")");
        }
        EXPECT_EQ(signatures, c.signatures) << c.source;
        const Model* inside = dynamic_cast<Model*>(p->submodel);
        ASSERT_NE(inside, nullptr) << c.source;
        EXPECT_NE(Placed(project, inside, "After"), nullptr) << c.source;
        EXPECT_EQ(log.Text(), "") << c.source;
        log.Clear();
    }
}

// A C++ method declared to throw nothing keeps it (noexcept, noexcept(true)
// and the older throw()), so that a method generated to override it can say
// so too; one that may throw, or whose condition the declaration alone
// cannot keep, does not.
TEST_F(BuildModelTest, AMethodThatThrowsNothingKeepsIt) {
    FakeProject project(0);
    BuildRun(project, {"class E {\n"
                       "  virtual const char* what() const noexcept;\n"
                       "  void swap(E& o) noexcept(true) { }\n"
                       "  void old() const throw();\n"
                       "  void may() noexcept(false);\n"
                       "  template <class T> void moved(T t) noexcept(noexcept(T(t)));\n"
                       "  void listed() throw(Bad);\n"
                       "  void plain() const;\n"
                       "};\n"
                       "namespace n { int Count(const E& e) noexcept; }\n"});
    std::vector<std::string> throwsNothing;
    for (Master* master : {Placed(project, project.CurrentModel(), "E"),
                           Placed(project, project.CurrentModel(), "n")}) {
        ASSERT_NE(master, nullptr);
        for (const auto& method : master->methods) {
            if ((method->mode & ModeNoexcept) != 0) {
                throwsNothing.push_back(method->name);
            }
        }
    }
    EXPECT_EQ(throwsNothing, (std::vector<std::string>{"what", "swap", "old", "Count"}));
}

// A C++ function declared constexpr keeps it, in a class and in a
// namespace, whatever stands before or after the word, so that a header
// generated from the model can be used in constant expressions again; a
// constexpr variable stays a constant, and a const method is not constexpr.
TEST_F(BuildModelTest, AConstexprFunctionKeepsIt) {
    FakeProject project(0);
    BuildRun(project, {"struct S {\n"
                       "  constexpr int size() const { return 1; }\n"
                       "  static constexpr S zero() { return S(); }\n"
                       "  constexpr explicit S(int v) : v_(v) { }\n"
                       "  template <typename T> constexpr T as() const;\n"
                       "  [[nodiscard]] constexpr bool empty() const noexcept;\n"
                       "  constexpr auto (parenthesised)(int t) -> int;\n"
                       "  int plain() const;\n"
                       "  static constexpr int kN = 3;\n"
                       "  int v_;\n"
                       "};\n"
                       "namespace n { constexpr int Twice(int x) { return 2 * x; }\n"
                       "inline constexpr int kTwo = 2; int Runtime(int x); }\n"});
    std::vector<std::string> declared;
    for (Master* master : {Placed(project, project.CurrentModel(), "S"),
                           Placed(project, project.CurrentModel(), "n")}) {
        ASSERT_NE(master, nullptr);
        for (const auto& method : master->methods) {
            if ((method->mode & ModeConstexpr) != 0) {
                declared.push_back(method->name);
            }
        }
        for (const auto& attribute : master->attributes) {
            EXPECT_NE(attribute->name == "kN" || attribute->name == "kTwo",
                      (attribute->mode & ModeConst) == 0)
                << attribute->name;
        }
    }
    EXPECT_EQ(declared, (std::vector<std::string>{"size", "zero", "S", "as", "empty",
                                                  "parenthesised", "Twice"}));
}

// A header read twice in one run (named by two paths, "a.h" and
// "sub/../a.h") gives a nested record its members once: a record holding
// two members of one name is no declaration a compiler reads.
TEST_F(BuildModelTest, ARecordReadTwiceHoldsEachMemberOnce) {
    const std::string source = "namespace lib { template <typename A> class Pool {\n"
                               "    struct Chunk { unsigned long capacity; Chunk* next; };\n"
                               "    Chunk* head_;\n"
                               "}; }\n";
    for (int reads = 1; reads <= 3; ++reads) {
        FakeProject project;
        BuildRun(project, std::vector<std::string>(size_t(reads), source));
        Master* lib = Placed(project, project.CurrentModel(), "lib");
        ASSERT_NE(lib, nullptr);
        Master* pool = Placed(project, dynamic_cast<Model*>(lib->submodel), "Pool");
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool->types.size(), 1u) << reads << " reads";
        std::vector<std::string> names;
        for (const auto& element : pool->types[0]->elements) {
            names.push_back(element->name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"capacity", "next"})) << reads << " reads";
    }
}

TEST_F(BuildModelTest, NodesBecomeMasterFieldsAndMemberRecords) {
    FakeProject project(kRevRecordFileNames);
    BuildRun(project, {"/** Doc. */ class A {\n"
                       "  public:\n"
                       "    static const int N = 3;\n"
                       "    virtual int f(int a = 1, char* b[]) const throw(E);\n"
                       "    enum Color { red = 1, green };\n"
                       "    typedef unsigned long Id;\n"
                       "    struct Point { int x; int y; };\n"
                       "    class Inner { void g(); };\n"
                       "    template <typename T> struct Bind { T value; };\n"
                       "    exception Bad { long code; };\n"
                       "};\n"});
    Master* a = Placed(project, project.CurrentModel(), "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->comment, "Doc. ");
    EXPECT_EQ(a->file, "src.h");
    EXPECT_EQ(a->access, AccessPackage);
    EXPECT_EQ(a->masterFlags, MasterGenCode);
    ASSERT_EQ(a->attributes.size(), 1u);
    EXPECT_EQ(a->attributes[0]->access, AccessPublic);
    EXPECT_EQ(a->attributes[0]->mode, ModeAnnotate | ModeStatic | ModeConst);
    EXPECT_EQ(a->attributes[0]->value, "3");
    ASSERT_EQ(a->methods.size(), 1u);
    const MasterMethod& f = *a->methods[0];
    EXPECT_EQ(f.returnType, "int");
    EXPECT_EQ(f.mode, ModeAnnotate | ModeConst | ModeVirtual);
    ASSERT_EQ(f.parameters.size(), 2u);
    EXPECT_EQ(f.parameters[0]->value, "1");
    EXPECT_EQ(f.parameters[1]->type, "char*[]");
    ASSERT_EQ(f.others.size(), 1u);
    EXPECT_EQ(f.others[0]->name, "E");
    EXPECT_EQ(f.others[0]->kind, 0);
    ASSERT_EQ(a->types.size(), 3u);
    EXPECT_EQ(a->types[0]->kind, TypeEnum);
    ASSERT_EQ(a->types[0]->elements.size(), 2u);
    EXPECT_EQ(a->types[0]->elements[0]->value, "1");
    EXPECT_EQ(a->types[1]->kind, TypeSimple);
    EXPECT_EQ(a->types[1]->definition, "unsigned long ");
    EXPECT_EQ(a->types[2]->name, "Point");
    EXPECT_EQ(a->types[2]->kind, TypeStruct);
    EXPECT_EQ(a->types[2]->elements.size(), 2u);
    ASSERT_EQ(a->exceptions.size(), 1u);
    EXPECT_EQ(a->exceptions[0]->members.size(), 1u);
    // The nested class is a master in A's submodel.
    auto* submodel = dynamic_cast<Model*>(a->submodel);
    ASSERT_NE(submodel, nullptr);
    Master* inner = Placed(project, submodel, "Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->access, AccessPublic);
    EXPECT_EQ(inner->methods.size(), 1u);
    // A struct template is a class: its parameter is no field.
    Master* bind = Placed(project, submodel, "Bind");
    ASSERT_NE(bind, nullptr);
    ASSERT_EQ(bind->parameters.size(), 1u);
    EXPECT_EQ(bind->parameters[0]->name, "T");
    EXPECT_EQ(bind->attributes.size(), 1u);
}

// A member's access code is what its sign is drawn from: one written
// without an access word has its language's default, not the private
// access a code of 0 is shown as.
TEST_F(BuildModelTest, AMemberWithoutAnAccessWordHasItsLanguagesDefaultAccess) {
    struct Case {
        int language;
        const char* source;
        std::vector<std::pair<std::string, int>> access; // member name, access
    };
    const Case cases[] = {
        {kLangJava,
         "class A {\n  int a;\n  private int b;\n  protected int c;\n  public int d;\n"
         "  void f() { }\n  public void g() { }\n}\n",
         {{"a", AccessPackage},
          {"b", AccessPrivate},
          {"c", AccessProtected},
          {"d", AccessPublic},
          {"f", AccessPackage},
          {"g", AccessPublic}}},
        // An interface's members are public whatever is written.
        {kLangJava,
         "interface A { int a = 1; void f(); }",
         {{"a", AccessPublic}, {"f", AccessPublic}}},
        {kLangCSharp,
         "class A { int a; internal int b; protected internal int c; public int d;\n"
         "  internal void f() { } void g() { } }",
         {{"a", 0},
          {"b", AccessPackage},
          {"c", AccessProtected},
          {"d", AccessPublic},
          {"f", AccessPackage},
          {"g", 0}}},
    };
    for (const Case& c : cases) {
        FakeProject project(0);
        SourceParser parser(&project, c.language);
        parser.OpenSourceText("A", c.source);
        if (c.language == kLangJava) {
            ParseJavaInput(parser);
        } else {
            ParseCSharpInput(parser);
        }
        parser.CloseSourceFile();
        parser.BuildModelFromParse(&project, project.CurrentModel());
        Master* a = Placed(project, project.CurrentModel(), "A");
        ASSERT_NE(a, nullptr) << c.source;
        std::map<std::string, int> found;
        for (const auto& attribute : a->attributes) {
            found[attribute->name] = attribute->access;
        }
        for (const auto& method : a->methods) {
            found[method->name] = method->access;
        }
        for (const auto& [name, access] : c.access) {
            ASSERT_EQ(found.count(name), 1u) << name << " in " << c.source;
            EXPECT_EQ(found[name], access) << name << " in " << c.source;
        }
    }
    // A field drawn as a link gives the link its access.
    FakeProject project(kLinks);
    SourceParser parser(&project, kLangJava);
    parser.OpenSourceText("A.java", "class A { B b; }\nclass B { }\n");
    ParseJavaInput(parser);
    parser.CloseSourceFile();
    parser.BuildModelFromParse(&project, project.CurrentModel());
    std::vector<FakeLink*> links = project.Links(project.CurrentModel());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->access, AccessPackage);
}

TEST_F(BuildModelTest, IdlInterfacesModulesAndParameterDirections) {
    FakeProject project(0);
    BuildRun(project,
             {"module M { interface J { }; interface I : J {"
              " readonly attribute long x; void f(in long a, out string b, inout long c)"
              " raises (E) context (\"ctx\"); }; };"},
             kLangIdl);
    Master* m = Placed(project, project.CurrentModel(), "M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(project.ToolOf(m), 12);
    auto* mModel = dynamic_cast<Model*>(m->submodel);
    ASSERT_NE(mModel, nullptr);
    Master* i = Placed(project, mModel, "I");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->masterFlags, MasterGenCode | MasterInterface);
    ASSERT_EQ(i->methods.size(), 1u);
    std::vector<int> directions;
    for (const auto& parameter : i->methods[0]->parameters) {
        directions.push_back(parameter->direction);
    }
    EXPECT_EQ(directions, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(i->methods[0]->others.size(), 2u);
    EXPECT_EQ(i->methods[0]->others[1]->kind, 1);
    ASSERT_EQ(project.Links(mModel).size(), 1u);
    EXPECT_EQ(project.Links(mModel)[0]->to->GetMaster()->name, "J");
    // A second run keeps the module's one place.
    const size_t drawables = project.DrawableCount();
    BuildRun(project, {"module M { interface J { }; interface I : J { }; };"}, kLangIdl);
    EXPECT_EQ(project.PlacedMasters(project.CurrentModel()).size(), 1u);
    EXPECT_EQ(project.DrawableCount(), drawables);
}

// A module reopened in several files lists its definitions by the files'
// paths, then as each file writes them (a definition declared in two files
// standing where its first file has it), and keeps the comment of its
// first file: the order the files are read in changes nothing.
TEST_F(BuildModelTest, AnIdlModuleReopenedInSeveralFilesIsOrderedByItsFiles) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"b.idl", "// Second.\nmodule M { interface B { }; struct S { long x; }; };"},
        {"a.idl", "// First.\nmodule M { interface A2 { }; interface B;"
                  " union U switch (long) { case 1: long y; }; interface A1 { }; };"},
    };
    for (const bool reversed : {false, true}) {
        FakeProject project(0);
        SourceParser parser(&project, kLangIdl);
        for (size_t at = 0; at < files.size(); ++at) {
            const auto& [name, text] = files[reversed ? files.size() - 1 - at : at];
            ParseText(parser, text, name);
        }
        parser.BuildModelFromParse(&project, project.CurrentModel());
        Master* m = Placed(project, project.CurrentModel(), "M");
        ASSERT_NE(m, nullptr) << reversed;
        EXPECT_EQ(m->comment, "First.") << reversed;
        std::vector<std::string> names;
        for (const Master* master : project.PlacedMasters(dynamic_cast<Model*>(m->submodel))) {
            names.push_back(master->name);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"A2", "B", "U", "A1", "S"})) << reversed;
    }
}

// A value type is a class: a base it names that the run does not declare
// is a class too, and the interfaces it supports are linked as implemented.
TEST_F(BuildModelTest, AnIdlValueTypeIsAClassWithItsBasesAndSupportedInterfaces) {
    FakeProject project(0);
    BuildRun(project,
             {"module M { interface I { }; valuetype V : Outside supports I {"
              " public long x; factory make(in long x); }; };"},
             kLangIdl);
    Master* m = Placed(project, project.CurrentModel(), "M");
    ASSERT_NE(m, nullptr);
    auto* model = dynamic_cast<Model*>(m->submodel);
    Master* v = Placed(project, model, "V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->masterFlags & MasterInterface, 0);
    ASSERT_EQ(v->attributes.size(), 1u);
    ASSERT_EQ(v->methods.size(), 1u);
    EXPECT_EQ(v->methods[0]->name, "make");
    Master* outside = Placed(project, model, "Outside");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->masterFlags & MasterInterface, 0);
    std::vector<std::string> targets;
    for (const auto* link : project.Links(model)) {
        targets.push_back(link->to->GetMaster()->name);
    }
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"I", "Outside"}));
}

// Modules are scopes: an interface of one name in two modules is two
// masters, each in its module with its own operations, and a base named
// inside a module is that module's interface.
TEST_F(BuildModelTest, IdlInterfacesOfOneNameInTwoModulesStayApart) {
    FakeProject project(0);
    BuildRun(project,
             {"module A { interface Base { }; interface I : Base { void fromA(); }; };",
              "module B { interface Base { }; interface I : Base { void fromB(); void more(); };"
              " module Inner { interface I { void deep(); }; }; };"},
             kLangIdl);
    struct Case {
        std::vector<const char*> path;
        const char* nameSpace;
        std::vector<std::string> methods;
    };
    const Case cases[] = {
        {{"A"}, "A", {"fromA"}},
        {{"B"}, "B", {"fromB", "more"}},
        {{"B", "Inner"}, "B.Inner", {"deep"}},
    };
    for (const Case& c : cases) {
        Model* model = project.CurrentModel();
        for (const char* module : c.path) {
            Master* package = Placed(project, model, module);
            ASSERT_NE(package, nullptr) << module;
            model = dynamic_cast<Model*>(package->submodel);
            ASSERT_NE(model, nullptr) << module;
        }
        Master* i = Placed(project, model, "I");
        ASSERT_NE(i, nullptr) << c.nameSpace;
        EXPECT_EQ(i->nameSpace, c.nameSpace);
        std::vector<std::string> methods;
        for (const auto& method : i->methods) {
            methods.push_back(method->name);
        }
        EXPECT_EQ(methods, c.methods) << c.nameSpace;
        if (c.path.size() == 1) {
            ASSERT_EQ(project.Links(model).size(), 1u) << c.nameSpace;
            EXPECT_EQ(project.Links(model)[0]->to->GetMaster()->nameSpace, c.nameSpace);
        }
    }
}

// Java: a generic base's type arguments go to its link, and the imports of
// each file to the masters of the types it declares (not to a type it only
// names), on every run.
TEST_F(BuildModelTest, JavaBaseArgumentsAndFileImports) {
    FakeProject project(0);
    for (int run = 0; run < 2; ++run) {
        SourceParser parser(&project, kLangJava);
        for (const char* source : {"import java.util.List;\nimport static a.B.*;\n"
                                   "class D extends Base<List<String>> implements Named { }\n",
                                   "class Base<T, N extends Number> { }"}) {
            parser.OpenSourceText("D.java", source);
            ParseJavaInput(parser);
            parser.CloseSourceFile();
        }
        parser.BuildModelFromParse(&project, project.CurrentModel());
        Master* d = Placed(project, project.CurrentModel(), "D");
        Master* base = Placed(project, project.CurrentModel(), "Base");
        Master* named = Placed(project, project.CurrentModel(), "Named");
        ASSERT_NE(d, nullptr);
        ASSERT_NE(base, nullptr);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(d->imports, "java.util.List\nstatic a.B.*");
        EXPECT_EQ(base->imports, "");
        EXPECT_EQ(named->imports, "");
        // Only a bound is marked as one.
        ASSERT_EQ(base->parameters.size(), 2u);
        EXPECT_EQ(base->parameters[0]->direction, 0);
        EXPECT_EQ(base->parameters[1]->type, "Number");
        EXPECT_EQ(base->parameters[1]->direction, ParamTypeBound);
        std::vector<FakeLink*> links = project.Links(project.CurrentModel());
        ASSERT_EQ(links.size(), 2u) << run;
        EXPECT_EQ(links[0]->to->GetMaster(), base);
        EXPECT_EQ(links[0]->type, "<List<String>>");
        EXPECT_EQ(links[1]->to->GetMaster(), named);
        EXPECT_EQ(links[1]->type, "");
    }
}

// The kinds of Java type the class tool cannot tell are the masters'
// stereotypes (a class nested without "static" in a class, an enumeration
// or a record is inner; one in an interface is not); a base the run never declares generates no
// code, and one named through its outer type is that nested type's master.
TEST_F(BuildModelTest, JavaRecordsSealedTypesAndBasesDeclaredElsewhere) {
    FakeProject project(0);
    SourceParser parser(&project, kLangJava);
    for (const char* source : {"package p; public sealed interface Shape permits Circle, Box { }\n"
                               "record Circle(double r) implements Shape { }\n"
                               "non-sealed class Box implements Shape, Spliterator<Box> { }\n"
                               "class W<T> implements WatchEvent.Kind<T> { }\n"
                               "class Op extends Sink.Chained { }\n",
                               "package p; class Sink { static class Chained { } class Inner { }\n"
                               "  interface I { class InI { } } enum E { A; class InE { } }\n"
                               "  record R() { class InR { } }\n"
                               "  class Deep { class Deeper extends Chained { } }\n"
                               "  static class Ring { static class Link extends Ring { } } }\n"}) {
        parser.OpenSourceText("S.java", source);
        ParseJavaInput(parser);
        parser.CloseSourceFile();
    }
    parser.BuildModelFromParse(&project, project.CurrentModel());
    struct Case {
        const char* name;
        const char* nameSpace;
        const char* stereotype;
        bool generates;
    };
    const Case cases[] = {
        {"Shape", "p", "sealed", true},     {"Circle", "p", "record", true},
        {"Box", "p", "non-sealed", true},   {"W", "p", "", true},
        {"Spliterator", "p", "", false},    {"WatchEvent.Kind", "p", "", false},
        {"Chained", "p.Sink", "", true},    {"Inner", "p.Sink", "inner", true},
        {"InI", "p.Sink.I", "", true},      {"E", "p.Sink", "enum", true},
        {"InE", "p.Sink.E", "inner", true}, {"InR", "p.Sink.R", "inner", true},
    };
    for (const Case& c : cases) {
        Master* m = project.FindMaster(10, c.name, c.nameSpace);
        if (m == nullptr) {
            m = project.FindMaster(11, c.name, c.nameSpace);
        }
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->stereotype, c.stereotype) << c.name;
        EXPECT_EQ((m->masterFlags & MasterGenCode) != 0, c.generates) << c.name;
    }
    // A base named by its simple name in a type around the declaring one,
    // or the type holding it, is that type: no stand-in in the package.
    EXPECT_EQ(project.FindMaster(10, "Chained", "p"), nullptr);
    EXPECT_EQ(project.FindMaster(10, "Ring", "p"), nullptr);
    EXPECT_NE(project.FindMaster(10, "Ring", "p.Sink"), nullptr);
    EXPECT_EQ(project.FindMaster(10, "Kind", "p"), nullptr);
    Master* circle = project.FindMaster(10, "Circle", "p");
    ASSERT_EQ(circle->attributes.size(), 1u);
    EXPECT_EQ(circle->attributes[0]->name, "r");
}

TEST_F(BuildModelTest, SplitArrayTypeTable) {
    struct Case {
        int language;
        const char* text;
        const char* type;
        const char* bounds;
    };
    const Case cases[] = {
        {kLangCpp, "int[10]", "int", "10"},
        {kLangCpp, "int[2][3]", "int[2]", "3"},
        {kLangCpp, "int[]", "int[]", ""},
        {kLangCpp, "int", "int", ""},
        {kLangCpp, "[5]", "[5]", ""},
        // Bounds that do not end the text are a declarator's: dropping
        // what follows them would lose the type.
        {kLangCpp, "a[1]x", "a[1]x", ""},
        {kLangCpp, "void(*[8])(int)", "void(*[8])(int)", ""},
        {kLangCpp, "char[4] ", "char", "4"},
        {kLangCSharp, "int[10]", "int[10]", "?"},
        {kLangJava, "", "", ""},
    };
    for (const Case& c : cases) {
        std::string type;
        std::string bounds = "?";
        SplitArrayType(c.language, c.text, type, bounds);
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(bounds, c.bounds) << c.text;
    }
}

TEST_F(BuildModelTest, NothingIsBuiltIntoAModelThatIsNotADiagram) {
    FakeProject project(0);
    project.current->kind = MkTool;
    BuildRun(project, {"class A { };"});
    EXPECT_TRUE(project.current->Drawables().empty());
    EXPECT_EQ(project.MasterCount(), 0u);
}

// A base written with a scope that means another namespace is placed once:
// a second build of the same parse adds no class and no drawable (the
// second build moved the base again and made it a class of its own).
TEST_F(BuildModelTest, ASecondBuildOfTheSameParseMovesNoBaseAgain) {
    FakeProject project(kRevRelationshipsAsLinks | kRevRecordFileNames);
    SourceParser parser(&project, kLangCpp);
    ParseText(parser,
              "amespailure { int e; }; class Other : public internal::Failure { }; }\n"
              "namespace testing { namespace internal { class Failure { int f; }; } }\n"
              "struct node { struct node *next; };\n",
              "src.h");
    parser.BuildModelFromParse(&project, project.CurrentModel());
    const size_t masters = project.MasterCount();
    const size_t drawables = project.DrawableCount();
    parser.BuildModelFromParse(&project, project.CurrentModel());
    EXPECT_EQ(project.MasterCount(), masters);
    EXPECT_EQ(project.DrawableCount(), drawables);
}

// Reads the Java sources, in the order given, into project and lists its
// links as "From->package.To", a base-only type marked " (elsewhere)".
std::vector<std::string> ReadJavaBaseLinks(FakeProject& project,
                                           const std::vector<std::string>& sources) {
    SourceParser parser(&project, kLangJava);
    for (const std::string& source : sources) {
        parser.OpenSourceText("T.java", source);
        ParseJavaInput(parser);
        parser.CloseSourceFile();
    }
    parser.BuildModelFromParse(&project, project.CurrentModel());
    std::vector<std::string> bases;
    for (const FakeLink* link : project.AllLinks()) {
        const Master* to = link->to->GetMaster();
        bases.push_back(link->from->GetMaster()->name + "->" + to->nameSpace + "." + to->name +
                        ((to->masterFlags & MasterGenCode) != 0 ? "" : " (elsewhere)"));
    }
    std::sort(bases.begin(), bases.end());
    return bases;
}

// A Java base named by its simple name is the type Java finds: one of the
// file's package, else one of a package the file imports on demand, else
// one of java.lang; a name the run does not declare is one base-only type.
// Whichever order the files come in, each link goes to the same type.
TEST_F(BuildModelTest, AJavaBaseByItsSimpleNameIsFoundAfterTheWholeRun) {
    const std::vector<std::string> sources = {
        "package p.a;\npublic class Decoder { int a; }\n",
        "package p.b;\npublic class Decoder { int b; }\n",
        "package p.c;\nimport p.b.*;\npublic class Conn extends Decoder implements Missing { }\n",
        "package p.d;\npublic class Plain extends Decoder implements Missing { }\n",
        "package p.e;\npublic class Decoder { int e; }\n"
        "class Own extends Decoder { }\nclass Text extends Str { }\n",
        "package java.lang;\npublic class Str { }\n"};
    std::vector<size_t> order = {0, 1, 2, 3, 4, 5};
    int tried = 0;
    do {
        // Every order of six files is many; a fixed spread of them is enough.
        if (tried++ % 37 != 0) {
            continue;
        }
        std::vector<std::string> files;
        for (const size_t i : order) {
            files.push_back(sources[i]);
        }
        FakeProject project(0);
        EXPECT_EQ(
            ReadJavaBaseLinks(project, files),
            (std::vector<std::string>{"Conn->p.b.Decoder", "Conn->p.c.Missing (elsewhere)",
                                      "Own->p.e.Decoder", "Plain->p.a.Decoder",
                                      "Plain->p.c.Missing (elsewhere)", "Text->java.lang.Str"}))
            << order[0] << order[1] << order[2] << order[3] << order[4] << order[5];
        int missing = 0;
        for (const auto& master : project.Masters()) {
            missing += master->name == "Missing" ? 1 : 0;
        }
        EXPECT_EQ(missing, 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

// A nested type's base named by its simple name may be a type that a type
// around it inherits from its bases (Subtask of the interface the outer
// class implements) or declares after it (Later): found as Java finds it,
// whatever the order of the files, with no type of the package invented.
TEST_F(BuildModelTest, AJavaBaseInheritedOrDeclaredLaterByTheTypesAroundIsFound) {
    const std::vector<std::string> sources = {
        "package p;\nimport r.*;\npublic interface Scope<T> extends Root {\n"
        "  interface Subtask<T> { }\n  interface Configuration { }\n}\n",
        "package p;\nfinal class ScopeImpl<T> implements Scope<T> {\n"
        "  static final class SubtaskImpl<T> implements Subtask<T> { }\n"
        "  record ConfigImpl(int x) implements Configuration { }\n"
        "  static class Deep extends Leaf { }\n"
        "  static class Early extends Later { }\n  static class Later { }\n}\n",
        "package r;\npublic interface Root {\n  class Leaf { }\n}\n",
        "package q;\nimport p.*;\nclass User extends Later { }\n"};
    std::vector<size_t> order = {0, 1, 2, 3};
    do {
        FakeProject project(0);
        std::vector<std::string> files;
        for (const size_t i : order) {
            files.push_back(sources[i]);
        }
        const std::vector<std::string> bases = ReadJavaBaseLinks(project, files);
        const std::string orderText = std::to_string(order[0]) + std::to_string(order[1]) +
                                      std::to_string(order[2]) + std::to_string(order[3]);
        EXPECT_EQ(bases, (std::vector<std::string>{
                             "ConfigImpl->p.Scope.Configuration", "Deep->r.Root.Leaf",
                             "Early->p.ScopeImpl.Later", "Scope->r.Root", "ScopeImpl->p.Scope",
                             "SubtaskImpl->p.Scope.Subtask", "User->q.Later (elsewhere)"}))
            << orderText;
        // No type of the package is made for a name a nested type declares.
        for (const auto& master : project.Masters()) {
            EXPECT_FALSE(master->nameSpace == "p" &&
                         (master->name == "Subtask" || master->name == "Configuration" ||
                          master->name == "Later" || master->name == "Leaf"))
                << master->name << " in " << orderText;
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// A static on-demand import (import static a.B.*;) brings the member types
// of B, its own and those it inherits: a simple base is found there before
// a type of another package of that name, but after one of the file's own
// package, whichever order the files come in.
TEST_F(BuildModelTest, AJavaBaseFromAStaticOnDemandImportIsThatTypesMember) {
    const std::vector<std::string> sources = {
        "package a;\npublic class B extends Base {\n  public interface Visitor { }\n"
        "  public static class Local { }\n}\n",
        "package a;\npublic class Base {\n  public static class Node { }\n}\n",
        "package c;\nimport static a.B.*;\nclass D implements Visitor { }\n"
        "class E extends Node { }\nclass F extends Local { }\n",
        "package z;\npublic interface Visitor { }\npublic class Node { }\n",
        "package c;\nclass Local { }\n"};
    std::vector<size_t> order = {0, 1, 2, 3, 4};
    do {
        FakeProject project(0);
        std::vector<std::string> files;
        std::string orderText;
        for (const size_t i : order) {
            files.push_back(sources[i]);
            orderText += std::to_string(i);
        }
        EXPECT_EQ(ReadJavaBaseLinks(project, files),
                  (std::vector<std::string>{"B->a.Base", "D->a.B.Visitor", "E->a.Base.Node",
                                            "F->c.Local"}))
            << orderText;
    } while (std::next_permutation(order.begin(), order.end()));
}

// A run of many packages each declaring a type of one name: every simple
// base goes to its own package's type, and the types made for a base while
// reading (one per package that named it) go once the base is found, for
// every package at once; a base no file declares stays one type, of the
// first package by name.
TEST_F(BuildModelTest, AJavaBaseOfANameManyPackagesDeclareIsItsOwnPackagesType) {
    std::vector<std::string> sources;
    std::vector<std::string> expected;
    for (const char* package : {"p1", "p2", "p3", "p4"}) {
        sources.push_back(std::string("package ") + package +
                          ";\nclass Impl { int v; }\npublic class C extends Impl { }\n");
        expected.push_back(std::string("C->") + package + ".Impl");
    }
    for (const char* package : {"q2", "q1", "q3"}) {
        sources.push_back(std::string("package ") + package + ";\nclass D" + package +
                          " extends Shared implements Gone { }\n");
        expected.push_back(std::string("D") + package + "->s.Shared");
        expected.push_back(std::string("D") + package + "->q1.Gone (elsewhere)");
    }
    sources.push_back("package s;\npublic class Shared { }\n");
    std::sort(expected.begin(), expected.end());
    for (const bool reversed : {false, true}) {
        FakeProject project(0);
        const std::vector<std::string> files =
            reversed ? std::vector<std::string>(sources.rbegin(), sources.rend()) : sources;
        EXPECT_EQ(ReadJavaBaseLinks(project, files), expected)
            << (reversed ? "reversed" : "in order");
        std::vector<std::string> types;
        for (const auto& master : project.Masters()) {
            if (master->name == "Shared" || master->name == "Gone") {
                types.push_back(master->nameSpace + "." + master->name);
            }
        }
        std::sort(types.begin(), types.end());
        EXPECT_EQ(types, (std::vector<std::string>{"q1.Gone", "s.Shared"}))
            << (reversed ? "reversed" : "in order");
    }
}

} // namespace
} // namespace qm
