// The parse tree to masters: after every file of a run is parsed, packages
// become package places with submodels, classes and interfaces become masters
// with places, their members become member records, and base classes,
// implemented interfaces and class-typed attributes become links. Two passes,
// so that every master exists before links are drawn; masters that exist
// already are found and updated, so a run can be repeated.
#include "drawables/Drawable.h"
#include "drawables/Model.h"
#include "model/Members.h"
#include "platform/TextHelpers.h"
#include "reverse/ReverseProject.h"
#include "reverse/SourceLanguage.h"
#include "reverse/SourceParser.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace qm {

namespace {

std::string TextOf(const OwnedText& text) {
    return text ? *text : std::string();
}

// The text, moved out of a parse tree that no later step reads it from: a
// method's code and comment may be long, and copying them was a large part
// of building the masters.
std::string TakeText(OwnedText& text) {
    return text ? std::move(*text) : std::string();
}

Master* MasterOfPlace(Drawable* place) {
    auto* node = dynamic_cast<NodeDrawable*>(place);
    return node != nullptr ? node->GetMaster() : nullptr;
}

bool IsContainerKind(int kind) {
    return kind == kNodePackage || kind == kNodeClass || kind == kNodeInterface;
}

// name, type = text1, value = text2 of every child.
ParameterList ElementsOf(const SourceSymbol& node) {
    ParameterList list;
    for (const SourceSymbol* c = node.firstChild.get(); c != nullptr; c = c->next.get()) {
        auto element = std::make_unique<Parameter>();
        element->name = c->name;
        element->type = TextOf(c->text1);
        element->value = TextOf(c->text2);
        list.push_back(std::move(element));
    }
    return list;
}

// The same, the texts moved out of children that no later step reads.
ParameterList TakeElements(SourceSymbol& node) {
    ParameterList list;
    for (SourceSymbol* c = node.firstChild.get(); c != nullptr; c = c->next.get()) {
        auto element = std::make_unique<Parameter>();
        element->name = std::move(c->name);
        element->type = TakeText(c->text1);
        element->value = TakeText(c->text2);
        list.push_back(std::move(element));
    }
    return list;
}

// A member's access code. One written without an access word has its
// language's default: package access in Java, and a C# member that is only
// internal is open to its assembly, its package; elsewhere the code of no
// word stays (private in a C# class, set by the reader where C++ and the
// other languages read a default).
int AccessOf(const SourceSymbol& node, int language) {
    const int access = MemberAccessAndFlags(node).first;
    if (access != 0) {
        return access;
    }
    if (language == kLangJava || (language == kLangCSharp && (node.flags & kModInternal) != 0)) {
        return AccessPackage;
    }
    return access;
}

std::unique_ptr<MasterType> TypeOf(SourceSymbol& node, int typeKind, Master* owner, int language) {
    auto type = std::make_unique<MasterType>();
    type->name = node.name;
    const int mode = MemberAccessAndFlags(node).second;
    type->access = AccessOf(node, language);
    type->mode = mode;
    type->comment = TextOf(node.comment);
    type->kind = typeKind;
    if (typeKind == TypeSimple) {
        // An alias template's parameters are its elements.
        type->definition = TextOf(node.text1);
        type->elements = ElementsOf(node);
    } else {
        // An enumeration's definition is its head: "class", its underlying
        // type (": std::uint8_t"), both, or nothing.
        if (typeKind == TypeEnum) {
            type->definition = TextOf(node.text1);
            // An enumeration's enumerators are read by nothing after it.
            type->elements = TakeElements(node);
        } else {
            type->elements = ElementsOf(node);
            // A record's members of one name are one member met again (its
            // header read twice, under two paths).
            std::set<std::string> seen;
            std::erase_if(type->elements, [&seen](const std::unique_ptr<Parameter>& element) {
                return !element->name.empty() && !seen.insert(element->name).second;
            });
        }
    }
    type->owner = owner;
    return type;
}

// A method record of a method node: its return type, code, comment,
// access and mode, its parameters and the exceptions and contexts it names.
// The node's code and comment are taken, not copied: each method node makes
// one record.
std::unique_ptr<MasterMethod> MethodOf(SourceSymbol& node, Master* owner, int language) {
    auto method = std::make_unique<MasterMethod>();
    method->access = AccessOf(node, language);
    method->name = std::move(node.name);
    method->returnType = TakeText(node.text1);
    method->code = TakeText(node.text2);
    method->comment = TakeText(node.comment);
    const int mode = MemberAccessAndFlags(node).second;
    method->mode = mode;
    size_t parameters = 0;
    for (const SourceSymbol* p = node.firstChild.get(); p != nullptr; p = p->next.get()) {
        parameters += p->kind == kNodeParameter ? 1 : 0;
    }
    method->parameters.reserve(parameters);
    for (SourceSymbol* p = node.firstChild.get(); p != nullptr; p = p->next.get()) {
        if (p->kind == kNodeParameter) {
            auto parameter = std::make_unique<Parameter>();
            parameter->name = std::move(p->name);
            parameter->type = TakeText(p->text1);
            parameter->value = TakeText(p->text2);
            parameter->direction = ParameterDirectionOf(*p, 0);
            method->parameters.push_back(std::move(parameter));
        } else if (p->kind == kNodeException || p->kind == kNodeContext) {
            auto other = std::make_unique<MethodOther>();
            other->name = std::move(p->name);
            other->kind = p->kind == kNodeException ? 0 : 1;
            method->others.push_back(std::move(other));
        }
    }
    method->owner = owner;
    return method;
}

// A method's name, return type and parameter types, each led by its length:
// two methods have one key exactly when they have one name, return type and
// list of parameter types.
std::string SignatureKey(const MasterMethod& method) {
    std::string key;
    AppendLengthLed(key, method.name);
    AppendLengthLed(key, method.returnType);
    for (const std::unique_ptr<Parameter>& parameter : method.parameters) {
        AppendLengthLed(key, parameter->type);
    }
    return key;
}

// The package master of a namespace ("a::b::c" or "a.b.c": the package c
// with the namespace "a.b"), as ResolvePackagePath makes it; null when none.
Master* NamespacePackage(ReverseProject* project, int packageTool, std::string path) {
    for (size_t at = path.find("::"); at != std::string::npos; at = path.find("::", at + 1)) {
        path.replace(at, 2, ".");
    }
    const size_t cut = path.rfind('.');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::string space = cut == std::string::npos ? std::string() : path.substr(0, cut);
    return project->FindMaster(packageTool, name, space);
}

} // namespace

Drawable* ReverseProject::FindPlaceOfMaster(Model* model, const Master* master) {
    return model != nullptr ? model->FindPlaceOfMaster(master) : nullptr;
}

void SplitArrayType(int language, const std::string& text, std::string& type, std::string& bounds) {
    if (language == kLangCSharp) {
        type = text;
        return;
    }
    bounds.clear();
    type = text;
    // Only bounds that end the text are an array's: in void(*[8])(int) they
    // belong to the declarator of a pointer, and the type stays whole.
    size_t close = text.find_last_not_of(' ');
    if (close == std::string::npos || close == 0 || text[close] != ']') {
        return;
    }
    size_t open = text.rfind('[', close - 1);
    if (open == std::string::npos || open == 0 || close - open < 2) {
        return;
    }
    bounds = text.substr(open + 1, close - open - 1);
    type = text.substr(0, open);
}

namespace {

bool IsClassLikeNode(const SourceSymbol* s) {
    return s->kind == kNodeClass || s->kind == kNodeInterface;
}

} // namespace

// A nested struct that is a plain record: no methods, no template
// parameters and no bases (which a type record cannot keep: they would
// become fields) and no types of its own (which it could not hold).
bool SourceParser::IsPlainRecord(const SourceSymbol* node) {
    for (const SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeMethod || c->kind == kNodeParameter || c->kind == kNodeBaseClass ||
            c->kind == kNodeImplements || IsClassLikeNode(c) || c->kind == kNodeEnumeration ||
            c->kind == kNodeOtherType || c->kind == kNodeTypedef) {
            return false;
        }
    }
    return true;
}

namespace {

SourceSymbol* ClassChildNamed(const SourceSymbol* owner, std::string_view name) {
    for (SourceSymbol* c = owner->firstChild.get(); c != nullptr; c = c->next.get()) {
        if (IsClassLikeNode(c) && c->name == name) {
            return c;
        }
    }
    return nullptr;
}

// The nested type that the names of path lead to from start, or null.
SourceSymbol* DescendPath(SourceSymbol* start, const std::vector<std::string_view>& path,
                          size_t from) {
    SourceSymbol* at = start;
    for (size_t i = from; i < path.size() && at != nullptr; ++i) {
        at = ClassChildNamed(at, path[i]);
    }
    return at;
}

std::vector<std::string_view> SplitDots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        const size_t dot = text.find('.', at);
        parts.push_back(text.substr(at, dot == std::string_view::npos ? dot : dot - at));
        if (dot == std::string_view::npos) {
            return parts;
        }
        at = dot + 1;
    }
}

// A namespace and those around it, innermost first, ending with the
// outermost scope ("").
std::vector<std::string> ScopesOutwards(std::string space, std::string_view separator) {
    std::vector<std::string> spaces{space};
    while (!space.empty()) {
        const size_t cut = space.rfind(separator);
        space = cut == std::string::npos ? std::string() : space.substr(0, cut);
        spaces.push_back(space);
    }
    return spaces;
}

} // namespace

// The declared types of the run (not those known only as a base) by name,
// each name's sameName chain walked once: a run of many packages declares
// one name in each, and walking the whole chain for every link that names it
// made resolving the bases grow with the square of the run. Right while no
// type is added, renamed or given another qualifier.
struct SourceParser::JavaTypes {
    struct Named {
        // By qualifier, in the order of the chain.
        std::unordered_map<std::string, std::vector<SourceSymbol*>> byQualifier;
        // The one of the least qualifier, the first of the chain among equals.
        SourceSymbol* least = nullptr;
    };
    explicit JavaTypes(const SourceParser& parser) : parser(parser) {}

    const Named& Of(std::string_view name) {
        auto [at, added] = names.try_emplace(std::string(name));
        if (added) {
            Named& named = at->second;
            for (SourceSymbol* s = parser.Find(parser.language_, name, std::nullopt); s != nullptr;
                 s = s->sameName.get()) {
                if (!IsClassLikeNode(s) || s->baseOnly) {
                    continue;
                }
                std::string qualifier = TextOf(s->qualifier);
                if (named.least == nullptr || qualifier < TextOf(named.least->qualifier)) {
                    named.least = s;
                }
                named.byQualifier[std::move(qualifier)].push_back(s);
            }
        }
        return at->second;
    }
    // The types of that name and qualifier, in the order of the chain.
    const std::vector<SourceSymbol*>& Declared(std::string_view name,
                                               const std::string& qualifier) {
        static const std::vector<SourceSymbol*> none;
        const Named& named = Of(name);
        const auto at = named.byQualifier.find(qualifier);
        return at != named.byQualifier.end() ? at->second : none;
    }

    const SourceParser& parser;
    std::unordered_map<std::string, Named> names;
};

void SourceParser::ResolveNestedBases() {
    struct Unresolved {
        std::string name;
        OwnedText package;
        int kind;
    };
    std::vector<Unresolved> unresolved;
    std::vector<SourceSymbol*> scopes; // the declaring type and the types around it
    // No type changes while the links are resolved (only the links' names
    // and qualifiers do, and the types they need are added after): each
    // name's chain of namesakes is walked once for the run, not once per
    // link, which made a run of many packages that each declare a type of
    // the name grow with the square of the run.
    JavaTypes types(*this);
    // The types (base-only ones too) of a path's first name that hold the
    // rest of the path, each with the type the path leads to, by package
    // name and in the order of the chain among equals; once per path.
    struct Holder {
        std::string package;
        SourceSymbol* top;
        SourceSymbol* below;
    };
    std::unordered_map<std::string, std::vector<Holder>> holdersByPath;
    auto HoldersOf = [&](const std::vector<std::string_view>& path) -> const std::vector<Holder>& {
        std::string key;
        for (const std::string_view part : path) {
            AppendLengthLed(key, part);
        }
        auto [at, added] = holdersByPath.try_emplace(std::move(key));
        if (added) {
            for (SourceSymbol* s = Find(language_, path.front(), std::nullopt); s != nullptr;
                 s = s->sameName.get()) {
                if (!IsClassLikeNode(s)) {
                    continue;
                }
                if (SourceSymbol* below = DescendPath(s, path, 1)) {
                    at->second.push_back({TextOf(s->qualifier), s, below});
                }
            }
            std::stable_sort(
                at->second.begin(), at->second.end(),
                [](const Holder& a, const Holder& b) { return a.package < b.package; });
        }
        return at->second;
    };
    std::function<void(SourceSymbol*)> visit = [&](SourceSymbol* node) {
        scopes.push_back(node);
        const OwnedText& package = scopes.front()->qualifier;
        for (SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (IsClassLikeNode(c)) {
                visit(c);
                continue;
            }
            if (!c->nestedPath || (c->kind != kNodeBaseClass && c->kind != kNodeImplements)) {
                continue;
            }
            const std::string written = TextOf(c->qualifier);
            std::vector<std::string_view> path = SplitDots(written);
            path.push_back(c->name);
            SourceSymbol* found = nullptr;
            // A name of more parts than any real one is taken as written,
            // so that a hostile file cannot make the search quadratic.
            constexpr size_t kMaxPathParts = 64;
            if (path.size() > kMaxPathParts) {
                path.clear();
            }
            if (!path.empty() && std::islower(static_cast<unsigned char>(written.front())) != 0) {
                // A package first (java.util.Map.Entry): the longest package
                // of the run that holds the type, then any declared type of
                // the name, as a name without its package is found.
                for (size_t cut = path.size() - 1; cut > 0 && found == nullptr; --cut) {
                    std::string space(path.front());
                    for (size_t i = 1; i < cut; ++i) {
                        space.append(".").append(path[i]);
                    }
                    for (SourceSymbol* s : types.Declared(path[cut], space)) {
                        if ((found = DescendPath(s, path, cut + 1)) != nullptr) {
                            break;
                        }
                    }
                }
                // Of several, the one of the first package by name, so that
                // the order the files were read in decides nothing.
                if (found == nullptr && path.size() == 2) {
                    found = types.Of(path.back()).least;
                }
            }
            for (auto s = scopes.rbegin(); s != scopes.rend() && found == nullptr && !path.empty();
                 ++s) {
                if (SourceSymbol* first = ClassChildNamed(*s, path.front())) {
                    found = DescendPath(first, path, 1);
                } else if ((*s)->name == path.front()) {
                    found = DescendPath(*s, path, 1);
                }
            }
            if (found == nullptr && !path.empty()) {
                // The type of the declaring type's package that holds the
                // path, the first read; else of another package, the first
                // by name that holds it.
                const std::vector<Holder>& holders = HoldersOf(path);
                const std::string packageText = TextOf(package);
                auto same = std::lower_bound(
                    holders.begin(), holders.end(), packageText,
                    [](const Holder& h, const std::string& text) { return h.package < text; });
                for (; same != holders.end() && same->package == packageText; ++same) {
                    if (same->top->qualifier == package) {
                        found = same->below;
                        break;
                    }
                }
                for (auto h = holders.begin(); h != holders.end() && found == nullptr; ++h) {
                    if (h->top->qualifier != package) {
                        found = h->below;
                    }
                }
            }
            c->nestedPath = false;
            if (found != nullptr) {
                c->name = found->name;
                c->qualifier = found->qualifier;
                continue;
            }
            // No type of the run: a name written from its package
            // (java.io.Serializable, java.util.Map.Entry) is the type of that
            // package, as the compiler finds it; the rest of the path
            // (Outer.Inner of a type the run does not declare) stays one name
            // in the declaring type's package.
            size_t packageParts = 0;
            while (packageParts + 1 < path.size() && !path[packageParts].empty() &&
                   std::islower(static_cast<unsigned char>(path[packageParts].front())) != 0) {
                ++packageParts;
            }
            std::string rest;
            for (size_t i = packageParts; i < path.size(); ++i) {
                rest.append(i == packageParts ? "" : ".").append(path[i]);
            }
            if (packageParts == 0 || path.empty()) {
                c->name = written + "." + c->name;
                c->qualifier = package;
            } else {
                std::string space(path.front());
                for (size_t i = 1; i < packageParts; ++i) {
                    space.append(".").append(path[i]);
                }
                c->name = std::move(rest);
                c->qualifier = std::move(space);
            }
            const int kind = c->kind == kNodeImplements || node->kind == kNodeInterface
                                 ? kNodeInterface
                                 : kNodeClass;
            unresolved.push_back({c->name, c->qualifier, kind});
        }
        scopes.pop_back();
    };
    std::vector<SourceSymbol*> tops;
    for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
        for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
            if (IsClassLikeNode(node)) {
                tops.push_back(node);
            }
        }
    }
    for (SourceSymbol* node : tops) {
        visit(node);
    }
    for (const Unresolved& u : unresolved) {
        SourceSymbol* base = FindOrInsertDeclaration(u.name, u.package);
        if (base->kind == 0) {
            base->kind = u.kind;
            base->baseOnly = true;
        }
    }
}

// The type node a base link names (a type of a package, or one nested in
// another: qualifier "a.b.Outer"), or null when the run declares none.
SourceSymbol* SourceParser::JavaTypeOfLink(const SourceSymbol& link, JavaTypes& types) {
    return JavaTypeNamed(TextOf(link.qualifier), link.name, types);
}

// The type named name, written after the qualifier written: a type of that
// package, else one nested in a type the qualifier names.
SourceSymbol* SourceParser::JavaTypeNamed(std::string_view writtenText, std::string_view name,
                                          JavaTypes& types) {
    const std::string written(writtenText);
    if (const std::vector<SourceSymbol*>& declared = types.Declared(name, written);
        !declared.empty()) {
        return declared.front();
    }
    std::vector<std::string_view> path = SplitDots(written);
    path.push_back(name);
    constexpr size_t kMaxPathParts = 64;
    if (written.empty() || path.size() > kMaxPathParts) {
        return nullptr;
    }
    // The longest package first: a.b.Outer.Inner is Inner of a.b's Outer.
    for (size_t cut = path.size() - 1; cut-- > 0;) {
        std::string package;
        for (size_t i = 0; i < cut; ++i) {
            package.append(i == 0 ? "" : ".").append(path[i]);
        }
        for (SourceSymbol* s : types.Declared(path[cut], package)) {
            if (SourceSymbol* found = DescendPath(s, path, cut + 1)) {
                return found;
            }
        }
    }
    return nullptr;
}

// A Java base named by its simple name is the type Java finds by that
// name: a type declared in a type around the declaring one, or inherited by
// it from its bases (innermost first; declared anywhere in that type, before
// or after the declaring one), else one of the declaring file's package,
// else one of a package the file imports on demand (import a.b.*;) or a
// member type of a type whose static members it imports on demand (import
// static a.b.Outer.*;, its own member types and those it inherits), in the
// order of the imports, else one of java.lang; else any type of the run of
// that name, the one of the first package by name. Decided after the whole
// run is read, so that no file read earlier decides it. A name no file of
// the run declares is one base of the first package by name that names it,
// as one master.
void SourceParser::ResolveSimpleJavaBases() {
    struct Pending {
        SourceSymbol* link;
        std::vector<std::string> packages; // where to look, in order
        std::vector<SourceSymbol*> around; // the types around, outermost first
    };
    std::vector<Pending> pending;
    std::vector<SourceSymbol*> around;
    std::function<void(SourceSymbol*, const std::vector<std::string>&)> visit =
        [&](SourceSymbol* node, const std::vector<std::string>& packages) {
            for (SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
                if (IsClassLikeNode(c)) {
                    around.push_back(node);
                    visit(c, packages);
                    around.pop_back();
                } else if (c->simpleBase &&
                           (c->kind == kNodeBaseClass || c->kind == kNodeImplements)) {
                    c->simpleBase = false;
                    pending.push_back({c, packages, around});
                }
            }
        };
    std::vector<SourceSymbol*> tops;
    for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
        for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
            if (IsClassLikeNode(node)) {
                tops.push_back(node);
            }
        }
    }
    for (SourceSymbol* top : tops) {
        std::vector<std::string> packages{TextOf(top->qualifier)};
        const std::string written = TextOf(top->Imports());
        for (std::string_view imports = written; !imports.empty();) {
            const size_t end = imports.find('\n');
            const std::string_view import = imports.substr(0, end);
            imports.remove_prefix(end == std::string_view::npos ? imports.size() : end + 1);
            if (import.ends_with(".*")) {
                // A static one keeps its word: the type named is looked in.
                packages.emplace_back(import.substr(0, import.size() - 2));
            }
        }
        packages.emplace_back("java.lang");
        visit(top, packages);
    }
    if (pending.empty()) {
        return;
    }
    // The links of the outer types first: a nested type's base may be a type
    // its outer type inherits, found through the outer type's bases. Those
    // of one depth by their owners' names, not by the order they were read.
    auto ownerKey = [](const Pending& p) {
        std::string key;
        for (const SourceSymbol* scope : p.around) {
            key.append(TextOf(scope->qualifier)).append(".").append(scope->name).append("/");
        }
        return key;
    };
    std::stable_sort(pending.begin(), pending.end(), [&](const Pending& a, const Pending& b) {
        if (a.around.size() != b.around.size()) {
            return a.around.size() < b.around.size();
        }
        return ownerKey(a) < ownerKey(b);
    });
    // No type changes from here until every link is resolved: only the
    // links' qualifiers do.
    JavaTypes types(*this);
    // A type of that name declared in scope or inherited by it through its
    // bases, each type visited once however the bases meet again.
    std::set<const SourceSymbol*> seen;
    std::function<SourceSymbol*(SourceSymbol*, const std::string&)> memberType =
        [&](SourceSymbol* scope, const std::string& name) -> SourceSymbol* {
        if (!seen.insert(scope).second) {
            return nullptr;
        }
        if (SourceSymbol* declared = ClassChildNamed(scope, name)) {
            return declared;
        }
        for (const SourceSymbol* c = scope->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (c->kind != kNodeBaseClass && c->kind != kNodeImplements) {
                continue;
            }
            if (SourceSymbol* base = JavaTypeOfLink(*c, types)) {
                if (SourceSymbol* inherited = memberType(base, name)) {
                    return inherited;
                }
            }
        }
        return nullptr;
    };
    std::set<std::pair<std::string, std::string>> before; // the links' targets as read
    std::map<std::string, std::string> undeclared;        // name -> the first package naming it
    std::vector<std::pair<SourceSymbol*, const SourceSymbol*>> found;
    for (const Pending& p : pending) {
        before.emplace(p.link->name, TextOf(p.link->qualifier));
        const SourceSymbol* target = nullptr;
        const SourceSymbol* any = nullptr;
        for (auto scope = p.around.rbegin(); scope != p.around.rend() && target == nullptr;
             ++scope) {
            seen.clear();
            target = memberType(*scope, p.link->name);
            if (target == nullptr && (*scope)->name == p.link->name) {
                target = *scope;
            }
        }
        for (auto package = p.packages.begin(); package != p.packages.end() && target == nullptr;
             ++package) {
            if (std::string_view owner = *package; owner.starts_with("static ")) {
                owner.remove_prefix(7);
                const size_t dot = owner.rfind('.');
                SourceSymbol* type =
                    dot == std::string_view::npos
                        ? nullptr
                        : JavaTypeNamed(owner.substr(0, dot), owner.substr(dot + 1), types);
                if (type != nullptr) {
                    seen.clear();
                    target = memberType(type, p.link->name);
                }
                continue;
            }
            if (const std::vector<SourceSymbol*>& declared = types.Declared(p.link->name, *package);
                !declared.empty()) {
                target = declared.front();
            }
        }
        if (target == nullptr) {
            any = types.Of(p.link->name).least;
        }
        target = target != nullptr ? target : any;
        if (target != nullptr) {
            // Taken at once: the links of the types nested deeper find
            // their bases through this one.
            p.link->qualifier = target->qualifier;
        } else {
            auto [at, added] = undeclared.try_emplace(p.link->name, p.packages.front());
            if (!added && p.packages.front() < at->second) {
                at->second = p.packages.front();
            }
        }
        found.emplace_back(p.link, target);
    }
    for (const auto& [link, target] : found) {
        if (target != nullptr) {
            link->qualifier = target->qualifier;
            continue;
        }
        const std::string& package = undeclared.at(link->name);
        link->qualifier = package.empty() ? OwnedText() : OwnedText(package);
        SourceSymbol* base = FindOrInsertDeclaration(link->name, link->qualifier);
        if (base->kind == 0) {
            base->kind = link->kind == kNodeImplements ? kNodeInterface : kNodeClass;
            base->baseOnly = true;
        }
    }
    // The base-only types made for a link while reading that no link names
    // now are no types of the run.
    std::set<std::pair<std::string, std::string>> named;
    std::function<void(const SourceSymbol*)> collect = [&](const SourceSymbol* node) {
        for (const SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (IsClassLikeNode(c)) {
                collect(c);
            } else if (c->kind == kNodeBaseClass || c->kind == kNodeImplements) {
                named.emplace(c->name, TextOf(c->qualifier));
            }
        }
    };
    for (const SourceSymbol* top : tops) {
        collect(top);
    }
    // Each name's chain walked once for all the packages it was read with
    // (the pairs come sorted by name).
    std::set<std::string_view> dropped; // the packages of the current name
    for (auto pair = before.begin(); pair != before.end();) {
        const std::string& name = pair->first;
        dropped.clear();
        for (; pair != before.end() && pair->first == name; ++pair) {
            if (!named.contains(*pair)) {
                dropped.insert(pair->second);
            }
        }
        if (dropped.empty()) {
            continue;
        }
        for (SourceSymbol* s = Find(language_, name, std::nullopt); s != nullptr;
             s = s->sameName.get()) {
            if (IsClassLikeNode(s) && s->baseOnly && s->firstChild == nullptr &&
                dropped.contains(TextOf(s->qualifier))) {
                s->kind = 0;
            }
        }
    }
}

void SourceParser::ResolveScopedCppBases() {
    std::vector<SourceSymbol*> links;
    std::vector<SourceSymbol*> plainLinks;
    std::vector<const SourceSymbol*> allLinks;
    std::function<void(SourceSymbol*)> visit = [&](SourceSymbol* node) {
        for (SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (c->kind == kNodeClass) {
                visit(c);
            } else if (c->kind == kNodeBaseClass) {
                allLinks.push_back(c);
                if (c->nestedPath && c->ReferencedFrom()) {
                    links.push_back(c);
                } else if (c->ReferencedFrom()) {
                    plainLinks.push_back(c);
                }
            }
        }
    };
    for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
        for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
            if (node->kind == kNodeClass) {
                visit(node);
            }
        }
    }
    // A declared class (not one only named as a base) of that name and
    // qualifier; with aliases, a forward-declared class or a type alias
    // counts too, but not a using-declaration, whose class is looked for
    // in the scope it names (below).
    auto declared = [&](const std::string& name, const std::string& qualifier, bool aliases) {
        for (SourceSymbol* s = Find(language_, name, std::nullopt); s != nullptr;
             s = s->sameName.get()) {
            if (TextOf(s->qualifier) != qualifier) {
                continue;
            }
            if (s->kind == kNodeClass && !s->baseOnly && !s->forwardOnly) {
                return true;
            }
            if (aliases && ((s->kind == kNodeTypedef && !TextOf(s->text1).starts_with("using ")) ||
                            (s->kind == kNodeClass && (s->forwardOnly || s->forwardDeclared)))) {
                return true;
            }
        }
        // A class nested in a class (PluralFormat::PluralSelector, the
        // qualifier icu::PluralFormat): the qualifier's last parts name
        // classes of the namespace its first parts name.
        for (size_t cut = 0; cut < qualifier.size();) {
            const std::string space = cut == 0 ? std::string() : qualifier.substr(0, cut - 2);
            const SourceSymbol* nested =
                FindCppClassOfScope(qualifier.substr(cut) + "::" + name,
                                    space.empty() ? OwnedText() : OwnedText(space));
            if (nested != nullptr && !nested->baseOnly && !nested->forwardOnly) {
                return true;
            }
            const size_t next = qualifier.find("::", cut);
            cut = next == std::string::npos ? qualifier.size() : next + 2;
        }
        return false;
    };
    auto outwards = [](std::string space) { return ScopesOutwards(std::move(space), "::"); };
    std::vector<std::pair<std::string, std::string>> moved; // (name, written scope)
    for (SourceSymbol* link : links) {
        const std::string written = TextOf(link->qualifier);
        link->nestedPath = false;
        for (const std::string& space : outwards(*link->ReferencedFrom())) {
            // A scope written through an inline namespace (v1::object) is
            // looked up without it, as the run's declarations are.
            const std::string candidate =
                WithoutInlineSpaces(space.empty() ? written : space + "::" + written);
            if (declared(link->name, candidate, false)) {
                if (candidate != written) {
                    link->qualifier = candidate;
                    moved.emplace_back(link->name, written);
                }
                break;
            }
        }
    }
    // A base written without a scope is the class of the innermost
    // namespace around the derived class that declares one of its name
    // (or an alias of it). The run declaring none, it is the class of the
    // outermost of the namespaces it is named from that holds the derived
    // class's: which namespace that is depends on the files read, not on
    // their order.
    std::vector<std::pair<SourceSymbol*, std::string>> undeclared;
    std::map<std::string, std::set<std::string>, std::less<>> namedFrom;
    for (SourceSymbol* link : plainLinks) {
        const std::string from = *link->ReferencedFrom();
        std::optional<std::string> target;
        for (const std::string& space : outwards(from)) {
            if (declared(link->name, space, true)) {
                target = space;
                break;
            }
            // A using-declaration of the namespace (using Impl::Base;)
            // names the class of the scope it writes, looked for from the
            // namespace outwards.
            const auto used = cppUsingDeclarations_.find({space, link->name});
            if (used == cppUsingDeclarations_.end()) {
                continue;
            }
            for (const std::string& outer : outwards(space)) {
                // using ::Name; names the global namespace's alone.
                if (used->second.empty() && !outer.empty()) {
                    continue;
                }
                const std::string candidate =
                    outer.empty() ? used->second : outer + "::" + used->second;
                if (declared(link->name, candidate, true)) {
                    target = candidate;
                    break;
                }
            }
            // No file of the run declares it: the class is the one of the
            // scope the declaration writes (using std::true_type; names
            // std's), not one of the namespace it is used in.
            if (!target) {
                target = used->second;
            }
            break;
        }
        if (target) {
            if (*target != TextOf(link->qualifier)) {
                moved.emplace_back(link->name, TextOf(link->qualifier));
                link->qualifier = target->empty() ? OwnedText() : OwnedText(*target);
            }
        } else {
            undeclared.emplace_back(link, from);
            namedFrom[link->name].insert(from);
        }
    }
    for (auto& [link, from] : undeclared) {
        std::string target = from;
        for (const std::string& space : outwards(from)) {
            if (namedFrom[link->name].contains(space)) {
                target = space;
            }
        }
        if (target != TextOf(link->qualifier)) {
            moved.emplace_back(link->name, TextOf(link->qualifier));
            link->qualifier = target.empty() ? OwnedText() : OwnedText(target);
        }
    }
    for (SourceSymbol* link : plainLinks) {
        SourceSymbol* base = FindOrInsertDeclaration(link->name, link->qualifier);
        if (base->kind == 0 || (base->kind == kNodeClass && base->forwardOnly)) {
            base->kind = kNodeClass;
            base->baseOnly = true;
            base->forwardOnly = false;
        }
    }
    // A class only named as a base under a scope that turned out to mean
    // another namespace is no class of the sources, unless a base still
    // names it so.
    std::set<std::pair<std::string, std::string>> stillNamed;
    for (const SourceSymbol* link : allLinks) {
        stillNamed.emplace(link->name, TextOf(link->qualifier));
    }
    for (const auto& [name, written] : moved) {
        if (stillNamed.contains({name, written})) {
            continue;
        }
        for (SourceSymbol* s = Find(language_, name, std::nullopt); s != nullptr;
             s = s->sameName.get()) {
            if (s->kind == kNodeClass && s->baseOnly && s->firstChild == nullptr &&
                TextOf(s->qualifier) == written) {
                if (s->forwardDeclared) {
                    s->baseOnly = false;
                    s->forwardOnly = true; // declared there all the same
                } else {
                    s->kind = 0;
                }
            }
        }
    }
    // Each base is placed once: a second build of the same parse finds the
    // bases where this one put them, and moves none again.
    for (SourceSymbol* link : links) {
        link->ClearReferencedFrom();
    }
    for (SourceSymbol* link : plainLinks) {
        link->ClearReferencedFrom();
    }
}

void SourceParser::ResolveIdlBases() {
    // Every interface and class the run declares, by module path and name,
    // and the base references of the interfaces.
    std::set<std::pair<std::string, std::string>, std::less<>> declared;
    // Each link with the kind a base it names gets when the run does not
    // declare it: the base of a value type (a class) is a value type, any
    // other an interface.
    std::vector<std::pair<SourceSymbol*, int>> links;
    std::function<void(SourceSymbol*)> visit = [&](SourceSymbol* node) {
        if (IsClassLikeNode(node) && !node->baseOnly) {
            declared.emplace(TextOf(node->qualifier), node->name);
        }
        for (SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
            if ((c->kind == kNodeBaseClass || c->kind == kNodeImplements) && c->ReferencedFrom()) {
                const bool classBase = c->kind == kNodeBaseClass && node->kind == kNodeClass;
                links.emplace_back(c, classBase ? kNodeClass : kNodeInterface);
            } else if (c->kind == kNodePackage || IsClassLikeNode(c)) {
                visit(c);
            }
        }
    };
    for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
        for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
            if (node->kind == kNodePackage || IsClassLikeNode(node)) {
                visit(node);
            }
        }
    }
    for (auto [link, undeclaredKind] : links) {
        const std::string written = TextOf(link->qualifier);
        const std::string from = *link->ReferencedFrom();
        // Each base is placed once: a second build of the same parse finds
        // it where this one put it.
        link->ClearReferencedFrom();
        std::optional<std::string> target;
        for (const std::string& space : ScopesOutwards(from, ".")) {
            std::string candidate = space.empty()     ? written
                                    : written.empty() ? space
                                                      : space + "." + written;
            if (declared.contains(std::pair(candidate, link->name))) {
                target = std::move(candidate);
                break;
            }
        }
        if (!target) {
            // Declared elsewhere: where the written scopes lead from the top,
            // else beside the interface that names it.
            target = written.empty() ? from : written;
            SourceSymbol* base = FindOrInsertDeclaration(
                link->name, target->empty() ? OwnedText() : OwnedText(*target));
            if (base->kind == 0) {
                base->kind = undeclaredKind;
                base->baseOnly = true;
            }
        }
        link->qualifier = target->empty() ? OwnedText() : OwnedText(*target);
    }
}

void SourceParser::BuildModelFromParse(ReverseProject* project, Model* model) {
    // Building resolves names, changing the qualifiers the table's entries
    // were indexed by.
    StopIndexingSameNames();
    if (project == nullptr || model == nullptr || !IsDiagramKind(model->kind)) {
        return;
    }
    targetModel_ = model;
    if (language_ == kLangJava) {
        ResolveNestedBases();
        ResolveSimpleJavaBases();
    } else if (language_ == kLangCpp) {
        ResolveOutOfClassDefinitions();
        ResolveScopedCppBases();
        PlaceInlineDeclarations();
    } else if (language_ == kLangIdl) {
        OrderIdlModules();
        ResolveIdlBases();
    }
    PackageNames typeNames;
    // The declarations of one name are built in the order of their
    // qualifiers, the one of no qualifier first: the order of the chain is
    // the order the files declared them in, which must decide nothing.
    std::vector<SourceSymbol*> chain;
    for (int pass = 1; pass <= 2; ++pass) {
        for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
            chain.clear();
            for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
                chain.push_back(node);
            }
            std::stable_sort(chain.begin(), chain.end(),
                             [](const SourceSymbol* a, const SourceSymbol* b) {
                                 return a->qualifier.has_value() < b->qualifier.has_value() ||
                                        (a->qualifier.has_value() == b->qualifier.has_value() &&
                                         TextOf(a->qualifier) < TextOf(b->qualifier));
                             });
            for (SourceSymbol* node : chain) {
                // A name the run met but never took as a declaration makes
                // no package for its qualifier either.
                if (node->kind == kNodeKeyword || node->kind == 0) {
                    continue;
                }
                Model* into = ResolvePackagePath(project, model, "", node->qualifier);
                // A C++ or C# enumeration outside every class is a type of
                // its namespace.
                if (pass == 1 && (node->kind == kNodeTypedef ||
                                  (node->kind == kNodeEnumeration &&
                                   (language_ == kLangCpp || language_ == kLangCSharp)))) {
                    AddNamespaceType(project, node, typeNames);
                } else if (pass == 1 && language_ == kLangCpp && node->kind == kNodeClass &&
                           node->forwardOnly) {
                    // A class of a namespace (or of the file level) that
                    // the run only declares is defined elsewhere: it makes no master, but the
                    // namespace declares it ("typedef class Saver Saver;"),
                    // so that its users can name it; a class template with
                    // its parameters and their defaults
                    // ("template <typename T> class Info;").
                    SourceSymbol declared{node->name, node->qualifier};
                    declared.kind = kNodeTypedef;
                    declared.text1 =
                        ((node->flags & kModStruct) != 0 ? "struct " : "class ") + node->name;
                    for (const SourceSymbol* p = node->firstChild.get(); p != nullptr;
                         p = p->next.get()) {
                        if (p->kind == kNodeParameter) {
                            declared.AddChild(language_, p->name, std::nullopt, p->kind, p->flags,
                                              p->text1, p->text2, std::nullopt);
                        }
                    }
                    if (TextOf(node->qualifier).empty()) {
                        // The file level's: the global namespace declares it.
                        KeepGlobalType(declared, false);
                    } else {
                        AddNamespaceType(project, &declared, typeNames);
                    }
                } else if (pass == 1) {
                    BuildMasterFromNode(project, into, node);
                } else {
                    LinkMastersFromNode(project, into, node, "");
                }
            }
        }
        if (pass == 1) {
            AddNamespaceFunctions(project, model);
            AddGlobalTypes(project, model);
            AddNamespaceImports(project);
            MarkInlinePackages(project);
        }
    }
}

void SourceParser::NoteDeclaredSpace(const SourceSymbol& node) {
    if (!declaredNamespace_ || TextOf(node.qualifier) != TextOf(currentNamespace_)) {
        return;
    }
    const std::pair<std::string, std::string> key{TextOf(node.qualifier), node.name};
    const auto known = cppInlineDeclared_.find(key);
    if (known == cppInlineDeclared_.end()) {
        if (cppInlineDeclared_.size() < kMaxInlineDeclarations) {
            cppInlineDeclared_.emplace(key, *declaredNamespace_);
        }
    } else if (*declaredNamespace_ < known->second) {
        // Declared within two inline namespaces (an ill-formed run): the
        // first by name, whatever the order of the files.
        known->second = *declaredNamespace_;
    }
}

std::string SourceParser::WithoutInlineSpaces(const std::string& path) const {
    if (cppInlineSpacesRead_.empty()) {
        return path;
    }
    // Written from the global namespace (::a::v1), the path stays so.
    const size_t root = path.starts_with("::") ? 2 : 0;
    std::string looked = path.substr(0, root);
    std::string real;
    for (size_t start = root;;) {
        const size_t end = path.find("::", start);
        const std::string_view part =
            std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
        real.append(real.empty() ? "" : "::").append(part);
        if (!cppInlineSpacesRead_.contains(real)) {
            looked.append(looked.size() == root ? "" : "::").append(part);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    return looked;
}

// The run's declarations were read and looked up by the qualifier without
// the inline namespaces around them, as the compiler finds their names
// from the namespace around an inline one. Once every name is resolved,
// each is placed where the compiler declares it: the declaration, the
// classes nested in it (whose qualifiers name it), and every base naming it.
void SourceParser::PlaceInlineDeclarations() {
    if (cppInlineDeclared_.empty()) {
        return;
    }
    // The qualifiers of the classes moved ("a::S" to "a::v1::S"): what
    // they name is moved with them.
    std::map<std::string, std::string, std::less<>> movedScopes;
    auto moveScope = [&](OwnedText& qualifier) {
        if (!qualifier || movedScopes.empty()) {
            return false;
        }
        // The longest moved scope the qualifier begins with.
        for (size_t end = qualifier->size();;) {
            const auto found = movedScopes.find(std::string_view(*qualifier).substr(0, end));
            if (found != movedScopes.end()) {
                qualifier = found->second + qualifier->substr(end);
                return true;
            }
            end = end == 0 ? std::string::npos : qualifier->rfind("::", end - 1);
            if (end == std::string::npos || end == 0) {
                return false;
            }
        }
    };
    std::unordered_set<const SourceSymbol*> moved;
    for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
        for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
            if (node->kind == kNodeKeyword || node->kind == 0) {
                continue;
            }
            const auto placed = cppInlineDeclared_.find({TextOf(node->qualifier), node->name});
            if (placed == cppInlineDeclared_.end()) {
                continue;
            }
            const std::string from = TextOf(node->qualifier);
            node->qualifier = placed->second;
            moved.insert(node);
            if (node->kind == kNodeClass) {
                movedScopes.emplace((from.empty() ? "" : from + "::") + node->name,
                                    placed->second + "::" + node->name);
            }
        }
    }
    // Classes nested in a moved class, within it or defined outside it,
    // and the bases of every class.
    std::function<void(SourceSymbol*)> visit = [&](SourceSymbol* node) {
        for (SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (c->kind == kNodeClass) {
                moveScope(c->qualifier);
                visit(c);
            } else if (c->kind == kNodeBaseClass || c->kind == kNodeImplements) {
                const auto placed = cppInlineDeclared_.find({TextOf(c->qualifier), c->name});
                if (placed != cppInlineDeclared_.end()) {
                    c->qualifier = placed->second;
                } else {
                    moveScope(c->qualifier);
                }
            }
        }
    };
    for (SourceSymbol* head = First(); head != nullptr; head = Next()) {
        for (SourceSymbol* node = head; node != nullptr; node = node->sameName.get()) {
            if (node->kind == kNodeKeyword || node->kind == 0) {
                continue;
            }
            if (!moved.contains(node)) {
                moveScope(node->qualifier);
            }
            if (node->kind == kNodeClass) {
                visit(node);
            }
        }
    }
    // Placed once: a second build of the same parse finds them placed.
    cppInlineDeclared_.clear();
}

void SourceParser::MarkInlinePackages(ReverseProject* project) {
    for (const std::string& space : cppInlineSpacesRead_) {
        if (Master* package = NamespacePackage(project, PackageTool(), space)) {
            package->stereotype = "inline";
        }
    }
}

// An attribute record of an attribute node: its type (split from its
// array bounds), initial value, comment, access and mode. The node's value
// and comment are taken, not copied; its name and type stay for the
// second pass.
std::unique_ptr<MasterAttribute> SourceParser::AttributeOf(SourceSymbol& node,
                                                           Master* owner) const {
    auto attribute = std::make_unique<MasterAttribute>();
    attribute->name = node.name;
    // A macro of the run standing for a class's name is expanded here, once
    // every file is read: a header may use it before the file that defines
    // it.
    std::string type =
        language_ == kLangCpp ? ExpandCppNameMacros(TextOf(node.text1)) : TextOf(node.text1);
    // A variable template's head ("template <typename T>") is kept apart from
    // its type, in the attribute's container, for a writer to put it before
    // the declaration's specifiers.
    if (language_ == kLangCpp && type.starts_with("template <")) {
        int depth = 0;
        for (size_t at = 9; at < type.size(); ++at) {
            depth += type[at] == '<' ? 1 : type[at] == '>' ? -1 : 0;
            if (depth == 0) {
                attribute->container = type.substr(0, at + 1);
                type.erase(0, type.find_first_not_of(' ', at + 1));
                break;
            }
        }
    }
    // So is the word of a namespace's variable declared here and defined
    // elsewhere (extern int count;): the writer declares it again so.
    if (language_ == kLangCpp && attribute->container.empty() && type.starts_with("extern ")) {
        attribute->container = "extern";
        type.erase(0, 7);
    }
    std::string bounds;
    SplitArrayType(language_, type, attribute->type, bounds);
    attribute->cardinality = std::move(bounds);
    attribute->value = TakeText(node.text2);
    attribute->comment = TakeText(node.comment);
    attribute->access = AccessOf(node, language_);
    attribute->mode = MemberAccessAndFlags(node).second;
    attribute->owner = owner;
    return attribute;
}

// The functions of namespaces become methods of their namespaces' package
// masters (made here for a namespace that declares nothing else), and their
// constants attributes, file by file in the order of the files' paths and
// in the order read within a file; a function declared again (in the files
// read or, with its signature, by the master from an earlier run) is not
// added again, nor a constant of a name the package has.
void SourceParser::AddNamespaceFunctions(ReverseProject* project, Model* model) {
    std::vector<size_t> order(cppFunctions_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return cppFunctionPaths_[cppFunctionKeys_[a].file] <
               cppFunctionPaths_[cppFunctionKeys_[b].file];
    });
    std::unordered_set<std::string_view> keys;
    // The signatures each package has, its earlier methods' included: a
    // namespace of a library can declare tens of thousands of functions.
    PackageNames signatures;
    for (const size_t at : order) {
        std::unique_ptr<SourceSymbol>& node = cppFunctions_[at];
        if (node == nullptr) {
            continue; // built by an earlier build of this parse
        }
        if (!keys.insert(cppFunctionKeys_[at].key).second) {
            node.reset(); // declared again
            continue;
        }
        Master* package = nullptr;
        if (TextOf(node->qualifier).empty()) {
            // A function of the file level, a C library's: the global
            // namespace's package holds it, as it holds the level's types.
            const bool showAll = (ProfileFlags() & kRevShowAllMembers) != 0;
            if (project->FindOrCreatePackage(model, kGlobalNamespacePackage, "", PackageTool(),
                                             showAll) != nullptr) {
                package = project->FindMaster(PackageTool(), kGlobalNamespacePackage, "");
            }
        } else {
            ResolvePackagePath(project, model, "", node->qualifier);
            package = NamespacePackage(project, PackageTool(), TextOf(node->qualifier));
        }
        if (package == nullptr) {
            continue;
        }
        if (node->kind == kNodeAttribute) {
            // A constant, kept once by its name.
            if (std::none_of(package->attributes.begin(), package->attributes.end(),
                             [&](const std::unique_ptr<MasterAttribute>& old) {
                                 return old->name == node->name;
                             })) {
                package->attributes.push_back(AttributeOf(*node, package));
            }
            node.reset();
            continue;
        }
        std::unique_ptr<MasterMethod> method = MethodOf(*node, package, language_);
        auto [known, first] = signatures.try_emplace(package);
        if (first) {
            for (const std::unique_ptr<MasterMethod>& old : package->methods) {
                known->second.insert(SignatureKey(*old));
            }
        }
        if (known->second.insert(SignatureKey(*method)).second) {
            package->methods.push_back(std::move(method));
        }
        // Read by nothing after this, like a class's method nodes.
        node.reset();
    }
}

// The file level's types become types of the global namespace's package
// master, made in the model when the run read any; a name a class of the
// global namespace has is left to the class, which declares it, and a type
// the package has (from an earlier run) is not added again.
void SourceParser::AddGlobalTypes(ReverseProject* project, Model* model) {
    if (cppGlobalTypes_.empty()) {
        return;
    }
    const bool showAll = (ProfileFlags() & kRevShowAllMembers) != 0;
    if (project->FindOrCreatePackage(model, kGlobalNamespacePackage, "", PackageTool(), showAll) ==
        nullptr) {
        return;
    }
    Master* package = project->FindMaster(PackageTool(), kGlobalNamespacePackage, "");
    if (package == nullptr) {
        return;
    }
    std::unordered_set<std::string> known;
    for (const auto& type : package->types) {
        known.insert(type->name);
    }
    for (auto& [name, node] : cppGlobalTypes_) {
        if (project->FindMaster(ClassTool(), name, "") != nullptr ||
            project->FindMaster(ClassTool() + 1, name, "") != nullptr ||
            !known.insert(name).second) {
            continue;
        }
        package->types.push_back(TypeOf(
            *node, node->kind == kNodeEnumeration ? TypeEnum : TypeSimple, package, language_));
    }
    cppGlobalTypes_.clear();
}

// Each namespace's master that the run made takes the kept #include lines
// of the files declaring its types and functions as imports, after those
// it has (from an earlier run), each line once.
void SourceParser::AddNamespaceImports(ReverseProject* project) {
    for (const auto& [space, lines] : cppNamespaceImports_) {
        Master* package = space.empty()
                              ? project->FindMaster(PackageTool(), kGlobalNamespacePackage, "")
                              : NamespacePackage(project, PackageTool(), space);
        if (package == nullptr) {
            continue;
        }
        std::set<std::string_view> known;
        for (std::string_view old = package->imports.view(); !old.empty();) {
            const size_t end = old.find('\n');
            known.insert(old.substr(0, end));
            old.remove_prefix(end == std::string_view::npos ? old.size() : end + 1);
        }
        std::string added;
        for (const std::string& line : lines) {
            if (!known.contains(line)) {
                added += added.empty() ? "" : "\n";
                added += line;
            }
        }
        if (!added.empty()) {
            package->imports += package->imports.empty() ? "" : "\n";
            package->imports += added;
        }
    }
    cppNamespaceImports_.clear();
}

// The first component is the leading run of the qualifier's name characters
// (letters, digits, "_" and the bytes of non-ASCII letters, at most 255); a
// "." or a C++ "::" after it leads into the next.
Model* SourceParser::ResolvePackagePath(ReverseProject* project, Model* model,
                                        const std::string& prefix, const OwnedText& qualifier) {
    if (!qualifier) {
        return model;
    }
    const std::string& text = *qualifier;
    size_t length = 0;
    while (length < text.size() && length < 255) {
        unsigned char c = static_cast<unsigned char>(text[length]);
        if (!(std::isalnum(c) || c == '_' || c >= 0x80)) {
            break;
        }
        ++length;
    }
    // A component cut at its limit does not end inside a character.
    while (length < text.size() && length > 0 &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    if (length == 0) {
        return model;
    }
    const std::string component = text.substr(0, length);
    const std::string fullName = prefix.empty() ? component : prefix + "." + component;
    Model* submodel = project->FindOrCreatePackage(model, component, prefix, PackageTool(),
                                                   (ProfileFlags() & kRevShowAllMembers) != 0);
    if (submodel == nullptr) {
        return model;
    }
    if (length < text.size() && text[length] == '.') {
        return ResolvePackagePath(project, submodel, fullName, text.substr(length + 1));
    }
    if (text.compare(length, 2, "::") == 0) {
        return ResolvePackagePath(project, submodel, fullName, text.substr(length + 2));
    }
    return submodel;
}

// A C++ parameter's kind written through an object-like macro that the run
// defined (in any file) as a kind, as the macro's text, so that the kind is
// whole without the macro; a pack keeps its "...".
std::string SourceParser::KindWithoutMacro(const std::string& kind) const {
    const bool pack = kind.ends_with("...");
    const std::string_view word = std::string_view(kind).substr(0, kind.size() - (pack ? 3 : 0));
    const std::string* macro = KindMacroText(word);
    if (macro == nullptr) {
        return kind;
    }
    return pack ? *macro + "..." : *macro;
}

void SourceParser::BuildMasterFromNode(ReverseProject* project, Model* model, SourceSymbol* node) {
    // A class known only from a forward declaration makes no master.
    if (model == nullptr || !IsContainerKind(node->kind) || node->forwardOnly) {
        return;
    }
    const bool showAll = (ProfileFlags() & kRevShowAllMembers) != 0;
    const bool recordFiles = (ProfileFlags() & kRevRecordFileNames) != 0;
    const std::string nameSpace = TextOf(node->qualifier);

    if (node->kind == kNodePackage) {
        // A package placed by an earlier run keeps its place, so a run can be
        // repeated without a second place each time.
        Drawable* place =
            project->FindPlaceByMasterName(model, PackageTool(), node->name, nameSpace);
        if (place == nullptr) {
            place = project->AddMasterPlace(model, PackageTool(), node->name, nameSpace, showAll);
        }
        Master* package = MasterOfPlace(place);
        if (package == nullptr) {
            return;
        }
        package->masterFlags |= MasterGenCode;
        if (node->comment) {
            package->comment = *node->comment;
        }
        if (recordFiles && node->text2) {
            package->file = *node->text2;
        }
        for (SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (IsContainerKind(c->kind)) {
                BuildMasterFromNode(project, project->EnsureSubmodel(package, model), c);
            }
        }
        return;
    }

    // A class with generic parameters is a class all the same: it takes the
    // class tool (the tool after it places objects, which no generator
    // treats as classes); its parameters are the master's. A master an
    // earlier run placed with that tool is found and kept.
    int tool = ClassTool();
    Drawable* place = project->FindPlaceByMasterName(model, tool, node->name, nameSpace);
    bool existed = project->FindMaster(tool, node->name, nameSpace) != nullptr;
    if (place == nullptr && !existed &&
        project->FindMaster(tool + 1, node->name, nameSpace) != nullptr) {
        tool = ClassTool() + 1;
        place = project->FindPlaceByMasterName(model, tool, node->name, nameSpace);
        existed = true;
    }
    if (place == nullptr) {
        place = project->AddMasterPlace(model, tool, node->name, nameSpace, showAll);
    }
    Master* master = MasterOfPlace(place);
    if (master == nullptr) {
        return;
    }
    // A base the run only names is declared elsewhere: a master made for it
    // generates no code (its tool may have made it generating).
    if (!node->baseOnly) {
        master->masterFlags |= MasterGenCode;
    } else if (!existed) {
        master->masterFlags &= ~MasterGenCode;
    }
    if (node->kind == kNodeInterface) {
        master->masterFlags |= MasterInterface;
    }
    if ((node->flags & kModAbstract) != 0) {
        master->masterFlags |= MasterAbstract;
    }
    if ((node->flags & kModFinal) != 0) {
        master->masterFlags |= MasterFinal;
    }
    if (node->enumeration) {
        master->stereotype = "enum";
    } else if (node->cppUnion) {
        // The class tool has no union of its own: the stereotype tells the
        // generator to declare it a union again.
        master->stereotype = "union";
    } else if (language_ == kLangJava) {
        // The kind of Java type the master's class tool cannot tell: the
        // generated code declares it again.
        // An inner class that is sealed too keeps the sealing, which its
        // subclasses rely on to compile.
        const char* kind = node->record                         ? "record"
                           : (node->flags & kModSealed) != 0    ? "sealed"
                           : (node->flags & kModNonSealed) != 0 ? "non-sealed"
                           : node->inner                        ? "inner"
                                                                : "";
        if (*kind != '\0' || master->stereotype == "record" || master->stereotype == "sealed" ||
            master->stereotype == "non-sealed" || master->stereotype == "inner") {
            master->stereotype = kind;
        }
    }
    int access = 0;
    if ((node->flags & kModPrivate) != 0) {
        access |= AccessPrivate;
    }
    if ((node->flags & kModProtected) != 0) {
        access |= AccessProtected;
    }
    if ((node->flags & kModPublic) != 0) {
        access |= AccessPublic;
    }
    master->access = access != 0 ? access : AccessPackage;
    if (node->comment) {
        master->comment = TakeText(node->comment);
    }
    if (recordFiles && node->text2) {
        master->file = *node->text2;
    }
    if (node->Imports()) {
        master->imports = *node->Imports();
    }

    bool cleared = !existed;
    SourceSymbol* previous = nullptr;
    for (SourceSymbol* c = node->firstChild.get(); c != nullptr;) {
        if (!cleared) {
            // The members of this run replace the old ones.
            project->DiscardMembers(master->ClearMemberLists());
            cleared = true;
        }
        switch (c->kind) {
        case kNodeParameter: {
            auto parameter = std::make_unique<Parameter>();
            parameter->name = c->name;
            parameter->type = TextOf(c->text1);
            // The readers' texts mean different things: a C++ parameter's
            // kind and default, a Java parameter's bound.
            if (language_ == kLangCpp) {
                parameter->type = KindWithoutMacro(parameter->type);
                parameter->value = TextOf(c->text2);
                parameter->direction = ParamTypeKind;
            } else if (language_ == kLangJava && !parameter->type.empty()) {
                parameter->direction = ParamTypeBound;
            }
            master->parameters.push_back(std::move(parameter));
            break;
        }
        case kNodeAttribute: {
            bool isArray = false;
            bool byValue = false;
            if (ResolveAttributeClass(project, model, node, c, isArray, byValue) != nullptr) {
                break; // drawn as a link in the second pass
            }
            // The second pass reads an attribute's name, type and modifiers
            // alone.
            master->attributes.push_back(AttributeOf(*c, master));
            // The second pass makes links of instance attributes alone, and
            // only when relationships are drawn: any other attribute's node
            // is read by nothing after this.
            if ((ProfileFlags() & kRevRelationshipsAsLinks) == 0 || (c->flags & kModStatic) != 0) {
                c = node->DeleteChildAfter(previous);
                continue;
            }
            break;
        }
        case kNodeMethod:
            master->methods.push_back(MethodOf(*c, master, language_));
            // Nothing after this reads a method's node: it goes now, and
            // the records made next take its memory instead of fresh pages.
            c = node->DeleteChildAfter(previous);
            continue;
        case kNodeException: {
            auto exception = std::make_unique<MasterException>();
            exception->name = c->name;
            exception->comment = TextOf(c->comment);
            exception->members = ElementsOf(*c);
            exception->owner = master;
            master->exceptions.push_back(std::move(exception));
            break;
        }
        case kNodeEnumeration:
        case kNodeOtherType:
        case kNodeTypedef:
            master->types.push_back(TypeOf(*c,
                                           c->kind == kNodeEnumeration ? TypeEnum
                                           : c->kind == kNodeOtherType ? TypeStruct
                                                                       : TypeSimple,
                                           master, language_));
            // Nor a type's, which the links pass passes over.
            c = node->DeleteChildAfter(previous);
            continue;
        case kNodeClass:
        case kNodeInterface:
            if ((c->flags & kModStruct) != 0 && IsPlainRecord(c)) {
                master->types.push_back(TypeOf(*c, TypeStruct, master, language_));
            } else {
                BuildMasterFromNode(project, project->EnsureSubmodel(master, model), c);
            }
            break;
        default:
            break;
        }
        previous = c;
        c = c->next.get();
    }
    // Overloads may differ in their parameters' types alone, in every
    // language: a method is a duplicate only when its types match too.
    master->RemoveDuplicateMembers(true);
}

// A type alias or an enumeration of a namespace becomes a type of the
// namespace's package master (made by ResolvePackagePath), once per name.
void SourceParser::AddNamespaceType(ReverseProject* project, SourceSymbol* node,
                                    PackageNames& typeNames) {
    if (!node->qualifier || node->qualifier->empty()) {
        // A C# enumeration outside every namespace is a type of the global
        // namespace, as C++ keeps those of its file level while reading.
        if (language_ == kLangCSharp) {
            KeepGlobalType(*node, false);
        }
        return;
    }
    Master* package = NamespacePackage(project, PackageTool(), *node->qualifier);
    if (package == nullptr) {
        return;
    }
    // The package's names, its earlier types' included: a namespace can
    // declare thousands of aliases.
    auto [known, first] = typeNames.try_emplace(package);
    if (first) {
        for (const auto& type : package->types) {
            known->second.insert(type->name);
        }
    }
    if (!known->second.insert(node->name).second) {
        return;
    }
    package->types.push_back(
        TypeOf(*node, node->kind == kNodeEnumeration ? TypeEnum : TypeSimple, package, language_));
}

Master* SourceParser::ResolveAttributeClass(ReverseProject* project, Model* model,
                                            const SourceSymbol* owner, const SourceSymbol* node,
                                            bool& isArray, bool& byValue) {
    if ((ProfileFlags() & kRevRelationshipsAsLinks) == 0 || node->kind != kNodeAttribute) {
        return nullptr;
    }
    // A static member (a constant, a shared instance, an enumeration's
    // constant) relates the class to no instance: it stays an attribute,
    // with the modifiers and the value a link could not keep.
    if ((node->flags & kModStatic) != 0) {
        return nullptr;
    }
    std::string type = TextOf(node->text1);
    size_t cut = type.find('[');
    isArray = cut != std::string::npos;
    if (cut == std::string::npos) {
        cut = type.find('*');
    }
    if (cut == std::string::npos) {
        cut = type.find('&');
    }
    byValue = cut == std::string::npos;
    if (cut != std::string::npos) {
        type.resize(cut);
    }
    while (!type.empty() && (type.back() == '*' || type.back() == '&' || type.back() == ' ')) {
        type.pop_back();
    }
    // Every master this finds is one of that name: a type that names none
    // (a built-in type, a class the run does not declare) needs none of the
    // look-ups of the scopes around.
    if (type.empty() || !project->MayHaveMasterNamed(type)) {
        return nullptr;
    }
    // A simple name means a class nested in the attribute's class or in a
    // class around it before a namesake elsewhere (two classes' nested
    // Node classes are two classes).
    const std::string separator = language_ == kLangCpp ? "::" : ".";
    auto classIn = [&](const std::string& name, const std::string& nameSpace) -> Master* {
        for (const int tool : {ClassTool(), ClassTool() + 1}) {
            if (Master* found = project->FindMaster(tool, name, nameSpace)) {
                return found;
            }
        }
        return nullptr;
    };
    if (owner != nullptr && type.find_first_of(".:") == std::string::npos) {
        // A simple name the class itself declares as a type of its own (an
        // alias, an enumeration, a plain record, a type parameter) is that
        // type: a class of the same name elsewhere (another class's nested
        // Data) is not what the member holds, and a link to it would make
        // the member name that class. A member type is declared before the
        // members using it, so the class's master holds it by now.
        for (const SourceSymbol* c = owner->firstChild.get(); c != nullptr; c = c->next.get()) {
            if (c->kind == kNodeParameter && c->name == type) {
                return nullptr;
            }
        }
        if (const Master* self =
                project->FindMasterInScopes(ClassTool(), owner->name, TextOf(owner->qualifier),
                                            model->GetQualifiedName(targetModel_))) {
            for (const auto& own : self->types) {
                if (own->name == type) {
                    return nullptr;
                }
            }
        }
        std::string around = NestedQualifier(*owner, separator);
        for (;;) {
            if (Master* nested = classIn(type, around)) {
                return nested;
            }
            // Outward while the scope around is a class, of a namespace or
            // of the global one (a nested iterator's member naming its
            // outer class's other iterator); a type or a type parameter
            // the outer class declares is that type, as in the class itself.
            const size_t cut = around.rfind(separator);
            if (cut == std::string::npos) {
                break;
            }
            const std::string outer = around.substr(0, cut);
            const size_t outerCut = outer.rfind(separator);
            const Master* outerClass =
                outerCut == std::string::npos
                    ? classIn(outer, "")
                    : classIn(outer.substr(outerCut + separator.size()), outer.substr(0, outerCut));
            if (outerClass == nullptr) {
                break;
            }
            for (const auto& own : outerClass->types) {
                if (own->name == type) {
                    return nullptr;
                }
            }
            for (const auto& parameter : outerClass->parameters) {
                if (parameter->name == type) {
                    return nullptr;
                }
            }
            around = outer;
        }
    }
    const std::string scope = model->GetQualifiedName(targetModel_);
    Master* master = project->FindMasterInScopes(ClassTool(), type, TextOf(node->qualifier), scope);
    if (master == nullptr) {
        master = project->FindMasterInScopes(ClassTool() + 1, type, TextOf(node->qualifier), scope);
    }
    return master;
}

bool SourceParser::NamesNamespaceAlias(std::string_view name, std::string_view space) const {
    if (language_ != kLangCpp || space.empty()) {
        return false;
    }
    for (const SourceSymbol* s = Find(language_, name, std::nullopt); s != nullptr;
         s = s->sameName.get()) {
        if (s->kind == kNodeTypedef && TextOf(s->qualifier) == space) {
            return true;
        }
    }
    return false;
}

void SourceParser::LinkMastersFromNode(ReverseProject* project, Model* model,
                                       const SourceSymbol* node, const std::string& linkName) {
    if (model == nullptr || !IsContainerKind(node->kind)) {
        return;
    }
    const bool showAll = (ProfileFlags() & kRevShowAllMembers) != 0;
    const std::string scope = model->GetQualifiedName(targetModel_);
    const std::string nameSpace = TextOf(node->qualifier);
    Master* master = nullptr;
    if (node->kind == kNodePackage) {
        master = project->FindMasterInScopes(PackageTool(), node->name, nameSpace, scope);
    } else {
        master = project->FindMasterInScopes(ClassTool(), node->name, nameSpace, scope);
        if (master == nullptr) {
            master = project->FindMasterInScopes(ClassTool() + 1, node->name, nameSpace, scope);
        }
    }
    if (master == nullptr) {
        return;
    }
    Drawable* place = project->FindPlaceOfMaster(model, master);
    if (place == nullptr) {
        return;
    }
    // The place in this model of a referenced master, made when it has none here.
    auto placeOf = [&](Master* referenced, int tool) {
        Drawable* target = project->FindPlaceOfMaster(model, referenced);
        if (target == nullptr) {
            target = project->AddMasterPlace(model, tool, referenced->name, referenced->nameSpace,
                                             showAll);
        }
        return target;
    };
    for (const SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeBaseClass || c->kind == kNodeImplements) {
            const std::string childSpace = TextOf(c->qualifier);
            int tool = ClassTool();
            Master* referenced = nullptr;
            if (c->parameterBase) {
                // A template parameter as the base: a master of the bare
                // name that generates no code stands for it, so that the
                // class keeps its base and is written deriving from the
                // parameter again. No class of a namespace is meant.
                referenced = project->FindMaster(tool, c->name, "");
                if (referenced == nullptr) {
                    referenced =
                        MasterOfPlace(project->AddMasterPlace(model, tool, c->name, "", showAll));
                    if (referenced != nullptr) {
                        referenced->masterFlags &= ~MasterGenCode;
                    }
                }
            } else {
                referenced = project->FindMasterInScopes(tool, c->name, childSpace, scope);
            }
            if (referenced == nullptr) {
                tool = ClassTool() + 1;
                referenced = project->FindMasterInScopes(tool, c->name, childSpace, scope);
            }
            if (referenced == nullptr && NamesNamespaceAlias(c->name, childSpace)) {
                // A base named by a type alias of a namespace ("struct IsSame
                // : FalseType") is declared by the namespace: a master that
                // generates no code stands for it, so that the class keeps
                // its base.
                tool = ClassTool();
                referenced = MasterOfPlace(
                    project->AddMasterPlace(model, tool, c->name, childSpace, showAll));
                if (referenced != nullptr) {
                    referenced->masterFlags &= ~MasterGenCode;
                }
            }
            if (referenced == nullptr) {
                continue;
            }
            Drawable* target = placeOf(referenced, tool);
            if (target == nullptr) {
                continue;
            }
            const int linkTool = c->kind == kNodeBaseClass ? InheritanceTool() : RealizationTool();
            Drawable* link = project->FindLink(model, linkTool, "", place, target);
            if (link == nullptr) {
                link = project->AddLink(model, linkTool, linkName, place, target);
                // A realization is drawn dashed: with the inheritance tool
                // (a template without a tool of its own for it) the link's
                // own line says so.
                if (link != nullptr && c->kind == kNodeImplements &&
                    linkTool == InheritanceTool()) {
                    project->DrawLinkDashed(link);
                }
            }
            // A template base's arguments are the link's type.
            if (link != nullptr && c->text1) {
                project->SetLinkType(link, *c->text1);
            }
        } else if (c->kind == kNodeAttribute && (ProfileFlags() & kRevRelationshipsAsLinks) != 0) {
            bool isArray = false;
            bool byValue = false;
            Master* referenced = ResolveAttributeClass(project, model, node, c, isArray, byValue);
            if (referenced == nullptr) {
                continue;
            }
            const int tool = referenced->ToolNumber() >= 0 ? referenced->ToolNumber() : ClassTool();
            Drawable* target = placeOf(referenced, tool);
            if (target == nullptr) {
                continue;
            }
            const int linkTool = byValue ? CompositionTool() : AggregationTool();
            // Each attribute has its own link, so two attributes of one class
            // both show.
            if (project->FindLink(model, linkTool, c->name, place, target) != nullptr) {
                continue;
            }
            Drawable* link = project->AddLink(model, linkTool, c->name, place, target);
            if (link != nullptr) {
                project->SetLinkDetails(link, AccessOf(*c, language_), byValue ? 0 : 0x20,
                                        isArray ? "1" : "", isArray ? "n" : "");
            }
        }
    }
    if (auto* submodel = dynamic_cast<Model*>(master->submodel)) {
        for (const SourceSymbol* c = node->firstChild.get(); c != nullptr; c = c->next.get()) {
            LinkMastersFromNode(project, submodel, c, "");
        }
    }
}

} // namespace qm
