// Member records, parameters and method others: record forms, text forms,
// comparisons and list operations.
#include "model/Members.h"

#include "kernel/Cell.h"
#include "model/GuidMap.h"
#include "model/ListRecords.h"
#include "model/RecordFields.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace qm {

using kest::Cell;
using kest::mkint;
using kest::nil;

// Only the match-case, whole-word and replace bits of options reach ReplaceInText, so any other
// flag a caller sets is dropped here; the count returned is ReplaceInText's.
int ReplaceInField(std::string& field, const std::string& find, const std::string& replacement,
                   int options) {
    return ReplaceInText(field, find, options & (RF_MATCH_CASE | RF_WHOLE_WORD | RF_REPLACE),
                         replacement);
}

// A sparse field is edited in place through Edit(), and the count of replacements is passed back
// unchanged.
int ReplaceInField(SparseText& field, const std::string& find, const std::string& replacement,
                   int options) {
    // An empty field holds no match (and stays without a text of its own).
    if (field.empty())
        return 0;
    const int count = ReplaceInField(field.Edit(), find, replacement, options);
    // A replacement that empties the text (find "ab", replacement "" in "ab") leaves an empty
    // edited string; clearing it puts the field back in the state an untouched empty field has.
    if (field.empty())
        field.clear();
    return count;
}

namespace {

// Sums each parameter's own ReplaceText, which searches a parameter's name and type but not its
// value.
int ReplaceInParameters(ParameterList& list, const std::string& find,
                        const std::string& replacement, int options) {
    int count = 0;
    for (auto& p : list)
        count += p->ReplaceText(find, replacement, options);
    return count;
}

// The optional id at the end of a member record: a string is copied into the
// record's id (an empty one leaves the id it has); nil and an old-form
// number leave it too. A record made for reading (with no id yet) that is
// given none gets a new one.
void TakeMemberId(RecordReader& r, Guid& guid) {
    // The id is optional: a record that ends after its fields goes straight to the empty-id check
    // below.
    if (!r.AtEnd()) {
        Cell* c = r.Take("id");
        if (c->type == kest::TString) {
            if (c->a.str[0] != '\0')
                guid.SetText(c->a.str);
        } else if (c != nil && c->type != kest::TInteger) {
            // Any cell that is not a string, nil or an integer is reported as a format error
            // instead of being taken as an id.
            RecordFormatError(r.Record(), "id text expected for id");
        }
    }
    // A member made for reading has no id until its record gives one.
    if (guid.IsEmpty())
        guid.Generate();
}

// Only the count and the names are compared, position by position; types, values and directions
// are ignored, so f(a int) and f(a string) count as the same.
bool SameParameterNames(const ParameterList& a, const ParameterList& b) {
    // The sizes are checked first so that the indexed loop below stays inside both lists.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->name != b[i]->name)
            return false;
    }
    return true;
}

// Each record is made fresh and filled by its CopyFrom, which also copies the id. The copy is
// built aside and moved into dst only when complete, so dst is not touched while the copy is being
// built.
template <typename T>
void CopyRecords(std::vector<std::unique_ptr<T>>& dst, const std::vector<std::unique_ptr<T>>& src) {
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(src.size());
    for (const auto& record : src) {
        auto made = std::make_unique<T>();
        made->CopyFrom(*record);
        copy.push_back(std::move(made));
    }
    dst = std::move(copy);
}

// For records without an id or owner (parameters, method others): each is copied by its copy
// constructor, again built aside before dst is replaced.
template <typename T>
void CopyPlain(std::vector<std::unique_ptr<T>>& dst, const std::vector<std::unique_ptr<T>>& src) {
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(src.size());
    for (const auto& record : src)
        copy.push_back(std::make_unique<T>(*record));
    dst = std::move(copy);
}

// Order matters: the same records in another order compare unequal. Each pair is compared with the
// record type's IsEqual.
template <typename T>
bool EqualRecords(const std::vector<std::unique_ptr<T>>& a,
                  const std::vector<std::unique_ptr<T>>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i]->IsEqual(*b[i]))
            return false;
    }
    return true;
}

// Up to this many records are compared pair by pair; more are told apart
// by their keys, so that a class of tens of thousands of members (a table
// of generated constants) takes time in step with them.
constexpr size_t kRecordsComparedInPairs = 32;

// Removes each record that a later one is the same as (`same`, which holds
// exactly when `key` gives both one key): the last of each stays, the
// records keeping their order.
template <typename T, typename Same, typename Key>
void RemoveDuplicateRecords(std::vector<std::unique_ptr<T>>& list, Same same, Key key) {
    // later[i] becomes true when some record after i is the same as record i, which marks record i
    // for removal.
    std::vector<bool> later(list.size(), false);
    if (list.size() <= kRecordsComparedInPairs) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The inner loop stops at the first later match. For names a, b, a: later is {true,
            // false, false}, so b and the second a stay, in that order.
            for (size_t j = i + 1; j < list.size() && !later[i]; ++j)
                later[i] = same(*list[i], *list[j]);
        }
    } else {
        // Walking from the back, the first key seen is the last record with that key; a failed
        // insert means a later record already has it, so this one goes.
        std::unordered_set<std::string> seen;
        for (size_t i = list.size(); i-- > 0;)
            later[i] = !seen.insert(key(*list[i])).second;
    }
    std::vector<std::unique_ptr<T>> kept;
    for (size_t i = 0; i < list.size(); ++i) {
        // A dropped record is detached without a scope before the list is replaced; the kept
        // records are moved over in their old order.
        if (later[i])
            list[i]->Detach(nullptr);
        else
            kept.push_back(std::move(list[i]));
    }
    // Replacing the list frees the detached records and the emptied slots left behind by the
    // moves.
    list = std::move(kept);
}

// The key of a name and the names of a list's items.
template <typename Items> std::string NamesKey(const std::string& name, const Items& items) {
    // The key is the name followed by each item's name in list order, each appended through
    // AppendLengthLed.
    std::string key;
    AppendLengthLed(key, name);
    for (const auto& item : items)
        AppendLengthLed(key, item->name);
    return key;
}

// Each record is detached with the given scope before the list is cleared, which frees the records
// it owns.
template <typename T> void DetachRecords(GuidScope* scope, std::vector<std::unique_ptr<T>>& list) {
    for (auto& record : list)
        record->Detach(scope);
    list.clear();
}

// The undo journal's exchange of a whole record: (this-form other-form) when
// asked for the difference; the chosen form read back when given one.
template <typename T> Cell* ExchangeRecord(T& self, ModelObject* other, Cell* list, bool redo) {
    // Asked for the difference: a peer that is not of type T gives nil as its form, so the pair is
    // still a two-element list.
    if (list == nullptr) {
        auto* peer = dynamic_cast<T*>(other);
        return kest::mklist(self.Persist(nullptr), peer != nullptr ? peer->Persist(nullptr) : nil,
                            nullptr);
    }
    // Given a pair (A B), an undo reads A back into this record and a redo reads B.
    RecordReader r(list, "property");
    Cell* first = r.List("undo");
    Cell* second = r.List("redo");
    self.Persist(redo ? second : first);
    return nil;
}

} // namespace

// ---- Parameter and MethodOther ----

Cell* Parameter::Persist(Cell* list) {
    // Written as (name type value direction); reading expects the same order.
    if (list == nullptr)
        return kest::mklist(TextCell(name), TextCell(type), TextCell(value), mkint(direction),
                            nullptr);
    RecordReader r(list, "parameter");
    // The fields are read into a local parameter and moved into this one only after all four are
    // read, so a read that stops partway leaves this parameter unchanged. Whatever follows the
    // four fields is returned.
    Parameter read;
    read.name = r.String("name");
    read.type = r.String("type");
    read.value = r.String("value");
    read.direction = r.Int("direction");
    *this = std::move(read);
    return r.Rest();
}

bool Parameter::IsEqual(const Parameter& other) const {
    return name == other.name && type == other.type && value == other.value &&
           direction == other.direction;
}

// Only the name and the type are searched; the value is left as it is.
int Parameter::ReplaceText(const std::string& find, const std::string& replacement, int options) {
    return ReplaceInField(name, find, replacement, options) +
           ReplaceInField(type, find, replacement, options);
}

Cell* MethodOther::Persist(Cell* list) {
    if (list == nullptr)
        return kest::mklist(TextCell(name), mkint(kind), nullptr);
    RecordReader r(list, "method other");
    // The name is held aside while the kind is read, so a failed kind read changes neither field.
    std::string readName = r.String("name");
    kind = r.Int("kind");
    name = std::move(readName);
    return r.Rest();
}

bool MethodOther::IsEqual(const MethodOther& other) const {
    return name == other.name && kind == other.kind;
}

// Writing (cells null) conses from the back, so the cell list keeps the parameters' order; an
// empty list gives nil. Reading checks the length, naming record in messages, then replaces list
// with the parameters read, and returns nil.
Cell* PersistParameterList(ParameterList& list, Cell* cells, const char* record) {
    if (cells == nullptr) {
        Cell* out = nil;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            out = kest::mkcons((*it)->Persist(nullptr), out);
        return out;
    }
    ParameterList read;
    read.reserve(static_cast<size_t>(CheckedLength(cells, record, "parameters")));
    // Each element is read into a new parameter, and list is replaced only after every element has
    // been read.
    for (Cell* at = cells; at != nil; at = kest::cdr(at)) {
        auto parameter = std::make_unique<Parameter>();
        parameter->Persist(kest::car(at));
        read.push_back(std::move(parameter));
    }
    list = std::move(read);
    return nil;
}

// Works as PersistParameterList does, for a method's others: written as a list in order, read
// aside and swapped in at the end.
Cell* PersistOthersList(MethodOthersList& list, Cell* cells, const char* record) {
    if (cells == nullptr) {
        Cell* out = nil;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            out = kest::mkcons((*it)->Persist(nullptr), out);
        return out;
    }
    MethodOthersList read;
    read.reserve(static_cast<size_t>(CheckedLength(cells, record, "others")));
    for (Cell* at = cells; at != nil; at = kest::cdr(at)) {
        auto other = std::make_unique<MethodOther>();
        other->Persist(kest::car(at));
        read.push_back(std::move(other));
    }
    list = std::move(read);
    return nil;
}

// ---- MasterAttribute ----

MasterAttribute& MasterAttribute::CopyFrom(const MasterAttribute& other) {
    // Assign copies every field but the id; CopyFrom adds the id, making an exact copy.
    Assign(&other);
    guid = other.guid;
    return *this;
}

std::unique_ptr<ModelObject> MasterAttribute::Clone() const {
    return CloneOf(*this);
}

// When AssignSource gives null, nothing is copied. The owner is copied too, but never the id.
void MasterAttribute::Assign(const ModelObject* other) {
    const auto* from = AssignSource(this, other);
    if (from == nullptr)
        return;
    name = from->name;
    type = from->type;
    cardinality = from->cardinality;
    container = from->container;
    value = from->value;
    comment = from->comment;
    access = from->access;
    mode = from->mode;
    owner = from->owner;
}

Cell* MasterAttribute::Props(GuidScope*, ModelObject* other, Cell* list, bool redo) {
    return ExchangeRecord(*this, other, list, redo);
}

// Written as the attribute's field cells with the id cell as the last element; reading expects the
// fields first, then an optional id.
Cell* MasterAttribute::Persist(Cell* list) {
    if (list == nullptr)
        return FieldCells(AttributeFields(), *this, kest::mklist(IdCell(this), nullptr));
    RecordReader r(list, "attribute");
    // The record read starts with an empty id; the id itself is worked out separately below.
    MasterAttribute read{Guid::FromText{""}};
    ReadFields(AttributeFields(), read, r);
    // Starting from the current id means that a record giving no id, nil, an integer or an empty
    // string keeps the attribute's id; the owner is not touched by reading.
    Guid id = guid;
    TakeMemberId(r, id);
    // What Assign copies, moved: the record read is dropped next.
    name = std::move(read.name);
    type = std::move(read.type);
    cardinality = std::move(read.cardinality);
    container = std::move(read.container);
    value = std::move(read.value);
    comment = std::move(read.comment);
    access = read.access;
    mode = read.mode;
    guid = id;
    return r.Rest();
}

bool MasterAttribute::IsEqual(const MasterAttribute& o) const {
    return FieldsEqual(AttributeFields(), *this, o);
}

// The id and the owner are not looked at: a record with only an id and an owner counts as empty.
bool MasterAttribute::IsEmpty() const {
    return name.empty() && type.empty() && cardinality.empty() && container.empty() &&
           value.empty() && comment.empty() && access == 0 && mode == 0;
}

namespace {

// The access filter of compartments: annotatedBit and otherBit say to whom it
// applies; publicBit, then the next two bits, hide public, protected and private.
bool ShownByFilter(int filter, int mode, int access, int annotatedBit, int otherBit,
                   int publicBit) {
    // Example for an attribute (bits 0x1, 0x2, 0x10): with filter 0x1|0x10, an annotated public
    // attribute is hidden, while a public attribute that is not annotated is shown, because 0x2 is
    // not set and the filter does not apply to it.
    bool annotated = (mode & ModeAnnotate) != 0;
    bool applies =
        ((filter & annotatedBit) != 0 && annotated) || ((filter & otherBit) != 0 && !annotated);
    if (!applies)
        return true;
    switch (access) {
    case AccessPublic:
        return (filter & publicBit) == 0;
    case AccessProtected:
        return (filter & (publicBit << 1)) == 0;
    // Access 0 is treated as private, as AccessWord and AccessSign treat it.
    case 0:
    case AccessPrivate:
        return (filter & (publicBit << 2)) == 0;
    // An access value outside the three known ones is never hidden.
    default:
        return true;
    }
}

} // namespace

bool MasterAttribute::IsShown(int filter) const {
    // Attribute bits: 0x1 for annotated, 0x2 for the rest, and 0x10, 0x20 and 0x40 hide public,
    // protected and private.
    return ShownByFilter(filter, mode, access, 0x1, 0x2, 0x10);
}

// Name and type are plain strings; cardinality, container and comment are sparse fields. The value
// is not searched.
int MasterAttribute::ReplaceText(const std::string& find, const std::string& replacement,
                                 int options) {
    int count = 0;
    for (std::string* field : {&name, &type})
        count += ReplaceInField(*field, find, replacement, options);
    for (SparseText* field : {&cardinality, &container, &comment})
        count += ReplaceInField(*field, find, replacement, options);
    return count;
}

// ---- MasterMethod ----

MasterMethod& MasterMethod::CopyFrom(const MasterMethod& other) {
    Assign(&other);
    guid = other.guid;
    return *this;
}

std::unique_ptr<ModelObject> MasterMethod::Clone() const {
    return CloneOf(*this);
}

void MasterMethod::Assign(const ModelObject* other) {
    const auto* from = AssignSource(this, other);
    if (from == nullptr)
        return;
    name = from->name;
    returnType = from->returnType;
    comment = from->comment;
    code = from->code;
    access = from->access;
    mode = from->mode;
    CopyList(parameters, from->parameters);
    CopyList(others, from->others);
    owner = from->owner;
}

Cell* MasterMethod::Props(GuidScope*, ModelObject* other, Cell* list, bool redo) {
    return ExchangeRecord(*this, other, list, redo);
}

Cell* MasterMethod::Persist(Cell* list) {
    if (list == nullptr)
        return FieldCells(MethodFields(), *this,
                          kest::mklist(PersistParameterList(parameters, nullptr, "method"),
                                       PersistOthersList(others, nullptr, "method"), IdCell(this),
                                       TextCell(code), nullptr));
    // The written order is the method fields, parameters, others, id and code, and reading follows
    // that order.
    RecordReader r(list, "method");
    MasterMethod read{Guid::FromText{""}};
    ReadFields(MethodFields(), read, r);
    PersistParameterList(read.parameters, r.List("parameters"), "method");
    // The others list is read only when the next cell is a list; otherwise the cell that follows
    // is taken as the optional id.
    if (r.NextIsList())
        PersistOthersList(read.others, r.List("others"), "method");
    // As for attributes, the id starts as the current one, so a record without a usable id keeps
    // it.
    Guid id = guid;
    TakeMemberId(r, id);
    // Older files end before the code.
    if (!r.AtEnd())
        read.code = r.String("code");
    // What Assign copies, moved: the record read is dropped next.
    name = std::move(read.name);
    returnType = std::move(read.returnType);
    comment = std::move(read.comment);
    code = std::move(read.code);
    access = read.access;
    mode = read.mode;
    parameters = std::move(read.parameters);
    others = std::move(read.others);
    guid = id;
    return r.Rest();
}

// The code is not part of this comparison; ListsEqual over method lists checks it separately.
bool MasterMethod::IsEqual(const MasterMethod& o) const {
    return FieldsEqual(MethodFields(), *this, o) && ListsEqual(parameters, o.parameters) &&
           ListsEqual(others, o.others);
}

bool MasterMethod::IsShown(int filter) const {
    // Method bits: 0x4 for annotated, 0x8 for the rest, and 0x100, 0x200 and 0x400 hide public,
    // protected and private.
    return ShownByFilter(filter, mode, access, 0x4, 0x8, 0x100);
}

int MasterMethod::ReplaceText(const std::string& find, const std::string& replacement,
                              int options) {
    int count = 0;
    for (std::string* field : {&name, &returnType})
        count += ReplaceInField(*field, find, replacement, options);
    for (SparseText* field : {&comment, &code})
        count += ReplaceInField(*field, find, replacement, options);
    // Parameters are searched by name and type, and each of the others by its name only.
    count += ReplaceInParameters(parameters, find, replacement, options);
    for (auto& other : others)
        count += ReplaceInField(other->name, find, replacement, options);
    return count;
}

// Parameter types are not part of the signature; RemoveDuplicates with byTypes adds them.
bool MasterMethod::SameSignature(const MasterMethod& other) const {
    return name == other.name && SameParameterNames(parameters, other.parameters);
}

std::string MasterMethod::ParameterNames(const char* separator) const {
    std::string out;
    for (size_t i = 0; i < parameters.size(); ++i) {
        // The separator goes only between names: parameters a and b with ", " give "a, b", and a
        // method with no parameters gives "".
        if (i > 0)
            out += separator;
        out += parameters[i]->name;
    }
    return out;
}

// ---- MasterType ----

MasterType& MasterType::CopyFrom(const MasterType& other) {
    Assign(&other);
    guid = other.guid;
    return *this;
}

std::unique_ptr<ModelObject> MasterType::Clone() const {
    return CloneOf(*this);
}

void MasterType::Assign(const ModelObject* other) {
    const auto* from = AssignSource(this, other);
    if (from == nullptr)
        return;
    name = from->name;
    definition = from->definition;
    comment = from->comment;
    access = from->access;
    kind = from->kind;
    mode = from->mode;
    CopyList(elements, from->elements);
    owner = from->owner;
}

// Written as name, definition, comment, access, kind, mode, elements and id, and read back in that
// same order.
Cell* MasterType::Persist(Cell* list) {
    if (list == nullptr)
        return kest::mklist(TextCell(name), TextCell(definition), TextCell(comment), mkint(access),
                            mkint(kind), mkint(mode),
                            PersistParameterList(elements, nullptr, "type"), IdCell(this), nullptr);
    RecordReader r(list, "type");
    MasterType read{Guid::FromText{""}};
    read.name = r.String("name");
    read.definition = r.String("definition");
    read.comment = r.String("comment");
    read.access = r.Int("access");
    read.kind = r.Int("kind");
    read.mode = r.Int("mode");
    PersistParameterList(read.elements, r.List("elements"), "type");
    // Unlike attributes and methods, the whole record is read aside, id and owner included, and
    // then copied in with CopyFrom.
    read.guid = guid;
    TakeMemberId(r, read.guid);
    // Assign copies the owner, so the current owner is put into the record read to keep it through
    // CopyFrom.
    read.owner = owner;
    CopyFrom(read);
    return r.Rest();
}

// Every field but the id and the owner is compared, the elements in list order.
bool MasterType::IsEqual(const MasterType& o) const {
    return name == o.name && definition == o.definition && comment == o.comment &&
           access == o.access && kind == o.kind && mode == o.mode &&
           ListsEqual(elements, o.elements);
}

int MasterType::ReplaceText(const std::string& find, const std::string& replacement, int options) {
    int count = 0;
    for (std::string* field : {&name, &definition, &comment})
        count += ReplaceInField(*field, find, replacement, options);
    // Elements are searched like parameters, by name and type.
    return count + ReplaceInParameters(elements, find, replacement, options);
}

bool MasterType::SameSignature(const MasterType& other) const {
    return name == other.name && SameParameterNames(elements, other.elements);
}

// ---- MasterException ----

MasterException& MasterException::CopyFrom(const MasterException& other) {
    Assign(&other);
    guid = other.guid;
    return *this;
}

std::unique_ptr<ModelObject> MasterException::Clone() const {
    return CloneOf(*this);
}

void MasterException::Assign(const ModelObject* other) {
    const auto* from = AssignSource(this, other);
    if (from == nullptr)
        return;
    name = from->name;
    comment = from->comment;
    CopyList(members, from->members);
    owner = from->owner;
}

// Written as name, comment, members and id; reading follows the MasterType pattern, with the owner
// kept and the id resolved by TakeMemberId.
Cell* MasterException::Persist(Cell* list) {
    if (list == nullptr)
        return kest::mklist(TextCell(name), TextCell(comment),
                            PersistParameterList(members, nullptr, "exception"), IdCell(this),
                            nullptr);
    RecordReader r(list, "exception");
    MasterException read{Guid::FromText{""}};
    read.name = r.String("name");
    read.comment = r.String("comment");
    PersistParameterList(read.members, r.List("members"), "exception");
    read.guid = guid;
    TakeMemberId(r, read.guid);
    read.owner = owner;
    CopyFrom(read);
    return r.Rest();
}

bool MasterException::IsEqual(const MasterException& o) const {
    return name == o.name && comment == o.comment && ListsEqual(members, o.members);
}

int MasterException::ReplaceText(const std::string& find, const std::string& replacement,
                                 int options) {
    int count = ReplaceInField(name, find, replacement, options);
    count += ReplaceInField(comment, find, replacement, options);
    return count + ReplaceInParameters(members, find, replacement, options);
}

bool MasterException::SameSignature(const MasterException& other) const {
    return name == other.name && SameParameterNames(members, other.members);
}

// ---- text forms ----

const char* AccessWord(int access) {
    // Access 0 reads as "private"; an unknown value gives an empty word.
    switch (access) {
    case 0:
    case AccessPrivate:
        return "private";
    case AccessProtected:
        return "protected";
    case AccessPublic:
        return "public";
    default:
        return "";
    }
}

// The same mapping as AccessWord, as one sign each; an unknown access gives a space.
char AccessSign(int access) {
    switch (access) {
    case 0:
    case AccessPrivate:
        return '-';
    case AccessProtected:
        return '#';
    case AccessPublic:
        return '+';
    default:
        return ' ';
    }
}

char AnnotateMark(int mode) {
    return (mode & ModeAnnotate) != 0 ? '@' : ' ';
}

// Each word carries a trailing space, in a fixed order: virtual and const together give "virtual
// const ", and no flags give "".
std::string ModifierWords(int mode) {
    std::string out;
    if ((mode & ModeVirtual) != 0)
        out += "virtual ";
    if ((mode & ModeStatic) != 0)
        out += "static ";
    if ((mode & ModeConst) != 0)
        out += "const ";
    return out;
}

// ---- list operations ----

void CopyList(AttributeList& d, const AttributeList& s) {
    // Record lists are copied deeply, ids included, through CopyRecords.
    CopyRecords(d, s);
}
void CopyList(MethodList& d, const MethodList& s) {
    CopyRecords(d, s);
}
void CopyList(TypeList& d, const TypeList& s) {
    CopyRecords(d, s);
}
void CopyList(ExceptionList& d, const ExceptionList& s) {
    CopyRecords(d, s);
}
void CopyList(ParameterList& d, const ParameterList& s) {
    // Parameter and other lists are copied by copy construction.
    CopyPlain(d, s);
}
void CopyList(MethodOthersList& d, const MethodOthersList& s) {
    CopyPlain(d, s);
}

bool ListsEqual(const AttributeList& a, const AttributeList& b) {
    return EqualRecords(a, b);
}
bool ListsEqual(const MethodList& a, const MethodList& b) {
    // The journal's snapshot decides from this whether the methods changed,
    // so a change of a method's code alone must count as well.
    if (!EqualRecords(a, b))
        return false;
    // EqualRecords has already matched the sizes, so indexing b here stays in range.
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->code != b[i]->code)
            return false;
    }
    return true;
}
bool ListsEqual(const TypeList& a, const TypeList& b) {
    return EqualRecords(a, b);
}
bool ListsEqual(const ExceptionList& a, const ExceptionList& b) {
    return EqualRecords(a, b);
}
bool ListsEqual(const ParameterList& a, const ParameterList& b) {
    return EqualRecords(a, b);
}
bool ListsEqual(const MethodOthersList& a, const MethodOthersList& b) {
    return EqualRecords(a, b);
}

void RemoveDuplicates(AttributeList& list) {
    // Pairs are compared with NamesEqual; past kRecordsComparedInPairs records, the attribute's
    // name is the key.
    RemoveDuplicateRecords(
        list, [](const MasterAttribute& a, const MasterAttribute& b) { return a.NamesEqual(b); },
        [](const MasterAttribute& a) { return a.name; });
}
void RemoveDuplicates(MethodList& list, bool byTypes) {
    RemoveDuplicateRecords(
        list,
        [byTypes](const MasterMethod& a, const MasterMethod& b) {
            if (!a.SameSignature(b))
                return false;
            if (!byTypes)
                return true;
            // SameSignature has already required equal parameter counts, so b.parameters has an
            // entry for each i.
            for (size_t i = 0; i < a.parameters.size(); ++i) {
                if (a.parameters[i]->type != b.parameters[i]->type)
                    return false;
            }
            return true;
        },
        [byTypes](const MasterMethod& m) {
            // The key mirrors the pair test: the name and parameter names, plus the parameter
            // types when byTypes is set.
            std::string key = NamesKey(m.name, m.parameters);
            if (byTypes) {
                for (const auto& parameter : m.parameters)
                    AppendLengthLed(key, parameter->type);
            }
            return key;
        });
}
void RemoveDuplicates(TypeList& list) {
    // Types count as the same by name and element names, whichever way the list is compared.
    RemoveDuplicateRecords(
        list, [](const MasterType& a, const MasterType& b) { return a.SameSignature(b); },
        [](const MasterType& t) { return NamesKey(t.name, t.elements); });
}
void RemoveDuplicates(ExceptionList& list) {
    // Exceptions count as the same by name and member names, whichever way the list is compared.
    RemoveDuplicateRecords(
        list, [](const MasterException& a, const MasterException& b) { return a.SameSignature(b); },
        [](const MasterException& e) { return NamesKey(e.name, e.members); });
}

// Clearing frees the parameters the list owns; parameters have no detach step.
void FreeList(ParameterList& list) {
    list.clear();
}
void FreeList(MethodOthersList& list) {
    list.clear();
}

// Each attribute is detached with the scope and then freed as the list is emptied.
void DetachList(GuidScope* scope, AttributeList& list) {
    DetachRecords(scope, list);
}
void DetachList(GuidScope* scope, MethodList& list) {
    DetachRecords(scope, list);
}
void DetachList(GuidScope* scope, TypeList& list) {
    DetachRecords(scope, list);
}
void DetachList(GuidScope* scope, ExceptionList& list) {
    DetachRecords(scope, list);
}

} // namespace qm
