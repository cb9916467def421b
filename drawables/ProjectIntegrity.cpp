// The integrity checker of a project. One walk enters every master, member
// record, model, drawable and junction in a table by id (which finds ids
// held twice) and in a table of the model each drawable lies in; a second
// pass over what the walk gathered checks each reference against those
// tables, so that the whole check stays linear in the size of the project.
#include "drawables/ProjectIntegrity.h"

#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/Primitives.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/Tag.h"
#include "model/GuidMap.h"
#include "model/MasterCollection.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qm {

namespace {

std::string DrawableName(const Drawable* drawable) {
    const char* what = "drawable";
    if (dynamic_cast<const Junction*>(drawable) != nullptr)
        what = "junction";
    else if (drawable->IsSwimlane())
        what = "swimlane";
    else if (drawable->IsPlaceGroup())
        what = "place group";
    else if (drawable->IsPlace())
        what = "place";
    else if (drawable->IsLink())
        what = "link";
    else if (drawable->IsFloater())
        what = "message";
    else if (drawable->IsTag())
        what = "tag";
    else if (drawable->IsGroup())
        what = "group";
    return std::string(what) + " '" + drawable->guid.Text() + "'";
}

bool PointInRange(CPoint p) {
    return RectInRange(CRect(p.x, p.y, p.x, p.y));
}

// What a record of the drawable writes and its reader refuses: coordinates
// outside the diagram range, a link or line with too few or too many
// vertices. A project that holds one saves a file that does not read back.
// The first finding is named, with the field it was found in.
const char* UnwritableField(const Drawable& drawable) {
    if (!RectInRange(drawable.bounds))
        return "bounds";
    if (!RectInRange(drawable.repaintRect))
        return "repaint rectangle";
    if (!RectInRange(drawable.labelRect))
        return "label rectangle";
    auto pointsInRange = [](const std::vector<CPoint>& points) {
        return std::all_of(points.begin(), points.end(), PointInRange);
    };
    if (const auto* link = dynamic_cast<const Link*>(&drawable)) {
        if (link->VertexCount() < 2 || link->VertexCount() > kMaxLinkVertices)
            return "vertex count";
        if (!pointsInRange(link->Vertices()))
            return "vertices";
        if (!RectInRange(link->nameRect) || !RectInRange(link->sourceLabelRect) ||
            !RectInRange(link->targetLabelRect))
            return "name or end-label rectangles";
        return nullptr;
    }
    if (const auto* line = dynamic_cast<const LinePrimitive*>(&drawable)) {
        if (line->GetVertexCount() > kMaxVertices)
            return "vertex count";
        return pointsInRange(line->vertices) ? nullptr : "vertices";
    }
    if (const auto* floater = dynamic_cast<const Floater*>(&drawable)) {
        if (floater->segment < 0 || floater->segment >= kMaxLinkVertices)
            return "segment";
        for (CPoint p : {floater->arrowTail, floater->arrowHead, floater->localPosition,
                         floater->frameOrigin, floater->frameAxis}) {
            if (!PointInRange(p))
                return "message points";
        }
    }
    if (const auto* tag = dynamic_cast<const Tag*>(&drawable))
        return PointInRange(tag->anchor) ? nullptr : "anchor";
    if (const auto* junction = dynamic_cast<const Junction*>(&drawable))
        return PointInRange(junction->point) ? nullptr : "point";
    if (const auto* scenario = dynamic_cast<const ScenarioPlace*>(&drawable)) {
        if (!PointInRange(scenario->lifeLinePoint))
            return "life-line point";
        const std::vector<CRect>& boxes = scenario->callBoxes.boxes;
        if (!std::all_of(boxes.begin(), boxes.end(), RectInRange))
            return "call boxes";
    }
    return nullptr;
}

// A group that frames its members (see PrimitiveGroup::FramesItsMembers)
// encloses them: a member outside the frame is a frame that changes on its
// own later (a flip undone and redone about another centre).
const char* GroupFrameFault(const Drawable& drawable) {
    const auto* group = dynamic_cast<const PrimitiveGroup*>(&drawable);
    if (group == nullptr || !group->FramesItsMembers() || group->MemberList() == nullptr)
        return nullptr;
    for (const auto& member : *group->MemberList()) {
        if (member->bounds.IsRectEmpty())
            continue;
        CRect grown;
        grown.UnionRect(group->bounds, member->bounds);
        if (grown != group->bounds)
            return "a frame that does not enclose its members";
    }
    return nullptr;
}

void CheckDesignDrawable(const Model& design, const Drawable& drawable, int depth,
                         std::vector<std::string>& findings) {
    const std::string name = DrawableName(&drawable) + " of tool design '" + design.name + "'";
    if (const char* fault = GroupFrameFault(drawable))
        findings.push_back(name + " has " + fault);
    if (const char* field = UnwritableField(drawable))
        findings.push_back(name + " has " + field + " the file cannot hold");
    if (depth > 64)
        return;
    if (const DrawableList* members = drawable.MemberList()) {
        for (const auto& member : *members)
            CheckDesignDrawable(design, *member, depth + 1, findings);
    }
}

class Checker {
  public:
    Checker(const MasterCollection& masters, std::span<const Model* const> models,
            const GuidMap* map)
        : masters_(masters), models_(models), map_(map) {}

    std::vector<std::string> Run() {
        for (const Model* model : models_)
            modelSet_.insert(model);
        for (const auto& master : masters_.Masters())
            CheckMaster(*master);
        for (const Model* model : models_)
            WalkModel(*model);
        CheckReferences();
        CheckReferenceCounts();
        return std::move(findings_);
    }

  private:
    void Find(std::string text) { findings_.push_back(std::move(text)); }

    // Enters the object under its id: no id, a second holder of an id, or a
    // map that does not answer the id with the object are findings. Any
    // characters are fine: the file writes an id as a string, with carets
    // before the controls, quotes and carets it holds, and reads it back as
    // it was (a project read from a file may hold ids no generator made).
    void Enter(const ModelObject* object, const std::string& name, bool registered = true) {
        const char* id = object->guid.Text();
        if (object->guid.IsEmpty()) {
            Find(name + " has no id");
            return;
        }
        auto [it, added] = ids_.emplace(std::string_view(id), name);
        if (!added)
            Find("id '" + std::string(id) + "' is held by both " + it->second + " and " + name);
        if (!registered)
            return;
        if (object->IsDetached())
            Find(name + " is detached from the project's id map");
        else if (map_ != nullptr && map_->Lookup(id) != object)
            Find(name + " is not what the project's id map holds under its id");
    }

    template <class List>
    void EnterMembers(const Master& master, const List& list, const char* what,
                      const std::string& masterName) {
        for (const auto& member : list) {
            const std::string name =
                std::string(what) + " '" + member->guid.Text() + "' of " + masterName;
            // Member records are found through their master, not the map.
            Enter(member.get(), name, false);
            if (member->owner != &master)
                Find(name + " names another master as its owner");
        }
    }

    void CheckMaster(const Master& master) {
        const std::string name = "master '" + master.name + "' ('" + master.guid.Text() + "')";
        Enter(&master, name);
        if (!masters_.Contains(&master))
            Find(name + " is listed but not held by the masters collection");
        if (master.refCount < 0)
            Find(name + " has a negative reference count");
        EnterMembers(master, master.attributes, "attribute", name);
        EnterMembers(master, master.methods, "method", name);
        EnterMembers(master, master.types, "type", name);
        EnterMembers(master, master.exceptions, "exception", name);
        if (master.submodel != nullptr &&
            modelSet_.count(dynamic_cast<const Model*>(master.submodel)) == 0)
            Find(name + " has a submodel that is not a model of the project");
    }

    void WalkModel(const Model& model) {
        const std::string name = "model '" + model.name + "' ('" + model.guid.Text() + "')";
        Enter(&model, name);
        if (model.parentMaster != nullptr && !masters_.Contains(model.parentMaster))
            Find(name + " has a parent master the project does not hold");
        if (!RectInRange(model.pageMatrix))
            Find(name + " has a page the file cannot hold");
        if (model.parentModel == &model)
            Find(name + " is its own parent model");
        else if (model.parentModel != nullptr && modelSet_.count(model.parentModel) == 0)
            Find(name + " has a parent model the project does not hold");
        for (const auto& drawable : model.Drawables())
            WalkDrawable(model, *drawable, nullptr, 0);
    }

    void WalkDrawable(const Model& model, const Drawable& drawable, const Drawable* parent,
                      int depth) {
        const std::string name = DrawableName(&drawable);
        Enter(&drawable, name);
        CheckWritable(drawable, name);
        if (const char* fault = GroupFrameFault(drawable))
            Find(name + " has " + fault);
        auto [it, added] = modelOf_.emplace(&drawable, &model);
        if (!added) {
            Find(name + " is held twice");
            return;
        }
        if (drawable.Parent() != parent)
            Find(name + " in model '" + model.name + "' names another parent than its holder");
        if (depth > 64) {
            Find(name + " is nested too deep");
            return;
        }
        if (const auto* place = dynamic_cast<const Place*>(&drawable)) {
            if (place->master != nullptr) {
                if (!masters_.Contains(place->master))
                    Find(name + " shows a master the project does not hold");
                else
                    ++places_[place->master];
            }
            for (const auto& junction : place->Junctions()) {
                const std::string junctionName = DrawableName(junction.get());
                Enter(junction.get(), junctionName);
                CheckWritable(*junction, junctionName);
                modelOf_.emplace(junction.get(), &model);
                if (junction->Pivot() != place)
                    Find(junctionName + " names another place than the one holding it");
            }
        }
        if (drawable.IsLink() || drawable.IsTag() || drawable.IsSwimlane())
            referrers_.push_back(&drawable);
        // Lanes span the page side by side: a lane held by a group would be
        // moved and deleted with it while its neighbours still chain to it.
        if (drawable.IsSwimlane() && parent != nullptr)
            Find(name + " lies inside a group");
        if (const PlaceGroup* group = AsPlaceGroup(&drawable)) {
            // The group of a lane's members is the lane's own frame: the
            // lane lays it out so whenever it lays itself out, and a frame
            // of another height is saved so and changes on the next layout.
            if (drawable.IsSwimlane() && group->MemberGroup().bounds != drawable.bounds)
                Find(name + " has a group of members framed otherwise than the lane");
            // A title names the group where it lies: the name is drawn in
            // the label, and every layout of the label takes the title's
            // rectangle, so a label elsewhere moves on the next layout
            // (an undo that refits the group) without a record.
            const Drawable* title = group->Title();
            if (title != nullptr && group->labelRect != title->bounds)
                Find(name + " has a label other than its title's rectangle");
            WalkDrawable(model, group->MemberGroup(), &drawable, depth + 1);
            return;
        }
        if (const DrawableList* members = drawable.MemberList()) {
            for (const auto& member : *members)
                WalkDrawable(model, *member, &drawable, depth + 1);
        }
    }

    void CheckWritable(const Drawable& drawable, const std::string& name) {
        if (const char* field = UnwritableField(drawable))
            Find(name + " has " + field + " the file cannot hold");
    }

    // The drawable when it lies in model; else a finding and null.
    const Drawable* InModel(const Model& model, const Drawable* end, const std::string& name,
                            const char* what) {
        if (end == nullptr)
            return nullptr;
        auto it = modelOf_.find(end);
        if (it == modelOf_.end()) {
            Find(name + " has a " + what + " the project does not hold");
            return nullptr;
        }
        if (it->second != &model) {
            Find(name + " in model '" + model.name + "' has a " + what + " in model '" +
                 it->second->name + "'");
            return nullptr;
        }
        return end;
    }

    void CheckReferences() {
        for (const Drawable* drawable : referrers_) {
            const Model& model = *modelOf_[drawable];
            const std::string name = DrawableName(drawable);
            if (const auto* link = dynamic_cast<const Link*>(drawable)) {
                const Drawable* source = InModel(model, link->GetSource(), name, "source");
                if (source != nullptr && !source->IsNode())
                    Find(name + " starts on something other than a place or junction");
                const Drawable* target = InModel(model, link->GetTarget(), name, "target");
                if (target == drawable)
                    Find(name + " ends on itself");
                else if (target != nullptr && !target->IsNode() && !target->IsLink())
                    Find(name + " ends on something other than a node or a link");
            } else if (const auto* tag = dynamic_cast<const Tag*>(drawable)) {
                const Drawable* attached = InModel(model, tag->Attached(), name, "pointer");
                if (attached == drawable)
                    Find(name + " points at itself");
                else if (attached != nullptr && drawable->IsFloater() && !attached->IsLink())
                    Find(name + " rides on something other than a link");
            } else if (const auto* lane = dynamic_cast<const Swimlane*>(drawable)) {
                InModel(model, lane->PreviousLane(), name, "previous lane");
                InModel(model, lane->NextLane(), name, "next lane");
                // The lanes form one chain: each neighbour names the lane back.
                if (lane->PreviousLane() == lane || lane->NextLane() == lane)
                    Find(name + " is its own neighbour");
                else if (lane->PreviousLane() != nullptr &&
                         lane->PreviousLane()->NextLane() != lane)
                    Find(name + "'s previous lane does not name it as its next");
                else if (lane->NextLane() != nullptr && lane->NextLane()->PreviousLane() != lane)
                    Find(name + "'s next lane does not name it as its previous");
                // From left to right: a lane's next lane begins right of where
                // it begins.
                else if (lane->NextLane() != nullptr &&
                         lane->NextLane()->bounds.left <= lane->bounds.left)
                    Find(name + "'s next lane lies left of it");
                if (lane->LaneModel() != nullptr && modelSet_.count(lane->LaneModel()) == 0)
                    Find(name + " names a model the project does not hold");
            }
        }
    }

    // A master's reference count is the number of places that show it.
    void CheckReferenceCounts() {
        for (const auto& master : masters_.Masters()) {
            auto it = places_.find(master.get());
            const int64_t shown = it != places_.end() ? it->second : 0;
            const int64_t expected = std::min<int64_t>(shown, std::numeric_limits<int16_t>::max());
            if (master->refCount != expected)
                Find("master '" + master->name + "' ('" + master->guid.Text() +
                     "') has reference count " + std::to_string(master->refCount) + " but " +
                     std::to_string(shown) + " places show it");
        }
    }

    const MasterCollection& masters_;
    std::span<const Model* const> models_;
    const GuidMap* map_;
    std::vector<std::string> findings_;
    std::unordered_set<const Model*> modelSet_;
    std::unordered_map<std::string_view, std::string> ids_;
    std::unordered_map<const Drawable*, const Model*> modelOf_;
    std::unordered_map<const Master*, int64_t> places_;
    std::vector<const Drawable*> referrers_;
};

} // namespace

std::vector<std::string> CheckProjectIntegrity(const MasterCollection& masters,
                                               std::span<const Model* const> models,
                                               const GuidMap* projectMap) {
    return Checker(masters, models, projectMap).Run();
}

std::vector<std::string> CheckToolDesigns(std::span<const Model* const> designs) {
    std::vector<std::string> findings;
    for (const Model* design : designs) {
        for (const auto& drawable : design->Drawables())
            CheckDesignDrawable(*design, *drawable, 0, findings);
    }
    return findings;
}

std::string JoinFindings(const std::vector<std::string>& findings) {
    std::string text;
    for (const auto& finding : findings)
        text += finding + "\n";
    return text;
}

} // namespace qm
