// UndoJournal: the undo history of one project. Every recorded change is one
// list form appended to a text file in the private temporary folder behind
// the records that are applied; undo and redo read a record back by its byte
// offsets and replay it on the live project.
//
// Design: the file holds the data, the record array only the offsets, the
// kind and the group flags, so recording writes only the new record and a
// replay reads only the record it needs. A replay reads and resolves every
// object a record names before it changes anything, so a record that does not
// read or resolve fails with a message and leaves the project as it was; a
// grouped run that fails part way is reverted record by record.
#pragma once

#include "drawables/DrawableModel.h"
#include "drawables/EndLabelIndex.h"
#include "model/ChangeJournal.h"
#include "model/Guid.h"
#include "model/GuidMap.h"
#include "platform/Files.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kest {
struct Cell;
struct Channel;
} // namespace kest

namespace qm {

class CCASEDoc;
class Drawable;
class Master;
class Model;
class ModelObject;

// The call boxes of the two end places of a message, kept before and after a
// change: each part is absent or the boxes of one life line with the
// life line's point (x, end). A call-box drag keeps the boxes of its one
// life line before the drag in the source part and after it in the target
// part.
struct ChangeContext {
    std::optional<std::vector<CRect>> source;
    std::optional<std::vector<CRect>> target;
    CPoint sourcePoint;
    CPoint targetPoint;
};

// The geometry of the drawables that follow a move or reshape rather than
// being changed themselves (every link, tag and message floater of a model,
// its place groups and the junctions of its places), by id: their points and
// rectangles as integers, as UndoJournal::CaptureFollowers takes them.
//
// The shapes are kept in the model's order, and a look-up in that order (as
// a move's record and a cancel make them, drawable after drawable) finds
// each at the place after the one before, comparing its address and id; only
// a look-up out of that order, or of a drawable made anew since (an undo
// re-creates what it brings back), goes through a table of the ids, made on
// the first such look-up. A move of a whole large diagram then hashes no id.
//
// A change of a few drawables in a large diagram takes only the followers
// those can reach (bounded: see UndoJournal::CaptureFollowers); a follower
// not taken is one the change leaves as it is, and is treated as one taken
// and found unchanged. Labels that give way to a moved link are taken as the
// change reaches them (Keep). The test build takes the whole geometry beside
// a bounded one and checks, when the change is written, that every follower
// outside the bounded part is as it was.
class FollowerShapes {
  public:
    FollowerShapes() = default;
    FollowerShapes(FollowerShapes&& other) noexcept { *this = std::move(other); }
    FollowerShapes& operator=(FollowerShapes&& other) noexcept {
        entries_ = std::move(other.entries_);
        words_ = std::move(other.words_);
        bounded_ = other.bounded_;
        whole_ = std::move(other.whole_);
        last_ = SIZE_MAX;
        byId_.clear();
        addresses_.clear();
        other.entries_.clear();
        other.words_.clear();
        other.byId_.clear();
        other.bounded_ = false;
        return *this;
    }
    FollowerShapes(const FollowerShapes& other)
        : entries_(other.entries_),
          words_(other.words_),
          bounded_(other.bounded_),
          whole_(other.whole_) {}
    FollowerShapes& operator=(const FollowerShapes& other) {
        if (this != &other) {
            entries_ = other.entries_;
            words_ = other.words_;
            bounded_ = other.bounded_;
            whole_ = other.whole_;
            last_ = SIZE_MAX;
            byId_.clear();
            addresses_.clear();
        }
        return *this;
    }

    // Keeps words for drawable (one entry per id: add each drawable once).
    void Add(const Drawable& drawable, std::span<const int32_t> words);
    // The words kept for drawable's id; none when none are.
    std::optional<std::span<const int32_t>> Find(const Drawable& drawable) const;
    // Forgets the words kept for drawable's id, if any.
    void Remove(const Drawable& drawable);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The same ids, each with the same words.
    bool operator==(const FollowerShapes& other) const;

    // Whether only the followers a change can reach were taken.
    bool Bounded() const { return bounded_; }
    // A bounded capture: takes drawable's geometry as it is now unless its id
    // was taken already (a label about to give way).
    void Keep(const Drawable& drawable);
    // The test build's whole capture beside a bounded one; null elsewhere.
    const FollowerShapes* Whole() const { return whole_.get(); }
    // Whether a drawable at address was taken: a bounded capture, taken for
    // a change that makes no drawable anew, passes over the many followers
    // it did not take by their addresses alone, without hashing their ids.
    bool TakenAt(const Drawable* address) const;

  private:
    friend class UndoJournal;
    // The words of every entry lie one after the other in words_: a diagram's
    // followers are taken in one growing block, not one allocation each.
    struct Entry {
        const Drawable* drawable;
        Guid id;
        size_t start;
        size_t count;
    };
    std::span<const int32_t> WordsOf(const Entry& entry) const {
        return {words_.data() + entry.start, entry.count};
    }
    // The words of id, the entry of address tried first near the last found.
    std::optional<std::span<const int32_t>> Lookup(const Drawable* address, const Guid& id) const;

    std::vector<Entry> entries_;
    std::vector<int32_t> words_;
    // The entry found last (SIZE_MAX: none yet): a walk in the model's order,
    // either way, finds the next beside it.
    mutable size_t last_ = SIZE_MAX;
    bool bounded_ = false;
    std::shared_ptr<const FollowerShapes> whole_;
    // The addresses of the entries, sorted, made on the first TakenAt.
    mutable std::vector<const Drawable*> addresses_;
    // The entries by id, made on the first look-up out of order: an open
    // table whose used slots hold an entry's index plus one, probed on from
    // the id's hash (of two entries under one id, the first added is met
    // first). Flat, so that a large diagram's table is one allocation.
    mutable std::vector<uint32_t> byId_;
};

// While it stands, each link whose end labels give way is kept in shapes,
// when they are bounded, as it was before (FollowerShapes::Keep): for a
// change that takes its followers before the journal's change begins.
class FollowersGivingWay {
  public:
    explicit FollowersGivingWay(FollowerShapes& shapes);

  private:
    GiveWayWatch watch_;
};

// The change being prepared: what an editing operation hands the journal
// between BeginChange, which empties it, and RecordChange, which writes it.
struct PendingChange {
    // The objects changed and, for a replace, each one's copy from before.
    std::vector<ModelObject*> changed;
    std::vector<std::unique_ptr<ModelObject>> previous;
    // The flip or rotate code, the offset of a move (x the shift of the
    // lanes behind a new swimlane), the model's flag word before a link
    // style change, and the vertices before the change in drawable order.
    int32_t turnCode = 0;
    CPoint offset;
    uint32_t savedFlags = 0;
    std::vector<CPoint> oldVertices;
    // Each changed link's option word before a link style change.
    std::vector<uint32_t> savedOptions;
    // The swimlanes a drag left and entered, their saved rectangles, and
    // the list the drawables left as it stood before they changed groups.
    Drawable* oldSwimlane = nullptr;
    Drawable* newSwimlane = nullptr;
    CRect oldRect;
    CRect newRect;
    std::vector<Drawable*> leftOrder;
    // The followers as they stood before the change, when the editing
    // operation took them: the record keeps those it changed, before and
    // after.
    std::optional<FollowerShapes> followersBefore;
    // While bounded followers are pending, the labels that give way are
    // added to them as the change reaches them.
    std::unique_ptr<GiveWayWatch> followersWatch;
    // The members of each changed drawable that maps its members to a new
    // rectangle (MappedMembers), with their geometry (MemberWords) as it
    // stood when the drawable was handed over.
    std::vector<std::pair<Drawable*, std::vector<int32_t>>> membersBefore;
    // The text of a place before and after a switch of its master.
    std::string oldText;
    std::string newText;
    // A reshaped link's end nodes before and after (all null: unchanged).
    std::array<ModelObject*, 4> linkEnds{};
    // The call boxes of a message's end places before and after.
    ChangeContext undoContext;
    ChangeContext redoContext;
    // A junction added or deleted: where it stands (or stood) among its
    // place's junctions, and the place's repaint rectangle before the change
    // (which holds the junction's: laid out anew it need not be the one the
    // place had).
    int32_t junctionIndex = -1;
    std::optional<CRect> pivotRepaintBefore;
    // A tool rectangle's size before and after a resize.
    CPoint oldToolSize;
    CPoint newToolSize;
    // The masters and models in order when a delete or cut began, for the
    // places the removed ones come back to; the masters when a grouping as
    // place or a master switch began, to tell a master the change made from
    // one it found.
    std::vector<Master*> masterOrder;
    std::vector<Model*> modelOrder;
};

// One record of the journal file.
struct JournalRecord {
    std::string description; // the literal the change was recorded under
    int32_t kind = 0;        // a ChangeKind number
    uint32_t start = 0;      // byte offset of the record in the file
    uint32_t end = 0;        // byte offset just behind it
    uint16_t flags = 0;      // GroupContinues, GroupContinued
    // In a record that writes its drawables one by one, the byte offset of
    // the elements behind their list (0: none), so that a replay that
    // removes the drawables again need not read their records.
    uint32_t tail = 0;
};

class UndoJournal final : public JournalCalls {
  public:
    // Record flags of a grouped run.
    static constexpr uint16_t GroupContinued = 0x1; // continued from the previous record
    static constexpr uint16_t GroupContinues = 0x2; // continues in the next record

    // A create, delete, cut or paste of at least this many drawables writes
    // their records one a line, flat, each made and printed in turn.
    static constexpr size_t kWrittenOneByOne = 64;

    // Empties any stale file of that name (creating it when absent).
    UndoJournal(CCASEDoc& document, std::string fileName);
    ~UndoJournal();
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    // ---- recording ----

    // Callers bracket a group with a JournalGroup scope. A group opened
    // inside another joins it: only the outermost end sets the flags.
    void BeginGroup() override;
    // Sets the group flags over the records since BeginGroup; a group of one
    // record gets none.
    void EndGroup() override;
    // Empties the change context. Callers fill it after this call; a
    // JournalChange scope begins and records a change.
    void BeginChange(ChangeKind kind) override;
    // Empties the change context of a change abandoned before its record,
    // freeing the objects it held.
    void DropChange() override;
    // Adds to the change context: object (null for an empty entry) and, for a
    // replace, its copy from before the change, which the journal then owns.
    void AddChangedObject(ModelObject* object, std::unique_ptr<ModelObject> previous);
    bool HasChangedObjects() const { return !pending_.changed.empty(); }
    // Takes an object the change took out of its model: the record writes it
    // whole and then frees it (undo re-creates it from the file).
    void HoldRemovedObject(std::unique_ptr<ModelObject> object);
    // The rest of the change context: the flip or rotate code, the offset (x
    // the shift of the lanes behind a new swimlane), the model's flag word
    // before a link style change, and the vertices before the change
    // (appended in drawable order).
    void SetOperation(int code) { pending_.turnCode = code; }
    void SetOffset(CPoint offset) { pending_.offset = offset; }
    void SetSavedFlags(uint32_t flags) { pending_.savedFlags = flags; }
    void AddPoints(const std::vector<CPoint>& points);
    void AddSavedOptions(uint32_t options) { pending_.savedOptions.push_back(options); }
    // The place groups a drag leaves and enters (null: the model), with the
    // rectangle saved for each; called before the drawables change groups.
    void SetSwimlanes(ModelObject* left, const CRect& leftRect, ModelObject* entered,
                      const CRect& enteredRect);
    // The geometry of model's followers now. A move or reshape takes it
    // before anything changes and hands it over with SetFollowersBefore
    // after BeginChange: its record then keeps the exact geometry before and
    // after of each follower the change moved, and undo and redo put those
    // back instead of recomputing them.
    static FollowerShapes CaptureFollowers(const Model& model);
    // The same, bounded to what a change of changed (the drawables it moves,
    // reshapes or takes away) can reach: those with their members and
    // junctions, the groups around them, the links, tags and floaters that
    // hang on any of these, on and on. Labels that give way to what moved lie
    // anywhere: they are added as the change reaches them, while the capture
    // is pending (SetFollowersBefore) or while a FollowersGivingWay for it
    // stands. A change of a swimlane (lanes close up and move each other)
    // and a model with call boxes are taken whole.
    static FollowerShapes CaptureFollowers(const Model& model, std::span<Drawable* const> changed);
    // Gives every follower of model still there the geometry shapes keeps
    // for it: a cancelled move puts back exactly what it recomputed.
    static void RestoreFollowers(Model& model, const FollowerShapes& shapes);
    void SetFollowersBefore(FollowerShapes shapes);
    // Where a junction being added or deleted stands among its place's
    // junctions (before the delete, or once added), and the place's repaint
    // rectangle before the change: undo and redo put the junction back at
    // that place in the list and give the place its rectangle exactly.
    void SetJunctionPlace(int32_t index, const CRect& pivotRepaintBefore) {
        pending_.junctionIndex = index;
        pending_.pivotRepaintBefore = pivotRepaintBefore;
    }
    // The text of an object before and after a change that switched the
    // master of a place by renaming it.
    void SetTexts(std::string oldText, std::string newText) {
        pending_.oldText = std::move(oldText);
        pending_.newText = std::move(newText);
    }
    // The call boxes of a message's end places (mask 1 source, 2 target)
    // before the change (redoSide false) or after it.
    void SaveLinkEnds(ModelObject* link, int mask, bool redoSide);
    // The end nodes of a reshaped link before and after the change (a drag
    // that moved an end onto another node); undo and redo put them back.
    void SetLinkEnds(ModelObject* sourceBefore, ModelObject* targetBefore, ModelObject* sourceAfter,
                     ModelObject* targetAfter) {
        pending_.linkEnds = {sourceBefore, targetBefore, sourceAfter, targetAfter};
    }
    // The call boxes and life-line end of a scenario place whose life line is
    // being dragged by its knob, before the drag (redoSide false) or after it.
    void SaveLifeLine(ModelObject* place, bool redoSide);
    // The call boxes of one life line before and after a call-box drag.
    void SaveDragContext(const std::vector<CRect>& before, const std::vector<CRect>& after,
                         CPoint lifeLine);
    // Writes the record of the change just made in model (null: project level)
    // concerning current. Failures are shown, never thrown: the change stays,
    // nothing is appended and the modified flag is not set.
    void RecordChange(ChangeKind kind, const std::string& description, ModelObject* model,
                      ModelObject* current) override;
    // Puts back a change that is being abandoned (a cancelled drag) through
    // the record RecordChange would write for it, then forgets that record:
    // no redo brings the abandoned change back, and the records to redo
    // stay as they were. When the record cannot be written nothing is
    // replayed.
    void RevertChange(ChangeKind kind, const std::string& description, ModelObject* model,
                      ModelObject* current);
    // Clears the history and empties the file; throws CKestException
    // "Can't open undo file" when the file cannot be created.
    void Reset();

    // ---- the template's tools (UndoJournalTools.cpp) ----
    // The tool rectangle's width and height before (after false) or after
    // the resize being prepared ("Resize Tool"); BeginChange zeroes both.
    // An "Icon Edit" takes its icon before the edit from the document's
    // icon backup (CCASEDoc::SaveIconForEdit).
    void SetToolSize(CPoint size, bool after) {
        (after ? pending_.newToolSize : pending_.oldToolSize) = size;
    }

    // ---- undo and redo ----

    bool CanUndo() const { return !records_.empty() && position_ != 0; }
    bool CanRedo() const { return position_ < static_cast<int32_t>(records_.size()); }
    // Replays steps records backwards (redo false) or forwards; a step that
    // lands inside a group runs to the group's end. Returns false when a
    // record failed (the message shown, the remaining steps not run).
    bool Replay(int steps, bool redo);

    // ---- the debug check of new records ----
    // With a text function set (tests and the monkeys set one; null turns
    // the check off), CheckNewRecords undoes the records written since the
    // last check and redoes them, and compares the project's text (what
    // text returns) after the redo with the text before the undo, and the
    // text after the undo with the one the previous check saw when the undo
    // comes back to the position that check left. It is meant for a quiet
    // moment (no gesture under way): a replay ends any gesture and puts
    // re-created objects in place of those the records name. Records of
    // tool models are checked the same way through the project's text, which
    // does not show them. With positions, the check also keeps the text it
    // saw at each position of the journal: coming back to a position (by an
    // undo, a redo or the check's own undo) must give that text again, and a
    // quiet moment with no new record must find the text it left, so a
    // change that reached the project without a record is reported at the
    // first check after it. The text is to leave out what changes unrecorded
    // by design (a model's zoom); a caller whose text cannot leave it out
    // says so with RedoOnly, which compares the redo alone.
    enum class RecordCheck { RedoOnly, Undo, Positions };
    void SetRecordCheck(std::function<std::string()> text, RecordCheck how = RecordCheck::Undo);
    // "" when every new record undid and redid to the same text (or there
    // was none); else what failed, naming the records.
    std::string CheckNewRecords();
    // The records the check has undone and redone.
    long CheckedRecords() const { return checkedRecords_; }

    // ---- state ----

    const std::vector<JournalRecord>& Records() const { return records_; }
    int32_t Position() const { return position_; }
    int32_t GroupStart() const { return groupStart_; }
    const std::string& FileName() const { return fileName_; }
    // What the last replayed record asks the view to show and select.
    Model* ModelToShow() const { return modelToShow_; }
    const std::vector<Drawable*>& ToSelect() const { return toSelect_; }

  private:
    // What a record's head resolves to.
    struct Target {
        Model* model = nullptr;
    };
    // The first element of a delete, cut or paste record read back.
    struct ObjectsHeader {
        std::vector<std::string> models;
        std::vector<std::string> masters;
        std::vector<std::string> drawables;
        // Where each object stood in its list (-1: at the end), in step with the ids.
        std::vector<int32_t> modelPositions;
        std::vector<int32_t> masterPositions;
        std::vector<int32_t> drawablePositions;
    };

    // What a record is built from: the kind, the model changed (null: none),
    // the record's head (model or toolModel) and the model's id cell, and
    // the object the change is about.
    struct FormArgs {
        ChangeKind kind;
        Model* model;
        kest::Cell* head;
        kest::Cell* id;
        ModelObject* current;
    };
    // One row per kind (UndoJournalHandlers.cpp): build writes the form of a
    // change just made (nil: no record); a replay applies a record read back,
    // either the whole form (replayForm, which resolves its own head) or the
    // fields behind a head resolved to its model (replayFields), or the record
    // read as it goes (replayRecord). A kind with none replays as nothing.
    struct Handler {
        ChangeKind kind;
        kest::Cell* (UndoJournal::*build)(const FormArgs& args);
        void (UndoJournal::*replayForm)(ChangeKind kind, kest::Cell* form, bool redo);
        void (UndoJournal::*replayFields)(ChangeKind kind, Model* model, kest::Cell* fields,
                                          bool redo);
        // A replay that reads the record itself, element by element.
        void (UndoJournal::*replayRecord)(ChangeKind kind, const JournalRecord& record, bool redo);
    };
    static const Handler& HandlerOf(ChangeKind kind);
    static const Handler kHandlers[kChangeKindCount];

    // ---- properties and texts (UndoJournalProperties.cpp) ----
    kest::Cell* BuildReplaceForm(const FormArgs& args);
    void ReplayReplace(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildPropertyForm(const FormArgs& args);
    void ReplayPropertyChanges(ChangeKind kind, kest::Cell* form, bool redo);
    kest::Cell* BuildTextEditForm(const FormArgs& args);
    void ReplayTextEdit(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildMasterSwitchForm(const FormArgs& args);
    void ReplayMasterSwitch(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    // A master a place switch made or took out, read back from its record
    // under its id (kDamaged when the record names another) and put at
    // position in the masters' list (at the end when negative), with no use
    // counted.
    Master* RestoreMaster(kest::Cell* record, const char* id, int32_t position,
                          GuidScope& projectScope);
    kest::Cell* BuildRenumberForm(const FormArgs& args);
    void ReplayRenumber(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildAnnotationForm(const FormArgs& args);
    void ReplayAnnotation(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildAnnotationsForm(const FormArgs& args);
    void ReplayAnnotations(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);

    // ---- models (UndoJournalModels.cpp) ----
    kest::Cell* BuildNewModelForm(const FormArgs& args);
    void ReplayNewModel(ChangeKind kind, kest::Cell* form, bool redo);
    kest::Cell* BuildNewToolForm(const FormArgs& args);
    void ReplayNewTool(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildSubmodelLinkForm(const FormArgs& args);
    void ReplaySubmodelLink(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildModelStepForm(const FormArgs& args);
    void ReplayModelStep(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    // Exchanges a model with its nearest sibling towards the front (up) or
    // the end of the document's list; nothing when it has none there.
    void MoveModelOneStep(Model* model, bool up);

    // ---- objects removed and re-created (UndoJournalObjects.cpp) ----
    // Create, delete, cut and paste: the removed or pasted objects, whole.
    kest::Cell* BuildObjectsForm(const FormArgs& args);
    // The record is read an element at a time: the complete records of the
    // drawables are made into drawables one by one as they are read (each
    // one's cells released once it is made), or passed over when the replay
    // removes the objects.
    void ReplayObjects(ChangeKind kind, const JournalRecord& record, bool redo);
    // The objects a replay brings back, read and not placed yet; what is
    // still held when it goes is freed (DiscardRecreated).
    struct Recreated {
        explicit Recreated(UndoJournal& journal);
        ~Recreated();
        Recreated(const Recreated&) = delete;
        Recreated& operator=(const Recreated&) = delete;
        UndoJournal& journal;
        std::vector<std::unique_ptr<Master>> masters;
        std::vector<int16_t> recordedUses; // in step with masters
        std::vector<std::unique_ptr<Model>> models;
        DrawableList drawables;
    };
    void ReadRecreated(ChangeKind kind, kest::Cell* masters, kest::Cell* models, Recreated& made);
    // Frees what made still holds, giving back the uses its places counted.
    void DiscardRecreated(Recreated& made);
    // Puts the objects read back where they were; throws kDamaged, placing
    // nothing, when they are not those header names.
    void RecreateObjects(ChangeKind kind, Model* model, const ObjectsHeader& header,
                         Recreated& made);
    // The same from the complete records of masters, models and drawables.
    void RecreateObjects(ChangeKind kind, Model* model, const ObjectsHeader& header,
                         kest::Cell* masters, kest::Cell* models, kest::Cell* drawables);
    void RemoveObjects(ChangeKind kind, Model* model, const ObjectsHeader& header);
    // Where each drawable stands in its list, or stood when the change
    // removed it; and their complete records. The drawables in
    // [heldFrom, heldTo) are known to be held (taken from held_ itself).
    std::vector<int32_t> DrawablePositions(Model* model, const std::vector<Drawable*>& drawables,
                                           size_t heldFrom = 0, size_t heldTo = 0) const;
    kest::Cell* FullDrawables(const std::vector<Drawable*>& drawables);
    // The complete records of drawables as the element of a create, delete,
    // cut or paste record: for many drawables a stand-in, in whose place
    // WriteForm writes their records one at a time (see kWrittenOneByOne).
    kest::Cell* FullDrawablesElement(const std::vector<Drawable*>& drawables);
    // Prints the form of a record to ch: as the pretty printer lays it out,
    // or, for a form holding the stand-in of FullDrawablesElement, one
    // element a line, flat. Returns the offset of what follows the stand-in's
    // list as written (what written gives once the list is out), else 0.
    uint64_t WriteForm(kest::Cell* form, kest::Channel* ch,
                       const std::function<uint64_t()>& written);
    // The drawables the change concerns and those it removed, each once,
    // but for except.
    std::vector<Drawable*> RemovedDrawables(const Drawable* except) const;
    // The drawables among the changed objects, in order.
    std::vector<Drawable*> ChangedDrawables() const;
    // The drawable of an id cell (failing when it names none).
    Drawable* LookupDrawable(kest::Cell* id);
    // The same for an id text read from a record's header.
    Drawable* LookupDrawable(const std::string& id);

    // ---- drawables' order, looks and geometry (UndoJournalDrawables.cpp) ----
    kest::Cell* BuildOrderForm(const FormArgs& args);
    void ReplayOrder(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildSwapForm(const FormArgs& args);
    void ReplaySwap(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildTurnForm(const FormArgs& args);
    void ReplayTurn(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildLooksForm(const FormArgs& args);
    void ReplayLooks(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildAutoSizeDrawableForm(const FormArgs& args);
    void ReplayAutoSizeDrawable(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    // Auto Size and link styles: each drawable's geometry before and after.
    kest::Cell* BuildGeometryForm(const FormArgs& args);
    void ReplayGeometry(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);

    // ---- moves, reshapes and junctions (UndoJournalMoves.cpp) ----
    // The followers of a change (see CaptureFollowers): the record's last
    // element, written when the change took them; TakeFollowers cuts it off
    // the fields and reads it (each follower with the words undo or redo
    // gives it) before anything changes, ApplyFollowers gives them their
    // geometry once the record's own replay ran. Each is kept by its id:
    // that replay may have taken it away. A record that took them names
    // every follower the change moved (the element may be empty), so the
    // others keep, after the replay, the geometry they had before it
    // (untouched, taken before the replay); nullopt: the record took none.
    using Followers = std::vector<std::pair<std::string, std::vector<int32_t>>>;
    kest::Cell* FollowersForm(Model* model) const;
    // The (members ...) element of a reshape of drawable (see MappedMembers);
    // nil when it maps none. ReadMembers takes it from the front of fields,
    // when it is there, with each member's words before (or, for redo,
    // after).
    kest::Cell* MembersForm(const Drawable* drawable) const;
    void ReadMembers(kest::Cell*& fields, const Drawable* drawable,
                     std::vector<std::pair<Drawable*, std::vector<int32_t>>>& out, bool redo);
    std::optional<Followers> TakeFollowers(kest::Cell*& fields, Model* model, bool redo);
    void ApplyFollowers(Model* model, const Followers& followers, const FollowerShapes& untouched);
    // The followers a replay is to leave as they are (the untouched of
    // ApplyFollowers), taken before it runs. A record of a move, reshape,
    // create, delete, cut or paste names what its replay changes: concerned
    // (the drawables the record names, or those it brings back) and the
    // followers the change moved; only what those reach is taken, as
    // CaptureFollowers takes it for a change of them, labels that give way
    // added while a FollowersGivingWay for it stands. Any other record, one
    // naming a quarter of the diagram or more, and a model CaptureFollowers
    // takes whole are taken whole. ReplaysBounded: the kinds taken bounded.
    static bool ReplaysBounded(ChangeKind kind);
    FollowerShapes CaptureReplayed(ChangeKind kind, const Model& model,
                                   std::vector<Drawable*> concerned,
                                   const Followers& followers) const;
    // The drawables of model that the strings of fields name, each once; the
    // walk stops, giving nullopt, once they are a quarter of the diagram.
    std::optional<std::vector<Drawable*>> NamedDrawables(kest::Cell* fields,
                                                         const Model& model) const;
    // What the drawables a replay brings back hang on or go into (groups,
    // link ends, what a tag is attached to), for CaptureReplayed.
    std::vector<Drawable*> RecreatedReach(const DrawableList& recreated) const;
    kest::Cell* BuildMoveForm(const FormArgs& args);
    void ReplayMove(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildReshapeForm(const FormArgs& args);
    std::vector<ModelObject*> EndNodes(const Drawable* first) const;
    void ReplayReshape(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);
    kest::Cell* BuildJunctionForm(const FormArgs& args);
    void ReplayJunction(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);

    // ---- grouping and ungrouping (UndoJournalGroups.cpp) ----
    kest::Cell* BuildGroupForm(const FormArgs& args);
    void ReplayGroup(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);

    // ---- call boxes (UndoJournalCallBoxes.cpp) ----
    kest::Cell* BuildCallBoxForm(const FormArgs& args);
    void ReplayCallBoxes(ChangeKind kind, Model* model, kest::Cell* fields, bool redo);

    // ---- resizing a tool and editing its icon (UndoJournalTools.cpp) ----
    // (toolModel toolNumber ...): nil for a change outside a tool model.
    kest::Cell* BuildToolForm(const FormArgs& args);
    // Nothing for a record whose head is not toolModel.
    void ReplayTool(ChangeKind kind, kest::Cell* form, bool redo);

    // Frees the objects a change handed over (held_, heldDrawables_),
    // unregistering them.
    void DestroyHeld();
    // Frees object, unregistering it; a drawable's id goes to unregistered
    // (when given) once it has left the project's map.
    void DestroyObject(std::unique_ptr<ModelObject> object,
                       std::vector<std::string>* unregistered = nullptr);
    // DestroyObject of a drawable (a lane leaves its chain first).
    void DestroyDrawable(std::unique_ptr<Drawable> drawable,
                         std::vector<std::string>* unregistered);

    kest::Cell* BuildForm(ChangeKind kind, ModelObject* model, ModelObject* current);
    void Append(ChangeKind kind, const std::string& description, kest::Cell* form);
    int32_t QuestionStepMegabytes() const;
    // The journal file, opened to read record, whose bounds it checks
    // against the file; throws when it cannot be opened or the record lies
    // outside it.
    FileDescriptor OpenRecord(const JournalRecord& record) const;
    kest::Cell* ReadRecord(const JournalRecord& record) const;
    // Resolves the record's model and returns the form behind its head.
    kest::Cell* CheckTarget(kest::Cell* form, Target& target);
    // Checks and applies one record; throws before changing anything when
    // the record does not read or resolve.
    void ReplayRecord(const JournalRecord& record, bool redo);
    // The labels of the project's place groups are laid out after a
    // replay, as after the change replayed.
    void LayoutReplayedGroupLabels();
    void MarkModified(ModelObject* model);

    CCASEDoc& document_;
    std::string fileName_;
    std::vector<JournalRecord> records_;
    int32_t position_ = 0;
    int32_t groupStart_ = -1;
    int32_t groupDepth_ = 0; // groups open, the outermost included
    int32_t warnedMegabytes_ = 0;
    GuidScope scope_;

    // The change being prepared, emptied by BeginChange.
    PendingChange pending_;
    // The objects a change handed over (and, while a record is replayed,
    // those it takes out), freed by DestroyHeld once written or replayed.
    HeldObjects held_;
    // The drawables a replay took out of a model in one piece (a redone
    // delete), freed by DestroyHeld after the drawables of held_: they are
    // handed over as the list the model gave, not one by one.
    DrawableList heldDrawables_;

    // The stand-in of FullDrawablesElement in the form being written (null:
    // none) and the drawables whose records go in its place.
    kest::Cell* standIn_ = nullptr;
    std::vector<Drawable*> writtenOneByOne_;

    Model* modelToShow_ = nullptr;
    std::vector<Drawable*> toSelect_;
    // The replay has just read back every drawable of toSelect_, each
    // registered under its id in the map of modelToShow_'s drawables.
    bool toSelectRegistered_ = false;
    // The record replayed last changes a tool model: the template, not the
    // project, is what the replay modified.
    bool templateRecord_ = false;

    // The debug check: the project's text, the records written since the
    // last check (a history reset or a replay starts them again), and the
    // number checked.
    std::function<std::string()> checkText_;
    int32_t uncheckedFrom_ = 0;
    long checkedRecords_ = 0;
    // The text the check saw at each position (empty: not seen since the
    // records behind that position were last written).
    std::vector<std::optional<std::string>> textAt_;
    bool checkPositions_ = false;
    // The text the previous check left at its position (-1: none), which
    // the next check's undo gives back when it comes to that position.
    bool checkUndo_ = false;
    int32_t lastCheckAt_ = -1;
    std::string lastCheckText_;
    // The replays since the last check, named for its report.
    std::string replayedSinceCheck_;
    // Compares text with the one seen at position (when there is one) and
    // keeps it; "" when they agree, else what differs.
    std::string CheckTextAt(int32_t position, const std::string& text, const char* when);
    // "" when text, after the check's undo, is the one the previous check
    // left at this position; else what differs.
    std::string UndoneText(const std::string& text, const std::string& replayed) const;
};

// A document's journal as the model and the drawables record into it
// (CCASEDoc::ChangeRecorder): every call goes to that document's journal;
// the document argument names the same document.
class DocumentChangeJournal : public ChangeJournal {
  public:
    explicit DocumentChangeJournal(CCASEDoc& document) : document_(document) {}

    void BeginChange(ModelDocument* document, ChangeKind kind) override;
    void AddChangedObject(ModelDocument* document, ModelObject* object,
                          std::unique_ptr<ModelObject> previous) override;
    void RecordChange(ModelDocument* document, ChangeKind kind, const char* name,
                      ModelObject* model, ModelObject* current) override;
    bool HasChangedObjects(ModelDocument* document) const override;
    void DropChange(ModelDocument* document) override;
    void HoldRemovedObject(ModelDocument* document, std::unique_ptr<ModelObject> object) override;
    void SetOperation(ModelDocument* document, int code) override;
    void SetOffset(ModelDocument* document, CPoint offset) override;
    void SetSavedFlags(ModelDocument* document, uint32_t flags) override;
    void SaveLinkEnds(ModelDocument* document, ModelObject* link, int mask, bool redoSide) override;
    void SaveDragContext(ModelDocument* document, const std::vector<CRect>& before,
                         const std::vector<CRect>& after, CPoint lifeLine) override;
    void AddPoints(ModelDocument* document, const std::vector<CPoint>& points) override;
    void AddSavedOptions(ModelDocument* document, uint32_t options) override;
    void SetSwimlanes(ModelDocument* document, ModelObject* left, const CRect& leftRect,
                      ModelObject* entered, const CRect& enteredRect) override;
    void SaveFollowers(ModelDocument* document, ModelObject* model) override;
    void SaveFollowers(ModelDocument* document, ModelObject* model,
                       std::span<ModelObject* const> changed) override;
    void BeginGroup(ModelDocument* document) override;
    void EndGroup(ModelDocument* document) override;

    // ---- the template's tools (UndoJournalTools.cpp) ----
    void SetToolSize(ModelDocument* document, CPoint size, bool after) override;
    bool SaveIconForEdit(ModelDocument* document, ModelObject* tool) override;

  private:
    UndoJournal* JournalOf(ModelDocument* document) const;

    CCASEDoc& document_;
};

} // namespace qm
