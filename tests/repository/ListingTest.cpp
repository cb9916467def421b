// Repository items and the listing file: the fields of an entry, the props
// fields, the header, entries that must be refused, read-time evaluation kept
// off, the old-format notice, and loading an item's children from the test
// server.
#include "kernel/Kernel.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "repository/RepositoryItem.h"
#include "repository/RepositorySession.h"
#include "tests/repository/RepositoryTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

// Every listing begins with this header, and a missing cache file is created holding just it.
const char kHeader[] = "(Vaultkeep \"2.0\" repository)\n";

class ListingTest : public ::testing::Test {
  protected:
    // The kernel is started only if it is not ready yet. The old-format flag is static, so it is
    // reset here and again in the destructor to keep one test's notice out of the next.
    ListingTest() : prompts_(&prompts) {
        if (!kest::kernelready())
            kest::initkernel();
        RepositoryItem::ResetOldFormatSeen();
    }
    ~ListingTest() override { RepositoryItem::ResetOldFormatSeen(); }

    // Reads a listing of the given text into item; false when the read was
    // refused (the failure check showed its message).
    bool Read(RepositoryItem& item, const std::string& text) {
        // Each Read replaces the same file in the scratch folder.
        const std::string path = folder / "listing.rep";
        EXPECT_TRUE(WriteFileReplacing(path, text));
        try {
            item.ReadListing(path, false);
            // Only CIgnoreException is taken here; the bound refusals, raised as CKestException,
            // pass on to the caller, which the bounds test relies on.
            return true;
        } catch (const CIgnoreException&) {
            return false;
        }
    }

    ScratchFolder folder;
    HeadlessPrompts prompts;

  private:
    // Declared after prompts, so it is built after prompts exists and destroyed before it.
    ScopedPromptService prompts_;
};

TEST_F(ListingTest, EntriesAreReadIntoChildren) {
    RepositoryItem root;
    // An entry is (kind name stable (props text, who, time list, comment)); ^" inside a string
    // reads as a plain quote.
    ASSERT_TRUE(
        Read(root, std::string(kHeader) +
                       "(folder \"Team\" 0 (props \"\" \"ann\" (2026 3 4 5 6 7) \"A folder\"))\n"
                       "(version \"000002\" 2 (props \"000001:000002::\" \"bob\" (2025 12 31 "
                       "23 59 58) \"Fixed ^\"it^\"\"))\n"));
    ASSERT_EQ(root.children.size(), 2u);
    const RepositoryItem& team = *root.children[0];
    EXPECT_EQ(team.kind, kItemFolder);
    EXPECT_EQ(team.name, "Team");
    EXPECT_EQ(team.who, "ann");
    EXPECT_EQ(team.comment, "A folder");
    // The time list is year, month, day, hour, minute, second: (2026 3 4 5 6 7) formats as 04 Mar
    // 2026, 05:06:07.
    EXPECT_EQ(team.FormatTime(), "04 Mar 2026, 05:06:07");
    EXPECT_STREQ(team.StableText(), "");
    const RepositoryItem& version = *root.children[1];
    EXPECT_EQ(version.kind, kItemVersion);
    // A stable value of 0 gives an empty text, and the version's 2 gives Y.
    EXPECT_STREQ(version.StableText(), "Y");
    EXPECT_EQ(version.comment, "Fixed \"it\"");
    EXPECT_EQ(version.FormatTime(), "31 Dec 2025, 23:59:58");
    EXPECT_EQ(root.FindChild("000002"), root.children[1].get());
    // Names are matched with case, so team does not find Team.
    EXPECT_EQ(root.FindChild("team"), nullptr);
    EXPECT_TRUE(prompts.asked.empty());

    // Written and read back, the entries are the same.
    const std::string copy = folder / "copy.rep";
    // With true the item's children are written to copy; reading the file back into a fresh item
    // must restore each stored field.
    root.ReadListing(copy, true);
    RepositoryItem again;
    again.ReadListing(copy, false);
    ASSERT_EQ(again.children.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(again.children[i]->kind, root.children[i]->kind);
        EXPECT_EQ(again.children[i]->name, root.children[i]->name);
        EXPECT_EQ(again.children[i]->flags, root.children[i]->flags);
        EXPECT_EQ(again.children[i]->props, root.children[i]->props);
        EXPECT_EQ(again.children[i]->time, root.children[i]->time);
        EXPECT_EQ(again.children[i]->comment, root.children[i]->comment);
    }
}

// props splits on ':' into base, current, revised and merged. With three parts the third is
// merged, not revised, and text without a colon leaves all four empty.
TEST_F(ListingTest, PropsFields) {
    struct Case {
        const char* props;
        const char* base;
        const char* current;
        const char* revised;
        const char* merged;
    };
    const Case cases[] = {
        {"1:2::4", "1", "2", "", "4"},
        {"000001:000002:000003:000004", "000001", "000002", "000003", "000004"},
        {":2:3:4", "", "2", "3", "4"},
        {"1:2:3", "1", "2", "", "3"},
        {"1:", "1", "", "", ""},
        {"plain", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        RepositoryItem item;
        item.props = c.props;
        EXPECT_EQ(item.BaseField(), c.base) << c.props;
        EXPECT_EQ(item.CurrentField(), c.current) << c.props;
        EXPECT_EQ(item.RevisedField(), c.revised) << c.props;
        EXPECT_EQ(item.MergedField(), c.merged) << c.props;
    }
}

TEST_F(ListingTest, AMissingCacheFileIsCreatedWithTheHeader) {
    const std::string path = folder / "cache.rep";
    RepositoryItem item;
    // Reading a path that does not exist is no error: the file is created and the item gets no
    // children.
    item.ReadListing(path, false);
    EXPECT_TRUE(item.children.empty());
    EXPECT_EQ(ReadWholeFile(path, 1000).value_or("?"), kHeader);
}

// Listings that are refused, each with the failure check's text.
TEST_F(ListingTest, BadListingsAreRefused) {
    // entryTail completes a well-formed entry, so each case breaks only the part in front of it.
    const std::string entryTail = " (props \"p\" \"w\" (2026 1 2 3 4 5) \"c\"))\n";
    struct Case {
        std::string text;
        const char* what;
    };
    const Case cases[] = {
        {"(Vaultkeep \"2.0\" project)\n", "bad file header"},
        {"(Vaultkeep \"9.0\" repository)\n",
         "can't open a version 9.0 file using version 2.0 software"},
        {"42\n", "bad file header"},
        {std::string(kHeader) + "(thing \"a\" 0" + entryTail,
         "folder, project, or version sym expected"},
        {std::string(kHeader) + "42\n", "folder, project, or version sym expected"},
        {std::string(kHeader) + "(folder a 0" + entryTail, "name string expected"},
        {std::string(kHeader) + "(folder)\n", "name string expected"},
        {std::string(kHeader) + "(folder \"a\" \"0\"" + entryTail, "stable integer expected"},
        {std::string(kHeader) + "(folder \"a\" 0 (prop \"p\" \"w\" (2026 1 2 3 4 5) \"c\"))\n",
         "props sym expected"},
        {std::string(kHeader) + "(folder \"a\" 0 (props \"p\" \"w\" (2026 1) \"c\"))\n",
         "time list expected"},
        {std::string(kHeader) + "(folder \"a\" 0 (props \"p\" \"w\"))\n", "time list expected"},
        {std::string(kHeader) + "(folder \"a\" 0 (props \"p\" \"w\" (-5 1 2 3 4 5) \"c\"))\n",
         "time list expected"},
        {std::string(kHeader) + "(folder \"a\" 0 (props \"p\" \"w\" (2026 1 2 3 4 5)))\n",
         "comment string expected"},
        // Read-time evaluation is off: the form after # is not evaluated, so
        // the comment is a list, not the string it would compute.
        {std::string(kHeader) +
             "(folder \"a\" 0 (props \"p\" \"w\" (2026 1 2 3 4 5) #(car '(\"ran\"))))\n",
         "comment string expected"},
    };
    // Each case must show exactly one message containing the check's text, and readtimeevaluation
    // is true again after every refused read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompts.asked.clear();
        RepositoryItem item;
        EXPECT_FALSE(Read(item, c.text));
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_NE(prompts.asked[0].find(c.what), std::string::npos) << prompts.asked[0];
        EXPECT_TRUE(kest::readtimeevaluation);
    }
}

// A listing is held whole, so one past the bounds is refused with a
// message that says why, and nothing of it is kept; one at the bound of
// entries is read.
TEST_F(ListingTest, ListingsPastTheBoundsAreRefused) {
    const std::string entry = "(folder \"f\" 0 (props \"\" \"\" (2026 1 2 3 4 5) \"\"))\n";
    std::string atBound = kHeader;
    // Exactly kMaxListingEntries minimal folder entries.
    for (size_t i = 0; i < kMaxListingEntries; ++i)
        atBound += entry;
    struct Case {
        const char* name;
        std::string text;
        const char* message; // %s: the listing's path; "" when read
    };
    const Case cases[] = {
        {"at the bound of entries", atBound, ""},
        {"one entry more", atBound + entry,
         "The repository listing %s holds more than 100000 entries; it was not read"},
        {"too large", std::string(kHeader) + std::string(kMaxListingBytes, ' '),
         "The repository listing %s is larger than 16 MB; it was not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryItem item;
        // The placeholder shows what a read keeps: a refused read leaves it as the only child,
        // while the read at the bound appends its entries after it, giving kMaxListingEntries + 1.
        item.children.push_back(std::make_unique<RepositoryItem>());
        std::string message;
        try {
            Read(item, c.text);
        } catch (const CKestException& e) {
            message = e.Message();
        }
        std::string expected = c.message;
        // The listing's path replaces the first %s only; the case that is read has no %s and
        // expects an empty message.
        if (const size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, folder / "listing.rep");
        EXPECT_EQ(message, expected);
        EXPECT_EQ(item.children.size(), expected.empty() ? kMaxListingEntries + 1 : 1u);
    }
}

TEST_F(ListingTest, TheOldFormatNoticeFollowsEveryLaterRead) {
    RepositoryItem item;
    ASSERT_TRUE(Read(item, std::string(kHeader) +
                               "(version \"1\" 0 (props \"\" \"w\" (2026 1 2 3 4 5) \"\"))\n"));
    // The version named 1 brings the notice once. The second read, of a listing with only the
    // header, asks again because the flag stays set until ResetOldFormatSeen.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].rfind("Your repository contains old format versioning", 0), 0u);
    RepositoryItem clean;
    ASSERT_TRUE(Read(clean, kHeader));
    EXPECT_EQ(prompts.asked.size(), 2u);
}

TEST_F(ListingTest, LoadChildrenFromTheServer) {
    testing::TestServer server;
    testing::FakeHost host;
    testing::FakeStamps stamps;
    // The host points at the test server and keeps its cache listing in the scratch folder.
    host.port = server.PortText();
    host.cacheFile = folder / "cache.rep";
    RepositorySession session(host, stamps);

    RepositoryItem root;
    // An empty path loads nothing here, yet the item is still marked loaded.
    root.LoadChildren(session, "");
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.flags & kItemChildrenLoaded, kItemChildrenLoaded);

    // An error is shown, not passed on, and the item stays unloaded.
    RepositoryItem missing;
    // The server's error for an unknown path comes back as the shown text No such item, and the
    // loaded flag stays clear.
    missing.LoadChildren(session, "Nowhere\\");
    EXPECT_EQ(missing.flags & kItemChildrenLoaded, 0u);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], "No such item");
}

} // namespace
} // namespace qm
