// Text helpers.
#include "platform/TextHelpers.h"

#include <algorithm>
#include <cctype>

namespace qm {

namespace {

// Each ctype wrapper casts to unsigned char first, since a negative char is not a valid argument
// to these functions.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string Lowered(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(), Lower);
    return result;
}

// Whether an occurrence of length n at pos stands between white space or the ends.
bool IsWholeWord(const std::string& text, size_t pos, size_t n) {
    // pos + n at or past the end counts as the text's end, so an occurrence finishing the text
    // qualifies.
    if (pos > 0 && !IsSpace(text[pos - 1]))
        return false;
    return pos + n >= text.size() || IsSpace(text[pos + n]);
}

// Writes text with every line prefixed by prefix, stopping with a line feed
// once the output reaches limit characters.
void PrefixLines(std::string& out, const std::string& text, const std::string& prefix,
                 size_t limit) {
    // The prefix is written even for an empty text. The limit is checked before each character, so
    // a prefix added after a line feed may pass the limit; the next character then cuts.
    out += prefix;
    for (char c : text) {
        if (out.size() >= limit) {
            out += '\n';
            return;
        }
        out += c;
        if (c == '\n')
            out += prefix;
    }
}

// The output length at which the text is cut: size less the room a line
// prefix and the terminating zero need.
size_t CutLimit(size_t size, size_t tabs, size_t markerLength) {
    // Size 100, two tabs and marker "//" reserve 2 + 1 + 2 = 5, so the limit is 95; a size not
    // above the reserve gives 0.
    size_t reserve = tabs + 1 + markerLength;
    return size > reserve ? size - reserve : 0;
}

} // namespace

int ReplaceInText(std::string& text, const std::string& word, int flags,
                  const std::string& replacement) {
    if (text.size() > kReplaceTextLimit || word.size() > kReplaceTextLimit ||
        replacement.size() > kReplaceTextLimit || word.empty())
        return 0;
    const bool matchCase = (flags & RF_MATCH_CASE) != 0;
    const bool wholeWord = (flags & RF_WHOLE_WORD) != 0;
    const bool replace = (flags & RF_REPLACE) != 0;
    const std::string needle = matchCase ? word : Lowered(word);

    std::string result = text;
    int count = 0;
    size_t pos = 0;
    // Without RF_MATCH_CASE each window is lowered and compared, so the scan costs about text
    // length times word length.
    while (pos + needle.size() <= result.size()) {
        std::string_view here(result.data() + pos, needle.size());
        bool found = matchCase ? here == needle : Lowered(std::string(here)) == needle;
        if (!found || (wholeWord && !IsWholeWord(result, pos, needle.size()))) {
            ++pos;
            continue;
        }
        ++count;
        // An occurrence whose replacement would pass the limit is stepped over unchanged but was
        // counted above, so the count can exceed the replacements made.
        if (replace && result.size() - needle.size() + replacement.size() <= kReplaceTextLimit) {
            result.replace(pos, needle.size(), replacement);
            pos += replacement.size();
        } else {
            pos += needle.size();
        }
    }
    // Only with RF_REPLACE is text written; a plain count leaves it untouched.
    if (replace && count > 0)
        text = result;
    return count;
}

std::string LeadingNumberOf(const std::string& text) {
    size_t n = 0;
    while (n < text.size() && (IsDigit(text[n]) || text[n] == '.'))
        ++n;
    return text.substr(0, n);
}

// "int Get Value (x)": end is 14 at '(', the run reaches back to 0, and the blank at 13 is
// trimmed, giving "int Get Value".
std::string NameBeforeParenthesis(const std::string& text) {
    size_t end = text.find_first_of("()");
    if (end == std::string::npos)
        end = text.size();
    auto allowed = [](char c) { return IsAlnum(c) || c == '_' || c == ' '; };
    // The last run of allowed characters before end.
    size_t runEnd = end;
    while (runEnd > 0 && !allowed(text[runEnd - 1]))
        --runEnd;
    size_t runStart = runEnd;
    while (runStart > 0 && allowed(text[runStart - 1]))
        --runStart;
    // Leading digits and blanks are dropped, so "2 x(" gives "x".
    while (runStart < runEnd && !IsAlpha(text[runStart]) && text[runStart] != '_')
        ++runStart;
    while (runEnd > runStart && text[runEnd - 1] == ' ')
        --runEnd;
    return text.substr(runStart, runEnd - runStart);
}

std::string MakeIdentifier(const std::string& text, bool keepAll) {
    const std::string used = text.substr(0, kSharedTextSize);
    if (keepAll)
        return used;
    std::string result;
    result.reserve(used.size());
    for (size_t i = 0; i < used.size(); ++i) {
        char c = used[i];
        // A blank before a letter consumes that letter too: "get value" gives "getValue". A blank
        // before anything else is just dropped, and the next character is handled on its own.
        if (IsSpace(c)) {
            if (i + 1 < used.size() && IsAlpha(used[i + 1]))
                result += Upper(used[++i]);
            continue;
        }
        bool keep = IsAlnum(c) || c == '_' || c == '.' || c == ':' || c == '\\' || c == '/';
        result += keep ? c : '_';
    }
    return result;
}

std::string CommentText(const std::string& text, const std::string& marker, size_t size, int tabs) {
    const size_t tabCount = tabs > 0 ? static_cast<size_t>(tabs) : 0;
    const std::string indent(tabCount, '\t');
    const size_t limit = CutLimit(size, tabCount, marker.size());
    std::string out;
    if (marker == "/**" && !text.empty()) {
        out = indent + "/**\r\n";
        PrefixLines(out, text, indent + " * ", limit);
        out += "\r\n" + indent + " */";
        return out;
    }
    PrefixLines(out, text, indent + marker, limit);
    return out;
}

std::string IndentText(const std::string& text, size_t size, int tabs) {
    const size_t tabCount = tabs > 0 ? static_cast<size_t>(tabs) : 0;
    std::string out;
    PrefixLines(out, text, std::string(tabCount, '\t'), CutLimit(size, tabCount, 0));
    return out;
}

std::string JoinDoublePercent(const std::string& a, const std::string& b) {
    return a + "%%" + b;
}

std::string SplitDoublePercent(const std::string& text, bool second) {
    size_t at = text.find("%%");
    if (at == std::string::npos)
        return second ? text : std::string();
    return second ? text.substr(at + 2) : text.substr(0, at);
}

// "a%%b" gives "a #b", "%%b" gives "b", and "a%%" gives "a".
std::string DoublePercentToDisplay(const std::string& text) {
    size_t at = text.find("%%");
    if (at == std::string::npos)
        return text;
    std::string after = text.substr(at + 2);
    if (at == 0)
        return after;
    std::string shown = text.substr(0, at);
    if (!after.empty())
        shown += " #" + after;
    return shown;
}

NameAndType SplitNameAndType(const std::string& text) {
    NameAndType result;
    size_t colon = text.find(':');
    // A ':' ending the text or starting "::" leaves the whole text as the name, with split false.
    if (colon == std::string::npos || colon + 1 >= text.size() || text[colon + 1] == ':') {
        result.name = text;
        return result;
    }
    size_t nameEnd = colon;
    while (nameEnd > 0 && text[nameEnd - 1] == ' ')
        --nameEnd;
    size_t typeStart = colon + 1;
    while (typeStart < text.size() && text[typeStart] == ' ')
        ++typeStart;
    result.name = text.substr(0, nameEnd);
    result.type = text.substr(typeStart);
    result.split = true;
    return result;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "ab" then "c" give "2:ab1:c", which no other pair of texts can produce.
void AppendLengthLed(std::string& key, std::string_view text) {
    key += std::to_string(text.size());
    key += ':';
    key += text;
}

} // namespace qm
