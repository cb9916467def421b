// The controls' records, their comparison and the drawable factory's makers
// for their heads. A record is the class's head word, the class's own fields
// (items; member group record; current page and page captions), the control
// fields and the base run. All is read and checked before it is kept; a
// refused record leaves no part of the control in an id map.
#include "drawables/UiControl.h"

#include "kernel/Kernel.h"
#include "model/GuidMap.h"
#include "platform/Errors.h"
#include "platform/Format.h"

#include <cstring>

namespace qm {

using kest::Cell;
using kest::nil;

namespace {

// The failure check of a record's head, for heads that are no predefined symbol.
void ExpectControlHead(Cell* record, const char* head) {
    // Accepts the head only when the record is a pair whose first element is a symbol spelled
    // exactly as head; a null record, an atom or another symbol all reach the failure report
    // below.
    if (record != nullptr && kest::ispair(record) && kest::issymbol(kest::car(record)) &&
        std::strcmp(static_cast<kest::Symbol*>(kest::car(record))->name, head) == 0)
        return;
    // The condition passed is false, so this always reports, with the expected head in the
    // message, for example "button sym expected" when head is "button".
    ReportOperationFailure(false, Format("%s sym expected", head), true);
}

// Exactly N integers within [0, limit] from a sublist of the record.
template <size_t N, class T>
void ReadSmallInts(RecordReader& r, const char* field, int32_t limit, std::array<T, N>& out) {
    // The sublist's length must equal N before any value is read: for "flag properties" N is 5, so
    // a list of 4 or 6 integers is refused with "5 integers expected".
    Cell* list = r.List(field);
    if (CheckedLength(list, r.Record(), field) != int32_t(N))
        RecordFormatError(r.Record(), Format("%zu integers expected for %s", N, field));
    // i counts elements in step with at; the length check above is what ties the number of
    // elements to out's N slots.
    size_t i = 0;
    for (Cell* at = list; at != nil; at = kest::cdr(at), ++i) {
        Cell* value = kest::car(at);
        // Each value must be an integer from 0 to limit inclusive. With limit 0xFF, 255 is taken
        // and 256 or -1 is refused.
        if (value->type != kest::TInteger || value->a.ival < 0 || value->a.ival > limit)
            RecordFormatError(r.Record(),
                              Format("%s: integers from 0 to %d expected", field, limit));
        // The cast keeps the value whole at both calls: 0xFFFF fits the uint16_t numbers and 0xFF
        // fits the uint8_t flag properties.
        out[i] = static_cast<T>(value->a.ival);
    }
}

// Consing from the last element to the first gives a list in array order: {3, 7, 9} conses 9, then
// 7, then 3, giving (3 7 9).
template <size_t N, class T> Cell* WriteInts(const std::array<T, N>& values) {
    Cell* list = nil;
    for (size_t i = N; i > 0; --i)
        list = kest::mkcons(kest::mkint(int32_t(values[i - 1])), list);
    return list;
}

// The control fields as a record holds them.
struct ControlFields {
    // The values are read into this struct, not into the control, so the control's own fields are
    // assigned only after the whole record has passed its checks.
    uint32_t flags = 0;
    std::string name, caption, defaultText, picture;
    std::array<uint16_t, 3> numbers{};
    std::array<uint8_t, 5> flagProperties{};
    int32_t number = 0;
};

// The read order must match the order Persist writes: flags, name, caption, default text, picture,
// the three numbers, the five flag properties, then the control number.
ControlFields ReadControlFields(RecordReader& r) {
    ControlFields f;
    f.flags = static_cast<uint32_t>(r.Int("control flags"));
    f.name = r.String("name");
    f.caption = r.String("caption");
    f.defaultText = r.String("default text");
    f.picture = r.String("picture");
    ReadSmallInts(r, "numeric properties", 0xFFFF, f.numbers);
    ReadSmallInts(r, "flag properties", 0xFF, f.flagProperties);
    f.number = r.Int("control number");
    return f;
}

} // namespace

Cell* UiControlPlace::Persist(GuidScope* scope, Cell* list) {
    const char* head = RecordHead();
    if (list == nil) {
        // mklist's argument list ends at nullptr; the record starts with the head symbol alone.
        Cell* own = kest::mklist(kest::intern(head), nullptr);
        // The class's own fields follow the head, so a subclass's fields sit between the head and
        // the control fields.
        own = kest::nconc(own, WriteClassFields(scope));
        Cell* fields =
            kest::mklist(kest::mkint(int32_t(controlFlags)), TextCell(name), TextCell(caption),
                         TextCell(defaultText), TextCell(picture), WriteInts(numbers),
                         WriteInts(flagProperties), kest::mkint(controlNumber), nullptr);
        own = kest::nconc(own, fields);
        // The base run goes last; the whole record is returned to the caller.
        return kest::nconc(own, WriteBase());
    }
    // Reading begins only once the head matches this class's head.
    ExpectControlHead(list, head);
    RecordReader r(kest::cdr(list), head);
    // Everything that can refuse the record runs inside this block: class fields, control fields,
    // base run and the three checks below.
    try {
        ReadClassFields(scope, r);
        ControlFields f = ReadControlFields(r);
        ReadBase(scope, r);
        // These checks come after the base run is read. The record is refused when kind is not
        // DkUiControl, when the kind code does not suit this class, or when the style holds the
        // group or scenario-place bits.
        if (kind != DkUiControl)
            RecordFormatError(head, Format("kind %d expected, got %d", DkUiControl, kind));
        if (!KindCodeSuits(kindCode))
            RecordFormatError(head, Format("kind code %d does not suit the record", kindCode));
        if ((style & (DsGroup | DsScenarioPlace)) != 0)
            RecordFormatError(head, Format("style %d does not suit the record", style));
        // Only past every check are the read values moved into the control.
        controlFlags = f.flags;
        name = std::move(f.name);
        caption = std::move(f.caption);
        defaultText = std::move(f.defaultText);
        picture = std::move(f.picture);
        numbers = f.numbers;
        flagProperties = f.flagProperties;
        controlNumber = f.number;
    } catch (...) {
        // Whatever the class fields entered into the scope is taken out again. The same exception
        // is then passed on to the caller.
        DropReadParts(scope);
        throw;
    }
    // Whatever follows the base run is handed back, for example to UiTabControl::Persist.
    return r.Rest();
}

// The plain control writes no own fields, so its record goes straight from the head to the control
// fields.
Cell* UiControlPlace::WriteClassFields(GuidScope*) {
    return nil;
}

void UiControlPlace::ReadClassFields(GuidScope*, RecordReader&) {}

void UiControlPlace::DropReadParts(GuidScope*) {}

// Answers false for every code, so each class needs its own override to have any record accepted;
// each class below accepts exactly one code.
bool UiControlPlace::KindCodeSuits(int) const {
    return false;
}

bool UiControlPlace::EqualClassFields(const UiControlPlace&) const {
    return true;
}

// typeid equality keeps two controls of different classes unequal even when every shared field
// matches; bounds and looks are left to IsEqual.
bool UiControlPlace::IsEqualContent(const Drawable& other) const {
    const auto* o = dynamic_cast<const UiControlPlace*>(&other);
    return o != nullptr && typeid(*o) == typeid(*this) && kindCode == o->kindCode &&
           kind == o->kind && style == o->style && controlFlags == o->controlFlags &&
           name == o->name && caption == o->caption && defaultText == o->defaultText &&
           picture == o->picture && numbers == o->numbers && flagProperties == o->flagProperties &&
           EqualClassFields(*o);
}

bool UiControlPlace::IsEqual(const Drawable& other) const {
    // Adds the geometry and appearance to the content comparison.
    return IsEqualContent(other) && bounds == other.bounds && looks.Equals(other.looks);
}

// ---- the classes' own fields ----

bool UiLabelControl::KindCodeSuits(int code) const {
    return code == TkUiLabel;
}

bool UiButtonControl::KindCodeSuits(int code) const {
    return code == TkUiButton;
}

bool UiRadioButtonControl::KindCodeSuits(int code) const {
    return code == TkUiRadioButton;
}

bool UiCheckBoxControl::KindCodeSuits(int code) const {
    return code == TkUiCheckBox;
}

bool UiEditControl::KindCodeSuits(int code) const {
    return code == TkUiEdit;
}

bool UiComboBoxControl::KindCodeSuits(int code) const {
    return code == TkUiComboBox;
}

bool UiMultiLineEditControl::KindCodeSuits(int code) const {
    return code == TkUiMultiLineEdit;
}

bool UiGroupBoxControl::KindCodeSuits(int code) const {
    return code == TkUiGroupBox;
}

bool UiListBoxControl::KindCodeSuits(int code) const {
    return code == TkUiListBox;
}

bool UiTabControl::KindCodeSuits(int code) const {
    return code == TkUiTabControl;
}

bool UiWindowControl::KindCodeSuits(int code) const {
    // The window control is matched against kUiWindowKindCode, unlike the Tk codes of the other
    // classes.
    return code == kUiWindowKindCode;
}

// Edit family: (("item" ...) ...).
Cell* UiEditControl::WriteClassFields(GuidScope*) {
    // Walking the items backwards and consing gives a list in item order.
    Cell* list = nil;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        list = kest::mkcons(TextCell(*it), list);
    // The items are wrapped in one more list so that they form a single field of the record: (("a"
    // "b")).
    return kest::mklist(list, nullptr);
}

void UiEditControl::ReadClassFields(GuidScope*, RecordReader& r) {
    Cell* list = r.List("items");
    CheckedLength(list, r.Record(), "items");
    std::vector<std::string> read;
    // Items are collected into a local vector; the control's items are replaced only after every
    // entry has been read as a string.
    for (Cell* at = list; at != nil; at = kest::cdr(at)) {
        Cell* item = kest::car(at);
        if (item->type != kest::TString)
            RecordFormatError(r.Record(), "item string expected");
        read.emplace_back(item->a.str);
    }
    items = std::move(read);
}

bool UiEditControl::EqualClassFields(const UiControlPlace& other) const {
    const auto* o = dynamic_cast<const UiEditControl*>(&other);
    return o != nullptr && items == o->items;
}

// Containers: ((group ...) ...).
Cell* UiGroupBoxControl::WriteClassFields(GuidScope* scope) {
    // The member group writes its whole record as one field.
    return kest::mklist(members_.Persist(scope, nil), nullptr);
}

void UiGroupBoxControl::ReadClassFields(GuidScope* scope, RecordReader& r) {
    // The next field is taken whatever its type, then required to be a pair, since a group record
    // is a list.
    Cell* groupRecord = r.Take("member group");
    if (!kest::ispair(groupRecord))
        r.Fail("member group", "a group record");
    // A group that already holds members would take a second set, so a record read into a filled
    // control is refused.
    if (!members_.Members().empty())
        RecordFormatError(r.Record(), "the member group is read once");
    // The group reads its members first. The control then becomes the group's parent.
    members_.Persist(scope, groupRecord);
    members_.SetParent(this);
}

// A refused record gives members named by id back to whoever held them, and
// takes the member group (with what it read) out of the map.
void UiGroupBoxControl::DropReadParts(GuidScope* scope) {
    // Only when the scope reads members by id and keeps a held list: each member loses its parent
    // and moves back to held. The list is then emptied, so Detach does not reach those members.
    if (scope != nullptr && scope->membersById && scope->held != nullptr) {
        DrawableList& list = *members_.GetMemberList();
        for (auto& member : list) {
            member->SetParent(nullptr);
            scope->held->push_back(std::move(member));
        }
        list.clear();
    }
    // The group is taken out of the scope's map in every case, with or without held members.
    members_.Detach(scope);
}

bool UiGroupBoxControl::EqualClassFields(const UiControlPlace& other) const {
    const auto* o = dynamic_cast<const UiGroupBoxControl*>(&other);
    // Members are compared in order with IsEqual, so bounds and looks count too.
    if (o == nullptr || Members().size() != o->Members().size())
        return false;
    // The sizes are equal, so mine stays within this control's members while theirs is walked.
    auto mine = Members().begin();
    for (const auto& theirs : o->Members()) {
        if (!(*mine)->IsEqual(*theirs))
            return false;
        ++mine;
    }
    return true;
}

// Tab control: (current ("page caption" ...) (group ...) ...). The pages
// take the control's bounds and their tabs when the record has been read.
Cell* UiTabControl::WriteClassFields(GuidScope* scope) {
    Cell* captions = nil;
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        captions = kest::mkcons(TextCell((*it)->caption), captions);
    // The record shape is (current (captions...) group-record).
    Cell* own = kest::mklist(kest::mkint(currentPage_), captions, nullptr);
    return kest::nconc(own, UiGroupBoxControl::WriteClassFields(scope));
}

void UiTabControl::ReadClassFields(GuidScope* scope, RecordReader& r) {
    const int32_t current = r.Int("current page");
    Cell* list = r.List("pages");
    const int32_t count = CheckedLength(list, r.Record(), "pages");
    // With 3 pages, current must lie from 0 to 2, so 3 is refused. With no pages, only 0 is
    // accepted.
    if (current < 0 || (count > 0 && current >= count) || (count == 0 && current != 0))
        RecordFormatError(r.Record(),
                          Format("current page %d outside the %d pages", current, count));
    // Every caption is checked to be a string before any page is made or the group is read.
    std::vector<std::string> captions;
    for (Cell* at = list; at != nil; at = kest::cdr(at)) {
        Cell* text = kest::car(at);
        if (text->type != kest::TString)
            RecordFormatError(r.Record(), "page caption string expected");
        captions.emplace_back(text->a.str);
    }
    // Members are read after the captions, in the order WriteClassFields writes them.
    UiGroupBoxControl::ReadClassFields(scope, r);
    pages_.clear();
    for (const std::string& text : captions)
        AddTab(nullptr, PageCount(), text);
    // The current page is set last, once the pages it indexes exist.
    currentPage_ = current;
}

Cell* UiTabControl::Persist(GuidScope* scope, Cell* list) {
    Cell* rest = UiGroupBoxControl::Persist(scope, list);
    // Tabs are laid out only after a read. A refused record's exception leaves Persist before this
    // line.
    if (list != nil)
        LayoutTabs();
    return rest;
}

void UiTabControl::DropReadParts(GuidScope* scope) {
    // Pages and the current page are reset before the group gives its members back.
    pages_.clear();
    currentPage_ = 0;
    UiGroupBoxControl::DropReadParts(scope);
}

bool UiTabControl::EqualClassFields(const UiControlPlace& other) const {
    const auto* o = dynamic_cast<const UiTabControl*>(&other);
    // The current page and the captions must match, page by page in order, before the members are
    // compared.
    if (o == nullptr || currentPage_ != o->currentPage_ || pages_.size() != o->pages_.size())
        return false;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i]->caption != o->pages_[i]->caption)
            return false;
    }
    return UiGroupBoxControl::EqualClassFields(other);
}

// ---- the factory's makers ----

namespace {

template <class T> std::unique_ptr<Drawable> Make() {
    return std::make_unique<T>();
}

struct HeadMaker {
    // A record head paired with the function that makes an empty control of that class.
    const char* head;
    std::unique_ptr<Drawable> (*make)();
};

template <class T> constexpr HeadMaker Entry() {
    // Pairs each class's kRecordHead with a maker that default-constructs the class.
    return {T::kRecordHead, Make<T>};
}

// One line per control class that has a record.
const HeadMaker kHeadMakers[] = {
    Entry<UiLabelControl>(),         Entry<UiEditControl>(),        Entry<UiComboBoxControl>(),
    Entry<UiButtonControl>(),        Entry<UiRadioButtonControl>(), Entry<UiCheckBoxControl>(),
    Entry<UiMultiLineEditControl>(), Entry<UiListBoxControl>(),     Entry<UiGroupBoxControl>(),
    Entry<UiTabControl>(),           Entry<UiWindowControl>(),
};

} // namespace

namespace {

const HeadMaker* FindHeadMaker(const char* head) {
    // A null head matches nothing. Otherwise the table is searched in order, and the first entry
    // with an equal head is returned.
    if (head == nullptr)
        return nullptr;
    for (const HeadMaker& maker : kHeadMakers) {
        if (std::strcmp(maker.head, head) == 0)
            return &maker;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Drawable> MakeUiControlForHead(const char* head) {
    const HeadMaker* maker = FindHeadMaker(head);
    // An unknown head gives null rather than a control.
    return maker != nullptr ? maker->make() : nullptr;
}

bool IsUiControlHead(const char* head) {
    return FindHeadMaker(head) != nullptr;
}

} // namespace qm
