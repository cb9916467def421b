// The C++ parser: what each construct records in the symbol table, what it
// reports for malformed input, and how declarations from several files meet.
#include "ReverseTestSupport.h"

#include "platform/Log.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qm {
namespace {

using test::DumpNode;
using test::ParseText;

class CppParserTest : public ::testing::Test {
  protected:
    // The parse tree of one top-level symbol after parsing text.
    std::string Parse(const std::string& text, const std::string& name,
                      const OwnedText& qualifier = std::nullopt) {
        ParseText(*parser_, text);
        const SourceSymbol* node = Top(name, qualifier);
        return node != nullptr ? DumpNode(*node) : "<none>";
    }

    // The top-level symbol of exactly this name and qualifier.
    const SourceSymbol* Top(const std::string& name, const OwnedText& qualifier = std::nullopt) {
        for (SourceSymbol* s = parser_->Find(kLangCpp, name, std::nullopt); s != nullptr;
             s = s->sameName.get()) {
            if (s->kind != kNodeKeyword && s->qualifier == qualifier) {
                return s;
            }
        }
        return nullptr;
    }

    RecordingLogSink log_;
    ScopedLogSink scope_{&log_};
    void Reset() {
        parser_ = std::make_unique<SourceParser>(nullptr, kLangCpp);
        log_.Clear();
    }

    // A folder of this test's own: concurrent runs of the suite on one
    // machine must not write into, or remove, each other's files.
    std::filesystem::path Folder() const { return scratch_.Path(); }

    std::unique_ptr<SourceParser> parser_ = std::make_unique<SourceParser>(nullptr, kLangCpp);
    ScratchFolder scratch_;
};

TEST_F(CppParserTest, ConstructsRecordTheirNodes) {
    struct Case {
        const char* source;
        const char* name;
        const char* tree;
    };
    const Case cases[] = {
        // Forward declaration, then the definition fills the same node.
        {"class A;", "A", "A/5/0"},
        {"class A; class A { int x; };", "A", "A/5/0{x/7/1:int}"},
        {"struct S { int x; };", "S", "S/5/20000{x/7/4:int}"},
        {"class D : public virtual B, private C { };", "D", "D/5/0{B/2/24,C/2/1}"},
        {"class D : public ::n::B<int, 2>, C { };", "D", "D/5/0{B/2/4:<int,2>,C/2/0}"},
        // Each declarator of a list adds its own "*", "&" and bounds to the
        // declaration's specifiers: c is an int, q an array of char.
        {"class K { int a[10], *b, c; };", "K", "K/5/0{a/7/1:int[10],b/7/1:int*,c/7/1:int}"},
        {"class K { int *p, q, &r, **s; const char* u, v; Box<int*> *w, x; };", "K",
         "K/5/0{p/7/1:int*,q/7/1:int,r/7/1:int&,s/7/1:int**,u/7/1:const char*,v/7/9:char,"
         "w/7/1:Box<int*>*,x/7/1:Box<int*>}"},
        {"class K { int (*fp)(int), w; decltype(f()) *d, e; char* const k, *const m, n; };", "K",
         "K/5/0{fp/7/1:int(*)(int),w/7/1:int,d/7/1:decltype(f())*,e/7/1:decltype(f()),"
         "k/7/9:char*,m/7/9:char*,n/7/1:char}"},
        // A word before the "*" of a pointer to a function is a calling
        // convention the run does not define, no part of the type, also
        // after a type in capitals and with the parameters on the next
        // line; a constructor's parameter in capitals stays a parameter, as
        // does a template parameter's in a specialisation's constructor.
        {"struct N { void (PR_CALLBACK *Finalize)(int a); CK_RV(PR_CALLBACK *Init)\n(int *a);\n"
         "CK_RV (*Plain)(int); N(CK_ITEM *item); void (C::*pm)(); };",
         "N",
         "N/5/20000{Finalize/7/4:void(*)(int a),Init/7/4:CK_RV(*)(int* a),Plain/7/4:CK_RV(*)(int),"
         "N/8/4:{item/9/0:CK_ITEM*},pm/7/4:void(C::*)()}"},
        {"template <typename T> class R<T&> { explicit R(T& x); R(CK_ITEM *p, int n); };", "R<T&>",
         "R<T&>/5/0{R/8/10001:{x/9/0:T&},R/8/1:{p/9/0:CK_ITEM*,n/9/0:int},T/9/0}"},
        // A dependent type keeps its "typename".
        {"class V { typename C::const_iterator it; static typename C::size_type n; };", "V",
         "V/5/0{it/7/1:typename C::const_iterator,n/7/11:typename C::size_type}"},
        {"class K { int m[2][3]; char *p, q[4]; };", "K",
         "K/5/0{m/7/1:int[2][3],p/7/1:char*,q/7/1:char[4]}"},
        {"class K { virtual void f(int n = 3) const = 0; };", "K",
         "K/5/0{f/8/429:void{n/9/0:int=3}}"},
        {"class A { A(); virtual ~A(); };", "A", "A/5/0{A/8/1:,~A/8/21:}"},
        // A word shaped like a macro that the run does not define names
        // the type when a "*" or "&" follows it or the member has no other
        // type; otherwise it is an attribute macro.
        {"struct S { const OSSL_ITEM *items; BIO_ADDR *addr; BIO_ADDR peer; const BIO_ADDR &r; "
         "EXPORT_API static int n; EXPORT_API int f(); EXPORT_API Peer p; };",
         "S",
         "S/5/20000{items/7/4:const OSSL_ITEM*,addr/7/4:BIO_ADDR*,peer/7/4:BIO_ADDR,"
         "r/7/4:const BIO_ADDR&,n/7/14:int,f/8/4:int,p/7/4:Peer}"},
        // A method's name may stand in parentheses.
        {"class W { static auto (check)(int t) -> bool; static int (other)(); int n; };", "W",
         "W/5/0{check/8/11:bool{t/9/0:int},other/8/11:int,n/7/1:int}"},
        // A base computed from an expression names no class; the others
        // and the members are kept.
        {"struct H : decltype((w::check)(std::declval<T>())), B { int x; };", "H",
         "H/5/20000{B/2/0,x/7/4:int}"},
        // Each declarator of a list keeps its own value; one with a "<"
        // before a "," (template arguments, or a comparison) runs to the ";".
        {"class V { int a = 1, b = f(3, 4), c{5}, d; static const int e = 6, g = 7; "
         "static const bool h = alignof(A) < alignof(B); int i = N<1, 2>::v; };",
         "V",
         "V/5/0{a/7/1:int=1,b/7/1:int=f(3,4),c/7/1:int={5},d/7/1:int,e/7/19:int=6,"
         "g/7/19:int=7,h/7/19:bool=alignof(A)<alignof(B),i/7/1:int=N<1,2>::v}"},
        // The compiler's 128-bit integer after its signedness is one type.
        {"class I { I(unsigned __int128 v); void f(const signed __int128& r, __int128 w); };", "I",
         "I/5/0{I/8/1:{v/9/0:unsigned __int128},f/8/1:void{r/9/0:const signed __int128&,"
         "w/9/0:__int128}}"},
        // "(void)" is no parameter; a pointer to void is one.
        {"class A { int f(void); void g(void*); int h(void) const; };", "A",
         "A/5/0{f/8/1:int,g/8/1:void{/9/0:void*},h/8/9:int}"},
        // A dependent type after "const" is one parameter's type, as is
        // an elaborated one.
        {"class K { void f(const typename T::ValueType& x, int y); };", "K",
         "K/5/0{f/8/1:void{x/9/0:const typename T::ValueType&,y/9/0:int}}"},
        {"class K { void f(const class C & c, const struct D *d); };", "K",
         "K/5/0{f/8/1:void{c/9/0:const class C&,d/9/0:const struct D*}}"},
        // So is one after "volatile", with "const" or alone.
        {"class K { void f(const volatile std::atomic<T>& v, volatile std::atomic<int>* p, "
         "volatile typename T::V& w); };",
         "K",
         "K/5/0{f/8/1:void{v/9/0:const volatile std::atomic<T>&,p/9/0:volatile "
         "std::atomic<int>*,w/9/0:volatile typename T::V&}}"},
        // A function type's noexcept is part of it, not the parameter's name.
        {"class K { static void call(R (Obj::*f)(A...) const noexcept, Obj* o); "
         "void g(void (*cb)(int) noexcept(true), int n); };",
         "K",
         "K/5/0{call/8/11:void{f/9/0:R(Obj::*)(A...)const noexcept,o/9/0:Obj*},"
         "g/8/1:void{cb/9/0:void(*)(int)noexcept(true),n/9/0:int}}"},
        // A pointer to a member is one parameter, its class part of the type.
        {"class K { void f(T C::*p, int n::D::* const q, U V::*); };", "K",
         "K/5/0{f/8/1:void{p/9/0:T C::*,q/9/0:int n::D::* const,/9/0:U V::*}}"},
        {"class A { operator==(const A&); };", "A", "A/5/0{operator==/8/1:{/9/0:const A&}}"},
        {"class A { public: bool operator()(int a, char* b[]); };", "A",
         "A/5/0{operator()/8/4:bool{a/9/0:int,b/9/0:char*[]}}"},
        {"class A { int& operator[](int i); operator const char*() const; };", "A",
         "A/5/0{operator[]/8/1:int&{i/9/0:int},operator const char*/8/9:}"},
        {"class A { A& operator<<(unsigned long v); operator std::string(); };", "A",
         "A/5/0{operator<</8/1:A&{v/9/0:unsigned long},operator std::string/8/1:}"},
        // "} a;" ends the declaration; the file loop goes on with the next one.
        {"class A { int x; } a; class B { };", "A", "A/5/0{x/7/1:int}"},
        {"class A { int x; } a; class B { int y; };", "B", "B/5/0{y/7/1:int}"},
        // Template parameters follow the members.
        {"template <class T, int N> class V { T items[N]; };", "V",
         "V/5/0{items/7/1:T[N],T/9/0,N/9/0:int}"},
        // A parameter keeps its default, the nested lists' ">>" included.
        {"template <typename T, int N = 4, class U = QList<QMap<int, T>>> class V { };", "V",
         "V/5/0{T/9/0,N/9/0:int=4,U/9/0=QList<QMap<int,T>>}"},
        // Parameter packs keep their "..."; a member function template keeps
        // its head before its return type.
        {"template <typename... Ts> class P { };", "P", "P/5/0{Ts/9/0:typename...}"},
        {"template <class T, size_t... Is> class P { };", "P", "P/5/0{T/9/0,Is/9/0:size_t...}"},
        // A template template parameter's kind is its own head, unnamed
        // parameters and packs included.
        {"template <template <typename, typename...> class C, typename T = int> class W { };", "W",
         "W/5/0{C/9/0:template <typename, typename...> class,T/9/0=int}"},
        {"template <template <class> class... Cs> class M { };", "M",
         "M/5/0{Cs/9/0:template <typename> class...}"},
        // Every parameter of a long list is kept, a class's and a member
        // function template's head alike: an overload whose head lost its
        // last parameters declares a different function.
        {"template <class T0, class T1, class T2, class T3, class T4, class T5, class T6, "
         "class T7, class T8, class T9, class T10, class T11, class T12, class T13, class T14, "
         "class T15, class T16, class T17> struct L { };",
         "L",
         "L/5/20000{T0/9/0,T1/9/0,T2/9/0,T3/9/0,T4/9/0,T5/9/0,T6/9/0,T7/9/0,T8/9/0,T9/9/0,"
         "T10/9/0,T11/9/0,T12/9/0,T13/9/0,T14/9/0,T15/9/0,T16/9/0,T17/9/0}"},
        {"class B { template <class A1, class A2, class A3, class A4, class A5, class A6, "
         "class A7, class A8, class A9, class A10, class A11, class A12, class A13, class A14, "
         "class A15, class A16, class A17> void bind(A1 a1); };",
         "B",
         "B/5/0{bind/8/1:template <typename A1, typename A2, typename A3, typename A4, "
         "typename A5, typename A6, typename A7, typename A8, typename A9, typename A10, "
         "typename A11, typename A12, typename A13, typename A14, typename A15, typename A16, "
         "typename A17> void{a1/9/0:A1}}"},

        {"class A { template <typename U, int N> static bool f(U u); template <class... Args> "
         "A(Args&&... args); };",
         "A",
         "A/5/0{f/8/11:template <typename U, int N> bool{u/9/0:U},"
         "A/8/1:template <typename... Args>{args/9/0:Args&&...}}"},
        // A template base keeps its arguments, a pack expansion its "...";
        // a base named inside an instance of a template is that template,
        // with the rest of its name; a scope without arguments stays one.
        {"template <typename T> class D : public B<T, 2>, C { };", "D",
         "D/5/0{B/2/4:<T,2>,C/2/0,T/9/0}"},
        {"template <typename... T> struct F : E<F<T...>, T>... { };", "F",
         "F/5/20000{E/2/0:<F<T...>,T>...,T/9/0:typename...}"},
        {"template <int N> struct M : D<N % 2 == 1, typename M<N / 2>::type, N / 2>::type { };",
         "M", "M/5/20000{D/2/0:<N%2==1,typename M<N/2>::type,N/2>::type,N/9/0:int}"},
        {"struct C : std::conditional<true, A, B>::type::base, Outer::Inner, n::O<int>::I<2> { };",
         "C", "C/5/20000{conditional/2/0:<true,A,B>::type::base,Inner/2/0,O/2/0:<int>::I<2>}"},
        // Unnamed parameters make a template all the same; a declaration's
        // parameters take the definition's names and keep its defaults.
        {"template <typename> struct P : B { };", "P", "P/5/20000{B/2/0,/9/0}"},
        {"template <typename, typename...> struct P;", "P", "P/5/20000{/9/0,/9/0:typename...}"},
        // A lone name is an unnamed value's type, not a type parameter's name.
        {"template <value_t> struct X; template <bool P, class C, kind, kind... K, int> struct Y;",
         "Y", "Y/5/20000{P/9/0:bool,C/9/0,/9/0:kind,K/9/0:kind...,/9/0:int}"},
        {"template <value_t> struct X;", "X", "X/5/20000{/9/0:value_t}"},
        // A name in capitals after a value's type is its name, not a macro.
        {"template <bool IS_PACKED, typename T, int N MACRO_WORD> struct Z;", "Z",
         "Z/5/20000{IS_PACKED/9/0:bool,T/9/0,N/9/0:int}"},
        {"template <class U = int, class> class X; template <class T, class V> class X { T t; };",
         "X", "X/5/0{T/9/0=int,V/9/0,t/7/1:T}"},
        // Defaults a declaration after the definition gives (a library's
        // forward-declaring header, read after the definition's) are kept.
        {"template <class T, class A> class J { T t; }; template <class T = int, class A = "
         "Alloc<T>> class J;",
         "J", "J/5/0{t/7/1:T,T/9/0=int,A/9/0=Alloc<T>}"},
        // A name inside a function type among template arguments is that
        // function's parameter's, never the member's or the parameter's.
        {"class K { std::function<bool(const A&, const B& rc)> cmp; "
         "void set(std::function<void(int& n)> cb, Box<int (*)(char* p)> q); };",
         "K",
         "K/5/0{cmp/7/1:std::function<bool(const A&,const B& "
         "rc)>,set/8/1:void{cb/9/0:std::function<"
         "void(int& n)>,q/9/0:Box<int(*)(char* p)>}}"},
        // A tag shaped like a macro types the member after it; an export
        // macro before a nested class's name is none, whether the class is
        // defined or only declared.
        {"class K { struct _SSL ssl; struct _SSL *p; struct Q_EXPORT Inner : Base { int i; }; };",
         "K", "K/5/0{ssl/7/1:struct _SSL,p/7/1:struct _SSL*,Inner/5/20001{Base/2/0,i/7/4:int}}"},
        {"class K { class LIB_EXPORT Impl; struct LIB_HIDDEN Sink; struct SSL_X a, b[2]; };", "K",
         "K/5/0{Impl/5/1,Sink/5/20001,a/7/1:struct SSL_X,b/7/1:struct SSL_X[2]}"},
        // A member alias template keeps its parameters, as one of a
        // namespace does.
        {"template <class... Args> struct F { template <size_t I> using Arg = Elem<I, Args...>; "
         "using Tuple = std::tuple<Args...>; };",
         "F",
         "F/5/20000{Arg/14/4:Elem<I,Args...>{I/9/0:size_t},Tuple/14/4:std::tuple<Args...>,"
         "Args/9/0:typename...}"},
        {"class O { template <class> class I; template <int... N> class I<S<N...>> { }; };", "O",
         "O/5/0{I/5/1{/9/0},I<S<N...>>/5/1{N/9/0:int...}}"},
        {"class A { public: int a; protected: int b; private: int c; };", "A",
         "A/5/0{a/7/4:int,b/7/2:int,c/7/1:int}"},
        // A member keeps its initial value (a static one declared "auto"
        // could not be declared again without it; another's is its default),
        // one in braces with its braces.
        {"struct A { static const int N = 5; static QList<int> list; };", "A",
         "A/5/20000{N/7/1c:int=5,list/7/14:QList<int>}"},
        {"class A { static constexpr auto p = &B<int>::f; int n = 3; };", "A",
         "A/5/0{p/7/19:auto=& B<int>::f,n/7/1:int=3}"},
        {"class A { int count{0}; QString s{}; };", "A",
         "A/5/0{count/7/1:int={0},s/7/1:QString={}}"},
        // A parenthesised value is kept whole too: an array bound or
        // another constant names it.
        {"struct C { static constexpr size_t N = (1 << S); static const int M = (N - 1) * 2; "
         "int* p = (int*)0; };",
         "C", "C/5/20000{N/7/1c:size_t=(1<<S),M/7/1c:int=(N-1)*2,p/7/4:int*=(int*)0}"},
        // A friend class is kept as an attribute typed "friend class", so
        // that the class written back grants what its friends use; friends
        // that must be declared before (named through a scope, a template,
        // "friend B;") and friend functions are no members.
        {"class A { friend class B; friend bool operator==(A, A) { return 1; } int x; };", "A",
         "A/5/0{B/7/1:friend class,x/7/1:int}"},
        {"class A { public: friend struct S; friend union U; private: friend class ::n::C; "
         "friend class n::D; template <class T> friend class E; friend class F<int>; friend G; "
         "friend void f(A&); int x; };",
         "A", "A/5/0{S/7/4:friend struct,U/7/4:friend union,x/7/1:int}"},
        {"class A { int f() { return g(1); } int g(int); };", "A",
         "A/5/0{f/8/1:int,g/8/1:int{/9/0:int}}"},
        {"class A { A() : x(1), y{2}, QObject() { x = 3; } int x; int y; };", "A",
         "A/5/0{A/8/1:,x/7/1:int,y/7/1:int}"},
        {"class A { void f() throw(E, n::F); void g() throw(); };", "A",
         "A/5/0{f/8/1:void{E/11/0,n::F/11/0},g/8/1:void}"},
        // Macro calls standing in the class body are not methods.
        {"class A { Q_OBJECT Q_DISABLE_COPY(A) void f(); };", "A", "A/5/0{f/8/1:void}"},
        {"class A { DECLARE(A) (1, 2); int y; };", "A", "A/5/0{y/7/1:int}"},
        {"class A { DECLARE_X(A) (1, 2); int y; };", "A", "A/5/0{y/7/1:int}"},
        // Specifiers that modern C++ writes after the parameters; override
        // and final are kept (0x80000000 and 0x800).
        {"class A { int f() const noexcept override; void g() && = delete; "
         "auto h() noexcept(true) -> int; bool i() final { return 1; } };",
         "A", "A/5/0{f/8/80000009:int,g/8/1:void,h/8/1:int,i/8/801:bool}"},
        // A trailing return type takes the place of "auto" unless it names
        // a parameter or "this", which a leading one could not.
        {"class T { template <typename U> static auto save(U const& u) -> decltype(u.save()); "
         "template <typename U> auto get(U u) -> U*; auto self() -> decltype(this->n); };",
         "T",
         "T/5/0{save/8/11:template <typename U> auto{u/9/0:U const&},"
         "get/8/1:template <typename U> U*{u/9/0:U},self/8/1:auto}"},
        // A "<" after a template's value parameter compares: the member
        // function template and the members after it are read whole.
        {"class K { template <int N, class V> typename std::enable_if<N < size_v<V>, void>::type "
         "load(V& v) { if (N == 1) { f<N + 1>(v); } } int after; };",
         "K",
         "K/5/0{load/8/1:template <int N, typename V> typename std::enable_if<N<size_v<V>,void>"
         "::type{v/9/0:V&},after/7/1:int}"},
        {"template <int N, class V> struct L { typename std::enable_if<N < size_v<V>, int>::type "
         "get(); int after; };",
         "L",
         "L/5/20000{get/8/4:typename std::enable_if<N<size_v<V>,int>::type,after/7/4:int,"
         "N/9/0:int,V/9/0}"},
        // A reference to an array after a type that ends with its const or
        // its template arguments names the parameter inside its brackets.
        {"template <class T> class P { template <std::size_t C> P(T const (&ptr)[C]) noexcept; "
         "template <std::size_t C> P(typename std::remove_const<T>::type (&&ptr)[C]) = delete; "
         "int after; };",
         "P",
         "P/5/0{P/8/1:template <std::size_t C>{ptr/9/0:T const(&)[C]},"
         "P/8/1:template <std::size_t C>{ptr/9/0:typename std::remove_const<T>::type(&&)[C]},"
         "after/7/1:int,T/9/0}"},
        // A method named in parentheses after a return type that is a name
        // alone; GNU's __inline__ is a specifier.
        {"class D { Result (free)(Pool p, int n) const noexcept; __inline__ void g(); int after; "
         "};",
         "D", "D/5/0{free/8/9:Result{p/9/0:Pool,n/9/0:int},g/8/1:void,after/7/1:int}"},
        // A const before a "*" or "&" stays in the type; one of the member
        // itself is its mode (0x8); a return type keeps its const.
        {"class A { static const char* name; char* const p; const int n; Info const& info; "
         "const char* Name() const; };",
         "A",
         "A/5/0{name/7/11:const char*,p/7/9:char*,n/7/9:int,info/7/1:Info const&,"
         "Name/8/9:const char*}"},
        {"class A { explicit A(int); explicit(false) A(long); };", "A",
         "A/5/0{A/8/10001:{/9/0:int},A/8/1:{/9/0:long}}"},
        {"class A { enum E { X = 1 << 2, Y }; enum class F : int { Z }; };", "A",
         "A/5/0{E/13/1{X/9/0=1<<2,Y/9/0},F/13/1:class : int{Z/9/0}}"},
        // An enumeration named in a member's declaration declares nothing;
        // a macro word standing for entries is passed over.
        {"class A { enum E kind() const { return X; } enum E last; "
         "enum G { ENTRY_LIST G_max, OLD Q_DECL_DEPRECATED_X(\"no\") = 2 }; };",
         "A", "A/5/0{kind/8/9:enum E,last/7/1:enum E,G/13/1{G_max/9/0,OLD/9/0=2}}"},
        {"class A { typedef unsigned long DWORD; };", "A", "A/5/0{DWORD/14/1:unsigned long }"},
        // Only the declared name leaves a typedef's type; a dependent
        // parameter type keeps its "typename".
        {"class A { typedef ns::Kind Kind; };", "A", "A/5/0{Kind/14/1:ns::Kind }"},
        {"class A { typedef std::ostream& (*Manip)(std::ostream&); };", "A",
         "A/5/0{Manip/14/1:std::ostream&(* )(std::ostream&)}"},
        {"class A { typedef void Func(T); typedef decltype(f(x)) R; "
         "typedef std::function<Item(int)> Maker; };",
         "A",
         "A/5/0{Func/14/1:void (T),R/14/1:decltype(f(x)),Maker/14/1:std::function<Item(int)>}"},
        // The name a function typedef declares is the one in its declarator.
        {"class A { typedef double(BigOFunc)(IterationCount); "
         "typedef std::function<void(A&)> Function; typedef int (Arr)[4]; };",
         "A",
         "A/5/0{BigOFunc/14/1:double()(IterationCount),Function/14/1:std::function<void(A&)>,"
         "Arr/14/1:int()[4]}"},
        // A reference to an array and a function type of pointer
        // parameters are named in their own brackets; an attribute between
        // the words of a member is passed over; "typename" after "const"
        // stays in the type.
        {"class A { typedef const char (&Ref)[sizeof...(Cs) + size]; typedef void (Free)(void*); "
         "static __attribute__((visibility(\"default\"))) void run() __attribute__((__used__)); "
         "static const typename T::type name(); };",
         "A",
         "A/5/0{Ref/14/1:const char(& )[sizeof...(Cs)+size],Free/14/1:void()(void*),"
         "run/8/11:void,name/8/11:const typename T::type}"},
        // A member typed with a struct (its own kind, or one declared
        // elsewhere) is a member, not a nested struct.
        {"struct _node { int v; struct _node *children; struct _node *next; struct other o; "
         "class Peer& peer(); struct X final { int x; }; struct Y : B { }; };",
         "_node",
         "_node/5/20000{v/7/4:int,children/7/4:struct _node*,next/7/4:struct _node*,"
         "o/7/4:struct other,peer/8/4:class Peer&,X/5/20804{x/7/4:int},Y/5/20004{B/2/0}}"},
        {"class A { void f(typename T::type* p = nullptr); };", "A",
         "A/5/0{f/8/1:void{p/9/0:typename T::type*=nullptr}}"},
        {"class A { union { int i; float f; } u; int z; };", "A",
         "A/5/0{u/7/1:union{int i;float f;},z/7/1:int}"},
        // A named union is a nested class with its members, as a struct
        // is; the members declared with a nested class's body are members
        // of the class around it.
        {"class A { private: union Buffer { void* p; double d; }; Buffer b; };", "A",
         "A/5/0{Buffer/5/1{p/7/4:void*,d/7/4:double},b/7/1:Buffer}"},
        {"class A { union U { int i; } u; union V; int z; };", "A",
         "A/5/0{U/5/1{i/7/4:int},u/7/1:union U,V/5/1,z/7/1:int}"},
        {"class A { struct S { int x; } s1, *s2; class C { int c; } &r; int z; };", "A",
         "A/5/0{S/5/20001{x/7/4:int},s1/7/1:struct S,s2/7/1:struct S*,C/5/1{c/7/1:int},"
         "r/7/1:class C&,z/7/1:int}"},
        // Members declared with an unnamed class are typed with its body
        // written again; an unnamed union alone declares nothing here.
        {"struct T { int t; union { char* p; long g[2][3]; } v; struct { int a; } s, *ps; "
         "union { int an; }; int z; };",
         "T",
         "T/5/20000{t/7/4:int,v/7/4:union{char* p;long g[2][3];},s/7/4:struct{int a;},"
         "ps/7/4:struct{int a;}*,z/7/4:int}"},
        // The body written again keeps a bound computed with sizeof, a
        // pointer to a function and a named struct nested in it.
        {"struct D { int n; union { char* pt; char a[sizeof(char*)]; void (*cb)(int); } p; "
         "union { struct Ctl { int flow; struct In { short s; } in; } u1; char vfc; } ctl; };",
         "D",
         "D/5/20000{n/7/4:int,p/7/4:union{char* pt;char a[sizeof(char*)];void(*cb)(int);},"
         "ctl/7/4:union{struct Ctl{int flow;struct In{short s;};struct In in;};struct Ctl u1;"
         "char vfc;}}"},
        {"struct N { union U { struct I { int i; } i; double d; } u; double d; };", "N",
         "N/5/20000{U/5/4{I/5/20004{i/7/4:int},i/7/4:struct I,d/7/4:double},u/7/4:union U,"
         "d/7/4:double}"},
        {"class O { struct P { int a; }; class Q { }; public: class R; };", "O",
         "O/5/0{P/5/20001{a/7/4:int},Q/5/1,R/5/4}"},
        {"class O { class I : public B { }; };", "O", "O/5/0{I/5/1{B/2/4}}"},
        {"exception E { long code; string what; };", "E", "E/11/0{code/7/4:long,what/7/4:string}"},
        {"class A { exception E; };", "A", "A/5/0{E/11/0}"},
        {"class A { int x : 3; void (*cb)(int); int y; };", "A",
         "A/5/0{x/7/1:int,cb/7/1:void(*)(int),y/7/1:int}"},
        // A pointer to a function whose return type is a name, written
        // with or without blanks, is a field like one returning a keyword.
        {"struct Stubs { mp_err (*add)(const mp_int* a); Tcl_Obj*(*dup) (Tcl_Obj*); "
         "ns::Code (&ref)(int); Stubs(int); };",
         "Stubs",
         "Stubs/5/20000{add/7/4:mp_err(*)(const mp_int* a),dup/7/4:Tcl_Obj*(*)(Tcl_Obj*),"
         "ref/7/4:ns::Code(&)(int),Stubs/8/4:{/9/0:int}}"},
        {"class Q_CORE_EXPORT QString { public: qsizetype size() const noexcept "
         "{ return d.size; } };",
         "QString", "QString/5/0{size/8/c:qsizetype}"},
        // Function bodies and variables record nothing in the table (a
        // function outside classes is kept apart, for its namespace).
        {"int g(int x) { struct L { int v; }; return x; } int global = 3; class A { };", "A",
         "A/5/0"},
        {"int g(int x) { return x; }", "g", "<none>"},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(Parse(c.source, c.name), c.tree) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// Declarations a class may hold that the reader once lost or mistook: each
// is kept, and the member after it is read.
TEST_F(CppParserTest, UncommonDeclaratorsKeepTheirMembers) {
    struct Case {
        const char* source;
        const char* tree;
    };
    const Case cases[] = {
        // An operator named in parentheses.
        {"struct S { R (operator-)(const B& o) const; R (operator())(); int after; };",
         "S/5/20000{operator-/8/c:R{o/9/0:const B&},operator()/8/4:R,after/7/4:int}"},
        // A pointer to a function that returns a pointer to a function.
        {"struct S { int (*(*f)(int))(void); int after; };",
         "S/5/20000{f/7/4:int(*(*)(int))(void),after/7/4:int}"},
        // A function returning a reference to an array or a pointer to a
        // function, with its own qualifiers inside the declarator.
        {"struct S { constexpr T (&get() noexcept)[N] { return d; }\n"
         "constexpr T const (&get() const noexcept)[N] { return d; }\n"
         "int (*handler(int s) const throw())(int); int after; };",
         "S/5/20000{get/8/4:T(&)[N],get/8/c:T const(&)[N],handler/8/c:int(*)(int){s/9/0:int},"
         "after/7/4:int}"},
        // The same defined outside the class, the class named inside the
        // declarator: definitions of its members, no error and nothing of
        // their own (the class after them is read).
        {"inline T (&S::get(T (&v)[N]) const)[N] { return v; }\n"
         "template <class U, int M> U (*B<U, M>::at(int i))[M] { return 0; }\n"
         "int (*S::handler(int s) const)(int) { return 0; }\n"
         "int (*S::table[2])(void) = { 0, 0 };\n"
         "struct S { T (&get(T (&v)[N]) const)[N]; int after; };",
         "S/5/20000{get/8/c:T(&)[N]{v/9/0:T(&)[N]},after/7/4:int}"},
        // A function named in parentheses after a type written from the
        // global scope, or by a macro the run does not define.
        {"struct S { static constexpr ::ns::V (min)() { return V(); }\n"
         "static constexpr TYPE_OF(V) (max)() { return V(); }\n"
         "static TYPE_OF(V) (lowest)(int k); int after; };",
         "S/5/20000{min/8/14:::ns::V,max/8/14:TYPE_OF(V),lowest/8/14:TYPE_OF(V){k/9/0:int},"
         "after/7/4:int}"},
        // Enumerations named like macros the run does not know.
        {"struct S { enum WRITER_FLAG { WF_A = 1, WF_B }; enum class LOG_LEVEL : int { LL_X };\n"
         "enum SPLIT_NAME\n{ SN_A }; int after; };",
         "S/5/20000{WRITER_FLAG/13/4{WF_A/9/0=1,WF_B/9/0},LOG_LEVEL/13/4:class : int{LL_X/9/0},"
         "SPLIT_NAME/13/4{SN_A/9/0},after/7/4:int}"},
        // A constructor whose body is a function-try-block.
        {"struct S { S(int* p) try : a(p) { } catch (const E& e) { } catch (...) { }\n"
         "int* a; };",
         "S/5/20000{S/8/4:{p/9/0:int*},a/7/4:int*}"},
        // Using-declarations, of a template base's members too.
        {"struct S : B<int> { using B<int>::v; using typename B<int>::type; using B::B;\n"
         "int after; };",
         "S/5/20000{B/2/0:<int>,v/14/4:using B<int>::v,type/14/4:using typename B<int>::type,"
         "B/14/4:using B::B,after/7/4:int}"},
        // A base's constructors brought in through the class's alias of the
        // base, the alias before the declaration and after it.
        {"struct S : B { typedef B super_type; using super_type::super_type;\n"
         "using typename B::value; using base = B; using base::base; int after; };",
         "S/5/20000{B/2/0,super_type/14/4:B ,super_type::super_type/14/4:using "
         "super_type::super_type,"
         "value/14/4:using typename B::value,base/14/4:B,base::base/14/4:using base::base,"
         "after/7/4:int}"},
        {"struct S : B { using super_type::super_type; typedef B super_type; };",
         "S/5/20000{B/2/0,super_type::super_type/14/4:using super_type::super_type,"
         "super_type/14/4:B }"},
        // A member template of a dependent type (T::template rebind<U>) as
        // a parameter's type, of a function and of a static one.
        {"template <class T, class U> struct S {\n"
         "void f(typename T::template rebind<U>::other* p, int k);\n"
         "static void h(const typename T::template rebind<U>::other& a); int after; };",
         "S/5/20000{f/8/4:void{p/9/0:typename T::template rebind<U>::other*,k/9/0:int},"
         "h/8/14:void{a/9/0:const typename T::template rebind<U>::other&},after/7/4:int,"
         "T/9/0,U/9/0}"},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(Parse(c.source, "S"), c.tree) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// A declaration the reader cannot take apart is abandoned up to its end:
// the classes after it stay in their namespace, three levels deep too.
TEST_F(CppParserTest, AnErrorInsideANamespaceKeepsTheScope) {
    const char* broken[] = {
        "class X : public { int a; };",      "class X { public int a; };",
        "class X { void f(; int b; };",      "class X { int (x; };",
        "class X { void f() throw(1); };",   "class X { enum : int ; };",
        "template <class T U> class X { };", "class X { int a; } x, *px;",
        "class X { int a = 1 2 };",          "class X { int a[3; };",
    };
    for (const char* source : broken) {
        Reset();
        ParseText(*parser_, std::string("namespace a { namespace b { namespace c {\n") + source +
                                "\nclass After { int k; };\n} class B2 { }; } class A2 { }; }\n"
                                "class Global { };\n");
        EXPECT_NE(Top("After", std::string("a::b::c")), nullptr) << source;
        EXPECT_NE(Top("B2", std::string("a::b")), nullptr) << source;
        EXPECT_NE(Top("A2", std::string("a")), nullptr) << source;
        const SourceSymbol* global = Top("Global");
        EXPECT_TRUE(global != nullptr && !global->qualifier) << source;
    }
}

TEST_F(CppParserTest, NamespacesQualifyTopLevelDeclarations) {
    ParseText(*parser_, "namespace n { class A : public B { }; }\n"
                        "class C { };\n"
                        "namespace { class Anon { }; }\n"
                        "namespace a { namespace b { class Inner { }; } class After { }; }\n"
                        "namespace x::y { class Deep { }; }\n"
                        "using namespace std; using std::string;\n"
                        "class D { };\n");
    ASSERT_NE(Top("A", "n"), nullptr);
    EXPECT_EQ(DumpNode(*Top("A", "n")), "A/5/0{B/2/4}");
    EXPECT_EQ(Top("A", "n")->firstChild->qualifier, "n");
    ASSERT_NE(Top("B", "n"), nullptr);
    EXPECT_EQ(Top("B", "n")->kind, kNodeClass);
    EXPECT_NE(Top("C"), nullptr);
    EXPECT_NE(Top("Anon"), nullptr);
    // Namespaces nest.
    EXPECT_NE(Top("Inner", "a::b"), nullptr);
    EXPECT_NE(Top("After", "a"), nullptr);
    EXPECT_NE(Top("Deep", "x::y"), nullptr);
    EXPECT_NE(Top("D"), nullptr);
    // A using-directive of the file level is not kept.
    EXPECT_EQ(Top("using namespace std"), nullptr);
    EXPECT_EQ(log_.Text(), "");
}

TEST_F(CppParserTest, TypeAliasesOfANamespaceAreRecorded) {
    ParseText(*parser_,
              "typedef int Global;\n"
              "template <typename T> using GlobalAlias = T*;\n"
              "namespace n {\n"
              "template <typename T, std::size_t N = 4> using Arr = std::array<T, N>;\n"
              "template <typename... Ts> using Packed = Tuple<Ts...>;\n"
              "template <typename T> using Taken = T;\n"
              "class Taken { int y; };\n"
              "typedef long long Big;\n"
              "typedef const char* Name, Letter, *Names, Line[80];\n"
              "using Millis = std::int64_t;\n"
              "typedef void (*Hook)();\n"
              "using namespace std; using std::string;\n"
              "typedef int Later;\n"
              "class Later { int x; };\n"
              "namespace m { using Deep = Big; using std::begin; using namespace ::a::b; }\n"
              "using ::std::enable_if_t;\n"
              "using ::uintptr_t;\n"
              "typedef std::function<bool(const Big&, const Big& RC)> Compare;\n"
              "typedef Box<void (*)(int* p)> Boxed, *BoxedRef;\n"
              "typedef Hold<void(Big (*fn)(int))> Held;\n"
              "typedef int Verify(Big s, const char *name);\n"
              "typedef int Retrieve(Big, Line *);\n"
              "typedef Big (*Pointed)(Big, void *ptr);\n"
              "typedef Big (PR_CALLBACK *Called)(void *arg), (*Other)(int *q);\n"
              "}\n");
    struct Case {
        const char* name;
        const char* qualifier;
        const char* tree;
    };
    const Case cases[] = {
        {"Big", "n", "Big/14/0:long long "},
        // Each declarator of a list has its own type.
        {"Name", "n", "Name/14/0:const char* "},
        {"Letter", "n", "Letter/14/0:const char "},
        {"Names", "n", "Names/14/0:const char* "},
        {"Line", "n", "Line/14/0:const char [80]"},
        {"Millis", "n", "Millis/14/0:std::int64_t"},
        {"Hook", "n", "Hook/14/0:void(* )()"},
        {"Deep", "n::m", "Deep/14/0:Big"},
        // A parameter named inside a function type among template
        // arguments names no alias.
        {"Compare", "n", "Compare/14/0:std::function<bool(const Big&,const Big& RC)>"},
        {"Boxed", "n", "Boxed/14/0:Box<void(*)(int* p)>"},
        {"BoxedRef", "n", "BoxedRef/14/0:Box<void(*)(int* p)>* "},
        {"Held", "n", "Held/14/0:Hold<void(Big(* fn)(int))>"},
        // A function type is named by the word before its parameters, not
        // by the name of its last parameter when that one points; a
        // pointer to a function by the name in its declarator, without a
        // calling convention the run does not define.
        {"Verify", "n", "Verify/14/0:int (Big s,const char* name)"},
        {"Retrieve", "n", "Retrieve/14/0:int (Big,Line*)"},
        {"Pointed", "n", "Pointed/14/0:Big(* )(Big,void* ptr)"},
        {"Called", "n", "Called/14/0:Big(* )(void* arg)"},
        {"Other", "n", "Other/14/0:Big(* )(int* q)"},
        // A class of the name takes the node.
        {"Later", "n", "Later/5/0{x/7/1:int}"},
        // An alias template keeps its parameters, with their kinds and
        // defaults, as children; a class of the name drops them.
        {"Arr", "n", "Arr/14/0:std::array<T,N>{T/9/0,N/9/0:std::size_t=4}"},
        {"Packed", "n", "Packed/14/0:Tuple<Ts...>{Ts/9/0:typename...}"},
        {"Taken", "n", "Taken/5/0{y/7/1:int}"},
        // A using-declaration is kept whole, and so is a using-directive,
        // named by its text, its namespace as written.
        {"using namespace std", "n", "using namespace std/14/0:using namespace std"},
        {"using namespace ::a::b", "n::m", "using namespace ::a::b/14/0:using namespace ::a::b"},
        {"string", "n", "string/14/0:using std::string"},
        {"enable_if_t", "n", "enable_if_t/14/0:using std::enable_if_t"},
        {"begin", "n::m", "begin/14/0:using std::begin"},
        // One of the global namespace's names, brought into a namespace.
        {"uintptr_t", "n", "uintptr_t/14/0:using ::uintptr_t"},
    };
    for (const Case& c : cases) {
        const SourceSymbol* node = Top(c.name, std::string(c.qualifier));
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(DumpNode(*node), c.tree);
    }
    EXPECT_EQ(Top("Global"), nullptr);
    EXPECT_EQ(Top("GlobalAlias"), nullptr);
    EXPECT_EQ(log_.Text(), "");
}

// A class declared inside a typedef, as C headers do, is a class with its
// members: named by its tag, or by the typedef when it has none; unions
// likewise. The typedef's names are aliases of it.
TEST_F(CppParserTest, ClassesDeclaredInTypedefsAreClasses) {
    ParseText(*parser_, "typedef struct _Node { int value; struct _Node *next; } Node, *NodeRef;\n"
                        "typedef struct { double x, y; } Point;\n"
                        "typedef union { int i; float f; } Number;\n"
                        "typedef struct Fwd Fwd;\n"
                        "typedef struct Fwd *FwdRef;\n"
                        "namespace n {\n"
                        "typedef struct _SSL SSL;\n"
                        "typedef struct { int n; } SSL_METHOD;\n"
                        "typedef struct Tagged { char c; } Alias;\n"
                        "typedef struct { long l; } Plain, *PlainRef;\n"
                        "}\n"
                        "typedef int After;\n"
                        "struct Last { int z; };\n"
                        "class Holder {\n"
                        "  typedef struct { void* user; const Holder* back; } Hook, *HookRef;\n"
                        "  typedef struct _link { struct _link* prev; int n; } LINK, *LPLINK;\n"
                        "  typedef union { int i; float f; } Value;\n"
                        "  typedef struct Fwd FwdAlias;\n"
                        "public:\n"
                        "  int after;\n"
                        "};\n");
    struct Case {
        const char* name;
        const char* qualifier;
        const char* tree;
    };
    const Case cases[] = {
        {"_Node", "", "_Node/5/20000{value/7/4:int,next/7/4:struct _Node*}"},
        {"Point", "", "Point/5/20000{x/7/4:double,y/7/4:double}"},
        {"Number", "", "Number/5/0{i/7/4:int,f/7/4:float}"},
        {"Tagged", "n", "Tagged/5/20000{c/7/4:char}"},
        // A tag and a name both shaped like macros are a tag and a name.
        {"SSL", "n", "SSL/14/0:struct _SSL "},
        {"SSL_METHOD", "n", "SSL_METHOD/5/20000{n/7/4:int}"},
        {"Alias", "n", "Alias/14/0:struct Tagged "},
        {"Plain", "n", "Plain/5/20000{l/7/4:long}"},
        // Each declarator of the list is an alias of its own type.
        {"PlainRef", "n", "PlainRef/14/0:struct Plain* "},
        {"Last", "", "Last/5/20000{z/7/4:int}"},
        // In a class, the classes are nested classes of it.
        {"Holder", "",
         "Holder/5/0{Hook/5/20001{user/7/4:void*,back/7/4:const Holder*},"
         "HookRef/14/1:struct Hook* ,_link/5/20001{prev/7/4:struct _link*,n/7/4:int},"
         "LINK/14/1:struct _link ,LPLINK/14/1:struct _link* ,"
         "Value/5/1{i/7/4:int,f/7/4:float},FwdAlias/14/1:struct Fwd ,after/7/4:int}"},
    };
    for (const Case& c : cases) {
        const SourceSymbol* node =
            Top(c.name, *c.qualifier != 0 ? OwnedText(std::string(c.qualifier)) : std::nullopt);
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(DumpNode(*node), c.tree);
    }
    EXPECT_EQ(Top("Node"), nullptr);
    EXPECT_EQ(Top("Fwd"), nullptr);
    EXPECT_EQ(log_.Text(), "");
}

// An unnamed enumeration of a class is a type of the class, whose constants
// stay constants (an array member's bound, a template's argument); what is
// declared with its body is typed with the body written again, which
// declares the constants as well.
TEST_F(CppParserTest, AnUnnamedEnumerationOfAClassKeepsItsConstantsAndWhatItTypes) {
    struct Case {
        const char* source;
        const char* tree;
    };
    const Case cases[] = {
        {"struct Cache { enum {VertexCacheSize = 4}; int cache[VertexCacheSize]; };",
         "Cache/5/20000{ /13/4{VertexCacheSize/9/0=4},cache/7/4:int[VertexCacheSize]}"},
        // Two of them stay two: a constant without a value counts on from
        // the one before it in its own enumeration.
        {"class B { enum { X = 5 }; enum : unsigned char { Y }; int after; };",
         "B/5/0{ /13/1{X/9/0=5}, /13/1:: unsigned char{Y/9/0},after/7/1:int}"},
        {"struct M { enum {\n begin = 0,\n run,\n pass\n } my_delay; long depth; };",
         "M/5/20000{my_delay/7/4:enum{begin=0,run,pass},depth/7/4:long}"},
        // The declarators after the first name its type through its first
        // constant: the body written again would declare them twice.
        {"struct P { enum : int { A = 1 << 2, B } a, *pa, b; enum { C } c[2], d; enum {} e, f; };",
         "P/5/20000{a/7/4:enum : int{A=1<<2,B},pa/7/4:decltype(A)*,b/7/4:decltype(A),"
         "c/7/4:enum{C}[2],d/7/4:decltype(C),e/7/4:enum{},f/7/4:enum{}}"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, c.source);
        const std::string name(c.tree, std::string_view(c.tree).find('/'));
        const SourceSymbol* node = Top(name);
        ASSERT_NE(node, nullptr) << c.source;
        EXPECT_EQ(DumpNode(*node), c.tree) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// The unnamed enumerations of a namespace keep every constant, each once.
TEST_F(CppParserTest, UnnamedEnumerationsOfANamespaceKeepTheirConstants) {
    const std::string source = "namespace n {\nenum { First = 1, Second };\n"
                               "class C { int x; };\nenum { Third = 3 };\n}\n";
    ParseText(*parser_, source);
    ParseText(*parser_, source);
    const SourceSymbol* node = Top(" ", std::string("n"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(DumpNode(*node), " /13/0{First/9/0=1,Second/9/0,Third/9/0=3}");
}

// Unnamed enumerations of different underlying types are one type of none
// of them, which holds all their constants; of one underlying type, they
// keep it.
TEST_F(CppParserTest, UnnamedEnumerationsOfDifferentUnderlyingTypesKeepNone) {
    struct Case {
        const char* source;
        const char* tree;
    };
    const Case cases[] = {
        {"namespace n {\nenum : uint8_t { A = 1 };\nenum : uint8_t { B = 2 };\n}\n",
         " /13/0:: uint8_t{A/9/0=1,B/9/0=2}"},
        {"namespace n {\nenum : uint8_t { A = 1 };\nenum : int32_t { B = 960 };\n"
         "enum : uint8_t { C = 3 };\n}\n",
         " /13/0{A/9/0=1,B/9/0=960,C/9/0=3}"},
        {"namespace n {\nenum { A = 1 };\nenum : long { B = 1L << 40 };\n}\n",
         " /13/0{A/9/0=1,B/9/0=1L<<40}"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, c.source);
        const SourceSymbol* node = Top(" ", std::string("n"));
        ASSERT_NE(node, nullptr) << c.source;
        EXPECT_EQ(DumpNode(*node), c.tree) << c.source;
    }
}

// An opaque declaration of an enumeration (enum class E : int;) declares a
// complete type, which what it types is written with even where no
// definition is read; a definition read after it gives it its entries.
// "enum E;" without an underlying type is no C++ declaration and records
// nothing.
TEST_F(CppParserTest, AnOpaqueEnumerationIsKeptWithoutEntries) {
    struct Case {
        const char* source;
        const char* name;
        const char* space;
        const char* tree;
    };
    const Case cases[] = {
        {"class A { enum class F : std::uint8_t; F kind; enum E : int; enum G; enum class H; };",
         "A", "", "A/5/0{F/13/1:class : std::uint8_t,kind/7/1:F,E/13/1:: int,H/13/1:class}"},
        {"class A { enum class F : int; enum class F : int { X, Y }; };", "A", "",
         "A/5/0{F/13/1:class : int{X/9/0,Y/9/0}}"},
        {"namespace n { enum class K : unsigned char;\nclass C { K k; }; }", "K", "n",
         "K/13/0:class : unsigned char"},
        {"namespace n { enum class K : int;\nenum class K : int { A, B }; }", "K", "n",
         "K/13/0:class : int{A/9/0,B/9/0}"},
        {"namespace n { enum class K : int { A, B };\nenum class K : int; }", "K", "n",
         "K/13/0:class : int{A/9/0,B/9/0}"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, c.source);
        const SourceSymbol* node =
            Top(c.name, *c.space != 0 ? OwnedText(std::string(c.space)) : std::nullopt);
        ASSERT_NE(node, nullptr) << c.source;
        EXPECT_EQ(DumpNode(*node), c.tree) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// An explicit instantiation names a class the run reads elsewhere: it
// declares no class, type or alias of its own, in a namespace or outside.
TEST_F(CppParserTest, ExplicitInstantiationsDeclareNothing) {
    ParseText(*parser_, "namespace n {\n"
                        "template <class T> class R { T x; };\n"
                        "extern template class R<int>;\n"
                        "template class R<long>;\n"
                        "extern template struct R<char>;\n"
                        "class After { int y; };\n"
                        "}\n"
                        "extern template class n::R<short>;\n");
    for (const char* name : {"R<int>", "R<long>", "R<char>", "R<short>"}) {
        EXPECT_EQ(Top(name, std::string("n")), nullptr) << name;
        EXPECT_EQ(Top(name), nullptr) << name;
    }
    EXPECT_NE(Top("R", std::string("n")), nullptr);
    EXPECT_NE(Top("After", std::string("n")), nullptr);
    EXPECT_EQ(log_.Text(), "");
}

// Whatever a namespace declares between its classes (functions with and
// without bodies, definitions of other scopes' members, variables,
// explicit instantiations and specialisations, macro calls, a block after
// a declaration the reader cannot take apart) is read to its end: the class
// after it stays in the namespace, and nothing is reported.
TEST_F(CppParserTest, DeclarationsOfANamespaceLeaveItWhole) {
    const char* const declarations[] = {
        "template <class C, class = typename C::iterator> int Test(int) { return 0; }",
        "std::string Name(const Item& item, int width = 4);",
        "bool operator==(Item a, Item b) { return true; }",
        "void Item::Clear() { if (x) { y(); } }",
        "Item::~Item() { }",
        "template <typename T> T Box<T>::Get() const { return T(); }",
        "int counter = 0; Item made(1, \"two\");",
        "auto f = [](int x) { return x; };",
        "template void Sort<int>(int*);",
        "template <> void Sort<long>(long* p) { }",
        "class Impl* Lost();",
        "REGISTER(Item);",
        "extern \"C\" int c_function(void);",
        "weird ) { block } ;",
    };
    for (const char* declaration : declarations) {
        Reset();
        ParseText(*parser_, std::string("namespace n {\n") + declaration +
                                "\nclass After { int x; };\n}\nclass Outside { };\n");
        EXPECT_NE(Top("After", std::string("n")), nullptr) << declaration;
        EXPECT_NE(Top("Outside"), nullptr) << declaration;
        EXPECT_EQ(log_.Text(), "") << declaration;
    }
}

TEST_F(CppParserTest, OneBranchOfAConditionalIsRead) {
    struct Case {
        const char* source;
        const char* read; // the classes read, in the order of their names
    };
    const Case cases[] = {
        // A condition on a macro nothing defined is false: the next branch.
        {"#if HAS_X\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        {"#if defined(HAS_X) // why\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        {"#ifdef HAS_X\nclass A { };\n#elif OTHER\nclass B { };\n#else\nclass C { };\n#endif\n",
         "C"},
        // One operand of "&&" that tests such a macro makes the whole false,
        // of an #if and of each #elif after a false branch (a platform's
        // branch of a header read on another).
        {"#if HAS_X && HAS_Y\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        // Code kept out of the program (examples in a header) is not read.
        {"#if 0\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        {"#if 0 // an example\nclass A { };\n#endif\n", ""},
        {"#if defined(HAS_X) || defined HAS_Y && 1\nclass A { };\n#elif defined(X) || Y\n"
         "class C { };\n#else\nclass B { };\n#endif\n",
         "B"},
        {"#if LOCAL_\nclass A { };\n#elif WINDOWS && !PHONE // why\nclass B { };\n"
         "#elif defined(ON) && ON\nclass C { };\n#endif\n",
         ""},
        {"#define ON 1\n#if LOCAL_\nclass A { };\n#elif defined WINDOWS && !PHONE\nclass B { };\n"
         "#elif defined(ON) && ON\nclass C { };\n#else\nclass A { };\n#endif\n",
         "C"},
        {"#if HAS_X\n#if Y\nclass A { };\n#else\nclass C { };\n#endif\n#else\nclass B { };\n"
         "#endif\n",
         "B"},
        {"#define ON 1\n#undef ON\n#ifdef ON\nclass A { };\n#endif\nclass B { };\n", "B"},
        // Anything else reads the first branch.
        {"#define ON 1\n#if ON\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#ifndef GUARD_H\n#define GUARD_H\nclass A { };\n#endif\n", "A"},
        {"#define ON 1\n#if ON && !HAS_X\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#define ON 1\n#if HAS_X || ON\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#if 1\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        // A condition is computed as the preprocessor computes it: a name
        // nothing defines is 0, a macro has its value, __cplusplus is the
        // language's.
        {"#define ON 1\n#if (HAS_X) && ON\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        {"#if (__GNUC__ == 4 && __GNUC_MINOR__ <= 7)\nclass A { };\n#else\nclass B { };\n#endif\n",
         "B"},
        {"#define OFF 0\n#if OFF\nclass A { };\n#elif 2 * 3 == 6 && __cplusplus >= 201103L\n"
         "class B { };\n#endif\n",
         "B"},
        {"#define V (1 + 2)\n#define W V\n#if W >= 3 ? 1 : 0\nclass A { };\n#else\nclass B { };\n"
         "#endif\n",
         "A"},
        // __cplusplus is defined, by every way of asking, as for a C++17
        // compiler.
        {"#if defined(__cplusplus)\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#ifdef __cplusplus\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#ifndef __cplusplus\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        {"#if !defined __cplusplus\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        {"#if defined(__cplusplus) && __cplusplus >= 201703L\nclass A { };\n#endif\n", "A"},
        // So are the platform's macros, as a C++17 compiler for 64-bit Linux
        // on x86-64 defines them, with its values.
        {"#if defined(__linux__) && defined(__x86_64__)\nclass A { };\n#else\nclass B { };\n"
         "#endif\n",
         "A"},
        {"#ifndef __unix__\nclass A { };\n#else\nclass B { };\n#endif\n", "B"},
        {"#ifdef __linux__\n#define OS_LINUX 1\n#endif\n#if OS_LINUX\nclass A { };\n#else\n"
         "class B { };\n#endif\n",
         "A"},
        {"#if defined(__GNUC__) && __EXCEPTIONS\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#if __GNUC__ >= 5 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && __SIZEOF_POINTER__ == "
         "8\n"
         "class A { };\n#else\nclass B { };\n#endif\n",
         "A"},
        // C++11 and later, as the compiler says it in its own words; a
        // version computed by a function-like macro leaves the other
        // operands to decide.
        {"#define CODE(x, y, z) ((x) * 100000 + (y) * 100 + (z))\n"
         "#define GNUC CODE(__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__)\n"
         "#if (defined(GNUC) && (GNUC >= CODE(4, 3, 0)) && defined(__GXX_EXPERIMENTAL_CXX0X__)) || "
         "(defined(_MSC_VER) && _MSC_VER >= 1600)\nclass A { };\n#else\nclass B { };\n#endif\n",
         "A"},
        {"#ifdef __SIZEOF_INT128__\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        // The C library's extensions, which the compiler asks for in C++.
        {"#ifdef _GNU_SOURCE\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        // A condition goes on over the lines its backslashes join, of an #if
        // and of an #elif after a branch passed over; those lines are no code.
        {"#if defined(__linux__) && \\\n    defined(HAS_X)\nclass A { };\n#else\nclass B { };\n"
         "#endif\n",
         "B"},
        {"#ifdef HAS_X\n#elif defined(__linux__) && \\\n    !(HAS_Y && HAS_Z)\nclass A { "
         "};\n#endif\n"
         "class C { };\n",
         "AC"},
        {"#ifdef HAS_X\n#elif defined(HAS_Y) || \\\n    HAS_Z\nclass A { };\n#else\nclass B { };\n"
         "#endif\n",
         "B"},
        // The language's features and the platform's lock-free atomics.
        {"#if __cpp_deduction_guides >= 201606\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#if __cpp_inline_variables && __cpp_if_constexpr >= 201606L\nclass A { };\n#endif\n",
         "A"},
        {"#define ATOMIC_INT_LOCK_FREE __GCC_ATOMIC_INT_LOCK_FREE\n#if ATOMIC_INT_LOCK_FREE > 1\n"
         "class A { };\n#else\nclass B { };\n#endif\n",
         "A"},
        {"#if __SIZEOF_INT__ == 4 && __SIZEOF_LONG_DOUBLE__ == 16\nclass A { };\n#else\n"
         "class B { };\n#endif\n",
         "A"},
        // A function-like macro is called as the preprocessor calls it, its
        // parameters replaced ("##" pasting too, the variadic ones joined);
        // __has_include looks for the header where the compiler looks, and
        // __has_cpp_attribute knows the standard attributes.
        {"#define HAS(f) (1 / FEATURE_##f == 1)\n#define FEATURE_gles -1\n#define FEATURE_gl 1\n"
         "#if HAS(gles)\nclass A { };\n#elif HAS(gl)\nclass B { };\n#endif\n",
         "B"},
        {"#define FIRST(major, ...) major\n#if FIRST(1, 2, 3) > 2\nclass A { };\n#else\n"
         "class B { };\n#endif\n",
         "B"},
        // A macro's text is read in the place of its name or call, as part
        // of the expression around it: a text that is an operator and its
        // operand (a version test's), one that closes a parenthesis the
        // condition opened, one whose operators bind with those around it;
        // a name within its own text is a name (0).
        {"#define TESTED(v) != ((v)-(v))\n#define GUARD 1\n"
         "#define WORK(s, test) ((s##_GUARD + 0 == 0) && (s != 0) && (1 % ((s test) + 1)))\n"
         "#if WORK(SYM, TESTED(0x564)) || (SYM TESTED(1))\nclass A { };\n#else\nclass B { };\n"
         "#endif\n",
         "B"},
        {"#ifdef DETECT\n#define OPEN (\n#define TESTED(v) > v) ? (-1) : OPEN 1\n#else\n"
         "#define TESTED(v) != ((v)-(v))\n#endif\n#if (SYM TESTED(5))\nclass A { };\n#else\n"
         "class B { };\n#endif\n#define OPEN (\n#define LATER(v) > v) ? 7 : OPEN 1\n"
         "#if (SYM LATER(5)) == 1\nclass C { };\n#endif\n",
         "BC"},
        {"#define SUM 1 + 1\n#if SUM * 2 == 3\nclass A { };\n#endif\n#define SELF SELF\n"
         "#if SELF\nclass B { };\n#else\nclass C { };\n#endif\n",
         "AC"},
        {"#if __has_include(<optional>)\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#define HAS_INCLUDE(x) __has_include(x)\n#if HAS_INCLUDE(<qm_no_such_header.h>)\n"
         "class A { };\n#elif defined(__has_include) && HAS_INCLUDE(\"qm_no_such_header.h\")\n"
         "class B { };\n#else\nclass C { };\n#endif\n",
         "C"},
        {"#if __has_cpp_attribute(nodiscard) >= 201603 && "
         "!__has_cpp_attribute(clang::fallthrough)\n"
         "class A { };\n#else\nclass B { };\n#endif\n",
         "A"},
        {"#ifdef __has_include\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        // A value that cannot be known here reads the first branch.
        {"#if __has_builtin(__builtin_expect)\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        {"#if __has_builtin(__is_same)\nclass A { };\n#else\nclass B { };\n#endif\n", "A"},
        // Another compiler's builtin is none of the compiler's: the portable
        // branch is read.
        {"#ifdef __has_builtin\n#if __has_builtin(__make_integer_seq)\nclass A { };\n#endif\n"
         "#endif\n#if __has_builtin(__type_pack_element) || __has_builtin( __nvvm_x )\nclass B { "
         "};\n"
         "#else\nclass C { };\n#endif\n",
         "C"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, c.source);
        std::string read;
        for (const char* name : {"A", "B", "C"}) {
            read += Top(name) != nullptr ? name : "";
        }
        EXPECT_EQ(read, c.read) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// A comment begun on a directive's line goes on over the lines after it,
// which are no code: the declarations after the comment are read, and a
// "/*" in a string of a directive begins no comment.
TEST_F(CppParserTest, ACommentBegunOnADirectiveLineIsNoCode) {
    const char* const sources[] = {
        ("#define F (1 << 1)\t/* Prohibit outgoing cookies,\n\t * supercedes everything. */\n"
         "struct B { int v; };\n"),
        "#define G 2 /* one */ /* two\n three */\nstruct B { int v; };\n",
        "#define K 4 \\\n  + 1 /* a\n b */\nstruct B { int v; };\n",
        "#if 1 /* a\n b */\nstruct B { int v; };\n#endif\n",
        "#ifdef NOT_DEFINED /* a\n b */\nstruct C { };\n#else\nstruct B { int v; };\n#endif\n",
        "#define H 3 // a /* b\nstruct B { int v; };\n",
        "#define P \"/usr/*\"\n#define Q '/' /* c */\nstruct B { int v; };\n",
    };
    for (const char* source : sources) {
        Reset();
        ParseText(*parser_, source);
        const SourceSymbol* node = Top("B");
        ASSERT_NE(node, nullptr) << source;
        EXPECT_EQ(DumpNode(*node), "B/5/20000{v/7/4:int}") << source;
        EXPECT_EQ(Top("C"), nullptr) << source;
        EXPECT_EQ(log_.Text(), "") << source;
    }
}

// Parentheses and "!" nest as deep as real headers write them; far deeper
// (a damaged or hostile line) leaves the value unknown instead of running the
// evaluator out of stack, so the first branch is read.
TEST_F(CppParserTest, DeeplyNestedConditionsAreBounded) {
    auto nested = [](const std::string& open, size_t depth, const std::string& inner,
                     const std::string& close) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) {
            text += open;
        }
        text += inner;
        for (size_t i = 0; i < depth; ++i) {
            text += close;
        }
        return text;
    };
    struct Case {
        std::string condition;
        const char* read;
    };
    const Case cases[] = {
        {nested("(", 200, "0", ")"), "B"},         {nested("!!", 100, "0", ""), "B"},
        {nested("(", 20000, "0", ")"), "A"},       {nested("!", 50000, "1", ""), "A"},
        {nested("1 ? ", 20000, "0", " : 1"), "A"}, {"ON && " + nested("(!", 20000, "0", ")"), "A"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, "#define ON 1\n#if " + c.condition +
                                "\nclass A { };\n#else\nclass B { };\n#endif\n");
        std::string read;
        for (const char* name : {"A", "B"}) {
            read += Top(name) != nullptr ? name : "";
        }
        EXPECT_EQ(read, c.read) << c.condition.substr(0, 40);
    }
}

TEST_F(CppParserTest, AMacroCallWithoutSemicolonLeavesTheNamespaceAfterIt) {
    EXPECT_NE(Parse("PUSH_WARNINGS_(4251 /* why */)\nnamespace lib {\nclass API_ Part { };\n}\n"
                    "POP_WARNINGS_()\nnamespace lib { class Whole { }; }\n",
                    "Part", std::string("lib")),
              "<none>");
    EXPECT_NE(Top("Whole", std::string("lib")), nullptr);
}

TEST_F(CppParserTest, ConversionsToQualifiedTemplatesAreOperators) {
    const std::string dump = Parse("template <typename D> class Base {\n public:\n"
                                   "  template <typename T> operator ::lib::Matcher<T>() const;\n"
                                   "  template <typename F> operator lib::Action<F>() const;\n};\n",
                                   "Base");
    EXPECT_NE(dump.find("operator ::lib::Matcher<T>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("operator lib::Action<F>"), std::string::npos) << dump;
    EXPECT_TRUE(log_.Text().empty()) << log_.Text();
}

// A text that opens with the UTF-8 byte order mark is read from after it,
// a directive on its first line too.
TEST_F(CppParserTest, AByteOrderMarkOpensNothing) {
    EXPECT_EQ(Parse("\xEF\xBB\xBF#define N 3\nclass A { int a[N]; };\n", "A"),
              "A/5/0{a/7/1:int[3]}");
    EXPECT_EQ(log_.Text(), "");
}

TEST_F(CppParserTest, CommentsGoToTheirDeclarations) {
    ParseText(*parser_, "/** A class. */\n"
                        "class A {\n"
                        "    // The count.\n"
                        "    int count;\n"
                        "    int x, y; // trailing\n"
                        "    int z;\n"
                        "    /* Runs. */ void run();\n"
                        "};\n");
    const SourceSymbol* a = Top("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->comment, "A class. ");
    EXPECT_EQ(a->text2, "t");
    EXPECT_EQ(a->FindChild(kLangCpp, "count")->comment, "The count.");
    EXPECT_EQ(a->FindChild(kLangCpp, "x")->comment, std::nullopt);
    EXPECT_EQ(a->FindChild(kLangCpp, "y")->comment, "trailing");
    EXPECT_EQ(a->FindChild(kLangCpp, "z")->comment, std::nullopt);
    EXPECT_EQ(a->FindChild(kLangCpp, "run")->comment, "Runs. ");

    // The comments of enumerators stay with the enumeration, never on the
    // declaration after it.
    Reset();
    ParseText(*parser_,
              "namespace n {\nenum Mode {\n  Fast, /**< quick */\n  Slow /**< careful */\n};\n"
              "class After { };\n/** Documented. */\nclass Next { };\n}\n"
              "class Holder { enum { One /**< one */ }; int kept; };\n");
    EXPECT_EQ(Top("After", std::string("n"))->comment, std::nullopt);
    EXPECT_EQ(Top("Next", std::string("n"))->comment, "Documented. ");
    EXPECT_EQ(Top("Holder")->FindChild(kLangCpp, "kept")->comment, std::nullopt);
}

TEST_F(CppParserTest, MalformedInputIsReportedAndParsingGoesOn) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"namespace n class Z { };", "{ expected for namespace"},
        {"namespace n { class Z { };", "} expected for namespace"},
        {"template <class T U> class X { };", "> or , expected"},
        {"class X : public { };", "bad base class list"},
        {"class X : public B ; class Z { };", "{ expected"},
        {"class X { public int a; }; class Z { };", ": expected"},
        {"class X { int a, 5; }; class Z { };", "; expected"},
        {"class X { int a = 1 2 }; class Z { };", "; expected"},
        {"class X { void f(int; }; class Z { };", "identifier or , or ) expected"},
        {"class X { void f(; }; class Z { };", ") expected"},
        {"class X { int (x; }; class Z { };", "bad function type"},
        {"class X { void f() throw(1); }; class Z { };", "exception name expected"},
        {"class X { enum : int ; }; class Z { };", "{ expected"},
        // A method head followed by what no declaration holds.
        {"class X { int f() const junk (1) ; }; class Z { };", "; or { expected"},
        {"class X { int f() override final default_ ; }; class Z { };", "; or { expected"},
        // A typed member's parameters followed by another list: no macro
        // call, which would have been passed over without a word.
        {"class X { Type name(int k)(int j); }; class Z { };", "; or { expected"},
        {"class X { static ::Type (CALL)(a)(); }; class Z { };", "; or { expected"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, c.source);
        EXPECT_NE(log_.Text().find(std::string(": ") + c.message + "\r\n"), std::string::npos)
            << c.source << " logged " << log_.Text();
        EXPECT_EQ(log_.Text().rfind("*** ERROR in t(", 0), 0u) << c.source;
        EXPECT_EQ(parser_->Token(), kTokEnd) << c.source;
    }
}

TEST_F(CppParserTest, TemplateMembersAreRead) {
    ParseText(*parser_, "class X {\n"
                        "    int a;\n"
                        "    typename enable_if<sizeof...(A) >= 2, int>::type f();\n"
                        "    template <class> void g();\n"
                        "    int b;\n"
                        "};\n"
                        "class Y { };\n");
    EXPECT_EQ(DumpNode(*Top("X")), "X/5/0{a/7/1:int,f/8/1:typename "
                                   "enable_if<sizeof...(A)>=2,int>::type,g/8/1:template <typename> "
                                   "void,b/7/1:int}");
    EXPECT_NE(Top("Y"), nullptr);
    EXPECT_EQ(Top("f"), nullptr);
    EXPECT_EQ(log_.Text(), "");
}

// A "<" after ")" or a number inside a template parameter's argument
// compares: the members after it (a nested struct among them) are read.
TEST_F(CppParserTest, AComparisonInATemplateParameterOpensNoList) {
    ParseText(*parser_, "class X {\n"
                        "    template <class T, E<sizeof(T) < sizeof(long)> = 0> void f(T& v);\n"
                        "    template <int N, E<2 < N, true> = 0> void g();\n"
                        "    struct Info { int y; };\n"
                        "    Info b;\n"
                        "};\n");
    EXPECT_EQ(DumpNode(*Top("X")),
              "X/5/0{f/8/1:template <typename T, E<sizeof(T)<sizeof(long)>> void{v/9/0:T&},"
              "g/8/1:template <int N, E<2<N,true>> void,Info/5/20001{y/7/4:int},b/7/1:Info}");
    EXPECT_EQ(log_.Text(), "");
}

// A "<" inside a template's arguments that compares, where it stands in a
// base's arguments, a parameter's default or a specialisation's: the
// declaration and what follows it are read whole, without a message.
TEST_F(CppParserTest, AComparisonInTemplateArgumentsOpensNoList) {
    struct Case {
        const char* source;
        const char* name;
        const char* tree;
    };
    const Case cases[] = {
        // after a name with a scope, the list closing only as one
        {"template <typename R1, typename R2>\n"
         "struct Less : integral_constant<bool, R1::num < R2::num> { int after; };\n",
         "Less",
         "Less/5/20000{integral_constant/2/0:<bool,R1::num<R2::num>,after/7/4:int,R1/9/0,R2/9/0}"},
        {"template <typename T> struct Signed<T, true>\n"
         "    : public integral_constant<bool, T(-1) < T(0)> { int after; };\n",
         "Signed<T,true>",
         "Signed<T,true>/5/20000{integral_constant/2/4:<bool,T(-1)<T(0)>,after/7/4:int,T/9/0}"},
        // after a parameter of the list that is a value: no value is a template
        {"template <typename U, size_t w, bool = w < static_cast<size_t>(digits<U>::value)>\n"
         "struct Shift { int after; };\n",
         "Shift",
         "Shift/5/20000{after/7/4:int,U/9/0,w/9/0:size_t,/9/"
         "0:bool=w<static_cast<size_t>(digits<U>::"
         "value)}"},
        {"template <typename T, T m, T a, bool ok = m % a < m / a>\n"
         "struct Mod { int after; };\n",
         "Mod", "Mod/5/20000{after/7/4:int,T/9/0,m/9/0:T,a/9/0:T,ok/9/0:bool=m%a<m/a}"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, std::string(c.source) + "struct Next { int n; };\n");
        const SourceSymbol* node = Top(c.name);
        ASSERT_NE(node, nullptr) << c.source;
        EXPECT_EQ(DumpNode(*node), c.tree) << c.source;
        EXPECT_NE(Top("Next"), nullptr) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// Braces inside a template's arguments are a value (is_enum<T>{}), where
// they stand in a parameter's default, a base's arguments or a member's
// type: the declaration and what follows it are read whole, without a
// message.
TEST_F(CppParserTest, BracesInTemplateArgumentsAreValues) {
    struct Case {
        const char* source;
        const char* name;
        const char* tree;
    };
    const Case cases[] = {
        {"class A {\n"
         "  template <typename T, typename = typename std::enable_if<\n"
         "                std::is_enum<T>{} && !std::is_convertible<T, int>{}>::type>\n"
         "  A(T e) : A(1) {}\n"
         "  int after;\n"
         "};\n",
         "A", "A/5/0{A/8/1:template <typename T, typename>{e/9/0:T},after/7/1:int}"},
        {"template <typename T, T v = T{}> struct B { int after; };\n", "B",
         "B/5/20000{after/7/4:int,T/9/0,v/9/0:T=T{}}"},
        {"template <typename T> struct C : integral_constant<bool, is_x<T>{}> { int after; };\n",
         "C", "C/5/20000{integral_constant/2/0:<bool,is_x<T>{}>,after/7/4:int,T/9/0}"},
        {"struct D { integral_constant<bool, is_x<int>{}> flag; int after; };\n", "D",
         "D/5/20000{flag/7/4:integral_constant<bool,is_x<int>{}>,after/7/4:int}"},
    };
    for (const Case& c : cases) {
        Reset();
        ParseText(*parser_, std::string(c.source) + "struct Next { int n; };\n");
        const SourceSymbol* node = Top(c.name);
        ASSERT_NE(node, nullptr) << c.source;
        EXPECT_EQ(DumpNode(*node), c.tree) << c.source;
        EXPECT_NE(Top("Next"), nullptr) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// A word shaped like a macro that no file defines is the name where only a
// name fits: a base, a parameter's type (template parameters are so named);
// before the name it is passed over, as after a template parameter's name.
TEST_F(CppParserTest, MacroShapedWordsAreNamesWhereOnlyANameFits) {
    ParseText(*parser_,
              "template <typename _B1> struct Or : public _B1 { };\n"
              "class Uses : public LIB_EXPORT Base, LIB_API(2) Other { };\n"
              "template <typename _II, typename _OI> struct Copy {\n"
              "    static _OI copy(_II __first, _II __last, _OI __result);\n"
              "    void each(_II* p, const _II& q, _II, _II&&);\n"
              "    void tagged(LIB_UNUSED int n, LIB_UNUSED Item i);\n"
              "};\n"
              "template <typename _Res, typename... _Args LIB_NOEXCEPT_PARM> struct Weak {\n"
              "    int after;\n"
              "};\n");
    // The base is the class's parameter: the link names it, no class.
    EXPECT_EQ(DumpNode(*Top("Or")), "Or/5/20000{_B1/2/4,_B1/9/0}");
    EXPECT_EQ(Top("_B1"), nullptr);
    EXPECT_EQ(DumpNode(*Top("Uses")), "Uses/5/0{Base/2/4,Other/2/0}");
    EXPECT_EQ(DumpNode(*Top("Copy")),
              "Copy/5/20000{copy/8/14:_OI{__first/9/0:_II,__last/9/0:_II,__result/9/0:_OI},"
              "each/8/4:void{p/9/0:_II*,q/9/0:const _II&,/9/0:_II,/9/0:_II&&},"
              "tagged/8/4:void{n/9/0:int,i/9/0:Item},_II/9/0,_OI/9/0}");
    EXPECT_EQ(DumpNode(*Top("Weak")), "Weak/5/20000{after/7/4:int,_Res/9/0,_Args/9/0:typename...}");
    EXPECT_EQ(Top("LIB_EXPORT"), nullptr);
    EXPECT_EQ(log_.Text(), "");
}

// "exception" declares an exception only as exception Name followed by ";"
// or "{"; anywhere else it is a name like any other, the standard library's
// class among them, whatever words stand before it.
TEST_F(CppParserTest, ExceptionIsANameWhereverANameCanStand) {
    ParseText(*parser_, "class exception {\n"
                        "  public:\n"
                        "    exception() noexcept { }\n"
                        "    exception(const exception&) = default;\n"
                        "    exception(exception&&) = default;\n"
                        "    exception& operator=(exception&&) = default;\n"
                        "    virtual ~exception();\n"
                        "    exception Failed { int code; };\n"
                        "};\n");
    EXPECT_EQ(DumpNode(*Top("exception")),
              "exception/5/0{exception/8/4:,exception/8/4:{/9/0:const exception&},"
              "exception/8/4:{/9/0:exception&&},"
              "operator=/8/4:exception&{/9/0:exception&&},~exception/8/24:,"
              "Failed/11/0{code/7/4:int}}");
    EXPECT_EQ(log_.Text(), "");
    struct Case {
        const char* source;
        const char* name;
        const char* qualifier;
        const char* expected;
    };
    const Case cases[] = {
        // A constructor after a specifier.
        {"class exception { public: explicit exception(int x); constexpr exception(long y); "
         "inline exception(char c) {} };",
         "exception", nullptr,
         "exception/5/0{exception/8/10004:{x/9/0:int},exception/8/4:{y/9/0:long},"
         "exception/8/4:{c/9/0:char}}"},
        // A member, a method and a parameter named so; a member of its type.
        {"struct S { int exception; void exception2(int exception = 1); "
         "static exception make(const exception& exception); exception* last; };",
         "S", nullptr,
         "S/5/20000{exception/7/4:int,exception2/8/4:void{exception/9/0:int=1},"
         "make/8/14:exception{exception/9/0:const exception&},last/7/4:exception*}"},
        // A base, and a class in a namespace of that name.
        {"namespace exception { struct Bad : public exception { }; }", "Bad", "exception",
         "Bad/5/20000{exception/2/4}"},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(Parse(c.source, c.name,
                        c.qualifier ? OwnedText(std::string(c.qualifier)) : OwnedText()),
                  c.expected)
            << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

// A name written from the global scope keeps the blank after a word C++
// reserves (const ::std::string is no "const::std::string"), wherever a type
// or value text is joined; a scope's name runs on into its "::".
TEST_F(CppParserTest, AReservedWordBeforeAGlobalNameKeepsItsBlank) {
    struct Case {
        const char* member;
        const char* expected;
    };
    const Case cases[] = {
        {"void f(const ::std::string& s);", "f/8/4:void{s/9/0:const ::std::string&}"},
        {"void f(volatile ::std::size_t k, unsigned ::n::u w);",
         "f/8/4:void{k/9/0:volatile ::std::size_t,w/9/0:unsigned ::n::u}"},
        {"template <typename T> typename ::n::B<T>::type get();",
         "get/8/4:template <typename T> typename ::n::B<T>::type"},
        {"void f(int v = sizeof ::n::A, int w = n::k);", "f/8/4:void{v/9/0:int=sizeof ::n::A,"
                                                         "w/9/0:int=n::k}"},
        {"auto f() -> decltype(::n::g());", "f/8/4:decltype(::n::g())"},
        {"::std::string name; std::string other;", "name/7/4:::std::string,other/7/4:std::string"},
    };
    for (const Case& c : cases) {
        Reset();
        const std::string dump = Parse(std::string("struct A { ") + c.member + " };", "A");
        EXPECT_EQ(dump, std::string("A/5/20000{") + c.expected + "}") << c.member;
        EXPECT_EQ(log_.Text(), "") << c.member;
    }
}

// Declarations that declare no class of their own are passed over whole,
// and the classes after them are read: a literal operator (its suffix may
// be a keyword), a variable template's specialisation, a class declared
// with a variable's specifiers.
TEST_F(CppParserTest, LiteralOperatorsAndVariableTemplatesLeaveTheClassesAfterThem) {
    ParseText(*parser_,
              "namespace lib {\n"
              "constexpr complex<float> operator\"\"if(long double n) { return {0, n}; }\n"
              "template <typename... T> inline constexpr size_t size_v<variant<T...>> =\n"
              "    sizeof...(T);\n"
              "template <typename T, size_t N> inline constexpr size_t size_v<T[N]> = N;\n"
              "inline constexpr struct Tag { } tag = { };\n"
              "class After { int a; };\n"
              "}\n"
              "struct Holder {\n"
              "    template <typename T> static constexpr bool is_v<T*> = true;\n"
              "    static constexpr struct Inner { int i; } inner{};\n"
              "    int b;\n"
              "};\n");
    EXPECT_NE(Top("Tag", std::string("lib")), nullptr);
    ASSERT_NE(Top("After", std::string("lib")), nullptr);
    EXPECT_EQ(DumpNode(*Top("After", std::string("lib"))), "After/5/0{a/7/1:int}");
    EXPECT_EQ(DumpNode(*Top("Holder")),
              "Holder/5/20000{Inner/5/20004{i/7/4:int},inner/7/1c:struct Inner={},b/7/4:int}");
    EXPECT_EQ(log_.Text(), "");
}

// A variable declared constexpr is const; a constexpr method is not.
TEST_F(CppParserTest, ConstexprVariablesAreConst) {
    EXPECT_EQ(Parse("struct S {\n"
                    "    static constexpr int kN = 3;\n"
                    "    static constexpr const char* kName = \"s\";\n"
                    "    constexpr int size() { return kN; }\n"
                    "    static const int kM = 4;\n"
                    "};\n",
                    "S"),
              "S/5/20000{kN/7/1c:int=3,kName/7/1c:const char*=\"s\",size/8/4:int,kM/7/1c:int=4}");
}

// A pointer to a function (or a reference to an array) as a parameter is
// named inside its brackets: the name is the parameter's, the type keeps
// the brackets without it.
TEST_F(CppParserTest, AParameterNamedInsideItsDeclaratorKeepsItsNameApart) {
    EXPECT_EQ(Parse("struct S {\n"
                    "    void on(void (*done)(int code), int (&cells)[3], void (S::*member)(),\n"
                    "            R (&&moved)(T), void (*)(int), int (*const fixed)(int));\n"
                    "};\n",
                    "S"),
              "S/5/20000{on/8/4:void{done/9/0:void(*)(int code),cells/9/0:int(&)[3],"
              "member/9/0:void(S::*)(),moved/9/0:R(&&)(T),/9/0:void(*)(int),"
              "/9/0:int(* const fixed)(int)}}");
}

// A reference or pointer to an array after a type of several words, a
// qualified name or a leading const: the name inside the brackets is the
// parameter's or field's, and the rest of the list or class is read on.
TEST_F(CppParserTest, AnArrayDeclaratorAfterAnyTypeKeepsTheListGoing) {
    struct Case {
        const char* source;
        const char* tree;
    };
    const Case cases[] = {
        {"struct S { void f(int o, unsigned char(&v)[N]) const; int after; };",
         "S/5/20000{f/8/c:void{o/9/0:int,v/9/0:unsigned char(&)[N]},after/7/4:int}"},
        {"struct S { void f(const unsigned char(&v)[N], char(&w)[N]); int after; };",
         "S/5/20000{f/8/4:void{v/9/0:const unsigned char(&)[N],w/9/0:char(&)[N]},"
         "after/7/4:int}"},
        {"struct S { void f(const T (&a)[N][M], T (*p)[4], std::byte(&b)[N]); int after; };",
         "S/5/20000{f/8/4:void{a/9/0:const T(&)[N][M],p/9/0:T(*)[4],b/9/0:std::byte(&)[N]},"
         "after/7/4:int}"},
        {"struct S { void f(long double (*p)[2], unsigned long long (&q)[3], "
         "signed short int (*fn)(int)); int after; };",
         "S/5/20000{f/8/4:void{p/9/0:long double(*)[2],q/9/0:unsigned long long(&)[3],"
         "fn/9/0:signed short int(*)(int)},after/7/4:int}"},
        {"struct S { S(unsigned char(&v)[N]) : d(v) {} int after; };",
         "S/5/20000{S/8/4:{v/9/0:unsigned char(&)[N]},after/7/4:int}"},
        // Fields of such types; a const before the brackets qualifies what
        // is pointed at, not the field.
        {"struct S { unsigned char (*rows)[4]; const T (*grid)[N][M]; int after; };",
         "S/5/20000{rows/7/4:unsigned char(*)[4],grid/7/4:const T(*)[N][M],after/7/4:int}"},
        {"struct S { const int (*make)(int); const char (C::*pick)(); const int k; };",
         "S/5/20000{make/7/4:const int(*)(int),pick/7/4:const char(C::*)(),k/7/c:int}"},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(Parse(c.source, "S"), c.tree) << c.source;
        EXPECT_EQ(log_.Text(), "") << c.source;
    }
}

TEST_F(CppParserTest, DeepNestingIsReportedAndStaysBounded) {
    for (int language : {kLangCpp, kLangIdl}) {
        std::string text;
        const std::string open = language == kLangCpp ? "class C {\n" : "module M {\n";
        for (int i = 0; i < 100000; ++i) {
            text += open;
        }
        text += "int x;";
        for (int i = 0; i < 100000; ++i) {
            text += "};\n";
        }
        text += language == kLangCpp ? "class After { };" : "interface After { };";
        RecordingLogSink log;
        ScopedLogSink scope(&log);
        SourceParser parser(nullptr, language);
        ParseText(parser, text);
        EXPECT_EQ(parser.Token(), kTokEnd);
        EXPECT_NE(log.Text().find("block stack overflow"), std::string::npos);
        EXPECT_NE(parser.Find(language, "After", std::nullopt), nullptr);
    }
}

TEST_F(CppParserTest, AClassFromSeveralFilesIsOneNodeInAnyOrder) {
    // The same class, forward-declared, defined and extended in a namespace,
    // with an unrelated class of that name at the top level.
    const std::vector<std::string> files = {
        "class A;",
        "namespace p { class A { int x; }; }",
        "namespace p { class A; }",
        "class A { int top; };",
        "namespace p { class D : public A { }; }",
    };
    std::vector<size_t> order = {0, 1, 2, 3, 4};
    do {
        SourceParser parser(nullptr, kLangCpp);
        for (size_t i : order) {
            ParseText(parser, files[i]);
        }
        int inP = 0;
        int unqualified = 0;
        for (SourceSymbol* s = parser.Find(kLangCpp, "A", std::nullopt); s != nullptr;
             s = s->sameName.get()) {
            if (s->qualifier == "p") {
                ++inP;
                EXPECT_EQ(DumpNode(*s), "A/5/0{x/7/1:int}");
            } else {
                ++unqualified;
                EXPECT_EQ(DumpNode(*s), "A/5/0{top/7/1:int}");
            }
        }
        EXPECT_EQ(inP, 1);
        EXPECT_EQ(unqualified, 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(CppParserTest, ParsesFilesAndCountsTheirLines) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir);
    // A path longer than 128 characters is parsed like any other.
    std::filesystem::path deep = dir / std::string(150, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::path file = deep / "a.h";
    std::ofstream(file) << "#ifndef A_H\n#define A_H\nclass A { int x; };\n#endif\n";
    EXPECT_EQ(parser_->ParseCppFile(file.string()), 1);
    EXPECT_EQ(parser_->LineCount(), 4);
    ASSERT_NE(Top("A"), nullptr);
    EXPECT_EQ(Top("A")->text2, file.string());
    EXPECT_EQ(parser_->ParseCppFile((dir / "missing.h").string()), 0);
    EXPECT_NE(log_.Text().find("can't open file"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(CppParserTest, MacrosTheFilesDefineAreExpanded) {
    struct Case {
        const char* source;
        const char* name;
        const char* tree;
        const char* space = nullptr; // the class's namespace
    };
    const Case cases[] = {
        // An object-like macro naming a type.
        {"#define SIZE_TYPE unsigned long\nclass A { SIZE_TYPE n; };", "A",
         "A/5/0{n/7/1:unsigned long}"},
        // A function-like macro that writes a class, with "##" joining
        // words and an empty argument.
        {"#define MAKE_TEST(name, suffix) struct has_##name##_##suffix##impl : no {}\n"
         "MAKE_TEST(load, );\n",
         "has_load_impl", "has_load_impl/5/20000{no/2/0}"},
        // "#x" makes a string; the arguments go on over lines and hold
        // parentheses and commas inside them.
        {"#define NAMED(x, v) static const char* x##_name = #x; int x = v\n"
         "class A { NAMED(count,\n  f(1, 2)); };",
         "A", "A/5/0{count_name/7/11:const char*=\"count\",count/7/1:int=f(1,2)}"},
        // An argument's macros are expanded before it is substituted, so
        // that a macro pasting its parameters pastes their texts; pasted
        // and stringified directly, the argument stays as written.
        {"#define SUFFIX _72\n#define CAT(x, y) x##y\n#define CAT2(x, y) CAT(x, y)\n"
         "#define STR(x) #x\n#define NS CAT2(lib, SUFFIX)\n"
         "namespace NS { class A { int CAT(n, SUFFIX); int CAT2(m, SUFFIX); "
         "const char* s = STR(SUFFIX); }; }",
         "A", "A/5/0{nSUFFIX/7/1:int,m_72/7/1:int,s/7/1:const char*=\"SUFFIX\"}", "lib_72"},
        // A macro renaming a word through itself is expanded once, the
        // word given as an argument too.
        {"#define SUFFIX _72\n#define CAT(x, y) x##y\n#define CAT2(x, y) CAT(x, y)\n"
         "#define RENAME(x) CAT2(x, SUFFIX)\n#define close_fn RENAME(close_fn)\n"
         "#define POINTER(T, f) class T { decltype(&f) p; };\nPOINTER(P, close_fn)",
         "P", "P/5/0{p/7/1:decltype(& close_fn_72)}"},
        // "..." takes the rest of the arguments.
        {"#define LIST(...) int values[3] = {__VA_ARGS__}\nclass A { LIST(1, 2, 3); };", "A",
         "A/5/0{values/7/1:int[3]={1,2,3}}"},
        // An argument's calls are expanded before it is substituted too, so
        // that a macro pasting its parameter pastes what a call gives, and a
        // macro called in its own argument is expanded there.
        {"#define IIF(bit, t, f) IIF_I(bit, t, f)\n#define IIF_I(bit, t, f) IIF_##bit(t, f)\n"
         "#define IIF_0(t, f) f\n#define IIF_1(t, f) t\n#define IS_EMPTY(x) 0\n"
         "#define PICK(x) IIF(IS_EMPTY(x), long, short)\n"
         "#define CAT(a, b) a##b\n#define XCAT(a, b) CAT(a, b)\n"
         "class A { PICK(1) n; int XCAT(XCAT(m, _), 1); };",
         "A", "A/5/0{n/7/1:short,m_1/7/1:int}"},
        // A macro a call picks by name and calls with arguments after the
        // call's end is expanded outside that call, so the macro that
        // picked it is expanded again in its text and in its arguments
        // (the way a bounded recursion picks its next step); likewise a
        // macro whose text calls itself through one called with arguments
        // from after it. Within an argument being expanded too.
        {"#define IIF(bit, t, f) IIF_I(bit, t, f)\n#define IIF_I(bit, t, f) IIF_##bit(t, f)\n"
         "#define IIF_0(t, f) f\n#define IIF_1(t, f) t\n"
         "#define NAMED(x) IIF(0, short, long) x\n#define PICK(x) IIF(1, NAMED, UNNAMED)(x)\n"
         "#define F(a) a + G\n#define G(a) F(a)\n#define CAT(a, b) a##b\n"
         "#define TAKE(x) CAT(n_, x)\n#define SUFFIXED(s) IIF(1, TAKE, DROP)(IIF(0, 1, s))\n"
         "#define ID(x) x\n"
         "class A { PICK(n); int m = F(2)(9); int SUFFIXED(2); int ID(SUFFIXED(3)) = ID(F(2)(9)); "
         "};",
         "A", "A/5/0{n/7/1:long,m/7/1:int=2+9+G,n_2/7/1:int,n_3/7/1:int=2+9+G}"},
        // __LINE__ is the number of the line it is read on, pasted where an
        // argument gives it (a static assertion's type) or standing alone.
        {"#define CAT(a, b) a##b\n#define XCAT(a, b) CAT(a, b)\n"
         "#define CHECK(msg) struct XCAT(msg, __LINE__) { int line = __LINE__; }\n"
         "class A {\n  CHECK(FAILED_);\n  int n = __LINE__;\n};",
         "A", "A/5/0{FAILED_5/5/20001{line/7/4:int=5},n/7/1:int=6}"},
        // A macro's name without "(" is not a call of a function-like macro.
        {"#define F(x) x\nclass A { int F; };", "A", "A/5/0{F/7/1:int}"},
        // Comments between a function-like macro's name and its "(" are
        // blanks, on its line or over lines, in a call its own text ends
        // with (the body of FUN(get)(int a) // note, on the next line).
        {"#define F(x) int x\n#define GET(n) int n() GET_BODY_\n"
         "#define GET_BODY_(...) { return __VA_ARGS__; }\n"
         "class A { F /* one */ (a); F // two\n (b); F /* three\n */ (c);\n"
         "  GET(get) // the value\n  ( 1 )\n  int after; };",
         "A", "A/5/0{a/7/1:int,b/7/1:int,c/7/1:int,get/8/1:int,after/7/1:int}"},
        // A macro naming itself stops after one expansion.
        {"#define self self\nclass A { int self; };", "A", "A/5/0{self/7/1:int}"},
        // A macro whose #define the conditionals pass over is not expanded.
        {"#if defined(NOT_DEFINED)\n#define T long\n#endif\nclass A { T n; };", "A",
         "A/5/0{n/7/1:T}"},
        // #undef ends it.
        {"#define T long\n#undef T\nclass A { T n; };", "A", "A/5/0{n/7/1:T}"},
        // A pointer to a function whose "*" a macro writes, its return type
        // a name, written out or through a macro's list of entries.
        {"#define APIENTRY\n#define APIENTRYP APIENTRY *\n"
         "#define DECL(ret, name, args) ret (APIENTRYP name)args;\n"
         "#define LIST(F) F(void, Bind, (int t)) F(GLenum, GetError, ())\n"
         "struct A { GLenum (APIENTRYP Flush)(); LIST(DECL) int after; };",
         "A",
         "A/5/20000{Flush/7/4:GLenum(*)(),Bind/7/4:void(*)(int t),"
         "GetError/7/4:GLenum(*)(),after/7/4:int}"},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(Parse(c.source, c.name,
                        c.space != nullptr ? OwnedText(c.space) : OwnedText(std::nullopt)),
                  c.tree)
            << c.source;
    }
    // An argument whose value takes thousands of expansions to work out (a
    // library's limit computed by its arithmetic macros, then pasted into
    // the name of the macro that repeats that many times) is expanded
    // whole before it is pasted, not pasted as its name.
    std::string deep = "#define D0 _9\n";
    for (int i = 1; i <= 5000; ++i) {
        deep += "#define D" + std::to_string(i) + " D" + std::to_string(i - 1) + "\n";
    }
    deep += "#define CAT(a, b) a##b\n#define NAME(x) CAT(n, x)\nclass A { int NAME(D5000); };";
    Reset();
    EXPECT_EQ(Parse(deep, "A", OwnedText(std::nullopt)), "A/5/0{n_9/7/1:int}");
}

// Macro words the run cannot expand, before and after a class's name: the
// name is the word not shaped like a macro, and the words between it and
// the bases or the body are none, so classes of one folder stay apart.
TEST_F(CppParserTest, MacroWordsAroundAClassNameAreNotItsName) {
    ParseText(*parser_, "class LIB_EXPORT First LIB_FINAL : public Base { int a; };\n"
                        "class LIB_EXPORT Second LIB_FINAL { int b; };\n"
                        "struct Third LIB_FINAL final { int c; };\n"
                        "class LIB_EXPORT Fourth LIB_DEPRECATED LIB_FINAL : Base { int d; };\n"
                        "class ONLY_MACROS_T { int e; };\n"
                        "class LIB_API(2,0) AES_128 final : public Base { int f; };\n"
                        "class LIB_EXPORT CAST_256 final { int g; };\n"
                        "#define LIB_DLL __attribute__((visibility(\"default\")))\n"
                        "#define LIB_PUBLIC_API(maj, min) LIB_DLL\n"
                        "class LIB_PUBLIC_API(2,0) ARIA_128 final : public Base { int h; };\n");
    EXPECT_EQ(Top("LIB_FINAL"), nullptr);
    EXPECT_EQ(Top("final"), nullptr);
    EXPECT_EQ(Top("LIB_DEPRECATED"), nullptr);
    struct Case {
        const char* name;
        const char* tree;
    };
    const Case cases[] = {
        {"First", "First/5/0{Base/2/4,a/7/1:int}"},
        {"Second", "Second/5/0{b/7/1:int}"},
        {"Third", "Third/5/20800{c/7/4:int}"},
        {"Fourth", "Fourth/5/0{Base/2/0,d/7/1:int}"},
        {"ONLY_MACROS_T", "ONLY_MACROS_T/5/0{e/7/1:int}"},
        // A class named like a macro, final.
        {"AES_128", "AES_128/5/800{Base/2/4,f/7/1:int}"},
        {"CAST_256", "CAST_256/5/800{g/7/1:int}"},
        {"ARIA_128", "ARIA_128/5/800{Base/2/4,h/7/1:int}"},
    };
    for (const Case& c : cases) {
        const SourceSymbol* node = Top(c.name);
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(DumpNode(*node), c.tree);
    }
}

// A #define of a reserved word (C headers' "#define const" for old
// compilers, "#define bool int") changes nothing the parser reads.
TEST_F(CppParserTest, DefinitionsOfReservedWordsAreIgnored) {
    EXPECT_EQ(Parse("#define const\n#define bool int\n#define inline static\n"
                    "class A { const char* name(bool b) const; inline int f(); };",
                    "A"),
              "A/5/0{name/8/9:const char*{b/9/0:bool},f/8/1:int}");
}

TEST_F(CppParserTest, MacrosOfOtherFilesOfTheRunAreExpanded) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir);
    const std::string macros = (dir / "macros.h").string();
    const std::string user = (dir / "user.h").string();
    std::ofstream(macros) << "#ifdef _MSC_VER\n#define SIZE_TYPE unsigned\n#else\n"
                             "#define SIZE_TYPE unsigned long long\n#endif\n"
                             "#define DECLARE(T) struct T##Traits { SIZE_TYPE size; }\n";
    std::ofstream(user) << "DECLARE(Item);\nclass Box { SIZE_TYPE n; };\n";
    // The file using the macros is read first: they are known all the same.
    for (const bool definingFirst : {false, true}) {
        Reset();
        parser_->GatherDefines(macros);
        parser_->GatherDefines(user);
        parser_->DefineGatheredMacros();
        for (const std::string& file :
             definingFirst ? std::vector{macros, user} : std::vector{user, macros}) {
            EXPECT_EQ(parser_->ParseCppFile(file), 1);
        }
        ASSERT_NE(Top("Box"), nullptr);
        EXPECT_EQ(DumpNode(*Top("Box")), "Box/5/0{n/7/1:unsigned long long}");
        ASSERT_NE(Top("ItemTraits"), nullptr);
        EXPECT_EQ(DumpNode(*Top("ItemTraits")), "ItemTraits/5/20000{size/7/4:unsigned long long}");
    }
    std::filesystem::remove_all(dir);
}

// A macro a file of the run defines holds in that file from its #define
// on: a field named like it further up is the field, while the other files
// of the run expand it wherever they use it, in either order.
TEST_F(CppParserTest, AFilesOwnMacroHoldsFromItsDefinition) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir);
    const std::string globals = (dir / "globals.h").string();
    const std::string user = (dir / "user.h").string();
    // Its guard is tested as "#if !defined": the file's own macro is not
    // defined for the file's conditions before its #define either.
    std::ofstream(globals) << "#if !defined(GLOBALS_H)\n#define GLOBALS_H\n"
                              "struct Early { int (*xmlFree)(void*); int size_type; };\n"
                              "#define xmlFree (*(get_free()))\n"
                              "#define size_type unsigned long\n"
                              "struct Late { size_type n; };\n#endif\n";
    std::ofstream(user) << "struct Other { size_type m; };\n";
    for (const bool globalsFirst : {true, false}) {
        Reset();
        parser_->GatherDefines(std::vector<std::string>{globals, user}, 1);
        parser_->DefineGatheredMacros();
        for (const std::string& file :
             globalsFirst ? std::vector{globals, user} : std::vector{user, globals}) {
            EXPECT_EQ(parser_->ParseCppFile(file), 1);
        }
        EXPECT_EQ(log_.Text().find("ERROR"), std::string::npos) << log_.Text();
        const struct {
            const char* name;
            const char* tree;
        } cases[] = {
            {"Early", "Early/5/20000{xmlFree/7/4:int(*)(void*),size_type/7/4:int}"},
            {"Late", "Late/5/20000{n/7/4:unsigned long}"},
            {"Other", "Other/5/20000{m/7/4:unsigned long}"},
        };
        for (const auto& c : cases) {
            ASSERT_NE(Top(c.name), nullptr) << c.name;
            EXPECT_EQ(DumpNode(*Top(c.name)), c.tree) << globalsFirst;
        }
    }
    std::filesystem::remove_all(dir);
}

// A macro a file defines for a few of its own lines and then takes back
// with #undef is that file's helper: another file of the run that uses the
// name for a method or a field keeps it, in either order, while a macro the
// file leaves defined, or takes back only in another branch, is still the
// run's.
TEST_F(CppParserTest, AMacroAFileTakesBackIsNoMacroOfTheRun) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir);
    const std::string helper = (dir / "helper.h").string();
    const std::string user = (dir / "user.h").string();
    std::ofstream(helper) << "#define check(cond) \\\n  if (!(cond)) return false\n"
                             "#define WIDE unsigned long\n"
                             "inline bool verify() { check(1); return true; }\n"
                             "#undef check\n"
                             "#ifdef __cplusplus\n#define SHOW_API 1\n#else\n"
                             "#undef SHOW_API\n#define SHOW_API 0\n#endif\n"
                             // A C header's macro that its C++ branch takes
                             // back, under conditions of its own; a #undef
                             // whose conditions do not hold takes nothing.
                             "#ifndef NO_MACROS\n#define move(y, x) wmove(screen, (y), (x))\n"
                             "#endif\n#ifdef __cplusplus\n#ifndef NO_MACROS\n#undef move\n"
                             "#endif\n#endif\n#ifdef NEVER_SET\n#undef WIDE\n#endif\n";
    std::ofstream(user) << "#ifdef move\n#undef move\n#define move CUR_move\n#endif\n"
                           "struct Checker {\n  static bool check(int* p);\n  WIDE n;\n"
                           "  int after;\n  int move(int y, int x);\n};\n"
                           "#if SHOW_API\nstruct Shown { int s; };\n#endif\n";
    for (const bool helperFirst : {true, false}) {
        Reset();
        parser_->GatherDefines(std::vector<std::string>{helper, user}, 1);
        parser_->DefineGatheredMacros();
        for (const std::string& file :
             helperFirst ? std::vector{helper, user} : std::vector{user, helper}) {
            EXPECT_EQ(parser_->ParseCppFile(file), 1);
        }
        EXPECT_EQ(log_.Text().find("ERROR"), std::string::npos) << log_.Text();
        ASSERT_NE(Top("Checker"), nullptr);
        EXPECT_EQ(DumpNode(*Top("Checker")),
                  "Checker/5/20000{check/8/14:bool{p/9/0:int*},n/7/4:unsigned long,after/7/4:int,"
                  "move/8/4:int{y/9/0:int,x/9/0:int}}")
            << helperFirst;
        // A #undef in the #else of the #if that defined the macro.
        EXPECT_NE(Top("Shown"), nullptr) << helperFirst;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(CppParserTest, MacrosOfIncludedFilesOutsideTheRunAreExpanded) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir / "lib" / "archives");
    std::filesystem::create_directories(dir / "other");
    // Found from the folder above the including file's; the #define in its
    // comment is text, not a definition; one the run's file makes wins.
    std::ofstream(dir / "other" / "config.h")
        << "/* to rename it:\n#define NS_NAME my::other\n*/\n#ifndef NS_NAME\n"
           "#define NS_NAME other\n#endif\n#define SIZE_T long\n#include \"missing.h\"\n";
    const std::string user = (dir / "lib" / "archives" / "user.h").string();
    std::ofstream(user) << "#include \"other/config.h\"\n#define SIZE_T int\n"
                           "class Box { NS_NAME::Value v; SIZE_T n; };\n";
    Reset();
    parser_->GatherDefines(user);
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile(user), 1);
    ASSERT_NE(Top("Box"), nullptr);
    EXPECT_EQ(DumpNode(*Top("Box")), "Box/5/0{v/7/1:other::Value,n/7/1:int}");
    std::filesystem::remove_all(dir);
}

// An #include <name> is followed as an #include "name" is: a library's
// headers name their own and the system's headers in angle brackets, and
// what those define (a C library's feature macros, a type written as a
// macro) holds under the conditions of the including line.
TEST_F(CppParserTest, DefinitionsOfFilesIncludedInAngleBracketsHold) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    fs::create_directories(dir / "include" / "net");
    fs::create_directories(dir / "include" / "kernel");
    // A feature header as a C library has it: the default set of features
    // unless the program asked for a strict one.
    std::ofstream(dir / "include" / "feature.h")
        << "#ifndef FEATURE_H\n#define FEATURE_H\n"
           "#if defined DEFAULT_SET || (!defined __STRICT_ANSI__ && !defined STRICT_SET)\n"
           "# undef DEFAULT_SET\n# define DEFAULT_SET 1\n#endif\n"
           "#ifdef DEFAULT_SET\n# define USE_MISC 1\n#endif\n#endif\n";
    std::ofstream(dir / "include" / "kernel" / "types.h")
        << "#define aligned_u64 u64 __attribute__((aligned(8)))\n"
           "#ifndef __cplusplus\n#define const\n#endif\n";
    const std::string user = (dir / "include" / "net" / "route.h").string();
    std::ofstream(user) << "#include <feature.h>\n#include <kernel/types.h>\n"
                           "struct Route { aligned_u64 id; const char* name; };\n"
                           "#ifdef USE_MISC\nstruct Option { int length; };\n#endif\n"
                           "#ifdef STRICT_SET\nstruct Strict { int s; };\n#endif\n";
    Reset();
    parser_->GatherDefines(user);
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile(user), 1);
    EXPECT_EQ(log_.Text().find("ERROR"), std::string::npos) << log_.Text();
    ASSERT_NE(Top("Route"), nullptr);
    EXPECT_EQ(DumpNode(*Top("Route")), "Route/5/20000{id/7/4:u64,name/7/4:const char*}");
    ASSERT_NE(Top("Option"), nullptr);
    EXPECT_EQ(DumpNode(*Top("Option")), "Option/5/20000{length/7/4:int}");
    EXPECT_EQ(Top("Strict"), nullptr);
    fs::remove_all(dir);
}

// A namespace a gathered file declares inline, where the branch around the
// declaration is read, stays inline when a file of the run opens it again,
// in the namespace around its declaration only: a namespace of that name
// elsewhere is a namespace of its own. One a macro opens is inline by name,
// unless another macro opens that name without "inline".
TEST_F(CppParserTest, ANamespaceDeclaredInlineStaysInlineWhenOpenedAgain) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    fs::create_directories(dir / "lib");
    std::ofstream(dir / "lib" / "config.h")
        << "#define LIB_ABI 1\nnamespace lib {\n#if LIB_ABI\n  inline namespace abi1 { }\n#endif\n"
           "#ifdef LIB_DEBUG\n  inline namespace debug { }\n#endif\n}\n"
           "namespace x { namespace y { inline namespace v2 { struct S { int f() { return 0; } }; "
           "} "
           "} }\n"
           "#define OPEN_V3 namespace m { inline namespace v3 {\n"
           // One macro opens an inline "_", another a plain one: neither
           // says what a namespace "_" opened elsewhere is.
           "#define INLINE_CPO(t, n) inline namespace _ { inline constexpr t n{}; }\n"
           "#define PLAIN_CPO(t, n) namespace _ { inline constexpr t n{}; } using namespace _;\n"
           "namespace std LIB_VISIBLE(default)\n{\n"
           "  inline namespace __cxx11 __attribute__((__abi_tag__ (\"cxx11\"))) { }\n}\n";
    const std::string user = (dir / "lib" / "user.h").string();
    std::ofstream(user) << "#include <lib/config.h>\n"
                           "namespace lib {\n"
                           "namespace abi1 { class Text { }; }\n"
                           "namespace debug { class Checked { }; }\n"
                           "}\n"
                           "namespace other { namespace abi1 { class Plain { }; } }\n"
                           "namespace x::y { namespace v2 { class InY { }; } }\n"
                           "namespace z { namespace v2 { class InZ { }; } }\n"
                           "namespace n { namespace v3 { class InV3 { }; } }\n"
                           "namespace q { namespace _ { class Underscored { }; } }\n"
                           "namespace std {\nnamespace __cxx11 {\nclass Str { };\n}\n}\n";
    Reset();
    parser_->GatherDefines(user);
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile(user), 1);
    EXPECT_NE(Top("Text", std::string("lib")), nullptr);
    EXPECT_NE(Top("Checked", std::string("lib::debug")), nullptr);
    EXPECT_NE(Top("Plain", std::string("other::abi1")), nullptr);
    EXPECT_NE(Top("InY", std::string("x::y")), nullptr);
    EXPECT_NE(Top("InZ", std::string("z::v2")), nullptr);
    EXPECT_NE(Top("InV3", std::string("n")), nullptr);
    EXPECT_NE(Top("Underscored", std::string("q::_")), nullptr);
    EXPECT_NE(Top("Str", std::string("std")), nullptr);
    EXPECT_EQ(log_.Text(), "");
    fs::remove_all(dir);
}

// A class at namespace level keeps its file's #include lines that name no
// file of the run (a library it uses), in their order and as written; those
// naming a file of the run, a computed include and those of a branch not
// read are not kept, nor are they kept for a nested class.
TEST_F(CppParserTest, ClassesKeepTheIncludesOfLibrariesOutsideTheRun) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir / "lib" / "detail");
    const std::string helper = (dir / "lib" / "detail" / "helper.h").string();
    const std::string user = (dir / "lib" / "user.h").string();
    const std::string inner = (dir / "lib" / "detail" / "inner.h").string();
    // The run's files the user's file includes, and those they include in
    // turn (two that include each other among them), give it the libraries
    // outside the run that they include where their conditions hold and
    // the compiler finds them.
    std::ofstream(helper) << "#include \"inner.h\"\n#include <deque>\n#include <qm_no_such_lib.h>\n"
                             "#ifdef NOT_DEFINED\n#include <list>\n#endif\n"
                             "namespace lib { class Helper {}; }\n";
    std::ofstream(inner)
        << "#include \"helper.h\"\n#if defined(__linux__)\n#include <map>\n#endif\n";
    // Includes are kept where the conditions around them hold; where one
    // cannot be known here, only when the header is found.
    std::ofstream(user)
        << "#include <vector>\n#include \"detail/helper.h\"\n"
           "#include <lib/detail/helper.h>\n#include \"gtest/gtest.h\"\n"
           "#include HEADER_NAME\n#ifdef NOT_DEFINED\n#include <windows.h>\n#endif\n"
           "#  include   <fmt/core.h>  // formatting\n"
           "#if __has_include(<qm_no_such_platform.h>)\n#include <qm_no_such_platform.h>\n#endif\n"
           "#define FEATURE_gles -1\n#define CONFIG(f) (1 / FEATURE_##f == 1)\n"
           "#if CONFIG(gles)\n#include <GLES3/gl3.h>\n#else\n#include <GL/gl.h>\n#endif\n"
           "#if UNKNOWN_CALL(1)\n#include <qm_no_such_other.h>\n#include <cstdio>\n#endif\n"
           "namespace lib { class User { class Inner {}; }; }\nclass Plain {};\n";
    Reset();
    parser_->GatherDefines(std::vector<std::string>{helper, inner, user}, 1);
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile(helper), 1);
    EXPECT_EQ(parser_->ParseCppFile(inner), 1);
    EXPECT_EQ(parser_->ParseCppFile(user), 1);
    const std::string kept =
        "<vector>\n<deque>\n<map>\n\"gtest/gtest.h\"\n<fmt/core.h>\n<GL/gl.h>\n<cstdio>";
    ASSERT_NE(Top("User", std::string("lib")), nullptr);
    EXPECT_EQ(Top("User", std::string("lib"))->Imports(), kept);
    ASSERT_NE(Top("Plain"), nullptr);
    EXPECT_EQ(Top("Plain")->Imports(), kept);
    ASSERT_NE(Top("Helper", std::string("lib")), nullptr);
    EXPECT_EQ(Top("Helper", std::string("lib"))->Imports(), "<deque>\n<map>\n<qm_no_such_lib.h>");
    std::filesystem::remove_all(dir);
}

// A file outside the run named by its place beside the including file is
// kept as the library's users name it, by its path below the include
// folder: the generated header that takes the line lies elsewhere. One
// outside every include folder keeps its line. A file of definitions of
// what the header declares (".inl", ".tcc") is not kept: no generated
// header can include it before the classes it defines members of.
TEST_F(CppParserTest, IncludesBesideTheFileAreKeptByTheirPathInTheIncludeFolder) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir / "include" / "lib" / "detail");
    std::filesystem::create_directories(dir / "include" / "other");
    std::ofstream(dir / "include" / "other" / "y.h") << "\n";
    std::ofstream(dir / "include" / "lib" / "near.h") << "\n";
    std::ofstream(dir / "include" / "lib" / "detail" / "x.hpp") << "\n";
    std::ofstream(dir / "include" / "lib" / "detail" / "x.tcc") << "\n";
    std::ofstream(dir / "include" / "lib" / "user.inl") << "\n";
    std::ofstream(dir / "outside.h") << "\n";
    const std::string user = (dir / "include" / "lib" / "user.h").string();
    std::ofstream(user) << "#include \"../other/y.h\"\n#include \"near.h\"\n"
                           "#include \"./detail/../detail/x.hpp\"\n#include \"../../outside.h\"\n"
                           "#include \"absent.h\"\n#include <lib/detail/x.tcc>\n"
                           "namespace lib { class User {};\n#include \"user.inl\"\n}\n";
    Reset();
    parser_->GatherDefines(std::vector<std::string>{user}, 1);
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile(user), 1);
    ASSERT_NE(Top("User", std::string("lib")), nullptr);
    EXPECT_EQ(Top("User", std::string("lib"))->Imports(),
              "<other/y.h>\n<lib/near.h>\n<lib/detail/x.hpp>\n\"../../outside.h\"\n\"absent.h\"");
    std::filesystem::remove_all(dir);
}

TEST_F(CppParserTest, AFileNamedByTwoPathsIsGatheredOnce) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    fs::create_directories(dir / "real" / "sub");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    fs::create_symlink(dir / "real" / "size.h", dir / "real" / "alias.h");
    std::ofstream(dir / "real" / "size.h") << "#define SIZE_T long\n";
    std::ofstream(dir / "real" / "copy.h") << "#define SIZE_T long\n";
    // The first #include of the file is read under a false condition, so
    // that its #define is not taken (the member's type is the macro's name).
    // The second names the same file again (through a linked folder, "..",
    // a link to the file): under a false condition it reads nothing more;
    // where it is read, the compiler reads the file there, as it reads
    // another file with that text.
    const struct {
        std::string second;
        bool secondRead;
        std::string tree;
    } cases[] = {
        {"", false, "Box/5/0{n/7/1:SIZE_T}"},
        {"../linked/size.h", false, "Box/5/0{n/7/1:SIZE_T}"},
        {"sub/../size.h", false, "Box/5/0{n/7/1:SIZE_T}"},
        {"alias.h", false, "Box/5/0{n/7/1:SIZE_T}"},
        {"../linked/size.h", true, "Box/5/0{n/7/1:long}"},
        {"sub/../size.h", true, "Box/5/0{n/7/1:long}"},
        {"alias.h", true, "Box/5/0{n/7/1:long}"},
        {"copy.h", true, "Box/5/0{n/7/1:long}"},
    };
    const std::string user = (dir / "real" / "user.h").string();
    for (const auto& c : cases) {
        const std::string second = c.second.empty() ? "" : "#include \"" + c.second + "\"\n";
        std::ofstream(user) << "#ifdef NEVER_SET\n#include \"size.h\"\n#endif\n"
                            << (c.secondRead ? second
                                             : "#if defined(ALSO_NEVER)\n" + second + "#endif\n")
                            << "class Box { SIZE_T n; };\n";
        Reset();
        parser_->GatherDefines(user);
        parser_->DefineGatheredMacros();
        EXPECT_EQ(parser_->ParseCppFile(user), 1);
        ASSERT_NE(Top("Box"), nullptr);
        EXPECT_EQ(DumpNode(*Top("Box")), c.tree) << c.second;
    }
    fs::remove_all(dir);
}

TEST_F(CppParserTest, GatheredDefinesReadWindowsLinesContinuationsAndAnUnendedLastLine) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir);
    const std::string macros = (dir / "macros.h").string();
    const std::string user = (dir / "user.h").string();
    std::ofstream(macros, std::ios::binary)
        << "#define A_T \\\r\n  long\r\n\r\n#ifdef NOPE\r\n#define B_T short\r\n#else\r\n"
           "#define B_T char\r\n#endif\r\n#define C_T double";
    std::ofstream(user) << "class Box { A_T a; B_T b; C_T c; };\n";
    Reset();
    parser_->GatherDefines(macros);
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile(user), 1);
    ASSERT_NE(Top("Box"), nullptr);
    EXPECT_EQ(DumpNode(*Top("Box")), "Box/5/0{a/7/1:long,b/7/1:char,c/7/1:double}");
    std::filesystem::remove_all(dir);
}

// "#ifndef NAME" of a macro that another file of the run defines (a
// configuration switch of a header the file includes) is false, as the
// compiler reads it after that header; a macro defined only where it is not
// defined yet (an include guard, a default) leaves the file's branch read,
// so that its own guard never hides it.
TEST_F(CppParserTest, AnIfndefOfAMacroTheRunDefinesIsFalse) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    fs::create_directories(dir);
    const std::string config = (dir / "config.h").string();
    const std::string user = (dir / "user.h").string();
    std::ofstream(user) << "#ifndef USER_H\n#define USER_H\n#include \"config.h\"\n"
                           "class Box {\n#ifndef SWITCH\n  void off();\n#else\n  void on();\n"
                           "#endif\n};\n#endif\n";
    const struct {
        const char* config;
        const char* tree;
    } cases[] = {
        {"#define SWITCH 1\n", "Box/5/0{on/8/1:void}"},
        // Decided by the platform and by macros of the file.
        {"#define OS_BSD 1\n#define OS_LINUX 0x0005\n#if defined(__linux__)\n#define OS OS_LINUX\n"
         "#else\n#define OS OS_BSD\n#endif\n#if defined(__GNUC__)\n#if defined(_WIN64)\n"
         "#define PTR64 1\n#else\n#if defined(__LP64__)\n#if OS == OS_LINUX || OS == OS_BSD\n"
         "#define SWITCH 1\n#endif\n#endif\n#endif\n#endif\n",
         "Box/5/0{on/8/1:void}"},
        {"#if defined(_WIN64)\n#define SWITCH 1\n#endif\n", "Box/5/0{off/8/1:void}"},
        {"#define SWITCH 1\n#undef SWITCH\n", "Box/5/0{off/8/1:void}"},
        {"#ifndef SWITCH\n#define SWITCH 1\n#endif\n", "Box/5/0{off/8/1:void}"},
        {"#if !defined(SWITCH)\n#define SWITCH 1\n#endif\n", "Box/5/0{off/8/1:void}"},
        {"#ifdef SWITCH\n#else\n#define SWITCH 1\n#endif\n", "Box/5/0{off/8/1:void}"},
    };
    for (const auto& c : cases) {
        std::ofstream(config) << c.config;
        Reset();
        parser_->GatherDefines(std::vector<std::string>{config, user}, 1);
        parser_->DefineGatheredMacros();
        EXPECT_EQ(parser_->ParseCppFile(user), 1);
        ASSERT_NE(Top("Box"), nullptr) << c.config;
        EXPECT_EQ(DumpNode(*Top("Box")), c.tree) << c.config;
    }
    fs::remove_all(dir);
}

// A library that ships an older copy of its settings header, included by
// none of its files, gives a macro two texts. Its own headers see the one
// their #include lines reach, whatever the order of the paths: here the
// old copy's path sorts first.
TEST_F(CppParserTest, AMacroTakesItsTextFromTheHeaderTheRunsFilesInclude) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    fs::create_directories(dir / "a" / "old");
    fs::create_directories(dir / "b");
    const std::string old = (dir / "a" / "old" / "settings.hpp").string();
    const std::string settings = (dir / "settings.hpp").string();
    const std::string parse = (dir / "b" / "parse.hpp").string();
    const std::string all = (dir / "umbrella.hpp").string();
    std::ofstream(old) << "#if !defined(API_LEVEL)\n#define API_LEVEL 1\n#endif\n"
                          "#define VALUE_TYPE short\n";
    std::ofstream(settings) << "#if !defined(API_LEVEL)\n#define API_LEVEL 3\n#endif\n"
                               "#define VALUE_TYPE long\n";
    // The parser's header uses the level without including the settings:
    // the umbrella header includes them first.
    std::ofstream(parse) << "#if API_LEVEL >= 2\nclass Parser { VALUE_TYPE p; };\n#endif\n";
    std::ofstream(all) << "#include \"settings.hpp\"\n#include \"b/parse.hpp\"\n";
    std::vector<std::string> files{old, settings, parse, all};
    std::ranges::sort(files);
    do {
        Reset();
        parser_->GatherRunMacros(files, 1);
        for (const std::string& file : files) {
            parser_->ParseSourceFile(file);
        }
        ASSERT_NE(Top("Parser"), nullptr);
        std::string order;
        for (const std::string& file : files) {
            order += fs::relative(file, dir).string() + ' ';
        }
        EXPECT_EQ(DumpNode(*Top("Parser")), "Parser/5/0{p/7/1:long}") << order;
    } while (std::ranges::next_permutation(files).found);
    fs::remove_all(dir);
}

TEST_F(CppParserTest, GatheredDefinesFollowChainsAndCyclesOfConditions) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    fs::create_directories(dir);
    const std::string macros = (dir / "macros.h").string();
    const std::string user = (dir / "user.h").string();
    std::ofstream(user) << "class Box { TA a; TB b; TC c; };\n";
    // Each round reads one level deeper: a chain settles; where a #define
    // undoes the condition of another the set never settles, and the set of
    // the last round decides (the same whichever file order or condition
    // text shares a list). A #define under a test that its own name is not
    // defined yet holds, as the compiler reads the file.
    const struct {
        const char* what;
        const char* text;
        const char* tree;
    } cases[] = {
        {"a chain of three",
         "#ifdef B\n#define C\n#define TC short\n#endif\n#if defined(A) && 1\n#define B\n"
         "#define TB long\n#endif\n#define A\n#define TA int\n",
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:short}"},
        {"two that undo each other",
         "#if !defined(B)\n#define A\n#define TA int\n#endif\n"
         "#ifdef A\n#define B\n#define TB long\n#endif\n",
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        {"one that undoes itself",
         "#ifndef GUARD\n#define GUARD\n#endif\n#if !defined(C) || defined(NEVER)\n#define C\n"
         "#define TC char\n#else\n#define TA int\n#endif\n#ifdef C\n#define TB long\n#endif\n",
         "Box/5/0{a/7/1:TA,b/7/1:long,c/7/1:char}"},
        // A switch defined where it is not defined yet, and one that an
        // earlier line of the file defines.
        {"defined where not defined yet",
         "#if !defined(HAS_MOVE)\n#if 1\n#define HAS_MOVE 1\n#endif\n#endif\n"
         "#if defined(HAS_MOVE) && !defined(MOVE_CAST)\n#define MOVE_CAST(t) static_cast<t&&>\n"
         "#define TA long\n#endif\n#if !defined(MOVE_CAST)\n#define MOVE_CAST(t) t\n"
         "#define TA short\n#define TB short\n#endif\n#if ! defined TC\n#define TC char\n#endif\n",
         "Box/5/0{a/7/1:long,b/7/1:TB,c/7/1:char}"},
        // A switch that may not be set by hand: its #ifdef branch stops
        // the compiler, the #elif after it defines the switch.
        {"a switch an #ifdef refuses before the branch defining it",
         "#ifdef HAS_WIDE\n#error HAS_WIDE cannot be set\n#elif defined(__x86_64__)\n"
         "#define HAS_WIDE 1\n#endif\n#if HAS_WIDE\n#define TA long\n#else\n#define TA int\n"
         "#endif\n#if defined(HAS_SSE) // by hand\n#error\n#elif defined(__SSE2__)\n"
         "#define HAS_SSE 1\n#endif\n#if HAS_SSE\n#define TB long\n#endif\n",
         "Box/5/0{a/7/1:long,b/7/1:long,c/7/1:TC}"},
        {"a branch after two false ones",
         "#if defined(X) || defined(Y)\n#define TA int\n#elif 0\n#define TB long\n#else\n"
         "#define TC char\n#define X\n#endif\n",
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:char}"},
        // A macro's value decides a condition that names it: a switch
        // defined as 0 is off, through another macro too, and a comparison
        // reads the number.
        {"a switch defined as 0",
         "#ifndef RENAMING\n#define RENAMING 0 /* off */\n#endif\n#if RENAMING\n#define TA int\n"
         "#else\n#define TA long\n#endif\n#define LEVEL RENAMING\n#if !LEVEL\n#define TB short\n"
         "#endif\n#define MAJOR 72\n#if MAJOR >= 70\n#define TC char\n#endif\n",
         "Box/5/0{a/7/1:long,b/7/1:short,c/7/1:char}"},
        {"a value defined after the condition",
         "#if FLAG > 1\n#define TA int\n#endif\n#if FLAG == 1\n#define TB long\n#endif\n"
         "#define FLAG 1\n",
         "Box/5/0{a/7/1:TA,b/7/1:long,c/7/1:TC}"},
        // A function-like macro's call is computed as the preprocessor
        // computes it, and __has_include looks in the system's folders.
        {"a feature a function-like macro tests",
         "#define CONFIG(f) (1 / FEATURE_##f == 1)\n#define FEATURE_gles -1\n#if CONFIG(gles)\n"
         "#define TA int\n#else\n#define TA long\n#endif\n"
         "#if __has_include(<qm_no_such_header.h>)\n#define TB int\n#else\n#define TB short\n"
         "#endif\n#if __has_include(<vector>)\n#define TC char\n#else\n#define TC int\n#endif\n",
         "Box/5/0{a/7/1:long,b/7/1:short,c/7/1:char}"},
    };
    for (const auto& c : cases) {
        std::ofstream(macros) << c.text;
        Reset();
        parser_->GatherDefines(macros);
        parser_->DefineGatheredMacros();
        EXPECT_EQ(parser_->ParseCppFile(user), 1);
        ASSERT_NE(Top("Box"), nullptr);
        EXPECT_EQ(DumpNode(*Top("Box")), c.tree) << c.what;
    }
    fs::remove_all(dir);
}

// A file of the run that others include defines for the run only where a
// line including it is read, as the compiler reads it only there: of a
// chain of #elif picking one compiler's configuration, the others' macros
// hold nowhere. A file included right after a #define that takes the name
// back with an #undef of its own ends that macro there, so that the other
// files' words of that name stay words.
TEST_F(CppParserTest, DefinitionsOfAnIncludedFileHoldWhereItIsIncluded) {
    namespace fs = std::filesystem;
    const fs::path base = Folder();
    // The library's folder, in an include folder as installed.
    const fs::path dir = base / "include" / "lib";
    // files: the run's, read after box.h's own lines; outside: files they
    // include that the run does not read.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;
        const char* boxHead;
        std::vector<std::pair<const char*, const char*>> outside;
        const char* tree;
    } cases[] = {
        {"one compiler's configuration of a chain",
         {{"select.h",
           "#if defined(__clang__)\n#include \"clang.h\"\n#elif defined(__GNUC__)\n"
           "#include \"gcc.h\"\n#elif defined(__SUNPRO_CC)\n#include \"sunpro.h\"\n#endif\n"
           "#if 0\n#include \"clang.h\"\n#include \"gcc.h\"\n#include \"sunpro.h\"\n#endif\n"},
          {"clang.h", "#define TA char\n#define TC char\n"},
          {"gcc.h", "#define TA int\n"},
          {"sunpro.h", "#define TA short\n#define TB long\n"}},
         "#include \"select.h\"\n",
         {},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        {"a file included where a macro of the run says so",
         {{"config.h", "#define USE_WIDE\n"},
          {"pick.h",
           "#ifdef USE_WIDE\n#include \"wide.h\"\n#else\n#include \"narrow.h\"\n#endif\n"},
          {"wide.h", "#define TA long\n"},
          {"narrow.h", "#define TA short\n#define TB short\n"}},
         "#include \"pick.h\"\n",
         {},
         "Box/5/0{a/7/1:long,b/7/1:TB,c/7/1:TC}"},
        {"a macro the included file takes back",
         {{"count2.h", "#define TC (2)\n#define TB long\n#include \"count.h\"\n"},
          {"count.h", "int table[TC];\n#undef TC\n"},
          {"user.h", "#define TA int\n"}},
         "",
         {},
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:TC}"},
        // A file included between a #define and the #undef taking it back
        // reads the macro, as the compiler reads it there; a file included
        // several times so reads the first text, and no other file does.
        {"a file included between a #define and its #undef",
         {{"all.h", "#define TA int\n#define TB long\n#include \"box.h\"\n#undef TA\n#undef TB\n"}},
         "",
         {},
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:TC}"},
        {"a file included twice between a #define and its #undef",
         {{"all.h", "#define TA int\n#include \"box.h\"\n#undef TA\n#ifdef WIDE\n#define TB long\n"
                    "#include \"box.h\"\n#undef TB\n#endif\n#define TA short\n#include \"box.h\"\n"
                    "#undef TA\n"}},
         "",
         {},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        {"a file another file includes between a #define and its #undef",
         {{"all.h", "#define TA int\n#include \"part.h\"\n#undef TA\n#include \"box.h\"\n"},
          {"part.h", "struct Part { TA a; };\n"}},
         "",
         {},
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:TC}"},
        {"a file nobody includes",
         {{"lone.h", "#define TA int\n#if 0\n#define TB long\n#endif\n"}},
         "",
         {},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        // A file that includes what it needs reads what that gives it, not
        // the macros of a header nobody includes that it never reaches (a
        // library's other header naming its own declarations so).
        {"a file nobody includes, and a file that includes its own",
         {{"lone.h", "#define TA int\n#define TB long\n"}, {"own.h", "#define TC char\n"}},
         "#include \"own.h\"\n",
         {},
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:char}"},
        {"a file nobody includes, and a file that includes one outside the run",
         {{"lone.h", "#define TA int\n"}},
         "#include \"outside.h\"\n",
         {{"outside.h", "#define TB long\n"}},
         "Box/5/0{a/7/1:TA,b/7/1:long,c/7/1:TC}"},
        {"a file nobody includes that includes the file read",
         {{"lone.h", "#define TA int\n#include \"box.h\"\n"}, {"own.h", "#define TC char\n"}},
         "#include \"own.h\"\n",
         {},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:char}"},
        // A file that others include holds where the compiler sees it.
        {"a file another includes that the file read never reaches",
         {{"entry.h", "#include \"term.h\"\n"}, {"term.h", "#define TA int\n#define TB long\n"}},
         "",
         {},
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:TC}"},
        // A file no #include line the reader follows reaches, in the
        // folder of a file holding an #include the reader cannot follow or
        // below it, may be what that line reads: it sees what the file
        // holding the line sees.
        {"a file read where an #include the reader cannot follow may read it",
         {{"entry.h", "#include \"term.h\"\n#include STRINGIZE(box.h)\n"},
          {"term.h", "#define TA int\n#define TB long\n"}},
         "",
         {},
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:TC}"},
        {"an #include the reader cannot follow in a file that never reaches the definitions",
         {{"entry.h", "#include \"term.h\"\n"},
          {"term.h", "#define TA int\n#define TB long\n"},
          {"other.h", "#include STRINGIZE(box.h)\n"}},
         "",
         {},
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:TC}"},
        {"an #include the reader cannot follow in a folder below the file read",
         {{"part/entry.h", "#include \"../term.h\"\n#include STRINGIZE(box.h)\n"},
          {"term.h", "#define TA int\n#define TB long\n"}},
         "",
         {},
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:TC}"},
        {"an #include the reader cannot follow beside a file the reader links to others",
         {{"entry.h", "#include \"term.h\"\n#include STRINGIZE(box.h)\n"},
          {"term.h", "#define TA int\n#define TB long\n"},
          {"plain.h", ""}},
         "#include \"plain.h\"\n",
         {},
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:TC}"},
        {"a file the file read reaches through another",
         {{"entry.h", "#include \"term.h\"\n"},
          {"term.h", "#define TA int\n#define TB long\n"},
          {"middle.h", "#include \"term.h\"\n"}},
         "#include \"middle.h\"\n",
         {},
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:TC}"},
        {"a file the file read reaches through one the run does not read",
         {{"entry.h", "#include \"term.h\"\n"}, {"term.h", "#define TA int\n#define TB long\n"}},
         "#include \"middle.h\"\n",
         {{"middle.h", "#include \"term.h\"\n"}},
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:TC}"},
        {"a file that a header including the file read includes before it",
         {{"all.h", "#include \"setup.h\"\n#include \"box.h\"\n"},
          {"setup.h", "#define TA int\n"},
          {"other.h", "#include \"setup.h\"\n#define TB long\n"}},
         "",
         {},
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:TC}"},
        // A library's header names a companion's file by its name alone, as
        // the library's configuration tells the compiler where it lies: in
        // a folder of the include folder the library lies in.
        {"a companion's file in a folder beside the library's",
         {},
         "#include \"platform.h\"\n",
         {{"../nspr/platform.h", "#define TA int\n"}},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        {"a companion's file named with its folder, two folders down",
         {},
         "#include <cfg/flags.h>\n",
         {{"../vendor/arch/cfg/flags.h", "#define TA int\n#define TB long\n"}},
         "Box/5/0{a/7/1:int,b/7/1:long,c/7/1:TC}"},
        // A file outside the run holds on each path the compiler takes to
        // it, not only on the first one met.
        {"a file outside the run met in a branch that is false, then in one that is read",
         {},
         "#define HAVE_VALUES 0\n#if HAVE_VALUES\n#include \"values.h\"\n#endif\n"
         "#include \"stdio.h\"\n",
         {{"values.h", "#include \"features.h\"\n#define TB long\n"},
          {"stdio.h", "#ifndef STDIO_H\n#define STDIO_H\n#include \"features.h\"\n#endif\n"},
          {"features.h", "#define TA int\n"}},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        // "#include NAME" reads the file the macro's text names where the
        // macro holds that text: a configuration chosen by a header that
        // names it in a #define and includes it through the name.
        {"a file outside the run named by a macro a file outside the run defines",
         {},
         "#include \"config.h\"\n",
         {{"config.h", "#if !defined(PLATFORM_CONFIG)\n#include \"select.h\"\n#endif\n"
                       "#ifdef PLATFORM_CONFIG\n#include PLATFORM_CONFIG\n#endif\n"},
          {"select.h", "#if defined(__linux__)\n#define PLATFORM_CONFIG \"linux.h\"\n#else\n"
                       "#define PLATFORM_CONFIG \"other.h\"\n#endif\n"},
          {"linux.h", "#define TA int\n"},
          {"other.h", "#define TA short\n#define TB long\n"}},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        {"a file outside the run named by a macro the run's files define",
         {{"config.h",
           "#if !defined(PLATFORM_CONFIG)\n#include \"select.h\"\n#endif\n"
           "#ifdef PLATFORM_CONFIG\n#include PLATFORM_CONFIG // the platform\n#endif\n"},
          {"select.h", "#if defined(_WIN32)\n#define PLATFORM_CONFIG <other.h>\n#else\n"
                       "#define PLATFORM_CONFIG <posix.h> /* the rest */\n#endif\n"}},
         "#include \"config.h\"\n",
         {{"posix.h", "#define TA int\n"}, {"other.h", "#define TA short\n#define TB long\n"}},
         "Box/5/0{a/7/1:int,b/7/1:TB,c/7/1:TC}"},
        {"a file named by a macro under a branch the compiler never reads",
         {},
         "#include \"config.h\"\n",
         {{"config.h",
           "#define PLATFORM_CONFIG \"other.h\"\n#if 0\n#include PLATFORM_CONFIG\n#endif\n"},
          {"other.h", "#define TA short\n#define TB long\n"}},
         "Box/5/0{a/7/1:TA,b/7/1:TB,c/7/1:TC}"},
    };
    for (const auto& c : cases) {
        fs::remove_all(base);
        fs::create_directories(dir);
        std::vector<std::string> paths;
        for (const auto& [name, text] : c.files) {
            fs::create_directories((dir / name).parent_path());
            paths.push_back((dir / name).string());
            std::ofstream(paths.back()) << text;
        }
        for (const auto& [name, text] : c.outside) {
            fs::create_directories((dir / name).parent_path());
            std::ofstream(dir / name) << text;
        }
        const std::string box = (dir / "box.h").string();
        std::ofstream(box) << c.boxHead << "class Box { TA a; TB b; TC c; };\n";
        paths.push_back(box);
        Reset();
        parser_->GatherDefines(paths, 1);
        parser_->DefineGatheredMacros();
        EXPECT_EQ(parser_->ParseCppFile(box), 1);
        ASSERT_NE(Top("Box"), nullptr) << c.what;
        EXPECT_EQ(DumpNode(*Top("Box")), c.tree) << c.what;
    }
    fs::remove_all(base);
}

// A file of the run that others include only within a namespace's braces
// ("namespace lib {" then "#include" of a part holding no namespace of its
// own) declares what it holds in that namespace, as the compiler reads it
// there. Where its #include lines disagree, or one lies within other
// braces, the file is read as it stands.
TEST_F(CppParserTest, AFileIncludedWithinANamespaceDeclaresInIt) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // beside box.h
        OwnedText space;                                        // Box's
    } cases[] = {
        {"within nested namespaces",
         {{"all.h", "namespace lib { namespace detail {\n#include \"box.h\"\n} }\n"}},
         std::string("lib::detail")},
        {"within an inline namespace",
         {{"all.h", "namespace lib { inline namespace v1 {\n#include \"box.h\"\n} }\n"}},
         std::string("lib")},
        {"twice within the same namespace",
         {{"all.h", "namespace lib {\n#include \"box.h\"\n}\n"},
          {"more.h", "namespace lib\n{\n#include \"box.h\"\n}\n"}},
         std::string("lib")},
        {"within a namespace and at file level",
         {{"all.h", "namespace lib {\n#include \"box.h\"\n}\n"},
          {"more.h", "#include \"box.h\"\n"}},
         std::nullopt},
        {"within two namespaces",
         {{"all.h",
           "namespace lib {\n#include \"box.h\"\n}\nnamespace other {\n#include \"box.h\"\n}\n"}},
         std::nullopt},
        {"within a namespace closed before the #include",
         {{"all.h", "namespace lib { class Other; }\n#include \"box.h\"\n"}},
         std::nullopt},
        {"at the top of a file included within a namespace",
         {{"all.h", "namespace lib {\n#include \"mid.h\"\n}\n"}, {"mid.h", "#include \"box.h\"\n"}},
         std::string("lib")},
        {"within a namespace of a file included within another",
         {{"all.h", "namespace lib {\n#include \"mid.h\"\n}\n"},
          {"mid.h", "namespace detail {\n#include \"box.h\"\n}\n"}},
         std::string("lib::detail")},
        {"through a file included within a namespace and at file level",
         {{"all.h", "namespace lib {\n#include \"mid.h\"\n}\n"},
          {"more.h", "#include \"mid.h\"\n"},
          {"mid.h", "#include \"box.h\"\n"}},
         std::nullopt},
        {"through a file that includes the one including it",
         {{"all.h", "namespace lib {\n#include \"mid.h\"\n}\n"},
          {"mid.h", "#include \"all.h\"\n#include \"box.h\"\n"}},
         std::string("lib")},
        {"through a file that includes the one including it, named the other way round",
         {{"z.h", "namespace lib {\n#include \"a.h\"\n}\n"},
          {"a.h", "#include \"z.h\"\n#include \"box.h\"\n"}},
         std::string("lib")},
        {"through a file included within a class",
         {{"all.h", "struct Outer {\n#include \"mid.h\"\n};\n"}, {"mid.h", "#include \"box.h\"\n"}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> paths;
        for (const auto& [name, text] : c.files) {
            paths.push_back((dir / name).string());
            std::ofstream(paths.back()) << text;
        }
        const std::string box = (dir / "box.h").string();
        std::ofstream(box) << "class Box { int a; };\n";
        paths.push_back(box);
        Reset();
        parser_->GatherDefines(paths, 1);
        parser_->DefineGatheredMacros();
        EXPECT_EQ(parser_->ParseCppFile(box), 1);
        EXPECT_NE(Top("Box", c.space), nullptr) << c.what;
    }
    fs::remove_all(dir);
}

// A file included between a class's braces is read there, as the compiler
// reads its text: a list of entries that a macro of the including file
// turns into members (a library's function table), from the folder of the
// file including it, under the conditions around the #include, and once
// where it would include itself, but for a second pass under a macro. The closing brace ends the
// body: a file included after it is not read into the class.
TEST_F(CppParserTest, AFileIncludedInsideAClassBodyIsReadThere) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    const char* const kEntries = "ENTRY(Open)\nENTRY(Close)\n";
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // beside box.h
        const char* box;
        const char* tree;
    } cases[] = {
        {"a list of entries a macro of the file turns into fields",
         {{"entries.def", kEntries}},
         "#define ENTRY(name) int (*name)(void);\n"
         "struct Box {\n  int version;\n#include \"entries.def\"\n  int last;\n};\n"
         "#undef ENTRY\n",
         "Box/5/20000{version/7/4:int,Open/7/4:int(*)(void),Close/7/4:int(*)(void),last/7/4:int}"},
        {"one list read in two classes with two meanings",
         {{"entries.def", kEntries}},
         "#define ENTRY(name) long name;\nstruct Other {\n#include \"entries.def\"\n};\n"
         "#undef ENTRY\n#define ENTRY(name) short name##Count;\n"
         "struct Box {\n#include \"entries.def\"\n};\n",
         "Box/5/20000{OpenCount/7/4:short,CloseCount/7/4:short}"},
        {"a file the included one includes from its own folder",
         {{"lists/all.def", "ENTRY(Open)\n#include \"more.def\"\n"},
          {"lists/more.def", "ENTRY(Close)\n"}},
         "#define ENTRY(name) char name;\nstruct Box {\n#include \"lists/all.def\"\n};\n",
         "Box/5/20000{Open/7/4:char,Close/7/4:char}"},
        {"an include under a condition that is false",
         {{"entries.def", kEntries}},
         "#define ENTRY(name) char name;\nstruct Box {\n  int a;\n#if 0\n"
         "#include \"entries.def\"\n#endif\n  int b;\n};\n",
         "Box/5/20000{a/7/4:int,b/7/4:int}"},
        {"a file that includes itself",
         {{"self.def", "int once;\n#include \"self.def\"\n"}},
         "struct Box {\n#include \"self.def\"\n};\n",
         "Box/5/20000{once/7/4:int}"},
        {"a file that includes itself for a second pass under a macro",
         {{"pass.def", "#ifndef SECOND\n#define TYPE ConstView\n#else\n#define TYPE View\n#endif\n"
                       "TYPE get(int k);\n#undef TYPE\n#ifndef SECOND\n#define SECOND\n"
                       "#include \"pass.def\"\n#undef SECOND\n#endif\n"}},
         "struct Box {\n#include \"pass.def\"\n  int last;\n};\n",
         "Box/5/20000{get/8/4:ConstView{k/9/0:int},get/8/4:View{k/9/0:int},last/7/4:int}"},
        {"a file that is not there",
         {},
         "struct Box {\n  int a;\n#include \"missing.def\"\n  int b;\n};\n",
         "Box/5/20000{a/7/4:int,b/7/4:int}"},
        {"line numbers in the included text and after it",
         {{"lines.def", "\nint inner = __LINE__;\n"}},
         "#define ENTRY(name) char name;\nstruct Box {\n#include \"lines.def\"\n"
         "  int outer = __LINE__;\n};\n",
         "Box/5/20000{inner/7/4:int=2,outer/7/4:int=4}"},
        {"an include after the closing brace",
         {{"more.h", "struct More { int m; };\n"}},
         "struct Box {\n  int a;\n};\n#include \"more.h\"\n",
         "Box/5/20000{a/7/4:int}"},
        // An X-macro file that defines its macro empty unless the
        // includer defined it, and takes back a macro the includer defined
        // for an #include of it read before, outside the class.
        {"a list whose macro the includer defined before it",
         {{"x.inc", "#ifndef FIELD\n#define FIELD(T, N)\n#else\n#define FIELD_DEFINED\n#endif\n"
                    "FIELD(int, a)\nFIELD(long, \\\n      b)\n#undef FIELD\n"
                    "#ifdef WITH_FUNCTIONS\nint function(int x) { return x; }\n"
                    "#undef WITH_FUNCTIONS\n#endif\n"
                    "#ifndef FIELD_DEFINED\n#ifndef X_INC\n#define X_INC\n"
                    "typedef struct Q { int q; } Q;\n#endif\n#endif\n#undef FIELD_DEFINED\n"}},
         "#define WITH_FUNCTIONS\n#include \"x.inc\"\n"
         "struct Box {\n#define FIELD(T, N) T N;\n#include \"x.inc\"\n  int last;\n};\n",
         "Box/5/20000{a/7/4:int,b/7/4:long,last/7/4:int}"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [name, text] : c.files) {
            fs::create_directories((dir / name).parent_path());
            std::ofstream(dir / name) << text;
        }
        const std::string box = (dir / "box.h").string();
        std::ofstream(box) << c.box;
        // Read alone, and as a run reads it, its macros gathered first.
        for (const bool gathered : {false, true}) {
            Reset();
            if (gathered) {
                parser_->GatherDefines(std::vector<std::string>{box}, 1);
                parser_->DefineGatheredMacros();
            }
            EXPECT_EQ(parser_->ParseCppFile(box), 1) << c.what;
            ASSERT_NE(Top("Box"), nullptr) << c.what;
            EXPECT_EQ(DumpNode(*Top("Box")), c.tree) << c.what << (gathered ? " (gathered)" : "");
            EXPECT_EQ(Top("More"), nullptr) << c.what;
        }
    }
    fs::remove_all(dir);
}

TEST_F(CppParserTest, GatheredDefinesInsideCommentsAreText) {
    std::filesystem::path dir = Folder();
    std::filesystem::create_directories(dir);
    const std::string macros = (dir / "macros.h").string();
    const std::string user = (dir / "user.h").string();
    // Comments opened after code, several on one line, "/*/" that opens
    // and does not close, a "//" that hides a "/*", and lone slashes.
    std::ofstream(macros) << "int a; /* opens\n#define H1 long\n"
                             "still */ int b; /* again */ /* and again\n#define H2 long\n*/\n"
                             "/*/ still open\n#define H3 long\n*/\n"
                             "int c; // a line comment hides /* this\n#define S1 long\n"
                             "int d = 4 / 2; /* shut */ / \n#define S2 long\n"
                             "/**/#define S3 long\n/* a */ /\n#define S4 long\n";
    std::ofstream(user) << "class Box { H1 h1; H2 h2; H3 h3; S1 s1; S2 s2; S3 s3; S4 s4; };\n";
    Reset();
    parser_->GatherDefines(macros);
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile(user), 1);
    ASSERT_NE(Top("Box"), nullptr);
    EXPECT_EQ(
        DumpNode(*Top("Box")),
        "Box/5/0{h1/7/1:H1,h2/7/1:H2,h3/7/1:H3,s1/7/1:long,s2/7/1:long,s3/7/1:S3,s4/7/1:long}");
    std::filesystem::remove_all(dir);
}

// A #define as long as real headers write one (a list of a library's entry
// points, 20 to 50 KiB) is expanded whole, read in the file itself and
// gathered from another; one past the bound leaves its name a word, both
// ways, where it wrote nothing before.
TEST_F(CppParserTest, LongMacroDefinitionsAreExpandedWhole) {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    fs::create_directories(dir);
    std::string defines = "#define ENTRIES \\\n";
    std::string fields;
    for (int i = 0; i < 6000; ++i) {
        defines += "  int entry" + std::to_string(i) + "; \\\n";
        fields += "entry" + std::to_string(i) + "/7/1:int,";
    }
    defines += "  int last;\n#define HUGE \\\n";
    const size_t hugeStart = defines.size();
    while (defines.size() < hugeStart + 2 * SourceParser::kMaxCppMacroDefinition) {
        defines += "  int big; \\\n";
    }
    defines += "  int big;\n";
    const std::string user = "class A { ENTRIES };\nclass B { int before; HUGE int after; };\n";
    const std::string wholeList = "A/5/0{" + fields + "last/7/1:int}";
    const std::string cut = "B/5/0{before/7/1:int,after/7/1:HUGE int}";
    Reset();
    ParseText(*parser_, defines + user);
    ASSERT_NE(Top("A"), nullptr);
    EXPECT_EQ(DumpNode(*Top("A")), wholeList) << "read in the file";
    ASSERT_NE(Top("B"), nullptr);
    EXPECT_EQ(DumpNode(*Top("B")), cut) << "read in the file";
    std::ofstream(dir / "macros.h") << defines;
    std::ofstream(dir / "user.h") << user;
    Reset();
    parser_->GatherDefines((dir / "macros.h").string());
    parser_->DefineGatheredMacros();
    EXPECT_EQ(parser_->ParseCppFile((dir / "user.h").string()), 1);
    ASSERT_NE(Top("A"), nullptr);
    EXPECT_EQ(DumpNode(*Top("A")), wholeList) << "gathered";
    ASSERT_NE(Top("B"), nullptr);
    EXPECT_EQ(DumpNode(*Top("B")), cut) << "gathered";
    fs::remove_all(dir);
}

TEST_F(CppParserTest, AnExpansionThatDoublesStaysBounded) {
    // Each macro doubles the one before it: 2^40 words if expanded whole.
    std::string source = "#define M0 int\n";
    for (int i = 1; i <= 40; ++i) {
        source += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" +
                  std::to_string(i - 1) + "\n";
    }
    // A macro that calls itself through another, and one whose arguments
    // never close.
    source += "#define P(x) Q(x x)\n#define Q(x) P(x x)\n";
    source += "#define OPEN(x) x\n";
    source += "class A { M40 a; P(int) b; };\nclass B { int b; };\nclass C { OPEN(;\n";
    EXPECT_EQ(Parse(source, "B"), "B/5/0{b/7/1:int}");
    ASSERT_NE(Top("A"), nullptr);
}

// A member named with its class's words ("struct node n") is the member's
// name, whatever word follows it: a specifier, "typename" or "decltype"
// after it, even at the end of the input, neither ends the parse early nor
// keeps it asking for tokens past the end.
TEST_F(CppParserTest, AMemberNamedWithItsClassWordsIsTakenBeforeTheWordsAfterIt) {
    for (const char* after : {"__inline", "explicit", "typename", "decltype", "constexpr"}) {
        for (const char* rest : {"", " int y;\n};", ";\n};"}) {
            Reset();
            const std::string source = std::string("class A {\n struct node n ") + after + rest;
            EXPECT_NO_THROW(ParseText(*parser_, source)) << source;
            EXPECT_NE(Top("A"), nullptr) << source;
        }
    }
}

} // namespace
} // namespace qm
