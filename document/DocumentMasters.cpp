// The document's operations on which masters and models a project holds:
// new, removed and deleted masters, renaming a place's master, new and
// removed models, and the masters reached from one over class links.
#include "document/CCASEDoc.h"

#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/NotationTool.h"
#include "drawables/Place.h"
#include "model/MemberIds.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace qm {

namespace {

// Tool semantics codes.
constexpr int kSemanticsClass = 1;
constexpr int kSemanticsRealization = 2;

// A tool that is not a NotationTool, or a null tool (dynamic_cast of null gives null), reads as 0,
// which matches neither semantics code above.
int SemanticsOf(MasterTool* tool) {
    auto* notation = dynamic_cast<NotationTool*>(tool);
    return notation != nullptr ? notation->Semantics() : 0;
}

// Calls visit for every link of list, inside place and primitive groups too.
template <class Visit> void ForEachLink(const DrawableList& list, Visit& visit, int depth = 0) {
    // Recursion stops below 64 levels of nesting, so links deeper than that are not visited; a
    // drawable without a container or member list is treated as a leaf.
    for (const std::unique_ptr<Drawable>& drawable : list) {
        // A link that is also a container is both visited and descended into.
        if (drawable->IsLink())
            visit(static_cast<Link*>(drawable.get()));
        Drawable* container = ContainerOf(drawable.get());
        const DrawableList* members = container != nullptr ? container->MemberList() : nullptr;
        if (members != nullptr && depth < 64)
            ForEachLink(*members, visit, depth + 1);
    }
}

} // namespace

// ---- masters ----

Master* CCASEDoc::NewMaster(int kind, const std::string& name, const std::string& nameSpace) {
    // Without a template the new master gets a null tool.
    MasterTool* tool = template_ != nullptr ? TemplateTool(&template_->guidMap, kind) : nullptr;
    Master* master = masters_.FindOrCreate(&idMap_, kind, tool, name, nameSpace, nullptr);
    events_.NoteMaster(master);
    return master;
}

Master* CCASEDoc::AddMaster(std::unique_ptr<Master> master) {
    return masters_.Add(std::move(master));
}

Master* CCASEDoc::InsertMasterAt(size_t index, std::unique_ptr<Master> master) {
    return masters_.InsertAt(index, std::move(master));
}

void CCASEDoc::RemoveMaster(Master* master, Model* parent, bool flag) {
    // A master the collection does not hold gives back null, and the removal then does nothing: no
    // journal entry, no submodel removal.
    std::unique_ptr<Master> removed = masters_.Remove(master, true);
    if (!removed)
        return;
    auto* submodel = dynamic_cast<Model*>(master->submodel);
    // The submodel goes with the master only when a parent is given and the submodel hangs under
    // it, so callers passing null (DeleteMasters, RemoveLeftPlaceholder) leave it in the project.
    if (submodel != nullptr && parent != nullptr && submodel->parentModel == parent) {
        // The current model moves to the first model, or to the second when the first is the
        // submodel itself; with fewer models it becomes null.
        if (currentModel_ == submodel)
            currentModel_ = models_.empty() || models_.front().get() == submodel
                                ? (models_.size() > 1 ? models_[1].get() : nullptr)
                                : models_.front().get();
        // The submodel's link back to the master is kept through the removal.
        ModelObject* link = master->submodel;
        RemoveModel(submodel, flag);
        master->submodel = link;
    }
    Journal().AddChangedObject(this, master, nullptr);
    // The master stays owned by the document in removedMasters_, so the pointer given to the
    // journal stays valid; TakeRemovedMaster hands it back out.
    removedMasters_.push_back(std::move(removed));
}

int CCASEDoc::DeleteMasters(ChangeKind kind, bool noJournal) {
    std::optional<JournalChange> change;
    if (!noJournal)
        change.emplace(this, kind);
    // The marked masters are gathered first because RemoveMaster changes the collection that the
    // first loop walks.
    std::vector<Master*> marked;
    for (const std::unique_ptr<Master>& master : masters_.Masters()) {
        if (master->IsMarked())
            marked.push_back(master.get());
    }
    int deleted = 0;
    for (Master* master : marked) {
        if (master->refCount != 0)
            continue;
        RemoveMaster(master, nullptr, false);
        ++deleted;
    }
    // For example, three marked masters, one still referenced twice: two are deleted, the warning
    // is shown and 2 is returned.
    if (deleted < static_cast<int>(marked.size()))
        MessageBox("Only masters with a reference count of zero are deleted!",
                   PromptIcon::Exclamation);
    // Nothing deleted records nothing: there is no change to undo.
    if (change && deleted > 0)
        change->Record(kind == ChangeKind::Delete ? "Delete Masters" : "Cut Masters", nullptr,
                       nullptr);
    if (deleted > 0)
        modified_ = true;
    return deleted;
}

Master* CCASEDoc::RenamePlaceMaster(Place* place, const std::string& text,
                                    const std::string& nameSpace, bool keepWhole) {
    Master* old = place->master;
    if (old == nullptr)
        return nullptr;
    // An unchanged name and namespace returns at once, leaving the place's label as it was.
    if (old->name == text && old->nameSpace == nameSpace)
        return old;
    std::string name = text;
    if (SemanticsOf(old->tool) == kSemanticsClass && !keepWhole) {
        // "instance : Class" names the instance and binds the class; a colon
        // that ends the text or starts "::" is part of a qualified name.
        size_t colon = text.find(':');
        // For example "obj : Foo" splits into label "obj" and master name "Foo"; "A::B" and "obj:"
        // do not split, and "obj :" followed only by blanks gives an empty name.
        bool split =
            colon != std::string::npos && colon + 1 < text.size() && text[colon + 1] != ':';
        if (split) {
            std::string instance = text.substr(0, colon);
            while (!instance.empty() && (instance.back() == ' ' || instance.back() == '\t'))
                instance.pop_back();
            size_t begin = text.find_first_not_of(" \t", colon + 1);
            name = begin == std::string::npos ? std::string() : text.substr(begin);
            place->label = instance;
            place->placeFlags |= PfInstanceLabel;
        } else {
            place->label.clear();
            place->placeFlags &= ~static_cast<uint32_t>(PfInstanceLabel);
        }
    }
    int kind = old->Kind();
    Master* result = nullptr;
    // An existing master of that kind, name and namespace takes over the reference, and old's
    // count never goes below zero.
    if (Master* found = masters_.FindMaster(kind, name, nameSpace)) {
        if (found != old) {
            if (old->refCount > 0)
                --old->refCount;
            ++found->refCount;
        }
        result = found;
    } else if (old->refCount > 1) {
        --old->refCount;
        result = NewMaster(kind, name, old->nameSpace);
    } else {
        // The only user renames the master in place.
        masters_.Rename(old, name);
        result = old;
    }
    // The place's master pointer is not changed here; the result is returned for it.
    if (result != old)
        events_.NoteMaster(old);
    return result;
}

bool CCASEDoc::RemoveLeftPlaceholder(Master* left) {
    // Only an unreferenced bare "?" master with no namespace, members, texts or submodel, held by
    // this document, is removed.
    if (left == nullptr || left->refCount != 0 || left->name != "?" || !left->nameSpace.empty() ||
        !left->stereotype.empty() || !left->comment.empty() || !left->attributes.empty() ||
        !left->methods.empty() || !left->types.empty() || !left->exceptions.empty() ||
        !left->parameters.empty() || left->submodel != nullptr || !masters_.Contains(left))
        return false;
    RemoveMaster(left, nullptr, false);
    return true;
}

std::vector<Master*> CCASEDoc::CollectNestedMasters(Master* master) {
    std::vector<Master*> found;
    if (master == nullptr)
        return found;
    // Clearing every mark first lets the mark tell which targets were already added in this call.
    masters_.MarkAll(0);
    // The list holds the starting master at its tail until the end.
    std::vector<Master*> list{master};
    auto inList = [&](const Master* m) {
        return std::find(list.begin(), list.end(), m) != list.end();
    };
    bool added = true;
    // Each pass walks every link of every model; passes repeat until one adds nothing, so chains
    // of any length are followed.
    while (added) {
        added = false;
        auto visit = [&](Link* link) {
            NotationTool* tool = link->Tool();
            if (tool == nullptr)
                return;
            Master* source = link->GetSourceMaster();
            Master* target = link->GetTargetMaster();
            if (source == nullptr || target == nullptr)
                return;
            int semantics = tool->Semantics();
            // A class link always counts; a realization link counts only when its target is an
            // interface master.
            bool counts =
                semantics == kSemanticsClass || (semantics == kSemanticsRealization &&
                                                 (target->masterFlags & MasterInterface) != 0);
            if (!counts || !inList(source) || target->IsMarked() ||
                SemanticsOf(target->tool) != kSemanticsClass)
                return;
            target->Mark(1, 1, 0);
            // Inserting at the front keeps the starting master last. For example, with links A→B
            // and B→C walked in that order from A, one pass gives [C, B, A] and the result is [C,
            // B].
            list.insert(list.begin(), target);
            added = true;
        };
        for (const std::unique_ptr<Model>& model : models_)
            ForEachLink(model->Drawables(), visit);
    }
    list.pop_back();
    return list;
}

// ---- models ----

std::string CCASEDoc::NewModelName() const {
    static const char prefix[] = "Untitled";
    long highest = 0;
    for (const std::unique_ptr<Model>& model : models_) {
        const std::string& name = model->name;
        // Only names that begin with the prefix are read; strtol skips the blanks after it, so
        // "Untitled 7" reads as 7, while "Untitled" or "UntitledX" read as 0.
        if (name.compare(0, sizeof prefix - 1, prefix) != 0)
            continue;
        // A number too large for a long reads as the largest one; it is passed
        // over, so that one more than the highest is still a number.
        const long number = std::strtol(name.c_str() + sizeof prefix - 1, nullptr, 10);
        if (number > highest && number < std::numeric_limits<long>::max())
            highest = number;
    }
    // With "Untitled 2" and "Untitled 7" present the name is "Untitled 8"; negative numbers never
    // exceed the start value 0.
    return Format("%s %ld", prefix, highest + 1);
}

Model* CCASEDoc::NewModel(int kind, Model* parent) {
    return NewModel(kind, parent, NewModelName());
}

Model* CCASEDoc::NewModel(int kind, Model* parent, const std::string& name) {
    std::unique_ptr<Model> model = CreateModelOfKind(&idMap_, template_, kind);
    // A kind the factory cannot make gives null and leaves the document unmodified.
    if (!model)
        return nullptr;
    model->Init(CSize(pageWidth_, pageHeight_), name);
    model->parentModel = parent;
    Model* result = model.get();
    AddModel(std::move(model));
    modified_ = true;
    return result;
}

Master* CCASEDoc::CopyMasterIn(const Master& master) {
    // Registering the copy under a taken id would take the id from the
    // object that holds it; the copy's members, copies of members this
    // project holds as well, get new ids with it.
    const bool idTaken = idMap_.Lookup(master.guid.Text()) != nullptr;
    std::unique_ptr<Master> copy = master.CopyInto(idTaken ? nullptr : &idMap_, TemplateMap());
    if (idTaken) {
        copy->guid.Generate();
        copy->RenewMemberIds();
        idMap_.AddNew(copy.get());
    }
    // The copy keeps no submodel, neither as a pointer nor by reference.
    copy->submodel = nullptr;
    copy->submodelRef = ObjectRef();
    Master* added = AddMaster(std::move(copy));
    // A copy that kept its id may still bring members whose ids a master of
    // this project holds (both projects began as one).
    Master* const entering[] = {added};
    RenewHeldMemberIds(masters_, entering, idMap_);
    return added;
}

ModelObject* CCASEDoc::NewSubmodel(int kind, Master* master, ModelObject* parent) {
    auto* parentModel = dynamic_cast<Model*>(parent);
    // A parent that is not a Model refuses the call; a null parent makes a top-level model.
    if (master == nullptr || (parent != nullptr && parentModel == nullptr))
        return nullptr;
    Model* made = NewModel(kind, parentModel, master->name);
    if (made == nullptr)
        return nullptr;
    made->parentMaster = master;
    master->submodel = made;
    return made;
}

Model* CCASEDoc::MakeDefaultModel() {
    // Only an empty project gets one; the plain name "Untitled" reads as 0 in NewModelName, so the
    // next new model is "Untitled 1". The document is not marked modified.
    if (!models_.empty())
        return nullptr;
    std::unique_ptr<Model> model = CreateModelOfKind(&idMap_, template_, MkDefault);
    if (!model)
        return nullptr;
    model->Init(CSize(pageWidth_, pageHeight_), "Untitled");
    Model* result = model.get();
    AddModel(std::move(model));
    return result;
}

bool CCASEDoc::RemoveModel(Model* model, bool flag) {
    // Moves the model into removedModels_, flagged, so pointers to it (such as submodels' parent
    // links) stay valid.
    auto take = [&](Model* m) -> bool {
        auto at = std::find_if(models_.begin(), models_.end(),
                               [&](const std::unique_ptr<Model>& p) { return p.get() == m; });
        if (at == models_.end())
            return false;
        std::unique_ptr<Model> owned = std::move(*at);
        models_.erase(at);
        if (currentModel_ == m)
            currentModel_ = nullptr;
        owned->flags |= ModelRemoved;
        removedModels_.push_back(std::move(owned));
        return true;
    };
    if (!HasModel(model))
        return false;
    if (!flag) {
        // The submodels below the model (those whose parent chain reaches it)
        // go first, each once.
        bool again = true;
        while (again) {
            again = false;
            for (const std::unique_ptr<Model>& m : models_) {
                const Model* up = m->parentModel;
                // The parent chain is followed at most 256 steps, so a deeper or looping chain is
                // not taken as below the model.
                for (int depth = 0; up != nullptr && up != model && depth < 256; ++depth)
                    up = up->parentModel;
                if (up == model && m.get() != model) {
                    Model* sub = m.get();
                    take(sub);
                    Journal().AddChangedObject(this, sub, nullptr);
                    // The scan restarts after each removal because erasing from models_ ends the
                    // iteration; each descendant is journaled on its own.
                    again = true;
                    break;
                }
            }
        }
    }
    take(model);
    // With flag false the model itself gets no journal entry here, only its descendants.
    if (flag)
        Journal().AddChangedObject(this, model, nullptr);
    modified_ = true;
    return true;
}

namespace {

template <class T>
std::unique_ptr<T> TakeOut(std::vector<std::unique_ptr<T>>& list, const T* object) {
    // Ownership moves to the caller and the other entries keep their order; an object not in the
    // list gives null.
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const std::unique_ptr<T>& p) { return p.get() == object; });
    if (at == list.end())
        return nullptr;
    std::unique_ptr<T> taken = std::move(*at);
    list.erase(at);
    return taken;
}

} // namespace

std::unique_ptr<Master> CCASEDoc::TakeRemovedMaster(const Master* master) {
    // Null when the master is not among the removed masters.
    return TakeOut(removedMasters_, master);
}

std::unique_ptr<Model> CCASEDoc::TakeRemovedModel(const Model* model) {
    return TakeOut(removedModels_, model);
}

std::unique_ptr<Model> CCASEDoc::TakeModel(const Model* model) {
    // Unlike RemoveModel, this sets no removal flag, adds no journal entry and leaves submodels in
    // place.
    std::unique_ptr<Model> taken = TakeOut(models_, model);
    if (taken != nullptr && currentModel_ == model)
        currentModel_ = nullptr;
    return taken;
}

void CCASEDoc::InsertModelAt(size_t index, std::unique_ptr<Model> model) {
    // An index past the end appends.
    index = std::min(index, models_.size());
    models_.insert(models_.begin() + static_cast<std::ptrdiff_t>(index), std::move(model));
}

} // namespace qm
