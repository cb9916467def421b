// The reader of the list syntax: text from a channel into cells. It is the
// one parser of the system's files and of script files; readexpr returns one
// expression per call and the symbol eof at the end of input.
#pragma once

#include "kernel/Cell.h"

#include <cstddef>
#include <cstdint>

namespace kest {

enum TokenCode {
    TokOpen = 1,  // (
    TokClose = 2, // )
    TokOpenBracket = 3,
    TokCloseBracket = 4,
    TokOpenBrace = 5,
    TokCloseBrace = 6,
    TokQuote = 7,
    TokBackquote = 8,
    TokComma = 9,
    TokAt = 10,
    TokHash = 11,
    TokString = 12,
    TokChunk = 13,
    TokSymbol = 14,
    TokLineEnd = 15,
    TokEnd = 16,
    TokInteger = 17,
    TokReal = 18,
};

inline constexpr size_t TokenBufferSize = 131072; // longest atom or string
inline constexpr int ReaderDepthLimit = 4096;     // deepest nesting of brackets

// One expression from the channel, or the symbol eof at the end of input (and
// at every later call). Errors go through scripterror with the form read;
// an unterminated string is the failure check "broken string in file".
Cell* readexpr(Channel* ch);
// readexpr, writing out a pending prompt line of the standard output first
// when ch is the standard input.
Cell* readtop(Channel* ch, bool inBackquote);
// A long list read one element at a time, so that only the element being
// worked on need be held in cells: what readexpr would read as the whole list,
// with the same errors. readlistopen takes the opening bracket of the next
// expression and returns its token (TokOpen or TokOpenBracket); when the next
// expression is no list it takes nothing and returns 0. readlistelement then
// returns each element in turn, and nullptr once it has taken the closing
// bracket; readlistrest returns the elements not yet read, as a list.
int readlistopen(Channel* ch);
Cell* readlistelement(Channel* ch, int open);
Cell* readlistrest(Channel* ch, int open);
// For a caller that reads an element's text itself instead of its cells:
// when the next element of an open list is a list in round brackets that
// the reader would read straight from the channel's buffer, the text from
// just past its opening bracket to the buffer's end (available characters);
// null otherwise, with nothing taken. readlisttext then takes the list
// whose text through its closing bracket is the first used characters of
// that (with no line feed between its elements), leaving the channel as
// readlistelement leaves it after reading that list.
//
// With ahead set, a file channel that only reads keeps at least that many
// characters (at most ChannelTextSize) at hand when its file has them: when
// fewer are left in the buffer, what is left is moved to the buffer's start
// and the room behind it filled from the file first, so that a list that
// would have crossed the buffer's end lies whole in it. Only for a file that
// answers at once (a text in memory, a file on disk), never one that may
// wait for input; what is read and the line count are the same either way.
const char* peeklisttext(Channel* ch, size_t& available, size_t ahead = 0);
void readlisttext(Channel* ch, size_t used);
Cell* readsexpr(Channel* ch, bool inBackquote);
int gettoken(Channel* ch);
int getch(Channel* ch);
int skipnewlines(Channel* ch, bool advance);
// The character meant by ^c inside a string.
char escapechar(char c);
// The token an atom's text reads as: TokInteger, TokReal or TokSymbol.
int numclass(const char* text);

// Decimal digits are gathered into a 64-bit number that stops growing once
// past every 32-bit value, so that no run of digits can overflow it.
inline int64_t adddigit(int64_t n, unsigned digit) {
    return n < 100000000000 ? n * 10 + digit : n;
}
// The integer of digits gathered by adddigit, with its sign. False for one
// that a 32-bit integer cannot hold: the reader refuses it with "number out
// of range" rather than store another number in its place.
inline bool integervalue(int64_t n, bool negative, int32_t& value) {
    if (negative)
        n = -n;
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    value = static_cast<int32_t>(n);
    return true;
}
// Back-quote expansion of a tree read inside a back-quote.
Cell* bqexpand(Cell* tree);
bool hasunquote(Cell* tree);

// Whether # and the unquoted parts of a back-quote are evaluated while
// reading (the default). With it off, # yields the value read and back-quote
// expansions are built without evaluating anything: for readers of untrusted
// text that must not run code, such as the fuzz targets.
extern bool readtimeevaluation; // defined with the rest of the kernel state (state.cpp)

// The reader's private comma and @ markers (made by initkernel).
extern Symbol* commamarker;
extern Symbol* atmarker; // defined with the rest of the kernel state (state.cpp)

} // namespace kest
