// Fuzz target for Java files read each by a parser of its own and taken into
// the run in turn: the input is cut into up to six files at each 0x01 byte
// (the first byte chooses the keep-method-code option), and the run's table,
// its log and its error count must come out as one parser reading the files
// in turn leaves them.
#include "platform/Log.h"
#include "reverse/SourceLanguage.h"
#include "tests/reverse/ReverseTestSupport.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qm;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A folder of this process's own for the files of one input, removed with
// them when the process ends.
const std::string& Folder() {
    static const struct Made {
        Made() { Check(::mkdtemp(path.data()) != nullptr); }
        ~Made() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path = "/tmp/qm-fuzz-java-alone-XXXXXX";
    } folder;
    return folder.path;
}

struct Outcome {
    std::string table;
    std::string log;
    size_t errors = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t flags = (data[0] & 1) ? kRevKeepMethodCode : 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr size_t kMostFiles = 6;
    std::vector<std::string> paths;
    for (size_t at = 0; paths.size() < kMostFiles;) {
        const size_t cut =
            paths.size() + 1 < kMostFiles ? input.find('\x01', at) : std::string::npos;
        const std::string path = Folder() + "/F" + std::to_string(paths.size()) + ".java";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << input.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        paths.push_back(path);
        if (cut == std::string::npos) {
            break;
        }
        at = cut + 1;
    }

    test::FakeDocument document(flags);
    Outcome inTurn;
    {
        RecordingLogSink log;
        ScopedLogSink scope(&log);
        SourceParser run(&document, kLangJava);
        for (const std::string& path : paths) {
            run.ParseSourceFile(path);
        }
        inTurn = {test::DumpTable(run), log.Text(), run.ErrorCount()};
    }
    Outcome alone;
    {
        RecordingLogSink log;
        ScopedLogSink scope(&log);
        SourceParser run(&document, kLangJava);
        auto reader = std::make_unique<SourceParser>(run, SourceParser::OneFile{});
        for (const std::string& path : paths) {
            if (!reader->KeywordsIntact()) {
                reader = std::make_unique<SourceParser>(run, SourceParser::OneFile{});
            }
            SourceParser::FileReading reading = reader->ReadFileAlone(path);
            Check(test::DumpTable(*reader).empty());
            if (!run.AdoptFile(reading)) {
                run.ParseSourceFile(path);
            }
        }
        alone = {test::DumpTable(run), log.Text(), run.ErrorCount()};
    }
    Check(alone.table == inTurn.table);
    Check(alone.log == inTurn.log);
    Check(alone.errors == inTurn.errors);
    return 0;
}
