// Ids that every run of a fuzz target makes alike. The generator writes a
// sequence number, the time and the host into each id, and the id maps' paths
// follow an id's bytes: ids that differed from run to run would make a run
// with a fixed seed try other inputs than the run before it with that seed.
#pragma once

#include "model/Guid.h"
#include "platform/Files.h"
#include "platform/PathHelpers.h"
#include "platform/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzsupport {

// A host address with no zero byte: the generator fills a zero byte of the
// address with a random one.
inline bool FixedHost(uint8_t address[4]) {
    const uint8_t bytes[4] = {10, 94, 94, 1};
    std::memcpy(address, bytes, 4);
    return true;
}

// The time part moves on every 4096 ids, as the clock moves on between
// bursts of ids: a long run whose sequence comes round again (an input may
// move it to its end) does not make the ids of its first inputs again.
inline uint32_t FixedTime() {
    static uint32_t made = 0;
    return 1000000 + made++ / 4096;
}

// Call once per process, before the first id is made. The sequence is kept
// in the user's settings, which every process of the user shares (the fuzz
// targets that a run starts side by side among them) and which a run leaves
// behind for the next: the process gets a settings folder of its own, empty
// at the start and removed at exit. The time and the host are fixed.
inline void UseRepeatableIds() {
    static std::string folder =
        (std::filesystem::temp_directory_path() / "quillmark-fuzz-ids-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr || ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1) != 0)
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    qm::MakeDirectories(qm::DirectoryOfPath(qm::UserRegistryFile()));
    qm::SetGuidStoreMode(qm::GuidNoStore);
    qm::SetHostAddressSource(FixedHost);
    qm::SetGuidTimeSource(FixedTime);
}

} // namespace fuzzsupport
