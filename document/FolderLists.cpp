// The file folders' records.
#include "document/FolderLists.h"

#include "kernel/Kernel.h"
#include "model/ListRecords.h"
#include "platform/Errors.h"

namespace qm {

using kest::Cell;

// Maps each of the four file folder indexes to the head symbol of its record. Any other index
// gives nil.
kest::Symbol* FolderSymbol(int folder) {
    switch (folder) {
    case FolderCode:
        return kest::sym::codeFiles;
    case FolderDocs:
        return kest::sym::docFiles;
    case FolderOther:
        return kest::sym::otherFiles;
    case FolderReversed:
        return kest::sym::revFiles;
    default:
        return kest::nil;
    }
}

Cell* FolderItemsScriptor(std::vector<std::string>* items, int folder, Cell* list,
                          const std::string& language) {
    kest::Symbol* head = FolderSymbol(folder);
    if (list == nullptr) {
        Cell* result = kest::nil;
        if (items != nullptr) {
            // Walking the items from the back and consing each onto the front keeps their order:
            // for {a, b}, b gives (b), then a gives (a b).
            for (auto it = items->rbegin(); it != items->rend(); ++it)
                result = kest::mkcons(kest::mkstr(it->c_str(), it->size()), result);
        }
        // The language is consed last, so it sits right after the head and before the file names.
        if (folder == FolderReversed)
            result = kest::mkcons(kest::mkstr(language.c_str(), language.size()), result);
        return kest::mkcons(head, result);
    }

    const char* record = head == kest::nil ? "folder" : head->name;
    ExpectHead(list, head);
    Cell* rest = kest::cdr(list);
    CheckedLength(rest, record, "files");
    // Skips only when an element exists, so a record holding the head alone reads as no files.
    if (folder == FolderReversed && kest::ispair(rest))
        rest = kest::cdr(rest);
    // Names are gathered locally and appended only after the whole list is read, so an element
    // that fails part-way leaves items as they were.
    std::vector<std::string> read;
    RecordReader reader(rest, record);
    while (!reader.AtEnd())
        read.push_back(reader.String("file name"));
    if (items != nullptr)
        items->insert(items->end(), read.begin(), read.end());
    return kest::nil;
}

std::vector<std::string>* FolderLists::Of(int folder) {
    switch (folder) {
    case FolderCode:
        return &codeFiles;
    case FolderDocs:
        return &docFiles;
    case FolderOther:
        return &otherFiles;
    case FolderReversed:
        return &revFiles;
    default:
        return nullptr;
    }
}

bool FolderLists::operator==(const FolderLists& other) const {
    return codeFiles == other.codeFiles && docFiles == other.docFiles &&
           otherFiles == other.otherFiles && revFiles == other.revFiles;
}

bool FolderLists::Holds(const std::vector<std::string>& files, Lookup& lookup,
                        const std::string& path) {
    // Rebuilds when the storage, length or last entry differ from what was noted. A reallocation,
    // an outside append or a clear of a filled list each change at least one of these.
    if (lookup.storage != files.data() || lookup.size != files.size() ||
        (!files.empty() && files.back() != lookup.last)) {
        lookup.positions.clear();
        for (size_t i = 0; i < files.size(); ++i)
            lookup.positions.emplace(files[i], i);
        lookup.storage = files.data();
        lookup.size = files.size();
        lookup.last = files.empty() ? std::string() : files.back();
    }
    const auto at = lookup.positions.find(path);
    // The found position is checked against the list itself, so a stale entry cannot claim a path
    // that has moved or gone.
    return at != lookup.positions.end() && at->second < files.size() && files[at->second] == path;
}

void FolderLists::Appended(const std::vector<std::string>& files, Lookup& lookup) {
    // Runs right after push_back, so files is non-empty. Storage is noted again because the append
    // may have moved it.
    lookup.positions.emplace(files.back(), files.size() - 1);
    lookup.storage = files.data();
    lookup.size = files.size();
    lookup.last = files.back();
}

void FolderLists::Add(int folder, const std::string& path) {
    std::vector<std::string>* files = Of(folder);
    if (files == nullptr)
        return;
    // files is one of the four members here, so the chain picks the look-up in the same position;
    // the last case is revFiles.
    Lookup& lookup = lookups_[files == &codeFiles    ? 0
                              : files == &docFiles   ? 1
                              : files == &otherFiles ? 2
                                                     : 3];
    if (Holds(*files, lookup, path))
        return;
    files->push_back(path);
    Appended(*files, lookup);
}

// The look-up is left as it was. A list that Add had filled now differs in length, so the next Add
// rebuilds it.
void FolderLists::Clear(int folder) {
    if (std::vector<std::string>* files = Of(folder))
        files->clear();
}

} // namespace qm
