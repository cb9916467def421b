// A project for the reverse engineer's tests: real models and masters, with
// simple places and links standing in for the document's custom models, and
// a record of what the driver asked of the document.
#pragma once

#include "drawables/Drawable.h"
#include "drawables/Model.h"
#include "reverse/ReverseProject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// A place for one master. It reports itself as its own place, keeps the tool it was made with in
// kindCode, and hands back the master it was built with.
class FakePlace : public NodeDrawable {
  public:
    FakePlace(int tool, Master* master) : master_(master) {
        kind = DkPlace;
        kindCode = tool;
    }
    Drawable* GetPlace() override { return this; }
    Master* GetMaster() override { return master_; }

  private:
    Master* master_;
};

// A link that keeps everything the driver sets on it in plain public fields, so tests read name,
// type, ends, access, flags, labels and dashing straight off it.
class FakeLink : public Drawable {
  public:
    FakeLink(int tool, std::string name, NodeDrawable* from, NodeDrawable* to)
        : name(std::move(name)), from(from), to(to) {
        kind = DkLink;
        kindCode = tool;
    }
    // Always succeeds and returns the ends fixed at construction. Either end is null when AddLink
    // was given a drawable that is not a NodeDrawable.
    bool GetLinkEnds(NodeDrawable*& source, NodeDrawable*& target) const override {
        source = from;
        target = to;
        return true;
    }
    std::string name;
    std::string type;
    NodeDrawable* from;
    NodeDrawable* to;
    int access = 0;
    // SetLinkDetails ORs into these bits, so repeated calls pile up flags while both labels are
    // overwritten each time.
    uint32_t linkFlags = 0;
    std::string firstLabel, secondLabel;
    bool dashed = false;
};

class FakeProject : public ReverseProject {
  public:
    // The project starts with one model, "Main", with no parent, as the current model. The flags
    // are kept as given and handed out by reference.
    explicit FakeProject(uint32_t flags = 178) : flags_(flags) {
        current = NewModel("Main", nullptr);
    }

    // ---- ReverseDocument ----
    uint32_t& ProfileFlags() override { return flags_; }
    const ReverseTemplate* Template() const override { return nullptr; }

    // ---- the run ----
    uint32_t UserOptions() const override { return userOptions; }
    Model* CurrentModel() override { return current; }
    // Searches every model, submodels included, in creation order. The first name match wins, so
    // "Main" is always found before any later model of that name.
    Model* FindModelByName(const std::string& name) override {
        for (auto& model : models_) {
            if (model->name == name) {
                return model.get();
            }
        }
        return nullptr;
    }
    // Showing a model makes it the one CurrentModel returns from then on, and logs "show <name>"
    // in calls.
    void ShowModel(Model* model) override {
        current = model;
        calls.push_back("show " + model->name);
    }
    void ClearReversedFiles() override { reversed.clear(); }
    void AddReversedFile(const std::string& path) override { reversed.push_back(path); }
    void ExpandReversedFiles() override { calls.push_back("expand"); }
    void MarkDrawables(int value) override {
        calls.push_back("mark drawables " + std::to_string(value));
    }
    void MarkModels(int value) override { calls.push_back("mark models " + std::to_string(value)); }
    // Lays nothing out. It only logs the model name and both numbers, so tests can check which
    // layouts were asked for and in what order.
    void LayoutModel(Model* model, int first, int second) override {
        calls.push_back("layout " + model->name + " " + std::to_string(first) + " " +
                        std::to_string(second));
    }
    void FileProgress(size_t done, size_t total) override {
        progress.push_back(std::to_string(done) + "/" + std::to_string(total));
    }
    void ChangeLinksLooks(Model* model, int style, int flag) override {
        // The style is ORred into the model's flags. EnsureSubmodel copies those flags into
        // submodels made afterwards, but not into ones that already exist.
        model->modelFlags |= static_cast<uint32_t>(style);
        calls.push_back("links looks " + model->name + " " + std::to_string(style) + " " +
                        std::to_string(flag));
    }

    // ---- masters, places and links ----
    Master* FindMaster(int tool, const std::string& name, const std::string& nameSpace) override {
        for (auto& master : masters_) {
            // A master matches only when tool, name and namespace all agree. AddMasterPlace puts a
            // tool entry in the map for every master it creates.
            if (tools_[master.get()] == tool && master->name == name &&
                master->nameSpace == nameSpace) {
                return master.get();
            }
        }
        return nullptr;
    }
    Master* FindMasterInScopes(int tool, const std::string& name, const std::string& first,
                               const std::string& second) override {
        if (Master* master = FindMaster(tool, name, first)) {
            return master;
        }
        // The first scope is searched first. The second is tried only when it is non-empty, so
        // ("Y", "a", "b") finds b's Y only when a has no Y.
        return second.empty() ? nullptr : FindMaster(tool, name, second);
    }
    Model* FindOrCreatePackage(Model* model, const std::string& name, const std::string& nameSpace,
                               int tool, bool showAll) override {
        Master* package = nullptr;
        // Only this model's own places are searched, and the namespace is ignored. When several
        // places match, the last one in drawing order wins.
        for (const auto& owned : model->Drawables()) {
            Drawable* drawable = owned.get();
            auto* place = dynamic_cast<FakePlace*>(drawable);
            if (place != nullptr && tools_[place->GetMaster()] == tool &&
                place->GetMaster()->name == name) {
                package = place->GetMaster();
            }
        }
        // With no matching place, AddMasterPlace may still reuse an existing master with the same
        // tool, name and namespace, so only the place is new. The cast holds because
        // AddMasterPlace always returns a FakePlace.
        if (package == nullptr) {
            package =
                dynamic_cast<FakePlace*>(AddMasterPlace(model, tool, name, nameSpace, showAll))
                    ->GetMaster();
            package->masterFlags |= 1;
        }
        // Both a found and a new package go through EnsureSubmodel, so asking twice for one
        // package returns the same model.
        return EnsureSubmodel(package, model);
    }
    Drawable* AddMasterPlace(Model* model, int tool, const std::string& name,
                             const std::string& nameSpace, bool showAll) override {
        // Masters are shared by tool, name and namespace. Each call still adds a new place, even
        // when the model already shows that master.
        Master* master = FindMaster(tool, name, nameSpace);
        if (master == nullptr) {
            masters_.push_back(std::make_unique<Master>());
            master = masters_.back().get();
            master->name = name;
            master->nameSpace = nameSpace;
            tools_[master] = tool;
        }
        lastShowAll = showAll;
        auto* place = new FakePlace(tool, master);
        // The model owns the place. The returned pointer stays valid as long as the model does,
        // and models live as long as the project.
        model->AddDrawable(std::unique_ptr<Drawable>(place));
        return place;
    }
    Drawable* FindPlaceByMasterName(Model* model, int tool, const std::string& name,
                                    const std::string& nameSpace) override {
        Master* master = FindMaster(tool, name, nameSpace);
        // Null when no master matches. Otherwise the answer comes from the model's own lookup for
        // that master.
        return master != nullptr ? model->FindPlaceOfMaster(master) : nullptr;
    }
    Model* EnsureSubmodel(Master* master, Model* parent) override {
        // A master that already has a Model as its submodel keeps it, so this path gives each
        // master at most one submodel.
        if (auto* submodel = dynamic_cast<Model*>(master->submodel)) {
            return submodel;
        }
        Model* submodel = NewModel(master->name, parent);
        submodel->parentMaster = master;
        // The submodel copies the parent's flags as they are at this moment.
        submodel->modelFlags = parent->modelFlags;
        master->submodel = submodel;
        return submodel;
    }
    Drawable* FindLink(Model* model, int tool, const std::string& name, Drawable* source,
                       Drawable* target) override {
        for (const auto& owned : model->Drawables()) {
            Drawable* drawable = owned.get();
            auto* link = dynamic_cast<FakeLink*>(drawable);
            // Ends are compared by pointer and direction matters: a link from B to A does not
            // match a search from A to B. An empty name matches any name.
            if (link != nullptr && link->kindCode == tool && link->from == source &&
                link->to == target && (name.empty() || link->name == name)) {
                return link;
            }
        }
        return nullptr;
    }
    Drawable* AddLink(Model* model, int tool, const std::string& name, Drawable* source,
                      Drawable* target) override {
        auto* link = new FakeLink(tool, name, dynamic_cast<NodeDrawable*>(source),
                                  dynamic_cast<NodeDrawable*>(target));
        model->AddDrawable(std::unique_ptr<Drawable>(link));
        return link;
    }
    void SetLinkDetails(Drawable* link, int access, uint32_t flagBits,
                        const std::string& firstLabel, const std::string& secondLabel) override {
        auto* fake = dynamic_cast<FakeLink*>(link);
        fake->access = access;
        fake->linkFlags |= flagBits;
        fake->firstLabel = firstLabel;
        fake->secondLabel = secondLabel;
    }
    void SetLinkType(Drawable* link, const std::string& type) override {
        dynamic_cast<FakeLink*>(link)->type = type;
    }
    void DrawLinkDashed(Drawable* link) override { dynamic_cast<FakeLink*>(link)->dashed = true; }
    // Only a count is kept: the sizes of all five record lists, summed and added to discarded on
    // every call.
    void DiscardMembers(Master::MemberRecords records) override {
        discarded += records.attributes.size() + records.methods.size() + records.types.size() +
                     records.exceptions.size() + records.parameters.size();
    }

    // ---- for the tests ----
    Model* NewModel(const std::string& name, Model* parent) {
        // Every model, submodels included, is owned here and never removed. Each one is made with
        // kind MkClass.
        models_.push_back(std::make_unique<Model>());
        Model* model = models_.back().get();
        model->kind = MkClass;
        model->name = name;
        model->parentModel = parent;
        return model;
    }
    // Gives the model's links in drawing order and skips its places.
    std::vector<FakeLink*> Links(const Model* model) const {
        std::vector<FakeLink*> links;
        for (const auto& owned : model->Drawables()) {
            Drawable* drawable = owned.get();
            if (auto* link = dynamic_cast<FakeLink*>(drawable)) {
                links.push_back(link);
            }
        }
        return links;
    }
    // The links of every model, model by model.
    std::vector<FakeLink*> AllLinks() const {
        std::vector<FakeLink*> links;
        // Models come in creation order, so Main's links come first.
        for (const auto& model : models_) {
            for (FakeLink* link : Links(model.get())) {
                links.push_back(link);
            }
        }
        return links;
    }
    std::vector<Master*> PlacedMasters(const Model* model) const {
        std::vector<Master*> placed;
        for (const auto& owned : model->Drawables()) {
            Drawable* drawable = owned.get();
            if (auto* place = dynamic_cast<FakePlace*>(drawable)) {
                placed.push_back(place->GetMaster());
            }
        }
        return placed;
    }
    // This uses operator[], so a master the project did not create reads as tool 0 and gains an
    // entry in the map.
    int ToolOf(Master* master) { return tools_[master]; }
    // Places and links of every model.
    size_t DrawableCount() const {
        size_t count = 0;
        for (const auto& model : models_) {
            count += model->Drawables().size();
        }
        return count;
    }
    size_t MasterCount() const { return masters_.size(); }
    std::vector<Master*> Masters() const {
        std::vector<Master*> all;
        for (const auto& master : masters_) {
            all.push_back(master.get());
        }
        return all;
    }

    // Set by the constructor and by ShowModel, and returned by CurrentModel.
    Model* current = nullptr;
    // Returned by UserOptions. Tests set it before a run.
    uint32_t userOptions = 0;
    // Holds the showAll of the latest AddMasterPlace call, including calls made through
    // FindOrCreatePackage.
    bool lastShowAll = false;
    // The running total of member records passed to DiscardMembers.
    size_t discarded = 0;
    // Paths in the order AddReversedFile received them. ClearReversedFiles empties it.
    std::vector<std::string> reversed;
    // A log of the driver's calls to the project, in call order, as text such as "layout Main 1 2"
    // or "expand".
    std::vector<std::string> calls;
    // The progress reports of a run, "done/total".
    std::vector<std::string> progress;

  private:
    // Handed out by reference from ProfileFlags, so the driver may change it in place.
    uint32_t flags_;
    // Masters outlive the models whose places show them.
    std::vector<std::unique_ptr<Master>> masters_;
    // The tool of each master, keyed by pointer. The pointers stay valid because masters_ never
    // drops a master.
    std::map<Master*, int> tools_;
    std::vector<std::unique_ptr<Model>> models_;
};

} // namespace qm::test
