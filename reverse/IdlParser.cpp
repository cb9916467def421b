// The IDL parser: modules, interfaces with their bases, attributes and
// operations, value types with their state members and factories, structs,
// unions, exceptions, enumerations and typedefs, recorded in the symbol
// table. Constants and definitions of other kinds are passed over. The
// exception body is shared with the C++ parser.
#include "reverse/SourceLanguage.h"
#include "reverse/SourceParser.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace qm {

namespace {

constexpr int kTokModule = KeywordToken("module");
constexpr int kTokInterface = KeywordToken("interface");
constexpr int kTokException = KeywordToken("exception");
constexpr int kTokStruct = KeywordToken("struct");
constexpr int kTokConst = KeywordToken("const");
constexpr int kTokTypedef = KeywordToken("typedef");
constexpr int kTokUnion = KeywordToken("union");
constexpr int kTokEnum = KeywordToken("enum");
constexpr int kTokReadonly = KeywordToken("readonly");
constexpr int kTokAttribute = KeywordToken("attribute");
constexpr int kTokOneway = KeywordToken("oneway");
constexpr int kTokIn = KeywordToken("in");
constexpr int kTokOut = KeywordToken("out");
constexpr int kTokInout = KeywordToken("inout");
constexpr int kTokRaises = KeywordToken("raises");
constexpr int kTokContext = KeywordToken("context");
constexpr int kTokSwitch = KeywordToken("switch");
constexpr int kTokCase = KeywordToken("case");
constexpr int kTokDefault = KeywordToken("default");

// Words IDL reserves that the keyword table does not hold: they reach the
// parser as identifiers.
bool IsIdlWord(const SourceParser& parser, std::string_view word) {
    return parser.Token() == kTokIdentifier && parser.CurrentText() == word;
}

// A name as IDL reads it: a leading underscore escapes a name that is a
// keyword of some IDL version (_Factory is Factory) and is no part of it.
std::string IdlName(const std::string& text) {
    return text.size() > 1 && text[0] == '_' ? text.substr(1) : text;
}

// The words that may stand before interface or valuetype.
bool IsIdlDefinitionPrefix(const SourceParser& parser) {
    return IsIdlWord(parser, "local") || IsIdlWord(parser, "abstract") ||
           IsIdlWord(parser, "custom");
}

// The node kind of a definition. A struct, a union or an exception of an
// interface is a type of that interface; one of a module or of the file is a
// class of its own (a struct or a union marked as a struct), as a C++ struct
// of a namespace is. A value type is a class wherever it stands.
int IdlKindOf(int token, bool valueType, const SourceSymbol* enclosing) {
    if (token == kTokModule) {
        return kNodePackage;
    }
    if (token == kTokInterface) {
        return kNodeInterface;
    }
    if (valueType || enclosing == nullptr || enclosing->kind == kNodePackage) {
        return kNodeClass;
    }
    if (token == kTokStruct || token == kTokUnion) {
        return kNodeOtherType;
    }
    return kNodeException;
}

// True after "} ;", which it consumes; a body that ends otherwise fails.
bool CloseBody(SourceParser& parser) {
    if (parser.Token() != kTokRBrace) {
        return false;
    }
    if (parser.GetToken() != kTokSemicolon) {
        return false;
    }
    parser.GetToken();
    return true;
}

} // namespace

int SourceParser::ParseIdlFile(const std::string& path) {
    if (!OpenSourceFile(path)) {
        return 0;
    }
    ParseIdlInput();
    return CloseSourceFile() == 0 ? 1 : 0;
}

void SourceParser::ParseIdlInput() {
    idlRank_ = 0;
    GetToken();
    while (token_ != kTokEnd) {
        ParseIdlDefinition(nullptr);
    }
}

// [local | abstract | custom] (module | interface | valuetype | struct |
// union | exception) name (; | body)
// A struct or a union may stand in a typedef (typedef struct Tag { ... }
// Alias;): it is a definition of its own, and in an interface each alias a
// typedef of it. Constants, other typedefs and enumerations at this level
// are passed over up to their ";", a boxed value type (valuetype Name
// Type;) and a definition of any other kind (native, eventtype, ...) too,
// its braced body whole, so that its closing brace does not end the module
// around it.
int SourceParser::ParseIdlDefinition(SourceSymbol* enclosing, bool inTypedef) {
    bool isAbstract = false;
    while (language_ == kLangIdl && IsIdlDefinitionPrefix(*this)) {
        isAbstract = isAbstract || tokenText_ == "abstract";
        GetToken();
    }
    const int start = token_;
    const bool valueType = language_ == kLangIdl && IsIdlWord(*this, "valuetype");
    const bool isUnion = start == kTokUnion && language_ == kLangIdl;
    if (start == kTokTypedef && language_ == kLangIdl) {
        GetToken();
        if (token_ == kTokStruct || token_ == kTokUnion) {
            return ParseIdlDefinition(enclosing, true);
        }
        return SkipDeclaration();
    }
    if (start == kTokConst || start == kTokTypedef || start == kTokEnum ||
        (start == kTokUnion && !isUnion)) {
        return SkipDeclaration();
    }
    if (start != kTokModule && start != kTokInterface && start != kTokStruct &&
        start != kTokException && !valueType && !isUnion) {
        if (token_ == kTokIdentifier && language_ == kLangIdl) {
            return SkipDeclaration();
        }
        // In a body the closing brace belongs to the body.
        if (enclosing == nullptr || (token_ != kTokRBrace && token_ != kTokEnd)) {
            GetToken();
        }
        return 1;
    }
    OwnedText comment = TakeComment();
    GetToken();
    if (token_ != kTokIdentifier) {
        return 0;
    }
    const std::string name = IdlName(tokenText_);
    GetToken();
    if (valueType && token_ != kTokSemicolon && token_ != kTokColon && token_ != kTokLBrace &&
        !IsIdlWord(*this, "supports")) {
        // A boxed value type is another name for the type it boxes.
        return SkipDeclaration();
    }
    const int kind = IdlKindOf(start, valueType, enclosing);
    int flags = 0;
    if (kind == kNodeClass) {
        flags = kModPublic;
        if (valueType && isAbstract) {
            flags |= kModAbstract;
        } else if (start == kTokStruct || isUnion) {
            flags |= kModStruct;
        }
    }
    SourceSymbol* node = nullptr;
    // A definition declared in several files (a module reopened, a forward
    // declaration) keeps the comment of its first place.
    if (enclosing == nullptr) {
        node = FindOrInsertDeclaration(name, CurrentNamespace());
        node->kind = kind;
        node->flags = flags;
        if (comment && (NoteIdlPlace(node) || !node->comment)) {
            node->comment = std::move(comment);
        }
    } else {
        // A module is a scope: what it declares is qualified by its path
        // ("Outer.Inner"), so that one name in two modules stays two.
        // Made where it is handed over, as a fresh value: a named optional
        // text moved from on one branch only is what the optimiser cannot
        // follow (it then warns that the text may be read uninitialised).
        const auto scope = [enclosing]() -> OwnedText {
            if (enclosing->kind == kNodePackage) {
                return NestedQualifier(*enclosing, ".");
            }
            return std::nullopt;
        };
        if (kind == kNodePackage || kind == kNodeOtherType || kind == kNodeClass ||
            kind == kNodeInterface) {
            // A module opened again, or a type declared again (a forward
            // declaration, then the definition), is the same node.
            node = enclosing->FindChild(language_, name);
            if (node == nullptr || node->kind != kind) {
                node = enclosing->AddChild(language_, name, scope(), kind, flags, std::nullopt,
                                           std::nullopt, std::move(comment));
                NoteIdlPlace(node);
            } else {
                node->flags |= flags;
                if (NoteIdlPlace(node) && comment) {
                    node->comment = std::move(comment);
                }
            }
        } else {
            node = enclosing->AddChild(language_, name, scope(), kind, 0, std::nullopt,
                                       std::nullopt, std::move(comment));
            NoteIdlPlace(node);
        }
    }
    if (token_ == kTokSemicolon) {
        GetToken();
        return 1;
    }
    if (!EnterNestedBody(node)) {
        return 0;
    }
    struct Leave {
        SourceParser* parser;
        ~Leave() { parser->LeaveNestedBody(); }
    } leave{this};
    if (kind == kNodePackage) {
        if (token_ != kTokLBrace) {
            return 0;
        }
        GetToken();
        while (token_ != kTokRBrace && token_ != kTokEnd) {
            ParseIdlDefinition(node);
        }
        return CloseBody(*this) ? 1 : 0;
    }
    if (kind == kNodeInterface || valueType) {
        return ParseIdlInterface(node);
    }
    if (start == kTokException) {
        return ParseIdlExceptionBody(node);
    }
    if (isUnion) {
        // switch ( discriminator type ) { ...
        if (token_ != kTokSwitch) {
            return 0;
        }
        GetToken();
        TypeText discriminator;
        if (token_ != kTokLParen || SkipBalanced(discriminator, true, false) == 0) {
            return 0;
        }
    }
    // { type name ; ... } ;   a union's elements each after their labels
    // (case value : ... | default :).
    if (token_ != kTokLBrace) {
        return 0;
    }
    GetToken();
    while (token_ != kTokRBrace && token_ != kTokEnd) {
        if (isUnion && (token_ == kTokCase || token_ == kTokDefault)) {
            while (token_ != kTokColon && token_ != kTokSemicolon && token_ != kTokRBrace &&
                   token_ != kTokEnd) {
                GetToken();
            }
            if (token_ != kTokColon) {
                return ReportParseError(node, "syntax error");
            }
            GetToken();
            continue;
        }
        OwnedText memberComment = TakeComment();
        TypeText type;
        if (ParseTypeName(type) == 0) {
            return 0;
        }
        if (token_ != kTokIdentifier) {
            ReportParseError(node, "; expected");
            if (SkipDeclaration() == 0) {
                return 0;
            }
            continue;
        }
        std::string member = IdlName(tokenText_);
        const int line = lineCounter_;
        GetToken();
        if (ParseCppAttribute(node, member, memberComment, type, kModPublic, line) == 0) {
            return 0;
        }
    }
    if (!inTypedef) {
        return CloseBody(*this) ? 1 : 0;
    }
    // } Alias , Alias [bounds] ... ;
    if (token_ != kTokRBrace) {
        return 0;
    }
    GetToken();
    while (token_ != kTokSemicolon && token_ != kTokEnd) {
        if (token_ == kTokIdentifier && enclosing != nullptr && enclosing->kind != kNodePackage) {
            enclosing->AddChild(language_, IdlName(tokenText_), std::nullopt, kNodeTypedef,
                                kModPublic, name, std::nullopt, std::nullopt);
        }
        GetToken();
    }
    if (token_ != kTokSemicolon) {
        return 0;
    }
    GetToken();
    return 1;
}

bool SourceParser::NoteIdlPlace(const SourceSymbol* node) {
    std::pair<std::string, int> place(filePath_, ++idlRank_);
    auto [known, added] = idlPlaces_.try_emplace(node, place);
    if (added) {
        return true;
    }
    if (place < known->second) {
        known->second = std::move(place);
        return true;
    }
    return false;
}

void SourceParser::OrderIdlModules() {
    // A definition of no file (none today) goes after those of files.
    static const std::pair<std::string, int> kNowhere("\xff", 0);
    const auto placeOf = [&](const SourceSymbol* node) -> const std::pair<std::string, int>& {
        const auto known = idlPlaces_.find(node);
        return known != idlPlaces_.end() ? known->second : kNowhere;
    };
    std::function<void(SourceSymbol*)> order = [&](SourceSymbol* module) {
        std::vector<std::unique_ptr<SourceSymbol>> children;
        for (std::unique_ptr<SourceSymbol> c = std::move(module->firstChild); c != nullptr;) {
            std::unique_ptr<SourceSymbol> following = std::move(c->next);
            children.push_back(std::move(c));
            c = std::move(following);
        }
        std::stable_sort(children.begin(), children.end(), [&](const auto& a, const auto& b) {
            return placeOf(a.get()) < placeOf(b.get());
        });
        for (std::unique_ptr<SourceSymbol>& c : children) {
            SourceSymbol* child = module->AppendChild(std::move(c));
            if (child->kind == kNodePackage) {
                order(child);
            }
        }
    };
    for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
        for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
            if (node->kind == kNodePackage) {
                order(node);
            }
        }
    }
    idlPlaces_.clear();
}

// [: bases] [supports interfaces] { members } ;
int SourceParser::ParseIdlInterface(SourceSymbol* node) {
    node->text2 = filePath_;
    if ((token_ == kTokColon || IsIdlWord(*this, "supports")) && ParseIdlBaseList(node) == 0) {
        return 0;
    }
    if (token_ != kTokLBrace) {
        return 0;
    }
    GetToken();
    while (token_ != kTokRBrace && token_ != kTokEnd) {
        if (ParseIdlMember(node, false) == 0) {
            break;
        }
    }
    return CloseBody(*this) ? 1 : 0;
}

// : [truncatable] name [<...>] , ... [supports name , ...]   up to the body.
// The names after supports (a value type's) are interfaces it implements.
// A base is written with the scopes that lead to it (M::Base, ::M::Base) or
// by its name alone; which module holds it is decided once every file is
// read (ResolveIdlBases), by the scopes around the interface, innermost
// first.
int SourceParser::ParseIdlBaseList(SourceSymbol* node) {
    int linkKind = kNodeBaseClass;
    for (;;) {
        // The ":", "," or "supports" before the name.
        if (IsIdlWord(*this, "supports")) {
            linkKind = kNodeImplements;
        }
        GetToken();
        if (IsIdlWord(*this, "truncatable")) {
            GetToken();
        }
        const bool fromTheTop = token_ == kTokScope;
        if (fromTheTop) {
            GetToken();
        }
        OwnedText name = ParseQualifiedName();
        if (!name) {
            return ReportParseError(node, "bad base interface list");
        }
        const std::string base = IdlName(*name);
        // The scopes written before the name, as a module path ("A.B").
        std::string written = nameBuffer_.substr(0, nameBuffer_.size() - name->size());
        if (written.ends_with("::")) {
            written.resize(written.size() - 2);
        }
        for (size_t at = written.find("::"); at != std::string::npos; at = written.find("::", at)) {
            written.replace(at, 2, ".");
        }
        SourceSymbol* link =
            node->AddChild(language_, base, written.empty() ? OwnedText() : OwnedText(written),
                           linkKind, 0, std::nullopt, std::nullopt, std::nullopt);
        link->SetReferencedFrom(fromTheTop ? std::string()
                                           : node->qualifier.value_or(std::string()));
        if (token_ == kTokLess) {
            TypeText discarded;
            if (SkipGenericArguments(discarded, false) == 0) {
                return 0;
            }
        }
        if (token_ == kTokLBrace) {
            return 1;
        }
        if (token_ != kTokComma && !IsIdlWord(*this, "supports")) {
            return ReportParseError(node, "{ expected");
        }
    }
}

// { members } ;   every member is an attribute declaration.
int SourceParser::ParseIdlExceptionBody(SourceSymbol* node) {
    if (token_ != kTokLBrace) {
        return 0;
    }
    GetToken();
    while (token_ != kTokRBrace && token_ != kTokEnd) {
        if (ParseIdlMember(node, true) == 0) {
            break;
        }
    }
    return CloseBody(*this) ? 1 : 0;
}

// One member of an interface or an exception: a nested definition, an
// enumeration, a typedef, a union, an attribute or an operation. A member
// that is neither ends at its ";" and records nothing. 0 ends the body.
int SourceParser::ParseIdlMember(SourceSymbol* scope, bool inException) {
    int flags = kModPublic;
    const bool idl = language_ == kLangIdl;
    if (token_ == kTokInterface || token_ == kTokStruct || token_ == kTokException ||
        (idl && token_ == kTokUnion)) {
        ParseIdlDefinition(scope);
        return token_ != kTokEnd ? 1 : 0;
    }
    OwnedText comment = TakeComment();
    if (token_ == kTokEnum) {
        ParseEnum(scope, std::move(comment), flags);
        return 1;
    }
    if (token_ == kTokTypedef && idl) {
        GetToken();
        if (token_ == kTokStruct || token_ == kTokUnion) {
            ParseIdlDefinition(scope, true);
            return token_ != kTokEnd ? 1 : 0;
        }
        const TypeText none;
        ParseTypedef(scope, std::move(comment), flags, &none);
        return 1;
    }
    if (token_ == kTokTypedef) {
        ParseTypedef(scope, std::move(comment), flags);
        return 1;
    }
    if (token_ == kTokUnion) {
        TypeText discarded;
        if (SkipBalanced(discarded, false, false) == 0) {
            return 0;
        }
        if (token_ == kTokSemicolon) {
            GetToken();
        }
        return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
    }
    bool attribute = inException;
    for (;;) {
        if (token_ == kTokReadonly) {
            flags |= kModReadonly;
        } else if (token_ == kTokAttribute) {
            attribute = true;
        } else if (token_ == kTokOneway) {
            flags |= kModOneway;
        } else if (idl && (IsIdlWord(*this, "public") || IsIdlWord(*this, "private"))) {
            // A value type's state member: a field of that access.
            attribute = true;
            flags = tokenText_ == "public" ? kModPublic : kModPrivate;
        } else if (idl && IsIdlWord(*this, "factory")) {
            // A value type's factory (an initialiser) returns no type of
            // its own: the operation that follows has none.
            GetToken();
            if (token_ != kTokIdentifier) {
                break;
            }
            std::string name = IdlName(tokenText_);
            GetToken();
            return ParseIdlOperation(scope, name, std::move(comment), TypeText(), flags);
        } else {
            break;
        }
        GetToken();
    }
    TypeText type;
    while (token_ != kTokSemicolon && token_ != kTokRBrace && token_ != kTokEnd) {
        if (token_ == kTokIdentifier) {
            const std::string written = tokenText_;
            std::string name = idl ? IdlName(written) : written;
            const int line = lineCounter_;
            GetToken();
            if (token_ == kTokLParen) {
                return ParseIdlOperation(scope, name, std::move(comment), type, flags);
            }
            if (attribute &&
                (token_ == kTokComma || token_ == kTokAssign || token_ == kTokSemicolon ||
                 (token_ == kTokLBracket && !type.IsEmpty()))) {
                return ParseCppAttribute(scope, name, comment, type, flags, line);
            }
            type.AppendToken(kTokIdentifier, written);
            continue;
        }
        type.AppendToken(token_, tokenText_);
        GetToken();
    }
    if (token_ == kTokSemicolon) {
        GetToken();
    }
    return token_ != kTokRBrace && token_ != kTokEnd ? 1 : 0;
}

// name ( [in|out|inout] type name , ... ) [raises (...)] [context (...)] ;
int SourceParser::ParseIdlOperation(SourceSymbol* scope, const std::string& name, OwnedText comment,
                                    const TypeText& type, int flags) {
    SourceSymbol* op = scope->AddChild(language_, name, std::nullopt, kNodeMethod, flags,
                                       type.ToHeapString(), std::nullopt, std::move(comment));
    if (token_ != kTokLParen) {
        return ReportParseError(op, "( expected");
    }
    GetToken();
    while (token_ != kTokRParen && token_ != kTokRBrace && token_ != kTokSemicolon &&
           token_ != kTokEnd) {
        int direction = 0;
        if (token_ == kTokIn || token_ == kTokOut || token_ == kTokInout) {
            direction = ModifierBitOf(token_);
            GetToken();
        }
        TypeText paramType;
        if (ParseTypeName(paramType) == 0) {
            return 0;
        }
        if (token_ != kTokIdentifier && token_ != kTokComma && token_ != kTokRParen &&
            token_ != kTokAssign) {
            return ReportParseError(op, "identifier or , or ) expected");
        }
        std::string paramName;
        if (token_ == kTokIdentifier) {
            paramName = language_ == kLangIdl ? IdlName(tokenText_) : tokenText_;
            GetToken();
            while (token_ == kTokLBracket) {
                if (SkipBalanced(paramType, true, false) == 0) {
                    return 0;
                }
            }
        }
        op->AddChild(language_, paramName, std::nullopt, kNodeParameter, direction,
                     paramType.ToHeapString(), std::nullopt, std::nullopt);
        if (token_ == kTokAssign) {
            ReportParseError(op, "parameter initializer not allowed");
            GetToken();
            TypeText discarded;
            if (SkipBalanced(discarded, false, true) == 0) {
                return 0;
            }
        }
        if (token_ == kTokComma) {
            GetToken();
        }
    }
    if (token_ != kTokRParen) {
        return ReportParseError(op, ") expected");
    }
    GetToken();
    while (token_ == kTokRaises || token_ == kTokContext) {
        if (ParseRaisesClause(op) == 0) {
            return 0;
        }
    }
    if (token_ == kTokSemicolon) {
        GetToken();
        return 1;
    }
    if (token_ == kTokLBrace) {
        return SkipBody(op, false);
    }
    ReportParseError(op, "syntax error");
    return SkipDeclaration();
}

} // namespace qm
