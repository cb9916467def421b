// The row texts of the member lists and of the detail dialogs' lists.
#include "dialogs/sheets/MemberRows.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Appends a new Parameter to the list, which owns it through its unique_ptr, and returns a raw
// pointer that stays valid only while the list keeps that element.
Parameter* AddRowParameter(ParameterList& list, const char* name, const char* type) {
    auto parameter = std::make_unique<Parameter>();
    parameter->name = name;
    parameter->type = type;
    list.push_back(std::move(parameter));
    return list.back().get();
}

class SheetRowsTest : public ::testing::Test {
  protected:
    // Every member below names this master as its owner, so each expected row starts with
    // "Owner::".
    SheetRowsTest() { owner.name = "Owner"; }
    Master owner;
};

TEST_F(SheetRowsTest, AttributeRows) {
    // The sign before the tab comes from the access: private and 0 both give "-", protected "#",
    // public "+" and package a space. A cardinality gives " x " and the text, and an empty one
    // gives three spaces. Static and const modes leave the row as it is.
    struct Case {
        int access;
        int mode;
        const char* card;
        const char* expected;
    } cases[] = {
        {AccessPrivate, 0, "4", "-\tOwner::count : int x 4"},
        {0, 0, "", "-\tOwner::count : int   "},
        {AccessProtected, ModeStatic, "", "#\tOwner::count : int   "},
        {AccessPublic, ModeConst, "*", "+\tOwner::count : int x *"},
        {AccessPackage, 0, "", " \tOwner::count : int   "},
        {AccessPublic, ModeMacro, "4", "\tOwner::count = 42"},
    };
    for (const Case& c : cases) {
        MasterAttribute attribute;
        attribute.owner = &owner;
        attribute.name = "count";
        attribute.type = "int";
        attribute.value = "42";
        attribute.access = c.access;
        attribute.mode = c.mode;
        attribute.cardinality = c.card;
        EXPECT_EQ(FormatAttributeRow(attribute), c.expected);
    }
}

TEST_F(SheetRowsTest, MethodRows) {
    MasterMethod method;
    method.owner = &owner;
    method.name = "f";
    method.returnType = "void";
    method.access = AccessPublic;
    // An empty parameter list still prints "()" after a space before the return type.
    EXPECT_EQ(FormatMethodSignature(method, true), "+\tOwner::f () : void");
    AddRowParameter(method.parameters, "a", "int");
    AddRowParameter(method.parameters, "b", "char");
    // Both mode bits are set, yet the next expected text shows neither of them.
    method.mode = ModeStatic | ModeConst;
    // An other of the default kind is tagged "+Exception"; its name "IoError" is not printed.
    auto other = std::make_unique<MethodOther>();
    other->name = "IoError";
    method.others.push_back(std::move(other));
    EXPECT_EQ(FormatMethodSignature(method, true),
              "+\tOwner::f (a: int, b: char) : void +Exception");
    // A kind of 1 makes a "+Context" tag even with no name, and tags follow the order of the
    // others list.
    auto context = std::make_unique<MethodOther>();
    context->kind = 1;
    method.others.push_back(std::move(context));
    method.access = AccessPrivate;
    EXPECT_EQ(FormatMethodSignature(method, true),
              "-\tOwner::f (a: int, b: char) : void +Exception +Context");
    // The code window's title has no access sign.
    EXPECT_EQ(FormatMethodSignature(method, false),
              "Owner::f (a: int, b: char) : void +Exception +Context");
    // Erasing the first other removes its tag, since each entry gives one tag.
    method.others.erase(method.others.begin());
    EXPECT_EQ(FormatMethodSignature(method, false), "Owner::f (a: int, b: char) : void +Context");
}

TEST_F(SheetRowsTest, TypeRows) {
    MasterType type;
    type.owner = &owner;
    type.name = "Color";
    type.access = AccessPublic;
    type.kind = TypeEnum;
    // An enum with no elements prints nothing after ": ", not "{}".
    EXPECT_EQ(FormatTypeSignature(type, true), "+\tOwner::Color: ");
    AddRowParameter(type.elements, "red", "int");
    AddRowParameter(type.elements, "green", "int");
    EXPECT_EQ(FormatTypeSignature(type, true), "+\tOwner::Color: {red, green}");
    // With the same elements, a struct lists "name: type" while the enum above lists the names
    // alone.
    type.kind = TypeStruct;
    EXPECT_EQ(FormatTypeSignature(type, true), "+\tOwner::Color: {red: int, green: int}");
    type.kind = TypeSimple;
    type.definition = "unsigned long";
    EXPECT_EQ(FormatTypeSignature(type, true), "+\tOwner::Color: unsigned long");
    // Kind 0 prints nothing after ": " even though a definition is set, so the definition shows
    // only for TypeSimple.
    type.kind = 0;
    EXPECT_EQ(FormatTypeSignature(type, false), "Owner::Color: ");
}

TEST_F(SheetRowsTest, ExceptionAndDialogRows) {
    MasterException exception;
    exception.owner = &owner;
    exception.name = "Failure";
    // An exception with no members prints "{}", unlike an empty type, and later lists member names
    // without types.
    EXPECT_EQ(FormatExceptionRow(exception), "Owner::Failure {}");
    AddRowParameter(exception.members, "code", "int");
    AddRowParameter(exception.members, "text", "string");
    EXPECT_EQ(FormatExceptionRow(exception), "Owner::Failure {code, text}");

    Parameter parameter;
    parameter.name = "n";
    parameter.type = "int";
    // Modes 1 and 2 give "name: type" and mode 3 gives the name alone.
    EXPECT_EQ(FormatParameterRow(parameter, 1), "n: int");
    EXPECT_EQ(FormatParameterRow(parameter, 2), "n: int");
    EXPECT_EQ(FormatParameterRow(parameter, 3), "n");
    MethodOther other;
    other.name = "Lock";
    // The default kind is labelled "Exception:" and kind 1 "Context:".
    EXPECT_EQ(FormatOtherRow(other), "Exception: Lock");
    other.kind = 1;
    EXPECT_EQ(FormatOtherRow(other), "Context: Lock");
}

TEST_F(SheetRowsTest, InheritedRowsComeFirstAndDisabled) {
    Master base;
    base.name = "Base";
    auto inherited = std::make_unique<MasterAttribute>();
    inherited->owner = &base;
    inherited->name = "id";
    inherited->type = "int";
    inherited->access = AccessProtected;
    base.attributes.push_back(std::move(inherited));
    auto own = std::make_unique<MasterAttribute>();
    own->owner = &owner;
    own->name = "x";
    own->type = "int";
    // An own attribute in ModeAnnotate comes back as a checked row.
    own->mode = ModeAnnotate;
    owner.attributes.push_back(std::move(own));
    // Starts at -1 so the check below proves that MemberRows writes the inherited count.
    int count = -1;
    std::vector<MemberRow> rows = MemberRows(MemberKind::Attribute, {&base}, owner, count);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(count, 1);
    // The base's rows come before the owner's own rows, and inherited attribute rows are disabled.
    EXPECT_EQ(rows[0].text, "#\tBase::id : int   ");
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_TRUE(rows[1].enabled);
    EXPECT_TRUE(rows[1].checked);
    // Inherited exceptions stay enabled in the list.
    auto exception = std::make_unique<MasterException>();
    exception->owner = &base;
    exception->name = "E";
    base.exceptions.push_back(std::move(exception));
    // The owner has no exceptions, so the one row is the inherited one, and unlike inherited
    // attributes it is enabled. The count is 1 again.
    rows = MemberRows(MemberKind::Exception, {&base}, owner, count);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].enabled);
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace qm
