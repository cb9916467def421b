// The symbol table of a reverse-engineering run and the nodes of its parse
// tree. One hash table holds the run's keywords and every top-level
// declaration; members, parameters and base references hang from their
// declarations as child lists. Also the small look-ups shared by the parsers:
// type keywords, token texts, modifier bits and member flags.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

// A text that may be absent (the parse tree distinguishes "none" from "").
using OwnedText = std::optional<std::string>;

enum SourceNodeKind : int {
    kNodeKeyword = 1,
    kNodeBaseClass = 2,    // reference to a base class (generalization)
    kNodeImplements = 3,   // reference to an implemented interface
    kNodePackage = 4,      // package or namespace
    kNodeClass = 5,        // class; a struct has kModStruct
    kNodeInterface = 6,    //
    kNodeAttribute = 7,    // field, constant
    kNodeMethod = 8,       //
    kNodeParameter = 9,    // parameter, enumerator, generic type parameter
    kNodeException = 11,   // declared or raised exception
    kNodeContext = 12,     // context name a method declares
    kNodeEnumeration = 13, //
    kNodeTypedef = 14,     //
    kNodeOtherType = 15,   // struct or union declared as a type
};

// Modifier bits of a declaration's flags word.
enum SourceModifier : unsigned {
    kModPrivate = 0x1,
    kModProtected = 0x2,
    kModPublic = 0x4,
    kModConst = 0x8,
    kModStatic = 0x10,
    kModVirtual = 0x20,
    kModIn = 0x40,
    kModOut = 0x80,
    kModInOut = 0xC0,
    kModReadonly = 0x100,
    kModOneway = 0x200,
    kModAbstract = 0x400,
    kModFinal = 0x800,
    kModVolatile = 0x1000,
    kModTransient = 0x2000,
    kModSynchronized = 0x4000,
    kModNative = 0x8000,
    // The bit of C++'s explicit is also Java's non-sealed: the word has no
    // free bit left, and no language has both (explicit marks members,
    // non-sealed types).
    kModExplicit = 0x10000,  // a C++ constructor or conversion declared explicit
    kModNonSealed = 0x10000, // Java non-sealed; no keyword
    kModStruct = 0x20000,    // set by the parsers for structs; no keyword
    kModNew = 0x40000,
    kModInternal = 0x80000,
    kModSealed = 0x100000,
    kModPartial = 0x200000,
    kModClocal = 0x400000,
    kModSlocal = 0x800000,
    kModGenerated = 0x1000000,
    kModGetable = 0x2000000,
    kModSetable = 0x4000000,
    kModMutual = 0x8000000,
    kModRemote = 0x10000000,
    kModSingleton = 0x20000000,
    kModDelayed = 0x40000000,
    kModOverride = 0x80000000, // a C++ method declared override
};

// One node of the parse tree. In the table `next` links a bucket chain; in a
// child list it links the siblings. A node owns its texts, its sameName
// successors, its children and its `next` successors. Nodes come from the
// heap, which a run readies for what it parses: the nodes that building the
// masters deletes as it goes give their memory to the records it makes.
class SourceSymbol {
  public:
    SourceSymbol(std::string name, OwnedText qualifier)
        : name(std::move(name)), qualifier(std::move(qualifier)) {}
    ~SourceSymbol();
    SourceSymbol(const SourceSymbol&) = delete;
    SourceSymbol& operator=(const SourceSymbol&) = delete;

    // Adds a child, or for kinds 5, 6 and 11 updates an existing child of
    // that kind and name: its qualifier when one is given, its flags when
    // non-zero, each text when given. Returns the new or updated child.
    SourceSymbol* AddChild(int language, std::string_view childName, OwnedText childQualifier,
                           int childKind, int childFlags, OwnedText childText1,
                           OwnedText childText2, OwnedText childComment);
    // Appends a node at the end of the child list and returns it.
    SourceSymbol* AppendChild(std::unique_ptr<SourceSymbol> child);
    // Unlinks and deletes the child after previous (the first child when
    // previous is null); returns the child that followed it.
    SourceSymbol* DeleteChildAfter(SourceSymbol* previous);
    // The first child of that name, or null.
    SourceSymbol* FindChild(int language, std::string_view childName) const;
    // Unlinks and deletes the first child of that name; false when none.
    bool RemoveChildByName(int language, std::string_view childName);
    // True when a child of kind 9 exists (a class's generic parameters).
    bool HasGenericParameters() const;
    // Takes what another node of the same name holds as a declaration: its
    // kind, flags, texts, marks and children. The node keeps its own name,
    // qualifier and place in the table; the other is left empty.
    void TakeDeclarationOf(SourceSymbol& other);
    // True for a node only named as a base so far: marked base-only and
    // holding nothing a declaration gives (no flags, texts or children).
    bool IsBareBaseReference() const;
    // Gives a child of this node a new name. A child's name changes only
    // through here while its parent's list is looked up by name.
    void RenameChild(SourceSymbol& child, std::string newName);

    std::string name;
    OwnedText qualifier;
    int kind = 0;
    int flags = 0; // a keyword's token code, or a declaration's modifier bits
    OwnedText text1;
    OwnedText text2;
    OwnedText comment;
    // Set for a class known only from a forward declaration: it makes no
    // master, so that it neither adds an empty one nor empties one.
    bool forwardOnly = false;
    // Set for a class known only as a base that no declaration of the run
    // names: it gets its master, for the inheritance to point at, but no
    // code of its own is generated for it (it is declared elsewhere).
    bool baseOnly = false;
    // Set for a C++ class a declaration without a body names ("class X;"),
    // whether or not a base names it too: the run knows it is declared in
    // that namespace, though defined elsewhere.
    bool forwardDeclared = false;
    // A Java enumeration read as a class: its constants are its first
    // static attributes, each valued with its arguments and class body.
    bool enumeration = false;
    // A Java record: its components are its instance fields.
    bool record = false;
    // A Java inner class: a class nested in a class without "static", whose
    // instances belong to an instance of the class around them.
    bool inner = false;
    // A C++ union: a class whose members share their storage.
    bool cppUnion = false;
    // A C++ method declared to throw nothing (noexcept, noexcept(true) or
    // throw()): a method overriding it must say so too, so it is kept apart
    // from the flags, whose word has no bit left.
    bool cppNoexcept = false;
    bool cppDeleted = false; // declared "= delete"
    // A C++ function declared constexpr: what a generator writes back
    // must be usable in constant expressions again.
    bool cppConstexpr = false;
    // A base reference whose name was written with the names of the types
    // around it ("Sink.ChainedDouble"): its qualifier holds those names
    // until the run resolves it to the nested type they name.
    bool nestedPath = false;
    // A Java base written by its simple name that neither the types around
    // it nor an import of that name declare: the run resolves it once every
    // file is read (its package, the packages imported on demand, ...).
    bool simpleBase = false;
    // A C++ base that is a template parameter of its class (or a type named
    // through one: T::Base): whatever class the template is instantiated
    // with, so no class of the run is meant by its name.
    bool parameterBase = false;
    std::unique_ptr<SourceSymbol> sameName;
    std::unique_ptr<SourceSymbol> firstChild;
    std::unique_ptr<SourceSymbol> next;

    // A C++ base whose scope named no class known when it was read, or an
    // IDL base: the namespace or module it was written in, so that the run
    // can look for the class once every file is read.
    const OwnedText& ReferencedFrom() const;
    void SetReferencedFrom(std::string space);
    void ClearReferencedFrom();
    // A Java top-level type: the imports of its file, one a line; a C++
    // class at namespace level: its file's #include lines naming no file of
    // the run ("<vector>"); none for a type only named, not declared.
    const OwnedText& Imports() const;
    void SetImports(std::string imports);
    void ClearImports();

  private:
    // The children of a node with a long list, by name (see the .cpp).
    struct ChildIndex;

    SourceSymbol* lastChild_ = nullptr; // keeps appending constant-time
    // What few nodes have, kept beside the node when it has one: a run makes
    // tens of thousands of nodes, and each would carry them.
    struct RareTexts {
        OwnedText referencedFrom;
        OwnedText imports;
        std::unique_ptr<ChildIndex> children;
        RareTexts();
        ~RareTexts();
    };
    // Mutable: a look-up of a child may index the children it walked.
    mutable std::unique_ptr<RareTexts> rare_;
    RareTexts& Rare() const;
    // The first child of that name, and of that kind when one is given.
    SourceSymbol* FirstChild(int language, std::string_view childName,
                             std::optional<int> childKind) const;
    void ForgetChildIndex();
    // The index while it is right for the list, else null (dropping it).
    ChildIndex* CurrentChildIndex() const;
};

// The hash table of a run. Bucket chains are sorted by CompareNames; one
// bucket holds one symbol per name, others of that name with other
// qualifiers hang from its sameName chain.
class SourceSymbolTable {
  public:
    explicit SourceSymbolTable(int language, size_t bucketCount = 64);
    virtual ~SourceSymbolTable();
    SourceSymbolTable(const SourceSymbolTable&) = delete;
    SourceSymbolTable& operator=(const SourceSymbolTable&) = delete;

    // The sum of the lower-cased bytes of name, modulo the bucket count.
    size_t Hash(std::string_view name) const { return BucketOf(HashSum(name)); }
    // The sum of the lower-cased bytes of name, and the bucket of such a sum.
    static size_t HashSum(std::string_view name);
    size_t BucketOf(size_t sum) const {
        return bucketMask_ != 0 ? (sum & bucketMask_) : sum % buckets_.size();
    }
    // Without regard to letter case when the mask holds Forte TOOL, else
    // exactly; below, at or above zero.
    static int CompareNames(int languageMask, std::string_view a, std::string_view b);

    // The symbol of that name; with a qualifier, the first of its sameName
    // chain whose qualifier matches (none when the chain reaches an entry
    // without qualifier). Null when not found.
    SourceSymbol* Find(int language, std::string_view name, const OwnedText& qualifier) const;
    // The symbol of that name in a bucket (from Hash), without qualifier.
    SourceSymbol* FindInBucket(int language, std::string_view name, size_t bucket) const;
    // Find, else a new empty symbol of that name and qualifier.
    SourceSymbol* FindOrInsert(int language, std::string_view name, const OwnedText& qualifier);
    // The first entry of head's sameName chain, head included, that is no
    // keyword and has exactly that qualifier (none with none); null when
    // there is none. A long chain is looked up by qualifier, not walked.
    SourceSymbol* FindDeclared(int language, SourceSymbol* head, const OwnedText& qualifier);
    // The first entry of head's sameName chain after head whose qualifier
    // matches, up to the first entry without one (as Find walks); null when
    // there is none. A long chain is looked up by qualifier, not walked.
    SourceSymbol* FindAfterHead(int language, const SourceSymbol* head,
                                const OwnedText& qualifier) const;
    // Links a new entry into head's sameName chain, right after head.
    SourceSymbol* LinkSameName(SourceSymbol* head, std::unique_ptr<SourceSymbol> symbol);
    // From here on the qualifiers of the entries may change (building the
    // model resolves names): the chains are walked again.
    void StopIndexingSameNames();

    // Deletes every entry but the keywords (and what hangs from them under
    // their names), leaving the table as it was when only they were in it.
    // Returns the number of keywords kept.
    size_t KeepOnlyKeywords();

    // Iteration over the bucket chains (not the sameName chains); null at the end.
    SourceSymbol* First();
    SourceSymbol* Next();

    int Language() const { return language_; }

  private:
    // Orders names as the table's language compares them.
    struct NameLess {
        int language;
        bool operator()(std::string_view a, std::string_view b) const {
            return CompareNames(language, a, b) < 0;
        }
    };
    using BucketIndex = std::map<std::string_view, SourceSymbol*, NameLess>;

    std::vector<std::unique_ptr<SourceSymbol>> buckets_;
    // Each bucket's chain heads by name (the keys are the symbols' own
    // names), so that a look-up or an insertion in a run of many thousand
    // declarations does not walk the chain: the chains keep their order,
    // which the passes over the table follow.
    std::vector<BucketIndex> index_;
    // Where names compare exactly (every language but Forte TOOL), the
    // same heads by name in one open-addressed hash table: the tokenizer
    // looks up every word it reads, and a bucket holds hundreds of names in
    // a large run. A slot keeps the name's hash beside its symbol, so that a
    // probe reads a symbol's name only when the hashes agree.
    struct ExactSlot {
        uint64_t hash = 0;
        SourceSymbol* symbol = nullptr; // null: an empty slot
    };
    static uint64_t ExactHash(std::string_view name);
    SourceSymbol* FindExact(std::string_view name) const;
    void InsertExact(SourceSymbol* symbol);
    std::vector<ExactSlot> exact_;
    size_t exactCount_ = 0;
    bool exactNames_ = false;
    size_t bucketMask_ = 0; // bucket count - 1 when it is a power of two
    int language_;
    SourceSymbol* iterNode_ = nullptr;
    size_t iterBucket_ = 0;
    // The entries of long sameName chains by qualifier, by the chain's head
    // (see the .cpp).
    struct SameNameIndex;
    // Head's index while it is right; else, once a walk of walked entries
    // shows the chain long, a new one; else null. Mutable: a look-up may
    // index the chain it walked.
    SameNameIndex* IndexOfChain(const SourceSymbol* head, size_t walked) const;
    mutable std::unordered_map<const SourceSymbol*, std::unique_ptr<SameNameIndex>> sameNames_;
    bool indexSameNames_ = true;
};

// The qualifier of a type nested in enclosing: the enclosing type's own
// qualifier and name joined by separator ("::" for C++, "." otherwise).
std::string NestedQualifier(const SourceSymbol& enclosing, std::string_view separator);

// True for the built-in type words the parsers accept where a type is expected.
bool IsTypeKeyword(int token);
// The text of a token: the current token text for keywords and for strings,
// identifiers, numbers and characters; the spelling of punctuation and of
// the backslash; else "".
std::string_view TokenText(int token, std::string_view currentText);
// The modifier bit of a keyword token; 0 for any other token.
int ModifierBitOf(int token);
// The member access (1 private, 2 protected, 3 public, else 0) and the
// project model's member flag word for a declaration's modifier bits.
std::pair<int, int> MemberAccessAndFlags(const SourceSymbol& symbol);
// Adds the parameter direction bits (1 in, 2 out) of a declaration to mode.
int ParameterDirectionOf(const SourceSymbol& symbol, int mode);

} // namespace qm
