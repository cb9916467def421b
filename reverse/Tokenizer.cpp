// The tokenizer of all seven source languages: the line reader over the
// source input and NextTok, which turns characters into token codes. Comments
// are collected for the declaration that follows; preprocessor lines are
// skipped; keywords are found through the symbol table, so each language sees
// only its own.
#include "reverse/SourceParser.h"

#include "platform/Files.h"
#include "reverse/SourceLanguage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <ranges>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qm {

namespace {

// Character classes, indexed by byte (the end of input, -1, is in none).
enum : unsigned char {
    kLetter = 1,
    kDigit = 2,
    kUnderscore = 4,
    kBlank = 8,          // blank, tab, carriage return, line feed
    kTrailingBlank = 16, // blank, tab, carriage return
};

constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) {
        table[static_cast<size_t>(c)] = kLetter;
        table[static_cast<size_t>(c - 'a' + 'A')] = kLetter;
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[static_cast<size_t>(c)] = kDigit;
    }
    // The bytes of UTF-8 sequences: letters of other scripts stay whole in
    // identifiers.
    for (size_t c = 0x80; c < table.size(); ++c) {
        table[c] = kLetter;
    }
    table['_'] = kUnderscore;
    table[' '] = table['\t'] = table['\r'] = kBlank | kTrailingBlank;
    table['\n'] = kBlank;
    return table;
}();

bool HasClass(int c, unsigned char classes) {
    return c >= 0 && (kClasses[static_cast<size_t>(c) & 0xFF] & classes) != 0;
}

bool IsDigit(int c) {
    return HasClass(c, kDigit);
}
bool IsWordStart(int c) {
    return HasClass(c, kLetter | kUnderscore);
}
bool IsWordChar(int c) {
    return HasClass(c, kLetter | kDigit | kUnderscore);
}
bool IsBlank(int c) {
    return HasClass(c, kBlank);
}
bool IsTrailingBlank(int c) {
    return HasClass(c, kTrailingBlank);
}
constexpr std::array<unsigned char, 256> kLowerBytes = [] {
    std::array<unsigned char, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) {
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return table;
}();

int Lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::vector<unsigned char>& bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        // Plain ASCII, most of every source, is passed over eight bytes at a time.
        uint64_t word = 0;
        if (i + sizeof word <= n) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += sizeof word;
                continue;
            }
        }
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned min = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + length > n) {
            return false;
        }
        unsigned code = c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::vector<unsigned char> Latin1ToUtf8(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<unsigned char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The length of text cut to at most limit bytes without splitting a UTF-8
// sequence.
size_t Utf8Prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

} // namespace

// ---- Line reader ----

bool SourceParser::Refill() {
    if (inputEnded_ || fd_ < 0) {
        inputEnded_ = true;
        return false;
    }
    // A read error ends the input where it happens, as the end of the file does.
    ssize_t n = 0;
    do {
        n = ::read(fd_, readBuffer_.get(), readBufferSize_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        inputEnded_ = true;
        return false;
    }
    readPos_ = readBuffer_.get();
    readEnd_ = readPos_ + n;
    // What is no text ends the input with an error (a file larger than the
    // buffer is read and looked at in parts).
    if (LooksBinary(readPos_, readEnd_)) {
        readPos_ = readEnd_;
        inputEnded_ = true;
        notText_ = true;
        ReportParseError(nullptr, "not a text file");
        return false;
    }
    FindNextCarriageReturn();
    return true;
}

// Carriage returns are rare: the next one is looked for once and kept, not
// searched for again on every line.
void SourceParser::FindNextCarriageReturn() {
    const void* cr = std::memchr(readPos_, '\r', static_cast<size_t>(readEnd_ - readPos_));
    nextCr_ = cr != nullptr ? static_cast<const unsigned char*>(cr) : readEnd_;
}

// Reads the next line, whatever its length, into the line buffer with a line
// feed after it. A line feed or a carriage return ends the line; a carriage
// return directly before a line feed is dropped, as a text-mode read does,
// and a lone one stays in the line. The line is taken as UTF-8; a line that
// is not valid UTF-8 is taken as Latin-1 and converted, so that every text
// the parsers build from it is valid UTF-8. False at the end of the input.
bool SourceParser::FillLine() {
    if (!includedTexts_.empty()) {
        LeaveIncludedTexts();
    }
    line_.clear();
    bool ended = false;
    for (;;) {
        if (readPos_ == readEnd_ && !Refill()) {
            break;
        }
        size_t avail = static_cast<size_t>(readEnd_ - readPos_);
        const void* lf = std::memchr(readPos_, '\n', avail);
        const unsigned char* p = lf != nullptr ? static_cast<const unsigned char*>(lf) : readEnd_;
        if (nextCr_ < readPos_) {
            FindNextCarriageReturn();
        }
        if (nextCr_ < p) {
            p = nextCr_;
        }
        line_.insert(line_.end(), readPos_, p);
        readPos_ = p;
        if (p == readEnd_) {
            continue;
        }
        int ch = *readPos_++;
        ended = true;
        if (ch == '\r') {
            if (readPos_ == readEnd_) {
                Refill();
            }
            if (readPos_ < readEnd_ && *readPos_ == '\n') {
                ++readPos_;
            } else {
                line_.push_back('\r');
            }
        }
        break;
    }
    if (!ended && line_.empty()) {
        return false;
    }
    if (ended) {
        ++lineCounter_;
    }
    if (!IsValidUtf8(line_)) {
        line_ = Latin1ToUtf8(line_);
    }
    line_.push_back('\n');
    lineLen_ = line_.size();
    linePos_ = 0;
    cppExpansions_.clear();
    lineExpansions_ = 0;
    return true;
}

int SourceParser::ReadCharSlow() {
    if (!open_ || !FillLine()) {
        lineLen_ = linePos_ = 0;
        c_ = -1;
        return c_;
    }
    return ReadChar();
}

// Consumes the current character and those after it in the line buffer
// while they are of the classes given, then reads the next character. The
// consumed characters stay in line_[start, returned index) until the next
// character read refills the line; a run of word characters never reaches
// the line feed that ends every line, so it is still there.
size_t SourceParser::ConsumeRun(unsigned char classes) {
    size_t p = linePos_;
    while (p < lineLen_ && (kClasses[line_[p]] & classes) != 0) {
        ++p;
    }
    if (capture_.recording) {
        capture_.text.append(reinterpret_cast<const char*>(line_.data() + linePos_), p - linePos_);
    }
    linePos_ = p;
    ReadChar();
    return p;
}

// Consumes the rest of the line up to its line feed, which becomes the
// current character; returns the consumed text, the current character first.
std::string_view SourceParser::ConsumeRestOfLine() {
    if (c_ < 0 || c_ == '\n' || linePos_ == 0) {
        return {};
    }
    size_t start = linePos_ - 1;
    size_t end = lineLen_ - 1; // the line feed
    if (capture_.recording) {
        capture_.text.append(reinterpret_cast<const char*>(line_.data() + linePos_),
                             end - linePos_);
    }
    linePos_ = end;
    ReadChar();
    return {reinterpret_cast<const char*>(line_.data() + start), end - start};
}

void SourceParser::SkipBlanks() {
    while (IsBlank(c_)) {
        ConsumeRun(kBlank);
    }
}

// True when only blanks follow the current character up to the line end.
bool SourceParser::RestOfLineIsBlank() const {
    for (size_t i = linePos_; i < lineLen_; ++i) {
        if (line_[i] == '\n') {
            return true;
        }
        if (!IsTrailingBlank(line_[i])) {
            return false;
        }
    }
    return true;
}

// The character the next token starts with when it lies on the current
// line (the current character or, after blanks, a later one); none (-1)
// when only blanks follow on this line.
int SourceParser::NextCharOnLine() const {
    if (c_ < 0 || c_ == '\n') {
        return -1;
    }
    if (!IsBlank(c_)) {
        return c_;
    }
    for (size_t i = linePos_; i < lineLen_; ++i) {
        if (line_[i] == '\n') {
            return -1;
        }
        if (!IsTrailingBlank(line_[i])) {
            return line_[i];
        }
    }
    return -1;
}

bool SourceParser::EmptyBracesInValue() const {
    size_t i = linePos_;
    int c = c_;
    auto advance = [&] { c = i < lineLen_ ? line_[i++] : -1; };
    auto skipBlanks = [&] {
        while (c >= 0 && c != '\n' && IsBlank(c)) {
            advance();
        }
    };
    skipBlanks();
    if (c != '}') {
        return false;
    }
    advance();
    skipBlanks();
    return c > 0 && std::strchr(">,)]&|?=!.+-*/%^", c) != nullptr;
}

bool SourceParser::PointerDeclaratorFollows(bool typeWord, bool inParens) const {
    // The rest of the line from the current character, bounded: a
    // declarator's opening words are short.
    constexpr size_t kMaxPeek = 256;
    std::string text;
    if (c_ >= 0 && c_ != '\n') {
        text.push_back(static_cast<char>(c_));
    }
    for (size_t i = linePos_; i < lineLen_ && line_[i] != '\n' && text.size() < kMaxPeek; ++i) {
        text.push_back(static_cast<char>(line_[i]));
    }
    if (inParens) {
        const size_t open = text.find_first_not_of(" \t");
        if (open == std::string::npos || text[open] != '(') {
            return false;
        }
        text.erase(0, open + 1);
    }
    // Object-like macros of the run at its start are replaced by their
    // text (GLenum (APIENTRYP name)(), APIENTRYP being "APIENTRY *" and
    // APIENTRY nothing), a few levels deep.
    constexpr int kMaxDepth = 8;
    for (int depth = 0;; ++depth) {
        size_t start = 0;
        while (start < text.size() && IsBlank(static_cast<unsigned char>(text[start]))) {
            ++start;
        }
        if (start == text.size()) {
            return false;
        }
        if (text[start] == '*' || text[start] == '&') {
            return true;
        }
        size_t end = start;
        while (end < text.size() && IsWordChar(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        if (end == start || depth == kMaxDepth ||
            std::isdigit(static_cast<unsigned char>(text[start])) != 0) {
            return false;
        }
        const std::string_view word = std::string_view(text).substr(start, end - start);
        const auto macro = MayBeCppMacro(word) ? cppMacros_.find(word) : cppMacros_.end();
        if (macro == cppMacros_.end()) {
            // After the whole type of a declaration, a word in capitals the
            // run does not define right before the "*" or "&" is a calling
            // convention defined where the run does not look (CK_RV
            // (PR_CALLBACK *Initialize)(...)): a method needs a type before
            // its name, and this one has none.
            if (!typeWord) {
                return false;
            }
            size_t after = end;
            while (after < text.size() && IsBlank(static_cast<unsigned char>(text[after]))) {
                ++after;
            }
            // Shaped as a macro is: capitals, digits and underscores, an
            // underscore among them (a template's parameter T is no macro).
            return after < text.size() && (text[after] == '*' || text[after] == '&') &&
                   word.find('_') != std::string_view::npos &&
                   std::ranges::any_of(word, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                   std::ranges::all_of(word, [](char c) {
                       return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                   });
        }
        if (macro->second.functionLike) {
            return false;
        }
        text = macro->second.body + " " + text.substr(end, kMaxPeek);
    }
}

// ---- Comments ----

void SourceParser::ClearComment() {
    comment_.clear();
    commentSeen_ = false;
}

void SourceParser::AppendComment(std::string_view piece) {
    if (!piece.empty() && piece.back() == '\n') {
        piece.remove_suffix(1);
    }
    if (comment_.size() + piece.size() + 2 > kMaxCommentLength) {
        return;
    }
    if (!comment_.empty()) {
        comment_ += "\r\n";
    }
    comment_ += piece;
}

// The current character follows the comment marker.
void SourceParser::LineComment() {
    commentSeen_ = true;
    commentLine_ = lineCounter_;
    if (c_ == ' ') {
        ReadChar();
    }
    AppendComment(ConsumeRestOfLine());
}

// The current character follows "/*". Each line's text goes straight into
// the comment, after the line break that joins it to the one before, and is
// taken back out again when it would make the comment too long, as
// AppendComment drops it.
void SourceParser::BlockComment() {
    commentSeen_ = true;
    commentLine_ = lineCounter_;
    comment_.clear();
    size_t before = 0; // the comment's length before the line being read
    size_t from = 0;   // where that line's text starts
    const auto beginLine = [&] {
        before = comment_.size();
        if (before > 0) {
            comment_ += "\r\n";
        }
        from = comment_.size();
    };
    const auto endLine = [&] {
        if (comment_.size() > from && comment_.back() == '\n') {
            comment_.pop_back();
        }
        if (before + (comment_.size() - from) + 2 > kMaxCommentLength) {
            comment_.resize(before);
        }
    };
    beginLine();
    for (;;) {
        if (c_ < 0) {
            endLine();
            ClosedByEnd("comment not closed at end of file");
            return;
        }
        if (c_ != '*' && c_ != '\n' && linePos_ > 0) {
            // Take the run up to the next asterisk or the line feed at once.
            const unsigned char* start = line_.data() + linePos_ - 1;
            size_t length = lineLen_ - 1 - (linePos_ - 1);
            const void* star = std::memchr(start, '*', length);
            size_t run = star != nullptr
                             ? static_cast<size_t>(static_cast<const unsigned char*>(star) - start)
                             : length;
            comment_.append(reinterpret_cast<const char*>(start), run);
            if (capture_.recording) {
                capture_.text.append(reinterpret_cast<const char*>(line_.data() + linePos_),
                                     run - 1);
            }
            linePos_ += run - 1;
            ReadChar();
            continue;
        }
        if (c_ == '*') {
            ReadChar();
            if (c_ == '/') {
                ReadChar();
                endLine();
                return;
            }
            comment_.push_back('*');
            continue;
        }
        comment_.push_back(static_cast<char>(c_));
        if (c_ == '\n') {
            endLine();
            beginLine();
        }
        ReadChar();
    }
}

// The directive word at the start of a preprocessor line's text (after the
// number sign and any blanks).
namespace {

// The identifier at the start of text after blanks, or "".
std::string_view LeadingName(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    size_t end = at;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) {
        ++end;
    }
    return text.substr(at, end - at);
}

// The namespaces open at a point of a file's code, as its braces nest them,
// followed line by line without the preprocessor: what qualifies a
// namespace the file declares inline (boost::stl_interfaces::v1 is inline,
// boost::metaparse::v1 is not). Braces that open no namespace are kept as
// empty entries so that their closing braces pair up; a file whose braces do
// not pair (a branch of an #if opening what another closes) is no longer
// followed, and its inline namespaces are known by their names alone.
class NamespaceNesting {
  public:
    // Follows one line of code (no directive), calling inlineFound with the
    // name of each namespace declared inline on it. A namespace's name may
    // stand on a line before its brace, with attributes between
    // (namespace std _GLIBCXX_VISIBILITY(default) / {).
    template <typename Found> void Read(std::string_view line, Found inlineFound) {
        size_t at = 0;
        auto word = [&] {
            const size_t start = at;
            while (at < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[at])) != 0 || line[at] == '_')) {
                ++at;
            }
            return line.substr(start, at - start);
        };
        auto blanks = [&] {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
                ++at;
            }
        };
        bool inlineBefore = false;
        while (at < line.size()) {
            const char c = line[at];
            if (c == '"' || c == '\'') {
                // A literal: its braces are text.
                for (++at; at < line.size() && line[at] != c; ++at) {
                    at += line[at] == '\\' ? 1 : 0;
                }
                ++at;
            } else if (c == '/' && at + 1 < line.size() && line[at + 1] == '/') {
                return;
            } else if (c == '/' && at + 1 < line.size() && line[at + 1] == '*') {
                const size_t close = line.find("*/", at + 2);
                if (close == std::string_view::npos) {
                    return;
                }
                at = close + 2;
            } else if (c == '{') {
                ++at;
                if (pending_ && pendingInline_ && !pending_->empty()) {
                    inlineFound(Qualified(*pending_));
                }
                // An inline namespace adds nothing to the names of what it
                // holds, as the reader names them; any other brace (a
                // class's, a function's, a linkage block's) is kNoSpace.
                Open(!pending_        ? std::string(kNoSpace)
                     : pendingInline_ ? std::string()
                                      : *pending_);
                pending_.reset();
            } else if (c == '}') {
                if (open_.empty()) {
                    lost_ = true;
                } else {
                    open_.pop_back();
                }
                ++at;
                pending_.reset();
            } else if (c == ';' || c == '=') {
                ++at;
                pending_.reset(); // a namespace alias, or no namespace at all
            } else if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') {
                const std::string_view w = word();
                if (w == "inline") {
                    inlineBefore = true;
                    continue;
                }
                if (w != "namespace") {
                    inlineBefore = false;
                    continue;
                }
                // namespace a::b  or  inline namespace v1, its brace to come
                std::string name;
                for (;;) {
                    blanks();
                    const std::string_view part = word();
                    if (part.empty()) {
                        break;
                    }
                    name += name.empty() ? std::string(part) : "::" + std::string(part);
                    blanks();
                    if (at + 1 < line.size() && line[at] == ':' && line[at + 1] == ':') {
                        at += 2;
                        continue;
                    }
                    break;
                }
                pending_ = std::move(name);
                pendingInline_ = inlineBefore;
                inlineBefore = false;
            } else {
                ++at;
            }
        }
    }

    // The name qualified from the global namespace ("::a::b::v1") by the
    // namespaces open around it, or the name alone where the file's braces
    // were lost.
    std::string Qualified(const std::string& name) const {
        if (lost_) {
            return name;
        }
        std::string qualified = "::";
        for (const std::string& space : open_) {
            if (!space.empty() && space != kNoSpace) {
                qualified += space + "::";
            }
        }
        return qualified + name;
    }

    // The namespace the line read last lies in, as the reader names it
    // ("a::b", "" for the global one); kNoSpace within other braces, or
    // where the file's braces were lost.
    std::string Enclosing() const {
        if (lost_) {
            return std::string(kNoSpace);
        }
        std::string qualified;
        for (const std::string& space : open_) {
            if (space == kNoSpace) {
                return std::string(kNoSpace);
            }
            if (!space.empty()) {
                qualified += qualified.empty() ? space : "::" + space;
            }
        }
        return qualified;
    }
    static constexpr std::string_view kNoSpace = "{";

  private:
    void Open(std::string name) {
        constexpr size_t kMaxOpen = 4096;
        if (open_.size() < kMaxOpen) {
            open_.push_back(std::move(name));
        } else {
            lost_ = true;
        }
    }

    std::vector<std::string> open_;
    // A namespace named and not yet opened, and whether it is inline.
    std::optional<std::string> pending_;
    bool pendingInline_ = false;
    bool lost_ = false;
};

// Blanks (and the line end) off both ends of text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() &&
           (IsTrailingBlank(static_cast<unsigned char>(text.back())) || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// The macro one operand of a condition tests for being defined or non-zero
// ("NAME", "defined(NAME)", "defined NAME"), else "".
std::string_view OperandMacro(std::string_view operand) {
    operand = Trimmed(operand);
    std::string_view name = LeadingName(operand);
    if (name.empty() || operand.substr(0, name.size()) != name) {
        return {};
    }
    operand.remove_prefix(name.size());
    if (name == "defined") {
        operand = Trimmed(operand);
        const bool paren = !operand.empty() && operand.front() == '(';
        if (paren) {
            operand.remove_prefix(1);
        }
        name = LeadingName(operand);
        operand.remove_prefix(operand.find(name) + name.size());
        operand = Trimmed(operand);
        if (paren) {
            if (operand.empty() || operand.front() != ')') {
                return {};
            }
            operand.remove_prefix(1);
        }
    }
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0 ||
        !Trimmed(operand).empty()) {
        return {};
    }
    return name;
}

// A macro's replacement text is kept up to this length (one more marks a
// longer text, which is not kept), and so many macros at the most.
constexpr size_t kMaxMacroText = 200;
constexpr size_t kMaxObjectMacros = 4096;
// A macro's whole definition is kept up to this length; the definitions
// gathered from the run's files, up to GatherLimits::text bytes in all.
constexpr size_t kMaxDefinitionText = SourceParser::kMaxCppMacroDefinition;
// Files gathered from (the run's and those they include) at the most.
constexpr size_t kMaxIncludedFiles = 1 << 14;
// Where an included file is looked for after the folders above the
// including file: the system's own folders, as the platform's C and C++
// compilers search them (the reader reads as one for 64-bit Linux on x86-64),
// the C++ standard library's first (its configuration lies in the platform's
// folder: bits/c++config.h).
constexpr std::string_view kSystemIncludeFolders[] = {
    "/usr/include/c++/12", "/usr/include/x86_64-linux-gnu/c++/12", "/usr/include/c++/12/backward",
    "/usr/local/include",  "/usr/include/x86_64-linux-gnu",        "/usr/include"};
// The folders of an include folder (a folder named "include", as the
// system's is) that a library's headers may name each other's files from:
// its folders and theirs, in name order, the shallower first. A library's
// configuration tells the compiler to look in the folder of a companion
// installed beside it (nss's headers include nspr's "prio.h", which lies in
// include/nspr); these are the folders it may name. Indexed by the names
// each folder holds, so that a look-up tries only the folders holding the
// first part of the name written.
class IncludeRootFolders {
  public:
    explicit IncludeRootFolders(const std::filesystem::path& root) {
        std::vector<std::filesystem::path> level{root};
        for (int depth = 0; depth < 2; ++depth) {
            std::vector<std::filesystem::path> next;
            for (const std::filesystem::path& folder : level) {
                for (std::filesystem::path& inner : SortedFolders(folder)) {
                    next.push_back(std::move(inner));
                }
            }
            for (const std::filesystem::path& folder : next) {
                std::error_code error;
                for (auto it = std::filesystem::directory_iterator(
                         folder, std::filesystem::directory_options::skip_permission_denied, error);
                     !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
                    holders_[it->path().filename().native()].push_back(order_.size());
                }
                order_.push_back(folder);
            }
            level = std::move(next);
        }
    }

    // The first of the folders holding the file name names; empty if none.
    std::filesystem::path Find(const std::filesystem::path& name) const {
        if (name.empty()) {
            return {};
        }
        const auto holders = holders_.find(name.begin()->native());
        if (holders == holders_.end()) {
            return {};
        }
        std::error_code error;
        for (const size_t index : holders->second) {
            std::filesystem::path file = order_[index] / name;
            if (std::filesystem::is_regular_file(file, error)) {
                return file;
            }
        }
        return {};
    }

  private:
    static std::vector<std::filesystem::path> SortedFolders(const std::filesystem::path& folder) {
        std::vector<std::filesystem::path> folders;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(
                 folder, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::error_code kindError;
            if (it->is_directory(kindError)) {
                folders.push_back(it->path());
            }
        }
        std::sort(folders.begin(), folders.end());
        return folders;
    }

    std::vector<std::filesystem::path> order_;
    // Of each name, the folders (indices into order_) holding a file or
    // folder of that name, in order.
    std::unordered_map<std::string, std::vector<size_t>> holders_;
};

// The file the name finds in a folder of the include folder the including
// file lies in (its nearest folder named "include"); empty when it lies in
// none or none holds it. An include folder is listed on its first look-up
// and again when its own entries have changed since (a library installed
// beside it), under a lock, as the gathering threads may ask at once.
std::filesystem::path FoundInIncludeRoot(const std::filesystem::path& name,
                                         const std::filesystem::path& from) {
    std::filesystem::path root;
    for (std::filesystem::path folder = from.parent_path();
         !folder.empty() && folder != folder.parent_path(); folder = folder.parent_path()) {
        if (folder.filename() == "include") {
            root = folder;
            break;
        }
    }
    if (root.empty()) {
        return {};
    }
    std::error_code error;
    const auto changed = std::filesystem::last_write_time(root, error);
    if (error) {
        return {};
    }
    struct Listed {
        std::filesystem::file_time_type changed;
        std::shared_ptr<const IncludeRootFolders> folders;
    };
    static std::mutex mutex;
    static std::map<std::filesystem::path, Listed> roots;
    std::shared_ptr<const IncludeRootFolders> folders;
    {
        const std::lock_guard lock(mutex);
        Listed& known = roots[root];
        if (known.folders == nullptr || known.changed != changed) {
            known = {changed, std::make_shared<const IncludeRootFolders>(root)};
        }
        folders = known.folders;
    }
    return folders->Find(name);
}

// Whether the folder is one of the system's include folders.
bool IsSystemIncludeFolder(const std::filesystem::path& folder) {
    const std::string path = folder.lexically_normal().generic_string();
    return std::ranges::any_of(kSystemIncludeFolders,
                               [&](std::string_view system) { return path == system; });
}

// The file an #include of the name finds, as the compiler looks for it:
// in the folder of the including file (none when from is empty) and each
// folder above it (a library's headers name each other from its include
// root, whichever way they are written), else in the system's folders,
// else in the folders of the include folder the including file lies in;
// empty when none holds it. The folders above stop short of the system's
// own: those are searched in the compiler's order, so that a library
// installed in /usr/include finds libstdc++'s <complex.h>, which takes
// back the C library's "complex" macro, and not the C library's own file.
//
// With next (#include_next), the search goes on after the folder the
// including file lies in: its own folder is passed over, and so is every
// system folder up to the first that holds it (libstdc++'s <cmath> asks
// for the C library's <math.h>); the including file itself is never the
// answer.
std::filesystem::path FoundHeader(const std::filesystem::path& name,
                                  const std::filesystem::path& from, bool next = false) {
    if (name.empty() || name.is_absolute() || (next && from.empty())) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path self = from.lexically_normal();
    auto holds = [&](const std::filesystem::path& folder) {
        const std::filesystem::path candidate = folder / name;
        return std::filesystem::is_regular_file(candidate, error) &&
               !(next && candidate.lexically_normal() == self);
    };
    if (!from.empty()) {
        bool own = true; // the including file's own folder
        for (std::filesystem::path folder = from.parent_path();; folder = folder.parent_path()) {
            if (IsSystemIncludeFolder(folder)) {
                break;
            }
            if (!(next && own) && holds(folder)) {
                return folder / name;
            }
            own = false;
            if (folder.empty() || folder == folder.parent_path()) {
                break;
            }
        }
    }
    // The first system folder the including file lies below, when next.
    const std::string within = self.parent_path().generic_string();
    auto holdsFile = [&](std::string_view folder) {
        return within == folder || (within.size() > folder.size() && within.starts_with(folder) &&
                                    within[folder.size()] == '/');
    };
    bool passed = !next || std::ranges::none_of(kSystemIncludeFolders, holdsFile);
    for (const std::string_view folder : kSystemIncludeFolders) {
        if (!passed) {
            passed = holdsFile(folder);
            continue;
        }
        if (holds(folder)) {
            return std::filesystem::path(folder) / name;
        }
    }
    if (from.empty()) {
        return {};
    }
    std::filesystem::path found = FoundInIncludeRoot(name, from);
    if (next && (found.lexically_normal() == self || found.parent_path() == from.parent_path())) {
        return {};
    }
    return found;
}

// The form a library's users include a file by: "<" its path below the
// system's include folder or the include folder (a folder named "include")
// that holds it ">"; empty when it lies below neither.
std::string IncludeFormOf(const std::filesystem::path& file) {
    const std::string path = file.lexically_normal().generic_string();
    auto below = [&](std::string_view folder) -> std::string {
        if (path.size() > folder.size() + 1 && path.starts_with(folder) &&
            path[folder.size()] == '/') {
            return "<" + path.substr(folder.size() + 1) + ">";
        }
        return {};
    };
    for (const std::string_view folder : kSystemIncludeFolders) {
        if (std::string form = below(folder); !form.empty()) {
            return form;
        }
    }
    for (std::filesystem::path folder = file.lexically_normal().parent_path();
         !folder.empty() && folder != folder.parent_path(); folder = folder.parent_path()) {
        if (folder.filename() == "include") {
            return below(folder.generic_string());
        }
    }
    return {};
}

// Names of inline namespaces kept from the files gathered, at the most.
constexpr size_t kMaxInlineNamespaces = 1024;
// The #include lines of the gathered files weighed for what they include,
// and the #undef lines of names a file did not define kept for one file,
// at the most.
constexpr size_t kMaxIncludeLines = size_t(1) << 19;
constexpr size_t kMaxForeignUndefs = 4096;
// The #define lines in force at an #include of another file that the
// including file then takes back, kept for one file, at the most.
constexpr size_t kMaxScopedDefines = 4096;
// Identifier's answer when it expanded a macro: the expansion is read next.
constexpr int kMacroExpanded = -2;

// Appends a line of a macro's replacement, each run of blanks one blank.
void AppendMacroText(std::string& text, std::string_view line) {
    for (const char c : line) {
        if (text.size() > kMaxMacroText) {
            return;
        }
        const bool blank = c == ' ' || c == '\t';
        if (!blank) {
            text += c;
        } else if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    if (!text.empty() && text.back() != ' ') {
        text += ' ';
    }
}

// The names a condition is weighed against: a set of defined macros, and
// optionally a list that each name asked about is added to (a condition's
// value depends on the answers to these questions alone).
class DefinedNames {
  public:
    // Sources are read as a C++17 compiler for 64-bit Linux on x86-64 reads
    // them (the system's own compiler, GCC 12): these macros are defined
    // before any file, with these values, and no file's #define or #undef
    // changes them, so that every condition on the platform is weighed the
    // same way in every file.
    struct Predefined {
        std::string_view name;
        long long value;
    };
    static constexpr std::array<Predefined, 172> kPredefined = {{
        {"__cplusplus", 201703},
        {"__STDC__", 1},
        {"__STDC_HOSTED__", 1},
        {"__GNUC__", 12},
        {"__GNUC_MINOR__", 2},
        {"__GNUC_PATCHLEVEL__", 0},
        {"__GNUG__", 12},
        {"__EXCEPTIONS", 1},
        {"__GXX_RTTI", 1},
        {"__GXX_EXPERIMENTAL_CXX0X__", 1},
        {"__linux__", 1},
        {"__linux", 1},
        {"__gnu_linux__", 1},
        {"__unix__", 1},
        {"__unix", 1},
        {"__ELF__", 1},
        {"__x86_64__", 1},
        {"__x86_64", 1},
        {"__amd64__", 1},
        {"__LP64__", 1},
        {"_LP64", 1},
        {"__CHAR_BIT__", 8},
        {"__SIZEOF_POINTER__", 8},
        {"__SIZEOF_LONG__", 8},
        {"__SIZEOF_INT128__", 16},
        {"__ORDER_LITTLE_ENDIAN__", 1234},
        {"__ORDER_BIG_ENDIAN__", 4321},
        {"__BYTE_ORDER__", 1234},
        {"__SIZEOF_SHORT__", 2},
        {"__SIZEOF_INT__", 4},
        {"__SIZEOF_LONG_LONG__", 8},
        {"__SIZEOF_SIZE_T__", 8},
        {"__SIZEOF_PTRDIFF_T__", 8},
        {"__SIZEOF_WCHAR_T__", 4},
        {"__SIZEOF_WINT_T__", 4},
        {"__SIZEOF_FLOAT__", 4},
        {"__SIZEOF_DOUBLE__", 8},
        {"__SIZEOF_LONG_DOUBLE__", 16},
        {"__BIGGEST_ALIGNMENT__", 16},
        {"__SSE__", 1},
        {"__SSE2__", 1},
        {"__GXX_WEAK__", 1},
        // The C library's extensions, which the compiler asks for in C++
        // (its feature macros then open the X/Open declarations).
        {"_GNU_SOURCE", 1},
        // Lock-free atomics of every size up to a pointer's.
        {"__GCC_ATOMIC_BOOL_LOCK_FREE", 2},
        {"__GCC_ATOMIC_CHAR_LOCK_FREE", 2},
        {"__GCC_ATOMIC_CHAR16_T_LOCK_FREE", 2},
        {"__GCC_ATOMIC_CHAR32_T_LOCK_FREE", 2},
        {"__GCC_ATOMIC_WCHAR_T_LOCK_FREE", 2},
        {"__GCC_ATOMIC_SHORT_LOCK_FREE", 2},
        {"__GCC_ATOMIC_INT_LOCK_FREE", 2},
        {"__GCC_ATOMIC_LONG_LOCK_FREE", 2},
        {"__GCC_ATOMIC_LLONG_LOCK_FREE", 2},
        {"__GCC_ATOMIC_POINTER_LOCK_FREE", 2},
        {"__GCC_ATOMIC_TEST_AND_SET_TRUEVAL", 1},
        // The language features of C++17, which code tests before using one.
        {"__cpp_aggregate_bases", 201603},
        {"__cpp_aggregate_nsdmi", 201304},
        {"__cpp_alias_templates", 200704},
        {"__cpp_aligned_new", 201606},
        {"__cpp_attributes", 200809},
        {"__cpp_binary_literals", 201304},
        {"__cpp_capture_star_this", 201603},
        {"__cpp_constexpr", 201603},
        {"__cpp_decltype", 200707},
        {"__cpp_decltype_auto", 201304},
        {"__cpp_deduction_guides", 201703},
        {"__cpp_delegating_constructors", 200604},
        {"__cpp_digit_separators", 201309},
        {"__cpp_enumerator_attributes", 201411},
        {"__cpp_exceptions", 199711},
        {"__cpp_fold_expressions", 201603},
        {"__cpp_generic_lambdas", 201304},
        {"__cpp_guaranteed_copy_elision", 201606},
        {"__cpp_hex_float", 201603},
        {"__cpp_if_constexpr", 201606},
        {"__cpp_inheriting_constructors", 201511},
        {"__cpp_init_captures", 201304},
        {"__cpp_initializer_lists", 200806},
        {"__cpp_inline_variables", 201606},
        {"__cpp_lambdas", 200907},
        {"__cpp_namespace_attributes", 201411},
        {"__cpp_nested_namespace_definitions", 201411},
        {"__cpp_noexcept_function_type", 201510},
        {"__cpp_nontype_template_args", 201411},
        {"__cpp_nontype_template_parameter_auto", 201606},
        {"__cpp_nsdmi", 200809},
        {"__cpp_range_based_for", 201603},
        {"__cpp_raw_strings", 200710},
        {"__cpp_ref_qualifiers", 200710},
        {"__cpp_return_type_deduction", 201304},
        {"__cpp_rtti", 199711},
        {"__cpp_rvalue_references", 200610},
        {"__cpp_static_assert", 201411},
        {"__cpp_structured_bindings", 201606},
        {"__cpp_template_auto", 201606},
        {"__cpp_threadsafe_static_init", 200806},
        {"__cpp_unicode_characters", 200704},
        {"__cpp_unicode_literals", 200710},
        {"__cpp_user_defined_literals", 200809},
        {"__cpp_variable_templates", 201304},
        {"__cpp_variadic_templates", 200704},
        {"__cpp_variadic_using", 201611},
        // The standard library's features (GCC 12's, for C++17), which code
        // tests after including the library's headers, which a run does not
        // read.
        {"__cpp_lib_addressof_constexpr", 201603},
        {"__cpp_lib_allocator_traits_is_always_equal", 201411},
        {"__cpp_lib_any", 201606},
        {"__cpp_lib_apply", 201603},
        {"__cpp_lib_array_constexpr", 201803},
        {"__cpp_lib_as_const", 201510},
        {"__cpp_lib_atomic_is_always_lock_free", 201603},
        {"__cpp_lib_bool_constant", 201505},
        {"__cpp_lib_boyer_moore_searcher", 201603},
        {"__cpp_lib_byte", 201603},
        {"__cpp_lib_chrono", 201611},
        {"__cpp_lib_chrono_udls", 201304},
        {"__cpp_lib_clamp", 201603},
        {"__cpp_lib_complex_udls", 201309},
        {"__cpp_lib_constexpr_char_traits", 201611},
        {"__cpp_lib_constexpr_string", 201611},
        {"__cpp_lib_enable_shared_from_this", 201603},
        {"__cpp_lib_exchange_function", 201304},
        {"__cpp_lib_execution", 201902},
        {"__cpp_lib_filesystem", 201703},
        {"__cpp_lib_gcd", 201606},
        {"__cpp_lib_gcd_lcm", 201606},
        {"__cpp_lib_generic_associative_lookup", 201304},
        {"__cpp_lib_has_unique_object_representations", 201606},
        {"__cpp_lib_hypot", 201603},
        {"__cpp_lib_incomplete_container_elements", 201505},
        {"__cpp_lib_integer_sequence", 201304},
        {"__cpp_lib_integral_constant_callable", 201304},
        {"__cpp_lib_invoke", 201411},
        {"__cpp_lib_is_aggregate", 201703},
        {"__cpp_lib_is_final", 201402},
        {"__cpp_lib_is_invocable", 201703},
        {"__cpp_lib_is_null_pointer", 201309},
        {"__cpp_lib_is_swappable", 201603},
        {"__cpp_lib_launder", 201606},
        {"__cpp_lib_lcm", 201606},
        {"__cpp_lib_logical_traits", 201510},
        {"__cpp_lib_make_from_tuple", 201606},
        {"__cpp_lib_make_reverse_iterator", 201402},
        {"__cpp_lib_make_unique", 201304},
        {"__cpp_lib_map_try_emplace", 201411},
        {"__cpp_lib_math_special_functions", 201603},
        {"__cpp_lib_memory_resource", 201603},
        {"__cpp_lib_node_extract", 201606},
        {"__cpp_lib_nonmember_container_access", 201411},
        {"__cpp_lib_not_fn", 201603},
        {"__cpp_lib_null_iterators", 201304},
        {"__cpp_lib_optional", 201606},
        {"__cpp_lib_parallel_algorithm", 201603},
        {"__cpp_lib_quoted_string_io", 201304},
        {"__cpp_lib_raw_memory_algorithms", 201606},
        {"__cpp_lib_result_of_sfinae", 201210},
        {"__cpp_lib_robust_nonmodifying_seq_ops", 201304},
        {"__cpp_lib_sample", 201603},
        {"__cpp_lib_scoped_lock", 201703},
        {"__cpp_lib_shared_mutex", 201505},
        {"__cpp_lib_shared_ptr_arrays", 201611},
        {"__cpp_lib_shared_ptr_weak_type", 201606},
        {"__cpp_lib_shared_timed_mutex", 201402},
        {"__cpp_lib_string_udls", 201304},
        {"__cpp_lib_string_view", 201803},
        {"__cpp_lib_to_chars", 201611},
        {"__cpp_lib_transformation_trait_aliases", 201304},
        {"__cpp_lib_transparent_operators", 201510},
        {"__cpp_lib_tuple_element_t", 201402},
        {"__cpp_lib_tuples_by_type", 201304},
        {"__cpp_lib_type_trait_variable_templates", 201510},
        {"__cpp_lib_uncaught_exceptions", 201411},
        {"__cpp_lib_unordered_map_try_emplace", 201411},
        {"__cpp_lib_variant", 202102},
        {"__cpp_lib_void_t", 201411},
    }};
    // The value of a predefined macro; none for any other name.
    static std::optional<long long> PredefinedValue(std::string_view name) {
        // Asked for every name a condition tests: looked up by hash.
        static const std::unordered_map<std::string_view, long long> kByName = [] {
            std::unordered_map<std::string_view, long long> byName;
            for (const Predefined& macro : kPredefined) {
                byName.emplace(macro.name, macro.value);
            }
            return byName;
        }();
        const auto found = kByName.find(name);
        if (found == kByName.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    DefinedNames(const std::set<std::string, std::less<>>& names,
                 std::vector<std::string_view>* asked = nullptr,
                 const std::vector<std::string_view>* hidden = nullptr)
        : names_(names), asked_(asked), hidden_(hidden) {}
    // The operators a condition may call, which the compiler takes as
    // defined ("#ifdef __has_include").
    static bool IsConditionOperator(std::string_view name) {
        return name == "__has_include" || name == "__has_include_next" ||
               name == "__has_cpp_attribute" || name == "__has_attribute" ||
               name == "__has_builtin";
    }
    bool contains(std::string_view name) const {
        if (PredefinedValue(name) || IsConditionOperator(name)) {
            return true; // defined whatever the files say
        }
        if (asked_ != nullptr) {
            asked_->push_back(name);
        }
        if (hidden_ != nullptr && std::ranges::find(*hidden_, name) != hidden_->end()) {
            return false;
        }
        return names_.contains(name);
    }

  private:
    const std::set<std::string, std::less<>>& names_;
    std::vector<std::string_view>* asked_;
    const std::vector<std::string_view>* hidden_; // taken as not defined
};

// Whether a condition tests that the name is not defined ("!defined(X)",
// "! defined X").
bool TestsNotDefined(std::string_view text, std::string_view name) {
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const size_t end = at + name.size();
        auto isWord = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
        };
        if ((at > 0 && isWord(text[at - 1])) || (end < text.size() && isWord(text[end]))) {
            continue;
        }
        std::string_view before = text.substr(0, at);
        auto dropBlanks = [&before] {
            while (!before.empty() && (before.back() == ' ' || before.back() == '\t')) {
                before.remove_suffix(1);
            }
        };
        dropBlanks();
        if (before.ends_with('(')) {
            before.remove_suffix(1);
            dropBlanks();
        }
        if (!before.ends_with("defined")) {
            continue;
        }
        before.remove_suffix(7);
        dropBlanks();
        if (before.ends_with('!')) {
            return true;
        }
    }
    return false;
}

// Whether a chain of operands joined by "&&" holds one that tests a macro
// no #define of the run has defined, or a literal 0 (code kept out of the
// program, such as examples under "#if 0").
bool ConjunctionIsFalse(std::string_view text, const DefinedNames& definedMacros) {
    for (;;) {
        const size_t at = text.find("&&");
        const std::string_view operand = text.substr(0, at);
        const std::string_view name = OperandMacro(operand);
        if ((!name.empty() && !definedMacros.contains(name)) || Trimmed(operand) == "0") {
            return true;
        }
        if (at == std::string_view::npos) {
            return false;
        }
        text.remove_prefix(at + 2);
    }
}

// The value __has_builtin gives for a name, as the compiler the code is for
// (g++) gives it. Its builtins are of a few kinds (the __builtin_
// functions, the type traits __is_... and __has_..., and a few more), which
// cannot all be listed here: unknown. Any other name is another compiler's
// builtin (__make_integer_seq, __type_pack_element), which it lacks: 0, so
// that the library's portable branch is read, as the compiler reads it.
std::optional<long long> CppBuiltinValue(std::string_view name) {
    static constexpr std::string_view kPrefixes[] = {"__builtin_", "__is_", "__has_"};
    static constexpr std::string_view kOthers[] = {"__underlying_type", "__integer_pack", "__bases",
                                                   "__direct_bases"};
    for (const std::string_view prefix : kPrefixes) {
        if (name.starts_with(prefix)) {
            return std::nullopt;
        }
    }
    if (std::ranges::find(kOthers, name) != std::end(kOthers)) {
        return std::nullopt;
    }
    return 0;
}

// The value __has_cpp_attribute gives a standard attribute (as the
// compiler does for C++17); 0 for a name it does not know.
std::optional<long long> CppAttributeValue(std::string_view name) {
    static constexpr std::pair<std::string_view, long long> kAttributes[] = {
        {"nodiscard", 201907},  {"maybe_unused", 201603},     {"fallthrough", 201603},
        {"deprecated", 201309}, {"noreturn", 200809},         {"likely", 201803},
        {"unlikely", 201803},   {"no_unique_address", 201803}};
    if (name.starts_with("gnu::") || name.starts_with("__gnu__::")) {
        return std::nullopt; // the compiler's own: which it knows is not known here
    }
    for (const auto& [attribute, value] : kAttributes) {
        if (name == attribute) {
            return value;
        }
    }
    return 0;
}

// The value of a #if condition as the preprocessor computes it: integers,
// "defined", the arithmetic, comparison and logical operators, "?:" and
// parentheses. A name no #define of the run defines is 0, as the
// preprocessor takes it, except the compiler's own macros (__cplusplus,
// the language the generated code is written in, and the platform's:
// DefinedNames::kPredefined), which have their values; a macro the run
// defines stands for its text, and a call of one for the text the call
// gives, read in the condition's place as the preprocessor reads it: a
// text may be part of an expression only ("#define TESTED(v) != ((v)-(v))"
// and "#if VERSION TESTED(1)"), and a name is not replaced again within its
// own text.
// A value that cannot be known here (a macro whose text is not known, a
// call such as __has_include(...)) makes the answer unknown, unless the
// operators around it decide without it ("0 && X").
class ConditionValue {
  public:
    // Parentheses, "?:" and unary operators nest at most this deep (a
    // parenthesis counts twice), counted across the macros a condition reads
    // through: each level is a chain of calls, and a line of a few thousand
    // "(" must not run out of stack.
    static constexpr int kMaxNesting = 512;

    ConditionValue(const DefinedNames& defined, const CppConditionMacros& macros, int depth,
                   int nesting = 0)
        : defined_(defined), macros_(macros), depth_(depth), nesting_(nesting) {}

    std::optional<long long> Evaluate(std::string_view text) {
        text_ = text;
        at_ = 0;
        macro_ = {};
        frames_.clear();
        const std::optional<long long> value = Conditional();
        SkipBlanks();
        if (failed_ || at_ != text_.size() || !frames_.empty()) {
            return std::nullopt;
        }
        return value;
    }

  private:
    using Value = std::optional<long long>;

    // A macro's text stands where its name (or call) stood: it is read to
    // its end, then the text around goes on from after the name (or call).
    struct Frame {
        std::string_view text;
        size_t at;
        std::string_view macro; // the macro whose text this is, or none
    };
    static constexpr size_t kMaxFrames = 64;
    static constexpr int kMaxReplacements = 1024;

    // The blanks up to the next token, the texts read to their end left,
    // and a macro's name or call there replaced by its text.
    void SkipBlanks() {
        for (;;) {
            while (at_ < text_.size() &&
                   std::isspace(static_cast<unsigned char>(text_[at_])) != 0) {
                ++at_;
            }
            if (at_ >= text_.size() && !frames_.empty()) {
                Leave();
                continue;
            }
            if (!replacing_ || !Replace()) {
                return;
            }
        }
    }
    void Leave() {
        text_ = frames_.back().text;
        at_ = frames_.back().at;
        macro_ = frames_.back().macro;
        frames_.pop_back();
    }
    // Whether the name is being replaced by its text already.
    bool Replacing(std::string_view name) const {
        return name == macro_ ||
               std::ranges::any_of(frames_, [name](const Frame& f) { return f.macro == name; });
    }
    // The arguments of a call whose "(" stands at `at` in the text being
    // read: the texts between the commas outside inner parentheses, trimmed.
    // `at` is left after the closing ")"; false when the call is not closed.
    bool CallArguments(size_t& at, std::vector<std::string>& arguments) const {
        arguments.assign(1, std::string());
        int depth = 0;
        for (; at < text_.size(); ++at) {
            const char c = text_[at];
            if (c == '(' && depth++ == 0) {
                continue;
            }
            if (c == ')' && --depth == 0) {
                ++at;
                break;
            }
            if (c == ',' && depth == 1) {
                arguments.emplace_back();
            } else {
                arguments.back() += c;
            }
        }
        if (depth != 0) {
            return false;
        }
        for (std::string& argument : arguments) {
            argument = std::string(Trimmed(argument));
        }
        return true;
    }
    // Replaces a macro's name at the place being read by its text, or its
    // call by the call's text; false when there is none to replace (the
    // name stays and is read as a value).
    bool Replace() {
        const auto isWord = [this](size_t i) {
            return i < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[i])) != 0 || text_[i] == '_');
        };
        if (!isWord(at_) || std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) {
            return false;
        }
        size_t end = at_;
        while (isWord(end)) {
            ++end;
        }
        const std::string_view name = text_.substr(at_, end - at_);
        if (name == "defined" || name == "true" || name == "false" ||
            DefinedNames::PredefinedValue(name) || DefinedNames::IsConditionOperator(name) ||
            Replacing(name) || !defined_.contains(name)) {
            return false;
        }
        const std::string* text = macros_.bodyOf ? macros_.bodyOf(name) : nullptr;
        size_t after = end;
        if (text == nullptr) {
            // A call: the "(" after the name in this text, its arguments
            // the texts between the commas outside inner parentheses.
            while (after < text_.size() &&
                   std::isspace(static_cast<unsigned char>(text_[after])) != 0) {
                ++after;
            }
            if (!macros_.call || after >= text_.size() || text_[after] != '(') {
                return false;
            }
            std::vector<std::string> arguments;
            if (!CallArguments(after, arguments)) {
                return false;
            }
            text = macros_.call(name, arguments);
            if (text == nullptr) {
                return false;
            }
        }
        if (++replacements_ > kMaxReplacements || frames_.size() >= kMaxFrames) {
            failed_ = true;
            return false;
        }
        frames_.push_back({text_, after, macro_});
        text_ = *text;
        at_ = 0;
        macro_ = name;
        return true;
    }
    bool Take(std::string_view op) {
        SkipBlanks();
        if (text_.substr(at_, op.size()) != op) {
            return false;
        }
        // "<" is not the start of "<<" or "<=", "&" not of "&&", and so on.
        if (op.size() == 1 && at_ + 1 < text_.size()) {
            const char next = text_[at_ + 1];
            if ((op == "<" && (next == '<' || next == '=')) ||
                (op == ">" && (next == '>' || next == '=')) || (op == "&" && next == '&') ||
                (op == "|" && next == '|') || (op == "!" && next == '=') ||
                (op == "=" && next == '=')) {
                return false;
            }
        }
        at_ += op.size();
        return true;
    }
    std::string_view Word() {
        SkipBlanks();
        const size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '_')) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    // One level of nesting while it lives; too deep fails the condition.
    class Level {
      public:
        explicit Level(ConditionValue& owner) : owner_(owner) { ++owner_.nesting_; }
        ~Level() { --owner_.nesting_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        bool TooDeep() const {
            if (owner_.nesting_ > kMaxNesting) {
                owner_.failed_ = true;
                return true;
            }
            return false;
        }

      private:
        ConditionValue& owner_;
    };

    Value Conditional() {
        const Level level(*this);
        if (level.TooDeep()) {
            return std::nullopt;
        }
        const Value condition = LogicalOr();
        if (!Take("?")) {
            return condition;
        }
        const Value yes = Conditional();
        if (!Take(":")) {
            failed_ = true;
            return std::nullopt;
        }
        const Value no = Conditional();
        if (!condition) {
            return yes && no && *yes == *no ? yes : std::nullopt;
        }
        return *condition != 0 ? yes : no;
    }
    Value LogicalOr() {
        Value left = LogicalAnd();
        while (Take("||")) {
            const Value right = LogicalAnd();
            if ((left && *left != 0) || (right && *right != 0)) {
                left = 1;
            } else if (left && right) {
                left = 0;
            } else {
                left = std::nullopt;
            }
        }
        return left;
    }
    Value LogicalAnd() {
        Value left = Binary(0);
        while (Take("&&")) {
            const Value right = Binary(0);
            if ((left && *left == 0) || (right && *right == 0)) {
                left = 0;
            } else if (left && right) {
                left = 1;
            } else {
                left = std::nullopt;
            }
        }
        return left;
    }
    // The binary operators from "|" to "*", loosest first.
    Value Binary(int level) {
        static const std::vector<std::vector<std::string_view>> kLevels = {
            {"|"},        {"^"},      {"&"},          {"==", "!="}, {"<=", ">=", "<", ">"},
            {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == static_cast<int>(kLevels.size())) {
            return Unary();
        }
        Value left = Binary(level + 1);
        for (;;) {
            std::string_view taken;
            for (const std::string_view op : kLevels[static_cast<size_t>(level)]) {
                if (Take(op)) {
                    taken = op;
                    break;
                }
            }
            if (taken.empty()) {
                return left;
            }
            const Value right = Binary(level + 1);
            if (!left || !right) {
                left = std::nullopt;
                continue;
            }
            const long long a = *left;
            const long long b = *right;
            if ((taken == "/" || taken == "%") && b == 0) {
                left = std::nullopt;
            } else if (taken == "|") {
                left = a | b;
            } else if (taken == "^") {
                left = a ^ b;
            } else if (taken == "&") {
                left = a & b;
            } else if (taken == "==") {
                left = a == b;
            } else if (taken == "!=") {
                left = a != b;
            } else if (taken == "<=") {
                left = a <= b;
            } else if (taken == ">=") {
                left = a >= b;
            } else if (taken == "<") {
                left = a < b;
            } else if (taken == ">") {
                left = a > b;
            } else if (taken == "<<" || taken == ">>") {
                left = b < 0 || b > 62
                           ? std::nullopt
                           : Value(taken == "<<" ? static_cast<long long>(
                                                       static_cast<unsigned long long>(a) << b)
                                                 : a >> b);
            } else if (taken == "+") {
                left = static_cast<long long>(static_cast<unsigned long long>(a) +
                                              static_cast<unsigned long long>(b));
            } else if (taken == "-") {
                left = static_cast<long long>(static_cast<unsigned long long>(a) -
                                              static_cast<unsigned long long>(b));
            } else if (taken == "*") {
                left = static_cast<long long>(static_cast<unsigned long long>(a) *
                                              static_cast<unsigned long long>(b));
            } else if (b == -1 && a == std::numeric_limits<long long>::min()) {
                left = std::nullopt; // the one quotient that overflows
            } else {
                left = taken == "/" ? a / b : a % b;
            }
        }
    }
    Value Unary() {
        const Level level(*this);
        if (level.TooDeep()) {
            return std::nullopt;
        }
        if (Take("!")) {
            const Value v = Unary();
            return v ? Value(*v == 0) : std::nullopt;
        }
        if (Take("~")) {
            const Value v = Unary();
            return v ? Value(~*v) : std::nullopt;
        }
        if (Take("-")) {
            const Value v = Unary();
            return v ? Value(static_cast<long long>(0ULL - static_cast<unsigned long long>(*v)))
                     : std::nullopt;
        }
        if (Take("+")) {
            return Unary();
        }
        return Primary();
    }
    Value Primary() {
        SkipBlanks();
        if (++nodes_ > 4096 || at_ >= text_.size()) {
            failed_ = true;
            return std::nullopt;
        }
        if (Take("(")) {
            const Value v = Conditional();
            if (!Take(")")) {
                failed_ = true;
            }
            return v;
        }
        const char c = text_[at_];
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            return Number();
        }
        const std::string_view word = Word();
        if (word.empty()) {
            failed_ = true; // a character literal, a string, a stray sign
            return std::nullopt;
        }
        // Asked before the blanks after it end the text it stands in.
        const bool withinOwnText = Replacing(word);
        if (word == "defined") {
            // The name asked about is not replaced by its text.
            replacing_ = false;
            const bool paren = Take("(");
            const std::string_view name = Word();
            const bool closed = !paren || Take(")");
            replacing_ = true;
            if (name.empty() || !closed) {
                failed_ = true;
                return std::nullopt;
            }
            return defined_.contains(name) ? 1 : 0;
        }
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == '(') {
            return Call(word);
        }
        if (word == "true" || word == "false") {
            return word == "true" ? 1 : 0;
        }
        if (const std::optional<long long> predefined = DefinedNames::PredefinedValue(word)) {
            return Value(*predefined);
        }
        if (!defined_.contains(word)) {
            return Value(0);
        }
        if (withinOwnText) {
            return Value(0); // a name within its own text is a name, not replaced again
        }
        const std::string* body = macros_.bodyOf ? macros_.bodyOf(word) : nullptr;
        if (body == nullptr) {
            return std::nullopt;
        }
        return ValueOf(*body);
    }
    // The value of a text a macro gives, read as a condition of its own.
    Value ValueOf(const std::string& text) {
        if (depth_ >= 8) {
            return std::nullopt;
        }
        ConditionValue inner(defined_, macros_, depth_ + 1, nesting_);
        return inner.Evaluate(text);
    }
    // A call, the "(" next: __has_include(<x>), __has_cpp_attribute(y), a
    // function-like macro of the run. The arguments are the texts between
    // the commas outside inner parentheses; a call whose value cannot be
    // known here is unknown.
    Value Call(std::string_view callee) {
        std::vector<std::string> arguments;
        if (!CallArguments(at_, arguments)) {
            failed_ = true;
            return std::nullopt;
        }
        if (callee == "__has_include" || callee == "__has_include_next") {
            const std::string_view header = arguments.front();
            const bool angled = header.starts_with('<') && header.ends_with('>');
            if (!macros_.hasInclude || arguments.size() != 1 || header.size() < 3 ||
                !(angled || (header.starts_with('"') && header.ends_with('"')))) {
                return std::nullopt;
            }
            const std::optional<bool> found =
                macros_.hasInclude(header.substr(1, header.size() - 2), angled);
            return found ? Value(*found ? 1 : 0) : std::nullopt;
        }
        if (callee == "__has_cpp_attribute") {
            std::string name;
            for (const char c : arguments.front()) {
                if (c != ' ' && c != '\t') {
                    name += c;
                }
            }
            return arguments.size() == 1 ? CppAttributeValue(name) : std::nullopt;
        }
        if (callee == "__has_builtin") {
            return arguments.size() == 1 ? CppBuiltinValue(arguments.front()) : std::nullopt;
        }
        if (!macros_.call || DefinedNames::IsConditionOperator(callee) ||
            !defined_.contains(callee)) {
            return std::nullopt;
        }
        const std::string* text = macros_.call(callee, arguments);
        return text != nullptr ? ValueOf(*text) : std::nullopt;
    }
    Value Number() {
        const size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '\'')) {
            ++at_;
        }
        std::string digits;
        for (const char c : text_.substr(start, at_ - start)) {
            if (c != '\'') {
                digits += c;
            }
        }
        while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' ||
                                   digits.back() == 'l' || digits.back() == 'L')) {
            digits.pop_back();
        }
        int base = 10;
        size_t from = 0;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            from = 2;
        } else if (digits.size() > 2 && digits[0] == '0' &&
                   (digits[1] == 'b' || digits[1] == 'B')) {
            base = 2;
            from = 2;
        } else if (digits.size() > 1 && digits[0] == '0') {
            base = 8;
            from = 1;
        }
        unsigned long long value = 0;
        for (size_t i = from; i < digits.size(); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(digits[i])));
            const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                              : c >= 'a' && c <= 'f'                           ? c - 'a' + 10
                                                                               : 99;
            if (digit >= base || value > (~0ULL >> 5)) {
                failed_ = true;
                return std::nullopt;
            }
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        }
        return static_cast<long long>(value);
    }

    const DefinedNames& defined_;
    const CppConditionMacros& macros_;
    int depth_;
    int nesting_;
    std::string_view text_;
    size_t at_ = 0;
    std::string_view macro_; // the macro whose text text_ is, or none
    std::vector<Frame> frames_;
    int replacements_ = 0;
    bool replacing_ = true;
    int nodes_ = 0;
    bool failed_ = false;
};

// What a condition (the text after the number sign of an #if, #ifdef,
// #ifndef or #elif line) is as the compiler takes it: false when it tests
// a macro that no #define of the run has defined, alone or as one operand
// of a chain of "&&" ("#if HAS_X && !OTHER" is false without HAS_X), or is
// "#if 0", or each chain of a "||" is such ("#if defined A || defined B"
// without either), or its value computes to 0; true when its value
// computes to another number, or it asks whether a macro is defined;
// unknown otherwise (a value that cannot be computed here), which the
// reader reads as true. Any other line is true.
enum class Weight { kFalse, kTrue, kUnknown };

Weight WeighCondition(std::string_view text, const DefinedNames& definedMacros,
                      const CppConditionMacros& macros = {}) {
    const std::string_view word = LeadingName(text);
    if (word != "if" && word != "ifdef" && word != "ifndef" && word != "elif") {
        return Weight::kTrue;
    }
    text.remove_prefix(text.find(word) + word.size());
    // A trailing comment is no part of the condition.
    for (const char* opener : {"//", "/*"}) {
        const size_t at = text.find(opener);
        if (at != std::string_view::npos) {
            text = text.substr(0, at);
        }
    }
    if (word == "ifdef") {
        const std::string_view name = OperandMacro(text);
        if (name.empty()) {
            return Weight::kUnknown;
        }
        return definedMacros.contains(name) ? Weight::kTrue : Weight::kFalse;
    }
    if (word == "ifndef") {
        // Only the compiler's own macros: an include guard the run gathers
        // from the file itself would hide the whole file.
        return DefinedNames::PredefinedValue(OperandMacro(text)).has_value() ? Weight::kFalse
                                                                             : Weight::kTrue;
    }
    if (const std::optional<long long> value =
            ConditionValue(definedMacros, macros, 0).Evaluate(text)) {
        return *value == 0 ? Weight::kFalse : Weight::kTrue;
    }
    for (;;) {
        const size_t at = text.find("||");
        if (!ConjunctionIsFalse(text.substr(0, at), definedMacros)) {
            return Weight::kUnknown;
        }
        if (at == std::string_view::npos) {
            return Weight::kFalse;
        }
        text.remove_prefix(at + 2);
    }
}

bool ConditionIsFalse(std::string_view text, const DefinedNames& definedMacros,
                      const CppConditionMacros& macros = {}) {
    return WeighCondition(text, definedMacros, macros) == Weight::kFalse;
}

// Whether an object-like macro's text stands for a template parameter's
// kind ("template <typename T> class").
bool IsKindText(std::string_view text) {
    return text.starts_with("template");
}

// Whether an object-like macro's text (blanks folded, none at either end)
// is one name, qualified or not ("::lib::Saver").
bool IsNameText(std::string_view text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) != 0) {
        return false;
    }
    return std::ranges::all_of(text, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == ':';
    });
}

std::string_view DirectiveWord(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    size_t end = at;
    // include_next is one word, not "include" followed by a macro.
    while (end < text.size() &&
           ((text[end] >= 'a' && text[end] <= 'z') || (end > at && text[end] == '_'))) {
        ++end;
    }
    return text.substr(at, end - at);
}

// Whether a condition holds exactly where the name is defined ("ifdef
// NAME", "if defined(NAME)", a trailing comment aside): a branch after it
// is read where the name is not defined yet, as one under "!defined(NAME)"
// is.
bool TestsDefinedAlone(std::string_view text, std::string_view name) {
    const std::string_view word = DirectiveWord(text);
    if (word != "ifdef" && word != "if" && word != "elif") {
        return false;
    }
    text.remove_prefix(text.find(word) + word.size());
    for (const char* opener : {"//", "/*"}) {
        text = text.substr(0, text.find(opener));
    }
    if (word == "ifdef") {
        return OperandMacro(text) == name;
    }
    return LeadingName(Trimmed(text)) == "defined" && OperandMacro(text) == name;
}

// The macro an #ifndef directive tests.
std::string_view IfndefOperand(std::string_view directive) {
    return OperandMacro(
        directive.substr(directive.find("ifndef") + std::string_view("ifndef").size()));
}

// Whether a condition around a #define of the name holds only where the
// name is not defined yet: "#ifndef NAME", "#if !defined(NAME)", or the
// #else of "#ifdef NAME". Such a line defines the name only for what has
// not (an include guard, a default a library's user may set first).
bool DefinesOnlyWhereUndefined(std::string_view text, bool holds, std::string_view name) {
    if (!holds) {
        return TestsDefinedAlone(text, name);
    }
    if (DirectiveWord(text) == "ifndef") {
        return IfndefOperand(text) == name;
    }
    return TestsNotDefined(text, name);
}

// Whether a /* */ comment is open at the end of a line of code, given
// whether one was open at its start: comments open at "/*" and close at
// "*/", a "//" outside one ends the line's code, and a string or character
// literal is passed over (a "/*" in "/usr/*" opens nothing).
bool CommentOpenAfter(std::string_view line, bool inComment) {
    for (size_t at = 0; at < line.size();) {
        if (inComment) {
            const size_t close = line.find("*/", at);
            if (close == std::string_view::npos) {
                return true;
            }
            inComment = false;
            at = close + 2;
            continue;
        }
        const size_t next = line.find_first_of("/\"'", at);
        if (next == std::string_view::npos || next + 1 >= line.size()) {
            break;
        }
        if (line[next] != '/') {
            // A literal ends at its unescaped quote, or with the line.
            const char quote = line[next];
            at = next + 1;
            while (at < line.size() && line[at] != quote) {
                at += line[at] == '\\' ? 2 : 1;
            }
            ++at;
        } else if (line[next + 1] == '/') {
            break;
        } else if (line[next + 1] == '*') {
            inComment = true;
            at = next + 2;
        } else {
            at = next + 1;
        }
    }
    return inComment;
}

} // namespace

// The number sign has been read: skips the rest of its line, and the lines
// after it while a line ends with a backslash. Of a conditional, only one
// branch is read: at #else or #elif the lines up to the matching #endif are
// passed over, so that two branches that each open a declaration (or each
// declare the same class) are never read as one. The branch read is the
// first, unless its condition only tests a macro that no #define of the run
// has defined ("#if NAME", "#ifdef NAME", "#if defined(NAME)"): that
// condition is false, as the compiler takes it, and the next branch is read.
void SourceParser::PreprocessorLine() {
    bool otherBranch = false;
    bool opens = false;  // an #if, #ifdef or #ifndef
    bool closes = false; // an #endif
    bool first = true;
    std::string macro;                         // an object-like macro being defined
    std::string macroText;                     // its replacement, up to the limit
    std::string defined;                       // any macro being defined
    std::string definition;                    // the text after its name, lines joined
    std::string directive;                     // the whole directive, lines joined
    std::string included;                      // what an #include inside a class body names
    std::optional<std::string> includeOutside; // what one outside names
    bool includeNext = false;                  // either is an #include_next
    bool inComment = false; // a /* */ comment is open at the end of the line read
    for (;;) {
        std::string_view rest = ConsumeRestOfLine();
        inComment = CommentOpenAfter(rest, inComment);
        std::string_view text; // of the macro's replacement on this line
        if (first) {
            std::string_view word = DirectiveWord(rest);
            otherBranch = word == "else" || word.starts_with("elif");
            opens = word == "if" || word == "ifdef" || word == "ifndef";
            closes = word == "endif";
            if ((word == "include" || word == "include_next") && language_ == kLangCpp) {
                includeNext = word == "include_next";
                const std::string_view named = rest.substr(rest.find(word) + word.size());
                if (cppClassBodies_ > 0) {
                    included = named;
                } else {
                    KeepCppInclude(named);
                    includeOutside = std::string(named);
                }
            }
            if (word == "define" || word == "undef") {
                ++macroLinesRead_;
                std::string_view after = rest.substr(rest.find(word) + word.size());
                std::string name(LeadingName(after));
                NoteFileMacroChange(name);
                objectMacros_.erase(name);
                if (!name.empty() && word == "define") {
                    text = after.substr(after.find(name) + name.size());
                    if (!text.starts_with('(')) {
                        macro = name;
                    }
                    defined = name;
                    flowDefines_.insert(name);
                    definedBeforeInclude_ = true;
                    definedMacros_.insert(std::move(name));
                } else if (!name.empty()) {
                    flowDefines_.erase(name);
                    // A macro the run defines stays defined for every file,
                    // whichever order they come in.
                    if (!runDefines_.contains(name)) {
                        definedMacros_.erase(name);
                        cppMacros_.erase(name);
                    }
                }
            }
        }
        while (!rest.empty() && IsTrailingBlank(static_cast<unsigned char>(rest.back()))) {
            rest.remove_suffix(1);
        }
        const bool continued = c_ >= 0 && !rest.empty() && rest.back() == '\\';
        // A condition is weighed whole, over the lines its backslashes join.
        if (!otherBranch && directive.size() <= kMaxDefinitionText) {
            directive.append(continued ? rest.substr(0, rest.size() - 1) : rest);
            directive += ' ';
        }
        if (!first) {
            text = rest;
        }
        while (!text.empty() && IsTrailingBlank(static_cast<unsigned char>(text.back()))) {
            text.remove_suffix(1);
        }
        if (continued && !text.empty()) {
            text.remove_suffix(1);
        }
        if (!macro.empty()) {
            AppendMacroText(macroText, text);
        }
        if (!defined.empty() && definition.size() <= kMaxDefinitionText) {
            definition.append(text);
            definition += ' ';
        }
        first = false;
        if (!continued) {
            break;
        }
        ReadChar();
    }
    if (inComment && c_ >= 0) {
        // A comment begun on the directive's last line goes on over the
        // lines after it ("#define F 2 /* flags,\n * see below */"): they
        // are no code. It is no declaration's comment either.
        const bool seen = commentSeen_;
        const int seenLine = commentLine_;
        BlockComment();
        commentSeen_ = seen;
        commentLine_ = seenLine;
    }
    while (!macroText.empty() && macroText.back() == ' ') {
        macroText.pop_back();
    }
    if ((IsKindText(macroText) || IsNameText(macroText)) && macroText.size() <= kMaxMacroText &&
        objectMacros_.size() < kMaxObjectMacros &&
        !(language_ == kLangCpp && IsCppReservedWord(macro))) {
        objectMacros_[macro] = std::move(macroText);
    }
    if (!defined.empty() && language_ == kLangCpp) {
        DefineCppMacro(defined, definition);
    }
    Weight weight =
        opens ? WeighCondition(directive, definedMacros_, ConditionMacros()) : Weight::kTrue;
    if (opens && DirectiveWord(directive) == "ifndef") {
        const std::string name(IfndefOperand(directive));
        // Defined by a line of this text read before (#define X(a) ...
        // #include "x.inc" whose "#ifndef X" would define it empty), or by
        // the run whether or not it was defined before (a configuration
        // macro of a header this one includes).
        if (flowDefines_.contains(name) || runUnconditionalDefines_.contains(name)) {
            weight = Weight::kFalse;
        }
    }
    if (otherBranch) {
        // The branch read ends here: the rest of the conditional is passed
        // over.
        if (c_ >= 0) {
            SkipConditionalBranches(false);
        }
        LeaveCppBranch();
    } else if (weight == Weight::kFalse) {
        const CppBranch taken = c_ >= 0 ? SkipConditionalBranches(true) : CppBranch::kNone;
        if (taken != CppBranch::kNone) {
            EnterCppBranch(taken == CppBranch::kHolds);
        }
    } else if (opens) {
        EnterCppBranch(weight == Weight::kTrue);
    } else if (closes) {
        LeaveCppBranch();
    }
    comment_.clear();
    if (!included.empty() && !ReadIncludedTextNext(included, includeNext)) {
        KeepCppInclude(included);
    }
    if (includeOutside && definedBeforeInclude_) {
        // Only an #include after a #define is looked into (the X-macro
        // way), not every header of every file.
        definedBeforeInclude_ = false;
        TakeBackIncludedUndefines(includeOutside.value(), includeNext);
    }
}

bool SourceParser::ReadIncludedTextNext(std::string_view directive, bool next) {
    // Deeper than this, or a file that would include itself, is not read
    // again: the compiler stops there with an error. But for one second
    // reading of an included file that has defined or undefined a macro
    // since it began: a header that includes itself for a second pass
    // under a macro (#define SECOND_PASS then #include "self.h") has the
    // compiler read it twice, the second time otherwise.
    constexpr size_t kMaxIncludedTexts = 32;
    constexpr uint64_t kMaxIncludedSize = 4 * 1024 * 1024;
    directive = Trimmed(directive);
    if (c_ < 0 || includedTexts_.size() >= kMaxIncludedTexts || directive.size() < 3 ||
        (directive.front() != '<' && directive.front() != '"')) {
        return false;
    }
    const size_t close = directive.find(directive.front() == '<' ? '>' : '"', 1);
    if (close == std::string_view::npos || close == 1) {
        return false;
    }
    const std::string& from = includedTexts_.empty() ? filePath_ : includedTexts_.back().path;
    const std::string found = FoundHeader(std::string(directive.substr(1, close - 1)), from, next)
                                  .lexically_normal()
                                  .native();
    if (found.empty() || found == std::filesystem::path(filePath_).lexically_normal().native()) {
        return false;
    }
    const auto reading = [&](const IncludedText& text) { return text.path == found; };
    const auto readings = std::ranges::count_if(includedTexts_, reading);
    if (readings >= 2 ||
        (readings == 1 &&
         std::ranges::find_if(includedTexts_, reading)->macroLines == macroLinesRead_)) {
        return false;
    }
    const std::optional<std::string> text = ReadWholeFile(found, kMaxIncludedSize);
    if (!text || LooksBinary(reinterpret_cast<const unsigned char*>(text->data()),
                             reinterpret_cast<const unsigned char*>(text->data() + text->size()))) {
        return false;
    }
    // The included text, ended by a line feed, then the input not read yet.
    const size_t rest = static_cast<size_t>(readEnd_ - readPos_);
    std::vector<unsigned char> input;
    input.reserve(text->size() + 1 + rest);
    input.insert(input.end(), text->begin() + static_cast<long>(ByteOrderMarkLength(*text)),
                 text->end());
    if (!text->empty() && text->back() != '\n') {
        input.push_back('\n');
    }
    input.insert(input.end(), readPos_, readEnd_);
    includedInput_ = std::move(input);
    readPos_ = includedInput_.data();
    readEnd_ = readPos_ + includedInput_.size();
    FindNextCarriageReturn();
    // Its lines are counted as its own (__LINE__ in it is its line).
    includedTexts_.push_back({found, rest, lineCounter_, macroLinesRead_});
    lineCounter_ = 0;
    return true;
}

void SourceParser::LeaveIncludedTexts() {
    const bool inIncluded = readEnd_ == includedInput_.data() + includedInput_.size();
    while (!includedTexts_.empty() && (!inIncluded || static_cast<size_t>(readEnd_ - readPos_) ==
                                                          includedTexts_.back().rest)) {
        lineCounter_ = includedTexts_.back().lineCounter;
        includedTexts_.pop_back();
    }
}

void SourceParser::EnterCppBranch(bool holds) {
    if (cppBranches_.size() >= kMaxCppBranches) {
        ++cppBranchesBeyond_;
        return;
    }
    cppBranches_.push_back(holds);
    cppBranchesUnknown_ += holds ? 0 : 1;
}

void SourceParser::LeaveCppBranch() {
    if (cppBranchesBeyond_ > 0) {
        --cppBranchesBeyond_;
    } else if (!cppBranches_.empty()) {
        cppBranchesUnknown_ -= cppBranches_.back() ? 0 : 1;
        cppBranches_.pop_back();
    }
}

// The text after "#include": "<name>" or "\"name\"" is kept for the file's
// classes unless it names a file of the run (whose classes get headers of
// their own); a computed include (a macro) is not kept.
// The text after "#include" up to its closing quote or angle bracket
// ("<name>" or "\"name\""), with no blanks around; empty for a computed
// include (a macro) or a broken line. The header's name is the text
// between its first and last characters.
static std::string_view WrittenInclude(std::string_view directive) {
    directive = Trimmed(directive);
    if (directive.size() < 3 || (directive.front() != '<' && directive.front() != '"')) {
        return {};
    }
    const size_t close = directive.find(directive.front() == '<' ? '>' : '"', 1);
    if (close == std::string_view::npos || close == 1) {
        return {};
    }
    return directive.substr(0, close + 1);
}

void SourceParser::KeepCppInclude(std::string_view line) {
    const std::string_view directive = WrittenInclude(line);
    if (directive.empty()) {
        return;
    }
    std::string_view name = directive.substr(1, directive.size() - 2);
    while (name.starts_with("./")) {
        name.remove_prefix(2);
    }
    // A file that holds the definitions of what its includer declares
    // (template members in "Rect.inl", "vector.tcc", "impl.ipp"), included
    // at the end of a header and often inside its namespace, is no header a
    // generated file can include: at the top of one, before the classes it
    // defines members of and outside their namespace, it breaks every file
    // that includes it.
    static constexpr std::string_view kDefinitionParts[] = {".inl", ".ipp", ".tcc", ".tpp",
                                                            ".txx", ".icc", ".impl"};
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos &&
        std::ranges::find(kDefinitionParts, name.substr(dot)) != std::end(kDefinitionParts)) {
        return;
    }
    if (runFileNames_.contains(std::string(name))) {
        KeepIncludesOfRunFile(name);
        return;
    }
    // Under a condition whose value is not known here (read as if it held)
    // the include is kept only when the header is there: a platform's own
    // header, missing here, would stop every header generated from the
    // file.
    if ((cppBranchesUnknown_ > 0 || cppBranchesBeyond_ > 0) &&
        FoundHeader(std::string(name), filePath_).empty()) {
        return;
    }
    // "../config.h" names a file by the folder of the file being read, which
    // the tails of the run's paths do not hold.
    if (directive.front() == '"' && name.find("..") != std::string_view::npos) {
        std::string resolved =
            (std::filesystem::path(filePath_).parent_path() / std::filesystem::path(name))
                .lexically_normal()
                .generic_string();
        if (!resolved.empty() && resolved.front() == '/') {
            resolved.erase(0, 1);
        }
        if (runFileNames_.contains(resolved)) {
            KeepIncludesOfRunFile(name);
            return;
        }
    }
    // A file named by its place beside the including file ("x.hpp",
    // "../detail/x.hpp") is found from there only: the generated headers
    // lie elsewhere, so it is kept in the form the library's users write,
    // by its path below the include folder that holds it.
    if (directive.front() == '"') {
        std::error_code error;
        const std::filesystem::path beside =
            std::filesystem::path(filePath_).parent_path() / std::filesystem::path(name);
        if (std::filesystem::is_regular_file(beside, error)) {
            const std::string form = IncludeFormOf(beside);
            if (!form.empty()) {
                KeepCppIncludeLine(form);
                return;
            }
        }
    }
    KeepCppIncludeLine(directive);
}

void SourceParser::KeepCppIncludeLine(std::string_view line) {
    constexpr size_t kMaxIncludes = 16 * 1024; // bytes of one file's list
    if (cppFileIncludes_.size() + line.size() + 1 > kMaxIncludes) {
        return;
    }
    // Each line once: a file may include a library twice, and two of the
    // run's files it includes may include one library.
    for (size_t at = cppFileIncludes_.find(line); at != std::string::npos;
         at = cppFileIncludes_.find(line, at + 1)) {
        const size_t end = at + line.size();
        if ((at == 0 || cppFileIncludes_[at - 1] == '\n') &&
            (end == cppFileIncludes_.size() || cppFileIncludes_[end] == '\n')) {
            return;
        }
    }
    if (!cppFileIncludes_.empty()) {
        cppFileIncludes_ += '\n';
    }
    cppFileIncludes_.append(line);
}

void SourceParser::KeepIncludesOfRunFile(std::string_view name) {
    if (cppRunFileIncludes_.empty()) {
        return;
    }
    const std::filesystem::path found = FoundHeader(std::string(name), filePath_);
    if (found.empty()) {
        return;
    }
    const auto kept = cppRunFileIncludes_.find(GatheredFileKey(found.native(), readFolders_));
    if (kept == cppRunFileIncludes_.end()) {
        return;
    }
    for (const uint32_t index : kept->second) {
        KeepCppIncludeLine(cppOutsideIncludes_[index]);
    }
}

void SourceParser::TakeRunFileIncludes(
    const std::function<bool(const GatheredConditions&)>& conditionsHold) {
    // The run's files are the nodes of a graph whose edges are their
    // #include lines of each other; what a file reaches is the same for
    // every file of a cycle (headers that include each other), so the
    // cycles are found first (Tarjan's way, without recursion, as a chain
    // of includes may be long) and each gets the union of its files' own
    // lines and of what the cycles it includes reach.
    std::unordered_map<std::string_view, uint32_t> nodeOf;
    for (const GatheredInclude& include : gatheredRunIncludes_) {
        nodeOf.try_emplace(include.file, static_cast<uint32_t>(nodeOf.size()));
    }
    const size_t nodes = nodeOf.size();
    // The folders of the libraries the run reads: of a file in one of the
    // system's folders, the folder below it that holds the file ("boost",
    // "qt6"); of any other, its own folder. A header in one of them that
    // the run did not read is no library outside the run: the headers
    // generated from the run stand for the library, and its own headers
    // would declare their classes twice.
    std::set<std::string, std::less<>> ownFolders;
    for (const std::string& file : gatheredRunFiles_) {
        std::string_view under;
        for (const std::string_view folder : kSystemIncludeFolders) {
            if (file.starts_with(folder) && file.size() > folder.size() &&
                file[folder.size()] == '/' && folder.size() > under.size()) {
                under = folder;
            }
        }
        const size_t end = under.empty() ? file.rfind('/') : file.find('/', under.size() + 1);
        if (end != std::string::npos) {
            ownFolders.insert(file.substr(0, end + 1));
        }
    }
    auto inOwnFolder = [&ownFolders](std::string_view key) {
        return std::ranges::any_of(
            ownFolders, [key](const std::string& folder) { return key.starts_with(folder); });
    };
    std::vector<std::vector<uint32_t>> edges(nodes);
    std::vector<std::vector<uint32_t>> own(nodes);
    std::unordered_map<std::string, uint32_t> lineIds;
    std::unordered_map<std::string, std::string> folders;
    for (const GatheredInclude& include : gatheredRunIncludes_) {
        if (!conditionsHold(*include.conditions)) {
            continue;
        }
        const uint32_t from = nodeOf.at(include.file);
        const std::string key = GatheredFileKey(include.found, folders);
        if (gatheredRunFiles_.contains(key)) {
            const auto to = nodeOf.find(key);
            if (to != nodeOf.end()) {
                edges[from].push_back(to->second);
            }
            continue;
        }
        // A library outside the run: kept where the compiler of the
        // generated headers finds it, in the system's folders.
        const std::string_view written = include.written;
        if (written.size() < 3 || inOwnFolder(key) ||
            FoundHeader(std::string(written.substr(1, written.size() - 2)), {}).empty()) {
            continue;
        }
        const auto [id, added] =
            lineIds.try_emplace(include.written, static_cast<uint32_t>(cppOutsideIncludes_.size()));
        if (added) {
            cppOutsideIncludes_.push_back(include.written);
        }
        own[from].push_back(id->second);
    }
    constexpr uint32_t kUnseen = ~uint32_t(0);
    std::vector<uint32_t> index(nodes, kUnseen);
    std::vector<uint32_t> low(nodes, 0);
    std::vector<uint32_t> cycleOf(nodes, kUnseen);
    std::vector<char> onStack(nodes, 0);
    std::vector<uint32_t> stack;
    std::vector<std::vector<uint32_t>> reach; // of each cycle, sorted
    uint32_t counter = 0;
    std::vector<std::pair<uint32_t, size_t>> calls; // node and its next edge
    for (uint32_t root = 0; root < nodes; ++root) {
        if (index[root] != kUnseen) {
            continue;
        }
        calls.emplace_back(root, 0);
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = 1;
        while (!calls.empty()) {
            auto& [node, next] = calls.back();
            if (next < edges[node].size()) {
                const uint32_t to = edges[node][next++];
                if (index[to] == kUnseen) {
                    index[to] = low[to] = counter++;
                    stack.push_back(to);
                    onStack[to] = 1;
                    calls.emplace_back(to, 0);
                } else if (onStack[to] != 0) {
                    low[node] = std::min(low[node], index[to]);
                }
                continue;
            }
            const uint32_t done = node;
            calls.pop_back();
            if (!calls.empty()) {
                low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            }
            if (low[done] != index[done]) {
                continue;
            }
            // A cycle is complete: every cycle it includes was completed
            // before it, so their reach is known.
            const auto cycle = static_cast<uint32_t>(reach.size());
            std::vector<uint32_t> members;
            for (;;) {
                const uint32_t member = stack.back();
                stack.pop_back();
                onStack[member] = 0;
                cycleOf[member] = cycle;
                members.push_back(member);
                if (member == done) {
                    break;
                }
            }
            std::vector<uint32_t> lines;
            for (const uint32_t member : members) {
                lines.insert(lines.end(), own[member].begin(), own[member].end());
                for (const uint32_t to : edges[member]) {
                    if (cycleOf[to] != cycle) {
                        lines.insert(lines.end(), reach[cycleOf[to]].begin(),
                                     reach[cycleOf[to]].end());
                    }
                }
            }
            std::ranges::sort(lines);
            lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
            reach.push_back(std::move(lines));
        }
    }
    for (const auto& [file, node] : nodeOf) {
        if (!reach[cycleOf[node]].empty()) {
            cppRunFileIncludes_.emplace(std::string(file), reach[cycleOf[node]]);
        }
    }
    gatheredRunIncludes_.clear();
    gatheredRunFiles_.clear();
}

// One file's #define lines, each with the conditions of the branches around
// it: a condition it needs true, or one of an earlier branch it needs false.
void SourceParser::GatherDefines(const std::string& path) {
    GatherDefinesOf(path, {}, true);
}

// The file's whole path with every link and "." and ".." resolved, as
// std::filesystem::weakly_canonical gives it; the path as given when that
// fails. The folders of a run's files are few, so each folder's answer is
// kept: a file that is no link is then its folder's answer and its name,
// found with one look at the file instead of one at every folder above it.
std::string SourceParser::GatheredFileKey(const std::string& path,
                                          std::unordered_map<std::string, std::string>& folders) {
    const std::filesystem::path given(path);
    const std::filesystem::path name = given.filename();
    struct stat status {};
    if (!name.empty() && name != "." && name != ".." && ::lstat(path.c_str(), &status) == 0 &&
        !S_ISLNK(status.st_mode)) {
        std::string folder = given.parent_path().string();
        if (folder.empty()) {
            folder = ".";
        }
        auto known = folders.find(folder);
        if (known == folders.end()) {
            std::error_code error;
            std::filesystem::path canonical = std::filesystem::canonical(folder, error);
            known = folders.emplace(std::move(folder), error ? std::string() : canonical.string())
                        .first;
        }
        if (!known->second.empty()) {
            return (std::filesystem::path(known->second) / name).string();
        }
    }
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

namespace {

// A file's lines, read through a buffer of a fixed size (so that a large
// file does not grow it): each line up to its line feed, the last one up
// to the end of the file; a line longer than kMaxGatherLine is cut there.
// A line stays valid until the next is asked for.
constexpr size_t kMaxGatherLine = 64 * 1024;

class GatherLines {
  public:
    static constexpr size_t kBufferSize = 2 * kMaxGatherLine;

    GatherLines(int fd, std::unique_ptr<char[]>& buffer) : fd_(fd) {
        if (buffer == nullptr) {
            buffer.reset(new char[kBufferSize]); // written by the reads only
        }
        bytes_ = buffer.get();
    }

    // The next line; nothing at the end of the file or when reading failed
    // (Failed() then tells).
    std::optional<std::string_view> Next() {
        for (;;) {
            if (skipping_) {
                // The rest of a line that was cut.
                const void* feed = std::memchr(bytes_ + begin_, '\n', end_ - begin_);
                if (feed != nullptr) {
                    begin_ = static_cast<size_t>(static_cast<const char*>(feed) - bytes_) + 1;
                    skipping_ = false;
                } else {
                    begin_ = end_;
                    if (!Fill()) {
                        return std::nullopt;
                    }
                    continue;
                }
            }
            const void* feed = std::memchr(bytes_ + begin_, '\n', end_ - begin_);
            if (feed != nullptr) {
                const size_t at = static_cast<size_t>(static_cast<const char*>(feed) - bytes_);
                const std::string_view line(bytes_ + begin_, at - begin_);
                begin_ = at + 1;
                cut_ = line.size() > kMaxGatherLine;
                return line.substr(0, kMaxGatherLine);
            }
            if (end_ - begin_ >= kMaxGatherLine) {
                const std::string_view line(bytes_ + begin_, kMaxGatherLine);
                begin_ += kMaxGatherLine;
                skipping_ = true;
                cut_ = true;
                return line;
            }
            cut_ = false;
            if (ended_) {
                if (begin_ == end_) {
                    return std::nullopt;
                }
                const std::string_view line(bytes_ + begin_, end_ - begin_);
                begin_ = end_;
                return line;
            }
            if (!Fill()) {
                if (failed_) {
                    return std::nullopt;
                }
            }
        }
    }

    bool Failed() const { return failed_; }
    // Whether the line Next gave last was cut at kMaxGatherLine.
    bool Cut() const { return cut_; }

  private:
    // Moves the bytes not yet taken to the front and reads more after them;
    // false at the end of the file or when reading failed.
    bool Fill() {
        if (begin_ > 0) {
            std::memmove(bytes_, bytes_ + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        for (;;) {
            const ssize_t n = ::read(fd_, bytes_ + end_, kBufferSize - end_);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                failed_ = true;
                ended_ = true;
                return false;
            }
            if (n == 0) {
                ended_ = true;
                return false;
            }
            end_ += static_cast<size_t>(n);
            return true;
        }
    }

    int fd_;
    char* bytes_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool skipping_ = false;
    bool cut_ = false;
};

} // namespace

// What ScanDefines finds in one file. Its texts (names, definitions,
// conditions, the paths of included files) lie end to end in one string,
// so that a scan made on a helper thread is a few blocks of memory.
struct SourceParser::DefineScan {
    struct Span {
        size_t at = 0;
        size_t size = 0;
    };
    struct Condition {
        Span text;
        bool holds = false;
    };
    // A #define line (name and definition) or a followed #include line (its
    // file's path in name, the directive as written in definition: "<x.h>"),
    // with the index of its list of conditions.
    struct Item {
        bool include = false;
        Span name;
        Span definition;
        size_t list = 0;
        bool cut = false;     // a #define too long to keep: its text is not known
        bool undef = false;   // an #undef of the name, under conditions of its own
        bool foreign = false; // an #undef of a name the file has not defined
        bool byMacro = false; // an #include naming a macro (its name in name)
        // Of a #define: the first of the file's #include lines (in
        // includes) after it not yet kept in scoped.
        size_t includesFrom = 0;
        // Of an #include: the namespace around it (NamespaceNesting::Enclosing).
        Span space{};
        // Of a foreign #undef: how many of the file's #include lines (in
        // includes) come before it.
        size_t includesBefore = 0;
    };
    // The file's followed #include lines in order: the file found and the
    // index of the list of conditions around the line.
    struct Include {
        Span found;
        size_t list = 0;
    };
    std::vector<Include> includes;
    // A #define line that an #undef of the file takes back, with one
    // #include line between the two: the file that line includes reads the
    // macro with that text ("#define BOOST_BIND_CC" ... "#include
    // <boost/bind/bind_cc.hpp>" ... "#undef BOOST_BIND_CC").
    struct Scoped {
        Span name;
        Span definition;
        size_t list = 0; // of the #define
        bool cut = false;
        Include include;
    };
    std::vector<Scoped> scoped;
    std::string key; // the file's GatheredFileKey
    bool read = false;
    std::string text;
    // The lists of conditions, end to end: list k ends at listEnds[k].
    std::vector<Condition> conditions;
    std::vector<size_t> listEnds;
    std::vector<Item> items;
    // The names of the namespaces the file declares inline (on any line,
    // a #define's included), each with the index of its list of conditions.
    std::vector<std::pair<std::string, size_t>> inlineNamespaces;
    // The names of the namespaces a #define's text opens without "inline".
    std::vector<std::pair<std::string, size_t>> plainMacroNamespaces;
    // Words shaped like macros that the file declares as types.
    std::vector<std::string> typeNames;
    // A scan that failed on a helper thread (out of memory): the file is
    // then gathered where the results are taken.
    bool failed = false;

    Span Keep(std::string_view piece) {
        const Span span{text.size(), piece.size()};
        text.append(piece);
        return span;
    }
    std::string_view View(Span span) const {
        return std::string_view(text).substr(span.at, span.size);
    }
};

namespace {

// A file outside the run is gathered on at most so many paths.
constexpr size_t kMaxPathsPerFile = 4;

// The conditions of a path to a file but the include guards on it ("#ifndef
// NAME_H" around a header's lines holds where the header is first read).
std::vector<std::pair<std::string, bool>>
WithoutGuards(const std::vector<std::pair<std::string, bool>>& conditions) {
    std::vector<std::pair<std::string, bool>> kept;
    for (const auto& condition : conditions) {
        if (!condition.second || DirectiveWord(condition.first) != "ifndef") {
            kept.push_back(condition);
        }
    }
    return kept;
}

// Whether a branch's test is a number the compiler never reads the branch
// under: "#if 0" (the lines a library keeps for tools that list its
// headers), or the #else of "#if 1".
bool NeverHolds(const std::pair<std::string, bool>& condition) {
    const std::string_view text = Trimmed(condition.first);
    return DirectiveWord(text) == "if" &&
           Trimmed(text.substr(text.find("if") + 2)) == (condition.second ? "0" : "1");
}

// Whether each of part's conditions is one of whole's: where whole's hold,
// part's do.
bool IsPartOf(const std::vector<std::pair<std::string, bool>>& part,
              const std::vector<std::pair<std::string, bool>>& whole) {
    return std::ranges::all_of(part, [&whole](const auto& condition) {
        return std::ranges::find(whole, condition) != whole.end();
    });
}

} // namespace

void SourceParser::GatherDefinesOf(const std::string& path, const GatheredConditions& outer,
                                   bool runFile) {
    if (!runFile && std::ranges::any_of(outer, NeverHolds)) {
        return; // a path the compiler never takes
    }
    std::string key = GatheredFileKey(path, gatheredFolders_);
    GatheredConditions onPath = runFile ? GatheredConditions() : WithoutGuards(outer);
    if (!gatheredFiles_.insert(key).second) {
        // A file outside the run reached again on a path that none it was
        // gathered on is part of: its lines hold on this path too.
        const auto known = gatheredPaths_.find(key);
        if (runFile || known == gatheredPaths_.end() || known->second.size() >= kMaxPathsPerFile ||
            gatheredAgain_ >= kMaxIncludedFiles ||
            std::ranges::any_of(known->second, [&onPath](const GatheredConditions& earlier) {
                return IsPartOf(earlier, onPath);
            })) {
            return;
        }
        known->second.push_back(std::move(onPath));
        ++gatheredAgain_;
    } else if (!runFile) {
        gatheredPaths_[key].push_back(std::move(onPath));
    }
    DefineScan scan;
    if (ScanDefines(path, gatherBuffer_, scan)) {
        ApplyDefineScan(scan, outer, key, runFile);
    }
}

// The words shaped like macros that a line of code declares as types: the
// name after class, struct, union or enum, the one a typedef or an alias
// declares, and those a line closing a typedef's braces names (} FLAGS_T;).
// Such a word is followed by a brace, a base list, the line's end or, in a
// typedef, by ";", "," or the ")" of (*NAME), "final" aside; a word
// followed by another word is an attribute macro before the name (class
// LIB_API Name).
void SourceParser::GatherTypeNames(std::string_view text, std::vector<std::string>& names) {
    bool declares = text.front() == '}';
    bool typedefLine = declares;
    for (std::string_view keyword : {"class", "struct", "union", "enum", "typedef", "using"}) {
        for (size_t at = text.find(keyword); at != std::string_view::npos;
             at = text.find(keyword, at + 1)) {
            const size_t end = at + keyword.size();
            if ((at == 0 || !IsWordChar(static_cast<unsigned char>(text[at - 1]))) &&
                (end == text.size() || !IsWordChar(static_cast<unsigned char>(text[end])))) {
                declares = true;
                typedefLine = typedefLine || keyword == "typedef" || keyword == "using";
                break;
            }
        }
    }
    if (!declares) {
        return;
    }
    constexpr size_t kMaxNamesPerLine = 16;
    const size_t before = names.size();
    for (size_t at = 0; at < text.size() && names.size() < kMaxGatheredTypeNames;) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (!IsWordStart(c)) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && IsWordChar(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::string_view word = text.substr(at, end - at);
        size_t next = end;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
            ++next;
        }
        // "final" after a class's name stands between it and what follows
        // the name (class LIB_API AES_128 final : Base).
        if (constexpr std::string_view kFinal = "final";
            text.substr(next, kFinal.size()) == kFinal &&
            (next + kFinal.size() == text.size() ||
             !IsWordChar(static_cast<unsigned char>(text[next + kFinal.size()])))) {
            next += kFinal.size();
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
                ++next;
            }
        }
        const char after = next < text.size() ? text[next] : '\n';
        const bool named = after == '{' || after == '\n' || after == '<' ||
                           (after == ':' && (next + 1 == text.size() || text[next + 1] != ':')) ||
                           (typedefLine && (after == ';' || after == ',' || after == '=' ||
                                            after == ')' || after == '['));
        if (named && IsMacroWord(word) && names.size() - before < kMaxNamesPerLine) {
            names.emplace_back(word);
        }
        at = end;
    }
}

bool SourceParser::ScanDefines(const std::string& path, std::unique_ptr<char[]>& buffer,
                               DefineScan& scan) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return false;
    }
    GatherLines lines(file.get(), buffer);
    using Span = DefineScan::Span;
    // A branch of a conditional: the conditions of its earlier branches
    // (each must be false) and its own (none for #else).
    struct Branch {
        std::vector<Span> earlier;
        Span own;
    };
    std::vector<Branch> open;
    constexpr size_t kMaxDepth = 256;
    // A directive's lines are joined up to a little more than the longest
    // definition kept, so that a longer one is known to be longer.
    constexpr size_t kMaxLine = kMaxDefinitionText + kMaxGatherLine;
    bool cut = false; // the line (joined) was cut: longer than kMaxLine
    std::string_view line;
    std::string joined;
    std::string joinedLine;
    bool inComment = false; // inside a /* */ comment: a "#define" there is text
    NamespaceNesting nesting;
    // The list of conditions around the line being read, made once for the
    // lines up to the next directive that opens, switches or closes a branch.
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    size_t around = kNone;
    auto conditions = [&open, &around, &scan] {
        if (around == kNone) {
            for (const Branch& branch : open) {
                for (const Span earlier : branch.earlier) {
                    scan.conditions.push_back({earlier, false});
                }
                if (branch.own.size != 0) {
                    scan.conditions.push_back({branch.own, true});
                }
            }
            around = scan.listEnds.size();
            scan.listEnds.push_back(scan.conditions.size());
        }
        return around;
    };
    bool first = true;
    for (std::optional<std::string_view> read; (read = lines.Next());) {
        line = *read;
        if (std::exchange(first, false)) {
            line.remove_prefix(ByteOrderMarkLength(line));
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (joined.empty()) {
            cut = false;
        }
        cut = cut || lines.Cut();
        if (!joined.empty() || (!line.empty() && line.back() == '\\')) {
            joined += line;
            if (!joined.empty() && joined.back() == '\\' && joined.size() < kMaxLine) {
                joined.pop_back();
                continue;
            }
            cut = cut || (!joined.empty() && joined.back() == '\\');
            joinedLine = std::move(joined);
            joined.clear();
            line = joinedLine;
        }
        // Comments open and close at "/*" and "*/" and a "//" ends the
        // line's code; the bytes between are passed over with memchr.
        const bool commentAtStart = inComment;
        inComment = CommentOpenAfter(line, inComment);
        std::string_view text = Trimmed(line);
        if (commentAtStart || text.empty()) {
            continue;
        }
        if (text.front() != '#') {
            GatherTypeNames(text, scan.typeNames);
            nesting.Read(text, [&](std::string qualified) {
                if (scan.inlineNamespaces.size() < kMaxInlineNamespaces) {
                    scan.inlineNamespaces.emplace_back(std::move(qualified), conditions());
                }
            });
            continue;
        }
        // A macro that opens an inline namespace opens it wherever it is
        // used: its name alone is known. So is the name of one a macro opens
        // without "inline": a name that macros open both ways is inline
        // only where its declaration says so.
        for (size_t at = text.find("namespace "); at != std::string_view::npos;
             at = text.find("namespace ", at + 1)) {
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) != 0 ||
                           text[at - 1] == '_')) {
                continue;
            }
            if (at >= 6 && text.substr(at - 6, 6) == "using ") {
                continue; // a using-directive opens nothing
            }
            const std::string_view name = LeadingName(text.substr(at + 10));
            const bool isInline = at >= 7 && text.substr(at - 7, 7) == "inline ";
            auto& names = isInline ? scan.inlineNamespaces : scan.plainMacroNamespaces;
            if (!name.empty() && names.size() < kMaxInlineNamespaces) {
                names.emplace_back(name, conditions());
            }
        }
        text.remove_prefix(1);
        const std::string_view word = DirectiveWord(text);
        if (word.starts_with("if")) {
            if (open.size() < kMaxDepth) {
                open.push_back({{}, scan.Keep(text)});
                around = kNone;
            }
        } else if ((word == "else" || word == "elif") && !open.empty()) {
            Branch& branch = open.back();
            branch.earlier.push_back(branch.own);
            branch.own = word == "elif" ? scan.Keep(text) : Span{};
            around = kNone;
        } else if (word == "endif" && !open.empty()) {
            open.pop_back();
            around = kNone;
        } else if (word == "define") {
            const std::string_view after = text.substr(text.find(word) + word.size());
            const std::string_view name = LeadingName(after);
            if (name.empty()) {
                continue;
            }
            std::string_view definition = after.substr(after.find(name) + name.size());
            const bool tooLong = cut || definition.size() > kMaxDefinitionText;
            if (tooLong) {
                definition = {};
            }
            const Span nameSpan = scan.Keep(name);
            scan.items.push_back({false, nameSpan, scan.Keep(definition), conditions(), tooLong});
            scan.items.back().includesFrom = scan.includes.size();
        } else if (word == "undef") {
            // A helper the file defines for its own lines and takes back
            // under the same conditions ("#define check(cond) ..." ...
            // "#undef check") is no macro of the run: other files' words of
            // that name stay words. A #undef in another branch (#else of
            // the #if that defined it) takes nothing back.
            const std::string_view name = LeadingName(text.substr(text.find(word) + word.size()));
            const size_t list = conditions();
            // The files included while the name's #define lines were in
            // force read them; whether the lines are then taken back for
            // the run or not is decided below.
            for (DefineScan::Item& item : scan.items) {
                if (item.include || item.undef || scan.View(item.name) != name) {
                    continue;
                }
                for (size_t k = item.includesFrom;
                     k < scan.includes.size() && scan.scoped.size() < kMaxScopedDefines; ++k) {
                    scan.scoped.push_back(
                        {item.name, item.definition, item.list, item.cut, scan.includes[k]});
                }
                item.includesFrom = scan.includes.size();
            }
            auto sameConditions = [&scan, list](size_t other) {
                const size_t begin = list == 0 ? 0 : scan.listEnds[list - 1];
                const size_t otherBegin = other == 0 ? 0 : scan.listEnds[other - 1];
                if (scan.listEnds[list] - begin != scan.listEnds[other] - otherBegin) {
                    return false;
                }
                for (size_t i = 0; i < scan.listEnds[list] - begin; ++i) {
                    const DefineScan::Condition& a = scan.conditions[begin + i];
                    const DefineScan::Condition& b = scan.conditions[otherBegin + i];
                    if (a.holds != b.holds || scan.View(a.text) != scan.View(b.text)) {
                        return false;
                    }
                }
                return true;
            };
            std::erase_if(scan.items, [&](const DefineScan::Item& item) {
                return !item.include && !item.undef && scan.View(item.name) == name &&
                       sameConditions(item.list);
            });
            // Under other conditions ("#ifdef __cplusplus" around the #undef
            // of a name a C header defines for C) it takes back the file's
            // #define lines before it where its own conditions hold.
            const bool definedBefore = std::ranges::any_of(scan.items, [&](const auto& item) {
                return !item.include && !item.undef && scan.View(item.name) == name;
            });
            if (!name.empty()) {
                // One of a name the file never defined takes back its
                // includer's macro ("#define args (2)" then an #include of
                // the file that reads args and ends with "#undef args").
                const Span nameSpan = scan.Keep(name);
                scan.items.push_back({false, nameSpan, {}, list, false, true, !definedBefore});
                scan.items.back().includesBefore = scan.includes.size();
            }
        } else if (word == "include" || word == "include_next") {
            // #include "name" or <name>: beside the file, else in the
            // folders above it (a library's headers name each other from
            // its include root, either way), else in the system's folders,
            // as the compiler looks for them. A system header's definitions
            // (glibc's feature macros in <features.h>) then hold under the
            // conditions the including line gives them.
            std::string_view after = Trimmed(text.substr(text.find(word) + word.size()));
            if (const std::string_view macro = LeadingName(after); !macro.empty()) {
                // "#include NAME": the file the macro's text names, once the
                // #define lines are gathered.
                const Span nameSpan = scan.Keep(macro);
                scan.items.push_back({true, nameSpan, {}, conditions(), false, false, false, true});
                continue;
            }
            if (after.size() < 3 || (after.front() != '"' && after.front() != '<')) {
                continue;
            }
            const size_t close = after.find(after.front() == '"' ? '"' : '>', 1);
            if (close == std::string_view::npos || close == 1) {
                continue;
            }
            const std::filesystem::path found =
                FoundHeader(std::string(after.substr(1, close - 1)), path, word == "include_next");
            if (!found.empty()) {
                const Span foundSpan = scan.Keep(found.native());
                scan.items.push_back(
                    {true, foundSpan, scan.Keep(after.substr(0, close + 1)), conditions()});
                scan.items.back().space = scan.Keep(nesting.Enclosing());
                scan.includes.push_back({foundSpan, scan.items.back().list});
            }
        }
    }
    if (lines.Failed()) {
        // A file that cannot be read to its end gives nothing.
        scan = DefineScan();
        return false;
    }
    return true;
}

// Adds a file's scan to the run's, in the file's order: the bounds on what
// is kept are met here, where the files come one after another.
void SourceParser::ApplyDefineScan(const DefineScan& scan, const GatheredConditions& outer,
                                   const std::string& key, bool runFile) {
    typeNamesGathered_ = true;
    for (const std::string& name : scan.typeNames) {
        if (gatheredTypeNames_.size() >= kMaxGatheredTypeNames) {
            break;
        }
        gatheredTypeNames_.insert(name);
    }
    const std::string* runKey = runFile ? &key : nullptr;
    const uint32_t pass = gatheredPasses_++;
    if (runFile) {
        gatheredRunFiles_.insert(key);
    }
    const size_t definesBegin = gathered_.size();
    std::vector<std::shared_ptr<const GatheredConditions>> lists(scan.listEnds.size());
    auto conditions = [&](size_t list) {
        if (lists[list] == nullptr) {
            auto all = std::make_shared<GatheredConditions>(outer);
            for (size_t i = list == 0 ? 0 : scan.listEnds[list - 1]; i < scan.listEnds[list]; ++i) {
                all->emplace_back(std::string(scan.View(scan.conditions[i].text)),
                                  scan.conditions[i].holds);
            }
            lists[list] = std::move(all);
        }
        return lists[list];
    };
    for (const auto& [name, list] : scan.inlineNamespaces) {
        if (gatheredInlineNamespaces_.size() < kMaxInlineNamespaces) {
            gatheredInlineNamespaces_.emplace_back(name, conditions(list));
        }
    }
    for (const auto& [name, list] : scan.plainMacroNamespaces) {
        if (gatheredPlainMacroNamespaces_.size() < kMaxInlineNamespaces) {
            gatheredPlainMacroNamespaces_.emplace_back(name, conditions(list));
        }
    }
    // The file's #define lines so far, by name, for the #undef lines after
    // them.
    std::unordered_map<std::string_view, std::vector<size_t>> definedHere;
    for (const DefineScan::Item& item : scan.items) {
        if (item.undef && item.foreign) {
            std::vector<std::pair<std::string, std::shared_ptr<const GatheredConditions>>>& undefs =
                gatheredForeignUndefs_[key];
            if (undefs.size() < kMaxForeignUndefs) {
                undefs.emplace_back(std::string(scan.View(item.name)), conditions(item.list));
            }
            // It takes back as well what the files the file included
            // before it define ("#include_next <complex.h>" then "#undef
            // complex"): after the file, the name is not defined.
            if (item.includesBefore > 0 && gatheredIncludedUndefs_.size() < kMaxForeignUndefs) {
                GatheredIncludedUndef undef{
                    std::string(scan.View(item.name)), conditions(item.list), {}};
                for (size_t k = 0; k < item.includesBefore; ++k) {
                    undef.files.push_back(GatheredFileKey(
                        std::string(scan.View(scan.includes[k].found)), gatheredFolders_));
                }
                gatheredIncludedUndefs_.push_back(std::move(undef));
            }
            continue;
        }
        if (item.undef) {
            const auto defines = definedHere.find(scan.View(item.name));
            if (defines != definedHere.end() && gatheredUndefs_.size() < gatherLimits_.defines) {
                gatheredUndefs_.push_back({conditions(item.list), defines->second});
            }
            continue;
        }
        if (item.include && item.byMacro) {
            if (gatheredMacroIncludes_.size() < gatherLimits_.includes) {
                gatheredMacroIncludes_.push_back(
                    {key, std::string(scan.View(item.name)), conditions(item.list)});
            }
        } else if (item.include) {
            if (gatheredIncludes_.size() < gatherLimits_.includes) {
                gatheredIncludes_.emplace_back(std::string(scan.View(item.name)),
                                               conditions(item.list));
            }
            if (gatheredIncludeLines_.size() < kMaxIncludeLines) {
                gatheredIncludeLines_.push_back({std::string(scan.View(item.name)), definesBegin,
                                                 gathered_.size(), conditions(item.list)});
            }
            if (gatheredIncludeEdges_.size() < gatherLimits_.includes) {
                gatheredIncludeEdges_.push_back({key,
                                                 {},
                                                 std::string(scan.View(item.name)),
                                                 conditions(item.list),
                                                 std::string(scan.View(item.space))});
            }
            if (runKey != nullptr && gatheredRunIncludes_.size() < gatherLimits_.includes) {
                gatheredRunIncludes_.push_back({*runKey, std::string(scan.View(item.definition)),
                                                std::string(scan.View(item.name)),
                                                conditions(item.list)});
            }
        } else if (gathered_.size() < gatherLimits_.defines) {
            std::string_view definition = scan.View(item.definition);
            bool cut = item.cut;
            if (gatheredText_ + definition.size() > gatherLimits_.text) {
                definition = {};
                cut = true;
            }
            gatheredText_ += definition.size();
            definedHere[scan.View(item.name)].push_back(gathered_.size());
            gatheredDefineFiles_.push_back(pass);
            gathered_.push_back({std::string(scan.View(item.name)), std::string(definition), cut,
                                 conditions(item.list)});
        }
    }
    for (const DefineScan::Scoped& scoped : scan.scoped) {
        if (gatheredScopedDefines_.size() >= gatherLimits_.defines) {
            break;
        }
        gatheredScopedDefines_.push_back(
            {std::string(scan.View(scoped.include.found)), std::string(scan.View(scoped.name)),
             std::string(scan.View(scoped.definition)), scoped.cut, conditions(scoped.list),
             conditions(scoped.include.list)});
    }
    if (runFile) {
        gatheredRunDefines_.try_emplace(key, definesBegin, gathered_.size());
    }
    if (gathered_.size() > definesBegin) {
        gatheredFileDefines_[key].emplace_back(definesBegin, gathered_.size());
    }
}

void SourceParser::GatherDefines(const std::vector<std::string>& paths, size_t threads) {
    for (const std::string& path : paths) {
        for (size_t at = 0; at != std::string::npos; at = path.find('/', at + 1)) {
            runFileNames_.insert(path.substr(path[at] == '/' ? at + 1 : at));
        }
    }
    // Each file is read and scanned by one of `threads` readers (this
    // thread and helpers), which depends on the file alone; its scan joins
    // the run's here, in the files' order, the first of two paths to one
    // file (by key) counting. A short list does not pay for the threads.
    constexpr size_t kFilesPerThread = 16;
    threads = std::min(threads, paths.size() / kFilesPerThread);
    if (threads < 2) {
        for (const std::string& path : paths) {
            GatherDefinesOf(path, {}, true);
        }
        return;
    }
    std::vector<DefineScan> scans(paths.size());
    std::vector<std::atomic<bool>> done(paths.size());
    std::atomic<size_t> claimed{0};
    // Reads and scans the next file no one has taken; false when none is left.
    auto scanNext = [&](std::unordered_map<std::string, std::string>& folders,
                        std::unique_ptr<char[]>& buffer) {
        const size_t i = claimed.fetch_add(1, std::memory_order_relaxed);
        if (i >= paths.size()) {
            return false;
        }
        DefineScan& scan = scans[i];
        try {
            std::string key = GatheredFileKey(paths[i], folders);
            scan.read = ScanDefines(paths[i], buffer, scan);
            scan.key = std::move(key);
        } catch (const std::exception&) {
            scan = DefineScan();
            scan.failed = true;
        }
        done[i].store(true, std::memory_order_release);
        done[i].notify_one();
        return true;
    };
    // This thread is one of the readers: it takes a file whenever the one
    // whose turn it is has not been scanned yet.
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&scanNext] {
                std::unordered_map<std::string, std::string> folders;
                std::unique_ptr<char[]> buffer;
                while (scanNext(folders, buffer)) {
                }
            });
        } catch (const std::system_error&) {
            break; // no more threads to be had: fewer hands read
        }
    }
    std::unordered_map<std::string, std::string> folders;
    for (size_t i = 0; i < paths.size(); ++i) {
        while (!done[i].load(std::memory_order_acquire)) {
            if (!scanNext(folders, gatherBuffer_)) {
                done[i].wait(false, std::memory_order_acquire);
            }
        }
        DefineScan& scan = scans[i];
        if (scan.failed) {
            GatherDefinesOf(paths[i], {}, true);
        } else if (gatheredFiles_.insert(scan.key).second && scan.read) {
            ApplyDefineScan(scan, {}, scan.key, true);
        }
        scan = DefineScan();
    }
}

void SourceParser::GatherRunMacros(const std::vector<std::string>& paths, size_t threads) {
    std::vector<std::string> sorted = paths;
    std::ranges::sort(sorted);
    GatherDefines(sorted, threads);
    DefineGatheredMacros();
}

// What the #define pass holds, for tests that compare two ways of gathering.
std::string SourceParser::GatheredDump() const {
    std::string out;
    auto conditions = [&out](const GatheredConditions& list) {
        for (const auto& [text, holds] : list) {
            out += holds ? " [" : " [!";
            out += text;
            out += ']';
        }
    };
    for (const std::string& file : gatheredFiles_) {
        out += "file " + file + '\n';
    }
    for (const GatheredDefine& define : gathered_) {
        out +=
            "define " + define.name + (define.cut ? " cut" : "") + " {" + define.definition + '}';
        conditions(*define.conditions);
        out += '\n';
    }
    for (const auto& [file, list] : gatheredIncludes_) {
        out += "include " + file;
        conditions(*list);
        out += '\n';
    }
    for (const GatheredScopedDefine& scoped : gatheredScopedDefines_) {
        out += "scoped " + scoped.name + (scoped.cut ? " cut" : "") + " {" + scoped.definition +
               "} in " + scoped.found;
        conditions(*scoped.defineConditions);
        conditions(*scoped.includeConditions);
        out += '\n';
    }
    out += "text " + std::to_string(gatheredText_) + '\n';
    return out;
}

size_t SourceParser::FollowMacroIncludes(size_t from) {
    const size_t end = gatheredMacroIncludes_.size();
    std::unordered_map<std::string_view, std::vector<size_t>> definesOf;
    for (size_t i = from; i < end; ++i) {
        definesOf.try_emplace(gatheredMacroIncludes_[i].macro);
    }
    for (size_t d = 0; d < gathered_.size(); ++d) {
        if (const auto name = definesOf.find(gathered_[d].name); name != definesOf.end()) {
            name->second.push_back(d);
        }
    }
    for (size_t i = from; i < end; ++i) {
        const GatheredMacroInclude& include = gatheredMacroIncludes_[i];
        bool followed = false;
        for (const size_t d : definesOf.at(include.macro)) {
            // A text naming a header as an #include does: "name" or <name>.
            std::string_view text = gathered_[d].definition;
            text = Trimmed(text.substr(0, std::min(text.find("//"), text.find("/*"))));
            if (text.size() < 3 || (text.front() != '"' && text.front() != '<') ||
                text.back() != (text.front() == '"' ? '"' : '>')) {
                continue;
            }
            const std::filesystem::path found =
                FoundHeader(std::string(text.substr(1, text.size() - 2)), include.file);
            if (found.empty()) {
                continue;
            }
            followed = true;
            auto conditions = std::make_shared<GatheredConditions>(*include.conditions);
            conditions->insert(conditions->end(), gathered_[d].conditions->begin(),
                               gathered_[d].conditions->end());
            if (gatheredIncludes_.size() < gatherLimits_.includes) {
                gatheredIncludes_.emplace_back(found.native(), conditions);
            }
            if (gatheredIncludeLines_.size() < kMaxIncludeLines) {
                gatheredIncludeLines_.push_back({found.native(), 0, 0, conditions});
            }
            if (gatheredIncludeEdges_.size() < gatherLimits_.includes) {
                gatheredIncludeEdges_.push_back({include.file, {}, found.native(), conditions});
            }
        }
        // An #include whose macro gave no header name is kept as an edge to
        // no file: what it reads is not known.
        if (!followed && gatheredIncludeEdges_.size() < gatherLimits_.includes) {
            gatheredIncludeEdges_.push_back({include.file, {}, {}, include.conditions});
        }
    }
    return end;
}

// The macros the run's files define where the branches around the
// #define are read, taken as defined from the first file on. A branch
// depends on the set being found, so the set is grown from nothing until
// it no longer changes (a few rounds: each round reads one level deeper).
// The set depends on what the files hold, never on their order.
void SourceParser::DefineGatheredMacros() {
    // The files the run's files include, after the run's own: where both
    // define a macro, the run's definition is the one taken.
    // An #include naming a macro is followed once the files reached so far
    // are gathered, the #define lines that give the macro's text among them.
    for (size_t i = 0, macroIncludes = 0;;) {
        for (; i < gatheredIncludes_.size() && gatheredFiles_.size() < kMaxIncludedFiles; ++i) {
            const auto included = gatheredIncludes_[i];
            GatherDefinesOf(included.first, *included.second, false);
        }
        if (macroIncludes == gatheredMacroIncludes_.size()) {
            break;
        }
        macroIncludes = FollowMacroIncludes(macroIncludes);
    }
    gatheredMacroIncludes_.clear();
    gatheredIncludes_.clear();
    gatheredFiles_.clear();
    gatheredPaths_.clear();
    gatheredAgain_ = 0;
    gatherBuffer_.reset();
    // The run's files that others include, each with the lines including
    // it; and the #define lines an included file takes back.
    constexpr uint32_t kNoFile = ~uint32_t(0);
    std::vector<uint32_t> fileOf(gathered_.size(), kNoFile);
    std::vector<std::pair<size_t, size_t>> fileDefines;
    std::unordered_map<std::string_view, uint32_t> runFileIds;
    runFileNumbers_.clear();
    runMacroGroups_.clear();
    runMacroGroupSeenBy_.clear();
    for (const auto& [key, range] : gatheredRunDefines_) {
        const auto id = static_cast<uint32_t>(fileDefines.size());
        runFileIds.emplace(key, id);
        runFileNumbers_.emplace(key, id);
        fileDefines.push_back(range);
        for (size_t i = range.first; i < range.second; ++i) {
            fileOf[i] = id;
        }
    }
    // (file, the conditions of a line including it): the lists stay in
    // gatheredIncludeLines_ until the end.
    std::vector<std::pair<uint32_t, const GatheredConditions*>> includedUnder;
    for (const GatheredIncludeLine& line : gatheredIncludeLines_) {
        const std::string key = GatheredFileKey(line.found, gatheredFolders_);
        if (const auto file = runFileIds.find(key); file != runFileIds.end()) {
            includedUnder.emplace_back(file->second, line.conditions.get());
        }
        const auto undefs = gatheredForeignUndefs_.find(key);
        if (undefs == gatheredForeignUndefs_.end() || line.definesBegin == line.definesEnd) {
            continue;
        }
        std::unordered_map<std::string_view, std::vector<size_t>> cancels;
        for (const auto& undef : undefs->second) {
            cancels.try_emplace(undef.first);
        }
        for (size_t i = line.definesBegin; i < line.definesEnd; ++i) {
            if (const auto name = cancels.find(gathered_[i].name); name != cancels.end()) {
                name->second.push_back(i);
            }
        }
        for (const auto& [name, conditions] : undefs->second) {
            const std::vector<size_t>& lines = cancels.at(name);
            if (!lines.empty() && gatheredUndefs_.size() < gatherLimits_.defines) {
                gatheredUndefs_.push_back({conditions, lines});
            }
        }
    }
    for (const GatheredIncludedUndef& undef : gatheredIncludedUndefs_) {
        std::vector<size_t> lines;
        for (const std::string& file : undef.files) {
            const auto ranges = gatheredFileDefines_.find(file);
            if (ranges == gatheredFileDefines_.end()) {
                continue;
            }
            for (const auto& [begin, end] : ranges->second) {
                for (size_t i = begin; i < end; ++i) {
                    if (gathered_[i].name == undef.name) {
                        lines.push_back(i);
                    }
                }
            }
        }
        if (!lines.empty() && gatheredUndefs_.size() < gatherLimits_.defines) {
            gatheredUndefs_.push_back({undef.conditions, std::move(lines)});
        }
    }
    gatheredIncludedUndefs_.clear();
    gatheredFileDefines_.clear();
    gatheredRunDefines_.clear();
    gatheredForeignUndefs_.clear();
    gatheredFolders_.clear();
    std::set<std::string, std::less<>> defined;
    // The distinct names of the #define lines (sorted), so that a name many
    // files define is taken once.
    std::vector<std::string_view> names;
    names.reserve(gathered_.size());
    for (const GatheredDefine& define : gathered_) {
        names.push_back(define.name);
    }
    std::ranges::sort(names);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    auto indexOf = [&names](std::string_view name) {
        const auto at = std::ranges::lower_bound(names, name);
        return at != names.end() && *at == name ? static_cast<size_t>(at - names.begin())
                                                : names.size();
    };
    // The distinct lists of conditions (the #define lines of a run of a
    // file's lines share one) and the distinct condition texts in them.
    std::vector<size_t> nameOf;
    std::vector<size_t> listOf;
    std::vector<const GatheredConditions*> lists;
    std::unordered_map<const GatheredConditions*, size_t> listIds;
    nameOf.reserve(gathered_.size());
    listOf.reserve(gathered_.size());
    for (const GatheredDefine& define : gathered_) {
        nameOf.push_back(indexOf(define.name));
        const auto [list, added] = listIds.try_emplace(define.conditions.get(), lists.size());
        if (added) {
            lists.push_back(define.conditions.get());
        }
        listOf.push_back(list->second);
    }
    std::vector<size_t> undefListOf;
    undefListOf.reserve(gatheredUndefs_.size());
    for (const GatheredUndef& undef : gatheredUndefs_) {
        const auto [list, added] = listIds.try_emplace(undef.conditions.get(), lists.size());
        if (added) {
            lists.push_back(undef.conditions.get());
        }
        undefListOf.push_back(list->second);
    }
    std::vector<std::pair<uint32_t, size_t>> includedUnderList; // (file, list)
    includedUnderList.reserve(includedUnder.size());
    for (const auto& [file, conditions] : includedUnder) {
        const auto [list, added] = listIds.try_emplace(conditions, lists.size());
        if (added) {
            lists.push_back(conditions);
        }
        includedUnderList.emplace_back(file, list->second);
    }
    std::vector<std::string_view> texts;
    std::unordered_map<std::string_view, size_t> textIds;
    std::vector<std::pair<size_t, bool>> terms; // (text, whether it must hold)
    std::vector<size_t> termEnds;               // of each list, in terms
    std::vector<std::vector<size_t>> listsOfText;
    for (size_t l = 0; l < lists.size(); ++l) {
        for (const auto& [text, holds] : *lists[l]) {
            const auto [known, added] = textIds.try_emplace(text, texts.size());
            if (added) {
                texts.push_back(text);
                listsOfText.emplace_back();
            }
            terms.emplace_back(known->second, holds);
            std::vector<size_t>& in = listsOfText[known->second];
            if (in.empty() || in.back() != l) {
                in.push_back(l);
            }
        }
        termEnds.push_back(terms.size());
    }
    std::vector<std::vector<size_t>> definesOfList(lists.size());
    for (size_t i = 0; i < gathered_.size(); ++i) {
        definesOfList[listOf[i]].push_back(i);
    }
    std::vector<std::vector<size_t>> undefsOfList(lists.size());
    for (size_t u = 0; u < gatheredUndefs_.size(); ++u) {
        undefsOfList[undefListOf[u]].push_back(u);
    }
    // A condition's value depends on its text and on which of the names it
    // asks about are in the set, so when the set changes only the texts
    // that asked about a changed name are weighed again, and only the lists
    // holding a text whose value changed. Each text keeps the names it
    // asked about.
    std::vector<char> textFalse(texts.size(), 0);
    std::vector<std::vector<size_t>> textsOfName(names.size());
    std::vector<std::string_view> asked;
    // The value a macro gives a condition ("#if RENAMING" with "#define
    // RENAMING 0" is false, "#if HAS(X)" is what HAS makes of X) is its
    // first #define line read with the set, as for the macros taken at the
    // end.
    constexpr size_t kNoBody = ~size_t(0);
    std::vector<size_t> bodyLine(names.size(), kNoBody);
    std::unordered_map<size_t, std::string> bodyTexts;
    std::unordered_map<size_t, std::optional<CppMacro>> calledMacros;
    std::unordered_map<std::string, std::string> callTexts; // by line and arguments
    CppConditionMacros macros;
    macros.bodyOf = [&](std::string_view name) -> const std::string* {
        const size_t n = indexOf(name);
        if (n >= names.size() || bodyLine[n] == kNoBody || gathered_[bodyLine[n]].cut ||
            gathered_[bodyLine[n]].definition.starts_with('(')) {
            return nullptr;
        }
        const auto [text, added] = bodyTexts.try_emplace(bodyLine[n]);
        if (added) {
            std::string_view definition = gathered_[bodyLine[n]].definition;
            definition =
                definition.substr(0, std::min(definition.find("//"), definition.find("/*")));
            AppendMacroText(text->second, definition);
        }
        return &text->second;
    };
    macros.call = [&](std::string_view name,
                      const std::vector<std::string>& arguments) -> const std::string* {
        const size_t n = indexOf(name);
        if (n >= names.size() || bodyLine[n] == kNoBody ||
            !gathered_[bodyLine[n]].definition.starts_with('(')) {
            return nullptr;
        }
        auto [macro, added] = calledMacros.try_emplace(bodyLine[n]);
        if (added) {
            macro->second = ParsedCppMacro(gathered_[bodyLine[n]].definition);
        }
        if (!macro->second) {
            return nullptr;
        }
        std::string key = std::to_string(bodyLine[n]);
        for (const std::string& argument : arguments) {
            key += '\0';
            key += argument;
        }
        auto [text, made] = callTexts.try_emplace(std::move(key));
        if (made) {
            text->second = CppMacroCallText(*macro->second, arguments);
        }
        return &text->second;
    };
    // Which file a condition is in is not kept here: a header is known to
    // be found in the system's folders, and known to be missing only when
    // written in angle brackets (a quoted one may lie beside the file).
    macros.hasInclude = [](std::string_view header, bool angled) -> std::optional<bool> {
        if (!FoundHeader(std::string(header), {}).empty()) {
            return true;
        }
        return angled ? std::optional<bool>(false) : std::nullopt;
    };
    std::vector<char> listRead(lists.size(), 0);
    // For each #define line, how many #undef lines read after it take it
    // back; it defines its name where it is read and none does.
    std::vector<uint32_t> takenBack(gathered_.size(), 0);
    // For each of the run's files, how many lines include it and how many
    // of those are read: one that others include defines only where one
    // of them is read.
    std::vector<uint32_t> includers(fileDefines.size(), 0);
    std::vector<uint32_t> readIncluders(fileDefines.size(), 0);
    std::vector<std::vector<uint32_t>> filesIncludedUnder(lists.size());
    for (const auto& [file, list] : includedUnderList) {
        ++includers[file];
        filesIncludedUnder[list].push_back(file);
    }
    auto fileIsRead = [&](uint32_t file) {
        return file == kNoFile || includers[file] == 0 || readIncluders[file] != 0;
    };
    // The order in which the #define lines give a macro its text, the first
    // read taking it: the lines of the run's files that others of the run
    // include come before the rest. Where two of the run's files give one
    // macro other texts, the library's own headers see the text that
    // reaches them through their #include lines; a header none of them
    // includes (an older version's copy of a settings header) is what only
    // a user including it alone would see. Otherwise the paths' order
    // decides.
    std::vector<size_t> takeOrder(gathered_.size());
    std::iota(takeOrder.begin(), takeOrder.end(), size_t{0});
    std::stable_partition(takeOrder.begin(), takeOrder.end(), [&](size_t i) {
        return fileOf[i] != kNoFile && includers[fileOf[i]] != 0;
    });
    auto defines = [&](size_t i) {
        return listRead[listOf[i]] != 0 && takenBack[i] == 0 && fileIsRead(fileOf[i]);
    };
    // A condition that a name is not yet defined, around the #define of
    // that name ("#if !defined(HAS_MOVE)" ... "#define HAS_MOVE 1", or the
    // #elif after "#ifdef HAS_MOVE" ... "#error set by hand"), is weighed as
    // the compiler reads it there: before its own #define lines, so with
    // the name defined only where another file, or a line of its file
    // before them, defines it (else the set never settles and the last
    // round decides).
    std::vector<std::vector<size_t>> ownNames(texts.size());
    std::vector<size_t> firstUnder(texts.size(), kNoBody);
    std::vector<size_t> ownTexts;
    auto testsNotDefined = [&](size_t term, std::string_view name) {
        const std::string_view text = texts[terms[term].first];
        return terms[term].second ? TestsNotDefined(text, name) : TestsDefinedAlone(text, name);
    };
    for (size_t l = 0; l < lists.size(); ++l) {
        for (size_t term = l == 0 ? 0 : termEnds[l - 1]; term < termEnds[l]; ++term) {
            const size_t t = terms[term].first;
            for (const size_t i : definesOfList[l]) {
                if (terms[term].second) {
                    firstUnder[t] = std::min(firstUnder[t], i);
                }
                if (std::ranges::find(ownNames[t], nameOf[i]) == ownNames[t].end() &&
                    testsNotDefined(term, gathered_[i].name)) {
                    firstUnder[t] = std::min(firstUnder[t], i);
                    if (ownNames[t].empty()) {
                        ownTexts.push_back(t);
                    }
                    ownNames[t].push_back(nameOf[i]);
                }
            }
        }
    }
    // A file of the run included under a test that a name it defines is not
    // defined yet ("#if !defined(PLATFORM_CONFIG)" around the #include of
    // the header that defines it) is weighed as the compiler reads it
    // there too: before that file's #define lines.
    std::vector<std::vector<uint32_t>> filesUnderText(texts.size());
    for (const auto& [file, l] : includedUnderList) {
        for (size_t term = l == 0 ? 0 : termEnds[l - 1]; term < termEnds[l]; ++term) {
            const size_t t = terms[term].first;
            if (!terms[term].second ||
                std::ranges::find(filesUnderText[t], file) != filesUnderText[t].end()) {
                continue;
            }
            bool own = false;
            for (size_t i = fileDefines[file].first; i < fileDefines[file].second; ++i) {
                if (TestsNotDefined(texts[t], gathered_[i].name)) {
                    own = true;
                    if (std::ranges::find(ownNames[t], nameOf[i]) == ownNames[t].end()) {
                        if (ownNames[t].empty()) {
                            ownTexts.push_back(t);
                        }
                        ownNames[t].push_back(nameOf[i]);
                    }
                }
            }
            if (own) {
                filesUnderText[t].push_back(file);
            }
        }
    }
    std::vector<std::vector<size_t>> linesOfName(names.size());
    for (size_t i = 0; i < gathered_.size(); ++i) {
        linesOfName[nameOf[i]].push_back(i);
    }
    auto underText = [&](size_t i, size_t t) {
        if (fileOf[i] != kNoFile &&
            std::ranges::find(filesUnderText[t], fileOf[i]) != filesUnderText[t].end()) {
            return true;
        }
        const size_t l = listOf[i];
        for (size_t term = l == 0 ? 0 : termEnds[l - 1]; term < termEnds[l]; ++term) {
            if (terms[term].first == t &&
                (terms[term].second || TestsDefinedAlone(texts[t], gathered_[i].name))) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string_view> hidden;
    auto weigh = [&](size_t t) {
        asked.clear();
        hidden.clear();
        for (const size_t n : ownNames[t]) {
            const bool definedBefore = std::ranges::any_of(linesOfName[n], [&](size_t i) {
                return defines(i) && !underText(i, t) &&
                       (i < firstUnder[t] ||
                        gatheredDefineFiles_[i] != gatheredDefineFiles_[firstUnder[t]]);
            });
            if (!definedBefore) {
                hidden.push_back(names[n]);
            }
        }
        const bool isFalse =
            ConditionIsFalse(texts[t], DefinedNames(defined, &asked, &hidden), macros);
        for (const std::string_view name : asked) {
            const size_t n = indexOf(name);
            if (n < names.size() && (textsOfName[n].empty() || textsOfName[n].back() != t)) {
                textsOfName[n].push_back(t);
            }
        }
        return static_cast<char>(isFalse ? 1 : 0);
    };
    // Whether a list's branches are read: each condition has the value it
    // needs.
    auto isRead = [&](size_t l) {
        for (size_t term = l == 0 ? 0 : termEnds[l - 1]; term < termEnds[l]; ++term) {
            if ((textFalse[terms[term].first] != 0) == terms[term].second) {
                return false;
            }
        }
        return true;
    };
    for (size_t t = 0; t < texts.size(); ++t) {
        textFalse[t] = weigh(t);
    }
    // For each name, how many of its #define lines define it.
    std::vector<size_t> readLines(names.size(), 0);
    for (size_t l = 0; l < lists.size(); ++l) {
        listRead[l] = isRead(l) ? 1 : 0;
        if (listRead[l] != 0) {
            for (const size_t u : undefsOfList[l]) {
                for (const size_t i : gatheredUndefs_[u].cancels) {
                    ++takenBack[i];
                }
            }
            for (const uint32_t file : filesIncludedUnder[l]) {
                ++readIncluders[file];
            }
        }
    }
    for (size_t i = 0; i < gathered_.size(); ++i) {
        readLines[nameOf[i]] += defines(i) ? 1 : 0;
    }
    // A list whose branches are read, or no longer read: its #define
    // lines define or no longer do, its #undef lines take back or no
    // longer do, and the files its #include lines include are read or
    // no longer are.
    auto switchList = [&](size_t l, bool read) {
        for (const size_t i : definesOfList[l]) {
            if (takenBack[i] == 0 && fileIsRead(fileOf[i])) {
                if (read) {
                    ++readLines[nameOf[i]];
                } else {
                    --readLines[nameOf[i]];
                }
            }
        }
        for (const uint32_t file : filesIncludedUnder[l]) {
            const bool before = fileIsRead(file);
            readIncluders[file] = read ? readIncluders[file] + 1 : readIncluders[file] - 1;
            if (before == fileIsRead(file)) {
                continue;
            }
            for (size_t i = fileDefines[file].first; i < fileDefines[file].second; ++i) {
                if (listRead[listOf[i]] != 0 && takenBack[i] == 0) {
                    if (before) {
                        --readLines[nameOf[i]];
                    } else {
                        ++readLines[nameOf[i]];
                    }
                }
            }
        }
        for (const size_t u : undefsOfList[l]) {
            for (const size_t i : gatheredUndefs_[u].cancels) {
                const bool before = defines(i);
                takenBack[i] = read ? takenBack[i] + 1 : takenBack[i] - 1;
                if (before != defines(i)) {
                    if (before) {
                        --readLines[nameOf[i]];
                    } else {
                        ++readLines[nameOf[i]];
                    }
                }
            }
        }
    };
    std::vector<char> textDirty(texts.size(), 0);
    std::vector<char> listDirty(lists.size(), 0);
    std::vector<size_t> dirtyTexts;
    std::vector<size_t> dirtyLists;
    // A round marks the names of the #define lines it reads, and the set is
    // made again only when the marks change.
    std::vector<char> marked(names.size(), 0);
    std::vector<char> next(names.size(), 0);
    std::vector<size_t> nextBody(names.size(), kNoBody);
    for (int round = 0; round < 16; ++round) {
        for (size_t n = 0; n < names.size(); ++n) {
            next[n] = readLines[n] != 0 ? 1 : 0;
        }
        std::ranges::fill(nextBody, kNoBody);
        for (const size_t i : takeOrder) {
            if (defines(i) && nextBody[nameOf[i]] == kNoBody) {
                nextBody[nameOf[i]] = i;
            }
        }
        const bool ownChanged =
            std::ranges::any_of(ownTexts, [&](size_t t) { return weigh(t) != textFalse[t]; });
        if (!ownChanged && next == marked && nextBody == bodyLine) {
            break;
        }
        // The set holds the marked names, in the names' order: one walk
        // along both takes out and puts in the names whose mark changed.
        auto at = defined.begin();
        for (size_t n = 0; n < names.size(); ++n) {
            if (marked[n] != 0) {
                at = next[n] != 0 ? std::next(at) : defined.erase(at);
            } else if (next[n] != 0) {
                defined.emplace_hint(at, names[n]);
            }
            if (marked[n] != next[n] || bodyLine[n] != nextBody[n]) {
                for (const size_t t : textsOfName[n]) {
                    if (textDirty[t] == 0) {
                        textDirty[t] = 1;
                        dirtyTexts.push_back(t);
                    }
                }
            }
        }
        std::swap(marked, next);
        std::swap(bodyLine, nextBody);
        for (const size_t t : ownTexts) {
            if (textDirty[t] == 0) {
                textDirty[t] = 1;
                dirtyTexts.push_back(t);
            }
        }
        // The values for the new set.
        for (size_t d = 0; d < dirtyTexts.size(); ++d) {
            const size_t t = dirtyTexts[d];
            textDirty[t] = 0;
            const char isFalse = weigh(t);
            if (isFalse != textFalse[t]) {
                textFalse[t] = isFalse;
                for (const size_t l : listsOfText[t]) {
                    if (listDirty[l] == 0) {
                        listDirty[l] = 1;
                        dirtyLists.push_back(l);
                    }
                }
            }
        }
        dirtyTexts.clear();
        for (const size_t l : dirtyLists) {
            listDirty[l] = 0;
            const char read = isRead(l) ? 1 : 0;
            if (read != listRead[l]) {
                listRead[l] = read;
                switchList(l, read != 0);
            }
        }
        dirtyLists.clear();
    }
    // The namespaces declared inline where the branches around the
    // declaration are read with the set found.
    auto branchRead = [&](const GatheredConditions& conditions) {
        return std::ranges::none_of(conditions, [&](const auto& condition) {
            return ConditionIsFalse(condition.first, DefinedNames(defined), macros) ==
                   condition.second;
        });
    };
    for (const auto& [name, conditions] : gatheredInlineNamespaces_) {
        if (branchRead(*conditions)) {
            cppInlineNamespaces_.insert(name);
        }
    }
    gatheredInlineNamespaces_.clear();
    // A name alone (from a macro's text) that another macro opens without
    // "inline" says nothing of a namespace opened by that name: one macro
    // declares an inline "_" in its library's namespace, another a plain
    // "_" in its own.
    for (const auto& [name, conditions] : gatheredPlainMacroNamespaces_) {
        if (branchRead(*conditions)) {
            cppInlineNamespaces_.erase(name);
        }
    }
    gatheredPlainMacroNamespaces_.clear();
    // Each condition's text weighed once. The map owns its keys: the
    // texts looked up belong to the gathered lines, some of which (the
    // include edges) are freed below while the map is still asked.
    TextMap<Weight> weights;
    auto weightOf = [&](std::string_view text) {
        auto known = weights.find(text);
        if (known == weights.end()) {
            known =
                weights
                    .emplace(std::string(text), WeighCondition(text, DefinedNames(defined), macros))
                    .first;
        }
        return known->second;
    };
    // Which of the run's files see the macros that only files others
    // include define. The #include lines of the gathered files whose
    // conditions may hold are the edges (a path may pass through files the
    // run does not read); a file that defines sees its own, and so do the
    // files reaching it and every file those reach.
    const size_t runFiles = fileDefines.size();
    std::vector<std::vector<uint32_t>> includes(runFiles);
    std::vector<std::vector<uint32_t>> includedBy(runFiles);
    // The folders of the files holding an #include the reader could not
    // follow, and of each file the index of its folder there (kNoFolder:
    // it holds none).
    constexpr uint32_t kNoFolder = ~uint32_t(0);
    std::vector<std::string> computedFolders;
    std::vector<uint32_t> computedFolderOf;
    {
        std::unordered_map<std::string, uint32_t> outside;
        auto node = [&](const std::string& key) {
            if (const auto run = runFileNumbers_.find(key); run != runFileNumbers_.end()) {
                return run->second;
            }
            const auto [at, added] =
                outside.try_emplace(key, static_cast<uint32_t>(runFiles + outside.size()));
            if (added) {
                includes.emplace_back();
                includedBy.emplace_back();
            }
            return at->second;
        };
        std::unordered_map<std::string, std::string> folders;
        std::unordered_map<std::string, uint32_t> folderIds;
        // Of each run file others include, the files including it, each
        // with the namespace the #include line lies in there.
        std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> includers;
        for (const GatheredInclude& include : gatheredIncludeEdges_) {
            const bool mayHold =
                std::ranges::none_of(*include.conditions, [&](const auto& condition) {
                    return weightOf(condition.first) ==
                           (condition.second ? Weight::kFalse : Weight::kTrue);
                });
            if (!mayHold) {
                continue;
            }
            const uint32_t from = node(include.file);
            if (include.found.empty()) {
                std::string folder = std::filesystem::path(include.file).parent_path().string();
                const auto [known, added] =
                    folderIds.try_emplace(folder, static_cast<uint32_t>(computedFolders.size()));
                if (added) {
                    computedFolders.push_back(std::move(folder));
                }
                computedFolderOf.resize(includes.size(), kNoFolder);
                computedFolderOf[from] = known->second;
                continue;
            }
            std::string toKey = GatheredFileKey(include.found, folders);
            const uint32_t to = node(toKey);
            if (to < runFiles) {
                includers[std::move(toKey)].emplace_back(include.file, include.space);
            }
            if (from != to) {
                includes[from].push_back(to);
                includedBy[to].push_back(from);
            }
        }
        gatheredIncludeEdges_.clear();
        computedFolderOf.resize(includes.size(), kNoFolder);
        // A file declares in the namespace that every #include of it lies
        // in, as the including file's own namespace qualifies it: a file
        // included at the top of one that is itself included within
        // "namespace lib {" declares in lib too (a library's generated
        // overloads, included by the file that a namespace's body includes).
        // A file nothing in the run includes is read in the global
        // namespace; an #include line of a file already being worked out
        // (a cycle) adds nothing, as include guards make it.
        //
        // What a file gets through a cycle depends on where the walk
        // entered the cycle, so only an answer that met no file above it on
        // the walk is kept for good; one that did is kept only while that
        // file is still being worked out. Otherwise the answer would depend
        // on which file the walk began with, i.e. on the order of a hash
        // table keyed by paths.
        struct Answer {
            std::optional<std::string> space;
            size_t cut = SIZE_MAX; // the highest walk depth a cycle reached
        };
        struct Provisional {
            std::string space;
            size_t cut;
            uint64_t serial; // of the walk step at depth cut
        };
        std::unordered_map<std::string, std::string> spaces;
        std::unordered_map<std::string, Provisional> provisional;
        std::unordered_map<std::string, size_t> resolving; // key -> depth
        std::vector<uint64_t> walk;                        // serial per depth
        uint64_t serials = 0;
        const std::string noSpace(NamespaceNesting::kNoSpace);
        std::function<Answer(const std::string&)> spaceOf = [&](const std::string& key) -> Answer {
            const auto lines = includers.find(key);
            if (lines == includers.end()) {
                return {std::string(), SIZE_MAX};
            }
            if (const auto known = spaces.find(key); known != spaces.end()) {
                return {known->second, SIZE_MAX};
            }
            if (const auto open = resolving.find(key); open != resolving.end()) {
                return {std::nullopt, open->second};
            }
            if (const auto kept = provisional.find(key); kept != provisional.end()) {
                if (kept->second.cut < walk.size() &&
                    walk[kept->second.cut] == kept->second.serial) {
                    return {kept->second.space, kept->second.cut};
                }
                provisional.erase(kept);
            }
            const size_t depth = walk.size();
            resolving.emplace(key, depth);
            walk.push_back(++serials);
            size_t cut = SIZE_MAX;
            std::optional<std::string> space;
            for (const auto& [from, at] : lines->second) {
                const Answer outer = spaceOf(from);
                cut = std::min(cut, outer.cut);
                if (!outer.space) {
                    continue;
                }
                std::string joined = *outer.space == noSpace || at == noSpace ? noSpace
                                     : outer.space->empty()                   ? at
                                     : at.empty()                             ? *outer.space
                                                  : *outer.space + "::" + at;
                if (space && *space != joined) {
                    space = noSpace;
                    break;
                }
                space = std::move(joined);
            }
            walk.pop_back();
            resolving.erase(key);
            // Included only by files that it includes in turn: read first,
            // at the top of the file level, as include guards make it.
            std::string answer = space.value_or(std::string());
            if (cut >= depth) {
                spaces.emplace(key, answer);
                return {std::move(answer), SIZE_MAX};
            }
            provisional.insert_or_assign(key, Provisional{answer, cut, walk[cut]});
            return {std::move(answer), cut};
        };
        runFileNamespaces_.clear();
        std::vector<std::string_view> included;
        included.reserve(includers.size());
        for (const auto& entry : includers) {
            included.emplace_back(entry.first);
        }
        std::ranges::sort(included); // one walk order whatever the hash table's
        for (const std::string_view view : included) {
            const std::string key(view);
            provisional.clear();
            const std::optional<std::string> space = spaceOf(key).space;
            if (space && !space->empty() && *space != noSpace) {
                runFileNamespaces_.emplace(key, *space);
            }
        }
    }
    // A run file with no #include line the reader follows, that no such
    // line reaches either, may be what an #include the reader could not
    // follow reads: a library's part that it includes by a computed name
    // ("#include BOOST_PP_STRINGIZE(boost/mpl/aux_/preprocessed/...)"),
    // which lies in the folder of the file holding that line or below it.
    // Such a file sees the macros that the files holding the line there
    // see. A file elsewhere, or one linked to others, sees what its links
    // give it, as before.
    std::vector<std::vector<uint64_t>> computedReach(computedFolders.size());
    if (!computedFolders.empty()) {
        std::vector<std::pair<uint32_t, std::string_view>> unlinked;
        for (const auto& [key, number] : runFileNumbers_) {
            if (includes[number].empty() && includedBy[number].empty() &&
                computedFolderOf[number] == kNoFolder) {
                unlinked.emplace_back(number, key);
            }
        }
        for (size_t d = 0; d < computedFolders.size(); ++d) {
            computedReach[d].assign((runFiles + 63) / 64, 0);
            const std::string& folder = computedFolders[d];
            for (const auto& [f, key] : unlinked) {
                if (key.size() > folder.size() && key.starts_with(folder) &&
                    key[folder.size()] == '/') {
                    computedReach[d][f / 64] |= uint64_t(1) << (f % 64);
                }
            }
        }
    }
    std::vector<char> folderMet(computedFolders.size(), 0);
    std::unordered_map<uint32_t, std::vector<uint64_t>> seenBy; // of one defining file
    std::vector<uint32_t> queue;
    std::vector<char> met;
    auto filesSeeing = [&](uint32_t file) -> const std::vector<uint64_t>& {
        auto [seen, added] = seenBy.try_emplace(file);
        if (!added) {
            return seen->second;
        }
        met.assign(includes.size(), 0);
        queue.assign(1, file);
        met[file] = 1;
        auto walk = [&](const std::vector<std::vector<uint32_t>>& edges) {
            for (size_t q = 0; q < queue.size(); ++q) {
                for (const uint32_t to : edges[queue[q]]) {
                    if (met[to] == 0) {
                        met[to] = 1;
                        queue.push_back(to);
                    }
                }
            }
        };
        walk(includedBy);
        walk(includes);
        seen->second.assign((runFiles + 63) / 64, 0);
        std::ranges::fill(folderMet, 0);
        for (const uint32_t f : queue) {
            if (f < runFiles) {
                seen->second[f / 64] |= uint64_t(1) << (f % 64);
            }
            if (const uint32_t d = computedFolderOf[f]; d != kNoFolder && folderMet[d] == 0) {
                folderMet[d] = 1;
                for (size_t w = 0; w < computedReach[d].size(); ++w) {
                    seen->second[w] |= computedReach[d][w];
                }
            }
        }
        return seen->second;
    };
    // The macros of a file no other includes reach what it includes, and
    // the files that include nothing the reader follows: such a file can
    // only be read after another header a user includes first (one that
    // declares what it uses), while one that includes what it needs reads
    // what those give it and nothing of a header it never reaches (a
    // library's other header, whose macros name its own declarations).
    std::vector<uint64_t> fragments((runFiles + 63) / 64, 0);
    for (uint32_t f = 0; f < runFiles; ++f) {
        if (includes[f].empty()) {
            fragments[f / 64] |= uint64_t(1) << (f % 64);
        }
    }
    {
        std::map<std::vector<uint32_t>, uint32_t> groupOf;
        constexpr uint32_t kEverywhere = ~uint32_t(0);
        std::vector<uint32_t> definers;
        for (size_t n = 0; n < names.size(); ++n) {
            definers.clear();
            bool everywhere = false;
            for (const size_t i : linesOfName[n]) {
                if (!defines(i)) {
                    continue;
                }
                if (fileOf[i] == kNoFile) {
                    everywhere = true;
                    break;
                }
                definers.push_back(fileOf[i]);
            }
            if (everywhere || definers.empty()) {
                continue;
            }
            std::ranges::sort(definers);
            definers.erase(std::unique(definers.begin(), definers.end()), definers.end());
            auto [group, added] = groupOf.try_emplace(definers, kEverywhere);
            if (added) {
                std::vector<uint64_t> seen((runFiles + 63) / 64, 0);
                for (const uint32_t file : definers) {
                    const std::vector<uint64_t>& by = filesSeeing(file);
                    for (size_t w = 0; w < seen.size(); ++w) {
                        seen[w] |= by[w];
                    }
                    if (includedBy[file].empty()) {
                        for (size_t w = 0; w < seen.size(); ++w) {
                            seen[w] |= fragments[w];
                        }
                    }
                }
                size_t seeing = 0;
                for (const uint64_t word : seen) {
                    seeing += static_cast<size_t>(std::popcount(word));
                }
                if (seeing < runFiles) {
                    group->second = static_cast<uint32_t>(runMacroGroupSeenBy_.size());
                    runMacroGroupSeenBy_.push_back(std::move(seen));
                }
            }
            if (group->second != kEverywhere) {
                runMacroGroups_.emplace(names[n], group->second);
            }
        }
    }
    // The macros a run's file reads from the file including it, where the
    // lines defining and including may be read.
    includerMacros_.clear();
    if (language_ == kLangCpp) {
        auto mayHold = [&](const GatheredConditions& conditions) {
            return std::ranges::none_of(conditions, [&](const auto& condition) {
                return weightOf(condition.first) ==
                       (condition.second ? Weight::kFalse : Weight::kTrue);
            });
        };
        std::unordered_map<std::string, std::string> folders;
        for (const GatheredScopedDefine& scoped : gatheredScopedDefines_) {
            if (scoped.cut || !mayHold(*scoped.defineConditions) ||
                !mayHold(*scoped.includeConditions)) {
                continue;
            }
            std::string key = GatheredFileKey(scoped.found, folders);
            if (!runFileNumbers_.contains(key)) {
                continue;
            }
            auto& macros = includerMacros_[std::move(key)];
            if (std::ranges::none_of(macros,
                                     [&](const auto& m) { return m.first == scoped.name; })) {
                macros.emplace_back(scoped.name, scoped.definition);
            }
        }
    }
    gatheredScopedDefines_.clear();
    if (runMacroGroups_.empty()) {
        runFileNumbers_.clear();
    }
    // The libraries outside the run that each of the run's files reaches
    // through its #include lines where the conditions around them are
    // known to hold with the set found (one whose value is not known here
    // may not: a platform's branch).
    TakeRunFileIncludes([&](const GatheredConditions& conditions) {
        return std::ranges::all_of(conditions, [&](const auto& condition) {
            return weightOf(condition.first) == (condition.second ? Weight::kTrue : Weight::kFalse);
        });
    });
    // The C++ macros of the run: of the #define lines read with the set
    // found, the first of each name gives its text.
    if (language_ == kLangCpp) {
        // A macro whose text was too long to keep is defined but not
        // expanded: its name stays a word (an empty text would drop what
        // it writes).
        std::unordered_set<std::string_view> textUnknown;
        for (const size_t i : takeOrder) {
            const GatheredDefine& define = gathered_[i];
            if (defines(i) && !cppMacros_.contains(define.name) &&
                !textUnknown.contains(define.name)) {
                if (define.cut) {
                    textUnknown.insert(define.name);
                    continue;
                }
                DefineCppMacro(define.name, define.definition);
                runMacroTexts_[define.name] = define.definition;
            }
        }
    }
    // The macros standing for a kind or a name likewise hold in every file,
    // not only in the files read after the one defining them.
    for (const size_t i : takeOrder) {
        const GatheredDefine& define = gathered_[i];
        if (!defines(i) || define.definition.starts_with('(') ||
            objectMacros_.size() >= kMaxObjectMacros || objectMacros_.contains(define.name) ||
            (language_ == kLangCpp && IsCppReservedWord(define.name))) {
            continue;
        }
        std::string text;
        AppendMacroText(text, define.definition);
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        if ((IsKindText(text) || IsNameText(text)) && text.size() <= kMaxMacroText) {
            objectMacros_.emplace(define.name, std::move(text));
        }
    }
    // Of the macros found, those a #define line read with the set defines
    // whether or not the name was defined before: for these "#ifndef NAME"
    // is false in every file, as it is where the compiler has read the
    // header defining them (a configuration macro of a header the file
    // includes). An include guard, and a default defined under a test of
    // its own name, are defined only where they were not: the file they
    // guard is read.
    runUnconditionalDefines_.clear();
    for (size_t i = 0; i < gathered_.size(); ++i) {
        const GatheredDefine& define = gathered_[i];
        if (!defines(i) || !defined.contains(define.name) ||
            runUnconditionalDefines_.contains(define.name)) {
            continue;
        }
        const bool ownTest =
            define.conditions != nullptr &&
            std::ranges::any_of(*define.conditions, [&](const auto& condition) {
                return DefinesOnlyWhereUndefined(condition.first, condition.second, define.name);
            });
        if (!ownTest) {
            runUnconditionalDefines_.insert(define.name);
        }
    }
    gathered_.clear();
    gatheredUndefs_.clear();
    gatheredIncludeLines_.clear(); // the lists of includedUnder
    gatheredDefineFiles_.clear();
    gatheredPasses_ = 0;
    gatheredText_ = 0;
    definedMacros_.insert(defined.begin(), defined.end());
    runDefines_ = std::move(defined);
}

CppConditionMacros SourceParser::ConditionMacros() const {
    CppConditionMacros macros;
    macros.bodyOf = [this](std::string_view name) -> const std::string* {
        const auto found = cppMacros_.find(name);
        return found != cppMacros_.end() && !found->second.functionLike ? &found->second.body
                                                                        : nullptr;
    };
    macros.call = [this, texts = std::make_shared<std::deque<std::string>>()](
                      std::string_view name,
                      const std::vector<std::string>& arguments) -> const std::string* {
        const auto found = cppMacros_.find(name);
        if (found == cppMacros_.end() || !found->second.functionLike) {
            return nullptr;
        }
        return &texts->emplace_back(CppMacroCallText(found->second, arguments));
    };
    // The file being read is where the compiler looks first.
    macros.hasInclude = [this](std::string_view header, bool) -> std::optional<bool> {
        return !FoundHeader(std::string(header), filePath_).empty();
    };
    return macros;
}

const std::string* SourceParser::KindMacroText(std::string_view word) const {
    const auto found = objectMacros_.find(word);
    return found != objectMacros_.end() && IsKindText(found->second) ? &found->second : nullptr;
}

const std::string* SourceParser::NameMacroText(std::string_view word) const {
    const auto found = objectMacros_.find(word);
    return found != objectMacros_.end() && IsNameText(found->second) ? &found->second : nullptr;
}

void SourceParser::HideUnreachedRunMacros(const std::string& path) {
    if (runMacroGroups_.empty()) {
        return;
    }
    const auto number = runFileNumbers_.find(GatheredFileKey(path, readFolders_));
    if (number == runFileNumbers_.end()) {
        return;
    }
    const uint32_t file = number->second;
    const auto unseen = [&](uint32_t group) {
        return ((runMacroGroupSeenBy_[group][file / 64] >> (file % 64)) & 1) == 0;
    };
    bool anyUnseen = false;
    for (uint32_t group = 0; group < runMacroGroupSeenBy_.size() && !anyUnseen; ++group) {
        anyUnseen = unseen(group);
    }
    if (!anyUnseen) {
        return;
    }
    // Only the words the file writes matter: it is read word by word.
    constexpr uint64_t kMaxText = uint64_t(1) << 28;
    const std::optional<std::string> text = ReadWholeFile(path, kMaxText);
    if (!text) {
        return;
    }
    std::unordered_set<std::string_view> met;
    for (size_t at = 0; at < text->size();) {
        const auto c = static_cast<unsigned char>((*text)[at]);
        if (!IsWordChar(c)) {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < text->size() && IsWordChar(static_cast<unsigned char>((*text)[at]))) {
            ++at;
        }
        const std::string_view word(text->data() + start, at - start);
        if (!IsWordStart(c) || !met.insert(word).second) {
            continue;
        }
        const auto group = runMacroGroups_.find(std::string(word));
        if (group != runMacroGroups_.end() && unseen(group->second)) {
            NoteFileMacroChange(group->first);
            cppMacros_.erase(group->first);
            objectMacros_.erase(group->first);
            definedMacros_.erase(group->first);
        }
    }
}

void SourceParser::DefineIncluderMacros(const std::string& path) {
    if (includerMacros_.empty()) {
        return;
    }
    const auto macros = includerMacros_.find(GatheredFileKey(path, readFolders_));
    if (macros == includerMacros_.end()) {
        return;
    }
    for (const auto& [name, definition] : macros->second) {
        NoteFileMacroChange(name);
        DefineCppMacro(name, definition);
        definedMacros_.insert(name);
        objectMacros_.erase(name);
        if (definition.starts_with('(')) {
            continue;
        }
        std::string text;
        AppendMacroText(text, definition);
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        if ((IsKindText(text) || IsNameText(text)) && text.size() <= kMaxMacroText) {
            objectMacros_.emplace(name, std::move(text));
        }
    }
}

void SourceParser::HideOwnRunMacros(const std::string& path) {
    HideUnreachedRunMacros(path);
    DefineIncluderMacros(path);
    if (runMacroTexts_.empty()) {
        return;
    }
    DefineScan scan;
    std::unique_ptr<char[]> buffer;
    if (!ScanDefines(path, buffer, scan)) {
        return;
    }
    for (const DefineScan::Item& item : scan.items) {
        if (item.include || item.undef) {
            continue;
        }
        const std::string_view name = scan.View(item.name);
        const auto taken = runMacroTexts_.find(std::string(name));
        if (taken != runMacroTexts_.end() && taken->second == scan.View(item.definition)) {
            NoteFileMacroChange(taken->first);
            cppMacros_.erase(taken->first);
            objectMacros_.erase(taken->first);
            // Nor is it defined for the file's conditions before that line
            // ("#if !defined(GUARD)" opening the file).
            definedMacros_.erase(taken->first);
        }
    }
}

void SourceParser::NoteFileMacroChange(const std::string& name) {
    if (name.empty() || !fileMacroNames_.insert(name).second) {
        return;
    }
    MacroBefore before;
    before.name = name;
    before.defined = definedMacros_.contains(name);
    if (const auto object = objectMacros_.find(name); object != objectMacros_.end()) {
        before.objectText = object->second;
    }
    if (const auto macro = cppMacros_.find(name); macro != cppMacros_.end()) {
        before.cppMacro = macro->second;
    }
    fileMacroChanges_.push_back(std::move(before));
}

void SourceParser::RestoreRunMacros() {
    for (MacroBefore& before : fileMacroChanges_) {
        if (before.defined) {
            definedMacros_.insert(before.name);
        } else {
            definedMacros_.erase(before.name);
        }
        if (before.objectText) {
            objectMacros_[before.name] = std::move(*before.objectText);
        } else {
            objectMacros_.erase(before.name);
        }
        if (before.cppMacro) {
            cppMacros_[before.name] = std::move(*before.cppMacro);
        } else {
            cppMacros_.erase(before.name);
        }
    }
    fileMacroChanges_.clear();
    fileMacroNames_.clear();
}

// Passes over whole lines up to and including the #endif that closes the
// conditional being read; the line feed of that line becomes the current
// character.
SourceParser::CppBranch SourceParser::SkipConditionalBranches(bool toNextBranch) {
    int depth = 0;
    while (FillLine()) {
        size_t at = 0;
        while (at < lineLen_ && IsTrailingBlank(line_[at])) {
            ++at;
        }
        if (at == lineLen_ || line_[at] != '#') {
            continue;
        }
        std::string_view word = DirectiveWord(std::string_view(
            reinterpret_cast<const char*>(line_.data() + at + 1), lineLen_ - at - 1));
        if (depth == 0 && (word == "else" || word.starts_with("elif") || word == "endif")) {
            // A directive that may end the skipping is read whole: an
            // #elif's condition goes on over the lines its backslashes
            // join, which are no code of the branch after it.
            for (;;) {
                size_t end = lineLen_;
                while (end > at && (line_[end - 1] == '\n' || line_[end - 1] == '\r' ||
                                    IsTrailingBlank(line_[end - 1]))) {
                    --end;
                }
                if (end == at || line_[end - 1] != '\\') {
                    break;
                }
                line_[end - 1] = ' ';
                lineLen_ = end;
                line_.resize(end);
                if (!JoinNextLine()) {
                    break;
                }
            }
            word = DirectiveWord(std::string_view(
                reinterpret_cast<const char*>(line_.data() + at + 1), lineLen_ - at - 1));
        }
        if (word.starts_with("if")) {
            ++depth;
        } else if (toNextBranch && depth == 0 && (word == "else" || word.starts_with("elif"))) {
            // An #elif whose condition is false is passed over like the
            // branch before it.
            const Weight weight =
                word == "elif"
                    ? WeighCondition(
                          std::string_view(reinterpret_cast<const char*>(line_.data() + at + 1),
                                           lineLen_ - at - 1),
                          definedMacros_, ConditionMacros())
                    : Weight::kTrue;
            if (weight == Weight::kFalse) {
                continue;
            }
            linePos_ = lineLen_;
            c_ = '\n';
            return weight == Weight::kTrue ? CppBranch::kHolds : CppBranch::kMayHold;
        } else if (word == "endif" && depth-- == 0) {
            linePos_ = lineLen_;
            c_ = '\n';
            return CppBranch::kNone;
        }
    }
    lineLen_ = linePos_ = 0;
    c_ = -1;
    return CppBranch::kNone;
}

// ---- Tokens ----

int SourceParser::GetToken() {
    token_ = NextTok();
    if (language_ == kLangPhp && (token_ == kTokPhpOpen || token_ == kTokPhpClose)) {
        phpCode_ = token_ == kTokPhpOpen;
    }
    const bool braced = language_ == kLangCpp || language_ == kLangIdl || language_ == kLangJava ||
                        language_ == kLangCSharp || (language_ == kLangPhp && phpCode_);
    if (braced && token_ == kTokLBrace) {
        ++openBraces_;
    } else if (braced && token_ == kTokRBrace && openBraces_ > 0) {
        --openBraces_;
    }
    // The line of a block's closing brace, while nothing but its ";" has
    // followed it.
    if (token_ == kTokRBrace) {
        braceLine_ = lineCounter_;
    } else if (token_ != kTokSemicolon || braceLine_ != lineCounter_) {
        braceLine_ = -1;
    }
    return token_;
}

int SourceParser::EndOfInput() {
    if (endTokens_ >= kMaxEndTokens) {
        ReportParseError(nullptr, "suspecting infinite loop: parsing of this file stopped");
        throw SourceParseStopped();
    }
    ++endTokens_;
    return kTokEnd;
}

void SourceParser::AppendTokenChar(int c) {
    if (tokenText_.size() < kMaxTokenLength) {
        tokenText_.push_back(static_cast<char>(c));
    }
}

// A string (continues set) or character literal; the current character
// follows the opening quote. Ends at an unescaped quote, a line end or the end of the
// input; a string goes on past a line that ends with a backslash. A PHP
// string of either quote goes on over its line ends, as PHP reads it (a
// pattern written over several lines, with braces in it).
int SourceParser::StringLiteral(int quote, bool continues) {
    tokenText_.clear();
    AppendTokenChar(quote);
    int backslashes = 0;
    const bool overLines = language_ == kLangPhp;
    for (;;) {
        if (c_ < 0 && overLines) {
            ClosedByEnd("literal not closed at end of file");
        }
        if (c_ < 0 || (c_ == '\n' && !overLines)) {
            break;
        }
        if (c_ == quote && backslashes % 2 == 0) {
            ReadChar();
            break;
        }
        if (c_ == '\\' && continues && RestOfLineIsBlank()) {
            // Drop the backslash, the blanks and the line end.
            if (capture_.recording) {
                capture_.text.append(reinterpret_cast<const char*>(line_.data() + linePos_),
                                     lineLen_ - linePos_);
            }
            linePos_ = lineLen_;
            ReadChar();
            backslashes = 0;
            continue;
        }
        backslashes = c_ == '\\' ? backslashes + 1 : 0;
        AppendTokenChar(c_);
        ReadChar();
    }
    // A text cut at its length limit does not end inside a character, nor
    // inside an escape: a last odd backslash would escape the closing quote
    // added here.
    const bool cut = tokenText_.size() >= kMaxTokenLength;
    tokenText_.resize(Utf8Prefix(tokenText_, cut ? kMaxTokenLength - 1 : tokenText_.size()));
    if (cut) {
        size_t backslashesAtEnd = 0;
        while (backslashesAtEnd + 1 < tokenText_.size() &&
               tokenText_[tokenText_.size() - 1 - backslashesAtEnd] == '\\')
            ++backslashesAtEnd;
        if (backslashesAtEnd % 2 == 1)
            tokenText_.pop_back();
    }
    AppendTokenChar(quote);
    return continues ? kTokString : kTokCharacter;
}

// A string that goes on over line ends; the current character follows its
// opening (given). A Java text block ends at three quotes in a row that no
// backslash escapes; a C# verbatim string (verbatim set) at a quote that is
// not doubled, "" being a quote in it and a backslash being itself.
int SourceParser::StringOverLines(std::string_view opening, bool verbatim) {
    const std::string_view closing = verbatim ? "\"" : "\"\"\"";
    tokenText_.clear();
    for (const char c : opening) {
        AppendTokenChar(c);
    }
    int backslashes = 0;
    size_t quotes = 0;
    while (c_ >= 0) {
        if (c_ == '"' && verbatim) {
            ReadChar();
            if (c_ != '"') {
                AppendTokenChar('"');
                return kTokString;
            }
            AppendTokenChar('"');
            AppendTokenChar('"');
            ReadChar();
            continue;
        }
        if (c_ == '"' && backslashes % 2 == 0) {
            AppendTokenChar(c_);
            ReadChar();
            if (++quotes == closing.size()) {
                return kTokString;
            }
            continue;
        }
        quotes = 0;
        backslashes = !verbatim && c_ == '\\' ? backslashes + 1 : 0;
        AppendTokenChar(c_);
        ReadChar();
    }
    ClosedByEnd("literal not closed at end of file");
    // Cut at its length limit or at the end of the input: the text is
    // closed, and does not end inside a character.
    tokenText_.resize(
        Utf8Prefix(tokenText_, std::min(tokenText_.size(), kMaxTokenLength - closing.size())));
    tokenText_ += closing;
    return kTokString;
}

// A literal that only its closing ends, whatever it holds: no escapes, and
// line ends belong to it. The current character follows the opening, which
// the text starts with; the text ends with the closing, also when it is cut
// at its length limit or ended by the end of the input.
int SourceParser::StringUntil(std::string_view opening, std::string_view closing) {
    tokenText_.clear();
    for (const char c : opening) {
        AppendTokenChar(c);
    }
    std::string tail;
    bool closed = false;
    while (c_ >= 0) {
        AppendTokenChar(c_);
        tail.push_back(static_cast<char>(c_));
        if (tail.size() > closing.size()) {
            tail.erase(0, 1);
        }
        ReadChar();
        if (tail == closing) {
            closed = true;
            break;
        }
    }
    if (!closed) {
        ClosedByEnd("literal not closed at end of file");
    }
    if (!closed || tokenText_.size() >= kMaxTokenLength) {
        tokenText_.resize(
            Utf8Prefix(tokenText_, std::min(tokenText_.size(), kMaxTokenLength - closing.size())));
        tokenText_ += closing;
    }
    return kTokString;
}

// A C++ raw string, R"delim( ... )delim" with an encoding prefix or none
// (u8R, uR, UR, LR): the word before its quote lies in line_[start, end).
// kTokNone when the word is no such prefix, or no "(" ends a delimiter of at
// most 16 characters; then the word is read as a word.
int SourceParser::CppRawString(size_t start, size_t end) {
    const std::string_view word(reinterpret_cast<const char*>(line_.data() + start), end - start);
    if (line_[end] != '"' ||
        (word != "R" && word != "u8R" && word != "uR" && word != "UR" && word != "LR")) {
        return kTokNone;
    }
    size_t open = end + 1;
    while (open < lineLen_ && open - end - 1 <= 16 && line_[open] != '(' && line_[open] != ')' &&
           line_[open] != '\\' && !IsBlank(line_[open])) {
        ++open;
    }
    if (open >= lineLen_ || line_[open] != '(' || open - end - 1 > 16) {
        return kTokNone;
    }
    const std::string delimiter(reinterpret_cast<const char*>(line_.data() + end + 1),
                                open - end - 1);
    std::string opening(word);
    opening += '"' + delimiter + '(';
    while (linePos_ <= open + 1) {
        ReadChar();
    }
    return StringUntil(opening, ")" + delimiter + '"');
}

// A C# raw string: three or more quotes, up to as many again ("""text""",
// and over lines). The current character follows the first quote; the two
// after it are known to be quotes.
int SourceParser::CSharpRawString() {
    std::string quotes = "\"";
    while (c_ == '"') {
        quotes.push_back('"');
        ReadChar();
    }
    return StringUntil(quotes, quotes);
}

// A PHP heredoc or nowdoc (<<<ID, <<<"ID", <<<'ID' and a line end), up to
// the line whose first word, after blanks, is ID: nothing in between is
// code, so a quote or brace there opens nothing. The current character is
// the second "<", the third follows it. Its text is the opening's label and
// the lines up to the closing label.
int SourceParser::PhpHeredoc() {
    ReadChar();
    ReadChar();
    while (c_ == ' ' || c_ == '\t') {
        ReadChar();
    }
    int quote = 0;
    if (c_ == '\'' || c_ == '"') {
        quote = c_;
        ReadChar();
    }
    std::string label;
    while (IsWordChar(c_) && label.size() < kMaxTokenLength / 2) {
        label.push_back(static_cast<char>(c_));
        ReadChar();
    }
    if (quote != 0 && c_ == quote) {
        ReadChar();
    }
    if (label.empty()) {
        return kTokShiftLeft;
    }
    tokenText_ = "<<<";
    if (quote != 0) {
        tokenText_ += static_cast<char>(quote) + label + static_cast<char>(quote);
    } else {
        tokenText_ += label;
    }
    while (c_ >= 0 && c_ != '\n') {
        ReadChar();
    }
    for (;;) {
        AppendTokenChar('\n');
        if (c_ < 0 || ReadChar() < 0) {
            ClosedByEnd("literal not closed at end of file");
            break;
        }
        size_t at = linePos_ - 1;
        while (at < lineLen_ && (line_[at] == ' ' || line_[at] == '\t')) {
            ++at;
        }
        if (lineLen_ - at > label.size() &&
            std::memcmp(line_.data() + at, label.data(), label.size()) == 0 &&
            !IsWordChar(line_[at + label.size()])) {
            // Its last line: the closing label; what follows it is code.
            while (linePos_ <= at + label.size()) {
                ReadChar();
            }
            break;
        }
        while (c_ >= 0 && c_ != '\n') {
            AppendTokenChar(c_);
            ReadChar();
        }
    }
    tokenText_.resize(
        Utf8Prefix(tokenText_, std::min(tokenText_.size(), kMaxTokenLength - label.size())));
    tokenText_ += label;
    return kTokString;
}

// A PHP attribute, #[ ... ], the current character on its "[": passed over
// with what it holds (brackets, strings, over lines); it is no comment.
void SourceParser::SkipPhpAttribute() {
    ReadChar();
    int depth = 1;
    while (depth > 0) {
        const int token = NextTok();
        if (token == kTokEnd) {
            return;
        }
        depth += token == kTokLBracket ? 1 : token == kTokRBracket ? -1 : 0;
    }
}

// A literal or comment that goes on over lines met the end of its file:
// what stood after its opening was read as its text, not as code. Braces
// left open before it are part of the same loss, which this error says.
void SourceParser::ClosedByEnd(std::string_view message) {
    ReportParseError(nullptr, message);
}

// An identifier or keyword; prefix is the PHP "$" or C# "@" already read, or 0.
int SourceParser::Identifier(int prefix) {
    tokenText_.clear();
    if (prefix != 0) {
        tokenText_.push_back(static_cast<char>(prefix));
    }
    // The word lies in the line buffer up to the line feed; scan it once,
    // summing the bytes of its hash on the way.
    size_t start = linePos_ - 1;
    size_t hash = prefix;
    size_t end = start;
    // A Java name may hold dollar signs anywhere (MTD_Lookup$Class, $VALUES),
    // as the compiler's own names for nested and synthetic members do.
    const bool dollars = language_ == kLangJava;
    while ((kClasses[line_[end]] & (kLetter | kDigit | kUnderscore)) != 0 ||
           (dollars && line_[end] == '$')) {
        hash += kLowerBytes[line_[end]];
        ++end;
    }
    if (capture_.recording) {
        capture_.text.append(reinterpret_cast<const char*>(line_.data() + linePos_),
                             end - linePos_);
    }
    if (prefix == 0 && language_ == kLangCpp && end - start <= 3) {
        const int raw = CppRawString(start, end);
        if (raw != kTokNone) {
            return raw;
        }
    }
    // A macro of the run is read as what it expands to (not inside a body
    // being kept as written).
    if (prefix == 0 && language_ == kLangCpp && !cppMacros_.empty() && !capture_.recording &&
        ExpandCppMacro(start, end)) {
        linePos_ = start;
        ReadChar();
        return kMacroExpanded;
    }
    size_t length = end - start;
    if (tokenText_.size() + length > kMaxTokenLength) {
        length = Utf8Prefix(
            std::string_view(reinterpret_cast<const char*>(line_.data() + start), end - start),
            kMaxTokenLength - tokenText_.size());
        hash =
            HashSum(std::string_view(reinterpret_cast<const char*>(line_.data() + start), length)) +
            static_cast<size_t>(prefix);
    }
    tokenText_.append(reinterpret_cast<const char*>(line_.data() + start), length);
    linePos_ = end;
    ReadChar();
    lastSymbol_ = FindInBucket(language_, tokenText_, BucketOf(hash));
    if (lastSymbol_ != nullptr && lastSymbol_->kind == kNodeKeyword) {
        return lastSymbol_->flags;
    }
    return kTokIdentifier;
}

int SourceParser::Number() {
    size_t start = linePos_ - 1;
    // Underscores group digits (1_000_000L) and belong to the literal.
    size_t end = ConsumeRun(kLetter | kDigit | kUnderscore);
    // C++ separates digit groups with quotes (1'000'000, 0xFF'FF): one
    // between two digits or letters of a number is part of it.
    while (language_ == kLangCpp && c_ == '\'' && linePos_ < lineLen_ &&
           (kClasses[line_[linePos_]] & (kLetter | kDigit)) != 0) {
        end = ConsumeRun(kLetter | kDigit | kUnderscore);
    }
    std::string_view run(reinterpret_cast<const char*>(line_.data() + start), end - start);
    tokenText_.assign(run.substr(0, Utf8Prefix(run, kMaxTokenLength)));
    return kTokNumber;
}

// The current character follows "<?": true when "php" (any case) follows;
// otherwise the letters matched so far are dropped.
bool SourceParser::PhpOpenTag() {
    for (int expected : {'p', 'h', 'p'}) {
        if (Lower(c_) != expected) {
            return false;
        }
        ReadChar();
    }
    return true;
}

void SourceParser::ReadTagName() {
    tokenText_.clear();
    while (IsWordChar(c_) || c_ == '.') {
        AppendTokenChar(c_);
        ReadChar();
    }
}

// A less-than in Orvistal tag mode; the current character follows it.
int SourceParser::OrvistalTag() {
    if (c_ == '/') {
        ReadChar();
        ReadTagName();
        if (c_ == '>') {
            ReadChar();
        } else {
            ReportParseError(nullptr, "> expected");
        }
        return kTokCloseTag;
    }
    if (IsWordStart(c_)) {
        ReadTagName();
        return kTokOpenTag;
    }
    return kTokLess;
}

// The Orvistal at-sign; the current character follows it.
int SourceParser::OrvistalEscape() {
    if (c_ == '=') {
        ReadChar();
        return kTokAssign;
    }
    tokenText_.clear();
    tokenText_.push_back('@');
    SkipBlanks();
    if (c_ == '<') {
        while (c_ >= 0 && c_ != '>') {
            AppendTokenChar(c_);
            ReadChar();
        }
        if (c_ == '>') {
            AppendTokenChar(c_);
            ReadChar();
        }
    }
    return kTokEscape;
}

// A less-than outside tag mode; the current character follows it. Returns -1
// when a PHP "<?" that is not an opening tag was dropped.
int SourceParser::LessThan() {
    if (language_ == kLangPhp && c_ == '?') {
        ReadChar();
        return PhpOpenTag() ? kTokPhpOpen : -1;
    }
    if (language_ == kLangOrvistal && c_ == '/') {
        ReadChar();
        return kTokCloseTagStart;
    }
    if (c_ == '=') {
        ReadChar();
        return kTokLessEqual;
    }
    if (c_ == '<') {
        if (language_ == kLangPhp && linePos_ < lineLen_ && line_[linePos_] == '<') {
            return PhpHeredoc();
        }
        ReadChar();
        if (c_ == '=') {
            ReadChar();
            return kTokShiftLeftAssign;
        }
        return kTokShiftLeft;
    }
    return kTokLess;
}

void SourceParser::SetTagMode(bool on) {
    if (on && !tagMode_ && (token_ == kTokLess || token_ == kTokCloseTagStart)) {
        ReadTagName();
    }
    tagMode_ = on;
}

int SourceParser::NextTok() {
    lastSymbol_ = nullptr;
    for (;;) {
        SkipBlanks();
        int c = c_;
        if (c < 0) {
            return EndOfInput();
        }
        if (IsWordStart(c) || (c == '$' && language_ == kLangJava)) {
            const int token = Identifier(0);
            if (token == kMacroExpanded) {
                continue;
            }
            return token;
        }
        if (IsDigit(c)) {
            return Number();
        }
        ReadChar();
        switch (c) {
        case '(':
            return kTokLParen;
        case ')':
            return kTokRParen;
        case '[':
            return kTokLBracket;
        case ']':
            return kTokRBracket;
        case '{':
            return kTokLBrace;
        case '}':
            return kTokRBrace;
        case ',':
            return kTokComma;
        case ';':
            return kTokSemicolon;
        case '~':
            return kTokTilde;
        case '?':
            if (language_ == kLangPhp && c_ == '>') {
                ReadChar();
                return kTokPhpClose;
            }
            return kTokQuestion;
        case ':':
            if (c_ == ':') {
                ReadChar();
                return kTokScope;
            }
            return kTokColon;
        case '+':
            if (c_ == '=' || c_ == '+') {
                int next = c_;
                ReadChar();
                return next == '=' ? kTokPlusAssign : kTokIncrement;
            }
            return kTokPlus;
        case '-':
            if (c_ == '-' && language_ == kLangForte) {
                ReadChar();
                LineComment();
                continue;
            }
            if (c_ == '=' || c_ == '-') {
                int next = c_;
                ReadChar();
                return next == '=' ? kTokMinusAssign : kTokDecrement;
            }
            if (c_ == '>') {
                ReadChar();
                if (c_ == '*') {
                    ReadChar();
                    return kTokArrowStar;
                }
                return kTokArrow;
            }
            return kTokMinus;
        case '*':
            if (c_ == '=') {
                ReadChar();
                return kTokStarAssign;
            }
            return kTokStar;
        case '%':
            if (c_ == '=') {
                ReadChar();
                return kTokPercentAssign;
            }
            return kTokPercent;
        case '^':
            if (c_ == '=') {
                ReadChar();
                return kTokCaretAssign;
            }
            return kTokCaret;
        case '&':
            if (c_ == '=' || c_ == '&') {
                int next = c_;
                ReadChar();
                return next == '=' ? kTokAmpAssign : kTokAndAnd;
            }
            return kTokAmp;
        case '|':
            if (c_ == '=' || c_ == '|') {
                int next = c_;
                ReadChar();
                return next == '=' ? kTokBarAssign : kTokOrOr;
            }
            return kTokBar;
        case '!':
            if (c_ == '=') {
                ReadChar();
                if (c_ == '=') {
                    ReadChar();
                    return kTokNotIdentical;
                }
                return kTokNotEqual;
            }
            return kTokNot;
        case '=':
            if (c_ == '=') {
                ReadChar();
                if (c_ == '=') {
                    ReadChar();
                    return kTokIdentical;
                }
                return kTokEqual;
            }
            return kTokAssign;
        case '<': {
            if (language_ == kLangOrvistal && tagMode_) {
                return OrvistalTag();
            }
            int token = LessThan();
            if (token < 0) {
                continue;
            }
            return token;
        }
        case '>':
            if (c_ == '=') {
                ReadChar();
                return kTokGreaterEqual;
            }
            if (c_ == '>') {
                ReadChar();
                if (c_ == '=') {
                    ReadChar();
                    return kTokShiftRightAssign;
                }
                return kTokShiftRight;
            }
            return kTokGreater;
        case '/':
            if (c_ == '/' || c_ == '*') {
                // A comment after a closing brace on its line (} //
                // namespace x, }; // class A) speaks of the block it closes:
                // it is no documentation of what comes next.
                const bool trailsBrace = braceLine_ == lineCounter_;
                std::string kept = trailsBrace ? comment_ : std::string();
                const bool seen = commentSeen_;
                const int line = commentLine_;
                const bool block = c_ == '*';
                ReadChar();
                if (block) {
                    BlockComment();
                } else {
                    if (language_ == kLangCSharp) {
                        while (c_ == '/') {
                            ReadChar();
                        }
                    }
                    LineComment();
                }
                if (trailsBrace) {
                    comment_ = std::move(kept);
                    commentSeen_ = seen;
                    commentLine_ = line;
                }
                continue;
            }
            if (c_ == '=') {
                ReadChar();
                return kTokSlashAssign;
            }
            if (c_ == '>') {
                ReadChar();
                return kTokEmptyTagEnd;
            }
            return kTokSlash;
        case '.':
            if (c_ == '.') {
                ReadChar();
                if (c_ == '.') {
                    ReadChar();
                    return kTokEllipsis;
                }
            }
            return kTokDot;
        case '\\':
            return kTokBackslash;
        case '#':
            if (language_ == kLangPhp && c_ == '[') {
                SkipPhpAttribute();
            } else if (language_ == kLangPhp) {
                LineComment();
            } else {
                PreprocessorLine();
            }
            continue;
        case '"':
            // A Java text block: """ and a line end, up to the next """.
            if (language_ == kLangJava && c_ == '"' && linePos_ < lineLen_ &&
                line_[linePos_] == '"') {
                ReadChar();
                ReadChar();
                return StringOverLines("\"\"\"", false);
            }
            if (language_ == kLangCSharp && c_ == '"' && linePos_ < lineLen_ &&
                line_[linePos_] == '"') {
                return CSharpRawString();
            }
            return StringLiteral(c, true);
        case '\'':
            return StringLiteral(c, false);
        case '`':
            // A PHP shell command, a string of its own quote.
            if (language_ == kLangPhp) {
                return StringLiteral(c, true);
            }
            continue;
        case '@':
            if (language_ == kLangOrvistal) {
                return OrvistalEscape();
            }
            // A C# verbatim string, interpolated or not (@"...", @$"...").
            if (language_ == kLangCSharp &&
                (c_ == '"' || (c_ == '$' && linePos_ < lineLen_ && line_[linePos_] == '"'))) {
                if (c_ == '$') {
                    ReadChar();
                }
                ReadChar();
                return StringOverLines("@\"", true);
            }
            // C# verbatim names; Java annotations, which the Java parser
            // must tell from types and method names.
            if ((language_ == kLangCSharp || language_ == kLangJava) && IsWordStart(c_)) {
                return Identifier('@');
            }
            continue;
        case '$':
            if (language_ == kLangPhp && IsWordStart(c_)) {
                return Identifier('$');
            }
            continue;
        default:
            continue; // any other character is dropped
        }
    }
}

// An #include read outside a class body is not read here, but what it
// undefines of the macros this text defined before it (#define X ...
// #include "x.inc", which ends with #undef X) is no longer defined after
// the line, for the conditions and the macro uses that follow.
void SourceParser::TakeBackIncludedUndefines(std::string_view line, bool next) {
    const std::string_view directive = WrittenInclude(line);
    if (directive.empty()) {
        return;
    }
    const std::string found =
        FoundHeader(std::string(directive.substr(1, directive.size() - 2)), filePath_, next)
            .lexically_normal()
            .native();
    if (found.empty()) {
        return;
    }
    auto known = headerUndefines_.find(found);
    if (known == headerUndefines_.end()) {
        std::vector<std::string> names;
        DefineScan scan;
        std::unique_ptr<char[]> buffer;
        if (ScanDefines(found, buffer, scan)) {
            // A name whose last #define or #undef line in the file is an
            // #undef: the file leaves it undefined, whether it defined it
            // for itself first (#ifndef X #define X(a) #endif ... #undef X)
            // or not.
            std::unordered_map<std::string_view, bool> last;
            for (const DefineScan::Item& item : scan.items) {
                if (!item.include) {
                    last[scan.View(item.name)] = item.undef;
                }
            }
            for (const auto& [name, undefined] : last) {
                if (undefined) {
                    names.emplace_back(name);
                }
            }
        }
        known = headerUndefines_.emplace(found, std::move(names)).first;
    }
    for (const std::string& name : known->second) {
        if (flowDefines_.erase(name) != 0) {
            NoteFileMacroChange(name);
            definedMacros_.erase(name);
            cppMacros_.erase(name);
            objectMacros_.erase(name);
        }
    }
}

} // namespace qm
