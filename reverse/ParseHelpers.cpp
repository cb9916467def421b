// The parse helpers the language parsers share: the bounded type text, the
// comment normaliser, bracket, generic-argument, body and declaration
// skipping with method-body capture, enumerations, typedefs, raises clauses,
// type names and qualified names. Each works on the current token and leaves
// the token after what it read as the current one.
#include "reverse/SourceParser.h"

#include "reverse/ReverseDocument.h"
#include "reverse/SourceLanguage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qm {

namespace {

// The bytes of a UTF-8 sequence are parts of letters: the tokenizer keeps
// non-ASCII letters in identifiers whole.
bool IsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsWordChar(int c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// The bytes of word equal to c, each marked by its high bit: exactly those,
// as no carry passes from one byte to the next.
inline uint64_t BytesEqual(uint64_t word, unsigned char c) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = word ^ (0x0101010101010101ull * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

inline bool IsCommentBlankOrLineEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// How much of a comment's text, from a byte that is no blank or line end,
// the normaliser keeps as it is: up to a tab or a line end, or up to a space
// that another blank or a line end follows (a run it folds). Read eight
// bytes at a time: most of a comment is words and single spaces.
size_t PlainCommentRun(const char* text, size_t n) {
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (i + 9 <= n) {
            uint64_t word = 0;
            uint64_t next = 0; // the bytes after each byte of word
            std::memcpy(&word, text + i, sizeof word);
            std::memcpy(&next, text + i + 1, sizeof next);
            const uint64_t nextBlank = BytesEqual(next, ' ') | BytesEqual(next, '\t') |
                                       BytesEqual(next, '\r') | BytesEqual(next, '\n');
            const uint64_t stops = BytesEqual(word, '\t') | BytesEqual(word, '\r') |
                                   BytesEqual(word, '\n') | (BytesEqual(word, ' ') & nextBlank);
            if (stops != 0)
                return i + static_cast<size_t>(std::countr_zero(stops) / 8);
            i += 8;
        }
    }
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\r' || c == '\n')
            return i;
        if (c == ' ' && (i + 1 == n || IsCommentBlankOrLineEnd(text[i + 1])))
            return i;
    }
    return n;
}

bool IsOpenBracket(int token) {
    return token == kTokLBrace || token == kTokLParen || token == kTokLBracket;
}

bool IsCloseBracket(int token) {
    return token == kTokRBrace || token == kTokRParen || token == kTokRBracket;
}

constexpr int kTokUsing = KeywordToken("using");
constexpr int kTokEnum = KeywordToken("enum");
constexpr int kTokRaises = KeywordToken("raises");
constexpr int kTokThrow = KeywordToken("throw");
constexpr int kTokContext = KeywordToken("context");
constexpr int kTokTemplate = KeywordToken("template");
constexpr int kTokConst = KeywordToken("const");
constexpr int kTokClass = KeywordToken("class");
constexpr int kTokStruct = KeywordToken("struct");
constexpr int kTokUnion = KeywordToken("union");
constexpr int kTokRegister = KeywordToken("register");
constexpr int kTokVolatile = KeywordToken("volatile");
constexpr int kTokFinal = KeywordToken("final");
constexpr int kTokHas = KeywordToken("has");
constexpr int kTokWhere = KeywordToken("where");
constexpr int kTokEndWord = KeywordToken("end");
constexpr int kTokMethod = KeywordToken("method");
constexpr int kTokEvent = KeywordToken("event");
constexpr int kTokFile = KeywordToken("file");

// Removes the last whole-word occurrence of name from text: the name a
// typedef declares, not the same word earlier in its type
// (typedef ns::Name Name).
std::string RemoveWord(const std::string& text, const std::string& name) {
    if (name.empty()) {
        return text;
    }
    for (size_t i = text.rfind(name); i != std::string::npos;
         i = i == 0 ? std::string::npos : text.rfind(name, i - 1)) {
        const bool startsWord = i == 0 || !IsWordChar(static_cast<unsigned char>(text[i - 1]));
        const size_t end = i + name.size();
        if (startsWord &&
            (end == text.size() || !IsWordChar(static_cast<unsigned char>(text[end])))) {
            return text.substr(0, i) + text.substr(end);
        }
    }
    return text;
}

} // namespace

// The length of a declaration's specifiers in the type text of its first
// declarator, blanks after them left out: what each later declarator of the
// declaration adds its own "*", "&" or bounds to ("int a[10], *b, c;").
// The declarator begins at the first "*", "&" or "(" outside template
// arguments; the parentheses of decltype, typeof, _Atomic and attributes are
// the specifiers' own.
size_t DeclarationSpecifiersLength(std::string_view type) {
    int depth = 0;
    size_t end = type.size();
    for (size_t i = 0; i < type.size() && end == type.size(); ++i) {
        const char c = type[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (depth == 0 && (c == '*' || c == '&')) {
            end = i;
        } else if (depth == 0 && c == '(') {
            std::string_view before = type.substr(0, i);
            while (!before.empty() && before.back() == ' ') {
                before.remove_suffix(1);
            }
            const size_t blank = before.find_last_of(" :");
            const std::string_view word =
                blank == std::string_view::npos ? before : before.substr(blank + 1);
            if (word != "decltype" && word != "__typeof__" && word != "typeof" &&
                word != "__typeof" && word != "_Atomic" && word != "alignas" &&
                word != "__attribute__" && word != "__declspec") {
                end = i;
            } else {
                // Passed over whole: the parentheses belong to the word.
                int inner = 0;
                for (; i < type.size(); ++i) {
                    inner += type[i] == '(' ? 1 : type[i] == ')' ? -1 : 0;
                    if (inner == 0) {
                        break;
                    }
                }
            }
        }
    }
    while (end > 0 && type[end - 1] == ' ') {
        --end;
    }
    return end;
}

// ---- TypeText ----

namespace {

// Whether two operators written side by side would read as other tokens:
// the ">" closing a template's arguments and the "==" after it make ">=" and
// "=" (is_signed_v<T>==is_signed_v<U> is no expression a compiler reads), a
// "-" and a "-" make "--". The ">" of nested template arguments stays
// beside the ">" before it.
bool OperatorsGlue(char last, std::string_view piece) {
    const char first = piece.front();
    if (first == '=') {
        return std::string_view("<>=!+-*/%&^|").find(last) != std::string_view::npos;
    }
    if (last == '>' && first == '>') {
        return piece.find('=') != std::string_view::npos;
    }
    return (first == last && (first == '+' || first == '-' || first == '/' || first == ':')) ||
           (last == '-' && first == '>') || (last == '/' && first == '*');
}

// Whether the text ends with a word C++ reserves: a name written from the
// global scope after it (const ::std::string, typename ::T, sizeof ::x) keeps
// its blank, while a scope's name runs on into its "::" (std::string).
bool EndsWithReservedWord(std::string_view text) {
    size_t start = text.size();
    while (start > 0 && IsWordChar(static_cast<unsigned char>(text[start - 1]))) {
        --start;
    }
    return start < text.size() && IsCppReservedWord(text.substr(start));
}

} // namespace

void TypeText::AppendToken(int token, std::string_view tokenText) {
    std::string_view piece = TokenText(token, tokenText);
    if (piece.empty()) {
        return;
    }
    auto endsWord = [](int c) { return IsWordChar(c) || c == '*' || c == '&'; };
    auto startsWord = [](int c) { return IsLetter(c) || c == '_'; };
    bool blank = !text_.empty() && ((endsWord(static_cast<unsigned char>(text_.back())) &&
                                     startsWord(static_cast<unsigned char>(piece.front()))) ||
                                    OperatorsGlue(text_.back(), piece) ||
                                    (piece.starts_with("::") && EndsWithReservedWord(text_)));
    if (text_.size() + (blank ? 1 : 0) + piece.size() > maxLength_) {
        cut_ = true;
        return;
    }
    if (blank) {
        text_.push_back(' ');
    }
    text_.append(piece);
}

std::string TypeText::ToHeapString() const {
    if (!text_.empty() && (text_[0] == '(' || (text_[0] == '[' && text_.size() > 64))) {
        return text_[0] == '(' ? "(...)" : "[...]";
    }
    return text_;
}

void TypeText::CopyText(const TypeText& other) {
    text_ = other.text_.size() <= maxLength_ ? other.text_ : std::string();
    cut_ = other.cut_ || other.text_.size() > maxLength_;
}

void TypeText::SetLength(size_t length) {
    if (length < text_.size()) {
        text_.resize(length);
        cut_ = false;
    }
}

bool MatchingBrackets(int open, int close) {
    return (open == kTokLBrace && close == kTokRBrace) ||
           (open == kTokLParen && close == kTokRParen) ||
           (open == kTokLBracket && close == kTokRBracket);
}

// ---- Method bodies ----

std::string SourceCapture::ExtractBody(int language) const {
    bool forte = language == kLangForte;
    size_t cut = text.rfind(forte ? ';' : '}');
    std::string_view body(text);
    std::string indent;
    if (cut != std::string::npos) {
        body = body.substr(0, cut + 1);
        size_t start = cut;
        while (start > 0 && cut - start < 511 &&
               (text[start - 1] == ' ' || text[start - 1] == '\t')) {
            --start;
        }
        indent = text.substr(start, cut - start);
    }
    size_t first = body.find_first_not_of(" \t\r\n");
    std::string_view rest =
        first == std::string_view::npos ? std::string_view() : body.substr(first);
    bool opened = false;
    if (forte) {
        static constexpr std::string_view kBegin = "begin";
        opened = rest.size() >= kBegin.size();
        for (size_t i = 0; opened && i < kBegin.size(); ++i) {
            int c = static_cast<unsigned char>(rest[i]);
            opened = (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) == kBegin[i];
        }
    } else {
        opened = !rest.empty() && rest.front() == '{';
    }
    // A capture without its closing brace is closed, so that the body is
    // never a lone opening.
    const bool close = !forte && !opened && cut == std::string::npos;
    // The body is kept until the run ends: its length is counted first
    // (each line feed without a carriage return before it gains one), so
    // that it is built in one allocation of its size.
    size_t length = body.size() + (close ? 3 : 0);
    if (!opened) {
        length += indent.size() + (forte ? 5 : 1) + 2;
    }
    for (size_t feed = body.find('\n'); feed != std::string_view::npos;
         feed = body.find('\n', feed + 1)) {
        if (feed == 0 || body[feed - 1] != '\r') {
            ++length;
        }
    }
    // Made at its size (a reserve would round small strings up), then written.
    std::string out(length, '\0');
    char* to = out.data();
    const auto put = [&to](std::string_view piece) {
        std::memcpy(to, piece.data(), piece.size());
        to += piece.size();
    };
    if (!opened) {
        put(indent);
        put(forte ? "begin" : "{");
        put("\r\n");
    }
    // Every line feed ends its line with a carriage return and a line feed;
    // a carriage return already before it is dropped, any other is kept.
    for (size_t i = 0; i < body.size();) {
        size_t feed = body.find('\n', i);
        if (feed == std::string_view::npos) {
            put(body.substr(i));
            break;
        }
        size_t end = feed > i && body[feed - 1] == '\r' ? feed - 1 : feed;
        put(body.substr(i, end - i));
        put("\r\n");
        i = feed + 1;
    }
    if (close) {
        put("\r\n}");
    }
    return out;
}

// ---- Comments ----

// The comment is normalised where it was collected (the text only ever
// shrinks: a run of blanks becomes one blank or none, the asterisks that
// open lines go), and the result copied once into a string of its size,
// which is kept until the run ends; the collecting buffer keeps its room
// for the next comment.
OwnedText SourceParser::TakeComment() {
    char* text = comment_.data();
    const size_t n = comment_.size();
    size_t out = 0;
    bool lineStart = true;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            while (i < n && (text[i] == ' ' || text[i] == '\t')) {
                ++i;
            }
            if (!lineStart) {
                text[out++] = ' ';
            }
            continue;
        }
        if (lineStart && c == '*') {
            ++i;
            if (i < n && text[i] == ' ') {
                ++i;
            }
            if (i < n && text[i] == '\r') {
                ++i;
                if (i < n && text[i] == '\n') {
                    ++i;
                }
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            text[out++] = c;
            lineStart = true;
            ++i;
            continue;
        }
        // Words and the single blanks between them are taken as they are.
        const size_t run = std::max<size_t>(1, PlainCommentRun(text + i, n - i));
        if (out != i)
            std::memmove(text + out, text + i, run);
        out += run;
        i += run;
        lineStart = false;
    }
    if (out > 0 && text[out - 1] == '\n') {
        --out;
        if (out > 0 && text[out - 1] == '\r') {
            --out;
        }
    }
    OwnedText result;
    if (out > 0) {
        result.emplace(text, out);
    }
    comment_.clear();
    return result;
}

// ---- Skipping ----

// using ... ;   (repeated)
int SourceParser::SkipUsingDirectives() {
    while (token_ == kTokUsing) {
        do {
            GetToken();
        } while (token_ != kTokSemicolon && token_ != kTokEnd);
        if (token_ == kTokEnd) {
            return 0;
        }
        GetToken();
    }
    return 1;
}

// Brackets up to the first ";" (or "," with stopAtComma) outside them, or to
// a closing bracket that opens nothing here, or after the bracket that closes
// the first one (stopAfterClose).
int SourceParser::SkipBalanced(TypeText& typeText, bool stopAfterClose, bool stopAtComma) {
    bool savedTagMode = tagMode_;
    tagMode_ = false;
    std::array<int, kMaxBlockDepth> stack{};
    int depth = 0;
    int result = 1;
    for (;;) {
        int token = token_;
        if (token == kTokEnd) {
            result = 0;
            break;
        }
        if (IsOpenBracket(token)) {
            if (depth == kMaxBlockDepth) {
                result = ReportParseError(nullptr, "block stack overflow");
                break;
            }
            stack[static_cast<size_t>(depth++)] = token;
        } else if (IsCloseBracket(token)) {
            if (depth == 0) {
                break;
            }
            if (!MatchingBrackets(stack[static_cast<size_t>(depth - 1)], token)) {
                result = ReportParseError(nullptr, "mismatching bracket");
                break;
            }
            --depth;
            if (stopAfterClose && depth == 0) {
                typeText.AppendToken(token, tokenText_);
                GetToken();
                break;
            }
        } else if (depth == 0 && (token == kTokSemicolon || (stopAtComma && token == kTokComma))) {
            break;
        }
        typeText.AppendToken(token, tokenText_);
        GetToken();
    }
    tagMode_ = savedTagMode;
    return result;
}

// A C++ value (a default argument, an enumerator's value) up to the "," or
// ";" that ends it, or a closing bracket that opens nothing here. Outside
// parentheses a "<" opens a template argument list, whose commas belong to
// the value.
int SourceParser::SkipCppValue(TypeText& typeText) {
    int brackets = 0;
    int angles = 0;
    for (;;) {
        const int t = token_;
        if (t == kTokEnd) {
            return 0;
        }
        if (brackets == 0 && angles == 0 && (t == kTokComma || t == kTokSemicolon)) {
            return 1;
        }
        if (IsOpenBracket(t)) {
            ++brackets;
        } else if (IsCloseBracket(t)) {
            if (brackets == 0) {
                return 1;
            }
            --brackets;
        } else if (brackets == 0 && t == kTokLess) {
            ++angles;
        } else if (brackets == 0 && angles > 0 && (t == kTokGreater || t == kTokShiftRight)) {
            angles = std::max(0, angles - (t == kTokGreater ? 1 : 2));
        }
        typeText.AppendToken(t, tokenText_);
        GetToken();
    }
}

// < ... >   with nested lists; ">>" closes two.
// In C++ a "<" inside the list may compare instead: one after ")" or a
// number always does (sizeof(T) < 8, _Tp(-1) < _Tp(0)), and one after a
// name does when the list cannot close otherwise: the declaration goes on
// after the last ">" with "{" or ends with ";" (bool, A::num < B::num>).
int SourceParser::SkipGenericArguments(TypeText& typeText, bool append) {
    const bool cpp = language_ == kLangCpp;
    int count = 0;
    int inner = 0; // lists opened inside the first, which may be comparisons
    int previous = 0;
    bool previousValue = false; // the token before was a template's value parameter
    for (;;) {
        int token = token_;
        if (cpp && count > 0 && token == kTokLBrace && EmptyBracesInValue()) {
            // A value's braces (is_x<T>{}>), not the body after a list
            // whose "<" compared.
            for (int brace = 0; brace < 2; ++brace) {
                if (append) {
                    typeText.AppendToken(token_, tokenText_);
                }
                GetToken();
            }
            previous = kTokRBrace;
            previousValue = false;
            continue;
        }
        if (cpp && count > 0 && count <= inner &&
            (token == kTokSemicolon || (token == kTokLBrace && previous == kTokGreater))) {
            return 1;
        }
        if (token == kTokSemicolon || token == kTokEnd) {
            break;
        }
        if (token == kTokLParen) {
            if (count == 0) {
                break;
            }
            // A function type or an expression in the list: void(int).
            TypeText discarded;
            if (SkipBalanced(append ? typeText : discarded, true, false) == 0) {
                return 0;
            }
            previous = kTokRParen;
            continue;
        }
        if (token == kTokLess && cpp && count > 0 &&
            (previous == kTokRParen || previous == kTokNumber || previousValue)) {
            // compares: no list opens
        } else if (token == kTokLess) {
            inner += count > 0 ? 1 : 0;
            ++count;
        } else if (token == kTokGreater) {
            --count;
        } else if (token == kTokShiftRight) {
            count -= 2;
        }
        if (append) {
            typeText.AppendToken(token, tokenText_);
        }
        previous = token;
        previousValue = cpp && token == kTokIdentifier && IsCppValueParam(tokenText_);
        GetToken();
        if (count < 1) {
            break;
        }
    }
    if (count != 0) {
        return ReportParseError(nullptr, "imbalanced generic type parameter list");
    }
    return 1;
}

// { ... }   up to the brace that closes the first one.
int SourceParser::SkipBracedBody() {
    int depth = 0;
    for (;;) {
        if (token_ == kTokEnd) {
            return 0;
        }
        if (token_ == kTokLBrace) {
            if (depth == kMaxBlockDepth) {
                return ReportParseError(nullptr, "block stack overflow");
            }
            ++depth;
        } else if (token_ == kTokRBrace) {
            if (depth == 0) {
                return ReportParseError(nullptr, "mismatching } or end");
            }
            if (--depth == 0) {
                return 1;
            }
        }
        GetToken();
    }
}

// begin ... end method   (or end event)
int SourceParser::SkipForteBody(bool endsWithEvent) {
    int closer = endsWithEvent ? kTokEvent : kTokMethod;
    for (;;) {
        GetToken();
        while (token_ == kTokEndWord) {
            GetToken();
            if (token_ == closer) {
                return 1;
            }
        }
        if (token_ == kTokEnd) {
            return 0;
        }
    }
}

int SourceParser::FinishBody(SourceSymbol* methodNode) {
    if (methodNode != nullptr && capture_.enabled && (ProfileFlags() & kRevKeepMethodCode) != 0) {
        methodNode->text2 = capture_.ExtractBody(language_);
    }
    capture_.text.clear();
    ClearComment();
    GetToken();
    return 1;
}

int SourceParser::SkipBody(SourceSymbol* methodNode, bool endsWithEvent) {
    capture_.text.clear();
    capture_.recording = capture_.enabled && methodNode != nullptr;
    // The character after the "{" was read before the recording began: keep
    // it ("{}", "{return x;}" on one line), unless it ends the line, which
    // the line end written after the opening brace stands for.
    if (capture_.recording && c_ >= 0 && c_ != '\n' && c_ != '\r') {
        capture_.text.push_back(static_cast<char>(c_));
    }
    int result = language_ == kLangForte ? SkipForteBody(endsWithEvent) : SkipBracedBody();
    capture_.recording = false;
    if (result == 0) {
        capture_.text.clear();
        return 0;
    }
    return FinishBody(methodNode);
}

// ... ;   or   ... { ... } [;]
int SourceParser::SkipDeclaration() {
    for (;;) {
        if (token_ == kTokEnd) {
            return 0;
        }
        if (token_ == kTokSemicolon) {
            GetToken();
            return 1;
        }
        if (token_ == kTokLBrace) {
            if (SkipBody(nullptr, false) == 0) {
                return 0;
            }
            if (token_ == kTokSemicolon) {
                GetToken();
            }
            return 1;
        }
        GetToken();
    }
}

// ---- Declarations ----

// enum [class | struct] [name] [: base] { entry [= value] , ... } [;]
// An opaque declaration of C++ (enum class E; enum E : int;) records the
// enumeration without entries: the type is complete and its values are
// those of its underlying type, so what it types is declared with it even
// where its entries are defined in a file or a branch not read. A
// definition read after it gives it its entries. The entries of an
// unnamed enumeration are constants of the parent: attributes of type int.
// C++ attributes and macro words after an entry are passed over.
int SourceParser::ParseEnum(SourceSymbol* parent, OwnedText comment, int flags,
                            TypeText* elaborated, bool keepUnnamed) {
    const bool cpp = language_ == kLangCpp;
    GetToken();
    // A scoped enumeration of C++ and its underlying type are kept as the
    // node's text ("class : std::uint8_t"), so that it is written back so.
    std::string head;
    if (cpp && (token_ == kTokClass || token_ == kTokStruct)) {
        head = token_ == kTokClass ? "class" : "struct";
        GetToken();
    }
    std::string name;
    if (cpp) {
        cppMacroWord_.clear();
        SkipCppAttributes();
        // A word shaped like a macro with nothing after it but the body, the
        // base or the end is the enumeration's own name, not an attribute
        // macro before it: enum WRITER_FLAG { ... }, enum class LOG_LEVEL : int.
        if (token_ == kTokLBrace || token_ == kTokColon || token_ == kTokSemicolon) {
            name = cppMacroWord_;
        }
    }
    const bool nameIsToken = token_ == kTokIdentifier;
    if (nameIsToken) {
        name = tokenText_;
    }
    TypeText base;
    bool inBase = false;
    if (cpp && elaborated != nullptr && nameIsToken) {
        GetToken();
        if (token_ != kTokLBrace && token_ != kTokColon && token_ != kTokSemicolon) {
            elaborated->AppendToken(kTokIdentifier, "enum");
            elaborated->AppendToken(kTokIdentifier, name);
            return 2;
        }
    }
    while (token_ != kTokLBrace) {
        if (cpp && token_ == kTokSemicolon && !name.empty()) {
            // "enum E;" without an underlying type declares nothing C++
            // accepts, and is passed over as before.
            if (parent != nullptr && (!head.empty() || !base.IsEmpty()) &&
                parent->FindChild(language_, name) == nullptr) {
                if (!base.IsEmpty()) {
                    head += (head.empty() ? ": " : " : ") + base.Text();
                }
                parent->AddChild(language_, name, std::nullopt, kNodeEnumeration, flags,
                                 OwnedText(head), std::nullopt, std::move(comment));
            }
            GetToken();
            return 1;
        }
        if (token_ == kTokSemicolon || token_ == kTokEnd) {
            ReportParseError(nullptr, name.empty() ? "{ expected" : name + ": { expected");
            SkipDeclaration();
            return 0;
        }
        if (cpp && token_ == kTokColon) {
            inBase = true;
        } else if (inBase) {
            base.AppendToken(token_, tokenText_);
        }
        GetToken();
    }
    if (!base.IsEmpty()) {
        head += (head.empty() ? ": " : " : ") + base.Text();
    }
    SourceSymbol* node = nullptr;
    // An unnamed enumeration of a C++ class is a type of the class as a
    // named one is (enum { kSize = 4 }; sizes an array member as a constant
    // expression), held apart until its end shows whether members are
    // declared with it: those are typed with its body written again, which
    // declares its constants, so then it is no type of its own.
    const bool cppMember = cpp && elaborated != nullptr && !keepUnnamed;
    std::unique_ptr<SourceSymbol> unnamedMember;
    if (name.empty() && cppMember && parent != nullptr) {
        unnamedMember = std::make_unique<SourceSymbol>(" ", std::nullopt);
        unnamedMember->kind = kNodeEnumeration;
        unnamedMember->flags = flags;
        unnamedMember->text1 = head.empty() ? OwnedText() : OwnedText(head);
        unnamedMember->comment = std::move(comment);
        node = unnamedMember.get();
    }
    if (name.empty() && keepUnnamed) {
        name = " ";
    }
    if (parent != nullptr && !name.empty() && name != " ") {
        // The enumeration declared opaque before takes its entries here.
        node = parent->FindChild(language_, name);
        if (node != nullptr && (node->kind != kNodeEnumeration || node->firstChild)) {
            node = nullptr;
        }
    }
    if (node == nullptr && parent != nullptr && !name.empty() && unnamedMember == nullptr) {
        node = parent->AddChild(language_, name, std::nullopt, kNodeEnumeration, flags,
                                head.empty() ? OwnedText() : OwnedText(head), std::nullopt,
                                std::move(comment));
    }
    GetToken();
    while (token_ != kTokRBrace) {
        while (language_ == kLangCSharp && token_ == kTokLBracket) {
            TypeText attributes;
            if (SkipBalanced(attributes, true, false) == 0) {
                return 0;
            }
        }
        if (token_ != kTokIdentifier) {
            ReportParseError(node, ", or } expected");
            SkipDeclaration();
            return 0;
        }
        const std::string entryName = tokenText_;
        GetToken();
        if (cpp && token_ == kTokIdentifier) {
            SkipCppAttributes(); // MovableType Q_DECL_DEPRECATED_X("...") = ...
        }
        if (cpp && token_ == kTokIdentifier &&
            std::ranges::all_of(entryName,
                                [](char c) {
                                    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                           c == '_';
                                }) &&
            entryName.find('_') != std::string::npos) {
            continue; // a macro that stands for entries: INSTRUCTION_CONTEXTS IC_max
        }
        if (cpp && token_ == kTokLParen) {
            // A macro call that stands for entries: QT_FOR_EACH_TYPE(F)
            TypeText discarded;
            SkipBalanced(discarded, true, false);
            if (token_ == kTokComma) {
                GetToken();
            }
            continue;
        }
        SourceSymbol* entry = nullptr;
        if (node != nullptr) {
            entry = node->AddChild(language_, entryName, std::nullopt, kNodeParameter, 0,
                                   std::nullopt, std::nullopt, std::nullopt);
        } else if (parent != nullptr) {
            entry = parent->AddChild(language_, entryName, std::nullopt, kNodeAttribute,
                                     flags | kModStatic | kModConst, std::string("int"),
                                     std::nullopt, std::nullopt);
        }
        if (cpp) {
            SkipCppAttributes();
        }
        if (token_ == kTokAssign) {
            GetToken();
            TypeText value;
            if ((cpp ? SkipCppValue(value) : SkipBalanced(value, false, true)) == 0) {
                return 0;
            }
            if (entry != nullptr) {
                entry->text2 = value.Text();
            }
        }
        if (token_ == kTokComma) {
            GetToken();
        } else if (token_ != kTokRBrace) {
            ReportParseError(node, ", or } expected");
            SkipDeclaration();
            return 0;
        }
    }
    // The comments of the entries have no record to go to; left pending,
    // they would become the comment of the declaration after the enumeration.
    TakeComment();
    GetToken();
    const bool declarators = token_ != kTokSemicolon && token_ != kTokRBrace && token_ != kTokEnd;
    if (cppMember && declarators) {
        // Members declared with the body (enum Kind { A, B } kind;): a named
        // enumeration types them as any "enum Kind" does, an unnamed one as
        // its body written again does ("enum{A=1,B}").
        if (unnamedMember == nullptr) {
            elaborated->AppendToken(kTokIdentifier, "enum");
            elaborated->AppendToken(kTokIdentifier, name);
            return 2;
        }
        std::string written = unnamedMember->text1 ? "enum " + *unnamedMember->text1 : "enum";
        written += '{';
        for (const SourceSymbol* e = unnamedMember->firstChild.get(); e != nullptr;
             e = e->next.get()) {
            written +=
                e->name + (e->text2 ? "=" + *e->text2 : std::string()) + (e->next ? "," : "");
        }
        written += '}';
        if (elaborated->Length() + written.size() + 1 < TypeText::kMaxLength) {
            elaborated->AppendToken(kTokIdentifier, written);
            // The declarators after the first name the type through its
            // first constant, whose type it is (decltype(A)).
            cppUnnamedEnumAgain_ = unnamedMember->firstChild
                                       ? "decltype(" + unnamedMember->firstChild->name + ")"
                                       : written;
            cppUnnamedEnumBody_ = std::move(written);
            return 2;
        }
        // Too long a body for a type text: the enumeration is kept, what is
        // declared with it is passed over.
        parent->AppendChild(std::move(unnamedMember));
        SkipDeclaration();
        return 1;
    }
    if (unnamedMember != nullptr) {
        parent->AppendChild(std::move(unnamedMember));
    }
    if (token_ == kTokSemicolon) {
        GetToken();
    }
    return 1;
}

// typedef definition name ;
// A braced body in the definition is taken whole, so its semicolons do not
// end the typedef. The definition is code written back out (an enumeration
// of a thousand constants, a structure's members), so it has the bound of
// an initial value; a definition cut at that bound records nothing, since a
// cut one is no declaration a compiler reads.
int SourceParser::ParseTypedef(SourceSymbol* parent, OwnedText comment, int flags,
                               const TypeText* head) {
    TypeText definition(TypeText::kMaxValueLength);
    std::string name;
    // The name of a pointer to a function is the one in its declarator,
    // "(*name)", and that of a function type the word before its
    // parameters, "void Func(T)"; neither is the last word of the
    // parameters.
    std::string declarator;
    std::string function;
    std::string outer; // the last word outside brackets
    // A name alone in brackets, "(Name)": the declarator when parameters or
    // an array's bounds follow ("double (Func)(int)"), not when the group
    // is a function's parameters ("void Func(T);").
    std::string bracketed;
    // A name after "*" closing a group at the outside that may be a
    // function's parameter list: the declarator only when parameters or
    // bounds follow, "int (*Func)(T)", not in "int Func(T, void *ptr);".
    std::string starred;
    // A word right after "(" and before "*": the span it takes in the
    // definition, a calling convention when its group is the declarator.
    size_t wordStart = std::string::npos;
    size_t wordEnd = 0;
    size_t conventionStart = std::string::npos;
    size_t conventionEnd = 0;
    // The declarator is its group's name: a calling convention in the group
    // the run does not define ("(PR_CALLBACK *Func)") is no part of the type.
    auto takeDeclarator = [&](std::string found) {
        declarator = std::move(found);
        if (conventionStart != std::string::npos) {
            const std::string& text = definition.Text();
            const std::string without =
                text.substr(0, conventionStart) + text.substr(conventionEnd);
            definition.Clear();
            definition.AppendToken(kTokIdentifier, without);
        }
    };
    int braces = 0;
    int parens = 0;
    int angles = 0;
    int previous = 0;
    int beforePrevious = 0;
    // Each declarator of a list (typedef struct X A, *B;) declares its own
    // name, of the declaration's specifiers with its own "*", "&", bounds
    // or parameters; the specifiers' length is taken from the first.
    size_t specifiers = std::string::npos;
    auto declare = [&] {
        if (!declarator.empty()) {
            name = declarator;
        } else if (!function.empty()) {
            name = function;
        }
        if (parent != nullptr && !name.empty() && !definition.WasCut()) {
            parent->AddChild(language_, name, std::nullopt, kNodeTypedef, flags,
                             RemoveWord(definition.Text(), name), std::nullopt, comment);
        }
    };
    if (head != nullptr) {
        definition.CopyText(*head);
        const std::string& text = head->Text();
        size_t start = text.size();
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) != 0 ||
                             text[start - 1] == '_')) {
            --start;
        }
        if (start < text.size()) {
            name = outer = text.substr(start);
            previous = kTokIdentifier;
        }
    } else {
        GetToken();
    }
    while (token_ != kTokEnd && (token_ != kTokSemicolon || braces > 0)) {
        // An attribute on the declarator (__attribute__((unused)), as a
        // static-assert macro writes it after the name) is no part of the
        // type, and its group would be taken for a function's parameters.
        if (language_ == kLangCpp && braces == 0 && SkipCppDeclaratorAttributes()) {
            continue;
        }
        if (!bracketed.empty() && declarator.empty() &&
            (token_ == kTokLParen || token_ == kTokLBracket)) {
            declarator = bracketed;
        }
        bracketed.clear();
        if (!starred.empty() && declarator.empty() &&
            (token_ == kTokLParen || token_ == kTokLBracket)) {
            takeDeclarator(std::move(starred));
        }
        starred.clear();
        if (token_ == kTokComma && braces == 0 && parens == 0 && angles == 0) {
            declare();
            const std::string first = RemoveWord(definition.Text(), name);
            if (specifiers == std::string::npos) {
                specifiers = DeclarationSpecifiersLength(first);
            }
            if (definition.Text().compare(0, specifiers, first, 0, specifiers) == 0) {
                definition.SetLength(specifiers);
            } else {
                definition.Clear();
                definition.AppendToken(kTokIdentifier, first.substr(0, specifiers));
            }
            name.clear();
            declarator.clear();
            function.clear();
            outer.clear();
            previous = 0;
            beforePrevious = 0;
            GetToken();
            continue;
        }
        if (token_ == kTokLess) {
            ++angles;
        } else if (token_ == kTokGreater) {
            angles = std::max(angles - 1, 0);
        } else if (token_ == kTokShiftRight) {
            angles = std::max(angles - 2, 0);
        }
        if (token_ == kTokLBrace) {
            ++braces;
        } else if (token_ == kTokRBrace && braces > 0) {
            --braces;
        } else if (token_ == kTokLParen) {
            if (parens == 0 && angles == 0 && braces == 0 && previous == kTokIdentifier &&
                function.empty() && outer != "decltype" && outer != "__typeof__" &&
                outer != "typeof" && outer != "sizeof" && outer != "alignof") {
                function = outer;
            }
            ++parens;
        } else if (token_ == kTokRParen && parens > 0) {
            --parens;
            // A name in a function type among template arguments
            // (std::function<bool(const T& rhs)>) or in a body is a
            // parameter's, never the alias's.
            if (previous == kTokIdentifier && angles == 0 && braces == 0 &&
                beforePrevious == kTokStar && declarator.empty() && parens == 0 &&
                !function.empty()) {
                starred = name;
            } else if (previous == kTokIdentifier && angles == 0 && braces == 0 &&
                       (beforePrevious == kTokStar ||
                        ((beforePrevious == kTokAmp || beforePrevious == kTokAndAnd) &&
                         function.empty())) &&
                       declarator.empty()) {
                takeDeclarator(name);
            } else if (previous == kTokIdentifier && beforePrevious == kTokLParen && parens == 0 &&
                       angles == 0 && braces == 0) {
                bracketed = name;
            }
        } else if (token_ == kTokIdentifier && braces == 0) {
            name = tokenText_;
            if (parens == 0 && angles == 0) {
                outer = tokenText_;
            }
        }
        if (token_ == kTokStar && previous == kTokIdentifier && beforePrevious == kTokLParen &&
            wordStart != std::string::npos) {
            conventionStart = wordStart;
            conventionEnd = wordEnd;
        } else if (token_ == kTokLParen) {
            conventionStart = std::string::npos;
        }
        const bool groupWord = token_ == kTokIdentifier && previous == kTokLParen;
        wordStart = groupWord ? definition.Length() : std::string::npos;
        beforePrevious = previous;
        previous = token_;
        definition.AppendToken(token_, tokenText_);
        wordEnd = definition.Length();
        GetToken();
    }
    declare();
    if (token_ == kTokSemicolon) {
        GetToken();
        return 1;
    }
    return 0;
}

// raises ( name , ... )   throw ( name , ... )   context ( "text" , ... )
int SourceParser::ParseRaisesClause(SourceSymbol* node) {
    int kind = 0;
    if (token_ == kTokRaises || token_ == kTokThrow) {
        kind = kNodeException;
    } else if (token_ == kTokContext) {
        kind = kNodeContext;
    } else {
        return 0;
    }
    GetToken();
    if (token_ != kTokLParen) {
        return ReportParseError(node, "( expected");
    }
    GetToken();
    bool entryDue = false; // after a comma
    for (;;) {
        if (token_ == kTokRParen && !entryDue) {
            GetToken();
            return 1;
        }
        if (token_ == kTokRBrace || token_ == kTokSemicolon || token_ == kTokEnd) {
            return ReportParseError(node, ") expected");
        }
        std::string entry;
        if (kind == kNodeException) {
            while (token_ == kTokIdentifier) {
                entry += tokenText_;
                GetToken();
                if (token_ != kTokScope) {
                    break;
                }
                entry += "::";
                GetToken();
            }
            if (entry.empty()) {
                return ReportParseError(node, "exception name expected");
            }
        } else {
            if (token_ != kTokString) {
                return ReportParseError(node, "context string expected");
            }
            entry = tokenText_;
            GetToken();
        }
        if (node != nullptr) {
            node->AddChild(language_, entry, std::nullopt, kind, 0, std::nullopt, std::nullopt,
                           std::nullopt);
        }
        entryDue = token_ == kTokComma;
        if (entryDue) {
            GetToken();
        } else if (token_ != kTokRParen) {
            return ReportParseError(node, ") expected");
        }
    }
}

// The type part of a declaration, up to the declared name or a "," ")" ";"
// "=" (Forte TOOL: up to ";" "," "=" ")" has where).
int SourceParser::ParseTypeName(TypeText& typeText, std::string* declaratorName) {
    const int lang = language_;
    const bool cpp = lang == kLangCpp;
    const bool idl = lang == kLangIdl;
    const bool java = lang == kLangJava;
    const bool orv = lang == kLangOrvistal;
    const bool csharp = lang == kLangCSharp;
    int lastTaken = -1;
    auto take = [&] {
        typeText.AppendToken(token_, tokenText_);
        lastTaken = token_;
        GetToken();
    };

    if (lang == kLangForte) {
        while (token_ != kTokSemicolon && token_ != kTokComma && token_ != kTokAssign &&
               token_ != kTokRParen && token_ != kTokHas && token_ != kTokWhere &&
               token_ != kTokEnd) {
            take();
        }
        return 1;
    }

    for (;;) {
        int t = token_;
        const bool afterQualifier = lastTaken == kTokConst || lastTaken == kTokVolatile;
        bool leading = ((cpp || idl) &&
                        (t == kTokConst || t == kTokStruct || t == kTokUnion || t == kTokEnum)) ||
                       ((cpp || idl) && t == kTokScope) || (cpp && t == kTokRegister) ||
                       // volatile as const: const volatile std::atomic<T>&
                       (cpp && t == kTokVolatile) ||
                       // an elaborated type after "const": const class credentials&
                       (cpp && t == kTokClass && afterQualifier) ||
                       // a dependent type after "const": const typename T::V&
                       (cpp && t == kTokIdentifier && tokenText_ == "typename" && afterQualifier) ||
                       (java && (t == kTokDot || t == kTokFinal)) ||
                       (orv && (t == kTokBackslash || t == kTokFinal));
        if (!leading) {
            break;
        }
        take();
    }

    if (token_ == kTokIdentifier || IsTypeKeyword(token_)) {
        // The words of a fundamental type are one type, also before a
        // declarator in parentheses (unsigned char (&v)[N], long double
        // (*p)[2]); the compiler's 128-bit integer is a word of the type
        // after its signedness (unsigned __int128 v), not the parameter's
        // name.
        const auto fundamentalWord = [&] {
            if (token_ == kTokIdentifier) {
                return tokenText_ == "__int128";
            }
            return token_ == KeywordToken("unsigned") || token_ == KeywordToken("signed") ||
                   token_ == KeywordToken("short") || token_ == KeywordToken("long") ||
                   token_ == KeywordToken("int") || token_ == KeywordToken("char") ||
                   token_ == KeywordToken("double");
        };
        const bool fundamental = cpp && fundamentalWord();
        take();
        while (fundamental && fundamentalWord()) {
            take();
        }
        // A const written after the type's name belongs to it as one
        // written before does, also before a declarator in parentheses:
        // T const (&items)[N], char const* (*fp)(int).
        while (cpp) {
            if (token_ == kTokStar || token_ == kTokAmp || token_ == kTokAndAnd ||
                token_ == kTokConst || token_ == kTokVolatile) {
                take();
            } else if (token_ == kTokScope) {
                take();
                // A member template of a dependent type names it with the
                // word "template": T::template rebind<U>::other.
                if (token_ == kTokTemplate) {
                    take();
                }
                if (token_ == kTokIdentifier) {
                    take();
                }
            } else if (token_ == kTokLess) {
                // Template arguments, and what follows them, before a
                // declarator in parentheses: A<T>::type (&items)[N].
                if (SkipGenericArguments(typeText, true) == 0) {
                    return 0;
                }
                lastTaken = kTokGreater;
            } else {
                break;
            }
        }
    } else if ((cpp || csharp) && token_ == kTokEllipsis) {
        take();
    }

    // A function type, a pointer to a function or a reference to an array:
    // a parenthesised group and the parameter list or array bounds after it.
    if (cpp && token_ == kTokLParen) {
        for (int group = 0; group < 2; ++group) {
            if (group == 1 && token_ != kTokLParen && token_ != kTokLBracket) {
                break;
            }
            int depth = 0;
            // The declarator's name: a word right after "*" or "&", closing
            // the first group. One after a qualifier of the pointer ("* const
            // p") stays, as the C++ generator places a name only after the
            // "*" or "&".
            std::string name;
            size_t nameMark = 0;
            do {
                if (token_ == kTokEnd || token_ == kTokSemicolon) {
                    return ReportParseError(nullptr, "bad function type");
                }
                if (token_ == kTokLParen || token_ == kTokLBracket) {
                    ++depth;
                } else if (token_ == kTokRParen || token_ == kTokRBracket) {
                    --depth;
                }
                const bool named =
                    group == 0 && depth == 1 && token_ == kTokIdentifier &&
                    (lastTaken == kTokStar || lastTaken == kTokAmp || lastTaken == kTokAndAnd);
                if (named) {
                    name = tokenText_;
                    nameMark = typeText.Length();
                } else if (depth > 0) {
                    name.clear();
                }
                take();
            } while (depth > 0);
            if (declaratorName != nullptr && !name.empty() &&
                (token_ == kTokLParen || token_ == kTokLBracket)) {
                typeText.SetLength(nameMark);
                typeText.AppendToken(kTokRParen, ")");
                *declaratorName = std::move(name);
            }
            while (group == 1 && token_ == kTokLBracket) {
                depth = 0;
                do {
                    if (token_ == kTokEnd || token_ == kTokSemicolon) {
                        return ReportParseError(nullptr, "bad function type");
                    }
                    depth += token_ == kTokLBracket ? 1 : token_ == kTokRBracket ? -1 : 0;
                    take();
                } while (depth > 0);
            }
        }
    }

    if ((cpp || idl || java || orv || csharp) && token_ == kTokLess) {
        SkipGenericArguments(typeText, true);
        lastTaken = kTokGreater;
    }

    // IDL names types by scope as C++ does (CORBA::Object).
    const int separator = (cpp || idl)       ? kTokScope
                          : (java || csharp) ? kTokDot
                          : orv              ? kTokBackslash
                                             : -1;
    for (;;) {
        int t = token_;
        if (t == kTokComma || t == kTokRParen || t == kTokSemicolon || t == kTokAssign ||
            t == kTokEnd) {
            break;
        }
        // A function type's noexcept belongs to the type, not to the
        // declared name: SlotRet (Obj::*f)(Args...) const noexcept.
        if (cpp && t == kTokIdentifier && tokenText_ == "noexcept" && lastTaken != separator) {
            take();
            if (token_ == kTokLParen && SkipBalanced(typeText, true, false) == 0) {
                return 0;
            }
            lastTaken = kTokRParen;
            continue;
        }
        if (t == kTokIdentifier && (separator < 0 || lastTaken != separator) &&
            !(cpp && lastTaken == kTokTemplate)) {
            break;
        }
        if ((java || orv || csharp) && t == kTokLess) {
            SkipGenericArguments(typeText, true);
            lastTaken = kTokGreater;
            continue;
        }
        take();
    }

    if (java || csharp) {
        while (token_ == kTokLBracket) {
            while (token_ != kTokRBracket && token_ != kTokEnd && token_ != kTokSemicolon) {
                take();
            }
            if (token_ != kTokRBracket) {
                break;
            }
            take();
        }
        if (csharp && token_ == kTokQuestion) {
            take();
        }
    }
    return 1;
}

// name { separator name }
OwnedText SourceParser::ParseQualifiedName() {
    const int separator = (language_ == kLangCpp || language_ == kLangIdl) ? kTokScope
                          : language_ == kLangOrvistal                     ? kTokBackslash
                                                                           : kTokDot;
    const std::string_view spelling = separator == kTokScope       ? "::"
                                      : separator == kTokBackslash ? "\\"
                                                                   : ".";
    nameBuffer_.clear();
    OwnedText last;
    bool endsWithSeparator = false;
    while (token_ == kTokIdentifier || (language_ == kLangForte && token_ == kTokFile)) {
        nameBuffer_ += tokenText_;
        last = tokenText_;
        endsWithSeparator = false;
        GetToken();
        if (token_ != separator) {
            break;
        }
        nameBuffer_ += spelling;
        endsWithSeparator = true;
        GetToken();
    }
    if (!last || endsWithSeparator) {
        return std::nullopt;
    }
    return last;
}

// ---- Top-level declarations ----

// The table's Find stops a qualified search at the first entry of a name
// that has no qualifier, and an unqualified search takes the first entry of
// the name whatever its qualifier. A declaration must find its own symbol in
// any file order, so the whole sameName chain is searched for an exact match
// here (keywords never match), and a missing one is linked into the chain
// (or the bucket) as new.
SourceSymbol* SourceParser::FindOrInsertDeclaration(std::string_view name,
                                                    const OwnedText& qualifier) {
    SourceSymbol* head = Find(language_, name, std::nullopt);
    if (head == nullptr) {
        return FindOrInsert(language_, name, qualifier);
    }
    if (SourceSymbol* found = FindDeclared(language_, head, qualifier)) {
        return found;
    }
    return LinkSameName(head, std::make_unique<SourceSymbol>(std::string(name), qualifier));
}

// ---- Nesting ----

// A parser that reads nested bodies by recursion calls this before each body
// and LeaveNestedBody after it: past the depth a block may have, the body is
// reported ("block stack overflow") and not read.
bool SourceParser::EnterNestedBody(const SourceSymbol* node) {
    if (nestingDepth_ >= kMaxBlockDepth) {
        ReportParseError(node, "block stack overflow");
        return false;
    }
    ++nestingDepth_;
    return true;
}

} // namespace qm
