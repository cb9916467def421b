// The PHP parser: code between <?php and ?> only, classes and interfaces with
// their extends and implements lists, fields, constants, methods with their
// parameters and defaults, and its messages.
#include "ParserTestSupport.h"

namespace qm {
namespace {

using test::V;

class PhpParserTest : public test::ParserTest {};

TEST_F(PhpParserTest, OnlyCodeInsideTheTagsIsRead) {
    Parse(kLangPhp, "class Outside { }\n<?php class A { } ?>\n<p>class AlsoOutside { }</p>\n"
                    "<?PHP abstract class B { } interface I { }\nfinal class C { }");
    EXPECT_EQ(Top("Outside"), nullptr);
    EXPECT_EQ(Top("AlsoOutside"), nullptr);
    EXPECT_EQ(Describe(*Top("A")), "5 A 4 - 't.src'");
    EXPECT_EQ(Describe(*Top("B")), "5 B 1028 - 't.src'");
    EXPECT_EQ(Describe(*Top("I")), "6 I 1028 - 't.src'");
    EXPECT_EQ(Describe(*Top("C")), "5 C 4 - 't.src'");
}

// A trait is recorded as a class with its members; the word "trait" used
// otherwise declares nothing.
TEST_F(PhpParserTest, TraitsAreClasses) {
    Parse(kLangPhp, "<?php trait Greets { public $name; function hello() { } }\n"
                    "class A { use Greets; } $trait = 1; Foo::trait; ?>");
    ASSERT_NE(Top("Greets"), nullptr);
    EXPECT_EQ(Describe(*Top("Greets")), "5 Greets 4 - 't.src'");
    EXPECT_EQ(Children(Top("Greets")).size(), 2u);
    EXPECT_NE(Top("A"), nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A string of either quote goes on over line ends: the braces and comment
// marks in it close no body, and the members after it are read.
TEST_F(PhpParserTest, AStringOverSeveralLinesIsOneString) {
    Parse(kLangPhp, "<?php class Lexer {\n"
                    "  private function init() {\n"
                    "    $r = ['block' => '{\n"
                    "      (?:'.preg_quote($o['a'], '#').'\\\\s*'. // -%}\n"
                    "      '\n"
                    "    )\n"
                    "    }Ax', 'other' => \"{\n"
                    "    }\"];\n"
                    "  }\n"
                    "  public function tokenize($x) { return $x; }\n"
                    "  public $after = 1;\n"
                    "}\n");
    SourceSymbol* lexer = Top("Lexer");
    ASSERT_NE(lexer, nullptr);
    EXPECT_NE(lexer->FindChild(kLangPhp, "init"), nullptr);
    EXPECT_NE(lexer->FindChild(kLangPhp, "tokenize"), nullptr);
    EXPECT_NE(lexer->FindChild(kLangPhp, "$after"), nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A heredoc or nowdoc is one string whatever it holds, and an attribute is
// no comment: the members after them are read.
TEST_F(PhpParserTest, HeredocsNowdocsAndAttributesHideNoMembers) {
    Parse(kLangPhp, "<?php class Help {\n"
                    "  public function usage() {\n"
                    "    return <<<'EOF'\n"
                    "Don't { use \"this\n"
                    "EOF;\n"
                    "  }\n"
                    "  #[Route('/a', methods: ['GET'])]\n"
                    "  public function text($x) { $t = <<<TXT\n"
                    "    it's {$x}\n"
                    "    TXT;\n"
                    "    return $t; }\n"
                    "  #[Deprecated(\n"
                    "    reason: ']'\n"
                    "  )] public $after = 1;\n"
                    "}\n");
    SourceSymbol* help = Top("Help");
    ASSERT_NE(help, nullptr);
    EXPECT_NE(help->FindChild(kLangPhp, "usage"), nullptr);
    EXPECT_NE(help->FindChild(kLangPhp, "text"), nullptr);
    EXPECT_NE(help->FindChild(kLangPhp, "$after"), nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A file that ends inside a body has lost what its reader could not close:
// one error line says so, also where nothing else was wrong.
TEST_F(PhpParserTest, AFileEndingInsideABodySaysSo) {
    const std::pair<int, const char*> cases[] = {
        {kLangPhp, "<?php class A { function f() { $x = 1;\n"},
        {kLangJava, "class A { void f() { int x;\n"},
        {kLangCSharp, "class A { void F() { int x;\n"},
    };
    for (const auto& [language, text] : cases) {
        log_.Clear();
        Parse(language, text);
        EXPECT_EQ(Errors(), std::vector<std::string>{"} expected at end of file"}) << text;
    }
}

TEST_F(PhpParserTest, FunctionParametersAndDefaults) {
    Parse(kLangPhp, "<?php class A {\n"
                    "  function f($a, $b = 3) { }\n"
                    "  public static function &g(?int $c, Foo &$d = null, array $e = [1, 2],"
                    " ...$rest): ?string { return Foo::class; }\n"
                    "}\n");
    SourceSymbol* a = Top("A");
    EXPECT_EQ(Children(a), (V{"8 f 0 '' -", "8 g 20 '?string' -"}));
    EXPECT_EQ(Children(a->FindChild(kLangPhp, "f")), (V{"9 $a 0 '' -", "9 $b 0 '' '3'"}));
    EXPECT_EQ(Children(a->FindChild(kLangPhp, "g")),
              (V{"9 $c 0 '?int' -", "9 $d 0 'Foo' 'null'", "9 $e 0 'array' '[1,2]'",
                 "9 $rest 0 '...' -"}));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PhpParserTest, ClassMembersAndBases) {
    Parse(kLangPhp, "<?php\nnamespace Shop;\nuse Lib\\Base;\n"
                    "/** A cart. */\n"
                    "abstract class Cart extends \\Lib\\Base implements Countable, \\Ns\\Sized {\n"
                    "  use Logs;\n"
                    "  const LIMIT = 10;\n"
                    "  private $items = array(), $total = 0; // running total\n"
                    "  protected static ?Money $money;\n"
                    "  abstract protected function price(Item $i);\n"
                    "  public function count(): int { return count($this->items); }\n"
                    "}\n"
                    "interface Sized extends Countable { public function size(); }\n");
    SourceSymbol* cart = Top("Cart");
    EXPECT_EQ(Describe(*cart), "5 Cart @Shop 1028 - 't.src'");
    EXPECT_EQ(cart->comment, "A cart. ");
    // A name not written from the top nor imported is of the file's namespace.
    EXPECT_EQ(Children(cart),
              (V{"2 Base @Lib 0 - -", "3 Countable @Shop 0 - -", "3 Sized @Ns 0 - -",
                 "7 LIMIT 0 'const' '10'", "7 $items 1 '' 'array()'", "7 $total 1 '' '0'",
                 "7 $money 18 '?Money' -", "8 price 1026 '' -", "8 count 4 'int' -"}));
    EXPECT_EQ(cart->FindChild(kLangPhp, "$total")->comment, "running total");
    SourceSymbol* sized = TopIn("Sized", "Shop");
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(Children(sized), (V{"2 Countable @Shop 0 - -", "8 size 1028 '' -"}));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// PHP does not reserve "exception" (its class Exception may be written so,
// as PHP names classes without regard to case): a base, a method, a
// parameter's type and a field named so read as names.
TEST_F(PhpParserTest, ExceptionIsAName) {
    Parse(kLangPhp, "<?php class Failed extends exception {\n"
                    "  public $exception;\n"
                    "  public function exception(exception $e) { return $e; }\n"
                    "}\n");
    ASSERT_NE(Top("Failed"), nullptr);
    EXPECT_EQ(Children(Top("Failed")),
              (V{"2 exception 0 - -", "7 $exception 4 '' -", "8 exception 4 '' -"}));
    const SourceSymbol* method = Top("Failed")->firstChild.get();
    while (method != nullptr && method->kind != kNodeMethod) {
        method = method->next.get();
    }
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(Children(method), (V{"9 $e 0 'exception' -"}));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A namespace statement names the namespace of the declarations after it,
// so that classes of one name in two namespaces stay two; a base is
// resolved as PHP resolves it: from the top, through an import of its first
// part, else in the file's namespace.
TEST_F(PhpParserTest, NamespacesKeepClassesApartAndResolveBases) {
    Parse(kLangPhp,
          "<?php\n"
          "namespace App\\Model { class Node { } }\n"
          "namespace App\\View {\n"
          "use App\\Model\\Node as ModelNode, Lib\\{Shape, Util\\Box as Crate};\n"
          "use function Lib\\helper;\n"
          "$f = function () use ($x) { return namespace\\make(); };\n"
          "class Node extends ModelNode { }\n"
          "class A extends \\Top { } class B extends Shape { } class C extends Crate { }\n"
          "class D extends Sub\\Local { } class E extends Node { }\n"
          "class F extends ModelNode\\Inner { }\n"
          "}\n"
          "namespace { class G extends App\\Model\\Node { } }\n");
    struct Case {
        const char* name;
        const char* space;
        const char* base;
    };
    const Case cases[] = {
        {"Node", "App.Model", ""},
        {"Node", "App.View", "2 Node @App.Model 0 - -"},
        {"A", "App.View", "2 Top 0 - -"},
        {"B", "App.View", "2 Shape @Lib 0 - -"},
        {"C", "App.View", "2 Box @Lib.Util 0 - -"},
        {"D", "App.View", "2 Local @App.View.Sub 0 - -"},
        {"E", "App.View", "2 Node @App.View 0 - -"},
        {"F", "App.View", "2 Inner @App.Model.Node 0 - -"},
        {"G", "", "2 Node @App.Model 0 - -"},
    };
    for (const Case& c : cases) {
        SourceSymbol* node = TopIn(c.name, c.space);
        ASSERT_NE(node, nullptr) << c.name << " in " << c.space;
        EXPECT_EQ(node->kind, kNodeClass) << c.name << " in " << c.space;
        V bases;
        for (const std::string& child : Children(node)) {
            bases.push_back(child);
        }
        EXPECT_EQ(bases, (*c.base != '\0' ? V{c.base} : V{})) << c.name << " in " << c.space;
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// readonly and a promoted constructor parameter's access words are no part
// of a type; a promoted parameter is a property of the class too.
TEST_F(PhpParserTest, ReadonlyAndPromotedParametersAreNoPartOfTypes) {
    Parse(kLangPhp, "<?php class P { public readonly int $id;\n"
                    "  function __construct(private readonly string $name, protected ?Foo $foo = "
                    "null, $plain = 1) { }\n"
                    "  function f(int $x) { } }\n");
    SourceSymbol* p = Top("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Children(p), (V{"7 $id 260 'int' -", "8 __construct 0 '' -", "7 $name 257 'string' -",
                              "7 $foo 2 '?Foo' -", "8 f 0 '' -"}));
    EXPECT_EQ(Children(p->FindChild(kLangPhp, "__construct")),
              (V{"9 $name 0 'string' -", "9 $foo 0 '?Foo' 'null'", "9 $plain 0 '' '1'"}));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PhpParserTest, ClassNameLiteralsDeclareNothing) {
    Parse(kLangPhp,
          "<?php $x = Foo::class; $y = $o->class; function f() { return new class { }; }");
    EXPECT_EQ(Top("Foo"), nullptr);
    EXPECT_EQ(Errors(), (V{"identifier expected after interface/class"}));
}

TEST_F(PhpParserTest, Messages) {
    struct Case {
        const char* source;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"<?php class A { abstract function f(); }",
         {"A: abstract method not allowed in non-abstract class"}},
        {"<?php class A extends B extends C { }", {"A: a class can only extend a single class"}},
        {"<?php interface I implements J { }", {"I: an interface cannot implement anything"}},
        {"<?php class A extends { }", {"A: bad extends/implements list"}},
        {"<?php class A extends B C { }", {"A: extends or implements, or { expected"}},
        {"<?php class A { function f() x }", {"f: syntax error"}},
        {"<?php interface I { private function f(); }",
         {"I: illegal modifier for class/interface method"}},
        {"<?php class A { function f($a $b) { } }", {"f: identifier or , or ) expected"}},
        {"<?php class A { function f($a }", {"f: ) expected"}},
    };
    for (const Case& c : cases) {
        log_.Clear();
        Parse(kLangPhp, c.source);
        EXPECT_EQ(Errors(), c.errors) << c.source;
    }
}

} // namespace
} // namespace qm
