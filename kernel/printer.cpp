// The printer, the pretty printers and the file header.
//
// Design: every item is formatted into one reused text and appended to the
// channel: a file channel collects the current line and writes it out at each
// line feed (or every 4096 characters); a buffer channel keeps its text,
// sending it over its socket when full or dropping what does not fit. The
// pretty printers decide line breaks by the flat width of a value: the pp
// built-in's printer measures it with printval in measuring mode, capped at
// the rest of the line, so that a huge list costs no more than a line's
// worth of work per decision; the file printer measures every value inside
// a record once, before printing it, with widths capped just past a line.
// Nothing is truncated: long strings are written whole.
#include "kernel/Printer.h"

#include "kernel/Channel.h"
#include "kernel/Errors.h"
#include "kernel/FlatWriter.h"
#include "kernel/Init.h"
#include "kernel/Mark.h"
#include "kernel/Symbol.h"
#include "platform/Errors.h"
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace kest {

void escapeinto(std::string& out, const char* text);

namespace {

const char hexdigits[] = "0123456789ABCDEF";

// The characters escapeinto writes with a ^ (and the NUL that ends the text).
struct EscapeTable {
    bool table[256] = {};
    EscapeTable() {
        for (int c : {0, 8, 9, 10, 12, 13, static_cast<int>('"'), static_cast<int>('^')})
            table[c] = true;
    }
};
const EscapeTable escapes;

// The high bits of the bytes of word (in memory order, from the lowest)
// that may need a ^: one below 14 (the escaped controls among them), a
// double quote or a ^. Nonzero when there is one; its lowest bit marks the
// first. Bytes below 14 written as they are are flagged too.
inline uint64_t mayescape(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    auto haszero = [](uint64_t v) { return (v - ones) & ~v & highs; };
    return (((word - ones * 14) & ~word) | haszero(word ^ (ones * '"')) |
            haszero(word ^ (ones * '^'))) &
           highs;
}

// The number of bytes at the start of text[0, n) written as they are: the
// text is read eight bytes at a time up to the first that may need a ^.
inline size_t plainrun(const char* text, size_t n) {
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t word = 0;
        std::memcpy(&word, text + i, sizeof word);
        const uint64_t flagged = mayescape(word);
        if (flagged == 0) {
            i += 8;
            continue;
        }
        if constexpr (std::endian::native != std::endian::little)
            break; // the bytes are looked at one by one below
        // The lowest byte flagged is one of those looked for (a borrow can
        // only flag bytes above it); it may still be a control written as
        // it is.
        const size_t at = i + static_cast<size_t>(std::countr_zero(flagged) / 8);
        if (escapes.table[static_cast<unsigned char>(text[at])])
            return at;
        i = at + 1;
    }
    while (i < n && !escapes.table[static_cast<unsigned char>(text[i])])
        ++i;
    return i;
}

// The letter written after the ^ of an escaped byte.
inline char escapeletter(char c) {
    switch (c) {
    case 8:
        return 'b';
    case 9:
        return 't';
    case 10:
        return 'n';
    case 12:
        return 'f';
    case 13:
        return 'r';
    default:
        return c;
    }
}

void writefile(Channel* ch, const char* text, size_t n) {
    size_t pending = ch->count > 0 ? ch->count - 1u : 0u;
    while (n > 0) {
        const char* lf = static_cast<const char*>(std::memchr(text, '\n', n));
        size_t take = lf != nullptr ? static_cast<size_t>(lf - text) + 1 : n;
        size_t room = ChannelTextSize + 1 - pending; // write out once past 4096
        bool full = take >= room;
        if (full)
            take = room;
        std::memcpy(ch->buffer + pending, text, take);
        pending += take;
        text += take;
        n -= take;
        if (full || ch->buffer[pending - 1] == '\n') {
            ch->count = 0;
            ch->file->Write(ch->buffer, pending);
            pending = 0;
        }
    }
    ch->buffer[pending] = '\0';
    ch->count = static_cast<uint16_t>(pending > 0 ? pending + 1 : 0);
}

// Returns false when a buffer channel without a socket dropped the text.
bool writebuffer(Channel* ch, const char* text, size_t n) {
    size_t size = ch->size;
    if (ch->count + n >= size) {
        if (ch->socket == nullptr)
            return false;
        if (ch->count > 0)
            ch->socket->Send(ch->buffer, ch->count);
        ch->count = 0;
        // Text longer than the buffer goes out in pieces that fit.
        while (n >= size && size > 1) {
            ch->socket->Send(text, size - 1);
            text += size - 1;
            n -= size - 1;
        }
    }
    std::memcpy(ch->buffer + ch->count, text, n);
    ch->count = static_cast<uint16_t>(ch->count + n);
    ch->buffer[ch->count] = '\0';
    return true;
}

bool haslinefeed(const char* text, size_t n) {
    if (n > 16)
        return std::memchr(text, '\n', n) != nullptr;
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\n')
            return true;
    return false;
}

int emit(Channel* ch, const char* text, size_t n) {
    if (isbufchan(ch)) {
        if (!writebuffer(ch, text, n))
            return static_cast<int>(ch->count + n);
    } else if (ch->file != nullptr) {
        // Most pieces only join the current line: no line feed, and the line
        // stays short of the length at which writefile writes it out.
        size_t pending = ch->count > 0 ? ch->count - 1u : 0u;
        if (n > 0 && n < ChannelTextSize + 1 - pending && !haslinefeed(text, n)) {
            copysmall(ch->buffer + pending, text, n);
            pending += n;
            ch->buffer[pending] = '\0';
            ch->count = static_cast<uint16_t>(pending + 1);
        } else {
            writefile(ch, text, n);
        }
    }
    return static_cast<int>(n);
}

// emit of a text that holds no line feed: on a file channel whose line has
// room it only joins the line.
inline int emitplain(Channel* ch, const char* text, size_t n) {
    if (!isbufchan(ch) && ch->file != nullptr) {
        const size_t pending = ch->count > 0 ? ch->count - 1u : 0u;
        if (n > 0 && n < ChannelTextSize + 1 - pending) {
            copysmall(ch->buffer + pending, text, n);
            ch->buffer[pending + n] = '\0';
            ch->count = static_cast<uint16_t>(pending + n + 1);
            return static_cast<int>(n);
        }
    }
    return emit(ch, text, n);
}

// emit of a line feed: on a file channel the line ends and is written out.
inline void emitlineend(Channel* ch) {
    if (!isbufchan(ch) && ch->file != nullptr) {
        // A line is written out once it reaches ChannelTextSize + 1
        // characters: the buffer has room for the line feed.
        size_t pending = ch->count > 0 ? ch->count - 1u : 0u;
        ch->buffer[pending++] = '\n';
        ch->count = 0;
        ch->file->Write(ch->buffer, pending);
        ch->buffer[0] = '\0';
        return;
    }
    emit(ch, "\n", 1);
}

int emit(Channel* ch, const std::string& text) {
    return emit(ch, text.data(), text.size());
}

int position(const Channel* ch) {
    return ch->count;
}

bool isbarname(const char* name, size_t n) {
    return n >= 2 && name[0] == '|' && name[n - 1] == '|';
}

// A bar-quoted name printed readably: the reader takes a character after ^
// literally, so bars, ^ and line feeds inside the bars are written after a ^.
std::string barname(const char* name, size_t n) {
    std::string out = "|";
    for (size_t i = 1; i + 1 < n; ++i) {
        char c = name[i];
        if (c == '|' || c == '^' || c == '\n')
            out += '^';
        out += c;
    }
    out += '|';
    return out;
}

// What "%f" makes of a float, without printf for the usual range: writes it
// to out (at least 32 bytes) and returns its length, or 0 for a value left
// to printf (infinities, NaNs, magnitudes of 2^43 and more). A float is
// m * 2^e with m below 2^24, so the value times 10^6 is m * 5^6 * 2^(e+6):
// an integer of at most 38 bits shifted, which is rounded to the nearest
// integer, ties to even, exactly as printf rounds the exact value.
size_t formatfixed(float f, char* out) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    if (exponent == 0xFF)
        return 0;
    uint64_t m = bits & 0x7FFFFF;
    int e = -149;
    if (exponent != 0) {
        m |= 0x800000;
        e = static_cast<int>(exponent) - 150;
    }
    const uint64_t scaled = m * 15625;
    const int shift = e + 6;
    uint64_t q = 0;
    if (shift >= 0) {
        if (shift > 25)
            return 0;
        q = scaled << shift;
    } else if (-shift < 40) {
        const int s = -shift;
        q = scaled >> s;
        const uint64_t rest = scaled & ((uint64_t{1} << s) - 1);
        const uint64_t half = uint64_t{1} << (s - 1);
        if (rest > half || (rest == half && (q & 1) != 0))
            ++q;
    } // else: below 2^-34 of a unit of 10^-6, which rounds to 0
    char* p = out;
    if ((bits >> 31) != 0)
        *p++ = '-';
    p = std::to_chars(p, out + 24, q / 1000000).ptr;
    *p++ = '.';
    uint64_t fraction = q % 1000000;
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return static_cast<size_t>(p + 6 - out);
}

// The printed text of an atom. The view is valid until the next call.
std::string_view atomtext(int mode, Cell* value) {
    // One per thread: records are laid out on several threads at once.
    static thread_local std::string scratch;
    char number[32];
    switch (value->type) {
    case TInteger: {
        auto result = std::to_chars(number, number + sizeof number, value->a.ival);
        scratch.assign(number, result.ptr);
        return scratch;
    }
    case TReal:
        if (size_t n = formatfixed(value->a.rval, number); n > 0) {
            scratch.assign(number, n);
            return scratch;
        }
        std::snprintf(number, sizeof number, "%f", static_cast<double>(value->a.rval));
        scratch.assign(number);
        if (scratch.size() == sizeof number - 1) // beyond what fits: format whole
            scratch = qm::Format("%f", static_cast<double>(value->a.rval));
        return scratch;
    case TString:
        if ((mode & PmPrinc) != 0)
            return value->a.str;
        scratch.clear();
        scratch += '"';
        escapeinto(scratch, value->a.str);
        scratch += '"';
        return scratch;
    case TChannel:
        scratch = qm::Format("<channel:%ld>",
                             static_cast<long>(reinterpret_cast<intptr_t>(value->a.chan)));
        return scratch;
    case TRef:
        scratch =
            qm::Format("<ref:%ld>", static_cast<long>(reinterpret_cast<intptr_t>(value->a.ref)));
        return scratch;
    case TVector:
        scratch = qm::Format("vector[%d]", value->a.dim->a.ival);
        return scratch;
    case TDialog:
        scratch = qm::Format("<dialog:%ld>",
                             static_cast<long>(reinterpret_cast<intptr_t>(value->a.conn)));
        return scratch;
    default:
        break;
    }
    if (issymbol(value)) {
        const char* name = static_cast<Symbol*>(value)->name;
        size_t n = std::strlen(name);
        if (!isbarname(name, n))
            return std::string_view(name, n);
        if ((mode & PmPrinc) != 0)
            return std::string_view(name + 1, n - 2);
        scratch = barname(name, n);
        return scratch;
    }
    scratch = qm::Format("<@:%ld>", static_cast<long>(reinterpret_cast<intptr_t>(value)));
    return scratch;
}

// The printed length of a string cell in print mode, without building it:
// the quotes, every byte, and a ^ before each byte written escaped. The
// count stops once it passes limit, as measuring a list does, so that a long
// text measured only to see whether it fits is not read to its end.
int printedstringlength(const char* text, int limit) {
    const size_t stop = limit < 0 ? 0 : static_cast<size_t>(limit);
    size_t length = 2;
    // Most texts of a record are short: their first bytes are counted one by
    // one, without finding the length first.
    constexpr int kFirst = 16;
    for (int k = 0; k < kFirst; ++k, ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (escapes.table[c]) {
            if (c == 0)
                return static_cast<int>(length);
            ++length;
        }
        if (++length > stop)
            return static_cast<int>(length);
    }
    // Every byte counts at least one: the count passes stop before byte
    // stop + 1 is reached, so no more of the text is looked at.
    const size_t n = strnlen(text, stop + 1);
    for (size_t i = 0; i < n;) {
        const size_t run = plainrun(text + i, n - i);
        if (run > 0) {
            // The count passes stop at the first of the run's bytes that
            // takes it over, as counting them one by one would find.
            if (length + run > stop)
                return static_cast<int>(length + std::max<size_t>(1, stop + 1 - length));
            length += run;
            i += run;
            continue;
        }
        length += 2;
        ++i;
        if (length > stop)
            break;
    }
    return static_cast<int>(length);
}

int printchunk(int flags, Channel* ch, const uint8_t* chunk) {
    if ((flags & PfMeasure) != 0)
        return 513;
    char text[513];
    text[0] = '?';
    for (int i = 0; i < 256; ++i) {
        text[1 + 2 * i] = hexdigits[chunk[i] >> 4];
        text[2 + 2 * i] = hexdigits[chunk[i] & 15];
    }
    emit(ch, "\n", 1);
    emit(ch, text, sizeof text);
    return 513;
}

bool isquoteform(Cell* value) {
    return value->type == TList && car(value) == KernelSyms.quote && ispair(cdr(value)) &&
           cdr(cdr(value)) == nil;
}

} // namespace

void escapeinto(std::string& out, const char* text) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        // Plain characters are appended a run at a time.
        const size_t run = plainrun(text + i, n - i);
        out.append(text + i, run);
        i += run;
        if (i == n)
            break;
        const char pair[2] = {'^', escapeletter(text[i])};
        out.append(pair, 2);
        ++i;
    }
}

std::string escapestr(const char* text) {
    std::string out;
    escapeinto(out, text);
    return out;
}

int chanprintf(int flags, Channel* ch, const char* format, const void* argument) {
    if ((flags & PfChunk) != 0)
        return printchunk(flags, ch, static_cast<const uint8_t*>(argument));
    // A plain text (a bracket or line feed between the elements of a record)
    // goes out as it is, without a copy.
    if (argument == nullptr && (flags & PfTrim) == 0) {
        const size_t n = std::strlen(format);
        return (flags & PfMeasure) != 0 ? static_cast<int>(n) : emit(ch, format, n);
    }
    std::string text;
    if (argument == nullptr)
        text = format;
    else if ((flags & PfInteger) != 0)
        text = qm::Format(format, *static_cast<const int32_t*>(argument));
    else if ((flags & PfReal) != 0)
        text = qm::Format(format, static_cast<double>(*static_cast<const float*>(argument)));
    else if ((flags & PfEscaped) != 0 && (flags & PfRaw) == 0)
        text = qm::Format(format, escapestr(static_cast<const char*>(argument)).c_str());
    else
        text = qm::Format(format, static_cast<const char*>(argument));
    if ((flags & PfTrim) != 0)
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    if ((flags & PfMeasure) != 0)
        return static_cast<int>(text.size());
    return emit(ch, text);
}

namespace {

// A single character other than a line feed: emit, with the common case of
// a file channel's line that has room taken directly.
inline int emitchar(Channel* ch, char c) {
    if (!isbufchan(ch) && ch->file != nullptr) {
        const size_t pending = ch->count > 0 ? ch->count - 1u : 0u;
        if (pending + 1 < ChannelTextSize + 1) {
            ch->buffer[pending] = c;
            ch->buffer[pending + 1] = '\0';
            ch->count = static_cast<uint16_t>(pending + 2);
            return 1;
        }
    }
    return emit(ch, &c, 1);
}

// A string printed readably into a file channel: the same bytes and the
// same line ends as the whole text in one emit (the written form holds no
// line feed, so the line is written out only when it is full, at the same
// places), made straight in the channel's line.
int emitstring(Channel* ch, const char* text) {
    FlatWriter writer(ch);
    return static_cast<int>(writer.Quoted(text));
}

// printval of an atom: anything but a pair or a chunk.
inline int printatom(int mode, Cell* value, Channel* ch, int limit) {
    if (value->type == TInteger) {
        char number[32];
        const auto result = std::to_chars(number, number + sizeof number, value->a.ival);
        const size_t n = static_cast<size_t>(result.ptr - number);
        return (mode & PmMeasure) != 0 ? static_cast<int>(n) : emitplain(ch, number, n);
    }
    if ((mode & PmMeasure) != 0) {
        if (value->type == TString && (mode & PmPrinc) == 0)
            return printedstringlength(value->a.str, limit);
        return static_cast<int>(atomtext(mode, value).size());
    }
    if (value->type == TString && (mode & PmPrinc) == 0 && !isbufchan(ch) && ch->file != nullptr)
        return emitstring(ch, value->a.str);
    std::string_view text = atomtext(mode, value);
    return emit(ch, text.data(), text.size());
}

} // namespace

int printval(int mode, Cell* value, Channel* ch, int limit) {
    const bool measure = (mode & PmMeasure) != 0;
    auto out = [&](const char* text, size_t n) {
        return measure ? static_cast<int>(n) : emit(ch, text, n);
    };
    auto outchar = [&](char c) { return measure ? 1 : emitchar(ch, c); };
    if (value->type == TChunk)
        return printchunk(measure ? PfMeasure : 0, ch, value->a.chunk);
    if (!ispair(value))
        return printatom(mode, value, ch, limit);
    // Measuring stops at the limit before it descends any further.
    if (measure && limit < 0)
        return 1;
    NestingGuard guard;
    if ((mode & PmLiteral) == 0 && isquoteform(value))
        return outchar('\'') + printval(mode, car(cdr(value)), ch, limit);
    const uint8_t type = value->type;
    int length = outchar(type == TSet ? '{' : '(');
    for (Cell* p = value;;) {
        // Atoms are printed here rather than by a call of printval each.
        Cell* element = car(p);
        if (ispair(element) || element->type == TChunk)
            length += printval(mode, element, ch, limit - length);
        else
            length += printatom(mode, element, ch, limit - length);
        if (measure && length > limit)
            return length;
        Cell* rest = cdr(p);
        if (rest->type == type) {
            length += outchar(' ');
            p = rest;
            continue;
        }
        if (rest != nil) {
            length += out(" . ", 3);
            length += printval(mode, rest, ch, limit - length);
        }
        break;
    }
    return length + outchar(type == TSet ? '}' : ')');
}

void FlatWriter::LongText(const char* text, size_t n) {
    while (n > 0) {
        const size_t take = std::min(n, kFull - pending_);
        std::memcpy(line_ + pending_, text, take);
        pending_ += take;
        text += take;
        n -= take;
        if (pending_ == kFull)
            WriteOut();
    }
}

size_t FlatWriter::Quoted(const char* text) {
    // Empty texts are common in records (a link's unnamed fields).
    if (text[0] == '\0') {
        Char('"');
        Char('"');
        return 2;
    }
    const size_t n = std::strlen(text);
    const size_t first = plainrun(text, n);
    // A text with nothing to escape that leaves the line short of full is
    // made straight in the line, quotes and all.
    if (first == n && pending_ + n + 2 < kFull) {
        char* at = line_ + pending_;
        at[0] = '"';
        copysmall(at + 1, text, n);
        at[n + 1] = '"';
        pending_ += n + 2;
        return n + 2;
    }
    size_t escaped = 0;
    Char('"');
    for (size_t i = 0; i < n;) {
        const size_t run = i == 0 ? first : plainrun(text + i, n - i);
        Text(text + i, run);
        i += run;
        if (i == n)
            break;
        Char('^');
        Char(escapeletter(text[i]));
        ++escaped;
        ++i;
    }
    Char('"');
    return n + escaped + 2;
}

void FlatWriter::Print(Cell* value) {
    // nil stands for an empty list or an unset field in most records.
    if (value == nil) {
        Text("nil", 3);
        return;
    }
    switch (value->type) {
    case TInteger:
        Number(value->a.ival);
        return;
    case TString:
        Quoted(value->a.str);
        return;
    case TList:
    case TSet:
        List(value);
        return;
    default:
        break;
    }
    if (issymbol(value)) {
        const char* name = static_cast<Symbol*>(value)->name;
        const size_t n = std::strlen(name);
        if (!isbarname(name, n)) {
            Text(name, n);
            return;
        }
    }
    // Chunks, reals, bar-quoted names and the rest: the general path.
    Store();
    if (value->type == TChunk) {
        printchunk(0, ch_, value->a.chunk);
    } else {
        const std::string_view text = atomtext(PmPrint, value);
        emit(ch_, text.data(), text.size());
    }
    Reload();
}

void FlatWriter::List(Cell* value) {
    NestingGuard guard;
    const uint8_t type = value->type;
    Char(type == TSet ? '{' : '(');
    for (Cell* p = value;;) {
        Print(car(p));
        Cell* rest = cdr(p);
        if (rest->type == type) {
            Char(' ');
            p = rest;
            continue;
        }
        if (rest != nil) {
            Text(" . ", 3);
            Print(rest);
        }
        break;
    }
    Char(type == TSet ? '}' : ')');
}

void printflat(Cell* value, Channel* ch) {
    if (!flatwritable(ch)) {
        printval(PmPrint | PmLiteral, value, ch, 0);
        return;
    }
    FlatWriter(ch).Value(value);
}

void ppindent(int indent, Channel* ch) {
    if (indent > 4096)
        indent = 4096;
    if (position(ch) > indent)
        emitlineend(ch);
    if (indent < 0)
        return;
    int column = position(ch) > 0 ? position(ch) - 1 : 0;
    int target = indent > 0 ? indent - 1 : 0;
    if (target > column) {
        static const std::string blanks(4096, ' ');
        emitplain(ch, blanks.data(), static_cast<size_t>(target - column));
    }
}

int fitwidth(Cell* value, Channel* ch, int closers) {
    int rest = LineWidth - position(ch);
    return printval(PmPrint | PmMeasure, value, ch, rest) + closers;
}

namespace {

// The pp built-in's printer: a list goes flat on the rest of the line when
// it fits there with the closers after it; else it breaks, the first
// element after its opening bracket (or after an atom head) and every other
// element on a line of its own under it, and a block nested past column 50
// restarts at the left between two comment lines.
void ppcore(Cell* value, Channel* ch, int indent, int closers) {
    if (value->type == TChunk) {
        printval(PmPrint, value, ch, 0);
        return;
    }
    if (indent > 50 && printval(PmPrint | PmMeasure, value, ch, 95) > 95) {
        emit(ch, "\n; <<=== continued left ===<<");
        ppcore(value, ch, 4, 0);
        emit(ch, "\n; >>=== continued right ===>>\n");
        return;
    }
    ppindent(indent, ch);
    if (!ispair(value)) {
        printval(PmPrint, value, ch, 0);
        return;
    }
    NestingGuard guard;
    const uint8_t type = value->type;
    emitchar(ch, type == TSet ? '{' : '(');
    const char closer = type == TSet ? '}' : ')';
    if (fitwidth(value, ch, closers) < LineWidth - position(ch)) {
        // Everything inside fits too: print it flat, as the layout would.
        for (Cell* p = value;;) {
            printval(PmPrint | PmLiteral, car(p), ch, 0);
            Cell* rest = cdr(p);
            if (rest->type == type) {
                emitchar(ch, ' ');
                p = rest;
                continue;
            }
            if (rest != nil) {
                emit(ch, " . ", 3);
                printval(PmPrint | PmLiteral, rest, ch, 0);
            }
            break;
        }
        emitchar(ch, closer);
        return;
    }
    Cell* p = value;
    int align = position(ch);
    const bool threeormore = ispair(cdr(value)) && ispair(cdr(cdr(value)));
    if (!ispair(car(value)) && car(value)->type != TChunk && threeormore) {
        ppcore(car(value), ch, position(ch), 0);
        emitchar(ch, ' ');
        align = position(ch);
        p = cdr(value);
    }
    bool first = true;
    for (;;) {
        Cell* rest = cdr(p);
        const bool last = rest->type != type;
        const bool dotted = last && rest != nil;
        const int mine = last && !dotted ? closers + 1 : 0;
        int at = align;
        if (first && fitwidth(car(p), ch, mine) < LineWidth - position(ch))
            at = position(ch);
        ppcore(car(p), ch, at, mine);
        first = false;
        if (!last) {
            emitchar(ch, ' ');
            p = rest;
            continue;
        }
        if (dotted) {
            emit(ch, " . ", 3);
            ppcore(rest, ch, at, closers + 1);
        }
        break;
    }
    emitchar(ch, closer);
}

} // namespace

namespace {

// The file printer measures each value it lays out once. Before a value is
// printed, its flat printed width and that of every value inside it are
// found in one walk and kept in the order the printer meets them (the
// elements of a list after the list, a dotted tail after the elements), so
// that deciding where lines break reads a width instead of measuring the
// same elements again at each level. A width is exact below kWide; kWide
// stands for any wider value, which fits on no line.
constexpr int32_t kWide = 2 * LineWidth;

struct Span {
    int32_t width;  // flat printed width, at most kWide
    uint32_t count; // the spans of the value and everything inside it
    int32_t plain;  // a string written as it is: its length; else -1
};

inline int32_t widen(int32_t a, int32_t b) {
    return std::min(a + b, kWide);
}

// The span of an atom (anything but a pair or a chunk).
Span atomspan(Cell* value) {
    Span span{kWide, 1, -1};
    int32_t width = 0;
    if (value->type == TString) {
        // A short string with nothing to escape is written from its
        // length alone.
        const char* text = value->a.str;
        size_t n = 0;
        while (n + 2 < size_t(kWide) && !escapes.table[static_cast<unsigned char>(text[n])])
            ++n;
        if (n + 2 >= size_t(kWide)) {
            width = kWide;
        } else if (text[n] == '\0') {
            span.plain = static_cast<int32_t>(n);
            width = static_cast<int32_t>(n + 2);
        } else {
            width = printedstringlength(text, kWide);
        }
    } else {
        width = printatom(PmPrint | PmMeasure, value, nullptr, kWide);
    }
    span.width = std::min(width, kWide);
    return span;
}

// The most spans smallspans finds: a list of up to seven atoms.
constexpr size_t kSmallSpans = 8;

// The spans measurespans finds for value, into spans, when value is an atom
// or a proper list of at most kSmallSpans - 1 atoms that is not a quote form
// (a record's ids, numbers, points and rectangles); else false, with spans
// left unfinished.
bool smallspans(Cell* value, Span* spans) {
    if (value->type == TChunk)
        return false;
    if (!ispair(value)) {
        spans[0] = atomspan(value);
        return true;
    }
    if (value->type != TList || isquoteform(value))
        return false;
    int32_t width = 1;
    size_t count = 1;
    for (Cell* p = value;; p = cdr(p)) {
        Cell* element = car(p);
        if (count == kSmallSpans || ispair(element) || element->type == TChunk)
            return false;
        spans[count] = atomspan(element);
        width = widen(width, spans[count].width);
        ++count;
        Cell* rest = cdr(p);
        if (rest == nil)
            break;
        if (rest->type != TList)
            return false;
        width = widen(width, 1);
    }
    spans[0] = {widen(width, 1), static_cast<uint32_t>(count), -1};
    return true;
}

// The spans of value and of everything inside it, appended to spans; once
// spans holds more than limit entries the walk stops, the spans of the
// values it was in left unfinished.
int32_t measurespans(std::vector<Span>& spans, Cell* value, size_t limit) {
    if (value->type != TChunk && !ispair(value)) {
        spans.push_back(atomspan(value));
        return spans.back().width;
    }
    const size_t at = spans.size();
    spans.push_back({kWide, 1, -1});
    if (value->type == TChunk)
        return kWide;
    NestingGuard guard;
    const uint8_t type = value->type;
    int32_t width = 1;
    int32_t second = 0;
    int elements = 0;
    for (Cell* p = value;;) {
        const int32_t element = measurespans(spans, car(p), limit);
        if (spans.size() > limit)
            return kWide;
        if (++elements == 2)
            second = element;
        width = widen(width, element);
        Cell* rest = cdr(p);
        if (rest->type == type) {
            width = widen(width, 1);
            p = rest;
            continue;
        }
        if (rest != nil)
            width = widen(widen(width, 3), measurespans(spans, rest, limit));
        break;
    }
    width = widen(width, 1);
    // A quote form measures as 'x, as printval measures it.
    if (isquoteform(value))
        width = widen(1, second);
    spans[at].width = width;
    spans[at].count = static_cast<uint32_t>(spans.size() - at);
    return width;
}

// A value with more spans than this is laid out one list level at a time
// (pplarge), each element measured just before it is printed: the walk that
// measured all of a large value at once left its first cells out of the
// cache by the time they were printed. A value of n spans prints at least
// n / 2 characters (a quote form prints as 'x), so such a value is far
// wider than a line.
constexpr size_t kSpansAtOnce = 4096;

// The spans of one value, in a vector kept between values so that printing
// a project's records reuses the same memory; unfinished (Complete false)
// when the value has more than limit spans.
class Spans {
  public:
    Spans(Cell* value, size_t limit) : spans_(std::move(kept_)) {
        spans_.clear();
        measurespans(spans_, value, limit);
        complete_ = spans_.size() <= limit;
    }
    ~Spans() { kept_ = std::move(spans_); }
    Spans(const Spans&) = delete;
    Spans& operator=(const Spans&) = delete;
    const Span* begin() const { return spans_.data(); }
    bool Complete() const { return complete_; }

  private:
    bool complete_ = false;
    std::vector<Span> spans_;
    static thread_local std::vector<Span> kept_;
};

thread_local std::vector<Span> Spans::kept_;

// An atom's printed form (mode PmPrint), a short plain string written from
// its span's length.
inline void printspanatom(Cell* value, Channel* ch, const Span& span) {
    if (span.plain >= 0 && !isbufchan(ch) && ch->file != nullptr) {
        char text[kWide];
        text[0] = '"';
        std::memcpy(text + 1, value->a.str, size_t(span.plain));
        text[span.plain + 1] = '"';
        emitplain(ch, text, size_t(span.plain) + 2);
    } else {
        printval(PmPrint, value, ch, 0);
    }
}

// printval(PmPrint | PmLiteral) of the elements of a list and its closer,
// after its opening bracket, reading the spans of the elements (at: the
// first element's span, moved past the list's spans).
void flatelements(Cell* value, Channel* ch, const Span*& at) {
    const uint8_t type = value->type;
    for (Cell* p = value;;) {
        Cell* element = car(p);
        if (ispair(element)) {
            NestingGuard guard;
            emitchar(ch, element->type == TSet ? '{' : '(');
            ++at;
            flatelements(element, ch, at);
        } else {
            if (element->type == TChunk)
                printval(PmPrint, element, ch, 0);
            else
                printspanatom(element, ch, *at);
            ++at;
        }
        Cell* rest = cdr(p);
        if (rest->type == type) {
            emitchar(ch, ' ');
            p = rest;
            continue;
        }
        if (rest != nil) {
            emit(ch, " . ", 3);
            printval(PmPrint | PmLiteral, rest, ch, 0);
            at += at->count;
        }
        break;
    }
    emitchar(ch, type == TSet ? '}' : ')');
}

// The elements and the closer of a list too wide for the rest of its line,
// after its opening bracket: with an atom head and three or more elements
// the head stays on the line and the rest go under the second element, else
// all go under the first; an element that fits on the current line starts
// there. place(value, indent, align, closers) lays one value out, on the
// line when it fits there and else at align (align < 0: at indent), and
// returns the indent it took.
template <typename Place> void ppbroken(Cell* value, Channel* ch, int closers, const Place& place) {
    const uint8_t type = value->type;
    Cell* p = value;
    int align = position(ch);
    const bool threeormore = ispair(cdr(value)) && ispair(cdr(cdr(value)));
    if (!ispair(car(value)) && car(value)->type != TChunk && threeormore) {
        place(car(value), position(ch), -1, 0);
        emitchar(ch, ' ');
        align = position(ch);
        p = cdr(value);
    }
    for (;;) {
        Cell* rest = cdr(p);
        const bool last = rest->type != type;
        const bool dotted = last && rest != nil;
        const int mine = last && !dotted ? closers + 1 : 0;
        const int where = place(car(p), 0, align, mine);
        if (!last) {
            emitchar(ch, ' ');
            p = rest;
            continue;
        }
        if (dotted) {
            emit(ch, " . ", 3);
            place(rest, where, -1, closers + 1);
        }
        break;
    }
    emitchar(ch, type == TSet ? '}' : ')');
}

// ppcore without continuation blocks, reading the widths from the spans
// (at: the value's span, moved past its spans).
void ppfile(Cell* value, Channel* ch, int indent, int closers, const Span*& at) {
    const Span& span = *at;
    if (value->type == TChunk) {
        ++at;
        printval(PmPrint, value, ch, 0);
        return;
    }
    ppindent(indent, ch);
    if (!ispair(value)) {
        ++at;
        printspanatom(value, ch, span);
        return;
    }
    NestingGuard guard;
    emitchar(ch, value->type == TSet ? '{' : '(');
    if (span.width + closers < LineWidth - position(ch)) {
        ++at;
        flatelements(value, ch, at);
        return;
    }
    ++at;
    ppbroken(value, ch, closers, [&](Cell* element, int start, int align, int mine) {
        if (align >= 0)
            start = at->width + mine < LineWidth - position(ch) ? position(ch) : align;
        ppfile(element, ch, start, mine, at);
        return start;
    });
}

void pplarge(Cell* value, Channel* ch, int indent, int closers, size_t limit);

// ppfile of a value that is not measured yet: the value starts at indent,
// or, given an alignment (align >= 0), on the current line when it fits
// there with its closers and else at the alignment. A value of more than
// limit spans is laid out by pplarge. The indent it took.
// With width, the value's flat width goes there (kWide for a value laid out
// by pplarge).
int ppmeasured(Cell* value, Channel* ch, int indent, int align, int closers,
               size_t limit = kSpansAtOnce, int32_t* width = nullptr) {
    // An atom or a short list of atoms, most elements of a large record,
    // is measured into a few spans of its own rather than the vector.
    Span small[kSmallSpans];
    if (limit >= kSmallSpans && smallspans(value, small)) {
        const Span* at = small;
        if (width != nullptr)
            *width = at->width;
        if (align >= 0)
            indent = at->width + closers < LineWidth - position(ch) ? position(ch) : align;
        ppfile(value, ch, indent, closers, at);
        return indent;
    }
    {
        const Spans spans(value, limit);
        if (spans.Complete()) {
            const Span* at = spans.begin();
            if (width != nullptr)
                *width = at->width;
            if (align >= 0)
                indent = at->width + closers < LineWidth - position(ch) ? position(ch) : align;
            ppfile(value, ch, indent, closers, at);
            return indent;
        }
    }
    if (width != nullptr)
        *width = kWide;
    // Too wide for any line: at the alignment, broken as ppfile breaks it.
    if (align >= 0)
        indent = align;
    pplarge(value, ch, indent, closers, limit);
    return indent;
}

// ppfile of a list with more than limit spans, which never fits on a line:
// the same text, each element measured as it is reached.
void pplarge(Cell* value, Channel* ch, int indent, int closers, size_t limit) {
    ppindent(indent, ch);
    NestingGuard guard;
    emitchar(ch, value->type == TSet ? '{' : '(');
    ppbroken(value, ch, closers, [&](Cell* element, int start, int align, int mine) {
        return ppmeasured(element, ch, start, align, mine, limit);
    });
}

} // namespace

void prettyprint(Cell* value, Channel* ch, int indent, int closers) {
    ppmeasured(value, ch, indent, -1, closers);
}

// The steps of ppfile for a broken list with an atom head and three or more
// elements.
PrettyListWriter::PrettyListWriter(Cell* head, size_t count, Channel* ch, int indent, int closers)
    : ch_(ch), remaining_(count), count_(count), closers_(closers) {
    ppindent(indent, ch);
    emitchar(ch, '(');
    prettyprint(head, ch, position(ch), 0);
    emitchar(ch, ' ');
    align_ = position(ch);
}

void PrettyListWriter::Element(Cell* element) {
    // Queued elements come first.
    WriteQueued();
    if (handed_ >= count_)
        return;
    ++handed_;
    WriteElement(element);
}

void PrettyListWriter::WriteElement(Cell* element) {
    if (remaining_ == 0)
        return;
    const bool last = --remaining_ == 0;
    const int mine = last ? closers_ + 1 : 0;
    ppmeasured(element, ch_, 0, align_, mine);
    if (!last)
        emitchar(ch_, ' ');
}

// An element of a PrettyListWriter laid out on a channel of its own, as if
// it started at the writer's alignment: its text past the blanks that reach
// the alignment, and its flat width. A value that does not fit on the rest
// of a line is laid out the same way wherever the line began.
struct LaidOutElement {
    std::string text;
    size_t skip = 0; // the blanks before the alignment
    int32_t width = kWide;
    bool done = false;
};

namespace {

// The nesting a helper walks before it leaves an element to the calling
// thread: records nest a few levels; a value a script nested deeper is rare
// and needs a larger stack than a helper's.
constexpr int kHelperNesting = 500;

void layoutalone(Cell* element, int align, int closers, LaidOutElement& out) {
    // A chunk is written where the line is, after a line end of its own,
    // not at the alignment: the writer writes it.
    if (element->type == TChunk)
        return;
    LocalChannel local;
    Channel* ch = local.get();
    ppindent(align, ch);
    out.skip = position(ch) > 0 ? static_cast<size_t>(position(ch) - 1) : 0;
    ppmeasured(element, ch, align, -1, closers, kSpansAtOnce, &out.width);
    out.text = local.Text();
    out.done = true;
}

} // namespace

void PrettyListWriter::End() {
    emitchar(ch_, ')');
}

// The elements queued to be laid out ahead, in order, and the helpers that
// lay them out. A thread takes the next jobs nobody has begun a few at a
// time, and the threads are woken only when enough are waiting, so that a
// short element does not cost more in hand-overs than in laying out.
// Jobs are appended to a deque, so that those being laid out stay where
// they are; it is emptied once every job in it is written.
struct PrettyListWriter::Ahead {
    static constexpr size_t kChunk = 8;
    // Elements are handed over this many at a time: waking a helper costs
    // the writer more than laying out a short element does.
    static constexpr size_t kHandOver = 64;

    struct Job {
        Cell* element = nullptr;
        int closers = 0;
        LaidOutElement out;
        bool finished = false; // under the mutex
    };
    std::mutex mutex;
    std::condition_variable wake;  // jobs to take, or closed
    std::condition_variable ready; // a job the writer waits for finished
    std::deque<Job> jobs;
    size_t taken = 0;      // jobs a thread has begun
    size_t written = 0;    // jobs written out, from the front
    size_t idle = 0;       // helpers waiting for jobs
    bool draining = false; // take what there is, however few
    bool waiting = false;  // the writer waits for a job
    bool closed = false;
    std::vector<std::thread> helpers;
    int align = 0;

    // The jobs a thread takes, found under the lock: the deque's own index
    // is not read outside it, as the writer appends meanwhile.
    struct Chunk {
        std::array<Job*, kChunk> jobs{};
        size_t count = 0;
    };

    // Takes up to kChunk jobs nobody has begun (under the lock).
    Chunk TakeChunk() {
        Chunk chunk;
        const size_t untaken = jobs.size() - taken;
        if (untaken == 0 || (untaken < kChunk && !draining))
            return chunk;
        chunk.count = std::min(untaken, kChunk);
        for (size_t i = 0; i < chunk.count; ++i)
            chunk.jobs[i] = &jobs[taken + i];
        taken += chunk.count;
        return chunk;
    }

    // Lays out the jobs of a chunk and marks them finished. A job that fails
    // (a value nested past a helper's budget, memory) is left to the writer.
    void LayOutChunk(const Chunk& chunk) {
        {
            const HelperNesting helper(kHelperNesting);
            for (size_t i = 0; i < chunk.count; ++i) {
                Job& job = *chunk.jobs[i];
                try {
                    layoutalone(job.element, align, job.closers, job.out);
                } catch (...) {
                    job.out = LaidOutElement{};
                }
            }
        }
        bool notify = false;
        {
            std::lock_guard lock(mutex);
            for (size_t i = 0; i < chunk.count; ++i)
                chunk.jobs[i]->finished = true;
            notify = waiting;
        }
        if (notify)
            ready.notify_one();
    }

    // The elements queued since the last hand-over: they go to the helpers
    // a chunk at a time, under one lock.
    struct Pending {
        Cell* element = nullptr;
        int closers = 0;
    };
    std::array<Pending, kHandOver> pending{};
    size_t pendingCount = 0;

    void Publish() {
        if (pendingCount == 0)
            return;
        bool notify = false;
        {
            std::lock_guard lock(mutex);
            for (size_t i = 0; i < pendingCount; ++i)
                jobs.push_back({pending[i].element, pending[i].closers, {}, false});
            notify = idle > 0;
        }
        pendingCount = 0;
        if (notify)
            wake.notify_one();
    }

    void Help() {
        for (;;) {
            Chunk chunk;
            bool more = false;
            {
                std::unique_lock lock(mutex);
                ++idle;
                wake.wait(lock, [&] {
                    chunk = TakeChunk();
                    return chunk.count > 0 || closed;
                });
                --idle;
                if (chunk.count == 0)
                    return;
                // The writer woke one helper for a whole hand-over: the
                // next is woken here when there is more to take.
                more = idle > 0 && jobs.size() - taken >= kChunk;
            }
            if (more)
                wake.notify_one();
            LayOutChunk(chunk);
        }
    }

    // Forgets every job (under the lock, with none being laid out).
    void Forget() {
        jobs.clear();
        taken = 0;
        written = 0;
        draining = false;
    }

    // Waits until no job is being laid out, then forgets them all.
    void Clear() {
        pendingCount = 0;
        std::unique_lock lock(mutex);
        const size_t begun = taken;
        taken = jobs.size(); // nothing more is begun
        waiting = true;
        ready.wait(lock, [&] {
            for (size_t i = written; i < begun; ++i)
                if (!jobs[i].finished)
                    return false;
            return true;
        });
        waiting = false;
        Forget();
    }
};

PrettyListWriter::~PrettyListWriter() {
    if (ahead_ == nullptr)
        return;
    ahead_->Clear();
    {
        std::lock_guard lock(ahead_->mutex);
        ahead_->closed = true;
    }
    ahead_->wake.notify_all();
    for (std::thread& helper : ahead_->helpers)
        helper.join();
}

void PrettyListWriter::LayOutAhead(unsigned threads) {
    constexpr unsigned kMaxThreads = 4;
    // Starting and ending a thread costs about as much as laying out a few
    // hundred short elements: a shorter list is laid out here alone.
    constexpr size_t kElementsWorthHelpers = 512;
    if (threads == 0) {
        if (count_ - handed_ < kElementsWorthHelpers)
            return;
        threads = std::min(kMaxThreads, std::thread::hardware_concurrency());
    }
    if (threads < 2 || ahead_ != nullptr)
        return;
    ahead_ = std::make_unique<Ahead>();
    ahead_->align = align_;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            ahead_->helpers.emplace_back([this] { ahead_->Help(); });
        } catch (const std::system_error&) {
            break; // the threads there are do the work
        }
    }
    if (ahead_->helpers.empty())
        ahead_.reset();
}

void PrettyListWriter::Queue(Cell* element) {
    if (ahead_ == nullptr) {
        Element(element);
        return;
    }
    if (handed_ >= count_)
        return;
    const bool last = ++handed_ == count_;
    Ahead& ahead = *ahead_;
    ahead.pending[ahead.pendingCount++] = {element, last ? closers_ + 1 : 0};
    if (ahead.pendingCount == Ahead::kHandOver)
        ahead.Publish();
}

// Writes a laid-out element where Element would have written it: when it
// fits on the rest of the line (or was left unlaid), it is laid out here.
void PrettyListWriter::WriteLaidOut(Cell* element, const LaidOutElement& out) {
    if (remaining_ == 0)
        return;
    const bool last = remaining_ == 1;
    const int mine = last ? closers_ + 1 : 0;
    if (!out.done || out.width + mine < LineWidth - position(ch_)) {
        WriteElement(element);
        return;
    }
    --remaining_;
    ppindent(align_, ch_);
    emit(ch_, out.text.data() + out.skip, out.text.size() - out.skip);
    if (!last)
        emitchar(ch_, ' ');
}

void PrettyListWriter::WriteReady() {
    if (ahead_ == nullptr)
        return;
    Ahead& ahead = *ahead_;
    size_t end = 0;
    {
        std::lock_guard lock(ahead.mutex);
        end = ahead.written;
        while (end < ahead.jobs.size() && ahead.jobs[end].finished)
            ++end;
    }
    // Only this thread moves written on, and finished jobs stay as they are.
    for (size_t i = ahead.written; i < end; ++i) {
        Ahead::Job& job = ahead.jobs[i];
        WriteLaidOut(job.element, job.out);
        job.out = LaidOutElement{}; // its text is written: the memory goes
    }
    std::lock_guard lock(ahead.mutex);
    ahead.written = end;
}

void PrettyListWriter::WriteQueued() {
    if (ahead_ == nullptr)
        return;
    Ahead& ahead = *ahead_;
    ahead.Publish();
    {
        std::lock_guard lock(ahead.mutex);
        ahead.draining = true;
    }
    ahead.wake.notify_all();
    for (;;) {
        Ahead::Chunk chunk;
        {
            std::unique_lock lock(ahead.mutex);
            if (ahead.written >= ahead.jobs.size())
                break;
            chunk = ahead.TakeChunk();
            if (chunk.count == 0 && !ahead.jobs[ahead.written].finished) {
                // Every job is begun: wait for the next to be written.
                ahead.waiting = true;
                ahead.ready.wait(lock, [&] { return ahead.jobs[ahead.written].finished; });
                ahead.waiting = false;
            }
        }
        if (chunk.count > 0)
            ahead.LayOutChunk(chunk);
        WriteReady();
    }
    std::lock_guard lock(ahead.mutex);
    ahead.Forget();
}

void PrettyListWriter::Abandon() {
    if (ahead_ != nullptr)
        ahead_->Clear();
}

void PrettyListWriter::WriteMade(size_t count, const std::function<Cell*(size_t)>& make) {
    // What is laid out is written out every few elements, so that the texts
    // laid out do not pile up; the cells go every few hundred.
    constexpr size_t kReleaseEvery = 512;
    constexpr size_t kWriteEvery = 16;
    for (size_t first = 0; first < count; first += kReleaseEvery) {
        const HeapMark outer = pushmark();
        try {
            const size_t end = std::min(count, first + kReleaseEvery);
            for (size_t i = first; i < end; ++i) {
                Queue(make(i));
                if ((i + 1) % kWriteEvery == 0)
                    WriteReady();
            }
            WriteQueued();
        } catch (...) {
            Abandon();
            popmark(outer);
            throw;
        }
        popmark(outer);
    }
}

void ppcontinued(Cell* value, Channel* ch, int indent, int closers) {
    ppcore(value, ch, indent, closers);
}

void flushpending(Channel* ch) {
    if (isbufchan(ch) || ch->file == nullptr || ch->count == 0)
        return;
    // The line leaves the buffer before it is written: a write that fails
    // does not leave it to be written twice.
    const std::string line(ch->buffer, ch->count - 1u);
    ch->count = 0;
    ch->buffer[0] = '\0';
    ch->file->Write(line.data(), line.size());
}

std::string printstring(Cell* value, int mode) {
    LocalChannel local;
    printval(mode, value, local.get(), 0);
    return local.Text();
}

std::string prettystring(Cell* value) {
    LocalChannel local;
    prettyprint(value, local.get(), 0, 0);
    return local.Text();
}

std::string prettystring(Cell* value, size_t spansAtOnce) {
    LocalChannel local;
    ppmeasured(value, local.get(), 0, -1, 0, std::max<size_t>(spansAtOnce, 2 * LineWidth));
    return local.Text();
}

Cell* fileheader(bool forServer, Symbol* kind, Cell* list, double* versionOut) {
    Symbol* product = forServer ? KernelSyms.Vaultkeep : KernelSyms.Quillmark;
    const std::string& version = forServer ? versions().server : versions().program;
    if (list == nullptr)
        return mklist(product, mkstr(version.c_str()), kind, nullptr);
    Cell* fileversion = nullptr;
    Cell* filekind = nullptr;
    if (ispair(list) && ispair(cdr(list)) && ispair(cdr(cdr(list)))) {
        fileversion = car(cdr(list));
        filekind = car(cdr(cdr(list)));
    }
    // What was read is wrong, not a system call: no system error text.
    errno = 0;
    qm::ReportOperationFailure(filekind == kind && fileversion->type == TString, "bad file header",
                               true);
    if (std::strcmp(fileversion->a.str, version.c_str()) > 0)
        qm::ReportOperationFailure(
            false,
            qm::Format("can't open a version %s file using version %s software", fileversion->a.str,
                       version.c_str()),
            true);
    if (versionOut != nullptr)
        *versionOut = std::atof(fileversion->a.str);
    return list;
}

} // namespace kest
