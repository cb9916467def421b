// The reverse-engineering driver: options, one parser for the whole run, the
// log, the Reversed folder, the masters, the layout and the link style.
#include "reverse/ReverseDriver.h"

#include "drawables/Model.h"
#include "kernel/Cell.h"
#include "platform/HeapGrowth.h"
#include "platform/Log.h"
#include "platform/PainterDC.h"
#include "reverse/ReverseProject.h"
#include "reverse/SourceLanguage.h"
#include "reverse/SourceParser.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace qm {

namespace {

struct OptionName {
    std::string_view name;
    uint32_t bit;
};

constexpr std::array<OptionName, 4> kOptions = {{
    {"Show All Attributes And Methods", kRevShowAllMembers},
    {"Show Relationships Graphically", kRevRelationshipsAsLinks},
    {"Record File Names In Classes", kRevRecordFileNames},
    {"Keep Method Code", kRevKeepMethodCode},
}};

// The model's link style bit that the run clears while it lays links out.
constexpr uint32_t kStepLinks = 0x4;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The option's name as a run's pairs give it: without white space.
std::string StripWhitespace(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out.push_back(c);
        }
    }
    return out;
}

void ApplyOptions(uint32_t& flags, const std::vector<NameValuePair>& options) {
    for (const NameValuePair& pair : options) {
        for (const OptionName& option : kOptions) {
            if (!EqualsIgnoringCase(pair.name, StripWhitespace(option.name))) {
                continue;
            }
            if (EqualsIgnoringCase(pair.value, "false")) {
                flags &= ~option.bit;
            } else {
                flags |= option.bit;
            }
        }
    }
}

std::string CellText(const kest::Cell* cell) {
    if (cell != nullptr && cell->type == kest::TString && cell->a.str != nullptr) {
        return cell->a.str;
    }
    return std::string();
}

// What a run keeps in memory (symbols, comments and bodies, masters, places
// and links) is some times the bytes of the sources it reads; a C++ header
// takes more per byte than a Java source, and this covers it. Besides, each
// file declares a type or more, whose master, place, links and package model
// take some kilobytes whatever the file's size: a Java source of one small
// type keeps many times its bytes, and without this a run over thousands of
// such files outgrew the readied stretch many times over and met its memory
// a small page at a time.
constexpr size_t kHeapBytesPerSourceByte = 10;
constexpr size_t kHeapBytesPerFile = size_t(16) << 10;

// The bytes of the files that exist among the paths (the run reports the
// others).
size_t SourceBytes(const std::vector<std::string>& paths) {
    size_t bytes = 0;
    for (const std::string& path : paths) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (!error) {
            bytes += static_cast<size_t>(size);
        }
    }
    return bytes;
}

// The number of elements of a proper or dotted list; 0 for null.
size_t ListLength(const kest::Cell* cell) {
    size_t length = 0;
    for (; cell != nullptr && kest::ispair(cell); cell = kest::cdr(cell))
        ++length;
    return length;
}

// Java sources are read side by side: each file by a parser of its own on
// a helper thread, the run's parser taking each file's declarations in the
// order of the list (SourceParser::AdoptFile), so that the run ends as one
// parser reading the files in turn ends it. Reading a Java file asks the
// run's table only which type a base names, which the run's parser decides
// again as it takes the file; a C++ file needs the classes of the files
// before it as it is read, and a C# file the kinds of its bases.
// A thread costs about as much as reading a few dozen kilobytes: each
// helper has at least this many bytes of sources to read.
constexpr size_t kSourceBytesPerReadingThread = 256 * 1024;
constexpr unsigned kMaxReadingThreads = 8;

class FilesReadSideBySide {
  public:
    using Reading = SourceParser::FileReading;

    FilesReadSideBySide(const SourceParser& run, const std::vector<std::string>& paths,
                        size_t threads)
        : prototype_(run, SourceParser::OneFile{}),
          paths_(paths),
          read_(paths.size()),
          ready_(paths.size(), 0) {
        for (size_t i = 0; i < threads; ++i) {
            try {
                helpers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: fewer read ahead
            }
        }
        if (helpers_.empty()) {
            // No helper at all: every file is read in its turn.
            std::fill(ready_.begin(), ready_.end(), 1);
        }
    }
    ~FilesReadSideBySide() {
        next_.store(paths_.size());
        for (std::thread& helper : helpers_) {
            helper.join();
        }
    }
    FilesReadSideBySide(const FilesReadSideBySide&) = delete;
    FilesReadSideBySide& operator=(const FilesReadSideBySide&) = delete;

    // What the file of that index gave, once it is read; null when it could
    // not be read on its own (the run's parser then reads it).
    std::unique_ptr<Reading> Take(size_t index) {
        std::unique_lock lock(mutex_);
        if (ready_[index] == 0) {
            awaited_ = index;
            read_done_.wait(lock, [&] { return ready_[index] != 0; });
            awaited_ = kNone;
        }
        return std::move(read_[index]);
    }

  private:
    static constexpr size_t kNone = size_t(-1);

    void Work() {
        // The thread's heap takes the file's tree: readied as the run's own.
        GrowThreadHeap();
        std::unique_ptr<SourceParser> parser;
        for (;;) {
            const size_t index = next_.fetch_add(1);
            if (index >= paths_.size()) {
                return;
            }
            std::unique_ptr<Reading> reading;
            try {
                if (parser == nullptr || !parser->KeywordsIntact()) {
                    parser = std::make_unique<SourceParser>(prototype_, SourceParser::OneFile{});
                }
                reading = std::make_unique<Reading>(parser->ReadFileAlone(paths_[index]));
            } catch (...) {
                // Out of memory, most likely: the run's parser reads the file.
                reading.reset();
                parser.reset();
            }
            bool awaited = false;
            {
                std::lock_guard lock(mutex_);
                read_[index] = std::move(reading);
                ready_[index] = 1;
                awaited = awaited_ == index;
            }
            if (awaited) {
                read_done_.notify_one();
            }
        }
    }

    // The run parser's settings, made on the run's thread, which the
    // helpers' parsers copy: the run parser changes as files are taken.
    const SourceParser prototype_;
    const std::vector<std::string>& paths_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable read_done_;
    std::vector<std::unique_ptr<Reading>> read_; // guarded by mutex_
    std::vector<char> ready_;                    // guarded by mutex_
    size_t awaited_ = kNone;                     // guarded by mutex_
    std::vector<std::thread> helpers_;
};

} // namespace

size_t ReverseEngineerFiles(ReverseProject& project, std::string_view languageName,
                            const std::string& targetModelName,
                            const std::vector<std::string>* fileList, kest::Cell* fileCells,
                            const std::vector<NameValuePair>* options) {
    if (options != nullptr) {
        ApplyOptions(project.ProfileFlags(), *options);
    }
    // Made on the heap, so that its parse tree can go before the layout,
    // which then takes the memory the tree gives back.
    auto ownParser = std::make_unique<SourceParser>(&project, LanguageCodeByName(languageName));
    SourceParser& parser = *ownParser;

    Model* target = project.CurrentModel();
    if (!targetModelName.empty()) {
        if (Model* named = project.FindModelByName(targetModelName)) {
            target = named;
            project.ShowModel(named);
        }
    }
    // Links are made and laid out without the step style, which is set again
    // (and the links re-styled) at the end.
    const bool restyle = target != nullptr && (target->modelFlags & kStepLinks) != 0;
    if (restyle) {
        target->modelFlags &= ~kStepLinks;
    }

    LogSink& log = Log();
    if ((project.UserOptions() & 0x10) != 0) {
        log.Show(true);
    }
    log.Clear();
    log.Append("Reverse engineering...\r\n");
    project.ClearReversedFiles();

    const bool cellsGiven = fileCells != nullptr && kest::ispair(fileCells);
    if (fileList == nullptr && !cellsGiven) {
        log.Append("No file list!\r\n");
    }
    // The paths to read, and for each its place in the list the progress
    // counts (a list of cells also holds an add file's option lines).
    std::vector<std::string> cellPaths;
    std::vector<size_t> places;
    if (fileList == nullptr && cellsGiven) {
        size_t place = 0;
        for (const kest::Cell* at = fileCells; at != nullptr && kest::ispair(at);
             at = kest::cdr(at), ++place) {
            const kest::Cell* item = kest::car(at);
            if (item != nullptr && item->type == kest::TString) {
                cellPaths.push_back(CellText(item));
                places.push_back(place);
            }
        }
    }
    // The heap is readied at once for what the run will keep, so that its
    // many small objects land in a few large pages.
    const std::vector<std::string>& paths = fileList != nullptr ? *fileList : cellPaths;
    const size_t sourceBytes = SourceBytes(paths);
    ScopedHeapGrowth heap(sourceBytes * kHeapBytesPerSourceByte + paths.size() * kHeapBytesPerFile);
    // The places the run makes are sized to their texts at the end; the
    // fonts are made ready meanwhile.
    std::jthread fonts = target != nullptr ? ReadyFontsAside() : std::jthread();
    // The macros of the run are known before the first file is read, so
    // that the result does not depend on the order of the files.
    const int language = LanguageCodeByName(languageName);
    if (language == kLangCpp || language == kLangIdl) {
        // Reading the files for their #define lines is most of the pass,
        // and each file's reading depends on the file alone: a few threads
        // share it.
        constexpr unsigned kMaxGatherThreads = 4;
        parser.GatherRunMacros(paths,
                               std::min(kMaxGatherThreads, std::thread::hardware_concurrency()));
    }
    long long total = 0;
    size_t filesWithErrors = 0;
    const size_t count = fileList != nullptr ? fileList->size() : ListLength(fileCells);
    std::unique_ptr<FilesReadSideBySide> sideBySide;
    if (language == kLangJava) {
        const size_t threads =
            std::min<size_t>({kMaxReadingThreads, std::max(1u, std::thread::hardware_concurrency()),
                              paths.size(), sourceBytes / kSourceBytesPerReadingThread});
        if (threads > 1) {
            sideBySide = std::make_unique<FilesReadSideBySide>(parser, paths, threads);
        }
    }
    // The progress steps once per list entry, an option line's included.
    size_t step = 0;
    for (size_t at = 0; at < paths.size(); ++at) {
        for (const size_t place = fileList != nullptr ? at : places[at]; step <= place; ++step) {
            project.FileProgress(step, count);
        }
        const std::string& path = paths[at];
        const size_t errorsBefore = parser.ErrorCount();
        std::unique_ptr<SourceParser::FileReading> file =
            sideBySide != nullptr ? sideBySide->Take(at) : nullptr;
        int lines = 0;
        if (file != nullptr && parser.AdoptFile(*file)) {
            lines = file->lineCount + 1;
        } else {
            parser.ParseSourceFile(path);
            lines = parser.LineCount() + 1;
            // A keyword the file declared as a type is no keyword for the
            // files after it, which their own parsers did not know.
            if (sideBySide != nullptr && !parser.KeywordsIntact()) {
                sideBySide.reset();
            }
        }
        file.reset();
        if (parser.ErrorCount() != errorsBefore) {
            ++filesWithErrors;
        }
        total += lines;
        log.Append(path + " (" + std::to_string(lines) + " lines)\r\n");
        project.AddReversedFile(path);
    }
    sideBySide.reset();
    for (; step < count; ++step) {
        project.FileProgress(step, count);
    }
    project.FileProgress(count, count);
    log.Append("Total of " + std::to_string(total) + " lines.\r\n");
    project.ExpandReversedFiles();
    log.Append("Reverse Engineering Completed.\r\n");

    project.MarkDrawables(1);
    parser.BuildModelFromParse(&project, target);
    ownParser.reset();
    project.MarkModels(0);

    if (target != nullptr) {
        if (fonts.joinable())
            fonts.join();
        project.LayoutModel(target, 1, 1);
    }
    if (restyle) {
        project.ChangeLinksLooks(target, 4, 0);
    }
    return filesWithErrors;
}

} // namespace qm
