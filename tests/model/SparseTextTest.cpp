// Sparse text fields: an empty text holds no block, whatever made it empty,
// and the field reads, compares and joins as the text it holds.
#include "model/SparseText.h"
#include "model/Members.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace qm::test {
namespace {

TEST(SparseTextTest, AnEmptyTextHoldsNoBlockWhateverMadeIt) {
    const std::string emptyString;
    const char* noText = nullptr;
    struct Case {
        const char* what;
        void (*make)(SparseText& field);
    } cases[] = {
        {"default", [](SparseText&) {}},
        {"\"\"", [](SparseText& f) { f = ""; }},
        {"null", [](SparseText& f) { f = static_cast<const char*>(nullptr); }},
        {"std::string()", [](SparseText& f) { f = std::string(); }},
        {"string_view()", [](SparseText& f) { f = std::string_view(); }},
        {"empty field", [](SparseText& f) { f = SparseText(); }},
        {"text then \"\"",
         [](SparseText& f) {
             f = "x";
             f = "";
         }},
        {"text then moved empty string",
         [](SparseText& f) {
             f = "x";
             f = std::string();
         }},
        {"text then clear",
         [](SparseText& f) {
             f = "x";
             f.clear();
         }},
        {"nothing appended", [](SparseText& f) { f += ""; }},
    };
    for (const Case& c : cases) {
        SparseText field;
        c.make(field);
        EXPECT_FALSE(field.HoldsText()) << c.what;
        EXPECT_TRUE(field.empty()) << c.what;
        EXPECT_EQ(field.size(), 0u) << c.what;
        EXPECT_EQ(field.str(), "") << c.what;
        EXPECT_STREQ(field.c_str(), "") << c.what;
        EXPECT_TRUE(field == emptyString) << c.what;
        EXPECT_TRUE(field == SparseText(noText)) << c.what;
    }
    EXPECT_EQ(sizeof(SparseText), sizeof(void*));
}

TEST(SparseTextTest, ReadsComparesAndJoinsAsItsText) {
    SparseText a = "beta";
    const std::string& whole = a; // wherever a const std::string& is expected
    EXPECT_EQ(whole, "beta");
    EXPECT_TRUE(a.HoldsText());
    EXPECT_TRUE(a == "beta");
    EXPECT_TRUE("beta" == a);
    EXPECT_TRUE(a == std::string("beta"));
    EXPECT_FALSE(a == "bet");
    EXPECT_TRUE(SparseText("alpha") < a);
    EXPECT_TRUE(SparseText() < a);
    EXPECT_EQ("<" + a + ">", "<beta>");
    EXPECT_EQ(a + std::string("!"), "beta!");

    // Copies are texts of their own; a move leaves the source empty.
    SparseText copy = a;
    copy += "s";
    EXPECT_EQ(copy.str(), "betas");
    EXPECT_EQ(a.str(), "beta");
    SparseText moved = std::move(copy);
    EXPECT_EQ(moved.str(), "betas");
    // Self-assignment keeps the text (through a reference, as a caller
    // holding one would do it).
    const SparseText& same = a;
    a = same;
    EXPECT_EQ(a.str(), "beta");
    a = a.view().substr(1); // from its own text
    EXPECT_EQ(a.str(), "eta");
    a.Edit() += "!";
    EXPECT_EQ(a.str(), "eta!");
}

// A replacement that empties a sparse field leaves it without a block, as
// one never given a text; an empty field is not given one.
TEST(SparseTextTest, ReplacingInAFieldKeepsAnEmptyFieldEmpty) {
    SparseText field = "abc";
    EXPECT_EQ(ReplaceInField(field, "abc", "", ReplaceAndRecord | ReplaceMatchCase), 1);
    EXPECT_TRUE(field.empty());
    EXPECT_FALSE(field.HoldsText());
    SparseText none;
    EXPECT_EQ(ReplaceInField(none, "", "x", ReplaceAndRecord), 0);
    EXPECT_FALSE(none.HoldsText());
    SparseText other = "a-a";
    EXPECT_EQ(ReplaceInField(other, "a", "b", ReplaceAndRecord | ReplaceMatchCase), 2);
    EXPECT_EQ(other.str(), "b-b");
}

} // namespace
} // namespace qm::test
