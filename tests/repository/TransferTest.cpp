// File transfer against a raw peer: the packets a file of a given size goes
// as, and what the receiver makes of packets, error replies, bad messages and
// a connection that drops in the middle of a file.
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "repository/RepositorySession.h"
#include "tests/repository/RepositoryTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace qm {
namespace {

using testing::Frame;
using testing::RawPeer;
using testing::ServerEndpoint;

// Makes a byte sequence where byte i is (7i + i/251) mod 256: byte 0 is 0, byte 1 is 7, and byte
// 251 is (1757 + 1) & 0xFF = 222. The i/251 term shifts the sequence every 251 bytes, so it does
// not repeat every 256 bytes and data put at a wrong offset shows up. NUL bytes occur too, so the
// transfer must carry them.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Frames one packet as a reply whose payload is the tag, one blank and the data. With four-letter
// tags the data starts at payload offset 5, which the checks below rely on.
std::string Packet(const char* tag, const std::string& data) {
    return testing::FrameBytes(kCommandReply, 0, std::string(tag) + " " + data);
}

// Declaration order matters: host and stamps are built before session takes them, and they are
// destroyed after it.
struct Endpoints {
    testing::FakeHost host;
    testing::FakeStamps stamps;
    RepositorySession session{host, stamps};
};

// The table shows the split. A packet carries at most 4082 data bytes, and every packet but the
// last is tagged MORE. An empty file still goes as one LAST packet with no data. For 10000 bytes,
// 4082 + 4082 = 8164 go as MORE and 10000 - 8164 = 1836 go as LAST.
TEST(FileTransfer, PacketsOfAFile) {
    struct Case {
        size_t size;
        std::vector<std::pair<std::string, size_t>> packets; // tag and data bytes
    };
    const Case cases[] = {
        {4082, {{"LAST", 4082}}},
        {4083, {{"MORE", 4082}, {"LAST", 1}}},
        {8164, {{"MORE", 4082}, {"LAST", 4082}}},
        {0, {{"LAST", 0}}},
        {10000, {{"MORE", 4082}, {"MORE", 4082}, {"LAST", 1836}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ScratchFolder folder;
        const std::string data = Pattern(c.size);
        ASSERT_TRUE(WriteFileReplacing(folder / "file.pro", data));
        std::vector<Frame> frames;
        {
            // Records frames until one whose payload does not begin with "MORE " (rfind at
            // position 0 is a prefix test), so the peer stops after the LAST packet.
            RawPeer peer([&](int fd) {
                Frame frame;
                while (testing::ReadFrame(fd, frame)) {
                    frames.push_back(frame);
                    if (frame.payload.rfind("MORE ", 0) != 0)
                        break;
                }
            });
            Endpoints ends;
            ASSERT_TRUE(ends.session.MessageEndpoint::Connect("127.0.0.1", peer.Port(), 5));
            EXPECT_TRUE(ends.session.SendFile(folder / "file.pro"));
        }
        // These checks run once the block has ended peer and session.
        ASSERT_EQ(frames.size(), c.packets.size());
        std::string received;
        // Each frame must be a request whose first five bytes are the expected tag and a blank.
        // The rest of each frame, joined in order, must rebuild the file byte for byte.
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].command, kCommandRequest);
            EXPECT_EQ(frames[i].payload.substr(0, 5), c.packets[i].first + " ");
            EXPECT_EQ(frames[i].payload.size(), 5 + c.packets[i].second);
            received += frames[i].payload.substr(5);
        }
        EXPECT_EQ(received, data);
    }
}

TEST(FileTransfer, AFileThatCannotBeReadGoesAsAnErrorReply) {
    Frame frame;
    {
        RawPeer peer([&](int fd) { testing::ReadFrame(fd, frame); });
        Endpoints ends;
        ASSERT_TRUE(ends.session.MessageEndpoint::Connect("127.0.0.1", peer.Port(), 5));
        // SendFile reports false but still sends the peer an error reply instead of packets. Its
        // payload ends in a NUL byte, which the expected text appends explicitly because a
        // literal's terminator is not part of a std::string.
        EXPECT_FALSE(ends.session.SendFile("/nonexistent/file.pro"));
    }
    EXPECT_EQ(frame.payload,
              std::string("ERR_ CRFF Can't read from file '/nonexistent/file.pro'") + '\0');
}

// What ReceiveFile makes of what a peer sends.
TEST(FileTransfer, ReceivingPacketsAndErrors) {
    // Exactly one full packet of data, so each MORE case carries a full-size packet.
    const std::string more = Pattern(kPacketData);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> content; // the file received, or none for an error
        int32_t code;
        const char* message; // %s stands for the target's path
    };
    // The cases cover these inputs: data starting with blanks (only the single blank after the tag
    // is dropped), an empty LAST, and an error reply whose code and text reach the exception. The
    // other three inputs are a reply with no packet tag, a connection that closes after MORE, and
    // a tag with no blank after it. Those last three all fail as a bad packet for the target.
    const Case cases[] = {
        {"leading blank kept", Packet("MORE", more) + Packet("LAST", "  two blanks"),
         more + "  two blanks", 0, ""},
        {"empty file", Packet("LAST", ""), std::string(), 0, ""},
        {"error reply", testing::TextReply("ERR_ NOPV No project version"), std::nullopt,
         0x56504F4E, "No project version"},
        {"bad packet", testing::TextReply("HELLO there"), std::nullopt, ReplyCode("RFFL"),
         "Received bad packet for file %s"},
        {"dropped mid-file", Packet("MORE", more), std::nullopt, ReplyCode("RFFL"),
         "Received bad packet for file %s"},
        {"tag glued to data", Packet("MOREX", more), std::nullopt, ReplyCode("RFFL"),
         "Received bad packet for file %s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string target = folder / "target.pro";
        // The target starts as "previous" so that a failed transfer can be shown to leave it
        // untouched.
        ASSERT_TRUE(WriteFileReplacing(target, "previous"));
        // The peer writes its bytes and returns, so in the dropped case nothing follows the MORE
        // packet.
        RawPeer peer([&](int fd) { testing::WriteBytes(fd, c.bytes); });
        Endpoints ends;
        ASSERT_TRUE(ends.session.MessageEndpoint::Connect("127.0.0.1", peer.Port(), 5));
        try {
            ends.session.ReceiveFile(target);
            ASSERT_TRUE(c.content.has_value()) << "no error";
            // value_or("?") makes an unreadable file fail the comparison.
            EXPECT_EQ(ReadWholeFile(target, 1 << 20).value_or("?"), *c.content);
        } catch (const CKestException& e) {
            ASSERT_FALSE(c.content.has_value()) << e.Message();
            EXPECT_EQ(e.GetCode(), c.code);
            std::string expected = c.message;
            // The first "%s" in the expected message becomes the target's full path.
            if (const size_t at = expected.find("%s"); at != std::string::npos)
                expected.replace(at, 2, target);
            EXPECT_EQ(e.Message(), expected);
            // A failed transfer leaves the earlier file as it was.
            EXPECT_EQ(ReadWholeFile(target, 1 << 20).value_or("?"), "previous");
        }
        // Nothing but the target is left in the folder.
        EXPECT_EQ(ListFiles(folder.Path(), "*"), std::vector<std::string>{"target.pro"});
    }
}

TEST(FileTransfer, AFileThatCannotBeWrittenIsReadToTheEndThenRefused) {
    ScratchFolder folder;
    // The target's folder does not exist, so the file cannot be written. The peer still sends a
    // whole file followed by one more reply.
    const std::string target = folder / "missing-folder/target.pro";
    RawPeer peer([&](int fd) {
        testing::WriteBytes(fd, Packet("MORE", Pattern(kPacketData)) + Packet("LAST", "end") +
                                    testing::TextReply("_OK_ after"));
    });
    Endpoints ends;
    ASSERT_TRUE(ends.session.MessageEndpoint::Connect("127.0.0.1", peer.Port(), 5));
    try {
        ends.session.ReceiveFile(target);
        ADD_FAILURE() << "no error";
    } catch (const CKestException& e) {
        EXPECT_EQ(e.GetCode(), ReplyCode("CWTF"));
        EXPECT_EQ(e.Message(), "Can't write to file " + target);
    }
    // The connection stayed in step: the next message is the one after the file.
    uint16_t command = 0;
    uint32_t length = 0;
    ASSERT_TRUE(
        ends.session.ReceiveMessage(command, ends.session.GetBuffer(), kMessageBufferSize, length));
    EXPECT_STREQ(ends.session.GetBuffer(), "_OK_ after");
}

TEST(FileTransfer, ReceivingOntoAReadOnlyFileLeavesItWritable) {
    ScratchFolder folder;
    const std::string target = folder / "target.pro";
    ASSERT_TRUE(WriteFileReplacing(target, "old", 0444));
    // Under effective user id 0 the read-only check is not required.
    ASSERT_TRUE(IsReadOnlyFile(target) || ::geteuid() == 0);
    RawPeer peer([&](int fd) { testing::WriteBytes(fd, Packet("LAST", "new")); });
    Endpoints ends;
    ASSERT_TRUE(ends.session.MessageEndpoint::Connect("127.0.0.1", peer.Port(), 5));
    ends.session.ReceiveFile(target);
    EXPECT_EQ(ReadWholeFile(target, 100).value_or("?"), "new");
    // The received content replaces the old and the target is no longer read-only.
    EXPECT_FALSE(IsReadOnlyFile(target));
}

// A server-role endpoint that only sends files.
class FileServer : public ServerEndpoint {
  public:
    // Records each trace text; the first argument is ignored.
    void Trace(void*, const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

TEST(FileTransfer, AServerCreatesAMissingListingAndReportsOtherMissingFiles) {
    ScratchFolder folder;
    FileServer server;
    // PickPorts hands candidate ports to Listen, and a result of 0 fails the test. GetPort then
    // gives the port that was bound.
    ASSERT_NE(testing::PickPorts(1, [&](uint16_t port) { return server.Listen(port, 5); }), 0);
    Endpoints ends;
    ASSERT_TRUE(ends.session.MessageEndpoint::Connect("127.0.0.1", server.GetPort(), 5));
    // Accept follows the client's Connect, so the connection is already waiting.
    ASSERT_TRUE(server.Accept());

    server.SetTraceLevel(2);
    const std::string listing = folder / "Properties.rep";
    // Properties.rep is absent from the folder, yet SendFile succeeds and the receiver gets a
    // one-line repository listing. At trace level 2 exactly one "Sending file" line is traced.
    EXPECT_TRUE(server.SendFile(listing));
    ends.session.ReceiveFile(folder / "received.rep");
    EXPECT_EQ(ReadWholeFile(folder / "received.rep", 100).value_or("?"),
              "(Vaultkeep \"2.0\" repository)\n");
    EXPECT_EQ(server.lines, std::vector<std::string>{"Sending file: <" + listing + ">\r\n"});
    EXPECT_EQ(server.TraceLevel(), 2);

    const std::string missing = folder / "Other.pro";
    // For any other missing file, SendFile fails and the receiver throws FNFD naming the path. No
    // received.pro is created.
    EXPECT_FALSE(server.SendFile(missing));
    try {
        ends.session.ReceiveFile(folder / "received.pro");
        ADD_FAILURE() << "no error";
    } catch (const CKestException& e) {
        EXPECT_EQ(e.GetCode(), ReplyCode("FNFD"));
        EXPECT_EQ(e.Message(), "File '" + missing + "' doesn't exist");
    }
    EXPECT_FALSE(FileExists(folder / "received.pro"));
}

// The bytes of the partial files (".part" temporaries) in a folder.
uint64_t PartialBytes(const std::string& folder) {
    uint64_t total = 0;
    // Any name containing ".part" counts, not only a suffix. A file whose size cannot be read adds
    // 0.
    for (const std::string& name : ListFiles(folder, "*"))
        if (name.find(".part") != std::string::npos)
            total += FileSize(folder + "/" + name).value_or(0);
    return total;
}

// A host that looks at the disk whenever the session waits for the server.
class DiskWatchingHost : public testing::FakeHost {
  public:
    // Samples the partial files before each wait and keeps the largest total seen, then waits as
    // the base host does. An empty folder turns sampling off.
    bool WaitForServer(int fd, bool forWriting, int timeoutMs) override {
        if (!folder.empty())
            largest = std::max(largest, PartialBytes(folder));
        return RepositoryHost::WaitForServer(fd, forWriting, timeoutMs);
    }
    std::string folder;
    uint64_t largest = 0;
};

// A server that answers a listing or a check-out with packets that never
// end: the request stops at the receive limit with a message, what reached
// the disk stays under the limit, and no partial file is left. The server
// gives up by itself after 32 MB or when the client has gone.
TEST(FileTransfer, AFloodingServerIsStoppedAtTheLimit) {
    // The flood is 32 times the 1 MiB limit, so the peer stops on its own if the client never
    // stops it.
    constexpr uint64_t kLimit = uint64_t{1} << 20;
    constexpr uint64_t kFlood = uint64_t{32} << 20;
    struct Case {
        const char* name;
        std::function<void(RepositorySession&, const std::string&)> request;
    };
    const Case cases[] = {
        {"listing", [](RepositorySession& s, const std::string& to) { s.GetProps("A\\", to); }},
        {"check-out",
         [](RepositorySession& s, const std::string& to) { s.CheckOut("A\\P\\", "", to, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string target = folder / "Properties.rep";
        ASSERT_TRUE(WriteFileReplacing(target, "before"));
        uint64_t sent = 0;
        RawPeer peer([&](int fd) {
            // The peer reads one request, then writes full MORE packets until 32 MiB of data has
            // gone or a write fails. It never sends LAST, and sent counts data bytes only.
            Frame request;
            if (!testing::ReadFrame(fd, request))
                return;
            const std::string packet = Packet("MORE", Pattern(kPacketData));
            while (sent < kFlood && testing::WriteBytes(fd, packet))
                sent += kPacketData;
        });
        DiskWatchingHost host;
        host.port = std::to_string(peer.Port() - 1);
        host.folder = folder.Path();
        testing::FakeStamps stamps;
        RepositorySession session(host, stamps);
        // Exceeding this cap throws RFFL, with the cap shown as "1 MB" for 1 << 20.
        session.SetReceiveLimit(kLimit);
        HeadlessPrompts prompts;
        ScopedPromptService installed(&prompts);
        prompts.Script(PromptAnswer::Yes); // the check-out's overwrite question
        try {
            c.request(session, target);
            ADD_FAILURE() << "no error";
        } catch (const CKestException& e) {
            EXPECT_EQ(e.Message(), "The server sent more than 1 MB for file " + target +
                                       "; the transfer was stopped");
            EXPECT_EQ(e.GetCode(), ReplyCode("RFFL"));
        }
        // The overflow also disconnects the session, so the rest of the flood is not read.
        EXPECT_FALSE(session.IsConnected());
        // Data did reach the disk, but never more than the limit at any sampled wait.
        EXPECT_GT(host.largest, 0u);
        EXPECT_LE(host.largest, kLimit);
        EXPECT_EQ(ListFiles(folder.Path(), "*"), std::vector<std::string>{"Properties.rep"});
        EXPECT_EQ(ReadWholeFile(target, 100).value_or("?"), "before");
        // The limit set on the session survives the failed request.
        EXPECT_EQ(session.ReceiveLimit(), kLimit);
    }
}

// A partial file that a killed program left beside the target goes with the
// next transfer to that target; one that a live transfer holds stays.
TEST(FileTransfer, APartialFileOfAKilledTransferIsRemoved) {
    ScratchFolder folder;
    const std::string target = folder / "target.pro";
    const std::string dead = folder / "target.pro.partAb12Cd";
    const std::string live = folder / "target.pro.partEf34Gh";
    ASSERT_TRUE(WriteFileReplacing(dead, "left by a killed transfer"));
    ASSERT_TRUE(WriteFileReplacing(live, "being written"));
    for (const std::string& path : {dead, live}) {
        // Both access and modification times go back one hour, so neither partial file looks
        // freshly written.
        const utimbuf old{::time(nullptr) - 3600, ::time(nullptr) - 3600};
        ASSERT_EQ(::utime(path.c_str(), &old), 0);
    }
    // held keeps an exclusive lock on the live partial file while ReceiveFile runs. LOCK_NB makes
    // flock fail at once instead of waiting if the lock is taken.
    const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    RawPeer peer([&](int fd) { testing::WriteBytes(fd, Packet("LAST", "whole")); });
    Endpoints ends;
    ASSERT_TRUE(ends.session.MessageEndpoint::Connect("127.0.0.1", peer.Port(), 5));
    ends.session.ReceiveFile(target);
    ::close(held);
    EXPECT_EQ(ReadWholeFile(target, 100).value_or("?"), "whole");
    // The unlocked old partial file goes with this transfer, while the locked one stays.
    EXPECT_FALSE(FileExists(dead));
    EXPECT_TRUE(FileExists(live));
}

} // namespace
} // namespace qm
