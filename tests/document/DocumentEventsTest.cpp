// The document's events as a window hears them: once per change through the
// journal, undo and redo, held over a journal group; and object handles that
// follow a master through its delete and the delete's undo.
#include "document/DocumentEvents.h"
#include "document/UndoJournal.h"

#include "drawables/DrawableFactory.h"
#include "drawables/Model.h"
#include "model/GuidMap.h"
#include "model/Master.h"
#include "model/MasterCollection.h"
#include "model/ObjectHandle.h"
#include "tests/document/DocumentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace qm {
namespace {

// Every event, in order, as text; the areas and ids beside.
struct RecordingObserver : DocumentObserver {
    void ModelsChanged(ModelsChange change, const std::vector<Model*>& models) override {
        static const char* const names[] = {"added", "removed", "renamed", "moved"};
        events.push_back(std::string("models ") + names[static_cast<int>(change)]);
        changedModels = models;
    }
    void MastersChanged(const std::vector<Master*>& masters) override {
        events.push_back("masters");
        changedMasters = masters;
    }
    void ProjectTreeChanged() override { events.push_back("tree"); }
    void DrawablesChanged(Model& model, const CRect& area) override {
        events.push_back("drawables " + model.name);
        areas.push_back(area);
    }
    void ObjectsRemoved(const std::vector<Guid>& ids) override {
        events.push_back("removed");
        removedIds = ids;
    }
    void SelectionChanged(Model&) override { events.push_back("selection"); }
    void CurrentModelChanged(Model*) override { events.push_back("current"); }
    void ModifiedChanged(bool) override { events.push_back("modified"); }
    void ReplayShows(Model&, const std::vector<Drawable*>& select) override {
        events.push_back("shows");
        shown = select;
    }

    size_t Count(const std::string& kind) const {
        return static_cast<size_t>(std::count(events.begin(), events.end(), kind));
    }
    void Clear() {
        events.clear();
        areas.clear();
        removedIds.clear();
        changedModels.clear();
        changedMasters.clear();
        shown.clear();
    }

    std::vector<std::string> events;
    std::vector<CRect> areas;
    std::vector<Guid> removedIds;
    std::vector<Model*> changedModels;
    std::vector<Master*> changedMasters;
    std::vector<Drawable*> shown;
};

CRect United(const CRect& a, const CRect& b) {
    CRect united;
    united.UnionRect(a, b);
    return united;
}

class DocumentEventsTest : public test::DocumentTest {
  protected:
    DocumentEventsTest() {
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or(""));
        classes = doc->FindModelByName("Classes");
        text = dynamic_cast<Drawable*>(doc->IdMap().Lookup("text-1"));
        doc->Events().AddObserver(&observer);
    }
    ~DocumentEventsTest() override { doc->Events().RemoveObserver(&observer); }

    // Moves the text by offset as a drag does and records it.
    void MoveText(CPoint offset) {
        classes->DeselectAll(nullptr, false);
        classes->Select(text, true, nullptr, false);
        classes->MoveDrawables(text->Parent(), offset.x, offset.y, false);
        Journal().BeginChange(doc.get(), ChangeKind::MoveDrawables);
        Journal().AddChangedObject(doc.get(), text, nullptr);
        Journal().SetOffset(doc.get(), offset);
        Journal().RecordChange(doc.get(), ChangeKind::MoveDrawables, "Drag Drawables", classes,
                               nullptr);
    }

    std::unique_ptr<CCASEDoc> doc;
    Model* classes = nullptr;
    Drawable* text = nullptr;
    RecordingObserver observer;
};

TEST_F(DocumentEventsTest, AMoveItsUndoAndItsRedoEachRepaintTheOldAndNewPlace) {
    ASSERT_NE(classes, nullptr);
    ASSERT_NE(text, nullptr);
    const CRect before = text->repaintRect;
    const uint64_t changes = classes->ChangeCount();
    MoveText(CPoint(100, 50));
    const CRect after = text->repaintRect;
    ASSERT_NE(before, after);
    const CRect expected = United(before, after);
    EXPECT_EQ(observer.Count("drawables Classes"), 1u);
    ASSERT_EQ(observer.areas.size(), 1u);
    EXPECT_EQ(observer.areas[0], expected);
    EXPECT_GT(classes->ChangeCount(), changes);

    struct Step {
        const char* name;
        bool redo;
        CRect textAt;
    } steps[] = {{"undo", false, before}, {"redo", true, after}};
    for (const Step& step : steps) {
        observer.Clear();
        ASSERT_TRUE(doc->GetJournal().Replay(1, step.redo)) << step.name;
        EXPECT_EQ(text->repaintRect, step.textAt) << step.name;
        EXPECT_EQ(observer.Count("drawables Classes"), 1u) << step.name;
        ASSERT_EQ(observer.areas.size(), 1u) << step.name;
        EXPECT_EQ(observer.areas[0], expected) << step.name;
        EXPECT_EQ(observer.Count("shows"), 1u) << step.name;
        EXPECT_EQ(observer.Count("removed"), 0u) << step.name;
    }
}

TEST_F(DocumentEventsTest, ANewModelAndADeleteEachSendTheirOneEvent) {
    Model* made = doc->NewModel(MkClass, classes);
    ASSERT_NE(made, nullptr);
    Journal().BeginChange(doc.get(), ChangeKind::NewModel);
    Journal().RecordChange(doc.get(), ChangeKind::NewModel, "New Model", made, nullptr);
    EXPECT_EQ(observer.Count("models added"), 1u);
    EXPECT_EQ(observer.changedModels, std::vector<Model*>{made});
    EXPECT_EQ(observer.Count("removed"), 0u);

    observer.Clear();
    classes->DeselectAll(nullptr, false);
    classes->Select(text, true, nullptr, false);
    observer.Clear();
    classes->DeleteDrawables(doc.get(), nullptr, ChangeKind::Delete, false);
    EXPECT_EQ(observer.Count("removed"), 1u);
    ASSERT_EQ(observer.removedIds.size(), 1u);
    EXPECT_EQ(observer.removedIds[0], "text-1");
    EXPECT_EQ(observer.Count("drawables Classes"), 1u);
    EXPECT_EQ(observer.Count("models added"), 0u);
}

TEST_F(DocumentEventsTest, AGroupSendsNothingUntilItEndsThenOnce) {
    const CRect before = text->repaintRect;
    Journal().BeginGroup(doc.get());
    MoveText(CPoint(10, 0));
    MoveText(CPoint(0, 20));
    EXPECT_TRUE(observer.events.empty()) << testing::PrintToString(observer.events);
    Journal().EndGroup(doc.get());
    EXPECT_EQ(observer.Count("drawables Classes"), 1u);
    ASSERT_EQ(observer.areas.size(), 1u);
    EXPECT_EQ(observer.areas[0], United(before, text->repaintRect));
}

// Masters made one after another (a script run, a reverse-engineering run)
// are reported in the order they were made, although the collection puts
// each new one first: a list that puts every new row on top then shows the
// latest first, as it would had it been told of each at once. A master found
// again is reported changed; one made and gone before the events is not.
TEST_F(DocumentEventsTest, MastersMadeInARunAreReportedInTheOrderMade) {
    const int kind = doc->Masters().Masters().front()->Kind();
    Master* known = doc->Masters().Masters().back().get();
    std::vector<Master*> made;
    {
        DocumentEvents::Batch hold(doc->Events());
        made.push_back(doc->NewMaster(kind, "Alpha", ""));
        made.push_back(doc->NewMaster(kind, "Beta", ""));
        doc->Events().NoteMaster(known);
        Master* gone = doc->NewMaster(kind, "Gone", "");
        std::unique_ptr<Master> taken = doc->Masters().Remove(gone, false);
        ASSERT_NE(taken, nullptr);
        taken->SetDetached();
        ASSERT_EQ(doc->Masters().Masters().front().get(), made[1]);
        EXPECT_TRUE(observer.events.empty());
    }
    EXPECT_EQ(observer.Count("masters"), 1u);
    EXPECT_EQ(observer.changedMasters, (std::vector<Master*>{made[0], made[1], known}));
}

// With nobody listening (a batch run) the events are not worked out, but
// what the project holds is still taken: an observer that comes later hears
// only what changes after it came, not what happened before.
TEST_F(DocumentEventsTest, AnObserverAddedLaterHearsOnlyTheChangesAfterIt) {
    doc->Events().RemoveObserver(&observer);
    const int kind = doc->Masters().Masters().front()->Kind();
    {
        DocumentEvents::Batch hold(doc->Events());
        doc->NewMaster(kind, "Alpha", "");
        ASSERT_NE(doc->NewModel(MkClass, classes), nullptr);
        MoveText(CPoint(30, 0));
    }
    classes->DeselectAll(nullptr, false);
    Drawable* other = nullptr;
    for (const auto& drawable : classes->Drawables())
        if (drawable.get() != text && drawable->Parent() == nullptr && !drawable->IsLink())
            other = drawable.get();
    ASSERT_NE(other, nullptr);
    classes->Select(other, true, nullptr, false);
    classes->DeleteDrawables(doc.get(), nullptr, ChangeKind::Delete, false);
    EXPECT_TRUE(observer.events.empty());

    doc->Events().AddObserver(&observer);
    const CRect before = text->repaintRect;
    MoveText(CPoint(0, 40));
    EXPECT_EQ(observer.Count("drawables Classes"), 1u) << testing::PrintToString(observer.events);
    ASSERT_EQ(observer.areas.size(), 1u);
    EXPECT_EQ(observer.areas[0], United(before, text->repaintRect));
    EXPECT_EQ(observer.Count("masters"), 0u);
    EXPECT_EQ(observer.Count("removed"), 0u);
    EXPECT_EQ(observer.Count("models added"), 0u);
}

// The project tree's rebuild is not held: the window's layout, applied
// while a load still holds the other events, finds the tree whole.
TEST_F(DocumentEventsTest, TheProjectTreeHearsAtOnceAlsoWhileHeld) {
    DocumentEvents::Batch hold(doc->Events());
    doc->Events().NoteProjectTreeChanged();
    EXPECT_EQ(observer.events, std::vector<std::string>{"tree"});
}

// A delete, its undo and its redo tell the window of every top-level drawable
// that left the project, once, and of nothing an undo brought back: the ids
// the journal takes out of the project's map as it frees the drawables come
// in whatever order it freed them, beside a group's members.
TEST_F(DocumentEventsTest, ADeleteAndItsRedoReportEveryTopLevelDrawableGoneOnce) {
    std::vector<std::string> topLevel;
    for (const auto& drawable : classes->Drawables())
        topLevel.push_back(drawable->Id().Text());
    ASSERT_GT(topLevel.size(), 2u);
    std::sort(topLevel.begin(), topLevel.end());
    auto removed = [&] {
        std::vector<std::string> ids;
        for (const Guid& id : observer.removedIds)
            ids.push_back(id.Text());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    classes->SelectMany(nullptr, false, false, nullptr, false);
    observer.Clear();
    (void)classes->DeleteDrawables(doc.get(), nullptr, ChangeKind::Delete, false);
    EXPECT_EQ(observer.Count("removed"), 1u);
    EXPECT_EQ(removed(), topLevel);

    const struct Step {
        const char* name;
        bool redo;
        std::vector<std::string> gone;
    } steps[] = {{"undo", false, {}}, {"redo", true, topLevel}, {"undo again", false, {}}};
    for (const Step& step : steps) {
        observer.Clear();
        ASSERT_TRUE(doc->GetJournal().Replay(1, step.redo)) << step.name;
        EXPECT_EQ(observer.Count("removed"), step.gone.empty() ? 0u : 1u) << step.name;
        EXPECT_EQ(removed(), step.gone) << step.name;
        if (!step.gone.empty())
            continue;
        // The undo shows what it brought back selected: each drawable now
        // registered under its id.
        std::vector<std::string> shown;
        for (Drawable* drawable : observer.shown) {
            EXPECT_EQ(doc->IdMap().Lookup(drawable->Id().Text()), drawable) << step.name;
            if (drawable->Parent() == nullptr)
                shown.push_back(drawable->Id().Text());
        }
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, topLevel) << step.name;
    }
}

// The drawables a replay asks to select are selected as they were noted only
// while the map holding them stays as it was; once it changed, each is
// looked up again, and one freed since is not selected.
TEST_F(DocumentEventsTest, AReplaysSelectionLeavesOutWhatWasFreedBeforeTheEvents) {
    Drawable* other = nullptr;
    for (const auto& drawable : classes->Drawables())
        if (drawable.get() != text && other == nullptr)
            other = drawable.get();
    ASSERT_NE(other, nullptr);
    doc->Events().NoteReplayed(ChangeKind::Delete, classes, {text, other}, true);
    GuidScope scope(&doc->IdMap(), doc->TemplateMap());
    DiscardDrawable(classes->TakeDrawable(text), &scope);
    text = nullptr;
    observer.Clear();
    doc->Events().Publish();
    EXPECT_EQ(observer.Count("shows"), 1u);
    EXPECT_EQ(observer.shown, std::vector<Drawable*>{other});
}

// Ids noted as taken out of the project's map spare the look-up of each only
// while the map stays as it was: once anything was registered or cleared
// since, each is looked up again, and a drawable that left its model but is
// still registered is not reported gone.
TEST_F(DocumentEventsTest, IdsNotedUnregisteredHoldOnlyWhileTheMapStaysAsItWas) {
    GuidMap& map = doc->IdMap();
    std::unique_ptr<Drawable> out = classes->TakeDrawable(text);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(map.Lookup("text-1"), out.get());
    const uint64_t changes = map.TextChanges();
    doc->Events().NoteUnregistered({"text-1"}, changes, changes);
    map.SetAt("events-check-1", nullptr);
    ASSERT_NE(map.TextChanges(), changes);
    doc->Events().Publish();
    EXPECT_EQ(observer.Count("removed"), 0u) << testing::PrintToString(observer.events);
    EXPECT_EQ(observer.Count("drawables Classes"), 1u);
    classes->AddDrawable(std::move(out));
}

TEST_F(DocumentEventsTest, AHandleFollowsAMasterThroughItsDeleteAndTheUndo) {
    Master* loose = doc->Masters().FindByGuid("m-loose-000001");
    ASSERT_NE(loose, nullptr);
    const ObjectHandle handle(loose, &doc->IdMap());
    EXPECT_EQ(handle.Get(), loose);

    doc->MarkMasters(false);
    loose->Mark(1, 1, 0);
    ASSERT_EQ(doc->DeleteMasters(ChangeKind::Delete, false), 1);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(observer.Count("removed"), 1u);

    ASSERT_TRUE(doc->GetJournal().Replay(1, false));
    Master* recreated = doc->Masters().FindByGuid("m-loose-000001");
    ASSERT_NE(recreated, nullptr);
    EXPECT_EQ(handle.As<Master>(), recreated);
    EXPECT_EQ(observer.Count("masters"), 1u);

    // A handle whose map is gone resolves to nothing, not to freed memory.
    ObjectHandle orphan;
    {
        auto other =
            Load(ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or(""));
        orphan = ObjectHandle(other->Masters().FindByGuid("m-loose-000001"), &other->IdMap());
        EXPECT_NE(orphan.Get(), nullptr);
    }
    EXPECT_EQ(orphan.Get(), nullptr);
    EXPECT_EQ(ObjectHandle().Get(), nullptr);
}

// Every event with what it carries, as text: enough to tell two runs apart.
struct DetailObserver : DocumentObserver {
    void ModelsChanged(ModelsChange change, const std::vector<Model*>& models) override {
        std::string line = "models " + std::to_string(static_cast<int>(change));
        for (const Model* model : models)
            line += " " + model->name;
        log.push_back(line);
    }
    void MastersChanged(const std::vector<Master*>& masters) override {
        std::string line = "masters";
        for (const Master* master : masters)
            line += " " + master->name;
        log.push_back(line);
    }
    void DrawablesChanged(Model& model, const CRect& area) override {
        log.push_back("drawables " + model.name + " " + std::to_string(area.left) + "," +
                      std::to_string(area.top) + "," + std::to_string(area.right) + "," +
                      std::to_string(area.bottom));
    }
    void ObjectsRemoved(const std::vector<Guid>& ids) override {
        std::string line = "removed";
        for (const Guid& id : ids)
            line += std::string(" ") + id.Text();
        log.push_back(line);
    }
    void SelectionChanged(Model& model) override { log.push_back("selection " + model.name); }
    void CurrentModelChanged(Model* model) override {
        log.push_back("current " + (model != nullptr ? model->name : std::string("-")));
    }
    void ModifiedChanged(bool modified) override {
        log.push_back(std::string("modified ") + (modified ? "1" : "0"));
    }
    std::vector<std::string> log;
};

// A copy of a project that a test edits beside another, with what its
// observer heard and the objects its edits took out.
struct ProjectCopy {
    explicit ProjectCopy(std::unique_ptr<CCASEDoc> loaded) : doc(std::move(loaded)) {
        doc->Events().Forget();
        doc->Events().AddObserver(&observer);
    }
    ~ProjectCopy() { doc->Events().RemoveObserver(&observer); }
    ProjectCopy(const ProjectCopy&) = delete;
    ProjectCopy& operator=(const ProjectCopy&) = delete;

    std::unique_ptr<CCASEDoc> doc;
    DetailObserver observer;
    std::vector<std::unique_ptr<ModelObject>> kept;
};

std::string EveryRecordText() {
    return ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or("");
}

// A change that names what it touched is compared over those objects (and
// what the counted lists show changed) only; a window must hear of it
// exactly what the whole comparison tells. Two copies of a project take the
// same edits in turn: one publishes each as named, the other compares the
// whole project.
TEST_F(DocumentEventsTest, ANamedChangeSendsWhatTheWholeComparisonSends) {
    using Copy = ProjectCopy;
    Copy named(Load(EveryRecordText()));
    Copy whole(Load(EveryRecordText()));
    struct Edit {
        const char* name;
        // Makes the edit; the model and the objects the change names.
        std::function<void(Copy&, Model*& model, std::vector<ModelObject*>& changed)> make;
    };
    auto classesOf = [](Copy& copy) { return copy.doc->FindModelByName("Classes"); };
    auto textOf = [](Copy& copy) {
        return dynamic_cast<Drawable*>(copy.doc->IdMap().Lookup("text-1"));
    };
    auto looseOf = [](Copy& copy) { return copy.doc->Masters().FindByGuid("m-loose-000001"); };
    const Edit edits[] = {
        {"a master's comment",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>& changed) {
             Master* master = looseOf(copy);
             master->comment += "x";
             changed.push_back(master);
         }},
        {"a drawable moved through its model",
         [&](Copy& copy, Model*& model, std::vector<ModelObject*>& changed) {
             model = classesOf(copy);
             Drawable* text = textOf(copy);
             CRect rect = text->bounds;
             rect.OffsetRect(40, 30);
             CRect area;
             model->SetDrawableBounds(text, rect, area);
             changed.push_back(text);
         }},
        {"a named drawable's rectangle written directly",
         [&](Copy& copy, Model*& model, std::vector<ModelObject*>& changed) {
             model = classesOf(copy);
             Drawable* text = textOf(copy);
             text->repaintRect.OffsetRect(0, 25);
             changed.push_back(text);
         }},
        {"a master renamed and a drawable named without its model",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>& changed) {
             looseOf(copy)->name += "2";
             changed.push_back(textOf(copy));
             changed.push_back(looseOf(copy));
         }},
        {"a selection nobody named",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>&) {
             classesOf(copy)->Select(textOf(copy), true, nullptr, false);
         }},
        {"a model renamed",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>&) { classesOf(copy)->name += "+"; }},
        {"a master added",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>&) {
             auto master = std::make_unique<Master>(&copy.doc->IdMap());
             master->name = "Added";
             copy.doc->Masters().InsertAt(copy.doc->Masters().Count(), std::move(master));
         }},
        {"a master taken out",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>&) {
             copy.kept.push_back(copy.doc->Masters().Remove(looseOf(copy), false));
         }},
        {"a drawable taken out unnamed",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>&) {
             Model* classes = copy.doc->FindModelByName("Classes+");
             copy.kept.push_back(classes->RemoveDrawable(textOf(copy), false));
         }},
        {"a new model", [&](Copy& copy, Model*&,
                            std::vector<ModelObject*>&) { copy.doc->NewModel(MkClass, nullptr); }},
        {"the modified flag and nothing named",
         [&](Copy& copy, Model*&, std::vector<ModelObject*>&) { copy.doc->SetModifiedFlag(true); }},
    };
    for (const Edit& edit : edits) {
        for (Copy* copy : {&named, &whole}) {
            copy->observer.log.clear();
            Model* model = nullptr;
            std::vector<ModelObject*> changed;
            edit.make(*copy, model, changed);
            copy->doc->Events().NoteChanged(model, nullptr, changed,
                                            copy == &named ? ChangeReach::Named
                                                           : ChangeReach::Anywhere);
            copy->doc->Events().Publish();
        }
        EXPECT_EQ(named.observer.log, whole.observer.log) << edit.name;
    }
}

// A selection changed in the view is published as a selection alone when
// nothing else changed: a window hears what the whole comparison would tell
// it. Two copies take the same edits in turn; one publishes each as a
// selection change, the other compares the whole project.
TEST_F(DocumentEventsTest, ASelectionPublishSendsWhatTheWholeComparisonSends) {
    using Copy = ProjectCopy;
    Copy selection(Load(EveryRecordText()));
    Copy whole(Load(EveryRecordText()));
    auto classesOf = [](Copy& copy) { return copy.doc->FindModelByName("Classes"); };
    auto textOf = [](Copy& copy) {
        return dynamic_cast<Drawable*>(copy.doc->IdMap().Lookup("text-1"));
    };
    struct Edit {
        const char* name;
        std::function<void(Copy&)> make;
    };
    const Edit edits[] = {
        {"one drawable selected",
         [&](Copy& copy) { classesOf(copy)->Select(textOf(copy), true, nullptr, false); }},
        {"the same selected again",
         [&](Copy& copy) { classesOf(copy)->Select(textOf(copy), true, nullptr, false); }},
        {"everything selected",
         [&](Copy& copy) { classesOf(copy)->SelectMany(nullptr, false, false, nullptr, false); }},
        {"everything deselected",
         [&](Copy& copy) { classesOf(copy)->DeselectAll(nullptr, false); }},
        {"selected and moved through its model",
         [&](Copy& copy) {
             Model* model = classesOf(copy);
             Drawable* text = textOf(copy);
             model->Select(text, true, nullptr, false);
             CRect rect = text->bounds;
             rect.OffsetRect(40, 30);
             CRect area;
             model->SetDrawableBounds(text, rect, area);
         }},
        {"deselected and its looks set",
         [&](Copy& copy) {
             Model* model = classesOf(copy);
             Drawable* text = textOf(copy);
             model->DeselectAll(nullptr, false);
             model->SetDrawableLooks(text, text->looks);
         }},
        {"selected in a renamed model",
         [&](Copy& copy) {
             Model* model = classesOf(copy);
             model->Select(textOf(copy), true, nullptr, false);
             model->name += "+";
         }},
        {"selected and taken out",
         [&](Copy& copy) {
             Model* model = copy.doc->FindModelByName("Classes+");
             Drawable* text = textOf(copy);
             model->Select(text, true, nullptr, false);
             copy.kept.push_back(model->RemoveDrawable(text, false));
         }},
        {"a selection in a new model",
         [&](Copy& copy) {
             Model* model = copy.doc->NewModel(MkClass, nullptr);
             model->SelectMany(nullptr, false, false, nullptr, false);
         }},
        {"the modified flag", [&](Copy& copy) { copy.doc->SetModifiedFlag(true); }},
        {"nothing", [&](Copy&) {}},
    };
    for (const Edit& edit : edits) {
        for (Copy* copy : {&selection, &whole}) {
            copy->observer.log.clear();
            edit.make(*copy);
            if (copy == &selection) {
                copy->doc->Events().PublishSelection();
            } else {
                copy->doc->Events().NoteChanged(nullptr, nullptr, {});
                copy->doc->Events().Publish();
            }
        }
        EXPECT_EQ(selection.observer.log, whole.observer.log) << edit.name;
    }
}

// A selection publish compares the selection alone: a rectangle written
// without its model knowing is not looked for then (a large diagram's
// drawables are not compared for a Select All), and the next whole
// comparison still sends it.
TEST_F(DocumentEventsTest, ASelectionPublishLeavesAnUnnotedWriteToTheNextComparison) {
    doc->Events().Forget();
    const CRect before = text->repaintRect;
    text->repaintRect.OffsetRect(0, 25);
    classes->Select(text, true, nullptr, false);
    doc->Events().PublishSelection();
    EXPECT_EQ(observer.events, std::vector<std::string>{"selection"});
    observer.Clear();
    doc->Events().NoteChanged(nullptr, nullptr, {});
    doc->Events().Publish();
    EXPECT_EQ(observer.events, std::vector<std::string>{"drawables Classes"});
    ASSERT_EQ(observer.areas.size(), 1u);
    EXPECT_EQ(observer.areas[0], United(before, text->repaintRect));
}

// A journal group in which nothing is recorded or noted (a label edit ended
// with its text unchanged by a zoom or a click) sends what changed without
// comparing every drawable: the selection, and a model's drawables when its
// count of content changes moved.
TEST_F(DocumentEventsTest, AGroupThatNotesNothingComparesOnlyWhatItsModelsCounted) {
    struct Case {
        const char* name;
        std::function<void()> inGroup;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"nothing", [] {}, {}},
        {"a selection", [&] { classes->Select(text, true, nullptr, false); }, {"selection"}},
        {"a move through the model, unrecorded",
         [&] {
             CRect rect = text->bounds;
             rect.OffsetRect(0, 30);
             CRect area;
             classes->SetDrawableBounds(text, rect, area);
         },
         {"drawables Classes"}},
        {"a rectangle written without its model", [&] { text->repaintRect.OffsetRect(7, 0); }, {}},
    };
    for (const Case& c : cases) {
        doc->Events().Forget();
        observer.Clear();
        Journal().BeginGroup(doc.get());
        c.inGroup();
        Journal().EndGroup(doc.get());
        EXPECT_EQ(observer.events, c.events) << c.name;
    }
    // The write left out is sent by the next whole comparison.
    observer.Clear();
    doc->Events().NoteChanged(nullptr, nullptr, {});
    doc->Events().Publish();
    EXPECT_EQ(observer.events, std::vector<std::string>{"drawables Classes"});
}

// A whole comparison keeps the masters it took while the collection holds
// the same masters, under the same ids, in the same order; a collection of
// the same length whose masters moved, were swapped for others or took
// another id is taken again. Each step sends what it changed once, and the
// quiet comparison after it sends nothing.
TEST_F(DocumentEventsTest, MastersOfACollectionOfTheSameLengthAreTakenAgainWhenTheyChanged) {
    MasterCollection& masters = doc->Masters();
    Master* loose = masters.FindByGuid("m-loose-000001");
    Master* circle = masters.FindByGuid("m-circle-00001");
    ASSERT_NE(loose, nullptr);
    ASSERT_NE(circle, nullptr);
    std::vector<std::unique_ptr<Master>> kept;
    struct Step {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> events;
        std::vector<std::string> changed;
    };
    const Step steps[] = {
        {"nothing", [] {}, {}, {}},
        {"two masters change places",
         [&] {
             std::unique_ptr<Master> out = masters.Remove(circle, false);
             masters.InsertAt(0, std::move(out));
         },
         {},
         {}},
        {"the moved master takes another id",
         [&] { circle->guid.SetText("m-circle-moved"); },
         {"masters"},
         {"Circle"}},
        {"a master takes another id in place",
         [&] { loose->guid.SetText("m-loose-other1"); },
         {"masters"},
         {"Loose"}},
        {"a master is swapped for another under its id",
         [&] {
             const size_t at = static_cast<size_t>(
                 std::find_if(masters.Masters().begin(), masters.Masters().end(),
                              [&](const auto& m) { return m.get() == loose; }) -
                 masters.Masters().begin());
             kept.push_back(masters.Remove(loose, false));
             auto other = std::make_unique<Master>(&doc->IdMap());
             other->name = "Other";
             other->guid.SetText("m-loose-other1");
             masters.InsertAt(at, std::move(other));
         },
         {"removed", "masters"},
         {"Other"}},
    };
    doc->Events().Forget();
    for (const Step& step : steps) {
        step.make();
        for (const bool quiet : {false, true}) {
            observer.Clear();
            doc->Events().NoteChanged(nullptr, nullptr, {});
            doc->Events().Publish();
            std::vector<std::string> changed;
            for (const Master* master : observer.changedMasters)
                changed.push_back(master->name);
            EXPECT_EQ(observer.events, quiet ? std::vector<std::string>{} : step.events)
                << step.name << (quiet ? ", quiet after" : "");
            EXPECT_EQ(changed, quiet ? std::vector<std::string>{} : step.changed)
                << step.name << (quiet ? ", quiet after" : "");
        }
    }
}

// A change that names drawables of several models without naming a model
// (a text change that keeps every rectangle) repaints each where it is, in
// its own model, however the models' drawables alternate in the list named.
TEST_F(DocumentEventsTest, DrawablesNamedWithoutTheirModelRepaintEachInItsOwnModel) {
    std::vector<Drawable*> named;
    std::map<std::string, CRect> expected;
    for (const char* name : {"Classes", "Use cases", "States"}) {
        Model* model = doc->FindModelByName(name);
        ASSERT_NE(model, nullptr) << name;
        ASSERT_FALSE(model->Drawables().empty()) << name;
        Drawable* drawable = model->Drawables().front().get();
        named.push_back(drawable);
        expected[name] = drawable->repaintRect;
    }
    const struct Case {
        const char* name;
        std::vector<size_t> order;
    } cases[] = {
        {"one of each", {0, 1, 2}},
        {"alternating", {0, 1, 0, 2, 1, 0}},
        {"the last model first", {2, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        doc->Events().Forget();
        std::vector<ModelObject*> changed;
        for (size_t at : c.order)
            changed.push_back(named[at]);
        DetailObserver detail;
        doc->Events().AddObserver(&detail);
        doc->Events().NoteChanged(nullptr, nullptr, changed, ChangeReach::Named);
        doc->Events().Publish();
        doc->Events().RemoveObserver(&detail);
        // Each case names a drawable of every model.
        std::vector<std::string> want;
        for (const auto& [name, rect] : expected)
            want.push_back("drawables " + name + " " + std::to_string(rect.left) + "," +
                           std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
                           std::to_string(rect.bottom));
        std::vector<std::string> got = detail.log;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.name;
    }
}

// Drawables leaving a large model in every pattern (one, a few apart, a block
// longer than any look-ahead, every other one, all) and coming back at their
// places: each change reports exactly the drawables that left, repaints
// exactly where they were, and a return reports nothing gone; a drawable
// moved within the list is never reported gone, and what it passed over is
// repainted.
TEST_F(DocumentEventsTest, DrawablesLeavingInAnyPatternAreReportedExactly) {
    constexpr int kCount = 300;
    std::vector<int> everyOther;
    std::vector<int> all;
    for (int i = 0; i < kCount; ++i) {
        all.push_back(i);
        if (i % 2 == 1)
            everyOther.push_back(i);
    }
    std::vector<int> blockAndScattered;
    for (int i = 10; i < 50; ++i)
        blockAndScattered.push_back(i);
    blockAndScattered.insert(blockAndScattered.end(), {60, 250, 299});
    std::vector<int> longBlock;
    for (int i = 100; i < 200; ++i)
        longBlock.push_back(i);
    const struct Case {
        const char* name;
        std::vector<int> leave;
        std::vector<int> toFront;
    } cases[] = {
        {"one", {150}, {}},
        {"first and last", {0, kCount - 1}, {}},
        {"a few apart", {3, 77, 78, 201}, {}},
        {"a long block", longBlock, {}},
        {"a block and a few", blockAndScattered, {}},
        {"every other", everyOther, {}},
        {"all", all, {}},
        {"one moved to the front", {}, {250}},
        {"some moved to the front, some left", {5, 6, 7}, {120, 40}},
    };
    for (const Case& c : cases) {
        std::vector<Drawable*> boxes;
        for (int i = 0; i < kCount; ++i) {
            auto box = std::make_unique<Drawable>();
            box->bounds = CRect(1000 + 10 * i, 2000 + i, 1008 + 10 * i, 2008 + i);
            box->repaintRect = box->bounds;
            boxes.push_back(classes->AddDrawable(std::move(box)));
        }
        const int32_t first = int32_t(classes->Drawables().size()) - kCount;
        doc->Events().Publish();
        observer.Clear();

        std::vector<std::unique_ptr<Drawable>> taken;
        std::vector<std::string> gone;
        CRect area;
        for (int i : c.leave) {
            gone.push_back(boxes[size_t(i)]->Id().Text());
            area = United(area, boxes[size_t(i)]->repaintRect);
            taken.push_back(classes->TakeDrawable(boxes[size_t(i)]));
            ASSERT_NE(taken.back(), nullptr) << c.name;
        }
        for (int i : c.toFront)
            classes->InsertDrawable(0, classes->TakeDrawable(boxes[size_t(i)]));
        doc->Events().Publish();
        std::vector<std::string> reported;
        for (const Guid& id : observer.removedIds)
            reported.push_back(id.Text());
        std::sort(reported.begin(), reported.end());
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(reported, gone) << c.name;
        EXPECT_EQ(observer.Count("removed"), gone.empty() ? 0u : 1u) << c.name;
        ASSERT_EQ(observer.Count("drawables Classes"), 1u) << c.name;
        if (c.toFront.empty()) {
            EXPECT_EQ(observer.areas.front(), area) << c.name;
        } else {
            // What the moved ones passed over now draws after them.
            EXPECT_EQ(United(observer.areas.front(), boxes.front()->repaintRect),
                      observer.areas.front())
                << c.name;
        }

        // Back at their places: nothing gone, their area repainted.
        for (int i : c.toFront)
            classes->InsertDrawable(first + i, classes->TakeDrawable(boxes[size_t(i)]));
        for (size_t k = 0; k < taken.size(); ++k)
            classes->InsertDrawable(first + c.leave[k], std::move(taken[k]));
        observer.Clear();
        doc->Events().Publish();
        EXPECT_EQ(observer.Count("removed"), 0u) << c.name;
        if (c.toFront.empty() && !c.leave.empty()) {
            ASSERT_EQ(observer.areas.size(), 1u) << c.name;
            EXPECT_EQ(observer.areas.front(), area) << c.name;
        }
        int32_t at = 0;
        for (const auto& drawable : classes->Drawables())
            if (drawable.get() == boxes.front())
                break;
            else
                ++at;
        ASSERT_EQ(at, first) << c.name;
        for (Drawable* box : boxes)
            (void)classes->TakeDrawable(box);
        doc->Events().Publish();
        observer.Clear();
    }
}

} // namespace
} // namespace qm
