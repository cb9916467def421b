// Masters: the master record, the property exchange, labels, text
// replacement and the operation picker.
#include "model/Master.h"

#include "kernel/Cell.h"
#include "kernel/Predefined.h"
#include "model/ChangeJournal.h"
#include "model/GuidMap.h"
#include "model/MasterCollection.h"
#include "model/ModelDocument.h"
#include "model/OperationMenu.h"
#include "model/RecordFields.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/TextHelpers.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <iterator>

namespace qm {

using kest::Cell;
using kest::mkint;
using kest::nil;

namespace {

// The journal's master property list: the scalar fields at their exchange
// slots (before the tool), the tool number, then the attributes, methods,
// exceptions, parameters and types. The imports follow them only where they
// differ, so that every other exchange keeps its fourteen entries.
constexpr int kToolSlot = 8;
// One past the tool's slot come the five member lists, so slot 14 is where the optional imports
// entry sits and 15 the largest exchange.
constexpr int kListsEnd = kToolSlot + 6;
constexpr int kExchangeCount = kListsEnd + 1;

// Sums each record's own count of occurrences replaced or found, so a master's total includes
// every member of the list.
template <typename List>
int ReplaceInList(List& list, const std::string& find, const std::string& replacement,
                  int options) {
    int count = 0;
    for (auto& record : list)
        count += record->ReplaceText(find, replacement, options);
    return count;
}

// Points every record of the list back at owner. Records moved in from another master, such as the
// scratch master or a copied one, would otherwise still name the master they were read into.
template <typename List> void SetOwner(List& list, Master* owner) {
    for (auto& record : list)
        record->owner = owner;
}

// One field of the property exchange: nil when equal, else (mine theirs).
Cell* Difference(bool equal, Cell* mine, Cell* theirs) {
    // Example: equal fields give nil, so appliers skip them; names "A" and "B" give ("A" "B").
    // Applying reads the pair as (undo redo), so mine is the value undo restores.
    return equal ? nil : kest::mklist(mine, theirs, nullptr);
}

} // namespace

// The dynamic_cast also answers null when the number names an object of the map that is not a
// tool.
MasterTool* TemplateTool(const GuidMap* templateMap, int number) {
    // A look-up, not an insertion: numbers read from a file do not grow the
    // template's map.
    ModelObject* found = nullptr;
    if (number < 0 || templateMap == nullptr || !templateMap->Lookup(number, found, false))
        return nullptr;
    return dynamic_cast<MasterTool*>(found);
}

// The default constructor's id stays as ModelObject gives it; map, when given, enters the master
// under that id.
Master::Master(GuidMap* map) {
    flags |= MoMaster;
    if (map != nullptr)
        map->AddNew(this);
}

// The empty id text keeps an id from being generated here; Persist sets or generates one when it
// reads the record.
Master::Master(ForReading) : ModelObject(Guid::FromText{""}) {
    flags |= MoMaster;
}

void Master::SetToolAndName(MasterTool* newTool, const std::string& newName,
                            const std::string& newNameSpace) {
    tool = newTool;
    name = newName;
    nameSpace = newNameSpace;
    NoteNameChange();
    // The whole flag word is replaced, so interface, abstract and final bits set before are
    // cleared. It ends as MasterGenCode or 0.
    masterFlags = (tool == nullptr || (tool->ToolFlagWord() & 0x1) != 0) ? MasterGenCode : 0;
}

void Master::NoteNameChange() {
    if (holder_.collection != nullptr)
        holder_.collection->NameChanged();
}

// Example: label "p", namespaces shown, namespace "ns", name "Map", parameters K and V, no
// compartments: "p:ns.Map<K, V>". With no label and instance false the label part is empty.
std::string Master::FormatName(const std::string& placeLabel, bool instance) const {
    std::string out;
    if (!placeLabel.empty())
        out = placeLabel + ":";
    else if (instance)
        out = ":";
    if (OptionSet(ShowNamespace) && !nameSpace.empty())
        out += nameSpace + ".";
    out += name;
    // Any one of the three conditions ends the label at the name, without angle brackets.
    if (OptionSet(HideClassArguments) || parameters.empty() || HasToolText())
        return out;
    out += "<";
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += parameters[i]->name;
    }
    return out + ">";
}

bool Master::HasToolText() const {
    return tool != nullptr && tool->HasCompartmentText();
}

std::string Master::GetToolName() const {
    return tool != nullptr ? tool->ToolName() : std::string();
}

// The interface flag wins over everything: an abstract interface still reads "Interface". The
// "Abstract " prefix needs a tool name, so a master without a tool shows "".
std::string Master::KindName() const {
    if ((masterFlags & MasterInterface) != 0)
        return "Interface";
    std::string kind = GetToolName();
    if (IsAbstract() && !kind.empty())
        return "Abstract " + kind;
    return kind;
}

std::string Master::ShownStereotype() const {
    if (stereotype.empty() && (masterFlags & MasterInterface) != 0)
        return "interface";
    return stereotype;
}

int Master::Kind() const {
    // Without a tool this answers NoToolKind, while ToolNumber answers -1 for the same master.
    return tool != nullptr ? tool->ToolId() : NoToolKind;
}

// Compares pointers only: a method equal in content but held by another master answers false.
bool Master::HasMethod(const MasterMethod* method) const {
    for (const auto& m : methods) {
        if (m.get() == method)
            return true;
    }
    return false;
}

void Master::RemoveDuplicateMembers(bool methodsByTypes) {
    RemoveDuplicates(attributes);
    RemoveDuplicates(methods, methodsByTypes);
    RemoveDuplicates(types);
    RemoveDuplicates(exceptions);
}

// Parameters are taken as well, though RemoveDuplicateMembers, OwnMembers and RenewMemberIds leave
// them alone.
Master::MemberRecords Master::ClearMemberLists() {
    MemberRecords taken;
    taken.attributes = std::move(attributes);
    taken.methods = std::move(methods);
    taken.types = std::move(types);
    taken.exceptions = std::move(exceptions);
    taken.parameters = std::move(parameters);
    // A moved-from vector is only valid, not specified empty. These clears make the promise of
    // empty lists hold.
    attributes.clear();
    methods.clear();
    types.clear();
    exceptions.clear();
    parameters.clear();
    return taken;
}

void Master::OwnMembers() {
    // Parameters are not given an owner here; only the four member lists are.
    SetOwner(attributes, this);
    SetOwner(methods, this);
    SetOwner(types, this);
    SetOwner(exceptions, this);
}

namespace {

template <class List> void RenewIds(List& list) {
    for (auto& member : list)
        member->guid.Generate();
}

} // namespace

// Parameter records keep their ids; only the four member lists get new ones.
void Master::RenewMemberIds() {
    RenewIds(attributes);
    RenewIds(methods);
    RenewIds(types);
    RenewIds(exceptions);
}

// A bound submodel wins over the reference read from the record, which only lasts until
// ResolveRefs.
std::string Master::SubmodelId() const {
    if (submodel != nullptr)
        return IdOf(submodel);
    return submodelRef.IsText() ? submodelRef.Text() : std::string();
}

// ---- root operations ----

void Master::Detach(GuidScope* scope) {
    // Parameters are freed rather than detached from the scope. The submodel's back link is
    // cleared before the base detaches the master itself.
    DetachList(scope, attributes);
    DetachList(scope, methods);
    DetachList(scope, types);
    DetachList(scope, exceptions);
    FreeList(parameters);
    if (auto* link = dynamic_cast<MasterSubmodel*>(submodel))
        link->ClearParentMaster();
    ModelObject::Detach(scope);
}

ModelObject* Master::GetPropertyTarget(int* kind) {
    if (kind != nullptr)
        *kind = PtMaster;
    return this;
}

std::unique_ptr<ModelObject> Master::Clone() const {
    return CloneOf(*this);
}

void Master::Assign(const ModelObject* other) {
    // Nothing is copied when AssignSource gives no source. refCount, the submodel, its reference
    // and the holding collection are never copied.
    const auto* from = AssignSource(this, other);
    if (from == nullptr)
        return;
    access = from->access;
    name = from->name;
    NoteNameChange();
    stereotype = from->stereotype;
    file = from->file;
    comment = from->comment;
    nameSpace = from->nameSpace;
    link = from->link;
    imports = from->imports;
    masterFlags = from->masterFlags;
    tool = from->tool;
    CopyList(attributes, from->attributes);
    CopyList(methods, from->methods);
    CopyList(types, from->types);
    CopyList(exceptions, from->exceptions);
    CopyList(parameters, from->parameters);
    // The copied members belong to this master, not to the one copied.
    OwnMembers();
}

// With no list given, this answers the difference between this master and other. With a list, it
// applies one side of a difference made earlier and answers nil.
Cell* Master::Props(GuidScope* scope, ModelObject* otherObject, Cell* list, bool redo) {
    if (list == nullptr) {
        auto* other = dynamic_cast<Master*>(otherObject);
        if (other == nullptr)
            return nil;
        Cell* entries[kExchangeCount] = {};
        // Each field's exchangeSlot places it, so fields keep fixed positions whatever order
        // MasterFields lists them in.
        for (const auto& field : MasterFields()) {
            entries[field.exchangeSlot] = Difference(
                field.Equal(*this, *other), field.ValueCell(*this), field.ValueCell(*other));
        }
        Cell* lists[] = {
            Difference(ToolNumber() == other->ToolNumber(), mkint(ToolNumber()),
                       mkint(other->ToolNumber())),
            Difference(ListsEqual(attributes, other->attributes), PersistAttributes(scope, nullptr),
                       other->PersistAttributes(scope, nullptr)),
            Difference(ListsEqual(methods, other->methods), PersistMethods(scope, nullptr),
                       other->PersistMethods(scope, nullptr)),
            Difference(ListsEqual(exceptions, other->exceptions), PersistExceptions(scope, nullptr),
                       other->PersistExceptions(scope, nullptr)),
            Difference(ListsEqual(parameters, other->parameters), PersistParameters(scope, nullptr),
                       other->PersistParameters(scope, nullptr)),
            Difference(ListsEqual(types, other->types), PersistTypes(scope, nullptr),
                       other->PersistTypes(scope, nullptr)),
        };
        // The tool number and the five lists fill slots 8 to 13, after the scalar fields.
        std::copy(std::begin(lists), std::end(lists), entries + kToolSlot);
        // Equal imports leave slot 14 nil and the list stops at 14 entries. Imports that differ
        // make it 15.
        const size_t count = entries[kListsEnd] != nil ? std::size(entries) : kListsEnd;
        Cell* out = nil;
        // Consing from the last entry back leaves slot 0 at the head of the result.
        for (size_t i = count; i > 0; --i)
            out = kest::mkcons(entries[i - 1], out);
        return out;
    }
    // Applying: each non-nil entry is (undo-value redo-value). Everything is
    // checked before anything changes.
    RecordReader r(list, "master properties");
    Cell* chosen[kExchangeCount];
    for (Cell*& value : chosen) {
        // Only slot 14 may be missing. An exchange that ends earlier still asks the reader for its
        // next property.
        if (&value == &chosen[kListsEnd] && r.AtEnd()) {
            value = nullptr; // the optional imports entry
            continue;
        }
        Cell* entry = r.List("property");
        if (entry == nil) {
            value = nullptr;
            continue;
        }
        RecordReader pair(entry, "master properties");
        Cell* undo = pair.Take("undo value");
        Cell* again = pair.Take("redo value");
        // redo picks the second value of the pair, undo the first, matching the (mine theirs)
        // order in which Difference wrote it.
        value = redo ? again : undo;
    }
    auto integer = [](Cell* c) {
        if (c->type != kest::TInteger)
            RecordFormatError("master properties", "integer expected");
        return c->a.ival;
    };
    auto text = [](Cell* c) {
        if (c->type != kest::TString)
            RecordFormatError("master properties", "string expected");
        return std::string(c->a.str);
    };
    // These calls only check types; their results are dropped so that a wrong entry is reported
    // before any field is written.
    for (const auto& field : MasterFields()) {
        if (Cell* value = chosen[field.exchangeSlot]; value != nullptr)
            field.IsText() ? void(text(value)) : void(integer(value));
    }
    if (chosen[kToolSlot] != nullptr)
        integer(chosen[kToolSlot]);
    // Slots 9 to 13 hold the five member lists.
    for (int i = kToolSlot + 1; i < kListsEnd; ++i)
        if (chosen[i] != nullptr && !kest::islist(chosen[i]))
            RecordFormatError("master properties", "list expected");

    // Member lists are read into a scratch master first, so a bad list
    // leaves this one unchanged.
    Master scratch(nullptr);
    // Records read into the scratch master point at it as owner until OwnMembers at the end
    // repoints them.
    scratch.SetDetached();
    if (chosen[kToolSlot + 1] != nullptr)
        scratch.PersistAttributes(scope, chosen[kToolSlot + 1]);
    if (chosen[kToolSlot + 2] != nullptr)
        scratch.PersistMethods(scope, chosen[kToolSlot + 2]);
    if (chosen[kToolSlot + 3] != nullptr)
        scratch.PersistExceptions(scope, chosen[kToolSlot + 3]);
    if (chosen[kToolSlot + 4] != nullptr)
        scratch.PersistParameters(scope, chosen[kToolSlot + 4]);
    if (chosen[kToolSlot + 5] != nullptr)
        scratch.PersistTypes(scope, chosen[kToolSlot + 5]);

    for (const auto& field : MasterFields()) {
        Cell* value = chosen[field.exchangeSlot];
        if (value == nullptr)
            continue;
        if (field.IsText())
            field.text.Set(*this, text(value));
        else
            this->*field.integer = integer(value);
        // A name written here must reach the holding collection, or its look-up by name would keep
        // the old name.
        if (field.text.Is(&Master::name))
            NoteNameChange();
    }
    if (chosen[kToolSlot] != nullptr) {
        int number = integer(chosen[kToolSlot]);
        GuidMap* templ = scope != nullptr ? scope->templateMap : nullptr;
        tool = TemplateTool(templ, number);
    }
    if (chosen[kToolSlot + 1] != nullptr)
        attributes = std::move(scratch.attributes);
    if (chosen[kToolSlot + 2] != nullptr)
        methods = std::move(scratch.methods);
    if (chosen[kToolSlot + 3] != nullptr)
        exceptions = std::move(scratch.exceptions);
    if (chosen[kToolSlot + 4] != nullptr)
        parameters = std::move(scratch.parameters);
    if (chosen[kToolSlot + 5] != nullptr)
        types = std::move(scratch.types);
    // The lists moved from the scratch master still point at it, and it dies when this method
    // returns.
    OwnMembers();
    return nil;
}

// With byDocument, a text id names a top-level model of the document; otherwise the reference is
// resolved in scope. A nil reference unbinds the submodel.
void Master::ResolveRefs(ModelDocument* document, GuidScope* scope, bool byDocument) {
    ModelObject* found = nullptr;
    if (submodelRef.IsNil())
        found = nullptr;
    else if (byDocument && submodelRef.IsText())
        found = document != nullptr ? document->FindTopLevelModel(submodelRef.Text()) : nullptr;
    else
        found = submodelRef.ResolveIn(scope);
    // Ids of a file may name any object; only a model can be a submodel.
    submodel = found != nullptr && (found->flags & MoModel) != 0 ? found : nullptr;
}

// ---- records ----

// The one rule of the member lists: written head first as (record...);
// read into a fresh list that replaces the old one only when every record
// was read. An optional list (one older records lack) answers null, reading
// nothing, for a cell that is neither a list nor nil.
template <class Record>
Cell* Master::PersistMemberList(std::vector<std::unique_ptr<Record>>& list, Cell* cells,
                                const char* field, bool optional) {
    // Writing walks the list from its end so that consing leaves the first record at the head.
    if (cells == nullptr) {
        Cell* out = nil;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            out = kest::mkcons((*it)->Persist(nullptr), out);
        return out;
    }
    // Only the optional lists take this early answer. Attributes and methods go on into
    // CheckedLength with any cell.
    if (optional && !kest::islist(cells))
        return nullptr;
    // Sized once to the records: a list grown a record at a time would
    // leave each master's lists with room for up to twice their records.
    std::vector<std::unique_ptr<Record>> read;
    read.reserve(static_cast<size_t>(CheckedLength(cells, "master", field)));
    for (Cell* at = cells; at != nil; at = kest::cdr(at)) {
        // Made without an id: the record brings one, or one is generated
        // as it is read.
        auto record = std::make_unique<Record>(Guid::FromText{""});
        // The owner is set before the record reads itself, so it belongs to this master while
        // reading.
        record->owner = this;
        record->Persist(kest::car(at));
        read.push_back(std::move(record));
    }
    // The old records are detached only once every new record has been read. A record that fails
    // to read leaves the old list in place.
    DetachList(nullptr, list);
    list = std::move(read);
    return nil;
}

Cell* Master::PersistAttributes(GuidScope*, Cell* cells) {
    return PersistMemberList(attributes, cells, "attributes", false);
}

Cell* Master::PersistMethods(GuidScope*, Cell* cells) {
    return PersistMemberList(methods, cells, "methods", false);
}

Cell* Master::PersistTypes(GuidScope*, Cell* cells) {
    return PersistMemberList(types, cells, "types", true);
}

Cell* Master::PersistExceptions(GuidScope*, Cell* cells) {
    return PersistMemberList(exceptions, cells, "exceptions", true);
}

Cell* Master::PersistParameters(GuidScope*, Cell* cells) {
    // A cell that is not a list reads nothing and answers null, like the optional member lists.
    if (cells != nullptr && !kest::islist(cells))
        return nullptr;
    return PersistParameterList(parameters, cells, "master");
}

Cell* Master::Persist(GuidScope* scope, Cell* list) {
    GuidMap* project = scope != nullptr ? scope->project : nullptr;
    GuidMap* templ = scope != nullptr ? scope->templateMap : nullptr;
    GuidMap* current = scope != nullptr ? scope->current : nullptr;
    if (list == nullptr) {
        // The record's order: head symbol, id, reference count, the scalar fields, the five lists,
        // the tool number and the submodel id. Reading below follows the same order.
        Cell* fields[] = {
            kest::sym::master,
            IdCell(this),
            mkint(refCount),
        };
        Cell* lists[] = {
            PersistAttributes(scope, nullptr),
            PersistMethods(scope, nullptr),
            PersistExceptions(scope, nullptr),
            PersistParameters(scope, nullptr),
            PersistTypes(scope, nullptr),
            mkint(ToolNumber()),
            TextCell(SubmodelId()),
        };
        Cell* out = nil;
        for (size_t i = std::size(lists); i > 0; --i)
            out = kest::mkcons(lists[i - 1], out);
        out = FieldCells(MasterFields(), *this, out);
        for (size_t i = std::size(fields); i > 0; --i)
            out = kest::mkcons(fields[i - 1], out);
        return out;
    }

    ExpectHead(list, kest::sym::master);
    RecordReader r(kest::cdr(list), "master");
    ObjectRef id = r.Ref(project, "id", nullptr);
    // A text id sets the guid; an id that resolved to an object is a format error. No id keeps an
    // existing guid or generates one.
    if (id.IsText() && !id.IsNil())
        guid.SetText(id.Text());
    else if (id.IsObject())
        RecordFormatError("master", "id text expected for id");
    else if (guid.IsEmpty())
        guid.Generate(); // made for reading, and the record brings no id text
    // The stored count is read and dropped; places rebuild it as they bind.
    r.Int("reference count");
    // Places count themselves again as they bind.
    refCount = 0;
    // Older records have no namespace and link.
    try {
        ReadFields(MasterFields(), *this, r);
    } catch (...) {
        // The collection is told even when reading fails part way, since a name may already have
        // been written.
        NoteNameChange();
        throw;
    }
    NoteNameChange();
    PersistAttributes(scope, r.List("attributes"));
    PersistMethods(scope, r.List("methods"));
    // Older records end their lists here.
    if (r.NextIsList())
        PersistExceptions(scope, r.List("exceptions"));
    if (r.NextIsList())
        PersistParameters(scope, r.List("parameters"));
    if (r.NextIsList())
        PersistTypes(scope, r.List("types"));
    // The tool number comes after the optional lists, so NextIsList stops at the first non-list
    // cell, the number.
    int number = r.Int("tool number");
    tool = TemplateTool(templ, number);
    // It runs for every record read. A negative number, meaning no tool was written, reports
    // nothing.
    ReportToolNotInTemplate(templ, number);
    Cell* sub = r.Take("submodel");
    // The submodel must be a string or nil. ResolveRefs binds it later, which is why submodel is
    // cleared here.
    if (sub->type != kest::TString && sub != nil)
        RecordFormatError("master", "id text expected for submodel");
    submodelRef = ResolveObjectRef(current, sub, nullptr, nullptr, "master");
    submodel = nullptr;
    if (project != nullptr) {
        // While pasted data is read, a master whose id is taken gets a new
        // one; the read map then resolves the old id to it. A record without
        // an id keeps the id it was given above or by its constructor.
        if (id.IsNil())
            project->AddNew(this);
        else if (id.IsText() && scope->readMap != nullptr) {
            // RegisterRead may give the master a new guid, which the comparison below detects.
            project->RegisterRead(0, id.Text(), true, this, guid, scope->readMap);
            // A copy of a master the project holds: its members are copies too.
            if (guid != id.Text())
                RenewMemberIds();
        } else if (id.IsText() && project->Lookup(id.Text()) != nullptr &&
                   project->Lookup(id.Text()) != this) {
            // A second record of one id (a file made by hand): entered under
            // the id, it would take the id from the record that holds it,
            // which the map could then no longer find. It takes a fresh id,
            // as a second drawable or diagram of one id does; what names the
            // id finds the first.
            guid.Generate();
            // The master is entered under its fresh id, so the record that first held the id keeps
            // it.
            project->AddNew(this);
        } else
            RegisterRecordId(*project, id, this);
    }
    return r.Rest();
}

void Master::ReportToolNotInTemplate(GuidMap* templateMap, int number) {
    if (number < 0)
        return;
    if (tool != nullptr && tool->IsPlaceTool())
        return;
    tool = TemplateTool(templateMap, StandInToolId);
    flags |= MoToolMissing;
    Log().Show(true);
    Log().Append(Format("Warning: master tool not in template (Tool=%d, Master=%s)\r\n", number,
                        name.c_str()));
}

// ---- editing ----

bool Master::SetMemberAnnotation(ModelDocument* document, ModelObject* changeOwner,
                                 ModelObject* drawable, bool on, MasterAttribute* attribute,
                                 MasterMethod* method, MasterType* type) {
    int32_t* mode = nullptr;
    ModelObject* member = nullptr;
    if (attribute != nullptr) {
        mode = &attribute->mode;
        member = attribute;
    } else if (method != nullptr) {
        mode = &method->mode;
        member = method;
    } else if (type != nullptr) {
        mode = &type->mode;
        member = type;
    }
    // Nothing given, or a bit already in the asked state, answers false and journals nothing.
    if (mode == nullptr || ((*mode & ModeAnnotate) != 0) == on)
        return false;
    *mode ^= ModeAnnotate;
    // The member object goes to the journal's change first, then the change is recorded under the
    // kind Annotation.
    Journal().AddChangedObject(document, member, nullptr);
    Journal().RecordChange(document, ChangeKind::Annotation, "Annotation", changeOwner, drawable);
    return true;
}

int Master::ReplaceText(ModelDocument* document, const std::string& find,
                        const std::string& replacement, int options) {
    const bool record = (options & ReplaceAndRecord) != 0;
    std::unique_ptr<Master> previous;
    if (record) {
        // A master already marked was handled earlier in the same pass, so recording twice is
        // avoided.
        if (IsMarked())
            return 0;
        Mark(1, 1, 0);
        // The detached copy is the undo state, kept only when something was actually replaced.
        previous = CloneOf(*this);
        previous->SetDetached();
    }
    int count = ReplaceInField(name, find, replacement, options);
    // Only a real replace, flagged by RF_REPLACE, changes the name; a count without it leaves the
    // collection's look-up as it is.
    if (count > 0 && (options & RF_REPLACE) != 0)
        NoteNameChange();
    // ReplaceNamesOnly limits the search to the master's own name and leaves members and other
    // fields untouched.
    if ((options & ReplaceNamesOnly) == 0) {
        for (std::string* field : {&file, &nameSpace})
            count += ReplaceInField(*field, find, replacement, options);
        for (SparseText* field : {&stereotype, &comment, &link})
            count += ReplaceInField(*field, find, replacement, options);
        count += ReplaceInList(attributes, find, replacement, options);
        count += ReplaceInList(methods, find, replacement, options);
        count += ReplaceInList(types, find, replacement, options);
        count += ReplaceInList(exceptions, find, replacement, options);
        count += ReplaceInList(parameters, find, replacement, options);
    }
    if (record && count > 0)
        Journal().AddChangedObject(document, this, std::move(previous));
    return count;
}

std::string Master::PickOperation(ModelDocument* document, MenuWindow* window, int x, int y,
                                  int index) {
    if (index == 0)
        return std::string();
    std::vector<Master*> order;
    if (document != nullptr)
        order = document->CollectNestedMasters(this);
    // This master comes last, after the nested masters, in both the numbering and the menu.
    order.push_back(this);
    // Example: the nested masters hold methods f and g, this one h. Index 3 answers "h(...)" and
    // index 4 answers "".
    if (index > 0) {
        int number = 0;
        for (Master* master : order) {
            for (const auto& method : master->methods) {
                if (++number == index)
                    return method->name + "(" + method->ParameterNames(",") + ")";
            }
        }
        return std::string();
    }
    OperationMenu& menu = OperationsMenu();
    menu.Clear();
    menu.Append(PickNoneId, "<None>");
    int id = PickNoneId;
    for (Master* master : order) {
        for (const auto& method : master->methods) {
            // Ids stop at PickLastId, so at most 990 methods are listed; the rest are left off.
            if (id >= PickLastId)
                break;
            menu.Append(++id, master->name + "::" + method->name + "(" +
                                  method->ParameterNames(",") + ")");
        }
    }
    // Only "<None>" in the menu means no method was found, and then the menu is not shown.
    if (window != nullptr && id > PickNoneId)
        menu.Track(window, x, y);
    return std::string();
}

} // namespace qm
