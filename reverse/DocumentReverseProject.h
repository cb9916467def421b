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
    // The keys of the tables, written into key (which keeps its storage from
    // one look-up to the next, so that a look-up allocates nothing).
    static std::string_view Key(std::string& key, int tool, std::string_view name);
    static std::string_view Key(std::string& key, int tool, std::string_view name,
                                std::string_view nameSpace);
    // Takes the document's masters into the look-up tables, once.
    void EnsureIndexed();
    // Takes a master into the look-up tables: the newest of the collection,
    // or one older than every master noted so far.
    void NoteMaster(Master* master, bool newest);

    // The tables below hold an entry or more for every master, place and
    // link the run makes: they take their memory from one arena, which the
    // run's end gives back at once rather than entry by entry.
    template <typename Value>
    using RunTextMap = std::pmr::unordered_map<std::pmr::string, Value, TextHash, std::equal_to<>>;
    using RunTextSet = std::pmr::unordered_set<std::pmr::string, TextHash, std::equal_to<>>;
    std::pmr::monotonic_buffer_resource arena_;

    CCASEDoc& document_;
    // The windows hear of what the run made when the run ends, at once.
    DocumentEvents::Batch events_;
    mutable DocumentReverseTemplate tools_;
    // Tool, name and namespace -> the newest master of them; tool and name
    // -> the oldest master of them, in any namespace.
    RunTextMap<Master*> exact_{&arena_};
    RunTextMap<Master*> oldest_{&arena_};
    // The names of the masters in the tables: most names a run looks up (an
    // attribute's type, each scope around a class) belong to no master, and
    // one look-up of the name answers for every tool and namespace.
    RunTextSet names_{&arena_};
    std::string key_;                                  // the look-ups' key, reused
    std::unordered_map<int, MasterTool*> masterTools_; // the template's tool of a number
    bool indexed_ = false;
    // The places and links of a model the run has looked into, kept up to
    // date as it adds more, so that finding the place of a master or the
    // link between two places does not search the whole model each time.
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
    struct ModelIndex {
        explicit ModelIndex(std::pmr::memory_resource* arena)
            : places(arena), namedPlaces(arena), links(arena) {}
        std::pmr::unordered_map<const Master*, Drawable*> places; // the first of each master
        // Tool and name -> the master of the first place of that tool and name.
        RunTextMap<Master*> namedPlaces;
        std::pmr::unordered_map<LinkKey, std::pmr::vector<Drawable*>, LinkKeyHash>
            links; // in model order
    };
    ModelIndex& IndexOf(Model* model);
    // Adds an entry under key unless the table has one.
    static void AddIfNew(RunTextMap<Master*>& table, std::string_view key, Master* master);
    std::pmr::unordered_map<const Model*, ModelIndex> models_{&arena_};
};

} // namespace qm
