// The id generator: sequence, time and host parts in base-94 digits, with the
// sequence and the host number kept in the registry between runs.
#include "model/Guid.h"

#include "platform/Format.h"
#include "platform/Registry.h"
#include "platform/TempFolder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

namespace qm {
namespace {

GuidGeneratorState generator;

// A digit of an id: the character 33 + d, where a blank stands for the '^'
// that would write 61.
int32_t DigitOf(char c) {
    return c == ' ' ? '^' - 33 : c - 33;
}

// The host part of a generated id as its text shows it.
std::string ShownHost(const char* host) {
    std::string shown(host, 6);
    std::replace(shown.begin(), shown.end(), '^', ' ');
    return shown;
}

// Whether the host part of a read id (its last 6 characters) is host as
// the generator's ids show it ('^' as a blank), compared in place: every
// id a record holds comes this way.
bool IsShownHost(const char* read, const char* host) {
    for (int i = 0; i < 6; ++i) {
        if (read[i] != (host[i] == '^' ? ' ' : host[i]))
            return false;
    }
    return true;
}

void NoteReadId(const char* text, size_t n) {
    if (n != Guid::Length)
        return;
    int32_t sequence = 0;
    for (int i = 2; i >= 0; --i) {
        const int32_t digit = DigitOf(text[i]);
        if (digit < 0 || digit > 93)
            return;
        sequence = sequence * 94 + digit;
    }
    // Once the host is known only its own ids matter; before, every host
    // read is kept until the first id is made.
    if (generator.initialised) {
        if (IsShownHost(text + 9, generator.hostText))
            generator.sequence = std::max(generator.sequence, sequence);
        return;
    }
    int32_t& highest = generator.readSequences[std::string(text + 9, 6)];
    highest = std::max(highest, sequence);
}

bool ResolveOwnHost(uint8_t address[4]) {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool ok = false;
    for (addrinfo* at = found; at != nullptr && !ok; at = at->ai_next) {
        if (at->ai_family != AF_INET || at->ai_addr == nullptr)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
        std::memcpy(address, &in->sin_addr.s_addr, 4);
        ok = true;
    }
    ::freeaddrinfo(found);
    return ok;
}

HostAddressSource hostSource = ResolveOwnHost;
GuidTimeSource timeSource = nullptr;

// A decimal text as stored by the generator; 0 for an empty, malformed or
// out-of-range text.
int32_t ParseStored(const std::string& text) {
    if (text.empty())
        return 0;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<int32_t>(value);
}

// The magnitude of a signed number (the most negative one included).
uint32_t Magnitude(int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    return value < 0 ? 0u - bits : bits;
}

void ReadRegistry(int32_t& storedHost) {
    Registry registry(RegistryRoot::CurrentUser);
    std::string text;
    RegStringValue(registry, GuidRegistryKey, GuidSequenceValue, text, false);
    generator.sequence = ParseStored(text);
    // A stored sequence outside the generator's range would never wrap and
    // could overflow; it starts again from 0.
    if (generator.sequence < 0 || generator.sequence > GuidSequenceLimit)
        generator.sequence = 0;
    RegStringValue(registry, GuidRegistryKey, GuidHostValue, text, false);
    storedHost = ParseStored(text);
}

// The stored sequence, read afresh (another run may have moved it on), within
// the generator's range; anything else reads as 0.
int32_t StoredSequence(const Registry& registry) {
    std::optional<std::string> text = registry.GetValue(GuidRegistryKey, GuidSequenceValue);
    const int32_t stored = text ? ParseStored(*text) : 0;
    return stored < 0 || stored > GuidSequenceLimit ? 0 : stored;
}

void SetStored(Registry& registry, int32_t sequence) {
    registry.SetValue(GuidRegistryKey, GuidSequenceValue, Format("%d", sequence));
    registry.SetValue(GuidRegistryKey, GuidHostValue, Format("%d", generator.host));
    registry.Flush();
}

// An exclusive lock on a file of the user's, held while a run
// reads the stored sequence and writes back what it takes, so that runs of
// one user started together each take numbers of their own. Where no lock
// can be had (a read-only folder) the run goes on without one, as before.
class SequenceLock {
  public:
    SequenceLock() {
        // The lock lives in the user's private temporary folder, so that a
        // run leaves nothing but the stored values in the settings folder.
        const std::string folder = PrivateTempFolder();
        if (folder.empty())
            return;
        const std::string path = folder + "/guid-sequence.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~SequenceLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SequenceLock(const SequenceLock&) = delete;
    SequenceLock& operator=(const SequenceLock&) = delete;

  private:
    int fd_ = -1;
};

// How many sequence numbers a run takes at a time: one where every id is
// written back anyway, a run of them where ids are made in bursts between
// writes (a reverse run makes one per member). Each write of the stored
// sequence costs a file made, synced and renamed, so a run that goes on
// making ids takes twice as many each time, up to a bound: a large reverse
// run then writes a few dozen times rather than once per thousand ids. What
// a run does not use it gives back at exit (see ReleaseUnused); a run that
// never gets there leaves at most the bound untaken.
constexpr int32_t kFirstReservation = 1024;
constexpr int32_t kLargestReservation = 16384;

int32_t ReservationSize() {
    if (generator.storeMode != GuidNoStore)
        return 1;
    const int64_t previous = generator.reservedLast >= generator.reservedFirst
                                 ? int64_t{generator.reservedLast} - generator.reservedFirst + 1
                                 : 0;
    return static_cast<int32_t>(
        std::clamp<int64_t>(2 * previous, kFirstReservation, kLargestReservation));
}

// Takes the numbers from next on (or from after the stored sequence, where
// another run has taken those) for this run, and stores the last one taken.
// Returns the first.
int32_t Reserve(int32_t next) {
    SequenceLock lock;
    Registry registry(RegistryRoot::CurrentUser);
    const int32_t stored = StoredSequence(registry);
    const int32_t free = stored >= GuidSequenceLimit ? 0 : stored + 1;
    const int32_t first = std::max(free, next);
    const int32_t last = std::min(first + ReservationSize() - 1, GuidSequenceLimit);
    SetStored(registry, last);
    generator.reservedFirst = first;
    generator.reservedLast = last;
    return first;
}

// Gives back the numbers this run took and did not use, when no other run
// has taken any since: the stored sequence is then this run's last id.
void ReleaseUnused() {
    if (generator.reservedLast == generator.sequence)
        return;
    SequenceLock lock;
    Registry registry(RegistryRoot::CurrentUser);
    if (StoredSequence(registry) == generator.reservedLast) {
        SetStored(registry, generator.sequence);
        generator.reservedLast = generator.sequence;
    }
}

void MakeHost(int32_t storedHost) {
    uint32_t little = static_cast<uint32_t>(storedHost);
    if (storedHost == 0) {
        uint8_t bytes[4] = {};
        if (!hostSource(bytes))
            std::memset(bytes, 0, sizeof bytes);
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        for (uint8_t& b : bytes) {
            if (b == 0)
                b = static_cast<uint8_t>(std::rand() % 256);
        }
        little = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    // The most negative number has no positive counterpart in 32 bits: it
    // becomes the largest positive one, so the host number is never negative.
    uint32_t magnitude = Magnitude(static_cast<int32_t>(little));
    if (magnitude > 0x7FFFFFFFu)
        magnitude = 0x7FFFFFFFu;
    generator.host = static_cast<int32_t>(magnitude);
    WriteGuidDigits(generator.hostText, magnitude, 6);
    generator.hostText[6] = '\0';
    generator.initialised = true;
}

uint32_t TimeStamp() {
    if (timeSource != nullptr)
        return timeSource();
    std::time_t now = std::time(nullptr);
    // Ids are made in bursts (a reverse run makes one per member), nearly
    // all within one second of the one before: the local time of the last
    // second is kept, for as long as the time zone is the one it was found in.
    struct Kept {
        std::time_t second = 0;
        long zone = 0;
        const char* names[2] = {nullptr, nullptr};
        uint32_t value = 0;
        bool valid = false;
    };
    thread_local Kept kept;
    if (kept.valid && kept.second == now && kept.zone == ::timezone &&
        kept.names[0] == ::tzname[0] && kept.names[1] == ::tzname[1])
        return kept.value;
    std::tm local{};
    uint32_t value;
    if (::localtime_r(&now, &local) != nullptr) {
        value = static_cast<uint32_t>(local.tm_year) * 365u + static_cast<uint32_t>(local.tm_yday);
    } else {
        value = static_cast<uint32_t>((now / 31536000) + 70) * 365u;
        local = std::tm{};
    }
    value = value * 24u + static_cast<uint32_t>(local.tm_hour);
    value = value * 60u + static_cast<uint32_t>(local.tm_min);
    value = value * 60u + static_cast<uint32_t>(local.tm_sec);
    value = Magnitude(static_cast<int32_t>(value));
    kept = {now, ::timezone, {::tzname[0], ::tzname[1]}, value, true};
    return value;
}

} // namespace

GuidGeneratorState& GuidGenerator() {
    return generator;
}

void SetGuidStoreMode(int mode) {
    generator.storeMode = mode;
}

void StoreGuidGenerator() {
    SetGuidStoreMode(GuidStoreAtExit);
    Guid stored;
    (void)stored;
}

void SetHostAddressSource(HostAddressSource source) {
    hostSource = source != nullptr ? source : ResolveOwnHost;
}

void SetGuidTimeSource(GuidTimeSource source) {
    timeSource = source;
}

void WriteGuidDigits(char* out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<char>(33 + value % 94);
        value /= 94;
    }
}

void Guid::Generate() {
    int32_t storedHost = 0;
    if (generator.storeMode == GuidReadEveryId || !generator.initialised)
        ReadRegistry(storedHost);
    int32_t next = generator.sequence >= GuidSequenceLimit ? 0 : generator.sequence + 1;
    if (!generator.initialised) {
        MakeHost(storedHost);
        // Ids read before the host was known follow the same rule.
        const auto read = generator.readSequences.find(ShownHost(generator.hostText));
        if (read != generator.readSequences.end() && read->second >= next)
            next = read->second >= GuidSequenceLimit ? 0 : read->second + 1;
        generator.readSequences.clear();
    }
    // Every mode that stores the sequence makes ids only from numbers this
    // run has taken; the mode that never writes it follows what it reads.
    if (generator.storeMode != GuidReadEveryId &&
        (next < generator.reservedFirst || next > generator.reservedLast))
        next = Reserve(next);
    generator.sequence = next;
    if (generator.storeMode == GuidStoreEveryId || generator.storeMode == GuidStoreAtExit)
        ReleaseUnused();
    WriteGuidDigits(text_, static_cast<uint32_t>(generator.sequence), 3);
    WriteGuidDigits(text_ + 3, TimeStamp(), 6);
    std::memcpy(text_ + 9, generator.hostText, 6);
    text_[Length] = '\0';
    for (char& c : text_) {
        if (c == '^')
            c = ' ';
    }
}

void Guid::SetText(const char* text) {
    // The empty id (every unset reference is made with one) needs no count
    // of its length: this is what the copy below would give it.
    // Every byte after the text is kept zero, so that two ids compare as
    // two words each.
    if (text == nullptr || text[0] == '\0') {
        std::memset(text_, 0, sizeof text_);
        return;
    }
    const size_t n = ::strnlen(text, Length);
    // Through a zeroed copy: two stores of fixed size rather than a call to
    // clear a tail of any length.
    char copy[sizeof text_] = {};
    std::memcpy(copy, text, n);
    std::memcpy(text_, copy, sizeof text_);
    NoteReadId(text_, n);
}

bool Guid::operator==(const char* text) const {
    return text != nullptr && std::strncmp(text_, text, Length + 1) == 0;
}

} // namespace qm
