// The flat text of values made straight in a file channel's line, a value at
// a time: what printflat prints for a list, written by a caller that holds
// the values in its own fields rather than in cells (the undo journal writes
// the records of most drawables so).
#pragma once

#include "kernel/Cell.h"
#include "kernel/Channel.h"

#include <charconv>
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
        char text[kAtOnce * 12 + 2];
        char* at = text;
        *at++ = '(';
        for (size_t i = 0; i < n; ++i) {
            if (i > 0)
                *at++ = ' ';
            at = std::to_chars(at, text + sizeof text, values[i]).ptr;
        }
        *at++ = ')';
        Text(text, static_cast<size_t>(at - text));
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
        char number[32];
        const auto result = std::to_chars(number, number + sizeof number, value);
        Text(number, static_cast<size_t>(result.ptr - number));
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
