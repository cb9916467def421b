// The flat text of values made straight in a file channel's line, a value at
// a time: what printflat prints for a list, written by a caller that holds
// the values in its own fields rather than in cells (the undo journal writes
// the records of most drawables so).
#pragma once

#include "kernel/Cell.h"
#include "kernel/Channel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kest {

// memcpy, with the short pieces most printing makes copied inline by fixed
// size moves (two that may overlap cover any length in between).
inline void copysmall(char* to, const char* from, size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

// The two digits of every number below 100, "00" to "99".
inline constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324"
                                      "25262728293031323334353637383940414243444546474849"
                                      "50515253545556575859606162636465666768697071727374"
                                      "75767778798081828384858687888990919293949596979899";

// The most characters putint writes: a minus sign and ten digits.
inline constexpr size_t kMaxIntText = 11;

// Writes u (below 10,000) in decimal at `at`, without leading zeros, and
// gives the end.
inline char* putsmall(char* at, uint32_t u) {
    if (u < 10) {
        *at = static_cast<char>('0' + u);
        return at + 1;
    }
    if (u < 100) {
        std::memcpy(at, kDigitPairs + 2 * u, 2);
        return at + 2;
    }
    const uint32_t high = u / 100;
    const uint32_t low = u % 100;
    if (high < 10) {
        *at = static_cast<char>('0' + high);
        std::memcpy(at + 1, kDigitPairs + 2 * low, 2);
        return at + 3;
    }
    std::memcpy(at, kDigitPairs + 2 * high, 2);
    std::memcpy(at + 2, kDigitPairs + 2 * low, 2);
    return at + 4;
}

// Writes value in decimal at `at`, as std::to_chars writes it (a minus sign,
// then the digits without leading zeros), and gives the end; `at` must have
// room for kMaxIntText characters. Records hold mostly coordinates of one
// to five digits: a number below 100,000,000 is made as its digits above
// the last four, then those four, a pair of digits at a time.
inline char* putint(char* at, int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    if (value < 0) {
        *at++ = '-';
        u = 0u - u;
    }
    if (u < 10000)
        return putsmall(at, u);
    if (u < 100000000) {
        const uint32_t low = u % 10000;
        at = putsmall(at, u / 10000);
        std::memcpy(at, kDigitPairs + 2 * (low / 100), 2);
        std::memcpy(at + 2, kDigitPairs + 2 * (low % 100), 2);
        return at + 4;
    }
    // Nine or ten digits: the last eight in pairs, then the first one or two.
    const uint32_t high = u / 100000000;
    uint32_t low = u % 100000000;
    at = putsmall(at, high);
    for (int pair = 3; pair >= 0; --pair) {
        std::memcpy(at + 2 * pair, kDigitPairs + 2 * (low % 100), 2);
        low /= 100;
    }
    return at + 8;
}

// A file channel, which FlatWriter writes to; a buffer channel is left to
// printval.
inline bool flatwritable(const Channel* ch) {
    return !isbufchan(ch) && ch->file != nullptr;
}

// Writes the text printval(PmPrint | PmLiteral) gives a value, with the same
// writes to the file: the line is kept in a local count and written out when
// it reaches ChannelTextSize + 1 characters, where emit writes it out. The
// channel's count is set again when the writer goes (also when a nesting
// check throws), and around the rare atoms left to the general path.
//
// Open and Close write a list's brackets and the items between them are
// parted by one blank, so that Open, Integer(1), String("a"), Close writes
// (1 "a"), as printflat writes the list of those cells. A string goes as
// mkstr would hold it: up to its first NUL. The channel must be
// flatwritable.
class FlatWriter {
  public:
    explicit FlatWriter(Channel* ch)
        : ch_(ch), line_(ch->buffer), pending_(ch->count > 0 ? ch->count - 1u : 0u) {}
    ~FlatWriter() { Store(); }
    FlatWriter(const FlatWriter&) = delete;
    FlatWriter& operator=(const FlatWriter&) = delete;

    void Open() {
        Item();
        Char('(');
        first_ = true;
    }
    void Close() {
        Char(')');
        first_ = false;
    }
    void Integer(int32_t value) {
        Item();
        Number(value);
    }
    void String(const char* text) {
        Item();
        // Empty texts are common in records (a link's unnamed fields).
        if (text[0] == '\0') {
            Char('"');
            Char('"');
            return;
        }
        Quoted(text);
    }
    void String(const std::string& text) { String(text.c_str()); }
    // The list of n integers (v1 v2 ...), nil when empty, a short one made
    // in one piece: a record holds many short lists of coordinates.
    void Integers(const int32_t* values, size_t n) {
        constexpr size_t kAtOnce = 8;
        if (n == 0) {
            Value(nil);
            return;
        }
        if (n > kAtOnce) {
            Open();
            for (size_t i = 0; i < n; ++i)
                Integer(values[i]);
            Close();
            return;
        }
        Item();
        constexpr size_t kLongest = kAtOnce * (kMaxIntText + 1) + 1;
        // Made straight in the line when the longest such list would not
        // fill it; else made aside and written as any text.
        const bool inLine = pending_ + kLongest < kFull;
        char aside[kLongest];
        char* const start = inLine ? line_ + pending_ : aside;
        char* at = start;
        *at++ = '(';
        for (size_t i = 0; i < n; ++i) {
            at = putint(at, values[i]);
            *at++ = ' ';
        }
        at[-1] = ')';
        const auto length = static_cast<size_t>(at - start);
        if (inLine)
            pending_ += length;
        else
            Text(aside, length);
    }
    // Any value, as printflat prints it.
    void Value(Cell* value) {
        Item();
        Print(value);
    }
    // A line feed, as emit writes one: the line ends and is written out.
    // What follows is a first item again.
    void LineEnd() {
        line_[pending_++] = '\n';
        WriteOut();
        first_ = true;
    }

    // A string's readable form ("a^nb"), not as a list item: no blank
    // before it. Gives the number of characters written.
    size_t Quoted(const char* text);

  private:
    static constexpr size_t kFull = ChannelTextSize + 1;

    // The blank before every item of a list but its first.
    void Item() {
        if (!first_)
            Char(' ');
        first_ = false;
    }
    // The line's length from the channel, after a writer of its own.
    void Reload() { pending_ = ch_->count > 0 ? ch_->count - 1u : 0u; }
    void Store() {
        line_[pending_] = '\0';
        ch_->count = static_cast<uint16_t>(pending_ > 0 ? pending_ + 1 : 0);
    }
    void WriteOut() {
        ch_->count = 0;
        ch_->file->Write(line_, pending_);
        pending_ = 0;
    }
    void Char(char c) {
        line_[pending_++] = c;
        if (pending_ == kFull)
            WriteOut();
    }
    void Text(const char* text, size_t n) {
        if (pending_ + n < kFull) {
            copysmall(line_ + pending_, text, n);
            pending_ += n;
            return;
        }
        LongText(text, n);
    }
    void Number(int32_t value) {
        if (pending_ + kMaxIntText < kFull) {
            pending_ = static_cast<size_t>(putint(line_ + pending_, value) - line_);
            return;
        }
        // Near the line's end: written out where the line fills.
        char number[kMaxIntText];
        LongText(number, static_cast<size_t>(putint(number, value) - number));
    }
    void LongText(const char* text, size_t n);
    void Print(Cell* value);
    void List(Cell* value);

    Channel* ch_;
    char* line_;
    size_t pending_;
    bool first_ = true;
};

} // namespace kest
