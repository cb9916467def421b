// The PHP parser: only the code between the tags <?php and ?> is read, and
// there only namespace statements, imports (use) and class, interface and
// trait declarations (read by JavaFamilyParser). A file starts with no
// qualifier; a namespace statement (namespace A\B; or namespace A\B { ... })
// makes "A.B" the qualifier of the declarations after it, so that classes
// of one name in two namespaces stay two.
#include "reverse/LanguageParsers.h"

#include "reverse/SourceLanguage.h"

namespace qm {

namespace {

constexpr int kAbstract = KeywordToken("abstract");
constexpr int kClass = KeywordToken("class");
constexpr int kInterface = KeywordToken("interface");
constexpr int kUse = KeywordToken("use");

// A name written with backslashes (A\B\C, \A\B) as its parts joined by
// dots; empty when no name stands at the current token.
std::string ReadPhpName(SourceParser& p) {
    std::string name;
    if (p.Token() == kTokBackslash) {
        p.GetToken();
    }
    while (p.Token() == kTokIdentifier) {
        name += (name.empty() ? "" : ".") + p.CurrentText();
        p.GetToken();
        if (p.Token() != kTokBackslash) {
            break;
        }
        p.GetToken();
    }
    return name;
}

// use A\B [as C], D\{E, F as G}, ... ;   (use function and use const import
// no class and are passed over).
void ReadPhpUses(SourceParser& p, JavaFamilyParser& types) {
    p.GetToken();
    if (p.Token() == kTokIdentifier &&
        (p.CurrentText() == "function" || p.CurrentText() == "const")) {
        while (p.Token() != kTokSemicolon && p.Token() != kTokEnd) {
            p.GetToken();
        }
        return;
    }
    std::string prefix;
    while (p.Token() != kTokSemicolon && p.Token() != kTokEnd && p.Token() != kTokPhpClose) {
        if (p.Token() == kTokComma) {
            p.GetToken();
            continue;
        }
        if (p.Token() == kTokRBrace) {
            prefix.clear();
            p.GetToken();
            continue;
        }
        std::string path = ReadPhpName(p);
        if (p.Token() == kTokLBrace) {
            // a group: the names inside continue this one
            prefix = path;
            p.GetToken();
            continue;
        }
        if (path.empty()) {
            p.GetToken();
            continue;
        }
        if (!prefix.empty()) {
            path = prefix + "." + path;
        }
        std::string alias = path.substr(path.rfind('.') + 1);
        if (p.CurrentText() == "as") {
            p.GetToken();
            if (p.Token() == kTokIdentifier) {
                alias = p.CurrentText();
                p.GetToken();
            }
        }
        types.AddPhpUse(alias, std::move(path));
    }
}

} // namespace

int ParsePhpInput(SourceParser& p) {
    p.SetCurrentNamespace(std::nullopt);
    JavaFamilyParser types(p);
    bool inCode = false;
    int previous = kTokNone;
    p.GetToken();
    while (p.Token() != kTokEnd) {
        int t = p.Token();
        if (!inCode || t == kTokPhpClose) {
            inCode = t == kTokPhpOpen;
            p.GetToken();
            continue;
        }
        if (previous != kTokScope && previous != kTokArrow && previous != kTokBackslash &&
            t == kTokIdentifier && p.CurrentText() == "namespace") {
            p.GetToken();
            if (p.Token() != kTokBackslash) {
                // namespace\f() is a call; namespace A\B; and namespace { }
                // name the namespace of what follows.
                const std::string name = ReadPhpName(p);
                p.SetCurrentNamespace(name.empty() ? OwnedText() : OwnedText(name));
                types.ClearPhpUses();
            }
            previous = kTokNone;
            continue;
        }
        if (t == kUse && previous != kTokRParen) {
            // An import at file level; a closure's use (...) follows its ")".
            ReadPhpUses(p, types);
            previous = kTokNone;
            continue;
        }
        // Name::class and $x->class name no declaration.
        const bool trait = t == kTokIdentifier && p.CurrentText() == "trait";
        bool declares = previous != kTokScope && previous != kTokArrow &&
                        (t == kAbstract || t == kClass || t == kInterface || trait);
        if (!declares) {
            previous = t;
            p.GetToken();
            continue;
        }
        int modifiers = kModPublic;
        if (t == kAbstract) {
            modifiers |= kModAbstract;
            p.GetToken();
        }
        previous = kTokNone;
        if (p.Token() == kClass || p.Token() == kInterface ||
            (p.Token() == kTokIdentifier && p.CurrentText() == "trait")) {
            types.ParseType(nullptr, modifiers);
        }
    }
    return 1;
}

int SourceParser::ParsePhpFile(const std::string& path) {
    if (!OpenSourceFile(path)) {
        return 0;
    }
    ParsePhpInput(*this);
    return CloseSourceFile() == 0 ? 1 : 0;
}

} // namespace qm
