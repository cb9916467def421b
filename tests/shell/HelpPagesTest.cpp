// Every help topic the program names (a Help button's page and anchor, the
// Help menu's pages) is a page the program ships, and the anchor is a
// section of that page. The topics are read from the sources themselves, so
// a new Help button is checked without being listed here.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string TextOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted texts of text that name an HTML page: a page name of letters,
// digits and underscores ending in ".html", with an anchor or without, the
// whole of a quoted text (so prose that mentions a page is no topic).
// attribute is the text before the opening quote ("href=" for links), empty
// for any quoted text.
std::vector<std::string> QuotedPageNames(const std::string& text, const std::string& attribute) {
    std::vector<std::string> names;
    for (size_t at = text.find(".html"); at != std::string::npos; at = text.find(".html", at + 1)) {
        size_t begin = at;
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) ||
                             text[begin - 1] == '_'))
            --begin;
        if (begin == at || begin <= attribute.size() || text[begin - 1] != '"' ||
            text.compare(begin - 1 - attribute.size(), attribute.size(), attribute) != 0)
            continue;
        const size_t end = text.find_first_of("\"\\\n", at);
        if (end == std::string::npos || text[end] != '"')
            continue;
        const std::string name = text.substr(begin, end - begin);
        if (name.size() == at + 5 - begin || name[at + 5 - begin] == '#')
            names.push_back(name);
    }
    return names;
}

// Topic ("Chapter8.html#Edit:Find") -> the first source file naming it.
std::map<std::string, std::string> TopicsNamedInTheSources() {
    static const char* const kFolders[] = {"platform", "kernel",    "model",   "drawables",
                                           "document", "scripting", "reverse", "repository",
                                           "image",    "editor",    "dialogs", "shell"};
    std::map<std::string, std::string> topics;
    for (const char* folder : kFolders) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(QM_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string text = TextOf(entry.path());
            for (const std::string& name : QuotedPageNames(text, ""))
                topics.emplace(name, entry.path().string());
        }
    }
    return topics;
}

TEST(HelpPagesTest, EveryTopicNamedInTheCodeIsAShippedPageAndSection) {
    const std::map<std::string, std::string> topics = TopicsNamedInTheSources();
    // The scan finds the topics it must: the sheet's, a page's without an
    // anchor and one of another chapter.
    for (const char* known :
         {"Chapter8.html#Edit:Properties", "Contents.html", "Chapter3.html#ToLabelALink"})
        EXPECT_EQ(topics.count(known), 1u) << known;
    const fs::path help = fs::path(QM_SOURCE_DIR) / "resources" / "Help";
    for (const auto& [topic, source] : topics) {
        const size_t mark = topic.find('#');
        const fs::path page = help / topic.substr(0, mark);
        ASSERT_TRUE(fs::is_regular_file(page)) << topic << " named in " << source;
        if (mark == std::string::npos)
            continue;
        const std::string anchor = topic.substr(mark + 1);
        EXPECT_NE(TextOf(page).find("id=\"" + anchor + "\""), std::string::npos)
            << topic << " named in " << source << ": the page has no such section";
    }
}

// The pages link to one another by names that exist.
TEST(HelpPagesTest, TheShippedPagesLinkToPagesThatExist) {
    const fs::path help = fs::path(QM_SOURCE_DIR) / "resources" / "Help";
    std::set<std::string> pages;
    size_t links = 0;
    for (const auto& entry : fs::directory_iterator(help)) {
        if (entry.path().extension() != ".html")
            continue;
        pages.insert(entry.path().filename().string());
        const std::string text = TextOf(entry.path());
        for (const std::string& name : QuotedPageNames(text, "href=")) {
            ++links;
            const std::string file = name.substr(0, name.find('#'));
            EXPECT_TRUE(fs::is_regular_file(help / file))
                << entry.path().filename() << " links to " << file;
        }
    }
    EXPECT_EQ(pages.count("Contents.html"), 1u);
    EXPECT_GT(links, 0u);
}

} // namespace
} // namespace qm
