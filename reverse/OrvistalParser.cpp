// The Orvistal parser. A source file is one orv element: its properties (the
// domain property gives the qualifier of the file's classes), then classes
// and load elements. Class bodies hold fields, methods, text methods and
// user-interface elements written as tags; the tokenizer's tag mode, on
// between members, turns "<name" into an open-tag token.
#include "reverse/LanguageParsers.h"

#include "reverse/SourceLanguage.h"

#include <algorithm>

namespace qm {

namespace {

// Token codes of the keywords tested in more than one place below, computed once at compile time
// so each comparison is a plain integer test.
constexpr int kAbstract = KeywordToken("abstract");
constexpr int kClass = KeywordToken("class");
constexpr int kEnum = KeywordToken("enum");
constexpr int kExtends = KeywordToken("extends");
constexpr int kImplements = KeywordToken("implements");

// Cap on the classes whose bodies are open at once. ParseClass and ParseMember call each other for
// nested classes, so without this limit deeply nested input would grow the call stack without
// bound.
constexpr int kMaxClassNesting = 64;

// Linear search over the braced list. The lists are short and fixed, so no table is needed.
bool IsOneOf(int t, std::initializer_list<int> words) {
    return std::find(words.begin(), words.end(), t) != words.end();
}

// The words that may stand before a top-level class. Access words are left out because
// ParseTopLevelItem reports them separately instead of adding their bits.
bool IsTopLevelModifier(int t) {
    return IsOneOf(t, {kAbstract, KeywordToken("clocal"), KeywordToken("final"),
                       KeywordToken("generated"), KeywordToken("mutual"), KeywordToken("remote"),
                       KeywordToken("singleton"), KeywordToken("slocal")});
}

// A superset covering every member kind. It includes access words and words that suit only fields
// or only methods (getable, setable, delayed, synchronized), so ParseField and ParseMethod report
// and strip the ones that do not apply to them.
bool IsMemberModifier(int t) {
    return IsOneOf(t, {KeywordToken("private"), KeywordToken("protected"), KeywordToken("public"),
                       KeywordToken("static"), kAbstract, KeywordToken("final"),
                       KeywordToken("clocal"), KeywordToken("slocal"), KeywordToken("remote"),
                       KeywordToken("synchronized"), KeywordToken("singleton"),
                       KeywordToken("mutual"), KeywordToken("generated"), KeywordToken("getable"),
                       KeywordToken("setable"), KeywordToken("delayed")});
}

// A "text" tag or any "text."-prefixed tag starts a text method rather than a user-interface
// element. For example, "text.html" matches here but "textual" does not.
bool IsTextTag(const std::string& name) {
    return name == "text" || name.starts_with("text.");
}

// Recursive-descent reader over SourceParser's tokenizer. ParseFile calls ParseProperties and then
// ParseTopLevelItem, which calls ParseClass, whose ParseMember loop dispatches to ParseElement,
// ParseField, ParseMethod or a nested ParseClass. Member readers return 1 when another member may
// follow and 0 at the class's "}", at the end of input, or after an error.
class OrvistalParser {
  public:
    explicit OrvistalParser(SourceParser& parser) : p_(parser), lang_(parser.Language()) {}

    int ParseFile();

  private:
    void ParseProperties();
    void ParseTopLevelItem();
    void SkipStatement();
    int SkipElement(bool isLoad);
    int ParseClass(SourceSymbol* enclosing, int modifiers, OwnedText comment);
    int ParseExtendsList(SourceSymbol* node, SourceSymbol* enclosing);
    int ParseMember(SourceSymbol* node);
    int ParseElement(SourceSymbol* node, int modifiers, OwnedText comment);
    int ParseField(SourceSymbol* node, std::string name, TypeText& type, int modifiers,
                   OwnedText comment, int line);
    int ParseMethod(SourceSymbol* node, const std::string& name, const TypeText& type,
                    int modifiers, OwnedText comment, bool textMethod);
    void SkipToSemicolon();
    // Reads the next token with tag mode on, as between members.
    void NextInTagMode() {
        p_.SetTagMode(true);
        p_.GetToken();
    }

    SourceParser& p_;
    int lang_;
    // The number of class bodies being read. It is compared with kMaxClassNesting.
    int depth_ = 0;
};

int OrvistalParser::ParseFile() {
    // Clears the qualifier left by any earlier input, so classes in a file without a domain
    // property get none.
    p_.SetCurrentNamespace(std::nullopt);
    // Tag mode has to be on before the first token, so that "<orv" arrives as an open-tag token.
    p_.SetTagMode(true);
    p_.GetToken();
    if (p_.Token() != kTokOpenTag || p_.CurrentText() != "orv") {
        return 1; // not an Orvistal source: nothing is recorded
    }
    p_.GetToken();
    ParseProperties();
    // Any close tag ends the top level. Nested ones are consumed by SkipElement, so a close tag
    // here should be the file's own.
    while (p_.Token() != kTokEnd && p_.Token() != kTokCloseTag) {
        ParseTopLevelItem();
    }
    // Covers both input that ends without a close tag and a close tag that names something other
    // than orv. Either way 1 is returned, because errors go through ReportParseError.
    if (p_.Token() == kTokEnd || p_.CurrentText() != "orv") {
        p_.ReportParseError(nullptr, "</orv> expected");
    }
    return 1;
}

// name = value ... >   (a value in braces is skipped)
void OrvistalParser::ParseProperties() {
    while (p_.Token() != kTokGreater && p_.Token() != kTokEmptyTagEnd && p_.Token() != kTokEnd) {
        // A bad name or a missing "=" is reported once; the property is
        // then read on as if they were there.
        std::string name;
        // A bad name leaves name empty, so it can never match "domain" below.
        if (p_.Token() != kTokIdentifier) {
            p_.ReportParseError(nullptr, "property name expected");
        } else {
            name = p_.CurrentText();
        }
        p_.GetToken();
        if (p_.Token() != kTokAssign) {
            p_.ReportParseError(nullptr, "'=' expected");
        } else {
            p_.GetToken();
        }
        // A property with no value ends the list here. The ">" or "/>" is then handled after the
        // loop.
        if (p_.Token() == kTokGreater || p_.Token() == kTokEmptyTagEnd) {
            break;
        }
        // A braced value is skipped token by token up to the first "}". The "}" itself is consumed
        // at the bottom of the loop.
        if (p_.Token() == kTokLBrace) {
            while (p_.Token() != kTokRBrace && p_.Token() != kTokEnd) {
                p_.GetToken();
            }
            if (p_.Token() == kTokEnd) {
                p_.ReportParseError(nullptr, "'}' expected");
                return;
            }
        } else if (name == "domain" && p_.Token() == kTokString) {
            std::string domain = p_.CurrentText();
            domain = domain.size() >= 2 ? domain.substr(1, domain.size() - 2) : std::string();
            std::replace(domain.begin(), domain.end(), '/', '.');
            std::replace(domain.begin(), domain.end(), '\\', '.');
            p_.SetCurrentNamespace(domain);
        }
        if (p_.Token() != kTokEnd) {
            p_.GetToken();
        }
    }
    // Only ">" opens the orv body. A "/>" is reported and stepped over, leaving ParseFile at
    // whatever follows.
    if (p_.Token() == kTokGreater) {
        p_.GetToken();
    } else {
        p_.ReportParseError(nullptr, "'>' expected");
        if (p_.Token() == kTokEmptyTagEnd) {
            p_.GetToken();
        }
    }
}

// Each call consumes at least one token: a modifier, the class keyword, the tag, the stray "}", or
// a statement. This guarantees that ParseFile's loop always advances.
void OrvistalParser::ParseTopLevelItem() {
    int modifiers = 0;
    bool accessReported = false;
    for (;;) {
        if (IsTopLevelModifier(p_.Token())) {
            modifiers |= ModifierBitOf(p_.Token());
        } else if (IsOneOf(p_.Token(), {KeywordToken("private"), KeywordToken("protected"),
                                        KeywordToken("public")})) {
            // A class has no access of its own ("public class"): said once,
            // and the class is read all the same, not skipped with the
            // classes after it.
            if (!accessReported) {
                p_.ReportParseError(nullptr, "illegal modifier for class");
                accessReported = true;
            }
        } else {
            break;
        }
        p_.GetToken();
    }
    int t = p_.Token();
    if (t == kClass) {
        // The pending comment goes with the class. It then replaces the comment of a class already
        // in the table only when one is present.
        ParseClass(nullptr, modifiers, p_.TakeComment());
    } else if (t == kTokOpenTag) {
        bool isLoad = p_.CurrentText() == "load";
        // A top-level tag other than load is still skipped as a whole element after the report, so
        // the tags nested in it are not read as items.
        if (!isLoad) {
            p_.ReportParseError(nullptr, "<load> expected");
        }
        p_.GetToken();
        SkipElement(isLoad);
    } else if (t == kTokRBrace) {
        p_.ReportParseError(nullptr, "unexpected '}'");
        p_.GetToken();
    } else if (t != kTokEnd && t != kTokCloseTag) {
        // Anything else is skipped up to its ";". A close tag or end of input is left for
        // ParseFile.
        SkipStatement();
    }
}

// Up to and including the ";" outside brackets; a closing bracket that
// opens nothing is skipped by itself.
void OrvistalParser::SkipStatement() {
    auto closing = [](int t) { return t == kTokRBrace || t == kTokRParen || t == kTokRBracket; };
    // A leading closing bracket is consumed alone so that the caller makes progress. An unmatched
    // one met later stops the skip without being consumed, and the next call then lands here.
    if (closing(p_.Token())) {
        p_.GetToken();
        return;
    }
    int depth = 0;
    // At depth 0 a close tag stops the skip unconsumed, so that "</orv>" still ends the file.
    while (p_.Token() != kTokEnd && !(depth == 0 && p_.Token() == kTokCloseTag)) {
        int t = p_.Token();
        if (t == kTokLBrace || t == kTokLParen || t == kTokLBracket) {
            ++depth;
        } else if (closing(t)) {
            if (depth == 0) {
                return;
            }
            --depth;
        } else if (t == kTokSemicolon && depth == 0) {
            p_.GetToken();
            return;
        }
        p_.GetToken();
    }
}

// The rest of an element after its tag name: up to its close tag or "/>",
// nested elements skipped alike.
int OrvistalParser::SkipElement(bool isLoad) {
    // Depth starts at 1 for the element whose name was just read. Each open tag adds one, and each
    // "/>" or close tag takes one away. For example, in "<load x><y/></load>", the "<y" raises
    // depth to 2, the "/>" brings it to 1, and "</load>" brings it to 0 and returns.
    int depth = 1;
    while (p_.Token() != kTokEnd) {
        int t = p_.Token();
        if (t == kTokOpenTag) {
            ++depth;
        } else if (t == kTokEmptyTagEnd || t == kTokCloseTag) {
            if (--depth == 0) {
                // Only the outermost close tag's name is checked, and only for load.
                if (isLoad && t == kTokCloseTag && p_.CurrentText() != "load") {
                    p_.ReportParseError(nullptr, "</load> expected");
                }
                p_.GetToken();
                return 1;
            }
        }
        p_.GetToken();
    }
    return p_.ReportParseError(nullptr, "gui tag end expected");
}

// class Name [extends Base , ...] { members } | ;
int OrvistalParser::ParseClass(SourceSymbol* enclosing, int modifiers, OwnedText comment) {
    // The class is skipped as a statement, so its body and members are not recorded at all.
    if (depth_ >= kMaxClassNesting) {
        p_.ReportParseError(enclosing, "types nested too deeply");
        SkipStatement();
        return 0;
    }
    // Steps past "class". The name may be dotted.
    p_.GetToken();
    OwnedText name = p_.ParseQualifiedName();
    if (!name) {
        p_.ReportParseError(nullptr, "identifier expected after class");
        if (p_.Token() != kTokEnd) {
            p_.GetToken();
        }
        return 0;
    }
    SourceSymbol* node = nullptr;
    // A nested class becomes a child of its enclosing class. A top-level class is looked up or
    // inserted in the run's table under the current qualifier, so an entry created earlier as
    // someone's base is reused and filled in.
    if (enclosing != nullptr) {
        node = enclosing->AddChild(lang_, *name, std::nullopt, kNodeClass, modifiers, std::nullopt,
                                   std::nullopt, std::move(comment));
        node->flags = modifiers;
    } else {
        node = p_.FindOrInsert(lang_, *name, p_.CurrentNamespace());
        node->kind = kNodeClass;
        node->flags = modifiers;
        if (comment) {
            node->comment = std::move(comment);
        }
    }
    // "class Name;" records only the name and modifiers, with no file path, bases or members.
    if (p_.Token() == kTokSemicolon) {
        p_.GetToken();
        return 1;
    }
    if (enclosing == nullptr) {
        // text2 carries the defining file, and it is set only for top-level classes that have a
        // body.
        node->text2 = p_.FilePath();
    }
    // On success ParseExtendsList leaves the "{" as the current token.
    if (ParseExtendsList(node, enclosing) == 0) {
        return 0;
    }
    if (p_.Token() != kTokLBrace) {
        return p_.ReportParseError(node, "{ expected");
    }
    // Raised around the body so that a nested ParseClass sees the depth.
    ++depth_;
    // Steps past "{" in tag mode, so that a member written as "<tag" arrives as an open-tag token.
    NextInTagMode();
    while (p_.Token() != kTokRBrace && p_.Token() != kTokEnd) {
        // A 0 returned while not at "}" or the end means a member failed partway through. Its
        // remainder is skipped so the next member can be read.
        if (ParseMember(node) == 0 && p_.Token() != kTokRBrace && p_.Token() != kTokEnd) {
            SkipToSemicolon();
        }
    }
    --depth_;
    if (p_.Token() != kTokRBrace) {
        return 0;
    }
    // The token after "}" is read in tag mode, because another member or element of the enclosing
    // body may follow.
    NextInTagMode();
    return 1;
}

// extends A [, B] [extends C] ...   Classes implement nothing: "implements"
// stands where a base name is expected.
int OrvistalParser::ParseExtendsList(SourceSymbol* node, SourceSymbol* enclosing) {
    bool extended = false;
    // "implements" enters the loop but is not consumed. It therefore sits where ParseQualifiedName
    // expects a base name.
    while (p_.Token() == kExtends || p_.Token() == kImplements) {
        if (p_.Token() == kExtends) {
            // A second extends is reported, but its bases are still recorded.
            if (extended) {
                p_.ReportParseError(node, "a class can only extend a single class");
            }
            extended = true;
            p_.GetToken();
        }
        for (;;) {
            OwnedText name = p_.ParseQualifiedName();
            if (!name) {
                return p_.ReportParseError(node, "bad extends list");
            }
            // Type arguments of a base are skipped and not recorded.
            if (p_.Token() == kTokLess) {
                TypeText arguments;
                p_.SkipGenericArguments(arguments, false);
            }
            SourceSymbol* base = nullptr;
            // Lookup order is: a class nested in the same enclosing class, then any class of that
            // name in the run's table under any qualifier (following the sameName chain), and
            // finally a new entry under the current qualifier.
            if (enclosing != nullptr) {
                SourceSymbol* sibling = enclosing->FindChild(lang_, *name);
                if (sibling != nullptr && sibling->kind == kNodeClass) {
                    base = sibling;
                }
            }
            for (SourceSymbol* s = p_.Find(lang_, *name, std::nullopt);
                 base == nullptr && s != nullptr; s = s->sameName.get()) {
                if (s->kind == kNodeClass) {
                    base = s;
                }
            }
            if (base == nullptr) {
                base = p_.FindOrInsert(lang_, *name, p_.CurrentNamespace());
                // Kind 0 marks an entry that has just been inserted. An existing entry of another
                // kind keeps its kind.
                if (base->kind == 0) {
                    base->kind = kNodeClass;
                }
            }
            // The base is recorded by name and qualifier as a base-class child of node.
            node->AddChild(lang_, base->name, base->qualifier, kNodeBaseClass, 0, std::nullopt,
                           std::nullopt, std::nullopt);
            int t = p_.Token();
            if (t == kTokComma) {
                p_.GetToken();
                continue;
            }
            // A "{" ends the list, while another extends or implements starts a new group of
            // bases.
            if (t == kTokLBrace || t == kExtends || t == kImplements) {
                break;
            }
            return p_.ReportParseError(node, "extends or { expected");
        }
    }
    // This is also reached for a class with no extends at all.
    if (p_.Token() != kTokLBrace) {
        return p_.ReportParseError(node, "{ expected");
    }
    return 1;
}

// Up to and including the member's ";", or its braced block; never past
// the class's "}".
void OrvistalParser::SkipToSemicolon() {
    // Stops at "}" without consuming it, so the class's own end is never skipped.
    while (p_.Token() != kTokEnd && p_.Token() != kTokRBrace) {
        if (p_.Token() == kTokSemicolon) {
            NextInTagMode();
            return;
        }
        if (p_.Token() == kTokLBrace) {
            // Tag mode is set before SkipBody, so the token it reads after the block comes in tag
            // mode as between members.
            p_.SetTagMode(true);
            p_.SkipBody(nullptr, false);
            return;
        }
        p_.GetToken();
    }
    p_.SetTagMode(true);
}

int OrvistalParser::ParseMember(SourceSymbol* node) {
    // The line is taken before the modifiers so that ParseField can match it against a trailing
    // comment on the same line.
    const int line = p_.LineCount();
    int modifiers = 0;
    while (IsMemberModifier(p_.Token())) {
        modifiers |= ModifierBitOf(p_.Token());
        p_.GetToken();
    }
    // A bare block, such as an initializer, is skipped and nothing is recorded for it.
    if (p_.Token() == kTokLBrace) {
        p_.SkipBody(nullptr, false);
        return p_.Token() != kTokRBrace ? 1 : 0;
    }
    if (p_.Token() == kTokOpenTag) {
        return ParseElement(node, modifiers, p_.TakeComment());
    }
    // Taken after the modifiers, so a comment written before them is still the member's comment.
    OwnedText comment = p_.TakeComment();
    if (p_.Token() == kClass) {
        int result = ParseClass(node, modifiers, std::move(comment));
        return result != 0 && p_.Token() != kTokRBrace ? 1 : 0;
    }
    if (p_.Token() == kEnum) {
        // Read in tag mode, so that an element after the enumeration is seen.
        int result = p_.ParseEnum(node, std::move(comment), modifiers);
        return result != 0 && p_.Token() != kTokRBrace ? 1 : 0;
    }
    // Tag mode is off inside a declaration, so that "<" in a generic type is a less-than token and
    // not an open tag.
    p_.SetTagMode(false);
    TypeText type;
    // Tokens collect into the type until an identifier is followed by "(", giving a method, or by
    // ",", "=", ";", or "[" after a non-empty type, giving a field. For example, in "int[] a;" the
    // "int" is followed by "[" while the type is still empty, so the type becomes "int[]" and "a"
    // becomes the field.
    for (;;) {
        int t = p_.Token();
        // A ";" with no name reached ends the member without recording anything.
        if (t == kTokSemicolon) {
            NextInTagMode();
            return p_.Token() != kTokRBrace ? 1 : 0;
        }
        if (t == kTokRBrace || t == kTokEnd) {
            p_.SetTagMode(true);
            return 0;
        }
        if (t == kTokIdentifier) {
            std::string name = p_.CurrentText();
            p_.GetToken();
            int next = p_.Token();
            if (next == kTokLParen) {
                return ParseMethod(node, name, type, modifiers, std::move(comment), false);
            }
            if (next == kTokComma || next == kTokAssign || next == kTokSemicolon ||
                (next == kTokLBracket && !type.IsEmpty())) {
                return ParseField(node, name, type, modifiers, std::move(comment), line);
            }
            type.AppendToken(kTokIdentifier, name);
            continue;
        }
        if (t == kTokLess) {
            p_.SkipGenericArguments(type, true);
            continue;
        }
        type.AppendToken(t, p_.CurrentText());
        p_.GetToken();
    }
}

// <tag ID ...> ... </tag>   or   <text name(parameters)> ... </text>
int OrvistalParser::ParseElement(SourceSymbol* node, int modifiers, OwnedText comment) {
    const std::string tag = p_.CurrentText();
    TypeText type;
    // The tag, written "<tag>", serves as the element's type, or as the start of a text method's
    // return type.
    type.AppendToken(kTokIdentifier, "<" + tag + ">");
    p_.GetToken();
    if (!IsTextTag(tag)) {
        if (p_.Token() != kTokIdentifier) {
            p_.ReportParseError(node, "gui ID expected");
            SkipElement(false);
            return p_.Token() != kTokRBrace ? 1 : 0;
        }
        // The identifier after the tag name is the element's ID and is recorded as an attribute.
        // For example, "<button okButton ...>" gives the attribute okButton of type "<button>".
        node->AddChild(lang_, p_.CurrentText(), std::nullopt, kNodeAttribute, modifiers,
                       type.ToHeapString(), std::nullopt, std::move(comment));
        p_.GetToken();
        SkipElement(false);
        return p_.Token() != kTokRBrace ? 1 : 0;
    }
    std::string name;
    // The last identifier is held back as the name and earlier tokens go into the type. For
    // example, "<text String title(" gives the type "<text> String" and the name "title".
    while (p_.Token() != kTokLParen && p_.Token() != kTokEnd && p_.Token() != kTokGreater &&
           p_.Token() != kTokEmptyTagEnd && p_.Token() != kTokCloseTag) {
        if (!name.empty()) {
            type.AppendToken(kTokIdentifier, name);
            name.clear();
        }
        if (p_.Token() == kTokIdentifier) {
            name = p_.CurrentText();
        } else {
            type.AppendToken(p_.Token(), p_.CurrentText());
        }
        p_.GetToken();
    }
    if (p_.Token() != kTokLParen) {
        p_.ReportParseError(node, "'(' expected");
        SkipElement(false);
        return p_.Token() != kTokRBrace ? 1 : 0;
    }
    return ParseMethod(node, name, type, modifiers, std::move(comment), true);
}

int OrvistalParser::ParseField(SourceSymbol* node, std::string name, TypeText& type, int modifiers,
                               OwnedText comment, int line) {
    // Modifiers that do not apply to fields are reported once and dropped from the recorded flags.
    constexpr int kIllegal =
        kModAbstract | kModSynchronized | kModMutual | kModRemote | kModSingleton;
    int flags = modifiers;
    if ((modifiers & kIllegal) != 0) {
        p_.ReportParseError(node, "illegal modifier for class field");
        flags &= ~kIllegal;
    }
    // The type is restored to this length after each declarator.
    const size_t base = type.Length();
    SourceSymbol* last = nullptr;
    for (;;) {
        int t = p_.Token();
        if (t != kTokComma && t != kTokAssign && t != kTokSemicolon) {
            p_.ReportParseError(node, ", or = or ; expected");
            break;
        }
        OwnedText value;
        // The initializer's text, as read by SkipBalanced, becomes the attribute's value.
        if (t == kTokAssign) {
            p_.GetToken();
            TypeText text;
            p_.SkipBalanced(text, false, true);
            value = text.Text();
        }
        // Each declarator becomes its own attribute, and only the first one gets the comment. For
        // example, "int a = 1, b;" gives a with value "1" and the comment, and b with no value.
        last = node->AddChild(lang_, name, std::nullopt, kNodeAttribute, flags, type.ToHeapString(),
                              std::move(value), std::move(comment));
        comment.reset();
        type.SetLength(base);
        if (p_.Token() != kTokComma) {
            break;
        }
        p_.GetToken();
        // A comma followed by something other than a name ends the list. The rest is then skipped
        // to ";".
        if (p_.Token() != kTokIdentifier) {
            break;
        }
        name = p_.CurrentText();
        p_.GetToken();
    }
    if (p_.Token() == kTokSemicolon) {
        NextInTagMode();
    } else {
        SkipToSemicolon();
    }
    // A comment on the declaration's starting line, read after ";", goes to the last declarator
    // and replaces any comment it had.
    if (last != nullptr && !p_.CommentBuffer().empty() && p_.CommentLine() == line) {
        last->comment = p_.TakeComment();
    }
    return p_.Token() != kTokRBrace ? 1 : 0;
}

int OrvistalParser::ParseMethod(SourceSymbol* node, const std::string& name, const TypeText& type,
                                int modifiers, OwnedText comment, bool textMethod) {
    // Modifiers that do not apply to methods are reported once and dropped from the recorded
    // flags.
    constexpr int kIllegal = kModGetable | kModSetable | kModMutual | kModSingleton | kModDelayed;
    int flags = modifiers;
    if ((modifiers & kIllegal) != 0) {
        p_.ReportParseError(node, "illegal modifier for class method");
        flags &= ~kIllegal;
    }
    // Reported, but the method is still recorded with the abstract bit.
    if ((modifiers & kModAbstract) != 0 && (node->flags & kModAbstract) == 0) {
        p_.ReportParseError(node, "abstract method not allowed in non-abstract class");
    }
    // The method is recorded before its parameters, so that errors point at it and the parameters
    // become its children.
    SourceSymbol* method = node->AddChild(lang_, name, std::nullopt, kNodeMethod, flags,
                                          type.ToHeapString(), std::nullopt, std::move(comment));
    if (p_.Token() != kTokLParen) {
        p_.SetTagMode(true);
        return p_.ReportParseError(method, "( expected");
    }
    p_.SetTagMode(false);
    p_.GetToken();
    // Stopping at ";" or "}" as well keeps a broken parameter list from running past the member.
    while (p_.Token() != kTokRParen && p_.Token() != kTokEnd && p_.Token() != kTokSemicolon &&
           p_.Token() != kTokRBrace) {
        TypeText parameterType;
        p_.ParseTypeName(parameterType);
        std::string parameterName;
        // A parameter may have no name when it is followed by ",", ")" or "=". It is then recorded
        // with an empty name.
        if (p_.Token() == kTokIdentifier) {
            parameterName = p_.CurrentText();
            p_.GetToken();
            // Brackets after the name go into the type, so "int a[]" gives the type "int" followed
            // by "[]".
            while (p_.Token() == kTokLBracket) {
                TypeText group;
                p_.SkipBalanced(group, true, false);
                parameterType.AppendToken(kTokIdentifier, group.Text());
            }
        } else if (p_.Token() != kTokComma && p_.Token() != kTokRParen &&
                   p_.Token() != kTokAssign) {
            p_.SetTagMode(true);
            return p_.ReportParseError(method, "identifier or , or ) expected");
        }
        SourceSymbol* parameter =
            method->AddChild(lang_, parameterName, std::nullopt, kNodeParameter, 0,
                             parameterType.ToHeapString(), std::nullopt, std::nullopt);
        // A default value is kept in the parameter's text2.
        if (p_.Token() == kTokAssign) {
            p_.GetToken();
            TypeText value;
            p_.SkipBalanced(value, false, true);
            parameter->text2 = value.Text();
        }
        if (p_.Token() == kTokComma) {
            p_.GetToken();
        }
    }
    p_.SetTagMode(true);
    if (p_.Token() != kTokRParen) {
        return p_.ReportParseError(method, ") expected");
    }
    p_.GetToken();

    if (textMethod) {
        // A text method's tag is skipped to ">", then its content is skipped to a close tag whose
        // name starts with "text". The content is not recorded.
        while (p_.Token() != kTokGreater && p_.Token() != kTokEnd) {
            p_.GetToken();
        }
        if (p_.Token() == kTokEnd) {
            return p_.ReportParseError(method, "'>' expected");
        }
        p_.GetToken();
        while (p_.Token() != kTokEnd &&
               !(p_.Token() == kTokCloseTag && p_.CurrentText().starts_with("text"))) {
            p_.GetToken();
        }
        if (p_.Token() == kTokEnd) {
            return p_.ReportParseError(method, "</text> expected");
        }
        p_.GetToken();
        return p_.Token() != kTokRBrace ? 1 : 0;
    }
    if (p_.Token() == kTokSemicolon) {
        // A method ending in ";" without the abstract bit is reported but kept.
        if ((modifiers & kModAbstract) == 0) {
            p_.ReportParseError(method, "non-abstract method implementation required in class");
        }
        p_.GetToken();
        return p_.Token() != kTokRBrace ? 1 : 0;
    }
    if (p_.Token() == kTokLBrace) {
        if ((modifiers & kModAbstract) != 0) {
            p_.ReportParseError(method, "abstract method should have no implementation");
        }
        // A 0 from SkipBody is passed straight on. ParseClass then skips to ";" unless the current
        // token is "}" or the end.
        if (p_.SkipBody(method, false) == 0) {
            return 0;
        }
        return p_.Token() != kTokRBrace ? 1 : 0;
    }
    p_.ReportParseError(method, "syntax error");
    SkipToSemicolon();
    return p_.Token() != kTokRBrace ? 1 : 0;
}

} // namespace

int ParseOrvistalInput(SourceParser& parser) {
    // A fresh reader for each input, so depth_ starts at 0.
    OrvistalParser orvistal(parser);
    return orvistal.ParseFile();
}

// Returns 1 only when the file opened and CloseSourceFile returned 0. The parse result itself is
// not used.
int SourceParser::ParseOrvistalFile(const std::string& path) {
    if (!OpenSourceFile(path)) {
        return 0;
    }
    ParseOrvistalInput(*this);
    return CloseSourceFile() == 0 ? 1 : 0;
}

} // namespace qm
