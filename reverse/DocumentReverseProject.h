// The reverse engineer's project on a real project document: masters, places,
// package submodels and links are made through the document and its custom
// models, the Reversed folder is the document's list of reverse-engineered
// files, and the layout and link style are the models' own operations. The
// dialog and the batch run hand one of these to ReverseEngineerFiles.
#pragma once

#include "document/DocumentEvents.h"
#include "platform/TextHelpers.h"
#include "reverse/ReverseProject.h"

#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qm {

class CCASEDoc;
class MasterTool;
class NotationTemplate;

// The notation template's tools by meaning, over the document's template.
class DocumentReverseTemplate : public ReverseTemplate {
  public:
    explicit DocumentReverseTemplate(const NotationTemplate* notation) : notation_(notation) {}
    int FindToolBySemantics(ReverseToolKind kind, ReverseToolSemantics semantics,
                            int defaultId) const override;

  private:
    const NotationTemplate* notation_;
};

class DocumentReverseProject : public ReverseProject {
  public:
    // The document must outlive the project, which serves one run: masters
    // are looked up through an index of the document's masters taken at the
    // first look-up and kept up to date with the masters the run makes, so
    // nothing else may add or remove masters while the project is in use.
    explicit DocumentReverseProject(CCASEDoc& document);

    // ---- ReverseDocument ----
    uint32_t& ProfileFlags() override;
    // Null when the document has no template (the tools' defaults apply).
    const ReverseTemplate* Template() const override;

    // ---- the run ----
    // The user settings' option word; 0 without settings.
    uint32_t UserOptions() const override;
    Model* CurrentModel() override;
    Model* FindModelByName(const std::string& name) override;
    // Makes the model current and has the document's window show it.
    void ShowModel(Model* model) override;
    // The document's list of reverse-engineered files, which the project
    // file keeps and the explorer shows.
    void ClearReversedFiles() override;
    void AddReversedFile(const std::string& path) override;
    void ExpandReversedFiles() override;
    void MarkDrawables(int value) override;
    void MarkModels(int value) override;
    void LayoutModel(Model* model, int first, int second) override;
    void ChangeLinksLooks(Model* model, int style, int flag) override;
    // Steps the document window's progress control (none without a window).
    void FileProgress(size_t done, size_t total) override;

    // ---- masters, places and links ----
    Master* FindMaster(int tool, const std::string& name, const std::string& nameSpace) override;
    Master* FindMasterInScopes(int tool, const std::string& name, const std::string& first,
                               const std::string& second) override;
    bool MayHaveMasterNamed(const std::string& name) override;
    Model* FindOrCreatePackage(Model* model, const std::string& name, const std::string& nameSpace,
                               int tool, bool showAll) override;
    // With showAll the place shows its master's members (its annotate flag).
    Drawable* AddMasterPlace(Model* model, int tool, const std::string& name,
                             const std::string& nameSpace, bool showAll) override;
    Drawable* FindPlaceByMasterName(Model* model, int tool, const std::string& name,
                                    const std::string& nameSpace) override;
    Drawable* FindPlaceOfMaster(Model* model, const Master* master) override;
    Model* EnsureSubmodel(Master* master, Model* parent) override;
    Drawable* FindLink(Model* model, int tool, const std::string& name, Drawable* source,
                       Drawable* target) override;
    Drawable* AddLink(Model* model, int tool, const std::string& name, Drawable* source,
                      Drawable* target) override;
    // Empty end labels leave the link's own end texts as they are.
    void SetLinkType(Drawable* link, const std::string& type) override;
    void DrawLinkDashed(Drawable* link) override;
    void SetLinkDetails(Drawable* link, int access, uint32_t flagBits,
                        const std::string& firstLabel, const std::string& secondLabel) override;
    void DiscardMembers(Master::MemberRecords records) override;

  private:
    // The document's master of that tool, name and namespace; for an empty
    // namespace without such a master, the oldest of that tool and name in
    // any namespace (the masters collection also lets an empty namespace
    // stand for any); else null.
    // The master of exactly that namespace; with anyNamespace, for an empty
    // namespace, the oldest of any when none has the empty one.
    Master* Lookup(int tool, const std::string& name, const std::string& nameSpace,
                   bool anyNamespace = false);
    // Takes the document's masters into the look-up tables, once.
    void EnsureIndexed();
    // Takes a master into the look-up tables: the newest of the collection,
    // or one older than every master noted so far.
    void NoteMaster(Master* master, bool newest);

    // A table of masters found by a key their own fields make (tool, name
    // and namespace, or fewer of them): a slot holds the key's hash and the
    // master, and no copy of the key, so that an entry of a run of a hundred
    // thousand masters costs a few words instead of a node with its texts.
    // Open addressing, linear probing, at most half full; entries are added
    // or replaced, never taken out (the run adds masters only).
    class MasterTable {
      public:
        struct Slot {
            size_t hash = 0;
            Master* master = nullptr;
        };
        // The master of that hash the test accepts; null when none.
        template <typename Same> Master* Find(size_t hash, Same same) const {
            if (slots_.empty()) {
                return nullptr;
            }
            const size_t mask = slots_.size() - 1;
            for (size_t at = hash & mask; slots_[at].master != nullptr; at = (at + 1) & mask) {
                if (slots_[at].hash == hash && same(*slots_[at].master)) {
                    return slots_[at].master;
                }
            }
            return nullptr;
        }
        // The slot of the master of that hash the test accepts, or the free
        // slot where one of that hash goes (its master is null then).
        template <typename Same> Slot& SlotOf(size_t hash, Same same) {
            if ((used_ + 1) * 2 > slots_.size()) {
                Grow();
            }
            const size_t mask = slots_.size() - 1;
            size_t at = hash & mask;
            for (; slots_[at].master != nullptr; at = (at + 1) & mask) {
                if (slots_[at].hash == hash && same(*slots_[at].master)) {
                    return slots_[at];
                }
            }
            return slots_[at];
        }
        // Puts master into a slot SlotOf gave: counts it when the slot was free.
        void Fill(Slot& slot, size_t hash, Master* master) {
            used_ += slot.master == nullptr ? 1 : 0;
            slot.hash = hash;
            slot.master = master;
        }

      private:
        void Grow();
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };
    // The keys' hashes, each made from the one before: of a name; of a tool
    // and the name (whose hash is given); of those and a namespace.
    static size_t HashOf(std::string_view name);
    static size_t WithTool(size_t nameHash, int tool);
    static size_t WithSpace(size_t toolHash, std::string_view nameSpace);
    // Adds master under its tool and name unless the table has a master of
    // them.
    static void AddIfNew(MasterTable& table, Master* master);

    // The model tables below hold an entry or more for every place and
    // link the run makes: they take their memory from one arena, which the
    // run's end gives back at once rather than entry by entry.
    std::pmr::monotonic_buffer_resource arena_;

    CCASEDoc& document_;
    // The windows hear of what the run made when the run ends, at once.
    DocumentEvents::Batch events_;
    mutable DocumentReverseTemplate tools_;
    // Tool, name and namespace -> the newest master of them; tool and name
    // -> the oldest master of them, in any namespace.
    MasterTable exact_;
    MasterTable oldest_;
    // The masters by name alone: most names a run looks up (an attribute's
    // type, each scope around a class) belong to no master, and one look-up
    // of the name answers for every tool and namespace.
    MasterTable names_;
    std::unordered_map<int, MasterTool*> masterTools_; // the template's tool of a number
    bool indexed_ = false;
    // The places and links of the models the run has looked into, kept up
    // to date as it adds more, so that finding the place of a master or the
    // link between two places does not search the whole model each time.
    // One set of tables serves every model: a run over thousands of
    // packages makes a diagram each, mostly of a few places.
    struct PlaceKey {
        const Model* model;
        const Master* master;
        bool operator==(const PlaceKey&) const = default;
    };
    struct PlaceKeyHash {
        size_t operator()(const PlaceKey& key) const {
            return std::hash<const void*>()(key.model) * 31 + std::hash<const void*>()(key.master);
        }
    };
    // A link's ends are drawables of one model: they tell its model too.
    struct LinkKey {
        int tool;
        const Drawable* source;
        const Drawable* target;
        bool operator==(const LinkKey&) const = default;
    };
    struct LinkKeyHash {
        size_t operator()(const LinkKey& key) const {
            return std::hash<const void*>()(key.source) * 31 +
                   std::hash<const void*>()(key.target) * 7 + static_cast<size_t>(key.tool);
        }
    };
    // Takes the model's places and links into the tables at the run's first
    // look into the model.
    void EnsureModelIndexed(Model* model);
    // The hash of a tool and name (given by its hash) in a model.
    static size_t InModel(size_t toolHash, const Model* model);
    // Notes the place of a master in an indexed model, unless the model has
    // one of it (or of its tool and name) already.
    void NotePlace(const Model* model, Master* master, Drawable* place);
    std::pmr::unordered_set<const Model*> models_{&arena_};
    // Model and master -> the first place of the master in the model.
    std::pmr::unordered_map<PlaceKey, Drawable*, PlaceKeyHash> places_{&arena_};
    // Model, tool and name -> the master of the first place of that tool and
    // name in the model.
    MasterTable namedPlaces_;
    std::pmr::unordered_map<LinkKey, std::pmr::vector<Drawable*>, LinkKeyHash> links_{
        &arena_}; // in model order
};

} // namespace qm
