// The list-record converters, object references and the checked record reader.
#include "model/ListRecords.h"

#include "kernel/FlatWriter.h"
#include "kernel/Symbol.h"
#include "model/GuidMap.h"
#include "model/ModelObject.h"
#include "platform/Errors.h"
#include "platform/Format.h"

#include <array>

namespace qm {

using kest::Cell;
using kest::nil;

namespace {

// More elements than the whole cell heap can hold: a list this long is circular.
constexpr int64_t ListWalkLimit = 1 << 24;

bool IsInt(const Cell* c) {
    return c->type == kest::TInteger;
}

// Fills n integers from the front of list into out; returns the rest.
template <size_t N> Cell* TakeInts(Cell* list, std::array<int32_t, N>& out, const char* what) {
    // Reads exactly N leading elements; on a short list or a non-integer it throws part-way, so
    // the callers here fill a local array and copy it out only after success, leaving the target
    // value unchanged on failure.
    Cell* at = list;
    for (size_t i = 0; i < N; ++i) {
        if (!kest::ispair(at) || !IsInt(kest::car(at)))
            RecordFormatError(what, Format("%zu integers expected", N));
        out[i] = kest::car(at)->a.ival;
        at = kest::cdr(at);
    }
    // After the N integers the rest must be nil or another pair; for example (1 2 3 4 . 5) read as
    // a rectangle is rejected as an improper list.
    if (at != nil && !kest::ispair(at))
        RecordFormatError(what, "improper list");
    return at;
}

// Conses from the last value backwards so that the list keeps the given order: {3, 7} conses 7
// onto nil, then 3, giving (3 7).
Cell* Ints(std::initializer_list<int32_t> values) {
    Cell* list = nil;
    for (auto it = values.end(); it != values.begin();) {
        --it;
        list = kest::mkcons(kest::mkint(*it), list);
    }
    return list;
}

} // namespace

void RecordFormatError(const char* record, const std::string& what) {
    throw CKestException(Format("bad %s record: %s", record, what.c_str()));
}

void ExpectHead(Cell* record, kest::Symbol* head) {
    // The message is made only for a failure: every record read passes here.
    if (record != nullptr && kest::ispair(record) && kest::car(record) == head)
        return;
    // Reached for a null record, a non-list, or a list headed by any other symbol; the head's name
    // goes into the failure text.
    ReportOperationFailure(false, Format("%s sym expected", head->name), true);
}

Cell* ListElements::Next() {
    // A nil or improper tail both end the walk with nullptr, so a non-list tail is never handed
    // out as an element.
    if (!kest::ispair(at_))
        return nullptr;
    Cell* element = kest::car(at_);
    at_ = kest::cdr(at_);
    return element;
}

int32_t CheckedLength(Cell* list, const char* record, const char* field) {
    int64_t n = 0;
    Cell* at = list;
    for (; kest::ispair(at); at = kest::cdr(at)) {
        // A circular list never reaches a non-pair, so the pair count is what ends the walk; on
        // return n is at most ListWalkLimit (16777216), so the cast to int32_t keeps its value.
        if (++n > ListWalkLimit)
            RecordFormatError(record, Format("%s is circular", field));
    }
    // A tail other than nil is an improper list, such as (1 2 . 3).
    if (at != nil)
        RecordFormatError(record, Format("list expected for %s", field));
    return static_cast<int32_t>(n);
}

Cell* rectlist(CRect& rect, Cell* list) {
    // A nil list always means build, so an empty list can never be read into the rectangle; the
    // built order is left, top, right, bottom.
    if (list == nil)
        return Ints({rect.left, rect.top, rect.right, rect.bottom});
    std::array<int32_t, 4> v{};
    Cell* rest = TakeInts(list, v, "rectangle");
    rect = CRect(v[0], v[1], v[2], v[3]);
    return rest;
}

Cell* pairlist(IntPair& pair, Cell* list) {
    if (list == nil)
        return Ints({pair.first, pair.second});
    std::array<int32_t, 2> v{};
    Cell* rest = TakeInts(list, v, "pair");
    pair = {v[0], v[1]};
    return rest;
}

Cell* pointlist(CPoint& point, Cell* list) {
    if (list == nil)
        return Ints({point.x, point.y});
    std::array<int32_t, 2> v{};
    Cell* rest = TakeInts(list, v, "point");
    point = CPoint(v[0], v[1]);
    return rest;
}

// The bound object wins over the pending id, a numeric id over an id text, and with neither the
// empty string is written.
void reflist(const ModelObject* bound, const ObjectRef& pending, kest::FlatWriter& out) {
    if (bound != nullptr)
        out.String(IdOf(bound));
    else if (pending.IsNumber())
        out.Integer(pending.Number());
    else
        out.String(pending.IsText() ? pending.Text() : "");
}

void rectlist(const CRect& rect, kest::FlatWriter& out) {
    const int32_t values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    out.Integers(values, 4);
}

void pointlist(const CPoint& point, kest::FlatWriter& out) {
    const int32_t values[2] = {point.x, point.y};
    out.Integers(values, 2);
}

void pointarraylist(const std::vector<CPoint>& array, kest::FlatWriter& out) {
    // An empty array goes out as nil; otherwise every point is written flat, x then y, inside one
    // list.
    if (array.empty()) {
        out.Value(kest::nil);
        return;
    }
    out.Open();
    for (const CPoint& point : array) {
        out.Integer(point.x);
        out.Integer(point.y);
    }
    out.Close();
}

Cell* rectarraylist(std::vector<CRect>& array, Cell* list) {
    if (list == nil) {
        Cell* out = nil;
        // Walks the array from the back so that each cons puts an earlier rectangle in front,
        // leaving the first rectangle at the head.
        for (auto it = array.rbegin(); it != array.rend(); ++it)
            out = kest::mkcons(rectlist(*it, nil), out);
        return out;
    }
    // The whole list is checked first, so a circular or improper list fails before any rectangle
    // is read.
    CheckedLength(list, "rectangle array", "rectangles");
    // Read everything first, so that a bad element leaves the array as it was.
    std::vector<CRect> read;
    for (Cell* at = list; at != nil;) {
        CRect rect;
        // An element that is a sublist is one rectangle and must end after its four integers;
        // otherwise four flat integers are taken from here. For example, ((0 0 10 10) 1 2 3 4)
        // reads two rectangles.
        if (kest::ispair(kest::car(at))) {
            if (rectlist(rect, kest::car(at)) != nil)
                RecordFormatError("rectangle array", "4 integers expected");
            at = kest::cdr(at);
        } else {
            at = rectlist(rect, at);
        }
        read.push_back(rect);
    }
    // The array only grows: with 3 rectangles held and 2 read, indices 0 and 1 are overwritten and
    // index 2 stays.
    if (array.size() < read.size())
        array.resize(read.size());
    std::copy(read.begin(), read.end(), array.begin());
    return nil;
}

Cell* pointarraylist(std::vector<CPoint>& array, Cell* list) {
    if (list == nil) {
        Cell* out = nil;
        for (auto it = array.rbegin(); it != array.rend(); ++it)
            out = kest::mkcons(kest::mkint(it->x), kest::mkcons(kest::mkint(it->y), out));
        return out;
    }
    int32_t n = CheckedLength(list, "point array", "points");
    // Checking the count first means pointlist never meets a lone trailing integer; 6 integers
    // give 3 points, and pointlist still rejects non-integers.
    if (n % 2 != 0)
        RecordFormatError("point array", "an even number of integers expected");
    std::vector<CPoint> read;
    read.reserve(static_cast<size_t>(n / 2));
    for (Cell* at = list; at != nil;) {
        CPoint point;
        at = pointlist(point, at);
        read.push_back(point);
    }
    // The array is replaced whole, only after every point has been read.
    array = std::move(read);
    return nil;
}

const ObjectRef& ObjectRef::None() {
    // Built once on first use; Clear assigns from it, so clearing copies a default reference
    // instead of constructing one.
    static const ObjectRef none;
    return none;
}

ObjectRef ObjectRef::ToText(const char* text) {
    ObjectRef ref;
    ref.kind_ = Kind::Text;
    ref.text_.SetText(text);
    return ref;
}

ObjectRef ObjectRef::ToNumber(int32_t number) {
    ObjectRef ref;
    ref.kind_ = Kind::Number;
    ref.number_ = number;
    return ref;
}

ObjectRef ObjectRef::ToObject(ModelObject* object) {
    ObjectRef ref;
    // A null object gives a None reference, so IsNil and Resolve treat it exactly like an empty
    // one.
    ref.kind_ = object != nullptr ? Kind::Object : Kind::None;
    ref.object_ = object;
    return ref;
}

bool ObjectRef::IsNil() const {
    switch (kind_) {
    case Kind::None:
        return true;
    case Kind::Text:
        return text_.IsEmpty();
    case Kind::Number:
        // A numeric id is never nil, 0 included.
        return false;
    case Kind::Object:
        return object_ == nullptr;
    }
    return true;
}

ModelObject* ObjectRef::Resolve(const GuidMap* map) const {
    ModelObject* found = nullptr;
    switch (kind_) {
    case Kind::None:
        return nullptr;
    case Kind::Object:
        return object_;
    case Kind::Text:
        // An empty id text is not looked up; found stays null when the map is absent or has no
        // entry.
        if (map != nullptr && !text_.IsEmpty())
            map->Lookup(text_.Text(), found, false);
        return found;
    case Kind::Number:
        if (map != nullptr)
            map->Lookup(number_, found, false);
        return found;
    }
    return nullptr;
}

ModelObject* ObjectRef::ResolveIn(const GuidScope* scope) const {
    // Without a scope no map is searched, so only a held object comes back.
    if (scope == nullptr)
        return Resolve(static_cast<const GuidMap*>(nullptr));
    if (kind_ == Kind::Text && !text_.IsEmpty())
        return scope->Lookup(text_.Text());
    // Numbers, held objects and empty texts go straight to the scope's current map.
    return Resolve(scope->current);
}

ObjectRef ResolveObjectRef(const GuidMap*, Cell* cell, Guid* guidOut, bool* isGuidOut,
                           const char* record) {
    // The cell kinds are tried in order: string, integer, object reference, then nil; the map
    // argument is not consulted.
    bool isText = cell->type == kest::TString;
    // Set before any failure, so for a cell that is then rejected it has already been set to
    // false.
    if (isGuidOut != nullptr)
        *isGuidOut = isText;
    if (isText) {
        if (guidOut != nullptr)
            guidOut->SetText(cell->a.str);
        return ObjectRef::ToText(cell->a.str);
    }
    if (IsInt(cell))
        return ObjectRef::ToNumber(cell->a.ival);
    if (cell->type == kest::TRef)
        return ObjectRef::ToObject(static_cast<ModelObject*>(cell->a.ref));
    if (cell == nil)
        return ObjectRef();
    RecordFormatError(record, "id text expected");
}

void RegisterRecordId(GuidMap& map, const ObjectRef& id, ModelObject* object) {
    // An empty id text and object or None references register nothing; a text registers with
    // number 0, a number with no text.
    if (id.IsText() && !id.IsNil())
        map.Register(0, id.Text(), true, object);
    else if (id.IsNumber())
        map.Register(id.Number(), nullptr, false, object);
}

Cell* IdCell(const ModelObject* object) {
    return kest::mkstr(IdOf(object));
}

Cell* TextCell(const std::string& text) {
    return kest::mkstr(text.c_str(), text.size());
}

RecordReader::RecordReader(Cell* list, const char* record) : at_(list), record_(record) {
    // A null list is taken as nil; from here on at_ is always nil or a pair, which Advance keeps,
    // so Peek and Take only ever apply car to a pair.
    if (at_ == nullptr)
        at_ = nil;
    if (at_ != nil && !kest::ispair(at_))
        RecordFormatError(record_, "list expected");
}

bool RecordReader::AtEnd() const {
    return at_ == nil;
}

Cell* RecordReader::Peek() const {
    return at_ == nil ? nullptr : kest::car(at_);
}

bool RecordReader::NextIsString() const {
    Cell* c = Peek();
    return c != nullptr && c->type == kest::TString;
}

bool RecordReader::NextIsInt() const {
    Cell* c = Peek();
    return c != nullptr && IsInt(c);
}

bool RecordReader::NextIsList() const {
    Cell* c = Peek();
    return c != nullptr && kest::islist(c);
}

void RecordReader::Advance() {
    at_ = kest::cdr(at_);
    if (at_ != nil && !kest::ispair(at_))
        RecordFormatError(record_, "improper list");
}

void RecordReader::Fail(const char* field, const char* expected) const {
    // Distinguishes a record that ran out from a field of the wrong kind; both throw.
    if (at_ == nil)
        RecordFormatError(record_, Format("ends before %s", field));
    RecordFormatError(record_, Format("%s expected for %s", expected, field));
}

Cell* RecordReader::Take(const char* field) {
    if (at_ == nil)
        Fail(field, "a value");
    Cell* c = kest::car(at_);
    Advance();
    return c;
}

int32_t RecordReader::Int(const char* field) {
    // The type is checked before Take, so a wrong cell is reported as "integer expected for
    // <field>" and the cell is not taken.
    if (!NextIsInt())
        Fail(field, "integer");
    return Take(field)->a.ival;
}

std::string RecordReader::String(const char* field) {
    if (!NextIsString())
        Fail(field, "string");
    return Take(field)->a.str;
}

Cell* RecordReader::List(const char* field) {
    // NextIsList also accepts nil, which is returned as it is; CheckedLength then rejects improper
    // and circular lists.
    if (!NextIsList())
        Fail(field, "list");
    Cell* list = Take(field);
    CheckedLength(list, record_, field);
    return list;
}

ObjectRef RecordReader::Ref(const GuidMap* map, const char* field, Guid* guidOut) {
    // Whether the field held an id text is not asked for here.
    return ResolveObjectRef(map, Take(field), guidOut, nullptr, record_);
}

void RecordReader::Rect(CRect& rect, const char* field) {
    Cell* c = Peek();
    if (c == nullptr || !kest::ispair(c))
        Fail(field, "rectangle");
    // Four integers and the list's end, as nearly every rectangle is, are
    // taken in one walk; anything else is checked below, for its message.
    int32_t v[4];
    Cell* at = c;
    size_t n = 0;
    // Stops at the fourth integer, at the list's end, or at the first non-integer.
    for (; n < 4 && kest::ispair(at) && IsInt(kest::car(at)); ++n, at = kest::cdr(at))
        v[n] = kest::car(at)->a.ival;
    if (n == 4 && at == nil) {
        rect = CRect(v[0], v[1], v[2], v[3]);
        Advance();
        return;
    }
    // The slow path names the fault: (1 2 3) fails as "rectangle of 4 integers expected", while
    // four elements with a non-integer fail inside rectlist.
    if (CheckedLength(c, record_, field) != 4)
        Fail(field, "rectangle of 4 integers");
    rectlist(rect, c);
    Advance();
}

void RecordReader::Point(CPoint& point, const char* field) {
    Cell* c = Peek();
    if (c == nullptr || !kest::ispair(c))
        Fail(field, "point");
    // Unlike Rect, every point goes through the full length check before being read.
    if (CheckedLength(c, record_, field) != 2)
        Fail(field, "point of 2 integers");
    pointlist(point, c);
    Advance();
}

void ChoosePropertyValues(RecordReader& r, const char* record, const kest::CellType* types,
                          size_t count, bool redo, Cell** chosen) {
    for (size_t i = 0; i < count; ++i) {
        chosen[i] = nullptr;
        Cell* entry = r.List("property");
        // A nil entry leaves chosen[i] null, meaning the property is unchanged.
        if (entry == nil)
            continue;
        // Only the first two elements of the entry are taken; anything after them is not checked.
        RecordReader values(entry, record);
        Cell* undo = values.Take("undo value");
        Cell* again = values.Take("redo value");
        chosen[i] = redo ? again : undo;
        // Only the chosen value is type-checked; the other may be any cell, and any expected type
        // other than string reports "integer expected".
        if (chosen[i]->type != types[i])
            RecordFormatError(record,
                              types[i] == kest::TString ? "string expected" : "integer expected");
    }
}

} // namespace qm
