// Files and folders: existence, size, copy, move, delete, listing a folder by
// pattern, the read-only test, the backup copy and the safe whole-file write.
// Failures return false (or nothing) with errno set, so that the failure check
// can show the system's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Closes a descriptor (negative: none) on every path out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // Handed on, the descriptor closes once, with its new holder.
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    int get() const { return fd_; }
    // Closes now, reporting a failed close (a write error may show only here).
    bool Close();

  private:
    int fd_;
};

bool FileExists(const std::string& path); // a file or folder of that name exists
bool IsDirectory(const std::string& path);

// The size in bytes of a regular file, or nothing when it cannot be read.
std::optional<uint64_t> FileSize(const std::string& path);

// Copies a regular file. The copy is written beside the target and renamed
// over it, so an existing target is either kept or wholly replaced. Without
// overwrite an existing target makes it fail.
bool CopyFile(const std::string& from, const std::string& to, bool overwrite = true);

// Moves a file, replacing the target; across file systems by copy and delete.
bool MoveFile(const std::string& from, const std::string& to);

// Deletes a file (not a folder). A missing file is a failure.
bool DeleteFile(const std::string& path);

// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);

// The names (without folder) of the regular files in folder whose names match
// the shell pattern ("*.vxs"), in the order the folder lists them.
// Empty when the folder cannot be read.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern);

// True when the file's status can be read and it cannot be written: it has no
// write permission bit, or the current user may not write it. False for a
// missing file.
bool IsReadOnlyFile(const std::string& path);
// The same for a file whose mode the caller has just read: only the current
// user's access is asked of the system, and only when a write bit is set.
bool IsReadOnlyFile(const std::string& path, unsigned mode);

// Copies the file at path to path + ".bak", replacing an older backup. Does
// nothing (and returns false) when the file does not exist.
bool MakeBackupCopy(const std::string& path);

// Reads a whole file of at most maxBytes bytes; nothing when it cannot be
// read or is larger.
std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes);
// The same into buffer, whose memory is kept from one call to the next (it
// only grows): for a run that reads many files one after another. The bytes
// read are the returned view's, at the start of buffer.
std::optional<std::string_view> ReadWholeFileInto(const std::string& path, uint64_t maxBytes,
                                                  std::string& buffer);

// ---- temporary files beside a target ----
// A file that is to replace path is written under a temporary name in the
// same folder (so that the final rename is atomic): the file name, tag and six
// letters or digits, e.g. "a.pro.Xy3k9Q". Where that would pass the file
// system's longest name (255 bytes), the file name is cut (at a character
// boundary) so that the temporary name fits; the same path and tag always
// give the same leading part, so the temporaries of a target can be found.

// The mkstemp pattern of path's temporary files: the folder, the leading part
// and "XXXXXX".
std::string TemporaryPatternBeside(const std::string& path, std::string_view tag);

// Creates a new temporary file beside path (mode 0600, close-on-exec) and
// locks it (flock) for as long as the descriptor stays open, which tells
// RemoveStaleTemporaries that a live writer holds it. Returns the descriptor
// and sets temporary to its name; -1 with errno set when none can be made.
int CreateTemporaryBeside(const std::string& path, std::string_view tag, std::string& temporary);

// Removes the temporary files of path (with tag) that no live writer holds:
// regular files of the current user with one link, unlocked and untouched
// for at least minAgeSeconds (a writer takes its lock right after creating
// the file). Returns how many were removed.
int RemoveStaleTemporaries(const std::string& path, std::string_view tag, long minAgeSeconds);

// Writes bytes to a temporary file beside path and renames it over path only
// when the whole write succeeded, so a failure never leaves a partial file.
// The folder must exist. mode is the new file's permission bits.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// The same without waiting for the data to reach the disk: for a run that
// writes many files and then syncs once with SyncFileSystemOf.
bool WriteFileReplacingUnsynced(const std::string& path, std::string_view bytes,
                                unsigned mode = 0644);
// Flushes every written file of the file system holding path (a file or a
// folder) to the disk; false when path cannot be opened or the flush fails.
bool SyncFileSystemOf(const std::string& path);

} // namespace qm
