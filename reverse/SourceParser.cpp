// SourceParser's life cycle: construction for a document and a language,
// keywords, opening and closing source input, the error report and the
// dispatch to the language parsers.
#include "reverse/SourceParser.h"

#include "platform/Log.h"
#include "reverse/ReverseDocument.h"
#include "reverse/SourceLanguage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace qm {

namespace {

// The longest path the system accepts for a source file.
constexpr size_t kMaxPathLength = PATH_MAX - 1;

} // namespace

// Bytes that hold a zero byte, or of which more than one in 32 are control
// characters that no text holds (all below a blank but tab, line feed,
// vertical tab, form feed, carriage return, the old end-of-file mark and
// escape; and delete), are no source text: an object file, an image, an
// archive, a file of another encoding. Read as words, they would invent
// declarations.
bool SourceParser::LooksBinary(const unsigned char* begin, const unsigned char* end) {
    const auto size = static_cast<size_t>(end - begin);
    if (std::memchr(begin, 0, size) != nullptr) {
        return true;
    }
    size_t controls = 0;
    for (const unsigned char* at = begin; at != end; ++at) {
        const unsigned char c = *at;
        controls += (c < 0x20 && (c < '\t' || c > '\r') && c != 0x1A && c != 0x1B) || c == 0x7F;
    }
    return controls * 32 > size;
}

namespace {

bool CapturesBodies(int language) {
    return language == kLangJava || language == kLangOrvistal || language == kLangCSharp ||
           language == kLangPhp || language == kLangForte;
}

// Whether an entry of that kind is a top-level type of the kind asked for
// (0: a class or an interface).
bool IsTypeOfKind(int entryKind, int kind) {
    return entryKind == kind ||
           (kind == 0 && (entryKind == kNodeClass || entryKind == kNodeInterface));
}

} // namespace

SourceParser::SourceParser(ReverseDocument* document, int language)
    : SourceSymbolTable(language, 64),
      language_(language),
      profileFlags_(document != nullptr ? &document->ProfileFlags() : &ownFlags_),
      readBuffer_(new unsigned char[kReadBufferSize]),
      readBufferSize_(kReadBufferSize) {
    capture_.enabled = (*profileFlags_ & kRevKeepMethodCode) != 0 && CapturesBodies(language);
    LoadKeywords();
    const ReverseTemplate* tools = document != nullptr ? document->Template() : nullptr;
    if (tools != nullptr) {
        using K = ReverseToolKind;
        using S = ReverseToolSemantics;
        classTool_ = tools->FindToolBySemantics(K::Place, S::Class, classTool_);
        packageTool_ = tools->FindToolBySemantics(K::Place, S::Package, packageTool_);
        inheritanceTool_ = tools->FindToolBySemantics(K::Link, S::Inheritance, inheritanceTool_);
        // A template without a realization tool (the built-in one) draws an
        // implemented interface with its inheritance tool: a link of a tool
        // without that meaning would not read as a base at all.
        realizationTool_ = tools->FindToolBySemantics(K::Link, S::Realization, -1);
        if (realizationTool_ < 0) {
            realizationTool_ = inheritanceTool_;
        }
        compositionTool_ = tools->FindToolBySemantics(K::Link, S::Composition, compositionTool_);
        aggregationTool_ = tools->FindToolBySemantics(K::Link, S::Aggregation, aggregationTool_);
    }
}

SourceParser::SourceParser(const SourceParser& run, OneFile)
    : SourceSymbolTable(run.language_, 64),
      language_(run.language_),
      ownFlags_(*run.profileFlags_),
      profileFlags_(&ownFlags_),
      readBuffer_(new unsigned char[kReadBufferSize]),
      readBufferSize_(kReadBufferSize),
      readsAlone_(true),
      classTool_(run.classTool_),
      packageTool_(run.packageTool_),
      inheritanceTool_(run.inheritanceTool_),
      realizationTool_(run.realizationTool_),
      compositionTool_(run.compositionTool_),
      aggregationTool_(run.aggregationTool_) {
    capture_.enabled = run.capture_.enabled;
    LoadKeywords();
    keywordCount_ = KeepOnlyKeywords();
}

SourceParser::~SourceParser() {
    openBraces_ = 0; // a reading given up is no fault of the file's
    CloseSourceFile();
}

void SourceParser::LoadKeywords() {
    for (const KeywordRow& row : KeywordTable) {
        AddKeyword(row.mask, row.text, row.token);
    }
}

void SourceParser::AddKeyword(int mask, std::string_view text, int token) {
    if (language_ <= 0 || (mask & language_) != language_) {
        return;
    }
    // A word held for a language that the language itself does not reserve
    // stays an identifier: "exception" is IDL's, held for C++ for the
    // IDL-style exception declaration, which the C++ reader tells by its
    // shape instead, and for PHP, which has no use for it. Code in both uses
    // it as a name wherever a name can stand (std::exception and its
    // constructors, PHP's Exception, named without regard to case).
    if ((language_ == kLangCpp && !IsCppReservedWord(text)) ||
        (language_ == kLangPhp && text == "exception")) {
        return;
    }
    SourceSymbol* symbol = FindOrInsert(language_, text, std::nullopt);
    symbol->kind = kNodeKeyword;
    symbol->flags = token;
}

int SourceParser::ReportParseError(const SourceSymbol* symbol, std::string_view message) {
    if (quietErrors_) {
        return 0;
    }
    // Within a file read inside a class body the line counter is that
    // file's: the line names it.
    const std::string& path = includedTexts_.empty() ? filePath_ : includedTexts_.back().path;
    std::string line = "*** ERROR in " + path + "(" + std::to_string(lineCounter_) + "): ";
    if (symbol != nullptr) {
        line += symbol->name;
        line += ": ";
    }
    line += message;
    line += "\r\n";
    if (line == lastErrorLine_) {
        return 0;
    }
    lastErrorLine_ = line;
    if (readsAlone_) {
        errorLines_ += line;
    } else {
        Log().Append(line);
    }
    ++errorCount_;
    return 0;
}

bool SourceParser::KeywordsIntact() const {
    if (readsAlone_) {
        return keywordCount_ != 0; // counted as each file's table is emptied
    }
    for (const KeywordRow& row : KeywordTable) {
        if (language_ <= 0 || (row.mask & language_) != language_) {
            continue;
        }
        const SourceSymbol* symbol = Find(language_, row.text, std::nullopt);
        if (symbol == nullptr || symbol->kind != kNodeKeyword) {
            return false;
        }
    }
    return true;
}

SourceSymbol* SourceParser::FindTopLevelType(std::string_view name, int kind) const {
    for (SourceSymbol* s = Find(language_, name, std::nullopt); s != nullptr;
         s = s->sameName.get()) {
        if (IsTypeOfKind(s->kind, kind)) {
            return s;
        }
    }
    return nullptr;
}

SourceSymbol* SourceParser::FindOrInsertBase(std::string_view name, int kind,
                                             const OwnedText& qualifier) {
    if (SourceSymbol* found = FindTopLevelType(name, kind)) {
        return found;
    }
    SourceSymbol* base = FindOrInsert(language_, name, qualifier);
    if (base->kind == 0) {
        // Known only as a base until a declaration of the run names it: it is
        // declared elsewhere (a library's type) and gets no code of its own.
        base->kind = kind;
        base->baseOnly = language_ == kLangJava;
    }
    return base;
}

void SourceParser::NoteDeclaration(SourceSymbol* node, std::string_view name, int kind) {
    if (readsAlone_) {
        notes_.push_back(TableNote{node, std::string(name), currentNamespace_, kind, true});
    }
}

void SourceParser::NoteBaseReference(SourceSymbol* reference, std::string_view name, int kind,
                                     bool exact) {
    if (readsAlone_) {
        notes_.push_back(TableNote{reference, std::string(name),
                                   exact ? reference->qualifier : currentNamespace_, kind, false,
                                   exact});
    }
}

SourceSymbol* SourceParser::FindOrInsertImportedBase(std::string_view name, int kind,
                                                     const OwnedText& qualifier) {
    SourceSymbol* base = FindOrInsertDeclaration(name, qualifier);
    if (base->kind == 0) {
        base->kind = kind;
        base->baseOnly = language_ == kLangJava;
    }
    return base;
}

namespace {

// The entries of names as a table holds them, for trying notes on without
// changing the table: each name's chain in order, as Find, FindOrInsert and
// FindTopLevelType walk and extend it. A name's chain is the table's head,
// the entries the trial links after it (newest first), then the rest of the
// table's chain; the table's entries are copied only as the trial reaches
// them, so that a file naming a type declared in thousands of packages does
// not copy them all.
class ChainsOnTrial {
  public:
    struct Entry {
        OwnedText qualifier;
        int kind = 0;
        bool takeable = true;                     // new, or a bare base reference
        const SourceSymbol* declaredBy = nullptr; // the file's node it pairs with
    };

    ChainsOnTrial(const SourceSymbolTable& table, int language)
        : table_(table), language_(language) {}

    Entry& FindOrInsert(std::string_view name, const OwnedText& qualifier) {
        Chain& chain = ChainOf(name);
        if (Entry* front = Front(chain)) {
            if (!qualifier) {
                return *front;
            }
            if (!front->qualifier) {
                return Link(chain, qualifier);
            }
            if (SourceSymbolTable::CompareNames(language_, *front->qualifier, *qualifier) == 0) {
                return *front;
            }
            for (size_t i = chain.linked.size(); i > FirstLinkedAfterFront(chain); --i) {
                Entry& e = chain.linked[i - 1];
                if (!e.qualifier) {
                    return Link(chain, qualifier);
                }
                if (SourceSymbolTable::CompareNames(language_, *e.qualifier, *qualifier) == 0) {
                    return e;
                }
            }
            if (chain.head != nullptr) {
                if (const SourceSymbol* e =
                        table_.FindAfterHead(language_, chain.head, qualifier)) {
                    return Copy(chain, e);
                }
            }
        }
        return Link(chain, qualifier);
    }

    Entry* FindTopLevelType(std::string_view name, int kind) {
        Chain& chain = ChainOf(name);
        Entry* front = Front(chain);
        if (front == nullptr || IsTypeOfKind(front->kind, kind)) {
            return front;
        }
        for (size_t i = chain.linked.size(); i > FirstLinkedAfterFront(chain); --i) {
            if (IsTypeOfKind(chain.linked[i - 1].kind, kind)) {
                return &chain.linked[i - 1];
            }
        }
        if (chain.head != nullptr) {
            for (const SourceSymbol* e = chain.head->sameName.get(); e != nullptr;
                 e = e->sameName.get()) {
                const auto copied = chain.copied.find(e);
                if (IsTypeOfKind(copied != chain.copied.end() ? copied->second.kind : e->kind,
                                 kind)) {
                    return &Copy(chain, e);
                }
            }
        }
        return nullptr;
    }

  private:
    struct Chain {
        const SourceSymbol* head = nullptr; // the table's, or null
        std::deque<Entry> linked;           // by the trial, oldest first
        std::unordered_map<const SourceSymbol*, Entry> copied;
    };

    Chain& ChainOf(std::string_view name) {
        const auto [at, added] = chains_.try_emplace(name);
        if (added) {
            at->second.head = table_.Find(language_, name, std::nullopt);
        }
        return at->second;
    }
    // A table's entry as the trial sees it, copied when first reached.
    static Entry& Copy(Chain& chain, const SourceSymbol* e) {
        return chain.copied
            .try_emplace(e, Entry{e->qualifier, e->kind, e->IsBareBaseReference(), nullptr})
            .first->second;
    }
    // The chain's first entry: the table's head, else the first the trial linked.
    static Entry* Front(Chain& chain) {
        if (chain.head != nullptr) {
            return &Copy(chain, chain.head);
        }
        return chain.linked.empty() ? nullptr : &chain.linked.front();
    }
    // Without a table head the first linked entry is the front; the others
    // follow it newest first.
    static size_t FirstLinkedAfterFront(const Chain& chain) {
        return chain.head == nullptr ? 1 : 0;
    }
    // A new entry goes after the chain's head, or is the head.
    static Entry& Link(Chain& chain, const OwnedText& qualifier) {
        return chain.linked.emplace_back(Entry{qualifier, 0, true, nullptr});
    }

    const SourceSymbolTable& table_;
    const int language_;
    std::unordered_map<std::string_view, Chain> chains_;
};

} // namespace

bool SourceParser::NotesFitTable(const std::vector<TableNote>& notes) const {
    ChainsOnTrial chains(*this, language_);
    std::unordered_map<const SourceSymbol*, const ChainsOnTrial::Entry*> pairs;
    for (const TableNote& note : notes) {
        if (note.declaration) {
            ChainsOnTrial::Entry& entry = chains.FindOrInsert(note.name, note.qualifier);
            if (entry.declaredBy == nullptr) {
                // The node's nested types take their qualifiers from the
                // entry's, which must be the one the file gave it.
                if (!entry.takeable || entry.qualifier != note.node->qualifier) {
                    return false;
                }
                entry.declaredBy = note.node;
            } else if (entry.declaredBy != note.node) {
                return false;
            }
            if (const auto [paired, added] = pairs.emplace(note.node, &entry);
                !added && paired->second != &entry) {
                return false;
            }
            entry.kind = note.kind;
            entry.takeable = false;
        } else if (note.exact) {
            // Its own entry, wherever else a type of the name stands.
            ChainsOnTrial::Entry& entry = chains.FindOrInsert(note.name, note.qualifier);
            if (entry.kind == 0) {
                entry.kind = note.kind;
            }
        } else if (chains.FindTopLevelType(note.name, note.kind) == nullptr) {
            ChainsOnTrial::Entry& entry = chains.FindOrInsert(note.name, note.qualifier);
            if (entry.kind == 0) {
                entry.kind = note.kind;
            }
        }
    }
    return true;
}

SourceParser::FileReading SourceParser::ReadFileAlone(const std::string& path) {
    notes_.clear();
    errorLines_.clear();
    errorCount_ = 0;
    ParseSourceFile(path);
    FileReading reading;
    reading.lineCount = lineCounter_;
    reading.errorCount = errorCount_;
    reading.errorLines = std::move(errorLines_);
    errorLines_.clear();
    // The declared types leave the table, which is then emptied for the next file.
    std::unordered_map<const SourceSymbol*, SourceSymbol*> moved;
    for (TableNote& note : notes_) {
        if (!note.declaration) {
            continue;
        }
        const auto [at, added] = moved.emplace(note.node, nullptr);
        if (added) {
            auto node = std::make_unique<SourceSymbol>(note.node->name, note.node->qualifier);
            node->TakeDeclarationOf(*note.node);
            at->second = node.get();
            reading.declared.push_back(std::move(node));
        }
        note.node = at->second;
    }
    reading.notes = std::move(notes_);
    notes_.clear();
    if (KeepOnlyKeywords() != keywordCount_) {
        keywordCount_ = 0; // a keyword was declared as a type: KeywordsIntact says so
    }
    return reading;
}

bool SourceParser::AdoptFile(FileReading& file) {
    // The file's own table began with the keywords alone, so its types came
    // out as this table's would only where each declared type's entry here,
    // at its first declaration, is new or a bare base reference (which a
    // declaration takes over as it would a new entry) with the namespace it
    // was declared in, and where the file's types and this table's entries
    // pair one to one. The notes are played first on copies of the entries
    // of the names they touch, which the table's look-ups and insertions
    // treat alike; a file that fails is left to a reading in its turn.
    if (!NotesFitTable(file.notes)) {
        return false;
    }
    // The look-ups and insertions again, in order, on this table: a
    // declaration gives its entry the kind at once (later look-ups of the
    // file ask for it), a base reference takes the qualifier of the entry
    // this table finds or makes for it.
    std::vector<std::pair<SourceSymbol*, SourceSymbol*>> adopted; // the file's node, this table's
    std::unordered_map<const SourceSymbol*, SourceSymbol*> entries;
    for (const TableNote& note : file.notes) {
        if (note.declaration) {
            SourceSymbol* entry = FindOrInsert(language_, note.name, note.qualifier);
            entry->kind = note.kind;
            entry->baseOnly = false;
            if (entries.emplace(note.node, entry).second) {
                adopted.emplace_back(note.node, entry);
            }
        } else {
            const SourceSymbol* base =
                note.exact ? FindOrInsertImportedBase(note.name, note.kind, note.qualifier)
                           : FindOrInsertBase(note.name, note.kind, note.qualifier);
            note.node->qualifier = base->qualifier;
        }
    }
    for (const auto& [from, into] : adopted) {
        into->TakeDeclarationOf(*from);
    }
    errorCount_ += file.errorCount;
    if (!file.errorLines.empty()) {
        Log().Append(file.errorLines);
    }
    return true;
}

void SourceParser::ResetInput() {
    includedTexts_.clear();
    includedInput_.clear();
    cppClassBodies_ = 0;
    flowDefines_.clear();
    definedBeforeInclude_ = false;
    cppBranches_.clear();
    cppBranchesUnknown_ = 0;
    cppBranchesBeyond_ = 0;
    readPos_ = readEnd_ = nextCr_ = nullptr;
    inputEnded_ = false;
    notText_ = false;
    c_ = '\n';
    token_ = kTokNone;
    lineLen_ = linePos_ = 0;
    tokenText_.clear();
    comment_.clear();
    commentSeen_ = false;
    lastSymbol_ = nullptr;
    commentLine_ = -1;
    tagMode_ = false;
    openBraces_ = 0;
    phpCode_ = false;
    braceLine_ = -1;
    errorsAtOpen_ = errorCount_;
    lastErrorLine_.clear();
    capture_.recording = false;
    capture_.text.clear();
}

bool SourceParser::OpenSourceFile(const std::string& path) {
    CloseSourceFile();
    if (path.size() > kMaxPathLength) {
        // Report under the rejected name, so the log says which file it was.
        filePath_ = path;
        lineCounter_ = 0;
        endTokens_ = 0;
        ReportParseError(nullptr, "file name too long");
        return false;
    }
    lineCounter_ = 0;
    endTokens_ = 0;
    filePath_ = path;
    cppFileIncludes_.clear();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only regular files: a folder reads as nothing and a device may never end.
    struct stat status {};
    if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        ReportParseError(nullptr, "can't open file");
        return false;
    }
    // Room for the whole file and the byte that shows its end, so that one
    // read takes it; the buffer is not cleared, each read writes what it gives.
    const auto wanted =
        std::min<uint64_t>(static_cast<uint64_t>(status.st_size) + 1, kMaxReadBufferSize);
    if (wanted > readBufferSize_) {
        readBuffer_.reset();
        readBuffer_.reset(new unsigned char[wanted]);
        readBufferSize_ = static_cast<size_t>(wanted);
    }
    open_ = true;
    ResetInput();
    // The file (all of it, unless it is larger than the buffer) is read and
    // looked at before any of it is parsed, so that a file that is no text
    // gives nothing at all; the reading goes on from what this read took.
    Refill();
    if (notText_) {
        CloseSourceFile();
        return false;
    }
    readPos_ += ByteOrderMarkLength(std::string_view(reinterpret_cast<const char*>(readPos_),
                                                     static_cast<size_t>(readEnd_ - readPos_)));
    return true;
}

void SourceParser::OpenSourceText(std::string name, std::string text) {
    CloseSourceFile();
    lineCounter_ = 0;
    endTokens_ = 0;
    filePath_ = std::move(name);
    cppFileIncludes_.clear();
    memory_ = std::move(text);
    open_ = true;
    ResetInput();
    readPos_ = reinterpret_cast<const unsigned char*>(memory_.data());
    readEnd_ = readPos_ + memory_.size();
    readPos_ += ByteOrderMarkLength(memory_);
    FindNextCarriageReturn();
}

int SourceParser::CloseSourceFile() {
    if (open_ && openBraces_ > 0 && errorCount_ == errorsAtOpen_) {
        // Whatever stood after the brace left open (a block a macro opened,
        // a construct read past its end) was not read: say so once.
        ReportParseError(nullptr, "} expected at end of file");
    }
    openBraces_ = 0;
    int result = 0;
    if (fd_ >= 0) {
        result = ::close(fd_) == 0 ? 0 : EOF;
        fd_ = -1;
    }
    memory_.clear();
    memory_.shrink_to_fit();
    readPos_ = readEnd_ = nextCr_ = nullptr;
    inputEnded_ = true;
    open_ = false;
    lineLen_ = linePos_ = 0;
    c_ = -1; // until the next open, the tokenizer sees the end of input
    capture_.recording = false;
    return result;
}

void SourceParser::ParseSourceFile(const std::string& path) {
    try {
        switch (language_) {
        case kLangCpp:
            ParseCppFile(path);
            break;
        case kLangIdl:
            ParseIdlFile(path);
            break;
        case kLangJava:
            ParseJavaFile(path);
            break;
        case kLangOrvistal:
            ParseOrvistalFile(path);
            break;
        case kLangCSharp:
            ParseCSharpFile(path);
            break;
        case kLangPhp:
            ParsePhpFile(path);
            break;
        case kLangForte:
            ParseToolFile(path);
            break;
        default:
            break;
        }
    } catch (const SourceParseStopped&) {
        // Already logged by the tokenizer; the file is abandoned.
    }
    CloseSourceFile();
    RestoreRunMacros();
}

} // namespace qm
