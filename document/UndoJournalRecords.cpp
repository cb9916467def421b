// The cell helpers of the undo journal's records and the helpers over the
// lists drawables live in.
#include "document/UndoJournalRecords.h"

#include "drawables/Drawable.h"
#include "drawables/DrawableKinds.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/PrimitiveGroup.h"
#include "drawables/Primitives.h"
#include "model/Master.h"
#include "model/ModelObject.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace qm::journal {

using kest::Cell;
using kest::nil;

int32_t NextInt(Cell*& list) {
    Cell* cell = Next(list);
    if (!IsInteger(cell))
        throw CKestException(kDamaged);
    return cell->a.ival;
}

const char* NextString(Cell*& list) {
    Cell* cell = Next(list);
    if (!IsString(cell))
        throw CKestException(kDamaged);
    return cell->a.str;
}

// Accepts only a pair whose head is the interned symbol master, compared by identity, and hands
// back its first field, which must be a string; later fields are not looked at.
const char* MasterRecordId(Cell* record) {
    if (!kest::ispair(record) || kest::car(record) != kest::intern("master"))
        throw CKestException("master sym expected");
    Cell* fields = kest::cdr(record);
    return NextString(fields);
}

// Built from the back so the list keeps the vector's order: {3, 7} becomes (3 7), and an empty
// vector gives nil.
Cell* IntList(const std::vector<int32_t>& values) {
    Cell* out = nil;
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        out = kest::mkcons(kest::mkint(*it), out);
    return out;
}

// Reads integers until the list ends; the guard stops after about a billion cells, so a list that
// never reaches nil throws instead of looping forever, and any non-integer cell throws through
// NextInt.
std::vector<int32_t> ReadInts(Cell* list) {
    std::vector<int32_t> values;
    for (int guard = 0; list != nil; ++guard) {
        if (guard > std::numeric_limits<int32_t>::max() / 2)
            throw CKestException(kDamaged);
        values.push_back(NextInt(list));
    }
    return values;
}

// Four integers in the order left, top, right, bottom; the trailing nullptr ends mklist's argument
// run.
Cell* RectCell(const CRect& rect) {
    return kest::mklist(kest::mkint(rect.left), kest::mkint(rect.top), kest::mkint(rect.right),
                        kest::mkint(rect.bottom), nullptr);
}

// Exactly four integers: a fifth cell, or a rectangle RectInRange refuses, counts as damage.
CRect ReadRect(Cell* cell) {
    CRect rect;
    rect.left = NextInt(cell);
    rect.top = NextInt(cell);
    rect.right = NextInt(cell);
    rect.bottom = NextInt(cell);
    if (cell != nil || !RectInRange(rect))
        throw CKestException(kDamaged);
    return rect;
}

// A flat list x0 y0 x1 y1 ... in the vector's order, so {(1,2),(3,4)} becomes (1 2 3 4).
Cell* PointsCell(const std::vector<CPoint>& points) {
    Cell* out = nil;
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        out = kest::mkcons(kest::mkint(it->x), kest::mkcons(kest::mkint(it->y), out));
    return out;
}

// Inverse of PointsCell: the count must be even, the pairs at most kMaxLinkVertices, and each
// coordinate within plus or minus kMaxCoordinate; (1 2 3) throws for its odd count.
std::vector<CPoint> ReadPoints(Cell* cell) {
    std::vector<int32_t> values = ReadInts(cell);
    if (values.size() % 2 != 0 || values.size() / 2 > size_t(kMaxLinkVertices))
        throw CKestException(kDamaged);
    std::vector<CPoint> points;
    for (size_t i = 0; i < values.size(); i += 2) {
        if (values[i] < -kMaxCoordinate || values[i] > kMaxCoordinate ||
            values[i + 1] < -kMaxCoordinate || values[i + 1] > kMaxCoordinate)
            throw CKestException(kDamaged);
        points.emplace_back(values[i], values[i + 1]);
    }
    return points;
}

// (head "id" ...) with each object's id text, in the vector's order; no objects gives just (head).
Cell* IdList(const char* head, const std::vector<ModelObject*>& objects) {
    Cell* out = nil;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        out = kest::mkcons(Str((*it)->Id().Text()), out);
    return kest::mkcons(kest::intern(head), out);
}

// Inverse of IdList: the head must be the named symbol and every later cell a string; (head) alone
// gives an empty vector.
std::vector<std::string> ReadIdList(Cell* list, const char* head) {
    if (!kest::ispair(list) || kest::car(list) != kest::intern(head))
        throw CKestException(std::string(head) + " sym expected");
    std::vector<std::string> ids;
    for (Cell* rest = kest::cdr(list); rest != nil;)
        ids.emplace_back(NextString(rest));
    return ids;
}

// Keeps the head symbol without checking it and takes the string id after it; the rest of the
// fields it hands back are what ReadHeaderLists expects next.
Cell* ReadHeaderTarget(Cell* header, ObjectsHeaderText& out) {
    out.head = kest::car(header);
    Cell* fields = kest::cdr(header);
    Cell* id = Next(fields);
    if (!IsString(id))
        throw CKestException(kDamaged);
    out.id = id->a.str;
    return fields;
}

// The three id lists come in the fixed order model, master, drawable; a positions block, if any,
// holds integer lists in that same order, and without it positioned stays false.
void ReadHeaderLists(Cell* fields, ObjectsHeaderText& out) {
    out.models = ReadIdList(Next(fields), "model");
    out.masters = ReadIdList(Next(fields), "master");
    out.drawables = ReadIdList(Next(fields), "drawable");
    out.positioned = false;
    if (Cell* positions = NextPositions(fields); positions != nil) {
        out.positioned = true;
        out.modelPositions = ReadInts(Next(positions));
        out.masterPositions = ReadInts(Next(positions));
        out.drawablePositions = ReadInts(Next(positions));
    }
}

namespace {

// The characters a plain string holds as they stand.
constexpr std::array<bool, 256> kPlain = [] {
    // Printable ASCII from space to tilde, less quote, backslash and caret; every control
    // character and byte above 127 stays false.
    std::array<bool, 256> plain{};
    for (int c = ' '; c <= '~'; ++c)
        plain[size_t(c)] = c != '"' && c != '\\' && c != '^';
    return plain;
}();

// A cursor over the header's text; every step fails (false) on anything
// but what the journal writes.
class HeaderScan {
  public:
    explicit HeaderScan(std::string_view text) : text_(text) {}
    size_t At() const { return at_; }
    // substr stops at the text's end, so a word longer than what is left simply fails to match.
    bool Take(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    // False at the end of the text, so it never reads past it.
    bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    // The journal parts elements with one space; the reader takes any run
    // of blanks and line ends alike.
    bool Space() {
        const size_t from = at_;
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n'))
            ++at_;
        // True only when at least one blank was eaten, so each call also demands a separator.
        return at_ > from;
    }
    // A string of plain characters: no escape, quote, control character or
    // byte outside ASCII, and far shorter than the reader's token limit.
    bool String(std::string& out) {
        if (!Take("\""))
            return false;
        const size_t from = at_;
        // At most 4096 characters between the quotes; a string with no closing quote within that
        // is refused, and "" gives an empty string.
        const size_t limit = std::min(text_.size(), from + 4096);
        while (at_ < limit && kPlain[static_cast<unsigned char>(text_[at_])])
            ++at_;
        if (at_ >= limit || text_[at_] != '"')
            return false;
        out.assign(text_.data() + from, at_ - from);
        ++at_;
        return true;
    }
    // An integer as the printer writes it: 0, or an optional minus and up
    // to nine digits without a leading zero.
    bool Int(int32_t& out) {
        const bool negative = Take("-");
        const size_t from = at_;
        int64_t value = 0;
        // The loop stops at ten digits; ten are then refused, so every accepted value is at most
        // 999,999,999 and fits int32_t. "-12" gives -12, while "012", "-0" and "1234567890" fail.
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - from < 10) {
            value = value * 10 + (text_[at_] - '0');
            ++at_;
        }
        const size_t digits = at_ - from;
        if (digits == 0 || digits > 9 || (digits > 1 && text_[from] == '0') ||
            (negative && value == 0))
            return false;
        // A number runs into no other character.
        if (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\n' && text_[at_] != ')')
            return false;
        out = int32_t(negative ? -value : value);
        return true;
    }
    // (head "id" ...), the strings each after a blank.
    bool Ids(std::string_view head, std::vector<std::string>& out) {
        // "(model)" gives an empty list and "(model "a" "b")" two ids; a blank just before the
        // bracket, as in "(model )", fails.
        if (!Take("(") || !Take(head))
            return false;
        out.clear();
        for (;;) {
            if (Take(")"))
                return true;
            if (!Space() || Peek(')'))
                return false;
            out.emplace_back();
            if (!String(out.back()))
                return false;
        }
    }
    // (n n ...) or nil.
    bool Ints(std::vector<int32_t>& out) {
        out.clear();
        // nil must end where a number would: at a blank, a line end, a bracket or the end of text.
        if (Take("nil"))
            return !(at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\n' &&
                     text_[at_] != ')');
        if (!Take("("))
            return false;
        // The first number follows the bracket directly and each later one needs blanks before it,
        // so "(1 2)" passes while "( 1)" and "(1 )" fail.
        for (bool first = true;; first = false) {
            if (Take(")"))
                return true;
            if (!first && !Space())
                return false;
            if (!first && Peek(')'))
                return false;
            int32_t value = 0;
            if (!Int(value))
                return false;
            out.push_back(value);
        }
    }

  private:
    std::string_view text_;
    size_t at_ = 0;
};

} // namespace

// Reads the header straight from the text without building cells, returning the offset just past
// the header's closing bracket with the outer record still open, or 0 on anything but the exact
// layout the journal writes; out may be partly filled on failure.
size_t ReadHeaderText(std::string_view text, ObjectsHeaderText& out) {
    HeaderScan scan(text);
    // The comment line naming the record (no control character in it but
    // its line end), then the record's bracket.
    if (scan.Peek(';')) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos ||
            std::any_of(text.begin(), text.begin() + end,
                        [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7F; }))
            return 0;
        // This always matches, since the scan still stands at the start and the taken text is the
        // text's own first line.
        scan.Take(text.substr(0, end + 1));
    }
    if (!scan.Take("(("))
        return 0;
    if (scan.Take("toolModel"))
        out.head = kest::intern("toolModel");
    else if (scan.Take("model"))
        out.head = kest::intern("model");
    else
        return 0;
    if (!scan.Space() || !scan.String(out.id))
        return 0;
    if (!scan.Space() || !scan.Ids("model", out.models) || !scan.Space() ||
        !scan.Ids("master", out.masters) || !scan.Space() || !scan.Ids("drawable", out.drawables))
        return 0;
    out.positioned = false;
    // The positions block is looked for only when a blank follows the drawable list; once started,
    // it must be whole and well formed.
    if (scan.Space()) {
        if (!scan.Take("(positions") || !scan.Space() || !scan.Ints(out.modelPositions) ||
            !scan.Space() || !scan.Ints(out.masterPositions) || !scan.Space() ||
            !scan.Ints(out.drawablePositions) || !scan.Take(")"))
            return 0;
        out.positioned = true;
    }
    if (!scan.Take(")"))
        return 0;
    return scan.At();
}

Cell* PointCell(CPoint point) {
    return kest::mklist(kest::mkint(point.x), kest::mkint(point.y), nullptr);
}

// Exactly two integers, x then y, as PointCell writes them.
CPoint ReadPoint(Cell* cell) {
    const std::vector<int32_t> values = ReadInts(cell);
    if (values.size() != 2)
        throw CKestException(kDamaged);
    return CPoint(values[0], values[1]);
}

// A missing positions field (fields no longer a pair) gives nil, while anything present must be
// headed by positions; an empty (positions) also gives nil, so ReadHeaderLists treats it as
// unpositioned.
Cell* NextPositions(Cell*& fields) {
    if (!kest::ispair(fields))
        return nil;
    Cell* positions = Next(fields);
    if (!kest::ispair(positions) || kest::car(positions) != kest::intern("positions"))
        throw CKestException(kDamaged);
    return kest::cdr(positions);
}

// ---- the lists drawables live in ----

namespace {

bool IsLineKind(int code) {
    return code == TkLine || code == TkPolyline || code == TkPolygon;
}

} // namespace

// Links and line, polyline or polygon kinds; only these carry vertex words in MemberWords.
bool HasVertices(const Drawable* drawable) {
    return drawable->IsLink() || IsLineKind(drawable->kindCode);
}

std::vector<CPoint> VerticesOf(const Drawable* drawable) {
    std::vector<CPoint> points;
    drawable->GetVertices(points);
    return points;
}

// Hands back the setter's result, or false for any other kind; a line primitive is given its own
// kind code, so only its points change.
bool SetVerticesOf(Drawable* drawable, const std::vector<CPoint>& points) {
    if (auto* link = dynamic_cast<Link*>(drawable))
        return link->SetVertices(points);
    if (auto* line = dynamic_cast<LinePrimitive*>(drawable))
        return line->SetPoints(line->kindCode, int(points.size()), points.data());
    return false;
}

namespace {

// Depth first with each member after its own members: a group holding A (a group holding X) and B
// yields X, A, B. The drawable itself is never added, and outline-only groups and anything deeper
// than kMaxDepth add nothing.
void CollectMappedMembers(const Drawable* drawable, std::vector<Drawable*>& out, int depth) {
    // Plain places and links, most of a large change, are no groups: told
    // by their type alone, without the cast's walk of the class tree.
    if (IsPlainPlaceOrLink(drawable))
        return;
    const auto* group = dynamic_cast<const PrimitiveGroup*>(drawable);
    if (group == nullptr || group->IsOutlineOnly() || depth > kMaxDepth)
        return;
    for (const auto& member : group->Members()) {
        CollectMappedMembers(member.get(), out, depth + 1);
        out.push_back(member.get());
    }
}

// Two rectangles of four words each: bounds, then label.
constexpr size_t kMemberRectWords = 8;

} // namespace

std::vector<Drawable*> MappedMembers(const Drawable* drawable) {
    std::vector<Drawable*> out;
    CollectMappedMembers(drawable, out, 0);
    return out;
}

// Layout: bounds left, top, right, bottom, label rectangle likewise, then for vertex kinds the
// point count followed by x, y pairs; a two-point line gives 8 + 1 + 4 = 13 words.
std::vector<int32_t> MemberWords(const Drawable* member) {
    std::vector<int32_t> words;
    words.reserve(kMemberRectWords);
    for (const CRect& rect : {member->bounds, member->labelRect}) {
        words.push_back(rect.left);
        words.push_back(rect.top);
        words.push_back(rect.right);
        words.push_back(rect.bottom);
    }
    if (HasVertices(member)) {
        const std::vector<CPoint> points = VerticesOf(member);
        words.reserve(words.size() + 1 + 2 * points.size());
        words.push_back(int32_t(points.size()));
        for (const CPoint& point : points) {
            words.push_back(point.x);
            words.push_back(point.y);
        }
    }
    return words;
}

// Checks that words match the member's own kind before ApplyMemberWords, which indexes them
// unchecked: the count must be from 2 to the kind's vertex limit, the length exact, and every word
// but the count within plus or minus kMaxCoordinate.
bool MemberWordsFit(const Drawable* member, const std::vector<int32_t>& words) {
    size_t size = kMemberRectWords;
    if (HasVertices(member)) {
        if (words.size() <= kMemberRectWords)
            return false;
        const int32_t count = words[kMemberRectWords];
        if (count < 2 || count > (member->IsLink() ? kMaxLinkVertices : kMaxVertices))
            return false;
        size += 1 + 2 * size_t(count);
    }
    if (words.size() != size)
        return false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i != kMemberRectWords && (words[i] < -kMaxCoordinate || words[i] > kMaxCoordinate))
            return false;
    }
    return true;
}

void ApplyMemberWords(Drawable* member, const std::vector<int32_t>& words) {
    if (HasVertices(member)) {
        // Vertices go back before the rectangles; whether SetVerticesOf accepts them is not
        // checked here.
        std::vector<CPoint> points(static_cast<size_t>(words[kMemberRectWords]));
        for (size_t i = 0; i < points.size(); ++i)
            points[i] =
                CPoint(words[kMemberRectWords + 1 + 2 * i], words[kMemberRectWords + 2 + 2 * i]);
        SetVerticesOf(member, points);
    }
    // Set as they were, not through SetBounds, which would map a group's
    // members once more; the members come first, so a group's repaint
    // rectangle takes them as they are.
    member->bounds = CRect(words[0], words[1], words[2], words[3]);
    member->labelRect = CRect(words[4], words[5], words[6], words[7]);
    // The repaint rectangle starts from the restored bounds plus kRepaintMargin each side before
    // UpdateRepaintRect adjusts it.
    member->repaintRect = member->bounds;
    member->repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
    member->UpdateRepaintRect();
    // A title given back its rectangle takes its place group's label along.
    FollowTitleOf(*member);
}

// A member's list is its parent's; a top-level drawable's is its model's list, and with no parent
// and no model there is none.
const DrawableList* OwningList(const Drawable* drawable, const Model* model) {
    if (const Drawable* parent = drawable->Parent())
        return parent->MemberList();
    return model != nullptr ? &model->Drawables() : nullptr;
}

// A linear scan giving the first matching position, or -1 when the drawable is not in the list.
int32_t IndexIn(const DrawableList& list, const Drawable* drawable) {
    int32_t index = 0;
    for (const auto& owned : list) {
        if (owned.get() == drawable)
            return index;
        ++index;
    }
    return -1;
}

namespace {

// The shift leaves 64 minus shift top bits, so the slot is always below the table's capacity:
// shift 61 picks among 8 slots.
size_t SlotOf(const Drawable* drawable, int shift) {
    // Multiplicative hashing: the product's top bits pick the slot, and
    // addresses evenly spaced (as a run of allocations is) spread evenly.
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(drawable));
    return size_t((key * 0x9E3779B97F4A7C15ull) >> shift);
}

} // namespace

// Sizes an open-addressing table to a power of two at least twice the list's length and at least
// 8, so it is never more than half full and every probe finds an empty slot; five drawables give
// 16 slots and shift 60.
void ListPositions::Gather() {
    gathered_ = true;
    size_t capacity = 8;
    shift_ = 61;
    while (capacity < list_->size() * 2) {
        capacity *= 2;
        --shift_;
    }
    slots_.assign(capacity, Slot());
    mask_ = capacity - 1;
    int32_t index = 0;
    for (const auto& owned : *list_) {
        const Drawable* drawable = owned.get();
        const int32_t at = index++;
        if (drawable == nullptr) {
            // The table cannot hold null, so only the first null entry's position is kept aside.
            if (nullAt_ < 0)
                nullAt_ = at;
            continue;
        }
        // A drawable listed twice keeps its first place.
        for (size_t slot = SlotOf(drawable, shift_);; slot = (slot + 1) & mask_) {
            if (slots_[slot].drawable == drawable)
                break;
            if (slots_[slot].drawable == nullptr) {
                slots_[slot] = Slot{drawable, at};
                break;
            }
        }
    }
}

// Builds the table on the first call only, so answers reflect the list as it stood then; probing
// stops at the first empty slot, meaning the drawable was not listed.
int32_t ListPositions::IndexOf(const Drawable* drawable) {
    if (list_ == nullptr)
        return -1;
    if (!gathered_)
        Gather();
    if (drawable == nullptr)
        return nullAt_;
    for (size_t slot = SlotOf(drawable, shift_);; slot = (slot + 1) & mask_) {
        if (slots_[slot].drawable == drawable)
            return slots_[slot].index;
        if (slots_[slot].drawable == nullptr)
            return -1;
    }
}

// Members are counted before their container, down to kMaxDepth. A place with a master gains a
// reference through Place's own AddMasterReference, or on release loses one, never dropping the
// count below zero.
void CountPlaceUses(Drawable* drawable, bool release, int depth) {
    if (const DrawableList* members = drawable->MemberList();
        members != nullptr && depth < kMaxDepth) {
        for (const auto& member : *members)
            CountPlaceUses(member.get(), release, depth + 1);
    }
    auto* place = drawable->IsPlace() ? dynamic_cast<Place*>(drawable) : nullptr;
    if (place == nullptr || place->master == nullptr)
        return;
    if (!release)
        place->Place::AddMasterReference();
    else if (place->master->refCount > 0)
        --place->master->refCount;
}

// Covers only the model's top-level list; groups are reached through CountPlaceUses' own descent.
void CountModelUses(Model& model, bool release) {
    for (const auto& drawable : model.Drawables())
        CountPlaceUses(drawable.get(), release, 0);
}

// ---- the journal file's bytes ----

namespace {

// Reads up to n bytes of fd at offset into buffer; the count read, 0 at the
// file's end; throws kDamaged when the system fails the read.
size_t ReadAt(int fd, char* buffer, size_t n, uint64_t offset) {
    // A read broken off by a signal is tried again; any other failure counts as damage.
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            throw CKestException(kDamaged);
    }
}

} // namespace

// to is raised to at least from, so a reversed range is empty; a first of 0 or more replaces the
// first byte read, and a negative one leaves it alone.
FileStretch::FileStretch(int fd, uint64_t from, uint64_t to, int first)
    : fd_(fd), next_(from), to_(std::max(from, to)), first_(first) {}

// Refills a block of up to kBlock bytes only once the last one is used up, so a call may return
// fewer than n bytes; 0 comes only at to, and a file ending before to throws.
size_t FileStretch::Read(char* buffer, size_t n) {
    if (at_ == end_) {
        if (next_ >= to_)
            return 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, to_ - next_));
        if (block_.size() < want)
            block_.resize(want);
        const size_t got = ReadAt(fd_, block_.data(), want, next_);
        if (got == 0)
            throw CKestException(kDamaged);
        if (first_ >= 0) {
            block_[0] = static_cast<char>(first_);
            first_ = -1;
        }
        next_ += got;
        at_ = 0;
        end_ = got;
    }
    const size_t taken = std::min(n, end_ - at_);
    std::memcpy(buffer, block_.data() + at_, taken);
    at_ += taken;
    return taken;
}

// The whole stretch or an exception: short reads keep going from where they stopped, and an early
// end of file counts as damage.
std::string ReadFileStretch(int fd, uint64_t from, uint64_t to) {
    std::string text;
    if (to <= from)
        return text;
    text.resize(static_cast<size_t>(to - from));
    size_t done = 0;
    while (done < text.size()) {
        const size_t got = ReadAt(fd, text.data() + done, text.size() - done, from + done);
        if (got == 0)
            throw CKestException(kDamaged);
        done += got;
    }
    return text;
}

// Reads in 64 KiB steps until the lines-th line end, cutting the text just after it; looked
// resumes where the last search stopped, so each byte is checked once. If the stretch runs out
// first, or lines is 0 or below, everything read is returned.
std::string ReadFileLines(int fd, uint64_t from, uint64_t to, int lines) {
    constexpr size_t kStep = size_t(1) << 16;
    std::string text;
    size_t looked = 0; // the part of text searched for line ends
    while (from + text.size() < to) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kStep, to - from - text.size()));
        const size_t had = text.size();
        text.resize(had + want);
        const size_t got = ReadAt(fd, text.data() + had, want, from + had);
        if (got == 0)
            throw CKestException(kDamaged);
        text.resize(had + got);
        for (; looked < text.size(); ++looked) {
            if (text[looked] == '\n' && --lines == 0) {
                text.resize(looked + 1);
                return text;
            }
        }
    }
    return text;
}

} // namespace qm::journal
