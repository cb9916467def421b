// Object references: how a model object travels through a script. A
// reference cell (type 16) carries its ReferenceKind in the flag byte; its
// first word is not the object but a slot number of the reference table, and
// the cell's stamp is the table's epoch when the cell was made.
//
// Design: a script may keep a reference after its object is gone (VxDelete,
// a project closed while a script still holds cells). The table never hands
// out a pointer it cannot vouch for: a slot is invalidated when its object is
// forgotten (the code that deletes objects and the owner that closes a
// project call Forget), a slot of an object that belongs to a project dies
// with the project's slot, and an object entered with its id map is checked
// against that map on every resolution through the object's handle (a
// detached or deleted object is no longer found under its id, a map that is
// gone resolves nothing, and ids are never reused), so the stored pointer is
// compared but never followed until the map has confirmed it. Slots are
// never reused within an epoch, so two references compare equal exactly when
// they name the same object; Reset starts a new epoch after a run's cells
// have been released, and cells of an older epoch resolve to nothing.
#pragma once

#include "model/Guid.h"
#include "model/ObjectHandle.h"

#include <cstdint>
#include <vector>

namespace kest {
struct Cell;
}

namespace qm {

class GuidMap;

// The class of the object a reference names.
enum ReferenceKind : uint8_t {
    RefModel = 0,
    RefMaster = 1,
    RefPlace = 2, // place, scenario place, place group, swimlane
    RefLink = 3,
    RefPrimitive = 4, // primitives and any other drawable
    RefTag = 5,       // tag or message floater
    RefAttribute = 6,
    RefType = 7,
    RefMethod = 8,
    RefException = 9,
    RefProject = 10,
    RefJunction = 11,
};

// The reference kind of a drawable reached through a list, from its kind
// byte (DrawableKind): place 2, link 3, tag 5, junction 11, everything else
// (primitives, user-interface controls) 4.
ReferenceKind DrawableRefKind(int drawableKind);
// True for the kinds of a master's members (attribute, type, method,
// exception), which are entered in no id map: their master holds them.
constexpr bool IsMemberKind(ReferenceKind kind) {
    return kind == RefAttribute || kind == RefType || kind == RefMethod || kind == RefException;
}

class ReferenceTable {
  public:
    ReferenceTable() = default;
    // The index refers to the table's own slots.
    ReferenceTable(const ReferenceTable&) = delete;
    ReferenceTable& operator=(const ReferenceTable&) = delete;

    // A reference cell for object, or nil for a null object. project is the
    // project the object belongs to (null for a project itself and for objects
    // outside any project); map and id, when given, are the id map the object
    // is registered in and its id there, checked on every resolution. The same
    // live object always gets the same slot. registered says that the caller
    // has just found object in map under id, which spares looking it up again.
    kest::Cell* MakeRef(void* object, ReferenceKind kind, const void* project = nullptr,
                        const GuidMap* map = nullptr, const Guid* id = nullptr,
                        bool registered = false);

    // The object a reference cell names, or null when the cell is not a
    // reference of this table's epoch or its object is gone.
    void* Resolve(const kest::Cell* cell) const;
    // True when the cell is a reference (type 16) whose object is gone.
    bool IsStale(const kest::Cell* cell) const;
    // True when object has a slot whose owner is alive and that was found
    // registered in map under its id since the map last changed: it is
    // still there, and map need not be asked again.
    bool Confirmed(const void* object, const GuidMap* map) const;
    // Of the maps given (either may be null), the one in which object was
    // found registered under its id since that map last changed (as
    // Confirmed), or null: an object found in the second map is confirmed
    // there without asking the first one again.
    const GuidMap* ConfirmedIn(const void* object, const GuidMap* first,
                               const GuidMap* second) const;
    // What is known of object in the two maps (either may be null) without
    // asking them: true with map set to the one it is confirmed in (as
    // ConfirmedIn), or to null when NoteAbsent found it in neither and
    // neither has changed since; false when the maps must be asked.
    bool Known(const void* object, const GuidMap* first, const GuidMap* second,
               const GuidMap*& map) const;
    // The reference MakeRef would make of object when Known holds for it in
    // the two maps and project (when given) has a live slot already: a
    // reference asked for again costs one look-up of the object. Null when
    // MakeRef must be asked.
    kest::Cell* KnownRef(const void* object, ReferenceKind kind, const void* project,
                         const GuidMap* first, const GuidMap* second, const GuidMap*& map) const;
    // Object, which has a slot without a map, was just found in neither map.
    void NoteAbsent(const void* object, const GuidMap* first, const GuidMap* second);

    // The object will be deleted or has left the script's reach: every
    // reference to it resolves to nothing from now on. For a project, so do
    // the references to every object entered with it as their project.
    void Forget(const void* object);
    // Starts a new epoch: every earlier reference resolves to nothing. Called
    // by the runner after the run's cells have been released.
    void Reset();

    // While a run collects: forgets the reference cells kept for later asks
    // that the run no longer holds (kest::collectreached); a later ask makes
    // a new one.
    void ForgetUnreachedCells();

    // Number of live slots (for tests).
    size_t LiveCount() const { return index_.Size(); }

  private:
    struct Slot {
        void* object = nullptr; // null once forgotten
        // The object's id in its map; empty for an object entered without one.
        ObjectHandle handle;
        uint32_t project = 0; // slot number + 1 of the owning project, 0 for none
        // The change count of the handle's map (GuidMap::TextChanges) when
        // the object was last found there under its id; 0 for never. A map
        // that has not changed since need not be asked again: a script
        // resolves the same objects many times and the map never changes
        // while a generator reads the model.
        mutable uint64_t verified = 0;
        // For an object entered without a map: the two maps it was last
        // found in neither of (by slot and epoch in the map table) and their
        // change counts then; no count 0 for never: an object found in
        // neither is not looked for again until one of them changes.
        uint32_t absentSlot[2] = {0, 0};
        uint32_t absentEpoch[2] = {0, 0};
        uint64_t absentChanges[2] = {0, 0};
        // The last reference cell made for the slot and the heap's release
        // count then (kest::heapreleases): a cell is never changed in place,
        // so while the heap keeps it, it serves every later ask of the same
        // kind, and a generator that asks for the same members again and
        // again does not fill its run's memory with copies of one reference.
        mutable kest::Cell* cell = nullptr;
        mutable uint32_t cellReleases = 0;
    };
    // The reference cell of slot number and kind, made or reused.
    kest::Cell* CellOf(uint32_t number, ReferenceKind kind) const;
    // The map's place in the map table and its change count (zeros for none).
    static void MapState(const GuidMap* map, uint32_t& slot, uint32_t& epoch, uint64_t& changes);
    const Slot* SlotOf(const kest::Cell* cell) const;
    // Known, for the slot of object found in the index.
    bool KnownSlot(const Slot& slot, const GuidMap* first, const GuidMap* second,
                   const GuidMap*& map) const;
    // Takes the entry out of the index, and the project slot remembered
    // with it when it is that entry's.
    void Unindex(const void* object);
    bool Alive(const Slot& slot) const;
    // Alive, less the check of the object's id map.
    bool OwnerAlive(const Slot& slot) const;

    std::vector<Slot> slots_;
    // The slots given a reference cell since the last collection: a minor
    // collection keeps every cell the one before kept, so only theirs may
    // be forgotten.
    mutable std::vector<uint32_t> youngCells_;
    // Live object -> slot number: open addressing with linear probing, at
    // most half full. A generator asks for the references of every class and
    // member many times, and a search here touches one entry of 8 bytes and
    // the slot it names, where a table of linked nodes touched a bucket and a
    // node. An entry holds the object's hash and its slot number; the slot
    // holds the object, so every indexed slot must keep its object until it
    // leaves the index.
    class ObjectIndex {
      public:
        explicit ObjectIndex(const std::vector<Slot>& table) : slots_(table) {}
        // The slot number of object, or null; valid until the next Set or Erase.
        const uint32_t* Find(const void* object) const;
        // Enters an object the index does not hold.
        void Set(const void* object, uint32_t slot);
        void Erase(const void* object);
        void Clear();
        size_t Size() const { return count_; }

      private:
        static constexpr uint32_t Free = UINT32_MAX;
        struct Entry {
            uint32_t tag = 0; // the object's hash; its low bits are the home entry
            uint32_t slot = Free;
        };
        static uint32_t Tag(const void* object) {
            return static_cast<uint32_t>(
                (reinterpret_cast<uintptr_t>(object) * 0x9E3779B97F4A7C15ull) >> 32);
        }
        static constexpr size_t NotFound = SIZE_MAX;
        // The place of object's entry, or NotFound.
        size_t EntryOf(const void* object) const;
        void Place(uint32_t tag, uint32_t slot);
        const std::vector<Slot>& slots_;
        std::vector<Entry> entries_; // a power of two in size
        size_t count_ = 0;
    };
    ObjectIndex index_{slots_};
    // The project MakeRef last entered or found, and its slot number: the
    // index's entry for it while projectObject_ is not null.
    const void* projectObject_ = nullptr;
    uint32_t projectSlot_ = 0;
    uint32_t epoch_ = 1;
};

class ModelObject;

// A reference to a model object (every kind but the project): the table
// holds the object as a ModelObject pointer, checked against map under the
// object's own id when a map is given (registered: as in MakeRef).
kest::Cell* MakeObjectRef(ModelObject* object, ReferenceKind kind, const void* project = nullptr,
                          const GuidMap* map = nullptr, bool registered = false);
// The model object of a reference made by MakeObjectRef, or null.
ModelObject* ResolveObject(const kest::Cell* cell);

// The one table of this process (the kernel is one interpreter per process).
ReferenceTable& References();

} // namespace qm
