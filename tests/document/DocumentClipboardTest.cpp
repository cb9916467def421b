// The masters clipboard file: copying and pasting masters, models and
// drawables between projects, the sequence rule, an empty paste, and
// malformed files that must leave the project as it was.
#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "drawables/CustomModel.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/PlaceGroup.h"
#include "drawables/ScenarioPlace.h"
#include "model/ChangeJournal.h"
#include "platform/DesktopClipboard.h"
#include "platform/Errors.h"
#include "tests/document/DocumentFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::DocumentTest;

using test::EveryRecord;

using test::kMinimal;

// A ChangeJournal that keeps the kind, name and model of every RecordChange call it receives, in
// call order. Tests install it with ScopedInstall and then check its entries: a successful paste
// should leave exactly one entry, and a refused paste should leave none.
struct RecordingJournal : ChangeJournal {
    // Keeps only the kind, the name and the first model object; the document and the last object
    // are ignored. The name is copied into a std::string, so the entry still holds it after the
    // caller's buffer is gone.
    void RecordChange(ModelDocument*, ChangeKind kind, const char* name, ModelObject* model,
                      ModelObject*) override {
        entries.push_back({kind, name, model});
    }
    struct Entry {
        ChangeKind kind;
        std::string name;
        ModelObject* model;
    };
    std::vector<Entry> entries;
};

// Returns raw pointers to the model's owned top-level drawables, in the model's order. The pasted
// copies are later matched to the originals by these indexes. The pointers stay valid only while
// the model still owns the drawables.
std::vector<Drawable*> TopLevel(Model& model) {
    std::vector<Drawable*> all;
    for (const std::unique_ptr<Drawable>& d : model.Drawables())
        all.push_back(d.get());
    return all;
}

// Copying with no model and no drawables gives a paste that reports false and beeps once. It adds
// no journal entry and leaves the project's stored text unchanged.
TEST_F(DocumentTest, CopyingNothingPastesNothing) {
    auto doc = Load(EveryRecord());
    doc->CopyToClipboardFile(static_cast<qm::Model*>(nullptr), std::vector<qm::Drawable*>{});
    // The text is taken before the paste, so the comparison afterwards covers the whole project
    // and not just the target model.
    std::string before = doc->StoreText();
    RecordingJournal journal;
    ScopedInstall<ChangeJournal> installed(&journal);
    // A paste with nothing in it is reported by a false result and a beep. Malformed files, by
    // contrast, throw.
    EXPECT_FALSE(doc->PasteFromClipboardFile(true, doc->FindModelByName("Classes"), {}));
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_EQ(doc->StoreText(), before);
}

// All top-level drawables of Classes, together with two marked masters, go into an empty class
// model of another project. Each copy arrives selected and shifted by the paste offset.
TEST_F(DocumentTest, DrawablesPasteIntoAnotherProjectSelected) {
    auto from = Load(EveryRecord());
    Model* classes = from->FindModelByName("Classes");
    // The target project is later expected to hold exactly these two masters.
    from->Masters().FindByGuid("m-shape-000001")->Mark(1, 1, 0);
    from->Masters().FindByGuid("m-circle-00001")->Mark(1, 1, 0);
    from->CopyToClipboardFile(classes, TopLevel(*classes));

    auto to = Load(kMinimal);
    Model* target = to->NewModel(MkClass, nullptr);
    RecordingJournal journal;
    ScopedInstall<ChangeJournal> installed(&journal);
    // The offset {10, 20} moves each copy. For example, a drawable whose left edge is at 100 is
    // pasted with its left edge at 110.
    ASSERT_TRUE(to->PasteFromClipboardFile(true, target, {10, 20}));
    ASSERT_EQ(target->Drawables().size(), classes->Drawables().size());
    for (const std::unique_ptr<Drawable>& d : target->Drawables())
        EXPECT_NE(d->flags & MoSelected, 0u);
    EXPECT_EQ(to->Masters().Count(), 2u);
    EXPECT_EQ(target->Drawables().front()->bounds.left,
              classes->Drawables().front()->bounds.left + 10);
    // The whole paste is journaled once, not once per drawable. The entry has kind Paste, the name
    // "Paste", and the target model.
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].kind, ChangeKind::Paste);
    EXPECT_EQ(journal.entries[0].name, "Paste");
    EXPECT_EQ(journal.entries[0].model, target);
    EXPECT_EQ(prompts.beeps, 0);
    // The result saves and loads again.
    EXPECT_NO_THROW(Load(to->StoreText()));

    // Pasting into the same project again: the ids are taken, so the copies get new ones.
    size_t count = classes->Drawables().size();
    // Pasting back into the source project must not collide with the ids already there. The copies
    // are added beside the originals, so the drawable count doubles, and the result still saves
    // and loads.
    ASSERT_TRUE(from->PasteFromClipboardFile(true, classes, {}));
    EXPECT_EQ(classes->Drawables().size(), 2 * count);
    EXPECT_NO_THROW(Load(from->StoreText()));
}

// Undo of a paste removes the pasted drawables and also takes their ids out of the project's id
// map. Redo brings the same ids back, registered in both the map and the model.
TEST_F(DocumentTest, PasteIntoAnotherProjectUndoesAndRedoesWithItsIds) {
    auto from = Load(EveryRecord());
    Model* classes = from->FindModelByName("Classes");
    from->Masters().FindByGuid("m-shape-000001")->Mark(1, 1, 0);
    from->Masters().FindByGuid("m-circle-00001")->Mark(1, 1, 0);
    from->CopyToClipboardFile(classes, TopLevel(*classes));

    auto to = Load(kMinimal);
    Model* target = to->NewModel(MkClass, nullptr);
    ASSERT_TRUE(to->PasteFromClipboardFile(true, target, {}));
    ASSERT_FALSE(to->GetJournal().Records().empty());
    EXPECT_EQ(to->GetJournal().Records().back().description, "Paste");
    // Right after a paste the selection holds exactly the pasted drawables, so their ids are
    // collected from it.
    std::vector<std::string> ids;
    for (Drawable* drawable : target->Selection())
        ids.emplace_back(drawable->Id().Text());
    ASSERT_EQ(ids.size(), classes->Drawables().size());

    // Replay(1, false) takes one journal record back and Replay(1, true) applies it again. Here
    // the record is the paste.
    ASSERT_TRUE(to->GetJournal().Replay(1, false));
    EXPECT_TRUE(target->Drawables().empty());
    // Emptying the model is not enough: every pasted id must also be gone from the id map.
    for (const std::string& id : ids)
        EXPECT_EQ(to->IdMap().Lookup(id.c_str()), nullptr) << id;

    ASSERT_TRUE(to->GetJournal().Replay(1, true));
    EXPECT_EQ(target->Drawables().size(), ids.size());
    for (const std::string& id : ids) {
        // The redone drawables come back under the ids they had before the undo, not under new
        // ones.
        auto* back = dynamic_cast<Drawable*>(to->IdMap().Lookup(id.c_str()));
        ASSERT_NE(back, nullptr) << id;
        EXPECT_NE(target->FindObjectById(id.c_str()), nullptr) << id;
    }
    EXPECT_NO_THROW(Load(to->StoreText()));

    // A second paste while the first paste's drawables are selected: only
    // the second's are selected afterwards, and its undo takes only them.
    for (const std::unique_ptr<Drawable>& drawable : target->Drawables())
        target->Select(drawable.get(), 1, 1, 0);
    // The first paste's drawables are selected before the second paste. Afterwards the selection
    // must hold only the second paste's copies: the same count, and none of the earlier ids.
    ASSERT_TRUE(to->PasteFromClipboardFile(true, target, {40, 40}));
    EXPECT_EQ(target->Selection().size(), ids.size());
    for (Drawable* drawable : target->Selection())
        EXPECT_EQ(std::find(ids.begin(), ids.end(), drawable->Id().Text()), ids.end());
    // Undoing the second paste removes only its copies. The first paste's drawables remain, found
    // by their ids.
    ASSERT_TRUE(to->GetJournal().Replay(1, false));
    EXPECT_EQ(target->Drawables().size(), ids.size());
    for (const std::string& id : ids)
        EXPECT_NE(target->FindObjectById(id.c_str()), nullptr) << id;
}

// Drawables copied from a class model are refused by a sequence model, and the user is told why.
// The masters and the marked model in the same file are still pasted.
TEST_F(DocumentTest, SequenceAndOtherModelsShareNoDrawables) {
    auto from = Load(EveryRecord());
    Model* classes = from->FindModelByName("Classes");
    from->Masters().FindByGuid("m-shape-000001")->Mark(1, 1, 0);
    from->Masters().FindByGuid("m-circle-00001")->Mark(1, 1, 0);
    // The paste is later expected to add this marked model to the target project.
    from->FindModelByName("States")->Mark(1, 1, 0);
    from->CopyToClipboardFile(classes, TopLevel(*classes));

    auto to = Load(kMinimal);
    Model* sequence = to->NewModel(MkSequence, nullptr);
    size_t models = to->ModelCount();
    ASSERT_TRUE(to->PasteFromClipboardFile(true, sequence, {}));
    EXPECT_TRUE(sequence->Drawables().empty());
    EXPECT_EQ(prompts.asked, std::vector<std::string>{
                                 "Can't copy and paste between sequence and non-sequence models."});
    // The masters and the model are still pasted.
    EXPECT_EQ(to->Masters().Count(), 2u);
    // The model count grows by exactly one, for the pasted States model, even though the drawables
    // were refused.
    EXPECT_EQ(to->ModelCount(), models + 1);
    EXPECT_NE(to->FindModelByName("States"), nullptr);
}

// A scenario pasted into a sequence model continues it: the pasted call
// boxes, messages and their floaters move down together until the first
// pasted box starts below the target's last box; when the target has no box
// or the pasted boxes already follow, only the paste offset applies.
TEST_F(DocumentTest, PastedCallBoxesFollowTheTargetsLastCallBox) {
    // Each case gives a trace name, whether to paste into a new sequence model, the paste offset,
    // and whether a shift to follow the last call box is expected.
    struct Case {
        const char* name;
        bool intoNewModel;
        CPoint offset;
        bool shifted;
    } cases[] = {
        {"below the target's boxes", false, {400, 0}, true},
        {"already below them", false, {400, 2000}, false},
        {"a target without boxes", true, {0, 0}, false},
    };
    // Each case loads the project again, so an earlier case's paste cannot shift the boxes that a
    // later case measures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Load(EveryRecord());
        auto* sequence = dynamic_cast<SequenceModel*>(doc->FindModelByName("Sequence"));
        ASSERT_NE(sequence, nullptr);
        auto* user = dynamic_cast<ScenarioPlace*>(sequence->FindObjectById("s-user-000001"));
        ASSERT_NE(user, nullptr);
        // Adds a Server place, a call link from the user to it, and a floater on the link's first
        // vertex. With these, the copy holds places, a link and a floater.
        auto* server = dynamic_cast<ScenarioPlace*>(
            sequence->CreatePlaceOfTool(doc.get(), 10, "Server", "", CRect(300, 0, 400, 50)));
        ASSERT_NE(server, nullptr);
        Link* call = sequence->CreateLink(doc.get(), 3, "", user, server);
        ASSERT_NE(call, nullptr);
        ASSERT_NE(sequence->CreateFloater("1. call()", call, call->Vertices().front()), nullptr);

        std::vector<Drawable*> originals = TopLevel(*sequence);
        // After these additions the sequence holds four top-level drawables. The loop below pairs
        // them by index with their pasted copies.
        ASSERT_EQ(originals.size(), 4u);
        // These start at 0 and INT32_MAX so that the first box sets both values. Together they
        // span the call boxes of both places.
        int32_t lastBottom = 0;
        int32_t firstTop = INT32_MAX;
        for (const ScenarioPlace* place : {user, server})
            for (const CRect& box : place->callBoxes.boxes) {
                lastBottom = std::max(lastBottom, box.bottom);
                firstTop = std::min(firstTop, box.top);
            }
        doc->CopyToClipboardFile(sequence, originals);

        Model* target = c.intoNewModel ? doc->NewModel(MkSequence, nullptr) : sequence;
        ASSERT_TRUE(doc->PasteFromClipboardFile(true, target, c.offset));
        const size_t before = c.intoNewModel ? 0 : originals.size();
        ASSERT_EQ(target->Drawables().size(), before + originals.size());
        EXPECT_EQ(target->Selection().size(), originals.size());
        // When shifted, dy = offset.y + lastBottom + 12 - firstTop. For example, with the last box
        // ending at 220 and the first starting at 100, dy = 0 + 220 + 12 - 100 = 132, so the first
        // pasted box starts at 232, 12 below the last. Otherwise dy is just offset.y, for example
        // 2000.
        const int dy = c.offset.y + (c.shifted ? lastBottom + 12 - firstTop : 0);
        const std::vector<Drawable*> all = TopLevel(*target);

        for (size_t i = 0; i < originals.size(); ++i) {
            const Drawable* from = originals[i];
            // The copies follow the target's existing drawables, in the order of the originals.
            // Their index is therefore before plus i.
            const Drawable* pasted = all[before + i];
            EXPECT_NE(pasted->flags & MoSelected, 0u) << i;
            if (auto* place = dynamic_cast<const ScenarioPlace*>(from)) {
                // The object stays at the top; its boxes move along its lifeline.
                auto* copy = dynamic_cast<const ScenarioPlace*>(pasted);
                ASSERT_NE(copy, nullptr);
                // The place's own rectangle takes only the paste offset. Only its call boxes take
                // dy.
                CRect bounds = place->bounds;
                bounds.OffsetRect(c.offset.x, c.offset.y);
                EXPECT_EQ(copy->bounds, bounds);
                ASSERT_EQ(copy->callBoxes.Count(), place->callBoxes.Count());
                for (int b = 0; b < place->callBoxes.Count(); ++b) {
                    CRect box = place->GetCallBox(b);
                    box.OffsetRect(c.offset.x, dy);
                    EXPECT_EQ(copy->GetCallBox(b), box) << b;
                }
                // The copied lifeline must reach at least the bottom of its last moved box.
                EXPECT_GE(copy->lifeLinePoint.y, copy->callBoxes.boxes.back().bottom);
            } else if (auto* link = dynamic_cast<const Link*>(from)) {
                auto* copy = dynamic_cast<const Link*>(pasted);
                ASSERT_NE(copy, nullptr);
                ASSERT_EQ(copy->VertexCount(), link->VertexCount());
                // Every vertex of the link moves horizontally by offset.x and vertically by dy,
                // the same as the call boxes it joins.
                for (int v = 0; v < link->VertexCount(); ++v)
                    EXPECT_EQ(copy->Vertices()[size_t(v)],
                              CPoint(link->Vertices()[size_t(v)].x + c.offset.x,
                                     link->Vertices()[size_t(v)].y + dy));
            } else {
                // Anything that is neither a place nor a link, such as the floater, also moves
                // down by dy together with the boxes.
                CRect bounds = from->bounds;
                bounds.OffsetRect(c.offset.x, dy);
                EXPECT_EQ(pasted->bounds, bounds);
            }
        }
        // The originals stay where they were.
        EXPECT_EQ(user->GetCallBox(1), CRect(46, 194, 54, 220));
        EXPECT_NO_THROW(Load(doc->StoreText()));

        // Undo takes back only the pasted drawables.
        ASSERT_TRUE(doc->GetJournal().Replay(1, false));
        EXPECT_EQ(target->Drawables().size(), before);
    }
}

// Each malformed clipboard file makes the paste throw and leaves the project exactly as loaded:
// the same masters, drawables, models and stored text.
TEST_F(DocumentTest, MalformedClipboardFilesPasteNothing) {
    // Each case builds its file from the header, the master record and the custom model record by
    // leaving one out, adding a record, or damaging one.
    const std::string header = "(Quillmark \"8.0\" clipboard)\n";
    const std::string master =
        "(masters (master \"m-new-0000001\" 1 3 \"New\" \"\" \"\" \"\" \"\" \"\" 1 nil nil nil "
        "nil nil 10 \"\"))\n";
    const std::string model = "(customModel \"d-new-0000001\" 11 3 \"Pasted\" \"\" \"\" 1 \"\" "
                              "\"\" 1.0 1.0 (0 0 10 10) (0 0 10 10))\n";
    struct Case {
        const char* name;
        std::string text;
        const char* shown; // the failure shown, or null for a silent one
    };
    // A case with shown text expects the last prompt to contain that text. A case with null
    // expects only the throw and does not check the prompts.
    const Case cases[] = {
        {"no masters", header + model, "masters sym expected"},
        {"stray record", header + master + model + "(junk)\n", "customModel or drawables"},
        {"no drawables", header + master + model, "customModel or drawables"},
        {"trailing", header + master + model + "(drawables 11)\n(more)\n",
         "end of clipborad file expected"},
        {"bad header", "(Quillmark \"8.0\" project)\n" + master, nullptr},
        {"bad model", header + master + "(customModel \"d-x\" 11 oops)\n(drawables 11)\n", nullptr},
        {"bad drawable", header + master + model + "(drawables 11 (place 5))\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Load(EveryRecord());
        Model* classes = doc->FindModelByName("Classes");
        std::string before = doc->StoreText();
        size_t masters = doc->Masters().Count();
        size_t drawables = classes->Drawables().size();
        // Writes the case's text over the file that PasteFromClipboardFile reads. The prompts are
        // cleared so that only this paste's messages are checked.
        ASSERT_TRUE(WriteFileReplacing(CCASEDoc::ClipboardFile(), c.text));
        prompts.asked.clear();
        EXPECT_ANY_THROW(doc->PasteFromClipboardFile(true, classes, {}));
        if (c.shown != nullptr) {
            ASSERT_FALSE(prompts.asked.empty());
            EXPECT_NE(prompts.asked.back().find(c.shown), std::string::npos)
                << prompts.asked.back();
        }
        // Nothing read before the failure may remain: the master count, the drawable count, the
        // new master and the model named Pasted are all checked, and then the whole text.
        EXPECT_EQ(doc->Masters().Count(), masters);
        EXPECT_EQ(classes->Drawables().size(), drawables);
        EXPECT_EQ(doc->Masters().FindByGuid("m-new-0000001"), nullptr);
        EXPECT_EQ(doc->FindModelByName("Pasted"), nullptr);
        EXPECT_EQ(doc->StoreText(), before);
    }
}

// Takes the top-level drawable out of the model.
std::unique_ptr<Drawable> TakeOut(Model& model, Drawable* drawable) {
    // Moves ownership of the drawable from the model to the caller.
    return model.TakeDrawable(drawable);
}

// A paste that fails after the masters of nested group members have been counted must leave every
// master's refCount as it was before the paste.
TEST_F(DocumentTest, AFailedPasteOfNestedPlaceGroupsLeavesEveryMastersCount) {
    auto doc = Load(EveryRecord());
    Model* classes = doc->FindModelByName("Classes");
    Drawable* shape = nullptr;
    Drawable* circle = nullptr;
    // The first place found goes into shape, and each later place overwrites circle, so circle
    // ends up as the last place.
    for (Drawable* d : TopLevel(*classes)) {
        if (d->IsPlace())
            (shape == nullptr ? shape : circle) = d;
    }
    ASSERT_NE(circle, nullptr);
    // An outer group of the circle and an inner group holding the shape.
    DrawableList inside;
    inside.push_back(TakeOut(*classes, shape));
    // The inner group holds the shape. The outer group holds the inner group and the circle. The
    // outer group is added back as the only drawable copied.
    auto inner = std::make_unique<PlaceGroup>(doc->ProjectMap());
    inner->Fill(inside, nullptr, nullptr);
    DrawableList outside;
    outside.push_back(std::move(inner));
    outside.push_back(TakeOut(*classes, circle));
    auto outer = std::make_unique<PlaceGroup>(doc->ProjectMap());
    outer->Fill(outside, nullptr, nullptr);
    Drawable* group = classes->AddDrawable(std::move(outer));
    doc->CopyToClipboardFile(classes, std::vector<Drawable*>{group});

    // After the group, a place whose master is nowhere: the paste fails
    // once the group's places have counted their masters.
    std::string text = ReadWholeFile(CCASEDoc::ClipboardFile(), 1 << 20).value_or("");
    const size_t end = text.rfind(')');
    ASSERT_NE(end, std::string::npos);
    text.insert(end, " (place \"m-nowhere-0001\" (2) \"\" (junctions) 10 \"p-nowhere-001\" "
                     "(0 0 10 10) (-5 -5 15 15) (3 3 7 7) 1 0 (nil 1 -12 0 0 4 15 0) \"\")");
    ASSERT_TRUE(WriteFileReplacing(CCASEDoc::ClipboardFile(), text));
    // Master names and refCounts are snapshotted in collection order. An equal list afterwards
    // means no count was left raised.
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& master : doc->Masters().Masters())
        counts.emplace_back(master->name, master->refCount);
    const size_t drawables = classes->Drawables().size();

    EXPECT_ANY_THROW(doc->PasteFromClipboardFile(true, classes, {}));
    std::vector<std::pair<std::string, int>> after;
    for (const auto& master : doc->Masters().Masters())
        after.emplace_back(master->name, master->refCount);
    EXPECT_EQ(after, counts);
    EXPECT_EQ(classes->Drawables().size(), drawables);
}

// Models pasted without drawables take the current model as their parent. This happens only when
// the paste is not into a model and a current model exists. Only the first pasted model gets a
// parent; the second stays top-level.
TEST_F(DocumentTest, ModelsPastedOnTheirOwnBecomeChildrenOfTheCurrentModel) {
    const std::string text = "(Quillmark \"8.0\" clipboard)\n(masters)\n"
                             "(customModel \"d-new-0000001\" 11 3 \"Pasted\" \"\" \"\" 1 \"\" "
                             "\"\" 1.0 1.0 (0 0 10 10) (0 0 10 10))\n"
                             "(customModel \"d-new-0000002\" 11 3 \"Second\" \"\" \"\" 1 \"\" "
                             "\"\" 1.0 1.0 (0 0 10 10) (0 0 10 10))\n(drawables 11)\n";
    struct Case {
        const char* current; // the current model, or null for none
        bool intoModel;
        const char* parent; // the first pasted model's parent afterwards
    } cases[] = {
        {"Classes", false, "Classes"},
        {"States", false, "States"},
        {nullptr, false, nullptr},
        {"Classes", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.current ? c.current : "none") << " " << c.intoModel);
        auto doc = Load(EveryRecord());
        doc->SetCurrentModel(c.current != nullptr ? doc->FindModelByName(c.current) : nullptr);
        ASSERT_TRUE(WriteFileReplacing(CCASEDoc::ClipboardFile(), text));
        // No target model is passed. The intoModel flag alone decides whether the current model
        // becomes the parent.
        ASSERT_TRUE(doc->PasteFromClipboardFile(c.intoModel, nullptr, {}));
        Model* pasted = doc->FindModelByName("Pasted");
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->parentModel,
                  c.parent != nullptr ? doc->FindModelByName(c.parent) : nullptr);
        // Only the first pasted model is given a parent. The second model, Second, always stays
        // without one.
        EXPECT_EQ(doc->FindModelByName("Second")->parentModel, nullptr);
        // Written with the parent and read back the same.
        const std::string saved = doc->StoreText();
        // A save, load and save again must produce identical text, so the parent link is both
        // written and read.
        EXPECT_EQ(Load(saved)->StoreText(), saved);
    }
}

// A paste follows the desktop clipboard's file reference to a clipboard file stored elsewhere, but
// only if that file has the clipboard file's name.
TEST_F(DocumentTest, PasteFindsTheFileTheDesktopClipboardRefersTo) {
    auto from = Load(EveryRecord());
    from->Masters().FindByGuid("m-shape-000001")->Mark(1, 1, 0);
    from->CopyToClipboardFile(static_cast<Model*>(nullptr), std::vector<Drawable*>{});
    // After a copy, the desktop clipboard's reference under kMastersClipboardMime names this
    // instance's clipboard file.
    EXPECT_EQ(GetFileReference(kMastersClipboardMime), CCASEDoc::ClipboardFile());

    // Another instance of this user copied: its file, elsewhere, is the one
    // the reference names, and this instance has none of its own.
    MakeDirectories(scratch / "other");
    const std::string other = scratch / "other/Quillmark.clp";
    // After the move, this instance has no clipboard file of its own, so the paste can succeed
    // only by following the reference.
    ASSERT_TRUE(MoveFile(CCASEDoc::ClipboardFile(), other));
    ASSERT_TRUE(PutFileReference(kMastersClipboardMime, other));
    auto to = Load(kMinimal);
    // The paste uses no target model and intoModel false. Success is shown by the marked master
    // now being in the project.
    ASSERT_TRUE(to->PasteFromClipboardFile(false, nullptr, {}));
    EXPECT_NE(to->Masters().FindByGuid("m-shape-000001"), nullptr);

    // A reference to a file of another name is not followed.
    const std::string renamed = scratch / "other/notes.txt";
    // The same file renamed to notes.txt is not followed. The paste then falls back to this
    // instance's own path, where no file exists.
    ASSERT_TRUE(MoveFile(other, renamed));
    ASSERT_TRUE(PutFileReference(kMastersClipboardMime, renamed));
    auto untouched = Load(kMinimal);
    std::string before = untouched->StoreText();
    // The paste must throw CKestException, and its message must name this instance's clipboard
    // file path. A paste that returns instead is recorded as a failure, and the project must stay
    // unchanged either way.
    try {
        untouched->PasteFromClipboardFile(false, nullptr, {});
        ADD_FAILURE() << "pasted from a file that is no clipboard file";
    } catch (const CKestException& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Can't open clipboard file: " + CCASEDoc::ClipboardFile());
    }
    EXPECT_EQ(untouched->StoreText(), before);
}

} // namespace
} // namespace qm
