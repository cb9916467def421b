// The document's events: the comparison of the document with what its
// observers were last told, and the sending of the differences.
#include "document/DocumentEvents.h"

#include "document/CCASEDoc.h"
#include "drawables/Drawable.h"
#include "drawables/DrawableKinds.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/ToolModel.h"
#include "model/GuidMap.h"
#include "model/Master.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qm {

namespace {

void Unite(CRect& area, const CRect& rect) {
    CRect united;
    united.UnionRect(area, rect);
    area = united;
}

// Kinds whose replay may change a master's fields or members.
bool ReplayTouchesMasters(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::PropertyChanges:
    case ChangeKind::PlaceMasterSwitch:
    case ChangeKind::TextEdit:
    case ChangeKind::Replace:
    case ChangeKind::Annotation:
    case ChangeKind::AnnotationMultiple:
    case ChangeKind::Explode:
    case ChangeKind::ExplodeToExisting:
    case ChangeKind::BreakExplode:
    case ChangeKind::GroupAsPlace:
    case ChangeKind::UngroupPlace:
        return true;
    default:
        return false;
    }
}

// Where each drawable listed now stood in the list taken before, by address:
// the earlier index, or the earlier list's size for one not listed before.
// listed (sized like the earlier list) tells which earlier drawables are
// listed now. Most changes keep the order of what stays (a nudge, a delete
// that leaves gaps, an undo that puts drawables back among the others): the
// lists are walked side by side, a drawable not at the earlier list's next
// place is looked for a few places further on, and only the drawables met
// out of that order are looked up by address among the earlier ones left
// unmatched. A change of a few drawables in a large diagram then hashes
// nothing but those few. Addresses are compared, never read through.
template <class Earlier, class ForEachNow>
std::vector<size_t> MatchListed(const std::vector<Earlier>& earlier, size_t nowCount,
                                ForEachNow&& forEachNow, std::vector<bool>& listed) {
    constexpr size_t kLookAhead = 16;
    const size_t count = earlier.size();
    std::vector<size_t> at(nowCount, count);
    listed.assign(count, false);
    // Nothing was listed before (an undo into an emptied diagram).
    if (count == 0)
        return at;
    size_t matched = 0;
    std::vector<size_t> outOfOrder;
    size_t next = 0;
    size_t index = 0;
    // After drawables met out of order one after the other (past a block of
    // drawables that left) the look-ahead doubles, within a budget of
    // places looked at that keeps the whole walk linear.
    size_t missed = 0;
    size_t budget = 2 * count;
    forEachNow([&](const Drawable* drawable) {
        const size_t here = index++;
        size_t reach = kLookAhead;
        if (missed > 0) {
            const size_t wider = kLookAhead << std::min<size_t>(missed, 40);
            if (wider - kLookAhead <= budget) {
                reach = wider;
                budget -= wider - kLookAhead;
            }
        }
        const size_t end = next + std::min(reach, count - std::min(next, count));
        for (size_t i = next; i < end; ++i) {
            if (earlier[i].drawable == drawable) {
                at[here] = i;
                listed[i] = true;
                ++matched;
                next = i + 1;
                missed = 0;
                return;
            }
        }
        ++missed;
        outOfOrder.push_back(here);
    });
    // Every earlier drawable matched: the others listed now are new.
    if (outOfOrder.empty() || matched == count)
        return at;
    // A drawable listed now and before but out of order is one of the
    // earlier ones left unmatched: only those are looked up.
    std::vector<const Drawable*> now(nowCount, nullptr);
    index = 0;
    forEachNow([&](const Drawable* drawable) { now[index++] = drawable; });
    std::unordered_set<const Drawable*> wanted;
    wanted.reserve(outOfOrder.size());
    for (size_t here : outOfOrder)
        wanted.insert(now[here]);
    std::unordered_map<const Drawable*, size_t> unmatched;
    for (size_t i = 0; i < count; ++i)
        if (!listed[i] && wanted.count(earlier[i].drawable) != 0)
            unmatched.emplace(earlier[i].drawable, i);
    for (size_t here : outOfOrder) {
        const auto found = unmatched.find(now[here]);
        if (found != unmatched.end()) {
            at[here] = found->second;
            listed[found->second] = true;
        }
    }
    return at;
}

// Marks the events as going out for the length of a scope.
struct SendingScope {
    explicit SendingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~SendingScope() { flag_ = false; }
    SendingScope(const SendingScope&) = delete;
    SendingScope& operator=(const SendingScope&) = delete;

  private:
    bool& flag_;
};

} // namespace

void DocumentEvents::AddObserver(DocumentObserver* observer) {
    if (observer != nullptr &&
        std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DocumentEvents::RemoveObserver(DocumentObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DocumentEvents::BeginGroup() {
    groupHeld_ = true;
    notesAtGroup_ = notes_;
    wholeBeforeGroup_ = wholeNext_;
    wholeNext_ = true;
}

void DocumentEvents::EndGroup() {
    groupHeld_ = false;
    if (notes_ != notesAtGroup_) {
        Publish();
        return;
    }
    // Nothing was recorded or noted in the group (a label edit ended with
    // its text as it was, on a zoom or a click): what may have changed is
    // the selection, and the models' counts tell whether more did.
    wholeNext_ = wholeBeforeGroup_;
    PublishSelection();
}

void DocumentEvents::NoteChanged(ModelObject* model, ModelObject* current,
                                 const std::vector<ModelObject*>& changed, ChangeReach reach) {
    ++notes_;
    if (reach == ChangeReach::Named)
        namedNoted_ = true;
    else
        wholeNext_ = true;
    const auto* target = dynamic_cast<const Model*>(model);
    if (const auto* tool = dynamic_cast<const ToolModel*>(model))
        touchedTools_.push_back(tool->Id().Text());
    // The model a change names is compared even when none of its drawables
    // is named. The list of the model last met is kept at hand: a change of
    // a large diagram names thousands of drawables of one model.
    const Model* listed = nullptr;
    std::vector<std::string>* list = nullptr;
    if (target != nullptr) {
        listed = target;
        list = &touched_[target->Id().Text()];
        list->reserve(list->size() + changed.size() + 1);
    }
    auto note = [&](const ModelObject* object) {
        if (object == nullptr)
            return;
        // Drawables first: a change of a large diagram names thousands.
        const Drawable* drawable = AsDrawable(object);
        if (drawable == nullptr) {
            if (const auto* master = dynamic_cast<const Master*>(object))
                touchedMasters_.push_back(master->Id().Text());
            return;
        }
        const Model* in = target;
        if (in == nullptr)
            in = document_.FindModelOfDrawable(drawable);
        if (in == nullptr)
            return;
        if (in != listed) {
            listed = in;
            list = &touched_[in->Id().Text()];
        }
        list->emplace_back(drawable->Id().Text());
    };
    note(current);
    for (const ModelObject* object : changed)
        note(object);
}

void DocumentEvents::NoteReplayed(ChangeKind kind, Model* toShow,
                                  const std::vector<Drawable*>& toSelect, bool registered) {
    ++notes_;
    wholeNext_ = true;
    if (ReplayTouchesMasters(kind))
        mastersReplayed_ = true;
    if (toShow == nullptr)
        return;
    if (dynamic_cast<const ToolModel*>(toShow) != nullptr)
        touchedTools_.push_back(toShow->Id().Text());
    toShow_ = toShow->Id().Text();
    toSelect_.clear();
    toSelectHeld_.clear();
    toSelectModel_ = nullptr;
    const GuidMap* map = MapOf(*toShow);
    if (registered && map != nullptr) {
        toSelectModel_ = toShow;
        toSelectAt_ = map->TextChanges();
    }
    auto& touched = touched_[*toShow_];
    toSelect_.reserve(toSelect.size());
    touched.reserve(touched.size() + toSelect.size());
    if (toSelectModel_ != nullptr)
        toSelectHeld_.reserve(toSelect.size());
    for (Drawable* drawable : toSelect) {
        if (drawable == nullptr)
            continue;
        toSelect_.emplace_back(drawable->Id().Text());
        touched.push_back(toSelect_.back());
        if (toSelectModel_ != nullptr)
            toSelectHeld_.push_back(drawable);
    }
}

DocumentEvents::ModelState DocumentEvents::StateOf(Model& model) {
    ModelState state{
        &model, model.Id().Text(), model.name, model.ChangeCount(), model.ContentChangeCount(), {}};
    state.drawables.reserve(model.Drawables().size());
    for (const auto& drawable : model.Drawables())
        state.drawables.push_back(
            {drawable.get(), drawable->Id(), drawable->repaintRect, drawable->IsSelected()});
    return state;
}

template <class Call> void DocumentEvents::Send(Call&& call) {
    const std::vector<DocumentObserver*> observers = observers_;
    for (DocumentObserver* observer : observers) {
        // An observer removed by an earlier one hears no more.
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            call(*observer);
    }
}

void DocumentEvents::NoteReplayComing() {
    Send([](DocumentObserver& o) { o.ReplayComing(); });
}

void DocumentEvents::NoteMaster(const Master* master) {
    if (master == nullptr)
        return;
    ++notes_;
    // Masters made or used by a run are listed in the order noted, which the
    // comparison of the whole collection keeps.
    notedMasters_.push_back(master->Id().Text());
    wholeNext_ = true;
}

void DocumentEvents::NoteProjectTreeChanged() {
    Send([](DocumentObserver& o) { o.ProjectTreeChanged(); });
}

void DocumentEvents::CompareDrawables(Model& model, const ModelState* before) {
    if (before == nullptr)
        return;
    // Where each drawable stood before (see MatchListed).
    std::vector<bool> listed;
    const std::vector<size_t> earlierAt = MatchListed(
        before->drawables, model.Drawables().size(),
        [&model](auto&& visit) {
            for (const auto& owned : model.Drawables())
                visit(owned.get());
        },
        listed);
    // The earlier drawables still listed under the id they had.
    std::vector<bool> kept(before->drawables.size(), false);
    CRect area;
    bool selection = false;
    size_t highest = 0;
    bool any = false;
    // The ids the change named, looked at in place (a nudge of a whole
    // diagram names every drawable), and only for a drawable whose own
    // rectangles do not already put it in the area.
    const auto touchedAt = touched_.find(model.Id().Text());
    std::unordered_set<std::string_view> touched;
    auto isTouched = [&](std::string_view id) {
        if (touchedAt == touched_.end())
            return false;
        // A change of a few drawables names a few: those are compared as
        // they are, without hashing every id of the diagram.
        const std::vector<std::string>& names = touchedAt->second;
        if (names.size() <= 8)
            return std::find(names.begin(), names.end(), id) != names.end();
        if (touched.empty()) {
            touched.reserve(names.size());
            for (const std::string& named : names)
                touched.insert(named);
        }
        return touched.count(id) != 0;
    };
    size_t index = 0;
    for (const auto& owned : model.Drawables()) {
        const Drawable* drawable = owned.get();
        const CRect& rect = drawable->repaintRect;
        const size_t at = earlierAt[index++];
        if (at == before->drawables.size() || !(before->drawables[at].id == drawable->Id())) {
            Unite(area, rect);
            selection = selection || drawable->IsSelected();
            any = true;
            continue;
        }
        const DrawableState& old = before->drawables[at];
        kept[at] = true;
        const bool reordered = any && at < highest;
        highest = std::max(highest, at);
        any = true;
        if (old.rect != rect || reordered) {
            Unite(area, old.rect);
            Unite(area, rect);
        } else if (isTouched(old.id.Text())) {
            Unite(area, rect);
        }
        if (old.selected != drawable->IsSelected())
            selection = true;
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i])
            continue;
        const DrawableState& old = before->drawables[i];
        Unite(area, old.rect);
        selection = selection || old.selected;
    }
    if (!area.IsRectEmpty()) {
        model.NoteChanged();
        Send([&](DocumentObserver& o) { o.DrawablesChanged(model, area); });
    }
    if (selection)
        Send([&](DocumentObserver& o) { o.SelectionChanged(model); });
}

bool DocumentEvents::Confined() const {
    return namedNoted_ && !wholeNext_;
}

bool DocumentEvents::ModelMayHaveChanged(const Model& model, const ModelState& before) const {
    return model.ChangeCount() != before.changeCount ||
           model.Drawables().size() != before.drawables.size() || touched_.count(before.id) != 0;
}

void DocumentEvents::CompareMasters(bool confined, std::vector<Master*>& changed,
                                    std::vector<Guid>& removedIds) const {
    const MasterCollection& collection = document_.Masters();
    if (confined && collection.ChangeCount() == mastersChangeCount_ &&
        collection.Count() == masters_.size()) {
        // The collection is as it was: the named masters alone changed, in
        // collection order.
        std::vector<size_t> positions;
        for (const std::string& id : touchedMasters_) {
            for (GuidMap* map : {document_.ProjectMap(), document_.TemplateMap()}) {
                auto* master =
                    map != nullptr ? dynamic_cast<Master*>(map->Lookup(id.c_str())) : nullptr;
                const auto at = master != nullptr ? masterAt_.find(master) : masterAt_.end();
                if (at != masterAt_.end() && masters_[at->second].id == id) {
                    positions.push_back(at->second);
                    break;
                }
            }
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        for (size_t at : positions)
            changed.push_back(collection.At(at));
        return;
    }
    const std::unordered_set<std::string> touchedMasters(touchedMasters_.begin(),
                                                         touchedMasters_.end());
    // The masters noted made or used come first, in the order noted.
    std::unordered_set<std::string> reported;
    if (!notedMasters_.empty()) {
        std::unordered_map<std::string, Master*> listed;
        for (const auto& master : collection.Masters())
            listed.emplace(master->Id().Text(), master.get());
        for (const std::string& id : notedMasters_) {
            const auto found = listed.find(id);
            if (found != listed.end() && reported.insert(id).second)
                changed.push_back(found->second);
        }
    }
    // A master still in the collection under the id it had is not gone:
    // only the others are looked up in the id maps.
    // Most changes leave the collection in the order taken: each master is
    // first looked for at its own position, and by address only otherwise.
    std::vector<bool> stayed(masters_.size(), false);
    size_t index = 0;
    for (const auto& master : collection.Masters()) {
        const std::string_view id = master->Id().Text();
        size_t at = index++;
        if (at >= masters_.size() || masters_[at].master != master.get()) {
            const auto known = masterAt_.find(master.get());
            at = known != masterAt_.end() ? known->second : masters_.size();
        }
        const bool same = at < masters_.size() && masters_[at].id == id;
        if (same)
            stayed[at] = true;
        if (!same || mastersReplayed_ || (!touchedMasters.empty() || !reported.empty())) {
            const std::string text(id);
            if ((!same || touchedMasters.count(text) != 0 || mastersReplayed_) &&
                reported.count(text) == 0)
                changed.push_back(master.get());
        }
    }
    for (size_t i = 0; i < masters_.size(); ++i)
        if (!stayed[i] && !Registered(masters_[i].id))
            removedIds.push_back(Guid(Guid::FromText{masters_[i].id.c_str()}));
}

void DocumentEvents::TakeMasters(bool whole) {
    const MasterCollection& collection = document_.Masters();
    if (!whole && collection.ChangeCount() == mastersChangeCount_ &&
        collection.Count() == masters_.size())
        return;
    // A collection that holds the masters taken, under their ids and in
    // their order, is kept as taken: a large project's edits of drawables
    // then do not make the list and its index again.
    if (collection.Count() == masters_.size()) {
        size_t at = 0;
        bool same = true;
        for (const auto& master : collection.Masters()) {
            const MasterState& taken = masters_[at++];
            if (taken.master != master.get() || taken.id != master->Id().Text()) {
                same = false;
                break;
            }
        }
        if (same) {
            mastersChangeCount_ = collection.ChangeCount();
            return;
        }
    }
    masters_.clear();
    masterAt_.clear();
    masters_.reserve(collection.Count());
    masterAt_.reserve(collection.Count());
    for (const auto& master : collection.Masters()) {
        masterAt_.emplace(master.get(), masters_.size());
        masters_.push_back({master.get(), master->Id().Text()});
    }
    mastersChangeCount_ = collection.ChangeCount();
}

bool DocumentEvents::Registered(const std::string& id) const {
    for (GuidMap* map : {document_.ProjectMap(), document_.TemplateMap()})
        if (map != nullptr && map->Lookup(id.c_str()) != nullptr)
            return true;
    return false;
}

void DocumentEvents::NoteUnregistered(std::vector<std::string> ids, uint64_t before,
                                      uint64_t after) {
    // Ids noted before hold on only when the map did not change between.
    if (unregisteredAt_ != before)
        unregistered_.clear();
    if (unregistered_.empty())
        unregistered_ = std::move(ids);
    else
        unregistered_.insert(unregistered_.end(), std::make_move_iterator(ids.begin()),
                             std::make_move_iterator(ids.end()));
    unregisteredAt_ = after;
}

DocumentEvents::RegisteredCheck::RegisteredCheck(const DocumentEvents& events) : events_(events) {
    const GuidMap* project = events.document_.ProjectMap();
    noted_ = project != nullptr && !events.unregistered_.empty() &&
             project->TextChanges() == events.unregisteredAt_;
}

bool DocumentEvents::RegisteredCheck::Noted(const std::string& id) {
    const std::vector<std::string>& ids = events_.unregistered_;
    if (next_ < ids.size() && ids[next_] == id) {
        ++next_;
        return true;
    }
    if (all_.empty()) {
        all_.reserve(ids.size());
        for (const std::string& noted : ids)
            all_.insert(noted);
    }
    return all_.count(id) != 0;
}

bool DocumentEvents::RegisteredCheck::operator()(const std::string& id) {
    if (!noted_ || !Noted(id))
        return events_.Registered(id);
    const GuidMap* notation = events_.document_.TemplateMap();
    return notation != nullptr && notation->Lookup(id.c_str()) != nullptr;
}

void DocumentEvents::Publish() {
    if (Held() || sending_)
        return;
    SendingScope sending(sending_);
    // With nobody listening (a batch run, a script run without a window),
    // what left the project is of no use: no list of it is made. What the
    // project holds is still taken, as the base of the next events.
    const bool heard = !observers_.empty();

    bool confined = Confined();
    const size_t count = document_.ModelCount();
    // A confined change leaves the model list as it was (a renamed model
    // aside); a list that changed is compared whole.
    if (confined && count == models_.size()) {
        for (size_t i = 0; i < count && confined; ++i) {
            const Model* model = document_.GetModelAt(i);
            confined = models_[i].model == model && models_[i].id == model->Id().Text();
        }
    } else {
        confined = false;
    }

    // Which models' drawables are taken again and compared.
    std::vector<bool> compared(count, true);
    std::unordered_map<const Model*, size_t> earlierAt;
    earlierAt.reserve(models_.size());
    for (size_t i = 0; i < models_.size(); ++i)
        earlierAt.emplace(models_[i].model, i);
    auto findBefore = [&](const Model* model) -> const ModelState* {
        const auto at = earlierAt.find(model);
        if (at == earlierAt.end() || models_[at->second].id != model->Id().Text())
            return nullptr;
        return &models_[at->second];
    };

    std::vector<ModelState> now;
    now.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Model& model = *document_.GetModelAt(i);
        if (confined && !ModelMayHaveChanged(model, models_[i])) {
            compared[i] = false;
            // Only the name may differ; the drawables are as they were.
            now.push_back({&model,
                           models_[i].id,
                           model.name,
                           models_[i].changeCount,
                           models_[i].contentCount,
                           {}});
            now.back().drawables.swap(models_[i].drawables);
            continue;
        }
        now.push_back(StateOf(model));
    }

    std::vector<Model*> added;
    std::vector<Model*> renamed;
    std::vector<Model*> moved;
    std::vector<Model*> removedModels;
    std::vector<Guid> removedIds;
    size_t highest = 0;
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        Model* model = document_.GetModelAt(i);
        const ModelState* before = findBefore(model);
        if (before == nullptr) {
            added.push_back(model);
            continue;
        }
        const size_t at = static_cast<size_t>(before - models_.data());
        if (any && at < highest)
            moved.push_back(model);
        highest = std::max(highest, at);
        any = true;
        if (before->name != model->name)
            renamed.push_back(model);
    }
    if (!confined && heard) {
        std::unordered_map<const Model*, const std::string*> listed;
        listed.reserve(now.size());
        for (const ModelState& state : now)
            listed.emplace(state.model, &state.id);
        for (const ModelState& before : models_) {
            const auto found = listed.find(before.model);
            if (found != listed.end() && *found->second == before.id)
                continue;
            // A model that left the list is still owned by the document (its
            // removed models) while its id is registered; otherwise it is gone.
            if (Registered(before.id)) {
                for (const auto& model : document_.RemovedModels())
                    if (model.get() == before.model)
                        removedModels.push_back(model.get());
            } else {
                removedIds.push_back(Guid(Guid::FromText{before.id.c_str()}));
            }
        }
    }

    std::vector<Master*> mastersChanged;
    if (heard)
        CompareMasters(confined, mastersChanged, removedIds);

    // Top-level drawables that left their model and the project.
    RegisteredCheck registered(*this);
    for (size_t i = 0; i < count && heard; ++i) {
        if (!compared[i])
            continue;
        const ModelState& state = now[i];
        const ModelState* earlier = findBefore(state.model);
        if (earlier == nullptr)
            continue;
        // None left when there were none (an undo into an emptied diagram)
        // or when they are the very ones listed, in their order (a move of
        // everything): the set of a large diagram is made only otherwise.
        if (earlier->drawables.empty() ||
            std::equal(earlier->drawables.begin(), earlier->drawables.end(),
                       state.drawables.begin(), state.drawables.end(),
                       [](const DrawableState& a, const DrawableState& b) {
                           return a.drawable == b.drawable;
                       }))
            continue;
        std::vector<bool> listed;
        MatchListed(
            earlier->drawables, state.drawables.size(),
            [&state](auto&& visit) {
                for (const DrawableState& d : state.drawables)
                    visit(d.drawable);
            },
            listed);
        for (size_t at = 0; at < listed.size(); ++at) {
            const DrawableState& old = earlier->drawables[at];
            if (!listed[at] && !registered(old.id.Text()))
                removedIds.push_back(old.id);
        }
    }

    std::vector<ModelState> before = std::move(models_);
    models_ = std::move(now);
    TakeMasters(!confined);
    std::unordered_map<const Model*, size_t> beforeAt;
    beforeAt.reserve(before.size());
    for (size_t i = 0; i < before.size(); ++i)
        beforeAt[before[i].model] = i; // the last of a model listed twice

    if (!removedIds.empty())
        Send([&](DocumentObserver& o) { o.ObjectsRemoved(removedIds); });
    if (!removedModels.empty())
        Send([&](DocumentObserver& o) { o.ModelsChanged(ModelsChange::Removed, removedModels); });
    if (!added.empty())
        Send([&](DocumentObserver& o) { o.ModelsChanged(ModelsChange::Added, added); });
    if (!renamed.empty())
        Send([&](DocumentObserver& o) { o.ModelsChanged(ModelsChange::Renamed, renamed); });
    if (!moved.empty())
        Send([&](DocumentObserver& o) { o.ModelsChanged(ModelsChange::Moved, moved); });
    if (!mastersChanged.empty())
        Send([&](DocumentObserver& o) { o.MastersChanged(mastersChanged); });
    for (size_t i = 0; i < document_.ModelCount(); ++i) {
        if (i < compared.size() && !compared[i])
            continue;
        Model* model = document_.GetModelAt(i);
        const ModelState* earlier = nullptr;
        if (const auto at = beforeAt.find(model); at != beforeAt.end())
            if (before[at->second].id == model->Id().Text())
                earlier = &before[at->second];
        CompareDrawables(*model, earlier);
        // The comparison's own mark of the change is no change to look at.
        if (i < models_.size() && models_[i].model == model) {
            models_[i].changeCount = model->ChangeCount();
            models_[i].contentCount = model->ContentChangeCount();
        }
    }
    touched_.clear();
    touchedMasters_.clear();
    notedMasters_.clear();
    unregistered_.clear();
    mastersReplayed_ = false;
    wholeNext_ = false;
    namedNoted_ = false;
    std::vector<std::string> tools = std::move(touchedTools_);
    touchedTools_.clear();
    std::sort(tools.begin(), tools.end());
    tools.erase(std::unique(tools.begin(), tools.end()), tools.end());
    for (const std::string& id : tools)
        if (auto* tool = dynamic_cast<ToolModel*>(StillHeld(id)))
            Send([&](DocumentObserver& o) { o.ToolChanged(*tool); });

    SendCurrentAndModified();
    if (toShow_.has_value()) {
        const std::string shown = std::move(*toShow_);
        toShow_.reset();
        Model* model = StillHeld(shown);
        std::vector<Drawable*> select;
        const GuidMap* map = model != nullptr ? MapOf(*model) : nullptr;
        if (model != nullptr && model == toSelectModel_ && map != nullptr &&
            map->TextChanges() == toSelectAt_) {
            // Registered when noted, and the map has not changed since.
            select = std::move(toSelectHeld_);
        } else {
            for (const std::string& id : toSelect_)
                if (Drawable* drawable = model != nullptr ? DrawableOf(id, *model) : nullptr)
                    select.push_back(drawable);
        }
        toSelect_.clear();
        toSelectHeld_.clear();
        toSelectModel_ = nullptr;
        if (model != nullptr)
            Send([&](DocumentObserver& o) { o.ReplayShows(*model, select); });
    }
}

void DocumentEvents::SendCurrentAndModified() {
    Model* current = document_.CurrentModel();
    if (current != current_) {
        current_ = current;
        Send([&](DocumentObserver& o) { o.CurrentModelChanged(current); });
    }
    if (document_.IsModified() != modified_) {
        modified_ = document_.IsModified();
        Send([&](DocumentObserver& o) { o.ModifiedChanged(modified_); });
    }
}

bool DocumentEvents::NothingNoted() const {
    return !wholeNext_ && !namedNoted_ && touched_.empty() && touchedMasters_.empty() &&
           notedMasters_.empty() && touchedTools_.empty() && !mastersReplayed_ &&
           !toShow_.has_value();
}

void DocumentEvents::PublishSelection() {
    if (Held() || sending_)
        return;
    // Only when nothing else is known to have changed since the last events,
    // the model list and the masters collection are as they were, and no
    // model's drawables changed but in their selection; otherwise the
    // comparison of everything.
    bool selectionOnly = NothingNoted() && document_.ModelCount() == models_.size() &&
                         document_.Masters().ChangeCount() == mastersChangeCount_ &&
                         document_.Masters().Count() == masters_.size();
    for (size_t i = 0; i < models_.size() && selectionOnly; ++i) {
        const Model* model = document_.GetModelAt(i);
        const ModelState& state = models_[i];
        selectionOnly = state.model == model && state.contentCount == model->ContentChangeCount() &&
                        state.drawables.size() == model->Drawables().size() &&
                        state.name == model->name && state.id == model->Id().Text();
    }
    // The drawables of a model whose content stayed are the ones listed, in
    // their order; only the selection bits are read again.
    std::vector<size_t> selectionMoved;
    for (size_t i = 0; i < models_.size() && selectionOnly; ++i) {
        const Model* model = document_.GetModelAt(i);
        const ModelState& state = models_[i];
        if (state.changeCount == model->ChangeCount())
            continue;
        size_t at = 0;
        for (const auto& owned : model->Drawables())
            selectionOnly = selectionOnly && state.drawables[at++].drawable == owned.get();
        selectionMoved.push_back(i);
    }
    if (!selectionOnly) {
        Publish();
        return;
    }
    SendingScope sending(sending_);
    std::vector<Model*> selectionChanged;
    for (size_t i : selectionMoved) {
        Model* model = document_.GetModelAt(i);
        ModelState& state = models_[i];
        bool changed = false;
        size_t at = 0;
        for (const auto& owned : model->Drawables()) {
            DrawableState& drawable = state.drawables[at++];
            const bool selected = owned->IsSelected();
            changed = changed || drawable.selected != selected;
            drawable.selected = selected;
        }
        state.changeCount = model->ChangeCount();
        if (changed)
            selectionChanged.push_back(model);
    }
    for (Model* model : selectionChanged)
        Send([&](DocumentObserver& o) { o.SelectionChanged(*model); });
    SendCurrentAndModified();
}

Model* DocumentEvents::StillHeld(const std::string& id) const {
    for (size_t i = 0; i < document_.ModelCount(); ++i)
        if (Model* model = document_.GetModelAt(i); model->Id().Text() == id)
            return model;
    if (const NotationTemplate* notation = document_.Template())
        for (int i = 0; i < notation->ToolCount(); ++i)
            if (Model* tool = notation->ToolAt(i); tool != nullptr && tool->Id().Text() == id)
                return tool;
    return nullptr;
}

GuidMap* DocumentEvents::MapOf(const Model& model) const {
    // A paste keeps the ids its target's map does not hold: a drawable of a
    // tool's design and one of a diagram may share an id, each in its map.
    return model.IsToolModel() ? document_.TemplateMap() : document_.ProjectMap();
}

Drawable* DocumentEvents::DrawableOf(const std::string& id, const Model& model) const {
    GuidMap* map = MapOf(model);
    return map != nullptr ? dynamic_cast<Drawable*>(map->Lookup(id.c_str())) : nullptr;
}

void DocumentEvents::NoteModified() {
    if (Held() || sending_ || document_.IsModified() == modified_)
        return;
    modified_ = document_.IsModified();
    Send([&](DocumentObserver& o) { o.ModifiedChanged(modified_); });
}

void DocumentEvents::NoteCurrentModel() {
    Model* current = document_.CurrentModel();
    if (Held() || sending_ || current == current_)
        return;
    current_ = current;
    Send([&](DocumentObserver& o) { o.CurrentModelChanged(current); });
}

void DocumentEvents::Forget() {
    models_.clear();
    for (size_t i = 0; i < document_.ModelCount(); ++i)
        models_.push_back(StateOf(*document_.GetModelAt(i)));
    TakeMasters(true);
    current_ = document_.CurrentModel();
    modified_ = document_.IsModified();
    touched_.clear();
    touchedMasters_.clear();
    notedMasters_.clear();
    touchedTools_.clear();
    unregistered_.clear();
    mastersReplayed_ = false;
    wholeNext_ = false;
    namedNoted_ = false;
    toShow_.reset();
    toSelect_.clear();
    toSelectHeld_.clear();
    toSelectModel_ = nullptr;
}

} // namespace qm
