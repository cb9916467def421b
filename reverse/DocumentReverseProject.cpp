// The reverse engineer's project on a project document: each operation is the
// document's or the custom model's own, with the few rules a run adds (place
// counts, package look-up by tool and name, submodels named after their
// masters, end labels only where a run gives them).
#include "reverse/DocumentReverseProject.h"

#include "document/CCASEDoc.h"
#include "document/FolderLists.h"
#include "document/Profile.h"
#include "drawables/CustomModel.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/ToolModel.h"
#include "model/GuidMap.h"
#include "model/Members.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <limits>

namespace qm {

namespace {

// The template's semantics codes of the tools a run uses.
constexpr int kLinkInheritance = 1;
constexpr int kLinkRealization = 2;
constexpr int kLinkComposition = 4;
constexpr int kLinkAggregation = 5;

// Maps the run's semantics to the codes the template's tools carry. Class and Package take the
// shared Sem constants, and the four link kinds take the local codes above. A value the switch
// does not list falls through to SemUnspecified.
int SemanticsCode(ReverseToolSemantics semantics) {
    switch (semantics) {
    case ReverseToolSemantics::Class:
        return SemClass;
    case ReverseToolSemantics::Package:
        return SemPackage;
    case ReverseToolSemantics::Inheritance:
        return kLinkInheritance;
    case ReverseToolSemantics::Realization:
        return kLinkRealization;
    case ReverseToolSemantics::Composition:
        return kLinkComposition;
    case ReverseToolSemantics::Aggregation:
        return kLinkAggregation;
    }
    return SemUnspecified;
}

} // namespace

int DocumentReverseTemplate::FindToolBySemantics(ReverseToolKind kind,
                                                 ReverseToolSemantics semantics,
                                                 int defaultId) const {
    // Without a notation the caller's default tool comes back unchanged. Otherwise the notation
    // searches link tools or place tools, depending on the kind, for the mapped code.
    if (notation_ == nullptr) {
        return defaultId;
    }
    return notation_->FindToolBySemantics(kind == ReverseToolKind::Link, SemanticsCode(semantics),
                                          defaultId);
}

// tools_ starts with no notation and is only filled in by Template().
DocumentReverseProject::DocumentReverseProject(CCASEDoc& document)
    : document_(document), events_(document.Events()), tools_(nullptr) {}

uint32_t& DocumentReverseProject::ProfileFlags() {
    return document_.Profile().flags;
}

// Each call rebuilds tools_ from the document's current template. The returned pointer is to a
// member, so it outlives the call, but every later call overwrites what it points at.
const ReverseTemplate* DocumentReverseProject::Template() const {
    if (document_.Template() == nullptr) {
        return nullptr;
    }
    tools_ = DocumentReverseTemplate(document_.Template());
    return &tools_;
}

// ---- the run ----

uint32_t DocumentReverseProject::UserOptions() const {
    // With no profile in the document's context, the run sees no options set (0).
    const qm::Profile* settings = document_.Context().profile;
    return settings != nullptr ? settings->Options : 0;
}

Model* DocumentReverseProject::CurrentModel() {
    return document_.CurrentModel();
}

Model* DocumentReverseProject::FindModelByName(const std::string& name) {
    return document_.FindModelByName(name);
}

void DocumentReverseProject::ShowModel(Model* model) {
    // A null model, or one the document does not hold, is ignored. The frame is optional, so
    // without one only the current model changes.
    if (model == nullptr || !document_.HasModel(model)) {
        return;
    }
    document_.SetCurrentModel(model);
    if (DocumentFrame* frame = document_.Frame()) {
        frame->ShowModelAt(document_.CurrentModelIndex());
    }
}

void DocumentReverseProject::ClearReversedFiles() {
    // Clearing marks the document modified, but AddReversedFile does not, so the list is expected
    // to be cleared before files are added.
    document_.Folders().revFiles.clear();
    document_.SetModifiedFlag(true);
}

void DocumentReverseProject::AddReversedFile(const std::string& path) {
    document_.Folders().revFiles.push_back(path);
}

void DocumentReverseProject::ExpandReversedFiles() {
    // The project tree is rebuilt from the document, so the new file items
    // and submodels show.
    document_.Events().NoteProjectTreeChanged();
}

// Any nonzero value counts as true, e.g. 2 marks the drawables just as 1 does.
void DocumentReverseProject::MarkDrawables(int value) {
    document_.MarkDrawables(value != 0);
}

void DocumentReverseProject::MarkModels(int value) {
    document_.MarkModels(value != 0);
}

void DocumentReverseProject::LayoutModel(Model* model, int first, int second) {
    qm::LayoutModel(&document_, model, first != 0, second != 0);
}

void DocumentReverseProject::ChangeLinksLooks(Model* model, int style, int flag) {
    if (model != nullptr) {
        model->ChangeLinksLooks(&document_, static_cast<uint32_t>(style), flag != 0);
    }
}

void DocumentReverseProject::FileProgress(size_t done, size_t total) {
    // Sizes above INT_MAX are capped for the frame's int range. For example, total = 5,000,000,000
    // on a 64-bit build reports 2147483647.
    const auto clamp = [](size_t value) {
        return static_cast<int>(std::min<size_t>(value, std::numeric_limits<int>::max()));
    };
    DocumentFrame* frame = document_.Frame();
    if (frame == nullptr)
        return;
    // Progress begins only on the call with done == 0 and ends once done reaches total. With total
    // == 0 a single call with done == 0 begins, sets and ends the bar at once.
    if (done == 0)
        frame->BeginProgress(clamp(total));
    frame->SetProgress(clamp(done));
    if (done >= total)
        frame->EndProgress("Ready");
}

// ---- masters, places and links ----

void DocumentReverseProject::MasterTable::Grow() {
    // The size starts at 8 and only doubles, so it stays a power of two and "hash & mask" picks a
    // slot, e.g. 16 slots give mask 15. The swap leaves the new empty slots in slots_ and the old
    // ones in old.
    std::vector<Slot> old(std::max<size_t>(8, slots_.size() * 2));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    // Entries are reinserted with their stored hash by linear probing, so no name is hashed again.
    // The doubled table has room, so each probe loop ends.
    for (const Slot& slot : old) {
        if (slot.master != nullptr) {
            size_t at = slot.hash & mask;
            while (slots_[at].master != nullptr) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }
}

size_t DocumentReverseProject::HashOf(std::string_view name) {
    return std::hash<std::string_view>()(name);
}

size_t DocumentReverseProject::WithTool(size_t nameHash, int tool) {
    // The low bits pick the slot: the tool is mixed into all of them.
    return nameHash ^ (static_cast<size_t>(tool) * 0x9E3779B97F4A7C15ull);
}

size_t DocumentReverseProject::WithSpace(size_t toolHash, std::string_view nameSpace) {
    // Folds the namespace's hash into the tool hash, so the same tool and name in two namespaces
    // key different slots of exact_.
    return toolHash ^
           (HashOf(nameSpace) + 0x9E3779B97F4A7C15ull + (toolHash << 6) + (toolHash >> 2));
}

void DocumentReverseProject::AddIfNew(MasterTable& table, Master* master) {
    // The first master stored for a tool and name keeps the slot; a later one with the same key is
    // not stored.
    const int tool = master->Kind();
    const size_t hash = WithTool(HashOf(master->name), tool);
    MasterTable::Slot& slot = table.SlotOf(
        hash, [&](const Master& m) { return m.Kind() == tool && m.name == master->name; });
    if (slot.master == nullptr) {
        table.Fill(slot, hash, master);
    }
}

void DocumentReverseProject::NoteMaster(Master* master, bool newest) {
    // The master's entries are most often new (a master the run has just
    // made): each table is probed once, as the entry goes in.
    const int tool = master->Kind();
    // Three tables share the hashes. exact_ is keyed by tool, name and namespace and keeps the
    // newest master. oldest_ is keyed by tool and name and keeps the oldest. names_ is keyed by
    // name only and just says whether the name exists at all.
    const size_t nameHash = HashOf(master->name);
    const size_t oldestHash = WithTool(nameHash, tool);
    const size_t exactHash = WithSpace(oldestHash, master->nameSpace);
    MasterTable::Slot& exact = exact_.SlotOf(exactHash, [&](const Master& m) {
        return m.Kind() == tool && m.name == master->name && m.nameSpace == master->nameSpace;
    });
    // Indexing passes newest = false and walks newest first, so the first master seen for a
    // namespace keeps it. A master just made (newest = true) takes the slot over.
    if (newest || exact.master == nullptr) {
        exact_.Fill(exact, exactHash, master);
    }
    MasterTable::Slot& oldest = oldest_.SlotOf(
        oldestHash, [&](const Master& m) { return m.Kind() == tool && m.name == master->name; });
    // The reverse rule: while indexing, each older master overwrites, leaving the oldest. A new
    // master only fills an empty slot. Example: B (newer) and A (older), both class "X", give
    // oldest_ = A; a new C then leaves A there.
    if (!newest || oldest.master == nullptr) {
        oldest_.Fill(oldest, oldestHash, master);
    }
    MasterTable::Slot& named =
        names_.SlotOf(nameHash, [&](const Master& m) { return m.name == master->name; });
    // Any master of the name will do here, so the first stays.
    if (named.master == nullptr) {
        names_.Fill(named, nameHash, master);
    }
}

void DocumentReverseProject::EnsureIndexed() {
    // The tables are built once per project, on the first look-up.
    if (!indexed_) {
        // A run looks masters up many times over: a linear search of the
        // collection each time would make a large run quadratic. The
        // collection holds the newest first.
        for (const auto& master : document_.Masters().Masters()) {
            NoteMaster(master.get(), false);
        }
        indexed_ = true;
    }
}

bool DocumentReverseProject::MayHaveMasterNamed(const std::string& name) {
    EnsureIndexed();
    // True when some master of any tool has that name.
    return names_.Find(HashOf(name), [&](const Master& m) { return m.name == name; }) != nullptr;
}

Master* DocumentReverseProject::Lookup(int tool, const std::string& name,
                                       const std::string& nameSpace, bool anyNamespace) {
    EnsureIndexed();
    const size_t nameHash = HashOf(name);
    // A name no master has is turned away after one probe of names_, before the tool and namespace
    // hashes are probed.
    if (names_.Find(nameHash, [&](const Master& m) { return m.name == name; }) == nullptr) {
        return nullptr;
    }
    if (Master* found =
            exact_.Find(WithSpace(WithTool(nameHash, tool), nameSpace), [&](const Master& m) {
                return m.Kind() == tool && m.name == name && m.nameSpace == nameSpace;
            })) {
        return found;
    }
    // Only a reference (a base or an attribute's class named without its
    // namespace) may take a master of another namespace, and then the
    // oldest, so that a master made later elsewhere does not change the
    // answer. A declaration never does: it would replace the members of an
    // unrelated class of the same name.
    if (anyNamespace && nameSpace.empty()) {
        // Example: a reference to "X" with an empty namespace, where "X" exists only in "a"
        // (older) and "b", gets the master in "a".
        return oldest_.Find(WithTool(nameHash, tool),
                            [&](const Master& m) { return m.Kind() == tool && m.name == name; });
    }
    return nullptr;
}

Master* DocumentReverseProject::FindMaster(int tool, const std::string& name,
                                           const std::string& nameSpace) {
    return Lookup(tool, name, nameSpace);
}

Master* DocumentReverseProject::FindMasterInScopes(int tool, const std::string& name,
                                                   const std::string& first,
                                                   const std::string& second) {
    // Both scopes are tried as references. An empty first scope can already answer with the oldest
    // master of any namespace, and then the second scope is never tried.
    if (Master* master = Lookup(tool, name, first, true)) {
        return master;
    }
    // An empty second scope is skipped rather than searched as "any namespace" a second time.
    return second.empty() ? nullptr : Lookup(tool, name, second, true);
}

Model* DocumentReverseProject::FindOrCreatePackage(Model* model, const std::string& name,
                                                   const std::string& nameSpace, int tool,
                                                   bool showAll) {
    // Only a custom model can hold the package's place; any other model gets null.
    if (dynamic_cast<CustomModel*>(model) == nullptr) {
        return nullptr;
    }
    EnsureModelIndexed(model);
    Master* package =
        namedPlaces_.Find(InModel(WithTool(HashOf(name), tool), model), [&](const Master& m) {
            // The package is matched by tool and name only, not by namespace, and only among
            // masters placed in this model. namedPlaces_ is shared by all models, so the places_
            // check keeps a colliding entry from another model out.
            return m.Kind() == tool && m.name == name && places_.contains({model, &m});
        });
    if (package == nullptr) {
        auto* place = dynamic_cast<Place*>(AddMasterPlace(model, tool, name, nameSpace, showAll));
        // A place is made even when Lookup finds an existing master of that namespace, and that
        // master then gets MasterGenCode too.
        if (place == nullptr || place->master == nullptr) {
            return nullptr;
        }
        package = place->master;
        package->masterFlags |= MasterGenCode;
    }
    // An existing package yields its submodel, made first if it has none.
    return EnsureSubmodel(package, model);
}

Drawable* DocumentReverseProject::AddMasterPlace(Model* model, int tool, const std::string& name,
                                                 const std::string& nameSpace, bool showAll) {
    auto* custom = dynamic_cast<CustomModel*>(model);
    if (custom == nullptr) {
        return nullptr;
    }
    // A master found here is placed again, so a second call adds a second place for the same
    // master.
    Master* master = Lookup(tool, name, nameSpace);
    if (master == nullptr) {
        // No master of that tool, name and namespace. The document's own
        // look-up takes an empty namespace for any, so the master is made
        // here, at the head of the collection as the document makes one.
        auto made = std::make_unique<Master>(&document_.IdMap());
        // The template's tools stay as they are for the run: each is looked
        // up once, not once per master.
        auto [known, added] = masterTools_.try_emplace(tool, nullptr);
        // The result is cached even when it is null, so an unknown tool is not looked up again
        // either.
        if (added) {
            known->second = TemplateTool(document_.TemplateMap(), tool);
        }
        made->SetToolAndName(known->second, name, nameSpace);
        master = document_.AddMaster(std::move(made));
        document_.Events().NoteMaster(master);
        // Passing newest = true makes this master the exact match for its namespace, while oldest_
        // keeps any earlier master of the name.
        NoteMaster(master, true);
    }
    Place* place = dynamic_cast<Place*>(custom->CreatePlace(&document_, master, CRect()));
    if (place == nullptr) {
        return nullptr;
    }
    // showAll sets the compartments flag on the new place only; existing places are not touched.
    if (showAll) {
        place->placeFlags |= PfCompartments;
    }
    document_.SetModifiedFlag(true);
    // A model not yet indexed is left alone; its first look-up scans its drawables instead.
    if (models_.contains(model)) {
        NotePlace(model, master, place);
    }
    return place;
}

size_t DocumentReverseProject::InModel(size_t toolHash, const Model* model) {
    // Mixes the model's address into the key, so the same tool and name in different models
    // usually land in different slots. The probe predicate still checks the model.
    return toolHash ^ ((reinterpret_cast<uintptr_t>(model) >> 4) * 0xC2B2AE3D27D4EB4Full);
}

void DocumentReverseProject::NotePlace(const Model* model, Master* master, Drawable* place) {
    // try_emplace keeps the first place noted for a model and master; a later place of the same
    // master does not replace it.
    places_.try_emplace({model, master}, place);
    const int tool = master->Kind();
    const size_t hash = InModel(WithTool(HashOf(master->name), tool), model);
    MasterTable::Slot& slot = namedPlaces_.SlotOf(hash, [&](const Master& m) {
        return m.Kind() == tool && m.name == master->name && places_.contains({model, &m});
    });
    if (slot.master == nullptr) {
        namedPlaces_.Fill(slot, hash, master);
    }
}

void DocumentReverseProject::EnsureModelIndexed(Model* model) {
    // A repeated call for the same model returns at once, because the set insert fails.
    if (!models_.insert(model).second) {
        return;
    }
    for (const auto& drawable : model->Drawables()) {
        NodeDrawable* from = nullptr;
        NodeDrawable* to = nullptr;
        // Links are indexed by their kind and by their ends in order, so A→B and B→A are different
        // keys.
        if (drawable->IsLink() && drawable->GetLinkEnds(from, to)) {
            links_[{drawable->kindCode, from, to}].push_back(drawable.get());
        } else if (auto* node = dynamic_cast<NodeDrawable*>(drawable.get());
                   node != nullptr && drawable->IsPlace() && node->GetMaster() != nullptr) {
            places_.try_emplace({model, node->GetMaster()}, drawable.get());
        }
        // A place can reach both tables. places_ keeps whichever entry came first for the model
        // and master, and NotePlace adds the name entry.
        if (auto* place = drawable->IsPlace() ? dynamic_cast<Place*>(drawable.get()) : nullptr;
            place != nullptr && place->master != nullptr) {
            NotePlace(model, place->master, place);
        }
    }
}

Drawable* DocumentReverseProject::FindPlaceOfMaster(Model* model, const Master* master) {
    if (model == nullptr || master == nullptr) {
        return nullptr;
    }
    EnsureModelIndexed(model);
    // Returns the first place indexed or noted for that master in that model, or null.
    const auto found = places_.find({model, master});
    return found != places_.end() ? found->second : nullptr;
}

Drawable* DocumentReverseProject::FindPlaceByMasterName(Model* model, int tool,
                                                        const std::string& name,
                                                        const std::string& nameSpace) {
    // The master of exactly that namespace, then its place.
    if (model == nullptr) {
        return nullptr;
    }
    // No fallback to other namespaces here, so a reference written without its namespace finds no
    // place.
    Master* master = Lookup(tool, name, nameSpace);
    return master != nullptr ? FindPlaceOfMaster(model, master) : nullptr;
}

Model* DocumentReverseProject::EnsureSubmodel(Master* master, Model* parent) {
    if (master == nullptr) {
        return nullptr;
    }
    // A master that already has a submodel keeps it, and the parent given here is then ignored.
    if (auto* submodel = dynamic_cast<Model*>(master->submodel)) {
        return submodel;
    }
    Model* submodel = document_.NewModel(MkClass, parent, master->name);
    if (submodel == nullptr) {
        return nullptr;
    }
    submodel->parentMaster = master;
    if (parent != nullptr) {
        // The new submodel inherits its parent's model flags; without a parent it keeps the flags
        // NewModel gives it.
        submodel->modelFlags = parent->modelFlags;
    }
    // The master and its submodel point at each other, so the next call returns this one.
    master->submodel = submodel;
    return submodel;
}

Drawable* DocumentReverseProject::FindLink(Model* model, int tool, const std::string& name,
                                           Drawable* source, Drawable* target) {
    if (model == nullptr) {
        return nullptr;
    }
    EnsureModelIndexed(model);
    // The key uses the tool as the link's kind code and the ends as given, so a link drawn from
    // target to source is not found.
    const auto found = links_.find({tool, source, target});
    if (found == links_.end()) {
        return nullptr;
    }
    // Without a name any link of the tool between the two counts.
    for (Drawable* drawable : found->second) {
        const auto* link = dynamic_cast<const Link*>(drawable);
        // A drawable that is not a Link counts as unnamed, so it matches only when no name is
        // asked for.
        if (name.empty() || (link != nullptr ? link->name : std::string()) == name) {
            return drawable;
        }
    }
    return nullptr;
}

Drawable* DocumentReverseProject::AddLink(Model* model, int tool, const std::string& name,
                                          Drawable* source, Drawable* target) {
    auto* custom = dynamic_cast<CustomModel*>(model);
    if (custom == nullptr) {
        return nullptr;
    }
    Link* link =
        custom->CreateLink(&document_, tool, name, dynamic_cast<NodeDrawable*>(source), target);
    if (link != nullptr) {
        document_.SetModifiedFlag(true);
        NodeDrawable* from = nullptr;
        NodeDrawable* to = nullptr;
        // The new link joins the index only when the model is already indexed; otherwise the
        // model's first scan picks it up.
        if (models_.contains(model) && link->GetLinkEnds(from, to)) {
            links_[{link->kindCode, from, to}].push_back(link);
        }
    }
    return link;
}

void DocumentReverseProject::SetLinkDetails(Drawable* drawable, int access, uint32_t flagBits,
                                            const std::string& firstLabel,
                                            const std::string& secondLabel) {
    auto* link = dynamic_cast<Link*>(drawable);
    if (link == nullptr) {
        return;
    }
    link->access = access;
    // Flag bits are OR'd in, so bits set by earlier calls or by CreateLink stay set.
    link->options |= static_cast<int32_t>(flagBits);
    // The labels take their room and their places when the diagram is laid
    // out, clear of the other links' labels and names, as drawn links' do.
    if (!firstLabel.empty() || !secondLabel.empty()) {
        link->sourceEnd = firstLabel;
        link->targetEnd = secondLabel;
    }
}

void DocumentReverseProject::SetLinkType(Drawable* drawable, const std::string& type) {
    if (auto* link = dynamic_cast<Link*>(drawable)) {
        // Drawables that are not links are ignored, here and in DrawLinkDashed.
        link->type = type;
    }
}

void DocumentReverseProject::DrawLinkDashed(Drawable* drawable) {
    if (auto* link = dynamic_cast<Link*>(drawable)) {
        link->looks.lineKind = kLineKindDash;
    }
}

void DocumentReverseProject::DiscardMembers(Master::MemberRecords records) {
    // All four lists are detached within one scope on the document's id map and template map.
    GuidScope scope(&document_.IdMap(), document_.TemplateMap());
    DetachList(&scope, records.attributes);
    DetachList(&scope, records.methods);
    DetachList(&scope, records.types);
    DetachList(&scope, records.exceptions);
}

} // namespace qm
