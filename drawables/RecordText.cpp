// Link and place records read straight from their text (see RecordText.h).
//
// The scanner below takes exactly what the reader's buffered list scanner
// takes for the same characters: blanks between elements, decimal integers
// (within 32 bits), strings with ^ escapes, lists in round
// brackets and the symbols a record holds. It refuses anything else (a
// line feed between elements, a real, another atom, a NUL, the buffer's
// end), and the record is then read through cells instead. The values are
// checked as the cell reading checks them; where that reading would fail,
// this one refuses instead, so that the failure comes from the cell reading
// with its own message.
#include "drawables/RecordText.h"

#include "drawables/Drawable.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Link.h"
#include "drawables/LooksList.h"
#include "drawables/Place.h"
#include "kernel/Cell.h"
#include "kernel/Reader.h"
#include "model/GuidMap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

namespace {

// What a character is to the scanner: a blank between elements, and a
// delimiter that ends an atom (as the reader's delimiters are).
enum : uint8_t { kBlank = 1, kDelimiter = 2 };
constexpr std::array<uint8_t, 256> kCharClass = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned char c : {'(', ')', '[', ']', '{', '}', '\n', '\0'})
        table[c] = kDelimiter;
    for (unsigned char c : {' ', '\t', '\r'})
        table[c] = kBlank | kDelimiter;
    table[255] = kDelimiter;
    return table;
}();

// A coordinate a drawable may take (RectInRange's test of one value).
bool CoordinateInRange(int32_t v) {
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

class TextScanner {
  public:
    TextScanner(const char* text, size_t available) : p_(text), end_(text + available) {}

    size_t Taken(const char* start) const { return size_t(p_ - start); }
    const char* At() const { return p_; }
    // Whether the text ahead starts with the size characters of text: they
    // are then taken, and the blanks behind them.
    bool Repeats(const char* text, size_t size) {
        if (size == 0 || size_t(end_ - p_) < size || std::memcmp(p_, text, size) != 0)
            return false;
        p_ += size;
        Blank();
        return true;
    }

    // The blanks before the next element.
    void Blank() {
        // Through a local, so that the position stays in a register instead
        // of being stored back at every step.
        const char* q = p_;
        while (q < end_ && (kCharClass[uint8_t(*q)] & kBlank) != 0)
            ++q;
        p_ = q;
    }
    static bool Delimiter(char c) { return (kCharClass[uint8_t(c)] & kDelimiter) != 0; }
    // One character, and the blanks behind it.
    bool Char(char c) {
        if (p_ >= end_ || *p_ != c)
            return false;
        ++p_;
        Blank();
        return true;
    }
    bool NextIs(char c) const { return p_ < end_ && *p_ == c; }
    // A word (a symbol's name) ending at a delimiter.
    bool Word(const char* word) {
        const char* q = p_;
        for (; *word != '\0'; ++word, ++q) {
            if (q >= end_ || *q != *word)
                return false;
        }
        if (q >= end_ || !Delimiter(*q))
            return false;
        p_ = q;
        Blank();
        return true;
    }
    bool Nil() { return Word("nil"); }
    [[gnu::always_inline]] bool Int(int32_t& value) {
        // Most numbers of a record (kinds, flags, colours) have one digit
        // and no sign, with a blank behind: read in place.
        if (end_ - p_ >= 3) {
            const unsigned first = uint8_t(p_[0]) - unsigned{'0'};
            if (first <= 9 && p_[1] == ' ' && (kCharClass[uint8_t(p_[2])] & kBlank) == 0) {
                value = int32_t(first);
                p_ += 2;
                return true;
            }
        }
        return AnyInt(value);
    }
    [[gnu::noinline]] bool AnyInt(int32_t& value) {
        const bool negative = p_ < end_ && *p_ == '-';
        const char* digits = negative ? p_ + 1 : p_;
        // Nearly every number has fewer than 8 digits, with 8 characters at
        // hand from its first: they are read from one word at once.
        if constexpr (std::endian::native == std::endian::little) {
            if (end_ - digits >= 8) {
                // Most numbers of a record (kinds, flags, colours, empty
                // rectangles) have one digit.
                const unsigned first = uint8_t(digits[0]) - unsigned{'0'};
                if (first <= 9 && Delimiter(digits[1])) {
                    value = negative ? -int32_t(first) : int32_t(first);
                    p_ = digits + 1;
                    Blank();
                    return true;
                }
                uint32_t v = 0;
                const int count = WordDigits(digits, v);
                if (count < 8) {
                    if (count == 0 || !Delimiter(digits[count]))
                        return false;
                    value = negative ? -int32_t(v) : int32_t(v);
                    p_ = digits + count;
                    Blank();
                    return true;
                }
            }
        }
        const char* q = digits;
        int64_t n = 0;
        for (unsigned digit; q < end_ && (digit = uint8_t(*q) - unsigned{'0'}) <= 9; ++q)
            n = kest::adddigit(n, digit);
        // A number out of range is refused, for the cell reading to fail on.
        if (q == digits || q >= end_ || !Delimiter(*q) || !kest::integervalue(n, negative, value))
            return false;
        p_ = q;
        Blank();
        return true;
    }
    // The first closing quote, escape or NUL from q on, else the end: eight
    // characters at a time while as many are at hand.
    const char* StringStop(const char* q) const {
        // Many strings are empty.
        if (q < end_ && *q == '"')
            return q;
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t kOnes = 0x0101010101010101u;
            constexpr uint64_t kHighBits = 0x8080808080808080u;
            // The high bit of each byte that is zero; a borrow out of a zero
            // byte may mark bytes after it, never one before.
            auto zeros = [](uint64_t x) { return (x - kOnes) & ~x & kHighBits; };
            for (; end_ - q >= 8; q += 8) {
                uint64_t word;
                std::memcpy(&word, q, 8);
                const uint64_t stops =
                    zeros(word) | zeros(word ^ (kOnes * '"')) | zeros(word ^ (kOnes * '^'));
                if (stops != 0)
                    return q + std::countr_zero(stops) / 8;
            }
        }
        while (q < end_ && *q != '"' && *q != '^' && *q != '\0')
            ++q;
        return q;
    }
    // A string without escapes, as the characters between its quotes (not
    // copied). False, with nothing taken, for anything else: a string with
    // an escape is for String.
    bool PlainString(std::string_view& text) {
        if (p_ >= end_ || *p_ != '"')
            return false;
        const char* run = p_ + 1;
        const char* q = StringStop(run);
        if (q >= end_ || *q != '"')
            return false;
        text = std::string_view(run, size_t(q - run));
        p_ = q + 1;
        Blank();
        return true;
    }
    [[gnu::always_inline]] bool String(std::string& out) {
        // Most strings of a record are empty.
        if (end_ - p_ >= 2 && p_[0] == '"' && p_[1] == '"') {
            out.clear();
            p_ += 2;
            Blank();
            return true;
        }
        return NonEmptyString(out);
    }
    [[gnu::noinline]] bool NonEmptyString(std::string& out) {
        std::string_view plain;
        if (PlainString(plain)) {
            // Most strings are short or empty: no call to copy nothing.
            if (plain.empty())
                out.clear();
            else
                out.assign(plain.data(), plain.size());
            return true;
        }
        if (p_ >= end_ || *p_ != '"')
            return false;
        const char* q = p_ + 1;
        const char* run = q;
        q = StringStop(q);
        if (q >= end_ || *q == '\0')
            return false;
        out.assign(run, size_t(q - run));
        while (*q == '^') {
            if (q + 1 >= end_ || q[1] == '\0')
                return false;
            out.push_back(kest::escapechar(q[1]));
            q += 2;
            run = q;
            q = StringStop(q);
            if (q >= end_ || *q == '\0')
                return false;
            out.append(run, size_t(q - run));
        }
        p_ = q + 1;
        Blank();
        return true;
    }
    // A list of integers, at most max of them.
    bool Ints(int32_t* values, size_t max, size_t& count) {
        if (WrittenList(values, max, count))
            return true;
        if (!Char('('))
            return false;
        count = 0;
        while (!NextIs(')')) {
            if (count == max || !Int(values[count]))
                return false;
            ++count;
        }
        return Char(')');
    }
    [[gnu::always_inline]] bool Rect(CRect& rect) {
        // The empty rectangle (an unplaced label's) is the most common.
        static constexpr char kEmpty[] = "(0 0 0 0)";
        if (end_ - p_ >= std::ptrdiff_t(sizeof kEmpty - 1) &&
            std::memcmp(p_, kEmpty, sizeof kEmpty - 1) == 0) {
            rect = CRect(0, 0, 0, 0);
            p_ += sizeof kEmpty - 1;
            Blank();
            return true;
        }
        int32_t v[4];
        size_t count = 0;
        // Numbers of at most 7 digits all lie within the diagram's range.
        if (WrittenList(v, 4, count)) {
            if (count != 4)
                return false;
            rect = CRect(v[0], v[1], v[2], v[3]);
            return true;
        }
        return RectByNumbers(rect);
    }
    // A rectangle in any other form, number by number.
    [[gnu::noinline]] bool RectByNumbers(CRect& rect) {
        int32_t v[4];
        if (!Char('(') || !Int(v[0]) || !Int(v[1]) || !Int(v[2]) || !Int(v[3]) || !Char(')'))
            return false;
        rect = CRect(v[0], v[1], v[2], v[3]);
        return CoordinateInRange(v[0]) && CoordinateInRange(v[1]) && CoordinateInRange(v[2]) &&
               CoordinateInRange(v[3]);
    }
    // A list of numbers as the program writes it, "(n n ... n)": one blank
    // between numbers, none inside the brackets, each number of 1 to 7
    // digits after an optional minus. Read without a check of the end at
    // every character: each number starts with kNumberAhead characters at
    // hand. It reads what Ints reads for those characters (at most max
    // numbers, count of them); false, with nothing taken, for any other
    // form, which is then Ints' to read, a list of more than max numbers
    // included.
    [[gnu::always_inline]] bool WrittenList(int32_t* values, size_t max, size_t& count) {
        const char* q = p_;
        if (q >= end_ || *q != '(')
            return false;
        ++q;
        size_t n = 0;
        for (;;) {
            if (n == max || end_ - q < kNumberAhead)
                return false;
            char stop = 0;
            if (!WrittenNumber(q, values[n], stop))
                return false;
            ++n;
            if (stop == ')')
                break;
        }
        count = n;
        p_ = q;
        Blank();
        return true;
    }

    // An id as a string. One without escapes is taken from the text without
    // a copy; scratch holds one with escapes.
    bool TextRef(ObjectRef& ref, std::string& scratch) {
        std::string_view plain;
        if (PlainString(plain)) {
            // Every drawable at the top of its diagram has an empty parent.
            if (plain.empty()) {
                static const ObjectRef empty = ObjectRef::ToText("");
                ref = empty;
                return true;
            }
            // An id keeps at most its first Guid::Length characters: only
            // those are copied to be terminated.
            char id[Guid::Length + 1];
            const size_t n = std::min(plain.size(), Guid::Length);
            std::memcpy(id, plain.data(), n);
            id[n] = '\0';
            ref = ObjectRef::ToText(id);
            return true;
        }
        if (!String(scratch))
            return false;
        ref = ObjectRef::ToText(scratch.c_str());
        return true;
    }
    // An id: a string, or nil (none).
    bool Ref(ObjectRef& ref, std::string& scratch) {
        if (Nil()) {
            ref = ObjectRef();
            return true;
        }
        return TextRef(ref, scratch);
    }

  private:
    // The characters WrittenNumber may look at: a minus, 8 characters from
    // the first digit on.
    static constexpr std::ptrdiff_t kNumberAhead = 9;

    // The digits that begin the 8 characters at digits, read from one word
    // (little-endian only): their count, 0 to 7, with their number in value;
    // 8 when all 8 are digits (value then unset).
    static int WordDigits(const char* digits, uint32_t& value) {
        uint64_t word;
        std::memcpy(&word, digits, 8);
        constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
        constexpr uint64_t kZeros = 0x3030303030303030u;
        // A byte is a digit when its high half is 3 and adding 6 leaves it
        // so. A carry out of a byte (one of 0xFA and up, itself no digit)
        // can only mark bytes after it.
        const uint64_t other =
            ((word & kHigh) ^ kZeros) | (((word + 0x0606060606060606u) & kHigh) ^ kZeros);
        if (other == 0)
            return 8;
        const int count = std::countr_zero(other) / 8;
        if (count == 0)
            return 0;
        // The digits into the word's last bytes, zeros before them, then
        // paired up: 2, 4, then 8 digits at a time.
        uint64_t v = (word - kZeros) << (8 * (8 - count));
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
        v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
        value = uint32_t(v);
        return count;
    }

    // A number of a written list at q (see WrittenList), ended by a blank or
    // the list's closing bracket, which is taken too and told in stop.
    static bool WrittenNumber(const char*& q, int32_t& value, char& stop) {
        const bool negative = *q == '-';
        const char* digits = negative ? q + 1 : q;
        const unsigned first = uint8_t(digits[0]) - unsigned{'0'};
        if (first <= 9 && (digits[1] == ' ' || digits[1] == ')')) {
            value = negative ? -int32_t(first) : int32_t(first);
            stop = digits[1];
            q = digits + 2;
            return true;
        }
        if constexpr (std::endian::native != std::endian::little)
            return false;
        uint32_t v = 0;
        const int count = WordDigits(digits, v);
        if (count == 0 || count == 8 || (digits[count] != ' ' && digits[count] != ')'))
            return false;
        value = negative ? -int32_t(v) : int32_t(v);
        stop = digits[count];
        q = digits + count + 1;
        return true;
    }

    const char* p_;
    const char* end_;
};

// The text of the last looks list read without a face, through its closing
// bracket, and its values. The drawables of a diagram mostly share their
// looks, and a list that repeats those characters reads to the same values.
// A list with a face is not kept: its face's number is the face table's.
struct KeptLooks {
    static constexpr size_t kCapacity = 64;
    char text[kCapacity];
    size_t size = 0;
    int32_t values[7];
};
thread_local KeptLooks keptLooks;

// The looks list of a base run: nil, or a face (nil or a string) and seven
// integers, stored into looks as the looks reader stores them.
bool ReadLooks(TextScanner& in, Looks& looks) {
    if (in.Nil())
        return true;
    if (in.Repeats(keptLooks.text, keptLooks.size)) {
        StoreLooks(looks, 1, keptLooks.values);
        return true;
    }
    const char* start = in.At();
    if (!in.Char('('))
        return false;
    std::string face;
    bool faceNil = in.Nil();
    if (!faceNil && !in.String(face))
        return false;
    int32_t values[7];
    for (int32_t& value : values) {
        if (!in.Int(value))
            return false;
    }
    const char* close = in.At();
    if (!in.Char(')'))
        return false;
    StoreLooks(looks, faceNil ? 1 : uint8_t(FontFaces().FaceIndex(face)), values);
    const size_t size = size_t(close + 1 - start);
    if (faceNil && size <= KeptLooks::kCapacity) {
        std::memcpy(keptLooks.text, start, size);
        keptLooks.size = size;
        std::memcpy(keptLooks.values, values, sizeof values);
    }
    return true;
}

// The base run: kind code, id, three rectangles, kind, style, looks and
// parent, as Drawable::ReadBase reads them.
bool ReadBaseText(TextScanner& in, Drawable::BaseRun& run, std::string& scratch) {
    if (!in.Int(run.code) || !in.TextRef(run.id, scratch))
        return false;
    return in.Rect(run.bounds) && in.Rect(run.repaint) && in.Rect(run.label) && in.Int(run.kind) &&
           in.Int(run.style) && ReadLooks(in, run.looks) && in.Ref(run.parent, scratch);
}

// The rest of a plain drawable's record into base (which holds the
// drawable's default looks): its base run and the closing bracket. True only
// for a record the cells would read alike: a current file's, of that kind,
// neither a group nor a scenario place; used is then the record's length.
bool ReadBaseTail(TextScanner& in, const char* text, GuidScope* scope, std::string& scratch,
                  int32_t kind, Drawable::BaseRun& base, size_t& used) {
    if (!ReadBaseText(in, base, scratch) || !in.NextIs(')'))
        return false;
    // Older files had no inherited line colour (Drawable::ReadBase): such
    // scopes read through cells.
    if (scope != nullptr && scope->fileVersion < 5.0)
        return false;
    if ((base.kind & 0xFF) != kind || (base.style & 0xFF & (DsGroup | DsScenarioPlace)) != 0)
        return false;
    used = in.Taken(text) + 1;
    return true;
}

} // namespace

std::unique_ptr<Link> ReadLinkText(const char* text, size_t available, GuidScope* scope,
                                   size_t& used) {
    TextScanner in(text, available);
    if (!in.Word("link"))
        return nullptr;
    Link::LinkRun run;
    std::string scratch;
    if (!in.Ref(run.source, scratch) || !in.Ref(run.target, scratch))
        return nullptr;
    int32_t points[2 * kMaxLinkVertices];
    size_t count = 0;
    if (!in.Ints(points, 2 * kMaxLinkVertices, count) || count < 4 || count % 2 != 0)
        return nullptr;
    run.points.reserve(count / 2);
    for (size_t i = 0; i < count; i += 2) {
        if (!CoordinateInRange(points[i]) || !CoordinateInRange(points[i + 1]))
            return nullptr;
        run.points.emplace_back(points[i], points[i + 1]);
    }
    if (!in.Int(run.access))
        return nullptr;
    for (size_t i = 0; i < 5; ++i) {
        if (!in.String(run.texts[i]))
            return nullptr;
    }
    // The attached file and the type came later: older records lack them.
    for (size_t i = 5; i < 7 && in.NextIs('"'); ++i) {
        if (!in.String(run.texts[i]))
            return nullptr;
    }
    if (!in.Int(run.options) || !in.Int(run.segment) || !in.Rect(run.nameRect) ||
        !in.Rect(run.sourceLabelRect) || !in.Rect(run.targetLabelRect) || !in.Int(run.tool))
        return nullptr;
    auto link = std::make_unique<Link>(Drawable::IdFromRecord{});
    Drawable::BaseRun base;
    base.looks = link->looks;
    if (!ReadBaseTail(in, text, scope, scratch, DkLink, base, used))
        return nullptr;
    link->StoreBase(scope, base);
    link->StoreLink(scope, run);
    return link;
}

std::unique_ptr<Place> ReadPlaceText(const char* text, size_t available, GuidScope* scope,
                                     size_t& used) {
    TextScanner in(text, available);
    if (!in.Word("place"))
        return nullptr;
    Place::PlaceRun run;
    std::string scratch;
    // The master by id text (an id by number is the cells' to read), the
    // flags as a list of exactly one integer, the label, and a junction list
    // that holds none: the shape the program writes for a plain place.
    int32_t readFlags = 0;
    if (!in.Ref(run.master, scratch) || !in.Char('(') || !in.Int(readFlags) || !in.Char(')') ||
        !in.String(run.label) || !in.Char('(') || !in.Word("junctions") || !in.Char(')'))
        return nullptr;
    run.flags = uint32_t(readFlags);
    if (!run.label.empty())
        run.flags |= PfInstanceLabel;
    if (run.label == "?")
        run.label.clear();
    auto place = std::make_unique<Place>(Drawable::IdFromRecord{});
    Drawable::BaseRun base;
    base.looks = place->looks;
    if (!ReadBaseTail(in, text, scope, scratch, DkPlace, base, used))
        return nullptr;
    place->StoreBase(scope, base);
    place->StorePlace(run);
    return place;
}

std::unique_ptr<Drawable> ReadDrawableText(const char* text, size_t available, GuidScope* scope,
                                           size_t& used) {
    // The head's first letter tells the two kinds apart without a scan.
    if (available > 0 && *text == 'p')
        return ReadPlaceText(text, available, scope, used);
    return ReadLinkText(text, available, scope, used);
}

} // namespace qm
