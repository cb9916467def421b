// Reading and writing project files as a whole, the check-in stamp and the
// journal file name.
#include "document/ProjectFile.h"

#include "document/Profile.h"
#include "kernel/Kernel.h"
#include "model/ListRecords.h"
#include "platform/Errors.h"
#include "platform/FileInRead.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/PathHelpers.h"
#include "platform/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qm {

using kest::Cell;

ReadTimeEvaluationOff::ReadTimeEvaluationOff() : saved_(kest::readtimeevaluation) {
    kest::readtimeevaluation = false;
}

ReadTimeEvaluationOff::~ReadTimeEvaluationOff() {
    kest::readtimeevaluation = saved_;
}

HeapMark::HeapMark() : outer_(kest::pushmark()) {}

HeapMark::~HeapMark() {
    kest::popmark(outer_);
}

void HeapMark::Renew(kest::Channel* reading) {
    switch (reading->token) {
    case kest::TokString:
    case kest::TokChunk:
    case kest::TokSymbol:
    case kest::TokInteger:
    case kest::TokReal:
        return;
    default:
        kest::restoremark();
        kest::savemark();
    }
}

std::string ReadFileText(const std::string& path, const char* message) {
    std::optional<std::string> text = ReadWholeFile(path, kMaxProjectFileBytes);
    if (!text)
        throw CKestException(message);
    return std::move(*text);
}

ProjectFileInput::ProjectFileInput(const std::string& path, const char* message)
    : path_(path), message_(message) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        Fail(errno);
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode))
        size_ = static_cast<uint64_t>(status.st_size);
    if (size_ > kMaxProjectFileBytes)
        Fail(EFBIG);
    // Left unfilled: every byte handed out was read into it first.
    block_.reset(new char[kBlock]);
    // What cannot be read at all (a folder) fails as the open does.
    Fill();
}

ProjectFileInput::~ProjectFileInput() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ProjectFileInput::Fail(int error) {
    errno = error;
    throw CKestException(std::string(message_) + ": " + path_ + "\n" + LastErrorText());
}

void ProjectFileInput::Fill() {
    ssize_t got;
    do
        got = ::read(fd_, block_.get(), kBlock);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        Fail(errno);
    const uint64_t taken = taken_.load(std::memory_order_relaxed) + static_cast<uint64_t>(got);
    taken_.store(taken, std::memory_order_relaxed);
    if (taken > kMaxProjectFileBytes)
        Fail(EFBIG);
    position_ = 0;
    count_ = static_cast<size_t>(got);
}

size_t ProjectFileInput::Read(char* buffer, size_t n) {
    if (position_ == count_)
        Fill();
    n = std::min(n, count_ - position_);
    std::memcpy(buffer, block_.get() + position_, n);
    position_ += n;
    return n;
}

namespace {

// How much written text is gathered before its writing to the disk is
// started.
constexpr uint64_t kWriteAheadBytes = uint64_t{1} << 18;

// How long a temporary file must have been left alone before it counts as
// stale, in seconds: every writer locks its file right after making it, so
// this only covers that moment.
constexpr long kStaleTemporarySeconds = 2;

} // namespace

int RemoveStaleTemporaries(const std::string& path) {
    return qm::RemoveStaleTemporaries(path, ".", kStaleTemporarySeconds);
}

ReplacingFile::ReplacingFile(const std::string& path, const char* what) : path_(path), what_(what) {
    // Locked until the file is closed: a later writer's clean-up leaves a
    // temporary file that a writer still holds alone.
    fd_ = CreateTemporaryBeside(path, ".", temporary_);
    if (fd_ < 0) {
        temporary_.clear();
        Fail();
    }
    struct stat existing {};
    unsigned mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd_, mode) != 0)
        Fail();
}

// Once a file has grown past the first write-ahead stretch, its text is
// handed to the system on a thread of its own while the rest is made: the
// copy into the system's cache took a fifth of a large save's own time. At
// most kBehindPieces pieces wait; a failure there is reported at the next
// Write or at Commit.
struct ReplacingFile::Behind {
    static constexpr size_t kBehindPieces = 16;
    std::mutex mutex;
    std::condition_variable wake; // a piece to write, or done
    std::condition_variable room; // a piece written, or failed
    std::deque<std::string> pieces;
    // Pieces written, kept for their memory: a freed piece would go back to
    // the system and the next one fault its pages in afresh.
    std::vector<std::string> spare;
    bool done = false;
    int error = 0;
    std::thread thread;

    // The thread's work: the pieces in order, until done or a failure.
    void Run(ReplacingFile& file) {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !pieces.empty() || done; });
            if (pieces.empty())
                return;
            std::string piece = std::move(pieces.front());
            pieces.pop_front();
            lock.unlock();
            const int failure = file.WriteOut(piece);
            lock.lock();
            if (failure != 0) {
                error = failure;
                pieces.clear();
                done = true;
            } else if (spare.size() < kBehindPieces) {
                piece.clear();
                spare.push_back(std::move(piece));
            }
            room.notify_all();
        }
    }
};

ReplacingFile::~ReplacingFile() {
    FinishBehind(true);
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void ReplacingFile::Fail() {
    throw CKestException(Format("%s: %s: %s", what_, path_.c_str(), LastErrorText().c_str()));
}

void ReplacingFile::Fail(int error) {
    errno = error;
    Fail();
}

int ReplacingFile::WriteOut(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        text.remove_prefix(static_cast<size_t>(n));
        written_ += static_cast<uint64_t>(n);
    }
    // The text written so far starts on its way to the disk while the rest
    // is made, so that the commit's fsync waits only for the last part. A
    // failure here shows again at the fsync, which reports it.
    if (written_ - started_ >= kWriteAheadBytes) {
        ::sync_file_range(fd_, static_cast<off_t>(started_),
                          static_cast<off_t>(written_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
    return 0;
}

void ReplacingFile::Write(std::string_view text) {
    if (behind_ == nullptr) {
        if (written_ + text.size() < kWriteAheadBytes) {
            if (const int error = WriteOut(text))
                Fail(error);
            return;
        }
        auto behind = std::make_unique<Behind>();
        try {
            behind->thread = std::thread([this, b = behind.get()] { b->Run(*this); });
        } catch (const std::system_error&) {
            // No thread to be had: the text is written here.
            if (const int error = WriteOut(text))
                Fail(error);
            return;
        }
        behind_ = std::move(behind);
    }
    Behind& behind = *behind_;
    std::unique_lock lock(behind.mutex);
    behind.room.wait(
        lock, [&] { return behind.pieces.size() < Behind::kBehindPieces || behind.error != 0; });
    if (behind.error != 0) {
        const int error = behind.error;
        lock.unlock();
        FinishBehind(true);
        Fail(error);
    }
    std::string piece;
    if (!behind.spare.empty()) {
        piece = std::move(behind.spare.back());
        behind.spare.pop_back();
    }
    // Copied outside the lock: the thread may take the next piece meanwhile.
    lock.unlock();
    piece.assign(text.data(), text.size());
    lock.lock();
    // A failure meanwhile has ended the thread's work; the next Write or
    // the commit reports it.
    if (behind.error == 0)
        behind.pieces.push_back(std::move(piece));
    lock.unlock();
    behind.wake.notify_one();
}

int ReplacingFile::FinishBehind(bool drop) {
    if (behind_ == nullptr)
        return 0;
    {
        std::lock_guard lock(behind_->mutex);
        if (drop)
            behind_->pieces.clear();
        behind_->done = true;
    }
    behind_->wake.notify_one();
    behind_->thread.join();
    const int error = behind_->error;
    behind_.reset();
    return error;
}

void ReplacingFile::Commit() {
    if (const int error = FinishBehind(false))
        Fail(error);
    if (::fsync(fd_) != 0)
        Fail();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0)
        Fail();
    committed_ = true;
    RemoveStaleTemporaries(path_);
}

namespace {

constexpr const char* kCantOpen = "Can't open project file";

// The project file's text in a reading channel, its header checked.
struct OpenedProject {
    explicit OpenedProject(const std::string& path)
        : channel(ReadFileText(path, kCantOpen), kest::ChanRead), naming(path) {}
    kest::LocalChannel channel;
    ScopedFileInRead naming;
    ReadTimeEvaluationOff noEvaluation;

    // Reads and checks the header; returns it.
    Cell* Header(double* version) {
        return kest::fileheader(false, kest::sym::project, kest::readexpr(channel.get()), version);
    }
    Cell* Next() { return kest::readexpr(channel.get()); }
};

bool IsRepositoryRecord(Cell* record) {
    return kest::ispair(record) && kest::car(record) == kest::sym::repository;
}

} // namespace

double ReadProjectFileVersion(const std::string& path) {
    OpenedProject file(path);
    HeapMark mark;
    double version = 0;
    file.Header(&version);
    return version;
}

void ReadProjectRepositoryStamp(const std::string& path, std::string& version, int32_t& changed) {
    OpenedProject file(path);
    HeapMark mark;
    file.Header(nullptr);
    Cell* record = file.Next();
    version.clear();
    changed = 0;
    if (!IsRepositoryRecord(record))
        return;
    RecordReader reader(kest::cdr(record), "repository");
    std::string text = reader.String("version");
    changed = reader.Int("changed");
    version = std::move(text);
}

void UpdateCheckedInProjectFile(const std::string& path, const std::string& version,
                                int32_t changed) {
    OpenedProject file(path);
    kest::LocalChannel out;
    {
        HeapMark mark;
        kest::prettyprint(file.Header(nullptr), out.get(), 0, 0);
        Cell* record = file.Next();
        // Only a check-in stamp is replaced: a file without one keeps its
        // first record and gets the stamp before it.
        kest::prettyprint(kest::mklist(kest::sym::repository,
                                       kest::mkstr(version.c_str(), version.size()),
                                       kest::mkint(changed), nullptr),
                          out.get(), 0, 0);
        if (IsRepositoryRecord(record))
            record = file.Next();
        for (; record != kest::KernelSyms.eof; record = file.Next()) {
            kest::prettyprint(record, out.get(), 0, 0);
            mark.Renew(file.channel.get());
        }
        kest::chanprintf(0, out.get(), "\n", nullptr);
    }
    if (!WriteFileReplacing(path, out.Text()))
        throw CKestException("Can't update checked-in file version");
}

namespace {

constexpr const char* kJournalSuffix = "_Quillmark.jnl";

// "<digits>_Quillmark.jnl".
bool IsJournalName(std::string_view name) {
    const size_t digits = name.find_first_not_of("0123456789");
    return digits != 0 && digits != std::string_view::npos && name.substr(digits) == kJournalSuffix;
}

// True when fd still is the file named path (nobody removed or replaced it).
bool StillNamed(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// How long a journal file must have been left alone before it can count as
// dead: its owner locks it right after making it.
constexpr time_t kDeadJournalSeconds = 2;

} // namespace

std::string NextJournalFileName(int* lock, int attempts) {
    if (lock != nullptr)
        *lock = -1;
    std::string folder = PrivateTempFolder();
    int64_t largest = 0;
    for (const std::string& name : ListFiles(folder, "*.jnl"))
        largest = std::max<int64_t>(largest, AtoiValue(name));
    // The name is claimed by creating the file exclusively: another document
    // choosing at the same time finds it taken and moves on to the next
    // number, so no two documents ever write into one journal file. A name
    // that could not be claimed is never handed out: the journal would empty
    // it, and it may be another document's journal.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string name =
            Format("%lld%s", static_cast<long long>(largest + 1 + attempt), kJournalSuffix);
        std::string path = folder.empty() ? name : JoinPath(folder, name);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (lock == nullptr) {
                ::close(fd);
                return path;
            }
            // A clean-up in another process that took the file for a dead
            // one in the moment before the lock was taken has removed it:
            // the next number is claimed instead.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
                *lock = fd;
                return path;
            }
            ::close(fd);
            continue;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

void RemoveOwnJournal(const std::string& path, int lock) {
    if (lock >= 0 && !path.empty() && StillNamed(lock, path))
        ::unlink(path.c_str());
}

int RemoveDeadJournals() {
    const std::string folder = PrivateTempFolder();
    if (folder.empty())
        return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    for (const std::string& name : ListFiles(folder, "*.jnl")) {
        if (!IsJournalName(name))
            continue;
        const std::string path = JoinPath(folder, name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held {};
        // The lock is held through the unlink, and the name is checked to
        // still be the file that was locked.
        const bool dead = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                          held.st_uid == ::geteuid() && held.st_nlink == 1 &&
                          held.st_mtime <= now - kDeadJournalSeconds &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path);
        if (dead && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace qm
