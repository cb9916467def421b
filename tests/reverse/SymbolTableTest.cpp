// The language table, the symbol table and parse-tree nodes, the keyword
// table and the small look-ups over tokens and modifier bits.
#include "ReverseTestSupport.h"

#include "reverse/SourceLanguage.h"
#include "reverse/SourceSymbol.h"
#include "reverse/SourceTokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace qm {
namespace {

using test::FakeDocument;
using test::FakeTemplate;
using test::Tokens;

// LanguageName maps a language code to its display name and gives the empty string for any code
// that names no single language, here 3 and 0. LanguageIndexByName gives a row of LanguageTable
// and LanguageCodeByName gives the language's code: "IDL" is row 4, while C++ has code 1 and Forte
// code 64. Both match names with case, so "idl" and the unknown "Cobol" give -1.
TEST(SourceLanguageTest, NamesAndCodes) {
    EXPECT_EQ(LanguageName(kLangForte), "Forte TOOL");
    EXPECT_EQ(LanguageName(kLangCSharp), "C#");
    EXPECT_EQ(LanguageName(3), "");
    EXPECT_EQ(LanguageName(0), "");
    EXPECT_EQ(LanguageIndexByName("IDL"), 4);
    EXPECT_EQ(LanguageIndexByName("idl"), -1);
    EXPECT_EQ(LanguageCodeByName("Forte TOOL"), 64);
    EXPECT_EQ(LanguageCodeByName("C++"), 1);
    EXPECT_EQ(LanguageCodeByName("Cobol"), -1);
    // Each row lists its file extensions in one string, separated by blanks; row 0 and row 6 are
    // checked whole.
    EXPECT_EQ(LanguageTable[0].extensions, "h hpp inl c cc cpp");
    EXPECT_EQ(LanguageTable[6].extensions, "pex cla tool");
}

TEST(SymbolTableTest, BucketChainsStaySortedAndFindByName) {
    // Java compares names with case, so every check below separates the bucket a name hashes to
    // from a true match.
    SourceSymbolTable table(kLangJava);
    // Names with the same letters in another order share a bucket.
    for (const char* name : {"cab", "abc", "bca", "bac"}) {
        // The insertion order is not sorted, so the walk below shows that the chain orders itself
        // and does not keep arrival order.
        table.FindOrInsert(kLangJava, name, std::nullopt);
    }
    // The hash ignores both letter order and case, even in a case-sensitive language: "abc" and
    // "CAB" land in one bucket, yet Find below still tells "bca" from "BCA".
    EXPECT_EQ(table.Hash("abc"), table.Hash("CAB"));
    std::vector<std::string> order;
    for (SourceSymbol* s = table.First(); s != nullptr; s = table.Next()) {
        order.push_back(s->name);
    }
    // First/Next yield the bucket's entries sorted by name: abc, bac, bca, cab.
    EXPECT_EQ(order, (std::vector<std::string>{"abc", "bac", "bca", "cab"}));
    EXPECT_NE(table.Find(kLangJava, "bca", std::nullopt), nullptr);
    EXPECT_EQ(table.Find(kLangJava, "BCA", std::nullopt), nullptr);
    // "acb" shares the bucket but was never inserted, so sharing a bucket is never taken for a
    // match.
    EXPECT_EQ(table.Find(kLangJava, "acb", std::nullopt), nullptr);
    // FindOrInsert on a name already present returns that entry and adds no duplicate.
    EXPECT_EQ(table.FindOrInsert(kLangJava, "abc", std::nullopt),
              table.Find(kLangJava, "abc", std::nullopt));
}

TEST(SymbolTableTest, NamesOfEveryLengthAreFoundAsTheTableGrows) {
    // Short names, names that differ only in their middle bytes or only in
    // their last, and the empty name, in numbers that make the table grow
    // several times.
    std::vector<std::string> names = {""};
    for (const char* shortName :
         {"a", "b", "ab", "ba", "aa", "aab", "aba", "baa", "abcd", "abce"}) {
        names.emplace_back(shortName);
    }
    // Two names per round give 6000 long names, plus the 11 short ones including "", so 6011
    // distinct names force the table to grow several times.
    for (int i = 0; i < 3000; ++i) {
        names.push_back("abcdefgh" + std::to_string(i) + "ijklmnop");
        names.push_back("Name" + std::to_string(i));
    }
    SourceSymbolTable table(kLangJava);
    std::map<std::string, SourceSymbol*> inserted;
    for (const std::string& name : names) {
        // Each pointer is recorded at first insertion, so later checks prove entries keep their
        // address while the table grows.
        inserted[name] = table.FindOrInsert(kLangJava, name, std::nullopt);
    }
    for (const std::string& name : names) {
        // The hash is recomputed after all growth, so each entry must sit in the bucket its
        // current hash names, not the one it was first put in.
        SourceSymbol* found = table.FindInBucket(kLangJava, name, table.Hash(name));
        ASSERT_EQ(found, inserted[name]) << name;
        EXPECT_EQ(found->name, name);
        EXPECT_EQ(table.FindOrInsert(kLangJava, name, std::nullopt), found);
    }
    // The misses are prefixes of inserted names ("abc", "Name"), one index past the last (3000),
    // one that lacks only the final byte, and a short unused name.
    for (const char* missing : {"abc", "abcdefgh3000ijklmnop", "abcdefgh12ijklmno", "Name", "bb"}) {
        EXPECT_EQ(table.Find(kLangJava, missing, std::nullopt), nullptr) << missing;
    }
    size_t walked = 0;
    for (SourceSymbol* s = table.First(); s != nullptr; s = table.Next()) {
        ++walked;
    }
    // The walk sees each of the 6011 names exactly once, so growing neither loses nor repeats an
    // entry.
    EXPECT_EQ(walked, names.size());
}

TEST(SymbolTableTest, QualifiedSymbolsHangFromTheFirstOfTheirName) {
    SourceSymbolTable table(kLangJava);
    // Same name with different qualifiers gives two entries; the later one hangs from the head's
    // sameName link, not from a bucket of its own.
    SourceSymbol* a = table.FindOrInsert(kLangJava, "A", std::string("p"));
    SourceSymbol* b = table.FindOrInsert(kLangJava, "A", std::string("q"));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->sameName.get(), b);
    EXPECT_EQ(table.Find(kLangJava, "A", std::string("q")), b);
    EXPECT_EQ(table.Find(kLangJava, "A", std::string("p")), a);
    EXPECT_EQ(table.Find(kLangJava, "A", std::string("r")), nullptr);
    // An unqualified Find answers the head of the name, whatever qualifier the head has.
    EXPECT_EQ(table.Find(kLangJava, "A", std::nullopt), a);
    // The iterator does not walk sameName chains.
    int count = 0;
    for (SourceSymbol* s = table.First(); s != nullptr; s = table.Next()) {
        ++count;
    }
    // Only heads are visited, so two entries of one name count once.
    EXPECT_EQ(count, 1);
}

TEST(SymbolTableTest, QualifiedSearchStopsAtASymbolWithoutQualifier) {
    SourceSymbolTable table(kLangJava);
    SourceSymbol* plain = table.FindOrInsert(kLangJava, "B", std::nullopt);
    SourceSymbol* qualified = table.FindOrInsert(kLangJava, "B", std::string("p"));
    EXPECT_EQ(plain->sameName.get(), qualified);
    // A qualified Find walks the sameName chain only while entries have a qualifier; the plain
    // head ends the walk at once, so "p", linked behind it, is not found.
    EXPECT_EQ(table.Find(kLangJava, "B", std::string("p")), nullptr);
}

// A declaration finds its own entry among all of one name, however long the
// chain grows (it is then looked up by qualifier, not walked): the first
// entry, head first, that is no keyword and has exactly that qualifier.
// Entries are linked by declarations and by qualified insertions, and may
// become keywords; qualifiers differ in case for the case-blind language. A
// qualified look-up, which stops at the first entry without a qualifier,
// answers as its walk would too.
TEST(SymbolTableTest, ADeclarationFindsItsEntryInALongChainAsAWalkWould) {
    // One unqualified choice plus 200 qualified ones; the stems differ only in case, so Forte,
    // which compares without case, folds them into fewer distinct qualifiers than C++ does.
    std::vector<OwnedText> qualifiers = {std::nullopt};
    for (const char* stem : {"ns", "NS", "Ns", "a::b", "A::B"}) {
        for (int i = 0; i < 40; ++i) {
            qualifiers.emplace_back(stem + std::to_string(i));
        }
    }
    for (const int language : {kLangCpp, kLangForte}) {
        SCOPED_TRACE(language);
        SourceSymbolTable table(language);
        // The head's qualifier "first" is never drawn, so no look-up of a drawn qualifier answers
        // the head by its qualifier.
        SourceSymbol* head = table.FindOrInsert(language, "Impl", std::string("first"));
        // Reference answer for FindDeclared: the first non-keyword entry, head first, whose
        // qualifier is present or absent alike and, when present, compares equal in the language's
        // case rules.
        const auto walk = [&](const OwnedText& qualifier) -> SourceSymbol* {
            for (SourceSymbol* e = head; e != nullptr; e = e->sameName.get()) {
                if (e->kind != kNodeKeyword && e->qualifier.has_value() == qualifier.has_value() &&
                    (!qualifier ||
                     SourceSymbolTable::CompareNames(language, *e->qualifier, *qualifier) == 0)) {
                    return e;
                }
            }
            return nullptr;
        };
        std::vector<SourceSymbol*> entries = {head};
        // A fixed seed makes the 4000 steps repeat exactly, so a failing step number can be
        // replayed; the shift drops the generator's low bits before the modulo.
        uint32_t seed = 777;
        const auto random = [&](size_t below) {
            seed = seed * 1103515245u + 12345u;
            return size_t(seed >> 8) % below;
        };
        // Per step: 70 in 100 declare, 8 look up by qualifier, 7 insert with a qualifier, and the
        // last 15 turn a random entry into a keyword (7 in 100) or back into a class (8 in 100).
        for (int step = 0; step < 4000; ++step) {
            const OwnedText& qualifier = qualifiers[random(qualifiers.size())];
            const size_t what = random(100);
            if (what < 70) {
                // As a declaration does: its entry, else a new one linked.
                SourceSymbol* expected = walk(qualifier);
                // FindDeclared must match the walk whatever keywords, qualifier cases or chain
                // length it meets.
                SourceSymbol* found = table.FindDeclared(language, head, qualifier);
                ASSERT_EQ(found, expected) << step;
                if (found == nullptr) {
                    // LinkSameName puts the new entry directly after the head, as the next
                    // assertion shows, not at the chain's end.
                    entries.push_back(table.LinkSameName(
                        head, std::make_unique<SourceSymbol>("Impl", qualifier)));
                    ASSERT_EQ(head->sameName.get(), entries.back());
                }
            } else if (what < 78) {
                // A qualified look-up walks up to the first entry without one.
                SourceSymbol* expected = nullptr;
                // Unlike the walk above, this reference does not skip keywords; for an absent
                // qualifier the loop never runs and Find must answer the head.
                for (SourceSymbol* e = head; qualifier && e != nullptr && e->qualifier;
                     e = e->sameName.get()) {
                    if (SourceSymbolTable::CompareNames(language, *e->qualifier, *qualifier) == 0) {
                        expected = e;
                        break;
                    }
                }
                ASSERT_EQ(table.Find(language, "Impl", qualifier), qualifier ? expected : head)
                    << step;
            } else if (what < 85) {
                // FindOrInsert either returns an existing entry or links a new one right after the
                // head; the check on head->sameName picks out a new link, and at most one entry
                // may be added.
                if (qualifier) {
                    const size_t before = entries.size();
                    SourceSymbol* found = table.FindOrInsert(language, "Impl", qualifier);
                    if (head->sameName.get() == found &&
                        std::find(entries.begin(), entries.end(), found) == entries.end()) {
                        entries.push_back(found);
                    }
                    ASSERT_LE(entries.size(), before + 1);
                }
            } else {
                // An entry read as a keyword no longer declares.
                entries[random(entries.size())]->kind = what < 93 ? kNodeKeyword : kNodeClass;
            }
        }
        // Forte folds case and so has fewer distinct qualifiers; its chain still grows because an
        // entry turned keyword no longer declares, so the same qualifier declared again links a
        // new entry.
        EXPECT_GT(entries.size(), 150u) << "the chain grew long enough to be indexed";
    }
}

TEST(SymbolTableTest, ForteNamesCompareWithoutCase) {
    // Forte compares without case, Java and C++ with it.
    EXPECT_EQ(SourceSymbolTable::CompareNames(kLangForte, "Begin", "begin"), 0);
    EXPECT_NE(SourceSymbolTable::CompareNames(kLangJava, "Begin", "begin"), 0);
    // Ignoring case, "abc" sorts before "ABD" by c against d.
    EXPECT_LT(SourceSymbolTable::CompareNames(kLangForte, "abc", "ABD"), 0);
    // With an equal prefix the longer name sorts after.
    EXPECT_GT(SourceSymbolTable::CompareNames(kLangCpp, "ab", "a"), 0);

    // A parser fills its table with its language's keywords on construction; Forte's case-blind
    // compare lets "Begin" find the "begin" entry, whose flags hold its token.
    SourceParser forte(nullptr, kLangForte);
    SourceSymbol* keyword = forte.Find(kLangForte, "Begin", std::nullopt);
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->kind, kNodeKeyword);
    EXPECT_EQ(keyword->flags, KeywordToken("begin"));
    SourceParser java(nullptr, kLangJava);
    // Java reserves no "Class", so the word reads as a plain identifier.
    EXPECT_EQ(java.Find(kLangJava, "Class", std::nullopt), nullptr);
    EXPECT_EQ(Tokens(java, "Class"), (std::vector<int>{kTokIdentifier, kTokEnd}));
}

TEST(SymbolTableTest, ChildrenOfClassKindsAreUpdatedAndMethodsOverload) {
    SourceSymbol parent("P", std::nullopt);
    // Methods of one name are always appended, never merged, so overloads with different types
    // stay apart.
    SourceSymbol* m1 = parent.AddChild(kLangJava, "f", std::nullopt, kNodeMethod, 4,
                                       std::string("int"), std::nullopt, std::nullopt);
    SourceSymbol* m2 = parent.AddChild(kLangJava, "f", std::nullopt, kNodeMethod, 4,
                                       std::string("void"), std::nullopt, std::nullopt);
    EXPECT_NE(m1, m2);
    SourceSymbol* c1 = parent.AddChild(kLangJava, "C", std::nullopt, kNodeClass, 4,
                                       std::string("t1"), std::string("v1"), std::string("doc"));
    // A class of an existing name and kind is updated in place: a given qualifier or text replaces
    // the old one, while zero flags and absent texts keep the old values, as the checks below
    // show.
    SourceSymbol* c2 = parent.AddChild(kLangJava, "C", std::string("q"), kNodeClass, 0,
                                       std::nullopt, std::string("v2"), std::nullopt);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(c1->qualifier, "q");
    EXPECT_EQ(c1->flags, 4); // zero flags keep the old ones
    EXPECT_EQ(c1->text1, "t1");
    EXPECT_EQ(c1->text2, "v2");
    EXPECT_EQ(c1->comment, "doc");
    // A class and an exception of one name are different children.
    SourceSymbol* e = parent.AddChild(kLangJava, "C", std::nullopt, kNodeException, 0, std::nullopt,
                                      std::nullopt, std::nullopt);
    EXPECT_NE(e, c1);
    EXPECT_FALSE(parent.HasGenericParameters());
    // A kNodeParameter child is what makes the parent count as generic.
    parent.AddChild(kLangJava, "T", std::nullopt, kNodeParameter, 0, std::nullopt, std::nullopt,
                    std::nullopt);
    EXPECT_TRUE(parent.HasGenericParameters());

    std::vector<std::string> names;
    for (SourceSymbol* c = parent.firstChild.get(); c != nullptr; c = c->next.get()) {
        names.push_back(c->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"f", "f", "C", "C", "T"}));
    // FindChild returns the first child of the name, so the earlier of the two overloads.
    EXPECT_EQ(parent.FindChild(kLangJava, "f"), m1);
}

TEST(SymbolTableTest, RemovingTheLastChildKeepsAppendingRight) {
    SourceSymbol parent("P", std::nullopt);
    for (const char* name : {"a", "b", "c"}) {
        parent.AddChild(kLangCpp, name, std::nullopt, kNodeAttribute, 0, std::nullopt, std::nullopt,
                        std::nullopt);
    }
    // Removing the last child must move the append point back to "b", else "d" would be hung
    // behind the removed node; a name with no child gives false.
    EXPECT_TRUE(parent.RemoveChildByName(kLangCpp, "c"));
    EXPECT_FALSE(parent.RemoveChildByName(kLangCpp, "zz"));
    parent.AddChild(kLangCpp, "d", std::nullopt, kNodeAttribute, 0, std::nullopt, std::nullopt,
                    std::nullopt);
    EXPECT_TRUE(parent.RemoveChildByName(kLangCpp, "a"));
    std::vector<std::string> names;
    for (SourceSymbol* c = parent.firstChild.get(); c != nullptr; c = c->next.get()) {
        names.push_back(c->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d"}));
}

TEST(SymbolTableTest, DeletingAChildAfterAnotherKeepsTheListAndAppendingRight) {
    // Each case deletes one of a, b, c and then appends d to show the tail is still right.
    struct Case {
        int after; // index of the child before the deleted one; -1 for the first
        const char* next;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {-1, "b", {"b", "c", "d"}},
        {0, "c", {"a", "c", "d"}},
        {1, "", {"a", "b", "d"}},
    };
    for (const Case& test : cases) {
        SourceSymbol parent("P", std::nullopt);
        std::vector<SourceSymbol*> children;
        for (const char* name : {"a", "b", "c"}) {
            children.push_back(parent.AddChild(kLangCpp, name, std::nullopt, kNodeMethod, 0,
                                               std::nullopt, std::nullopt, std::nullopt));
        }
        // DeleteChildAfter removes the child after the given one, or the first child when given
        // nullptr, and returns the child that now follows, nullptr when the last was deleted.
        SourceSymbol* next =
            parent.DeleteChildAfter(test.after < 0 ? nullptr : children[test.after]);
        EXPECT_EQ(next != nullptr ? next->name : std::string(), test.next) << test.after;
        // The last child, when deleted, no longer takes the appended one.
        parent.AddChild(kLangCpp, "d", std::nullopt, kNodeMethod, 0, std::nullopt, std::nullopt,
                        std::nullopt);
        std::vector<std::string> names;
        for (SourceSymbol* c = parent.firstChild.get(); c != nullptr; c = c->next.get()) {
            names.push_back(c->name);
        }
        EXPECT_EQ(names, test.left) << test.after;
    }
    // On an empty list nothing is deleted and nullptr comes back.
    SourceSymbol only("P", std::nullopt);
    EXPECT_EQ(only.DeleteChildAfter(nullptr), nullptr);
    only.AddChild(kLangCpp, "a", std::nullopt, kNodeMethod, 0, std::nullopt, std::nullopt,
                  std::nullopt);
    // Deleting the only child empties the list, and the next child appended becomes first, so the
    // tail was reset too.
    EXPECT_EQ(only.DeleteChildAfter(nullptr), nullptr);
    EXPECT_EQ(only.firstChild, nullptr);
    only.AddChild(kLangCpp, "b", std::nullopt, kNodeMethod, 0, std::nullopt, std::nullopt,
                  std::nullopt);
    ASSERT_NE(only.firstChild, nullptr);
    EXPECT_EQ(only.firstChild->name, "b");
}

// A long child list is looked up by name instead of walked. Whatever happens
// to the list (children added, updated, removed, renamed, their kinds changed,
// the list cut from outside), each look-up must answer as a walk would: the
// first child of that name (and kind). Names differ in case for the
// case-blind language.
TEST(SymbolTableTest, LookUpsInALongChildListAnswerAsAWalkWould) {
    // Only the first three kinds are updated by AddChild; methods and attributes always append.
    const int kinds[] = {kNodeClass, kNodeInterface, kNodeException, kNodeMethod, kNodeAttribute};
    std::vector<std::string> names;
    // 96 names whose stems differ only in case, so Forte sees many of them as one name while C++
    // sees them apart.
    for (const char* stem : {"ab", "Ab", "aB", "x", "X", "Widget", "WIDGET", "q1"}) {
        for (int i = 0; i < 12; ++i) {
            names.push_back(stem + std::to_string(i));
        }
    }
    for (const int language : {kLangCpp, kLangForte}) {
        SCOPED_TRACE(language);
        SourceSymbol parent("P", std::nullopt);
        // Reference look-up: the first child, in list order, of that name in the language's case
        // rules; a negative kind matches any kind.
        const auto walk = [&](std::string_view name, int kind) -> SourceSymbol* {
            for (SourceSymbol* c = parent.firstChild.get(); c != nullptr; c = c->next.get()) {
                if ((kind < 0 || c->kind == kind) &&
                    SourceSymbolTable::CompareNames(language, c->name, name) == 0) {
                    return c;
                }
            }
            return nullptr;
        };
        const auto children = [&] {
            std::vector<SourceSymbol*> list;
            for (SourceSymbol* c = parent.firstChild.get(); c != nullptr; c = c->next.get()) {
                list.push_back(c);
            }
            return list;
        };
        uint32_t seed = 12345;
        const auto random = [&](size_t below) {
            seed = seed * 1103515245u + 12345u;
            return size_t(seed >> 8) % below;
        };
        // Per step: 55 in 100 add, 25 look up, and if any children exist 5 change a kind, 4
        // rename, 4 remove by name, 4 delete by position and 3 cut the first child by hand.
        for (int step = 0; step < 6000; ++step) {
            const std::string& name = names[random(names.size())];
            const int kind = kinds[random(std::size(kinds))];
            const size_t what = random(100);
            const std::vector<SourceSymbol*> before = children();
            // AddChild must return the walk's match for a class-like kind and change nothing;
            // otherwise it appends the new child at the end.
            if (what < 55) {
                // Only a class, interface or exception child is updated.
                const bool classLike =
                    kind == kNodeClass || kind == kNodeInterface || kind == kNodeException;
                SourceSymbol* expected = classLike ? walk(name, kind) : nullptr;
                SourceSymbol* added = parent.AddChild(language, name, std::nullopt, kind, 0,
                                                      std::nullopt, std::nullopt, std::nullopt);
                if (expected != nullptr) {
                    ASSERT_EQ(added, expected) << step;
                    ASSERT_EQ(children(), before) << step;
                } else {
                    ASSERT_EQ(children().size(), before.size() + 1) << step;
                    ASSERT_EQ(children().back(), added) << step;
                }
            } else if (what < 80) {
                ASSERT_EQ(parent.FindChild(language, name), walk(name, -1)) << step;
            } else if (before.empty()) {
                continue;
            } else if (what < 85) {
                // A kind changed in place, as a parser completes a declaration.
                before[random(before.size())]->kind = kind;
            } else if (what < 89) {
                SourceSymbol* child = before[random(before.size())];
                // The rename goes through the parent, so any lookup structure it keeps sees the
                // new name.
                parent.RenameChild(*child, name);
                ASSERT_EQ(child->name, name);
            } else if (what < 93) {
                const bool had = walk(name, -1) != nullptr;
                // RemoveChildByName returns true exactly when a walk would find a child of that
                // name.
                ASSERT_EQ(parent.RemoveChildByName(language, name), had) << step;
            } else if (what < 97) {
                const size_t at = random(before.size());
                // Position 0 deletes the first child through nullptr; any other deletes the child
                // after its predecessor.
                parent.DeleteChildAfter(at == 0 ? nullptr : before[at - 1]);
                ASSERT_EQ(children().size(), before.size() - 1) << step;
            } else if (before.size() >= 2) {
                // The first child taken off the list from outside.
                std::unique_ptr<SourceSymbol> first = std::move(parent.firstChild);
                parent.firstChild = std::move(first->next);
            }
        }
        EXPECT_GT(children().size(), 100u) << "the list grew long enough to be indexed";
    }
}

TEST(SymbolTableTest, LongChildListsAreDeletedWithoutDeepRecursion) {
    // 300000 children linked by owning next pointers; if destroying the list recursed once per
    // child, resetting the parent could exhaust the stack, and passing means it did not.
    auto parent = std::make_unique<SourceSymbol>("P", std::nullopt);
    for (int i = 0; i < 300000; ++i) {
        parent->AddChild(kLangCpp, "x", std::nullopt, kNodeParameter, 0, std::nullopt, std::nullopt,
                         std::nullopt);
    }
    parent.reset();
    SUCCEED();
}

TEST(KeywordTableTest, HasEveryRowWithItsCode) {
    // 173 rows share fewer codes, since one code can carry several words or one word several rows.
    EXPECT_EQ(KeywordTable.size(), 173u);
    std::set<int> codes;
    for (const KeywordRow& row : KeywordTable) {
        codes.insert(row.token);
        EXPECT_NE(row.mask, 0) << row.text;
    }
    // Every code below 167 is used except 96 and 122; codes above that range, such as the one for
    // "xor", also occur.
    for (int code = 0; code < 167; ++code) {
        EXPECT_EQ(codes.count(code), (code == 96 || code == 122) ? 0u : 1u) << code;
    }
    EXPECT_EQ(KeywordTable.front().text, "abstract");
    EXPECT_EQ(KeywordTable.back().text, "xor");
    struct Row {
        const char* text;
        int token;
        int mask;
    };
    // Rows that share a code or a word, and a sample of the rest.
    const Row rows[] = {
        {"abstract", 0, 60},
        {"const", 22, 63},
        {"constant", 22, 64},
        {"public", 111, 125},
        {"publicinternal", 111, 64},
        {"xor", 191, 32},
        {"and", 2, 32},
        {"or", 101, 32},
        {"interface", 81, 110},
        {"string", 134, 24},
        {"while", 166, 61},
        {"typedef", 148, 67},
        {"sizeof", 128, 17},
        {"virtual", 162, 81},
        {"class", 19, 125},
    };
    // A row is picked by both text and mask, since one word may have a row per group of languages;
    // each pair must occur exactly once.
    for (const Row& row : rows) {
        int found = 0;
        for (const KeywordRow& k : KeywordTable) {
            if (k.text == row.text && k.mask == row.mask) {
                EXPECT_EQ(k.token, row.token) << row.text;
                ++found;
            }
        }
        EXPECT_EQ(found, 1) << row.text;
    }
    // Words with two rows for different languages under one code.
    std::map<std::string_view, int> masks;
    // OR-ing each word's masks shows which words have more than one row.
    for (const KeywordRow& row : KeywordTable) {
        masks[row.text] |= row.mask;
    }
    EXPECT_EQ(masks["event"], 64 | 16);
    EXPECT_EQ(masks["in"], 8 | 18);
    EXPECT_EQ(masks["is"], 64 | 16);
    EXPECT_EQ(masks["using"], 1 | 16);
    EXPECT_EQ(masks["implicit"], 80 | 16);
}

TEST(KeywordTableTest, EachLanguageSeesItsOwnKeywords) {
    struct Case {
        int language;
        const char* word;
        int token; // kTokIdentifier when the word is not reserved there
    };
    const Case cases[] = {
        {kLangCpp, "interface", kTokIdentifier},
        {kLangIdl, "interface", 81},
        {kLangJava, "interface", 81},
        {kLangCpp, "class", 19},
        {kLangIdl, "class", kTokIdentifier},
        {kLangForte, "cLaSs", 19},
        {kLangForte, "CLASS", 19},
        {kLangJava, "CLASS", kTokIdentifier},
        {kLangPhp, "xor", kTokCaret},
        {kLangCpp, "xor", kTokIdentifier},
        {kLangJava, "string", kTokIdentifier},
        {kLangCSharp, "string", 134},
        {kLangOrvistal, "string", 134},
        {kLangForte, "constant", 22},
        {kLangCpp, "constant", kTokIdentifier},
        {kLangForte, "const", kTokIdentifier},
        {kLangForte, "PublicInternal", 111},
        {kLangCSharp, "in", 73},
        {kLangIdl, "in", 73},
        {kLangOrvistal, "in", 73},
        {kLangJava, "in", kTokIdentifier},
        {kLangPhp, "and", 2},
        {kLangPhp, "echo", kTokIdentifier},
        {kLangCpp, "using", 158},
        {kLangCSharp, "using", 158},
        {kLangJava, "using", kTokIdentifier},
        {kLangIdl, "raises", 113},
        {kLangCpp, "raises", kTokIdentifier},
    };
    // Each word is tokenized alone and must give its token followed by kTokEnd; in PHP "xor" reads
    // as kTokCaret, not as its row's code.
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.language, c.word), (std::vector<int>{c.token, kTokEnd}))
            << c.word << " in " << LanguageName(c.language);
    }
}

TEST(KeywordTableTest, EveryRowReadsAsItsTokenInItsLanguages) {
    // Each language is one bit, and a row applies to a language exactly when its mask has that
    // bit.
    for (int language : {1, 2, 4, 8, 16, 32, 64}) {
        SourceParser parser(nullptr, language);
        for (const KeywordRow& row : KeywordTable) {
            if ((row.mask & language) == 0) {
                continue;
            }
            // IDL's "exception", which neither C++ nor PHP reserves, is a
            // name there.
            const bool name =
                row.text == "exception" && (language == kLangCpp || language == kLangPhp);
            // Every row is reopened as fresh text, and CurrentText must give back the word as
            // written.
            parser.OpenSourceText("k", std::string(row.text));
            EXPECT_EQ(parser.GetToken(), name ? kTokIdentifier : row.token)
                << row.text << " in " << language;
            EXPECT_EQ(parser.CurrentText(), row.text);
        }
    }
}

TEST(SourceParserTest, ToolIdsComeFromTheTemplateOrDefaults) {
    // With no document, each tool id is the built-in default: class 10, package 12, inheritance 0,
    // realization 7, composition 1, aggregation 3.
    SourceParser plain(nullptr, kLangCpp);
    EXPECT_EQ(plain.ClassTool(), 10);
    EXPECT_EQ(plain.PackageTool(), 12);
    EXPECT_EQ(plain.InheritanceTool(), 0);
    EXPECT_EQ(plain.RealizationTool(), 7);
    EXPECT_EQ(plain.CompositionTool(), 1);
    EXPECT_EQ(plain.AggregationTool(), 3);
    FakeTemplate tools;
    FakeDocument document(178, &tools);
    SourceParser parser(&document, kLangCpp);
    // FakeTemplate adds 100 to the default it is given, so 110 and 103 show the template was asked
    // with the same defaults.
    EXPECT_EQ(parser.ClassTool(), 110);
    EXPECT_EQ(parser.AggregationTool(), 103);
    // All six tools are looked up although only two were read here.
    ASSERT_EQ(tools.lookups.size(), 6u);
    EXPECT_EQ(tools.lookups[1],
              std::make_pair(ReverseToolKind::Place, ReverseToolSemantics::Package));
    EXPECT_EQ(tools.lookups[3],
              std::make_pair(ReverseToolKind::Link, ReverseToolSemantics::Realization));
}

TEST(SourceParserTest, CaptureOnlyForLanguagesThatKeepBodies) {
    FakeDocument keep(kRevKeepMethodCode);
    FakeDocument drop(0);
    for (int language : {1, 2, 4, 8, 16, 32, 64}) {
        SourceParser withFlag(&keep, language);
        SourceParser withoutFlag(&drop, language);
        // Code is captured only when the document asks to keep method code and the language is
        // neither C++ nor IDL.
        EXPECT_EQ(withFlag.Capture().enabled, language != kLangCpp && language != kLangIdl);
        EXPECT_FALSE(withoutFlag.Capture().enabled);
    }
}

TEST(TokenLookupTest, TypeKeywordsModifiersAndTexts) {
    for (int token :
         {KeywordToken("any"), KeywordToken("bool"), KeywordToken("unsigned"), KeywordToken("void"),
          KeywordToken("vague"), KeywordToken("string"), KeywordToken("native")}) {
        // The type keywords include non-C++ words such as "vague" and "native".
        EXPECT_TRUE(IsTypeKeyword(token)) << token;
    }
    for (int token :
         {KeywordToken("class"), KeywordToken("const"), int{kTokIdentifier}, int{kTokStar}}) {
        EXPECT_FALSE(IsTypeKeyword(token));
    }
    EXPECT_EQ(ModifierBitOf(KeywordToken("private")), 0x1);
    EXPECT_EQ(ModifierBitOf(KeywordToken("publicinternal")), 0x4);
    EXPECT_EQ(ModifierBitOf(KeywordToken("constant")), 0x8);
    // "inout" yields two bits at once.
    EXPECT_EQ(ModifierBitOf(KeywordToken("inout")), 0xC0);
    EXPECT_EQ(ModifierBitOf(KeywordToken("delayed")), 0x40000000);
    EXPECT_EQ(ModifierBitOf(KeywordToken("class")), 0);
    EXPECT_EQ(ModifierBitOf(kTokIdentifier), 0);

    // Keywords, strings and characters give back their source text as written; operators give
    // their fixed spelling whatever text is passed; kTokNone, kTokEnd and kTokPhpOpen give the
    // empty string.
    EXPECT_EQ(TokenText(KeywordToken("class"), "Class"), "Class");
    EXPECT_EQ(TokenText(kTokString, "\"s\""), "\"s\"");
    EXPECT_EQ(TokenText(kTokCharacter, "'c'"), "'c'");
    EXPECT_EQ(TokenText(kTokArrowStar, "x"), "->*");
    EXPECT_EQ(TokenText(kTokEllipsis, "x"), "...");
    EXPECT_EQ(TokenText(kTokAssign, "x"), "=");
    EXPECT_EQ(TokenText(kTokNone, "x"), "");
    EXPECT_EQ(TokenText(kTokBackslash, "x"), "\\");
    EXPECT_EQ(TokenText(kTokEnd, "x"), "");
    EXPECT_EQ(TokenText(kTokPhpOpen, "x"), "");
}

TEST(TokenLookupTest, MemberAccessFlagsAndDirections) {
    struct Case {
        int modifiers;
        int access;
        int flags;
    };
    // Access is 0 with no modifier, 1 private, 2 protected, 3 public, and private wins when public
    // is also set; 16 is in every result, with static adding 1 and const 2.
    const Case cases[] = {
        {0, 0, 16},
        {kModPrivate | kModPublic, 1, 16},
        {kModProtected, 2, 16},
        {kModPublic | kModStatic | kModConst, 3, 16 | 1 | 2},
        {kModVirtual | kModOneway | kModReadonly | kModAbstract, 0, 16 | 8 | 32 | 64 | 128},
        {kModFinal | kModVolatile | kModTransient | kModSynchronized | kModNative, 0,
         16 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000},
    };
    for (const Case& c : cases) {
        SourceSymbol s("m", std::nullopt);
        s.flags = c.modifiers;
        EXPECT_EQ(MemberAccessAndFlags(s), std::make_pair(c.access, c.flags)) << c.modifiers;
    }
    SourceSymbol p("p", std::nullopt);
    p.flags = kModInOut;
    // With kModInOut and 0 the direction is 3; with kModOut and 4 it is 6.
    EXPECT_EQ(ParameterDirectionOf(p, 0), 3);
    p.flags = kModOut;
    EXPECT_EQ(ParameterDirectionOf(p, 4), 6);
}

} // namespace
} // namespace qm
