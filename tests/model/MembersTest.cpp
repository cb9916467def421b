// Member records: record forms old and new, text forms, comparisons and list operations.
#include "Fakes.h"
#include "tests/support/ModelFixture.h"

#include "model/Members.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using kest::Cell;
using kest::nil;

class MembersTest : public ModelTest {};

// An attribute record holds name, type, cardinality, container, value, comment, access and mode;
// the first record stops there, while the second adds an id cell and a trailing cell that Persist
// hands back unread.
TEST_F(MembersTest, AttributeRecordWithAndWithoutId) {
    MasterAttribute a;
    Guid made = a.guid;
    // Persist returns the cells it did not read, so nil means the eight cells were all taken.
    EXPECT_EQ(a.Persist(read("(\"n\" \"int\" \"0..1\" \"vector\" \"5\" \"c\" 2 17)")), nil);
    // With no id cell the id made when the attribute was constructed stays in place.
    EXPECT_TRUE(a.guid == made);
    EXPECT_EQ(a.name, "n");
    EXPECT_EQ(a.container, "vector");
    EXPECT_EQ(a.access, 2);
    EXPECT_EQ(a.mode, 17);

    MasterAttribute b;
    // The ninth cell is taken as the id; "extra" is left for the caller as the rest of the list.
    Cell* rest = b.Persist(read("(\"n\" \"t\" \"\" \"\" \"\" \"\" 3 0 \"attr-id\" extra)"));
    EXPECT_TRUE(b.guid == "attr-id");
    EXPECT_EQ(print(rest), "(extra)");
    // Persist(nullptr) writes the record back with the id as its ninth cell, and the unread extra
    // cell is not part of it.
    EXPECT_EQ(print(b.Persist(nullptr)), "(\"n\" \"t\" \"\" \"\" \"\" \"\" 3 0 \"attr-id\")");
}

// Members made for reading start without an id: the record's id text is
// taken; a record with none (no id cell, nil, "", an old-form number) gets a
// new id, so that no member is left without one.
TEST_F(MembersTest, MembersMadeForReadingTakeTheRecordsIdOrANewOne) {
    // A null id marks a record that carries no usable id, so the member must get a new one.
    struct Case {
        const char* record;
        const char* id; // null: a new one
    } cases[] = {
        {"(\"n\" \"t\" \"\" \"\" \"\" \"\" 3 0 \"attr-id\")", "attr-id"},
        {"(\"n\" \"t\" \"\" \"\" \"\" \"\" 3 0)", nullptr},
        {"(\"n\" \"t\" \"\" \"\" \"\" \"\" 3 0 nil)", nullptr},
        {"(\"n\" \"t\" \"\" \"\" \"\" \"\" 3 0 \"\")", nullptr},
        {"(\"n\" \"t\" \"\" \"\" \"\" \"\" 3 0 12)", nullptr},
    };
    // Collects every newly made id so that the end of the test can check that no two are alike.
    std::vector<std::string> fresh;
    for (const Case& c : cases) {
        // Constructing from an empty id text gives a member with no id, which is how members start
        // before a record is read into them.
        MasterAttribute a{Guid::FromText{""}};
        a.Persist(read(c.record));
        // Whatever the record holds, the member is never left with an empty id.
        EXPECT_FALSE(a.guid.IsEmpty()) << c.record;
        if (c.id != nullptr)
            EXPECT_TRUE(a.guid == c.id) << c.record;
        else
            fresh.push_back(a.guid.Text());
    }
    // These method, type and exception records carry no id cell, so each one adds a newly made id
    // to the pool.
    MasterMethod m{Guid::FromText{""}};
    m.Persist(read("(\"f\" \"\" \"\" 1 0 () ())"));
    fresh.push_back(m.guid.Text());
    MasterType t{Guid::FromText{""}};
    t.Persist(read("(\"T\" \"\" \"\" 3 2 0 nil nil)"));
    fresh.push_back(t.guid.Text());
    MasterException e{Guid::FromText{""}};
    e.Persist(read("(\"E\" \"\" nil \"\")"));
    fresh.push_back(e.guid.Text());
    // After sorting, any two equal ids sit side by side; adjacent_find returning end means all
    // seven new ids, four from attributes and three from the other records, differ.
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(std::adjacent_find(fresh.begin(), fresh.end()), fresh.end());
    for (const std::string& id : fresh)
        EXPECT_FALSE(id.empty());
}

// A method record holds name, return type, comment, access, mode, a parameter list, a list of
// other records, the id and then the code.
TEST_F(MembersTest, MethodRecordForms) {
    const char* full =
        "(\"draw\" \"void\" \"c\" 3 8 ((\"x\" \"int\" \"0\" 1) (\"y\" \"int\" \"\" 3)) "
        "((\"IOError\" 0) (\"ctx\" 1)) \"m-id\" \"return;\")";
    MasterMethod m;
    m.Persist(read(full));
    // Printing what was read gives back the exact text, so every field, parameter and other record
    // survives in order.
    EXPECT_EQ(print(m.Persist(nullptr)), full);
    // Joins the parameter names in order, with the given text between them.
    EXPECT_EQ(m.ParameterNames(","), "x,y");
    ASSERT_EQ(m.others.size(), 2u);
    // The second other record ("ctx" 1) carries kind 1.
    EXPECT_EQ(m.others[1]->kind, 1);

    MasterMethod older;
    // The form without a code cell still reads, leaving code empty and taking the eighth cell as
    // the id.
    older.Persist(read("(\"f\" \"\" \"\" 1 0 () () \"old-id\")"));
    EXPECT_EQ(older.code, "");
    EXPECT_TRUE(older.guid == "old-id");

    // A seventh cell that is neither a list nor nil is the id.
    MasterMethod noOthers;
    // "id7" stands where the list of others would be; because it is a string it is read as the id,
    // and the next cell becomes the code.
    noOthers.Persist(read("(\"f\" \"\" \"\" 1 0 () \"id7\" \"body\")"));
    EXPECT_TRUE(noOthers.guid == "id7");
    EXPECT_TRUE(noOthers.others.empty());
    EXPECT_EQ(noOthers.code, "body");
}

// Type and exception records each end with an id cell, and both must print back exactly as they
// were read.
TEST_F(MembersTest, TypeAndExceptionRecords) {
    const char* type = "(\"Color\" \"enum Color\" \"\" 3 2 0 ((\"Red\" \"\" \"1\" 0)) \"t-id\")";
    MasterType t;
    t.Persist(read(type));
    EXPECT_EQ(print(t.Persist(nullptr)), type);
    // The single nested element record is read into elements.
    EXPECT_EQ(t.elements.size(), 1u);
    const char* exception = "(\"Oops\" \"bad\" ((\"code\" \"int\" \"\" 0)) \"e-id\")";
    MasterException e;
    e.Persist(read(exception));
    EXPECT_EQ(print(e.Persist(nullptr)), exception);
}

// Each text is read by the Persist that kind selects, and the message of the resulting format
// error must match word for word.
TEST_F(MembersTest, MalformedMemberRecordsAreFormatErrors) {
    struct Case {
        int kind; // 0 attribute, 1 method, 2 type, 3 exception
        const char* text;
        const char* message;
    } cases[] = {
        {0, "(\"n\" \"t\" \"\" \"\" \"\" \"\" 3)", "bad attribute record: ends before mode"},
        {0, "(\"n\" 5 \"\" \"\" \"\" \"\" 3 0)", "bad attribute record: string expected for type"},
        {0, "(\"n\" \"\" \"\" \"\" \"\" \"\" 3 0 1.5)",
         "bad attribute record: id text expected for id"},
        {0, "x", "bad attribute record: list expected"},
        {1, "(\"f\" \"\" \"\" 1 0 x)", "bad method record: list expected for parameters"},
        {1, "(\"f\" \"\" \"\" 1 0 ((\"p\")))", "bad parameter record: ends before type"},
        {1, "(\"f\" \"\" \"\" 1 0 (5))", "bad parameter record: list expected"},
        {1, "(\"f\" \"\" \"\" 1 0 () ((\"o\" \"k\")))",
         "bad method other record: integer expected for kind"},
        {1, "(\"f\" \"\" \"\" 1 0 () () \"id\" 5)", "bad method record: string expected for code"},
        {2, "(\"T\" \"\" \"\" 3 2 0)", "bad type record: ends before elements"},
        {3, "(\"E\" \"\" \"members\")", "bad exception record: list expected for members"},
    };
    for (const Case& c : cases) {
        MasterAttribute a;
        // Even the first case, whose first cell "n" is a valid name, must leave the name as
        // "kept", so a record that fails changes no name.
        a.name = "kept";
        MasterMethod m;
        MasterType t;
        MasterException e;
        // The integer 12 is accepted above as an old-form id, but 1.5 in the same place is
        // rejected, so only integers pass in place of id text.
        Cell* list = read(c.text);
        // failure runs the lambda and gives back the text of the error it raised, which is
        // compared below.
        std::string message = failure([&] {
            switch (c.kind) {
            case 0:
                a.Persist(list);
                break;
            case 1:
                m.Persist(list);
                break;
            case 2:
                t.Persist(list);
                break;
            default:
                e.Persist(list);
                break;
            }
        });
        EXPECT_EQ(message, c.message) << c.text;
        // For the non-attribute kinds, a is never touched, so this check only bites on the
        // attribute cases.
        EXPECT_EQ(a.name, "kept");
    }
}

// Access 0 and 1 both read as private; only 2 and 3 have their own word and sign, and any value
// outside 0..3 gives an empty word and a blank sign.
TEST_F(MembersTest, TextForms) {
    struct {
        int access;
        const char* word;
        char sign;
    } accesses[] = {{0, "private", '-'}, {1, "private", '-'}, {2, "protected", '#'},
                    {3, "public", '+'},  {4, "", ' '},        {-1, "", ' '}};
    for (auto& c : accesses) {
        EXPECT_STREQ(AccessWord(c.access), c.word);
        EXPECT_EQ(AccessSign(c.access), c.sign);
    }
    // 0xEF sets every bit of the low byte except 0x10, and still gives a blank, so only bit 0x10
    // makes the mark.
    EXPECT_EQ(AnnotateMark(0x10), '@');
    EXPECT_EQ(AnnotateMark(0xEF), ' ');
    // Each word comes with its own trailing space; 0xB sets bits 0x1, 0x2 and 0x8, while bit 0x4
    // alone yields no word.
    EXPECT_EQ(ModifierWords(0xB), "virtual static const ");
    EXPECT_EQ(ModifierWords(0x2), "const ");
    EXPECT_EQ(ModifierWords(0x4), "");
}

TEST_F(MembersTest, ShownFilters) {
    struct Case {
        int access;
        int mode;
        int filter;
        bool attributeShown;
        bool methodShown;
    } cases[] = {
        {3, 0x10, 0x10, true, true},   // filter does not apply without 0x1
        {3, 0x10, 0x11, false, true},  // annotated public attribute hidden
        {3, 0x00, 0x11, true, true},   // not annotated: 0x1 does not apply
        {2, 0x00, 0x22, false, true},  // protected, other attributes
        {0, 0x00, 0x42, false, true},  // access 0 counts as private
        {4, 0x00, 0x72, true, true},   // package is never hidden
        {3, 0x10, 0x104, true, false}, // annotated public method hidden
        {1, 0x00, 0x408, true, false}, // private other method hidden
        {2, 0x00, 0x204 | 0x1, true, true},
    };
    // The same access, mode and filter are applied to an attribute and to a method, so each row
    // checks the attribute bits and the method bits of one filter against each other.
    for (const Case& c : cases) {
        MasterAttribute a;
        a.access = c.access;
        a.mode = c.mode;
        MasterMethod m;
        m.access = c.access;
        m.mode = c.mode;
        EXPECT_EQ(a.IsShown(c.filter), c.attributeShown) << c.filter;
        EXPECT_EQ(m.IsShown(c.filter), c.methodShown) << c.filter;
    }
}

// Of "a", "b", "a" the first "a" goes; the survivors keep their list order, and the kept "a" is
// the very object that was last, not a copy.
TEST_F(MembersTest, RemoveDuplicatesKeepsTheLastOfEachGroup) {
    AttributeList list;
    for (const char* name : {"a", "b", "a"}) {
        auto attribute = std::make_unique<MasterAttribute>();
        attribute->name = name;
        list.push_back(std::move(attribute));
    }
    MasterAttribute* secondA = list[2].get();
    RemoveDuplicates(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "b");
    EXPECT_EQ(list[1].get(), secondA);

    // Methods by name and parameter names; by their types as well when
    // asked, so that an overload whose parameter differs only in its type
    // stays.
    struct Signature {
        std::vector<std::string> names;
        const char* type;
    };
    // Five overloads of f: by names alone every {x} method matches, so only {x,y} and the last {x}
    // (String) stay; by types as well, only the two untyped {x} clash, leaving four with char
    // third.
    const Signature signatures[] = {
        {{"x"}, ""}, {{"x", "y"}, ""}, {{"x"}, ""}, {{"x"}, "char"}, {{"x"}, "String"}};
    for (bool byTypes : {false, true}) {
        MethodList methods;
        for (const Signature& signature : signatures) {
            auto method = std::make_unique<MasterMethod>();
            method->name = "f";
            for (const std::string& name : signature.names)
                method->parameters.push_back(
                    std::make_unique<Parameter>(Parameter{name, signature.type, "", 1}));
            methods.push_back(std::move(method));
        }
        RemoveDuplicates(methods, byTypes);
        ASSERT_EQ(methods.size(), byTypes ? 4u : 2u);
        EXPECT_EQ(methods[0]->ParameterNames(","), "x,y");
        EXPECT_EQ(methods.back()->parameters[0]->type, "String");
        if (byTypes) {
            EXPECT_EQ(methods[2]->parameters[0]->type, "char");
        }
    }
}

// A long list (a class of generated constants or overloads) goes the same
// way: the last of each group stays, whatever splits the texts into name,
// parameter names and types ("ab" and "c" against "a" and "bc").
TEST_F(MembersTest, RemoveDuplicatesOfALongListKeepsTheLastOfEachGroup) {
    // Name and parameter texts include "" and overlapping pieces, so that a key built by plain
    // joining would merge signatures that differ.
    const char* const texts[] = {"a", "ab", "b", "bc", "c", ""};
    for (bool byTypes : {false, true}) {
        MethodList methods;
        std::vector<const MasterMethod*> all;
        unsigned seed = 7;
        // A fixed-seed linear congruential step, so the 400 methods come out the same on every
        // run; each call yields 0..5.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % 6;
        };
        for (int i = 0; i < 400; ++i) {
            auto method = std::make_unique<MasterMethod>();
            // Names come only from the first three texts; each method gets zero to two parameters
            // with random names and types.
            method->name = texts[next() % 3];
            for (unsigned k = next() % 3; k > 0; --k)
                method->parameters.push_back(
                    std::make_unique<Parameter>(Parameter{texts[next()], texts[next()], "", 1}));
            all.push_back(method.get());
            methods.push_back(std::move(method));
        }
        // The rule, pair by pair: a method goes when a later one matches it.
        auto same = [byTypes](const MasterMethod& x, const MasterMethod& y) {
            if (!x.SameSignature(y))
                return false;
            for (size_t k = 0; byTypes && k < x.parameters.size(); ++k) {
                if (x.parameters[k]->type != y.parameters[k]->type)
                    return false;
            }
            return true;
        };
        // The reference answer, worked pair by pair: a method is kept only when no later method
        // matches it.
        std::vector<const MasterMethod*> expected;
        for (size_t i = 0; i < all.size(); ++i) {
            if (std::none_of(all.begin() + long(i) + 1, all.end(),
                             [&](const MasterMethod* later) { return same(*all[i], *later); }))
                expected.push_back(all[i]);
        }
        RemoveDuplicates(methods, byTypes);
        std::vector<const MasterMethod*> kept;
        for (const auto& method : methods)
            kept.push_back(method.get());
        // Compares object pointers in order, so RemoveDuplicates must keep the very objects, in
        // their first order.
        EXPECT_EQ(kept, expected) << byTypes;
        // These bounds check that the random list really held duplicates and that many distinct
        // groups remained.
        EXPECT_LT(kept.size(), all.size());
        EXPECT_GT(kept.size(), size_t(40));
    }
}

TEST_F(MembersTest, CopiesKeepIdsAndClonesMakeNewOnes) {
    MethodList source;
    auto method = std::make_unique<MasterMethod>();
    method->name = "run";
    method->parameters.push_back(std::make_unique<Parameter>(Parameter{"p", "int", "", 1}));
    method->others.push_back(std::make_unique<MethodOther>());
    source.push_back(std::move(method));

    MethodList copy;
    copy.push_back(std::make_unique<MasterMethod>());
    // CopyList throws away what the target held, one empty method here, and fills it with copies
    // of the source.
    CopyList(copy, source);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_TRUE(copy[0]->guid == source[0]->guid);
    EXPECT_NE(copy[0].get(), source[0].get());
    // The copy is deep: its parameters are new objects and not shared with the source.
    EXPECT_NE(copy[0]->parameters[0].get(), source[0]->parameters[0].get());
    EXPECT_TRUE(ListsEqual(copy, source));
    copy[0]->parameters[0]->direction = 2;
    // ListsEqual compares contents down into the parameters, so one changed direction makes the
    // lists differ.
    EXPECT_FALSE(ListsEqual(copy, source));

    std::unique_ptr<ModelObject> clone = source[0]->Clone();
    auto* cloned = dynamic_cast<MasterMethod*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    // A clone gets a new id, yet IsEqual still holds, so IsEqual does not compare ids.
    EXPECT_FALSE(cloned->guid == source[0]->guid);
    EXPECT_TRUE(cloned->IsEqual(*source[0]));
    // Every member record copies through the same pattern; assigning from
    // another class, or from itself, changes nothing.
    MasterType type;
    type.name = "T";
    // CloneOf gives a copy of the record's own type, with its name and a new id.
    auto typeCopy = CloneOf(type);
    EXPECT_EQ(typeCopy->name, "T");
    EXPECT_FALSE(typeCopy->guid == type.guid);
    MasterException exception;
    exception.name = "E";
    EXPECT_EQ(dynamic_cast<MasterException*>(exception.Clone().get())->name, "E");
    MasterAttribute attribute;
    attribute.name = "kept";
    // Assigning from a method, or from the attribute itself, must leave the attribute's name as it
    // was.
    attribute.Assign(source[0].get());
    attribute.Assign(&attribute);
    EXPECT_EQ(attribute.name, "kept");
}

TEST_F(MembersTest, PropsExchangeWholeRecords) {
    MasterAttribute a, b;
    a.name = "before";
    b.name = "after";
    // Builds a property record from a's state and b's, to be applied later in either direction.
    Cell* props = a.Props(nullptr, &b, nullptr, false);
    MasterAttribute target;
    // Applied with true, the record sets the target to b's state, its id included; with false, to
    // a's.
    target.Props(nullptr, nullptr, props, true);
    EXPECT_EQ(target.name, "after");
    EXPECT_TRUE(target.guid == b.guid);
    target.Props(nullptr, nullptr, props, false);
    EXPECT_EQ(target.name, "before");
    // A record whose cells are not lists is refused with a format error.
    EXPECT_EQ(failure([&] { target.Props(nullptr, nullptr, read("(x)"), false); }),
              "bad property record: list expected for undo");
}

TEST_F(MembersTest, ReplaceTextCountsTheListedFields) {
    MasterAttribute a;
    a.name = a.type = a.cardinality = a.container = a.value = a.comment = "Foo";
    // Five of the six "Foo" fields are counted and replaced; value is not among them and keeps
    // "Foo".
    EXPECT_EQ(a.ReplaceText("Foo", "Bar", ReplaceAndRecord), 5);
    EXPECT_EQ(a.value, "Foo");
    EXPECT_EQ(a.name, "Bar");

    MasterMethod m;
    m.name = m.returnType = m.comment = m.code = "x";
    m.parameters.push_back(std::make_unique<Parameter>(Parameter{"x", "x", "x", 0}));
    m.others.push_back(std::make_unique<MethodOther>());
    m.others[0]->name = "x";
    // Seven matches are counted across the method and its parameter and other records; with no
    // flags they are only counted.
    EXPECT_EQ(m.ReplaceText("x", "y", 0), 7);
    EXPECT_EQ(m.name, "x"); // counted only
    // With ReplaceMatchCase the capital "X" matches none of the lower-case texts.
    EXPECT_EQ(m.ReplaceText("X", "y", ReplaceMatchCase), 0);
}

} // namespace
} // namespace qm::test
