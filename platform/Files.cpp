// Files and folders over std::filesystem and POSIX.
#include "platform/Files.h"
#include "platform/ReadOnlyMount.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qm {

namespace fs = std::filesystem;

namespace {

// Carries a std::filesystem error into errno for the failure check.
bool Failed(const std::error_code& ec) {
    errno = ec.value() != 0 ? ec.value() : EIO;
    return false;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes what fill produces into a fresh temporary file beside path, then
// renames it over path. fill gets the descriptor and returns success. With
// sync the data reach the disk before the rename; without, the caller syncs
// later (the rename still never exposes a partly written file to a reader).
template <typename Fill>
bool ReplaceFile(const std::string& path, unsigned mode, Fill fill, bool sync = true) {
    std::string temporary;
    FileDescriptor fd(CreateTemporaryBeside(path, ".", temporary));
    if (fd.get() < 0)
        return false;
    struct stat existing {};
    unsigned finalMode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : mode;
    bool ok =
        ::fchmod(fd.get(), finalMode) == 0 && fill(fd.get()) && (!sync || ::fsync(fd.get()) == 0);
    ok = fd.Close() && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
}

// The longest file name of the file systems we write to.
constexpr size_t kLongestName = NAME_MAX;
constexpr size_t kRandomPart = 6; // what mkstemp puts in place of "XXXXXX"

// path split into its folder ("" for none, "/" for the root) and file name.
void SplitFolder(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The leading part of the temporary names of the file called name: name and
// tag, name cut back (never inside a UTF-8 character) where the whole name
// would pass the longest name.
std::string TemporaryLead(std::string name, std::string_view tag) {
    const size_t room = kLongestName - std::min(kLongestName, tag.size() + kRandomPart);
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    name.append(tag);
    return name;
}

} // namespace

std::string TemporaryPatternBeside(const std::string& path, std::string_view tag) {
    std::string folder;
    std::string name;
    SplitFolder(path, folder, name);
    return folder + TemporaryLead(name, tag) + "XXXXXX";
}

int CreateTemporaryBeside(const std::string& path, std::string_view tag, std::string& temporary) {
    std::string pattern = TemporaryPatternBeside(path, tag);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Held until the descriptor is closed: a clean-up of stale temporaries
    // leaves a temporary file that a writer still holds.
    ::flock(fd, LOCK_EX | LOCK_NB);
    temporary = pattern;
    return fd;
}

int RemoveStaleTemporaries(const std::string& path, std::string_view tag, long minAgeSeconds) {
    std::string folder;
    std::string name;
    SplitFolder(path, folder, name);
    if (name.empty())
        return 0;
    const std::string lead = TemporaryLead(name, tag);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return 0;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.size() == lead.size() + kRandomPart && entryName.starts_with(lead) &&
            std::all_of(entryName.begin() + static_cast<std::ptrdiff_t>(lead.size()),
                        entryName.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            candidates.emplace_back(entryName);
    }
    ::closedir(dir);
    // The precise clock: time() reads a coarse one, which can stand a
    // moment behind the time stamp of a file written just before.
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const time_t now = clock.tv_sec;
    int removed = 0;
    for (const std::string& candidateName : candidates) {
        const std::string candidate = folder + candidateName;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // The lock is held through the unlink: a writer that takes it
        // meanwhile cannot be writing this file, and the name is checked to
        // still be the file that was locked.
        const bool stale =
            ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            held.st_nlink == 1 && held.st_mtime <= now - minAgeSeconds &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(candidate.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino;
        if (stale && ::unlink(candidate.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileDescriptor::Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    }
    return static_cast<uint64_t>(st.st_size);
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite) {
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(source.get(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!overwrite && FileExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ReplaceFile(to, st.st_mode & 07777, [&](int target) {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(source.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!WriteAll(target, buffer, static_cast<size_t>(n)))
                return false;
        }
    });
}

bool MoveFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    return CopyFile(from, to, true) && DeleteFile(from);
}

bool DeleteFile(const std::string& path) {
    if (IsDirectory(path)) {
        errno = EISDIR;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool MakeDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (IsDirectory(path))
        return true;
    return ec ? Failed(ec) : (errno = ENOTDIR, false);
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::string name = it->path().filename().string();
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0)
            names.push_back(std::move(name));
    }
    return names;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return IsReadOnlyFile(path, st.st_mode);
}

bool IsReadOnlyFile(const std::string& path, unsigned mode) {
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0;
}

bool IsOnReadOnlyFileSystem(const std::string& path) {
    struct statvfs fs {};
    return ::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

bool MakeBackupCopy(const std::string& path) {
    if (!FileSize(path))
        return false;
    return CopyFile(path, path + ".bak", true);
}

std::optional<std::string_view> ReadWholeFileInto(const std::string& path, uint64_t maxBytes,
                                                  std::string& buffer) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    // A regular file is read straight into a buffer of its size (one more
    // byte shows where it ends), so its bytes are neither copied through
    // another buffer nor moved as the buffer grows; a file that grows
    // meanwhile, and anything else, is read on in steps. The buffer only
    // grows: its bytes are written by the reads, never looked at before.
    struct stat status {};
    if (::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        if (static_cast<uint64_t>(status.st_size) > maxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        if (buffer.size() < static_cast<size_t>(status.st_size) + 1)
            buffer.resize(static_cast<size_t>(status.st_size) + 1);
    }
    size_t used = 0;
    for (;;) {
        if (used == buffer.size())
            buffer.resize(std::max<size_t>(2 * used, 65536));
        ssize_t n = ::read(fd.get(), buffer.data() + used, buffer.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return std::string_view(buffer.data(), used);
        if (used + static_cast<uint64_t>(n) > maxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        used += static_cast<size_t>(n);
    }
}

std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes) {
    std::string bytes;
    const std::optional<std::string_view> read = ReadWholeFileInto(path, maxBytes, bytes);
    if (!read)
        return std::nullopt;
    bytes.resize(read->size());
    return bytes;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, unsigned mode) {
    return ReplaceFile(path, mode,
                       [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool WriteFileReplacingUnsynced(const std::string& path, std::string_view bytes, unsigned mode) {
    return ReplaceFile(
        path, mode, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }, false);
}

bool SyncFileSystemOf(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.get() >= 0 && ::syncfs(fd.get()) == 0;
}

} // namespace qm
