// The spellings of the punctuation tokens, for texts built from tokens.
#include "reverse/SourceTokens.h"

#include <algorithm>

namespace qm {

namespace {

// Indexed by token - kTokLParen, for the codes 168..215.
constexpr std::array<std::string_view, kTokEllipsis - kTokLParen + 1> kSpellings = {
    "(",  ")",  "[",  "]",   "{",  "}",   ",",  ";",   "?",  ":",  "::", "+",
    "+=", "++", "-",  "-=",  "--", "->*", "->", "*",   "*=", "%",  "%=", "^",
    "^=", "&",  "&=", "&&",  "|",  "|=",  "||", "~",   "!",  "!=", "==", "=",
    "<",  "<=", "<<", "<<=", ">",  ">=",  ">>", ">>=", "/",  "/=", ".",  "...",
};

// The words C++ reserves, including the alternative operator spellings (and, bitor, xor, ...). The
// array holds exactly 84 entries, and a missing or extra word fails to compile.
constexpr std::array<std::string_view, 84> kCppReserved = {
    "alignas",      "alignof",
    "and",          "and_eq",
    "asm",          "auto",
    "bitand",       "bitor",
    "bool",         "break",
    "case",         "catch",
    "char",         "char16_t",
    "char32_t",     "class",
    "compl",        "const",
    "const_cast",   "constexpr",
    "continue",     "decltype",
    "default",      "delete",
    "do",           "double",
    "dynamic_cast", "else",
    "enum",         "explicit",
    "export",       "extern",
    "false",        "float",
    "for",          "friend",
    "goto",         "if",
    "inline",       "int",
    "long",         "mutable",
    "namespace",    "new",
    "noexcept",     "not",
    "not_eq",       "nullptr",
    "operator",     "or",
    "or_eq",        "private",
    "protected",    "public",
    "register",     "reinterpret_cast",
    "return",       "short",
    "signed",       "sizeof",
    "static",       "static_assert",
    "static_cast",  "struct",
    "switch",       "template",
    "this",         "thread_local",
    "throw",        "true",
    "try",          "typedef",
    "typeid",       "typename",
    "union",        "unsigned",
    "using",        "virtual",
    "void",         "volatile",
    "wchar_t",      "while",
    "xor",          "xor_eq",
};

} // namespace

bool IsCppReservedWord(std::string_view word) {
    // A linear scan with exact, case-sensitive comparison, so "Const" or "BOOL" is not reserved,
    // and the empty word never matches.
    return std::ranges::find(kCppReserved, word) != kCppReserved.end();
}

std::string_view PunctuationSpelling(int token) {
    // Keyword codes, kTokNone (167), literals, identifiers, the end of input and the tokens from
    // 216 on all fall outside the table and give an empty view.
    if (token < kTokLParen || token > kTokEllipsis) {
        return {};
    }
    // The offset from kTokLParen picks the spelling: kTokScope 178 - 168 = 10 gives "::". The view
    // refers to a string literal, so it never dangles.
    return kSpellings[static_cast<size_t>(token - kTokLParen)];
}

} // namespace qm
