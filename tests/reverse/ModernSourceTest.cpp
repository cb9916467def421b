// Sources written the way code is written today, reverse-engineered into a
// real project: each construct keeps its classes, qualifiers, bases and
// members; nested classes that share a name stay apart; a run repeated or a
// second tree with the same class names elsewhere changes nothing it should
// not; non-ASCII names and very long lines are kept whole.
#include "DocumentProjectFixture.h"
#include "ReverseTestSupport.h"

#include "reverse/DocumentReverseProject.h"
#include "reverse/LanguageParsers.h"

#include "model/Members.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qm {
namespace {

// Every class master of the project, one line each, sorted:
// "name@namespace : bases | attributes | methods".
std::vector<std::string> DescribeMasters(CCASEDoc& doc, int classTool) {
    std::vector<std::string> lines;
    for (const auto& master : doc.Masters().Masters()) {
        if (master->Kind() != classTool && master->Kind() != classTool + 1) {
            continue;
        }
        std::string line = master->name + "@" + master->nameSpace + " |";
        for (const auto& attribute : master->attributes) {
            line += " " + attribute->name + ":" + attribute->type;
        }
        line += " |";
        for (const auto& method : master->methods) {
            line += " " + method->name;
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every method of the project's masters, in the order read, one line each:
// "[master::]name:return(type name,...)" and " const" after a const one.
std::vector<std::string> MethodHeads(CCASEDoc& doc, bool scoped = false) {
    std::vector<std::string> heads;
    for (const auto& master : doc.Masters().Masters()) {
        for (const auto& method : master->methods) {
            std::string head = (scoped ? master->name + "::" : std::string()) + method->name + ":" +
                               method->returnType + "(";
            for (const auto& parameter : method->parameters) {
                head += parameter->type + " " + parameter->name + ",";
            }
            heads.push_back(head + ")" + ((method->mode & ModeConst) != 0 ? " const" : ""));
        }
    }
    return heads;
}

// Runs the parser of a language over sources held in memory into the project.
class ModernSourceTest : public test::DocumentProjectTest {
  protected:
    void Run(CCASEDoc& doc, int language, const std::vector<std::string>& sources) {
        DocumentReverseProject project(doc);
        SourceParser parser(&project, language);
        int index = 0;
        for (const std::string& source : sources) {
            parser.OpenSourceText("src" + std::to_string(index++), source);
            switch (language) {
            case kLangJava:
                ParseJavaInput(parser);
                break;
            case kLangCSharp:
                ParseCSharpInput(parser);
                break;
            default:
                parser.ParseCppInput();
                break;
            }
            parser.CloseSourceFile();
        }
        parser.BuildModelFromParse(&project, project.CurrentModel());
        classTool_ = parser.ClassTool();
    }
    // Runs the C++ parser over the files of paths in their order, with the
    // run's macros gathered first, as a reverse-engineering run does.
    void RunCppFiles(CCASEDoc& doc, const std::vector<std::string>& paths) {
        DocumentReverseProject project(doc);
        SourceParser parser(&project, kLangCpp);
        parser.GatherRunMacros(paths, 1);
        for (const std::string& path : paths) {
            parser.ParseSourceFile(path);
        }
        parser.BuildModelFromParse(&project, project.CurrentModel());
        classTool_ = parser.ClassTool();
    }
    int classTool_ = 10;
};

TEST_F(ModernSourceTest, EachConstructKeepsItsClassesAndMembers) {
    struct Case {
        int language;
        const char* source;
        std::vector<std::string> masters;
    };
    const Case cases[] = {
        // Nested classes that share a name are two masters.
        {kLangCpp,
         "namespace p { class A { public: class Builder { int a; void build(); }; };\n"
         "class B { public: class Builder { int b; }; }; }",
         {"A@p | |", "B@p | |", "Builder@p::A | a:int | build", "Builder@p::B | b:int |"}},
        // A nested class never takes over a top-level class of its name.
        {kLangCpp,
         "namespace q { class Node { int keep; }; }\n"
         "namespace p { class Tree { class Node { int mine; }; }; }",
         {"Node@p::Tree | mine:int |", "Node@q | keep:int |", "Tree@p | |"}},
        // Namespaces of any depth qualify their classes alike.
        {kLangCpp,
         "namespace a { namespace b { class Two { int t; }; namespace c { class Three { int h; }; "
         "namespace d { class Four { int f; }; } } } }\nnamespace x::y::z { class Nested { }; }",
         {"Four@a::b::c::d | f:int |", "Nested@x::y::z | |", "Three@a::b::c | h:int |",
          "Two@a::b | t:int |"}},
        // Forward declarations make no master and empty none.
        {kLangCpp,
         "namespace t { class U; class U { int x; }; class U; }\nclass V;",
         {"U@t | x:int |"}},
        {kLangCpp, "enum class E : int { A, B }; enum F : char; class C { E e; };", {"C@ | e:E |"}},
        {kLangCpp,
         "class [[nodiscard]] alignas(16) X final : public Base { int v; };",
         {"Base@ | |", "X@ | v:int |"}},
        // A class named like a macro after an export macro with arguments,
        // or after an attribute (as an export macro expands), keeps its name
        // when it is final.
        {kLangCpp,
         "namespace b { class EXPORT_API(2,0) SHA_160 final : public Hash { int w; };\n"
         "class EXPORT_API(2,0) MD_5 final { int m; };\n"
         "class __attribute__((visibility(\"default\"))) SHA_256 final : public Hash { int v; }; }",
         {"Hash@b | |", "MD_5@b | m:int |", "SHA_160@b | w:int |", "SHA_256@b | v:int |"}},
        // A base written with the class it is nested in names that nested
        // class, from a class of the namespace or one nested in it; no
        // class of a namespace named like the outer class is made.
        {kLangCpp,
         "namespace icu { class Fmt { class Sel { int s; }; };\n"
         "class Msg { class Prov : public Fmt::Sel { int p; }; };\n"
         "class Top : public Fmt::Sel { }; }",
         {"Fmt@icu | |", "Msg@icu | |", "Prov@icu::Msg | p:int |", "Sel@icu::Fmt | s:int |",
          "Top@icu | |"}},
        {kLangCpp,
         "namespace s { class bad : public std::exception { public: "
         "const char* what() const noexcept override; }; }",
         {"bad@s | | what", "exception@std | |"}},
        {kLangCpp,
         "template <class T> class Foo { T t; };\n"
         "template <> class Foo<int> { int i; void only(); };",
         {"Foo<int>@ | i:int | only", "Foo@ | t:T |"}},
        {kLangCpp,
         "class M { std::function<void(int)> cb; void (*fp)(int, char); int after; };",
         {"M@ | cb:std::function<void(int)> fp:void(*)(int,char) after:int |"}},
        {kLangCpp,
         "class U : public B { using B::f; using Size = unsigned long; int n; };",
         {"B@ | |", "U@ | n:int |"}},
        {kLangCpp,
         "class Q_CORE_EXPORT W : public QObject { Q_OBJECT Q_PROPERTY(int v READ v)\n"
         "public slots: void s(); signals: void changed(); private: int v_; };",
         {"QObject@ | |", "W@ | v_:int | s changed"}},
        // A macro line right before a namespace keeps the namespace's classes.
        {kLangCpp,
         "QT_BEGIN_NAMESPACE\nnamespace QtPrivate {\nstruct Tag { int symbol; };\n}\n"
         "Q_DECL_EXPORT_MACRO(x)\nnamespace N { class K { int k; }; }\nQT_END_NAMESPACE\n",
         {"K@N | k:int |", "Tag@QtPrivate | symbol:int |"}},
        // Conversions to qualified template types.
        {kLangCpp,
         "class Cv { public: template <typename T> operator ::testing::Matcher<T>() const;\n"
         "template <typename F> operator ns::Action<F>() const { return {}; } int after; };",
         {"Cv@ | after:int | operator ::testing::Matcher<T> operator ns::Action<F>"}},
        {kLangCpp,
         "class D { public: D() = default; D(const D&) = delete; "
         "void f() noexcept(sizeof(int) > 2); auto g() -> int; constexpr int h() const; "
         "consteval static int k(); template <class T> requires C<T> void r(T); };\n"
         "template <typename T> concept C = requires(T a) { a.f(); };",
         {"D@ | | D D f g h k r"}},
        {kLangCpp,
         "template <typename, class = void> struct Tr { int x; void y(); };",
         {"Tr@ | x:int | y"}},
        {kLangCpp,
         "class Caf\xC3\xA9 { int na\xC3\xAFve; };",
         {"Caf\xC3\xA9@ | na\xC3\xAFve:int |"}},
        // A nested class defined outside its class is that nested class;
        // a scope that names a namespace stays a namespace.
        {kLangCpp,
         "namespace n { class Outer { public: class Inner; }; "
         "class Outer::Inner { int x; void f(); }; }\n"
         "namespace ns { class X; } class ns::X { int y; };",
         {"Inner@n::Outer | x:int | f", "Outer@n | |", "X@ns | y:int |"}},
        {kLangCpp,
         "class A { class B { class C; }; }; class A::B::C { int deep; };",
         {"A@ | |", "B@A | |", "C@A::B | deep:int |"}},
        // A union is a class of its own (a forward declaration and an
        // unnamed union make none).
        {kLangCpp,
         "namespace u { union Value { int i; double d; void set(int v); };\n"
         "union Fwd; union { int anon; long other; }; class After { int a; }; }",
         {"After@u | a:int |", "Value@u | i:int d:double | set"}},
        // A base that is a template parameter (or a type within one) is no
        // class of a namespace: a stand-in of the parameter's bare name,
        // one for every class deriving from a parameter so named, keeps
        // the base.
        {kLangCpp,
         "template <class AllocatorT, typename T> class Vec : private AllocatorT,\n"
         "public AllocatorT::Traits, public Base<T> { T* data; };\n"
         "template <class T> class Outer { class In : public T { int k; }; };",
         {"AllocatorT@ | |", "Base@ | |", "In@Outer | k:int |", "Outer@ | |", "T@ | |",
          "Vec@ | data:T* |"}},
        // Java.
        {kLangJava,
         "package e; public enum Planet implements Body {\n"
         "  MERCURY(1.0) { double g() { return 1; } }, @Deprecated EARTH(2.0);\n"
         "  private final double mass;\n"
         "  Planet(double m) { mass = m; }\n"
         "  public double mass() { return mass; } }\n"
         "enum Dir { N, S }",
         // The constants are static attributes of the enumeration's own type:
         // static members stay attributes under the relationships-as-links
         // option, which draws only what relates instances.
         {"Body@e | |", "Dir@e | N:Dir S:Dir |",
          "Planet@e | MERCURY:Planet EARTH:Planet mass:double | Planet mass"}},
        {kLangJava,
         "package a; public class Outer { public static class Builder { int x; } }\n"
         "class Other { static class Builder { int y; } }",
         {"Builder@a.Other | y:int |", "Builder@a.Outer | x:int |", "Other@a | |", "Outer@a | |"}},
        {kLangJava,
         "package r; public record Point(int x, int y) implements Shape { "
         "public double length() { return 0; } }",
         {"Point@r | x:int y:int | length", "Shape@r | |"}},
        {kLangJava,
         "package s; public sealed interface Shape permits Circle, Square { double area(); }\n"
         "final class Circle implements Shape { public double area() { return 1; } }\n"
         "non-sealed class Square implements Shape { public double area() { return 2; } }",
         {"Circle@s | | area", "Shape@s | | area", "Square@s | | area"}},
        {kLangJava,
         "package e; @Deprecated(since = \"9\") public class Box<T> { "
         "@SuppressWarnings({\"a\", \"b\"}) public <U extends Comparable<U>> U pick(U a) "
         "{ var b = a; return b; } }",
         {"Box@e | | pick"}},
        // C#.
        {kLangCSharp,
         "namespace N; public record Person(string First, int Age); "
         "public record struct Pair(int A, int B);",
         {"Pair@N | A:int B:int |", "Person@N | First:string Age:int |"}},
        {kLangCSharp,
         "namespace M { [Serializable(Mode = 1)] public class Svc(ILogger log) { "
         "public (int, string) Get(in int a, ref readonly int b) => (a, \"\"); "
         "public string? Name { get; init; } } }",
         {"Svc@M | Name:string? | Svc Get"}},
        // A string that goes on over line ends (a Java text block, a C#
        // verbatim string) is one string: the braces in it
        // close no body, and the members after it are kept.
        {kLangJava,
         "package p; public class A {\n  String q = \"\"\"\n    select { \\\"\"\" x\n    \"\"\";\n"
         "  void f() { String s = \"\"\"\n    }\n    \"\"\"; }\n"
         "  public int g(int x) { return x; }\n  public int after;\n}\n",
         {"A@p | q:String after:int | f g"}},
        {kLangCSharp,
         "namespace N { public class B {\n  string q = @\"select { \"\"x\"\"\n    \";\n"
         "  void F() { string s = @$\"\n    }} {q}\n    \" + $@\"}}\"; }\n"
         "  public int G(int x) { return x; }\n  public int after;\n} }\n",
         {"B@N | q:string after:int | F G"}},
    };
    for (const Case& c : cases) {
        auto doc = NewProject();
        Run(*doc, c.language, {c.source});
        EXPECT_EQ(DescribeMasters(*doc, classTool_), c.masters) << c.source;
        EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos) << c.source << log.Text();
        log.Clear();
    }
}

// The declarators system headers write: several bit-fields in one
// declaration, attributes after a declarator, arrays of function pointers
// and functions that return function pointers, each read as the compiler
// reads it, with no error and the members that follow kept.
TEST_F(ModernSourceTest, SystemHeaderDeclaratorsKeepEveryMember) {
    struct Case {
        const char* source;
        std::vector<std::string> masters;
    };
    const Case cases[] = {
        {"struct Bits { unsigned a : 24, b : 8; unsigned short c : 1, d : 1, e : 2; "
         "unsigned f : WIDTH; int after; };",
         {"Bits@ | a:unsigned b:unsigned c:unsigned short d:unsigned short e:unsigned short "
          "f:unsigned after:int |"}},
        {"struct Frame { unsigned char data[8] __attribute__((aligned(8))); int len "
         "__attribute__((packed)), more; int after; };",
         {"Frame@ | data:unsigned char len:int more:int after:int |"}},
        {"struct Vec { void (*exits[32])(void); int (*table[2][3])(int, char*); int after; };",
         {"Vec@ | exits:void(*[32])(void) table:int(*[2][3])(int,char*) after:int |"}},
        {"struct Hdr { unsigned char remlen : 7, : 1; unsigned : 0; int after; };",
         {"Hdr@ | remlen:unsigned char after:int |"}},
        // A C function that returns an enumeration or a structure by its tag.
        {"enum Op { A, B };\nstatic inline enum Op op_of(unsigned v) { return A; }\n"
         "static inline struct Node* next_of(struct Node* n) { return n; }\n"
         "struct Node { enum Op op; struct Node* next; };",
         {"Node@ | op:enum Op next:struct Node* |"}},
        {"class Sorter { public: static int (*comparator(const Sorter&))(const void*, const "
         "void*); int after; };",
         {"Sorter@ | after:int | comparator"}},
    };
    for (const Case& c : cases) {
        auto doc = NewProject();
        Run(*doc, kLangCpp, {c.source});
        EXPECT_EQ(DescribeMasters(*doc, classTool_), c.masters) << c.source;
        EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos) << c.source << log.Text();
        log.Clear();
    }
}

// A member typed with a class key ("struct mask masks[3];", as C headers
// write them) keeps its array bounds as any other member does; an
// attribute in double brackets is still passed over.
TEST_F(ModernSourceTest, AMemberTypedWithAClassKeyKeepsItsArrayBounds) {
    auto doc = NewProject();
    Run(*doc, kLangCpp,
        {"struct Mask { unsigned bits[8]; };\n"
         "struct Hw {\n  struct Mask masks[3];\n  struct Mask more[LAST - FIRST + 1], one;\n"
         "  struct Mask grid[2][4];\n  struct Mask [[deprecated]] old[5];\n"
         "  const struct Mask* table[6];\n  int plain[2][4];\n  int after;\n};"});
    const struct {
        const char* name;
        const char* type;
        const char* bounds;
    } cases[] = {
        {"masks", "struct Mask", "3"}, {"more", "struct Mask", "LAST-FIRST+1"},
        {"one", "struct Mask", ""},    {"grid", "struct Mask[2]", "4"},
        {"old", "struct Mask", "5"},   {"table", "const struct Mask*", "6"},
        {"plain", "int[2]", "4"},      {"after", "int", ""},
    };
    Master* hw = doc->Masters().FindMaster(classTool_, "Hw", "");
    ASSERT_NE(hw, nullptr);
    ASSERT_EQ(hw->attributes.size(), std::size(cases)) << DescribeMasters(*doc, classTool_)[0];
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(hw->attributes[i]->name, cases[i].name);
        EXPECT_EQ(hw->attributes[i]->type, cases[i].type) << cases[i].name;
        EXPECT_EQ(hw->attributes[i]->cardinality, cases[i].bounds) << cases[i].name;
    }
    EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos) << log.Text();
}

// A union's master is a class marked as a union, so that the generated
// code declares it a union again; a class stays unmarked. A nested union is
// one too; a nested struct that holds types of its own is a class, as its
// type record could not hold them.
TEST_F(ModernSourceTest, AUnionIsAClassMarkedAsAUnion) {
    auto doc = NewProject();
    Run(*doc, kLangCpp,
        {"namespace u { union Value { int i; float f; }; struct Plain { int p; }; }\n"
         "union Top { char c[4]; unsigned u; };\n"
         "namespace u { class Holder { union Number { struct I { int i; } i; double d; };\n"
         "struct Hasher { union U { long u; } u; double d; };\n"
         "struct Kinds { enum Kind { a, b }; Kind k; }; Number n; }; }"});
    struct Case {
        const char* name;
        const char* nameSpace;
        const char* stereotype;
    };
    const Case cases[] = {{"Value", "u", "union"},     {"Plain", "u", ""},
                          {"Top", "", "union"},        {"Number", "u::Holder", "union"},
                          {"Hasher", "u::Holder", ""}, {"U", "u::Holder::Hasher", "union"},
                          {"Kinds", "u::Holder", ""}};
    for (const Case& c : cases) {
        Master* master = doc->Masters().FindMaster(classTool_, c.name, c.nameSpace);
        ASSERT_NE(master, nullptr) << c.name;
        EXPECT_EQ(master->stereotype, c.stereotype) << c.name;
    }
}

// An out-of-line nested class makes no package of its outer class's name;
// a C# tuple return type is kept as written.
// A base written relative to the namespace around it (internal::Failure in
// namespace testing) is the class a later file declares there, in any order
// of the files; no namespace "internal" is made of the name.
TEST_F(ModernSourceTest, ARelativeBaseIsTheClassOfTheNamespaceAroundIt) {
    const std::string user =
        "namespace testing { class Exception : public internal::Failure { int e; }; }";
    const std::string base =
        "namespace testing { namespace internal { class Failure { int f; }; } }";
    for (const auto& files :
         {std::vector<std::string>{user, base}, std::vector<std::string>{base, user}}) {
        auto doc = NewProject();
        Run(*doc, kLangCpp, files);
        EXPECT_EQ(DescribeMasters(*doc, classTool_),
                  (std::vector<std::string>{"Exception@testing | e:int |",
                                            "Failure@testing::internal | f:int |"}));
        for (const auto& master : doc->Masters().Masters()) {
            EXPECT_NE(master->name + "@" + master->nameSpace, "internal@")
                << "a namespace of a name";
        }
        log.Clear();
    }
}

// A macro two files define differently has one text for the files that do
// not define it, and a file's own #define holds in that file only: every
// order of the list gives one model.
TEST_F(ModernSourceTest, EveryOrderOfTheFilesGivesOneModel) {
    struct SourceFile {
        const char* name;
        const char* text;
    };
    const std::vector<SourceFile> files = {
        {"a_config.h", "#define WIDTH_T int\n#define HAS_EXTRA 1\n"},
        {"b_other.h", "#define WIDTH_T long\nclass B { WIDTH_T w; };\n"},
        {"c_user.h", "class C { WIDTH_T w;\n#if HAS_EXTRA\n int extra;\n#endif\n};\n"},
        {"d_plain.h", "class D { WIDTH_T* p; };\n"},
    };
    std::vector<std::string> paths;
    for (const SourceFile& file : files) {
        paths.push_back(scratch.Path() + "/" + file.name);
        std::ofstream(paths.back(), std::ios::binary) << file.text;
    }
    const std::vector<std::string> expected = {"B@ | w:long |", "C@ | w:int extra:int |",
                                               "D@ | p:int* |"};
    std::vector<size_t> order = {0, 1, 2, 3};
    do {
        std::vector<std::string> list;
        for (const size_t i : order) {
            list.push_back(paths[i]);
        }
        auto doc = NewProject();
        RunCppFiles(*doc, list);
        EXPECT_EQ(DescribeMasters(*doc, classTool_), expected)
            << order[0] << order[1] << order[2] << order[3];
    } while (std::next_permutation(order.begin(), order.end()));
}

// A library installed in the system's include folder that includes
// <complex.h> gets libstdc++'s file, as the compiler finds it first, not
// the C library's, whose "#define complex _Complex" would turn every
// std::complex of the run into std::_Complex.
TEST_F(ModernSourceTest, ASystemLibrarysComplexHeaderLeavesStdComplexAlone) {
    const std::string lapacke = "/usr/include/eigen3/Eigen/src/misc/lapacke.h";
    if (!std::filesystem::exists(lapacke)) {
        GTEST_SKIP() << lapacke << " is not installed";
    }
    ScratchFolder scratch;
    const std::string holder = scratch.Path() + "/holder.h";
    std::ofstream(holder, std::ios::binary)
        << "#include <complex>\nclass Holder { std::complex<double> value; };\n";
    for (const auto& list :
         {std::vector<std::string>{holder, lapacke}, std::vector<std::string>{lapacke, holder}}) {
        auto doc = NewProject();
        RunCppFiles(*doc, list);
        const std::vector<std::string> masters = DescribeMasters(*doc, classTool_);
        EXPECT_EQ(
            std::count(masters.begin(), masters.end(), "Holder@ | value:std::complex<double> |"), 1)
            << list[0];
    }
}

// A class named like a macro and declared final is a type of the run:
// an attribute macro the run does not define before a constructor
// delegating to another leaves the constructor whole and makes no member
// of the delegating call.
TEST_F(ModernSourceTest, AFinalClassNamedLikeAMacroKeepsItsDelegatingConstructor) {
    const std::vector<std::string> heads = {"class X509_CA final\n",
                                            "class LIB_API(2,0) X509_CA final\n",
                                            "class X509_CA final : public Base\n"};
    ScratchFolder scratch;
    for (const std::string& head : heads) {
        const std::string path = scratch.Path() + "/x509_ca.h";
        std::ofstream(path, std::ios::binary)
            << head
            << "{\npublic:\n  X509_CA(int a, int b, Rng& rng);\n"
               "  LIB_DEPRECATED(\"Use version taking an Rng\")\n"
               "  X509_CA(int a,\n          int b) :\n    X509_CA(a, b, system_rng())\n    {}\n"
               "  int size() const;\n};\n";
        auto doc = NewProject();
        DocumentReverseProject project(*doc);
        SourceParser parser(&project, kLangCpp);
        parser.GatherRunMacros({path}, 1);
        parser.ParseSourceFile(path);
        parser.BuildModelFromParse(&project, project.CurrentModel());
        EXPECT_EQ(MethodHeads(*doc, true),
                  (std::vector<std::string>{"X509_CA::X509_CA:(int a,int b,Rng& rng,)",
                                            "X509_CA::X509_CA:(int a,int b,)",
                                            "X509_CA::size:int() const"}))
            << head;
        EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos) << head << log.Text();
        log.Clear();
    }
}

// A class template declared in one file and specialised in another (the
// specialisations naming the primary as a base) gives one master of the
// primary, with the same flags, whichever file is read first.
TEST_F(ModernSourceTest, APrimaryDeclaredAfterItsSpecialisationsIsTheSameMaster) {
    const std::string declared = "namespace E { template<typename D, int L = 0> class MapBase; }\n";
    const std::string specialised =
        "namespace E {\n"
        "template<typename D> class MapBase<D, ReadOnly> : public Base<D> { public: int rows() "
        "const; };\n"
        "template<typename D> class MapBase<D, Write> : public MapBase<D, ReadOnly> { int x; };\n"
        "}\n";
    std::vector<std::vector<std::string>> results;
    for (const auto& files : {std::vector<std::string>{declared, specialised},
                              std::vector<std::string>{specialised, declared}}) {
        auto doc = NewProject();
        Run(*doc, kLangCpp, files);
        std::vector<std::string> masters = DescribeMasters(*doc, classTool_);
        for (const auto& master : doc->Masters().Masters()) {
            masters.push_back(master->name + "@" + master->nameSpace + " flags " +
                              std::to_string(master->masterFlags));
        }
        std::sort(masters.begin(), masters.end());
        results.push_back(std::move(masters));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(std::find(results[1].begin(), results[1].end(),
                        "MapBase@E flags " + std::to_string(MasterGenCode)),
              results[1].end());
}

// A Java base the file imports by its name is the imported package's,
// whether the file declaring it is read before or after: no class of that
// name is made up in the importing file's package.
TEST_F(ModernSourceTest, AJavaBaseImportedByNameIsThatPackagesInAnyOrder) {
    const std::vector<std::string> sources = {
        "package p.common;\npublic class Decoder { int d; }\n",
        "package p.conn;\nimport p.common.Decoder;\n"
        "public class Conn { private final class Push extends Decoder { int p; } }\n",
        "package p.other;\npublic class Decoder { int o; }\n"};
    std::vector<size_t> order = {0, 1, 2};
    std::vector<std::string> first;
    do {
        auto doc = NewProject();
        Run(*doc, kLangJava, {sources[order[0]], sources[order[1]], sources[order[2]]});
        std::vector<std::string> masters = DescribeMasters(*doc, classTool_);
        EXPECT_EQ(std::count(masters.begin(), masters.end(), "Decoder@p.conn | |"), 0)
            << order[0] << order[1] << order[2];
        if (first.empty()) {
            first = masters;
        }
        EXPECT_EQ(masters, first) << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
}

// A nested type imported by name, with a static import too, is that nested
// type, in any order of the files: no type of the importing package is
// made for it.
TEST_F(ModernSourceTest, AJavaNestedTypeImportedByNameIsThatNestedType) {
    const std::vector<std::string> sources = {
        "package p;\npublic class Flow {\n  public static interface Publisher<T> { }\n"
        "  public static interface Subscriber<T> { }\n}\n",
        "package q;\nimport static p.Flow.Publisher;\nimport p.Flow.Subscriber;\n"
        "public class Sub implements Publisher<String>, Subscriber<String> { int s; }\n"};
    for (const bool reversed : {false, true}) {
        auto doc = NewProject();
        Run(*doc, kLangJava, {sources[reversed ? 1 : 0], sources[reversed ? 0 : 1]});
        EXPECT_EQ(DescribeMasters(*doc, classTool_),
                  (std::vector<std::string>{"Flow@p | |", "Publisher@p.Flow | |", "Sub@q | s:int |",
                                            "Subscriber@p.Flow | |"}))
            << reversed;
    }
}

// A C# enumeration outside every class is a type of its namespace's
// package, with its constants, as a C++ one is.
TEST_F(ModernSourceTest, ACSharpEnumerationOfANamespaceIsItsType) {
    auto doc = NewProject();
    Run(*doc, kLangCSharp,
        {"namespace N { public enum Color { Red, Green = 2 } class A { } }\n",
         "namespace N.M { enum Flag { On } }\n"});
    std::vector<std::string> types;
    for (const auto& master : doc->Masters().Masters()) {
        for (const auto& type : master->types) {
            std::string line = master->nameSpace + "." + master->name + ": " + type->name + " " +
                               std::to_string(type->kind) + " '" + type->definition + "'";
            for (const auto& element : type->elements) {
                line += " " + element->name + (element->value.empty() ? "" : "=" + element->value);
            }
            types.push_back(line);
        }
    }
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types,
              (std::vector<std::string>{".N: Color " + std::to_string(TypeEnum) + " '' Red Green=2",
                                        "N.M: Flag " + std::to_string(TypeEnum) + " '' On"}));
}

TEST_F(ModernSourceTest, NestedDefinitionsMakeNoPackageAndTuplesKeepTheirText) {
    auto doc = NewProject();
    Run(*doc, kLangCpp, {"class Outer { class Inner; }; class Outer::Inner { int x; };"});
    int named = 0;
    for (const auto& master : doc->Masters().Masters()) {
        named += master->name == "Outer" ? 1 : 0;
    }
    EXPECT_EQ(named, 1) << "a package Outer beside the class";

    auto cs = NewProject();
    Run(*cs, kLangCSharp,
        {"namespace M { class S { public (int, string) Get() => (1, \"\"); "
         "public (int Id, string Name)? Find(int id) => null; } }"});
    std::vector<std::string> types;
    for (const auto& master : cs->Masters().Masters()) {
        for (const auto& method : master->methods) {
            types.push_back(method->name + ":" + method->returnType);
        }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"Get:(int,string)", "Find:(int Id,string Name)?"}));
}

TEST_F(ModernSourceTest, RepeatedRunsAndSecondTreesChangeNothingElse) {
    const std::vector<std::string> first = {
        "namespace app { class Node { int value; void visit(); }; "
        "class Tree { class Node { Node* left; }; Node* root; }; }",
        "class Widget { int width; };"};
    const std::vector<std::string> second = {
        "namespace lib { class Node { int other; }; class Widget { int colour; }; }",
        "namespace gui { class Tree { class Node { int gone; }; }; }"};
    auto doc = NewProject();
    Run(*doc, kLangCpp, first);
    const std::vector<std::string> once = DescribeMasters(*doc, classTool_);
    EXPECT_EQ(once, (std::vector<std::string>{"Node@app | value:int | visit", "Node@app::Tree | |",
                                              "Tree@app | |", "Widget@ | width:int |"}));
    Run(*doc, kLangCpp, first);
    EXPECT_EQ(DescribeMasters(*doc, classTool_), once);

    Run(*doc, kLangCpp, second);
    std::vector<std::string> after = DescribeMasters(*doc, classTool_);
    for (const std::string& line : once) {
        EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
    }
    EXPECT_EQ(after.size(), once.size() + 4);
}

TEST_F(ModernSourceTest, NonAsciiNamesAreKeptAndSavedAsUtf8) {
    auto doc = NewProject();
    // The same file once in UTF-8 and once in Latin-1.
    Run(*doc, kLangCpp,
        {"namespace u { class Caf\xC3\xA9 { int na\xC3\xAFve; }; }",
         "namespace l { class Caf\xE9 { int na\xEFve; }; }"});
    EXPECT_EQ(DescribeMasters(*doc, classTool_),
              (std::vector<std::string>{"Caf\xC3\xA9@l | na\xC3\xAFve:int |",
                                        "Caf\xC3\xA9@u | na\xC3\xAFve:int |"}));
    const std::string path = scratch / "cafe.pro";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    EXPECT_NE(text.find("Caf\xC3\xA9"), std::string::npos);
    EXPECT_NE(text.find("na\xC3\xAFve"), std::string::npos);
    EXPECT_TRUE(test::IsValidUtf8(text));
}

TEST_F(ModernSourceTest, AVeryLongLineKeepsEveryDeclaration) {
    std::string line;
    int classes = 0;
    while (line.size() < 300000) {
        const std::string n = std::to_string(classes++);
        line += "class C" + n + " { int a" + n + "; void f" + n + "(int x); }; ";
    }
    auto doc = NewProject();
    Run(*doc, kLangCpp, {line + "\n"});
    const std::vector<std::string> masters = DescribeMasters(*doc, classTool_);
    ASSERT_EQ(masters.size(), static_cast<size_t>(classes));
    for (int i : {0, classes / 2, classes - 1}) {
        const std::string n = std::to_string(i);
        EXPECT_NE(std::find(masters.begin(), masters.end(), "C" + n + "@ | a" + n + ":int | f" + n),
                  masters.end())
            << n;
    }
    EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos);
}

// #include_next finds the next file of its name along the search path, after
// the folder of the file it stands in: the macros a wrapper header takes
// from the header it wraps, and the members a class body takes from the
// file so found, not from the one beside it; none found includes nothing.
TEST_F(ModernSourceTest, IncludeNextReadsTheNextFileOfItsName) {
    ScratchFolder scratch;
    const std::filesystem::path root = scratch.Path();
    std::filesystem::create_directories(root / "lib" / "wrap");
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
        return (root / name).string();
    };
    write("lib/cfg.h", "#define CFG_WIDTH long\n");
    write("lib/body.inc", "int next;\n");
    write("lib/wrap/body.inc", "int beside;\n");
    const std::string wrapper =
        write("lib/wrap/cfg.h", "#pragma once\n#include_next <cfg.h>\nclass W { CFG_WIDTH w; };\n");
    const std::string body = write("lib/wrap/c.h", "class C {\n#include_next <body.inc>\n"
                                                   "#include_next <absent.inc>\n  int own;\n};\n");
    auto doc = NewProject();
    DocumentReverseProject project(*doc);
    SourceParser parser(&project, kLangCpp);
    parser.GatherRunMacros({wrapper, body}, 1);
    parser.ParseSourceFile(wrapper);
    parser.ParseSourceFile(body);
    parser.BuildModelFromParse(&project, project.CurrentModel());
    EXPECT_EQ(DescribeMasters(*doc, parser.ClassTool()),
              (std::vector<std::string>{"C@ | next:int own:int |", "W@ | w:long |"}));
    EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos) << log.Text();
}

// A nested class defined outside a class template's specialisation
// (template <class A> class S<Op<A>, Sparse>::It { ... }) is the nested
// class of that specialisation, each specialisation's its own, and the
// primary's when the arguments only repeat its parameters; whichever file
// comes first.
TEST_F(ModernSourceTest, ANestedClassOutsideASpecialisationIsThatSpecialisations) {
    const std::vector<std::string> sources = {
        "namespace n {\ntemplate <class X, class K> struct S { class It; int p; };\n"
        "template <class A> struct S<Op<A>, Sparse> { class It; int a; };\n"
        "template <class V, class A> struct S<View<V, m::A>, Sparse> { class It; int v; };\n}\n",
        "namespace n {\ntemplate <class A> class S<Op<A>, Sparse>::It { int fromOp; };\n}\n",
        "namespace n {\ntemplate <class V, class A> class S<View<V, m::A>, Sparse>::It "
        "{ int fromView; };\ntemplate <class X, class K> class S<X, K>::It { int fromPrimary; };\n"
        "}\n"};
    const std::vector<std::string> expected = {"It@n::S | fromPrimary:int |",
                                               "It@n::S<Op<A>,Sparse> | fromOp:int |",
                                               "It@n::S<View<V,m::A>,Sparse> | fromView:int |",
                                               "S<Op<A>,Sparse>@n | a:int |",
                                               "S<View<V,m::A>,Sparse>@n | v:int |",
                                               "S@n | p:int |"};
    std::vector<size_t> order = {0, 1, 2};
    do {
        auto doc = NewProject();
        Run(*doc, kLangCpp, {sources[order[0]], sources[order[1]], sources[order[2]]});
        EXPECT_EQ(DescribeMasters(*doc, classTool_), expected) << order[0] << order[1] << order[2];
        int packages = 0;
        for (const auto& master : doc->Masters().Masters()) {
            packages += master->Kind() != classTool_ && master->Kind() != classTool_ + 1 ? 1 : 0;
        }
        EXPECT_EQ(packages, 1) << "only the namespace's package";
    } while (std::next_permutation(order.begin(), order.end()));
}

// A library that emulates constraints with macros writes a template's head
// as template(typename T)(requires ...) and its functions' heads as
// FUN(name)(parameters)(qualifiers), with a body that may be one
// parenthesised expression, an operator's name too (FUN(operator())): each
// is the class, constructor or method it stands for, whether the run
// defines the macros (as the library does) or not, and no error line is
// written.
TEST_F(ModernSourceTest, ConstraintMacrosDeclareTheirTemplatesAndFunctions) {
    const std::string withMacros = "#define template(...) template<__VA_ARGS__ CPP_TEMPLATE_AUX_\n"
                                   "#define CPP_fun(X) X CPP_FUN_IMPL_1_\n"
                                   "#define CPP_auto_fun(X) X CPP_AUTO_FUN_IMPL_\n"
                                   "#define CPP_ctor(TYPE) TYPE CPP_CTOR_IMPL_1_\n"
                                   "#define CPP_member\n"
                                   "namespace r {\n"
                                   "template(typename Rng, typename Fun)(\n"
                                   "    requires viewable<Rng> AND invocable<Fun&>)\n"
                                   "struct view : view_base<Rng>\n"
                                   "{\n"
                                   "    CPP_member\n"
                                   "    constexpr CPP_ctor(view)(Rng rng, Fun fun)(\n"
                                   "        noexcept(true) requires copyable<Fun>)\n"
                                   "      : rng_(rng)\n"
                                   "    {}\n"
                                   "    auto CPP_fun(size)()(const\n"
                                   "        requires sized_range<Rng const>)\n"
                                   "    {\n"
                                   "        return 0;\n"
                                   "    }\n"
                                   "    template<typename R>\n"
                                   "    static constexpr auto CPP_auto_fun(begin)(R &r)\n"
                                   "    (\n"
                                   "        return r.begin()\n"
                                   "    )\n"
                                   "    auto CPP_auto_fun(read)(iterator_t<Rng> it)(const)\n"
                                   "    (\n"
                                   "        return invoke(fun_, it)\n"
                                   "    )\n"
                                   "    template(bool Other)(\n"
                                   "        requires Other AND (!Const))\n"
                                   "    view(view<Other> that) : rng_(that.rng_) {}\n"
                                   "    template(typename R)(requires viewable<R>)\n"
                                   "    constexpr auto CPP_auto_fun(operator())(R && r)(const)\n"
                                   "    (\n"
                                   "        return transform(r, fun_)\n"
                                   "    )\n"
                                   "    friend auto CPP_fun(operator==)(view a, view b)(\n"
                                   "        requires equality_comparable<Rng>)\n"
                                   "    {\n"
                                   "        return true;\n"
                                   "    }\n"
                                   "    auto CPP_auto_fun(operator [ ])(int n)(const)\n"
                                   "    (\n"
                                   "        return rng_[n]\n"
                                   "    )\n"
                                   "    template<typename A>\n"
                                   "    static constexpr auto CPP_auto_fun(pair)(A &&a)\n"
                                   "    (\n"
                                   "        return (first(a), second(a))\n"
                                   "    )\n"
                                   "    auto CPP_auto_fun(both)(int n)(const)\n"
                                   "    (\n"
                                   "        return (n)\n"
                                   "    )\n"
                                   "    int after;\n"
                                   "};\n"
                                   "}\n";
    const std::string withoutMacros = withMacros.substr(withMacros.find("namespace"));
    for (const std::string& source : {withMacros, withoutMacros}) {
        auto doc = NewProject();
        Run(*doc, kLangCpp, {source});
        EXPECT_EQ(
            DescribeMasters(*doc, classTool_),
            (std::vector<std::string>{
                "view@r | after:int | view size begin read view operator() operator[] pair both",
                "view_base@r | |"}))
            << source;
        EXPECT_EQ(MethodHeads(*doc),
                  (std::vector<std::string>{"view:(Rng rng,Fun fun,)", "size:auto() const",
                                            "begin:template <typename R> auto(R& r,)",
                                            "read:auto(iterator_t<Rng> it,) const",
                                            "view:template <bool Other>(view<Other> that,)",
                                            "operator():template <typename R> auto(R&& r,) const",
                                            "operator[]:auto(int n,) const",
                                            "pair:template <typename A> auto(A&& a,)",
                                            "both:auto(int n,) const"}));
        EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos) << log.Text();
        log.Clear();
    }
}

// A concept such a library defines with its "template" macro
// (template(typename A, typename B)(concept (same_)(A, B), ...)) declares
// the functions its macros write, which every test of the concept calls:
// the run reads what the macro expands to, the constraint made a template
// parameter of the first function.
TEST_F(ModernSourceTest, AConceptDefinedThroughMacrosDeclaresItsFunctions) {
    const std::string source =
        "#define LIB_CAT_(X, ...) X ## __VA_ARGS__\n"
        "#define LIB_CAT(X, ...) LIB_CAT_(X, __VA_ARGS__)\n"
        "#define LIB_EAT_concept\n"
        "#define LIB_DROP(...)\n"
        "#define LIB_KEEP(...) __VA_ARGS__\n"
        "#define LIB_FIRST_(N) N LIB_DROP\n"
        "#define LIB_FIRST(...) LIB_FIRST_ __VA_ARGS__\n"
        "#define LIB_SECOND_(N) LIB_KEEP\n"
        "#define LIB_SECOND(...) LIB_SECOND_ __VA_ARGS__\n"
        "#define LIB_NAME(DECL) LIB_CAT(LIB_FIRST(LIB_CAT(LIB_EAT_, DECL)), concept_)\n"
        "#define LIB_PARAMS(DECL) LIB_SECOND(LIB_CAT(LIB_EAT_, DECL))\n"
        "#define template(...) template <__VA_ARGS__ LIB_AUX_\n"
        "#define LIB_AUX_(DECL, ...) , bool On = true, \\\n"
        "    typename std::enable_if<(__VA_ARGS__) && On, int>::type = 0> \\\n"
        "    auto LIB_NAME(DECL)(tag<LIB_PARAMS(DECL)>*) -> char (&)[1]; \\\n"
        "    auto LIB_NAME(DECL)(...) -> char (&)[2]\n"
        "namespace lib {\n"
        "template <typename... T> struct tag {};\n"
        "template(typename A, typename B)(\n"
        "    concept (same_)(A, B),\n"
        "        std::is_same<A, B>::value);\n"
        "template(typename T)(requires std::is_integral<T>::value)\n"
        "void only(T t);\n"
        "}\n";
    auto doc = NewProject();
    Run(*doc, kLangCpp, {source});
    EXPECT_EQ(MethodHeads(*doc),
              (std::vector<std::string>{
                  "same_concept_:template <typename A, typename B, bool On = true, typename "
                  "std::enable_if<(std::is_same<A,B>::value)&& On,int>:: type = 0> "
                  "char(&)[1](tag<A,B>* ,)",
                  "same_concept_:char(&)[2](... ,)", "only:template <typename T> void(T t,)"}));
    EXPECT_EQ(log.Text().find("*** ERROR"), std::string::npos) << log.Text();
}

} // namespace
} // namespace qm
