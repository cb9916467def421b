// SourceParser: the context of one reverse-engineering run. It is the run's
// symbol table (with the keywords of its language), the tokenizer over the
// open source file, the comment collector, the recorder of method bodies and
// the helpers the language parsers share (type texts, bracket and body
// skipping, enumerations, typedefs, raises clauses, qualified names).
//
// Design: the tokenizer reads the file through its own buffer, a line at a
// time and whatever the line's length, into a line buffer (as UTF-8; a line
// that is not valid UTF-8 is read as Latin-1), and scans characters with one
// character of look-ahead. Every text it builds is bounded: token texts at
// 1024 bytes, the comment text at 65535, type texts at 16 KiB. A parser that keeps asking for
// tokens after the end of the input is stopped by SourceParseStopped after 513 end tokens; the file
// is abandoned with a logged error and the run goes on.
#pragma once

#include "platform/TextHelpers.h"
#include "reverse/SourceSymbol.h"
#include "reverse/SourceTokens.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qm {

class Master;
class MasterAttribute;
class Model;
class ReverseDocument;
class ReverseProject;

// What the value of a C++ #if condition reads of the run's macros and of
// the folders the compiler searches (Tokenizer.cpp).
struct CppConditionMacros {
    // An object-like macro's text by name; null when the name is no
    // object-like macro or its text is not known.
    std::function<const std::string*(std::string_view)> bodyOf;
    // The text a call of a function-like macro is replaced by, its
    // parameters replaced by the arguments as written, kept as long as the
    // lookup lives (the names a condition asks about may point into it);
    // null when the name is no function-like macro whose text is known.
    std::function<const std::string*(std::string_view, const std::vector<std::string>&)> call;
    // Whether the header a __has_include names (the text between its "<>"
    // or quotes, and whether angle brackets enclose it) is found; none when
    // that cannot be known.
    std::function<std::optional<bool>(std::string_view, bool)> hasInclude;
};

// A bounded text built from token texts: at most 16 KiB, which holds the
// longest template types written by hand or by a library's macros (a type
// cut short is no type a compiler reads).
class TypeText {
  public:
    static constexpr size_t kMaxLength = 16 * 1024;
    // The bound of an initial value.
    static constexpr size_t kMaxValueLength = 1 << 20;

    TypeText() = default;
    // A text of another bound: an initial value is code written back out
    // again, so it is kept whole (a cut would leave code that no compiler
    // reads).
    explicit TypeText(size_t maxLength) : maxLength_(maxLength) {}

    void Clear() { text_.clear(); }
    bool IsEmpty() const { return text_.empty(); }
    // Appends the token's text (TokenText); a piece that would make the text
    // longer than its bound (kMaxLength unless given) is dropped. A blank
    // separates two words.
    void AppendToken(int token, std::string_view tokenText);
    // "(" texts and "[" texts over 64 characters become "(...)" or "[...]".
    std::string ToHeapString() const;
    size_t Length() const { return text_.size(); }
    // Takes another text's text (and whether it was cut), keeping this one's
    // bound; a text longer than the bound is taken as cut.
    void CopyText(const TypeText& other);
    // Cuts the text back to an earlier length; a larger value changes nothing.
    void SetLength(size_t length);
    const std::string& Text() const { return text_; }
    // True once a piece has been dropped for the bound.
    bool WasCut() const { return cut_; }

  private:
    std::string text_;
    size_t maxLength_ = kMaxLength;
    bool cut_ = false;
};

// True for the pairs { }, ( ) and [ ].
bool MatchingBrackets(int open, int close);

// The length of a declaration's specifiers in the type text of its first
// declarator, blanks after them left out: what each later declarator of the
// declaration adds its own "*", "&" or bounds to ("int a[10], *b, c;").
size_t DeclarationSpecifiersLength(std::string_view type);

// An attribute's type text as type and array bounds: int[10] is int and 10,
// int[2][3] is int[2] and 3, int[] stays whole with no bounds; C# keeps the
// whole text.
void SplitArrayType(int language, const std::string& text, std::string& type, std::string& bounds);

// The recorder of method bodies: while recording, every character the line
// reader delivers is appended.
struct SourceCapture {
    bool enabled = false;
    bool recording = false;
    std::string text;

    // The recorded body cut after its last "}" (Forte TOOL ";"), opened with
    // the brace (or "begin") at the closing brace's indentation when it does
    // not start with one, with every line end written as CR LF.
    std::string ExtractBody(int language) const;
};

// Thrown by the tokenizer when a parser keeps reading past the end of its
// input; ParseSourceFile catches it and abandons the file.
class SourceParseStopped : public std::exception {
  public:
    const char* what() const noexcept override { return "source parse stopped"; }
};

// A macro by its shape: capitals, digits and underscores, with at least one
// capital and one underscore (Q_OBJECT, GTEST_API_, _GLIBCXX20_CONSTEXPR).
bool IsMacroWord(std::string_view text);

class SourceParser : public SourceSymbolTable {
  public:
    static constexpr size_t kMaxTokenLength = 1024;
    static constexpr size_t kMaxCommentLength = 65535;
    static constexpr int kMaxEndTokens = 513;
    static constexpr int kMaxBlockDepth = 128;
    static constexpr size_t kReadBufferSize = 64 * 1024;
    static constexpr size_t kMaxReadBufferSize = 8 * 1024 * 1024;
    // A #define's text (its lines joined) is kept up to this length, far
    // above the longest a real header writes (a list of entry points, a
    // table of a library's names, under 50 KiB); a longer one leaves its
    // macro defined but not expanded.
    static constexpr size_t kMaxCppMacroDefinition = 256 * 1024;

    // A parser for one language code; the document (may be null in tests)
    // gives the option bits and the template's tool ids. Loads the keywords.
    SourceParser(ReverseDocument* document, int language);
    // A parser of its own for the files of a run that are read side by
    // side: it has the run parser's language, options and tools and only the
    // keywords in its table; it keeps its error lines and notes what of a
    // file the run's table must decide (ReadFileAlone, AdoptFile).
    struct OneFile {};
    SourceParser(const SourceParser& run, OneFile);
    ~SourceParser() override;

    // The declarations and base references a file read by a parser of its
    // own left to the run's table, in the order they were read: a top-level
    // type declared (node, the name, the namespace it was declared in and
    // the kind it was given) or a base named outside the types of its file
    // (node is the reference's child, whose qualifier the table decides).
    struct TableNote {
        SourceSymbol* node = nullptr;
        std::string name;
        OwnedText qualifier;
        int kind = 0;
        bool declaration = false;
        // A base reference whose package the file names (a Java import of
        // the type): the qualifier is the base's, whatever the table holds.
        bool exact = false;
    };
    void NoteDeclaration(SourceSymbol* node, std::string_view name, int kind);
    void NoteBaseReference(SourceSymbol* reference, std::string_view name, int kind,
                           bool exact = false);
    // What a file read by a parser of its own gave: its notes, the types it
    // declared (each a node of its own, which the declaration notes point
    // at), its error lines and counts.
    struct FileReading {
        std::vector<TableNote> notes;
        std::vector<std::unique_ptr<SourceSymbol>> declared;
        std::string errorLines;
        size_t errorCount = 0;
        int lineCount = 0;
    };
    // Reads a file with a parser of its own (OneFile) and hands over what the
    // file gave; the table then holds the keywords alone again (false from
    // KeywordsIntact when the file declared one of them as a type).
    FileReading ReadFileAlone(const std::string& path);
    // Takes into this parser's table what a file read by a parser of its own
    // gave, as if this parser had read the file in its turn: the notes are
    // replayed on this table (the same look-ups and insertions in the same
    // order) and each declared type takes what the file gave it. False, with
    // nothing changed, when the notes do not fit this table
    // (NotesFitTable); this parser then reads the file itself. The file's
    // error lines go to the log.
    bool AdoptFile(FileReading& file);
    // True while every keyword of the language is still a keyword in the table.
    bool KeywordsIntact() const;
    // Whether AdoptFile can take a file of these notes: played on copies of
    // this table's entries, each type the file declared pairs with one entry
    // that is new or a bare base reference in the type's own namespace.
    bool NotesFitTable(const std::vector<TableNote>& notes) const;

    // The first top-level symbol of that name and kind under any qualifier
    // (kind 0: a class or an interface), or null.
    SourceSymbol* FindTopLevelType(std::string_view name, int kind) const;
    // A base named outside the types being read: FindTopLevelType, else the
    // entry of the name in that namespace, made when missing and given the
    // kind (and, for Java, marked base-only) when it has none yet.
    SourceSymbol* FindOrInsertBase(std::string_view name, int kind, const OwnedText& qualifier);
    // A base in that package and no other (a type a Java file imports by
    // its name), known only as a base until a declaration of the run names it.
    SourceSymbol* FindOrInsertImportedBase(std::string_view name, int kind,
                                           const OwnedText& qualifier);

    // Opens a source file for the tokenizer. Reports "file name too long" or
    // "can't open file" and returns false on failure.
    bool OpenSourceFile(const std::string& path);
    // Opens text held in memory under a name used in error reports.
    void OpenSourceText(std::string name, std::string text);
    // Closes the open input; 0 on success (also when none was open).
    int CloseSourceFile();
    // Parses one file with the parser of the language (no other code does
    // anything) and closes it; a file stopped by the tokenizer is abandoned.
    void ParseSourceFile(const std::string& path);
    // Logs "*** ERROR in <file>(<line>): [<symbol>: ]<message>\r\n"; returns 0.
    int ReportParseError(const SourceSymbol* symbol, std::string_view message);

    void LoadKeywords();
    void AddKeyword(int mask, std::string_view text, int token);

    // Tokenizer. GetToken reads the next token into Token() and CurrentText();
    // once the end token has been returned 513 times for one input it logs
    // the error and throws SourceParseStopped.
    int GetToken();
    int NextTok();
    int ReadChar();
    void SkipBlanks();
    void SetTagMode(bool on);

    int Token() const { return token_; }
    const std::string& CurrentText() const { return tokenText_; }
    SourceSymbol* LastSymbol() const { return lastSymbol_; }
    int LineCount() const { return lineCounter_; }
    // Before a run reads its files: GatherDefines reads each file's #define
    // lines, DefineGatheredMacros then takes the macros they define (where
    // the branches around them are read) as defined for every file, so
    // that a file's conditionals do not depend on which files came before.
    // A file's "#include" of a file outside the run is followed too (found
    // beside the file or in a folder above it), so that macros a library
    // takes from the headers it includes are known.
    void GatherDefines(const std::string& path);
    // The same for each of a run's files in turn. A long list is read by up
    // to `threads` readers (the calling thread and helpers); what is
    // gathered, and in which order, is the same as when the files are read
    // one after another.
    void GatherDefines(const std::vector<std::string>& paths, size_t threads);
    void DefineGatheredMacros();
    // The macros of a run, before its first file is read: the #define
    // lines of its files (and of what they include) gathered in the order
    // of the files' paths, so that which of two texts of one macro is taken
    // never depends on the order of the list.
    void GatherRunMacros(const std::vector<std::string>& paths, size_t threads);
    // What the #define pass has gathered so far, one line per item (the
    // files, the #define lines and the #include lines to follow, each with
    // its conditions): for comparing two ways of gathering.
    std::string GatheredDump() const;
    // The bounds of the #define pass: #define lines kept, bytes of their
    // definitions, #include lines followed. Lowered only by tests.
    struct GatherLimits {
        size_t defines = size_t(1) << 20;
        size_t text = size_t(64) * 1024 * 1024;
        size_t includes = size_t(1) << 16;
    };
    void SetGatherLimits(const GatherLimits& limits) { gatherLimits_ = limits; }
    // The number of error lines reported since the parser was made.
    size_t ErrorCount() const { return errorCount_; }
    const std::string& FilePath() const { return filePath_; }
    int Language() const { return language_; }
    bool TagMode() const { return tagMode_; }

    // The collected comment text; TakeComment normalises and empties it.
    const std::string& CommentBuffer() const { return comment_; }
    bool CommentSeen() const { return commentSeen_; }
    int CommentLine() const { return commentLine_; }
    void ClearComment();
    OwnedText TakeComment();

    // Shared parse helpers, working on the current token. Each returns
    // non-zero to go on and 0 after an error or at the end of the input.
    int SkipUsingDirectives();
    // With elaborated (C++ members), an enumeration named in a member's
    // declaration ("enum Kind kind() const;") declares nothing: "enum Kind"
    // goes into elaborated and the result is 2.
    // With keepUnnamed, an enumeration without a name is a node named " "
    // (one blank), so that its constants are kept.
    int ParseEnum(SourceSymbol* parent, OwnedText comment, int flags,
                  TypeText* elaborated = nullptr, bool keepUnnamed = false);
    // With head, "typedef" and the words of head are read already (C++
    // "typedef struct Tag {...} Name;" after its class).
    int ParseTypedef(SourceSymbol* parent, OwnedText comment, int flags,
                     const TypeText* head = nullptr);
    int ParseRaisesClause(SourceSymbol* node);
    // A C++ declarator in a function type's brackets names what it declares
    // ("void (*done)(int)"): the name goes to declaratorName when given, and
    // the type keeps the brackets without it ("void(*)(int)").
    int ParseTypeName(TypeText& typeText, std::string* declaratorName = nullptr);
    int SkipBalanced(TypeText& typeText, bool stopAfterClose, bool stopAtComma);
    int SkipGenericArguments(TypeText& typeText, bool append);
    int SkipCppValue(TypeText& typeText);
    int SkipBody(SourceSymbol* methodNode, bool endsWithEvent);
    int SkipDeclaration();
    // The last identifier of a qualified name, or none when the name ends
    // with a separator or none was read. QualifiedName() holds the whole name.
    OwnedText ParseQualifiedName();
    const std::string& QualifiedName() const { return nameBuffer_; }

    // The parsers of the languages, by code, one file each (CppParser.cpp,
    // IdlParser.cpp, ...; the Java, C#, PHP, Orvistal and Forte TOOL scanners
    // over open input are declared in LanguageParsers.h). Each returns 1 when
    // the file was read to its end, else 0.
    int ParseCppFile(const std::string& path);
    int ParseIdlFile(const std::string& path);
    int ParseJavaFile(const std::string& path);
    int ParseOrvistalFile(const std::string& path);
    int ParseCSharpFile(const std::string& path);
    int ParsePhpFile(const std::string& path);
    int ParseToolFile(const std::string& path);

    // The C++ and IDL declaration scanners over input already opened with
    // OpenSourceFile or OpenSourceText, to the end of that input.
    void ParseCppInput();
    void ParseIdlInput();
    // The { ... }; member list of an exception (IDL, and C++ exception
    // declarations); the current token is the one after the name.
    int ParseIdlExceptionBody(SourceSymbol* node);

    // The top-level symbol of exactly this name and qualifier (none matching
    // none), searched along the whole sameName chain; inserted when missing.
    SourceSymbol* FindOrInsertDeclaration(std::string_view name, const OwnedText& qualifier);
    SourceSymbol* FindCppClassOfScope(const std::string& scope) const;
    SourceSymbol* FindCppClassOfScope(const std::string& scope, OwnedText space) const;
    // Nested classes defined outside their class before the class was read:
    // the name, the qualifier they were entered under, the scope written
    // and the namespace around the definition.
    struct OutOfClassDefinition {
        std::string name;
        std::string qualifier;
        std::string scope;
        OwnedText space;
    };
    std::vector<OutOfClassDefinition> cppOutOfClassDefinitions_;
    // The file each alias template of a namespace was kept from (by its
    // qualified name): of two files defining one, the first by path wins.
    std::unordered_map<std::string, std::string> cppAliasFiles_;
    // The unnamed enumerations of a scope are one type holding the constants
    // of them all. So that the order the files are read in changes nothing,
    // each file's constants stand in the order of the files' paths, and the
    // type's comment is that of the first file by path. By scope ("" the
    // global one): the paths of the files that gave constants, sorted, each
    // with how many it gave.
    std::unordered_map<std::string, std::vector<std::pair<std::string, size_t>>>
        cppUnnamedEnumFiles_;
    // The file each named enumeration of a namespace ("" the global one) was
    // defined from, by "namespace::name": of two files defining one, the
    // first by path gives its constants and comment.
    std::unordered_map<std::string, std::string> cppEnumerationFiles_;
    bool RedefinesEnumeration(const SourceSymbol& kept, const SourceSymbol& type,
                              const std::string& key) const;
    void MergeUnnamedEnumeration(SourceSymbol& kept, const SourceSymbol& type,
                                 const std::string& scope);
    static constexpr size_t kMaxOutOfClassDefinitions = 1 << 16;
    void ResolveOutOfClassDefinitions();

    // The package or namespace qualifier of top-level declarations.
    const OwnedText& CurrentNamespace() const { return currentNamespace_; }
    void SetCurrentNamespace(OwnedText qualifier) { currentNamespace_ = std::move(qualifier); }
    // The namespace a declaration read now is placed in, as the compiler
    // names it: the current one with the inline namespaces around it.
    const OwnedText& DeclaredNamespace() const {
        return declaredNamespace_ ? declaredNamespace_ : currentNamespace_;
    }
    // Notes that node, a declaration of the current namespace, lies within
    // an inline namespace, to be placed there once the run is read.
    void NoteDeclaredSpace(const SourceSymbol& node);
    // A namespace path ("a::v1::b") without the inline namespaces this run
    // read in it ("a::b"), the qualifier its names are looked up by.
    std::string WithoutInlineSpaces(const std::string& path) const;
    // Places every declaration noted within an inline namespace (and the
    // classes nested in it, and the bases naming it) in that namespace.
    void PlaceInlineDeclarations();
    // Marks the package of every inline namespace the run read.
    void MarkInlinePackages(ReverseProject* project);

    // Turns the parse tree into masters, places and links of model (a
    // diagram model): every master first, then the links between them.
    // The member texts are taken and the member nodes no later step reads
    // are deleted: another build of the same parse makes the same masters,
    // places and links, without those members.
    void BuildModelFromParse(ReverseProject* project, Model* model);
    // Java: each base written with the names of the types around it
    // ("Sink.ChainedDouble") becomes a reference to the nested type it
    // names, looked for from the declaring type outwards, then among the
    // run's top-level types (its own package first). A name the run does not
    // declare becomes a type known only as a base: of the package it is
    // written from (java.io.Serializable), else under its whole written name
    // in the declaring type's package (WatchEvent.Kind). Runs once all files
    // are read.
    void ResolveNestedBases();
    void ResolveSimpleJavaBases();
    struct JavaTypes;
    SourceSymbol* JavaTypeOfLink(const SourceSymbol& link, JavaTypes& types);
    // The type node of a dotted name (a.b.Outer.Inner), or null.
    SourceSymbol* JavaTypeNamed(std::string_view written, std::string_view name, JavaTypes& types);
    // C++: each base written with a scope that named no class known when it
    // was read ("internal::Base" in namespace testing) is looked for again
    // from the namespace it was written in outwards, once all files are
    // read; a class known only as that base under the scope as written is
    // dropped when no base refers to it any more. A base written without a
    // scope is the class (or type alias) of the innermost namespace around
    // that declares it, else of the outermost namespace it is named from,
    // whatever the order the files were read in.
    void ResolveScopedCppBases();
    // IDL: each base is the interface of the innermost scope around the
    // declaring interface that holds its written scopes and name, once all
    // files are read. A base the run does not declare is an interface known
    // only as a base, in the module its written scopes name (else in the
    // declaring interface's module).
    void ResolveIdlBases();
    // The model into which a declaration with that dotted qualifier goes:
    // the submodel of its last package, found or made inside model.
    Model* ResolvePackagePath(ReverseProject* project, Model* model, const std::string& prefix,
                              const OwnedText& qualifier);
    // The first pass for one node: a package, class or interface.
    // It takes the method nodes' code and comments into the records it makes.
    void BuildMasterFromNode(ReverseProject* project, Model* model, SourceSymbol* node);
    std::string KindWithoutMacro(const std::string& kind) const;
    // The second pass for one node: its inheritance, realization and
    // attribute links.
    // Whether a type alias of the namespace has the name.
    bool NamesNamespaceAlias(std::string_view name, std::string_view space) const;
    void LinkMastersFromNode(ReverseProject* project, Model* model, const SourceSymbol* node,
                             const std::string& linkName);
    // The master of the class an attribute of owner holds, when
    // relationships are shown as links and there is one; isArray and
    // byValue describe the type.
    Master* ResolveAttributeClass(ReverseProject* project, Model* model, const SourceSymbol* owner,
                                  const SourceSymbol* node, bool& isArray, bool& byValue);
    // True when no child is a method.
    static bool IsPlainRecord(const SourceSymbol* node);
    Model* TargetModel() const { return targetModel_; }

    uint32_t ProfileFlags() const { return *profileFlags_; }
    SourceCapture& Capture() { return capture_; }

    int ClassTool() const { return classTool_; }
    int PackageTool() const { return packageTool_; }
    int InheritanceTool() const { return inheritanceTool_; }
    int RealizationTool() const { return realizationTool_; }
    int CompositionTool() const { return compositionTool_; }
    int AggregationTool() const { return aggregationTool_; }

  private:
    // Raw input.
    bool Refill();
    // True for bytes that are no source text (a zero byte, or many control
    // characters).
    static bool LooksBinary(const unsigned char* begin, const unsigned char* end);
    // 3 when the text opens with the UTF-8 byte order mark, which editors
    // write first in a file and compilers pass over; else 0.
    static size_t ByteOrderMarkLength(std::string_view text) {
        return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    }
    void FindNextCarriageReturn();
    bool FillLine();
    int ReadCharSlow();
    void ResetInput();

    // Tokenizer pieces.
    int EndOfInput();
    void AppendTokenChar(int c);
    void AppendComment(std::string_view piece);
    void LineComment();
    void BlockComment();
    void PreprocessorLine();
    // The branch of a conditional that reading goes on in: none (past its
    // #endif), one whose condition holds, or one whose condition may hold
    // (its value cannot be known here, and it is read as if it held).
    enum class CppBranch { kNone, kHolds, kMayHold };
    // With toNextBranch, stops after a #else or #elif of the conditional
    // being read (whose branch is then read) as well as after its #endif;
    // says where it stopped.
    CppBranch SkipConditionalBranches(bool toNextBranch = false);
    // The branches being read in the file, innermost last: whether each
    // one's condition is known to hold. An #include is kept for the
    // file's classes only where every condition around it holds, or, where
    // one may, when the header is there to be included.
    static constexpr size_t kMaxCppBranches = 4096;
    std::vector<bool> cppBranches_;
    size_t cppBranchesUnknown_ = 0;
    size_t cppBranchesBeyond_ = 0;
    void EnterCppBranch(bool holds);
    void LeaveCppBranch();
    // The macros a #define of the run has defined (and no #undef removed).
    std::set<std::string, std::less<>> definedMacros_;
    // The #define lines of the run's files with the conditions around them
    // (text, whether it must hold), until DefineGatheredMacros; the names
    // it found defined, which no #undef removes.
    using GatheredConditions = std::vector<std::pair<std::string, bool>>;
    // The #define lines of one run of a file's lines between two directives
    // that open or close a branch share one list of conditions.
    struct GatheredDefine {
        std::string name;
        std::string definition; // the text after the name, lines joined
        bool cut = false;       // too long to keep: defined, its text unknown
        std::shared_ptr<const GatheredConditions> conditions;
    };
    GatherLimits gatherLimits_;
    std::vector<GatheredDefine> gathered_;
    // Of each of gathered_, which file it is in (a number of its own).
    std::vector<uint32_t> gatheredDefineFiles_;
    // An #undef under conditions other than those of the #define lines of
    // its name before it in its file: where its conditions hold, those
    // lines (indices into gathered_) define nothing.
    struct GatheredUndef {
        std::shared_ptr<const GatheredConditions> conditions;
        std::vector<size_t> cancels;
    };
    std::vector<GatheredUndef> gatheredUndefs_;
    // An #include line of a gathered file: the file it finds, the #define
    // lines of its file gathered before it (indices into gathered_) and the
    // conditions around it. A file of the run that others include defines
    // for the run only where one of those lines is read, as the compiler
    // reads it only there (a compiler's configuration header that a chain
    // of #elif picks); one a file includes right after a #define and that
    // takes the name back with an #undef of its own ends that macro there.
    struct GatheredIncludeLine {
        std::string found;
        size_t definesBegin = 0;
        size_t definesEnd = 0;
        std::shared_ptr<const GatheredConditions> conditions;
    };
    std::vector<GatheredIncludeLine> gatheredIncludeLines_;
    // An #include line of a gathered file that names a macro ("#include
    // BOOST_PLATFORM_CONFIG"): the including file's key, the macro's name
    // and the conditions around the line. It includes each file a gathered
    // #define of the name gives, where both lines' conditions hold.
    struct GatheredMacroInclude {
        std::string file;
        std::string macro;
        std::shared_ptr<const GatheredConditions> conditions;
    };
    std::vector<GatheredMacroInclude> gatheredMacroIncludes_;
    // A #define line in force at an #include line of its file that the
    // file takes back after it: the file included, the macro, and the
    // conditions around the #define and around the #include.
    struct GatheredScopedDefine {
        std::string found;
        std::string name;
        std::string definition;
        bool cut = false;
        std::shared_ptr<const GatheredConditions> defineConditions;
        std::shared_ptr<const GatheredConditions> includeConditions;
    };
    std::vector<GatheredScopedDefine> gatheredScopedDefines_;
    // Of a run's file (by key) that another file includes between a
    // #define and its #undef, the macros it reads so (name and text): the
    // first text of each name that one of its #include lines gives, as a
    // file is read once ("#define BOOST_BIND_CC" then
    // "#include <boost/bind/bind_cc.hpp>" and "#undef BOOST_BIND_CC").
    // They hold while that file is read and in no other.
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>>
        includerMacros_;
    void DefineIncluderMacros(const std::string& path);
    // Follows the macro #include lines from the first one not yet followed,
    // with the #define lines gathered so far; returns where it stopped.
    size_t FollowMacroIncludes(size_t from);
    // The #define lines of each of the run's files (indices into gathered_),
    // by the file's key.
    std::unordered_map<std::string, std::pair<size_t, size_t>> gatheredRunDefines_;
    // The #undef lines of a gathered file that take back a name it did not
    // define itself (one its includer defined), by the file's key.
    std::unordered_map<
        std::string, std::vector<std::pair<std::string, std::shared_ptr<const GatheredConditions>>>>
        gatheredForeignUndefs_;
    // Such an #undef line with the files its file includes before it: it
    // takes back what they define of the name.
    struct GatheredIncludedUndef {
        std::string name;
        std::shared_ptr<const GatheredConditions> conditions;
        std::vector<std::string> files; // their keys
    };
    std::vector<GatheredIncludedUndef> gatheredIncludedUndefs_;
    // The #define lines of every gathered file (indices into gathered_), by
    // its key: one range for each time it was gathered.
    std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>> gatheredFileDefines_;
    // runFile: the file is one of the run's (not one they include).
    void GatherDefinesOf(const std::string& path, const GatheredConditions& outer, bool runFile);
    // One file's #define and #include lines as reading it found them,
    // before they join the run's (Tokenizer.cpp): it depends on the file
    // alone, so several files may be scanned at once.
    struct DefineScan;
    // False, with nothing found, when the file cannot be read; buffer is
    // the reader's own, kept from one file to the next.
    static bool ScanDefines(const std::string& path, std::unique_ptr<char[]>& buffer,
                            DefineScan& scan);
    static void GatherTypeNames(std::string_view text, std::vector<std::string>& names);
    static constexpr size_t kMaxGatheredTypeNames = 1 << 20;
    // key: the file's key; runFile: it is one of the run's files.
    void ApplyDefineScan(const DefineScan& scan, const GatheredConditions& outer,
                         const std::string& key, bool runFile);
    // The #include lines of the run's files that find a file, as gathering
    // read them: the key of the run's file, the directive as written
    // ("<fmt/core.h>"), the file found, and the conditions around the line.
    struct GatheredInclude {
        std::string file;
        std::string written;
        std::string found;
        std::shared_ptr<const GatheredConditions> conditions;
        // The namespace the line lies in ("a::b"; "{" within other braces).
        std::string space{};
    };
    // The run's files that are included within a namespace's braces, each
    // line including one in the same namespace ("namespace boost {" ...
    // "#include <boost/bind/bind_cc.hpp>"), by key: a file's declarations
    // belong to that namespace, as the compiler reads them there.
    std::unordered_map<std::string, std::string> runFileNamespaces_;
    std::vector<GatheredInclude> gatheredRunIncludes_;
    // The #include lines of every gathered file that find a file (file:
    // the including file's key), for which files reach which.
    std::vector<GatheredInclude> gatheredIncludeEdges_;
    std::unordered_set<std::string> gatheredRunFiles_; // their keys
    // For each of the run's files (by key): the #include lines naming
    // libraries outside the run (headers found in the system's folders) of
    // the file and of the run's files it includes in turn, where the
    // conditions around each line hold with the run's macros, as indices
    // into cppOutsideIncludes_. A class keeps them where its file includes
    // that file, so that its generated header includes the libraries its
    // types come from (a library that wraps another in a header of its
    // own).
    std::vector<std::string> cppOutsideIncludes_;
    std::unordered_map<std::string, std::vector<uint32_t>> cppRunFileIncludes_;
    // The folders GatheredFileKey met while the files are read.
    std::unordered_map<std::string, std::string> readFolders_;
    void TakeRunFileIncludes(const std::function<bool(const GatheredConditions&)>& conditionsHold);
    // The #include lines cppRunFileIncludes_ keeps for the file an
    // #include of the file being read finds, added to its kept lines.
    void KeepIncludesOfRunFile(std::string_view name);
    // The files whose #define lines were gathered, and the files they
    // include with the conditions around each #include.
    std::set<std::string, std::less<>> gatheredFiles_;
    // The key gatheredFiles_ holds for a path, the whole paths of the
    // folders met so far (empty when one has none), and the buffer a file
    // is read through.
    static std::string GatheredFileKey(const std::string& path,
                                       std::unordered_map<std::string, std::string>& folders);
    std::unordered_map<std::string, std::string> gatheredFolders_;
    std::unique_ptr<char[]> gatherBuffer_;
    std::vector<std::pair<std::string, std::shared_ptr<const GatheredConditions>>>
        gatheredIncludes_;
    // Of each file gathered from outside the run (by key), the conditions of
    // each path it was gathered on, those of include guards left out: one
    // reached again on a path none of these is part of is gathered again
    // under that path's conditions, as the compiler reaches it where its
    // conditions hold (glibc's <features.h> first met through a branch of a
    // test that is false, and then through one that is always read).
    std::unordered_map<std::string, std::vector<GatheredConditions>> gatheredPaths_;
    size_t gatheredAgain_ = 0;
    // How many files' scans were taken, each pass over a file a number of
    // its own (gatheredDefineFiles_).
    uint32_t gatheredPasses_ = 0;
    size_t gatheredText_ = 0;
    std::set<std::string, std::less<>> runDefines_;
    // Of runDefines_, those some #define line defines without testing that
    // the name is not defined yet (no include guard, no default).
    std::set<std::string, std::less<>> runUnconditionalDefines_;
    // The namespaces the gathered files declare inline somewhere: opened
    // again without the word (namespace __cxx11 {), one stays inline.
    std::set<std::string, std::less<>> cppInlineNamespaces_;
    // The inline namespaces this run read, by the names the compiler gives
    // them ("a::v1"), and the declarations read within them: by the
    // qualifier names are looked up by and the name, the namespace they are
    // placed in. Bounded, so that a hostile file cannot grow them without end.
    static constexpr size_t kMaxInlineSpaces = 4096;
    static constexpr size_t kMaxInlineDeclarations = 1 << 18;
    std::set<std::string, std::less<>> cppInlineSpacesRead_;
    std::map<std::pair<std::string, std::string>, std::string> cppInlineDeclared_;
    // Class templates of a namespace with a specialisation defined, by
    // qualifier and name: a declaration of the template read after it names
    // a class the run knows, as one read before it does.
    std::set<std::string, std::less<>> cppSpecialisedPrimaries_;
    std::vector<std::pair<std::string, std::shared_ptr<const GatheredConditions>>>
        gatheredInlineNamespaces_;
    // The names of the namespaces a #define's text opens without "inline".
    std::vector<std::pair<std::string, std::shared_ptr<const GatheredConditions>>>
        gatheredPlainMacroNamespaces_;
    // The texts of the run's object-like macros that stand for a template
    // parameter's kind ("template <typename T> class": a parameter declared
    // through one keeps the text as its kind) or for a type's name
    // ("#define SAVER_ ::lib::Saver"), by name, blanks folded. Few and
    // short, so a hostile file cannot grow the table.
    std::map<std::string, std::string, std::less<>> objectMacros_;
    // The text of the macro word when it stands for a kind, or for a name;
    // null when it does not or is no macro of the run.
    const std::string* KindMacroText(std::string_view word) const;
    const std::string* NameMacroText(std::string_view word) const;
    std::string ExpandCppNameMacros(std::string text) const;
    // The macros of the run, object-like and function-like, that the C++
    // reader expands where it meets them (CppMacros.cpp): those the run's
    // files define where the branches around the #define are read, and
    // those of the file being read as its #define lines come.
    struct CppMacro {
        bool functionLike = false;
        bool variadic = false;
        std::vector<std::string> params;
        std::string body; // comments out, blanks folded
        // What an object-like macro's name is replaced by, with a blank on
        // each side: the same text at every use, so made once.
        std::string expansion;
    };
    // Looked up for every word the C++ reader reads, so hashed.
    TextMap<CppMacro> cppMacros_;
    // A bit for each macro name, by its first and last bytes and its length:
    // a word whose bit is clear names no macro and is not looked up (most
    // words of a source are no macro). A name taken out leaves its bit set.
    static constexpr size_t kMacroBits = size_t(1) << 16;
    static size_t MacroBit(std::string_view name) {
        const auto first = static_cast<unsigned char>(name.front());
        const auto last = static_cast<unsigned char>(name.back());
        const uint32_t mixed = (first * 0x9E3779B1u) ^ (last * 0x85EBCA77u) ^
                               (static_cast<uint32_t>(name.size()) * 0xC2B2AE3Du);
        return (mixed >> 16) & (kMacroBits - 1);
    }
    std::vector<uint64_t> cppMacroBits_ = std::vector<uint64_t>(kMacroBits / 64);
    bool MayBeCppMacro(std::string_view name) const {
        const size_t bit = MacroBit(name);
        return (cppMacroBits_[bit / 64] >> (bit % 64) & 1) != 0;
    }
    void DefineCppMacro(const std::string& name, std::string_view definition);
    // The macro a #define's text after the name defines; none when its
    // parameter list is no list of names.
    static std::optional<CppMacro> ParsedCppMacro(std::string_view definition);
    // The arguments of a call, those from a variadic parameter on joined
    // into one as written.
    static void JoinVariadicArguments(const CppMacro& macro, std::vector<std::string>& arguments);
    // A function-like macro's replacement for a call with these arguments,
    // each parameter replaced by its argument as written.
    static std::string CppMacroCallText(const CppMacro& macro, std::vector<std::string> arguments);
    // A file's #define and #undef lines hold up to the end of that file:
    // each name the file changes keeps its state from before the change,
    // put back when the file has been read, so that no file's reading
    // depends on the files read before it.
    struct MacroBefore {
        std::string name;
        bool defined = false;
        std::optional<std::string> objectText;
        std::optional<CppMacro> cppMacro;
    };
    std::vector<MacroBefore> fileMacroChanges_;
    std::unordered_set<std::string> fileMacroNames_;
    // The macros the text being read has defined by a #define line read
    // so far (in a text it includes within a class body too) and not
    // undefined again: for these "#ifndef NAME" is false, as the compiler
    // has read the same lines. Macros the run only gathered do not count,
    // as a file's own include guard would hide the whole file.
    std::unordered_set<std::string> flowDefines_;
    // Of each header an #include line names, the macros it leaves
    // undefined (an X-macro file taking back its includer's #define), read
    // once per run.
    std::unordered_map<std::string, std::vector<std::string>> headerUndefines_;
    bool definedBeforeInclude_ = false; // a #define read since the last #include
    void TakeBackIncludedUndefines(std::string_view directive, bool next);
    void NoteFileMacroChange(const std::string& name);
    // A macro of the run that the file being read defines itself, with the
    // text the run took, holds in that file from its #define line on, as
    // the compiler reads it: before the line a word of that name is the
    // file's own (a field named like a macro defined further down).
    std::unordered_map<std::string, std::string> runMacroTexts_;
    void HideOwnRunMacros(const std::string& path);
    // A macro defined only by run files that others include holds where
    // the compiler sees it: in a file that reaches one of them through its
    // #include lines, or that a file reaching one of them also includes (a
    // part of a library that its including header prepares). Elsewhere the
    // word is the file's own (ncurses' term.h names its capabilities
    // "lines" or "num_labels", which the C++ wrappers beside it that never
    // include it declare as methods). The names by the group of files
    // defining them; of each group, the run's files (by their number in
    // runFileNumbers_) that see it, a bit each.
    std::unordered_map<std::string, uint32_t> runFileNumbers_;
    std::unordered_map<std::string, uint32_t> runMacroGroups_;
    std::vector<std::vector<uint64_t>> runMacroGroupSeenBy_;
    void HideUnreachedRunMacros(const std::string& path);
    void RestoreRunMacros();
    // An expansion being read in the line buffer: the macro is not expanded
    // again before its end (so a macro naming itself stops).
    struct CppExpansion {
        std::string name;
        size_t end;
    };
    std::vector<CppExpansion> cppExpansions_;
    size_t lineExpansions_ = 0;
    // Replaces the macro word at line_[start, end) (and the arguments of a
    // function-like macro) by its expansion; false when the word is no macro
    // of the run, is being expanded, or the line would grow past its bound.
    bool ExpandCppMacro(size_t start, size_t end);
    // A call's argument as the preprocessor substitutes it where it is
    // neither stringified nor pasted: with the macros in it expanded.
    std::string PrescannedCppArgument(const std::string& argument, std::string_view callee) const;
    // The text with every macro in it expanded, calls of function-like
    // macros too (their arguments expanded first), and the result read
    // again, as the preprocessor expands an argument before it replaces a
    // parameter; a macro whose name is in painted, or whose expansion is
    // being read again, is not expanded. None when the expansions would
    // take more than budget steps or grow the text past its bound.
    std::optional<std::string> ExpandedCppText(std::string text,
                                               const std::vector<std::string_view>& painted,
                                               int depth, size_t& budget) const;
    bool JoinNextLine();
    // The place of the next byte from at on that is no blank, line end or
    // comment, lines joined to the buffer as needed (linesJoined counts
    // them); none at the end of the input or past the bound of joined lines.
    std::optional<size_t> NextCodeByte(size_t at, int& linesJoined);
    // The run's macros and the file's folders, as the conditions of the
    // file being read see them.
    CppConditionMacros ConditionMacros() const;
    bool RestOfLineIsBlank() const;
    int NextCharOnLine() const;
    // Whether the "{" just read and a "}" after it are a value's braces
    // that an expression or a list goes on after on this line
    // (is_enum<T>{} && ..., T{}>), not a body.
    bool EmptyBracesInValue() const;
    // Whether a "*" or "&" comes next on the line, or an object-like macro
    // of the run whose text begins with one; after a word that is the whole
    // type of a declaration (typeWord), also a word in capitals the run does
    // not define before one. With inParens, a "(" comes first and the rest
    // follows it.
    bool PointerDeclaratorFollows(bool typeWord = false, bool inParens = false) const;
    // Whether a name in parentheses, qualified or not, and a parameter list
    // come next on the line: Result (free)(Memory m) declares free, and
    // Result (Device::free)(Memory m) defines a member of Device.
    // After a macro word and its "(": a name alone (word), ")" and "("
    // follow on the line (FUN(name)(params)).
    // A keyword of the run's language is spelt so.
    bool IsKeywordName(std::string_view word) const;
    static bool WritesNameThenHelper(const CppMacro& macro);
    // The line holds "(name)(" from there on, blanks aside.
    bool NamesAFunctionAt(size_t at) const;
    // Whether the parenthesised group at at, of the parameters of a head a
    // macro named "template" writes, is followed by a group that begins
    // with the word "concept": the definition of a concept the macro
    // declares in the language's terms. Lines are joined as needed.
    bool ConceptDefinitionFollows(size_t at);
    bool MacroNamedFunctionFollows(std::string& word) const;
    // The current character and the rest of its line after it.
    std::string LineAhead() const;
    // The word is a function-like macro of the run.
    bool IsFunctionMacro(const std::string& word) const;
    // The method being read was named by such a macro.
    bool cppMacroNamedFunction_ = false;
    bool NamedDeclaratorFollows() const;
    // Whether the word operator comes next on the line, in the parentheses
    // just read: R (operator-)(const B& o) names an operator returning R.
    bool OperatorDeclaratorFollows() const;
    size_t ConsumeRun(unsigned char classes);
    std::string_view ConsumeRestOfLine();
    int StringLiteral(int quote, bool continues);
    int StringOverLines(std::string_view opening, bool verbatim);
    int StringUntil(std::string_view opening, std::string_view closing);
    int CppRawString(size_t start, size_t end);
    int CSharpRawString();
    int PhpHeredoc();
    void SkipPhpAttribute();
    void ClosedByEnd(std::string_view message);
    int Identifier(int prefix);
    int Number();
    int LessThan();
    int OrvistalTag();
    int OrvistalEscape();
    void ReadTagName();
    bool PhpOpenTag();

    // Nested class, module and interface bodies being read; deeper nesting
    // than a block may have is reported and not read, so that the parsers'
    // recursion stays bounded whatever the input.
    int nestingDepth_ = 0;
    bool EnterNestedBody(const SourceSymbol* node);
    void LeaveNestedBody() { --nestingDepth_; }

    // C++ parser (CppParser.cpp).
    using SymbolList = std::vector<std::unique_ptr<SourceSymbol>>;
    void ParseCppScope(bool braced);
    void ParseCppNamespace(bool inlineNamespace);
    void ParseCppNamespaceAliasOf(const std::string& name);
    void ParseCppNamespaceAlias();
    void ParseCppTypedefClass(SourceSymbol* cls, int access, SourceSymbol& aliases,
                              OwnedText comment);
    void ParseCppAliasTemplate(OwnedText comment, SymbolList& params);
    // The names (or signatures) each package master has, looked up as a
    // build adds a namespace's members to it.
    using PackageNames = std::unordered_map<const Master*, std::unordered_set<std::string>>;
    void AddNamespaceType(ReverseProject* project, SourceSymbol* node, PackageNames& typeNames);
    // With leading, the words of the return type already read ("enum E");
    // constexprRead, the declaration's "constexpr" was read before it;
    // name, the declaration's name when it was read with them (struct tm
    // ToTM(Time t);).
    void ParseCppNamespaceFunction(OwnedText comment, const SymbolList* params,
                                   const TypeText* leading = nullptr, bool constexprRead = false,
                                   std::string name = std::string());
    void AddNamespaceFunctions(ReverseProject* project, Model* model);
    std::unique_ptr<MasterAttribute> AttributeOf(SourceSymbol& node, Master* owner) const;
    int ParseCppDeclaration(SourceSymbol* enclosing, int access);
    // With elaborated (a member of a class being read), a class named in a
    // member's declaration ("struct node *next;") declares no class: its
    // words go into elaborated, the member's name into declarator when it
    // was read with them ("struct node n;"), and the result is 2.
    int SkipCppMemberRest();
    // With anonymous, an unnamed class with a body is read into a node of
    // its own, outside the table, given back there (a typedef names it).
    // With declarators (a member of a class being read), a body followed by
    // declarators ("struct S { ... } s, *p;") sets it and leaves them to be
    // read as members typed with the class's words in elaborated.
    // variable: the words before the class key declare a variable
    // (constexpr), so that two names and a brace are a variable initialised
    // with braces (constexpr struct Size kZero{0};), no class's body.
    int ParseCppClass(SourceSymbol* enclosing, int access, OwnedText comment, SymbolList& params,
                      TypeText* elaborated = nullptr, std::string* declarator = nullptr,
                      std::unique_ptr<SourceSymbol>* anonymous = nullptr,
                      bool* declarators = nullptr, bool variable = false);
    void AddCppClassParameters(SourceSymbol* node, SymbolList& params);
    static void AddCppClassDefaults(SourceSymbol* node, const SymbolList& params);
    int ParseCppTemplateParams(SymbolList& params, bool keepUnnamed = false);
    int ParseCppClassBody(SourceSymbol* node, int defaultAccess, SourceSymbol* enclosing,
                          bool& opened, bool* declarators = nullptr);
    int ParseCppBaseList(SourceSymbol* node, SourceSymbol* enclosing);
    int ParseCppException(SourceSymbol* enclosing, OwnedText comment);
    int ParseCppNamedBase(SourceSymbol* node, SourceSymbol* enclosing, int flags);
    // A namespace-level declaration passes the comment and the template
    // head it read before the declaration began, the words of its type it
    // read itself, and whether it read "constexpr" before them.
    int ParseCppMember(SourceSymbol* cls, int& access, OwnedText comment = std::nullopt,
                       std::string functionTemplate = std::string(),
                       const TypeText* leading = nullptr, bool constexprRead = false,
                       std::string pendingName = std::string());
    int ParseCppAttribute(SourceSymbol* scope, const std::string& name, const OwnedText& comment,
                          TypeText& type, int flags, int line);
    // constexprDeclared: the declaration's "constexpr" was read before the name.
    // ownerScope: the scope ("S::") a definition outside its class writes
    // before the name inside the declarator (T (&S::get())[N]); the return
    // type is followed by it, as a scope written before the name is.
    int ParseCppMethod(SourceSymbol* cls, std::string name, OwnedText comment, const TypeText& type,
                       int flags, const TypeText* pointerDeclarator = nullptr,
                       bool constexprDeclared = false, std::string_view ownerScope = {});
    int ParseCppUsing(SourceSymbol* cls, OwnedText comment, int flags, SymbolList* params = nullptr,
                      std::pair<std::string, std::string>* declared = nullptr);
    // With unresolved, set when no class of that name is known in any of
    // the namespaces tried (the answer is then the scope as written).
    OwnedText ResolveCppScope(const std::string& name, const std::string& scope,
                              bool* unresolved = nullptr);
    void MakeCppPrimaryKnown(const std::string& name, const OwnedText& qualifier);
    void SeparateCppUsingDeclarations(SourceSymbol& node);
    void ParseCppNamespaceEnum(OwnedText comment);
    std::string ParseCppOperatorName();
    std::string SpecialisedScope(const std::string& scope,
                                 const std::vector<std::string>& scopeArguments,
                                 const SymbolList& params);
    std::string ParseCppScopedName(std::string& scope, std::string* arguments,
                                   std::vector<std::string>* scopeArguments = nullptr);
    bool IsCppMacroWord(std::string_view word) const;
    // The words shaped like macros that the run's files (and the files they
    // include) declare as types (struct MAC_CODE, typedef ... FLAG_T;,
    // enum LOG_LEVEL), gathered with the macros before the first file is
    // read; typeNamesGathered_ says that they were.
    std::set<std::string, std::less<>> gatheredTypeNames_;
    bool typeNamesGathered_ = false;
    bool CurrentWordIsCppMacro() const;
    bool SkipCppAttributes();
    // Compiler attributes after a declarator (int a __attribute__((packed)));
    // no bracket, which would be an array's bounds.
    bool SkipCppDeclaratorAttributes(); // true when any was passed over
    bool IsCppClassParameter(const SourceSymbol* node, const std::string& name) const;
    void SkipCppRequires();
    void SkipCppStatement();
    void SkipCppTrailingReturn(SourceSymbol* method);
    void SkipCppInitializers();
    // "template <...>" of a member function template being read, put before
    // its return type; empty for any other member.
    std::string cppMemberTemplate_;
    // The last word shaped like a macro that SkipCppAttributes passed over
    // without arguments, or that a member's declaration passed over before
    // its type; empty when none.
    std::string cppMacroWord_;
    // The body of an unnamed enumeration that types the member being read
    // ("enum{A=1,B}"), and the type its declarators after the first are
    // written with: the body again would declare its constants twice.
    std::string cppUnnamedEnumBody_;
    std::string cppUnnamedEnumAgain_;
    // The template parameters of the class templates being read, innermost
    // last: a base named by one of them is a type argument, not a class.
    std::vector<std::string> cppClassParams_;
    // The names of the template parameters that are values (int N) in the
    // templates being read: a "<" after one of them compares, opening no
    // argument list (enable_if<N < size_v<T>, void>).
    std::vector<std::string> cppValueParams_;
    size_t EnterCppValueParams(const SymbolList& params);
    bool IsCppValueParam(std::string_view name) const;
    // The functions declared in namespaces, in the order read, each a method
    // node qualified by its namespace, and beside each its key (namespace,
    // name, template kinds and parameter types) and its file (an index of
    // cppFunctionPaths_). The masters take them in the order of their files'
    // paths, a function once (its first declaration in that order), so
    // that the order of the run's files changes nothing.
    SymbolList cppFunctions_;
    struct CppFunctionKey {
        std::string key;
        size_t file = 0;
    };
    std::vector<CppFunctionKey> cppFunctionKeys_;
    std::vector<std::string> cppFunctionPaths_;
    // Set when the parameter list of the method read last held a literal: it
    // was a variable's initializer.
    bool cppValueArgument_ = false;
    // The kept #include lines (cppFileIncludes_) of the files that declare
    // types or functions of each namespace, by namespace; each namespace's
    // master takes them as its imports, as a class takes its file's, so
    // that the namespace's generated header includes the libraries its
    // types name. Sorted, so that the order the files are read in changes
    // nothing.
    // The global namespace's are under "".
    std::map<std::string, std::set<std::string>, std::less<>> cppNamespaceImports_;
    void KeepNamespaceImports(const OwnedText& space);
    void AddNamespaceImports(ReverseProject* project);
    // The type aliases and enumerations of the file level (outside every
    // namespace), by name: a C library's types, which its classes and
    // structs name. They become the types of the global namespace's
    // package master, named "::" (kGlobalNamespacePackage), one per name:
    // an enumeration before a typedef of its name, else the first met.
    // While a file is read, its kept #include lines go with the type; once
    // the run is read (a class only declared, declared again) none do.
    static constexpr const char* kGlobalNamespacePackage = "::";
    std::map<std::string, std::unique_ptr<SourceSymbol>, std::less<>> cppGlobalTypes_;
    void KeepGlobalType(const SourceSymbol& type, bool withFileImports = true);
    // The using-declarations of namespaces (namespace a { using b::C; }):
    // (namespace, name) to the scope written before the name, through
    // which a base named by it alone is found.
    std::map<std::pair<std::string, std::string>, std::string> cppUsingDeclarations_;
    void AddGlobalTypes(ReverseProject* project, Model* model);

    // IDL parser (IdlParser.cpp).
    int ParseIdlDefinition(SourceSymbol* enclosing, bool inTypedef = false);
    int ParseIdlInterface(SourceSymbol* node);
    int ParseIdlBaseList(SourceSymbol* node);
    int ParseIdlMember(SourceSymbol* scope, bool inException);
    int ParseIdlOperation(SourceSymbol* scope, const std::string& name, OwnedText comment,
                          const TypeText& type, int flags);
    // Where each definition is declared: the path of the file and its rank
    // among the file's definitions, the least over the files that declare
    // it. A module reopened in several files lists its definitions by these
    // (OrderIdlModules, before the masters are built), and a definition
    // keeps the comment of its first place, so that the order the files are
    // read in changes nothing. NoteIdlPlace notes the current place and
    // says whether it is the definition's first.
    std::unordered_map<const SourceSymbol*, std::pair<std::string, int>> idlPlaces_;
    int idlRank_ = 0;
    bool NoteIdlPlace(const SourceSymbol* node);
    void OrderIdlModules();

    int SkipForteBody(bool endsWithEvent);
    int SkipBracedBody();
    int FinishBody(SourceSymbol* methodNode);

    int language_;
    uint32_t ownFlags_ = 0;
    uint32_t* profileFlags_;

    // Input.
    int fd_ = -1;
    bool open_ = false;
    std::string memory_;
    // Kept from file to file; it grows to hold the run's largest file
    // (up to kMaxReadBufferSize), so that a file is mostly read at once.
    std::unique_ptr<unsigned char[]> readBuffer_;
    size_t readBufferSize_ = 0;
    const unsigned char* readPos_ = nullptr;
    const unsigned char* readEnd_ = nullptr;
    // Set when a read found bytes that are no text; the input ended there.
    bool notText_ = false;
    const unsigned char* nextCr_ = nullptr; // the next carriage return, or readEnd_
    bool inputEnded_ = false;
    std::string filePath_;
    // C++: the #include lines of the file being read that name no file of
    // the run ("<fmt/core.h>", "\"gtest/gtest.h\""), one a line; the classes
    // the file declares at namespace level keep them as their imports, so
    // that a header generated from them includes the libraries it uses.
    // runFileNames_ holds every run file's path and the tails of it after
    // each "/", by which an #include names a file of the run.
    std::string cppFileIncludes_;
    std::unordered_set<std::string> runFileNames_;
    void KeepCppInclude(std::string_view directive);
    // Adds a line ("<x.h>") to cppFileIncludes_ unless it is there.
    void KeepCppIncludeLine(std::string_view line);

    // C++: a file included between a class's braces ("#include "fields.def""
    // with a macro the including file defines for it) is read there, its
    // text before the rest of the input, as the compiler reads it. The
    // class bodies being read; the files being read so, innermost last,
    // each with the bytes of the input after its text and the line counter
    // of the file around it; the input holding their text.
    int cppClassBodies_ = 0;
    struct IncludedText {
        std::string path;
        size_t rest = 0;
        int lineCounter = 0;
        size_t macroLines = 0; // macroLinesRead_ when its reading began
    };
    // The #define and #undef lines read so far.
    size_t macroLinesRead_ = 0;
    std::vector<IncludedText> includedTexts_;
    std::vector<unsigned char> includedInput_;
    // Reads the file the directive's text ("\"name\"" or "<name>") names
    // next, when a class body is open; false when it is read otherwise.
    bool ReadIncludedTextNext(std::string_view directive, bool next);
    // Goes back to the file around an included one at the end of its text.
    void LeaveIncludedTexts();

    // Tokenizer state.
    int c_ = '\n';
    int token_ = kTokNone;
    std::vector<unsigned char> line_;
    size_t lineLen_ = 0;
    size_t linePos_ = 0;
    int lineCounter_ = 0;
    int endTokens_ = 0;
    // Braces returned and not yet closed in this file (PHP: inside its code
    // tags only); a file that ends with one open loses what followed it,
    // which the end of input reports.
    int openBraces_ = 0;
    // The line counter when the last "}" was returned.
    int braceLine_ = -1;
    bool phpCode_ = false;
    std::string tokenText_;
    SourceSymbol* lastSymbol_ = nullptr;
    std::string comment_;
    bool commentSeen_ = false;
    int commentLine_ = -1;
    bool tagMode_ = false;

    std::string nameBuffer_;
    size_t errorCount_ = 0;
    // The count when the file being read was opened: a file closed with a
    // brace still open and no error of its own says what it lost.
    size_t errorsAtOpen_ = 0;
    // The last error line logged: a declaration that the reader takes up
    // again after an error may meet the same fault at the same place, which
    // is logged once.
    std::string lastErrorLine_;
    // A parser of its own for one file keeps its error lines and its notes.
    bool readsAlone_ = false;
    // Set while a declaration outside every namespace is tried as a
    // function: text there that is no declaration (a directive's continued
    // line, a README read as a header) is passed over without a message.
    bool quietErrors_ = false;
    size_t keywordCount_ = 0;
    std::string errorLines_;
    std::vector<TableNote> notes_;
    OwnedText currentNamespace_;
    // Within an inline namespace, the namespace as the compiler names it
    // (DeclaredNamespace); none elsewhere.
    OwnedText declaredNamespace_;
    SourceCapture capture_;

    Model* targetModel_ = nullptr;

    int classTool_ = 10;
    int packageTool_ = 12;
    int inheritanceTool_ = 0;
    int realizationTool_ = 7;
    int compositionTool_ = 1;
    int aggregationTool_ = 3;
};

inline int SourceParser::ReadChar() {
    if (linePos_ < lineLen_) {
        c_ = line_[linePos_++];
        if (capture_.recording) {
            capture_.text.push_back(static_cast<char>(c_));
        }
        return c_;
    }
    return ReadCharSlow();
}

} // namespace qm
