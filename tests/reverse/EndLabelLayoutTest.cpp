// End labels of a reverse-engineered class diagram: every link a run makes of
// a member of a class type keeps its end labels next to their ends, off the
// other labels and the links' names, as the diagram is laid out by the run.
#include "DocumentProjectFixture.h"
#include "drawables/Link.h"
#include "drawables/Place.h"
#include "reverse/DocumentReverseProject.h"
#include "reverse/ReverseDriver.h"
#include "tests/drawables/EndLabelChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

class EndLabelLayoutTest : public test::DocumentProjectTest {};

// The lines that ran through the classes packed between their ends brought
// other links' names among the labels at a crowded end ("subjects" on
// "borrower"); the lines now go round those classes.
TEST_F(EndLabelLayoutTest, EveryEndLabelOfAReverseEngineeredDiagramStaysAtItsEndApart) {
    auto doc = NewProject();
    const std::vector<std::string> files = {QM_FIXTURES "/reverse/Lending.h"};
    const std::vector<NameValuePair> options = {{"ShowRelationshipsGraphically", "true"}};
    {
        DocumentReverseProject project(*doc);
        ReverseEngineerFiles(project, "C++", "", &files, nullptr, &options);
    }
    const Model* main = doc->CurrentModel();
    ASSERT_NE(main, nullptr);
    int places = 0, links = 0;
    for (const auto& drawable : main->Drawables()) {
        places += dynamic_cast<const Place*>(drawable.get()) != nullptr ? 1 : 0;
        links += dynamic_cast<const Link*>(drawable.get()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(places, 20);
    EXPECT_GE(links, 30);
    int labels = 0;
    for (const std::string& fault : test::EndLabelFaults(main->Drawables(), labels))
        ADD_FAILURE() << fault;
    EXPECT_GE(labels, 2 * 15) << "the array members' links are labelled at both ends";
}

} // namespace
} // namespace qm
