#!/usr/bin/env bash
# What the shipped generators write is checked by the compilers that will
# read it: the C++ headers of the fixture projects with g++ -fsyntax-only
# (the output folder on the include path), the Java files with javac, both
# again after a second run over files the user has edited by hand. Also the
# HTML pages written into a relative -folder from another working folder:
# every image a page shows is found relative to the page. Where GoogleTest,
# cereal and a JDK's sources are installed, classes reverse-engineered out of them
# are generated again and compiled.
# usage: generated_code_cli.sh <quillmark> <fixtures/scripts folder>
set -u
app=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
cd "$work"
export work
export tab=$'\t'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The fixture scripts are named through the scripts folder up to the root.
up=$(printf '../%.0s' $(seq 1 40))

# run <what> <arguments...>: a batch run that must succeed.
run() {
  local what=$1
  shift
  "$app" "$@" -batch -exit >"$work/stdout" 2>"$work/stderr" ||
    { fail "$what exited $?"; cat "$work/stderr"; }
  grep -qF "ERROR" "$work/stderr" && { fail "$what logged an error"; cat "$work/stderr"; }
}

# The project of a language's classes, made by the fixture's maker script.
make_library() {
  mkdir -p "$work/made"
  run "making the $1 classes" -new="<Internal>" -script="$up${fixtures#/}/MakeLibrary.vxs" \
    -folder="$work/made" -file="$1" -save="$work/$1.pro"
}

# new_project <file> <model>: an empty project with one class diagram.
new_project() {
  run "a new project" "-new=<Internal>" -save="$1"
  printf '(customModel "d-rev-model-1" 11 3 "%s" "" "" 1 "" "" 1.000000 1.000000 (0 0 1000 800) (0 0 1000 800))\n' \
    "$2" >>"$1"
}

# compile_each <folder>: every header under the folder compiled on its own
# (the folder on the include path), as many at once as there are cores.
# Writes the headers in order to $work/compiled.txt, each followed by
# " ok" or " failed"; g++'s messages of header number n go to
# $work/gcc/n.txt.
compile_each() {
  rm -rf "$work/gcc"
  mkdir -p "$work/gcc"
  (cd "$1" && find . -name '*.h' | sed 's|^\./||' | sort) | nl -ba -w1 -s"$tab" >"$work/headers.txt"
  # shellcheck disable=SC2016
  folder=$1 xargs -P "$(nproc)" -d '\n' -n 1 sh -c '
    n=${1%%"$tab"*} h=${1#*"$tab"}
    printf "#include \"%s\"\n" "$h" >"$work/gcc/$n.cpp"
    if g++ -std=c++17 -fsyntax-only -I"$folder" "$work/gcc/$n.cpp" >"$work/gcc/$n.txt" 2>&1; then
      echo ok >"$work/gcc/$n.status"
    else
      echo failed >"$work/gcc/$n.status"
    fi' sh <"$work/headers.txt"
  : >"$work/compiled.txt"
  local number header
  while IFS="$tab" read -r number header; do
    printf '%s %s\n' "$header" "$(cat "$work/gcc/$number.status" 2>/dev/null || echo failed)" >>"$work/compiled.txt"
  done <"$work/headers.txt"
}

# read_and_write <folder> <sources...>: the sources reverse-engineered into
# a new project in the folder and its headers generated into folder/out.
read_and_write() {
  local folder=$1
  shift
  printf '%s\n' "$@" >"$folder/files.txt"
  new_project "$folder/p.pro" Classes
  run "reading $*" "$folder/p.pro" -revLang=C++ -revModel=Classes -add="$folder/files.txt" -save
  run "writing the headers of $*" "$folder/p.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$folder/out"
}

# Every header under a folder compiles on its own.
compile_headers() {
  local folder=$1 line header status number=0
  compile_each "$folder"
  while read -r line; do
    header=${line% *} status=${line##* }
    number=$((number + 1))
    [ "$status" = ok ] || { fail "$header does not compile"; head -20 "$work/gcc/$number.txt"; }
  done <"$work/compiled.txt"
}

if command -v g++ >/dev/null; then
  # The classes of Shapes.pro use two types from outside the project, which
  # the user declares in the includes region of Shape.h.
  run "the headers of Shapes.pro" "$fixtures/Shapes.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder=shapes
  printf 'struct Point {};\nclass Canvas;\n' >"$work/declared"
  sed -i "/USER CODE BEGIN includes/r $work/declared" shapes/geo/Shape.h
  run "the headers of Shapes.pro again" "$fixtures/Shapes.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder=shapes
  grep -qxF "struct Point {};" shapes/geo/Shape.h || fail "the declarations written by hand are gone"
  compile_headers "$work/shapes"

  # Member forms written back as they were read: a header of one class per
  # row's form, reverse-engineered into a new project and generated again;
  # each form must come back as written, and the headers compile.
  forms=$'static const char* name;\nstatic const char* const kTitle;\nconst char* label;\nchar* const fixed;\nconst int limit;\nSystemInfo const& sys_info;\nconst SystemInfo& info;\nconst std::vector<const Item*> items;\nint count = 3;\ndouble ratio{0.5};\nMode mode = Mode::On;\nexplicit Widget(const SystemInfo& s);\nWidget(const Widget& other) = delete;\nvirtual ~Widget();\nvirtual void Draw() const = 0;\nvirtual int Size() const;\nconst char* Name() const;\nconst std::int32_t* Data();\nvirtual const char* What() const noexcept;\nvoid Swap(Widget& other) noexcept;'
  derived=$'explicit Button(const SystemInfo& s);\nvoid Draw() const override;\nint Size() const override final;\nconst char* What() const noexcept override;'
  mkdir -p "$work/forms"
  {
    printf '#include <cstdint>\n#include <vector>\nnamespace app {\nstruct SystemInfo { int cores; };\nstruct Item {};\n'
    printf 'enum class Mode : std::uint8_t { Off, On };\nenum Plain : int { A, B };\n'
    printf 'class Widget {\npublic:\n%s\n};\n' "$(sed 's/^/    /' <<<"$forms")"
    printf 'class Button : public Widget {\npublic:\n%s\n};\n}\n' "$(sed 's/^/    /' <<<"$derived")"
  } >"$work/forms/forms.h"
  printf '%s\n' "$work/forms/forms.h" >"$work/forms/files.txt"
  run "a new project for the member forms" -new=UML2.1.not -save="$work/forms/forms.pro"
  run "reading the member forms" "$work/forms/forms.pro" -revLang=C++ -add="$work/forms/files.txt" -save
  run "writing the member forms back" "$work/forms/forms.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/forms/out"
  while IFS= read -r form; do
    grep -qxF "    $form" "$work/forms/out/app/Widget.h" ||
      fail "the member form '$form' came back as: $(grep -F "$(sed 's/[^A-Za-z_].*//' <<<"${form##* }")" "$work/forms/out/app/Widget.h" | head -3)"
  done <<<"$forms"
  while IFS= read -r form; do
    grep -qxF "    $form" "$work/forms/out/app/Button.h" || fail "the member form '$form' did not come back"
  done <<<"$derived"
  for form in "    enum class Mode : std::uint8_t { Off, On };" "    enum Plain : int { A, B };"; do
    grep -qxF "$form" "$work/forms/out/app.h" || fail "the enumeration '$form' did not come back: $(grep enum "$work/forms/out/app.h")"
  done
  compile_headers "$work/forms/out"

  # A class template holding a union and a class nested in it by value:
  # the members standing for those links name the nested classes by their
  # plain names (a qualified name would lack the template's arguments).
  mkdir -p "$work/nested"
  cat >"$work/nested/nested.h" <<'CPP'
namespace lib {
template <typename T> class Holder {
public:
    T Get() const;
private:
    union Buffer { void* ptr; long bits; };
    struct Cell { int n; int Count() const; };
    Buffer buffer_;
    Cell cell_;
};
}
CPP
  printf '%s\n' "$work/nested/nested.h" >"$work/nested/files.txt"
  run "a new project for a template's nested classes" -new=UML2.1.not -save="$work/nested/nested.pro"
  run "reading a template's nested classes" "$work/nested/nested.pro" -revLang=C++ \
    -add="$work/nested/files.txt" -save
  run "writing a template's nested classes" "$work/nested/nested.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/nested/out"
  compile_headers "$work/nested/out"

  # Headers as files: a class holding only nested classes (one by value in
  # the other) is one header, not a folder; a class named in letters beyond
  # ASCII keeps its name in its file's; two specialisations whose names make
  # one file name each get a file, and one whose name is longer than a
  # folder takes one of a shorter name; the count logged is that of the files.
  # A namespace header declares a class template whose default names the
  # namespace's enumeration after the enumeration, and the type naming the
  # template after both.
  mkdir -p "$work/files"
  cat >"$work/files/files.h" <<'CPP'
namespace ns {
enum Kind { X, Y };
template <Kind K = X> class Box { public: int v; };
typedef Box<>* BoxPtr;
class Outer {
public:
    class A { public: int x; int get() const; };
    class B { public: A a; void put(int v); };
};
struct Größe { int wert; int get() const; };
template <typename T> class Cell { public: T v; };
template <typename T> class Cell<T*> { public: T* p; };
template <typename T> class Cell<T&> { public: T* r; };
}
CPP
  long=$(printf 'Long%.0s' $(seq 1 70))
  printf 'namespace ns { struct %s { int v; int get() const; }; }\n' "$long" >>"$work/files/files.h"
  printf '%s\n' "$work/files/files.h" >"$work/files/files.txt"
  new_project "$work/files/files.pro" Classes
  run "reading the classes of files.h" "$work/files/files.pro" -revLang=C++ -revModel=Classes \
    -add="$work/files/files.txt" -save
  run "writing the headers of files.h" "$work/files/files.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/files/out"
  [ "$(cd "$work/files/out" && find . -type f | sort | tr '\n' ' ')" = \
    "./ns.h ./ns/Box.h ./ns/Cell.h ./ns/Cell_T__.h ./ns/Cell_T___2.h ./ns/Größe.h ./ns/${long:0:96}.h ./ns/Outer.h " ] ||
    fail "the headers of files.h are: $(cd "$work/files/out" && find . -type f | sort)"
  grep -qF "C++ headers written: 8" "$work/stderr" || fail "the count is not 8: $(grep written "$work/stderr")"
  [ "$(cat "$work/files/out/ns/Cell_T__.h" "$work/files/out/ns/Cell_T___2.h" | grep -c '^class Cell<T[*&]> {$')" = 2 ] ||
    fail "a specialisation overwrote the other"
  grep -qxF "class Größe {" "$work/files/out/ns/Größe.h" || fail "Größe lost its name"
  grep -qxF "    class A {" "$work/files/out/ns/Outer.h" || fail "Outer does not hold A"
  at() { grep -nE "^    $1" "$work/files/out/ns.h" | cut -d: -f1 | head -1; }
  enum_at=$(at 'enum Kind') box_at=$(at 'template <Kind K = X> class Box;') alias_at=$(at 'typedef Box<>\* +BoxPtr;')
  [ -n "$enum_at" ] && [ -n "$box_at" ] && [ -n "$alias_at" ] && [ "$enum_at" -lt "$box_at" ] &&
    [ "$box_at" -lt "$alias_at" ] || fail "ns.h is not in order: $(grep -v '^ *//' "$work/files/out/ns.h")"
  compile_headers "$work/files/out"

  # A base whose argument is a conditional names the classes on both sides
  # of its ":", and its header includes both; a typedef naming a member of
  # a class through it (in a decltype with "&") includes that class. A
  # member named after "." or "->" in a typedef is the object's, so the
  # class's method of that name, which returns the typedef, comes after it.
  # Two class templates holding each other by value through their
  # parameters only declare each other, and a class holding an instance by
  # value includes what the instance holds; a member of a specialisation's
  # instance named inside template arguments includes the specialisation,
  # and one named through an instance of a template parameter includes no
  # specialisation (one naming a class holding the template would close a
  # cycle).
  mkdir -p "$work/cond"
  cat >"$work/cond/cond.h" <<'CPP'
#include <type_traits>
namespace tr {
template <class T> struct has_a { static const bool value = true; };
template <class T> struct has_b { static const bool value = false; };
template <class T> struct pick : std::integral_constant<bool, has_a<T>::value ? has_a<T>::value : has_b<T>::value> {};
class access {
public:
  template <class T> static auto member_save(T const& t) -> decltype(t.save()) { return t.save(); }
};
template <class T> struct saved { typedef decltype(tr::access::member_save(std::declval<T const&>())) type; };
template <class It> class proxy {
public:
  typedef decltype(std::declval<It&>().key()) key_type;
  key_type key() const;
  typedef decltype(std::declval<It*>()->value()) value_type;
  value_type value() const;
};
template <typename T> class Box { public: T item; };
template <typename E, typename A> class Value;
template <typename E, typename A> class Member { public: Value<E, A> name; };
template <typename E, typename A = int> class Value { public: Member<E, A>* members; Box<E> box; Member<E, A> First() const; };
class Doc { public: Value<char> root; };
struct Tag;
template <typename T> struct Remove;
template <typename T> struct Remove<Tag&(*)(T)> { typedef T Type; };
template <typename T> struct Keep { typedef T Type; };
template <typename E> class Checker { public: typename Keep<typename Remove<Tag&(*)(bool)>::Type>::Type Check(E e) const; };
template <typename A> struct OutputOf { typedef A type; };
class JsonIn;
template <> struct OutputOf<JsonIn> { typedef int type; };
template <typename A> class Wrapper { public: typename OutputOf<A>::type out; };
class JsonIn { public: Wrapper<int> w; };
}
CPP
  printf '%s\n' "$work/cond/cond.h" >"$work/cond/files.txt"
  new_project "$work/cond/cond.pro" Classes
  run "reading cond.h" "$work/cond/cond.pro" -revLang=C++ -revModel=Classes -add="$work/cond/files.txt" -save
  run "writing the headers of cond.h" "$work/cond/cond.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/cond/out"
  for include in has_a has_b; do
    grep -qxF "#include \"tr/$include.h\"" "$work/cond/out/tr/pick.h" || fail "pick.h does not include $include.h"
  done
  grep -qxF '#include "tr/access.h"' "$work/cond/out/tr/saved.h" || fail "saved.h does not include access.h"
  compile_headers "$work/cond/out"

  # Headers of classes that use a library outside the files read include
  # it as their source did (a fixture of the installed GoogleTest); an
  # explicit instantiation declares no type.
  if [ -f /usr/include/gtest/gtest.h ]; then
    mkdir -p "$work/uses"
    cat >"$work/uses/uses.h" <<'CPP'
#include <gtest/gtest.h>
namespace fx {
template <typename T> class R { public: T v; };
template class R<int>;
class Fixture : public ::testing::Test {
public:
    int count;
};
}
CPP
    printf '%s\n' "$work/uses/uses.h" >"$work/uses/files.txt"
    new_project "$work/uses/uses.pro" Classes
    run "reading uses.h" "$work/uses/uses.pro" -revLang=C++ -revModel=Classes -add="$work/uses/files.txt" -save
    run "writing the headers of uses.h" "$work/uses/uses.pro" -script=CodeGen/CppHeaders.vxs \
      "-scope=All Models" -folder="$work/uses/out"
    grep -qxF '#include <gtest/gtest.h>' "$work/uses/out/fx/Fixture.h" || fail "Fixture.h does not include gtest.h"
    grep -rqF 'typedef class R<int>' "$work/uses/out" && fail "the instantiation is written as a typedef"
    compile_headers "$work/uses/out"

    # A namespace's types that name a library outside the files read: the
    # namespace's header includes it as the source did (the includes of
    # every file declaring the namespace's types, each once). A class that
    # names a constant of the namespace's enumeration includes the
    # namespace's header; one naming a scoped enumeration's constant of the
    # same name does not take it for the namespace's. A pointer to a member
    # is one parameter.
    mkdir -p "$work/nsuses"
    cat >"$work/nsuses/a.h" <<'CPP'
#include <gtest/gtest.h>
namespace fx {
typedef ::testing::TestInfo Info;
enum Kind { kBool, kOther };
enum class Mode { kFast, kSlow };
template <typename T> class KindOf {
public:
    static const int value = kOther;
    template <typename C> void Watch(T C::*field);
};
template <typename Class, typename FieldType> int Field(FieldType Class::*field, int n);
}
CPP
    cat >"$work/nsuses/b.h" <<'CPP'
#include <gtest/gtest.h>
namespace fx {
typedef ::testing::TestPartResult Result;
class Speed {
public:
    static const int kFast = 1;
    static const int fast = kFast;
};
}
CPP
    printf '%s\n' "$work/nsuses/a.h" "$work/nsuses/b.h" >"$work/nsuses/files.txt"
    new_project "$work/nsuses/nsuses.pro" Classes
    run "reading the namespace's uses" "$work/nsuses/nsuses.pro" -revLang=C++ -revModel=Classes \
      -add="$work/nsuses/files.txt" -save
    run "writing the namespace's uses" "$work/nsuses/nsuses.pro" -script=CodeGen/CppHeaders.vxs \
      "-scope=All Models" -folder="$work/nsuses/out"
    [ "$(grep -cxF '#include <gtest/gtest.h>' "$work/nsuses/out/fx.h")" = 1 ] ||
      fail "fx.h does not include gtest.h once: $(grep '#include' "$work/nsuses/out/fx.h")"
    grep -qxF '#include "fx.h"' "$work/nsuses/out/fx/KindOf.h" || fail "KindOf.h does not include fx.h"
    grep -qxF '#include "fx.h"' "$work/nsuses/out/fx/Speed.h" && fail "Speed.h includes fx.h for its own kFast"
    compile_headers "$work/nsuses/out"
  fi

  # The constants of a namespace (const or constexpr, static or not) are
  # kept and written in the namespace's header, each after the constants
  # and types it names, and a class naming one (in an array bound, which
  # takes a constant expression) includes that header. A class's constexpr
  # member keeps its value, and an array member its bounds. A variable
  # defined there is not kept; one declared extern is declared so again
  # and leaves the namespace a namespace; a variable template stays a
  # template, in the namespace and in a class, and what names it (kIsPointer<T>) comes after it; one
  # naming a class's member through its parameters (Trait<T>::value) is
  # kept though the class is only declared there. A
  # using-declaration of the namespace (of a type template, of a function)
  # is written back, before the alias, the class template's default and
  # the constant that name what it brings in. A function naming a member
  # of a class template's instance is not declared in the namespace's
  # header, which only declares the class; a member typed by the
  # namespace's alias of a class template's instance, and a reference
  # parameter defaulting to "{}", include the class named. A constant
  # array (of the namespace, or static in a class) stays a constant
  # expression; a constant naming a member through the namespace's alias
  # of a class is not written where the class is only declared. A member
  # whose value reading did not keep ("(...)") is declared without it. A class
  # template's default naming the namespace's alias of a template instance
  # needs only the alias (the template, holding the first by value,
  # includes it). A typedef calling a function one of whose overloads the
  # namespace's header leaves out (its result names a member of a class
  # template's instance) is left out with what names it. A class template
  # of a namespace nested in it whose template head names the namespace's
  # enumeration is declared after the enumeration, before the typedefs
  # naming it. A function naming a member through the namespace's alias of
  # a class template's instance is not declared where the class is only
  # declared. A nested namespace and the one around it naming each other's
  # items (the outer one's alias of a detail alias, the detail alias naming
  # the outer one's alias, and its declaration of the outer class template
  # whose default is an unnamed enumeration's constant) compile whichever
  # header comes first. An alias calling a function of its namespace
  # (decltype(*detail::begin_of(...))) comes after the function. A function
  # template whose head the reader takes as a type parameter named "bool"
  # is left out rather than break its namespace's header. A typedef leaving
  # out a default that names a member of a class (Pick<T, A>::value) is not
  # written where the class is only declared. A class template whose
  # parameter has the name of a function of its namespace (Property) does
  # not wait for that function, which returns an instance of it.
  mkdir -p "$work/nsconst"
  cat >"$work/nsconst/a.h" <<'CPP'
#include <utility>
#include <type_traits>
namespace v {
namespace internal {
const int kPointerSize = sizeof(void*);
constexpr int kTaggedSize = kPointerSize;
static constexpr int kTagBits = 2;
constexpr const char* kName = "v";
constexpr double kScale = 2.5;
enum Tag { kTagA = kTaggedSize << kTagBits };
constexpr Tag kDefaultTag = kTagA;
int counter;
extern const int kElsewhere;
template <typename T> constexpr bool kIsPointer = false;
constexpr bool kIntIsPointer = kIsPointer<int>;
template <typename T> class Trait { public: static const bool value = true; };
template <typename T> constexpr bool kTraitOf = Trait<T>::value;
template <typename T> class Holder {
public:
    static constexpr bool kPointer = kIsPointer<T>;
    template <typename U> static constexpr bool kSame = sizeof(U) == sizeof(T);
};
using std::enable_if_t;
using std::begin;
template <typename T, typename = enable_if_t<std::is_integral<T>::value>> class Counter { public: T n; };
template <typename R> using iterator_of = decltype(begin(std::declval<R&>()));
constexpr int kBegun = sizeof(enable_if_t<true, int>);
template <typename T> class Result { public: typedef T type; };
template <typename T> class Flags { public: typedef T enum_type; T bits; };
typedef Flags<Tag> TagFlags;
Flags<TagFlags::enum_type> Combine(TagFlags::enum_type a, TagFlags::enum_type b);
Result<int>::type Make(int t);
constexpr unsigned int kTags[] = {1, 2, 4};
enum Mask : unsigned int { kMaskA = kTags[1] << 2 };
template <int N> class Tagging { public: static const int kShift = N; };
typedef Tagging<8> PlatformTagging;
const int kShift = PlatformTagging::kShift;
class Slot {
public:
    static constexpr int kWords = 4;
    static constexpr char kHidden[] = "h";
    static const unsigned long kMask = (1ul << 4) - 1;
    int depth = (2 + 3) * 4;
    char bytes[kTaggedSize * kWords];
    Tag tag = kDefaultTag;
    TagFlags flags;
    void Set(const Flags<int>& mask = {});
};
template <typename T> class Doc;
typedef Doc<int> IntDoc;
template <typename D = IntDoc> class Reader { public: D* doc; int n; };
template <typename T> class Doc { public: Reader<> reader; T v; };
template <typename T> class Factory { public: typedef T* type; };
template <typename It> typename Factory<It>::type Adapt(It first, It last);
int Adapt(int n);
typedef decltype(Adapt(std::declval<const char*>(), std::declval<const char*>())) BytesAdapter;
BytesAdapter Adapt(char* bytes);
enum Order { kBig, kLittle };
namespace detail {
template <typename T, Order O> class Packed { public: T value; };
template <typename T, Order O = kBig> class Swapped { public: T value; };
}
typedef detail::Packed<int, kBig> PackedInt;
typedef detail::Swapped<int> SwappedInt;
enum { kInlineSize = 16 };
template <bool B, typename T, typename F> using cond_t = typename std::conditional<B, T, F>::type;
template <typename T, int SIZE = kInlineSize> class MemoryBuffer { public: T store[SIZE]; };
namespace detail {
template <typename T> class Buffer { public: T* data; };
template <typename T> using appender_t = cond_t<sizeof(T) == 1, Buffer<char>*, Buffer<T>*>;
template <typename T> T* begin_of(T& r);
template <typename R> using ref_t = decltype(*detail::begin_of(std::declval<R&>()));
template <typename T> void write_to(MemoryBuffer<T>& out);
template <bool IS_PACKED, typename T, Order, typename U> int make_arg(T&& v);
template <typename T, typename Property> class PropertyMatcher { public: T held; };
template <typename T> PropertyMatcher<T, int> Property(T held);
}
template <typename T> using appender_of = detail::appender_t<T>;
typedef appender_of<int> IntAppender;
template <typename T, int N> class Pick { public: static const int value = N; };
template <typename T, int A, int ALIGN = Pick<T, A>::value> class Aligned { public: T v; };
typedef Aligned<int, 1> AlignedInt;
}
}
CPP
  printf '%s\n' "$work/nsconst/a.h" >"$work/nsconst/files.txt"
  new_project "$work/nsconst/nsconst.pro" Classes
  run "reading the namespace's constants" "$work/nsconst/nsconst.pro" -revLang=C++ -revModel=Classes \
    -add="$work/nsconst/files.txt" -save
  run "writing the namespace's constants" "$work/nsconst/nsconst.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/nsconst/out"
  ns=$work/nsconst/out/v/internal.h
  for line in "const int kPointerSize = sizeof(void*);" "const int kTaggedSize = kPointerSize;" \
    "const int kTagBits = 2;" 'const char* const kName = "v";' "const double kScale = 2.5;" \
    "const Tag kDefaultTag = kTagA;" "constexpr unsigned int kTags[]{1,2,4};" \
    "template <typename T> const bool kIsPointer = false;" "const bool kIntIsPointer = kIsPointer<int>;" \
    "template <typename T> const bool kTraitOf = Trait<T>::value;" "using std::enable_if_t;" "using std::begin;" \
    "extern const int kElsewhere;"; do
    grep -qxF "    $line" "$ns" || fail "the constant '$line' is not in internal.h: $(cat "$ns")"
  done
  # A variable that is no constant is declared extern, and the namespace
  # stays a namespace.
  grep -qxF "    extern int counter;" "$ns" || fail "counter is not declared extern: $(cat "$ns")"
  slot=$work/nsconst/out/v/internal/Slot.h
  grep -qxF '#include "v/internal.h"' "$slot" ||
    fail "Slot.h does not include the namespace's header: $(grep '#include' "$slot")"
  for line in "static const int kWords = 4;" "char bytes[kTaggedSize* kWords];"; do
    grep -qxF "    $line" "$slot" || fail "Slot.h lacks '$line': $(cat "$slot")"
  done
  holder=$work/nsconst/out/v/internal/Holder.h
  grep -qxF "    template <typename U> static const bool kSame = sizeof(U)==sizeof(T);" "$holder" ||
    fail "Holder.h lacks its variable template: $(cat "$holder")"
  compile_headers "$work/nsconst/out"


  # The types a C library declares outside every namespace: the global
  # namespace's header ("global.h", no namespace around it) declares them,
  # with the libraries they name, and a class or struct naming one includes
  # it. Function types whose last parameter points, named or not; pointers
  # to functions with a calling convention defined outside the files read;
  # a function named as an enumeration's tag, after the typedef of that
  # enumeration it takes; an elaborated type after const.
  mkdir -p "$work/cglobal"
  cat >"$work/cglobal/c.h" <<'CPP'
#include <stdint.h>
typedef int8_t UBool;
typedef uint16_t UChar;
typedef enum UErrorCode { U_ZERO_ERROR = 0, U_BAD = 1 } UErrorCode;
enum { U_LIMIT = 8 };
typedef UBool (*UFilter)(UChar c);
typedef struct UPoint { UChar x; UBool on; UErrorCode code; UFilter filter; int cells[U_LIMIT];
  UBool (U_CALLCONV *call)(UChar c); UErrorCode(U_CALLCONV *check)
  (UChar c, UBool *on); } UPoint;
typedef int URetrieve(UChar c, UPoint *);
typedef int UVerify(UChar c, const char *name);
typedef UBool (U_CALLCONV *UCall)(UChar c, void *context);
typedef enum u_art { U_ART_ONE = 1 } u_art_t;
int u_art(u_art_t type, const char *key);
namespace icu {
class Text {
public:
    UBool isBogus() const;
    UChar charAt(int32_t offset) const;
    void copy(const class Text & other, URetrieve *retrieve, UVerify *verify, UCall call);
};
}
CPP
  printf '%s\n' "$work/cglobal/c.h" >"$work/cglobal/files.txt"
  new_project "$work/cglobal/c.pro" Classes
  run "reading the C library" "$work/cglobal/c.pro" -revLang=C++ -revModel=Classes -add="$work/cglobal/files.txt" -save
  run "writing the C library's headers" "$work/cglobal/c.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/cglobal/out"
  grep -q '^namespace' "$work/cglobal/out/global.h" && fail "global.h opens a namespace"
  for header in UPoint.h icu/Text.h; do
    grep -qxF '#include "global.h"' "$work/cglobal/out/$header" || fail "$header does not include global.h"
  done
  compile_headers "$work/cglobal/out"

  # What a C library's global header holds beyond names: an enumeration's
  # values naming a constant of an enumeration written after it in name
  # order; the library's own typedefs of the standard integers, which the
  # standard header the generated headers include declares (one of them
  # otherwise); a namespace alias that the types and classes name their
  # classes through. The alias is written back, and the headers compile.
  # So are a variable template and a using-declaration of the file level,
  # which a class template's default names.
  mkdir -p "$work/cglobal2"
  cat >"$work/cglobal2/config.h" <<'CPP'
#include <type_traits>
typedef signed int int32_t;
typedef signed long long int64_t;
namespace qlib_7 { }
namespace qlib = qlib_7;
template <typename T> constexpr bool kIsWide = std::is_pointer<T>::value;
using std::enable_if_t;
CPP
  cat >"$work/cglobal2/c.h" <<'CPP'
#include "config.h"
typedef enum ZScriptCode { Z_INVALID = -1, Z_UNKNOWN = 103 } ZScriptCode;
typedef enum { A_REORDER_NONE = Z_UNKNOWN, A_REORDER_FIRST = 0x1000 } AReorderCode;
namespace qlib_7 {
class Breaker {
public:
    int64_t position() const;
};
}
typedef int32_t QMapper(qlib::Breaker* breaker, int32_t limit);
namespace qlib_7 {
class Mapping {
public:
    QMapper* mapper;
    qlib::Breaker* breaker;
    AReorderCode code;
};
template <typename T, typename = enable_if_t<kIsWide<T>>> class Wide { public: T value; };
}
CPP
  printf '%s\n' "$work/cglobal2/config.h" "$work/cglobal2/c.h" >"$work/cglobal2/files.txt"
  new_project "$work/cglobal2/c.pro" Classes
  run "reading the C library's global types" "$work/cglobal2/c.pro" -revLang=C++ -revModel=Classes \
    -add="$work/cglobal2/files.txt" -save
  run "writing the C library's global types" "$work/cglobal2/c.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/cglobal2/out"
  grep -q 'int64_t;' "$work/cglobal2/out/global.h" && fail "global.h declares int64_t again"
  grep -q '^ *namespace qlib = qlib_7;' "$work/cglobal2/out/global.h" || fail "the namespace alias is not written"
  for line in "template <typename T> const bool kIsWide = std::is_pointer<T>::value;" "using std::enable_if_t;"; do
    grep -qxF "    $line" "$work/cglobal2/out/global.h" ||
      fail "global.h lacks '$line': $(cat "$work/cglobal2/out/global.h")"
  done
  compile_headers "$work/cglobal2/out"

  # A class nested in another derives from a class nested before it (a
  # template and a plain class): the base is written whole before it.
  mkdir -p "$work/nestedbase"
  cat >"$work/nestedbase/a.h" <<'CPP'
namespace lib {
class Memory {};
class Locale : public Memory {
public:
    class Iterator {
    public:
        virtual ~Iterator();
        virtual bool hasNext() const = 0;
    };
    template <typename Iter>
    class RangeIterator : public Iterator, public Memory {
    public:
        RangeIterator(Iter begin, Iter end) : it_(begin), end_(end) {}
    private:
        Iter it_;
        const Iter end_;
    };
    class CountingIterator : public Iterator {
    public:
        int count;
    };
    int x;
};
}
CPP
  printf '%s\n' "$work/nestedbase/a.h" >"$work/nestedbase/files.txt"
  new_project "$work/nestedbase/a.pro" Classes
  run "reading the nested classes" "$work/nestedbase/a.pro" -revLang=C++ -revModel=Classes \
    -add="$work/nestedbase/files.txt" -save
  run "writing the nested classes" "$work/nestedbase/a.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/nestedbase/out"
  compile_headers "$work/nestedbase/out"

  # Members named through an alias of a class of another header. The
  # operators a flags macro declares in a namespace name the alias's
  # member, one of them only inside template arguments
  # (QFlags<Flags::enum_type>): the namespace's header, which only declares
  # the class, leaves them out. A class template's member typed through its
  # own alias of another template, which a class deriving from one of its
  # instances makes: its header includes that template. A static constant
  # whose value is parenthesised keeps it, and an array bound names it. A
  # class's constant whose value names a constant its namespace's header
  # leaves out (one naming a member through an alias of a class) is
  # declared without it; another keeps its value. So is one whose value
  # calls a function of its namespace, which is no constant expression
  # there (a member that is not static keeps such a value). A function
  # returning a pointer to a function or a reference to an array (of a
  # class, of a namespace) is declared with its return type after its
  # parameters.
  mkdir -p "$work/through"
  cat >"$work/through/flags.h" <<'CPP'
template <typename Enum>
class QFlags {
public:
    typedef Enum enum_type;
    constexpr QFlags(Enum e) noexcept : i(int(e)) {}
    constexpr QFlags operator|(QFlags o) const noexcept { return QFlags(Enum(i | o.i)); }
private:
    int i;
};
#define DECLARE_FLAGS(Flags, Enum) typedef QFlags<Enum> Flags;
#define DECLARE_OPERATORS_FOR_FLAGS(Flags) \
constexpr inline QFlags<Flags::enum_type> operator|(Flags::enum_type f1, Flags::enum_type f2) noexcept \
{ return QFlags<Flags::enum_type>(f1) | f2; } \
constexpr inline void operator+(int f1, QFlags<Flags::enum_type> f2) noexcept = delete;
CPP
  cat >"$work/through/uses.h" <<'CPP'
#include "flags.h"
namespace conc {
enum ReduceOption { Unordered = 1, Ordered = 2 };
DECLARE_FLAGS(ReduceOptions, ReduceOption)
DECLARE_OPERATORS_FOR_FLAGS(ReduceOptions)
class Kernel {
public:
    ReduceOptions options;
};
template <typename X>
struct Ops {
    typedef X Type;
    static X load(const X& v) noexcept { return v; }
};
template <typename T>
class BasicInteger {
public:
    typedef Ops<T> Impl;
    typename Impl::Type value;
};
class BasicInt : public BasicInteger<int> {
public:
    int count;
};
struct SpanConstants {
    static constexpr unsigned long Shift = 7;
    static constexpr unsigned long NEntries = (1 << Shift);
};
class Span {
public:
    unsigned char offsets[SpanConstants::NEntries];
};
}
CPP
  cat >"$work/through/smi.h" <<'CPP'
#include <cstddef>
#include <cstdint>
namespace v8 {
namespace internal {
template <int N> struct SmiTagging { static constexpr intptr_t kSmiMaxValue = (intptr_t(1) << 30) - 1; };
typedef SmiTagging<8> PlatformSmiTagging;
const int kSmiMaxValue = static_cast<int>(PlatformSmiTagging::kSmiMaxValue);
const int kApiSystemPointerSize = 8;
}
class TypedArray {
public:
    static constexpr size_t kMaxLength =
        internal::kApiSystemPointerSize == 4 ? internal::kSmiMaxValue : static_cast<size_t>(uint64_t{1} << 32);
    static constexpr size_t kPointer = internal::kApiSystemPointerSize;
};
}
CPP
  cat >"$work/through/returns.h" <<'CPP'
#include <cstddef>
namespace lib {
auto handler() -> void (*)(int);
class Mapper {
public:
    template <typename T, std::size_t N> auto map(const T (&values)[N]) -> const T (&)[N] { return values; }
    auto callback() const noexcept -> int (*)(char);
    static auto table() -> int (&)[4];
};
}
CPP
  cat >"$work/through/bits.h" <<'CPP'
#include <limits>
namespace fmt {
namespace detail {
template <typename T> constexpr int num_bits() { return std::numeric_limits<T>::digits; }
class bigint {
    using bigit = unsigned;
    static constexpr int bigit_bits = num_bits<bigit>();
    static constexpr int digits = std::numeric_limits<unsigned>::digits;
    int size = num_bits<int>();
};
}
}
CPP
  read_and_write "$work/through" "$work/through/flags.h" "$work/through/uses.h" "$work/through/smi.h" \
    "$work/through/returns.h" "$work/through/bits.h"
  grep -q 'size = num_bits<int>();' "$work/through/out/fmt/detail/bigint.h" ||
    fail "a member calling a function of its namespace lost its value"
  grep -q 'kPointer = internal::kApiSystemPointerSize;' "$work/through/out/v8/TypedArray.h" ||
    fail "a constant naming a constant of its namespace lost its value"
  compile_headers "$work/through/out"

  # A file of the run included by a path relative to its includer's folder
  # ("../base.h") is no library from outside: its header is not kept.
  mkdir -p "$work/relinc/lib/detail"
  printf 'namespace lib { class Base { public: int size; }; }\n' >"$work/relinc/lib/base.h"
  printf '#include "../base.h"\nnamespace lib { class Item : public Base { public: int id; }; }\n' \
    >"$work/relinc/lib/detail/item.h"
  printf '%s\n' "$work/relinc/lib/base.h" "$work/relinc/lib/detail/item.h" >"$work/relinc/files.txt"
  new_project "$work/relinc/r.pro" Classes
  run "reading the relative includes" "$work/relinc/r.pro" -revLang=C++ -revModel=Classes \
    -add="$work/relinc/files.txt" -save
  run "writing the relative includes" "$work/relinc/r.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/relinc/out"
  grep -rq 'base.h"' "$work/relinc/out" && fail "a file of the run is included as a library: $(grep -r 'base.h"' "$work/relinc/out")"
  compile_headers "$work/relinc/out"

  # A C enumeration of thousands of constants (48 KiB, longer than any type
  # text) is written back whole, and the struct naming it compiles.
  mkdir -p "$work/bigenum"
  {
    printf 'typedef enum Kind {'
    seq 0 2999 | sed 's/.*/KIND_VALUE_&=&/' | paste -sd,
    printf '} Kind;\ntypedef struct Holder { Kind kind; } Holder;\n'
  } >"$work/bigenum/big.h"
  printf '%s\n' "$work/bigenum/big.h" >"$work/bigenum/files.txt"
  new_project "$work/bigenum/b.pro" Classes
  run "reading the long enumeration" "$work/bigenum/b.pro" -revLang=C++ -revModel=Classes \
    -add="$work/bigenum/files.txt" -save
  run "writing the long enumeration" "$work/bigenum/b.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder="$work/bigenum/out"
  grep -q 'KIND_VALUE_2999=2999}' "$work/bigenum/out/global.h" || fail "the long enumeration is not written whole"
  compile_headers "$work/bigenum/out"

  # Headers that name one another in a cycle: a base whose static methods
  # return its derived classes by value (the base's header declares them,
  # since the derived classes' headers include it), and a union nested in a
  # class whose members name its own nested structs, while the class after
  # it aliases them by the same names (the union comes before the aliases).
  # Functions of the namespace whose defaults make or name one of its
  # classes, which the namespace's header only declares: they lose those
  # defaults (and the ones before them), and keep the others. An alias of
  # a class's member is left out of that header, with what names it. A
  # class template aliasing a class whose nested class derives from it (a
  # metafunction's rebind) declares that class.
  mkdir -p "$work/cycles"
  cat >"$work/cycles/c.h" <<'CPP'
#include <cstdint>
namespace mp {
template <typename T> struct ident;
struct ident_rebind { template <typename U> struct apply : ident<U> {}; };
template <typename T> struct ident { typedef T type; typedef ident_rebind rebind; };
}
namespace num {
class FractionPrecision;
class Precision {
public:
    static FractionPrecision integer();
    static Precision unlimited();
    int kind;
    static const int kDigits = 6;
    typedef int Size;
private:
    union PrecisionUnion {
        struct FractionSettings { int digits; };
        struct IncrementSettings { std::uint64_t increment; };
        struct FractionSettings fraction;
        struct IncrementSettings increment;
    };
    typedef PrecisionUnion::FractionSettings FractionSettings;
    typedef PrecisionUnion::IncrementSettings IncrementSettings;
    PrecisionUnion fUnion;
};
class FractionPrecision : public Precision {
public:
    Precision withDigits(int digits) const;
};
class RoundedPrecision : public FractionPrecision {
public:
    int mode;
};
class Formatter {
public:
    RoundedPrecision rounded;
    Precision make(RoundedPrecision r);
};
Formatter makeFormatter(int width = 8, RoundedPrecision options = RoundedPrecision(), bool exact = false);
int digitsOf(int start = Precision::kDigits);
void show(const Formatter& f = {});
int apply(const Formatter* f = nullptr, int kind = 0);
typedef Precision::Size PrecisionSize;
const int kSizeBytes = sizeof(PrecisionSize);
PrecisionSize sizeOf(int digits);
}
CPP
  read_and_write "$work/cycles" "$work/cycles/c.h"
  compile_headers "$work/cycles/out"
  for kept in 'bool exact = false' 'int digitsOf(int start)' 'int apply(const Formatter* f = nullptr, int kind = 0)'; do
    grep -qF "$kept" "$work/cycles/out/num.h" || fail "the namespace's functions lost '$kept'"
  done
  # Templates the classes name that are no classes of the sources: a class
  # template only declared (with its defaults), an alias template of the
  # file level and one of a class. A base template whose default names a
  # member of another template through its parameter: a class holding one
  # derived from it includes that template too. A class template only
  # declared and an alias template of a namespace whose defaults name a
  # class of another namespace: the namespace's header declares that class
  # before them.
  mkdir -p "$work/tmpldecl"
  cat >"$work/tmpldecl/t.h" <<'CPP'
#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>
template <typename T> using Twin = std::pair<T, T>;
namespace opt { struct none { int v; }; }
namespace fw {
template <typename T, class A = std::allocator<T>> class Info;
template <typename, int> struct Tag;
template <typename T, typename P = opt::none> class Handle;
template <typename T, typename P = opt::none> using Ref = Handle<T, P>*;
class User {
public:
    Info<int>* info;
    Tag<char, 2>* tag;
    Twin<int> twin;
};
template <class... Args> struct Signature {
    template <std::size_t I> using Arg = typename std::tuple_element<I, std::tuple<Args...>>::type;
    Arg<0> first;
};
template <typename T> struct is_small { static const bool value = sizeof(T) <= 8; };
template <typename T, bool = is_small<T>::value> class Storage { public: T item; };
template <typename T> class Vector : public Storage<T> { public: int size; };
class Box { public: Vector<User> users; };
}
CPP
  read_and_write "$work/tmpldecl" "$work/tmpldecl/t.h"
  compile_headers "$work/tmpldecl/out"
  # A class holding another through a shared pointer, whose header comes
  # back round to the first through a member held by value and a nested
  # type: the shared pointer's class is declared, not included.
  mkdir -p "$work/smartcycle"
  cat >"$work/smartcycle/s.h" <<'CPP'
#include <memory>
#include <set>
namespace testing {
class ExpectationSet;
namespace internal { class ExpectationBase; }
class Expectation {
public:
    Expectation();
    bool operator==(const Expectation& rhs) const;
    class Less {
    public:
        bool operator()(const Expectation& lhs, const Expectation& rhs) const;
    };
    typedef ::std::set<Expectation, Less> Set;
    std::shared_ptr<internal::ExpectationBase> expectation_base_;
};
class ExpectationSet {
public:
    typedef Expectation::Set::const_iterator const_iterator;
    int size() const;
private:
    Expectation::Set expectations_;
};
namespace internal {
class ExpectationBase {
public:
    virtual ~ExpectationBase();
private:
    ExpectationSet immediate_prerequisites_;
};
}
}
CPP
  read_and_write "$work/smartcycle" "$work/smartcycle/s.h"
  compile_headers "$work/smartcycle/out"

  # A static-assert macro's typedef with an attribute after its name, and
  # the macro-shaped class template it names: declared only, with a
  # specialisation defined. The typedef keeps its name and type, and the
  # template and its specialisation get headers.
  mkdir -p "$work/sassert"
  cat >"$work/sassert/s.h" <<'CPP'
namespace rj {
template <bool x> struct STATIC_ASSERTION_FAILURE;
template <> struct STATIC_ASSERTION_FAILURE<true> { enum { value = 1 }; };
template <int x> struct StaticAssertTest {};
#define RJ_JOIN(X, Y) RJ_DO_JOIN(X, Y)
#define RJ_DO_JOIN(X, Y) X##Y
#define RJ_STATIC_ASSERT(x) \
    typedef ::rj::StaticAssertTest<sizeof(::rj::STATIC_ASSERTION_FAILURE<bool(x)>)> \
        RJ_JOIN(StaticAssertTypedef, __LINE__) __attribute__((unused))
template <typename Ch>
struct UTF16 {
    RJ_STATIC_ASSERT(sizeof(Ch) >= 2);
    Ch first;
};
}
CPP
  read_and_write "$work/sassert" "$work/sassert/s.h"
  compile_headers "$work/sassert/out"
  for header in STATIC_ASSERTION_FAILURE.h STATIC_ASSERTION_FAILURE_true_.h; do
    [ -f "$work/sassert/out/rj/$header" ] || fail "no header rj/$header: $(ls "$work/sassert/out/rj")"
  done

  # A namespace's typedefs that need a class's definition: one naming a
  # member of a template's instance (qsizetype, made from a class template
  # whose specialisations name the namespace's own qint64), one naming
  # that typedef in turn, and one of a template leaving out an argument
  # whose default names a member of another class (ulittle32_t). The
  # namespace's header cannot write them, as it only declares the classes,
  # and the classes' headers include it; the headers of the classes and
  # namespaces naming the typedefs must find them all the same.
  mkdir -p "$work/hosted"
  cat >"$work/hosted/q.h" <<'CPP'
#include <cstddef>
#include <cstdint>
typedef long long qint64;
typedef int qint32;
template <int> struct QIntegerForSize;
template <> struct QIntegerForSize<4> { typedef qint32 Signed; };
template <> struct QIntegerForSize<8> { typedef qint64 Signed; };
template <class T> struct QIntegerForSizeof : QIntegerForSize<sizeof(T)> {};
typedef QIntegerForSizeof<std::size_t>::Signed qsizetype;
typedef QIntegerForSizeof<void *>::Signed qptrdiff;
typedef qsizetype qlength;
namespace QtPrivate {
struct Range { qsizetype first; qlength count; };
}
class QByteArrayView {
public:
    qsizetype size() const;
    qptrdiff distance;
    qlength length;
    qint64 wide;
};
CPP
  cat >"$work/hosted/e.h" <<'CPP'
#include <cstddef>
#include <cstdint>
namespace lib {
namespace support {
enum endianness { big, little };
enum { aligned = 0, unaligned = 1 };
namespace detail {
template <class T, int alignment>
struct PickAlignment {
    enum { value = alignment == 0 ? alignof(T) : alignment };
};
template <typename ValueType, endianness Endian, std::size_t Alignment,
          std::size_t ALIGN = PickAlignment<ValueType, Alignment>::value>
struct packed_integral {
    ValueType value;
};
}
typedef detail::packed_integral<std::uint32_t, little, unaligned> ulittle32_t;
}
class Header {
public:
    support::ulittle32_t magic;
};
}
CPP
  read_and_write "$work/hosted" "$work/hosted/q.h" "$work/hosted/e.h"
  compile_headers "$work/hosted/out"
  for name in qsizetype qptrdiff qlength ulittle32_t; do
    grep -rqw "typedef .* $name;" "$work/hosted/out" || fail "the typedef $name is not written"
  done

  # A typedef naming a class through its namespace and a member of another
  # class (bool_<probe::wide>) goes after the class whose member it names:
  # after bool_, bool_'s header would include probe's before defining
  # bool_, and never, which probe's header includes and which derives from
  # bool_'s instance, would meet it incomplete.
  mkdir -p "$work/memberhost"
  cat >"$work/memberhost/h.h" <<'CPP'
namespace lib {
template <bool C> struct bool_ {
    static const bool value = C;
    typedef bool_ type;
};
typedef bool_<false> false_;
template <typename T> struct never : false_ {
};
namespace aux {
struct probe {
    static const bool wide = never<int>::value;
};
typedef lib::bool_<probe::wide> is_wide;
}
}
CPP
  read_and_write "$work/memberhost" "$work/memberhost/h.h"
  compile_headers "$work/memberhost/out"
  grep -q 'is_wide' "$work/memberhost/out/lib/aux/probe.h" || fail "is_wide is not written after probe"

  # A pointer declarator in brackets that ends the type (a pointer to a
  # data member, typedef int (dummy::*member_ptr);) keeps the name inside
  # the brackets: after them the typedef would be of a function.
  mkdir -p "$work/memberptr"
  cat >"$work/memberptr/m.h" <<'CPP'
namespace lib {
struct dummy { int n; };
typedef int (dummy::*member_ptr);
typedef int (*plain_ptr);
class user {
public:
    member_ptr m;
    plain_ptr p;
};
}
CPP
  read_and_write "$work/memberptr" "$work/memberptr/m.h"
  compile_headers "$work/memberptr/out"
  grep -rqF 'int(dummy::*member_ptr)' "$work/memberptr/out" || fail "member_ptr is not a pointer to a member"

  # A namespace declared inline by a macro holds its typedef in the
  # namespace around it, as the reader keeps it, while a function and a
  # class still name the typedef through it: the headers of both find it.
  mkdir -p "$work/inline"
  cat >"$work/inline/i.h" <<'CPP'
#define OPEN_NO_WIDE inline namespace no_wide {
#define CLOSE_NO_WIDE }
template <bool Wide> class BasicView { public: const char* data; };
OPEN_NO_WIDE
typedef BasicView<false> View;
CLOSE_NO_WIDE
no_wide::View viewOf(const char* text);
class Text {
public:
    no_wide::View view() const;
};
CPP
  read_and_write "$work/inline" "$work/inline/i.h"
  compile_headers "$work/inline/out"
  grep -q 'viewOf' "$work/inline/out/global.h" || fail "the function naming no_wide::View is not written"

  # A class nested in a class that holds the outer class by value, as
  # the sources define it after the outer class: defined inside, the outer
  # class would be incomplete there.
  mkdir -p "$work/nestedafter"
  cat >"$work/nestedafter/n.h" <<'CPP'
namespace lib {
class Bytes {
public:
    class Result;
    Result decode() const;
    int size;
};
class Bytes::Result {
public:
    Bytes decoded;
    bool ok;
};
}
CPP
  read_and_write "$work/nestedafter" "$work/nestedafter/n.h"
  compile_headers "$work/nestedafter/out"
  grep -q 'class Bytes::Result' "$work/nestedafter/out/lib/Bytes.h" || fail "Bytes::Result is not defined after Bytes"

  # Two classes whose functions take or give each other by value, one of
  # them naming the other's nested type: a function's declaration needs
  # the class it takes or gives declared only, so neither header includes
  # the other for it, and each compiles first. A class of a template
  # whose members were not read hosts no alias naming a member of it.
  mkdir -p "$work/signature"
  cat >"$work/signature/s.h" <<'CPP'
namespace re {
class Iterator;
class Pattern {
public:
    enum Kind { Plain, Wild };
    Iterator all(Pattern other) const;
    Kind kind() const;
};
class Iterator {
public:
    Pattern pattern() const;
    Pattern::Kind kind() const;
};
template <int N> struct count_ {
};
}
namespace use {
typedef re::count_<3>::type three;
}
CPP
  read_and_write "$work/signature" "$work/signature/s.h"
  compile_headers "$work/signature/out"
  grep -q 'three' "$work/signature/out/re/count_.h" && fail "an alias naming a member count_ lacks is written after it"

  # A class template declared ahead in another class's header, whose
  # defaults name that class (Handle<T, M = Keeper<T>> in Keeper's), comes
  # after a declaration of it. A nested primary template the source only
  # declares, with defaults, is declared among the members before the
  # specialisations defined outside the class, which take its access.
  mkdir -p "$work/ahead"
  cat >"$work/ahead/a.h" <<'CPP'
#include <type_traits>
namespace vx {
template <typename T> class Keeper;
template <typename T, typename M = Keeper<T>> class Handle;
template <typename T>
class Keeper {
public:
    typedef Handle<T, Keeper<T>> Kept;
    template <typename S, typename M> static void Copy(const Handle<S, M>& from, Kept* to);
};
template <typename T, typename M>
class Handle {
public:
    T* value;
    M traits;
};
struct Trait final {
    template <typename T> static int Ensure();
 private:
    template <typename T, bool = std::is_polymorphic<T>::value, bool = true>
    struct Dispatch;
};
template <typename T>
struct Trait::Dispatch<T, false, true> {
    void operator()(int& index);
};
template <typename T>
struct Trait::Dispatch<T, true, true> {
    void operator()(int& index);
};
}
CPP
  read_and_write "$work/ahead" "$work/ahead/a.h"
  compile_headers "$work/ahead/out"

  # Enumerators whose values name another class's enumerators: the
  # header includes that class. A simple name there is an enumerator of
  # the same enumeration, though a class has that name too (Font), which
  # includes the enumeration's class in turn.
  mkdir -p "$work/enumvalue"
  cat >"$work/enumvalue/e.h" <<'CPP'
class Info {
public:
    enum Endian { Big, Little, Native = Little };
    static const char* name();
};
class Stream {
public:
    enum Order { BigEndian = Info::Big, LittleEndian = Info::Little };
    Order order() const;
};
class MetaType;
class Font {
public:
    int size;
    MetaType::Type kind() const;
    static const int first = 1;
};
class MetaType {
public:
    enum Type { Bool = 1, Font = 64, FirstGui = Font };
    Type type;
};
CPP
  read_and_write "$work/enumvalue" "$work/enumvalue/e.h"
  compile_headers "$work/enumvalue/out"

  # A default value making a class template's instance from an int,
  # through its constructor taking a class that an int converts to: the
  # header defining the template includes that class, as the conversion
  # needs it whole.
  mkdir -p "$work/convert"
  cat >"$work/convert/f.h" <<'CPP'
class Flag {
public:
    Flag(int value);
    operator int() const;
private:
    int i;
};
template <typename Enum>
class Flags {
public:
    typedef Enum enum_type;
    Flags(Enum flags);
    Flags(Flag flag);
    int value() const;
private:
    int i;
};
class Widget {
public:
    enum RenderFlag { Background = 1, Children = 2 };
    typedef Flags<RenderFlag> RenderFlags;
    void render(RenderFlags flags = RenderFlags(Background | Children));
};
CPP
  read_and_write "$work/convert" "$work/convert/f.h"
  compile_headers "$work/convert/out"

  # A class template's constant whose value calls a function, which the
  # generated header declares without its body, is written without its
  # value, so it is no constant expression there: the alias, the member
  # and the array naming it as a template argument or a bound are left
  # out, the rest of the class is written: a field's default value
  # naming it need not be a constant expression.
  mkdir -p "$work/valueless"
  cat >"$work/valueless/t.h" <<'CPP'
#include <cstddef>
namespace lib {
constexpr std::size_t nextPower(std::size_t v) { return v < 2 ? 1 : 2 * nextPower(v / 2); }
template <std::size_t N> struct IntegerForSize { typedef unsigned Unsigned; };
template <std::size_t N> struct Storage { char bytes[N]; };
template <typename T>
struct TagInfo {
    static constexpr std::size_t alignment = alignof(T);
    static constexpr std::size_t tagSize = nextPower(alignment);
    using TagType = typename IntegerForSize<tagSize>::Unsigned;
    int bits;
    struct Header { std::size_t size = tagSize; int kind; };
    Header header;
    Storage<tagSize> storage;
    char raw[tagSize];
};
}
CPP
  read_and_write "$work/valueless" "$work/valueless/t.h"
  compile_headers "$work/valueless/out"
  for member in 'int bits;' 'struct Header {' 'Header header;'; do
    grep -qF "$member" "$work/valueless/out/lib/TagInfo.h" || fail "TagInfo's $member is not written"
  done

  # A member function template whose head compares in parentheses
  # ((sizeof(T) >= sizeof(long))): the ">" there closes no head.
  mkdir -p "$work/comparing"
  cat >"$work/comparing/c.h" <<'CPP'
#include <type_traits>
namespace lib {
class Archive {
public:
    template <typename T, std::enable_if_t<std::is_arithmetic<T>::value &&
                                           (sizeof(T) >= sizeof(long double) || sizeof(T) >= sizeof(long long)),
                                           int> = 0>
    void saveValue(T const& t);
    template <typename T, std::enable_if_t<(sizeof(T) < 4) && (sizeof(T) > 1), int> = 0>
    void saveSmall(T t);
};
}
CPP
  read_and_write "$work/comparing" "$work/comparing/c.h"
  compile_headers "$work/comparing/out"

  # Classes held through std::unique_ptr by value are included whole: an
  # object a default argument makes (Options::Default(), Flags()) is
  # destroyed there, which deletes them.
  mkdir -p "$work/owned"
  cat >"$work/owned/o.h" <<'CPP'
#include <memory>
#include <unordered_map>
#include <vector>
namespace lib {
class Space {
public:
    virtual ~Space();
    int index;
};
class Flag {
public:
    virtual ~Flag();
    char letter;
};
class Heap {
public:
    struct Options {
        std::vector<std::unique_ptr<Space>> spaces;
        static Options Default();
    };
    typedef std::unordered_map<char, std::unique_ptr<Flag>> Flags;
    static std::unique_ptr<Heap> Create(Options options = Options::Default(), Flags flags = Flags());
};
}
CPP
  read_and_write "$work/owned" "$work/owned/o.h"
  compile_headers "$work/owned/out"

  # A trait specialised for a class whose header names the trait's
  # members through that instance: the specialisation declares the class
  # (a template argument may be incomplete) rather than include its header,
  # which includes the specialisation's. A class holding an instance of a
  # template only declared by value includes the specialisation its
  # arguments fit.
  mkdir -p "$work/special"
  cat >"$work/special/s.h" <<'CPP'
namespace lib {
template <typename T> struct traits { static const int value = 0; typedef T type; };
class Shape;
template <> struct traits<Shape> { typedef Shape type; enum { size = 4 }; Shape* last; };
class Shape {
public:
    int corners[traits<Shape>::size];
    traits<Shape>::type* self;
};
template <typename T> struct hash;
class Key { public: int k; };
template <> struct hash<Key> { int operator()(const Key& k) const; Key kept; };
class Table { public: hash<Key> h; };
}
CPP
  read_and_write "$work/special" "$work/special/s.h"
  compile_headers "$work/special/out"

  # An include naming a file by its place beside the file read, out of its
  # folder, where no include folder holds it: from the generated tree the
  # path names nothing, so it is not written.
  mkdir -p "$work/relative/lib/api" "$work/relative/lib/detail"
  printf 'namespace lib { namespace detail { typedef int count_type; } }\n' >"$work/relative/lib/detail/x.hpp"
  printf '#include "../detail/x.hpp"\nnamespace lib { class Counter { public: int n; }; }\n' \
    >"$work/relative/lib/api/a.hpp"
  read_and_write "$work/relative" "$work/relative/lib/api/a.hpp"
  grep -rqF '../detail/x.hpp' "$work/relative/out" && fail "a path out of the read file's folder is written"
  compile_headers "$work/relative/out"

  # A class's friends are written back: the friend's own header uses the
  # class's private members (a private typedef naming a set of them).
  mkdir -p "$work/friends"
  cat >"$work/friends/f.h" <<'CPP'
#include <set>
namespace lib {
class Registry;
class Entry {
public:
    struct Less {
        bool operator()(const Entry& a, const Entry& b) const;
    };
private:
    friend class Registry;
    friend struct Visitor;
    typedef std::set<Entry, Less> Set;
    int id;
};
class Registry {
public:
    typedef Entry::Set::const_iterator const_iterator;
    Entry::Set entries;
};
}
CPP
  read_and_write "$work/friends" "$work/friends/f.h"
  compile_headers "$work/friends/out"

  # A namespace's using-declaration of a name no generated header declares
  # in the namespace it names is left out: a function that namespace's
  # header leaves out (paint, whose parameter names a member of a class
  # that header only declares) and a constant the reader does not read
  # (tag). Those of a function, a class and a name of the standard library
  # are written.
  mkdir -p "$work/usings"
  cat >"$work/usings/u.h" <<'CPP'
#include <utility>
namespace lib {
namespace detail {
class Box {
public:
    enum Kind { Round, Square };
};
struct Tag {
    struct init_tag {};
    explicit Tag(init_tag) {}
};
const Tag tag ((Tag::init_tag()));
void paint(Box::Kind kind);
int size(int n);
}
using detail::paint;
using detail::size;
using detail::tag;
using detail::Tag;
using std::swap;
int area(int n);
}
CPP
  read_and_write "$work/usings" "$work/usings/u.h"
  compile_headers "$work/usings/out"
  for using in 'using detail::size;' 'using detail::Tag;' 'using std::swap;'; do
    grep -qF "$using" "$work/usings/out/lib.h" || fail "lib.h's $using is not written"
  done

  # A C library's functions, renamed by macros as a versioned library
  # renames its entry points, are declared in the global header under the
  # names the macros make, which a class of the library names (a smart
  # pointer closing through one). Members declared with an enumeration's
  # body are typed by it, those of an unnamed one passed over; a typedef of
  # a tagged enumeration keeps its tag; a type named like a macro is a type.
  # A directive's continued line read as code at file level is passed over,
  # not taken for a function that swallows the namespace after it.
  mkdir -p "$work/cfuncs"
  cat >"$work/cfuncs/c.h" <<'CPP'
#include <stdio.h>
#ifndef HAS_RVALUE
#if defined(__clang__)
#define HAS_RVALUE 1
#elif (defined(__GNUC__) && (__GNUC__ >= 4)) || \
      (defined(_MSC_VER) && _MSC_VER >= 1600)
#define HAS_RVALUE 1
#endif
#endif
namespace lib { enum Type { kNull = 0 }; struct Value { Type type; }; }
#define U_CAPI extern "C"
#define U_EXPORT2
#define utrans_close utrans_close_72
#define utrans_open utrans_open_72
typedef void* UTransliterator;
typedef enum UErrorCode { U_ZERO_ERROR = 0, U_FAILURE = 1 } UErrorCode;
U_CAPI void U_EXPORT2 utrans_close(UTransliterator* trans);
U_CAPI UTransliterator* U_EXPORT2 utrans_open(const char* id, enum UErrorCode* status);
U_CAPI FILE* u_fopen(const char* name);
typedef int (*UNESCAPE_CHAR_AT)(int offset, void* context);
U_CAPI int U_EXPORT2 u_unescapeAt(UNESCAPE_CHAR_AT charAt, int* offset);
extern "C" {
int plain_c(int a, double b);
}
static inline int helper(int x) { return x + 1; }
int table[4];
typedef struct Node {
    struct Node* next;
    enum Kind { KIND_A, KIND_B } kind, *kinds;
    enum { FLAG_ON, FLAG_OFF } flag;
    int after;
} Node;
namespace icu {
template <typename T, void (*closeFunction)(T*)>
class LocalOpenPointer {
public:
    T* ptr;
};
class LocalUTransliteratorPointer : public LocalOpenPointer<UTransliterator, utrans_close> {
public:
    explicit LocalUTransliteratorPointer(UTransliterator* p = nullptr);
    void reset(decltype(&utrans_close) closer);
};
}
CPP
  read_and_write "$work/cfuncs" "$work/cfuncs/c.h"
  compile_headers "$work/cfuncs/out"
  for form in 'void utrans_close_72(UTransliterator* trans);' 'int plain_c(int a, double b);' \
    'int u_unescapeAt(UNESCAPE_CHAR_AT charAt, int* offset);' \
    'typedef enum UErrorCode{U_ZERO_ERROR=0,U_FAILURE=1} UErrorCode;'; do
    grep -qxF "    $form" "$work/cfuncs/out/global.h" || fail "global.h lacks '$form'"
  done
  for form in 'enum Kind kind;' 'enum Kind* kinds;' 'int after;'; do
    grep -qxF "    $form" "$work/cfuncs/out/Node.h" || fail "Node.h lacks '$form': $(grep -F "${form##* }" "$work/cfuncs/out/Node.h")"
  done

  # A run's cells are kept until it ends, so what the generator makes must
  # grow with the project, not with the square of a name's length: thirty
  # specialisations with arguments of 1,800 characters are written under a
  # cell heap of 16 MB (a file name made a byte at a time took 50 MB).
  mkdir -p "$work/lowmem/config/Brindlex"
  printf '[Software\\Brindlex\\Quillmark8\\Profile]\nScriptMemory=16\n' >"$work/lowmem/config/Brindlex/Quillmark8.ini"
  {
    printf 'namespace lib {\ntemplate <int K, typename... Ts> class Box { public: int n; };\n'
    for k in $(seq 0 29); do
      printf 'template <> class Box<%s, %s> { public: int m; };\n' "$k" "$(printf 'int*, %.0s' $(seq 1 299))int*"
    done
    printf '}\n'
  } >"$work/lowmem/long.h"
  XDG_CONFIG_HOME="$work/lowmem/config" read_and_write "$work/lowmem" "$work/lowmem/long.h"
  [ "$(find "$work/lowmem/out" -name '*.h' | wc -l)" = 31 ] ||
    fail "the long specialisations are not written: $(grep -i error "$work/stderr")"
  compile_headers "$work/lowmem/out"

  # A class deriving from a namespace's type alias (typedef BoolType<false>
  # FalseType;) keeps its base whether its file is read before or after
  # the alias's: its header includes the namespace's header, which declares
  # the alias, and the header of the class the alias names, which the base
  # needs whole.
  mkdir -p "$work/alias"
  cat >"$work/alias/a.h" <<'CPP'
namespace rj { namespace internal {
template <typename T> struct IsBig : FalseType {};
} }
CPP
  cat >"$work/alias/m.h" <<'CPP'
namespace rj { namespace internal {
template <bool Cond> struct BoolType { static const bool Value = Cond; };
typedef BoolType<true> TrueType;
typedef BoolType<false> FalseType;
template <typename T, typename U> struct IsSame : FalseType {};
template <typename T> struct IsSame<T, T> : TrueType {};
} }
CPP
  for order in "a.h m.h" "m.h a.h"; do
    rm -rf "$work/alias/out"
    printf "$work/alias/%s\n" $order >"$work/alias/files.txt"
    new_project "$work/alias/alias.pro" Classes
    run "reading $order" "$work/alias/alias.pro" -revLang=C++ -revModel=Classes -add="$work/alias/files.txt" -save
    run "writing the headers of $order" "$work/alias/alias.pro" -script=CodeGen/CppHeaders.vxs \
      "-scope=All Models" -folder="$work/alias/out"
    for header in IsBig.h IsSame.h; do
      grep -qF ': public FalseType' "$work/alias/out/rj/internal/$header" ||
        fail "$header lost its base ($order)"
    done
    grep -qE '^ *typedef BoolType<false> FalseType;$' "$work/alias/out/rj/internal.h" ||
      fail "internal.h lost FalseType ($order)"
    compile_headers "$work/alias/out"
  done

  make_library cpp
  run "the library's headers" "$work/cpp.pro" -script=CodeGen/CppHeaders.vxs "-scope=All Models" \
    -folder=cpp
  # Two classes named Item in two namespaces, each in its namespace's folder;
  # the class template Pair although its tool writes no code; no header for
  # the namespace lib::core and none for lib but that of its type Millis;
  # the specialisation Node<int, int> in a header of its own, the class
  # nested in Tree inside Tree's.
  [ "$(cd cpp && find . -type f | sort | tr '\n' ' ')" = \
    "./Registry.h ./lib.h ./lib/core/Item.h ./lib/core/Node.h ./lib/core/Node_int_int_.h ./lib/core/Tree.h ./lib/core/Visitor.h ./lib/util/Columns.h ./lib/util/Elem.h ./lib/util/Elem_Tuple_Ts___.h ./lib/util/Item.h ./lib/util/Pair.h ./lib/util/Probe.h ./lib/util/Table.h ./lib/util/Tuple.h " ] ||
    fail "the headers are: $(cd cpp && find . -type f | sort)"
  for line in "    class Cursor {" "    template <typename F> void Walk(F&& f);" "    void(*onChange)(int);"; do
    grep -qxF "$line" cpp/lib/core/Tree.h || fail "Tree.h lacks: $line"
  done
  grep -qxF "class Node<int, int> {" cpp/lib/core/Node_int_int_.h || fail "the specialisation is not one"
  grep -qxF "    class Edge : public Link {" cpp/lib/core/Node.h ||
    fail "a nested class does not derive from its sibling by its name"
  grep -qxF "    typedef std::int64_t Millis;" cpp/lib.h || fail "the namespace's type is missing"
  grep -qxF "    template <typename T, std::size_t N = 2> using Span = std::array<T, N>;" cpp/lib.h &&
    grep -qxF "#include <array>" cpp/lib.h || fail "the namespace's alias template is not one"
  # The namespace's functions after its types: a template defined with its
  # code, an overload, inline and static functions with code; none that
  # names a class nested in another, which lib.h cannot declare. Registry's
  # default value calls one: its header includes lib.h.
  for line in "    template <typename T, typename U = T> T Clamp(const T& value, U limit = U()) {" \
    "        return value < limit ? value : T(limit);" "    int Clamp(int value);" \
    "    inline int Twice(int x) { return 2 * x; }" \
    "    static inline std::string Describe(const core::Tree& tree, const char marks[]) {"; do
    grep -qxF "$line" cpp/lib.h || fail "lib.h lacks: $line"
  done
  grep -qF "Walker" cpp/lib.h && fail "lib.h declares a function of a nested class's type"
  grep -qxF '#include "lib.h"' cpp/Registry.h || fail "Registry.h does not include lib.h for lib::Twice"
  for line in "    typedef void(*Hook)(int);" "    typedef lib::util::Item Maker(const std::string&);"; do
    grep -qxF "$line" cpp/Registry.h || fail "Registry.h lacks: $line"
  done
  grep -qF "class Tree : public Node<std::string, int> {" cpp/lib/core/Tree.h ||
    fail "the template base lost its arguments"
  # Template parameters as their kinds declare them: a template template
  # parameter, a value with its default, packs, a pack expanded in a base.
  # The defaults are given once, by whichever declaration comes first
  # (Registry.h declares Table ahead of its header and uses it without them).
  grep -qxF "template <typename Row, template <typename> class Store, std::size_t N = 4, typename... Cols> class Table;" \
    cpp/lib/util/Table.h || fail "Table's parameters lost their kinds"
  grep -qxF "template <typename Row, template <typename> class Store, std::size_t N, typename... Cols>" \
    cpp/lib/util/Table.h || fail "Table's definition repeats its defaults"
  grep -qxF "#ifndef DECLARED_lib_util_Table" cpp/Registry.h || fail "Registry.h does not declare Table with its defaults"
  grep -qxF "class Columns : public Tuple<Ts...> {" cpp/lib/util/Columns.h ||
    fail "the pack is not expanded in the base"
  # A primary template only declared stays a declaration, in its header and
  # in its class; bases inside an instance of a template and expanded from
  # a pack keep what the link records; a decltype type keeps its name out.
  grep -qxF "template <typename, typename... Rest> class Elem;" cpp/lib/util/Elem.h &&
    ! grep -qF "Members of Elem " cpp/lib/util/Elem.h || fail "the declared primary is defined"
  grep -qxF "class Elem<Tuple<Ts...>> : public Tuple<Ts...>::type, public Columns<Ts>... {" \
    cpp/lib/util/Elem_Tuple_Ts___.h || fail "the specialisation's bases lost their text"
  [ "$(grep -c "class Slot" cpp/Registry.h)" = 2 ] && grep -qxF "    template <typename T> class Slot;" cpp/Registry.h ||
    fail "the member class template is not declared once before its specialisation"
  grep -qxF "    typedef decltype(std::declval<void(*)(Ts...)>()) First;" cpp/lib/util/Tuple.h ||
    fail "a decltype type took the name inside"
  grep -qxF "    static const double scale;" cpp/lib/core/Node.h ||
    fail "a static double constant keeps its value in the class"
  grep -qxF "    static const unsigned int limit = 8;" cpp/lib/core/Node.h ||
    fail "a static integral constant lost its value"
  grep -qxF "    static constexpr auto unit = 1.5;" cpp/lib/core/Node.h ||
    fail "a static member of a deduced type lost its value"
  # Members written after what their declarations name; a union as the
  # reader keeps it.
  for line in "    typedef union{T value_;long bits_;} Raw;" "    template <typename M, bool B = Probe::Fits<M>()>"; do
    grep -qxF "$line" cpp/lib/util/Probe.h || fail "Probe.h lacks: $line"
  done
  # A base declared elsewhere (no header of its own) by its standard header.
  grep -qxF "#include <type_traits>" cpp/Registry.h && grep -qF "class Registry : public ::std::false_type {" cpp/Registry.h ||
    fail "Registry.h does not derive from std::false_type by its header"
  printf '    int hand_ = 0;\n' >"$work/hand"
  sed -i "/USER CODE BEGIN Tree/r $work/hand" cpp/lib/core/Tree.h
  run "the library's headers again" "$work/cpp.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder=cpp
  grep -qxF "    int hand_ = 0;" cpp/lib/core/Tree.h || fail "the user's member is gone"
  compile_headers "$work/cpp"
else
  echo "g++ is not installed: the generated headers are not compiled"
fi

if command -v javac >/dev/null; then
  make_library java
  run "the library's Java files" "$work/java.pro" -script=CodeGen/JavaClasses.vxs \
    "-scope=All Models" -folder=java
  # One file per top-level class in its package's folder; the nested class
  # inside its outer class; no file for the package util, nor for the
  # stand-in of Counter, which would hide the real class in lib.util.
  [ "$(cd java && find . -type f | sort)" = \
    $'./lib/core/Base.java\n./lib/core/Counter.java\n./lib/core/Shape.java\n./lib/core/Tree.java\n./lib/core/Unit.java\n./lib/util/Item.java' ] ||
    fail "the Java files are: $(cd java && find . -type f | sort)"
  sed -i 's|^        return 0;$|        return children.size();|' java/lib/core/Tree.java
  sed -i 's|^        step = START;$|        step = START + 1;|' java/lib/core/Counter.java
  run "the library's Java files again" "$work/java.pro" -script=CodeGen/JavaClasses.vxs \
    "-scope=All Models" -folder=java
  grep -qxF "        return children.size();" java/lib/core/Tree.java || fail "the user's method body is gone"
  grep -qxF "        step = START + 1;" java/lib/core/Counter.java ||
    fail "the user's initializer block is gone"
  # The imports the class's source named are kept, each once.
  [ "$(grep -c '^import java.util.Objects;$' java/lib/util/Item.java)" = 1 ] ||
    fail "Item.java does not import java.util.Objects once"
  # Names used only in a method body are imported: the standard library's
  # and the project's class of another package, over the stand-in of its
  # name in the file's own package, and static members named without their
  # class.
  for import in java.util.Objects lib.core.Counter "static lib.core.Shape.LIMIT" \
    "static lib.core.Unit.DAYS" java.util.Map.Entry "static java.util.Map.entry" \
    java.util.concurrent.Callable; do
    grep -qxF "import $import;" java/lib/util/Item.java || fail "Item.java does not import $import"
  done
  for method in "double area();" "default double twice() {" "static double unit() {"; do
    grep -qxF "    $method" java/lib/core/Shape.java || fail "Shape.java has no method $method"
  done
  grep -qxF "class Tree extends Base<Long> implements Shape {" java/lib/core/Tree.java ||
    fail "Tree.java does not derive from Base<Long>"
  grep -qxF "public abstract class Base<S extends Number> {" java/lib/core/Base.java ||
    fail "Base.java lost its type parameter's bound"
  # An enumeration with its constants first; fields drawn as links.
  grep -qxF "public enum Unit {" java/lib/core/Unit.java || fail "Unit.java holds no enum"
  grep -qxF "    FOREVER(-1){public boolean endless(){return true;}};" java/lib/core/Unit.java ||
    fail "Unit.java lost a constant's class body"
  # A far end of many ("n", "0..*", "1..2") is an array, one of at most one
  # a single reference whatever the near end counts.
  for field in "private Counter counter;" "public Shape[] shapes;" "public Unit[] units;" \
    "public Unit[] pair;" "public Counter spare;"; do
    grep -qxF "    $field" java/lib/core/Tree.java || fail "Tree.java has no field $field"
  done
  # The initializer blocks come after the fields they assign (javac checks
  # that the final fields are assigned).
  for line in "    static {" "            START = s;" "    {"; do
    grep -qxF "$line" java/lib/core/Counter.java || fail "Counter.java lacks: $line"
  done
  javac -d "$work/classes" -sourcepath java $(find java -name '*.java') >"$work/javac.txt" 2>&1 ||
    { fail "the Java files do not compile"; head -30 "$work/javac.txt"; }
else
  echo "javac is not installed: the generated Java files are not compiled"
fi

# Classes reverse-engineered out of the installed GoogleTest headers and
# generated again as headers. Not every header compiles yet: the count that
# does must not fall below what the reader and the generator reach today.
# At least gtest_floor headers compile and at most gtest_ceiling do not.
# Classes the run never declared (bases named only, a platform's branch not
# taken) get no header, so the total falls as the reader mends: the count
# of failures is the measure that only falls.
gtest_floor=185
gtest_ceiling=0
if command -v g++ >/dev/null && [ -d /usr/include/gtest ]; then
  new_project "$work/gtest.pro" Classes
  find /usr/include/gtest -name '*.h' | sort >"$work/gtest-files.txt"
  run "reverse-engineering GoogleTest" "$work/gtest.pro" -revLang=C++ -revModel=Classes \
    -add="$work/gtest-files.txt" -save
  run "the GoogleTest headers" "$work/gtest.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder=gtest
  compile_each "$work/gtest"
  total=$(wc -l <"$work/compiled.txt") compiled=$(grep -c ' ok$' "$work/compiled.txt")
  echo "GoogleTest: $compiled of $total generated headers compile"
  [ "$compiled" -ge "$gtest_floor" ] ||
    fail "only $compiled of $total GoogleTest headers compile (at least $gtest_floor did)"
  [ $((total - compiled)) -le "$gtest_ceiling" ] ||
    fail "$((total - compiled)) GoogleTest headers do not compile (at most $gtest_ceiling did not)"
fi

# Classes reverse-engineered out of the installed headers of a template
# library no other check is written on (cereal: archives, traits, type
# adapters) and generated again as headers: at least cereal_floor percent
# of them compile, the figure the reader and the generator reach today
# (the rest name macros and classes the library makes with macros, which
# the model does not hold). Only the library's headers that g++ compiles on
# their own are read, with the library's headers they include: those of a
# library not installed (boost) or that g++ rejects by themselves cannot
# come back compiling. Each failing header's first error is shown.
cereal_floor=97
if command -v g++ >/dev/null && [ -d /usr/include/cereal ]; then
  new_project "$work/cereal.pro" Classes
  # shellcheck disable=SC2016
  find /usr/include/cereal -name '*.hpp' -o -name '*.h' | sort | xargs -P "$(nproc)" -d '\n' -n 1 sh -c '
    one=$(mktemp "$work/oneXXXXXX.cpp")
    printf "#include \"%s\"\n" "$1" >"$one"
    g++ -std=c++17 -fsyntax-only "$one" >/dev/null 2>&1 &&
      g++ -std=c++17 -M "$one" 2>/dev/null | tr " \\\\" "\n\n" | grep "^/usr/include/cereal/"
    rm -f "$one"' sh | sort -u >"$work/cereal-files.txt"
  # The reader reports the declarations it cannot read yet (and exits 1);
  # the rest of the library is in the project all the same.
  "$app" "$work/cereal.pro" -revLang=C++ -revModel=Classes -add="$work/cereal-files.txt" -save \
    -batch -exit >"$work/stdout" 2>"$work/stderr"
  grep -F "*** ERROR" "$work/stderr" | sort -u | sed 's/^/cereal: the reader: /'
  run "the cereal headers" "$work/cereal.pro" -script=CodeGen/CppHeaders.vxs \
    "-scope=All Models" -folder=cereal
  written=$(sed -n 's/.*C++ headers written: \([0-9]*\).*/\1/p' "$work/stderr" "$work/stdout" | head -1)
  compile_each "$work/cereal"
  total=0 compiled=0
  while read -r line; do
    header=${line% *} status=${line##* }
    total=$((total + 1))
    if [ "$status" = ok ]; then
      compiled=$((compiled + 1))
    else
      echo "cereal: $header: $(grep -m1 'error' "$work/gcc/$total.txt")"
    fi
  done <"$work/compiled.txt"
  echo "cereal: $compiled of $total generated headers compile"
  [ "$total" -gt 0 ] && [ $((compiled * 100)) -ge $((cereal_floor * total)) ] ||
    fail "only $compiled of $total cereal headers compile (at least $cereal_floor% must)"
  [ -z "$written" ] || [ "$written" = "$total" ] ||
    fail "the run reports $written cereal headers written for $total files"
fi

# Recent Java declarations reverse-engineered and generated again: a sealed
# interface with its permits clause and a record nested in it, a non-sealed
# class, a generic record, a base named through its outer class declared in
# a file read later, and a library's nested interface. Also an inner class
# (not static: it reads its outer instance's field and type parameter) and
# a class that holds nothing but nested classes, which is a class, not a
# package. javac compiles the generated files; no file is written for a
# type the sources only name.
if command -v javac >/dev/null; then
  mkdir -p "$work/modern/p"
  cat >"$work/modern/p/Shape.java" <<'JAVA'
package p;
public sealed interface Shape permits Shape.Circle, Box {
    double area();
    record Circle(double r) implements Shape {
        public double area() { return r * r * 3; }
    }
}
JAVA
  cat >"$work/modern/p/Box.java" <<'JAVA'
package p;
import java.nio.file.WatchEvent;
import java.util.Spliterator;
public non-sealed class Box implements Shape, Cloneable, Comparable<Box> {
    public double w;
    public int compareTo(Box o) { return 0; }
    public Spliterator<Box> parts;
    public double area() { return w * w; }
    static final class Kind<T> implements WatchEvent.Kind<T> {
        public String name() { return "k"; }
        public Class<T> type() { return null; }
    }
}
JAVA
  cat >"$work/modern/p/Pair.java" <<'JAVA'
package p;
public record Pair<A, B>(A first, B second) implements Comparable<Pair<A, B>> {
    static final int LIMIT = 3;
    public int compareTo(Pair<A, B> o) { return 0; }
}
JAVA
  cat >"$work/modern/p/Op.java" <<'JAVA'
package p;
public class Op extends Sink.Chained implements java.io.Serializable { public int step; }
JAVA
  cat >"$work/modern/p/Sink.java" <<'JAVA'
package p;
public class Sink {
    public int size() { return 0; }
    public static class Chained { public int depth; }
}
JAVA
  cat >"$work/modern/p/Outer.java" <<'JAVA'
package p;
public class Outer<E> {
    int count;
    E first;
    class Cursor implements java.util.Iterator<E> {
        public boolean hasNext() { return count > 0; }
        public E next() { return first; }
    }
    interface Visitor { class Default { public int depth; } }
}
JAVA
  cat >"$work/modern/p/Holders.java" <<'JAVA'
package p;
final class Holders {
    static class A { public int a; }
    static final class B extends A { }
}
JAVA
  # A sealed class whose permitted subclass is not read; two classes'
  # nested classes of one name, each named by a field of its outer class; an
  # inner class of a generic class extended inside it; a static import on
  # demand giving a name a class of the project also has as a static field.
  cat >"$work/modern/p/Lone.java" <<'JAVA'
package p;
public sealed class Lone permits Gone { public int n; }
JAVA
  cat >"$work/modern/p/Queues.java" <<'JAVA'
package p;
public class Queues {
    static class First { static class Node { int a; Node next; } Node head; int first() { return head.a; } }
    static class Second { static class Node { String b; } Node head; int second() { return head.b.length(); } }
}
JAVA
  cat >"$work/modern/p/Gen.java" <<'JAVA'
package p;
public class Gen<K> {
    K key;
    abstract class Iter<T> { abstract T get(); }
    final class KeyIter extends Iter<K> { K get() { return key; } }
}
JAVA
  cat >"$work/modern/p/Cal.java" <<'JAVA'
package p;
import static java.util.Calendar.*;
public class Cal { public int field() { return YEAR + MONTH; } }
JAVA
  cat >"$work/modern/p/Fields.java" <<'JAVA'
package p;
public class Fields { public static final String YEAR = "y"; }
JAVA
  new_project "$work/modern.pro" Classes
  printf '%s\n' "$work"/modern/p/{Shape,Box,Pair,Op,Sink,Outer,Holders,Lone,Queues,Gen,Cal,Fields}.java >"$work/modern-files.txt"
  run "reverse-engineering recent Java" "$work/modern.pro" -revLang=Java -revModel=Classes \
    -add="$work/modern-files.txt" -save
  run "the recent Java files" "$work/modern.pro" -script=CodeGen/JavaClasses.vxs \
    "-scope=All Models" -folder=modern-out
  [ "$(cd modern-out && find . -type f | sort)" = \
    $'./p/Box.java\n./p/Cal.java\n./p/Fields.java\n./p/Gen.java\n./p/Holders.java\n./p/Lone.java\n./p/Op.java\n./p/Outer.java\n./p/Pair.java\n./p/Queues.java\n./p/Shape.java\n./p/Sink.java' ] ||
    fail "the recent Java files are: $(cd modern-out && find . -type f | sort)"
  for line in "public sealed interface Shape permits p.Shape.Circle, Box {" \
    "    static record Circle(double r) implements Shape {"; do
    grep -qxF "$line" modern-out/p/Shape.java || fail "Shape.java lacks: $line"
  done
  grep -qxF "public non-sealed class Box implements Shape, Cloneable, Comparable<Box> {" \
    modern-out/p/Box.java || fail "Box.java is not non-sealed with its interfaces in order"
  grep -qxF "    static final class Kind<T> implements WatchEvent.Kind<T> {" modern-out/p/Box.java ||
    fail "Kind does not implement WatchEvent.Kind"
  grep -qxF "public record Pair<A, B>(A first, B second) implements Comparable<Pair<A,B>> {" \
    modern-out/p/Pair.java || fail "Pair.java holds no record"
  grep -qxF "public class Op extends p.Sink.Chained implements java.io.Serializable {" \
    modern-out/p/Op.java || fail "Op does not extend Sink.Chained and implement java.io.Serializable"
  grep -qE '^    class Cursor ' modern-out/p/Outer.java || fail "Cursor is not an inner class of Outer"
  grep -qE '^        static class Default ' modern-out/p/Outer.java || fail "Default is not nested in Visitor"
  grep -qF "Fields.YEAR" modern-out/p/Cal.java && fail "Cal.java imports YEAR from Fields"
  grep -qE "^public (sealed )?class Lone" modern-out/p/Lone.java && ! grep -qF "sealed" modern-out/p/Lone.java ||
    fail "Lone.java is sealed without a subclass: $(grep 'class Lone' modern-out/p/Lone.java)"
  javac -d "$work/modern-classes" $(find modern-out -name '*.java') >"$work/javac-modern.txt" 2>&1 ||
    { fail "the recent Java files do not compile"; head -30 "$work/javac-modern.txt"; }
fi

# Packages of the installed JDK's sources, reverse-engineered and generated
# again: java.time (with its subpackages), java.util.stream (nested
# interfaces named through their outer ones, inner classes, a class holding
# only nested classes), java.lang.constant (sealed interfaces and a
# non-sealed class) and jdk.net (a record). javac finds no syntax error in
# any file, every class name resolves, and the files compile without an
# error: the count of javac's errors may not rise above the ceiling, what
# the reader and the generator reach today (none with this machine's javac).
jdk_ceiling=0
jdk_classes_ceiling=0
jdk_src=
command -v javac >/dev/null &&
  jdk_src="$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")/lib/src.zip"
if [ -n "$jdk_src" ] && [ -f "$jdk_src" ] && command -v unzip >/dev/null; then
  # name, module, folder in the module
  for package in "java.time java.base java/time" "java.util.stream java.base java/util/stream" \
    "java.lang.constant java.base java/lang/constant" "jdk.net jdk.net jdk/net"; do
    read -r name module folder <<<"$package"
    mkdir -p "$work/jdk-$name"
    unzip -q "$jdk_src" "$module/$folder/*" -d "$work/jdk-$name"
    new_project "$work/$name.pro" Classes
    find "$work/jdk-$name" -name '*.java' | sort >"$work/$name-files.txt"
    run "reverse-engineering $name" "$work/$name.pro" -revLang=Java -revModel=Classes \
      -add="$work/$name-files.txt" -save
    run "the $name files" "$work/$name.pro" -script=CodeGen/JavaClasses.vxs \
      "-scope=All Models" -folder="out-$name"
    [ -n "$(find "out-$name" -name '*.java')" ] || fail "no Java file was written for $name"
    javac -Xmaxerrs 100000 --patch-module "$module=out-$name" -d "$work/classes-$name" \
      $(find "out-$name" -name '*.java') >"$work/javac-$name.txt" 2>&1
    grep -E 'error: (illegal start|.* expected$|unclosed|not a statement|reached end of file|malformed|illegal character|orphaned|illegal underscore)' \
      "$work/javac-$name.txt" >"$work/syntax.txt" &&
      { fail "the $name files have syntax errors"; head -20 "$work/syntax.txt"; }
    errors=$(grep -c ': error: ' "$work/javac-$name.txt")
    classes=$(grep -cE '^ +symbol: +class ' "$work/javac-$name.txt")
    echo "$name: $(find "out-$name" -name '*.java' | wc -l) files, javac reports $errors errors, $classes of them classes not found"
    [ "$errors" -le "$jdk_ceiling" ] ||
      { fail "javac reports $errors errors in the $name files (at most $jdk_ceiling did)"; grep -m10 ': error: ' "$work/javac-$name.txt"; }
    [ "$classes" -le "$jdk_classes_ceiling" ] ||
      fail "javac finds $classes class names of the $name files nowhere (at most $jdk_classes_ceiling did)"
  done
  grep -qE '^public sealed interface ConstantDesc permits ' out-java.lang.constant/java/lang/constant/ConstantDesc.java ||
    fail "ConstantDesc is not sealed"
  grep -qE '^public record UnixDomainPrincipal\(' out-jdk.net/jdk/net/UnixDomainPrincipal.java ||
    fail "UnixDomainPrincipal is not a record"
fi

# The documentation into a relative folder, run from a folder beside the
# project's: the images are beside the pages that show them.
mkdir -p "$work/project" "$work/elsewhere"
cp "$fixtures/Shapes.pro" "$work/project/"
(cd "$work/elsewhere" && "$app" ../project/Shapes.pro -batch -script=DocGen/HtmlPages.vxs \
  "-scope=All Models" -folder=doc -exit >"$work/stdout" 2>"$work/stderr") ||
  { fail "the documentation batch exited $?"; cat "$work/stderr"; }
images=0
for page in "$work"/elsewhere/doc/*.html; do
  while IFS= read -r src; do
    images=$((images + 1))
    [ -f "$(dirname "$page")/$src" ] || fail "$(basename "$page") shows $src, which is not there"
  done < <(grep -o '<img src="[^"]*"' "$page" | sed 's/^<img src="//; s/"$//; s/%20/ /g')
done
[ "$images" -gt 0 ] || { fail "no page shows an image"; cat "$work/stderr"; }

[ "$failures" -eq 0 ] && echo "generated code and documentation: all good"
exit "$failures"
