// The undo journal's records of objects removed and re-created: create,
// delete, cut and paste write the objects whole and undo and redo re-create
// them from the file; and the freeing of the objects a change handed over.
//
// Every handler reads and resolves all that its record names before it
// changes anything, so a record that does not read or whose objects are gone
// fails with a message and leaves the project as it was.
#include "document/CCASEDoc.h"
#include "document/DocumentRecords.h"
#include "document/ProjectFile.h"
#include "document/UndoJournal.h"
#include "document/UndoJournalRecords.h"
#include "drawables/DrawableFactory.h"
#include "drawables/DrawableKinds.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/PlaceGroup.h"
#include "drawables/ScenarioPlace.h"
#include "kernel/Kernel.h"
#include "kernel/Reader.h"
#include "model/GuidWalkAhead.h"
#include "model/ListRecords.h"
#include "model/Master.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qm {

using kest::Cell;
using kest::nil;

namespace {

// Create and paste add objects: undo removes them, redo brings them back,
// and their places count their masters' uses when read.
bool AddsObjects(ChangeKind kind) {
    return kind == ChangeKind::Create || kind == ChangeKind::Paste;
}

} // namespace

using namespace journal;

namespace {

// The drawable as a swimlane (a lane group, not a plain place group), or
// null: asked of its kind first, so that the many drawables of a large
// change that are no lane cost no cast.
Swimlane* AsSwimlane(Drawable* drawable) {
    return drawable->IsSwimlane() ? dynamic_cast<Swimlane*>(drawable) : nullptr;
}

} // namespace

// ---- objects handed over and freed ----

void UndoJournal::DestroyObject(std::unique_ptr<ModelObject> object,
                                std::vector<std::string>* unregistered) {
    if (object == nullptr)
        return;
    if (auto* drawable = dynamic_cast<Drawable*>(object.get())) {
        object.release();
        DestroyDrawable(std::unique_ptr<Drawable>(drawable), unregistered);
        return;
    }
    GuidScope scope(document_.ProjectMap(), document_.TemplateMap());
    if (auto* model = dynamic_cast<Model*>(object.get())) {
        // A master that still shows the model as its submodel forgets it.
        if (model->parentMaster != nullptr && model->parentMaster->submodel == model)
            model->parentMaster->submodel = nullptr;
        scope.Select(model->IsToolModel());
    }
    GuidMap* map = scope.current;
    if (map != nullptr && map->Lookup(object->Id().Text()) == object.get())
        object->Detach(&scope);
    else
        object->SetDetached();
}

void UndoJournal::DestroyDrawable(std::unique_ptr<Drawable> drawable,
                                  std::vector<std::string>* unregistered) {
    if (auto* lane = AsSwimlane(drawable.get()))
        lane->Unlink(true);
    std::string id = unregistered != nullptr ? drawable->Id().Text() : std::string();
    GuidScope scope(document_.ProjectMap(), document_.TemplateMap());
    const GuidMap* left = DiscardDrawable(std::move(drawable), &scope);
    if (unregistered != nullptr && left != nullptr && left == document_.ProjectMap())
        unregistered->push_back(std::move(id));
}

void UndoJournal::DestroyHeld() {
    // Drawables first, then masters (a master clears the back link of its
    // submodel), then models. The ids of the drawables that leave the
    // project's map go to the document's events, which then need not look
    // each one up to tell that it left the project.
    HeldObjects held = std::move(held_);
    held_.clear();
    DrawableList drawables = std::move(heldDrawables_);
    heldDrawables_.clear();
    if (held.empty() && drawables.empty())
        return;
    const GuidMap* project = document_.ProjectMap();
    const uint64_t before = project != nullptr ? project->TextChanges() : 0;
    std::vector<std::string> unregistered;
    unregistered.reserve(drawables.size());
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1) {
            // Each leaves the project's map: the ids of those some steps on
            // are asked for ahead (slot first, then the node), so that a
            // large delete does not wait on memory for each.
            const GuidTree* ids = project != nullptr ? &project->Texts() : nullptr;
            GuidWalkAhead ahead(drawables.begin(), drawables.end(),
                                [ids](const std::unique_ptr<Drawable>& drawable, bool nodes) {
                                    if (drawable == nullptr)
                                        return;
                                    if (nodes)
                                        ids->PrefetchNode(drawable->guid);
                                    else
                                        ids->PrefetchSlot(drawable->guid);
                                });
            for (auto& drawable : drawables) {
                if (ids != nullptr)
                    ahead.Step();
                DestroyDrawable(std::move(drawable), &unregistered);
            }
            drawables.clear();
        }
        for (auto it = held.begin(); it != held.end();) {
            ModelObject* object = it->get();
            if (pass == 0) {
                // The cast that picks the drawables out is not made again.
                if (Drawable* drawable = AsDrawable(object)) {
                    it->release();
                    DestroyDrawable(std::unique_ptr<Drawable>(drawable), &unregistered);
                    it = held.erase(it);
                } else {
                    ++it;
                }
                continue;
            }
            if (pass == 1 && dynamic_cast<Master*>(object) == nullptr) {
                ++it;
                continue;
            }
            DestroyObject(std::move(*it));
            it = held.erase(it);
        }
    }
    if (project != nullptr && !unregistered.empty())
        document_.Events().NoteUnregistered(std::move(unregistered), before,
                                            project->TextChanges());
}

namespace {

// The drawable registered under id in the scope (failing when it names none).
Drawable* FindDrawable(const GuidScope& scope, const char* id) {
    ModelObject* object = nullptr;
    scope.Lookup(id, object, true);
    // The plain places and links of a large change are told without a cast.
    Drawable* drawable = AsDrawable(object);
    if (drawable == nullptr)
        throw CKestException(kDamaged);
    return drawable;
}

} // namespace

Drawable* UndoJournal::LookupDrawable(Cell* id) {
    if (!IsString(id))
        throw CKestException(kDamaged);
    return FindDrawable(scope_, id->a.str);
}

Drawable* UndoJournal::LookupDrawable(const std::string& id) {
    return FindDrawable(scope_, id.c_str());
}

std::vector<Drawable*> UndoJournal::ChangedDrawables() const {
    std::vector<Drawable*> drawables;
    drawables.reserve(pending_.changed.size());
    for (ModelObject* object : pending_.changed) {
        if (Drawable* drawable = AsDrawable(object))
            drawables.push_back(drawable);
    }
    return drawables;
}

std::vector<int32_t> UndoJournal::DrawablePositions(Model* model,
                                                    const std::vector<Drawable*>& drawables,
                                                    size_t heldFrom, size_t heldTo) const {
    // The objects held, sorted by address, for the drawables not known to
    // be held; a delete of a large diagram takes all of its drawables from
    // held_ and needs none.
    std::vector<const ModelObject*> heldSorted;
    bool sorted = false;
    auto isHeld = [&](size_t i) {
        if (i >= heldFrom && i < heldTo)
            return true;
        if (!sorted) {
            heldSorted.reserve(held_.size());
            for (const auto& object : held_)
                heldSorted.push_back(object.get());
            std::sort(heldSorted.begin(), heldSorted.end(), std::less<const ModelObject*>());
            sorted = true;
        }
        return std::binary_search(heldSorted.begin(), heldSorted.end(),
                                  static_cast<const ModelObject*>(drawables[i]),
                                  std::less<const ModelObject*>());
    };
    std::vector<int32_t> positions;
    positions.reserve(drawables.size());
    std::unordered_map<const DrawableList*, ListPositions> lists;
    for (size_t i = 0; i < drawables.size(); ++i) {
        Drawable* drawable = drawables[i];
        // A removed drawable keeps its place in its list as its position
        // before; a pasted one is where it is.
        if (isHeld(i)) {
            positions.push_back(drawable->positionBefore);
        } else {
            const DrawableList* list = OwningList(drawable, model);
            positions.push_back(lists.try_emplace(list, list).first->second.IndexOf(drawable));
        }
    }
    return positions;
}

std::vector<Drawable*> UndoJournal::RemovedDrawables(const Drawable* except) const {
    std::vector<Drawable*> drawables;
    std::unordered_set<const Drawable*> listed{except};
    auto add = [&](ModelObject* object) {
        Drawable* drawable = AsDrawable(object);
        if (drawable != nullptr && listed.insert(drawable).second)
            drawables.push_back(drawable);
    };
    for (ModelObject* object : pending_.changed)
        add(object);
    for (const auto& object : held_)
        add(object.get());
    return drawables;
}

Cell* UndoJournal::FullDrawables(const std::vector<Drawable*>& drawables) {
    Cell* full = nil;
    for (auto it = drawables.rbegin(); it != drawables.rend(); ++it)
        full = kest::mkcons((*it)->Persist(&scope_, nil), full);
    return full;
}

Cell* UndoJournal::FullDrawablesElement(const std::vector<Drawable*>& drawables) {
    if (drawables.size() < kWrittenOneByOne)
        return FullDrawables(drawables);
    writtenOneByOne_ = drawables;
    standIn_ = kest::mkcons(nil, nil);
    return standIn_;
}

// ---- create, delete, cut and paste ----

Cell* UndoJournal::BuildObjectsForm(const FormArgs& args) {
    const ChangeKind kind = args.kind;
    Model* model = args.model;
    Cell* id = args.id;
    std::vector<Master*> masters;
    std::vector<Model*> models;
    std::vector<Drawable*> drawables;
    auto sort = [&](ModelObject* object) {
        if (IsPlainPlaceOrLink(object))
            drawables.push_back(static_cast<Drawable*>(object));
        else if (auto* master = dynamic_cast<Master*>(object))
            masters.push_back(master);
        else if (auto* m = dynamic_cast<Model*>(object))
            models.push_back(m);
        else if (auto* drawable = dynamic_cast<Drawable*>(object))
            drawables.push_back(drawable);
    };
    for (ModelObject* object : pending_.changed)
        sort(object);
    const size_t heldFrom = drawables.size();
    for (const auto& object : held_)
        sort(object.get());
    const size_t heldTo = drawables.size();
    // A removed master's exploded submodel that went with it is written
    // (and freed) with the other models, so that undo brings both back.
    if (kind == ChangeKind::Delete || kind == ChangeKind::Cut) {
        for (Master* master : masters) {
            auto* submodel = dynamic_cast<Model*>(master->submodel);
            if (submodel != nullptr && (submodel->flags & CCASEDoc::ModelRemoved) != 0 &&
                std::find(models.begin(), models.end(), submodel) == models.end())
                models.push_back(submodel);
        }
    }
    if (kind == ChangeKind::Paste && model != nullptr &&
        std::find(models.begin(), models.end(), model) == models.end()) {
        // The pasted drawables are the model's selection.
        for (Drawable* drawable : model->Selection()) {
            if (drawable->Parent() == nullptr)
                drawables.push_back(drawable);
        }
    }
    // A change whose model goes with it (a pasted or removed model) names none.
    if (model != nullptr && std::find(models.begin(), models.end(), model) != models.end())
        id = Str("");

    std::vector<int32_t> masterPositions;
    for (Master* master : masters) {
        int32_t position = -1;
        const auto& list = document_.Masters().Masters();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() == master)
                position = int32_t(i);
        }
        if (position < 0) {
            auto at = std::find(pending_.masterOrder.begin(), pending_.masterOrder.end(), master);
            if (at != pending_.masterOrder.end())
                position = int32_t(at - pending_.masterOrder.begin());
        }
        masterPositions.push_back(position);
    }
    std::vector<int32_t> modelPositions;
    for (Model* m : models) {
        int32_t position = -1;
        if (document_.HasModel(m)) {
            position = int32_t(document_.GetModelIndex(m));
        } else {
            auto at = std::find(pending_.modelOrder.begin(), pending_.modelOrder.end(), m);
            if (at != pending_.modelOrder.end())
                position = int32_t(at - pending_.modelOrder.begin());
        }
        modelPositions.push_back(position);
    }
    const std::vector<int32_t> drawablePositions =
        DrawablePositions(model, drawables, heldFrom, heldTo);

    Cell* fullMasters = nil;
    GuidScope projectScope(document_.ProjectMap(), document_.TemplateMap());
    for (auto it = masters.rbegin(); it != masters.rend(); ++it)
        fullMasters = kest::mkcons((*it)->Persist(&projectScope, nullptr), fullMasters);
    Cell* fullModels = nil;
    for (auto it = models.rbegin(); it != models.rend(); ++it) {
        GuidScope modelScope(document_.ProjectMap(), document_.TemplateMap(), (*it)->IsToolModel());
        fullModels = kest::mkcons(WriteModelRecord(&document_, **it, &modelScope), fullModels);
    }
    Cell* fullDrawables = FullDrawablesElement(drawables);

    std::vector<ModelObject*> modelObjects(models.begin(), models.end());
    std::vector<ModelObject*> masterObjects(masters.begin(), masters.end());
    std::vector<ModelObject*> drawableObjects(drawables.begin(), drawables.end());
    Cell* header =
        kest::mklist(args.head, id, IdList("model", modelObjects), IdList("master", masterObjects),
                     IdList("drawable", drawableObjects),
                     kest::mklist(kest::intern("positions"), IntList(modelPositions),
                                  IntList(masterPositions), IntList(drawablePositions), nullptr),
                     nullptr);

    // What a delete or cut removed is in the record now: the document hands
    // over the masters and models it kept, and they go with the drawables.
    if (kind == ChangeKind::Delete || kind == ChangeKind::Cut) {
        for (Master* master : masters) {
            if (std::unique_ptr<Master> owned = document_.TakeRemovedMaster(master))
                held_.push_back(std::move(owned));
        }
        for (Model* m : models) {
            if (std::unique_ptr<Model> owned = document_.TakeRemovedModel(m))
                held_.push_back(std::move(owned));
        }
    }
    // A message created in a sequence diagram keeps the call boxes of its
    // end places before and after it.
    Cell* ends = nil;
    if (kind == ChangeKind::Create && model != nullptr && model->kind == MkSequence &&
        drawables.size() == 1 && drawables.front()->IsLink())
        ends = kest::mklist(ContextForm(pending_.undoContext), ContextForm(pending_.redoContext),
                            nullptr);
    return kest::mklist(header, fullMasters, fullModels, fullDrawables, ends, nullptr);
}

namespace {

// Turns a failure of the reader into the message of a damaged record.
template <class Read> auto Reading(Read read) {
    try {
        return read();
    } catch (const std::exception&) {
        throw CKestException(kDamaged);
    }
}

// A record read from its text one element at a time.
class JournalRecordReader {
  public:
    // Reads the list that opens at text[from].
    explicit JournalRecordReader(std::string text, size_t from = 0)
        : JournalRecordReader(std::make_unique<kest::MemoryFile>(std::move(text), from)) {}
    // Reads the list that opens at the file's first byte.
    explicit JournalRecordReader(std::unique_ptr<kest::FileObject> file)
        : file_(std::move(file)), in_(*file_, kest::ChanRead) {
        open_ = Reading([&] { return kest::readlistopen(in_.get()); });
        if (open_ == 0)
            throw CKestException(kDamaged);
    }
    kest::Channel* Channel() { return in_.get(); }
    // The next element; throws kDamaged when the record has no more.
    Cell* Element() {
        Cell* element = Reading([&] { return kest::readlistelement(in_.get(), open_); });
        if (element == nullptr)
            throw CKestException(kDamaged);
        return element;
    }
    // Takes the opening bracket of the next element when it is a list: its
    // token, or 0 (nothing taken) when it is no list.
    int OpenList() {
        return Reading([&] { return kest::readlistopen(in_.get()); });
    }
    // The elements not read yet, as a list.
    Cell* Rest() {
        return Reading([&] { return kest::readlistrest(in_.get(), open_); });
    }

  private:
    std::unique_ptr<kest::FileObject> file_;
    kest::LocalChannel in_;
    int open_ = 0;
};

// The elements of a list opened by JournalRecordReader::OpenList, each one's cells
// released once the next is asked for.
class ListRead : public RecordElements {
  public:
    ListRead(kest::Channel* ch, int open) : ch_(ch), open_(open) {}
    Cell* Next() override {
        ++read_;
        return Reading([&] { return kest::readlistelement(ch_, open_); });
    }
    void Release() override { mark_.Renew(ch_); }
    // The record's text is at hand (in memory, or in the journal file the
    // system holds in memory), so the channel may read ahead: with half
    // its buffer kept at hand, a record (a few hundred characters) is seldom
    // cut at the buffer's end, where it would have to be read through cells.
    const char* PeekText(size_t& available) override {
        ahead_.Ask(read_);
        return Reading([&] { return kest::peeklisttext(ch_, available, kReadAhead); });
    }
    void TakeText(size_t used) override {
        ++read_;
        Reading([&] { kest::readlisttext(ch_, used); });
    }
    // Each drawable read enters its own id in ids; the header named them in
    // the order of the records, so that they are asked for ahead of the read.
    void LookAhead(const GuidTree* ids, const std::vector<std::string>* named) {
        ahead_ = IdsAhead(ids, named != nullptr ? named->size() : 0, IdTextAt{named});
    }

  private:
    struct IdTextAt {
        const std::vector<std::string>* ids;
        const char* operator()(size_t i) const { return (*ids)[i].c_str(); }
    };
    using IdsAhead = GuidLookAhead<IdTextAt>;
    static constexpr size_t kReadAhead = kest::ChannelTextSize / 2;
    kest::Channel* ch_;
    int open_;
    HeapMark mark_;
    size_t read_ = 0; // the records read so far
    IdsAhead ahead_{nullptr, 0, IdTextAt{nullptr}};
};

} // namespace

void UndoJournal::ReplayObjects(ChangeKind kind, const JournalRecord& record, bool redo) {
    const FileDescriptor file = OpenRecord(record);
    // What follows the drawables' list, as a list of its own.
    std::string tail;
    if (record.tail != 0) {
        if (record.tail < record.start || record.tail > record.end)
            throw CKestException(kDamaged);
        tail = "(" + ReadFileStretch(file.get(), record.tail, record.end);
    }
    // The header as the journal writes it is read straight from the text,
    // and the reader goes on behind it; any other is read from its cells.
    // The journal writes a large record's header flat on the line after the
    // one naming the record, so those two lines are read first: the record
    // itself (tens of megabytes for a change of a whole large diagram) is
    // then read from the file as the reader goes, never copied whole into
    // memory. A header of another layout is read from the whole text.
    ObjectsHeaderText read;
    const std::string head = ReadFileLines(file.get(), record.start, record.end, 2);
    size_t headerEnd = ReadHeaderText(head, read);
    std::string text;
    if (headerEnd == 0 && record.start + head.size() < record.end) {
        text = ReadFileStretch(file.get(), record.start, record.end);
        headerEnd = ReadHeaderText(text, read);
    }
    // The reader starts at the header's last character, made the opening
    // bracket of what follows: a record of megabytes is not moved to drop
    // its header.
    std::unique_ptr<kest::FileObject> from;
    if (!text.empty()) {
        size_t at = 0;
        if (headerEnd != 0) {
            at = headerEnd - 1;
            text[at] = '(';
        }
        from = std::make_unique<kest::MemoryFile>(std::move(text), at);
    } else if (headerEnd != 0) {
        from = std::make_unique<FileStretch>(file.get(), record.start + headerEnd - 1, record.end,
                                             '(');
    } else {
        from = std::make_unique<FileStretch>(file.get(), record.start, record.end);
    }
    JournalRecordReader reader(std::move(from));
    Cell* header = headerEnd != 0 ? kest::mklist(read.head, nullptr) : reader.Element();
    Cell* masters = reader.Element();
    Cell* models = reader.Element();
    if (!kest::ispair(header) || !kest::islist(masters) || !kest::islist(models))
        throw CKestException(kDamaged);
    Cell* fields = headerEnd != 0 ? nil : ReadHeaderTarget(header, read);
    templateRecord_ = read.head == kest::intern("toolModel");
    Model* model = nullptr;
    if (!read.id.empty()) {
        Target target;
        CheckTarget(kest::mklist(read.head, Str(read.id.c_str()), nullptr), target);
        model = target.model;
    }
    if (headerEnd == 0)
        ReadHeaderLists(fields, read);
    ObjectsHeader parsed;
    parsed.models = std::move(read.models);
    parsed.masters = std::move(read.masters);
    parsed.drawables = std::move(read.drawables);
    if (read.positioned) {
        parsed.modelPositions = std::move(read.modelPositions);
        parsed.masterPositions = std::move(read.masterPositions);
        parsed.drawablePositions = std::move(read.drawablePositions);
    }
    parsed.modelPositions.resize(parsed.models.size(), -1);
    parsed.masterPositions.resize(parsed.masters.size(), -1);
    parsed.drawablePositions.resize(parsed.drawables.size(), -1);
    // The complete records of the drawables: a list (nil when there are none).
    const int drawablesOpen = reader.OpenList();
    if (drawablesOpen == 0 && reader.Element() != nil)
        throw CKestException(kDamaged);
    // Drawables, named or written whole, need the model they belong to.
    if ((!parsed.drawables.empty() || drawablesOpen != 0) && model == nullptr)
        throw CKestException("Can't undo/redo (model inaccessible)");

    // Undo of a delete or cut and redo of a paste bring the objects back;
    // the others remove them again. What is brought back is read here, and
    // freed on every way out until it is placed.
    const bool recreate = AddsObjects(kind) ? redo : !redo;
    Recreated made(*this);
    if (recreate)
        ReadRecreated(kind, masters, models, made);
    std::optional<JournalRecordReader> behind;
    if (!recreate && drawablesOpen != 0 && !tail.empty()) {
        // Removed again: their records are passed over unread.
        behind.emplace(std::move(tail));
    } else if (drawablesOpen != 0) {
        ListRead records(reader.Channel(), drawablesOpen);
        if (recreate) {
            GuidScope drawableScope(document_.ProjectMap(), document_.TemplateMap(),
                                    model->IsToolModel());
            if (drawableScope.current != nullptr)
                records.LookAhead(&drawableScope.current->Texts(), &parsed.drawables);
            // A tool's design takes shapes alone: a record that would put a
            // place into it reads short and fails as damaged below.
            ReadDrawables(&document_, made.drawables, &drawableScope, nullptr, records, nullptr,
                          nullptr, model->HoldsShapesOnly());
        } else {
            while (records.Next() != nullptr)
                records.Release();
        }
    }
    Cell* form = behind ? behind->Rest() : reader.Rest();
    // A delete or cut keeps, as its last element, the geometry of what
    // followed it; older records have none and replay as before.
    const std::optional<Followers> followers =
        model != nullptr ? TakeFollowers(form, model, redo) : std::nullopt;
    // What the replay concerns: the drawables it takes away, or those it
    // brings back with what they go into and hang on. A record of a large
    // part of the diagram is taken whole at once, without looking them up.
    FollowerShapes untouched;
    const size_t concerns = recreate ? made.drawables.size() : parsed.drawables.size();
    if (followers.has_value() && concerns * 4 >= model->Drawables().size()) {
        untouched = CaptureFollowers(*model);
    } else if (followers.has_value()) {
        std::vector<Drawable*> concerned;
        if (recreate) {
            concerned = RecreatedReach(made.drawables);
        } else {
            concerned.reserve(parsed.drawables.size());
            for (const std::string& id : parsed.drawables) {
                if (Drawable* drawable = AsDrawable(scope_.Lookup(id.c_str())))
                    concerned.push_back(drawable);
            }
        }
        untouched = CaptureReplayed(kind, *model, std::move(concerned), *followers);
    }
    std::optional<FollowersGivingWay> givingWay;
    givingWay.emplace(untouched);
    // The call boxes of a created message's end places, before and after.
    ChangeContext before;
    ChangeContext after;
    if (kest::ispair(form)) {
        Cell* ends = Next(form);
        if (ends != nil) {
            before = ReadContext(Next(ends));
            after = ReadContext(Next(ends));
            if (ends != nil || parsed.drawables.size() != 1)
                throw CKestException(kDamaged);
        }
    }
    Link* message = nullptr;
    if (recreate) {
        RecreateObjects(kind, model, parsed, made);
        toSelectRegistered_ = model != nullptr;
        if (parsed.drawables.size() == 1)
            message = dynamic_cast<Link*>(LookupDrawable(parsed.drawables.front()));
        if (message != nullptr)
            RestoreLinkEnds(*message, after);
    } else {
        if (parsed.drawables.size() == 1)
            message = dynamic_cast<Link*>(LookupDrawable(parsed.drawables.front()));
        // The message's end places stay when it goes.
        Drawable* source = message != nullptr ? message->GetSourcePlace() : nullptr;
        Drawable* target = message != nullptr ? message->GetTargetPlace() : nullptr;
        RemoveObjects(kind, model, parsed);
        if (message != nullptr) {
            if (auto* place = dynamic_cast<ScenarioPlace*>(source); place && before.source)
                RestoreCallBoxes(*place, *before.source, before.sourcePoint);
            if (auto* place = dynamic_cast<ScenarioPlace*>(target); place && before.target)
                RestoreCallBoxes(*place, *before.target, before.targetPoint);
        }
    }
    givingWay.reset();
    if (followers.has_value())
        ApplyFollowers(model, *followers, untouched);
}

void UndoJournal::RemoveObjects(ChangeKind kind, Model* model, const ObjectsHeader& header) {
    // Everything is found before anything goes.
    std::vector<Drawable*> drawables;
    drawables.reserve(header.drawables.size());
    GuidLookAhead ahead(scope_.current != nullptr ? &scope_.current->Texts() : nullptr,
                        header.drawables.size(),
                        [&](size_t i) { return header.drawables[i].c_str(); });
    for (size_t i = 0; i < header.drawables.size(); ++i) {
        ahead.Ask(i);
        drawables.push_back(LookupDrawable(header.drawables[i]));
    }
    std::vector<Master*> masters;
    for (const std::string& id : header.masters) {
        Master* master = document_.Masters().FindByGuid(id.c_str());
        if (master == nullptr)
            throw CKestException("GUID map lookup failed");
        masters.push_back(master);
    }
    std::vector<Model*> models;
    for (const std::string& id : header.models) {
        auto* m = dynamic_cast<Model*>(document_.FindTopLevelModel(id.c_str()));
        if (m == nullptr)
            throw CKestException("GUID map lookup failed");
        models.push_back(m);
    }

    if (model != nullptr && !drawables.empty()) {
        // Members of groups leave their groups; the top-level drawables go
        // through the model's delete, which takes what hangs on them along.
        model->DeselectAll(nullptr, false);
        for (Drawable* drawable : drawables) {
            if (drawable->Parent() == nullptr)
                continue;
            std::unique_ptr<Drawable> out = model->TakeFromOwner(drawable);
            if (out == nullptr)
                continue;
            CountPlaceUses(out.get(), true, 0);
            held_.push_back(std::move(out));
        }
        // The top-level ones go as a delete of them would take them, without
        // being selected first: the selection is empty already.
        std::vector<Drawable*> listed;
        ListPositions top(&model->Drawables());
        for (Drawable* drawable : drawables) {
            if (drawable->Parent() == nullptr && top.Holds(drawable))
                listed.push_back(drawable);
        }
        if (!listed.empty()) {
            DrawableList taken = model->DeleteListed(&document_, listed);
            for (auto& drawable : taken) {
                // A lane leaves the chain and the lanes behind it close the gap.
                if (auto* lane = AsSwimlane(drawable.get())) {
                    Swimlane* next = lane->NextLane();
                    lane->Unlink(false);
                    if (next != nullptr) {
                        CRect shifted;
                        model->ShiftSwimlanes(&document_, next, 1 - lane->bounds.Width(), shifted);
                    }
                }
            }
            heldDrawables_.splice(heldDrawables_.end(), taken);
        }
    }
    // A paste counted the uses of its models' places; a delete did not.
    for (Model* m : models) {
        std::unique_ptr<Model> owned = document_.TakeModel(m);
        if (owned == nullptr)
            continue;
        if (AddsObjects(kind))
            CountModelUses(*owned, true);
        held_.push_back(std::move(owned));
    }
    for (Master* master : masters) {
        std::unique_ptr<Master> owned = document_.Masters().Remove(master, false);
        if (owned != nullptr)
            held_.push_back(std::move(owned));
    }
    DestroyHeld();
    modelToShow_ = model;
}

void UndoJournal::ReadRecreated(ChangeKind kind, Cell* masters, Cell* models, Recreated& made) {
    GuidScope projectScope(document_.ProjectMap(), document_.TemplateMap());
    for (Cell* rest = masters; rest != nil;) {
        Cell* record = Next(rest);
        if (!kest::ispair(record) || kest::car(record) != kest::intern("master"))
            throw CKestException("master sym expected");
        auto master = std::make_unique<Master>(nullptr);
        Master* reading = master.get();
        made.masters.push_back(std::move(master));
        reading->Persist(&projectScope, record);
        // The reader leaves the count to the places; the record's is the
        // count after the change.
        Cell* count = kest::cdr(kest::cdr(record));
        made.recordedUses.push_back(
            kest::ispair(count) && IsInteger(kest::car(count))
                ? int16_t(std::clamp<int32_t>(kest::car(count)->a.ival, 0, INT16_MAX))
                : int16_t(0));
        if (AddsObjects(kind))
            reading->refCount = 0;
    }
    for (Cell* rest = models; rest != nil;) {
        Cell* record = Next(rest);
        if (!HasHead(record, kest::sym::customModel))
            throw CKestException("model sym expected");
        Cell* fields = kest::cdr(record);
        Next(fields);
        const int32_t modelKind = NextInt(fields);
        std::unique_ptr<Model> m =
            CreateModelOfKind(document_.ProjectMap(), document_.Template(), modelKind);
        if (m == nullptr)
            throw CKestException(kDamaged);
        Model* reading = m.get();
        made.models.push_back(std::move(m));
        ReadModelRecord(&document_, *reading, &projectScope, record);
    }
}

UndoJournal::Recreated::Recreated(UndoJournal& journal) : journal(journal) {}

UndoJournal::Recreated::~Recreated() {
    journal.DiscardRecreated(*this);
}

void UndoJournal::DiscardRecreated(Recreated& made) {
    for (auto& drawable : made.drawables) {
        CountPlaceUses(drawable.get(), true, 0);
        DiscardDrawable(std::move(drawable), &scope_);
    }
    made.drawables.clear();
    for (auto& m : made.models) {
        if (m == nullptr)
            continue;
        CountModelUses(*m, true);
        DestroyObject(std::move(m));
    }
    made.models.clear();
    for (auto& master : made.masters)
        DestroyObject(std::move(master));
    made.masters.clear();
}

void UndoJournal::RecreateObjects(ChangeKind kind, Model* model, const ObjectsHeader& header,
                                  Cell* masters, Cell* models, Cell* drawables) {
    Recreated made(*this);
    ReadRecreated(kind, masters, models, made);
    if (drawables != nil) {
        GuidScope drawableScope(document_.ProjectMap(), document_.TemplateMap(),
                                model->IsToolModel());
        // A tool's design takes shapes alone: a record that would put a
        // place into it reads short and fails as damaged below.
        PersistDrawables(&document_, made.drawables, &drawableScope, nullptr, nullptr, drawables,
                         nullptr, model->HoldsShapesOnly());
    }
    RecreateObjects(kind, model, header, made);
}

void UndoJournal::RecreateObjects(ChangeKind kind, Model* model, const ObjectsHeader& header,
                                  Recreated& made) {
    GuidScope projectScope(document_.ProjectMap(), document_.TemplateMap());
    // The objects read are those the record names, in its order: what the
    // handler looks up afterwards is there.
    auto same = [](const auto& objects, const std::vector<std::string>& ids) {
        if (objects.size() != ids.size())
            return false;
        size_t i = 0;
        for (const auto& object : objects) {
            if (ids[i++] != object->Id().Text())
                return false;
        }
        return true;
    };
    if (!same(made.masters, header.masters) || !same(made.models, header.models) ||
        !same(made.drawables, header.drawables))
        throw CKestException(kDamaged);
    std::vector<std::unique_ptr<Master>>& newMasters = made.masters;
    std::vector<std::unique_ptr<Model>>& newModels = made.models;
    DrawableList& newDrawables = made.drawables;

    // In ascending order of their places, each goes back where it was.
    auto order = [](const std::vector<int32_t>& positions) {
        std::vector<size_t> indices(positions.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = i;
        std::stable_sort(indices.begin(), indices.end(), [&](size_t a, size_t b) {
            return uint32_t(positions[a]) < uint32_t(positions[b]);
        });
        return indices;
    };
    // The masters a create or paste made count their uses as they did
    // after it, whatever reading the places counted.
    if (AddsObjects(kind)) {
        for (size_t i = 0; i < newMasters.size(); ++i)
            newMasters[i]->refCount = made.recordedUses[i];
    }
    std::vector<Master*> masterList;
    for (size_t i : order(header.masterPositions)) {
        const int32_t position = header.masterPositions[i];
        masterList.push_back(newMasters[i].get());
        document_.InsertMasterAt(position < 0 ? document_.Masters().Count() : size_t(position),
                                 std::move(newMasters[i]));
    }
    std::vector<Model*> modelList;
    for (size_t i : order(header.modelPositions)) {
        const int32_t position = header.modelPositions[i];
        Model* m = newModels[i].get();
        modelList.push_back(m);
        // A delete left the uses of a removed model's places counted.
        if (!AddsObjects(kind))
            CountModelUses(*m, true);
        document_.InsertModelAt(position < 0 ? document_.ModelCount() : size_t(position),
                                std::move(newModels[i]));
    }
    for (Master* master : masterList)
        master->ResolveRefs(&document_, &projectScope, false);
    for (Model* m : modelList) {
        GuidScope modelScope(document_.ProjectMap(), document_.TemplateMap(), m->IsToolModel());
        m->ResolveRefs(&document_, &modelScope, false);
    }
    // A master's submodel that stayed in the project when the master went
    // lost its link back; it points to the master again.
    for (Master* master : masterList) {
        auto* submodel = dynamic_cast<Model*>(master->submodel);
        if (submodel != nullptr && submodel->parentMaster == nullptr)
            submodel->parentMaster = master;
    }
    // A lane comes back into its chain: the lanes behind it make room again.
    // Last removed first: each lane's record holds it where the removals
    // before it had shifted it, so the lanes come back in the reverse order
    // and each one's return shifts those already back behind it. Pasted
    // lanes made no room when they came (they chain only among themselves)
    // and their record holds each where it stood: they come back there.
    // The room is made before anything else goes back into a list: the
    // other drawables (a tag or place taken out of a lane that stays, a
    // link between places in one) left before any lane closed the gap, so
    // their record holds them where they stood, and shifted along with the
    // lanes they would come back displaced.
    const bool makeRoom = kind != ChangeKind::Paste;
    std::vector<Swimlane*> lanes;
    for (const auto& drawable : newDrawables) {
        if (auto* lane = AsSwimlane(drawable.get()))
            lanes.push_back(lane);
    }
    for (auto it = lanes.rbegin(); it != lanes.rend(); ++it) {
        Swimlane* lane = *it;
        lane->SetLaneModel(model);
        if (Swimlane* next = makeRoom ? lane->NextLane() : nullptr) {
            CRect shifted;
            model->ShiftSwimlanes(&document_, next, lane->bounds.Width() - 1, shifted);
        }
        lane->Relink();
    }
    // Each goes back into its own list: its group's members or the model's.
    // (a group names the list: null for the model's).
    // The list nodes move across whole, so that nothing is allocated again.
    std::vector<Drawable*> lists;
    std::vector<DrawableList> byList;
    std::vector<std::vector<int32_t>> positionsByList;
    size_t n = 0;
    toSelect_.reserve(toSelect_.size() + newDrawables.size());
    for (auto it = newDrawables.begin(); it != newDrawables.end();) {
        Drawable* drawable = it->get();
        toSelect_.push_back(drawable);
        Drawable* group = drawable->Parent();
        if (group != nullptr && group->MemberList() == nullptr) {
            // A parent that holds no members cannot take the drawable back:
            // it goes to the model's list, which holds it without a parent.
            group = nullptr;
            drawable->SetParent(nullptr);
        }
        size_t slot = std::find(lists.begin(), lists.end(), group) - lists.begin();
        if (slot == lists.size()) {
            lists.push_back(group);
            byList.emplace_back();
            positionsByList.emplace_back();
        }
        byList[slot].splice(byList[slot].end(), newDrawables, it++);
        positionsByList[slot].push_back(header.drawablePositions[n++]);
    }
    for (size_t slot = 0; slot < lists.size(); ++slot)
        model->InsertDrawables(byList[slot], positionsByList[slot], lists[slot]);
    modelToShow_ = model != nullptr ? model : (modelList.empty() ? nullptr : modelList.front());
}

} // namespace qm
