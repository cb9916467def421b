// The macros a C++ library defines in its own files, expanded where the
// reader meets them, so that declarations a macro writes ("struct
// has_member_##name : no {}") and types a macro names ("CEREAL_SIZE_TYPE")
// are read as the compiler reads them. Object-like and function-like macros
// are expanded in the line buffer and the result is read again; the
// arguments, "#" and "##" are replaced as the preprocessor replaces them. A
// macro is not expanded again inside its own expansion, and the line an
// expansion grows is bounded, so that no file can make the reader loop or
// grow without end.
#include "reverse/SourceParser.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace qm {

namespace {

// A definition longer than this is not kept; the macros of the run are at
// most so many. An expansion grows a line up to kMaxExpandedLine bytes and
// takes place at most kMaxLineExpansions times in one line; the arguments of
// a call are looked for over at most kMaxArgumentLines further lines.
constexpr size_t kMaxMacroDefinition = SourceParser::kMaxCppMacroDefinition;
constexpr size_t kMaxCppMacros = 1 << 16;
constexpr size_t kMaxExpandedLine = 2 * kMaxMacroDefinition;
constexpr size_t kMaxLineExpansions = 1024;
constexpr int kMaxArgumentLines = 64;
// An argument is expanded before it is substituted in at most so many
// expansions, growing to at most so many bytes; past either, only its
// object-like macros are.
constexpr size_t kMaxArgumentExpansions = 65536;
constexpr size_t kMaxArgumentExpansion = 64 * 1024;

// Letters and digits are the ASCII ones in every locale the reader may run
// under; bytes from 0x80 on are parts of words whatever they are.
// The compiler's macro giving the number of the line it is read on.
constexpr std::string_view kLineMacro = "__LINE__";

bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

// Where an expansion being read again ends once the text from start to
// replacedEnd is replaced by a text ending at expandedEnd: after it, moved
// with the rest. A call whose name the expansion gave but whose arguments
// go on past its end has left it, as the preprocessor reading the arguments
// has used up that expansion's text: the expansion ends where the call
// begins, and its macro may be expanded again in the call's own expansion
// ("IIF(c, F, G)(x)" picks F, and F's text uses IIF again).
size_t EndAfterReplacing(size_t end, size_t start, size_t replacedEnd, size_t expandedEnd) {
    if (end >= replacedEnd) {
        return end - replacedEnd + expandedEnd;
    }
    return end > start ? start : end;
}

// The bytes a macro call's arguments are split, nested or commented at,
// and those that open a literal.
bool IsArgumentMark(unsigned char c) {
    return c == '"' || c == '\'' || c == '/' || c == '(' || c == ')' || c == ',';
}

// The end of the string or character literal that opens at text[at].
size_t LiteralEnd(std::string_view text, size_t at) {
    const char quote = text[at];
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == quote || text[i] == '\n') {
            return i + 1;
        }
    }
    return text.size();
}

// The text with its comments made one blank each, and each run of blanks
// (line ends included) one blank, none at either end.
std::string FoldedWithoutComments(std::string_view text) {
    std::string out;
    auto blank = [&out] {
        if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t end = LiteralEnd(text, i);
            out.append(text.substr(i, end - i));
            i = end;
        } else if (text.substr(i, 2) == "//") {
            const size_t end = text.find('\n', i);
            blank();
            i = end == std::string_view::npos ? text.size() : end;
        } else if (text.substr(i, 2) == "/*") {
            const size_t end = text.find("*/", i + 2);
            blank();
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            blank();
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// The text with each backslash that ends a line taken out with its line
// end: the compiler splices such lines before it reads a token, so a call's
// arguments written over them (F(long, \ <line end> b)) hold no backslash.
std::string WithoutSplices(std::string text) {
    for (size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at)) {
        size_t end = at + 1;
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\r')) {
            ++end;
        }
        if (end < text.size() && text[end] == '\n') {
            text.erase(at, end + 1 - at);
        } else {
            ++at;
        }
    }
    return text;
}

std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The argument as a string literal ("#x").
std::string Stringified(std::string_view argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// Whether the body has "##" after text[at], blanks between.
bool PastedAfter(std::string_view text, size_t at) {
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    return text.substr(at, 2) == "##";
}

// The body with each parameter replaced by its argument: "#p" by the
// argument as a string literal, and the two sides of each "##" joined. A
// parameter neither stringified nor pasted takes its argument with the
// macros in it expanded first (expanded, when given), as the preprocessor
// does: "CAT(x, SUFFIX)" pastes the suffix's text, not its name.
std::string Substituted(const std::string& body, const std::vector<std::string>& params,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>* expanded = nullptr) {
    auto argumentOf = [&](std::string_view word,
                          const std::vector<std::string>& from) -> const std::string* {
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i] == word) {
                return i < from.size() ? &from[i] : nullptr;
            }
        }
        return nullptr;
    };
    static const std::string none;
    std::string out;
    bool pasting = false; // a "##" waits for its right side
    const std::string_view text(body);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            if (!pasting) {
                out += ' ';
            }
            ++i;
            continue;
        }
        if (text.substr(i, 2) == "##") {
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
            pasting = true;
            i += 2;
            continue;
        }
        const bool pasted = pasting; // this word is the right side of a "##"
        pasting = false;
        if (c == '#') {
            // "#param": the argument as a string; any other "#" would be
            // read as a directive in the middle of the line.
            size_t at = i + 1;
            while (at < text.size() && text[at] == ' ') {
                ++at;
            }
            size_t end = at;
            while (end < text.size() && IsWordByte(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            const bool named =
                end > at && std::ranges::find(params, text.substr(at, end - at)) != params.end();
            if (named) {
                const std::string* argument = argumentOf(text.substr(at, end - at), arguments);
                out += Stringified(argument != nullptr ? *argument : none);
                i = end;
            } else {
                out += ' ';
                ++i;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            const size_t end = LiteralEnd(text, i);
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (IsWordByte(c)) {
            size_t end = i;
            while (end < text.size() && IsWordByte(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            const std::string_view word = text.substr(i, end - i);
            if (std::ranges::find(params, word) != params.end()) {
                const bool raw = expanded == nullptr || pasted || PastedAfter(text, end);
                const std::string* argument = argumentOf(word, raw ? arguments : *expanded);
                out += argument != nullptr ? *argument : none;
            } else {
                out.append(word);
            }
            i = end;
            continue;
        }
        out += static_cast<char>(c);
        ++i;
    }
    return out;
}

} // namespace

std::optional<SourceParser::CppMacro> SourceParser::ParsedCppMacro(std::string_view definition) {
    CppMacro macro;
    if (definition.starts_with('(')) {
        macro.functionLike = true;
        const size_t close = definition.find(')');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view list = definition.substr(1, close - 1);
        definition.remove_prefix(close + 1);
        while (!list.empty()) {
            const size_t comma = list.find(',');
            std::string param(TrimmedBlanks(FoldedWithoutComments(list.substr(0, comma))));
            list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
            if (param.ends_with("...")) {
                // "..." names its arguments __VA_ARGS__; "args..." by its name.
                macro.variadic = true;
                param.resize(param.size() - 3);
                while (!param.empty() && param.back() == ' ') {
                    param.pop_back();
                }
                if (param.empty()) {
                    param = "__VA_ARGS__";
                }
            }
            if (param.empty() || !std::ranges::all_of(param, [](char c) {
                    return IsWordByte(static_cast<unsigned char>(c));
                })) {
                return std::nullopt;
            }
            macro.params.push_back(std::move(param));
        }
    }
    macro.body = FoldedWithoutComments(definition);
    if (!macro.functionLike) {
        macro.expansion = " " + Substituted(macro.body, {}, {}) + " ";
    }
    return macro;
}

void SourceParser::JoinVariadicArguments(const CppMacro& macro,
                                         std::vector<std::string>& arguments) {
    if (macro.variadic && arguments.size() > macro.params.size() && !macro.params.empty()) {
        std::string rest;
        for (size_t i = macro.params.size() - 1; i < arguments.size(); ++i) {
            rest += (i + 1 == macro.params.size() ? "" : ",") + arguments[i];
        }
        arguments.resize(macro.params.size() - 1);
        arguments.push_back(std::move(rest));
    }
}

std::string SourceParser::CppMacroCallText(const CppMacro& macro,
                                           std::vector<std::string> arguments) {
    JoinVariadicArguments(macro, arguments);
    return Substituted(macro.body, macro.params, arguments);
}

// A #define of the file being read or of the run: the text after the name
// gives the parameters (a "(" directly after the name) and the body.
void SourceParser::DefineCppMacro(const std::string& name, std::string_view definition) {
    // A reserved word is no macro the reader expands, but for a function-like
    // "template", kept for the concept definitions it writes (below).
    if (name.empty() ||
        (IsCppReservedWord(name) && !(name == "template" && definition.starts_with('('))) ||
        definition.size() > kMaxMacroDefinition ||
        (cppMacros_.size() >= kMaxCppMacros && !cppMacros_.contains(name))) {
        return;
    }
    std::optional<CppMacro> macro = ParsedCppMacro(definition);
    if (!macro) {
        return;
    }
    cppMacros_[name] = std::move(*macro);
    const size_t bit = MacroBit(name);
    cppMacroBits_[bit / 64] |= uint64_t(1) << (bit % 64);
}

// Appends the next line of the input to the line buffer (the line feed
// between the two stays a blank), for the arguments of a call that goes on
// there. False at the end of the input or when the line is at its bound.
bool SourceParser::JoinNextLine() {
    if (lineLen_ > kMaxExpandedLine) {
        return false;
    }
    std::vector<unsigned char> kept(line_.begin(), line_.begin() + static_cast<long>(lineLen_));
    std::vector<CppExpansion> expansions = std::move(cppExpansions_);
    const size_t position = linePos_;
    const size_t count = lineExpansions_;
    const bool joined = FillLine();
    if (joined) {
        kept.insert(kept.end(), line_.begin(), line_.end());
    }
    line_ = std::move(kept);
    lineLen_ = line_.size();
    linePos_ = position;
    cppExpansions_ = std::move(expansions);
    lineExpansions_ = count;
    return joined;
}

// The compiler reads a comment as a blank: a call's "(" may stand on a
// line after the macro's name, with comments between
// (FUN(name)(params)(const) // note, then the body's "(" below).
std::optional<size_t> SourceParser::NextCodeByte(size_t at, int& linesJoined) {
    for (;;) {
        if (at + 1 >= lineLen_) {
            if (linesJoined++ >= kMaxArgumentLines || !JoinNextLine()) {
                return std::nullopt;
            }
            continue;
        }
        const unsigned char c = line_[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (c == '/' && line_[at + 1] == '/') {
            while (at + 1 < lineLen_ && line_[at] != '\n') {
                ++at;
            }
        } else if (c == '/' && line_[at + 1] == '*') {
            const std::string_view rest(reinterpret_cast<const char*>(line_.data() + at + 2),
                                        lineLen_ - at - 2);
            const size_t close = rest.find("*/");
            if (close == std::string_view::npos) {
                // Not closed on the lines joined so far.
                if (linesJoined++ >= kMaxArgumentLines || !JoinNextLine()) {
                    return std::nullopt;
                }
                continue;
            }
            at += 2 + close + 2;
        } else {
            return at;
        }
    }
}

std::optional<std::string>
SourceParser::ExpandedCppText(std::string text, const std::vector<std::string_view>& painted,
                              int depth, size_t& budget) const {
    // The expansions being read again in text, each up to its end there.
    struct Active {
        std::string_view name;
        size_t end;
    };
    std::vector<Active> active;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\'') {
            i = LiteralEnd(text, i);
            continue;
        }
        if (!IsWordByte(c)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsWordByte(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::string_view word = std::string_view(text).substr(i, end - i);
        std::erase_if(active, [i](const Active& a) { return a.end <= i; });
        const auto found =
            std::isdigit(c) != 0 || !MayBeCppMacro(word) ? cppMacros_.end() : cppMacros_.find(word);
        if (found == cppMacros_.end() && word == kLineMacro) {
            const std::string number = std::to_string(lineCounter_);
            text.replace(i, end - i, number);
            i += number.size();
            continue;
        }
        if (found == cppMacros_.end() || std::ranges::find(painted, word) != painted.end() ||
            std::ranges::any_of(active, [word](const Active& a) { return a.name == word; })) {
            i = end;
            continue;
        }
        const CppMacro& macro = found->second;
        size_t replacedEnd = end;
        std::string called;
        if (macro.functionLike) {
            // The arguments, from the "(" after the name to its ")": the
            // name alone is no call.
            size_t at = end;
            while (at < text.size() && text[at] == ' ') {
                ++at;
            }
            if (at >= text.size() || text[at] != '(') {
                i = end;
                continue;
            }
            std::vector<std::string> arguments(1);
            int nesting = 0;
            bool closed = false;
            for (++at; at < text.size();) {
                const char b = text[at];
                if (b == '"' || b == '\'') {
                    const size_t literalEnd = LiteralEnd(text, at);
                    arguments.back().append(text, at, literalEnd - at);
                    at = literalEnd;
                    continue;
                }
                ++at;
                if (b == '(') {
                    ++nesting;
                } else if (b == ')' && nesting-- == 0) {
                    closed = true;
                    break;
                } else if (b == ',' && nesting == 0) {
                    arguments.emplace_back();
                    continue;
                }
                arguments.back() += b;
            }
            if (!closed) {
                i = end;
                continue;
            }
            replacedEnd = at;
            for (std::string& argument : arguments) {
                argument = std::string(TrimmedBlanks(argument));
            }
            JoinVariadicArguments(macro, arguments);
            // Each argument is expanded alone, the names whose expansions
            // hold the whole call staying as they are; one whose text ends
            // before the arguments do has been read to its end.
            std::vector<std::string_view> inner = painted;
            for (const Active& a : active) {
                if (a.end >= replacedEnd) {
                    inner.push_back(a.name);
                }
            }
            std::vector<std::string> expanded;
            expanded.reserve(arguments.size());
            for (const std::string& argument : arguments) {
                if (budget == 0 || depth >= 16) {
                    return std::nullopt;
                }
                std::optional<std::string> one =
                    ExpandedCppText(argument, inner, depth + 1, budget);
                if (!one) {
                    return std::nullopt;
                }
                expanded.emplace_back(TrimmedBlanks(*one));
            }
            called = " " + Substituted(macro.body, macro.params, arguments, &expanded) + " ";
        }
        if (budget == 0) {
            return std::nullopt;
        }
        --budget;
        const std::string& replacement = macro.functionLike ? called : macro.expansion;
        if (text.size() - (replacedEnd - i) + replacement.size() > kMaxArgumentExpansion) {
            return std::nullopt;
        }
        const size_t expandedEnd = i + replacement.size();
        for (Active& a : active) {
            a.end = EndAfterReplacing(a.end, i, replacedEnd, expandedEnd);
        }
        text.replace(i, replacedEnd - i, replacement);
        active.push_back({found->first, expandedEnd});
    }
    return text;
}

// The argument of a call to `callee` with its macros expanded, calls
// included ("BOOST_PP_IIF(IS_EMPTY(x), a, b)" passes the 0 or 1 IS_EMPTY
// gives on, for a macro that pastes it). Where that passes its bounds,
// each word that names an object-like macro is replaced by the text it
// finally gives, when that text names no macro (so "SUFFIX" becomes
// "_72"); a word whose text would name a macro still (a function-like one,
// or one being expanded) stays as it is, to be expanded where the line is
// read again, as before; the rounds and the text are bounded.
std::string SourceParser::PrescannedCppArgument(const std::string& argument,
                                                std::string_view callee) const {
    {
        std::vector<std::string_view> painted;
        for (const CppExpansion& e : cppExpansions_) {
            painted.push_back(e.name);
        }
        size_t budget = kMaxArgumentExpansions;
        if (std::optional<std::string> expanded = ExpandedCppText(argument, painted, 0, budget)) {
            return std::string(TrimmedBlanks(*expanded));
        }
    }
    // Calls each word of the text outside literals with its place; the
    // bytes between words are copied to out.
    auto eachWord = [](std::string_view text, std::string& out, auto&& onWord) {
        for (size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '"' || c == '\'') {
                const size_t end = LiteralEnd(text, i);
                out.append(text.substr(i, end - i));
                i = end;
                continue;
            }
            if (!IsWordByte(c)) {
                out += text[i++];
                continue;
            }
            size_t end = i;
            while (end < text.size() && IsWordByte(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            onWord(text.substr(i, end - i));
            i = end;
        }
    };
    // The macro a word names (its name kept by the table), or none.
    auto macroOf = [this](std::string_view word) {
        if (std::isdigit(static_cast<unsigned char>(word.front())) != 0 || !MayBeCppMacro(word)) {
            return cppMacros_.end();
        }
        return cppMacros_.find(word);
    };
    std::string out;
    eachWord(argument, out, [&](std::string_view word) {
        std::vector<std::string_view> painted{callee};
        for (const CppExpansion& e : cppExpansions_) {
            painted.push_back(e.name);
        }
        std::string text(word);
        bool final = false;
        for (int round = 0; round < 8 && text.size() <= kMaxMacroDefinition; ++round) {
            std::string next;
            bool replaced = false;
            bool stays = false; // a macro word that will not be replaced here
            eachWord(text, next, [&](std::string_view w) {
                const auto macro = macroOf(w);
                if (macro == cppMacros_.end()) {
                    next.append(w);
                } else if (macro->second.functionLike ||
                           std::ranges::find(painted, w) != painted.end()) {
                    stays = true;
                    next.append(w);
                } else {
                    painted.push_back(macro->first);
                    next += macro->second.expansion;
                    replaced = true;
                }
            });
            if (stays) {
                break;
            }
            text = std::string(TrimmedBlanks(next));
            if (!replaced) {
                final = true;
                break;
            }
        }
        out += final ? " " + text + " " : std::string(word);
    });
    return std::string(TrimmedBlanks(out));
}

bool SourceParser::IsKeywordName(std::string_view word) const {
    for (const SourceSymbol* s = Find(language_, word, std::nullopt); s != nullptr;
         s = s->sameName.get()) {
        if (s->kind == kNodeKeyword) {
            return true;
        }
    }
    return false;
}

// A macro of one parameter whose text ends with the parameter and one more
// word (#define FUN(X) X FUN_IMPL_): the word is a helper taking what
// follows the call.
bool SourceParser::WritesNameThenHelper(const CppMacro& macro) {
    if (macro.params.size() != 1) {
        return false;
    }
    std::string_view body = macro.body;
    auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    while (!body.empty() && body.back() == ' ') {
        body.remove_suffix(1);
    }
    size_t cut = body.size();
    while (cut > 0 && isWordChar(body[cut - 1])) {
        --cut;
    }
    if (cut == body.size() || cut == 0 || body[cut - 1] != ' ') {
        return false;
    }
    body = body.substr(0, cut - 1);
    return body.ends_with(macro.params.front()) &&
           (body.size() == macro.params.front().size() ||
            !isWordChar(body[body.size() - macro.params.front().size() - 1]));
}

bool SourceParser::NamesAFunctionAt(size_t at) const {
    auto blanks = [&] {
        while (at < lineLen_ && (line_[at] == ' ' || line_[at] == '\t')) {
            ++at;
        }
    };
    blanks();
    if (at >= lineLen_ || line_[at] != '(') {
        return false;
    }
    ++at;
    blanks();
    const size_t start = at;
    while (at < lineLen_ && (std::isalnum(line_[at]) != 0 || line_[at] == '_')) {
        ++at;
    }
    if (at == start || std::isdigit(line_[start]) != 0) {
        return false;
    }
    blanks();
    if (at >= lineLen_ || line_[at] != ')') {
        return false;
    }
    ++at;
    blanks();
    return at < lineLen_ && line_[at] == '(';
}

bool SourceParser::ConceptDefinitionFollows(size_t at) {
    int linesJoined = 0;
    // The next byte that is no blank, joining lines as needed; none at the
    // end of the input or past the bound of joined lines.
    auto next = [&]() -> std::optional<char> {
        const std::optional<size_t> found = NextCodeByte(at, linesJoined);
        if (!found) {
            return std::nullopt;
        }
        at = *found;
        return static_cast<char>(line_[at]);
    };
    if (next() != '(') {
        return false;
    }
    for (int depth = 0;;) {
        const std::optional<char> c = next();
        if (!c) {
            return false;
        }
        ++at;
        if (*c == '(') {
            ++depth;
        } else if (*c == ')' && --depth == 0) {
            break;
        }
    }
    if (next() != '(') {
        return false;
    }
    ++at;
    if (!next()) {
        return false;
    }
    constexpr std::string_view kWord = "concept";
    const std::string_view rest(reinterpret_cast<const char*>(line_.data() + at), lineLen_ - at);
    return rest.starts_with(kWord) && (rest.size() == kWord.size() ||
                                       !IsWordByte(static_cast<unsigned char>(rest[kWord.size()])));
}

bool SourceParser::ExpandCppMacro(size_t start, size_t end) {
    if (lineExpansions_ >= kMaxLineExpansions) {
        return false;
    }
    const std::string_view word(reinterpret_cast<const char*>(line_.data() + start), end - start);
    if (word == kLineMacro && !cppMacros_.contains(word)) {
        // The number of the line being read, as the compiler writes it
        // (names pasted with it, such as a static assertion's type).
        const std::string number = std::to_string(lineCounter_);
        line_.erase(line_.begin() + static_cast<long>(start),
                    line_.begin() + static_cast<long>(end));
        line_.insert(line_.begin() + static_cast<long>(start), number.begin(), number.end());
        lineLen_ = line_.size();
        ++lineExpansions_;
        return true;
    }
    if (word.empty() || !MayBeCppMacro(word)) {
        return false;
    }
    const auto found = cppMacros_.find(word);
    if (found == cppMacros_.end()) {
        return false;
    }
    std::erase_if(cppExpansions_, [start](const CppExpansion& e) { return e.end <= start; });
    if (std::ranges::any_of(cppExpansions_,
                            [word](const CppExpansion& e) { return e.name == word; })) {
        return false;
    }
    const CppMacro& macro = found->second;
    // The word's bytes move when a look-ahead joins lines to the buffer.
    const std::string name(word);
    if (macro.functionLike && (((IsKeywordName(name) || IsCppReservedWord(name)) &&
                                !(name == "template" && ConceptDefinitionFollows(end))) ||
                               (WritesNameThenHelper(macro) && NamesAFunctionAt(end)))) {
        // A macro named like a keyword (template(typename T)(requires ...))
        // or one writing a function's name and the parentheses of its
        // parameters and qualifiers (auto FUN(size)()(const)) stands for
        // the declaration's own parts, which the parser reads by their
        // shape; its expansion is a chain of helper macros that leave only
        // a compiler's view of the head. A concept's definition
        // (template(typename T)(concept (name)(T), ...)) is expanded: it
        // declares the functions that the tests of the concept call, which
        // no shape of the head stands for.
        return false;
    }
    std::string called;
    size_t replacedEnd = end;
    if (macro.functionLike) {
        // The arguments: from the "(" after the name (blanks, line ends and
        // comments between) to its ")", split at the commas outside
        // parentheses.
        int linesJoined = 0;
        const std::optional<size_t> open = NextCodeByte(end, linesJoined);
        if (!open) {
            return false;
        }
        size_t at = *open;
        auto atLineEnd = [&] { return at + 1 >= lineLen_; };
        if (line_[at] != '(') {
            return false; // the name alone, not a call
        }
        std::vector<std::string> arguments(1);
        int depth = 0;
        ++at;
        for (;;) {
            if (atLineEnd()) {
                if (linesJoined++ >= kMaxArgumentLines || !JoinNextLine()) {
                    return false;
                }
                continue;
            }
            // A run of bytes that opens no literal or comment and neither
            // nests nor splits goes into the argument as it is.
            size_t run = at;
            while (run + 1 < lineLen_ && !IsArgumentMark(line_[run])) {
                ++run;
            }
            if (run > at) {
                arguments.back().append(reinterpret_cast<const char*>(line_.data() + at), run - at);
                at = run;
                continue;
            }
            const char c = static_cast<char>(line_[at]);
            if (c == '"' || c == '\'') {
                const std::string_view rest(reinterpret_cast<const char*>(line_.data() + at),
                                            lineLen_ - at);
                const size_t length = LiteralEnd(rest, 0);
                arguments.back().append(rest.substr(0, length));
                at += length;
                continue;
            }
            if (c == '/' && at + 1 < lineLen_ && line_[at + 1] == '/') {
                while (line_[at] != '\n') {
                    ++at;
                }
                continue;
            }
            if (c == '/' && at + 1 < lineLen_ && line_[at + 1] == '*') {
                const std::string_view rest(reinterpret_cast<const char*>(line_.data() + at),
                                            lineLen_ - at);
                const size_t close = rest.find("*/", 2);
                if (close == std::string_view::npos) {
                    if (linesJoined++ >= kMaxArgumentLines || !JoinNextLine()) {
                        return false;
                    }
                    continue;
                }
                arguments.back() += ' ';
                at += close + 2;
                continue;
            }
            ++at;
            if (c == '(') {
                ++depth;
            } else if (c == ')' && depth-- == 0) {
                break;
            } else if (c == ',' && depth == 0) {
                arguments.emplace_back();
                continue;
            }
            arguments.back() += c;
        }
        replacedEnd = at;
        for (std::string& argument : arguments) {
            argument = std::string(TrimmedBlanks(FoldedWithoutComments(WithoutSplices(argument))));
        }
        JoinVariadicArguments(macro, arguments);
        // An expansion whose text ends inside the arguments has been read to
        // its end: its name is expanded again in them and in the call's text.
        std::erase_if(cppExpansions_,
                      [replacedEnd](const CppExpansion& e) { return e.end < replacedEnd; });
        std::vector<std::string> expanded;
        expanded.reserve(arguments.size());
        for (const std::string& argument : arguments) {
            expanded.push_back(PrescannedCppArgument(argument, name));
        }
        // Blanks on both sides keep the expansion from joining the words
        // around it.
        called = " " + Substituted(macro.body, macro.params, arguments, &expanded) + " ";
    }
    const std::string& replacement = macro.functionLike ? called : macro.expansion;
    if (lineLen_ - (replacedEnd - start) + replacement.size() > kMaxExpandedLine) {
        return false;
    }
    const size_t expandedEnd = start + replacement.size();
    for (CppExpansion& e : cppExpansions_) {
        e.end = EndAfterReplacing(e.end, start, replacedEnd, expandedEnd);
    }
    // The call's bytes are overwritten, and the rest of the line moved once.
    const size_t replaced = replacedEnd - start;
    if (replacement.size() > replaced) {
        line_.insert(line_.begin() + static_cast<long>(replacedEnd), replacement.size() - replaced,
                     ' ');
    } else {
        line_.erase(line_.begin() + static_cast<long>(expandedEnd),
                    line_.begin() + static_cast<long>(replacedEnd));
    }
    std::ranges::copy(replacement, line_.begin() + static_cast<long>(start));
    lineLen_ = line_.size();
    cppExpansions_.push_back({name, expandedEnd});
    ++lineExpansions_;
    return true;
}

} // namespace qm
