// The Deflate compressor.
//
// LZ77 over a 32768-byte window with hash chains: at each position the three
// bytes ahead are hashed (a multiplicative hash to fifteen bits) and the
// chain of earlier positions with that hash is walked, most recent first, up
// to the level's chain limit; the longest match of 3 to 258 bytes wins (the
// more recent on equal lengths). A match may overlap the bytes it codes, so
// a run of one byte is a literal and then matches at distance 1. Level 0 is
// greedy; levels 1 to 3 look one position ahead before taking a match (when
// the next position matches longer, the current byte goes out as a literal
// and the longer match is taken instead). Each block holds fewer than 16384
// symbol entries and is always a dynamic-Huffman block whose codes are built
// from that block's own counts (15 bits at most, 7 for the code-length code).
//
// The input sits in one flat buffer that keeps the 32768 bytes before the
// current position and at least 262 bytes ahead of it; when the buffer fills
// it slides down. Chain links are kept per window slot as positions (counted
// from an epoch that moves up now and then), and a walk stops at the first
// position more than 32768 bytes back, just as if its slot had been unlinked
// when reused.
#include "image/DeflateCompressor.h"

#include "image/Checksums.h"
#include "image/ImageExceptions.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qm {
namespace {

constexpr uint32_t kWindowMask = DeflateCompressor::kWindowSize - 1;
constexpr uint32_t kHashBits = 15;
constexpr uint32_t kHashSize = 1u << kHashBits;
constexpr uint32_t kMinLookahead = DeflateCompressor::kMaxMatch + 4;
constexpr size_t kBufferSize = 3 * DeflateCompressor::kWindowSize;
// Bytes past the buffer's end that a four-byte load at its last bytes reads.
constexpr size_t kBufferSlack = 8;
constexpr size_t kOutputChunk = 8192;
// Chain entries hold positions counted from the state's epoch, plus one, so
// that 0 means none and 32 bits suffice. The epoch moves up every 16 MiB of
// input (a pass over the two tables), long before the values could overflow.
constexpr uint32_t kNoPosition = 0;
constexpr uint32_t kRebaseAt = 1u << 24;
// Room kept in a block's symbol buffer: a literal and a match may go out in
// one step, and one more match when the block closes.
constexpr size_t kBlockRoom = 5;

// How hard each level searches: the most chain nodes tried, the length at
// which a match is good enough to stop the walk, and whether the next
// position is tried before a match is taken (and up to which length).
struct LevelParams {
    uint32_t maxChain;
    uint32_t niceLength;
    uint32_t lazyBelow; // 0: greedy
};
constexpr LevelParams kLevels[4] = {
    {4, 32, 0},
    {16, 64, 16},
    {128, 128, 64},
    {4096, DeflateCompressor::kMaxMatch, DeflateCompressor::kMaxMatch},
};

// RFC 1951, 3.2.5: the length symbols 257 to 285 and the distance codes 0 to
// 29, each with its base value and number of extra bits.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length code's lengths are sent.
constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

struct SymbolTables {
    uint8_t lengthCode[kMinLookahead + 1]; // length 3..258 -> index 0..28
    uint8_t distanceCode[512];             // see DistanceCode
    SymbolTables() {
        for (uint32_t code = 0; code < 29; ++code) {
            const uint32_t last = code == 28 ? 258 : kLengthBase[code + 1] - 1u;
            for (uint32_t len = kLengthBase[code]; len <= last; ++len) {
                lengthCode[len] = static_cast<uint8_t>(code);
            }
        }
        lengthCode[258] = 28; // 258 is symbol 285, never 284 with extra bits
        for (uint32_t code = 0; code < 30; ++code) {
            const uint32_t last = code == 29 ? 32768 : kDistanceBase[code + 1] - 1u;
            for (uint32_t d = kDistanceBase[code]; d <= last; ++d) {
                if (d <= 256) {
                    distanceCode[d - 1] = static_cast<uint8_t>(code);
                } else {
                    distanceCode[256 + ((d - 1) >> 7)] = static_cast<uint8_t>(code);
                }
            }
        }
    }
    uint32_t DistanceCode(uint32_t d) const {
        return d <= 256 ? distanceCode[d - 1] : distanceCode[256 + ((d - 1) >> 7)];
    }
};

// The number of equal leading bytes of a and b, at most limit; compared
// eight bytes at a time.
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t len = 0;
    while (std::endian::native == std::endian::little && len + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
            // Little-endian: the lowest differing byte is the first.
            return len + static_cast<uint32_t>(std::countr_zero(diff) / 8);
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) {
        ++len;
    }
    return len;
}

// The hash of the three bytes at p (the fourth byte read is ignored).
inline uint32_t HashAt(const uint8_t* p) {
    const uint32_t three = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return (three * 0x1E35A7BDu) >> (32 - kHashBits);
}

const SymbolTables& Tables() {
    static const SymbolTables tables;
    return tables;
}

} // namespace

struct DeflateCompressor::State {
    DeflateSource* source = nullptr;
    DeflateSink* sink = nullptr;
    // Input: buffer[0, end) holds bytes, cur is the next byte to code, base is
    // the absolute position of buffer[0].
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBufferSize + kBufferSlack);
    size_t cur = 0;
    size_t end = 0;
    int64_t base = 0;
    int64_t epoch = 0;
    bool ended = false;
    // Chains: head[hash] is the most recent position with that hash, link[pos
    // & mask] the one before it on its chain.
    std::vector<uint32_t> head = std::vector<uint32_t>(kHashSize, kNoPosition);
    std::vector<uint32_t> link = std::vector<uint32_t>(kWindowSize, kNoPosition);
    // The block's symbols: a literal as itself, a match as length + 256 then
    // the distance.
    std::vector<uint16_t> symbols;
    // Output.
    std::vector<uint8_t> out = std::vector<uint8_t>(kOutputChunk + 16);
    size_t outSize = 0;
    uint64_t bitBuffer = 0;
    uint32_t bitCount = 0;
};

DeflateCompressor::DeflateCompressor(int level) : level_(level) {
    if (level < 0 || level > 3) {
        throw EPngError("Invalid Compression Level");
    }
}

DeflateCompressor::~DeflateCompressor() = default;

// Adds count bits (at most 32) of value, least significant first.
inline void DeflateCompressor::PutBits(State& s, uint32_t value, uint32_t count) {
    s.bitBuffer |= uint64_t{value} << s.bitCount;
    s.bitCount += count;
    if (s.bitCount < 32) {
        return;
    }
    // Four whole bytes at a time; at most 31 bits stay behind.
    uint8_t* o = s.out.data() + s.outSize;
    o[0] = static_cast<uint8_t>(s.bitBuffer);
    o[1] = static_cast<uint8_t>(s.bitBuffer >> 8);
    o[2] = static_cast<uint8_t>(s.bitBuffer >> 16);
    o[3] = static_cast<uint8_t>(s.bitBuffer >> 24);
    s.outSize += 4;
    s.bitBuffer >>= 32;
    s.bitCount -= 32;
    if (s.outSize >= kOutputChunk) {
        FlushOutput(s);
    }
}

void DeflateCompressor::FlushOutput(State& s) {
    if (s.outSize > 0) {
        s.sink->Write(s.out.data(), s.outSize);
        s.outSize = 0;
    }
}

void DeflateCompressor::Compress(DeflateSource& source, DeflateSink& sink) {
    auto state = std::make_unique<State>();
    State& s = *state;
    s.source = &source;
    s.sink = &sink;
    s.symbols.reserve(kBlockSize);
    adler_ = 1;

    // zlib header: deflate with a 32K window, the level, and the check bits
    // that make the two bytes a multiple of 31.
    uint32_t flags = static_cast<uint32_t>(level_) << 6;
    flags += 31 - ((0x78u << 8) + flags) % 31;
    PutBits(s, 0x78, 8);
    PutBits(s, flags, 8);

    bool last = false;
    while (!last) {
        literalCoder_.ResetCounts();
        distanceCoder_.ResetCounts();
        last = CompressBlock(s);
        literalCoder_.BuildCodes(15);
        distanceCoder_.BuildCodes(15);
        WriteBlock(s, last);
    }
    // Complete the last byte with zero bits, then the Adler-32, most
    // significant byte first.
    PutBits(s, 0, (8 - s.bitCount % 8) % 8);
    for (int shift = 24; shift >= 0; shift -= 8) {
        PutBits(s, (adler_ >> shift) & 0xFF, 8);
    }
    for (; s.bitCount > 0; s.bitCount -= 8) {
        s.out[s.outSize++] = static_cast<uint8_t>(s.bitBuffer);
        s.bitBuffer >>= 8;
    }
    FlushOutput(s);
}

// Compresses input into the block's symbols until the block is full or the
// input has ended. Returns true when the input has ended.
bool DeflateCompressor::CompressBlock(State& s) {
    const SymbolTables& tables = Tables();
    const LevelParams params = kLevels[level_];
    s.symbols.clear();

    auto refill = [this, &s] {
        if (s.ended || s.end - s.cur >= kMinLookahead) {
            return;
        }
        if (s.cur > kWindowSize && s.end + kMinLookahead > kBufferSize) {
            const size_t drop = s.cur - kWindowSize;
            std::memmove(s.buffer.data(), s.buffer.data() + drop, s.end - drop);
            s.cur -= drop;
            s.end -= drop;
            s.base += static_cast<int64_t>(drop);
        }
        while (!s.ended && s.end - s.cur < kMinLookahead) {
            const size_t got = s.source->Read(s.buffer.data() + s.end, kBufferSize - s.end);
            if (got == 0) {
                s.ended = true;
                break;
            }
            adler_ = Adler32Update(adler_, s.buffer.data() + s.end, got);
            s.end += got;
        }
    };
    // The chain value of buffer index i.
    auto valueOf = [&s](size_t i) {
        return static_cast<uint32_t>(s.base + static_cast<int64_t>(i) - s.epoch + 1);
    };
    // Enters buffer index i on its hash's chain, when three bytes follow it.
    auto insert = [&s, &valueOf](size_t i) {
        if (i + 3 > s.end) {
            return;
        }
        const uint32_t hash = HashAt(s.buffer.data() + i);
        const uint32_t value = valueOf(i);
        s.link[value & kWindowMask] = s.head[hash];
        s.head[hash] = value;
    };
    // The longest match for buffer index i among the chain of its hash, at
    // most chain nodes tried; 0 when none of 3 bytes or more. Enters i on
    // the chain afterwards.
    auto findMatch = [&s, &valueOf, &params](size_t i, uint32_t chain, uint32_t& distanceOut) {
        if (i + 3 > s.end) {
            return 0u;
        }
        const uint8_t* p = s.buffer.data();
        const uint32_t hash = HashAt(p + i);
        const uint32_t here = valueOf(i);
        const uint32_t available = static_cast<uint32_t>(std::min<size_t>(s.end - i, kMaxMatch));
        const uint8_t* a = p + i;
        uint32_t bestLength = 2;
        uint32_t bestDistance = 0;
        uint32_t node = s.head[hash];
        for (uint32_t walked = 0; node != kNoPosition && walked < chain; ++walked) {
            const uint32_t distance = here - node;
            if (distance > kWindowSize) {
                break;
            }
            const uint8_t* b = a - distance;
            // Only a longer match can win, so a difference at the best length
            // so far rules the node out at once.
            if (b[bestLength] == a[bestLength] && b[0] == a[0] && b[1] == a[1]) {
                const uint32_t len = MatchLength(a, b, available);
                if (len > bestLength) {
                    bestLength = len;
                    bestDistance = distance;
                    if (len >= params.niceLength || len >= available) {
                        break;
                    }
                }
            }
            node = s.link[node & kWindowMask];
        }
        s.link[here & kWindowMask] = s.head[hash];
        s.head[hash] = here;
        distanceOut = bestDistance;
        return bestLength >= 3 ? bestLength : 0u;
    };
    auto emitLiteral = [this, &s](uint8_t literal) {
        s.symbols.push_back(literal);
        literalCoder_.CountSymbol(literal);
    };
    auto emitMatch = [this, &s, &tables](uint32_t length, uint32_t distance) {
        s.symbols.push_back(static_cast<uint16_t>(length + 256));
        s.symbols.push_back(static_cast<uint16_t>(distance));
        literalCoder_.CountSymbol(257 + tables.lengthCode[length]);
        distanceCoder_.CountSymbol(tables.DistanceCode(distance));
    };

    // A match found at cur - 1 that waits to see whether cur matches longer
    // (the lazy levels only); pending says cur - 1 is not coded yet.
    bool pending = false;
    uint32_t pendingLength = 0;
    uint32_t pendingDistance = 0;
    // Codes the match of the given length that starts at buffer index from
    // and moves cur past it, entering the positions it covers on their chains
    // (from first on; the ones before are entered already).
    auto takeMatch = [&](size_t from, uint32_t length, uint32_t distance) {
        emitMatch(length, distance);
        const size_t to = from + length;
        for (size_t i = s.cur + 1; i < to; ++i) {
            insert(i);
        }
        s.cur = to;
    };

    for (;;) {
        refill();
        if (s.cur >= s.end || s.symbols.size() + kBlockRoom >= kBlockSize) {
            break;
        }
        if (valueOf(s.cur) >= kRebaseAt) {
            // Move the epoch up to about two windows before here, by whole
            // windows so that every value keeps its slot; entries older than
            // that can no longer be reached and become none.
            const uint32_t shift = (valueOf(s.cur) - 2 * kWindowSize) & ~kWindowMask;
            for (auto* table : {&s.head, &s.link}) {
                for (uint32_t& e : *table) {
                    e = e > shift ? e - shift : kNoPosition;
                }
            }
            s.epoch += shift;
        }
        if (params.lazyBelow == 0) {
            uint32_t distance = 0;
            const uint32_t length = findMatch(s.cur, params.maxChain, distance);
            if (length >= 3) {
                takeMatch(s.cur, length, distance);
            } else {
                emitLiteral(s.buffer[s.cur++]);
            }
            continue;
        }
        // Lazy: a pending match long enough is taken without looking further.
        uint32_t length = 0;
        uint32_t distance = 0;
        if (pending && pendingLength >= params.lazyBelow) {
            insert(s.cur);
        } else {
            // A long pending match needs only a short look for a longer one.
            const uint32_t chain =
                pendingLength >= 8 ? std::max(1u, params.maxChain / 4) : params.maxChain;
            length = findMatch(s.cur, chain, distance);
        }
        if (pending && pendingLength >= 3 && length <= pendingLength) {
            takeMatch(s.cur - 1, pendingLength, pendingDistance);
            pending = false;
            pendingLength = 0;
        } else {
            if (pending) {
                emitLiteral(s.buffer[s.cur - 1]);
            }
            pending = true;
            pendingLength = length;
            pendingDistance = distance;
            ++s.cur;
        }
    }
    if (pending) {
        if (pendingLength >= 3) {
            insert(s.cur);
            takeMatch(s.cur - 1, pendingLength, pendingDistance);
        } else {
            emitLiteral(s.buffer[s.cur - 1]);
        }
    }
    literalCoder_.CountSymbol(256);
    return s.cur >= s.end && s.ended;
}

// Sends the code lengths of both alphabets, run-length coded: a non-zero
// length as itself, zeros in runs (1 or 2 as plain zeros, 3 to 10 as symbol
// 17, 11 to 138 as symbol 18), never a run across the two alphabets.
void DeflateCompressor::WriteLengths(State& s, uint32_t literalCount, uint32_t distanceCount) {
    struct Entry {
        uint8_t symbol;
        uint8_t extra;
    };
    std::vector<Entry> entries;
    auto code = [&entries](const DeflateHuffmanCoder& coder, uint32_t count) {
        for (uint32_t i = 0; i < count;) {
            const uint8_t len = coder.GetLength(i);
            if (len != 0) {
                entries.push_back({len, 0});
                ++i;
                continue;
            }
            uint32_t run = 0;
            while (i + run < count && coder.GetLength(i + run) == 0 && run < 138) {
                ++run;
            }
            if (run < 3) {
                for (uint32_t k = 0; k < run; ++k) {
                    entries.push_back({0, 0});
                }
            } else if (run <= 10) {
                entries.push_back({17, static_cast<uint8_t>(run - 3)});
            } else {
                entries.push_back({18, static_cast<uint8_t>(run - 11)});
            }
            i += run;
        }
    };
    code(literalCoder_, literalCount);
    code(distanceCoder_, distanceCount);

    lengthCoder_.ResetCounts();
    for (const Entry& e : entries) {
        lengthCoder_.CountSymbol(e.symbol);
    }
    lengthCoder_.BuildCodes(7);
    uint32_t lengthCount = 4;
    for (uint32_t i = 0; i < 19; ++i) {
        if (lengthCoder_.GetLength(kLengthOrder[i]) != 0) {
            lengthCount = std::max(lengthCount, i + 1);
        }
    }

    PutBits(s, literalCount - 257, 5);
    PutBits(s, distanceCount - 1, 5);
    PutBits(s, lengthCount - 4, 4);
    for (uint32_t i = 0; i < lengthCount; ++i) {
        PutBits(s, lengthCoder_.GetLength(kLengthOrder[i]), 3);
    }
    for (const Entry& e : entries) {
        uint32_t bits, length;
        lengthCoder_.Encode(e.symbol, bits, length);
        PutBits(s, bits, length);
        if (e.symbol == 17) {
            PutBits(s, e.extra, 3);
        } else if (e.symbol == 18) {
            PutBits(s, e.extra, 7);
        }
    }
}

void DeflateCompressor::WriteBlock(State& s, bool last) {
    const SymbolTables& tables = Tables();
    uint32_t literalCount = 257;
    for (uint32_t v = 0; v < DeflateHuffmanCoder::kSymbols; ++v) {
        if (literalCoder_.GetLength(v) != 0) {
            literalCount = std::max(literalCount, v + 1);
        }
    }
    uint32_t distanceCount = 1;
    for (uint32_t v = 0; v < 30; ++v) {
        if (distanceCoder_.GetLength(v) != 0) {
            distanceCount = v + 1;
        }
    }

    PutBits(s, last ? 1 : 0, 1);
    PutBits(s, 2, 2);
    WriteLengths(s, literalCount, distanceCount);

    // Every symbol counted for the block has a code; Encode reports one that
    // has not (it would be a fault of the coder).
    auto check = [](const DeflateHuffmanCoder& coder, uint32_t symbol) {
        if (coder.GetLength(symbol) == 0 && coder.GetCount(symbol) != 0) {
            uint32_t code, size;
            coder.Encode(symbol, code, size);
        }
    };
    for (uint32_t v = 0; v < DeflateHuffmanCoder::kSymbols; ++v) {
        check(literalCoder_, v);
    }
    for (uint32_t v = 0; v < 30; ++v) {
        check(distanceCoder_, v);
    }
    // Each match length's code with its extra bits above it, as one value.
    uint32_t lengthBits[kMaxMatch + 1];
    uint8_t lengthSize[kMaxMatch + 1];
    for (uint32_t len = 3; len <= kMaxMatch; ++len) {
        const uint32_t code = tables.lengthCode[len];
        const uint32_t size = literalCoder_.GetLength(257 + code);
        lengthBits[len] = literalCoder_.GetCode(257 + code) | (len - kLengthBase[code]) << size;
        lengthSize[len] = static_cast<uint8_t>(size + kLengthExtra[code]);
    }
    const uint16_t* symbols = s.symbols.data();
    const size_t count = s.symbols.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t symbol = symbols[i];
        if (symbol < 256) {
            PutBits(s, literalCoder_.GetCode(symbol), literalCoder_.GetLength(symbol));
            continue;
        }
        const uint32_t matchLength = symbol - 256;
        const uint32_t distance = symbols[++i];
        PutBits(s, lengthBits[matchLength], lengthSize[matchLength]);
        const uint32_t distanceCode = tables.DistanceCode(distance);
        const uint32_t size = distanceCoder_.GetLength(distanceCode);
        PutBits(s,
                distanceCoder_.GetCode(distanceCode) | (distance - kDistanceBase[distanceCode])
                                                           << size,
                size + kDistanceExtra[distanceCode]);
    }
    PutBits(s, literalCoder_.GetCode(256), literalCoder_.GetLength(256));
}

} // namespace qm
