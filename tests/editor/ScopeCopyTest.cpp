// Operations that copy or move objects from one scope into another (paste
// into the same diagram, into another diagram, into another project whose
// ids collide, a library drop, a reference drop, an explode, a merge): the
// project passes the integrity check after the operation, after its undo
// and after its redo, and the copy's links and tags point at the copy.
#include "document/DocumentIntegrity.h"
#include "drawables/Junction.h"
#include "drawables/PlaceGroup.h"
#include "drawables/ProjectIntegrity.h"
#include "drawables/Tag.h"
#include "editor/operations/CreationTools.h"
#include "editor/operations/ViewEdits.h"
#include "tests/editor/OpFixture.h"

#include <cctype>
#include <set>

namespace qm {
namespace {

std::string Fixture() {
    return ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or("");
}

std::vector<Drawable*> TopLevel(Model& model) {
    std::vector<Drawable*> all;
    for (const std::unique_ptr<Drawable>& d : model.Drawables())
        all.push_back(d.get());
    return all;
}

class ScopeCopyTest : public test::OperationTest {
  protected:
    // What an operation copied: the ids of the drawables it made, and for
    // each link or tag among them the ids of what it ends on or points a
    struct Copy {
        std::set<std::string> ids;
        std::vector<std::pair<std::string, std::vector<std::string>>> references;
    };

    static std::string IdText(const Drawable* drawable) {
        return drawable != nullptr ? drawable->Id().Text() : "";
    }

    // The drawable, the junctions of a place and, in a group, every member
    // with what it holds in turn.
    static void Gather(Drawable* drawable, std::vector<Drawable*>& all) {
        all.push_back(drawable);
        if (auto* place = dynamic_cast<Place*>(drawable))
            for (const auto& junction : place->Junctions())
                all.push_back(junction.get());
        if (const DrawableList* members = drawable->MemberList())
            for (const auto& member : *members)
                Gather(member.get(), all);
    }

    // The copy as the model's selection holds it (an operation selects what
    // it made), with what its groups and places hold.
    static Copy CopyOf(Model& target) {
        Copy copy;
        std::vector<Drawable*> all;
        for (Drawable* drawable : target.Selection())
            Gather(drawable, all);
        for (Drawable* drawable : all) {
            copy.ids.insert(IdText(drawable));
            if (auto* link = dynamic_cast<Link*>(drawable))
                copy.references.push_back(
                    {IdText(link), {IdText(link->GetSource()), IdText(link->GetTarget())}});
            else if (auto* tag = dynamic_cast<Tag*>(drawable))
                copy.references.push_back({IdText(tag), {IdText(tag->Attached())}});
        }
        return copy;
    }

    // Every reference of the copy names a drawable of the copy.
    ::testing::AssertionResult PointsAtItself(const Copy& copy, CCASEDoc& project) {
        for (const auto& [id, named] : copy.references) {
            auto* drawable = dynamic_cast<Drawable*>(project.IdMap().Lookup(id.c_str()));
            if (drawable == nullptr)
                return ::testing::AssertionFailure() << id << " is not in the project";
            for (const std::string& end : named)
                if (!end.empty() && copy.ids.count(end) == 0)
                    return ::testing::AssertionFailure()
                           << id << " names " << end << ", which is not of the copy";
        }
        return ::testing::AssertionSuccess();
    }

    // Whether the link's end (a node stands for its place; a link for
    // itself) is the group or lies in it.
    static bool HoldsEnd(const PlaceGroup& group, Drawable* end) {
        auto* node = dynamic_cast<NodeDrawable*>(end);
        for (const Drawable* at = node != nullptr ? node->GetPlace() : end; at != nullptr;
             at = at->Parent())
            if (at == &group)
                return true;
        return end == nullptr;
    }

    // The links of list held by group (null: the diagram's own) that end on
    // what the group does not hold, named in found.
    static void StrayLinks(const DrawableList& list, const PlaceGroup* group, std::string& found) {
        for (const auto& drawable : list) {
            auto* link = dynamic_cast<Link*>(drawable.get());
            if (link != nullptr && group != nullptr &&
                !(HoldsEnd(*group, link->GetSource()) && HoldsEnd(*group, link->GetTarget())))
                found += std::string("link ") + link->Id().Text() + " lies in a place group " +
                         "that does not hold its ends\n";
            const PlaceGroup* inner = AsPlaceGroup(drawable.get());
            if (const DrawableList* members = drawable->MemberList())
                StrayLinks(*members, inner != nullptr ? inner : group, found);
        }
    }

    // The project passes the integrity check, and a link that a place group
    // holds ends on what the group holds, so that the group moves, copies
    // and deletes it with its ends.
    static ::testing::AssertionResult Whole(CCASEDoc& project) {
        std::string findings = JoinFindings(CheckDocumentIntegrity(project));
        for (size_t i = 0; i < project.ModelCount(); ++i)
            if (const Model* model = project.GetModelAt(i))
                StrayLinks(model->Drawables(), nullptr, findings);
        if (findings.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << findings;
    }

    // Copies the whole of the Classes diagram of source to the clipboard file.
    static void CopyClasses(CCASEDoc& source) {
        Model* classes = source.FindModelByName("Classes");
        source.MarkMasters(false);
        for (const auto& drawable : classes->Drawables())
            if (auto* place = dynamic_cast<Place*>(drawable.get()); place && place->master)
                place->master->Mark(1, 1, 0);
        source.CopyToClipboardFile(classes, TopLevel(*classes));
    }

    // A tag on the Circle place of the Classes diagram, outside the journal.
    void TagTheCircle(CCASEDoc& project) {
        Model* classes = project.FindModelByName("Classes");
        auto tag = std::make_unique<Tag>(&project.IdMap());
        tag->text = "round";
        tag->Attach(TkTag, CRect(500, 100, 560, 140),
                    dynamic_cast<Drawable*>(project.IdMap().Lookup("p-circle-0001")));
        classes->AddDrawable(std::move(tag));
    }

    // The circle and the text of the Classes diagram of project as a place
    // group (outside the journal) with a junction on its right side and a
    // link from that junction to the circle, which the group holds among
    // its members. Nothing is left selected.
    static PlaceGroup* GroupWithJunctionLink(CCASEDoc& project) {
        Model* classes = project.FindModelByName("Classes");
        classes->DeselectAll(nullptr, false);
        for (const char* id : {"p-circle-0001", "text-1"})
            classes->Select(dynamic_cast<Drawable*>(project.IdMap().Lookup(id)), true, nullptr,
                            false);
        CRect repaint;
        auto* group = dynamic_cast<PlaceGroup*>(classes->Group(&project, nullptr, repaint, true,
                                                               nullptr, nullptr, 0, nullptr,
                                                               ChangeKind::ProjectSaved, ""));
        if (group == nullptr)
            return nullptr;
        const CRect at = group->bounds;
        Junction* junction =
            group->AddJunction(&project.IdMap(), at.right, (at.top + at.bottom) / 2, 400);
        auto* circle = dynamic_cast<NodeDrawable*>(project.IdMap().Lookup("p-circle-0001"));
        auto link = std::make_unique<Link>(&project.IdMap());
        link->Connect(2, nullptr, junction, circle, 0);
        Drawable* made = classes->AddDrawable(std::move(link));
        CRect area;
        group->GetContentRect(area, 0);
        CRect dirty;
        group->AddMember(classes, made, area, dirty);
        classes->DeselectAll(nullptr, false);
        return made->Parent() == &group->MemberGroup() ? group : nullptr;
    }

    std::unique_ptr<CCASEDoc> other;
};

TEST_F(ScopeCopyTest, EveryCopyBetweenScopesLeavesTheProjectWholeAndPointsAtItself) {
    struct Case {
        const char* what;
        // Does the operation; returns the model that holds the copy, which
        // it selects. The journal is empty before.
        std::function<Model*()> apply;
        bool copiesLinks = true;
        // A master the operation brought in, which its undo takes out again.
        const char* masterBroughtIn = nullptr;
    };
    const Case cases[] = {
        {"paste into the same diagram",
         [this] {
             CopyClasses(*doc);
             EXPECT_TRUE(doc->PasteFromClipboardFile(true, model, CPoint(40, 40)));
             return model;
         }},
        {"paste into another diagram",
         [this] {
             Model* target = doc->NewModel(MkClass, nullptr);
             journal().Reset();
             CopyClasses(*doc);
             EXPECT_TRUE(doc->PasteFromClipboardFile(true, target, CPoint()));
             return target;
         }},
        {"paste from another project whose ids collide",
         [this] {
             other = Load(Fixture());
             TagTheCircle(*other);
             CopyClasses(*other);
             EXPECT_TRUE(doc->PasteFromClipboardFile(true, model, CPoint(40, 40)));
             return model;
         }},
        {"library drop",
         [this] {
             other = Load(Fixture());
             Model* library = other->FindModelByName("Classes");
             host.libraryTool = 11010;
             host.library = LibrarySymbol{other.get(), library,
                                          library->FindObjectById("p-circle-0001"), false};
             host.SetCurrentTool(11010);
             Click(CPoint(700, 600));
             return model;
         },
         false},
        {"reference drop of a master whose id the project holds",
         [this] {
             other = Load(Fixture());
             Master* shape = other->Masters().FindByGuid("m-shape-000001");
             shape->name = "Figure";
             shape->NoteNameChange();
             Master* copy = doc->CopyMasterIn(*shape);
             EXPECT_STRNE(copy->Id().Text(), "m-shape-000001");
             DropMaster(context, copy, CPoint(700, 600), true);
             return model;
         },
         false, "Figure"},
        {"paste of a place group holding a link from its junction",
         [this] {
             EXPECT_NE(GroupWithJunctionLink(*doc), nullptr);
             journal().Reset();
             CopyClasses(*doc);
             EXPECT_TRUE(doc->PasteFromClipboardFile(true, model, CPoint(40, 40)));
             return model;
         }},
        {"paste of such a place group from another project whose ids collide",
         [this] {
             other = Load(Fixture());
             EXPECT_NE(GroupWithJunctionLink(*other), nullptr);
             CopyClasses(*other);
             EXPECT_TRUE(doc->PasteFromClipboardFile(true, model, CPoint(40, 40)));
             return model;
         }},
        {"master switch of such a place group",
         [this] {
             PlaceGroup* group = GroupWithJunctionLink(*doc);
             EXPECT_NE(group, nullptr);
             journal().Reset();
             model->Select(group, true, nullptr, false);
             CRect rect;
             std::string* text = group->GetEditableText(rect);
             EXPECT_NE(text, nullptr);
             EXPECT_NE(EndTextEdit(*doc, *model, *group, *text, "Grouped"), nullptr);
             return model;
         }},
        {"explode",
         [this] {
             Master* loose = doc->Masters().FindByGuid("m-loose-000001");
             Model* made = CreateExplodeModel(context, MkClass, loose, model);
             JournalChange change(journal(), ChangeKind::Explode);
             change.Record("Explode", made, nullptr);
             return model;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = Load(Fixture());
        context.document = doc.get();
        UseModel("Classes");
        TagTheCircle(*doc);
        Model* target = c.apply();
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(journal().Position(), 1) << "one step";
        EXPECT_TRUE(Whole(*doc)) << "after the operation";
        const Copy copy = CopyOf(*target);
        EXPECT_EQ(copy.references.empty(), !c.copiesLinks);
        EXPECT_TRUE(PointsAtItself(copy, *doc)) << "after the operation";
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(Whole(*doc)) << "after undo";
        if (c.masterBroughtIn != nullptr) {
            for (const auto& master : doc->Masters().Masters())
                EXPECT_NE(master->name, c.masterBroughtIn) << "the copy left with its undo";
        }
        ASSERT_TRUE(Redo());
        EXPECT_TRUE(Whole(*doc)) << "after redo";
        EXPECT_TRUE(PointsAtItself(copy, *doc)) << "after redo";
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(Whole(*doc)) << "after the second undo";
        host.library = {};
        other.reset();
    }
}

// A merge copies each version's objects into a new project: what it holds
// points into that project alone, never into base, mine or theirs. The
// merge itself is no step of the journal; a step over everything it made
// (a delete of its whole class diagram, links and tags with their places)
// keeps the project whole after the step, its undo and its redo, and the
// undo gives back the merged text.
TEST_F(ScopeCopyTest, AMergedProjectIsWholeAndHoldsOnlyItsOwnObjects) {
    auto base = Load(Fixture());
    auto mine = Load(Fixture());
    auto theirs = Load(Fixture());
    auto* diagram = dynamic_cast<CustomModel*>(mine->FindModelByName("Classes"));
    ASSERT_NE(diagram, nullptr);
    auto* made = dynamic_cast<Place*>(
        diagram->CreatePlaceOfTool(mine.get(), 10, "Square", "", CRect(600, 100, 660, 140)));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(diagram->CreateLink(mine.get(), 3, "", made,
                                  dynamic_cast<Place*>(mine->IdMap().Lookup("p-shape-00001"))),
              nullptr);
    TagTheCircle(*theirs);
    auto result = NewDoc();
    result->MergeProjects(*base, *mine, *theirs, "merged");
    EXPECT_TRUE(Whole(*result));
    EXPECT_NE(result->FindModelByName("Classes")->FindObjectById(made->Id().Text()), nullptr);
    EXPECT_TRUE(Whole(*Load(result->StoreText())));

    doc = std::move(result);
    context.document = doc.get();
    UseModel("Classes");
    const std::string merged = Saved();
    for (Drawable* drawable : TopLevel(*model))
        model->Select(drawable, true, nullptr, false);
    CRect repaint;
    model->DeleteDrawables(doc.get(), &repaint, ChangeKind::Delete, false);
    ASSERT_EQ(journal().Position(), 1);
    EXPECT_TRUE(model->Drawables().empty());
    EXPECT_TRUE(Whole(*doc)) << "after the delete";
    ASSERT_TRUE(Undo());
    EXPECT_TRUE(Whole(*doc)) << "after undo";
    EXPECT_TRUE(test::SameText(Saved(), merged));
    ASSERT_TRUE(Redo());
    EXPECT_TRUE(Whole(*doc)) << "after redo";
    EXPECT_TRUE(model->Drawables().empty());
}

// The text with every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The ids of the members of the master, as its record lists them.
std::vector<std::string> MemberIds(const Master& master) {
    std::vector<std::string> ids;
    for (const auto& member : master.attributes)
        ids.push_back(member->Id().Text());
    for (const auto& member : master.methods)
        ids.push_back(member->Id().Text());
    for (const auto& member : master.exceptions)
        ids.push_back(member->Id().Text());
    for (const auto& member : master.types)
        ids.push_back(member->Id().Text());
    return ids;
}

// The saved text, or a failure and the empty text when the save refuses (the
// test build's save checks the project's integrity).
std::string StoredText(CCASEDoc& project) {
    try {
        return project.StoreText();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "the save failed: " << error.what();
        return {};
    }
}

// Member records (attributes, methods, exceptions, types) are found through
// their master, not the id map, yet each holds an id of its own. Every way
// they come into a project under an id it already holds gives the newcomer a
// fresh id and leaves the records the project held as they were.
TEST_F(ScopeCopyTest, MembersThatComeInUnderHeldIdsTakeFreshOnes) {
    const std::vector<std::string> shapeIds = {"a-area-0000001", "a-orig-0000001",
                                               "m-draw-0000001", "m-area-0000001",
                                               "e-draw-0000001", "t-kind-0000001"};
    // A whole project keeps every id as it reads, and saves as read.
    {
        doc = Load(Fixture());
        EXPECT_EQ(MemberIds(*doc->Masters().FindByGuid("m-shape-000001")), shapeIds);
        const std::string saved = StoredText(*doc);
        EXPECT_EQ(StoredText(*Load(saved)), saved);
    }

    // Files that hold an id twice: the first holder keeps it.
    struct Read {
        const char* what;
        const char* from;
        const char* to;
    };
    const Read reads[] = {
        {"one master holds a member id twice", "a-orig-0000001", "a-area-0000001"},
        {"two masters hold one member id", "m-radius-0001", "m-draw-0000001"},
        {"a member holds a master's id", "e-draw-0000001", "m-circle-00001"},
        {"a member holds a place's id", "t-kind-0000001", "p-shape-00001"},
        {"two masters hold one id", "m-circle-00001", "m-shape-000001"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        const std::string text = Replaced(Fixture(), r.from, r.to);
        ASSERT_NE(text, Fixture());
        doc = Load(text);
        EXPECT_TRUE(Whole(*doc)) << "as read";
        const std::string saved = StoredText(*doc);
        if (saved.empty())
            continue;
        EXPECT_NE(saved.find(std::string("\"") + r.to + "\""), std::string::npos);
        auto again = Load(saved);
        EXPECT_TRUE(Whole(*again)) << "read again";
        EXPECT_EQ(StoredText(*again), saved);
    }

    // Journaled steps that bring members in: whole after the step, its undo
    // and its redo, and the project's own records keep their ids.
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // The Classes diagram copied to the clipboard file, whose text is then
    // changed from what to what.
    auto pasteChanged = [this](std::vector<std::pair<std::string, std::string>> changes) {
        CopyClasses(*doc);
        std::string file = ReadWholeFile(CCASEDoc::ClipboardFile(), 1 << 20).value_or("");
        for (const auto& [from, to] : changes) {
            ASSERT_NE(file.find(from), std::string::npos) << from;
            file = Replaced(file, from, to);
        }
        ASSERT_TRUE(WriteFileReplacing(CCASEDoc::ClipboardFile(), file));
        EXPECT_TRUE(doc->PasteFromClipboardFile(true, model, CPoint(40, 40)));
    };
    const Step steps[] = {
        {"paste of a master new to the project with the members of one it holds",
         [&] {
             pasteChanged({{"m-shape-000001", "m-shape-000000"}, {"\"Shape\"", "\"Form\""}});
         }},
        {"paste of a place under the id of a member the project holds",
         [&] {
             pasteChanged({{"p-circle-0001", "a-area-0000001"}});
         }},
        {"paste of a master whose members hold one id twice",
         [&] {
             pasteChanged({{"m-shape-000001", "m-shape-000000"},
                           {"\"Shape\"", "\"Form\""},
                           {"a-orig-0000001", "x-twice-000001"},
                           {"a-area-0000001", "x-twice-000001"}});
         }},
        {"reference drop of a master under a new id with members the project holds",
         [&] {
             other = Load(Fixture());
             Master* shape = other->Masters().FindByGuid("m-shape-000001");
             shape->guid.SetText("m-shape-000000");
             shape->name = "Figure";
             shape->NoteNameChange();
             Master* copy = doc->CopyMasterIn(*shape);
             EXPECT_STREQ(copy->Id().Text(), "m-shape-000000");
             DropMaster(context, copy, CPoint(700, 600), true);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        doc = Load(Fixture());
        context.document = doc.get();
        UseModel("Classes");
        step.apply();
        ASSERT_EQ(journal().Position(), 1) << "one step";
        EXPECT_TRUE(Whole(*doc)) << "after the step";
        EXPECT_EQ(MemberIds(*doc->Masters().FindByGuid("m-shape-000001")), shapeIds);
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(Whole(*doc)) << "after undo";
        ASSERT_TRUE(Redo());
        EXPECT_TRUE(Whole(*doc)) << "after redo";
        if (const std::string saved = StoredText(*doc); !saved.empty()) {
            EXPECT_TRUE(Whole(*Load(saved))) << "saved and read again";
        }
        other.reset();
    }

    // A merge: mine and theirs, each whole, gave one id to a new member of
    // two different masters.
    auto base = Load(Fixture());
    auto mine = Load(Replaced(
        Fixture(), R"((master "m-circle-00001" 1 3 "Circle" "" "circle.h" "" "geo" "" 1 nil)",
        R"((master "m-circle-00001" 1 3 "Circle" "" "circle.h" "" "geo" "" 1 (("r" "int" "" "" "" "" 3 0 "x-new-00000001")))"));
    auto theirs = Load(
        Replaced(Fixture(), R"((master "m-loose-000001" 0 1 "Loose" "utility" "" "no tool" "" "" 0 
                 nil)",
                 R"((master "m-loose-000001" 0 1 "Loose" "utility" "" "no tool" "" "" 0 
                 (("s" "int" "" "" "" "" 3 0 "x-new-00000001")))"));
    ASSERT_EQ(mine->Masters().FindByGuid("m-circle-00001")->attributes.size(), 1u);
    ASSERT_EQ(theirs->Masters().FindByGuid("m-loose-000001")->attributes.size(), 1u);
    auto result = NewDoc();
    result->MergeProjects(*base, *mine, *theirs, "merged");
    EXPECT_EQ(result->Masters().FindByGuid("m-circle-00001")->attributes.size(), 1u);
    EXPECT_EQ(result->Masters().FindByGuid("m-loose-000001")->attributes.size(), 1u);
    EXPECT_TRUE(Whole(*result)) << "merged";
}

// A group of primitives frames its members, yet a record holds the frame and
// each member's bounds apart: a file, a clipboard file or a merged version
// may hold a member beyond its group's frame. Each way a group comes in grows
// the frame to its members, and a project whose groups are whole reads and
// saves as it was.
TEST_F(ScopeCopyTest, AGroupThatComesInFramesItsMembers) {
    const std::string whole = "\"g-1\" (0 0 40 20)";
    const std::string inside = "\"m-1\" (0 0 40 20)";
    const std::string beyond = "\"m-1\" (0 0 64 20)";
    auto frameOf = [](CCASEDoc& project, const char* id) {
        Drawable* group = project.FindModelByName("States")->FindObjectById(id);
        return group != nullptr ? group->bounds : CRect();
    };
    {
        SCOPED_TRACE("a whole project");
        doc = Load(Fixture());
        EXPECT_EQ(frameOf(*doc, "g-1"), CRect(0, 0, 40, 20));
        const std::string saved = StoredText(*doc);
        EXPECT_NE(saved.find(whole), std::string::npos);
        EXPECT_EQ(StoredText(*Load(saved)), saved);
    }
    const std::string beyondText = Replaced(Fixture(), inside, beyond);
    ASSERT_NE(beyondText, Fixture());
    {
        SCOPED_TRACE("a project whose group leaves a member out");
        doc = Load(beyondText);
        EXPECT_TRUE(Whole(*doc)) << "as read";
        EXPECT_EQ(frameOf(*doc, "g-1"), CRect(0, 0, 64, 20));
        const std::string saved = StoredText(*doc);
        EXPECT_EQ(StoredText(*Load(saved)), saved);
    }
    {
        SCOPED_TRACE("a paste of such a group, its undo and its redo");
        doc = Load(Fixture());
        context.document = doc.get();
        UseModel("States");
        doc->MarkMasters(false);
        doc->CopyToClipboardFile(model, TopLevel(*model));
        std::string file = ReadWholeFile(CCASEDoc::ClipboardFile(), 1 << 20).value_or("");
        ASSERT_NE(file.find(inside), std::string::npos);
        ASSERT_TRUE(WriteFileReplacing(CCASEDoc::ClipboardFile(), Replaced(file, inside, beyond)));
        EXPECT_TRUE(doc->PasteFromClipboardFile(true, model, CPoint(40, 40)));
        ASSERT_EQ(journal().Position(), 1);
        EXPECT_TRUE(Whole(*doc)) << "after the paste";
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(Whole(*doc)) << "after undo";
        EXPECT_EQ(frameOf(*doc, "g-1"), CRect(0, 0, 40, 20)) << "the project's own group";
        ASSERT_TRUE(Redo());
        EXPECT_TRUE(Whole(*doc)) << "after redo";
        if (const std::string saved = StoredText(*doc); !saved.empty()) {
            EXPECT_TRUE(Whole(*Load(saved))) << "saved and read again";
        }
    }
    for (bool mineFirst : {true, false}) {
        // One version gives the group another frame, the other moves a
        // member beyond the frame of base: the merge takes the group of one
        // and the member of the other.
        SCOPED_TRACE("a merge of a group's frame and a member moved beyond it");
        const std::string otherFrame =
            Replaced(Fixture(), "\"g-1\" (0 0 40 20)", "\"g-1\" (0 0 40 30)");
        ASSERT_NE(otherFrame, Fixture());
        auto base = Load(Fixture());
        auto mine = Load(mineFirst ? otherFrame : beyondText);
        auto theirs = Load(mineFirst ? beyondText : otherFrame);
        auto result = NewDoc();
        result->MergeProjects(*base, *mine, *theirs, "merged");
        EXPECT_TRUE(Whole(*result)) << "merged";
    }
}

// The checker asks of a lane that the group of its members is its frame,
// that it lies in no group, and of a drawable that its parent is what holds
// it; a record holds each of these apart from what it names, so a file or a
// clipboard file may break them. A read mends what it can and refuses a lane
// inside a group; the project is whole after each, and after a paste's undo
// and redo.
TEST_F(ScopeCopyTest, RecordsThatBreakALaneOrParentRuleAreMendedOrRefused) {
    const std::string fixture =
        ReadWholeFile(QM_FIXTURES "/document/every_drawable.pro", 1 << 20).value_or("");
    const std::string innerLane =
        R"((swimlane "" "" "d-every-00001" placeGroup (group nil 33 "lane-group-02" )"
        R"((800 0 900 600) (795 -5 905 605) (0 0 0 0) 4 1 (nil 1 -12 0 0 4 15 0) "lane-0000002") )"
        R"(place "" (139) "" (junctions) 34 "lane-0000002" (800 0 900 600) (795 -5 905 605) )"
        R"((803 3 897 19) 1 1 (nil 1 -12 0 0 4 15 0) ""))";
    struct Case {
        const char* what;
        // The change: the first from that follows an anchor with no string
        // between them (from may start where the anchor does), and what it
        // becomes. Both are matched in the text with its blanks made single.
        std::string anchor;
        std::string from;
        std::string to;
        bool refused;
    };
    const Case cases[] = {
        {"a lane whose group of members has another frame",
         R"((group nil 33 "lane-group-01" (800 0 900 )", "600)", "500)", false},
        {"a drawable of the diagram that names a lane as its parent", R"("l-inherit-001")", R"("")",
         R"("lane-0000001")", false},
        {"a lane inside the group of another lane's members", R"((group nil 33 "lane-group-01")",
         "(group nil", "(group (" + innerLane + ")", true},
    };
    // Runs of blanks and line ends outside strings become one blank: the
    // printer breaks a record's lines by width.
    auto singleBlanks = [](const std::string& text) {
        std::string out;
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            if (inString) {
                out += ch;
                if (ch == '^' && i + 1 < text.size())
                    out += text[++i];
                else if (ch == '"')
                    inString = false;
            } else if (std::isspace(static_cast<unsigned char>(ch)) != 0) {
                if (out.empty() || out.back() != ' ')
                    out += ' ';
            } else {
                out += ch;
                inString = ch == '"';
            }
        }
        return out;
    };
    auto changed = [&](const std::string& original, const Case& c) {
        std::string text = singleBlanks(original);
        for (size_t anchor = text.find(c.anchor); anchor != std::string::npos;
             anchor = text.find(c.anchor, anchor + 1)) {
            const size_t at = text.find(c.from, anchor);
            const size_t between = std::min(anchor + c.anchor.size(), at);
            if (at != std::string::npos && text.find('"', between) >= at)
                return text.replace(at, c.from.size(), c.to);
        }
        return std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = changed(fixture, c);
        ASSERT_FALSE(text.empty());
        {
            SCOPED_TRACE("read");
            bool refused = false;
            try {
                doc = Load(text);
            } catch (const std::exception&) {
                refused = true;
            }
            EXPECT_EQ(refused, c.refused);
            if (!refused) {
                EXPECT_TRUE(Whole(*doc));
                const std::string saved = StoredText(*doc);
                EXPECT_EQ(StoredText(*Load(saved)), saved);
            }
        }
        {
            SCOPED_TRACE("paste");
            doc = Load(fixture);
            context.document = doc.get();
            UseModel("Everything");
            doc->MarkMasters(false);
            doc->CopyToClipboardFile(model, TopLevel(*model));
            const std::string file =
                changed(ReadWholeFile(CCASEDoc::ClipboardFile(), 1 << 20).value_or(""), c);
            ASSERT_FALSE(file.empty());
            ASSERT_TRUE(WriteFileReplacing(CCASEDoc::ClipboardFile(), file));
            bool refused = false;
            try {
                refused = !doc->PasteFromClipboardFile(true, model, CPoint(40, 40));
            } catch (const std::exception&) {
                refused = true;
            }
            EXPECT_EQ(refused, c.refused);
            EXPECT_TRUE(Whole(*doc)) << "after the paste";
            if (refused)
                continue;
            ASSERT_TRUE(Undo());
            EXPECT_TRUE(Whole(*doc)) << "after undo";
            ASSERT_TRUE(Redo());
            EXPECT_TRUE(Whole(*doc)) << "after redo";
        }
    }
}

// A merge of versions that hold a place group with a link from one of its
// junctions to a member: the group new in one version or in both, or held
// by base and ungrouped, or stripped of the member the link ends on, in
// one. The merged project is whole, and whole again as read from its save.
TEST_F(ScopeCopyTest, AMergeOfAPlaceGroupHoldingAJunctionLinkIsWhole) {
    std::string grouped;
    {
        auto project = Load(Fixture());
        ASSERT_NE(GroupWithJunctionLink(*project), nullptr);
        grouped = StoredText(*project);
        ASSERT_FALSE(grouped.empty());
    }
    // Changes of one version, outside the journal.
    auto group = [](CCASEDoc& project) { EXPECT_NE(GroupWithJunctionLink(project), nullptr); };
    auto ungroup = [](CCASEDoc& project) {
        Model* classes = project.FindModelByName("Classes");
        classes->DeselectAll(nullptr, false);
        classes->Select(classes->Drawables().front().get(), true, nullptr, false);
        ASSERT_TRUE(classes->Drawables().front()->IsPlaceGroup());
        CRect repaint;
        classes->Ungroup(&project, repaint, ChangeKind::UngroupPlace);
    };
    auto deleteCircle = [](CCASEDoc& project) {
        Model* classes = project.FindModelByName("Classes");
        classes->DeselectAll(nullptr, false);
        auto* circle = dynamic_cast<Drawable*>(project.IdMap().Lookup("p-circle-0001"));
        ASSERT_NE(circle, nullptr);
        classes->Select(circle, true, nullptr, false);
        CRect repaint;
        classes->DeleteDrawables(&project, &repaint, ChangeKind::Delete, false);
    };
    using Change = std::function<void(CCASEDoc&)>;
    struct Case {
        const char* what;
        bool baseGrouped; // base, mine and theirs start from the grouped project
        Change mine;
        Change theirs;
    };
    const Case cases[] = {
        {"the group made in mine", false, group, nullptr},
        {"the group made in theirs", false, nullptr, group},
        {"a group made in each", false, group, group},
        {"the group of base ungrouped in mine", true, ungroup, nullptr},
        {"the group of base ungrouped in theirs", true, nullptr, ungroup},
        {"the circle deleted from the group in mine", true, deleteCircle, nullptr},
        {"ungrouped in mine, the circle deleted in theirs", true, ungroup, deleteCircle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string start = c.baseGrouped ? grouped : Fixture();
        auto base = Load(start);
        auto mine = Load(start);
        auto theirs = Load(start);
        if (c.mine)
            c.mine(*mine);
        if (c.theirs)
            c.theirs(*theirs);
        ASSERT_TRUE(Whole(*mine)) << "mine";
        ASSERT_TRUE(Whole(*theirs)) << "theirs";
        auto result = NewDoc();
        result->MergeProjects(*base, *mine, *theirs, "merged");
        EXPECT_TRUE(Whole(*result)) << "merged";
        if (const std::string saved = StoredText(*result); !saved.empty()) {
            EXPECT_TRUE(Whole(*Load(saved))) << "saved and read again";
        }
    }
}

} // namespace
} // namespace qm
