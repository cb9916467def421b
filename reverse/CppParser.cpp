// The C++ parser: a declaration scanner, not a compiler front end. It
// recognises the shapes of namespaces, classes and structs with their bases,
// attributes, methods, parameters, template parameters, nested types,
// enumerations and typedefs, and the declarations of functions outside
// classes, and records them in the symbol table; every other token (function
// bodies, variables, expressions) is passed over, so that it never produces
// a node.
//
// Real headers wrap declarations in things a scanner cannot expand: export
// and attribute macros (words in capitals with an underscore, such as
// Q_CORE_EXPORT or _GLIBCXX20_CONSTEXPR), standard attributes, alignas,
// requires clauses. These are passed over wherever a declaration may begin,
// between the class key and the name, and after a method's parameters. A
// word of that shape is taken for a macro unless it is the class's own name
// or stands where a member's name is due.
#include "reverse/SourceLanguage.h"
#include "reverse/SourceParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace qm {

namespace {

constexpr int kTokUsing = KeywordToken("using");
constexpr int kTokNamespace = KeywordToken("namespace");
constexpr int kTokTemplate = KeywordToken("template");
constexpr int kTokClass = KeywordToken("class");
constexpr int kTokStruct = KeywordToken("struct");
constexpr int kTokUnion = KeywordToken("union");
constexpr int kTokEnum = KeywordToken("enum");
constexpr int kTokTypedef = KeywordToken("typedef");
constexpr int kTokPrivate = KeywordToken("private");
constexpr int kTokProtected = KeywordToken("protected");
constexpr int kTokPublic = KeywordToken("public");
constexpr int kTokVirtual = KeywordToken("virtual");
constexpr int kTokConst = KeywordToken("const");
constexpr int kTokStatic = KeywordToken("static");
constexpr int kTokVolatile = KeywordToken("volatile");
constexpr int kTokOperator = KeywordToken("operator");
constexpr int kTokThrow = KeywordToken("throw");
constexpr int kTokRegister = KeywordToken("register");
constexpr int kTokFriend = KeywordToken("friend");
constexpr int kTokInline = KeywordToken("inline");
constexpr int kTokExtern = KeywordToken("extern");
constexpr int kTokAuto = KeywordToken("auto");

// Cuts a list of names in scope back to its size before a template's
// parameters were added, however the template's reading ends.
struct ListCutBack {
    ListCutBack(std::vector<std::string>& list, size_t before) : names(list), size(before) {}
    ListCutBack(const ListCutBack&) = delete;
    ListCutBack& operator=(const ListCutBack&) = delete;
    ~ListCutBack() { names.resize(size); }

    std::vector<std::string>& names;
    size_t size;
};

// An enumeration known only from an opaque declaration (enum class E : int;),
// which its definition, read later, completes.
bool IsOpaqueEnumeration(const SourceSymbol& node) {
    return node.kind == kNodeEnumeration && !node.firstChild;
}

bool IsAccessWord(int token) {
    return token == kTokPrivate || token == kTokProtected || token == kTokPublic;
}

bool IsWordToken(int token) {
    return token == kTokIdentifier || (token >= 0 && token < kFirstNonKeywordToken);
}

bool IsNameToken(int token) {
    return token == kTokIdentifier;
}

// Whether the line after the word "exception" holds a name and then ";" or
// "{": the IDL-style exception declaration (exception Name { members };).
// Anywhere else the word is a name like any other (the standard library's
// class, its constructor "exception(int)", a parameter named so).
// A look-ahead over the rest of a line: blanks (spaces and tabs) and C
// names, read from i on.
struct LineScan {
    std::string_view rest;
    size_t i = 0;

    void Blanks() {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) {
            ++i;
        }
    }
    // The name that stands at i, and i after it; empty (i kept) where none
    // does, a number among them.
    std::string_view Name() {
        const size_t start = i;
        if (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])) != 0) {
            return {};
        }
        while (i < rest.size() &&
               (std::isalnum(static_cast<unsigned char>(rest[i])) != 0 || rest[i] == '_')) {
            ++i;
        }
        return rest.substr(start, i - start);
    }
    bool At(char c) const { return i < rest.size() && rest[i] == c; }
};

// Whether the rest of a line, read from inside a call's parentheses, closes
// the call and then names a function in parentheses, whose parameters are
// followed on the line by anything but another list: "x) (min)() {" of
// TYPE_OF(x) (min)() { ... }, where the call writes the function's return
// type. A macro writing a function's name and parameters has its
// qualifiers or body follow in a list of their own, or on the next line:
// FUN(name)(int n)(const), FUN(name)(A a) then (return a) below.
bool CallThenNamedDeclaratorFollows(std::string_view rest) {
    LineScan scan{rest};
    for (int depth = 1; depth > 0; ++scan.i) {
        if (scan.i >= rest.size()) {
            return false;
        }
        depth += rest[scan.i] == '(' ? 1 : rest[scan.i] == ')' ? -1 : 0;
    }
    scan.Blanks();
    if (!scan.At('(')) {
        return false;
    }
    ++scan.i;
    scan.Blanks();
    if (scan.Name().empty()) {
        return false;
    }
    scan.Blanks();
    if (!scan.At(')')) {
        return false;
    }
    ++scan.i;
    scan.Blanks();
    if (!scan.At('(')) {
        return false;
    }
    for (int depth = 0;; ++scan.i) {
        if (scan.i >= rest.size()) {
            return false;
        }
        depth += rest[scan.i] == '(' ? 1 : rest[scan.i] == ')' ? -1 : 0;
        if (depth == 0) {
            break;
        }
    }
    ++scan.i;
    scan.Blanks();
    return scan.i < rest.size() && !scan.At('(') && rest.compare(scan.i, 2, "//") != 0 &&
           rest.compare(scan.i, 2, "/*") != 0;
}

bool IdlExceptionFollows(std::string_view rest) {
    LineScan scan{rest};
    scan.Blanks();
    if (scan.Name().empty()) {
        return false;
    }
    scan.Blanks();
    return scan.At(';') || scan.At('{');
}

// Tokens with which a parameter's type can begin.
bool StartsCppType(int token) {
    return IsNameToken(token) || IsTypeKeyword(token) || token == kTokConst ||
           token == kTokVolatile || token == kTokStruct || token == kTokUnion ||
           token == kTokEnum || token == kTokScope || token == kTokRegister ||
           token == kTokEllipsis;
}

} // namespace

bool IsMacroWord(std::string_view text) {
    bool capital = false;
    bool underscore = false;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') {
            capital = true;
        } else if (c == '_') {
            underscore = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return capital && underscore;
}

namespace {

// Whether a type as the reader wrote it still holds a call of a
// function-like macro the run could not expand: a word followed by an
// argument list that no declarator can be, as a list with a comma at its
// top level followed by a second list ("SYNTAX(cc, EMPTY)(T0)": a function
// returning a function), or a word shaped like a macro that the run does
// not know as a type (isMacro) followed by a list ("REPEAT_N(PARAMS, T)").
template <typename IsMacro> bool HoldsUnexpandedCall(std::string_view type, IsMacro isMacro) {
    auto wordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    auto skipBlanks = [&](size_t at) {
        while (at < type.size() && type[at] == ' ') {
            ++at;
        }
        return at;
    };
    for (size_t at = 0; at < type.size();) {
        if (!wordChar(type[at]) || std::isdigit(static_cast<unsigned char>(type[at])) != 0) {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < type.size() && wordChar(type[at])) {
            ++at;
        }
        const std::string_view word = type.substr(start, at - start);
        size_t open = skipBlanks(at);
        if (open >= type.size() || type[open] != '(') {
            continue;
        }
        // The list's end, and whether a comma stands at its top level.
        int depth = 0;
        bool comma = false;
        size_t close = open;
        for (; close < type.size(); ++close) {
            const char c = type[close];
            if (c == '(' || c == '<' || c == '[') {
                ++depth;
            } else if (c == ')' || c == '>' || c == ']') {
                if (--depth == 0) {
                    break;
                }
            } else if (c == ',' && depth == 1) {
                comma = true;
            }
        }
        if (close >= type.size()) {
            return false;
        }
        if (isMacro(word)) {
            return true;
        }
        const size_t after = skipBlanks(close + 1);
        if (comma && after < type.size() && type[after] == '(') {
            return true;
        }
    }
    return false;
}

// An operator that C++ declares only as a member of a class (operator(),
// operator[], operator->, operator=), or one without a parameter, which a
// function of a namespace cannot be: a member read from a file the
// library includes inside a class's braces.
bool IsMemberOnlyOperator(const SourceSymbol& function) {
    const std::string& name = function.name;
    if (!name.starts_with("operator") ||
        (name.size() > 8 &&
         (std::isalnum(static_cast<unsigned char>(name[8])) != 0 || name[8] == '_'))) {
        return false;
    }
    if (name == "operator()" || name == "operator[]" || name == "operator->" ||
        name == "operator=") {
        return true;
    }
    for (const SourceSymbol* p = function.firstChild.get(); p != nullptr; p = p->next.get()) {
        if (p->kind == kNodeParameter) {
            return false;
        }
    }
    return true;
}

// Compiler attribute words, each with an optional argument list.
bool IsAttributeWord(std::string_view text) {
    return text == "alignas" || text == "__attribute__" || text == "__attribute" ||
           text == "__declspec" || text == "_Alignas" || text == "__extension__";
}

// Words that say how a declaration is compiled, not what it declares.
bool IsSpecifierWord(int token, std::string_view text) {
    if (token == kTokInline || token == kTokExtern) {
        return true;
    }
    return token == kTokIdentifier &&
           (text == "explicit" || text == "constexpr" || text == "consteval" ||
            text == "constinit" || text == "mutable" || text == "typename" ||
            text == "thread_local" || text == "__inline" || text == "__inline__" ||
            text == "__forceinline");
}

// Words that modern C++ writes after a method's parameter list and that
// belong to the method: they must not make it read as a macro call.
bool IsTrailingSpecifier(int token, std::string_view text) {
    if (token == kTokVolatile || token == kTokAmp || token == kTokAndAnd) {
        return true;
    }
    return token == kTokIdentifier && (text == "noexcept" || text == "override" || text == "final");
}

// Whether a type text so far ends with a word after which a name with
// template arguments is a type's (struct Name<int>, typename A::template
// B<T>), not a declared one's.
bool EndsWithKeyWord(std::string_view type) {
    const size_t blank = type.find_last_of(' ');
    const std::string_view last = blank == std::string_view::npos ? type : type.substr(blank + 1);
    return last == "template" || last == "typename" || last == "struct" || last == "class" ||
           last == "union" || last == "enum";
}

// Whether a type text so far holds nothing but cv-qualifiers ("", "const",
// "const volatile"): a "typename" after them still begins the type.
bool OnlyQualifiers(std::string_view type) {
    while (!type.empty()) {
        if (type.front() == ' ') {
            type.remove_prefix(1);
        } else if (type.starts_with("const")) {
            type.remove_prefix(5);
        } else if (type.starts_with("volatile")) {
            type.remove_prefix(8);
        } else {
            return false;
        }
        if (!type.empty() && type.front() != ' ') {
            return false;
        }
    }
    return true;
}

// Whether a type text so far names no type yet: cv-qualifiers at most, and
// the scope written before the first name ("::", "std::", "const ::").
bool NamesNoTypeYet(std::string_view type) {
    const size_t blank = type.find_last_of(' ');
    const std::string_view last = blank == std::string_view::npos ? type : type.substr(blank + 1);
    const std::string_view before =
        blank == std::string_view::npos ? std::string_view() : type.substr(0, blank);
    return OnlyQualifiers(before) && (last.ends_with("::") || OnlyQualifiers(last));
}

// A member's type split into the type it keeps and whether the member itself
// is const: a const after the last "*" or "&" outside brackets qualifies the
// member ("char* const"), as does any const of a type without them ("const
// int"); a const before a "*" or "&" qualifies what is pointed at or
// referred to and stays in the type ("const char*", "Info const&"). A
// declarator in parentheses ("(*)", "(&)", "(C::*)") is such an indirection
// too: const T (*grid)[N] points at const T and is no const member.
std::pair<std::string, bool> SplitMemberConst(const std::string& type) {
    auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    auto declaratorGroup = [&](size_t open) {
        const size_t close = type.find(')', open);
        const size_t first = type.find_first_not_of(' ', open + 1);
        const size_t last =
            close == std::string::npos ? close : type.find_last_not_of(' ', close - 1);
        const auto indirection = [&](size_t at) {
            return at != std::string::npos && (type[at] == '*' || type[at] == '&');
        };
        return indirection(first) || (last > open && indirection(last));
    };
    size_t lastIndirection = std::string::npos;
    int depth = 0;
    for (size_t i = 0; i < type.size(); ++i) {
        const char c = type[i];
        if (depth == 0 && c == '(' && declaratorGroup(i)) {
            lastIndirection = i;
        }
        if (c == '<' || c == '(' || c == '[') {
            ++depth;
        } else if (c == '>' || c == ')' || c == ']') {
            --depth;
        } else if (depth == 0 && (c == '*' || c == '&')) {
            lastIndirection = i;
        }
    }
    std::string kept;
    bool memberConst = false;
    depth = 0;
    for (size_t i = 0; i < type.size();) {
        const char c = type[i];
        depth += (c == '<' || c == '(' || c == '[')   ? 1
                 : (c == '>' || c == ')' || c == ']') ? -1
                                                      : 0;
        const bool word = type.compare(i, 5, "const") == 0 &&
                          (i == 0 || !isWordChar(type[i - 1])) &&
                          (i + 5 == type.size() || !isWordChar(type[i + 5]));
        if (word && depth == 0 && (lastIndirection == std::string::npos || i > lastIndirection)) {
            memberConst = true;
            i += 5;
            while (i < type.size() && type[i] == ' ') {
                ++i;
            }
            continue;
        }
        kept.push_back(c);
        ++i;
    }
    while (!kept.empty() && kept.back() == ' ') {
        kept.pop_back();
    }
    return {kept, memberConst};
}

// The type an unnamed class's members are declared with, written again
// from its fields and the classes nested in it ("union{char* ptr;int
// n[2];struct Id{int v;};struct Id id;}"); a field's array bounds (sizeof
// and all) follow its name, and a pointer to a function has its name in
// its declarator. Empty when the class holds anything else (a method, an
// enumeration), which the text could not keep.
std::string UnnamedClassText(int language, const SourceSymbol& node, std::string_view key,
                             int depth) {
    constexpr int kMaxNestedClasses = 16;
    std::string text(key);
    text += '{';
    for (const SourceSymbol* c = node.firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeClass && !c->name.empty() && depth < kMaxNestedClasses &&
            c->firstChild != nullptr) {
            const std::string inner = UnnamedClassText(language, *c,
                                                       c->cppUnion                    ? "union"
                                                       : (c->flags & kModStruct) != 0 ? "struct"
                                                                                      : "class",
                                                       depth + 1);
            if (inner.empty()) {
                return {};
            }
            // "struct{...}" named: "struct Id{...};"
            const size_t brace = inner.find('{');
            text += inner.substr(0, brace) + " " + c->name + inner.substr(brace) + ";";
            continue;
        }
        if (c->kind != kNodeAttribute || !c->text1) {
            return {};
        }
        std::string type = *c->text1;
        std::string bounds;
        std::string allBounds;
        for (;;) {
            std::string head;
            SplitArrayType(language, type, head, bounds);
            if (head == type) {
                break;
            }
            allBounds.insert(0, "[" + bounds + "]");
            type = std::move(head);
        }
        if (type.find('(') == std::string::npos) {
            text += type + " " + c->name + allBounds + ";";
            continue;
        }
        // A pointer to a function, "int(*)(int)": the name goes inside.
        size_t at = std::string::npos;
        for (const std::string_view opener : {"(*", "(&"}) {
            const size_t found = type.find(opener);
            if (found != std::string::npos && found < at) {
                size_t close = found + opener.size();
                while (close < type.size() && type[close] == ' ') {
                    ++close;
                }
                if (close < type.size() && type[close] == ')') {
                    at = found;
                }
            }
        }
        if (at == std::string::npos || at != type.find('(')) {
            return {};
        }
        const size_t close = type.find(')', at);
        text += type.substr(0, at + 2) + c->name + allBounds + type.substr(close) + ";";
    }
    return text + "}";
}

// Appends the key word a class was declared with: an elaborated type names
// it the same way.
void AppendClassKey(TypeText& text, bool isStruct, bool isUnion) {
    if (isStruct)
        text.AppendToken(kTokStruct, "struct");
    else if (isUnion)
        text.AppendToken(kTokUnion, "union");
    else
        text.AppendToken(kTokClass, "class");
}

} // namespace

int SourceParser::ParseCppFile(const std::string& path) {
    if (!OpenSourceFile(path)) {
        return 0;
    }
    HideOwnRunMacros(path);
    const OwnedText outer = CurrentNamespace();
    OwnedText outerDeclared = std::exchange(declaredNamespace_, std::nullopt);
    if (!runFileNamespaces_.empty()) {
        if (const auto space = runFileNamespaces_.find(GatheredFileKey(path, readFolders_));
            space != runFileNamespaces_.end()) {
            SetCurrentNamespace(space->second);
        }
    }
    ParseCppInput();
    SetCurrentNamespace(outer);
    declaredNamespace_ = std::move(outerDeclared);
    return CloseSourceFile() == 0 ? 1 : 0;
}

void SourceParser::ParseCppInput() {
    GetToken();
    ParseCppScope(false);
}

// Declarations of the file or of a namespace body, up to its closing brace
// (braced) or the end of the input. Namespaces nest; a linkage block
// (extern "C" { ... }) is read as part of the scope around it; any other
// braced block here (a function body, an initializer) is passed over whole,
// so that its braces never close the namespace.
void SourceParser::ParseCppScope(bool braced) {
    while (token_ != kTokEnd && !(braced && token_ == kTokRBrace)) {
        cppMacroWord_.clear();
        if (token_ == kTokUsing || token_ == kTokTypedef) {
            ParseCppNamespaceAlias();
        } else if (token_ == kTokNamespace) {
            ParseCppNamespace(false);
        } else if (token_ == kTokInline) {
            GetToken();
            if (token_ == kTokNamespace) {
                ParseCppNamespace(true);
            }
        } else if (token_ == kTokExtern) {
            GetToken();
            if (token_ == kTokString) {
                GetToken();
            }
            if (token_ != kTokLBrace && token_ != kTokTemplate && token_ != kTokExtern &&
                (StartsCppType(token_) || token_ == kTokClass ||
                 IsSpecifierWord(token_, tokenText_))) {
                // A variable declared here and defined elsewhere (extern
                // int count;) is kept with its namespace, the word with its
                // type, as the compiler needs it to be declared again; a
                // function loses nothing by the word, and is kept without.
                TypeText declared;
                declared.AppendToken(kTokExtern, "extern");
                ParseCppNamespaceFunction(TakeComment(), nullptr, &declared, false);
                continue;
            }
            if (token_ == kTokLBrace && EnterNestedBody(nullptr)) {
                GetToken();
                ParseCppScope(true);
                LeaveNestedBody();
                if (token_ == kTokRBrace) {
                    GetToken();
                }
            }
        } else if (SkipCppAttributes()) {
            // Attributes and macro lines (QT_BEGIN_NAMESPACE, export macros)
            // are passed over here, not inside a declaration, so that a
            // namespace or a linkage block after them is still read as one.
            // A word shaped like a macro right before a function's name, or
            // before a "*" or "&" on the next line, is its return type, named
            // by a typedef the run has not read (yet): CK_SLOT_INFO_PTR
            // get_slot_info(Uri* uri); an attribute macro stands before the
            // type, and a function has one.
            const bool declarator = token_ == kTokStar || token_ == kTokAmp ||
                                    token_ == kTokAndAnd ||
                                    (token_ == kTokIdentifier && !IsCppMacroWord(tokenText_) &&
                                     NextCharOnLine() == '(');
            if (!cppMacroWord_.empty() && declarator) {
                TypeText returns;
                returns.AppendToken(kTokIdentifier, cppMacroWord_);
                ParseCppNamespaceFunction(TakeComment(), nullptr, &returns, false);
            }
        } else if (token_ == kTokRBrace) {
            GetToken(); // a stray brace at file level
        } else if (token_ == kTokLBrace) {
            if (SkipBody(nullptr, false) == 0 && token_ != kTokEnd) {
                GetToken(); // nested too deeply to skip whole
            }
        } else {
            ParseCppDeclaration(nullptr, 0);
        }
    }
}

// A type alias of a namespace declared again (a library's forwarding
// header and its main header both declare it): the declaration with a
// comment is kept, else the shorter text, else the smaller, else the one
// with the smaller comment, so that the order the files are read in
// decides nothing.
static bool TakesRedeclaredAlias(const SourceSymbol& kept, const SourceSymbol& alias) {
    const bool keptComment = kept.comment && !kept.comment->empty();
    const bool aliasComment = alias.comment && !alias.comment->empty();
    if (keptComment != aliasComment) {
        return aliasComment;
    }
    const std::string_view keptText = kept.text1 ? std::string_view(*kept.text1) : "";
    const std::string_view aliasText = alias.text1 ? std::string_view(*alias.text1) : "";
    if (keptText.size() != aliasText.size()) {
        return aliasText.size() < keptText.size();
    }
    if (aliasText != keptText) {
        return aliasText < keptText;
    }
    // One text with two comments: the smaller comment, again whatever the
    // order.
    return aliasComment && *alias.comment < *kept.comment;
}

// typedef ... name;   using name = type;   using n::f;   (using namespace n;)
// A type alias of a namespace is recorded as a top-level typedef node
// qualified by the namespace, unless the name is taken by a class; one
// outside every namespace as a type of the global namespace. So is a
// using-declaration (using std::enable_if_t;), which brings a name of
// another scope into this one as an alias does: its typedef's definition
// is the declaration itself ("using std::enable_if_t"), as a namespace
// alias's is "namespace other", since what it names may be a template, a
// function or a constant, which no alias can stand for. A using-directive
// of a namespace (using namespace detail;) is a typedef named and defined
// by its whole text ("using namespace detail").
void SourceParser::ParseCppNamespaceAlias() {
    SourceSymbol holder{std::string(), std::nullopt};
    OwnedText comment = TakeComment();
    if (token_ == kTokTypedef) {
        GetToken();
        if (token_ == kTokStruct || token_ == kTokUnion || token_ == kTokClass) {
            ParseCppTypedefClass(nullptr, 0, holder, std::move(comment));
        } else {
            TypeText none;
            ParseTypedef(&holder, std::move(comment), 0, &none);
        }
    } else {
        std::pair<std::string, std::string> declared;
        ParseCppUsing(&holder, comment, 0, nullptr, &declared);
        // A name of the global namespace brought into it again is no new
        // name of it.
        const OwnedText& here = CurrentNamespace();
        if (declared.first.empty() && (!here || here->empty())) {
            declared.second.clear();
        }
        const bool directive = declared.first == "namespace";
        if (directive) {
            // A using-directive of a namespace is a type of the namespace
            // named by its whole text, which no other name is, written back
            // as it stands; one of the file level is not kept, as the
            // global namespace keeps no using-declaration either.
            if (here && !here->empty()) {
                std::string text = "using namespace " + declared.second;
                holder.AddChild(language_, text, std::nullopt, kNodeTypedef, 0, text, std::nullopt,
                                std::move(comment));
            }
            declared.second.clear();
        } else if (!declared.second.empty()) {
            holder.AddChild(language_, declared.second, std::nullopt, kNodeTypedef, 0,
                            "using " + declared.first + "::" + declared.second, std::nullopt,
                            std::move(comment));
        }
        // A bound keeps a hostile input from growing the map without end.
        constexpr size_t kMaxUsingDeclarations = 64 * 1024;
        if (!declared.second.empty() && cppUsingDeclarations_.size() < kMaxUsingDeclarations) {
            cppUsingDeclarations_.try_emplace(
                {CurrentNamespace().value_or(std::string()), std::move(declared.second)},
                std::move(declared.first));
        }
    }
    const OwnedText space = CurrentNamespace();
    if (!space || space->empty()) {
        for (const SourceSymbol* alias = holder.firstChild.get(); alias != nullptr;
             alias = alias->next.get()) {
            KeepGlobalType(*alias);
        }
        return;
    }
    // Every file declaring the aliases gives its #include lines, whichever
    // declaration is kept.
    if (holder.firstChild != nullptr) {
        KeepNamespaceImports(space);
    }
    for (const SourceSymbol* alias = holder.firstChild.get(); alias != nullptr;
         alias = alias->next.get()) {
        SourceSymbol* node = FindOrInsertDeclaration(alias->name, space);
        NoteDeclaredSpace(*node);
        if (node->kind == kNodeTypedef && !TakesRedeclaredAlias(*node, *alias)) {
            continue;
        }
        // A name only met as a base so far (a class of a file read before
        // derives from the alias) is the alias's.
        if (node->kind == 0 || node->kind == kNodeTypedef ||
            (node->kind == kNodeClass && node->IsBareBaseReference())) {
            node->kind = kNodeTypedef;
            node->baseOnly = false;
            node->text1 = alias->text1;
            node->comment = alias->comment;
        }
    }
}

void SourceParser::KeepNamespaceImports(const OwnedText& space) {
    if (cppFileIncludes_.empty()) {
        return;
    }
    // Within an inline namespace, the lines go to it, where the namespace's
    // types and functions are placed.
    const OwnedText& placed =
        declaredNamespace_ && space == CurrentNamespace() ? declaredNamespace_ : space;
    std::set<std::string>& kept = cppNamespaceImports_[placed.value_or(std::string())];
    std::string_view lines = cppFileIncludes_;
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        kept.emplace(lines.substr(0, end));
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
}

void SourceParser::MergeUnnamedEnumeration(SourceSymbol& kept, const SourceSymbol& type,
                                           const std::string& scope) {
    std::vector<std::pair<std::string, size_t>>& files = cppUnnamedEnumFiles_[scope];
    auto place =
        std::upper_bound(files.begin(), files.end(), filePath_,
                         [](const std::string& path, const std::pair<std::string, size_t>& file) {
                             return path < file.first;
                         });
    if (files.empty() || filePath_ < files.front().first) {
        kept.comment = type.comment;
    }
    // The constants of the files after this one by path are taken off and
    // put back after this file's.
    SourceSymbol* previous = nullptr;
    for (auto file = files.begin(); file != place; ++file) {
        for (size_t i = 0; i < file->second; ++i) {
            SourceSymbol* next = previous != nullptr ? previous->next.get() : kept.firstChild.get();
            if (next == nullptr) {
                break;
            }
            previous = next;
        }
    }
    // A constant two files declare (one header read under two paths) is the
    // first file's by path.
    struct Constant {
        std::string name;
        int kind;
        int flags;
        OwnedText text1;
        OwnedText text2;
        size_t file; // index in files
    };
    std::vector<Constant> after;
    size_t file = static_cast<size_t>(place - files.begin());
    size_t left = file < files.size() ? files[file].second : 0;
    while (SourceSymbol* c = previous != nullptr ? previous->next.get() : kept.firstChild.get()) {
        while (left == 0 && file < files.size()) {
            ++file;
            left = file < files.size() ? files[file].second : 0;
        }
        after.push_back({c->name, c->kind, c->flags, c->text1, c->text2, file});
        --left;
        kept.DeleteChildAfter(previous);
    }
    std::unordered_map<std::string_view, size_t> afterNames;
    for (size_t i = 0; i < after.size(); ++i) {
        afterNames.emplace(after[i].name, i);
    }
    std::vector<bool> moved(after.size(), false);
    size_t added = 0;
    for (const SourceSymbol* v = type.firstChild.get(); v != nullptr; v = v->next.get()) {
        if (kept.FindChild(language_, v->name) != nullptr) {
            continue; // the same header read again
        }
        if (const auto later = afterNames.find(v->name); later != afterNames.end()) {
            if (moved[later->second]) {
                continue;
            }
            moved[later->second] = true;
            --files[after[later->second].file].second;
        }
        kept.AddChild(language_, v->name, std::nullopt, v->kind, v->flags, v->text1, v->text2,
                      std::nullopt);
        ++added;
    }
    for (size_t i = 0; i < after.size(); ++i) {
        if (!moved[i]) {
            kept.AddChild(language_, after[i].name, std::nullopt, after[i].kind, after[i].flags,
                          std::move(after[i].text1), std::move(after[i].text2), std::nullopt);
        }
    }
    if (place != files.begin() && std::prev(place)->first == filePath_) {
        std::prev(place)->second += added;
    } else {
        files.insert(place, {filePath_, added});
    }
}

void SourceParser::KeepGlobalType(const SourceSymbol& type, bool withFileImports) {
    // A bound keeps a hostile input from growing the list without end.
    constexpr size_t kMaxGlobalTypes = 64 * 1024;
    const bool isEnum = type.kind == kNodeEnumeration;
    if ((!isEnum && type.kind != kNodeTypedef) || type.name.empty()) {
        return;
    }
    // Every file declaring the type gives its #include lines, whether its
    // declaration is kept or not, so that which file is read first changes
    // nothing.
    if (withFileImports) {
        KeepNamespaceImports(std::nullopt);
    }
    std::unique_ptr<SourceSymbol>& kept = cppGlobalTypes_[type.name];
    const bool unnamed = isEnum && type.name == " ";
    if (kept == nullptr) {
        if (cppGlobalTypes_.size() > kMaxGlobalTypes) {
            cppGlobalTypes_.erase(type.name);
            return;
        }
    } else if (!unnamed && !(isEnum && kept->kind == kNodeTypedef) &&
               !(isEnum && IsOpaqueEnumeration(*kept) && type.firstChild) &&
               !(!isEnum && kept->kind == kNodeTypedef && TakesRedeclaredAlias(*kept, type)) &&
               !(isEnum && RedefinesEnumeration(*kept, type, "::" + type.name))) {
        return;
    }
    if (kept == nullptr || !unnamed) {
        kept = std::make_unique<SourceSymbol>(type.name, std::nullopt);
        kept->kind = type.kind;
        kept->text1 = type.text1;
        kept->comment = type.comment;
    } else if (kept->text1 != type.text1) {
        // As for a namespace's: no one underlying type holds them all.
        kept->text1.reset();
    }
    // The unnamed enumerations are one type holding the constants of them
    // all, as a namespace's are.
    if (unnamed) {
        MergeUnnamedEnumeration(*kept, type, std::string());
        return;
    }
    for (const SourceSymbol* v = type.firstChild.get(); v != nullptr; v = v->next.get()) {
        kept->AddChild(language_, v->name, std::nullopt, v->kind, v->flags, v->text1, v->text2,
                       std::nullopt);
    }
    if (isEnum && type.firstChild) {
        cppEnumerationFiles_.insert_or_assign("::" + type.name, filePath_);
    }
}

bool SourceParser::RedefinesEnumeration(const SourceSymbol& kept, const SourceSymbol& type,
                                        const std::string& key) const {
    if (kept.kind != kNodeEnumeration || !kept.firstChild || !type.firstChild) {
        return false;
    }
    const auto file = cppEnumerationFiles_.find(key);
    return file != cppEnumerationFiles_.end() && filePath_ < file->second;
}

// typedef (struct | union | class) [Tag] [{ members }] declarators;
// At file or namespace level (cls none) the class is a class as if declared
// alone, with its members; in a class it is a nested class of that class, as
// it is without the typedef. An unnamed one takes the name of its first
// declarator ("typedef struct { ... } Point;" is the class Point), which is
// then the class's own name and no alias of it. The other declarators are
// type aliases of it, each with its own "*" or bounds, added to aliases.
void SourceParser::ParseCppTypedefClass(SourceSymbol* cls, int access, SourceSymbol& aliases,
                                        OwnedText comment) {
    const int word = token_;
    const std::string wordText = tokenText_;
    SymbolList none;
    TypeText head;
    std::string declarator;
    std::unique_ptr<SourceSymbol> anonymous;
    OwnedText typedefComment = comment;
    const int result =
        ParseCppClass(cls, access, std::move(comment), none, &head, &declarator, &anonymous);
    if (result == 2) {
        // No body: typedef struct Tag Name;   typedef struct Tag *Ref;
        if (!declarator.empty()) {
            head.AppendToken(kTokIdentifier, declarator);
        }
        ParseTypedef(&aliases, std::move(typedefComment), access, &head);
        return;
    }
    if (token_ == kTokSemicolon) {
        GetToken();
        return;
    }
    if (head.IsEmpty()) {
        head.AppendToken(word, wordText);
        if (anonymous != nullptr && token_ == kTokIdentifier) {
            const std::string name = tokenText_;
            bool named = false;
            if (cls == nullptr) {
                SourceSymbol* node = FindOrInsertDeclaration(name, CurrentNamespace());
                NoteDeclaredSpace(*node);
                named = node->kind == 0 || node->kind == kNodeTypedef || node->forwardOnly;
                if (named) {
                    node->TakeDeclarationOf(*anonymous);
                }
            } else if (cls->FindChild(language_, name) == nullptr) {
                anonymous->name = name;
                anonymous->qualifier = NestedQualifier(*cls, "::");
                anonymous->flags |= access;
                cls->AppendChild(std::move(anonymous));
                named = true;
            }
            // A class left unnamed (its name taken by another member) has
            // no name its aliases could be written with.
            if (named) {
                head.AppendToken(kTokIdentifier, name);
                GetToken();
            }
            if (!named || token_ != kTokComma) {
                SkipCppStatement();
                return;
            }
            GetToken();
        }
    }
    ParseTypedef(&aliases, std::move(typedefComment), access, &head);
}

// template <parameters> using Name = type;   An alias template is recorded
// as the type aliases of its scope are, with the template's parameters
// (their kinds and defaults) as the node's children, so that it can be
// written again as a template: one of a namespace as a node qualified by
// it, one of the file level as a type of the global namespace. Where a
// class or another declaration has the name, it records nothing.
void SourceParser::ParseCppAliasTemplate(OwnedText comment, SymbolList& params) {
    SourceSymbol holder{std::string(), std::nullopt};
    ParseCppUsing(&holder, std::move(comment), 0);
    const OwnedText space = CurrentNamespace();
    SourceSymbol* alias = holder.firstChild.get();
    if (alias == nullptr) {
        return;
    }
    if (!space || space->empty()) {
        for (std::unique_ptr<SourceSymbol>& param : params) {
            alias->AppendChild(std::move(param));
        }
        KeepGlobalType(*alias);
        return;
    }
    SourceSymbol* node = FindOrInsertDeclaration(alias->name, space);
    NoteDeclaredSpace(*node);
    KeepNamespaceImports(space);
    // Two files that each define the alias (a library's test helpers, never
    // included together): the first by path gives it, whatever the order.
    const std::string key = *space + "::" + alias->name;
    if (node->kind == kNodeTypedef && node->firstChild != nullptr) {
        const auto kept = cppAliasFiles_.find(key);
        if (kept == cppAliasFiles_.end() || filePath_ >= kept->second) {
            return;
        }
        while (node->firstChild != nullptr) {
            node->DeleteChildAfter(nullptr);
        }
    } else if (node->kind != 0 && !(node->kind == kNodeTypedef && node->firstChild == nullptr) &&
               !(node->kind == kNodeClass && node->IsBareBaseReference())) {
        return;
    }
    cppAliasFiles_.insert_or_assign(key, filePath_);
    node->kind = kNodeTypedef;
    node->baseOnly = false;
    node->text1 = alias->text1;
    node->comment = alias->comment;
    for (std::unique_ptr<SourceSymbol>& param : params) {
        node->AppendChild(std::move(param));
    }
}

// enum [class] Name [: base] { entries } at file or namespace level. A named
// enumeration of a namespace is recorded as a top-level node qualified by
// the namespace, as its type aliases are, unless the name is taken; any
// other records nothing.
void SourceParser::ParseCppNamespaceEnum(OwnedText comment) {
    SourceSymbol holder{std::string(), std::nullopt};
    TypeText elaborated;
    OwnedText kept = comment;
    if (ParseEnum(&holder, std::move(comment), 0, &elaborated, true) == 2) {
        // "enum E" is the type of what is declared here, a function or a
        // variable (enum E op(unsigned v);): the function is kept as any
        // other, at file level as a function of the global namespace.
        ParseCppNamespaceFunction(std::move(kept), nullptr, &elaborated);
        return;
    }
    const OwnedText space = CurrentNamespace();
    if (!space || space->empty()) {
        for (const SourceSymbol* e = holder.firstChild.get(); e != nullptr; e = e->next.get()) {
            KeepGlobalType(*e);
        }
        return;
    }
    for (const SourceSymbol* e = holder.firstChild.get(); e != nullptr; e = e->next.get()) {
        if (e->kind != kNodeEnumeration) {
            continue;
        }
        SourceSymbol* node = FindOrInsertDeclaration(e->name, space);
        NoteDeclaredSpace(*node);
        // Every file declaring the enumeration gives its #include lines,
        // whichever declaration is kept.
        KeepNamespaceImports(space);
        // The unnamed enumerations of a namespace are one type holding the
        // constants of them all.
        const bool unnamed = e->name == " " && node->kind == kNodeEnumeration;
        // An enumeration declared opaque takes its entries where it is
        // defined.
        const bool opaque = IsOpaqueEnumeration(*node) && e->firstChild;
        const std::string key = *space + "::" + e->name;
        const bool redefined = !unnamed && RedefinesEnumeration(*node, *e, key);
        if (node->kind != 0 && !unnamed && !opaque && !redefined) {
            continue;
        }
        while (redefined && node->firstChild != nullptr) {
            node->DeleteChildAfter(nullptr);
        }
        node->kind = kNodeEnumeration;
        if (!unnamed) {
            node->comment = e->comment;
            node->text1 = e->text1;
        } else if (node->text1 != e->text1) {
            // Constants of different underlying types (enum : uint8_t {...};
            // enum : int32_t {...};) fit together in none of them.
            node->text1.reset();
        }
        if (e->name == " ") {
            MergeUnnamedEnumeration(*node, *e, *space);
            continue;
        }
        for (const SourceSymbol* v = e->firstChild.get(); v != nullptr; v = v->next.get()) {
            node->AddChild(language_, v->name, std::nullopt, v->kind, v->flags, v->text1, v->text2,
                           std::nullopt);
        }
        if (e->firstChild) {
            cppEnumerationFiles_.insert_or_assign(key, filePath_);
        }
    }
}

// namespace [name [:: [inline] name ...]] [attributes] { declarations }
// namespace name = other;
// A named namespace adds its name to the qualifier of the one around it and
// gives it back at its end; an anonymous one adds nothing. An inline one
// adds nothing to the qualifier names are looked up by, since its names are
// found from the namespace around it as well, but it is a namespace of its
// own all the same: what it declares is placed in it once the whole run is
// read (PlaceInlineDeclarations), and its package is marked inline.
void SourceParser::ParseCppNamespace(bool inlineNamespace) {
    GetToken();
    std::string name;
    std::string separator;
    // Each part of the name and whether it was written inline
    // (namespace a::inline b).
    std::vector<std::pair<std::string, bool>> parts;
    bool inlinePart = inlineNamespace;
    while (token_ == kTokIdentifier || token_ == kTokInline) {
        if (token_ == kTokIdentifier) {
            name += name.empty() ? tokenText_ : separator + tokenText_;
            parts.emplace_back(tokenText_, inlinePart);
            inlinePart = false;
        } else {
            inlinePart = true;
        }
        GetToken();
        if (token_ != kTokScope && token_ != kTokDot) {
            break;
        }
        separator = token_ == kTokScope ? "::" : ".";
        GetToken();
    }
    if (separator.empty()) {
        separator = "::";
    }
    SkipCppAttributes();
    if (token_ == kTokAssign) {
        ParseCppNamespaceAliasOf(name);
        return;
    }
    if (token_ != kTokLBrace) {
        ReportParseError(nullptr, "{ expected for namespace");
        return;
    }
    if (!EnterNestedBody(nullptr)) {
        SkipBody(nullptr, false);
        return;
    }
    GetToken();
    OwnedText outer = CurrentNamespace();
    OwnedText outerDeclared = declaredNamespace_;
    // A namespace declared inline once is inline where it is opened again
    // without the word: the files gathered name it with the namespaces
    // around it, or, opened by a macro, by its name alone (not by what
    // this run read so far, which would make the answer depend on the
    // order of the files).
    OwnedText looked = outer;
    OwnedText declared = outerDeclared ? outerDeclared : outer;
    bool anyInline = outerDeclared.has_value();
    for (const auto& [part, written] : parts) {
        const std::string qualified = looked ? *looked + separator + part : part;
        std::string real = declared ? *declared + separator + part : part;
        const bool isInline = written || cppInlineNamespaces_.contains("::" + qualified) ||
                              cppInlineNamespaces_.contains(part);
        if (isInline) {
            anyInline = true;
            if (cppInlineSpacesRead_.size() < kMaxInlineSpaces) {
                cppInlineSpacesRead_.insert(real);
            }
        } else {
            looked = qualified;
        }
        declared = std::move(real);
    }
    if (!parts.empty()) {
        SetCurrentNamespace(std::move(looked));
        declaredNamespace_ = anyInline ? std::move(declared) : OwnedText();
    }
    ParseCppScope(true);
    LeaveNestedBody();
    if (token_ == kTokRBrace) {
        GetToken();
    } else {
        ReportParseError(nullptr, "} expected for namespace");
    }
    SetCurrentNamespace(std::move(outer));
    declaredNamespace_ = std::move(outerDeclared);
}

// namespace name = [::] other [:: other ...];   Kept as a type of the
// namespace around it whose definition is "namespace other", so that the
// names written through the alias ("lib::Text" for lib_2::Text) are found
// and written back with it. Any other form records nothing.
void SourceParser::ParseCppNamespaceAliasOf(const std::string& name) {
    GetToken();
    std::string target;
    if (token_ == kTokScope) {
        target = "::";
        GetToken();
    }
    bool named = false;
    while (token_ == kTokIdentifier) {
        target += tokenText_;
        named = true;
        GetToken();
        if (token_ != kTokScope) {
            break;
        }
        target += "::";
        named = false;
        GetToken();
    }
    if (token_ != kTokSemicolon || !named || name.empty() ||
        name.find_first_of(":.") != std::string::npos) {
        SkipCppStatement();
        return;
    }
    GetToken();
    SourceSymbol alias{name, std::nullopt};
    alias.kind = kNodeTypedef;
    alias.text1 = "namespace " + target;
    alias.comment = TakeComment();
    const OwnedText space = CurrentNamespace();
    if (!space || space->empty()) {
        KeepGlobalType(alias);
        return;
    }
    SourceSymbol* node = FindOrInsertDeclaration(alias.name, space);
    NoteDeclaredSpace(*node);
    KeepNamespaceImports(space);
    if (node->kind == 0) {
        node->kind = kNodeTypedef;
        node->text1 = alias.text1;
        node->comment = alias.comment;
    }
}

// [template <...>] (class | struct) ... (; | body)
// [template <...>] exception name (; | body)
// [template <...>] function declaration or definition, in a namespace
// At file level anything else is one token passed over; an enumeration is
// passed over whole, so that "enum class" is never read as a class.
int SourceParser::ParseCppDeclaration(SourceSymbol* enclosing, int access) {
    OwnedText comment = TakeComment();
    SymbolList params;
    bool isTemplate = false;
    // An explicit instantiation or specialisation ("template void f<int>();",
    // "template <> void f<int>()") declares no function of its own.
    bool explicitTemplate = false;
    SkipCppAttributes();
    if (token_ == kTokTemplate) {
        GetToken();
        isTemplate = true;
        explicitTemplate = token_ != kTokLess && token_ != kTokLParen;
        if (explicitTemplate) {
            // An explicit instantiation ("[extern] template class R<int>;")
            // declares nothing of its own.
            SkipCppStatement();
            return 1;
        }
        // Unnamed parameters are kept: a function template's carry the
        // defaults that choose an overload, and a class template declared
        // "template <typename> struct X" is a template all the same.
        if (ParseCppTemplateParams(params, true) == 0) {
            return 0;
        }
        explicitTemplate = explicitTemplate || params.empty();
        SkipCppRequires();
        SkipCppAttributes();
    }
    const ListCutBack values{cppValueParams_, EnterCppValueParams(params)};
    if (token_ == kTokIdentifier && tokenText_ == "exception" && IdlExceptionFollows(LineAhead())) {
        GetToken();
        return ParseCppException(enclosing, std::move(comment));
    }
    if (token_ == kTokEnum && enclosing == nullptr) {
        ParseCppNamespaceEnum(std::move(comment));
        return 1;
    }
    if (token_ == kTokUsing && enclosing == nullptr && !params.empty()) {
        ParseCppAliasTemplate(std::move(comment), params);
        return 1;
    }
    // inline constexpr struct Tag {} tag{};   The class is declared with
    // its variable, whose specifiers say nothing of it (nor of a function).
    // A variable declared constexpr without a class is a constant: the word
    // read here goes on with the declaration.
    bool constexprRead = false;
    while (enclosing == nullptr &&
           (token_ == kTokInline || (token_ == kTokIdentifier && tokenText_ == "constexpr"))) {
        constexprRead = constexprRead || token_ == kTokIdentifier;
        GetToken();
    }
    if (token_ == kTokClass || token_ == kTokStruct ||
        (token_ == kTokUnion && enclosing == nullptr)) {
        if (enclosing != nullptr || isTemplate) {
            return ParseCppClass(enclosing, access, std::move(comment), params);
        }
        // "struct tm" is the type of what is declared here, a function or
        // a variable (struct tm ToTM(Time t); struct tm* now();): the
        // declaration goes on as one whose type begins with it.
        TypeText elaborated;
        std::string declarator;
        OwnedText kept = comment;
        const int result = ParseCppClass(nullptr, access, std::move(comment), params, &elaborated,
                                         &declarator, nullptr, nullptr, constexprRead);
        if (result != 2) {
            return result;
        }
        ParseCppNamespaceFunction(std::move(kept), nullptr, &elaborated, constexprRead,
                                  std::move(declarator));
        return 1;
    }
    // In a class body the closing brace belongs to the class; at file level
    // a brace opens a block that the scope passes over.
    if (token_ == kTokRBrace || token_ == kTokEnd || token_ == kTokLBrace) {
        return 1;
    }
    // A function's declaration begins with a type, a specifier or a
    // template head; anything else is one token passed over, such as the
    // continued line of a directive the reader took for code.
    // "auto" begins a function whose return type trails its parameters
    // (auto f(int) -> T&;), an operator's among them.
    if (enclosing == nullptr &&
        (isTemplate || StartsCppType(token_) || IsSpecifierWord(token_, tokenText_) ||
         token_ == kTokStatic || token_ == kTokVirtual || token_ == kTokAuto)) {
        if (explicitTemplate) {
            SkipCppStatement();
        } else {
            ParseCppNamespaceFunction(std::move(comment), isTemplate ? &params : nullptr, nullptr,
                                      constexprRead);
        }
        return 1;
    }
    GetToken();
    return 1;
}

bool SourceParser::OperatorDeclaratorFollows() const {
    size_t k = linePos_ > 0 ? linePos_ - 1 : 0;
    while (k < lineLen_ && (line_[k] == ' ' || line_[k] == '\t')) {
        ++k;
    }
    constexpr std::string_view kWord = "operator";
    return lineLen_ - k > kWord.size() &&
           std::memcmp(line_.data() + k, kWord.data(), kWord.size()) == 0 &&
           std::isalnum(line_[k + kWord.size()]) == 0 && line_[k + kWord.size()] != '_';
}

std::string SourceParser::LineAhead() const {
    std::string rest;
    if (c_ >= 0 && c_ != '\n') {
        rest.push_back(static_cast<char>(c_));
    }
    for (size_t k = linePos_; k < lineLen_ && line_[k] != '\n'; ++k) {
        rest.push_back(static_cast<char>(line_[k]));
    }
    return rest;
}

bool SourceParser::MacroNamedFunctionFollows(std::string& word) const {
    // The current character and the rest of the line after it: "name)(".
    const std::string rest = LineAhead();
    LineScan scan{rest};
    scan.Blanks();
    const std::string_view name = scan.Name();
    if (name.empty()) {
        return false;
    }
    word = name;
    scan.Blanks();
    if (name == "operator") {
        // An operator named so: FUN(operator())(Rng&& rng)(const),
        // FUN(operator==)(A a, B b).
        const size_t start = scan.i;
        if (scan.At('(') || scan.At('[')) {
            const char close = scan.At('(') ? ')' : ']';
            ++scan.i;
            scan.Blanks();
            if (!scan.At(close)) {
                return false;
            }
            ++scan.i;
        } else {
            constexpr std::string_view kSigns = "+-*/%^&|~!=<>,";
            while (scan.i < scan.rest.size() && kSigns.find(scan.rest[scan.i]) != kSigns.npos) {
                ++scan.i;
            }
        }
        if (scan.i == start) {
            return false;
        }
        for (size_t at = start; at < scan.i; ++at) {
            if (rest[at] != ' ' && rest[at] != '\t') {
                word += rest[at];
            }
        }
        scan.Blanks();
    }
    if (!scan.At(')')) {
        return false;
    }
    ++scan.i;
    scan.Blanks();
    return scan.At('(');
}

bool SourceParser::IsFunctionMacro(const std::string& word) const {
    const auto found = cppMacros_.find(word);
    if (found != cppMacros_.end()) {
        return found->second.functionLike;
    }
    // One the run does not define is written as a library's macros are: a
    // capital and an underscore in it (CPP_fun, LIB_FUN).
    return word.find('_') != std::string::npos &&
           std::ranges::any_of(word, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool SourceParser::NamedDeclaratorFollows() const {
    const std::string rest = LineAhead();
    LineScan scan{rest};
    scan.Blanks();
    // A number in parentheses is no name: args_type (3)().
    if (scan.Name().empty()) {
        return false;
    }
    for (;;) {
        scan.Blanks();
        if (rest.compare(scan.i, 2, "::") != 0) {
            break;
        }
        scan.i += 2;
        scan.Blanks();
        if (scan.Name().empty()) {
            return false;
        }
    }
    if (!scan.At(')')) {
        return false;
    }
    ++scan.i;
    scan.Blanks();
    return scan.At('(');
}

// Adds the names of the parameters that are values; returns the count
// before them, to which the caller cuts the list back at the template's end.
size_t SourceParser::EnterCppValueParams(const SymbolList& params) {
    const size_t outer = cppValueParams_.size();
    for (const std::unique_ptr<SourceSymbol>& param : params) {
        const bool value = param->text1 && !param->text1->empty() &&
                           !param->text1->starts_with("template <") &&
                           *param->text1 != "typename...";
        if (value && !param->name.empty()) {
            cppValueParams_.push_back(param->name);
        }
    }
    return outer;
}

bool SourceParser::IsCppValueParam(std::string_view name) const {
    return std::find(cppValueParams_.begin(), cppValueParams_.end(), name) != cppValueParams_.end();
}

// exception Name (; | { members } ;), the token at the name: an exception
// node at the top level under the namespace, or a child of the enclosing
// class.
int SourceParser::ParseCppException(SourceSymbol* enclosing, OwnedText comment) {
    SourceSymbol* node = nullptr;
    if (enclosing != nullptr) {
        node = enclosing->AddChild(language_, tokenText_, std::nullopt, kNodeException, 0,
                                   std::nullopt, std::nullopt, std::move(comment));
    } else {
        node = FindOrInsertDeclaration(tokenText_, CurrentNamespace());
        NoteDeclaredSpace(*node);
        node->kind = kNodeException;
        if (comment) {
            node->comment = std::move(comment);
        }
    }
    GetToken();
    if (token_ == kTokSemicolon) {
        GetToken();
        return 1;
    }
    return ParseIdlExceptionBody(node);
}

static bool KeepSmallerParameterList(SourceSymbol* node,
                                     std::vector<std::unique_ptr<SourceSymbol>>& params);

// (class | struct) [attributes] [macro] [Scope::]Name [<arguments>] [final]
//     (; | [: bases] { members } ;)
// The class node is found or made at the top level (under the namespace, or
// under the scope written before the name), or as a child of the enclosing
// class with that class as its qualifier. A declaration without a body only
// names the class: a class known from nothing else makes no master.
int SourceParser::ParseCppClass(SourceSymbol* enclosing, int access, OwnedText comment,
                                SymbolList& params, TypeText* elaborated, std::string* declarator,
                                std::unique_ptr<SourceSymbol>* anonymous, bool* declarators,
                                bool variable) {
    const bool isStruct = token_ == kTokStruct;
    const bool isUnion = token_ == kTokUnion;
    const int defaultAccess = static_cast<int>(isStruct || isUnion ? kModPublic : kModPrivate);
    GetToken();
    std::string macroWord;
    // The macro-shaped word before the last: two of them and nothing else
    // are a tag and a declarator both shaped like macros, as a C typedef
    // writes them (typedef struct _SSL SSL;).
    std::string macroBefore;
    for (;;) {
        if (token_ == kTokLBracket || (token_ == kTokIdentifier && IsAttributeWord(tokenText_))) {
            cppMacroWord_.clear();
            SkipCppAttributes();
            if (!cppMacroWord_.empty()) {
                // A word shaped like a macro after the attributes
                // (class __attribute__((...)) AES_128 final): it may be the
                // class's name, as one before them is.
                macroBefore = std::move(macroWord);
                macroWord = std::exchange(cppMacroWord_, std::string());
            }
        } else if (token_ == kTokIdentifier && IsCppMacroWord(tokenText_)) {
            macroBefore = std::move(macroWord);
            macroWord = tokenText_;
            GetToken();
            if (token_ == kTokLParen) {
                TypeText discarded;
                SkipBalanced(discarded, true, false);
                macroWord.clear();
                macroBefore.clear();
            }
        } else {
            break;
        }
    }
    // A run of names: the last is the class's, so that a macro word of any
    // shape before it is passed over.
    std::string name;
    std::string scope;
    std::vector<std::string> scopeArguments; // of each name of the scope
    std::string arguments;
    std::string previous; // the name before the last, whole
    bool isFinal = false;
    // The run's plain words after the last that is not shaped like a macro
    // (a macro the run could not expand, written after the class's name:
    // "class EXPORT Name FINAL_MACRO : Base").
    std::string lastPlain;
    size_t macrosAfterPlain = 0;
    while (IsNameToken(token_) || token_ == kTokScope) {
        // "final" after a class named like a macro (class EXPORT(2,0)
        // AES_128 final : Base) follows the name read as a macro word.
        if (token_ == kTokIdentifier && tokenText_ == "final" && name.empty() &&
            !macroWord.empty()) {
            name = std::exchange(macroWord, std::string());
            macroWord = std::exchange(macroBefore, std::string());
            isFinal = true;
            GetToken();
            break;
        }
        if (token_ == kTokIdentifier && tokenText_ == "final" && !name.empty()) {
            isFinal = true;
            GetToken();
            break;
        }
        std::string nextScope;
        std::string nextArguments;
        std::vector<std::string> nextScopeArguments;
        std::string next = ParseCppScopedName(nextScope, &nextArguments, &nextScopeArguments);
        if (next.empty()) {
            break;
        }
        if (!name.empty()) {
            previous = (scope.empty() ? std::string() : scope + "::") + name + arguments;
        }
        if (nextScope.empty() && nextArguments.empty() && IsMacroWord(next) && !lastPlain.empty()) {
            ++macrosAfterPlain;
        } else {
            lastPlain = nextScope.empty() && nextArguments.empty() && !IsMacroWord(next)
                            ? next
                            : std::string();
            macrosAfterPlain = 0;
        }
        name = std::move(next);
        scope = std::move(nextScope);
        scopeArguments = std::move(nextScopeArguments);
        arguments = std::move(nextArguments);
    }
    if (macrosAfterPlain > 0 && (isFinal || token_ == kTokColon || token_ == kTokLBrace)) {
        // Words between the class's name and its bases or body are no name.
        name = lastPlain;
        scope.clear();
        scopeArguments.clear();
        arguments.clear();
    }
    if (name.empty()) {
        if (anonymous != nullptr && macroWord.empty() && token_ == kTokLBrace) {
            auto node = std::make_unique<SourceSymbol>(std::string(), CurrentNamespace());
            node->kind = kNodeClass;
            node->flags = isStruct ? static_cast<int>(kModStruct) : 0;
            node->cppUnion = isUnion;
            node->comment = std::move(comment);
            bool opened = false;
            const int result = ParseCppClassBody(node.get(), defaultAccess, nullptr, opened);
            *anonymous = std::move(node);
            return result;
        }
        if (macroWord.empty()) {
            return 0;
        }
        name = macroWord; // a class named like a macro
        previous = macroBefore;
        if (token_ == kTokLess) {
            // ... and specialised: template <> struct STATIC_CHECK<true> { };
            TypeText list;
            if (SkipGenericArguments(list, true) == 0) {
                return 0;
            }
            arguments = list.Text();
        }
    }
    // A lone "[" after the names opens a member's array bound (struct mask
    // masks[3];), no attribute: "[[" opens those.
    if (token_ != kTokLBracket || c_ == '[') {
        SkipCppAttributes();
    }
    if (elaborated != nullptr && !isFinal) {
        // A member typed with a class (struct node *next; struct node n;),
        // or a method returning one: the class is declared elsewhere, or is
        // the one being read; it is no nested class of this one. After two
        // names, the second is the member's.
        // A word shaped like a macro before the last name is that name's
        // tag when a declarator follows, not where bases do (struct EXPORT
        // Inner : Base). A typedef names a declarator (typedef struct _SSL
        // SSL;), and so does a ",", "=", "[" or "(" after the name; a ";"
        // alone ends a member where the word is a C tag's (struct _SSL
        // ssl;), but a nested class's declaration where it is an export
        // or attribute macro the run does not define (class EXPORT Inner;),
        // which a tag is not shaped like.
        const bool inTypedef = declarators == nullptr;
        if (previous.empty() && !macroWord.empty() && name != macroWord && token_ != kTokColon &&
            (inTypedef || token_ != kTokSemicolon || macroWord.front() == '_')) {
            previous = macroWord;
        }
        // A ":" after the names is a bit field's in a class, and a base
        // list's at namespace level, where no bit field is.
        const bool named =
            !previous.empty() &&
            (token_ == kTokSemicolon || token_ == kTokComma || token_ == kTokAssign ||
             token_ == kTokLBracket || token_ == kTokLParen || (token_ == kTokLBrace && variable) ||
             (token_ == kTokColon && enclosing != nullptr));
        if (named || (token_ != kTokColon && token_ != kTokLBrace && token_ != kTokSemicolon)) {
            AppendClassKey(*elaborated, isStruct, isUnion);
            if (named) {
                elaborated->AppendToken(kTokIdentifier, previous);
                *declarator = name;
            } else {
                elaborated->AppendToken(kTokIdentifier,
                                        (scope.empty() ? std::string() : scope + "::") + name +
                                            arguments);
            }
            return 2;
        }
    }
    // A scope naming a specialisation (template <class A> class
    // S<Block<A>, Sparse>::Iterator) is that specialisation, a class of its
    // own, not the primary template: each specialisation's nested class
    // is its own.
    if (!scope.empty()) {
        scope = SpecialisedScope(scope, scopeArguments, params);
    }
    // An explicit or partial specialisation is a class of its own.
    const std::string primaryName = name;
    name += arguments;
    const int flags = isStruct ? static_cast<int>(kModStruct) : 0;
    // The definition of a nested class outside its class (class Outer::Inner
    // { ... }) is that nested class, not a class of a namespace "Outer"; it
    // keeps the access it was declared with. Which class the scope names is
    // decided once the whole run is read (ResolveOutOfClassDefinitions): a
    // class read so far may yet be replaced whole by another file's
    // definition of it, which would drop a nested class put into it now.
    // Past the bound on definitions kept for then, the class read so far
    // takes it.
    if (!scope.empty() && enclosing == nullptr &&
        cppOutOfClassDefinitions_.size() >= kMaxOutOfClassDefinitions) {
        if (SourceSymbol* owner = FindCppClassOfScope(scope)) {
            enclosing = owner;
            scope.clear();
            const SourceSymbol* declared = owner->FindChild(language_, name);
            access = declared != nullptr && declared->kind == kNodeClass
                         ? declared->flags & (kModPublic | kModProtected | kModPrivate)
                         : 0;
        }
    }
    SourceSymbol* node = nullptr;
    bool known = false;
    // The comment a class had before this declaration: a forward
    // declaration read after the definition does not take the definition's
    // comment away, whichever file comes first.
    OwnedText earlierComment;
    if (!scope.empty() || enclosing == nullptr) {
        std::string qualifier = scope;
        if (enclosing != nullptr) {
            qualifier = NestedQualifier(*enclosing, "::") + "::" + scope;
        } else if (CurrentNamespace() && !CurrentNamespace()->empty()) {
            qualifier = scope.empty() ? *CurrentNamespace() : *CurrentNamespace() + "::" + scope;
        }
        if (!scope.empty() && enclosing == nullptr &&
            cppOutOfClassDefinitions_.size() < kMaxOutOfClassDefinitions) {
            // The class the scope names, of this file or of one read
            // later, is decided once all are read.
            cppOutOfClassDefinitions_.push_back({name, qualifier, scope, CurrentNamespace()});
        }
        node = FindOrInsertDeclaration(name, qualifier.empty() ? OwnedText()
                                                               : OwnedText(std::move(qualifier)));
        if (scope.empty()) {
            NoteDeclaredSpace(*node);
        }
        // A namespace's type alias of that name gives way to the class.
        if (node->kind == kNodeTypedef) {
            node->kind = 0;
            node->text1.reset();
            while (node->firstChild != nullptr) {
                node->RemoveChildByName(language_, node->firstChild->name);
            }
        }
        known = node->kind != 0 && !node->forwardOnly;
        node->kind = kNodeClass;
        node->flags |= flags;
        if (comment) {
            earlierComment = std::exchange(node->comment, std::move(comment));
        }
    } else {
        const SourceSymbol* existing = enclosing->FindChild(language_, name);
        known = existing != nullptr && existing->kind == kNodeClass && !existing->forwardOnly;
        node = enclosing->AddChild(language_, name, NestedQualifier(*enclosing, "::"), kNodeClass,
                                   flags | access, std::nullopt, std::nullopt, std::move(comment));
    }
    const std::string primaryKey = node->qualifier.value_or(std::string()) + '\0' + primaryName;
    if (token_ != kTokColon && token_ != kTokLBrace) {
        // A forward declaration, or a class named in another declaration
        // (friend class X; class X* p;).
        if (earlierComment) {
            node->comment = std::move(earlierComment);
        }
        // The primary of a template whose specialisation was read before:
        // the specialisation made it known, as it does a primary declared
        // first (whatever named it as a base in between).
        const bool specialisedBefore = arguments.empty() && !params.empty() &&
                                       enclosing == nullptr &&
                                       cppSpecialisedPrimaries_.contains(primaryKey);
        if (!known) {
            node->forwardOnly = !specialisedBefore;
        }
        node->forwardDeclared = true;
        // A class template only declared is declared again by its namespace
        // (the global one at file level), whose header then needs what its
        // defaults name: every file declaring it gives its #include lines,
        // whether read before its definition or after.
        if (enclosing == nullptr && !params.empty()) {
            KeepNamespaceImports(node->qualifier);
        }
        // The parameters of a class template declared only, should a
        // specialisation make it the primary of a master.
        if ((!known || node->baseOnly) && !node->HasGenericParameters()) {
            for (std::unique_ptr<SourceSymbol>& param : params) {
                node->AppendChild(std::move(param));
            }
        } else {
            if (node->text2 || !KeepSmallerParameterList(node, params)) {
                AddCppClassDefaults(node, params);
            }
        }
        if (specialisedBefore) {
            node->forwardOnly = false;
            node->baseOnly = false;
        }
        if (token_ == kTokSemicolon) {
            GetToken();
            return 1;
        }
        return 0;
    }
    node->forwardOnly = false;
    node->baseOnly = false;
    if (!arguments.empty() && enclosing == nullptr) {
        MakeCppPrimaryKnown(primaryName, node->qualifier);
        cppSpecialisedPrimaries_.insert(primaryKey);
    } else if (!arguments.empty()) {
        // A member class template declared in its class and specialised there.
        SourceSymbol* primary = enclosing->FindChild(language_, primaryName);
        if (primary != nullptr && primary->kind == kNodeClass && primary->HasGenericParameters()) {
            primary->forwardOnly = false;
        }
    }
    if (isFinal) {
        node->flags |= kModFinal;
    }
    node->cppUnion = isUnion;
    // The class's template parameters name no class while its bases and
    // members are read.
    const size_t outerParams = cppClassParams_.size();
    for (const std::unique_ptr<SourceSymbol>& param : params) {
        if (!param->name.empty()) {
            cppClassParams_.push_back(param->name);
        }
    }
    const ListCutBack values{cppValueParams_, EnterCppValueParams(params)};
    bool opened = false;
    // A class another file of the run defined too (two headers of a library
    // that each define it, and that no file includes together): the
    // definition of the file first by path is kept whole, so that the class
    // is the same whichever order the files come in, and is not a mix of
    // the two.
    std::unique_ptr<SourceSymbol> again;
    if (node->text2 && *node->text2 != filePath_) {
        again = std::make_unique<SourceSymbol>(node->name, node->qualifier);
        std::tie(again->kind, again->flags, again->cppUnion, again->text1, again->comment) =
            std::tie(node->kind, node->flags, node->cppUnion, node->text1, node->comment);
    }
    int result = ParseCppClassBody(again ? again.get() : node, defaultAccess, enclosing, opened,
                                   declarators);
    // The template parameters' names are the kept definition's too.
    const bool kept = !again || (opened && filePath_ < *node->text2);
    if (again && kept) {
        node->TakeDeclarationOf(*again);
    }
    cppClassParams_.resize(outerParams);
    if (elaborated != nullptr) {
        // What a typedef of the class is an alias of.
        AppendClassKey(*elaborated, isStruct, isUnion);
        elaborated->AppendToken(kTokIdentifier, name);
    }
    if (opened && kept) {
        AddCppClassParameters(node, params);
    }
    return result;
}

// After the members. Parameters met before (a declaration, or the class
// read twice) are as many as the definition's: they take the definition's
// names, which its members use, and keep what only they give;
// otherwise the class keeps one parameter of a name.
static std::vector<SourceSymbol*> TemplateParametersOf(const SourceSymbol& node) {
    std::vector<SourceSymbol*> list;
    for (SourceSymbol* c = node.firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeParameter) {
            list.push_back(c);
        }
    }
    return list;
}

// Drops the template parameters a class has, for another list to take
// their place.
static void RemoveTemplateParameters(SourceSymbol* node) {
    SourceSymbol* previous = nullptr;
    for (SourceSymbol* c = node->firstChild.get(); c != nullptr;) {
        if (c->kind == kNodeParameter) {
            c = node->DeleteChildAfter(previous);
        } else {
            previous = c;
            c = c->next.get();
        }
    }
}

void SourceParser::AddCppClassParameters(SourceSymbol* node, SymbolList& params) {
    const std::vector<SourceSymbol*> existing = TemplateParametersOf(*node);
    if (!existing.empty() && existing.size() == params.size()) {
        for (size_t i = 0; i < params.size(); ++i) {
            SourceSymbol& old = *existing[i];
            if (!params[i]->name.empty()) {
                node->RenameChild(old, params[i]->name);
            }
            old.text1 = params[i]->text1 ? params[i]->text1 : old.text1;
            old.text2 = params[i]->text2 ? params[i]->text2 : old.text2;
        }
        return;
    }
    // A list of another length met before is a declaration's for another
    // language level (template <class A0 = void, class A1 = void> struct
    // tuple; beside template <class... Args> struct tuple { ... }), which
    // no file includes together with this one: the definition's list
    // holds, whichever file was read first.
    if (!existing.empty() && !params.empty()) {
        RemoveTemplateParameters(node);
    }
    for (std::unique_ptr<SourceSymbol>& param : params) {
        SourceSymbol* same =
            param->name.empty() ? nullptr : node->FindChild(language_, param->name);
        if (same == nullptr || same->kind != kNodeParameter) {
            node->AppendChild(std::move(param));
        }
    }
}

// A class template declared only, in two headers that write its parameters
// differently (template <class... Ts> class variant; and template <class...
// Types> class variant;, or lists of other lengths for other language
// levels): the shorter list is kept, of two as long the one first by its
// kinds and names, so that the class is the same whichever header comes
// first. Lists as long keep each other's defaults (AddCppClassDefaults).
// True when the list read took the place of the class's: its parameters
// are the class's now.
static bool KeepSmallerParameterList(SourceSymbol* node,
                                     std::vector<std::unique_ptr<SourceSymbol>>& params) {
    const std::vector<SourceSymbol*> existing = TemplateParametersOf(*node);
    if (existing.empty() || params.empty()) {
        return false;
    }
    std::string oldKey;
    std::string newKey;
    for (const SourceSymbol* p : existing) {
        oldKey += p->text1.value_or(std::string()) + '\1' + p->name + '\0';
    }
    for (const std::unique_ptr<SourceSymbol>& p : params) {
        newKey += p->text1.value_or(std::string()) + '\1' + p->name + '\0';
    }
    if (std::pair(params.size(), newKey) >= std::pair(existing.size(), oldKey)) {
        return false;
    }
    if (existing.size() != params.size()) {
        RemoveTemplateParameters(node);
        for (std::unique_ptr<SourceSymbol>& param : params) {
            node->AppendChild(std::move(param));
        }
        return true;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        node->RenameChild(*existing[i], params[i]->name);
        existing[i]->text1 = params[i]->text1;
    }
    return false;
}

// A declaration read after the class's definition may give defaults the
// definition leaves out (a library's forward-declaring header gives them
// all): each parameter of the class takes the default of the parameter in
// its place, when the two lists are as long.
void SourceParser::AddCppClassDefaults(SourceSymbol* node, const SymbolList& params) {
    const std::vector<SourceSymbol*> existing = TemplateParametersOf(*node);
    if (existing.size() != params.size()) {
        return;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i]->text2 && !existing[i]->text2) {
            existing[i]->text2 = params[i]->text2;
        }
    }
}

// Where the next "::" of a scope stands outside angle brackets and
// parentheses (a specialisation's arguments hold their own: S<a::B>::C);
// npos when none does.
static size_t NextScopeSeparator(const std::string& scope, size_t from) {
    int depth = 0;
    for (size_t at = from; at + 1 < scope.size(); ++at) {
        const char c = scope[at];
        if (c == '<' || c == '(') {
            ++depth;
        } else if ((c == '>' || c == ')') && depth > 0) {
            --depth;
        } else if (depth == 0 && c == ':' && scope[at + 1] == ':') {
            return at;
        }
    }
    return std::string::npos;
}

// The class a scope written before a class name denotes ("Outer" or
// "Outer::Middle"): a class of the current namespace (or of none), then its
// nested classes; null when a part is not a class read so far.
SourceSymbol* SourceParser::FindCppClassOfScope(const std::string& scope) const {
    return FindCppClassOfScope(scope, CurrentNamespace());
}

SourceSymbol* SourceParser::FindCppClassOfScope(const std::string& scope, OwnedText space) const {
    if (space && space->empty()) {
        space.reset();
    }
    SourceSymbol* found = nullptr;
    size_t at = 0;
    while (at <= scope.size()) {
        const size_t end = std::min(NextScopeSeparator(scope, at), scope.size());
        const std::string part = scope.substr(at, end - at);
        if (found != nullptr) {
            found = found->FindChild(language_, part);
        } else if (space) {
            found = Find(language_, part, space);
        } else {
            // Find without a qualifier answers the first of any; a class of no
            // namespace is wanted.
            for (found = Find(language_, part, std::nullopt);
                 found != nullptr && found->qualifier && !found->qualifier->empty();
                 found = found->sameName.get()) {
            }
        }
        if (found == nullptr || found->kind != kNodeClass) {
            return nullptr;
        }
        at = end + 2;
    }
    return found;
}

// The definitions of nested classes outside their class (struct S::T {
// ... }) whose class was not read when they were: each whose scope names a
// class now is that class's nested class, as it is when the class comes
// first; its top-level entry is left declaring nothing.
void SourceParser::ResolveOutOfClassDefinitions() {
    for (const OutOfClassDefinition& d : cppOutOfClassDefinitions_) {
        SourceSymbol* node =
            Find(language_, d.name, d.qualifier.empty() ? OwnedText() : OwnedText(d.qualifier));
        if (node == nullptr || node->kind != kNodeClass) {
            continue;
        }
        SourceSymbol* owner = FindCppClassOfScope(d.scope, d.space);
        if (owner == nullptr || owner == node) {
            continue;
        }
        SourceSymbol* child = owner->FindChild(language_, d.name);
        if (child != nullptr && child->kind != kNodeClass) {
            continue;
        }
        const int access =
            child != nullptr ? child->flags & (kModPublic | kModProtected | kModPrivate) : 0;
        if (child == nullptr) {
            child = owner->AddChild(language_, d.name, NestedQualifier(*owner, "::"), kNodeClass, 0,
                                    std::nullopt, std::nullopt, std::nullopt);
        } else if (!node->forwardOnly && !child->forwardOnly && child->firstChild != nullptr) {
            continue; // defined twice: the class's own definition holds
        }
        // A specialisation of a member class template (template <class T>
        // struct Outer::Inner<T, true> { ... }) makes the primary declared in
        // the class known, as one specialised inside the class does.
        if (const size_t open = d.name.find('<'); open != std::string::npos) {
            SourceSymbol* primary =
                owner->FindChild(language_, std::string_view(d.name).substr(0, open));
            if (primary != nullptr && primary->kind == kNodeClass &&
                primary->HasGenericParameters()) {
                primary->forwardOnly = false;
            }
        }
        OwnedText comment = child->comment;
        child->TakeDeclarationOf(*node);
        // A nested class has no imports of its own: its class's file has
        // them, as when the class is read first.
        child->ClearImports();
        child->flags |= access;
        if (!child->comment) {
            child->comment = std::move(comment);
        }
        node->kind = 0;
        node->flags = 0;
        node->forwardOnly = false;
        node->forwardDeclared = false;
        node->baseOnly = false;
    }
    cppOutOfClassDefinitions_.clear();
}

// The scope written before a class's name with the argument list of each
// of its names that names a specialisation ("S<Block<A>,Sparse>"); a list
// that only repeats the template's own parameters in order (template
// <class T> class S<T>::Inner) names the primary template, which stays
// bare.
std::string SourceParser::SpecialisedScope(const std::string& scope,
                                           const std::vector<std::string>& scopeArguments,
                                           const SymbolList& params) {
    std::string own = "<";
    for (const auto& param : params) {
        own += (own.size() > 1 ? "," : "") + param->name;
    }
    own += ">";
    auto bare = [](std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
        for (size_t at = text.find("..."); at != std::string::npos; at = text.find("...")) {
            text.erase(at, 3);
        }
        return text;
    };
    std::string result;
    size_t at = 0;
    for (size_t part = 0; at <= scope.size(); ++part) {
        const size_t end = std::min(scope.find("::", at), scope.size());
        result += (result.empty() ? "" : "::") + scope.substr(at, end - at);
        if (part < scopeArguments.size() && !scopeArguments[part].empty() &&
            bare(scopeArguments[part]) != bare(own)) {
            result += scopeArguments[part];
        }
        at = end + 2;
    }
    return result;
}

// [::] name [<arguments>] { :: name [<arguments>] }
// The last name; scope gets the names before it joined by "::", bare, for
// looking classes up; arguments (when given) the argument list written
// after the last name, and scopeArguments (when given) that of each name of
// the scope, "" where it has none.
std::string SourceParser::ParseCppScopedName(std::string& scope, std::string* arguments,
                                             std::vector<std::string>* scopeArguments) {
    std::string last;
    scope.clear();
    if (scopeArguments != nullptr) {
        scopeArguments->clear();
    }
    if (token_ == kTokScope) {
        GetToken();
    }
    while (IsNameToken(token_)) {
        if (!last.empty()) {
            scope += scope.empty() ? last : "::" + last;
        }
        last = tokenText_;
        GetToken();
        TypeText list;
        if (token_ == kTokLess && SkipGenericArguments(list, true) == 0) {
            return std::string();
        }
        if (token_ != kTokScope) {
            if (arguments != nullptr) {
                *arguments = list.Text();
            }
            break;
        }
        if (scopeArguments != nullptr) {
            scopeArguments->push_back(list.Text());
        }
        GetToken();
        if (token_ == kTokTemplate) {
            GetToken();
        }
    }
    return last;
}

// A word shaped like a macro that the run has not declared as a type: a
// C library names its types in capitals too (typedef ... UNESCAPE_CHAR_AT;
// struct STATIC_ASSERTION_FAILURE), and those start a type, not an
// attribute to pass over.
bool SourceParser::IsCppMacroWord(std::string_view word) const {
    if (!IsMacroWord(word) || cppGlobalTypes_.contains(word) || gatheredTypeNames_.contains(word)) {
        return false;
    }
    // A run that gathered its files' type names knows them all before its
    // first file is read: what was read so far would make the answer
    // depend on the order of the files. Text read alone has only itself.
    if (typeNamesGathered_) {
        return true;
    }
    for (const SourceSymbol* s = Find(language_, word, std::nullopt); s != nullptr;
         s = s->sameName.get()) {
        if (s->kind == kNodeClass || s->kind == kNodeTypedef || s->kind == kNodeEnumeration) {
            return false;
        }
    }
    return true;
}

// The current word is shaped like a macro the run does not define, and is
// not the type of the declarator after it: no attribute or export macro
// stands right before a "*" or "&", so there the word names a type whose
// typedef the run has not read yet (ASN1_TIME *ASN1_TIME_set(...)), and
// the declaration reads the same whichever file of the run comes first.
bool SourceParser::CurrentWordIsCppMacro() const {
    if (token_ != kTokIdentifier || !IsCppMacroWord(tokenText_)) {
        return false;
    }
    const int next = NextCharOnLine();
    // Nor before a pointer to a function: CK_RV (*Open)(...), also with a
    // calling convention, CK_RV (PR_CALLBACK *Open)(...).
    return next != '*' && next != '&' && !(next == '(' && PointerDeclaratorFollows(true, true));
}

// [[...]], alignas(...), __attribute__((...)), __declspec(...) and macro
// words with their argument lists, wherever a declaration may begin. True
// when anything was passed over.
bool SourceParser::SkipCppAttributes() {
    bool skipped = false;
    for (;;) {
        if (token_ == kTokLBracket) {
            TypeText discarded;
            SkipBalanced(discarded, true, false);
        } else if ((token_ == kTokIdentifier && IsAttributeWord(tokenText_)) ||
                   CurrentWordIsCppMacro()) {
            std::string word = IsAttributeWord(tokenText_) ? std::string() : tokenText_;
            GetToken();
            if (token_ == kTokLParen) {
                TypeText discarded;
                SkipBalanced(discarded, true, false);
                word.clear();
            }
            cppMacroWord_ = std::move(word);
        } else {
            return skipped;
        }
        skipped = true;
    }
}

bool SourceParser::SkipCppDeclaratorAttributes() {
    bool skipped = false;
    while (token_ == kTokIdentifier && IsAttributeWord(tokenText_)) {
        skipped = true;
        GetToken();
        if (token_ == kTokLParen) {
            TypeText discarded;
            SkipBalanced(discarded, true, false);
        }
    }
    return skipped;
}

// requires constraint { (&& | ||) constraint }, a constraint being a
// parenthesised expression, a requires expression or a concept's name with
// its arguments. Nothing happens without "requires".
void SourceParser::SkipCppRequires() {
    if (token_ != kTokIdentifier || tokenText_ != "requires") {
        return;
    }
    GetToken();
    for (;;) {
        if (token_ == kTokNot) {
            GetToken();
        }
        TypeText discarded;
        if (token_ == kTokLParen) {
            SkipBalanced(discarded, true, false);
        } else if (token_ == kTokIdentifier && tokenText_ == "requires") {
            GetToken();
            if (token_ == kTokLParen) {
                SkipBalanced(discarded, true, false);
            }
            if (token_ == kTokLBrace) {
                SkipBalanced(discarded, true, false);
            }
        } else {
            std::string scope;
            if (ParseCppScopedName(scope, nullptr).empty()) {
                return;
            }
        }
        if (token_ != kTokAndAnd && token_ != kTokOrOr) {
            return;
        }
        GetToken();
    }
}

// A declaration that records nothing (friend, static_assert, using): up to
// and including its ";", or its braced body; never past a closing brace
// that is not its own.
void SourceParser::SkipCppStatement() {
    while (token_ != kTokEnd && token_ != kTokRBrace) {
        if (token_ == kTokSemicolon) {
            GetToken();
            return;
        }
        if (token_ == kTokLBrace) {
            SkipBody(nullptr, false);
            if (token_ == kTokSemicolon) {
                GetToken();
            }
            return;
        }
        if (token_ == kTokLParen || token_ == kTokLBracket) {
            TypeText discarded;
            if (SkipBalanced(discarded, true, false) == 0) {
                return;
            }
            continue;
        }
        GetToken();
    }
}

// "template <kind name, ...>" of parameters read by ParseCppTemplateParams,
// a plain type parameter written "typename", with the defaults only when
// asked for.
static std::string CppTemplateHeadText(const std::vector<std::unique_ptr<SourceSymbol>>& params,
                                       bool withDefaults = false) {
    std::string head = "template <";
    for (size_t i = 0; i < params.size(); ++i) {
        const SourceSymbol& param = *params[i];
        head += i == 0 ? "" : ", ";
        head += param.text1 ? *param.text1 : std::string("typename");
        if (!param.name.empty()) {
            head += " " + param.name;
        }
        if (withDefaults && param.text2) {
            head += " = " + *param.text2;
        }
    }
    return head + ">";
}

// Whether a declaration's type text ends in a scope's "::" (before the
// array bounds kept with it): the declaration then defines a member that
// scope declares (const char Table<N>::kBits[4] = {...};), not one of the
// namespace it is read in.
static bool QualifiesAnotherScope(std::string_view type) {
    while (type.ends_with(']') || type.ends_with(' ')) {
        if (type.ends_with(' ')) {
            type.remove_suffix(1);
            continue;
        }
        const size_t open = type.rfind('[');
        if (open == std::string_view::npos)
            return false;
        type = type.substr(0, open);
    }
    return type.ends_with("::");
}

// A function of a namespace: read as a class's member is, then kept as a
// method node qualified by the namespace, with its template head (and the
// head's defaults) before its return type. A constant (a variable declared
// const or constexpr with its value, a variable template's with its head
// before its type) is kept as an attribute node, and so is a variable of a
// named namespace. Nothing is kept for a variable of the file level,
// for a definition of something declared in another scope (Scope::name),
// for a declaration without a return type (a macro call, a deduction
// guide), or for a function read before with the same template parameter
// kinds and parameter types (its definition after its declaration).
void SourceParser::ParseCppNamespaceFunction(OwnedText comment, const SymbolList* params,
                                             const TypeText* leading, bool constexprRead,
                                             std::string name) {
    SourceSymbol holder{std::string(), std::nullopt};
    int access = 0;
    const std::string head = params != nullptr ? CppTemplateHeadText(*params, true) : std::string();
    std::string key = DeclaredNamespace().value_or(std::string());
    if (params != nullptr) {
        for (const std::unique_ptr<SourceSymbol>& param : *params) {
            key += '\0';
            key += param->text1 ? *param->text1 : std::string("typename");
        }
    }
    key += '\1';
    const bool quiet = quietErrors_;
    quietErrors_ = quiet || !CurrentNamespace() || CurrentNamespace()->empty();
    // Only this declaration's parameter list may show it to be a variable:
    // one read before (a macro call such as _Pragma("GCC diagnostic pop"))
    // says nothing of a constant that follows.
    cppValueArgument_ = false;
    ParseCppMember(&holder, access, std::move(comment), head, leading, constexprRead,
                   std::move(name));
    quietErrors_ = quiet;
    if (cppValueArgument_) {
        return; // a variable with its constructor's arguments: Item item(1, 2);
    }
    std::unique_ptr<SourceSymbol> next;
    for (std::unique_ptr<SourceSymbol> node = std::move(holder.firstChild); node != nullptr;
         node = std::move(next)) {
        next = std::move(node->next);
        const bool declaredExtern = node->text1 && node->text1->starts_with("extern ");
        if (declaredExtern && node->kind == kNodeMethod) {
            node->text1 = node->text1->substr(7);
        }
        const bool constant = (node->flags & kModConst) != 0;
        // A variable of a named namespace (int counter;) is kept as its
        // constants are: a writer declares it extern. One of the file level
        // is not: a C library's globals are state of the program, not of
        // its design.
        const bool variable = CurrentNamespace() && !CurrentNamespace()->empty();
        if (node->kind == kNodeAttribute && node->text1 && !node->text1->empty() &&
            !QualifiesAnotherScope(*node->text1) &&
            (declaredExtern || variable || (constant && node->text2 && !node->text2->empty()))) {
            // A constant or variable of the namespace (constexpr int kSize =
            // 8;), kept as its functions are. It has the namespace's linkage
            // whether written static or not, and "static" would make a writer
            // take it for a class's static member.
            node->flags &= ~kModStatic;
            node->qualifier = DeclaredNamespace();
            KeepNamespaceImports(node->qualifier);
            if (cppFunctionPaths_.empty() || cppFunctionPaths_.back() != filePath_) {
                cppFunctionPaths_.push_back(filePath_);
            }
            cppFunctionKeys_.push_back({key + '\2' + node->name, cppFunctionPaths_.size() - 1});
            cppFunctions_.push_back(std::move(node));
            continue;
        }
        // The return type after the head begins with a word: "* f()" was
        // left by a declaration the reader took apart ("class X* f();").
        const std::string returns = node->text1 ? *node->text1 : std::string();
        const size_t first = head.empty() ? 0 : head.size() + 1;
        if (node->kind != kNodeMethod || returns.size() <= first || returns.ends_with("::") ||
            !(std::isalnum(static_cast<unsigned char>(returns[first])) != 0 ||
              returns[first] == '_' || returns[first] == ':')) {
            continue;
        }
        // What no namespace can declare is not kept: a member operator, or
        // a declaration whose types still call a macro the run could not
        // expand (written as read, it would stop every file declaring it).
        auto unexpanded = [&](std::string_view text) {
            return HoldsUnexpandedCall(text,
                                       [&](std::string_view word) { return IsCppMacroWord(word); });
        };
        bool unfit =
            IsMemberOnlyOperator(*node) || unexpanded(std::string_view(returns).substr(first));
        for (const SourceSymbol* p = node->firstChild.get(); p != nullptr && !unfit;
             p = p->next.get()) {
            unfit = p->kind == kNodeParameter && p->text1 && unexpanded(*p->text1);
        }
        if (unfit) {
            continue;
        }
        std::string nodeKey = key + node->name;
        for (const SourceSymbol* p = node->firstChild.get(); p != nullptr; p = p->next.get()) {
            if (p->kind == kNodeParameter) {
                nodeKey += '\0';
                nodeKey += p->text1 ? *p->text1 : std::string();
            }
        }
        node->qualifier = DeclaredNamespace();
        KeepNamespaceImports(node->qualifier);
        if (cppFunctionPaths_.empty() || cppFunctionPaths_.back() != filePath_) {
            cppFunctionPaths_.push_back(filePath_);
        }
        cppFunctionKeys_.push_back({std::move(nodeKey), cppFunctionPaths_.size() - 1});
        cppFunctions_.push_back(std::move(node));
    }
}

// < parameter , ... >   A parameter is "class" or "typename" with an
// optional name, a template template parameter, or a type and an optional
// name; each may have a default after "=". Unnamed parameters are legal and
// record nothing, unless kept (with an empty name) for a head written again.
// A parameter's kind is its text1: empty for a plain type parameter, the
// type of a value, "template <...> class" of a template template parameter,
// each with "..." for a pack; its default is its text2.
int SourceParser::ParseCppTemplateParams(SymbolList& params, bool keepUnnamed) {
    // A head a macro named "template" writes (template(typename T)(requires
    // C<T>)) lists the parameters in parentheses and its constraint in a
    // second pair, which the macro turns into a template head and its
    // requirement; no other C++ writes "template" before a parenthesis.
    const bool parenthesised = token_ == kTokLParen;
    if (token_ != kTokLess && !parenthesised) {
        return 1;
    }
    GetToken();
    auto closeParenthesised = [&] {
        GetToken();
        if (token_ == kTokLParen) {
            TypeText requirement;
            return SkipBalanced(requirement, true, false);
        }
        return 1;
    };
    // The list's parameters that are values (size_t N): a "<" after one of
    // them compares, as no value is a template (bool = N < M).
    std::vector<std::string> values;
    for (;;) {
        if (parenthesised && token_ == kTokRParen) {
            return closeParenthesised();
        }
        if (token_ == kTokGreater && !parenthesised) {
            GetToken();
            return 1;
        }
        if (token_ == kTokSemicolon || token_ == kTokEnd) {
            return 1;
        }
        bool typeParameter = false;
        std::string templateKind; // of a template template parameter
        if (token_ == kTokTemplate) {
            GetToken();
            SymbolList inner;
            if (ParseCppTemplateParams(inner, true) == 0) {
                return 0;
            }
            typeParameter = true;
            templateKind = CppTemplateHeadText(inner) + " class";
            if (token_ == kTokClass || (token_ == kTokIdentifier && tokenText_ == "typename")) {
                GetToken();
            }
        } else if (token_ == kTokClass || (token_ == kTokIdentifier && tokenText_ == "typename")) {
            typeParameter = true;
            GetToken();
        }
        // A parameter pack keeps its "..." with its kind: "typename..." or
        // "size_t...".
        bool pack = false;
        if (token_ == kTokEllipsis) {
            pack = true;
            GetToken();
        }
        // The parameter's tokens up to its "," or the list's ">" outside
        // brackets; the last name before "=" names it.
        TypeText type;
        TypeText byDefault;
        std::string name;
        auto flush = [&] {
            if (!name.empty()) {
                type.AppendToken(kTokIdentifier, name);
                name.clear();
            }
        };
        bool inDefault = false;
        bool listEnded = false;
        int depth = 0;
        int parens = 0; // inside parentheses "<" and ">" compare
        // A "<" after ")", a number or a value parameter compares
        // ("sizeof(T) < 8"): it opens no argument list.
        int previous = 0;
        bool previousValue = false;
        auto next = [&] {
            previous = token_;
            previousValue = token_ == kTokIdentifier &&
                            std::find(values.begin(), values.end(), tokenText_) != values.end();
            GetToken();
        };
        while (token_ != kTokSemicolon && token_ != kTokEnd &&
               (token_ != kTokLBrace || EmptyBracesInValue())) {
            const int t = token_;
            if (t == kTokLBrace) {
                // A value's braces (is_enum<T>{} && ...): the "{}" is
                // part of the parameter's text.
                for (int brace = 0; brace < 2; ++brace) {
                    if (!inDefault) {
                        flush();
                        type.AppendToken(token_, tokenText_);
                    } else {
                        byDefault.AppendToken(token_, tokenText_);
                    }
                    next();
                }
                continue;
            }
            if (parens > 0) {
                parens += (t == kTokLParen || t == kTokLBracket) ? 1 : 0;
                parens -= (t == kTokRParen || t == kTokRBracket) ? 1 : 0;
                if (!inDefault) {
                    flush();
                    type.AppendToken(t, tokenText_);
                } else {
                    byDefault.AppendToken(t, tokenText_);
                }
                next();
                continue;
            }
            if (t == kTokLParen || t == kTokLBracket) {
                ++parens;
                if (!inDefault) {
                    flush();
                    type.AppendToken(t, tokenText_);
                } else {
                    byDefault.AppendToken(t, tokenText_);
                }
                next();
                continue;
            }
            if (!inDefault && depth == 0 && t == kTokIdentifier && !name.empty() &&
                (typeParameter || !type.IsEmpty()) && IsMacroWord(tokenText_)) {
                // A macro word after the parameter's name, which the run
                // does not define (typename... _Args _NOEXCEPT_PARM); after
                // a value's type alone it is the name (bool IS_PACKED).
                next();
                continue;
            }
            if (typeParameter && !inDefault && (t == kTokScope || t == kTokLess)) {
                typeParameter = false; // typename A::b N: a value of a named type
                type.AppendToken(kTokIdentifier, "typename");
            }
            if (depth == 0 && (t == kTokComma || t == kTokGreater)) {
                break;
            }
            if (t == kTokShiftRight && depth <= 1) {
                // ">>" closing the default's last list and this one, or this
                // one and the list around it.
                listEnded = depth == 1;
                if (listEnded) {
                    if (inDefault) {
                        byDefault.AppendToken(kTokGreater, ">");
                    }
                    next();
                }
                break;
            }
            if (t == kTokLess &&
                (previous == kTokRParen || previous == kTokNumber || previousValue)) {
                // compared within the argument: no list opens
            } else if (t == kTokLess) {
                ++depth;
            } else if (t == kTokGreater || t == kTokRParen || t == kTokRBracket) {
                if (depth == 0) {
                    break;
                }
                --depth;
            } else if (t == kTokShiftRight) {
                depth -= 2;
            }
            if (inDefault) {
                byDefault.AppendToken(t, tokenText_);
            } else if (depth == 0 && t == kTokAssign) {
                inDefault = true;
            } else if (!inDefault && !typeParameter) {
                if (depth == 0 && t == kTokIdentifier) {
                    flush();
                    name = tokenText_;
                } else {
                    flush();
                    type.AppendToken(t, tokenText_);
                }
            } else if (!inDefault && t == kTokIdentifier) {
                if (!name.empty()) {
                    break; // a second name: the list is malformed
                }
                name = tokenText_;
            } else if (!inDefault && t == kTokEllipsis && depth == 0) {
                pack = true;
                next();
                continue;
            }
            next();
        }
        if (!typeParameter && templateKind.empty() && type.IsEmpty() && !name.empty()) {
            // A lone name is the type of an unnamed value (template <value_t>
            // struct constructor;, whose specialisations give value_t::array).
            type.AppendToken(kTokIdentifier, name);
            name.clear();
        }
        // Every parameter is kept, however long the list: a head cut short
        // declares another template (a function taking nine arguments for
        // a function of nine parameters lists nineteen), and the list is
        // no longer than the text it was read from.
        if (!name.empty() || keepUnnamed) {
            auto param = std::make_unique<SourceSymbol>(name, std::nullopt);
            param->kind = kNodeParameter;
            if (!templateKind.empty()) {
                param->text1 = pack ? templateKind + "..." : templateKind;
            } else if (!typeParameter && !type.IsEmpty()) {
                param->text1 = pack ? type.Text() + "..." : type.ToHeapString();
                if (!name.empty()) {
                    values.push_back(name);
                }
            } else if (pack) {
                param->text1 = "typename...";
            }
            if (!byDefault.IsEmpty() && !byDefault.WasCut()) {
                param->text2 = byDefault.Text();
            }
            params.push_back(std::move(param));
        }
        if (listEnded) {
            return 1;
        }
        if (parenthesised && token_ == kTokRParen) {
            return closeParenthesised();
        }
        if (token_ == kTokGreater || token_ == kTokShiftRight) {
            GetToken();
            return 1;
        }
        if (token_ != kTokComma) {
            return ReportParseError(nullptr, "> or , expected");
        }
        GetToken();
    }
}

// [: bases] { members } ;
int SourceParser::ParseCppClassBody(SourceSymbol* node, int defaultAccess, SourceSymbol* enclosing,
                                    bool& opened, bool* declarators) {
    node->text2 = filePath_;
    if (enclosing == nullptr && !cppFileIncludes_.empty()) {
        node->SetImports(cppFileIncludes_);
    }
    if (token_ == kTokColon && ParseCppBaseList(node, enclosing) == 0) {
        return 0;
    }
    if (token_ != kTokLBrace) {
        return 0;
    }
    if (!EnterNestedBody(node)) {
        return 0;
    }
    struct Leave {
        SourceParser* parser;
        ~Leave() { parser->LeaveNestedBody(); }
    } leave{this};
    opened = true;
    // Between the braces an #include reads its file's text there; the
    // tokens after the closing brace are read outside the body again.
    struct Body {
        int& open;
        bool left = false;
        explicit Body(int& counter) : open(counter) { ++open; }
        void Close() {
            if (!left) {
                --open;
                left = true;
            }
        }
        ~Body() { Close(); }
        Body(const Body&) = delete;
        Body& operator=(const Body&) = delete;
    } body(cppClassBodies_);
    GetToken();
    int access = defaultAccess;
    while (token_ != kTokRBrace && token_ != kTokEnd) {
        if (ParseCppMember(node, access) == 0 && token_ != kTokRBrace && token_ != kTokEnd) {
            // A member that could not be read is passed over up to its ";"
            // (or the class's closing brace), so that one construct beyond
            // this parser neither loses the members after it nor has them
            // read as top-level declarations.
            TypeText discarded;
            SkipBalanced(discarded, false, false);
            if (token_ == kTokSemicolon) {
                GetToken();
            }
        }
    }
    body.Close();
    SeparateCppUsingDeclarations(*node);
    if (token_ != kTokRBrace) {
        return 0;
    }
    GetToken();
    if (declarators != nullptr &&
        (token_ == kTokIdentifier || token_ == kTokStar || token_ == kTokAmp)) {
        *declarators = true; // "} s, *p;": members of a class being read
        return 1;
    }
    if (token_ != kTokSemicolon) {
        return 0; // "} name;" is not taken
    }
    GetToken();
    return 1;
}

// A using-declaration that brings in a base's constructors through a type
// alias of the class (typedef Base super_type; using
// super_type::super_type;) has the alias's name, while one type of a name
// is all a class keeps: it is named by its whole written name instead, so
// that both are kept, whichever of them comes first.
void SourceParser::SeparateCppUsingDeclarations(SourceSymbol& node) {
    auto isUsing = [](const SourceSymbol& c) {
        return c.text1 && c.text1->starts_with("using ") &&
               c.text1->find("::") != std::string::npos;
    };
    std::set<std::string, std::less<>> aliases;
    for (const SourceSymbol* c = node.firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeTypedef && !isUsing(*c)) {
            aliases.insert(c->name);
        }
    }
    for (SourceSymbol* c = node.firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeTypedef && isUsing(*c) && aliases.contains(c->name)) {
            std::string written = c->text1->substr(6);
            if (written.starts_with("typename ")) {
                written = written.substr(9);
            }
            node.RenameChild(*c, std::move(written));
        }
    }
}

// A class template that the run only declared (or only named as a base) is
// the primary of a specialisation defined beside it: it gets its master,
// so that the specialisation has a primary to specialise.
void SourceParser::MakeCppPrimaryKnown(const std::string& name, const OwnedText& qualifier) {
    for (SourceSymbol* s = Find(language_, name, std::nullopt); s != nullptr;
         s = s->sameName.get()) {
        if (s->kind == kNodeClass && s->qualifier == qualifier && s->HasGenericParameters()) {
            s->forwardOnly = false;
            s->baseOnly = false;
        }
    }
}

// A base named inside an instance of a class template, such as
// Outer<A, B>::type, is no class of its own: it refers to that template,
// with the rest of the written name ("<A,B>::type") as its arguments, so
// that it can be written again as it was. Nothing changes when no name of
// the scope carries arguments.
static void TakeCppInstanceScope(std::string& name, std::string& scope, std::string& arguments,
                                 const std::vector<std::string>& scopeArguments) {
    const auto instance = std::find_if(scopeArguments.begin(), scopeArguments.end(),
                                       [](const std::string& list) { return !list.empty(); });
    if (instance == scopeArguments.end()) {
        return;
    }
    std::vector<std::string> parts;
    for (size_t at = 0; at <= scope.size();) {
        const size_t end = std::min(scope.find("::", at), scope.size());
        parts.push_back(scope.substr(at, end - at));
        at = end + 2;
    }
    const size_t index = static_cast<size_t>(instance - scopeArguments.begin());
    if (parts.size() != scopeArguments.size() || index >= parts.size()) {
        return;
    }
    std::string rest = scopeArguments[index];
    for (size_t i = index + 1; i < parts.size(); ++i) {
        rest += "::" + parts[i] + scopeArguments[i];
    }
    rest += "::" + name + arguments;
    std::string outer;
    for (size_t i = 0; i < index; ++i) {
        outer += outer.empty() ? parts[i] : "::" + parts[i];
    }
    name = parts[index];
    scope = std::move(outer);
    arguments = std::move(rest);
}

// Whether name is a template parameter of the class node or of a class
// template being read around it.
bool SourceParser::IsCppClassParameter(const SourceSymbol* node, const std::string& name) const {
    if (name.empty()) {
        return false;
    }
    if (std::find(cppClassParams_.begin(), cppClassParams_.end(), name) != cppClassParams_.end()) {
        return true;
    }
    for (const SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeParameter && c->name == name) {
            return true;
        }
    }
    return false;
}

// : [access] [virtual] [Scope::]name [<...>] [...] , ...
// A base written without its scope is looked for beside the derived class
// (a class nested in the same class), then in the namespace and the
// namespaces around it; one written with a scope is taken in that scope,
// read from the namespace first. A base found nowhere is made a class node
// under the namespace, so that it gets its master, marked as declared
// elsewhere until a definition of the run is read.
int SourceParser::ParseCppBaseList(SourceSymbol* node, SourceSymbol* enclosing) {
    GetToken();
    for (;;) {
        int flags = 0;
        while (IsAccessWord(token_) || token_ == kTokVirtual) {
            flags |= ModifierBitOf(token_);
            GetToken();
        }
        // Attributes; a word shaped like a macro is read as a name, as a
        // base (or a template parameter) may be named so (: public _B1).
        while (token_ == kTokLBracket ||
               (token_ == kTokIdentifier && IsAttributeWord(tokenText_))) {
            if (token_ == kTokLBracket) {
                TypeText discarded;
                SkipBalanced(discarded, true, false);
            } else {
                SkipCppDeclaratorAttributes();
            }
        }
        if (token_ == kTokIdentifier && tokenText_ == "decltype") {
            // A base computed from an expression (decltype(f(x))) is no
            // class the run can know: nothing is recorded for it.
            GetToken();
            TypeText expression;
            if (token_ != kTokLParen || SkipBalanced(expression, true, false) == 0) {
                return ReportParseError(node, "bad base class list");
            }
        } else if (ParseCppNamedBase(node, enclosing, flags) == 0) {
            return 0;
        }
        if (token_ == kTokComma) {
            GetToken();
            continue;
        }
        if (token_ == kTokLBrace) {
            return 1;
        }
        return ReportParseError(node, "{ expected");
    }
}

// One base written by its name (with its scope and template arguments):
// the derived class gets a base link to it, and the base a class node
// unless it is one of the class's template parameters.
int SourceParser::ParseCppNamedBase(SourceSymbol* node, SourceSymbol* enclosing, int flags) {
    std::string scope;
    std::string arguments;
    std::vector<std::string> scopeArguments;
    std::string name = ParseCppScopedName(scope, &arguments, &scopeArguments);
    // A macro word before the base's name (: public EXPORT Base), with its
    // arguments when it has them, is passed over.
    while (scope.empty() && arguments.empty() && IsMacroWord(name) &&
           (token_ == kTokIdentifier || token_ == kTokLParen)) {
        if (token_ == kTokLParen) {
            TypeText discarded;
            SkipBalanced(discarded, true, false);
        }
        name = ParseCppScopedName(scope, &arguments, &scopeArguments);
    }
    if (name.empty()) {
        return ReportParseError(node, "bad base class list");
    }
    // A base named inside an instance of a template (conditional<C, A,
    // B>::type) is a type the template computes: no class of its own, nor
    // one of the template's, is made for it.
    const bool computed =
        std::ranges::any_of(scopeArguments, [](const std::string& list) { return !list.empty(); });
    TakeCppInstanceScope(name, scope, arguments, scopeArguments);
    if (token_ == kTokEllipsis) {
        // A pack expansion: one base per element, written so again.
        GetToken();
        if (!arguments.empty()) {
            arguments += "...";
        }
    }
    // A base that is a template parameter of the class (or a type
    // within one: Alloc::template rebind<T>) is whatever type the
    // class is instantiated with: no class of its own is made for it.
    const std::string first = scope.empty() ? name : scope.substr(0, scope.find("::"));
    if (IsCppClassParameter(node, first)) {
        // The link names the parameter, with the rest of the written name
        // (<T>, ::Base) as its arguments, so that the class still derives
        // from it when written again.
        std::string rest = scope.empty() ? std::string() : scope.substr(first.size()) + "::" + name;
        rest += arguments;
        SourceSymbol* link = node->AddChild(language_, first, std::nullopt, kNodeBaseClass, flags,
                                            rest.empty() ? OwnedText() : OwnedText(std::move(rest)),
                                            std::nullopt, std::nullopt);
        link->parameterBase = true;
    } else {
        const SourceSymbol* sibling = nullptr;
        if (enclosing != nullptr && scope.empty()) {
            sibling = enclosing->FindChild(language_, name);
            if (sibling != nullptr && sibling->kind != kNodeClass) {
                sibling = nullptr;
            }
        }
        OwnedText qualifier;
        bool unresolved = false;
        if (sibling != nullptr) {
            qualifier = sibling->qualifier;
        } else {
            qualifier = ResolveCppScope(name, scope, &unresolved);
            if (!computed) {
                SourceSymbol* base = FindOrInsertDeclaration(name, qualifier);
                if (base->kind == 0 || (base->kind == kNodeClass && base->forwardOnly)) {
                    base->kind = kNodeClass;
                    base->baseOnly = true;
                }
                base->forwardOnly = false;
            }
        }
        // The arguments of a template base go with it (text1), so that the
        // class can be written deriving from that instance again.
        SourceSymbol* link =
            node->AddChild(language_, name, qualifier, kNodeBaseClass, flags,
                           arguments.empty() ? OwnedText() : OwnedText(std::move(arguments)),
                           std::nullopt, std::nullopt);
        if (unresolved && !scope.empty()) {
            // Written with a scope no class of the files read so far is in
            // (internal::Base from namespace testing): the run looks again
            // once it has read them all.
            link->SetReferencedFrom(CurrentNamespace().value_or(std::string()));
            link->nestedPath = true;
        } else if (sibling == nullptr && scope.empty()) {
            // Which namespace declares a base written without a scope
            // is decided once every file is read, so that it does not
            // depend on which files came before this one.
            link->SetReferencedFrom(CurrentNamespace().value_or(std::string()));
        }
    }
    return 1;
}

// The qualifier of a class referred to as scope::name from the current
// namespace: the innermost of the namespace and those around it in which
// such a class is known, else the namespace itself (scope as written when
// the name carries one).
OwnedText SourceParser::ResolveCppScope(const std::string& name, const std::string& scope,
                                        bool* unresolved) {
    std::string space = CurrentNamespace() ? *CurrentNamespace() : std::string();
    for (;;) {
        std::string candidate =
            space.empty() ? scope : (scope.empty() ? space : space + "::" + scope);
        OwnedText qualifier = candidate.empty() ? OwnedText() : OwnedText(candidate);
        for (SourceSymbol* s = Find(language_, name, std::nullopt); s != nullptr;
             s = s->sameName.get()) {
            // A class only named as a base before, under a scope as
            // written, is no answer for a scoped name: it may be meant
            // relative to the namespace, which a later file declares.
            if (s->kind == kNodeClass && s->qualifier == qualifier &&
                (scope.empty() || !s->baseOnly)) {
                return qualifier;
            }
        }
        if (space.empty()) {
            break;
        }
        const size_t cut = space.rfind("::");
        space = cut == std::string::npos ? std::string() : space.substr(0, cut);
    }
    if (unresolved != nullptr) {
        *unresolved = true;
    }
    if (!scope.empty()) {
        return scope;
    }
    return CurrentNamespace();
}

// using Name = type;  becomes a typedef of the class. A using-declaration
// (using Base::f;) gives its scope and name to a caller that asks
// (declared, the namespace's reader); in a class it is a typedef of the
// class whose definition is the declaration itself ("using Base::f"), as a
// namespace's is, so that what it brings into the class (a base's
// overloads, its constructors, a type made public) is written back.
int SourceParser::ParseCppUsing(SourceSymbol* cls, OwnedText comment, int flags, SymbolList* params,
                                std::pair<std::string, std::string>* declared) {
    GetToken();
    if (token_ == kTokNamespace) {
        // A using-directive (using namespace detail;): a namespace's reader
        // keeps it whole, its namespace as written, with the scope
        // "namespace" (a keyword, so no using-declaration's scope).
        GetToken();
        std::string written = token_ == kTokScope ? "::" : "";
        std::string scope;
        std::string name = ParseCppScopedName(scope, nullptr);
        if (declared != nullptr && token_ == kTokSemicolon && !name.empty()) {
            written += scope.empty() ? name : scope + "::" + name;
            *declared = {"namespace", std::move(written)};
        }
        SkipCppStatement();
        return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
    }
    const bool typeName = token_ == kTokIdentifier && tokenText_ == "typename";
    if (typeName) {
        GetToken();
    }
    if (token_ == kTokIdentifier || token_ == kTokScope) {
        // using ::Name; brings a name of the global namespace (using
        // ::uintptr_t; in a library's namespace): its scope is the empty one.
        const bool fromGlobal = token_ == kTokScope;
        std::string scope;
        std::vector<std::string> scopeArguments;
        std::string name = ParseCppScopedName(scope, nullptr, &scopeArguments);
        if (!scope.empty() || (fromGlobal && !name.empty())) {
            // A using-declaration: using Scope::Name;
            if (declared != nullptr && token_ == kTokSemicolon && !name.empty()) {
                *declared = {std::move(scope), std::move(name)};
            } else if (declared == nullptr && token_ == kTokSemicolon && !name.empty()) {
                // The scope as written, a base's template arguments with it
                // (using Base<T>::size;).
                std::string written = typeName ? "using typename " : "using ";
                size_t part = 0;
                for (size_t at = 0; at <= scope.size(); ++part) {
                    size_t end = std::min(scope.find("::", at), scope.size());
                    written += scope.substr(at, end - at);
                    if (part < scopeArguments.size()) {
                        written += scopeArguments[part];
                    }
                    written += "::";
                    at = end + 2;
                }
                cls->AddChild(language_, name, std::nullopt, kNodeTypedef, flags, written + name,
                              std::nullopt, std::move(comment));
            }
        } else if (!name.empty()) {
            SkipCppAttributes();
            if (token_ == kTokAssign) {
                GetToken();
                TypeText definition;
                if (SkipBalanced(definition, false, false) == 0) {
                    return 0;
                }
                SourceSymbol* alias =
                    cls->AddChild(language_, name, std::nullopt, kNodeTypedef, flags,
                                  definition.ToHeapString(), std::nullopt, std::move(comment));
                // A member alias template keeps its parameters as the alias
                // templates of a namespace do (template <size_t I> using Arg).
                if (params != nullptr && alias != nullptr && alias->kind == kNodeTypedef &&
                    alias->firstChild == nullptr) {
                    for (std::unique_ptr<SourceSymbol>& param : *params) {
                        alias->AppendChild(std::move(param));
                    }
                }
            }
        }
    }
    SkipCppStatement();
    return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
}

// One member: access labels, then a nested declaration, an enumeration, a
// typedef, a union, an alias, an attribute or a method. 0 ends the class
// body.
int SourceParser::ParseCppMember(SourceSymbol* cls, int& access, OwnedText comment,
                                 std::string functionTemplate, const TypeText* leading,
                                 bool constexprRead, std::string pendingName) {
    cppMacroWord_.clear();
    cppUnnamedEnumBody_.clear();
    const ListCutBack values{cppValueParams_, cppValueParams_.size()};
    for (;;) {
        if (IsAccessWord(token_)) {
            access = ModifierBitOf(token_);
            GetToken();
            if (token_ == kTokIdentifier && (tokenText_ == "slots" || tokenText_ == "Q_SLOTS")) {
                GetToken(); // public slots:
            }
            if (token_ != kTokColon) {
                ReportParseError(cls, ": expected");
                return SkipCppMemberRest();
            }
            GetToken();
        } else if (token_ == kTokIdentifier &&
                   (tokenText_ == "signals" || tokenText_ == "Q_SIGNALS")) {
            GetToken();
            if (token_ == kTokColon) {
                access = kModPublic; // signals are public members
                GetToken();
            }
        } else if (token_ == kTokLBracket ||
                   (token_ == kTokIdentifier && IsAttributeWord(tokenText_)) ||
                   (CurrentWordIsCppMacro() && tokenText_ != cls->name)) {
            SkipCppAttributes();
        } else {
            break;
        }
    }
    if (token_ == kTokRBrace || token_ == kTokEnd) {
        return 0;
    }
    int flags = access;
    if (!comment) {
        comment = TakeComment();
    }
    // pendingName: a member's name read with its class's words
    if (pendingName.empty() && token_ == kTokIdentifier && tokenText_ == "exception" &&
        IdlExceptionFollows(LineAhead())) {
        GetToken();
        return ParseCppException(cls, std::move(comment));
    }
    cppMemberTemplate_ = std::move(functionTemplate);
    SymbolList memberParams;
    if (token_ == kTokTemplate) {
        // A member template: its parameters are the class's only when it
        // is a nested class; a member function template keeps them as the
        // head of its return type, so that it can be declared again.
        GetToken();
        if (ParseCppTemplateParams(memberParams, true) == 0) {
            return 0;
        }
        SkipCppRequires();
        SkipCppAttributes();
        if (token_ == kTokClass || token_ == kTokStruct) {
            return ParseCppClass(cls, access, std::move(comment), memberParams);
        }
        cppMemberTemplate_ = CppTemplateHeadText(memberParams);
        EnterCppValueParams(memberParams);
    }
    TypeText type = leading != nullptr ? *leading : TypeText();
    // A word shaped like a macro that the run does not define is passed
    // over as an attribute macro (EXPORT_API static int n;), unless a "*" or
    // "&" follows it or nothing else gives the member a type: then it is
    // the type's name (BIO_ADDR* addr; BIO_ADDR addr;).
    auto macroWordIsType = [&] {
        if (!cppMacroWord_.empty() && OnlyQualifiers(type.Text())) {
            type.AppendToken(kTokIdentifier, cppMacroWord_);
        }
        cppMacroWord_.clear();
    };
    if (token_ == kTokStar || token_ == kTokAmp || token_ == kTokAndAnd) {
        macroWordIsType();
    }
    // A variable declared constexpr is const, though the word says so
    // only implicitly; a constexpr method is not a const one.
    bool declaredConstexpr = constexprRead;
    auto attributeFlags = [&] { return declaredConstexpr ? flags | int(kModConst) : flags; };
    // Specifiers before a class key belong to the members declared with
    // the class's body: inline constexpr struct Tag {} tag = {};
    while (pendingName.empty() && (token_ == kTokInline || token_ == kTokStatic ||
                                   (token_ == kTokIdentifier && tokenText_ == "constexpr"))) {
        declaredConstexpr = declaredConstexpr || token_ == kTokIdentifier;
        flags |= token_ == kTokStatic ? int(kModStatic) : 0;
        GetToken();
    }
    if (pendingName.empty() &&
        (token_ == kTokClass || token_ == kTokStruct || token_ == kTokUnion)) {
        // A nested class, struct or union; the members declared with its
        // body ("struct S { ... } s;") are members of this class. An
        // unnamed one is read apart: the members declared with it are typed
        // with its body written again ("union { int i; float f; } u;").
        const std::string key = tokenText_;
        SymbolList none;
        OwnedText kept = comment;
        std::unique_ptr<SourceSymbol> anonymous;
        bool declarators = false;
        const int result = ParseCppClass(cls, access, std::move(comment), none, &type, &pendingName,
                                         &anonymous, &declarators, declaredConstexpr);
        if (anonymous != nullptr) {
            // Its ";" is read unless declarators follow.
            const std::string written =
                result == 0 && (token_ == kTokIdentifier || token_ == kTokStar)
                    ? UnnamedClassText(language_, *anonymous, key, 0)
                    : std::string();
            if (written.empty()) {
                TypeText discarded;
                if (result == 0 && SkipBalanced(discarded, false, false) == 0) {
                    return 0;
                }
                if (result == 0 && token_ == kTokSemicolon) {
                    GetToken();
                }
                return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
            }
            type.AppendToken(kTokIdentifier, written);
            declarators = true;
        }
        if (result != 2 && !declarators) {
            return result;
        }
        comment = std::move(kept);
    }
    if (token_ == kTokFriend && cppMemberTemplate_.empty() && memberParams.empty()) {
        // "friend class Other;" is kept as an attribute named Other whose
        // type text is "friend class": written back, it grants the access
        // the class's own code relies on. Only the plain form is kept: a
        // friend named through a scope or with template arguments must be
        // declared before it, which the class's header cannot promise, and
        // a friend function is no member of the class.
        GetToken();
        if (token_ == kTokClass || token_ == kTokStruct || token_ == kTokUnion) {
            const std::string key = tokenText_;
            GetToken();
            if (token_ == kTokIdentifier) {
                const std::string name = tokenText_;
                GetToken();
                if (token_ == kTokSemicolon) {
                    GetToken();
                    cls->AddChild(language_, name, std::nullopt, kNodeAttribute, flags,
                                  "friend " + key, std::nullopt, comment);
                    return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
                }
            }
        }
        SkipCppStatement();
        return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
    }
    if (token_ == kTokFriend || (token_ == kTokIdentifier && tokenText_ == "static_assert")) {
        SkipCppStatement();
        return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
    }
    if (token_ == kTokUsing) {
        return ParseCppUsing(cls, std::move(comment), flags,
                             memberParams.empty() ? nullptr : &memberParams);
    }
    if (token_ == kTokEnum) {
        OwnedText kept = comment;
        if (ParseEnum(cls, std::move(comment), flags, &type) != 2) {
            return 1;
        }
        comment = std::move(kept);
    }
    if (token_ == kTokTypedef) {
        GetToken();
        if (token_ == kTokStruct || token_ == kTokUnion || token_ == kTokClass) {
            ParseCppTypedefClass(cls, access, *cls, std::move(comment));
            return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
        }
        TypeText none;
        ParseTypedef(cls, std::move(comment), flags, &none);
        return 1;
    }
    while (!pendingName.empty() ||
           (token_ != kTokSemicolon && token_ != kTokRBrace && token_ != kTokEnd)) {
        // A name read with its class's words is the member's name: it is
        // taken first, whatever the word after it (the current token) is.
        const bool pending = !pendingName.empty();
        const int t = pending ? kTokIdentifier : token_;
        // "typename" before a dependent type is part of the type: a member
        // written again without it does not compile.
        if (!pending && t == kTokIdentifier && tokenText_ == "typename" &&
            OnlyQualifiers(type.Text())) {
            type.AppendToken(t, tokenText_);
            GetToken();
            continue;
        }
        if (!pending && t == kTokIdentifier && IsAttributeWord(tokenText_)) {
            // An attribute between the words of a declaration:
            // static __attribute__((visibility("default"))) void f();
            SkipCppAttributes();
            continue;
        }
        if (!pending && IsSpecifierWord(t, tokenText_)) {
            const bool conditional = tokenText_ == "explicit";
            declaredConstexpr = declaredConstexpr || tokenText_ == "constexpr";
            GetToken();
            if (conditional && token_ == kTokLParen) {
                TypeText discarded;
                SkipBalanced(discarded, true, false);
            } else if (conditional) {
                flags |= kModExplicit;
            }
            continue;
        }
        if (!pending && t == kTokIdentifier && tokenText_ == "decltype") {
            type.AppendToken(t, tokenText_);
            GetToken();
            if (token_ == kTokLParen && SkipBalanced(type, true, false) == 0) {
                return 0;
            }
            continue;
        }
        if (t == kTokIdentifier) {
            std::string name = pending ? std::move(pendingName) : tokenText_;
            const int line = lineCounter_;
            if (!pending) {
                GetToken();
            }
            pendingName.clear();
            if (!type.IsEmpty()) {
                SkipCppDeclaratorAttributes();
            }
            if (token_ == kTokLess && type.IsEmpty() && cls->name.starts_with(name)) {
                // A constructor written with the class's arguments: Name<void>(...)
                TypeText list;
                if (SkipGenericArguments(list, true) == 0) {
                    return 0;
                }
                if (token_ != kTokLParen) {
                    type.AppendToken(kTokIdentifier, name + list.Text());
                    continue;
                }
            }
            if (token_ == kTokLParen && NamesNoTypeYet(type.Text()) && IsCppMacroWord(name) &&
                !cppMacros_.contains(name) && CallThenNamedDeclaratorFollows(LineAhead())) {
                // A macro the run does not define writing the return type of
                // a function named in parentheses: TYPE_OF(Value) (min)().
                type.AppendToken(kTokIdentifier, name);
                if (SkipBalanced(type, true, false) == 0) {
                    return 0;
                }
                continue;
            }
            std::string macroNamed;
            if (token_ == kTokLParen && MacroNamedFunctionFollows(macroNamed) &&
                IsFunctionMacro(name)) {
                // A macro that writes a function's name and the parentheses
                // around its parameters and qualifiers: auto FUN(size)()(const
                // requires sized<R>) { ... }, auto AUTO_FUN(read)(It it)(const)
                // (return *it), constexpr CTOR(Name)(int n)(noexcept(...)).
                // The macro's parentheses, and what they hold: the name
                // (operator() brings a pair of its own).
                name = std::move(macroNamed);
                GetToken();
                for (int depth = 0; token_ != kTokEnd;) {
                    const int inside = token_;
                    GetToken();
                    if (inside == kTokLParen) {
                        ++depth;
                    } else if (inside == kTokRParen && depth-- == 0) {
                        break;
                    }
                }
                cppMacroNamedFunction_ = true;
                // A constructor has no return type: a word before it is a
                // macro the run does not define (CPP_member).
                const bool constructor =
                    name == std::string_view(cls->name).substr(0, cls->name.find('<'));
                return ParseCppMethod(cls, std::move(name), std::move(comment),
                                      constructor ? TypeText() : type, flags, nullptr,
                                      declaredConstexpr);
            }
            if (token_ == kTokLParen &&
                (OperatorDeclaratorFollows() ||
                 PointerDeclaratorFollows(
                     type.IsEmpty() &&
                     name != std::string_view(cls->name).substr(0, cls->name.find('<'))) ||
                 (NamesNoTypeYet(type.Text()) &&
                  (type.Text().ends_with("::") ||
                   std::ranges::any_of(
                       name,
                       [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; })) &&
                  NamedDeclaratorFollows()))) {
                // No parameter list starts with "*" or "&": the name is the
                // type of a pointer to a function, mp_err (*add)(mp_int*),
                // also where a macro writes the "*": GLenum (APIENTRYP f)();
                // nor is one a name alone followed by another list: the name
                // is the return type of a function named in parentheses,
                // Result (free)(Pool p), Result (Device::free)(Pool p),
                // ::ns::V (min)(), unless it is written in capitals as a
                // macro is, without a scope, whose call it then is
                // (DECLARE(A) (1, 2);).
                type.AppendToken(kTokIdentifier, name);
                continue;
            }
            if (token_ == kTokLess && !OnlyQualifiers(type.Text()) && !type.Text().ends_with(':') &&
                !EndsWithKeyWord(type.Text())) {
                // A name with arguments after a type: a specialisation of a
                // variable template (inline constexpr size_t size_v<T[N]> =
                // N;) declares no member of its own; one of a function
                // template is the function.
                TypeText list;
                if (SkipGenericArguments(list, true) == 0) {
                    return 0;
                }
                if (token_ == kTokAssign || token_ == kTokSemicolon || token_ == kTokLBrace) {
                    SkipCppStatement();
                    return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
                }
                if (token_ != kTokLParen) {
                    type.AppendToken(kTokIdentifier, name + list.Text());
                    continue;
                }
            }
            if (token_ == kTokLParen) {
                // Only a constructor or a destructor has no return type: a
                // word shaped like a macro before another method is its
                // type (static _OI copy(_II first);).
                if (name != cls->name && type.Text().find('~') == std::string::npos) {
                    macroWordIsType();
                }
                if (!type.IsEmpty() && type.Text().back() == '~') {
                    // What stands before "~" is the scope of a destructor
                    // defined outside its class (Scope::~Name).
                    type.SetLength(type.Length() - 1);
                    name = std::string("~").append(name);
                }
                return ParseCppMethod(cls, std::move(name), std::move(comment), type, flags,
                                      nullptr, declaredConstexpr);
            }
            // A brace after a typed name initialises it: int count{0};
            if (token_ == kTokComma || token_ == kTokAssign || token_ == kTokSemicolon ||
                ((token_ == kTokLBracket || token_ == kTokLBrace) && !type.IsEmpty())) {
                macroWordIsType();
                return ParseCppAttribute(cls, name, comment, type, attributeFlags(), line);
            }
            if (token_ == kTokColon && !type.IsEmpty()) {
                // A bit field: its width is not part of the type.
                while (token_ != kTokComma && token_ != kTokAssign && token_ != kTokSemicolon &&
                       token_ != kTokLBrace && token_ != kTokRBrace && token_ != kTokEnd) {
                    GetToken();
                }
                return ParseCppAttribute(cls, name, comment, type, attributeFlags(), line);
            }
            if (IsCppMacroWord(name) && name != cls->name) {
                if (token_ == kTokStar || token_ == kTokAmp || token_ == kTokAndAnd) {
                    type.AppendToken(kTokIdentifier, name); // a type: const BIO_ADDR* p
                } else if (OnlyQualifiers(type.Text())) {
                    cppMacroWord_ = name;
                }
                continue; // an attribute macro inside the declaration
            }
            type.AppendToken(kTokIdentifier, name);
            continue;
        }
        if (t == kTokOperator) {
            std::string name = ParseCppOperatorName();
            if (token_ == kTokIdentifier && IsFunctionMacro(tokenText_)) {
                // The rest of a macro that wrote the operator's name, the
                // parentheses of its parameters and qualifiers to follow
                // (operator() FUN_IMPL_(R&& r)(const)(return ...)).
                const std::string rest = LineAhead();
                LineScan scan{rest};
                scan.Blanks();
                if (scan.At('(')) {
                    GetToken();
                    cppMacroNamedFunction_ = true;
                }
            }
            if (token_ == kTokLParen) {
                return ParseCppMethod(cls, std::move(name), std::move(comment), type, flags,
                                      nullptr, declaredConstexpr);
            }
            type.AppendToken(kTokIdentifier, name);
            continue;
        }
        if (t == kTokConst) {
            // A const stays where it stands: before a "*" or "&" it
            // qualifies what is pointed at, and a return type keeps it; an
            // attribute takes the one of the member itself as its mode
            // (SplitMemberConst).
            type.AppendToken(t, tokenText_);
            GetToken();
            continue;
        }
        if (t == kTokStatic || t == kTokVirtual) {
            flags |= ModifierBitOf(t);
            GetToken();
            continue;
        }
        if (t == kTokLParen && !type.IsEmpty()) {
            // A pointer to a function: type (*name)(parameters).
            GetToken();
            TypeText declarator;
            declarator.AppendToken(kTokLParen, "(");
            // Class::* of a pointer to a member function stays in the type.
            // The words read when they are a name, qualified or not: the
            // scope words with their "::" and the last name apart.
            TypeText scope;
            std::string word;
            size_t wordMark = 0; // the declarator's length before the word
            bool onlyNames = true;
            while (token_ == kTokStar || token_ == kTokAmp || token_ == kTokAndAnd ||
                   token_ == kTokScope ||
                   (token_ == kTokIdentifier && declarator.Text().back() != '*' &&
                    declarator.Text().back() != '&')) {
                onlyNames = onlyNames && (token_ == kTokIdentifier || token_ == kTokScope);
                if (!word.empty() && token_ != kTokScope) {
                    // A word right before the "*" or "&", not a scope's, is
                    // a calling convention the run does not define
                    // (void (PR_CALLBACK *Finalize)(...)): no part of the
                    // type, which the compiler reads as void (*)(...).
                    declarator.SetLength(wordMark);
                    word.clear();
                }
                if (!word.empty()) {
                    scope.AppendToken(kTokIdentifier, word);
                    word.clear();
                }
                if (token_ == kTokIdentifier) {
                    word = tokenText_;
                    wordMark = declarator.Length();
                } else {
                    scope.AppendToken(token_, tokenText_);
                }
                declarator.AppendToken(token_, tokenText_);
                GetToken();
            }
            if (token_ == kTokLParen && word.empty() &&
                declarator.Text().find_first_not_of("(*&") == std::string::npos) {
                // A pointer to a function that returns a pointer to a
                // function: int (*(*f)(int))(void); f's own declarator and
                // parameters stand inside the outer one's parentheses.
                GetToken();
                TypeText inner;
                inner.AppendToken(kTokLParen, "(");
                while (token_ == kTokStar || token_ == kTokAmp) {
                    inner.AppendToken(token_, tokenText_);
                    GetToken();
                }
                if (token_ != kTokIdentifier) {
                    return ReportParseError(nullptr, "bad function type");
                }
                std::string name = tokenText_;
                const int line = lineCounter_;
                GetToken();
                if (token_ != kTokRParen) {
                    return ReportParseError(nullptr, "bad function type");
                }
                GetToken();
                inner.AppendToken(kTokRParen, ")");
                if (token_ != kTokLParen || SkipBalanced(inner, true, false) == 0 ||
                    token_ != kTokRParen) {
                    return ReportParseError(nullptr, "bad function type");
                }
                GetToken();
                declarator.AppendToken(kTokIdentifier, inner.Text());
                declarator.AppendToken(kTokRParen, ")");
                type.AppendToken(kTokIdentifier, declarator.Text());
                if (token_ == kTokLParen && SkipBalanced(type, true, false) == 0) {
                    return 0;
                }
                return ParseCppAttribute(cls, name, comment, type, attributeFlags(), line);
            }
            if (token_ == kTokOperator && onlyNames && word.empty() &&
                (scope.IsEmpty() || scope.Text().ends_with("::"))) {
                // An operator named in parentheses, as a macro-proof
                // declaration writes it: R (operator-)(const B& o) const;
                std::string name = ParseCppOperatorName();
                if (token_ == kTokRParen) {
                    GetToken();
                    if (token_ == kTokLParen) {
                        if (!scope.IsEmpty()) {
                            type.AppendToken(kTokIdentifier, scope.Text());
                        }
                        return ParseCppMethod(cls, std::move(name), std::move(comment), type, flags,
                                              nullptr, declaredConstexpr);
                    }
                }
                return ReportParseError(nullptr, "bad function type");
            }
            if (token_ == kTokRParen && onlyNames && !word.empty() &&
                (scope.IsEmpty() || scope.Text().ends_with("::"))) {
                // A method's name in parentheses: static auto (check)(int t);
                // void (Device::free)(Memory m) defines a member of another
                // scope, as void Device::free(Memory m) does.
                GetToken();
                if (token_ == kTokLParen) {
                    if (!scope.IsEmpty()) {
                        type.AppendToken(kTokIdentifier, scope.Text());
                    }
                    return ParseCppMethod(cls, std::move(word), std::move(comment), type, flags,
                                          nullptr, declaredConstexpr);
                }
                return ReportParseError(nullptr, "bad function type");
            }
            if (declarator.Length() < 2 || token_ != kTokIdentifier) {
                return ReportParseError(nullptr, "bad function type");
            }
            std::string name = tokenText_;
            const int line = lineCounter_;
            GetToken();
            // A definition outside its class names the class inside the
            // declarator: T (&S::get() const)[N], int (*S::table[8])(void).
            TypeText ownerScope;
            while (token_ == kTokScope || token_ == kTokLess) {
                TypeText arguments; // of a class template: T (&S<T, N>::get())[N]
                if (token_ == kTokLess && SkipGenericArguments(arguments, true) == 0) {
                    return 0;
                }
                if (token_ != kTokScope) {
                    return ReportParseError(nullptr, "bad function type");
                }
                GetToken();
                if (token_ != kTokIdentifier) {
                    return ReportParseError(nullptr, "bad function type");
                }
                ownerScope.AppendToken(kTokIdentifier, name + arguments.Text());
                ownerScope.AppendToken(kTokScope, "::");
                name = tokenText_;
                GetToken();
            }
            if (token_ == kTokLParen) {
                // A function that returns a pointer to a function:
                // int (*comparator(const T&))(const void*, const void*);
                return ParseCppMethod(cls, std::move(name), std::move(comment), type, flags,
                                      &declarator, declaredConstexpr, ownerScope.Text());
            }
            // An array of pointers to functions: void (*table[8])(void);
            while (token_ == kTokLBracket) {
                if (SkipBalanced(declarator, true, false) == 0) {
                    return 0;
                }
            }
            if (token_ != kTokRParen) {
                return ReportParseError(nullptr, "bad function type");
            }
            GetToken();
            declarator.AppendToken(kTokRParen, ")");
            type.AppendToken(kTokIdentifier, declarator.Text());
            if (token_ == kTokLParen && SkipBalanced(type, true, false) == 0) {
                return 0;
            }
            if (!ownerScope.IsEmpty()) {
                type.AppendToken(kTokIdentifier, ownerScope.Text());
            }
            return ParseCppAttribute(cls, name, comment, type, attributeFlags(), line);
        }
        if (t == kTokLParen) {
            if (ParseTypeName(type) == 0) {
                return 0;
            }
            continue;
        }
        if (t == kTokLess) {
            if (SkipGenericArguments(type, true) == 0) {
                return 0;
            }
            continue;
        }
        if (t == kTokLBrace) {
            // A block after a declaration the reader could not take apart:
            // passed over whole, so that its closing brace ends no scope.
            return SkipBody(nullptr, false) != 0 && token_ != kTokRBrace && token_ != kTokEnd ? 1
                                                                                              : 0;
        }
        type.AppendToken(t, tokenText_);
        GetToken();
    }
    if (token_ == kTokSemicolon) {
        GetToken();
    }
    return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
}

// operator followed by its symbol or type: operator==, operator(),
// operator[], operator const char*, operator std::string, operator new[].
std::string SourceParser::ParseCppOperatorName() {
    std::string name = "operator";
    GetToken();
    if (token_ == kTokLParen || token_ == kTokLBracket) {
        const int close = token_ == kTokLParen ? kTokRParen : kTokRBracket;
        GetToken();
        if (token_ == close) {
            name += close == kTokRParen ? "()" : "[]";
            GetToken();
        }
        return name;
    }
    if (token_ == kTokSemicolon || token_ == kTokRBrace || token_ == kTokEnd) {
        return name;
    }
    auto appendWord = [&] {
        name.push_back(' ');
        name += tokenText_;
        GetToken();
    };
    // A conversion to a globally qualified type: operator ::ns::Matcher<T>.
    const bool global = token_ == kTokScope;
    if (global) {
        GetToken();
        if (!IsWordToken(token_)) {
            return name + "::";
        }
    }
    if (!IsWordToken(token_)) {
        name += TokenText(token_, tokenText_);
        const bool lessEqual = token_ == kTokLessEqual;
        const bool literal = token_ == kTokString;
        GetToken();
        if (lessEqual && token_ == kTokGreater) {
            name += ">"; // operator<=>
            GetToken();
        } else if (literal && IsWordToken(token_)) {
            // A literal operator's suffix, which may be a keyword: operator""if.
            name += tokenText_;
            GetToken();
        }
        return name;
    }
    // A conversion to a template's type: operator Action<F>, operator ns::Matcher<T>.
    auto appendArguments = [&] {
        if (token_ == kTokLess) {
            TypeText list;
            SkipGenericArguments(list, true);
            name += list.Text();
        }
    };
    bool typeWord = IsTypeKeyword(token_) || token_ == kTokConst;
    if (global) {
        name += " ::";
        name += tokenText_;
        GetToken();
    } else {
        appendWord();
    }
    appendArguments();
    for (;;) {
        if (token_ == kTokConst || (typeWord && IsTypeKeyword(token_))) {
            typeWord = true;
            appendWord();
        } else if (token_ == kTokScope) {
            name += "::";
            GetToken();
            if (IsWordToken(token_)) {
                name += tokenText_;
                GetToken();
                appendArguments();
            }
        } else if (typeWord && token_ == kTokIdentifier) {
            typeWord = false;
            appendWord();
        } else {
            break;
        }
    }
    while (token_ == kTokStar || token_ == kTokAmp || token_ == kTokAndAnd) {
        name += TokenText(token_, tokenText_);
        GetToken();
    }
    if (token_ == kTokLBracket) {
        GetToken();
        if (token_ == kTokRBracket) {
            name += "[]";
            GetToken();
        }
    }
    return name;
}

// The text with each word that is a macro of the run standing for a name
// (written like a macro: GTEST_SAVER_) replaced by that name, so that a
// member's type names the class and not a macro no header defines.
std::string SourceParser::ExpandCppNameMacros(std::string text) const {
    if (objectMacros_.empty()) {
        return text;
    }
    auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    for (size_t at = 0; at < text.size();) {
        if (!isWordChar(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && isWordChar(text[end])) {
            ++end;
        }
        const std::string_view word(text.data() + at, end - at);
        const std::string* found = IsMacroWord(word) ? NameMacroText(word) : nullptr;
        if (found == nullptr) {
            at = end;
            continue;
        }
        text.replace(at, end - at, *found);
        at += found->size();
    }
    return text;
}

// The rest of a member that could not be read: up to and including its ";",
// never past the "}" that closes the class, so that the class and the
// namespace around it end where they end. 0 when the class ends here.
int SourceParser::SkipCppMemberRest() {
    TypeText discarded;
    SkipBalanced(discarded, false, false);
    if (token_ == kTokSemicolon) {
        GetToken();
    }
    return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
}

// Declarators after the first name:  name [dims] [= init] , [*|&] name ... ;
// The comment goes to every declarator; a comment that begins on the line of
// the first name (a trailing comment) replaces the last one's.
int SourceParser::ParseCppAttribute(SourceSymbol* scope, const std::string& name,
                                    const OwnedText& comment, TypeText& type, int flags, int line) {
    if (token_ != kTokComma && token_ != kTokAssign && token_ != kTokLBracket &&
        token_ != kTokLBrace && token_ != kTokSemicolon) {
        ReportParseError(scope, ", or = or ; expected");
        return SkipCppMemberRest();
    }
    std::string declarator = name;
    SourceSymbol* last = nullptr;
    bool named = true; // false for an unnamed bit field: unsigned a : 7, : 1;
    // Each declarator after the first adds its own "*", "&" and bounds to
    // the declaration's specifiers, not to the first one's type.
    size_t specifiers = DeclarationSpecifiersLength(type.Text());
    for (;;) {
        while (token_ == kTokLBracket) {
            if (SkipBalanced(type, true, false) == 0) {
                return 0;
            }
        }
        SkipCppDeclaratorAttributes();
        if (named) {
            auto [memberType, memberConst] = SplitMemberConst(type.ToHeapString());
            if (!cppMemberTemplate_.empty()) {
                // A variable template keeps its head before its type, as a
                // function template does before its return type.
                memberType = cppMemberTemplate_ + " " + memberType;
                cppMemberTemplate_.clear();
            }
            last = scope->AddChild(language_, declarator, std::nullopt, kNodeAttribute,
                                   flags | (memberConst ? int(kModConst) : 0), memberType,
                                   std::nullopt, comment);
        }
        if (token_ == kTokLBrace && language_ == kLangCpp && named) {
            // A default member initialiser in braces keeps them: int n{0}.
            TypeText initializer(TypeText::kMaxValueLength);
            if (SkipBalanced(initializer, true, false) == 0) {
                return 0;
            }
            if (!initializer.IsEmpty()) {
                last->text2 = initializer.Text();
            }
        }
        if (token_ == kTokAssign && language_ == kLangCpp) {
            // Each declarator's value ends at the "," that begins the next
            // declarator: uint64_t h0 = 0, h1 = 0; declares both.
            // A "<" before the "," may open template arguments holding it,
            // or compare: such a value runs to the ";" as one.
            GetToken();
            TypeText initializer(TypeText::kMaxValueLength);
            if (SkipBalanced(initializer, false, true) == 0) {
                return 0;
            }
            if (token_ == kTokComma && initializer.Text().find('<') != std::string::npos) {
                initializer.AppendToken(token_, tokenText_);
                GetToken();
                if (SkipBalanced(initializer, false, false) == 0) {
                    return 0;
                }
            }
            if (last != nullptr && named && !initializer.IsEmpty()) {
                last->text2 = initializer.Text();
            }
        }
        if (token_ != kTokComma) {
            break;
        }
        type.SetLength(specifiers);
        if (!cppUnnamedEnumBody_.empty()) {
            // The first declarator's type declared the constants of an
            // unnamed enumeration; the others name its type.
            std::string again = type.Text();
            if (const size_t at = again.find(cppUnnamedEnumBody_); at != std::string::npos) {
                again.replace(at, cppUnnamedEnumBody_.size(), cppUnnamedEnumAgain_);
                type.Clear();
                type.AppendToken(kTokIdentifier, again);
                specifiers = type.Length();
            }
            cppUnnamedEnumBody_.clear();
        }
        GetToken();
        while (token_ == kTokStar || token_ == kTokAmp || token_ == kTokAndAnd ||
               (token_ == kTokConst && !type.Text().empty() && type.Text().back() == '*')) {
            type.AppendToken(token_, tokenText_);
            GetToken();
        }
        named = token_ != kTokColon;
        if (named && token_ != kTokIdentifier) {
            ReportParseError(scope, "; expected");
            return SkipCppMemberRest();
        }
        if (named) {
            declarator = tokenText_;
            GetToken();
            SkipCppDeclaratorAttributes();
        }
        if (token_ == kTokColon) {
            // Another bit field of the declaration: unsigned a : 4, b : 4;
            while (token_ != kTokComma && token_ != kTokAssign && token_ != kTokSemicolon &&
                   token_ != kTokLBrace && token_ != kTokRBrace && token_ != kTokEnd) {
                GetToken();
            }
        }
    }
    if (token_ == kTokAssign) {
        // A member of C++ keeps its initial value: a static one declared
        // "auto" cannot be declared again without it, and another's is the
        // default its constructors give it.
        // The value is kept whole, as one in braces is: a parenthesised
        // one ((1 << kShift)) is the value of a constant an array bound or
        // another constant names, and written back shortened it would be
        // left out.
        const bool keep = language_ == kLangCpp;
        if (keep) {
            GetToken();
        }
        TypeText initializer(TypeText::kMaxValueLength);
        if (SkipBalanced(initializer, false, false) == 0) {
            return 0;
        }
        if (keep && !initializer.IsEmpty()) {
            last->text2 = initializer.Text();
        }
    }
    if (token_ != kTokSemicolon) {
        ReportParseError(scope, "; expected");
        return SkipCppMemberRest();
    }
    GetToken();
    if (commentSeen_ && commentLine_ == line && !comment_.empty()) {
        last->comment = TakeComment();
    }
    return 1;
}

// name ( parameters ) [const] [: initialisers] [throw (...)] [= 0] (; | body)
// A name followed by anything else was a macro call standing in the class
// body: its node is dropped, with a parenthesised group and ";" after it.
int SourceParser::ParseCppMethod(SourceSymbol* cls, std::string name, OwnedText comment,
                                 const TypeText& type, int flags, const TypeText* pointerDeclarator,
                                 bool constexprDeclared, std::string_view ownerScope) {
    // Built apart and added once it is known to be a method.
    auto method = std::make_unique<SourceSymbol>(std::move(name), std::nullopt);
    method->kind = kNodeMethod;
    method->flags = flags;
    method->cppConstexpr = constexprDeclared;
    method->text1 = type.ToHeapString();
    if (!cppMemberTemplate_.empty()) {
        const std::string& returns = *method->text1;
        method->text1 = returns.empty() ? cppMemberTemplate_ : cppMemberTemplate_ + " " + returns;
        cppMemberTemplate_.clear();
    }
    method->comment = std::move(comment);
    cppValueArgument_ = false;
    if (token_ != kTokLParen) {
        return ReportParseError(method.get(), "( expected");
    }
    GetToken();
    while (token_ != kTokRParen && token_ != kTokRBrace && token_ != kTokSemicolon &&
           token_ != kTokEnd) {
        // A word shaped like a macro that the run does not define is passed
        // over as an attribute, unless what follows it shows that it is the
        // type (a template parameter so named: _II* p, _II first, _II).
        TypeText paramType;
        std::string macroType;
        cppMacroWord_.clear();
        if (SkipCppAttributes()) {
            const bool typed = token_ == kTokStar || token_ == kTokAmp || token_ == kTokAndAnd ||
                               token_ == kTokEllipsis || token_ == kTokComma ||
                               token_ == kTokRParen || token_ == kTokAssign;
            if (cppMacroWord_.empty() || !(typed || token_ == kTokIdentifier)) {
                continue;
            }
            if (typed) {
                paramType.AppendToken(kTokIdentifier, cppMacroWord_);
            } else {
                macroType = cppMacroWord_;
            }
        }
        // "typename" stays with a dependent type (typename T::type).
        if (paramType.IsEmpty() && token_ == kTokIdentifier && tokenText_ == "typename") {
            paramType.AppendToken(token_, tokenText_);
            GetToken();
        }
        if (paramType.IsEmpty() && !StartsCppType(token_)) {
            cppValueArgument_ = cppValueArgument_ || token_ == kTokNumber || token_ == kTokString ||
                                token_ == kTokCharacter;
            GetToken();
            continue;
        }
        // A pointer to a function is named inside its brackets.
        std::string paramName;
        if (ParseTypeName(paramType, &paramName) == 0) {
            return 0;
        }
        if (!macroType.empty() && paramName.empty() &&
            (token_ == kTokComma || token_ == kTokRParen || token_ == kTokAssign ||
             token_ == kTokLBracket)) {
            // _II first: the word read as the type names the parameter; its
            // bounds stay with the type (OSSL_PARAM params[]).
            const std::string read = paramType.Text();
            const size_t bounds = read.find('[');
            const std::string word = read.substr(0, bounds);
            if (!word.empty() && !IsCppReservedWord(word) && std::ranges::all_of(word, [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
                })) {
                paramName = word;
                paramType = TypeText();
                paramType.AppendToken(kTokIdentifier,
                                      macroType + (bounds != std::string::npos ? read.substr(bounds)
                                                                               : std::string()));
            }
        }
        if (token_ != kTokIdentifier && token_ != kTokComma && token_ != kTokRParen &&
            token_ != kTokAssign) {
            return ReportParseError(method.get(), "identifier or , or ) expected");
        }
        if (token_ == kTokIdentifier) {
            paramName = tokenText_;
            GetToken();
            // A pointer to a member, "T Class::* name": the words before
            // "::*" name the class and belong to the type.
            while (token_ == kTokScope && !paramName.empty()) {
                paramType.AppendToken(kTokIdentifier, paramName);
                paramType.AppendToken(kTokScope, "::");
                paramName.clear();
                GetToken();
                if (token_ == kTokIdentifier) {
                    paramName = tokenText_;
                    GetToken();
                } else if (token_ == kTokStar) {
                    paramType.AppendToken(token_, tokenText_);
                    GetToken();
                    while (token_ == kTokConst || token_ == kTokVolatile) {
                        paramType.AppendToken(token_, tokenText_);
                        GetToken();
                    }
                    if (token_ == kTokIdentifier) {
                        paramName = tokenText_;
                        GetToken();
                    }
                    break;
                }
            }
            while (token_ == kTokLBracket) {
                if (SkipBalanced(paramType, true, false) == 0) {
                    return 0;
                }
            }
        }
        SourceSymbol* param =
            method->AddChild(language_, paramName, std::nullopt, kNodeParameter, 0,
                             paramType.ToHeapString(), std::nullopt, std::nullopt);
        if (token_ == kTokAssign) {
            GetToken();
            TypeText value;
            if (SkipCppValue(value) == 0) {
                return 0;
            }
            param->text2 = value.Text();
        }
        if (token_ == kTokComma) {
            GetToken();
        }
    }
    if (token_ != kTokRParen) {
        return ReportParseError(method.get(), ") expected");
    }
    // "f(void)" declares no parameter: it is "f()".
    if (const SourceSymbol* only = method->firstChild.get();
        only != nullptr && only->next == nullptr && only->kind == kNodeParameter &&
        only->name.empty() && only->text1 == "void" && !only->text2.has_value()) {
        method->DeleteChildAfter(nullptr);
    }
    GetToken();
    const bool macroNamed = std::exchange(cppMacroNamedFunction_, false);
    if (macroNamed && token_ != kTokLParen && token_ != kTokLBrace) {
        // A macro call with two argument lists (DECLARE_X(A) (1, 2);), not
        // a function: no qualifiers or body follow.
        if (token_ == kTokSemicolon) {
            GetToken();
        }
        return 1;
    }
    if (macroNamed && token_ == kTokLParen) {
        // The qualifiers the macro puts after the parameters, in their own
        // parentheses: (const), (const requires C<T>), (noexcept(...)); or,
        // without them, a body that is one expression: (return x.read()).
        TypeText qualifiers;
        if (SkipBalanced(qualifiers, true, false) == 0) {
            return 0;
        }
        const std::string& written = qualifiers.Text();
        // The word the list opens with, whatever follows it: "(return(a, b))"
        // is as much a body as "(return a)".
        auto opensWith = [&](std::string_view word) {
            const size_t end = word.size() + 1;
            return written.starts_with("(") && written.compare(1, word.size(), word) == 0 &&
                   (written.size() == end ||
                    !(std::isalnum(static_cast<unsigned char>(written[end])) != 0 ||
                      written[end] == '_'));
        };
        if (opensWith("return")) {
            cls->AppendChild(std::move(method));
            return 1;
        }
        if (opensWith("const")) {
            method->flags |= kModConst;
        }
        if (token_ == kTokLParen) {
            // A body that is one expression: (return invoke(fun_, it)).
            cls->AppendChild(std::move(method));
            TypeText body;
            return SkipBalanced(body, true, false) == 0 ? 0 : 1;
        }
    }
    // The qualifiers after the parameters (const, noexcept, override, a
    // requires clause, an initializer list, = 0): 0 after an error.
    bool functionTry = false;
    auto readQualifiers = [&]() -> int {
        for (;;) {
            if (token_ == kTokConst) {
                method->flags |= kModConst;
                GetToken();
            } else if (IsTrailingSpecifier(token_, tokenText_)) {
                const bool condition = token_ == kTokIdentifier && tokenText_ == "noexcept";
                if (token_ == kTokIdentifier && tokenText_ == "override") {
                    method->flags |= kModOverride;
                } else if (token_ == kTokIdentifier && tokenText_ == "final") {
                    method->flags |= kModFinal;
                }
                GetToken();
                // noexcept, noexcept(true): the method throws nothing; a
                // condition that depends on the template's arguments says
                // nothing a declaration without it could keep.
                method->cppNoexcept = method->cppNoexcept || (condition && token_ != kTokLParen);
                if (condition && token_ == kTokLParen) {
                    TypeText written;
                    if (SkipBalanced(written, true, false) == 0) {
                        return 0;
                    }
                    method->cppNoexcept = method->cppNoexcept || written.Text() == "(true)";
                }
            } else if (token_ == kTokIdentifier && tokenText_ == "requires") {
                SkipCppRequires();
            } else if (token_ == kTokLBracket ||
                       (token_ == kTokIdentifier && IsAttributeWord(tokenText_)) ||
                       CurrentWordIsCppMacro()) {
                SkipCppAttributes();
            } else if (token_ == kTokArrow) {
                SkipCppTrailingReturn(method.get());
            } else if (token_ == KeywordToken("try") && !functionTry) {
                // A function-try-block: S(int* p) try : a(p) { } catch (...) { }
                functionTry = true;
                GetToken();
            } else if (token_ == kTokColon) {
                SkipCppInitializers();
            } else if (token_ == kTokThrow) {
                // throw() is the older spelling of noexcept.
                auto thrown = [&] {
                    int count = 0;
                    for (const SourceSymbol* c = method->firstChild.get(); c != nullptr;
                         c = c->next.get()) {
                        count += c->kind == kNodeException ? 1 : 0;
                    }
                    return count;
                };
                const int before = thrown();
                if (ParseRaisesClause(method.get()) == 0) {
                    return 0;
                }
                method->cppNoexcept = method->cppNoexcept || thrown() == before;
            } else if (token_ == kTokAssign) {
                GetToken(); // = 0, = default, = delete
                if (token_ == kTokNumber && tokenText_ == "0") {
                    method->flags |= kModAbstract; // pure virtual
                } else if (token_ == KeywordToken("delete")) {
                    method->cppDeleted = true;
                }
                if (token_ != kTokSemicolon && token_ != kTokEnd) {
                    GetToken();
                }
            } else {
                return 1;
            }
        }
    };
    if (pointerDeclarator != nullptr) {
        // The parameters read were the function's own, and so are the
        // qualifiers after them (T (&get() const noexcept)[N]); after the
        // declarator's closing parenthesis comes the parameter list of the
        // function it returns a pointer to, or the bounds of the array it
        // returns a reference to: the return type is that pointer.
        if (readQualifiers() == 0) {
            return 0;
        }
        if (token_ != kTokRParen) {
            return ReportParseError(method.get(), "bad function type");
        }
        GetToken();
        TypeText returns = type;
        TypeText declarator = *pointerDeclarator;
        declarator.AppendToken(kTokRParen, ")");
        returns.AppendToken(kTokIdentifier, declarator.Text());
        while (token_ == kTokLParen || token_ == kTokLBracket) {
            if (SkipBalanced(returns, true, false) == 0) {
                return 0;
            }
        }
        // The return type written so far ends with the type read before
        // the declarator (after a member template's head, when it has one).
        const std::string& written = *method->text1;
        const size_t before = std::min(written.size(), type.ToHeapString().size());
        method->text1 = written.substr(0, written.size() - before) + returns.Text();
        if (!ownerScope.empty()) {
            *method->text1 += ' ';
            *method->text1 += ownerScope;
        }
    }
    if (readQualifiers() == 0) {
        return 0;
    }
    if (token_ == kTokSemicolon) {
        cls->AppendChild(std::move(method));
        GetToken();
        return 1;
    }
    if (token_ == kTokLBrace) {
        SourceSymbol* added = cls->AppendChild(std::move(method));
        if (SkipBody(added, false) == 0) {
            return 0;
        }
        // The handlers of a function-try-block belong to its body.
        while (functionTry && token_ == KeywordToken("catch")) {
            GetToken();
            TypeText caught;
            if ((token_ == kTokLParen && SkipBalanced(caught, true, false) == 0) ||
                token_ != kTokLBrace || SkipBody(nullptr, false) == 0) {
                return ReportParseError(added, "bad function try block");
            }
        }
        return 1;
    }
    if (type.IsEmpty() || cls->kind != kNodeClass) {
        // A name and its parentheses alone are a call of a macro the run
        // does not define (Q_DECLARE_PRIVATE(X), DECLARE(A) (1, 2);), passed
        // over as the compiler's preprocessor would have replaced it; so is
        // a further list, which such a call writes. At namespace level a
        // declaration not read (const T t((T::init()));) is passed over
        // quietly, as a variable with its constructor's arguments is: the
        // error line is for a class's members.
        if (token_ == kTokLParen) {
            TypeText discarded;
            if (SkipBalanced(discarded, true, false) == 0) {
                return 0;
            }
            if (token_ == kTokSemicolon) {
                GetToken();
            }
        }
        return 1;
    }
    // A function's head, its type before its name, followed by anything
    // else is not read further: the head is kept, and the error line says
    // the rest was passed over. A further list after a typed member's
    // parameters is no macro call either: the member is not passed over
    // quietly.
    SourceSymbol* added = cls->AppendChild(std::move(method));
    return ReportParseError(added, "; or { expected");
}

// -> type   up to the body, ";" or "="; a method declared "auto" takes it as
// its return type, after the head of a function template when it has one
// ("template <typename T> auto" gives "template <typename T> T&"), unless it
// names a parameter or "this" (decltype(t.save())), which only a type
// written after the parameters can.
void SourceParser::SkipCppTrailingReturn(SourceSymbol* method) {
    GetToken();
    TypeText type;
    while (token_ != kTokSemicolon && token_ != kTokLBrace && token_ != kTokAssign &&
           token_ != kTokRBrace && token_ != kTokEnd) {
        if (token_ == kTokLParen) {
            if (SkipBalanced(type, true, false) == 0) {
                return;
            }
            continue;
        }
        type.AppendToken(token_, tokenText_);
        GetToken();
    }
    if (!method->text1 || type.IsEmpty()) {
        return;
    }
    const std::string& trailing = type.Text();
    auto names = [&](std::string_view word) {
        for (size_t at = trailing.find(word); at != std::string::npos;
             at = trailing.find(word, at + 1)) {
            const size_t end = at + word.size();
            auto wordChar = [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
            };
            if ((at == 0 || !wordChar(trailing[at - 1])) &&
                (end == trailing.size() || !wordChar(trailing[end]))) {
                return true;
            }
        }
        return false;
    };
    if (names("this")) {
        return;
    }
    for (const SourceSymbol* p = method->firstChild.get(); p != nullptr; p = p->next.get()) {
        if (p->kind == kNodeParameter && !p->name.empty() && names(p->name)) {
            return;
        }
    }
    std::string& returns = *method->text1;
    if (returns == "auto") {
        returns = type.ToHeapString();
    } else if (returns.ends_with("> auto") && returns.starts_with("template")) {
        returns.replace(returns.size() - 4, 4, type.ToHeapString());
    }
}

// : member(args), base{args} ...   up to the body or ";". A brace right after
// a name or a template argument list initialises a member; any other opens
// the body.
void SourceParser::SkipCppInitializers() {
    int previous = token_;
    GetToken();
    while (token_ != kTokSemicolon && token_ != kTokEnd) {
        if (token_ == kTokLBrace && previous != kTokIdentifier && previous != kTokGreater) {
            return;
        }
        if (token_ == kTokLParen || token_ == kTokLBrace) {
            TypeText discarded;
            if (SkipBalanced(discarded, true, false) == 0) {
                return;
            }
            previous = kTokRParen;
            continue;
        }
        if (token_ == kTokRBrace) {
            return;
        }
        previous = token_;
        GetToken();
    }
}

} // namespace qm
