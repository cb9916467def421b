// Operations that copy or move objects from one scope into another (paste
// into the same diagram, into another diagram, into another project whose
// ids collide, a library drop, a reference drop, an explode, a merge): the
// project passes the integrity check after the operation, after its undo
// and after its redo, and the copy's links and tags point at the copy.
#include "document/DocumentIntegrity.h"
#include "drawables/ProjectIntegrity.h"
#include "drawables/Tag.h"
#include "editor/operations/CreationTools.h"
#include "tests/editor/OpFixture.h"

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

    // The copy as the model's selection holds it (an operation selects what
    // it made), with the members of groups.
    static Copy CopyOf(Model& target) {
        Copy copy;
        std::vector<Drawable*> all;
        for (Drawable* drawable : target.Selection()) {
            all.push_back(drawable);
            if (const DrawableList* members = drawable->MemberList())
                for (const auto& member : *members)
                    all.push_back(member.get());
        }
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

    static ::testing::AssertionResult Whole(CCASEDoc& project) {
        const std::string findings = JoinFindings(CheckDocumentIntegrity(project));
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

} // namespace
} // namespace qm
