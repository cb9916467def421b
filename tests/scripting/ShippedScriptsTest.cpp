// The scripts shipped in resources/Scripts, each run through its runner on
// the fixture project tests/fixtures/scripts/Shapes.pro (the class template
// Shape and the class Circle in namespace geo, Circle derived from
// Shape<double, long>) and its output checked.
#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "document/Profile.h"
#include "document/ProjectFile.h"
#include "document/TemplateCache.h"
#include "drawables/Drawable.h"
#include "drawables/Model.h"
#include "model/Master.h"
#include "model/Members.h"
#include "platform/Files.h"
#include "platform/ScopedInstall.h"
#include "scripting/DiagramImageSeam.h"
#include "scripting/RunContext.h"
#include "scripting/ScriptRunners.h"
#include "tests/scripting/ScriptingFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {
namespace {

const std::string kFixtures = std::string(QM_FIXTURES) + "/scripts";
const std::string kScripts = std::string(QM_FIXTURES) + "/../../resources/Scripts";
const std::string kNotations = std::string(QM_FIXTURES) + "/../../resources/Notations";

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The names of the files under folder, relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        // The user's settings, which the scratch folder also holds, are no output.
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && name.rfind("Brindlex/", 0) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Inserts text after the first line that contains marker.
std::string InsertAfter(const std::string& text, const std::string& marker,
                        const std::string& inserted) {
    const size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    const size_t end = text.find('\n', at) + 1;
    return text.substr(0, end) + inserted + text.substr(end);
}

class ShippedScriptsTest : public ScriptingTest {
  protected:
    ShippedScriptsTest() {
        settings.Language = "C++";
        context.profile = &settings;
        context.templates = &templates;
    }

    // The fixture project, loaded from its folder under the given name, with
    // the scope of all models.
    std::unique_ptr<CCASEDoc> Open(const std::string& name = "Shapes.pro") {
        auto document = std::make_unique<CCASEDoc>(context, true);
        const std::string path = kFixtures + "/" + name;
        document->LoadText(ReadFileText(path, "Can't open project file"));
        document->SetPathName(path);
        // The fixture was saved with the current-model scope: all models.
        document->Profile().flags = (document->Profile().flags & ~7u) | 4u;
        return document;
    }

    // The options of a shipped script, with the named ones switched on
    // ("Name", "Name=value" or, for a choice, "Name:index").
    static ScriptOptionList Options(const std::string& script,
                                    const std::vector<std::string>& on = {}) {
        ScriptOptionList options;
        ReadScriptOptions(kScripts + "/" + script, options);
        for (const std::string& wanted : on) {
            const size_t equals = wanted.find_first_of("=:");
            std::string name = wanted.substr(0, equals);
            ScriptOption* option = FindScriptOption(options, name);
            EXPECT_NE(option, nullptr) << wanted;
            if (option == nullptr)
                continue;
            option->checked = 1;
            if (equals != std::string::npos && wanted[equals] == '=')
                option->value = wanted.substr(equals + 1);
            else if (equals != std::string::npos)
                option->choice = static_cast<int16_t>(std::stoi(wanted.substr(equals + 1)));
        }
        return options;
    }

    void Generate(int task, const std::string& script, CCASEDoc& document,
                  const std::string& folder, const std::vector<std::string>& on = {}) {
        WriteGeneratedOutput(task, kScripts + "/" + script, folder, "", Options(script, on),
                             document, nullptr, true);
    }

    // The shipped C++ generator run over the whole project into scratch/cpp,
    // which must log no error.
    void GenerateCpp(CCASEDoc& document) {
        Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", document, scratch / "cpp");
        EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    }

    // A new project on the shipped UML notation, made by a maker script run
    // with the project bound to p.
    std::unique_ptr<CCASEDoc> Made(const std::string& script) {
        context.newProjectArmed = true;
        context.commandLineTemplate = kNotations + "/UML2.1.not";
        auto document = std::make_unique<CCASEDoc>(context, true);
        document->OnNewDocument();
        document->SetPathName(scratch / "made.pro");
        document->Profile().flags = (document->Profile().flags & ~7u) | 4u;
        ScriptRunContext run;
        run.project = document.get();
        ScopedRunContext scoped(run);
        Bind("p", References().MakeRef(document.get(), RefProject));
        const Outcome made = Run(script);
        EXPECT_TRUE(made.ok) << made.error;
        return document;
    }

    // Whether every header under folder compiles on its own (g++ -std=c++17
    // -fsyntax-only with the folder on the include path, and the flags
    // given); the compiler's report of the first that does not. True where
    // no g++ is installed.
    static std::string CompileErrors(const std::string& folder, const std::string& flags = "") {
        return CompileErrors(folder, flags, FilesUnder(folder));
    }

    // The same for the named headers only.
    static std::string CompileErrors(const std::string& folder, const std::string& flags,
                                     const std::vector<std::string>& headers) {
        if (std::system("command -v g++ >/dev/null 2>&1") != 0)
            return "";
        for (const std::string& header : headers) {
            Write(folder + "/one.cpp", "#include \"" + header + "\"\n");
            const std::string command = "g++ -std=c++17 -fsyntax-only " + flags + " -I'" + folder +
                                        "' '" + folder + "/one.cpp' >'" + folder + "/gcc.txt' 2>&1";
            const int rc = std::system(command.c_str());
            const std::string report = Read(folder + "/gcc.txt");
            std::filesystem::remove(folder + "/one.cpp");
            std::filesystem::remove(folder + "/gcc.txt");
            if (rc != 0)
                return header + ":\n" + report;
        }
        return "";
    }

    // The links and images of the pages under folder (href and src, taken
    // from the page's own folder) that name no file there, or an anchor
    // that the page named has no id or name for, one a line as "page:
    // target"; empty when every one resolves. Addresses with a scheme
    // (http:, mailto:) are not the generator's files.
    static std::string BrokenLinks(const std::string& folder) {
        std::string broken;
        const auto decoded = [](std::string text) {
            for (size_t at = text.find('%'); at != std::string::npos && at + 2 < text.size();
                 at = text.find('%', at + 1))
                text.replace(at, 3, 1,
                             static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16)));
            for (size_t at = text.find("&amp;"); at != std::string::npos;
                 at = text.find("&amp;", at + 1))
                text.replace(at, 5, "&");
            return text;
        };
        for (const std::string& file : FilesUnder(folder)) {
            if (file.size() < 5 || file.compare(file.size() - 5, 5, ".html") != 0)
                continue;
            const std::filesystem::path page = std::filesystem::path(folder) / file;
            const std::string text = Read(page.string());
            for (const std::string attribute : {" href=\"", " src=\""}) {
                for (size_t at = text.find(attribute); at != std::string::npos;
                     at = text.find(attribute, at + 1)) {
                    const size_t from = at + attribute.size();
                    const std::string target = text.substr(from, text.find('"', from) - from);
                    if (target.find(':') != std::string::npos)
                        continue;
                    const size_t hash = target.find('#');
                    const std::string path = decoded(target.substr(0, hash));
                    const std::filesystem::path named =
                        path.empty() ? page : page.parent_path() / path;
                    if (!std::filesystem::exists(named)) {
                        broken += file + ": " + target + "\n";
                        continue;
                    }
                    if (hash == std::string::npos)
                        continue;
                    const std::string anchor = decoded(target.substr(hash + 1));
                    const std::string there = Read(named.string());
                    if (there.find(" id=\"" + anchor + "\"") == std::string::npos &&
                        there.find(" name=\"" + anchor + "\"") == std::string::npos)
                        broken += file + ": " + target + "\n";
                }
            }
        }
        return broken;
    }

    static Master* MasterNamed(CCASEDoc& document, const std::string& name) {
        for (const auto& master : document.Masters().Masters())
            if (master->name == name)
                return master.get();
        return nullptr;
    }

    bool LogHas(const std::string& text) const {
        return log.Text().find(text) != std::string::npos;
    }

    Profile settings;
    TemplateCache templates;
    DocumentContext context;
};

// The options that every shipped script declares, as the task dialog and the
// batch runner read them.
TEST_F(ShippedScriptsTest, EveryScriptDeclaresItsOptions) {
    struct Case {
        const char* script;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"CodeGen/CppHeaders.vxs", {"Verbose", "Extension", "NoComments"}},
        {"CodeGen/JavaClasses.vxs", {"Verbose", "NoComments", "NoPackageFolders"}},
        {"DocGen/HtmlPages.vxs", {"Title", "ImageFormat", "NoImages", "Verbose"}},
        {"RevEng/SourceClasses.vxs", {"ClassTool", "LinkTool", "NoPlaces"}},
        {"Task/ProjectSummary.vxs", {}},
    };
    for (const Case& c : cases) {
        ScriptOptionList options;
        ReadScriptOptions(kScripts + "/" + c.script, options);
        std::vector<std::string> names;
        for (const ScriptOption& option : options) {
            names.push_back(option.name);
            EXPECT_FALSE(option.description.empty()) << c.script << " " << option.name;
        }
        EXPECT_EQ(names, c.names) << c.script;
    }
}

TEST_F(ShippedScriptsTest, CppHeadersMatchTheExpectedFiles) {
    auto document = Open();
    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, scratch.Path());
    EXPECT_TRUE(LogHas("C++ headers written: 3")) << log.Text();
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    EXPECT_EQ(FilesUnder(scratch.Path()),
              (std::vector<std::string>{"OrderItem.h", "geo/Circle.h", "geo/Shape.h"}));
    // "Order item" is written as the identifier OrderItem; the classes of
    // namespace geo go into its folder.
    for (const char* name : {"geo/Shape.h", "geo/Circle.h", "OrderItem.h"})
        EXPECT_EQ(Read(scratch / name), Read(kFixtures + "/expected/" + name)) << name;
}

// Generated twice with the user's own lines between the markers in the
// meantime: they survive, a hand edit outside the markers does not, and no
// scratch file is left beside the headers.
TEST_F(ShippedScriptsTest, CppHeadersKeepTheUserRegionsWhenGeneratedAgain) {
    auto document = Open();
    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, scratch.Path());
    const std::string expected = Read(kFixtures + "/expected/geo/Shape.h");
    std::string edited = InsertAfter(expected, "USER CODE BEGIN includes", "#include <vector>\n");
    edited = InsertAfter(edited, "USER CODE BEGIN Shape",
                         "    std::vector<int> cache_;\n\n    int Cached() const;\n");
    std::string outside = edited;
    outside.replace(outside.find("#define PI 3.14"), 15, "#define PI 3");
    Write(scratch / "geo/Shape.h", outside);

    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, scratch.Path());
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    EXPECT_EQ(Read(scratch / "geo/Shape.h"), edited);
    EXPECT_EQ(Read(scratch / "geo/Circle.h"), Read(kFixtures + "/expected/geo/Circle.h"));
    EXPECT_EQ(FilesUnder(scratch.Path()),
              (std::vector<std::string>{"OrderItem.h", "geo/Circle.h", "geo/Shape.h"}));

    // And once more: the merged header is stable.
    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, scratch.Path());
    EXPECT_EQ(Read(scratch / "geo/Shape.h"), edited);
}

TEST_F(ShippedScriptsTest, CppHeaderOptions) {
    auto document = Open();
    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, scratch.Path(),
             {"Extension:1", "Verbose", "NoComments"});
    EXPECT_EQ(FilesUnder(scratch.Path()),
              (std::vector<std::string>{"OrderItem.hpp", "geo/Circle.hpp", "geo/Shape.hpp"}));
    EXPECT_TRUE(LogHas("Wrote " + scratch / "geo/Shape.hpp" + "\r\n")) << log.Text();
    const std::string shape = Read(scratch / "geo/Shape.hpp");
    EXPECT_EQ(shape.find("Any shape"), std::string::npos) << shape;
    EXPECT_NE(shape.find("class Shape"), std::string::npos) << shape;
    EXPECT_NE(Read(scratch / "geo/Circle.hpp").find("#include \"geo/Shape.hpp\""),
              std::string::npos);

    ScratchFolder hh;
    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, hh.Path(), {"Extension:2"});
    EXPECT_EQ(FilesUnder(hh.Path()),
              (std::vector<std::string>{"OrderItem.hh", "geo/Circle.hh", "geo/Shape.hh"}));
}

// The members a class's links stand for: one per named composition,
// aggregation and association from the class, typed by the link's kind and
// the far end's multiplicity; none for an unnamed link, a dependency or a
// name an attribute has already. The headers compile.
TEST_F(ShippedScriptsTest, CppHeadersWriteAMemberForEachNamedAssociationEnd) {
    auto document = Made(R"(
        (setq tLib (VxMakeMaster p (name Library) (tool Class) (namespace lib)))
        (VxMakeAttribute tLib (name title) (type "std::string") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq tLibPlace (VxMakePlace m (master tLib) (rect 0 0 100 50)))
        (setq tN 0)
        (def TPart (lam (name ns)
          (setq tN (+ tN 1))
          (let ((x (* tN 120)))
            (eval (list 'VxMakePlace 'm
                        (list 'master (eval (list 'VxMakeMaster 'p (list 'name name) '(tool Class)
                                                  (list 'namespace ns))))
                        (list 'rect x 200 (+ x 100) 250))))))
        (def TLink (lam (tool name card target access)
          (eval (list 'VxMakeLink 'm (list 'tool tool) '(source tLibPlace) (list 'target target)
                      (list 'name name) (list 'card "1" card) (list 'access access)))))
        (setq tCover (TPart "Cover" "lib"))
        (setq tPage (TPart "Page" "lib"))
        (setq tIndex (TPart "Index" "lib"))
        (setq tShelf (TPart "Shelf" "lib"))
        (setq tPerson (TPart "Member" "people"))
        (setq tBase (TPart "Collection" "lib"))
        (TLink "Composition" "cover" "1" tCover 'public)
        (TLink "Composition" "pages" "*" tPage 'public)
        (TLink "Composition" "index" "0..1" tIndex 'protected)
        (TLink "Composition" "title" "1" tCover 'public)
        (TLink "Aggregation" "shelf" "" tShelf 'private)
        (TLink "Association" "members" "0..*" tPerson 'public)
        (TLink "Directed Association" "owner" "1" tPerson 'public)
        (TLink "Directed Association" "readers" "1..n" tPerson 'public)
        (TLink "Association" "" "1" tPerson 'public)
        (TLink "Dependency" "uses" "1" tPerson 'public)
        (TLink "Composition" "self" "1" tLibPlace 'private)
        (TLink "Inheritance" "" "" tBase 'public)
    )");
    GenerateCpp(*document);
    const std::string header = Read(scratch / "cpp/lib/Library.h");
    struct Row {
        const char* link;
        const char* written; // the member's line in its section, or "" for none
        const char* section;
    };
    const Row table[] = {
        {"composition of one", "    Cover cover;\n", "public:\n"},
        {"composition of many", "    std::vector<Page> pages;\n", "public:\n"},
        {"composition of at most one", "    Index* index;\n", "protected:\n"},
        {"aggregation, no multiplicity", "    Shelf* shelf;\n", "private:\n"},
        {"association of 0..*", "    std::vector<::people::Member*> members;\n", "public:\n"},
        {"directed association of one", "    ::people::Member* owner;\n", "public:\n"},
        {"directed association of 1..n", "    std::vector<::people::Member*> readers;\n",
         "public:\n"},
        {"composition of the class in itself", "    Library* self;\n", "private:\n"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.link);
        const size_t at = header.find(row.written);
        ASSERT_NE(at, std::string::npos) << header;
        // The nearest section label above the member is its access's.
        std::string nearest;
        size_t best = 0;
        for (const char* label : {"public:\n", "protected:\n", "private:\n"}) {
            const size_t found = header.rfind(std::string("\n") + label, at);
            if (found != std::string::npos && (nearest.empty() || found > best)) {
                best = found;
                nearest = label;
            }
        }
        EXPECT_EQ(nearest, row.section) << header;
    }
    // The attribute keeps its name; unnamed links and dependencies are no members.
    EXPECT_NE(header.find("    std::string title;\n"), std::string::npos) << header;
    EXPECT_EQ(header.find(" title;\n"), header.rfind(" title;\n")) << header;
    EXPECT_EQ(header.find("uses"), std::string::npos) << header;
    EXPECT_NE(header.find("class Library : public Collection {"), std::string::npos) << header;
    // A part held as a value is included, one only pointed at is declared.
    for (const char* line : {"#include <vector>\n", "#include \"lib/Cover.h\"\n",
                             "#include \"lib/Page.h\"\n", "class Member;\n", "class Index;\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line << header;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "");
}

// Every model and class has a page of its own: submodels of one name in
// different models, and classes whose qualified names make one identifier,
// are told apart. A member's modifiers leave out annotate (the diagram's
// business); base classes link to their pages.
// A master marked as a union is declared a union, in its own header and
// where another header declares it before naming it through a pointer.
TEST_F(ShippedScriptsTest, CppHeadersWriteAUnionAsAUnion) {
    auto document = Made(R"(
        (setq tValue (VxMakeMaster p (name Value) (tool Class) (namespace lib) (stereotype "union")))
        (VxMakeAttribute tValue (name i) (type "int") (access public))
        (VxMakeAttribute tValue (name d) (type "double") (access public))
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace lib)))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq tHolderPlace (VxMakePlace m (master tHolder) (rect 0 0 100 50)))
        (setq tValuePlace (VxMakePlace m (master tValue) (rect 200 0 300 50)))
        (VxMakeLink m (tool "Directed Association") (source tHolderPlace) (target tValuePlace)
                    (name value) (card "1" "0..1") (access public))
    )");
    GenerateCpp(*document);
    const std::string value = Read(scratch / "cpp/lib/Value.h");
    EXPECT_NE(value.find("union Value {\n"), std::string::npos) << value;
    EXPECT_EQ(value.find("class Value {"), std::string::npos) << value;
    const std::string holder = Read(scratch / "cpp/lib/Holder.h");
    EXPECT_NE(holder.find("class Holder {\n"), std::string::npos) << holder;
    EXPECT_EQ(holder.find("class Value;"), std::string::npos) << holder;
    EXPECT_NE(holder.find("union Value;"), std::string::npos) << holder;
}

// A method read as constexpr is declared constexpr again, after static and
// before its return type, and one without the mode is not.
TEST_F(ShippedScriptsTest, CppHeadersDeclareAConstexprMethodConstexpr) {
    auto document = Made(R"(
        (setq tSize (VxMakeMaster p (name Size) (tool Class) (namespace lib)))
        (VxMakeMethod tSize (name Width) (returns int) (access public) (mode constexpr const))
        (VxMakeMethod tSize (name Zero) (returns Size) (access public) (mode constexpr static))
        (VxMakeMethod tSize (name Area) (returns int) (access public) (mode const))
    )");
    GenerateCpp(*document);
    const std::string size = Read(scratch / "cpp/lib/Size.h");
    EXPECT_NE(size.find("    constexpr int Width() const;\n"), std::string::npos) << size;
    EXPECT_NE(size.find("    static constexpr Size Zero();\n"), std::string::npos) << size;
    EXPECT_NE(size.find("    int Area() const;\n"), std::string::npos) << size;
}

// Member functions whose template head a macro made (template(typename T)(
// requires ...)) come from the reader with what it could not read: an empty
// head, which in a class would be an explicit specialisation, or a result
// "(...)". Neither is written; the class's other members are, and its
// header compiles.
TEST_F(ShippedScriptsTest, CppHeadersLeaveOutMethodsWhoseHeadWasNotRead) {
    auto document = Made(R"kest(
        (setq tLess (VxMakeMaster p (name less) (tool Class) (namespace ranges)))
        (VxMakeType tLess (name is_transparent) (kind simple) (def void) (access public))
        (VxMakeMethod tLess (name "operator()") (returns "template <> (...)") (access public) (mode const)
                      (pars ((name t) (type "T&&")) ((name u) (type "U&&"))))
        (VxMakeMethod tLess (name begin) (returns "template <> bool") (access public) (mode const))
        (VxMakeMethod tLess (name end) (returns "(...)") (access public) (mode const))
        (VxMakeMethod tLess (name size) (returns "template <typename T> T") (access public) (mode const))
    )kest");
    GenerateCpp(*document);
    const std::string less = Read(scratch / "cpp/ranges/less.h");
    EXPECT_NE(less.find("    template <typename T> T size() const;\n"), std::string::npos) << less;
    for (const char* name : {"operator()", "begin", "end"})
        EXPECT_EQ(less.find(name), std::string::npos) << name << "\n" << less;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "");
}

// What every generator makes of a class diagram: an interface's operations
// are pure virtual in C++ and a class realising it declares them; a link
// that is no class relation (a message) is no field and no relation; a
// field is named after the far end's role; a master whose name is no name
// of the language gets no file; a sealed class none of whose subclasses is
// in the project is not sealed; a page of a name longer than a folder's
// file name takes is written under a shorter name. What is generated is
// compiled by the compiler it is for.
TEST_F(ShippedScriptsTest, GeneratedCodeOfAClassDiagramCompiles) {
    const std::string longName(340, 'L');
    auto document = Made(std::string(R"kest(
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq tN 0)
        (def TPlace (lam (master)
          (setq tN (+ tN 1))
          (let ((x (* tN 120)))
            (eval (list 'VxMakePlace 'm (list 'master master) (list 'rect x 0 (+ x 100) 50))))))
        (def TClass (lam (name) (TPlace (eval (list 'VxMakeMaster 'p (list 'name name) '(tool Class) '(namespace app))))))
        (setq tShapeMaster (VxMakeMaster p (name Shape) (tool Class) (namespace app) (flags genCode interface)))
        (VxMakeMethod tShapeMaster (name area) (returns double) (access public) (mode const))
        (VxMakeMethod tShapeMaster (name scale) (returns void) (access public) (pars ((name by) (type int))))
        (setq tShape (TPlace tShapeMaster))
        (setq tSquareMaster (VxMakeMaster p (name Square) (tool Class) (namespace app)))
        (VxMakeMethod tSquareMaster (name area) (returns double) (access public) (mode const))
        (setq tSquare (TPlace tSquareMaster))
        (setq tOrder (TPlace (VxMakeMaster p (name Order) (tool Class) (namespace app) (stereotype "sealed"))))
        (setq tClient (TClass "Client"))
        (setq tBufferMaster (VxMakeMaster p (name Buffer) (tool Class) (namespace app)))
        (VxMakeAttribute tBufferMaster (name elements) (type "void*[(sizeof(long) * 8) / sizeof(void*)]") (access public))
        (VxMakeAttribute tBufferMaster (name row) (type "int(*)[4]") (access public))
        (VxMakeAttribute tBufferMaster (name names) (type "const char*[2]") (access public))
        (VxMakeAttribute tBufferMaster (name exits) (type "void(*[4])(int)") (access public))
        (VxMakeAttribute tBufferMaster (name wide) (type "bool") (container "template <typename T>")
                         (value "sizeof(T) > 4") (access public) (mode static const))
        (TPlace tBufferMaster)
        (setq tQuery (TClass "?"))
        (setq tBlank (TClass "_"))
        (setq tLong (TClass )kest") +
                         "\"" + longName + "\"" + R"kest())
        (VxMakeLink m (tool Realization) (source tSquare) (target tShape))
        (VxMakeLink m (tool Association) (source tClient) (target tOrder) (name holds)
                    (role "" "orders") (card "1" "*") (access public))
        (VxMakeLink m (tool Message) (source tClient) (target tOrder) (name "confirm()") (access public))
        (VxMakeLink m (tool Message) (source tClient) (target tSquare) (name "draw") (access public))
        (VxMakeLink m (tool "Data Flow") (source tClient) (target tOrder) (name "feeds") (access public))
    )kest");
    // C++: the headers compile, and the realising class is no abstract one.
    GenerateCpp(*document);
    const std::string shape = Read(scratch / "cpp/app/Shape.h");
    EXPECT_NE(shape.find("    virtual double area() const = 0;\n"), std::string::npos) << shape;
    EXPECT_NE(shape.find("    virtual void scale(int by) = 0;\n"), std::string::npos) << shape;
    const std::string square = Read(scratch / "cpp/app/Square.h");
    EXPECT_NE(square.find("    void scale(int by) override;\n"), std::string::npos) << square;
    EXPECT_EQ(square.find("draw"), std::string::npos) << square;
    const std::string client = Read(scratch / "cpp/app/Client.h");
    EXPECT_NE(client.find("    std::vector<Order*> orders;\n"), std::string::npos) << client;
    EXPECT_EQ(client.find("confirm"), std::string::npos) << client;
    EXPECT_EQ(client.find("feeds"), std::string::npos) << client;
    EXPECT_TRUE(LogHas("Skipped \"?\": not a C++ name")) << log.Text();
    // Arrays keep their bounds, and the brackets inside them are no declarator's; a
    // variable template its head.
    const std::string buffer = Read(scratch / "cpp/app/Buffer.h");
    for (const char* line :
         {"    void* elements[(sizeof(long) * 8) / sizeof(void*)];\n", "    int(*row)[4];\n",
          "    const char* names[2];\n", "    void(*exits[4])(int);\n",
          "    template <typename T> static const bool wide = sizeof(T) > 4;\n"})
        EXPECT_NE(buffer.find(line), std::string::npos) << line << buffer;
    // "_" is a C++ name (a placeholder class), though no Java one.
    for (const std::string& file : FilesUnder(scratch / "cpp"))
        EXPECT_EQ(file.find('?'), std::string::npos) << file;
    Write(scratch / "cpp/made.h",
          "#include \"app/Square.h\"\ninline app::Shape* made() { return new app::Square; }\n");
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "");
    // Java: one javac run over the files.
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch / "java");
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    EXPECT_TRUE(LogHas("Skipped \"_\": not a Java name")) << log.Text();
    EXPECT_TRUE(LogHas("Skipped \"" + longName + "\": too long for a file name")) << log.Text();
    const std::string order = Read(scratch / "java/app/Order.java");
    EXPECT_EQ(order.find("sealed"), std::string::npos) << order;
    const std::string javaClient = Read(scratch / "java/app/Client.java");
    EXPECT_NE(javaClient.find("    public Order[] orders;\n"), std::string::npos) << javaClient;
    EXPECT_EQ(javaClient.find("confirm"), std::string::npos) << javaClient;
    EXPECT_EQ(javaClient.find("feeds"), std::string::npos) << javaClient;
    for (const std::string& file : FilesUnder(scratch / "java"))
        EXPECT_EQ(file.find_first_of("?_"), std::string::npos) << file;
    if (std::system("command -v javac >/dev/null 2>&1") == 0) {
        std::string command = "javac -d '" + scratch / "classes" + "'";
        // Buffer's attributes are of C++ types.
        for (const std::string& file : FilesUnder(scratch / "java"))
            if (file != "app/Buffer.java")
                command += " '" + scratch / ("java/" + file) + "'";
        command += " >'" + scratch / "javac.txt" + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Read(scratch / "javac.txt");
    }
    // HTML: a flow is no relation; every page the index links is written.
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc", {"NoImages"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::string index = Read(scratch / "doc/index.html");
    size_t linked = 0;
    for (size_t at = index.find("href=\""); at != std::string::npos;
         at = index.find("href=\"", at + 1)) {
        const std::string page = index.substr(at + 6, index.find('"', at + 6) - at - 6);
        EXPECT_TRUE(std::filesystem::exists(scratch / ("doc/" + page))) << page;
        ++linked;
    }
    EXPECT_GE(linked, 7u) << index;
    std::string pages;
    for (const std::string& file : FilesUnder(scratch / "doc"))
        pages += Read(scratch / ("doc/" + file));
    EXPECT_EQ(pages.find("feeds"), std::string::npos);
    EXPECT_NE(pages.find("orders"), std::string::npos);
}

// Stands in for the diagram export: writes a small file where the image goes
// and fails for the model named failing.
class RecordingImageWriter : public DiagramImageWriter {
  public:
    void WriteDiagramImage(Model& model, bool selectionOnly, const std::string& path,
                           const std::string& format) override {
        written.push_back(path + "." + format + (selectionOnly ? " selected" : ""));
        if (model.name == failing)
            throw CKestException("Diagram too large to export");
        Write(path + "." + format, "image");
    }
    std::vector<std::string> written;
    std::string failing;
};

// A model drawn by hand with every kind of link: chains of inheritance
// through abstract classes, realisations at several levels (an interface
// extending another, an abstract class realising one, a concrete class
// realising one beside its base), associations of every multiplicity,
// composition, aggregation, dependency and messages, and bases whose
// constructors all take arguments. What each generator makes of it is
// taken by the compiler it is for: every C++ header alone with the
// warnings of a polymorphic base as errors, and every concrete class no
// abstract one; javac over the Java files (a subclass calls its
// superclass's constructor); every link and image of every page resolves,
// and each class's page lists what it inherits.
TEST_F(ShippedScriptsTest, GeneratedCodeOfEveryLinkKindCompiles) {
    auto document = Made(R"kest(
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq tN 0)
        (def TPlace (lam (master)
          (setq tN (+ tN 1))
          (let ((x (* (- tN (* (/ tN 6) 6)) 150)) (y (* (/ tN 6) 120)))
            (eval (list 'VxMakePlace 'm (list 'master master) (list 'rect x y (+ x 120) (+ y 60)))))))
        (def TMaster (lam (name ns flags)
          (eval (list 'VxMakeMaster 'p (list 'name name) '(tool Class) (list 'namespace ns) (cons 'flags flags)))))
        (def TLink (lam (tool source target name card)
          (eval (list 'VxMakeLink 'm (list 'tool tool) (list 'source source) (list 'target target)
                      (list 'name name) (list 'card "1" card) '(access public)))))

        (setq tPrintable (TMaster "Printable" "lib" '(genCode interface)))
        (VxMakeMethod tPrintable (name pageCount) (returns int) (access public) (mode const))
        (VxMakeMethod tPrintable (name print) (returns void) (access public) (pars ((name copies) (type int))))
        (setq tNamed (TMaster "Named" "lib" '(genCode interface)))
        (VxMakeMethod tNamed (name nameLength) (returns int) (access public) (mode const))
        (setq tTitled (TMaster "Titled" "lib" '(genCode interface)))
        (VxMakeMethod tTitled (name titleLength) (returns int) (access public))
        (setq tItem (TMaster "Item" "lib" '(genCode abstract)))
        (VxMakeMethod tItem (name weight) (returns int) (access public) (mode abstract))
        (VxMakeMethod tItem (name Item) (access private) (pars ((name grams) (type int)) ((name copies) (type int))))
        (VxMakeMethod tItem (name Item) (access protected) (pars ((name grams) (type int))))
        (VxMakeMethod tItem (name print) (returns void) (access public) (mode virtual) (pars ((name copies) (type int))))
        (setq tPeriodical (TMaster "Periodical" "lib" '(genCode abstract)))
        (VxMakeMethod tPeriodical (name issue) (returns int) (access protected) (mode abstract const))
        (VxMakeMethod tPeriodical (name Periodical) (access public)
                      (pars ((name number) (type int)) ((name grams) (type int))))
        (setq tBook (TMaster "Book" "lib" '(genCode)))
        (VxMakeMethod tBook (name Book) (access public))
        (setq tMagazine (TMaster "Magazine" "lib" '(genCode)))
        (VxMakeMethod tMagazine (name weight) (returns int) (access public))
        (setq tShelf (TMaster "Shelf" "lib" '(genCode)))
        (setq tLibrary (TMaster "Library" "lib" '(genCode)))
        (setq tPerson (TMaster "Person" "people" '(genCode)))
        (VxMakeMethod tPerson (name describe) (returns void) (access public) (mode virtual))
        (VxMakeMethod tPerson (name Person) (access public) (pars ((name age) (type int))))
        (VxMakeMethod tPerson (name Person) (access public) (pars ((name age) (type long))))
        (setq tMember (TMaster "Member" "people" '(genCode)))

        (setq pPrintable (TPlace tPrintable)) (setq pNamed (TPlace tNamed)) (setq pTitled (TPlace tTitled))
        (setq pItem (TPlace tItem)) (setq pPeriodical (TPlace tPeriodical)) (setq pBook (TPlace tBook))
        (setq pMagazine (TPlace tMagazine)) (setq pShelf (TPlace tShelf)) (setq pLibrary (TPlace tLibrary))
        (setq pPerson (TPlace tPerson)) (setq pMember (TPlace tMember))

        (VxMakeLink m (tool Inheritance) (source pTitled) (target pNamed))
        (VxMakeLink m (tool Realization) (source pItem) (target pPrintable))
        (VxMakeLink m (tool Inheritance) (source pPeriodical) (target pItem))
        (VxMakeLink m (tool Realization) (source pPeriodical) (target pTitled))
        (VxMakeLink m (tool Inheritance) (source pBook) (target pItem))
        (VxMakeLink m (tool Inheritance) (source pMagazine) (target pPeriodical))
        (VxMakeLink m (tool Inheritance) (source pMember) (target pPerson))
        (VxMakeLink m (tool Realization) (source pMember) (target pPrintable))

        (TLink "Composition" pLibrary pItem "catalogue" "1")
        (TLink "Composition" pLibrary pBook "books" "*")
        (TLink "Composition" pLibrary pShelf "mainShelf" "1")
        (TLink "Composition" pLibrary pShelf "spareShelf" "0..1")
        (TLink "Aggregation" pLibrary pShelf "shelves" "1..*")
        (TLink "Aggregation" pShelf pItem "items" "0..*")
        (TLink "Composition" pShelf pLibrary "home" "1")
        (setq tLoans (TLink "Association" pMember pBook "loans" "n"))
        (TLink "Association" pLibrary pMember "members" "2..5")
        (TLink "Directed Association" pBook pPerson "author" "0..1")
        (TLink "Directed Association" pMagazine pPerson "editor" "")
        (TLink "Association" pLibrary pLibrary "branches" "*")
        (TLink "Dependency" pLibrary pPerson "uses" "1")
        (VxMakeLink m (tool Message) (source pLibrary) (target pMember) (name "remind()") (access public))
        (VxMakeMessage m (pivot tLoans) (text "1. renew()"))
    )kest");
    // C++: every header alone, as strict as a library's users build.
    GenerateCpp(*document);
    // Each class declares what it inherits pure virtual: an abstract class
    // the operations of the interfaces it realises at every level, a
    // concrete one what its abstract bases leave pure.
    struct Declared {
        const char* header;
        const char* line;
    };
    const Declared declared[] = {
        {"lib/Item.h", "    int pageCount() const override;\n"},
        {"lib/Periodical.h", "    int titleLength() override;\n"},
        {"lib/Periodical.h", "    int nameLength() const override;\n"},
        {"lib/Book.h", "    int weight() override;\n"},
        {"lib/Magazine.h", "    int issue() const override;\n"},
        {"people/Member.h", "    void print(int copies) override;\n"},
    };
    for (const Declared& d : declared) {
        const std::string text = Read(scratch / ("cpp/" + std::string(d.header)));
        EXPECT_NE(text.find(d.line), std::string::npos) << d.header << "\n" << d.line << text;
    }
    for (const char* header : {"lib/Printable.h", "lib/Named.h", "people/Person.h"})
        EXPECT_NE(Read(scratch / ("cpp/" + std::string(header))).find("    virtual ~"),
                  std::string::npos)
            << header;
    // Library and Shelf each hold the other as a part, which no pair of
    // definitions can: the parts are pointed at.
    EXPECT_NE(Read(scratch / "cpp/lib/Shelf.h").find("    Library* home;\n"), std::string::npos);
    EXPECT_EQ(CompileErrors(scratch / "cpp", "-Wall -Wextra -Wnon-virtual-dtor -Werror"), "");
    EXPECT_EQ(CompileErrors(scratch / "cpp", "-std=c++20 -Wall -Wextra -Wnon-virtual-dtor -Werror"),
              "");
    Write(scratch / "cpp/concrete.h",
          "#include \"lib/Book.h\"\n#include \"lib/Magazine.h\"\n#include \"lib/Library.h\"\n"
          "#include \"people/Member.h\"\n#include <type_traits>\n"
          "static_assert(!std::is_abstract<lib::Book>::value, \"Book\");\n"
          "static_assert(!std::is_abstract<lib::Magazine>::value, \"Magazine\");\n"
          "static_assert(!std::is_abstract<lib::Library>::value, \"Library\");\n"
          "static_assert(!std::is_abstract<people::Member>::value, \"Member\");\n"
          "static_assert(std::has_virtual_destructor<lib::Printable>::value, \"Printable\");\n");
    EXPECT_EQ(CompileErrors(scratch / "cpp", "-Wall -Wnon-virtual-dtor -Werror"), "");

    // Java: javac takes every file together.
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch / "java");
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::string member = Read(scratch / "java/people/Member.java");
    for (const char* text : {"public int pageCount() {", "public void print(int copies) {"})
        EXPECT_NE(member.find(text), std::string::npos) << text << member;
    const std::string javaMagazine = Read(scratch / "java/lib/Magazine.java");
    for (const char* text : {"public int pageCount() {", "public int issue() {",
                             "public int titleLength() {", "public int nameLength() {"})
        EXPECT_NE(javaMagazine.find(text), std::string::npos) << text << javaMagazine;
    // Where the superclass has no constructor without arguments, a class
    // declaring none gets one for each of the superclass's it may call,
    // passing the arguments on; a constructor of the model calls the
    // superclass's whose parameters it has, else one with neutral values.
    const Declared constructors[] = {
        {"people/Member.java", "    public Member(int age) {\n"},
        {"people/Member.java", "    public Member(long age) {\n"},
        {"people/Member.java", "        super(age);\n"},
        {"lib/Magazine.java", "    public Magazine(int number, int grams) {\n"},
        {"lib/Magazine.java", "        super(number, grams);\n"},
        {"lib/Periodical.java", "        super(grams);\n"},
        {"lib/Book.java", "        super(0);\n"},
    };
    for (const Declared& d : constructors) {
        const std::string text = Read(scratch / ("java/" + std::string(d.header)));
        EXPECT_NE(text.find(d.line), std::string::npos) << d.header << "\n" << d.line << text;
    }
    if (std::system("command -v javac >/dev/null 2>&1") == 0) {
        std::string command = "javac -Xlint:all -Werror -d '" + scratch / "classes" + "'";
        for (const std::string& file : FilesUnder(scratch / "java"))
            command += " '" + scratch / ("java/" + file) + "'";
        command += " >'" + scratch / "javac.txt" + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Read(scratch / "javac.txt");
    }

    // HTML: every link and image of every page names a file written; a
    // class lists the methods it inherits from every level.
    RecordingImageWriter writer;
    ScopedInstall<DiagramImageWriter> install(&writer);
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc");
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    EXPECT_EQ(BrokenLinks(scratch / "doc"), "");
    EXPECT_NE(Read(scratch / "doc/modelClasses.html").find("<img src=\""), std::string::npos);
    const std::string page = Read(scratch / "doc/classLibMagazine.html");
    for (const char* text : {"<h2>Inherited methods</h2>", "pageCount()", "nameLength()",
                             "titleLength()", "issue()", "print(int copies)"})
        EXPECT_NE(page.find(text), std::string::npos) << text << page;
    EXPECT_EQ(page.find("weight()"), page.rfind("weight()")) << page;
    // Of the selected class alone, no page links a class that has none.
    Model* classes = document->FindModelByName("Classes");
    ASSERT_NE(classes, nullptr);
    document->SetCurrentModel(classes);
    for (const auto& drawable : classes->Drawables()) {
        auto* node = dynamic_cast<NodeDrawable*>(drawable.get());
        if (drawable->IsPlace() && node != nullptr && node->GetMaster() != nullptr &&
            node->GetMaster()->name == "Magazine")
            classes->Select(drawable.get(), 1, 1, 0);
    }
    document->Profile().flags = (document->Profile().flags & ~7u) | 1u;
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "selected", {"NoImages"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    EXPECT_TRUE(std::filesystem::exists(scratch / "selected/classLibMagazine.html"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "selected/classLibPeriodical.html"));
    EXPECT_EQ(BrokenLinks(scratch / "selected"), "");
}

// The inherited methods of a class in a diamond of bases at several depths:
// nearest base first, each ancestor once however many paths reach it, a
// method hidden by the class itself or by a nearer base left out, and no
// constructor, destructor or private method. The pages of the classes
// above are written first, so what the walk keeps of an ancestor is reused
// by every class below it.
TEST_F(ShippedScriptsTest, HtmlInheritedMethodsOfADiamondAreNearestFirstAndEachOnce) {
    auto document = Made(R"kest(
        (setq m (VxMakeModel p (name Shapes) (type class)))
        (setq tN 0)
        (def TPlace (lam (master)
          (setq tN (+ tN 1))
          (eval (list 'VxMakePlace 'm (list 'master master)
                      (list 'rect (* tN 150) 100 (+ (* tN 150) 120) 160)))))
        (def TMaster (lam (name ns)
          (eval (list 'VxMakeMaster 'p (list 'name name) '(tool Class) (list 'namespace ns) '(flags genCode)))))
        (def TMethod (lam (master name access pars)
          (eval (list 'VxMakeMethod master (list 'name name) '(returns int) (list 'access access)
                      (cons 'pars pars)))))
        (setq tRoot (TMaster "Root" "geo"))
        (TMethod tRoot "Root" 'public nil)
        (TMethod tRoot "~Root" 'public nil)
        (TMethod tRoot "secret" 'private nil)
        (TMethod tRoot "size" 'public nil)
        (TMethod tRoot "area" 'public nil)
        (TMethod tRoot "scale" 'public '(((name f) (type int))))
        (setq tLeft (TMaster "Left" "geo"))
        (TMethod tLeft "area" 'public nil)
        (TMethod tLeft "left" 'protected nil)
        (setq tRight (TMaster "Right" "geo"))
        (TMethod tRight "right" 'public nil)
        (TMethod tRight "scale" 'public '(((name g) (type long))))
        (setq tMid (TMaster "Mid" "geo"))
        (TMethod tMid "mid" 'public nil)
        (setq tLeaf (TMaster "Leaf" "geo"))
        (TMethod tLeaf "right" 'public nil)
        (setq pRoot (TPlace tRoot)) (setq pLeft (TPlace tLeft)) (setq pRight (TPlace tRight))
        (setq pMid (TPlace tMid)) (setq pLeaf (TPlace tLeaf))
        (VxMakeLink m (tool Inheritance) (source pLeft) (target pRoot))
        (VxMakeLink m (tool Inheritance) (source pRight) (target pRoot))
        (VxMakeLink m (tool Inheritance) (source pMid) (target pLeft))
        (VxMakeLink m (tool Inheritance) (source pLeaf) (target pMid))
        (VxMakeLink m (tool Inheritance) (source pLeaf) (target pRight))
    )kest");
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc", {"NoImages"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    // Each page's inherited methods as "class:method" in the table's order.
    auto inherited = [&](const std::string& className) {
        std::string rows;
        for (const std::string& file : FilesUnder(scratch / "doc")) {
            const std::string page = Read(scratch / ("doc/" + file));
            if (page.find("<h1>Class " + className + "</h1>") == std::string::npos)
                continue;
            const size_t table = page.find("<h2>Inherited methods</h2>");
            if (table == std::string::npos)
                return rows;
            const std::string part = page.substr(table, page.find("</table>", table) - table);
            for (size_t at = part.find("<tr><td>"); at != std::string::npos;
                 at = part.find("<tr><td>", at + 1)) {
                const std::string row = part.substr(at, part.find("</tr>", at) - at);
                const size_t nameEnd = row.find("</a>");
                const size_t nameStart = row.rfind('>', nameEnd) + 1;
                const size_t sigEnd = row.rfind("</td>");
                const size_t sigStart = row.rfind("<td>", sigEnd) + 4;
                rows += row.substr(nameStart, nameEnd - nameStart) + ":" +
                        row.substr(sigStart, sigEnd - sigStart) + " ";
            }
            return rows;
        }
        return std::string("no page");
    };
    EXPECT_EQ(inherited("Root"), "");
    EXPECT_EQ(inherited("Left"), "Root:size() Root:scale(int f) ");
    EXPECT_EQ(inherited("Mid"), "Left:area() Left:left() Root:size() Root:scale(int f) ");
    // Right is nearer than Mid and Root (through Right) nearer than Left;
    // Root is met again through Left and not walked twice.
    EXPECT_EQ(inherited("Leaf"), "Right:scale(long g) Mid:mid() Root:size() Root:area() "
                                 "Root:scale(int f) Left:left() ");
}

// Two classes naming each other through type aliases (a container's
// iterator, the iterator's value type) declare each other rather than
// include each other: each header compiles alone. A class holding a member
// of its alias's type includes what the alias names.
TEST_F(ShippedScriptsTest, CppHeadersOfClassesNamingEachOtherByAliasesCompileAlone) {
    auto document = Made(R"kest(
        (setq tBox (VxMakeMaster p (name Box) (tool Class) (namespace lib)))
        (VxMakeType tBox (name iterator) (kind simple) (def "Cursor") (access public))
        (VxMakeAttribute tBox (name size) (type "int") (access public))
        (setq tCursor (VxMakeMaster p (name Cursor) (tool Class) (namespace lib)))
        (VxMakeType tCursor (name value_type) (kind simple) (def "Box") (access public))
        (VxMakeAttribute tCursor (name at) (type "value_type*") (access public))
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace lib)))
        (VxMakeType tHolder (name Kept) (kind simple) (def "Box") (access public))
        (VxMakeAttribute tHolder (name kept) (type "Kept") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tBox) (rect 0 0 100 50))
        (VxMakePlace m (master tCursor) (rect 200 0 300 50))
        (VxMakePlace m (master tHolder) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    EXPECT_NE(Read(scratch / "cpp/lib/Holder.h").find("#include \"lib/Box.h\"\n"),
              std::string::npos);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "");
}

// An alias is needed whole wherever an object of its type is made or
// destroyed in the header: a parameter's default value makes one (of a
// class template's instance, through another alias), and destroying an
// owning container of unique_ptr deletes the class it holds. Each header
// then includes what the alias names; each compiles alone.
TEST_F(ShippedScriptsTest, CppHeadersIncludeWhatAnAliasNamesWhereItsObjectIsMade) {
    auto document = Made(R"kest(
        (setq tFlags (VxMakeMaster p (name Flags) (tool Class) (namespace lib) (args Enum)))
        (VxMakeMethod tFlags (name Flags) (access public) (pars ((name flags) (type Enum))))
        (VxMakeAttribute tFlags (name bits) (type "int") (access private))
        (setq tSpace (VxMakeMaster p (name Space) (tool Class) (namespace lib)))
        (VxMakeMethod tSpace (name ~Space) (access public) (mode virtual))
        (VxMakeAttribute tSpace (name index) (type "int") (access public))
        (setq tWidget (VxMakeMaster p (name Widget) (tool Class) (namespace lib)))
        (VxMakeType tWidget (name Mode) (kind enum) (access public) (elems ((name Plain) (value "1"))))
        (VxMakeType tWidget (name Modes) (kind simple) (def "Flags<Mode>") (access public))
        (VxMakeType tWidget (name Shown) (kind simple) (def "Modes") (access public))
        (VxMakeType tWidget (name Spaces) (kind simple) (def "std::vector<std::unique_ptr<Space>>") (access public))
        (VxMakeMethod tWidget (name render) (returns void) (access public)
                      (pars ((name modes) (type Shown) (value "Shown(Plain)"))))
        (VxMakeMethod tWidget (name grow) (returns void) (access public)
                      (pars ((name spaces) (type Spaces) (value "Spaces()"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tFlags) (rect 0 0 100 50))
        (VxMakePlace m (master tSpace) (rect 200 0 300 50))
        (VxMakePlace m (master tWidget) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string widget = Read(scratch / "cpp/lib/Widget.h");
    for (const char* include : {"#include \"lib/Flags.h\"\n", "#include \"lib/Space.h\"\n"})
        EXPECT_NE(widget.find(include), std::string::npos) << include << widget;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "");
}

// A trait specialised for a class that names it whole (an array bound
// through traits<Shape>::size) declares the class rather than including its
// header, which includes the trait's: each header compiles alone.
TEST_F(ShippedScriptsTest, CppHeadersOfSpecialisationsCloseNoCycle) {
    auto document = Made(R"kest(
        (setq tTraits (VxMakeMaster p (name traits) (tool Class) (namespace lib) (args T)))
        (VxMakeAttribute tTraits (name size) (type "int") (value "1") (mode static const) (access public))
        (setq tShapeTraits (VxMakeMaster p (name "traits<Shape>") (tool Class) (namespace lib)))
        (VxMakeAttribute tShapeTraits (name size) (type "int") (value "4") (mode static const) (access public))
        (VxMakeAttribute tShapeTraits (name last) (type "Shape*") (access public))
        (setq tShape (VxMakeMaster p (name Shape) (tool Class) (namespace lib)))
        (VxMakeAttribute tShape (name corners) (type "int[traits<Shape>::size]") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tTraits) (rect 0 0 100 50))
        (VxMakePlace m (master tShapeTraits) (rect 200 0 300 50))
        (VxMakePlace m (master tShape) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "");
}

// A namespace's variable whose array bound names a member of a class of
// the project (extern const unsigned char keys[Traits::kBytes]) needs the
// class whole, which the namespace's header only declares: the header
// leaves it out, as it does a constant whose type or value names one, and
// every class header including the namespace's still compiles.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderLeavesOutWhatItsArrayBoundsNeedWhole) {
    auto document = Made(R"kest(
        (setq tTraits (VxMakeMaster p (name Traits) (tool Class) (namespace lib)))
        (VxMakeAttribute tTraits (name kBytes) (type "int") (value "16") (mode static const) (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeAttribute tLib (name kKeys) (type "const unsigned char") (card "Traits::kBytes")
                         (container "extern") (access public))
        (VxMakeAttribute tLib (name kTable) (type "const int") (card "4") (container "extern") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tTraits) (rect 0 0 100 50))
        (VxMakePlace m (master tUser) (rect 200 0 300 50))
        (VxMakePlace m (master tLib) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_EQ(lib.find("kKeys"), std::string::npos) << lib;
    EXPECT_NE(lib.find("kTable[4]"), std::string::npos) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "");
}

// A package's attributes are its namespace's constants and variables,
// whatever they are: one that is no constant with its value (int counter;,
// a static one with a value, one defined elsewhere) is declared extern in
// the namespace's header, and the package stays a namespace; a class of it naming one
// compiles.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderDeclaresThePackagesVariablesExtern) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeAttribute tLib (name counter) (type "int") (access public))
        (VxMakeAttribute tLib (name ratio) (type "double") (value "0.5") (mode static) (access public))
        (VxMakeAttribute tLib (name names) (type "const char*") (card "4") (access public))
        (VxMakeAttribute tLib (name shared) (type "long") (container "extern") (access public))
        (VxMakeAttribute tLib (name kSize) (type "int") (value "4") (mode const) (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name values) (type "int") (card "kSize") (access public))
        (VxMakeMethod tUser (name Count) (returns "decltype(counter)") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLib) (rect 0 0 100 50))
        (VxMakePlace m (master tUser) (rect 200 0 300 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    for (const char* line : {"namespace lib {", "    extern int counter;\n",
                             "    extern double ratio;\n", "    extern const char* names[4];\n",
                             "    extern long shared;\n", "    const int kSize = 4;\n"})
        EXPECT_NE(lib.find(line), std::string::npos) << line << "\n" << lib;
    EXPECT_EQ(lib.find("class lib"), std::string::npos) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib << Read(scratch / "cpp/lib/User.h");
}

// A namespace's constant naming, through a namespace of the project, what
// the project holds nothing of (lib::ready_requires_, which the reader could
// not read) is left out of its header, with what names it: the generated
// headers declare the namespace whole, so nothing would declare the name.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderLeavesOutConstantsNamingWhatTheProjectLacks) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeAttribute tLib (name kBase) (type "int") (value "1") (mode const) (access public))
        (VxMakeAttribute tLib (name kFine) (type "bool") (value "lib::kBase > 0") (mode const) (access public))
        (VxMakeAttribute tLib (name kReady) (type "bool") (value "(1u == sizeof(lib::ready_requires_(0)))")
                         (mode const) (access public))
        (VxMakeAttribute tLib (name kUses) (type "bool") (value "kReady && kFine") (mode const) (access public))
        (VxMakeAttribute tLib (name kOther) (type "bool") (value "sizeof(other::thing) > 0") (mode const) (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLib) (rect 0 0 100 50))
        (VxMakePlace m (master tUser) (rect 200 0 300 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_NE(lib.find("kFine"), std::string::npos) << lib;
    for (const char* gone : {"kReady", "kUses"})
        EXPECT_EQ(lib.find(gone), std::string::npos) << gone << "\n" << lib;
    // A namespace outside the project is none of its own: left as written.
    EXPECT_NE(lib.find("other::thing"), std::string::npos) << lib;
}

// Two namespaces naming each other's items (lib's alias naming one of
// lib::detail, which names lib's variable template): what the outer one
// leaves out for a reason of its own (ready names lib::ready_concept_,
// which the project lacks; usable names ready) is left out of what the
// inner one borrows or names as well, whichever is worked out first.
TEST_F(ShippedScriptsTest, CppNamespaceHeadersNamingEachOtherLeaveOutTheSameItems) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeAttribute tLib (name ready) (type "bool") (container "template <typename I>")
                         (value "(1u == sizeof(lib::ready_concept_((I*)nullptr)))") (mode const) (access public))
        (VxMakeAttribute tLib (name usable) (type "bool") (container "template <typename I>")
                         (value "ready<I> && sizeof(I) > 0") (mode const) (access public))
        (VxMakeMethod tLib (name ok_requires_) (returns "template <typename I> char") (access public)
                      (pars ((name "") (type "I*"))))
        (VxMakeMethod tLib (name ok_requires_) (returns "long") (access public) (pars ((name "") (type "..."))))
        (VxMakeAttribute tLib (name ok) (type "bool") (container "template <typename I>")
                         (value "(1u == sizeof(lib::ok_requires_((I*)nullptr)))") (mode const) (access public))
        (VxMakeType tLib (name common_t) (kind simple) (def "detail::impl_t<I>") (elems ((name I))) (access public))
        (VxMakeType tLib (name plain_alias) (kind simple) (def "detail::plain_t<I>") (elems ((name I))) (access public))
        (VxMakeType tLib (name other_t) (kind simple) (def "detail::other_impl_t<I>") (elems ((name I))) (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeType tDetail (name impl_t) (kind simple) (def "std::enable_if_t<ready<I>, I>") (elems ((name I)))
                    (access public))
        (VxMakeType tDetail (name other_impl_t) (kind simple) (def "std::enable_if_t<usable<I>, I>") (elems ((name I)))
                    (access public))
        (VxMakeType tDetail (name plain_t) (kind simple) (def "std::enable_if_t<ok<I>, I*>") (elems ((name I)))
                    (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace "lib::detail")))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq tOuter (VxMakeMaster p (name Outer) (tool Class) (namespace lib)))
        (VxMakeAttribute tOuter (name size) (type "int") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLib) (rect 0 0 100 50))
        (VxMakePlace m (master tDetail) (rect 200 0 300 50))
        (VxMakePlace m (master tUser) (rect 400 0 500 50))
        (VxMakePlace m (master tOuter) (rect 600 0 700 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    const std::string detail = Read(scratch / "cpp/lib/detail.h");
    for (const char* gone : {"impl_t", "ready", "usable", "common_t"}) {
        EXPECT_EQ(lib.find(gone), std::string::npos) << gone << "\n" << lib;
        EXPECT_EQ(detail.find(gone), std::string::npos) << gone << "\n" << detail;
    }
    EXPECT_NE(detail.find("plain_t"), std::string::npos) << detail;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib << detail;
}

// Two namespaces naming each other's items, where the inner one's header
// writes the outer one's using-declarations it names (lib's using
// detail::Set;, and using detail::Allocator; named by Set's default as
// lib::Allocator<Key>): each comes after the declaration of the class
// template it names, and that declaration after the using-declaration its
// default names, whatever namespace each is written in.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderWritesABorrowedUsingDeclarationAfterWhatItNames) {
    auto document = Made(R"kest(
        (setq tAllocator (VxMakeMaster p (name Allocator) (tool Class) (namespace "lib::detail") (args T)))
        (VxMakeAttribute tAllocator (name p) (type "T*") (access public))
        (setq tSet (VxMakeMaster p (name Set) (tool Class) (namespace "lib::detail") (args Key A)
                                 (kinds (A "typename" "lib::Allocator<Key>"))))
        (VxMakeAttribute tSet (name k) (type "Key") (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeType tDetail (name IntSet) (kind simple) (def "Set<int>") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name Allocator) (kind simple) (def "using detail::Allocator") (access public))
        (VxMakeType tLib (name Set) (kind simple) (def "using detail::Set") (access public))
        (VxMakeType tLib (name Ints) (kind simple) (def "detail::IntSet") (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name x) (type "int") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50)))
              (list tAllocator tSet tDetail tLib tUser))
    )kest");
    GenerateCpp(*document);
    const std::string detail = Read(scratch / "cpp/lib/detail.h");
    EXPECT_LT(detail.find("using detail::Allocator;"), detail.find("class Set;")) << detail;
    EXPECT_LT(detail.find("class Set;"), detail.find("using detail::Set;")) << detail;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << detail << Read(scratch / "cpp/lib.h");
}

// Three namespaces naming each other round a circle (lib's alias naming
// one of lib::detail, which names one of lib::lazy, which names lib's):
// the innermost header borrows what it names of the outer one rather than
// including it, as with two, and whichever header is read first compiles.
// An alias there naming its own name (using Holder = Holder<T*>;) names
// the outer namespace's item or class of that name, which it borrows or
// declares as well.
TEST_F(ShippedScriptsTest, CppNamespaceHeadersIncludingEachOtherRoundACircleOfThreeCompile) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name box) (kind simple) (def "T*") (elems ((name T))) (access public))
        (VxMakeType tLib (name same) (kind simple) (def "T") (elems ((name T))) (access public))
        (VxMakeType tLib (name first) (kind simple) (def "detail::first_impl<T>") (elems ((name T)))
                    (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeType tDetail (name first_impl) (kind simple) (def "lazy::wrap<T>") (elems ((name T)))
                    (access public))
        (setq tLazy (VxMakeMaster p (name lazy) (tool Package) (namespace lib)))
        (VxMakeType tLazy (name wrap) (kind simple) (def "lib::box<T>") (elems ((name T))) (access public))
        (VxMakeType tLazy (name same) (kind simple) (def "same<T*>") (elems ((name T))) (access public))
        (VxMakeType tLazy (name Holder) (kind simple) (def "Holder<T*>") (elems ((name T))) (access public))
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace lib) (args T)))
        (VxMakeAttribute tHolder (name p) (type "T*") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tLib tDetail tLazy tHolder))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "")
        << Read(scratch / "cpp/lib.h") << Read(scratch / "cpp/lib/detail.h")
        << Read(scratch / "cpp/lib/lazy.h");
}

// Two sibling namespaces naming each other's items (lib::detail's min_
// names lib::lazy's _t; lib::lazy's use borrows lib's pick, which names
// lib::detail's min_): neither encloses the other, so neither can borrow,
// and whichever header is read first would lack the other's items. The
// two are declared together in one header that both include, in an order
// that compiles, whichever header (lib's, either sibling's, a class's) is
// read first; each sibling's header keeps its own hand-written region.
TEST_F(ShippedScriptsTest, CppNamespaceHeadersOfSiblingsNamingEachOtherCompile) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name pick) (kind simple) (def "detail::min_<T>") (elems ((name T))) (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeType tDetail (name min_) (kind simple) (def "lazy::_t<T>*") (elems ((name T))) (access public))
        (VxMakeType tDetail (name Size) (kind simple) (def "long") (access public))
        (setq tLazy (VxMakeMaster p (name lazy) (tool Package) (namespace lib)))
        (VxMakeType tLazy (name _t) (kind simple) (def "T") (elems ((name T))) (access public))
        (VxMakeType tLazy (name use) (kind simple) (def "lib::pick<T>") (elems ((name T))) (access public))
        (VxMakeType tLazy (name count) (kind simple) (def "detail::Size") (access public))
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace "lib::lazy") (args T)))
        (VxMakeAttribute tHolder (name p) (type "use<T>") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tLib tDetail tLazy tHolder))
    )kest");
    GenerateCpp(*document);
    const std::string detail = Read(scratch / "cpp/lib/detail.h");
    const std::string lazy = Read(scratch / "cpp/lib/lazy.h");
    EXPECT_NE(lazy.find("// USER CODE BEGIN lib::lazy"), std::string::npos) << lazy;
    EXPECT_NE(detail.find("// USER CODE BEGIN lib::detail"), std::string::npos) << detail;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib.h") << detail << lazy;
}

// Two sibling namespaces naming each other's items, one taking the
// other's function by a using-declaration (using v1::pack; in lib::v2,
// whose Size lib::v1's Other names): declared together, the
// using-declaration comes after the function, as after a call.
TEST_F(ShippedScriptsTest, CppNamespaceHeadersOfSiblingsWriteAUsingDeclarationAfterTheFunction) {
    auto document = Made(R"kest(
        (setq tV2 (VxMakeMaster p (name v2) (tool Package) (namespace lib)))
        (VxMakeType tV2 (name Size) (kind simple) (def "long") (access public))
        (VxMakeType tV2 (name pack) (kind simple) (def "using v1::pack") (access public))
        (setq tV1 (VxMakeMaster p (name v1) (tool Package) (namespace lib)))
        (VxMakeType tV1 (name Other) (kind simple) (def "v2::Size") (access public))
        (VxMakeMethod tV1 (name pack) (returns "int") (access public) (pars ((name n) (type "int"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tV1 tV2))
    )kest");
    GenerateCpp(*document);
    // Whichever header the two are declared in.
    const std::string both = Read(scratch / "cpp/lib/v1.h") + Read(scratch / "cpp/lib/v2.h");
    EXPECT_LT(both.find("int pack(int n);"), both.find("using v1::pack;")) << both;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << both;
}

// An alias naming its own name (using repeat = repeat<T>*; in lib::lazy,
// whose header borrows lib's items) names the item of that name around
// its namespace (lib::repeat): where the header around leaves that out
// (it names a member of a class), the alias is left out as well, as one
// naming it by another name is.
TEST_F(ShippedScriptsTest, CppAliasNamingItsOwnNameLeftOutAroundIsLeftOut) {
    auto document = Made(R"kest(
        (setq tImpl (VxMakeMaster p (name Impl) (tool Class) (namespace lib)))
        (VxMakeType tImpl (name category) (kind simple) (def "typename std::iterator_traits<T>::iterator_category")
                    (elems ((name T))) (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name repeat) (kind simple) (def "Impl::category<T>*") (elems ((name T))) (access public))
        (VxMakeType tLib (name same) (kind simple) (def "T") (elems ((name T))) (access public))
        (VxMakeType tLib (name first) (kind simple) (def "lazy::same<T>") (elems ((name T))) (access public))
        (setq tLazy (VxMakeMaster p (name lazy) (tool Package) (namespace lib)))
        (VxMakeType tLazy (name repeat) (kind simple) (def "repeat<T>*") (elems ((name T))) (access public))
        (VxMakeType tLazy (name same) (kind simple) (def "same<T>*") (elems ((name T))) (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tImpl tLib tLazy))
    )kest");
    GenerateCpp(*document);
    const std::string lazy = Read(scratch / "cpp/lib/lazy.h");
    EXPECT_EQ(lazy.find("using repeat"), std::string::npos) << lazy;
    EXPECT_NE(lazy.find("using same"), std::string::npos) << lazy;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib.h") << lazy;
}

// A class's method naming an alias that its namespace's header leaves out
// (lib::detail::iter_t, through begin_t, names a member of the class
// Access, which that header only declares) is left out of the class's
// header: nothing would declare what it names. The class's other methods
// stay, and so does one naming an alias a class's header writes instead
// (lib::ssize, written after Sizes, whose member it names).
TEST_F(ShippedScriptsTest, CppClassHeaderLeavesOutAMethodNamingAnAliasItsNamespaceLeavesOut) {
    auto document = Made(R"kest(
        (setq tAccess (VxMakeMaster p (name Access) (tool Class) (namespace lib)))
        (VxMakeMethod tAccess (name first) (returns "template <typename D> static int") (access public)
                      (pars ((name d) (type "D&"))))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeType tDetail (name begin_t) (kind simple) (def "decltype(Access::first(std::declval<D&>()))")
                    (elems ((name D))) (access public))
        (VxMakeType tDetail (name iter_t) (kind simple) (def "begin_t<D>*") (elems ((name D))) (access public))
        (setq tFacade (VxMakeMaster p (name Facade) (tool Class) (namespace lib)))
        (VxMakeMethod tFacade (name begin) (returns "template <typename D> detail::iter_t<D>") (access public)
                      (mode const))
        (VxMakeMethod tFacade (name at) (returns "int") (access public) (pars ((name n) (type "detail::iter_t<int>"))))
        (VxMakeMethod tFacade (name size) (returns "int") (access public) (mode const))
        (VxMakeMethod tFacade (name count) (returns "ssize") (access public) (mode const))
        (setq tSizes (VxMakeMaster p (name Sizes) (tool Class) (namespace lib) (args T)))
        (VxMakeType tSizes (name Signed) (kind simple) (def "long") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name ssize) (kind simple) (def "Sizes<int>::Signed") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tAccess tDetail tFacade tSizes tLib))
    )kest");
    GenerateCpp(*document);
    const std::string facade = Read(scratch / "cpp/lib/Facade.h");
    EXPECT_EQ(facade.find("iter_t"), std::string::npos) << facade;
    EXPECT_NE(facade.find("int size() const;"), std::string::npos) << facade;
    EXPECT_NE(facade.find("ssize count() const;"), std::string::npos) << facade;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << facade << Read(scratch / "cpp/lib/detail.h");
}

// A value naming, through a namespace of the project, a name the project
// holds nothing of there (lib::concepts holds only the class usage, and
// require is read from a branch of an #if the compiler does not take) is
// left out: an enumerator's of a class or namespace, a class's static
// constant's. What names only what the project holds keeps its value.
TEST_F(ShippedScriptsTest, CppValueNamingWhatAProjectNamespaceHoldsNothingOfIsLeftOut) {
    auto document = Made(R"kest(
        (setq tUsage (VxMakeMaster p (name usage) (tool Class) (namespace "lib::concepts") (args M)))
        (VxMakeAttribute tUsage (name kOk) (type "int") (value "1") (mode static const) (access public))
        (setq tChecked (VxMakeMaster p (name Checked) (tool Class) (namespace lib)))
        (VxMakeType tChecked (name Check) (kind enum) (access public)
                    (elems ((name kCheck) (value "lib::concepts::require<void(*)(concepts::usage<int>)>::instantiate"))
                           ((name kKept) (value "concepts::usage<int>::kOk"))))
        (VxMakeAttribute tChecked (name kAsserted) (type "int") (value "concepts::require<int>::value")
                         (mode static const) (access public))
        (VxMakeAttribute tChecked (name kFine) (type "int") (value "7") (mode static const) (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name Flag) (kind enum) (access public)
                    (elems ((name kOn) (value "concepts::require<char>::instantiate")) ((name kOff) (value "0"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tUsage tChecked tLib))
    )kest");
    GenerateCpp(*document);
    const std::string checked = Read(scratch / "cpp/lib/Checked.h");
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_EQ(checked.find("require"), std::string::npos) << checked;
    EXPECT_EQ(lib.find("require"), std::string::npos) << lib;
    EXPECT_NE(checked.find("kKept = concepts::usage<int>::kOk"), std::string::npos) << checked;
    EXPECT_NE(checked.find("kFine = 7"), std::string::npos) << checked;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << checked << lib;
}

// A class's enumerator whose value names a constant of its namespace by
// its simple name (value = kOther, an enumerator of lib's TypeKind) has
// the class's header include the namespace's header. One naming an
// enumerator of the class's own (Other = Plain, where lib also has a class
// Plain) names no class.
TEST_F(ShippedScriptsTest, CppClassEnumeratorNamingANamespaceConstantIncludesItsHeader) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name TypeKind) (kind enum) (access public) (elems ((name kBool)) ((name kOther))))
        (setq tPlain (VxMakeMaster p (name Plain) (tool Class) (namespace lib)))
        (VxMakeAttribute tPlain (name kinds) (type "KindOf<int>*") (access public))
        (setq tKindOf (VxMakeMaster p (name KindOf) (tool Class) (namespace lib) (args T)))
        (VxMakeType tKindOf (name Value) (kind enum) (access public) (elems ((name value) (value "kOther"))))
        (VxMakeType tKindOf (name Mode) (kind enum) (access public)
                    (elems ((name Plain) (value "1")) ((name Other) (value "Plain"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tLib tPlain tKindOf))
    )kest");
    GenerateCpp(*document);
    const std::string kindOf = Read(scratch / "cpp/lib/KindOf.h");
    EXPECT_NE(kindOf.find("#include \"lib.h\""), std::string::npos) << kindOf;
    EXPECT_EQ(kindOf.find("Plain.h"), std::string::npos) << kindOf;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << kindOf;
}

// A namespace's constant object of a class of the project (a function
// object, const _begin_::Fn begin{}) needs the class whole to be defined,
// which the namespace's header only declares: it is declared extern there,
// without its value, and an alias template naming it through its template
// arguments (decltype(begin(r))) stays. One whose value names a member of
// a class goes, with what names it.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderDeclaresAConstantObjectOfAProjectClassExtern) {
    auto document = Made(R"kest(
        (setq tFn (VxMakeMaster p (name Fn) (tool Class) (namespace "lib::_begin_")))
        (VxMakeMethod tFn (name "operator()") (returns "template <typename R> int") (access public) (mode const)
                      (pars ((name r) (type "R&"))))
        (VxMakeAttribute tFn (name kFirst) (type "int") (value "0") (mode static const) (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeAttribute tLib (name begin) (type "_begin_::Fn") (value "{}") (mode const) (access public))
        (VxMakeAttribute tLib (name first) (type "int") (value "_begin_::Fn::kFirst") (mode const) (access public))
        (VxMakeType tLib (name iterator_t) (kind simple) (def "decltype(begin(std::declval<R&>()))")
                    (elems ((name R))) (access public))
        (VxMakeType tLib (name First) (kind simple) (def "std::integral_constant<int, first>") (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name x) (type "int") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tFn tLib tUser))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    for (const char* kept : {"extern const _begin_::Fn begin;", "using iterator_t ="})
        EXPECT_NE(lib.find(kept), std::string::npos) << kept << lib;
    for (const char* gone : {"first", "First"})
        EXPECT_EQ(lib.find(gone), std::string::npos) << gone << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib << Read(scratch / "cpp/lib/User.h");
}

// The values of a scoped enumeration take only the operators the project
// declares for them (category::sized & c), which are never written
// constexpr: a class template whose default applies one is declared after
// the operator, and an enumeration whose values apply one is declared
// without its values, as one calling a function is.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderDeclaresTheOperatorsOfAnEnumerationBeforeTheirUse) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name category) (kind enum) (def "class") (access public)
                    (elems ((name none) (value "0")) ((name sized) (value "16"))))
        (VxMakeMethod tLib (name "operator&") (returns "category") (access public)
                      (pars ((name lhs) (type category)) ((name rhs) (type category))))
        (VxMakeType tLib (name mask) (kind enum) (def "class : int") (access public)
                    (elems ((name all) (value "category::sized & category::none"))))
        (setq tView (VxMakeMaster p (name View) (tool Class) (namespace lib) (args Ref Cat B)
                                   (kinds (Ref "typename") (Cat "category")
                                          (B "bool" "(Cat & category::sized) == category::sized"))))
        (VxMakeAttribute tView (name size) (type "int") (access public))
        (VxMakeType tLib (name AnyView) (kind simple) (def "View<int, Cat>*") (elems ((name Cat) (type category)))
                    (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLib) (rect 0 0 100 50))
        (VxMakePlace m (master tView) (rect 200 0 300 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_NE(lib.find("enum class mask : int;"), std::string::npos) << lib;
    EXPECT_LT(lib.find("operator&("), lib.find("class View;")) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib << Read(scratch / "cpp/lib/View.h");
}

// A function of a namespace read as constexpr is declared constexpr again,
// so that a class template may apply it in a constant expression its
// parameters make (an operator of a scoped enumeration in a template
// argument); one without the mode is not.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderDeclaresAConstexprFunctionConstexpr) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name category) (kind enum) (def "class") (access public)
                    (elems ((name none) (value "0")) ((name sized) (value "16"))))
        (VxMakeMethod tLib (name "operator&") (returns "category") (access public) (mode constexpr)
                      (pars ((name lhs) (type category)) ((name rhs) (type category))))
        (VxMakeMethod tLib (name Twice) (returns "int") (access public) (mode constexpr static)
                      (pars ((name v) (type int))))
        (VxMakeMethod tLib (name Plain) (returns "int") (access public) (pars ((name v) (type int))))
        (setq tFlag (VxMakeMaster p (name Flag) (tool Class) (namespace lib) (args B) (kinds (B "bool"))))
        (VxMakeAttribute tFlag (name on) (type "bool") (access public))
        (setq tView (VxMakeMaster p (name View) (tool Class) (namespace lib) (args Cat)
                                   (kinds (Cat "category"))))
        (VxMakeAttribute tView (name sized) (type "Flag<(Cat & category::sized) == category::sized>")
                         (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLib) (rect 0 0 100 50))
        (VxMakePlace m (master tFlag) (rect 200 0 300 50))
        (VxMakePlace m (master tView) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    for (const char* line : {"    constexpr category operator&(category lhs, category rhs);\n",
                             "    static constexpr int Twice(int v);\n", "    int Plain(int v);\n"})
        EXPECT_NE(lib.find(line), std::string::npos) << line << "\n" << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib << Read(scratch / "cpp/lib/View.h");
}

// A namespace alias of a namespace's header naming a namespace of the
// project nested in it (namespace view = views; in lib, whose lib::views
// has a header of its own that lib's does not include) declares it first;
// one naming a namespace around it, or outside the project, is written as
// it is.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderDeclaresTheNamespaceAnAliasNames) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name view) (kind simple) (def "namespace views") (access public))
        (VxMakeType tLib (name fs) (kind simple) (def "namespace std::filesystem") (access public))
        (setq tViews (VxMakeMaster p (name views) (tool Package) (namespace lib)))
        (VxMakeAttribute tViews (name kAll) (type "int") (value "1") (mode const) (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLib) (rect 0 0 100 50))
        (VxMakePlace m (master tViews) (rect 200 0 300 50))
        (VxMakePlace m (master tUser) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_NE(lib.find("namespace view = views;"), std::string::npos) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp", "", {"lib.h", "lib/User.h"}), "") << lib;
}

// A name written through a namespace alias that the reader did not keep
// (icu::number::impl::Quantity, where a macro made icu an alias of icu_72)
// stands for the namespace in which the rest of the name is found: the
// alias is written ahead of that namespace in the headers writing in it,
// as one of the global namespace that the reader kept is.
TEST_F(ShippedScriptsTest, CppHeadersWriteTheNamespaceAliasALongNameIsWrittenThrough) {
    auto document = Made(R"kest(
        (setq tQuantity (VxMakeMaster p (name Quantity) (tool Class) (namespace "icu_72::number::impl")))
        (VxMakeAttribute tQuantity (name digits) (type "int") (access public))
        (setq tIcu (VxMakeMaster p (name icu_72) (tool Package)))
        (VxMakeType tIcu (name Quantity) (kind simple) (def "using icu::number::impl::Quantity") (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace icu_72)))
        (VxMakeAttribute tUser (name quantity) (type "icu::number::impl::Quantity") (access public))
        (setq tOther (VxMakeMaster p (name Other) (tool Class) (namespace "lib_2::detail")))
        (VxMakeAttribute tOther (name size) (type "int") (access public))
        (setq tGlobal (VxMakeMaster p (name "::") (tool Package)))
        (VxMakeType tGlobal (name lib) (kind simple) (def "namespace lib_2") (access public))
        (setq tLib (VxMakeMaster p (name lib_2) (tool Package)))
        (VxMakeType tLib (name OtherPtr) (kind simple) (def "lib::detail::Other*") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tQuantity) (rect 0 0 100 50))
        (VxMakePlace m (master tIcu) (rect 200 0 300 50))
        (VxMakePlace m (master tUser) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string icu = Read(scratch / "cpp/icu_72.h");
    EXPECT_NE(icu.find("namespace icu = ::icu_72;"), std::string::npos) << icu;
    // So is an alias of the global namespace (namespace lib = lib_2;).
    EXPECT_NE(Read(scratch / "cpp/lib_2.h").find("namespace lib = ::lib_2;"), std::string::npos)
        << Read(scratch / "cpp/lib_2.h");
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << icu << Read(scratch / "cpp/icu_72/User.h");
}

// A qualifier the reader did not keep (defs, an inline namespace read as
// the namespace around it) naming the namespace's function or constant
// (defs::ok_requires_(...), defs::ok<I>): what it names is declared
// before the constant whose value calls or reads it, though listed after
// it, and the qualifier takes the name by a using-declaration after each
// of its overloads, as it does a type.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderWritesAFunctionALostQualifierNamesBeforeItsUse) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeAttribute tLib (name ok) (type "bool") (container "template <typename I>")
                         (value "(1u == sizeof(defs::ok_requires_((I*)nullptr)))") (mode const) (access public))
        (VxMakeAttribute tLib (name usable) (type "bool") (container "template <typename I>")
                         (value "defs::ok<I> && sizeof(I) > 0") (mode const) (access public))
        (VxMakeMethod tLib (name ok_requires_) (returns "template <typename I> char") (access public)
                      (pars ((name "") (type "I*"))))
        (VxMakeMethod tLib (name ok_requires_) (returns "long") (access public) (pars ((name "") (type "..."))))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tLib tUser))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_LT(lib.find("long ok_requires_("), lib.find("const bool ok =")) << lib;
    EXPECT_NE(lib.find("namespace defs { using ::lib::ok_requires_; }"), std::string::npos) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib;
}

// An inline namespace (its package marked inline) is opened as one by every
// header writing in it, a namespace within it too, and what it declares is
// found from the namespace around it as the compiler finds it: plainly, or
// through either namespace, from a sibling namespace as well, and a
// namespace within it through the outer one (lib::detail::Deep). A
// function the outer namespace names (lib::ok_requires_) is declared
// before the constant calling it. Each header compiles alone, as C++17 and
// C++20.
TEST_F(ShippedScriptsTest, CppHeadersOpenAnInlineNamespaceAsOneAndFindItsNamesAroundIt) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (setq tV1 (VxMakeMaster p (name v1) (tool Package) (namespace lib) (stereotype "inline")))
        (VxMakeType tV1 (name ZonePtr) (kind simple) (def "Zone*") (access public))
        (VxMakeAttribute tV1 (name ok) (type "bool") (container "template <typename I>")
                         (value "(1u == sizeof(lib::ok_requires_((I*)nullptr)))") (mode const) (access public))
        (VxMakeMethod tV1 (name Clear) (returns "void") (access public) (pars ((name z) (type "Zone&"))))
        (VxMakeMethod tV1 (name ok_requires_) (returns "template <typename I> char") (access public)
                      (pars ((name "") (type "I*"))))
        (VxMakeMethod tV1 (name ok_requires_) (returns "long") (access public) (pars ((name "") (type "..."))))
        (setq tZone (VxMakeMaster p (name Zone) (tool Class) (namespace "lib::v1")))
        (VxMakeAttribute tZone (name size) (type "int") (access public))
        (setq tDeep (VxMakeMaster p (name Deep) (tool Class) (namespace "lib::v1::detail")))
        (VxMakeAttribute tDeep (name zone) (type "Zone") (access public))
        (setq tPool (VxMakeMaster p (name Pool) (tool Class) (namespace lib)))
        (VxMakeAttribute tPool (name zone) (type "Zone") (access public))
        (VxMakeAttribute tPool (name other) (type "lib::Zone") (access public))
        (VxMakeAttribute tPool (name third) (type "v1::Zone") (access public))
        (VxMakeAttribute tPool (name ptr) (type "ZonePtr") (access public))
        (VxMakeAttribute tPool (name deep) (type "lib::detail::Deep") (access public))
        (setq tV2 (VxMakeMaster p (name v2) (tool Package) (namespace lib)))
        (setq tObject (VxMakeMaster p (name Object) (tool Class) (namespace "lib::v2")))
        (VxMakeAttribute tObject (name zone) (type "Zone") (access public))
        (VxMakeAttribute tObject (name deep) (type "detail::Deep") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50)))
              (list tLib tV1 tZone tDeep tPool tV2 tObject))
    )kest");
    GenerateCpp(*document);
    const std::string zone = Read(scratch / "cpp/lib/v1/Zone.h");
    EXPECT_NE(zone.find("namespace lib { inline namespace v1 {\n"), std::string::npos) << zone;
    EXPECT_NE(zone.find("} } // namespace lib::v1\n"), std::string::npos) << zone;
    const std::string deep = Read(scratch / "cpp/lib/v1/detail/Deep.h");
    EXPECT_NE(deep.find("namespace lib { inline namespace v1 { namespace detail {\n"),
              std::string::npos)
        << deep;
    const std::string v1 = Read(scratch / "cpp/lib/v1.h");
    EXPECT_NE(v1.find("inline namespace v1 {"), std::string::npos) << v1;
    const std::string pool = Read(scratch / "cpp/lib/Pool.h");
    EXPECT_NE(pool.find("#include \"lib/v1/Zone.h\""), std::string::npos) << pool;
    EXPECT_NE(pool.find("#include \"lib/v1/detail/Deep.h\""), std::string::npos) << pool;
    for (const char* member : {" zone;", " other;", " third;", " ptr;", " deep;"}) {
        EXPECT_NE(pool.find(member), std::string::npos) << member << pool;
    }
    // No header declares the namespace without the word.
    const auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    };
    for (const std::string& header : FilesUnder(scratch / "cpp")) {
        const std::string text = Read(scratch / ("cpp/" + header));
        EXPECT_EQ(count(text, "namespace lib::v1 {"), 0u) << header << text;
        EXPECT_EQ(count(text, "namespace v1 {"), count(text, "inline namespace v1 {"))
            << header << text;
    }
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << zone << pool << v1;
    EXPECT_EQ(CompileErrors(scratch / "cpp", "-std=c++20"), "") << zone << pool << v1;
}

// A using-directive of a namespace (using namespace detail;), kept as a
// type named by its text, is written in its namespace before the names
// found through it, with the namespace it names declared first, by every
// header writing in that namespace or one inside it (the class headers
// too, and an inner namespace's header where it writes the items it
// borrows from the outer one: lib and lib::api name each other's), so each
// header compiles alone. A directive is resolved as C++ does, from its
// namespace outwards (detail in lib::api is lib::detail).
TEST_F(ShippedScriptsTest, CppHeadersWriteUsingDirectivesBeforeTheNamesFoundThroughThem) {
    auto document = Made(R"kest(
        (setq tImpl (VxMakeMaster p (name Impl) (tool Class) (namespace "lib::detail")))
        (VxMakeAttribute tImpl (name x) (type "int") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name "using namespace detail") (kind simple) (def "using namespace detail") (access public))
        (VxMakeType tLib (name Handle) (kind simple) (def "Impl*") (access public))
        (VxMakeType tLib (name "using namespace ::ext::defs") (kind simple) (def "using namespace ::ext::defs") (access public))
        (VxMakeType tLib (name "using namespace nowhere") (kind simple) (def "using namespace nowhere") (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name impl) (type "Impl") (access public))
        (setq tApi (VxMakeMaster p (name api) (tool Package) (namespace lib)))
        (VxMakeType tApi (name "using namespace detail") (kind simple) (def "using namespace detail") (access public))
        (VxMakeType tApi (name Handles) (kind simple) (def "Handle*") (access public))
        (VxMakeType tLib (name Many) (kind simple) (def "api::Handles*") (access public))
        (setq tClient (VxMakeMaster p (name Client) (tool Class) (namespace "lib::api")))
        (VxMakeAttribute tClient (name impl) (type "Impl") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tImpl) (rect 0 0 100 50))
        (VxMakePlace m (master tLib) (rect 200 0 300 50))
        (VxMakePlace m (master tUser) (rect 400 0 500 50))
        (VxMakePlace m (master tApi) (rect 600 0 700 50))
        (VxMakePlace m (master tClient) (rect 800 0 900 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    const size_t directive = lib.find("using namespace ::lib::detail;");
    ASSERT_NE(directive, std::string::npos) << lib;
    EXPECT_LT(directive, lib.find("typedef Impl* Handle;")) << lib;
    // One naming a namespace from the global one is written whether the
    // project holds it or not (a library's header may declare it); any other
    // that names nothing of the project is left out.
    EXPECT_NE(lib.find("using namespace ::ext::defs;"), std::string::npos) << lib;
    EXPECT_EQ(lib.find("nowhere"), std::string::npos) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "")
        << lib << Read(scratch / "cpp/lib/api.h") << Read(scratch / "cpp/lib/User.h");
}

// A name a namespace takes by a using-declaration (using v2::Limit; in lib,
// where v2 has using v1::Limit;) stands for what the declaration names, as
// the compiler looks it up: a default making it (Limit()) needs that class
// whole, which the namespace's header only declares, so the default is
// left out there; a class's header naming it, or a member through it
// (lib::Limit::Depth&), includes the class's header.
TEST_F(ShippedScriptsTest, CppHeadersFollowUsingDeclarationsToTheClassTheyName) {
    auto document = Made(R"kest(
        (setq tLimit (VxMakeMaster p (name Limit) (tool Class) (namespace "lib::v1")))
        (VxMakeAttribute tLimit (name depth) (type "int") (access public))
        (setq tV2 (VxMakeMaster p (name v2) (tool Package) (namespace lib)))
        (VxMakeType tV2 (name Limit) (kind simple) (def "using v1::Limit") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name Limit) (kind simple) (def "using v2::Limit") (access public))
        (VxMakeMethod tLib (name unpack) (returns int) (access public)
                      (pars ((name data) (type "const char*"))
                            ((name limit) (type "const Limit&") (value "Limit()"))))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name limit) (type "Limit") (access public))
        (VxMakeType tLimit (name Depth) (kind simple) (def "int") (access public))
        (setq tReader (VxMakeMaster p (name Reader) (tool Class) (namespace lib)))
        (VxMakeMethod tReader (name read) (returns void) (access public)
                      (pars ((name depth) (type "const lib::Limit::Depth&"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLimit) (rect 0 0 100 50))
        (VxMakePlace m (master tV2) (rect 200 0 300 50))
        (VxMakePlace m (master tLib) (rect 400 0 500 50))
        (VxMakePlace m (master tUser) (rect 600 0 700 50))
        (VxMakePlace m (master tReader) (rect 800 0 900 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_NE(lib.find("unpack(const char* data, const Limit& limit);"), std::string::npos) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib << Read(scratch / "cpp/lib/User.h");
}

// A namespace's alias template whose parameter's default calls a function
// of the namespace, named in brackets as in noexcept((Check)(x)), comes
// after the function's declaration.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderDeclaresAFunctionBeforeTheDefaultsCallingIt) {
    auto document = Made(R"kest(
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name Comparable) (kind simple) (def "Result") (access public)
                    (elems ((name T))
                           ((name Result) (value "std::integral_constant<bool, noexcept((Check)(std::declval<const T&>() == std::declval<const T&>()))>"))))
        (VxMakeMethod tLib (name Check) (returns void) (access public) (mode noexcept) (pars ((name "") (type bool))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tUser) (rect 200 0 300 50))
        (VxMakePlace m (master tLib) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib.h");
}

// An enumeration of a namespace whose values call a function of the
// project (Kind = ToBit('c')) cannot be written whole: the function is
// written without constexpr, so the values are no constant expressions,
// and every class header including the namespace's would fail with it.
// One whose underlying type is fixed (scoped, or with a base) is declared
// without its values, and only what names a value is left out; any other
// is left out with what names it. An enumeration of plain values stays.
// So do enumerations whose values name a member of a class of the project
// (Mode::serial = Filter::kSerial), which the namespace's header only
// declares.
// An alias calling the function where a constant is wanted is left out
// too; one calling it in decltype stays.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderLeavesOutTheValuesOfAnEnumerationCallingAFunction) {
    auto document = Made(R"kest(
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeMethod tLib (name ToBit) (returns "unsigned long") (access public) (pars ((name c) (type char))))
        (VxMakeType tLib (name Conv) (kind enum) (def "class : unsigned long") (access public)
                    (elems ((name c) (value "ToBit('c')")) ((name s) (value "ToBit('s')"))))
        (VxMakeType tLib (name ConvSet) (kind simple) (def "Conv") (access public))
        (VxMakeAttribute tLib (name kChar) (type "Conv") (value "Conv::c") (mode const) (access public))
        (VxMakeType tLib (name Kind) (kind enum) (access public) (elems ((name kBit) (value "ToBit('k')"))))
        (VxMakeType tLib (name KindSet) (kind simple) (def "Kind") (access public))
        (VxMakeAttribute tLib (name kFirst) (type "int") (value "kBit") (mode const) (access public))
        (VxMakeType tLib (name Plain) (kind enum) (access public) (elems ((name kOne) (value "1 << 2"))))
        (VxMakeType tLib (name BitConstant) (kind simple) (def "std::integral_constant<unsigned long, ToBit('x')>")
                    (access public))
        (VxMakeType tLib (name BitType) (kind simple) (def "decltype(ToBit('x'))") (access public))
        (setq tFilter (VxMakeMaster p (name Filter) (tool Class) (namespace lib)))
        (VxMakeAttribute tFilter (name kSerial) (type "int") (value "1") (mode static const) (access public))
        (VxMakeType tLib (name Mode) (kind enum) (def "class : unsigned int") (access public)
                    (elems ((name serial) (value "Filter::kSerial")) ((name parallel) (value "2"))))
        (VxMakeAttribute tLib (name kMode) (type "Mode") (value "Mode::serial") (mode const) (access public))
        (VxMakeType tLib (name Order) (kind enum) (access public)
                    (elems ((name kOrdered) (value "lib::Filter::kSerial"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tUser) (rect 200 0 300 50))
        (VxMakePlace m (master tLib) (rect 400 0 500 50))
        (VxMakePlace m (master tFilter) (rect 600 0 700 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    for (const char* kept :
         {"enum class Conv : unsigned long;", "typedef Conv ConvSet;", "kOne = 1 << 2",
          "ToBit(char c)", "BitType", "enum class Mode : unsigned int;"})
        EXPECT_NE(lib.find(kept), std::string::npos) << kept << lib;
    for (const char* gone : {"ToBit('c')", "ToBit('s')", "ToBit('k')", "kChar", " Kind ", "KindSet",
                             "kFirst", "BitConstant", "kSerial", "kMode", "kOrdered"})
        EXPECT_EQ(lib.find(gone), std::string::npos) << gone << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib;
}

// A class template whose head names what the namespace's header leaves out
// (a parameter of an enumeration left out) is not declared there either,
// and what names the template goes with it; one naming an enumeration
// declared without its values is declared, after it.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderLeavesOutTheDeclarationsNamingWhatItLeavesOut) {
    auto document = Made(R"kest(
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name size) (type "int") (access public))
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace lib) (args K) (kinds (K "Kind..."))))
        (VxMakeAttribute tHolder (name size) (type "int") (access public))
        (setq tFormat (VxMakeMaster p (name Format) (tool Class) (namespace "lib::detail") (args C)
                                     (kinds (C "Conv..."))))
        (VxMakeAttribute tFormat (name size) (type "int") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeMethod tLib (name ToBit) (returns "unsigned long") (access public) (pars ((name c) (type char))))
        (VxMakeType tLib (name Kind) (kind enum) (access public) (elems ((name kBit) (value "ToBit('k')"))))
        (VxMakeType tLib (name Conv) (kind enum) (def "class : unsigned long") (access public)
                    (elems ((name c) (value "ToBit('c')"))))
        (VxMakeType tLib (name AnyHolder) (kind simple) (def "Holder<>") (access public))
        (VxMakeType tLib (name HolderPtr) (kind simple) (def "AnyHolder*") (access public))
        (VxMakeType tLib (name AnyFormat) (kind simple) (def "detail::Format<>") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tUser) (rect 0 0 100 50))
        (VxMakePlace m (master tHolder) (rect 200 0 300 50))
        (VxMakePlace m (master tFormat) (rect 400 0 500 50))
        (VxMakePlace m (master tLib) (rect 600 0 700 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    for (const char* gone : {"Holder", "AnyHolder"})
        EXPECT_EQ(lib.find(gone), std::string::npos) << gone << lib;
    EXPECT_NE(lib.find("class Format;"), std::string::npos) << lib;
    EXPECT_NE(lib.find("AnyFormat"), std::string::npos) << lib;
    // Holder's own header needs Kind, which nothing declares: it alone fails.
    EXPECT_EQ(CompileErrors(scratch / "cpp", "", {"lib.h", "lib/User.h", "lib/detail/Format.h"}),
              "")
        << lib;
}

// An alias template of a namespace naming a member of one of its classes
// that is no template (supports<T, Impl::category>) needs the class whole
// where it is declared, as the name depends on none of the alias's
// parameters: the namespace's header, which only declares the class,
// leaves it out with what names it, and so does a variable template naming
// one (is_input_v<T>, though it names its own parameter too), and so does
// a variable, function or alias template making an object of a class with
// arguments of its own (lib::Impl{}). One naming a
// member through a class template's instance (Traits<T>::type) waits for
// its arguments and stays.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderLeavesOutAnAliasTemplateNamingAClasssMember) {
    auto document = Made(R"kest(
        (setq tImpl (VxMakeMaster p (name Impl) (tool Class) (namespace lib)))
        (VxMakeType tImpl (name category) (kind simple) (def "typename std::iterator_traits<T>::iterator_category")
                    (elems ((name T))) (access public))
        (setq tSupports (VxMakeMaster p (name supports) (tool Class) (namespace lib) (args T U)))
        (VxMakeAttribute tSupports (name value) (type bool) (value "true") (access public) (mode static const))
        (setq tTraits (VxMakeMaster p (name Traits) (tool Class) (namespace lib) (args T)))
        (VxMakeType tTraits (name type) (kind simple) (def "T") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name is_input) (kind simple) (def "supports<T, Impl::category<T>>") (elems ((name T)))
                    (access public))
        (VxMakeType tLib (name is_input_t) (kind simple) (def "is_input<T>") (elems ((name T))) (access public))
        (VxMakeType tLib (name traits_t) (kind simple) (def "typename Traits<T>::type") (elems ((name T)))
                    (access public))
        (VxMakeAttribute tLib (name is_input_v) (type "bool") (container "template <typename T>")
                         (value "std::is_class<Impl::category<T>>::value") (mode const) (access public))
        (VxMakeAttribute tLib (name traits_v) (type "bool") (container "template <typename T>")
                         (value "std::is_class<typename Traits<T>::type>::value") (mode const) (access public))
        (VxMakeAttribute tLib (name made_v) (type "bool") (container "template <typename T>")
                         (value "sizeof(lib::Impl{}) == sizeof(T)") (mode const) (access public))
        (VxMakeAttribute tLib (name made_t_v) (type "bool") (container "template <typename T>")
                         (value "sizeof(supports<T, int>{}) > 0") (mode const) (access public))
        (VxMakeMethod tLib (name made_f) (returns "template <typename T> decltype(T::read(Impl{}))") (access public))
        (VxMakeType tLib (name made_t) (kind simple) (def "decltype(T::read(Impl{}))") (elems ((name T))) (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tImpl) (rect 0 0 100 50))
        (VxMakePlace m (master tSupports) (rect 200 0 300 50))
        (VxMakePlace m (master tTraits) (rect 400 0 500 50))
        (VxMakePlace m (master tLib) (rect 600 0 700 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    EXPECT_EQ(lib.find("is_input"), std::string::npos) << lib;
    EXPECT_NE(lib.find("using traits_t = typename Traits<T>::type;"), std::string::npos) << lib;
    EXPECT_NE(lib.find("traits_v"), std::string::npos) << lib;
    for (const char* gone : {"made_v", "made_f", "made_t "})
        EXPECT_EQ(lib.find(gone), std::string::npos) << gone << lib;
    EXPECT_NE(lib.find("made_t_v"), std::string::npos) << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib;
}

// The vector types of the x86 intrinsics, which a library's own headers
// get from the one choosing its instruction sets, are included where a
// namespace's alias or a class's member names them.
TEST_F(ShippedScriptsTest, CppHeadersIncludeTheIntrinsicsTheyName) {
    auto document = Made(R"kest(
        (setq tWrapper (VxMakeMaster p (name wrapper) (tool Class) (namespace "simd::internal") (args T N)
                                      (kinds (N "int"))))
        (VxMakeAttribute tWrapper (name m_val) (type T) (access public))
        (setq tLane (VxMakeMaster p (name Lane) (tool Class) (namespace "simd::internal")))
        (VxMakeAttribute tLane (name wide) (type "__m256d") (access public))
        (setq tNs (VxMakeMaster p (name internal) (namespace simd) (tool Package)))
        (VxMakeType tNs (name Packet16b) (kind simple) (def "wrapper<__m128i,1>") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tWrapper) (rect 0 0 100 50))
        (VxMakePlace m (master tLane) (rect 200 0 300 50))
        (VxMakePlace m (master tNs) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string internal = Read(scratch / "cpp/simd/internal.h");
    EXPECT_NE(internal.find("Packet16b"), std::string::npos) << internal;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << internal;
}

// What names an item that another namespace's header leaves out goes as
// well: a constant of an inner namespace needing a class whole (and what
// is worked out from it), a value of an inner enumeration declared without
// its values, named from the outer namespace. So does a constant or alias
// naming, with its arguments, an alias template that stands for a member
// of a class (identity_t<long>): the namespace's header only declares the
// class; a function template naming it with its own parameter stays.
TEST_F(ShippedScriptsTest, CppNamespaceHeaderLeavesOutWhatNamesAnotherNamespacesLeftOutItems) {
    auto document = Made(R"kest(
        (setq tRep (VxMakeMaster p (name Rep) (tool Class) (namespace "lib::detail")))
        (VxMakeAttribute tRep (name size) (type "int") (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeAttribute tDetail (name kOverhead) (type "unsigned long") (value "sizeof(Rep)") (mode const) (access public))
        (VxMakeAttribute tDetail (name kMax) (type "unsigned long") (value "4096 - kOverhead") (mode const) (access public))
        (VxMakeAttribute tDetail (name kMin) (type "unsigned long") (value "32") (mode const) (access public))
        (VxMakeMethod tDetail (name ToBit) (returns "unsigned long") (access public) (pars ((name c) (type char))))
        (VxMakeType tDetail (name Conv) (kind enum) (def "class : unsigned long") (access public)
                    (elems ((name c) (value "ToBit('c')"))))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name Size) (kind enum) (def "class") (access public)
                    (elems ((name kSmall) (value "detail::kMin")) ((name kLarge) (value "detail::kMax * 4"))))
        (VxMakeType tLib (name Sizes) (kind simple) (def "Size") (access public))
        (VxMakeAttribute tLib (name kChar) (type "detail::Conv") (value "detail::Conv::c") (mode const) (access public))
        (VxMakeAttribute tLib (name kTiny) (type "unsigned long") (value "detail::kMin / 2") (mode const) (access public))
        (setq tIdentity (VxMakeMaster p (name identity) (tool Class) (namespace "lib::detail") (args T)))
        (VxMakeType tIdentity (name type) (kind simple) (def "T") (access public))
        (VxMakeType tDetail (name identity_t) (kind simple) (def "typename identity<T>::type") (access public)
                    (elems ((name T))))
        (VxMakeAttribute tLib (name kNpos) (type "detail::identity_t<long>") (value "-1") (mode const) (access public))
        (VxMakeType tLib (name Index) (kind simple) (def "detail::identity_t<int>") (access public))
        (VxMakeMethod tLib (name implicit_cast) (returns "template <typename To> To") (access public)
                      (pars ((name to) (type "typename detail::identity_t<To>"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tRep) (rect 0 0 100 50))
        (VxMakePlace m (master tDetail) (rect 200 0 300 50))
        (VxMakePlace m (master tLib) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string lib = Read(scratch / "cpp/lib.h");
    for (const char* gone : {"Size", "kChar", "kNpos", "Index"})
        EXPECT_EQ(lib.find(gone), std::string::npos) << gone << lib;
    for (const char* kept : {"kTiny", "implicit_cast"})
        EXPECT_NE(lib.find(kept), std::string::npos) << kept << lib;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << lib << Read(scratch / "cpp/lib/detail.h");
}

// Namespaces writing the same texts: what a text needs is worked out once
// for all of them where its words name nothing of the project, and per
// namespace where a word names a class, a constant of an enumeration or a
// function, however many namespaces met the text before. Each header
// includes the standard headers in the order its items name them and
// declares or includes what its own items name, and compiles alone.
TEST_F(ShippedScriptsTest, CppNamespaceHeadersSharingTextsNeedWhatTheirWordsName) {
    std::string script = R"kest(
        (setq tWidget (VxMakeMaster p (name Widget) (tool Class) (namespace ui)))
        (VxMakeAttribute tWidget (name width) (type "int") (access public))
        (setq tColors (VxMakeMaster p (name colors) (tool Package)))
        (VxMakeType tColors (name Color) (kind enum) (def "") (access public)
                    (elems ((name kRed) (value "1")) ((name kBlue) (value "2"))))
        (VxMakeMethod tColors (name Mix) (returns "int") (access public) (pars ((name a) (type int))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tWidget) (rect 0 0 100 50))
    )kest";
    for (const char* ns : {"a", "b", "c"})
        script += std::string("(setq tNs (VxMakeMaster p (name ") + ns + R"kest() (tool Package)))
        (VxMakeAttribute tNs (name kCount) (type "std::size_t") (value "4") (mode const) (access public))
        (VxMakeAttribute tNs (name kShade) (type "int") (value "colors::kRed") (mode const) (access public))
        (VxMakeMethod tNs (name Names) (returns "std::map<std::string, int>") (access public)
                      (pars ((name w) (type "const ui::Widget&"))))
        (VxMakeMethod tNs (name Blend) (returns "decltype(colors::Mix(0))") (access public))
        )kest";
    auto document = Made(script);
    GenerateCpp(*document);
    for (const char* ns : {"a", "b", "c"}) {
        const std::string header = Read(scratch / ("cpp/" + std::string(ns) + ".h"));
        const size_t cstddef = header.find("#include <cstddef>\n");
        const size_t map = header.find("#include <map>\n");
        const size_t string = header.find("#include <string>\n");
        EXPECT_NE(cstddef, std::string::npos) << ns << "\n" << header;
        EXPECT_LT(cstddef, map) << ns << "\n" << header;
        EXPECT_LT(map, string) << ns << "\n" << header;
        for (const char* line :
             {"#include \"colors.h\"\nnamespace ui {\nclass Widget;\n}\n",
              "const int kShade = colors::kRed;\n", "Names(const ui::Widget& w);\n",
              "decltype(colors::Mix(0)) Blend();\n"})
            EXPECT_NE(header.find(line), std::string::npos) << ns << ": " << line << "\n" << header;
    }
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/b.h");
}

// A class template holding a member of a class through its parameters
// (Block<T, kBlocks> m_state;) only declares that class: the member is
// made where an instance is, as the header of a class deriving from one
// makes it. That header includes the class, also through a base of the
// base, and compiles alone.
TEST_F(ShippedScriptsTest, CppHeaderOfAClassDerivingFromAnInstanceIncludesWhatItsMembersHold) {
    auto document = Made(R"kest(
        (setq tBlock (VxMakeMaster p (name Block) (tool Class) (namespace lib) (args T S)
                                   (kinds (T "typename") (S "unsigned int"))))
        (VxMakeAttribute tBlock (name data) (type "T") (card "S") (access public))
        (setq tHash (VxMakeMaster p (name Hash) (tool Class) (namespace lib) (args W)))
        (VxMakeAttribute tHash (name kBlocks) (type "int") (value "4") (mode static const) (access protected))
        (VxMakeAttribute tHash (name m_state) (type "Block<W,kBlocks>") (access protected))
        (setq tTransform (VxMakeMaster p (name Transform) (tool Class) (namespace lib) (args W)))
        (VxMakeMethod tTransform (name Size) (returns "unsigned int") (access public) (mode const))
        (setq tSha (VxMakeMaster p (name Sha) (tool Class) (namespace lib)))
        (VxMakeMethod tSha (name Name) (returns "const char*") (access public) (mode static))
        (setq tSha2 (VxMakeMaster p (name Sha2) (tool Class) (namespace lib)))
        (VxMakeMethod tSha2 (name Name) (returns "const char*") (access public) (mode static))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq pBlock (VxMakePlace m (master tBlock) (rect 0 0 100 50)))
        (setq pHash (VxMakePlace m (master tHash) (rect 200 0 300 50)))
        (setq pTransform (VxMakePlace m (master tTransform) (rect 400 0 500 50)))
        (setq pSha (VxMakePlace m (master tSha) (rect 600 0 700 50)))
        (setq pSha2 (VxMakePlace m (master tSha2) (rect 800 0 900 50)))
        (VxMakeLink m (tool Inheritance) (source pTransform) (target pHash) (type "<W>"))
        (VxMakeLink m (tool Inheritance) (source pSha) (target pHash) (type "<unsigned int>"))
        (VxMakeLink m (tool Inheritance) (source pSha2) (target pTransform) (type "<unsigned long>"))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib/Sha.h");
}

// A class's alias template of a class (template <typename T> using
// is_hashable = lib::is_hashable<T>;) makes nothing until it is used with
// arguments: the class's header declares the class it names rather than
// including its header, which here includes the first one's through a
// third, and each header compiles alone.
TEST_F(ShippedScriptsTest, CppHeaderDeclaresWhatAnAliasTemplateNames) {
    auto document = Made(R"kest(
        (setq tBase (VxMakeMaster p (name Base) (tool Class) (namespace lib) (args H)))
        (VxMakeType tBase (name is_hashable) (kind simple) (def "lib::is_hashable<T>") (access public)
                    (elems ((name T))))
        (VxMakeMethod tBase (name combine) (returns "H") (access public) (mode static) (pars ((name state) (type H))))
        (setq tHashable (VxMakeMaster p (name is_hashable) (tool Class) (namespace lib) (args T)))
        (VxMakeAttribute tHashable (name select) (type "Select") (access public))
        (setq tSelect (VxMakeMaster p (name Select) (tool Class) (namespace lib)))
        (VxMakeAttribute tSelect (name state) (type "Base<int>") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tBase) (rect 0 0 100 50))
        (VxMakePlace m (master tHashable) (rect 200 0 300 50))
        (VxMakePlace m (master tSelect) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string base = Read(scratch / "cpp/lib/Base.h");
    EXPECT_EQ(base.find("#include \"lib/is_hashable.h\""), std::string::npos) << base;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << base;
}

// A class template whose default names a member of an earlier argument
// (POLICY_INTERFACE = typename BASE::PolicyInterface), named leaving that
// argument out, needs the argument's class whole where it is named, even
// through a pointer or in a class template's alias naming its own
// parameter elsewhere: the header includes that class.
TEST_F(ShippedScriptsTest, CppHeaderIncludesWhatATemplatesDefaultNamesAMemberOf) {
    auto document = Made(R"kest(
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace lib) (args POLICY BASE POLICY_INTERFACE)
                                    (kinds (POLICY "typename") (BASE "typename")
                                           (POLICY_INTERFACE "typename" "typename BASE::PolicyInterface"))))
        (VxMakeAttribute tHolder (name policy) (type "POLICY_INTERFACE*") (access public))
        (setq tCipher (VxMakeMaster p (name Cipher) (tool Class) (namespace lib) (args BASE)))
        (VxMakeType tCipher (name PolicyInterface) (kind simple) (def "int") (access public))
        (setq tEmpty (VxMakeMaster p (name Empty) (tool Class) (namespace lib)))
        (setq tMode (VxMakeMaster p (name Mode) (tool Class) (namespace lib) (args CIPHER)))
        (VxMakeType tMode (name Encryption) (kind simple)
                    (def "Holder<typename CIPHER::Encryption,Cipher<Empty>>") (access public))
        (setq tPlain (VxMakeMaster p (name Plain) (tool Class) (namespace lib)))
        (VxMakeAttribute tPlain (name held) (type "Holder<Empty,Cipher<int>>*") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tHolder) (rect 0 0 100 50))
        (VxMakePlace m (master tCipher) (rect 200 0 300 50))
        (VxMakePlace m (master tEmpty) (rect 400 0 500 50))
        (VxMakePlace m (master tMode) (rect 600 0 700 50))
        (VxMakePlace m (master tPlain) (rect 800 0 900 50))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib/Mode.h");
}

// A member named through the class's own alias of another class
// (typedef Tracker::Method Method; after typedef detail::Tracker Tracker;)
// needs that class whole, in an alias too: the header includes it.
TEST_F(ShippedScriptsTest, CppHeaderIncludesWhatAnAliasNamesAMemberThrough) {
    auto document = Made(R"kest(
        (setq tTracker (VxMakeMaster p (name Tracker) (tool Class) (namespace "lib::detail")))
        (VxMakeType tTracker (name Method) (kind enum) (access public) (elems ((name kAppend) (value "1"))))
        (setq tCord (VxMakeMaster p (name Cord) (tool Class) (namespace lib)))
        (VxMakeType tCord (name Tracker) (kind simple) (def "detail::Tracker") (access private))
        (VxMakeType tCord (name Method) (kind simple) (def "Tracker::Method") (access private))
        (VxMakeMethod tCord (name size) (returns int) (access public) (mode const))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tTracker) (rect 0 0 100 50))
        (VxMakePlace m (master tCord) (rect 200 0 300 50))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib/Cord.h");
}

// A "*" that multiplies in a template argument (Block<int, 20+8*32>)
// makes no pointer: the member holds the class by value, and the header
// includes it, in a class template and in a plain class. A pointer to an
// instance (Block<int, 2*2>* next) still only needs it declared.
TEST_F(ShippedScriptsTest, CppHeaderIncludesAClassWhoseArgumentsMultiply) {
    auto document = Made(R"kest(
        (setq tBlock (VxMakeMaster p (name Block) (tool Class) (namespace lib) (args T S)
                                   (kinds (T "typename") (S "unsigned int"))))
        (VxMakeAttribute tBlock (name data) (type "T") (card "S") (access public))
        (setq tPanama (VxMakeMaster p (name Panama) (tool Class) (namespace lib) (args B)))
        (VxMakeAttribute tPanama (name m_state) (type "Block<int,20+8*32>") (access protected))
        (setq tSquare (VxMakeMaster p (name Square) (tool Class) (namespace lib)))
        (VxMakeAttribute tSquare (name m_key) (type "Block<unsigned, sizeof(int) * 4>") (access protected))
        (setq tList (VxMakeMaster p (name List) (tool Class) (namespace lib)))
        (VxMakeAttribute tList (name next) (type "Block<int,2*2>*") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tBlock) (rect 0 0 100 50))
        (VxMakePlace m (master tPanama) (rect 200 0 300 50))
        (VxMakePlace m (master tSquare) (rect 400 0 500 50))
        (VxMakePlace m (master tList) (rect 600 0 700 50))
    )kest");
    GenerateCpp(*document);
    const std::string list = Read(scratch / "cpp/lib/List.h");
    EXPECT_EQ(list.find("#include \"lib/Block.h\""), std::string::npos) << list;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib/Panama.h");
}

// A member held by value through another class's alias (Ctr::Encryption
// m_ctr; where Ctr has typedef Final<Policy> Encryption;) needs what the
// alias names whole, which Ctr's header only declares: the header
// includes it, and what it holds through its parameters.
TEST_F(ShippedScriptsTest, CppHeaderIncludesWhatAnotherClasssAliasNamesForAMember) {
    auto document = Made(R"kest(
        (setq tFinal (VxMakeMaster p (name Final) (tool Class) (namespace lib) (args T)))
        (VxMakeAttribute tFinal (name inner) (type "T") (access public))
        (setq tPolicy (VxMakeMaster p (name Policy) (tool Class) (namespace "lib::detail")))
        (VxMakeAttribute tPolicy (name rounds) (type "int") (access public))
        (setq tCtr (VxMakeMaster p (name Ctr) (tool Class) (namespace lib)))
        (VxMakeType tCtr (name Encryption) (kind simple) (def "Final<detail::Policy>") (access public))
        (VxMakeMethod tCtr (name size) (returns int) (access public) (mode const))
        (setq tCcm (VxMakeMaster p (name Ccm) (tool Class) (namespace lib)))
        (VxMakeAttribute tCcm (name m_ctr) (type "Ctr::Encryption") (access protected))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tFinal) (rect 0 0 100 50))
        (VxMakePlace m (master tPolicy) (rect 200 0 300 50))
        (VxMakePlace m (master tCtr) (rect 400 0 500 50))
        (VxMakePlace m (master tCcm) (rect 600 0 700 50))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib/Ccm.h");
}

// A class template whose parameter's default names the template itself
// (class Info = Scheme<K, int>) is declared once without its defaults
// before the declaration giving them; a class deriving from an instance
// leaving the default out compiles.
TEST_F(ShippedScriptsTest, CppHeadersDeclareATemplateBeforeTheDefaultNamingItself) {
    auto document = Made(R"kest(
        (setq tScheme (VxMakeMaster p (name Scheme) (tool Class) (namespace lib) (args K Info)
                                    (kinds (Info "typename" "Scheme<K,int>"))))
        (VxMakeAttribute tScheme (name key) (type "K") (access public))
        (setq tRsa (VxMakeMaster p (name Rsa) (tool Class) (namespace lib)))
        (VxMakeMethod tRsa (name size) (returns int) (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq pScheme (VxMakePlace m (master tScheme) (rect 0 0 100 50)))
        (setq pRsa (VxMakePlace m (master tRsa) (rect 200 0 300 50)))
        (VxMakeLink m (tool Inheritance) (source pRsa) (target pScheme) (type "<long>"))
    )kest");
    GenerateCpp(*document);
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << Read(scratch / "cpp/lib/Rsa.h");
}

// A class nested in a class whose base derives from the outer class
// (Object::WithZone deriving from a class of another namespace that derives
// from Object): inside Object, or after it in Object's header, the base is
// not yet complete, and Object's header cannot include the base's, which
// includes it. Such a class is declared in Object and defined after its
// base, in the base's header. The base is named either as the project's
// class or only by a name a using-declaration takes to it.
TEST_F(ShippedScriptsTest, CppHeadersDefineANestedClassDerivingFromItsOuterClassAfterItsBase) {
    auto document = Made(R"kest(
        (setq tObject (VxMakeMaster p (name Object) (tool Class) (namespace "lib::v1")))
        (VxMakeAttribute tObject (name size) (type "int") (access public))
        (VxMakeMethod tObject (name fill) (returns void) (access public)
                      (pars ((name zone) (type "WithZone&"))))
        (setq tWithZone (VxMakeMaster p (name WithZone) (tool Class) (namespace "lib::v1::Object")))
        (VxMakeAttribute tWithZone (name zone) (type "int&") (access public))
        (setq tDirect (VxMakeMaster p (name Direct) (tool Class) (namespace "lib::v1::Object")))
        (VxMakeAttribute tDirect (name extra) (type "long") (access public))
        (setq tObject2 (VxMakeMaster p (name Object) (tool Class) (namespace "lib::v2")))
        (VxMakeAttribute tObject2 (name kind) (type "int") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name Object) (kind simple) (def "using v2::Object") (access public))
        (setq tSeen (VxMakeMaster p (name Object) (tool Class) (namespace lib) (flags)))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace lib)))
        (VxMakeAttribute tUser (name held) (type "lib::v1::Object::WithZone") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq pObject (VxMakePlace m (master tObject) (rect 0 0 100 50)))
        (setq pWithZone (VxMakePlace m (master tWithZone) (rect 200 0 300 50)))
        (setq pDirect (VxMakePlace m (master tDirect) (rect 400 0 500 50)))
        (setq pObject2 (VxMakePlace m (master tObject2) (rect 600 0 700 50)))
        (VxMakePlace m (master tLib) (rect 800 0 900 50))
        (setq pSeen (VxMakePlace m (master tSeen) (rect 1000 0 1100 50)))
        (VxMakePlace m (master tUser) (rect 1200 0 1300 50))
        (VxMakeLink m (tool Inheritance) (source pObject2) (target pObject))
        (VxMakeLink m (tool Inheritance) (source pWithZone) (target pSeen))
        (VxMakeLink m (tool Inheritance) (source pDirect) (target pObject2))
    )kest");
    GenerateCpp(*document);
    const std::string object = Read(scratch / "cpp/lib/v1/Object.h");
    const std::string object2 = Read(scratch / "cpp/lib/v2/Object.h");
    for (const std::string nested : {"WithZone", "Direct"}) {
        EXPECT_NE(object.find("class " + nested + ";"), std::string::npos) << nested << object;
        EXPECT_NE(object2.find("class Object::" + nested + " : public "), std::string::npos)
            << nested << object2;
    }
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << object << object2;
}

// A base the reader only saw named, by a name relative to the deriving
// class's namespace (Outer::Factory within namespace lib), is named so
// again: from the global namespace it names nothing.
TEST_F(ShippedScriptsTest, CppHeadersNameABaseSeenOnlyByItsNameAsTheSourceDid) {
    auto document = Made(R"kest(
        (setq tOuter (VxMakeMaster p (name Outer) (tool Class) (namespace lib)))
        (VxMakeAttribute tOuter (name size) (type "int") (access public))
        (setq tFactory (VxMakeMaster p (name Factory) (tool Class) (namespace "lib::Outer")))
        (setq tSeen (VxMakeMaster p (name Factory) (tool Class) (namespace Outer) (flags)))
        (setq tMaker (VxMakeMaster p (name Maker) (tool Class) (namespace lib)))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tOuter) (rect 0 0 100 50))
        (VxMakePlace m (master tFactory) (rect 200 0 300 50))
        (setq tSeenPlace (VxMakePlace m (master tSeen) (rect 400 0 500 50)))
        (setq tMakerPlace (VxMakePlace m (master tMaker) (rect 600 0 700 50)))
        (VxMakeLink m (tool Inheritance) (source tMakerPlace) (target tSeenPlace))
        (setq tFalse (VxMakeMaster p (name false_type) (tool Class) (namespace std) (flags)))
        (setq tStd (VxMakeMaster p (name std) (tool Class) (namespace lib)))
        (setq tNo (VxMakeMaster p (name No) (tool Class) (namespace lib)))
        (setq tFalsePlace (VxMakePlace m (master tFalse) (rect 800 0 900 50)))
        (VxMakePlace m (master tStd) (rect 1000 0 1100 50))
        (setq tNoPlace (VxMakePlace m (master tNo) (rect 1200 0 1300 50)))
        (VxMakeLink m (tool Inheritance) (source tNoPlace) (target tFalsePlace))
    )kest");
    GenerateCpp(*document);
    const std::string maker = Read(scratch / "cpp/lib/Maker.h");
    EXPECT_NE(maker.find("class Maker : public Outer::Factory {"), std::string::npos) << maker;
    // The standard library's names are never relative: lib::std is not it.
    const std::string no = Read(scratch / "cpp/lib/No.h");
    EXPECT_NE(no.find("class No : public ::std::false_type {"), std::string::npos) << no;
}

// A base the reader only saw named, through a nested namespace's alias
// (detail::Base within namespace lib, Base an alias of lib::detail naming
// the class Holder): the name is looked up from the deriving class's
// namespace, as the compiler does, so the header includes what declares
// the alias and what it names whole.
TEST_F(ShippedScriptsTest, CppHeaderIncludesWhatABaseSeenOnlyByItsNameNames) {
    auto document = Made(R"kest(
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace "lib::detail")))
        (VxMakeAttribute tHolder (name size) (type "int") (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeType tDetail (name Base) (kind simple) (def "Holder") (access public))
        (setq tSeen (VxMakeMaster p (name Base) (tool Class) (namespace detail) (flags)))
        (setq tMaker (VxMakeMaster p (name Maker) (tool Class) (namespace lib)))
        (VxMakeAttribute tMaker (name own) (type "int") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tHolder tDetail))
        (setq tSeenPlace (VxMakePlace m (master tSeen) (rect 400 0 500 50)))
        (setq tMakerPlace (VxMakePlace m (master tMaker) (rect 600 0 700 50)))
        (VxMakeLink m (tool Inheritance) (source tMakerPlace) (target tSeenPlace))
    )kest");
    GenerateCpp(*document);
    const std::string maker = Read(scratch / "cpp/lib/Maker.h");
    EXPECT_NE(maker.find("class Maker : public detail::Base {"), std::string::npos) << maker;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << maker;
}

// A class template deriving from its parameter or from a type its parameter
// names (template <class T> class Holder : public T::Base): the reader links
// such a base to a stand-in master of the parameter's name that generates
// nothing, with the member's path as the link's type, and the header writes
// the base as the source did.
TEST_F(ShippedScriptsTest, CppHeadersWriteABaseThatATemplateParameterNames) {
    auto document = Made(R"kest(
        (setq tT (VxMakeMaster p (name T) (tool Class) (flags)))
        (setq tB (VxMakeMaster p (name B) (tool Class) (flags)))
        (setq tHolder (VxMakeMaster p (name Holder) (tool Class) (namespace lib) (args T)))
        (VxMakeAttribute tHolder (name value) (type "int") (access public))
        (setq tMixin (VxMakeMaster p (name Mixin) (tool Class) (namespace lib) (args B)))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq pT (VxMakePlace m (master tT) (rect 0 0 100 50)))
        (setq pB (VxMakePlace m (master tB) (rect 200 0 300 50)))
        (setq pHolder (VxMakePlace m (master tHolder) (rect 400 0 500 50)))
        (setq pMixin (VxMakePlace m (master tMixin) (rect 600 0 700 50)))
        (VxMakeLink m (tool Inheritance) (source pHolder) (target pT) (type "::Base"))
        (VxMakeLink m (tool Inheritance) (source pMixin) (target pB))
    )kest");
    GenerateCpp(*document);
    const std::string holder = Read(scratch / "cpp/lib/Holder.h");
    EXPECT_NE(holder.find("class Holder : public T::Base {"), std::string::npos) << holder;
    const std::string mixin = Read(scratch / "cpp/lib/Mixin.h");
    EXPECT_NE(mixin.find("class Mixin : public B {"), std::string::npos) << mixin;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << holder;
}

// A namespace alias is seen only where it is declared and inside: one of a
// sibling namespace (namespace tag = tags; in lib::xpr) leaves tag::plus,
// written in lib::functional, to stand for lib::tagns_::tag::plus, found
// through lib's using-directive, whose class the header then declares.
TEST_F(ShippedScriptsTest, CppHeadersSeeANamespaceAliasOnlyWhereItIsDeclared) {
    auto document = Made(R"kest(
        (setq tPlus (VxMakeMaster p (name plus) (tool Class) (namespace "lib::tagns_::tag")))
        (VxMakeAttribute tPlus (name x) (type "int") (access public))
        (setq tMinus (VxMakeMaster p (name minus) (tool Class) (namespace "lib::xpr::tags")))
        (VxMakeAttribute tMinus (name y) (type "int") (access public))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name "using namespace tagns_") (kind simple) (def "using namespace tagns_") (access public))
        (setq tXpr (VxMakeMaster p (name xpr) (tool Package) (namespace lib)))
        (VxMakeType tXpr (name tag) (kind simple) (def "namespace tags") (access public))
        (VxMakeType tXpr (name MinusPtr) (kind simple) (def "tag::minus*") (access public))
        (setq tFunctional (VxMakeMaster p (name functional) (tool Package) (namespace lib)))
        (VxMakeType tFunctional (name PlusPtr) (kind simple) (def "tag::plus*") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tPlus) (rect 0 0 100 50))
        (VxMakePlace m (master tMinus) (rect 200 0 300 50))
        (VxMakePlace m (master tLib) (rect 400 0 500 50))
        (VxMakePlace m (master tXpr) (rect 600 0 700 50))
        (VxMakePlace m (master tFunctional) (rect 800 0 900 50))
    )kest");
    GenerateCpp(*document);
    const std::string functional = Read(scratch / "cpp/lib/functional.h");
    EXPECT_NE(functional.find("typedef tag::plus* PlusPtr;"), std::string::npos) << functional;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << functional << Read(scratch / "cpp/lib/xpr.h");
}

// A class's typedef or attribute naming an alias its namespace's header
// leaves out (lib::detail::iter_t, through begin_t, names a member of the
// class Access, which that header only declares) is left out of the class's
// header, and so is every member naming it in turn (base_, Adaptor::base_t,
// the method returning it): nothing would declare what they name. The
// class's other members stay, and a member's own name shadowing one the
// namespace leaves out (the typedef begin_t) is its class's.
TEST_F(ShippedScriptsTest, CppClassHeaderLeavesOutTheMembersNamingWhatItsNamespaceLeavesOut) {
    auto document = Made(R"kest(
        (setq tAccess (VxMakeMaster p (name Access) (tool Class) (namespace lib)))
        (VxMakeMethod tAccess (name first) (returns "template <typename D> static int") (access public)
                      (pars ((name d) (type "D&"))))
        (setq tLib (VxMakeMaster p (name lib) (tool Package)))
        (VxMakeType tLib (name begin_t) (kind simple) (def "decltype(Access::first(std::declval<D&>()))")
                    (elems ((name D))) (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace lib)))
        (VxMakeType tDetail (name iter_t) (kind simple) (def "begin_t<D>*") (elems ((name D))) (access public))
        (setq tAdaptor (VxMakeMaster p (name Adaptor) (tool Class) (namespace lib)))
        (VxMakeType tAdaptor (name base_t) (kind simple) (def "detail::iter_t<int>") (access public))
        (VxMakeType tAdaptor (name ptr_t) (kind simple) (def "Adaptor::base_t*") (access public))
        (VxMakeType tAdaptor (name begin_t) (kind simple) (def "int") (access public))
        (VxMakeType tAdaptor (name first_t) (kind simple) (def "begin_t") (access public))
        (VxMakeAttribute tAdaptor (name base_) (type "base_t") (access private))
        (VxMakeAttribute tAdaptor (name count_) (type "int") (access private))
        (VxMakeMethod tAdaptor (name base) (returns "const base_t&") (access public) (mode const))
        (VxMakeMethod tAdaptor (name size) (returns "int") (access public) (mode const))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tAccess tLib tDetail tAdaptor))
    )kest");
    GenerateCpp(*document);
    const std::string adaptor = Read(scratch / "cpp/lib/Adaptor.h");
    for (const char* gone : {"base_t", "ptr_t", "base_;", "base()"})
        EXPECT_EQ(adaptor.find(gone), std::string::npos) << gone << adaptor;
    for (const char* kept : {"int size() const;", "int count_;", "typedef begin_t first_t;"})
        EXPECT_NE(adaptor.find(kept), std::string::npos) << kept << adaptor;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << adaptor << Read(scratch / "cpp/lib/detail.h");
}

// A name qualified by a namespace whose using-directive names the namespace
// holding it (proto::term, with term in lib::proto::args and "using
// namespace args;" in lib::proto) is found there, as C++ finds it, and the
// headers naming it from a namespace inside (lib::proto::detail) write the
// directive in lib::proto too, where that lookup reads it. A class placeholder
// named "_" is a C++ name, and so is generated and found (proto::_).
TEST_F(ShippedScriptsTest, CppHeadersFindAQualifiedNameThroughTheDirectivesOfItsQualifier) {
    auto document = Made(R"kest(
        (setq tTerm (VxMakeMaster p (name term) (tool Class) (namespace "lib::proto::args") (args A)))
        (VxMakeAttribute tTerm (name a) (type "A") (access public))
        (setq tAny (VxMakeMaster p (name "_") (tool Class) (namespace "lib::proto")))
        (setq tProto (VxMakeMaster p (name proto) (tool Package) (namespace lib)))
        (VxMakeType tProto (name "using namespace args") (kind simple) (def "using namespace args") (access public))
        (setq tDetail (VxMakeMaster p (name detail) (tool Package) (namespace "lib::proto")))
        (VxMakeType tDetail (name term_ptr) (kind simple) (def "proto::term<int>*") (access public))
        (VxMakeType tDetail (name any_ptr) (kind simple) (def "proto::_*") (access public))
        (setq tUser (VxMakeMaster p (name User) (tool Class) (namespace "lib::proto::detail")))
        (VxMakeAttribute tUser (name term) (type "proto::term<char>") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50))) (list tTerm tAny tProto tDetail tUser))
    )kest");
    GenerateCpp(*document);
    EXPECT_TRUE(std::filesystem::exists(scratch / "cpp/lib/proto/_.h")) << log.Text();
    const std::string detail = Read(scratch / "cpp/lib/proto/detail.h");
    EXPECT_NE(detail.find("typedef proto::term<int>* term_ptr;"), std::string::npos) << detail;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "")
        << detail << Read(scratch / "cpp/lib/proto/detail/User.h");
}

// A base the reader only saw named, through a namespace relative to the
// deriving class's (mpl::false_ within lib::proto), standing for a type
// alias of a namespace of the project (typedef bool_<int> false_; in
// lib::mpl): the header includes the namespace's header, for the alias, and
// the header of the class the alias names, which a base must be whole.
TEST_F(ShippedScriptsTest, CppHeaderIncludesWhatABaseSeenOnlyByItsNameStandsFor) {
    auto document = Made(R"kest(
        (setq tBool (VxMakeMaster p (name bool_) (tool Class) (namespace "lib::mpl") (args T)))
        (VxMakeAttribute tBool (name value) (type "int") (access public))
        (setq tMpl (VxMakeMaster p (name mpl) (tool Package) (namespace lib)))
        (VxMakeType tMpl (name false_) (kind simple) (def "bool_<int>") (access public))
        (setq tSeen (VxMakeMaster p (name false_) (tool Class) (namespace mpl) (flags)))
        (setq tIs (VxMakeMaster p (name is_transform_) (tool Class) (namespace "lib::proto")))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tBool) (rect 0 0 100 50))
        (VxMakePlace m (master tMpl) (rect 200 0 300 50))
        (setq tSeenPlace (VxMakePlace m (master tSeen) (rect 400 0 500 50)))
        (setq tIsPlace (VxMakePlace m (master tIs) (rect 600 0 700 50)))
        (VxMakeLink m (tool Inheritance) (source tIsPlace) (target tSeenPlace))
    )kest");
    GenerateCpp(*document);
    const std::string is = Read(scratch / "cpp/lib/proto/is_transform_.h");
    EXPECT_NE(is.find("class is_transform_ : public mpl::false_ {"), std::string::npos) << is;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << is << Read(scratch / "cpp/lib/mpl.h");
}

// A type whose template arguments hold a pointer to a function, an array
// or a reference to one (a concept check's typedef instantiate<&
// requirement_<void(*)(usage<Check>)>::failed> check145;) is a class: the
// name a typedef, an attribute or a parameter of that type declares comes
// after the whole type, never inside the argument's brackets. A function
// pointer type outside the brackets still takes its name inside its own.
TEST_F(ShippedScriptsTest, CppNamesComeAfterTemplateArgumentsHoldingDeclarators) {
    auto document = Made(R"kest(
        (setq tReq (VxMakeMaster p (name requirement_) (tool Class) (namespace lib) (args "Fn")))
        (VxMakeAttribute tReq (name failed) (type "int") (access public) (mode static))
        (setq tBox (VxMakeMaster p (name Box) (tool Class) (namespace lib) (args "T")))
        (VxMakeAttribute tBox (name size) (type "int") (access public))
        (setq tCheck (VxMakeMaster p (name Check) (tool Class) (namespace lib)))
        (VxMakeType tCheck (name check145) (kind simple) (def "lib::requirement_<void(*)(lib::Box<Check>)>")
                    (access public))
        (VxMakeAttribute tCheck (name rows) (type "lib::Box<int(*)[4]>*") (access public))
        (VxMakeAttribute tCheck (name refs) (type "lib::Box<const char(&)[2]>*") (access public))
        (VxMakeAttribute tCheck (name call) (type "void(*)(lib::Box<int(*)(char)>)") (access public))
        (VxMakeMethod tCheck (name take) (returns void) (access public)
                      (pars ((name f) (type "lib::Box<void(*)()>"))))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tReq) (rect 0 0 100 50))
        (VxMakePlace m (master tBox) (rect 200 0 300 50))
        (VxMakePlace m (master tCheck) (rect 400 0 500 50))
    )kest");
    GenerateCpp(*document);
    const std::string check = Read(scratch / "cpp/lib/Check.h");
    for (const char* line :
         {"requirement_<void(*)(lib::Box<Check>)> check145;", "lib::Box<int(*)[4]>* rows;",
          "lib::Box<const char(&)[2]>* refs;", "void(*call)(lib::Box<int(*)(char)>);",
          "void take(lib::Box<void(*)()> f);"})
        EXPECT_NE(check.find(line), std::string::npos) << line << "\n" << check;
    EXPECT_EQ(CompileErrors(scratch / "cpp"), "") << check;
}

// Names that hold the characters of a path: every generator writes each of
// their files inside its target folder, and the run goes on past them.
TEST_F(ShippedScriptsTest, NamesWithPathCharactersAreWrittenInsideTheTargetFolder) {
    auto document = Made(R"kest(
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq tN 0)
        (def TClass (lam (name ns)
          (setq tN (+ tN 1))
          (let ((x (* tN 120)))
            (eval (list 'VxMakePlace 'm
                        (list 'master (eval (list 'VxMakeMaster 'p (list 'name name) '(tool Class)
                                                  (list 'namespace ns))))
                        (list 'rect x 0 (+ x 100) 50))))))
        (TClass "../../Escaped" "")
        (TClass "/abs/Rooted" "")
        (TClass "Back\\Slashed" "")
        (TClass "Colon:Named" "")
        (TClass "Dotted.Name" "")
        (TClass "Inner" "../up")
        (TClass "Other" "x\\y")
        (TClass "Plain" "")
    )kest");
    for (const char* script :
         {"CodeGen/CppHeaders.vxs", "CodeGen/JavaClasses.vxs", "DocGen/HtmlPages.vxs"}) {
        SCOPED_TRACE(script);
        std::filesystem::remove_all(scratch / "gen");
        std::filesystem::create_directories(scratch / "gen/a/b/out");
        const bool pages = std::string(script).rfind("DocGen", 0) == 0;
        log.Clear();
        Generate(pages ? TaskDocGen : TaskCodeGen, script, *document, scratch / "gen/a/b/out",
                 pages ? std::vector<std::string>{"NoImages"} : std::vector<std::string>{});
        EXPECT_FALSE(LogHas("ERROR")) << log.Text();
        const std::vector<std::string> files = FilesUnder(scratch / "gen");
        EXPECT_GE(files.size(), 8u) << ::testing::PrintToString(files);
        for (const std::string& file : files)
            EXPECT_EQ(file.rfind("a/b/out/", 0), 0u) << file;
        for (const std::string& file : FilesUnder(scratch / "gen/a/b/out"))
            EXPECT_EQ(file.find_first_of("\\:"), std::string::npos) << file;
    }
}

TEST_F(ShippedScriptsTest, HtmlPagesAreNamedUniquelyAndLinkTheBases) {
    auto document = Made(R"(
        (setq tTop (VxMakeModel p (name Classes) (type class)))
        (setq tA (VxMakeModel p (name a) (type class) (parentModel tTop)))
        (setq tB (VxMakeModel p (name b) (type class) (parentModel tTop)))
        (VxMakeModel p (name detail) (type class) (parentModel tA))
        (VxMakeModel p (name detail) (type class) (parentModel tB))
        (setq tOne (VxMakeMaster p (name "b c") (tool Class) (namespace a)))
        (setq tTwo (VxMakeMaster p (name c) (tool Class) (namespace "a b")))
        (setq tBase (VxMakeMaster p (name Base) (tool Class)))
        (VxMakeAttribute tOne (name size) (type int) (mode annotate static))
        (VxMakeMethod tOne (name Run) (returns void) (mode annotate))
        (setq tOnePlace (VxMakePlace tTop (master tOne) (rect 0 0 100 50)))
        (setq tBasePlace (VxMakePlace tTop (master tBase) (rect 0 200 100 250)))
        (VxMakePlace tTop (master tTwo) (rect 200 0 300 50))
        (VxMakeLink tTop (tool Inheritance) (source tOnePlace) (target tBasePlace))
    )");
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc", {"NoImages"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::string index = Read(scratch / "doc/index.html");
    // One page per model and class, each linked from the index.
    std::vector<std::string> pages;
    for (const std::string& name : FilesUnder(scratch / "doc")) {
        pages.push_back(name);
        if (name != "index.html") {
            EXPECT_NE(index.find("href=\"" + name + "\""), std::string::npos) << name << index;
        }
    }
    // The index, the new project's model and five more, three classes.
    EXPECT_EQ(pages.size(), 1u + 6u + 3u) << ::testing::PrintToString(pages);
    EXPECT_NE(Read(scratch / "doc/modelClassesADetail.html").find("<h1>detail</h1>"),
              std::string::npos);
    EXPECT_NE(Read(scratch / "doc/modelClassesBDetail.html").find("<h1>detail</h1>"),
              std::string::npos);
    // "a" + "b c" and "a b" + "c" make one identifier: the one met later
    // takes a number.
    std::string one = Read(scratch / "doc/classABC.html");
    std::string two = Read(scratch / "doc/classABC_2.html");
    if (one.find("Namespace: a</p>") == std::string::npos)
        std::swap(one, two);
    EXPECT_NE(one.find("Namespace: a</p>"), std::string::npos) << one;
    EXPECT_NE(two.find("Namespace: a b</p>"), std::string::npos) << two;
    EXPECT_EQ(one.find("annotate"), std::string::npos) << one;
    EXPECT_NE(one.find("<td>static</td>"), std::string::npos) << one;
    EXPECT_NE(one.find("<p>Base classes: <a href=\"classBase.html\">Base</a></p>"),
              std::string::npos)
        << one;
}

// The scope: the current model's classes, or its selected ones. A header
// of the scope is the one a run over all models writes: the classes of the
// scope are read apart from the rest of the project, and what is kept per
// class (its key, its bases, what its texts name) must be found all the
// same.
TEST_F(ShippedScriptsTest, CppHeadersOfTheScope) {
    struct Case {
        const char* model;
        uint32_t scope;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"Classes", 2, {"geo/Circle.h", "geo/Shape.h"}},
        {"Default", 2, {}},
        {"Classes", 1, {}}, // nothing selected
    };
    ScratchFolder all;
    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *Open(), all.Path());
    for (const Case& c : cases) {
        auto document = Open();
        document->SetCurrentModel(document->FindModelByName(c.model));
        document->Profile().flags = (document->Profile().flags & ~7u) | c.scope;
        ScratchFolder out;
        Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, out.Path());
        EXPECT_EQ(FilesUnder(out.Path()), c.files) << c.model << " " << c.scope;
        for (const std::string& file : FilesUnder(out.Path()))
            EXPECT_EQ(Read((std::filesystem::path(out.Path()) / file).string()),
                      Read((std::filesystem::path(all.Path()) / file).string()))
                << c.model << " " << c.scope << " " << file;
    }
}

TEST_F(ShippedScriptsTest, JavaClassesKeepTheMethodBodies) {
    auto document = Open();
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch.Path());
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    EXPECT_EQ(FilesUnder(scratch.Path()),
              (std::vector<std::string>{"OrderItem.java", "geo/Circle.java", "geo/Shape.java"}));
    const std::string circle = Read(scratch / "geo/Circle.java");
    // Shape has two parameters; the inheritance link gives their arguments.
    for (const char* line :
         {"package geo;\n", "public class Circle extends Shape<double, long> {\n",
          "    public int Radius() {\n", "        return r;\n"})
        EXPECT_NE(circle.find(line), std::string::npos) << line << "\n" << circle;
    const std::string shape = Read(scratch / "geo/Shape.java");
    EXPECT_NE(shape.find("        dc.Line(0, 0, 1, 1);\n"), std::string::npos) << shape;
    // The parameters' types, typed by hand (class, int), are no bounds.
    EXPECT_NE(shape.find(" class Shape<T, U> {\n"), std::string::npos) << shape;

    // The user rewrites a body; generated again, the body is the user's and
    // the model's code does not come back beside it.
    std::string edited = circle;
    edited.replace(edited.find("        return r;\n"), 18, "        return radius_ * 2;\n");
    Write(scratch / "geo/Circle.java", edited);
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch.Path());
    EXPECT_EQ(Read(scratch / "geo/Circle.java"), edited);
    EXPECT_EQ(FilesUnder(scratch.Path()),
              (std::vector<std::string>{"OrderItem.java", "geo/Circle.java", "geo/Shape.java"}));

    // A signature line that no longer matches the model (as after a change
    // of its return type) comes back as the model says, the body stays once.
    std::string changed = edited;
    changed.replace(changed.find("public int Radius()"), 19, "public long Radius()");
    Write(scratch / "geo/Circle.java", changed);
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch.Path());
    EXPECT_EQ(Read(scratch / "geo/Circle.java"), edited);
}

// A static member imported by guess (isUpper of another class) takes no
// name that a class of the project has: a field ASCII imported statically
// would obscure the class ASCII in ASCII.isLower(c), and javac would take
// ASCII for the int.
TEST_F(ShippedScriptsTest, JavaClassesImportNoStaticMemberNamedAsAClass) {
    auto document = Made(R"kest(
        (setq tAscii (VxMakeMaster p (name ASCII) (tool Class) (namespace text)))
        (VxMakeAttribute tAscii (name ASCII) (type int) (value "0x7f") (access public) (mode static))
        (VxMakeMethod tAscii (name isLower) (returns boolean) (access public) (mode static)
                      (pars ((name c) (type int))) (code "return c >= 'a' && c <= 'z';"))
        (VxMakeMethod tAscii (name isUpper) (returns boolean) (access public) (mode static)
                      (pars ((name c) (type int))) (code "return c >= 'A' && c <= 'Z';"))
        (setq tMatcher (VxMakeMaster p (name Matcher) (tool Class) (namespace text)))
        (VxMakeMethod tMatcher (name check) (returns boolean) (access public) (pars ((name c) (type int)))
                      (code "return ASCII.isLower(c) || isUpper(c);"))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tAscii) (rect 0 0 100 50))
        (VxMakePlace m (master tMatcher) (rect 200 0 300 50))
    )kest");
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch / "java");
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::string matcher = Read(scratch / "java/text/Matcher.java");
    EXPECT_NE(matcher.find("import static text.ASCII.isUpper;"), std::string::npos) << matcher;
    EXPECT_EQ(matcher.find("import static text.ASCII.ASCII;"), std::string::npos) << matcher;
    if (std::system("command -v javac >/dev/null 2>&1") == 0) {
        std::string command = "javac -d '" + scratch / "classes" + "'";
        for (const std::string& file : FilesUnder(scratch / "java"))
            command += " '" + scratch / ("java/" + file) + "'";
        command += " >'" + scratch / "javac.txt" + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Read(scratch / "javac.txt") << matcher;
    }
}

// A static member is imported by guess only where the file can reach it:
// through its class and every class around it. A private class's members
// (Manager.Reset.create, and Manager.Reset.Inner.build inside it) are
// reached from nowhere else, and a package-private class's (Hidden.reset)
// from its own package only; the file's own nested class is named through it.
TEST_F(ShippedScriptsTest, JavaClassesImportNoStaticMemberOfAClassTheyCannotReach) {
    auto document = Made(R"kest(
        (setq tManager (VxMakeMaster p (name Manager) (tool Class) (namespace logs) (access public)))
        (VxMakeAttribute tManager (name count) (type int) (access public))
        (setq tReset (VxMakeMaster p (name Reset) (tool Class) (namespace "logs.Manager") (access private)))
        (VxMakeMethod tReset (name create) (returns int) (access public) (mode static) (code "return 1;"))
        (setq tInner (VxMakeMaster p (name Inner) (tool Class) (namespace "logs.Manager.Reset") (access public)))
        (VxMakeMethod tInner (name build) (returns int) (access public) (mode static) (code "return 2;"))
        (setq tHidden (VxMakeMaster p (name Hidden) (tool Class) (namespace other) (access package)))
        (VxMakeMethod tHidden (name reset) (returns int) (access public) (mode static) (code "return 3;"))
        (setq tLevel (VxMakeMaster p (name Level) (tool Class) (namespace logs) (access public)))
        (VxMakeMethod tLevel (name check) (returns int) (access public)
                      (code "return Maker.create() + Maker.build() + Maker.reset();"))
        (setq tMaker (VxMakeMaster p (name Maker) (tool Class) (namespace "logs.Level") (access public)))
        (VxMakeMethod tMaker (name create) (returns int) (access public) (mode static) (code "return 4;"))
        (VxMakeMethod tMaker (name build) (returns int) (access public) (mode static) (code "return 5;"))
        (VxMakeMethod tMaker (name reset) (returns int) (access public) (mode static) (code "return 6;"))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (mapa '(lam (tM) (VxMakePlace m (master tM) (rect 0 0 100 50)))
              (list tManager tReset tInner tHidden tLevel tMaker))
    )kest");
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch / "java");
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::string level = Read(scratch / "java/logs/Level.java");
    EXPECT_EQ(level.find("import static"), std::string::npos) << level;
    if (std::system("command -v javac >/dev/null 2>&1") == 0) {
        std::string command = "javac -d '" + scratch / "classes" + "'";
        for (const std::string& file : FilesUnder(scratch / "java"))
            command += " '" + scratch / ("java/" + file) + "'";
        command += " >'" + scratch / "javac.txt" + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Read(scratch / "javac.txt") << level;
    }
}

// A record's compact constructor (Range { ... }), as reading Java keeps it,
// is written compact again: with its parameter list it would be a canonical
// constructor leaving the components unassigned. One that assigns them
// itself, or takes other parameters, keeps its list.
TEST_F(ShippedScriptsTest, JavaRecordsKeepTheirCompactConstructor) {
    auto document = Made(R"kest(
        (setq tRange (VxMakeMaster p (name Range) (tool Class) (namespace geo) (stereotype "record")))
        (VxMakeAttribute tRange (name lo) (type int) (access private))
        (VxMakeAttribute tRange (name hi) (type int) (access private))
        (VxMakeMethod tRange (name Range) (access public) (pars ((name lo) (type int)) ((name hi) (type int)))
                      (code "if (lo > hi) { throw new IllegalArgumentException(); }"))
        (VxMakeMethod tRange (name Range) (access public) (pars ((name both) (type int)))
                      (code "this(both, both);"))
        (setq tSpan (VxMakeMaster p (name Span) (tool Class) (namespace geo) (stereotype "record")))
        (VxMakeAttribute tSpan (name from) (type long) (access private))
        (VxMakeMethod tSpan (name Span) (access public) (pars ((name from) (type long)))
                      (code "this.from = Math.max(from, 0);"))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tRange) (rect 0 0 100 50))
        (VxMakePlace m (master tSpan) (rect 200 0 300 50))
    )kest");
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch / "java");
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::string range = Read(scratch / "java/geo/Range.java");
    EXPECT_NE(range.find("    public Range {\n"), std::string::npos) << range;
    EXPECT_NE(range.find("    public Range(int both) {\n"), std::string::npos) << range;
    const std::string span = Read(scratch / "java/geo/Span.java");
    EXPECT_NE(span.find("    public Span(long from) {\n"), std::string::npos) << span;
    if (std::system("command -v javac >/dev/null 2>&1") == 0) {
        std::string command = "javac -d '" + scratch / "classes" + "'";
        for (const std::string& file : FilesUnder(scratch / "java"))
            command += " '" + scratch / ("java/" + file) + "'";
        command += " >'" + scratch / "javac.txt" + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << Read(scratch / "javac.txt");
    }
}

// The words of a long method body are looked up for the file's imports
// within a few megabytes of script memory: splitting the body by copying
// what was left after every word took memory as the square of its length.
TEST_F(ShippedScriptsTest, JavaClassesReadTheWordsOfALongBodyInLittleMemory) {
    auto document = Open();
    Master* circle = MasterNamed(*document, "Circle");
    ASSERT_NE(circle, nullptr);
    std::string code;
    for (int line = 0; line < 2000; ++line)
        code += "total += item.size(" + std::to_string(line) + ");\n";
    code += "List<String> rest = new ArrayList<>();";
    auto method = std::make_unique<MasterMethod>();
    method->name = "Sum";
    method->access = 3;
    method->code = code;
    method->owner = circle;
    circle->methods.push_back(std::move(method));
    settings.ScriptMemory = 24;

    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch.Path());
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::string java = Read(scratch / "geo/Circle.java");
    for (const char* line : {"import java.util.List;\n", "import java.util.ArrayList;\n",
                             "        total += item.size(1999);\n",
                             "        List<String> rest = new ArrayList<>();\n"})
        EXPECT_NE(java.find(line), std::string::npos) << line;
}

// A chain of 24 classes, each extending the one before, whose first class
// alone declares a constructor (taking an argument): every class up to 20
// levels below it is given one calling it on, and the walk up stops there
// (a drawn model may hold a cycle), so the classes further down get none.
// Each class's answer is the same whichever file is written first: the
// files below the first class first, and the other way round.
TEST_F(ShippedScriptsTest, JavaClassesCallTheSuperclassConstructorUpToTwentyLevelsUp) {
    constexpr int kClasses = 24;
    for (const bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "the class furthest down first" : "the first class first");
        std::string script = "(setq m (VxMakeModel p (name Classes) (type class)))\n";
        for (int i = 0; i < kClasses; ++i) {
            const std::string k = std::to_string(topFirst ? kClasses - 1 - i : i);
            script += "(setq tC" + k + " (VxMakeMaster p (name C" + k +
                      ") (tool Class) (namespace chain)))\n"
                      "(setq pC" +
                      k + " (VxMakePlace m (master tC" + k + ") (rect " + std::to_string(i * 150) +
                      " 0 " + std::to_string(i * 150 + 100) + " 50)))\n";
        }
        script += "(VxMakeMethod tC0 (name C0) (access public) (pars ((name seed) (type int))))\n";
        for (int k = 1; k < kClasses; ++k)
            script += "(VxMakeLink m (tool Inheritance) (source pC" + std::to_string(k) +
                      ") (target pC" + std::to_string(k - 1) + "))\n";
        auto document = Made(script);
        std::filesystem::remove_all(scratch / "java");
        Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch / "java");
        EXPECT_FALSE(LogHas("ERROR")) << log.Text();
        for (int k = 1; k < kClasses; ++k) {
            const std::string name = "C" + std::to_string(k);
            const std::string java = Read(scratch / ("java/chain/" + name + ".java"));
            const bool made =
                java.find("    public " + name + "(int seed) {\n") != std::string::npos &&
                java.find("        super(seed);\n") != std::string::npos;
            EXPECT_EQ(made, k <= 20) << java;
        }
    }
}

TEST_F(ShippedScriptsTest, JavaClassesWithoutPackageFolders) {
    auto document = Open();
    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch.Path(),
             {"NoPackageFolders", "Verbose"});
    EXPECT_EQ(FilesUnder(scratch.Path()),
              (std::vector<std::string>{"Circle.java", "OrderItem.java", "Shape.java"}));
    EXPECT_TRUE(LogHas("Wrote " + scratch / "Circle.java")) << log.Text();
}

TEST_F(ShippedScriptsTest, HtmlPagesOfEveryModelAndClass) {
    auto document = Open();
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch.Path(), {"NoImages"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    const std::vector<std::string> files = FilesUnder(scratch.Path());
    for (const char* page : {"index.html", "modelClasses.html", "modelUseCases.html",
                             "classGeoShape.html", "classGeoCircle.html", "classOrderItem.html"})
        EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
    const std::string index = Read(scratch / "index.html");
    EXPECT_NE(index.find("<title>Shapes</title>"), std::string::npos) << index;
    EXPECT_NE(index.find("<a href=\"classGeoShape.html\">Shape</a>"), std::string::npos) << index;
    EXPECT_NE(index.find("<a href=\"modelClasses.html\">Classes</a>"), std::string::npos) << index;
    const std::string shape = Read(scratch / "classGeoShape.html");
    for (const char* text :
         {"<h1>Class Shape</h1>", "<p>Any shape</p>\n<p>of the drawing</p>",
          "<td>Draw(Canvas&amp; dc, float zoom)</td>", "<td>area</td>", "<td>Circle</td>",
          // The relation's end texts as the diagram shows them: at Shape's
          // end the role, a blank, "#" and the multiplicity; at Circle's end
          // a multiplicity alone.
          "<th>Own end</th><th>Other end</th>", "<td>uses</td><td>r #1</td><td>x</td>"})
        EXPECT_NE(shape.find(text), std::string::npos) << text << "\n" << shape;
    const std::string classes = Read(scratch / "modelClasses.html");
    EXPECT_NE(classes.find("<a href=\"classGeoCircle.html\">Circle</a>"), std::string::npos)
        << classes;
    EXPECT_EQ(classes.find("<img"), std::string::npos) << classes;
}

// Every text of the model that reaches a page is made safe for HTML, in
// each table and in the inherited methods' rows, which are made once for a
// base and written on the page of every class below it. Each cell is
// checked against the text escaped here, and no cell holds markup.
TEST_F(ShippedScriptsTest, HtmlPagesMakeEveryCellSafe) {
    auto document = Made(R"kest(
        (setq m (VxMakeModel p (name Classes) (type class)))
        (setq tBase (VxMakeMaster p (name "B<&>") (tool Class) (flags genCode)))
        (VxMakeMethod tBase (name "get") (returns "Map<K, V>&") (access public)
                      (pars ((name "q") (type "List<^"s^">"))) (comment "a < b"))
        (setq tLeft (VxMakeMaster p (name "L&") (tool Class) (flags genCode)))
        (VxMakeAttribute tLeft (name "x") (type "Set<T>") (value "^"s^" & t") (access protected)
                         (mode static) (comment "c > d"))
        (VxMakeMethod tLeft (name "put") (returns "R<&>") (access private) (mode static)
                      (pars ((name "v") (type "T&&"))) (comment "^"e^""))
        (VxMakeType tLeft (name "T<U>") (kind simple) (def "Impl<&>") (access public) (comment "f&g"))
        (VxMakeException tLeft (name "Bad<E>") (comment "h<i"))
        (setq tRight (VxMakeMaster p (name "R>") (tool Class) (flags genCode)))
        (setq pBase (VxMakePlace m (master tBase) (rect 0 0 100 50)))
        (setq pLeft (VxMakePlace m (master tLeft) (rect 200 0 300 50)))
        (setq pRight (VxMakePlace m (master tRight) (rect 400 0 500 50)))
        (VxMakeLink m (tool Inheritance) (source pLeft) (target pBase))
        (VxMakeLink m (tool Inheritance) (source pRight) (target pBase))
        (VxMakeLink m (tool Association) (source pLeft) (target pRight) (name "n<m")
                    (role "r&" "s^"") (card "1<" ">2") (access public))
    )kest");
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc", {"NoImages"});
    ASSERT_FALSE(LogHas("ERROR")) << log.Text();
    auto page = [&](const std::string& className) {
        for (const std::string& file : FilesUnder(scratch / "doc")) {
            const std::string text = Read(scratch / ("doc/" + file));
            if (text.find("<h1>Class " + className + "</h1>") != std::string::npos)
                return text;
        }
        return std::string("no page of ") + className;
    };
    const std::string left = page("L&amp;");
    const std::string right = page("R&gt;");
    const std::string inherited =
        "\">B&lt;&amp;&gt;</a></td><td>public</td><td>Map&lt;K, V&gt;&amp;</td>"
        "<td>get(List&lt;&quot;s&quot;&gt; q)</td></tr>\n";
    for (const std::string& row :
         {std::string("<tr><td>protected</td><td>x</td><td>Set&lt;T&gt;</td>"
                      "<td>&quot;s&quot; &amp; t</td><td>static</td><td>c &gt; d</td></tr>\n"),
          std::string("<tr><td>private</td><td>R&lt;&amp;&gt;</td><td>put(T&amp;&amp; v)</td>"
                      "<td>static</td><td>&quot;e&quot;</td></tr>\n"),
          std::string("<tr><td>public</td><td>T&lt;U&gt;</td><td>simple</td>"
                      "<td>Impl&lt;&amp;&gt;</td><td>f&amp;g</td></tr>\n"),
          std::string("<tr><td>Bad&lt;E&gt;</td><td>h&lt;i</td></tr>\n"),
          std::string("<td>n&lt;m</td><td>r&amp; #1&lt;</td><td>s&quot; #&gt;2</td></tr>\n"),
          inherited})
        EXPECT_NE(left.find(row), std::string::npos) << row << "\n" << left;
    EXPECT_NE(right.find(inherited), std::string::npos) << right;
    // No cell of any page holds a bare markup character but a link's own.
    for (const std::string& text : {left, right, page("B&lt;&amp;&gt;")})
        for (size_t at = text.find("<td>"); at != std::string::npos;
             at = text.find("<td>", at + 1)) {
            std::string cell = text.substr(at + 4, text.find("</td>", at) - at - 4);
            if (cell.starts_with("<a href=\"") && cell.ends_with("</a>"))
                cell = cell.substr(cell.find("\">") + 2, cell.size() - cell.find("\">") - 6);
            EXPECT_EQ(cell.find_first_of("<>\""), std::string::npos) << cell;
        }
}

// A using-directive of a namespace, kept as a type record whose definition
// is its text, names a namespace, not a type: the pages list it apart from
// the types, by the namespace it names.
TEST_F(ShippedScriptsTest, HtmlPagesListUsingDirectivesApartFromTypes) {
    auto document = Made(R"kest(
        (setq tLib (VxMakeMaster p (name lib) (tool Class)))
        (VxMakeType tLib (name "using namespace detail") (kind simple) (def "using namespace detail") (access public))
        (VxMakeType tLib (name Handle) (kind simple) (def "Impl*") (access public))
        (setq m (VxMakeModel p (name Classes) (type class)))
        (VxMakePlace m (master tLib) (rect 0 0 100 50))
    )kest");
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc", {"NoImages"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    std::string page;
    for (const std::string& name : FilesUnder(scratch / "doc"))
        if (name.starts_with("class"))
            page = Read(scratch / ("doc/" + name));
    const size_t types = page.find("<h2>Types</h2>");
    const size_t directives = page.find("<h2>Using directives</h2>");
    ASSERT_NE(types, std::string::npos) << page;
    ASSERT_NE(directives, std::string::npos) << page;
    EXPECT_NE(page.find("<td>Handle</td>", types), std::string::npos) << page;
    EXPECT_EQ(page.find("using namespace"), std::string::npos) << page;
    EXPECT_NE(page.find("<th>Namespace</th><th>Comment</th></tr>\n<tr><td>detail</td>", directives),
              std::string::npos)
        << page;
}

// Each model's page shows its diagram, exported into the images folder in
// the chosen format; a model whose export fails gets its page without one
// and the failure goes to the log.
TEST_F(ShippedScriptsTest, HtmlPagesWithDiagramImages) {
    RecordingImageWriter writer;
    writer.failing = "States";
    ScopedInstall<DiagramImageWriter> install(&writer);
    auto document = Open();
    // A name with a folder separator names a page and an image beside the
    // others.
    document->FindModelByName("Sequence")->name = "Flow/Steps";
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch.Path(), {"ImageFormat:2"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    EXPECT_TRUE(LogHas("Diagram too large to export\r\n")) << log.Text();
    EXPECT_NE(
        std::find(writer.written.begin(), writer.written.end(), scratch / "images/Classes.bmp"),
        writer.written.end());
    EXPECT_NE(
        std::find(writer.written.begin(), writer.written.end(), scratch / "images/Use cases.bmp"),
        writer.written.end());
    EXPECT_NE(Read(scratch / "modelClasses.html")
                  .find("<img src=\"images/Classes.bmp\" alt=\"Classes\">"),
              std::string::npos)
        << Read(scratch / "modelClasses.html");
    EXPECT_NE(Read(scratch / "modelUseCases.html").find("<img src=\"images/Use%20cases.bmp\""),
              std::string::npos);
    EXPECT_EQ(Read(scratch / "modelStates.html").find("<img"), std::string::npos);
    EXPECT_NE(Read(scratch / "modelFlow_Steps.html").find("<img src=\"images/Flow_Steps.bmp\""),
              std::string::npos);
    EXPECT_NE(Read(scratch / "index.html").find("<a href=\"modelFlow_Steps.html\">Flow/Steps</a>"),
              std::string::npos);
    EXPECT_EQ(Read(scratch / "images/Classes.bmp"), "image");
}

// The scope of the pages: the current model documents its own classes; the
// selected objects only the classes of the selected places, with a diagram
// image of the selection.
TEST_F(ShippedScriptsTest, HtmlPagesOfTheScope) {
    struct Case {
        uint32_t scope;
        bool selectCircle;
        std::vector<std::string> classPages;
        const char* image;
    };
    const Case cases[] = {
        {2, false, {"classGeoCircle.html", "classGeoShape.html"}, "images/Classes.png"},
        {1, true, {"classGeoCircle.html"}, "images/Classes.png selected"},
    };
    for (const Case& c : cases) {
        RecordingImageWriter writer;
        ScopedInstall<DiagramImageWriter> install(&writer);
        auto document = Open();
        Model* classes = document->FindModelByName("Classes");
        ASSERT_NE(classes, nullptr);
        document->SetCurrentModel(classes);
        document->Profile().flags = (document->Profile().flags & ~7u) | c.scope;
        if (c.selectCircle)
            for (const auto& drawable : classes->Drawables()) {
                auto* node = dynamic_cast<NodeDrawable*>(drawable.get());
                if (drawable->IsPlace() && node != nullptr && node->GetMaster() != nullptr &&
                    node->GetMaster()->name == "Circle")
                    classes->Select(drawable.get(), 1, 1, 0);
            }
        ScratchFolder out;
        Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, out.Path());
        EXPECT_FALSE(LogHas("ERROR")) << log.Text();
        std::vector<std::string> classPages;
        for (const std::string& name : FilesUnder(out.Path()))
            if (name.rfind("class", 0) == 0)
                classPages.push_back(name);
        EXPECT_EQ(classPages, c.classPages) << c.scope;
        EXPECT_EQ(writer.written, std::vector<std::string>{out / c.image}) << c.scope;
    }
}

// A model's page lists each class it shows once, in the order its places
// are met, however many places show it; a class shown by two models is
// listed on both pages.
TEST_F(ShippedScriptsTest, HtmlModelPagesListEachShownClassOnce) {
    auto document = Made(R"(
        (setq tTop (VxMakeModel p (name Classes) (type class)))
        (setq tOther (VxMakeModel p (name Other) (type class)))
        (setq tAlpha (VxMakeMaster p (name Alpha) (tool Class)))
        (setq tBeta (VxMakeMaster p (name Beta) (tool Class)))
        (VxMakePlace tTop (master tBeta) (rect 0 0 100 50))
        (VxMakePlace tTop (master tAlpha) (rect 200 0 300 50))
        (VxMakePlace tTop (master tBeta) (rect 0 200 100 250))
        (VxMakePlace tOther (master tAlpha) (rect 0 0 100 50))
    )");
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc", {"NoImages"});
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    auto shown = [](const std::string& page) {
        const size_t from = page.find("<h2>Shown here</h2>");
        return from == std::string::npos ? std::string() : page.substr(from);
    };
    EXPECT_EQ(shown(Read(scratch / "doc/modelClasses.html")),
              "<h2>Shown here</h2>\n<ul>\n"
              "<li><a href=\"classBeta.html\">Beta</a></li>\n"
              "<li><a href=\"classAlpha.html\">Alpha</a></li>\n</ul>\n"
              "<p><a href=\"index.html\">Index</a></p>\n</body>\n</html>\n");
    EXPECT_NE(shown(Read(scratch / "doc/modelOther.html"))
                  .find("<li><a href=\"classAlpha.html\">Alpha</a></li>\n</ul>"),
              std::string::npos);
}

TEST_F(ShippedScriptsTest, HtmlPagesTitleOption) {
    auto document = Open();
    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch.Path(),
             {"NoImages", "Title=Shapes & <Co>"});
    EXPECT_NE(Read(scratch / "index.html").find("<h1>Shapes &amp; &lt;Co&gt;</h1>"),
              std::string::npos);
}

TEST_F(ShippedScriptsTest, ProjectSummaryTask) {
    auto document = Open();
    RunTaskScript(kScripts + "/Task/ProjectSummary.vxs", *document);
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
    for (const char* line : {"Model Classes (class): 11 drawables\r\n",
                             "Master Shape: 2 attributes, 2 methods, 1 places\r\n",
                             "Not shown in any diagram: Loose\r\n", "Totals: "})
        EXPECT_TRUE(LogHas(line)) << line << "\n" << log.Text();
}

// A class reverse-engineered from Java with its method code holds its
// initializer blocks as the methods "static" (static) and "initializer",
// without return type or parameters. The Java generator writes them back as
// blocks; the C++ header leaves them out, the documentation does not list
// them as methods and the summary does not count them. A method of that
// name with parameters is a method like any other (and, having no result
// type without being a constructor, returns void).
TEST_F(ShippedScriptsTest, JavaInitializerBlocksAreNoMethodsOfTheOtherScripts) {
    auto document = Open();
    Master* circle = MasterNamed(*document, "Circle");
    ASSERT_NE(circle, nullptr);
    auto add = [&](const char* name, int mode, const char* code, bool withParameter) {
        auto method = std::make_unique<MasterMethod>();
        method->name = name;
        method->mode = mode;
        method->access = 3;
        method->code = code;
        method->owner = circle;
        if (withParameter) {
            auto parameter = std::make_unique<Parameter>();
            parameter->name = "n";
            parameter->type = "int";
            method->parameters.push_back(std::move(parameter));
        }
        circle->methods.push_back(std::move(method));
    };
    add("static", ModeStatic, "count = 1;", false);
    add("initializer", 0, "r = 2;", false);
    add("initializer", 0, "", true);

    Generate(TaskCodeGen, "CodeGen/JavaClasses.vxs", *document, scratch / "java");
    const std::string java = Read(scratch / "java/geo/Circle.java");
    for (const char* line : {"    static {\n", "        count = 1;\n", "    {\n",
                             "        r = 2;\n", "    public void initializer(int n) {\n"})
        EXPECT_NE(java.find(line), std::string::npos) << line << "\n" << java;

    Generate(TaskCodeGen, "CodeGen/CppHeaders.vxs", *document, scratch / "cpp");
    // The header is the one expected of Circle, with the method added.
    std::string header = Read(scratch / "cpp/geo/Circle.h");
    const std::string method = "    void initializer(int n);\n";
    const size_t at = header.find(method);
    ASSERT_NE(at, std::string::npos) << header;
    EXPECT_EQ(header.erase(at, method.size()), Read(kFixtures + "/expected/geo/Circle.h"));

    Generate(TaskDocGen, "DocGen/HtmlPages.vxs", *document, scratch / "doc", {"NoImages"});
    const std::string page = Read(scratch / "doc/classGeoCircle.html");
    EXPECT_EQ(page.find("<td>static()</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<td>initializer()</td>"), std::string::npos) << page;
    for (const char* cell : {"<td>Radius()</td>", "<td>initializer(int n)</td>"})
        EXPECT_NE(page.find(cell), std::string::npos) << cell << "\n" << page;

    RunTaskScript(kScripts + "/Task/ProjectSummary.vxs", *document);
    EXPECT_TRUE(LogHas("Master Circle: 0 attributes, 2 methods, 1 places\r\n")) << log.Text();
    EXPECT_FALSE(LogHas("ERROR")) << log.Text();
}

TEST_F(ShippedScriptsTest, SourceClassesMakeMastersPlacesAndLinks) {
    auto document = Open();
    Model* target = document->FindModelByName("Default");
    ASSERT_NE(target, nullptr);
    const size_t drawablesBefore = target->Drawables().size();
    for (int run = 0; run < 2; ++run) {
        kest::Cell* files =
            kest::mklist(kest::mkstr((kFixtures + "/src/vehicles.h").c_str()),
                         kest::mkstr((kFixtures + "/src/missing.h").c_str()),
                         kest::mkstr((kFixtures + "/src/Bike.java").c_str()), nullptr);
        RunReverseScript(files, kScripts + "/RevEng/SourceClasses.vxs",
                         Options("RevEng/SourceClasses.vxs"), "Default", *document, nullptr);
        EXPECT_FALSE(LogHas("ERROR")) << log.Text();
        EXPECT_TRUE(LogHas("Can't read " + kFixtures + "/src/missing.h\r\n")) << log.Text();
        EXPECT_TRUE(LogHas("Classes found: 4, links made: " + std::string(run == 0 ? "3" : "0")))
            << log.Text();
    }
    // Four masters, four places and three links, however often it runs; a
    // file that cannot be read is passed over.
    EXPECT_EQ(target->Drawables().size(), drawablesBefore + 7);
}

} // namespace
} // namespace qm::test
