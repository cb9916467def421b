// The reference table: slots for the objects scripts hold, invalidated when
// their objects are forgotten, checked against their id maps on resolution.
#include "scripting/References.h"

#include "drawables/Drawable.h"
#include "kernel/Cell.h"
#include "model/GuidMap.h"
#include "model/ModelObject.h"
#include "platform/OpenAddressing.h"
#include "scripting/VxBuiltins.h"

#include <algorithm>

namespace qm {

// Places, links, tags and junctions get their own reference kinds; every other drawable kind is
// referenced as a primitive.
ReferenceKind DrawableRefKind(int drawableKind) {
    switch (drawableKind) {
    case DkPlace:
        return RefPlace;
    case DkLink:
        return RefLink;
    case DkTag:
        return RefTag;
    case DkJunction:
        return RefJunction;
    default:
        return RefPrimitive;
    }
}

// Returns a reference cell for object, reusing its slot while that slot is still alive and making
// a new one otherwise. A project passed with an object other than itself is entered first, and the
// object's slot records the project's slot number plus one, so 0 means no project and the object
// dies with its project.
kest::Cell* ReferenceTable::MakeRef(void* object, ReferenceKind kind, const void* project,
                                    const GuidMap* map, const Guid* id, bool registered) {
    if (object == nullptr)
        return kest::nil;
    uint32_t projectSlot = 0;
    if (project != nullptr && project != object) {
        const uint32_t* found = index_.Find(project);
        uint32_t number = 0;
        if (found != nullptr && Alive(slots_[*found])) {
            number = *found;
        } else {
            if (found != nullptr)
                Unindex(project);
            slots_.push_back(Slot{const_cast<void*>(project), ObjectHandle(), 0});
            number = static_cast<uint32_t>(slots_.size() - 1);
            index_.Set(project, number);
        }
        // The project entered last is remembered, so KnownRef can test a project without a lookup.
        projectSlot = number + 1;
        projectObject_ = project;
        projectSlot_ = number;
    }
    const uint32_t* found = index_.Find(object);
    uint32_t number = 0;
    // A slot whose object died (its project closed, or it left its id map)
    // belongs to an earlier object at the same address. An object the caller
    // has just found in the map its slot names is still registered there.
    if (found != nullptr) {
        number = *found;
        const Slot& slot = slots_[number];
        // When the caller has just found the object in the map under this id, the map lookup is
        // skipped and only the owner is checked.
        const bool confirmed =
            registered && map != nullptr && id != nullptr && slot.handle == ObjectHandle(map, *id);
        if (!(confirmed ? OwnerAlive(slot) : Alive(slot))) {
            Unindex(object);
            found = nullptr;
        } else if (confirmed) {
            slot.verified = map->TextChanges();
        }
    }
    if (found == nullptr) {
        Slot slot;
        slot.object = object;
        if (map != nullptr)
            slot.handle = ObjectHandle(map, id != nullptr ? *id : Guid(Guid::FromText{""}));
        slot.project = projectSlot;
        // Only a registered object starts out verified at the map's current change count; any
        // other is looked up in its map on first resolution.
        if (registered && map != nullptr && id != nullptr)
            slot.verified = map->TextChanges();
        slots_.push_back(slot);
        number = static_cast<uint32_t>(slots_.size() - 1);
        index_.Set(object, number);
    }
    return CellOf(number, kind);
}

// The slot's cached cell is reused only for the same kind and only while the heap has released
// nothing since it was made; otherwise a fresh cell is made and remembered for the collector walk.
kest::Cell* ReferenceTable::CellOf(uint32_t number, ReferenceKind kind) const {
    const Slot& slot = slots_[number];
    if (slot.cell != nullptr && slot.cell->flag == kind &&
        slot.cellReleases == kest::heapreleases())
        return slot.cell;
    // The cell holds the slot number plus one, so a null payload never names slot 0; SlotOf
    // subtracts the one back.
    kest::Cell* cell = kest::mkref(reinterpret_cast<void*>(uintptr_t{number} + 1), kind);
    cell->stamp = epoch_;
    slot.cell = cell;
    slot.cellReleases = kest::heapreleases();
    youngCells_.push_back(number);
    return cell;
}

// Cells stamped with an earlier epoch come from before a Reset and name slots that no longer
// exist, so they resolve to nothing.
const ReferenceTable::Slot* ReferenceTable::SlotOf(const kest::Cell* cell) const {
    if (cell == nullptr || cell->type != kest::TRef || cell->stamp != epoch_)
        return nullptr;
    const uintptr_t number = reinterpret_cast<uintptr_t>(cell->a.ref);
    if (number == 0 || number > slots_.size())
        return nullptr;
    return &slots_[number - 1];
}

// A slot is owned while it still has its object and, if it names a project slot, that project's
// object has not been forgotten.
bool ReferenceTable::OwnerAlive(const Slot& slot) const {
    if (slot.object == nullptr)
        return false;
    return slot.project == 0 || slots_[slot.project - 1].object != nullptr;
}

// A slot whose map has not changed since its last confirmation stays alive without a lookup; after
// any change, one lookup of the id must return this very object before the new change count is
// recorded.
bool ReferenceTable::Alive(const Slot& slot) const {
    if (!OwnerAlive(slot))
        return false;
    if (slot.handle.IsEmpty())
        return true;
    // The object must still be the one registered under its id: asked of the
    // map only when it has changed since the object was last found there.
    const GuidMap* map = slot.handle.Map();
    if (map == nullptr)
        return false;
    const uint64_t changes = map->TextChanges();
    if (slot.verified == changes)
        return true;
    if (slot.handle.Get() != slot.object)
        return false;
    slot.verified = changes;
    return true;
}

// True only when the object's slot is tied to this map and confirmed at its current change count.
bool ReferenceTable::Confirmed(const void* object, const GuidMap* map) const {
    return map != nullptr && ConfirmedIn(object, map, nullptr) == map;
}

// Returns whichever of the two maps confirms the object, or null when neither does or the object
// is only known to be absent.
const GuidMap* ReferenceTable::ConfirmedIn(const void* object, const GuidMap* first,
                                           const GuidMap* second) const {
    const GuidMap* map = nullptr;
    return Known(object, first, second, map) ? map : nullptr;
}

// A null map records as all zeros, so a recorded state matches a later null map.
void ReferenceTable::MapState(const GuidMap* map, uint32_t& slot, uint32_t& epoch,
                              uint64_t& changes) {
    slot = map != nullptr ? map->Slot() : 0;
    epoch = map != nullptr ? map->Epoch() : 0;
    changes = map != nullptr ? map->TextChanges() : 0;
}

bool ReferenceTable::Known(const void* object, const GuidMap* first, const GuidMap* second,
                           const GuidMap*& map) const {
    map = nullptr;
    if (object == nullptr || (first == nullptr && second == nullptr))
        return false;
    const uint32_t* found = index_.Find(object);
    return found != nullptr && KnownSlot(slots_[*found], first, second, map);
}

// The read-only twin of MakeRef: hands back a cell only where MakeRef would reuse an existing slot
// unchanged, and null where it would have to make or replace a slot.
kest::Cell* ReferenceTable::KnownRef(const void* object, ReferenceKind kind, const void* project,
                                     const GuidMap* first, const GuidMap* second,
                                     const GuidMap*& map) const {
    map = nullptr;
    if (object == nullptr || (first == nullptr && second == nullptr))
        return nullptr;
    // MakeRef would enter a project without a live slot first.
    if (project != nullptr && project != object &&
        (project != projectObject_ || !Alive(slots_[projectSlot_])))
        return nullptr;
    const uint32_t* found = index_.Find(object);
    if (found == nullptr || !KnownSlot(slots_[*found], first, second, map))
        return nullptr;
    // The slot MakeRef keeps: alive, and confirmed in map since it last changed.
    return CellOf(*found, kind);
}

// A slot tied to a map counts as known only when that map is one of the two given and has not
// changed since the last confirmation. A slot with no map counts as known only through an absence
// record from NoteAbsent that still matches both maps' slot, epoch and change count; map then
// stays null.
bool ReferenceTable::KnownSlot(const Slot& slot, const GuidMap* first, const GuidMap* second,
                               const GuidMap*& map) const {
    map = nullptr;
    if (!OwnerAlive(slot))
        return false;
    if (!slot.handle.IsEmpty()) {
        const GuidMap* in = slot.handle.Map();
        if (in == nullptr || (in != first && in != second) || slot.verified != in->TextChanges())
            return false;
        map = in;
        return true;
    }
    // Both recorded change counts at zero are taken to mean no absence was ever noted.
    if (slot.absentChanges[0] == 0 && slot.absentChanges[1] == 0)
        return false;
    const GuidMap* maps[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        uint32_t mapSlot = 0;
        uint32_t epoch = 0;
        uint64_t changes = 0;
        MapState(maps[i], mapSlot, epoch, changes);
        if (slot.absentSlot[i] != mapSlot || slot.absentEpoch[i] != epoch ||
            slot.absentChanges[i] != changes)
            return false;
    }
    return true;
}

// Records the current state of both maps for an object without a map handle, so KnownSlot can tell
// it is still absent from both until either map changes.
void ReferenceTable::NoteAbsent(const void* object, const GuidMap* first, const GuidMap* second) {
    const uint32_t* found = index_.Find(object);
    if (found == nullptr)
        return;
    Slot& slot = slots_[*found];
    if (!slot.handle.IsEmpty())
        return;
    MapState(first, slot.absentSlot[0], slot.absentEpoch[0], slot.absentChanges[0]);
    MapState(second, slot.absentSlot[1], slot.absentEpoch[1], slot.absentChanges[1]);
}

void* ReferenceTable::Resolve(const kest::Cell* cell) const {
    const Slot* slot = SlotOf(cell);
    return slot != nullptr && Alive(*slot) ? slot->object : nullptr;
}

// Only reference cells can be stale; any other cell, or null, is not.
bool ReferenceTable::IsStale(const kest::Cell* cell) const {
    return cell != nullptr && cell->type == kest::TRef && Resolve(cell) == nullptr;
}

// The slot itself stays, since cells may still name it, but with a null object it never resolves
// again.
void ReferenceTable::Forget(const void* object) {
    // The lists made of the object (or of what it holds) must not be handed
    // to an object made later at its address.
    ForgetMadePropertyLists();
    const uint32_t* found = index_.Find(object);
    if (found == nullptr)
        return;
    // Out of the index first: the index knows its entries by their slots' objects.
    const uint32_t slot = *found;
    Unindex(object);
    slots_[slot].object = nullptr;
}

void ReferenceTable::Unindex(const void* object) {
    if (object == projectObject_)
        projectObject_ = nullptr;
    index_.Erase(object);
}

// Linear probing from the tag's home entry; a free entry ends the run. The count check also covers
// a table that has not been allocated yet.
size_t ReferenceTable::ObjectIndex::EntryOf(const void* object) const {
    if (count_ == 0)
        return NotFound;
    const uint32_t tag = Tag(object);
    const size_t mask = entries_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        const Entry& entry = entries_[i];
        if (entry.slot == Free)
            return NotFound;
        // Entries keep only a tag and a slot, so the object is compared through the slot table.
        if (entry.tag == tag && slots_[entry.slot].object == object)
            return i;
    }
}

const uint32_t* ReferenceTable::ObjectIndex::Find(const void* object) const {
    const size_t at = EntryOf(object);
    return at != NotFound ? &entries_[at].slot : nullptr;
}

// Assumes a free entry exists, which Set keeps true by never letting the table fill beyond half.
void ReferenceTable::ObjectIndex::Place(uint32_t tag, uint32_t slot) {
    const size_t mask = entries_.size() - 1;
    size_t i = tag & mask;
    while (entries_[i].slot != Free)
        i = (i + 1) & mask;
    entries_[i] = {tag, slot};
    ++count_;
}

void ReferenceTable::ObjectIndex::Set(const void* object, uint32_t slot) {
    // The table grows before it would pass half full: from empty to 256 entries, and at 128
    // entries of 256 the 129th doubles it to 512. Entries are re-placed by their stored tags,
    // without touching the objects.
    if (2 * (count_ + 1) > entries_.size()) {
        std::vector<Entry> old(std::max<size_t>(256, 2 * entries_.size()));
        old.swap(entries_);
        count_ = 0;
        for (const Entry& entry : old)
            if (entry.slot != Free)
                Place(entry.tag, entry.slot);
    }
    Place(Tag(object), slot);
}

// Empties the object's entry and moves back the entries after it in its run
// that may stand closer to their home, so that no search meets a hole before
// the entry it looks for.
void ReferenceTable::ObjectIndex::Erase(const void* object) {
    const size_t hole = EntryOf(object);
    if (hole == NotFound)
        return;
    CloseHoleInRun(
        entries_, hole, [](const Entry& entry) { return entry.slot == Free; },
        [](const Entry& entry) { return size_t(entry.tag); });
    --count_;
}

// Gives the entries' memory back: a run's table may have grown large.
void ReferenceTable::ObjectIndex::Clear() {
    std::vector<Entry>().swap(entries_);
    count_ = 0;
}

// Every slot, cached cell and index entry is dropped, and the epoch moves on so cells made before
// no longer find a slot.
void ReferenceTable::Reset() {
    slots_.clear();
    youngCells_.clear();
    index_.Clear();
    projectObject_ = nullptr;
    ++epoch_;
    // The epoch never takes the value 0, even after wrapping around.
    if (epoch_ == 0)
        epoch_ = 1;
}

// The object's own id is passed, so a registered object can be confirmed in map without a lookup.
kest::Cell* MakeObjectRef(ModelObject* object, ReferenceKind kind, const void* project,
                          const GuidMap* map, bool registered) {
    if (object == nullptr)
        return kest::nil;
    return References().MakeRef(object, kind, project, map, &object->Id(), registered);
}

ModelObject* ResolveObject(const kest::Cell* cell) {
    return static_cast<ModelObject*>(References().Resolve(cell));
}

// Run from the collector's walk: a cached cell the collection did not reach is cleared, so CellOf
// makes a new one instead of reusing it. A full collection checks every slot, any other only the
// cells made since the last walk.
void ReferenceTable::ForgetUnreachedCells() {
    auto forget = [](Slot& slot) {
        if (slot.cell != nullptr && !kest::collectreached(slot.cell))
            slot.cell = nullptr;
    };
    if (kest::collectingfull()) {
        for (Slot& slot : slots_)
            forget(slot);
    } else {
        for (uint32_t number : youngCells_)
            if (number < slots_.size())
                forget(slots_[number]);
    }
    youngCells_.clear();
}

ReferenceTable& References() {
    static ReferenceTable table;
    // The walker is registered once, on the first call, by initialising this static.
    static const bool walked = [] {
        kest::addcollectwalker([] { References().ForgetUnreachedCells(); });
        return true;
    }();
    (void)walked;
    return table;
}

} // namespace qm
