// The integrity checker of a project: a whole project has no findings, and
// each way of breaking an invariant (an id held twice, a reference out of its
// scope or of the wrong kind, a count that disagrees, an object the id map
// does not hold) is found and named.
#include "drawables/ProjectIntegrity.h"
#include "document/CCASEDoc.h"
#include "document/DocumentIntegrity.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/Tag.h"
#include "model/Master.h"
#include "model/MasterCollection.h"
#include "tests/document/DocumentFixture.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace qm {
namespace {

using test::DocumentTest;

using test::EveryRecord;

Drawable* FindIn(CCASEDoc& doc, const char* model, const char* id) {
    Model* found = doc.FindModelByName(model);
    return found != nullptr ? found->FindObjectById(id) : nullptr;
}

// Every project of the fixtures, as read and as saved and read again: the
// invariants hold for each file the program reads.
TEST_F(DocumentTest, AProjectAsReadIsWhole) {
    for (const char* name :
         {"document/every_record.pro", "document/every_drawable.pro", "document/every_control.pro",
          "shell/library.pro", "shell/shapes.pro", "scripts/Shapes.pro", "dialogs/find.pro",
          "scripting/KestScript.pro"}) {
        SCOPED_TRACE(name);
        auto doc = Load(ReadWholeFile(std::string(QM_FIXTURES "/") + name, 1 << 20).value_or(""));
        EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
        EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*Load(doc->StoreText()))), "");
    }
}

// Two new lanes side by side in the diagram "Classes", first to last.
std::pair<Swimlane*, Swimlane*> TwoLanes(CCASEDoc& doc) {
    Model* model = doc.FindModelByName("Classes");
    CRect repaint;
    auto* first = dynamic_cast<Swimlane*>(model->CreateSwimlane(&doc, nullptr, 2000, repaint));
    model->DeselectAll(nullptr, false);
    auto* second = dynamic_cast<Swimlane*>(model->CreateSwimlane(&doc, nullptr, 2300, repaint));
    return {first, second};
}

TEST_F(DocumentTest, EachBrokenInvariantIsFoundAndNamed) {
    struct Case {
        const char* what;
        std::function<void(CCASEDoc&)> breakIt;
        const char* finding; // a part of the finding's text
    };
    // What the project does not hold; they outlive the documents that name them.
    Master gone;
    Place stray;
    const Case cases[] = {
        {"a place takes another's id",
         [&](CCASEDoc& doc) {
             FindIn(doc, "Classes", "p-circle-0001")->guid.SetText("p-shape-00001");
         },
         "id 'p-shape-00001' is held by both"},
        {"a member takes its master's id",
         [&](CCASEDoc& doc) {
             Master* shape = doc.Masters().FindByGuid("m-shape-000001");
             ASSERT_FALSE(shape->attributes.empty());
             shape->attributes.front()->guid.SetText("m-shape-000001");
         },
         "id 'm-shape-000001' is held by both"},
        {"a link ends in another diagram",
         [&](CCASEDoc& doc) {
             auto* link = dynamic_cast<Link*>(FindIn(doc, "Classes", "l-inherit-001"));
             auto* user = dynamic_cast<NodeDrawable*>(FindIn(doc, "Sequence", "s-user-000001"));
             ASSERT_NE(link, nullptr);
             ASSERT_NE(user, nullptr);
             link->SetSource(user);
         },
         "has a source in model 'Sequence'"},
        {"a link ends on a drawable no model holds",
         [&](CCASEDoc& doc) {
             auto* link = dynamic_cast<Link*>(FindIn(doc, "Classes", "l-inherit-001"));
             link->SetTarget(&stray);
         },
         "has a target the project does not hold"},
        {"a tag points into another diagram",
         [&](CCASEDoc& doc) {
             auto tag = std::make_unique<Tag>(&doc.IdMap());
             Tag* held = tag.get();
             doc.FindModelByName("Classes")->AddDrawable(std::move(tag));
             held->SetAttached(FindIn(doc, "Sequence", "s-user-000001"));
         },
         "has a pointer in model 'Sequence'"},
        {"a master counts a place too many",
         [&](CCASEDoc& doc) { ++doc.Masters().FindByGuid("m-circle-00001")->refCount; },
         "has reference count 2 but 1 places show it"},
        {"a place shows a master the project lost",
         [&](CCASEDoc& doc) {
             dynamic_cast<Place*>(FindIn(doc, "Classes", "p-circle-0001"))->master = &gone;
         },
         "shows a master the project does not hold"},
        {"a junction names another pivot",
         [&](CCASEDoc& doc) {
             auto* shape = dynamic_cast<Place*>(FindIn(doc, "Classes", "p-shape-00001"));
             auto* circle = dynamic_cast<Place*>(FindIn(doc, "Classes", "p-circle-0001"));
             ASSERT_FALSE(shape->Junctions().empty());
             shape->Junctions().front()->SetPivot(circle);
         },
         "names another place than the one holding it"},
        {"a top-level drawable names a parent",
         [&](CCASEDoc& doc) {
             Drawable* box = FindIn(doc, "Classes", "box-1");
             box->SetParent(FindIn(doc, "Classes", "text-1"));
         },
         "names another parent than its holder"},
        {"the id map lost a drawable",
         [&](CCASEDoc& doc) { doc.IdMap().Remove(FindIn(doc, "Classes", "text-1")); },
         "is not what the project's id map holds"},
        {"a model's parent master is gone",
         [&](CCASEDoc& doc) { doc.FindModelByName("Shape")->parentMaster = &gone; },
         "has a parent master the project does not hold"},
        {"a lane's next lane chains to another",
         [&](CCASEDoc& doc) {
             auto [first, second] = TwoLanes(doc);
             ASSERT_EQ(first->NextLane(), second);
             second->SetPreviousLane(nullptr);
         },
         "'s next lane does not name it as its previous"},
        {"a lane lies inside another lane",
         [&](CCASEDoc& doc) {
             auto [first, second] = TwoLanes(doc);
             CRect area;
             CRect dirty;
             first->GetContentRect(area, 0);
             first->AddMember(doc.FindModelByName("Classes"), second, area, dirty);
             ASSERT_EQ(second->Parent(), &first->MemberGroup());
         },
         "lies inside a group"},
        {"a lane's group of members framed otherwise than the lane",
         [&](CCASEDoc& doc) {
             auto [first, second] = TwoLanes(doc);
             AsPlaceGroup(first)->MemberGroup().bounds.bottom += 200;
         },
         "has a group of members framed otherwise than the lane"},
        {"a box beyond the coordinates a file holds",
         [&](CCASEDoc& doc) { FindIn(doc, "Classes", "box-1")->bounds.right = kMaxCoordinate + 1; },
         "has bounds the file cannot hold"},
        {"a link's name rectangle beyond them",
         [&](CCASEDoc& doc) {
             dynamic_cast<Link*>(FindIn(doc, "Classes", "l-inherit-001"))->nameRect.top =
                 -kMaxCoordinate - 1;
         },
         "has name or end-label rectangles the file cannot hold"},
        {"a group's member lies outside its frame",
         [&](CCASEDoc& doc) {
             Drawable* group = FindIn(doc, "States", "g-1");
             ASSERT_NE(group, nullptr);
             ASSERT_NE(group->MemberList(), nullptr);
             group->MemberList()->front()->bounds.OffsetRect(10, 0);
         },
         "has a frame that does not enclose its members"},
        {"a model's page beyond them",
         [&](CCASEDoc& doc) { doc.FindModelByName("Classes")->pageMatrix.bottom = INT32_MAX; },
         "has a page the file cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = Load(EveryRecord());
        c.breakIt(*doc);
        const std::string findings = JoinFindings(CheckDocumentIntegrity(*doc));
        EXPECT_NE(findings.find(c.finding), std::string::npos) << findings;
    }
}

// An id is any text of up to 15 characters: one read from a file may hold
// controls, quotes, carets and bytes beyond ASCII. The file writes each of
// them so that it reads back, so the project saves (the test build checks
// its integrity on every save), its references still resolve, and the text
// saved again is the same.
TEST_F(DocumentTest, IdsOfAnyCharactersAreWrittenSoTheyReadBack) {
    // The id as a string of the file: the caret escapes of the file format.
    auto quoted = [](const std::string& id) {
        std::string out = "\"";
        for (char c : id) {
            const char* escape = c == '\b'   ? "^b"
                                 : c == '\t' ? "^t"
                                 : c == '\n' ? "^n"
                                 : c == '\f' ? "^f"
                                 : c == '\r' ? "^r"
                                 : c == '"'  ? "^\""
                                 : c == '^'  ? "^^"
                                             : nullptr;
            out += escape != nullptr ? std::string(escape) : std::string(1, c);
        }
        return out + "\"";
    };
    const std::string ids[] = {
        "d-defau\bt-0001", "tab\tand\nline", "cr\rff\fx",        "say \"hi\"",
        "caret^x^^",       "bell\x07x\x1b",  "del\x7fx\x01\x1f", "caf\xc3\xa9-\xff\x80",
    };
    for (const std::string& id : ids) {
        SCOPED_TRACE(quoted(id));
        // The master Shape takes the id, and with it the place showing it and
        // the submodel it is exploded into, which name it.
        std::string text = EveryRecord();
        for (size_t at = text.find("\"m-shape-000001\""); at != std::string::npos;
             at = text.find("\"m-shape-000001\"", at))
            text.replace(at, 16, quoted(id));
        auto doc = Load(text);
        ASSERT_NE(doc->Masters().FindByGuid(id.c_str()), nullptr);
        EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
        std::string saved;
        ASSERT_NO_THROW(saved = doc->StoreText());
        auto reread = Load(saved);
        Master* shape = reread->Masters().FindByGuid(id.c_str());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->name, "Shape");
        ASSERT_NE(reread->FindModelByName("Shape"), nullptr);
        EXPECT_EQ(reread->FindModelByName("Shape")->parentMaster, shape);
        EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*reread)), "");
        EXPECT_EQ(reread->StoreText(), saved);
    }
}

} // namespace
} // namespace qm
