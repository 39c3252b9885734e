// The pure rules under the server: frame bounds and cutting, version order, name length, level
// lookup and the rooms setting.
#include "server/GameServer.h"
#include "server/NameRule.h"
#include "server/Session.h"
#include "server/ServerFrame.h"
#include "server/ServerSettings.h"
#include "server/ServerTables.h"
#include "server/VersionRule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace sw {
namespace {

// Encodes the value lowest byte first: 2052 is 0x0804 and becomes 04 08 00 00. The cast to
// unsigned keeps the bit pattern of a negative value, so -1 becomes four 0xFF bytes.
std::array<std::uint8_t, 4> LengthField(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// The length a client sends includes its own four bytes, so the body is the length minus 4: 6
// leaves just the 2-byte command and 2052 leaves 2048. Values below 6, negative ones included,
// must be refused and not wrap into a huge unsigned size.
TEST(ServerFrameTest, ClientLengthCountsTheWholeFrameAndBodyStaysWithinTwoTo2048) {
    const struct {
        std::int32_t Length;
        std::optional<std::size_t> Body;
    } cases[] = {
        {6, 2},        // command only
        {16, 12},      // 10-byte payload
        {2052, 2048},  // the largest body
        {2053, std::nullopt},
        {5, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
        {INT32_MIN, std::nullopt},
        {INT32_MAX, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServerFrame::BodyLength(LengthField(c.Length)), c.Body) << c.Length;
    }
}

TEST(ServerFrameTest, ServerFramesCountCommandAndPayloadOnly) {
    const std::vector<std::uint8_t> payload(10, 0xAB);
    const auto frame = ServerFrame::Build(201, payload);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 16u);
    // The length field holds 12, which is 2 command bytes plus 10 of payload, while the frame is
    // 16 bytes because the field itself is not counted. Command 201 is 0xC9, low byte first.
    EXPECT_EQ(std::vector<std::uint8_t>(frame->begin(), frame->begin() + 6),
              (std::vector<std::uint8_t>{12, 0, 0, 0, 0xC9, 0x00}));

    // The command takes 2 of the 2048 body bytes, so 2046 is the largest payload and one byte more
    // gives no frame.
    EXPECT_TRUE(ServerFrame::Build(1, std::vector<std::uint8_t>(2046)));
    EXPECT_FALSE(ServerFrame::Build(1, std::vector<std::uint8_t>(2047)));

    // In the client direction the length covers the whole frame: 4 bytes of length and 2 of
    // command make 6 even with an empty payload.
    const auto out = ServerFrame::BuildClientFrame(200, {});
    EXPECT_EQ(out, (std::vector<std::uint8_t>{6, 0, 0, 0, 0xC8, 0x00}));
}

// What a read may bring: any run of bytes. The cutter takes one whole frame off the front, or
// says it needs more, or refuses the length field as soon as its four bytes are there.
TEST(ServerFrameTest, TheCutterTakesWholeFramesOffTheFrontOfWhatArrived) {
    const auto frame = [](std::int16_t cmd, std::size_t payload) {
        return ServerFrame::BuildClientFrame(cmd, std::vector<std::uint8_t>(payload, 0x5A));
    };
    const auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const auto first = [](std::vector<std::uint8_t> bytes, std::size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    const auto bad = [](std::int32_t length) {
        const auto field = LengthField(length);
        return std::vector<std::uint8_t>(field.begin(), field.end());
    };
    const struct {
        const char* What;
        std::vector<std::uint8_t> Bytes;
        EFrameCut Step;
        std::int16_t Cmd;
        std::size_t Size;  // of the frame taken
    } cases[] = {
        {"nothing", {}, EFrameCut::NeedMore, 0, 0},
        {"three bytes of a length field", first(frame(7, 0), 3), EFrameCut::NeedMore, 0, 0},
        {"a length field alone", first(frame(7, 10), 4), EFrameCut::NeedMore, 0, 0},
        {"all but the last byte of a body", first(frame(7, 10), 15), EFrameCut::NeedMore, 0, 0},
        {"a command without payload", frame(7, 0), EFrameCut::Frame, 7, 6},
        {"a whole frame", frame(-3, 10), EFrameCut::Frame, -3, 16},
        {"the largest frame", frame(9, ServerFrame::MaxPayload), EFrameCut::Frame, 9, 2052},
        {"two frames: the first", join({frame(1, 4), frame(2, 8)}), EFrameCut::Frame, 1, 10},
        {"a frame and half of the next", join({frame(1, 4), first(frame(2, 8), 7)}), EFrameCut::Frame, 1, 10},
        {"a length beyond the limit, before its body", bad(2053), EFrameCut::BadLength, 0, 0},
        {"a length below its own header", join({bad(5), frame(1, 0)}), EFrameCut::BadLength, 0, 0},
        {"a negative length", bad(-1), EFrameCut::BadLength, 0, 0},
    };
    for (const auto& c : cases) {
        const auto cut = ServerFrame::CutFrame(c.Bytes);
        EXPECT_EQ(cut.Step, c.Step) << c.What;
        if (cut.Step != EFrameCut::Frame) continue;
        EXPECT_EQ(cut.Size, c.Size) << c.What;
        EXPECT_EQ(ServerFrame::Cmd(cut.Body), c.Cmd) << c.What;
        EXPECT_EQ(cut.Body.data(), c.Bytes.data() + ServerFrame::LengthSize)
            << c.What << ": the body is not copied";
        EXPECT_EQ(cut.Body.size(), c.Size - ServerFrame::LengthSize) << c.What;
    }
}

// Components compare as numbers, not text, so 1.10 passes a minimum of 1.9 because 10 is above 9.
// A missing component counts as zero, which lets "1" meet "1.0". Malformed text is refused
// whatever the minimum: an empty component, a sign, a trailing space or too many digits.
TEST(VersionRuleTest, DottedNumbersCompareByComponent) {
    const struct {
        const char* Version;
        const char* Minimum;
        bool Accepted;
    } cases[] = {
        {"1.0", "1.0", true},        {"1.0.1", "1.0", true},  {"1", "1.0", true}, {"1.10", "1.9", true},
        {"0.9", "1.0", false},       {"1.0", "1.0.1", false}, {"", "1.0", false}, {"abc", "1.0", false},
        {"1..0", "1.0", false},      {"1.0.", "1.0", false},  {"-1", "0", false}, {"1.0 ", "1.0", false},
        {"99999999999", "1", false},  // beyond the digits a component may have
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionRule::AtLeast(c.Version, c.Minimum), c.Accepted)
            << '"' << c.Version << "\" against " << c.Minimum;
    }
}

// A valid name has 2 to 8 UTF-16 units, so a character outside the basic plane uses two of them.
// Broken UTF-8 is refused separately from length: the last two names carry "xx", so they would not
// be too short if their bad bytes were merely skipped.
TEST(NameRuleTest, LengthIsCountedInUtf16Units) {
    const struct {
        const char* Name;
        bool Valid;
    } cases[] = {
        {"ab", true},
        {"abcdefgh", true},
        {"a", false},
        {"", false},
        {"abcdefghi", false},
        {"小明", true},
        {"一二三四五六七八", true},
        {"一二三四五六七八九", false},
        {"😀😀😀😀", true},             // four characters outside the basic plane: 8 units
        {"😀😀😀😀a", false},           // 9 units
        {"\xC3\x28", false},        // broken sequence
        {"ab\xE4\xB8", false},      // cut short
        {"\xC0\xAFxx", false},      // overlong slash
        {"\xED\xA0\x80xx", false},  // a surrogate written as UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameRule::IsValid(c.Name), c.Valid) << c.Name;
    }
}

// Ranges are in minutes but LevelFor takes seconds. 1799 s is just under 30 minutes and stays at
// level 1, while 1800 s is exactly 30 and gives level 2, so the upper bound is exclusive. 60000 s
// is 1000 minutes, past every range, and falls back to level 3. That row is added first, so the
// fallback must compare levels and not take the last row.
TEST(ServerTablesTest, LevelLookupTakesTheFirstRangeAndFallsBackToTheHighestLevel) {
    ServerTables tables;
    // Removes any rows a new ServerTables starts with, so that only the three below decide the
    // result.
    tables.Role.clear_levelcfg();
    const struct {
        int Level;
        float From, To;
    } levels[] = {{3, 90, 999}, {1, 0, 30}, {2, 30, 90}};
    for (const auto& l : levels) {
        auto* level = tables.Role.add_levelcfg();
        level->set_level(l.Level);
        level->set_onlineminute(l.From);
        level->set_maxonlineminute(l.To);
    }
    EXPECT_EQ(tables.LevelFor(0).level(), 1);
    EXPECT_EQ(tables.LevelFor(1799).level(), 1);
    EXPECT_EQ(tables.LevelFor(1800).level(), 2);
    EXPECT_EQ(tables.LevelFor(5400).level(), 3);
    EXPECT_EQ(tables.LevelFor(1000 * 60).level(), 3);
}

TEST(ServerTablesTest, MissingContentPackGivesDefaultsAndTheBuiltPackIsRead) {
    const ServerTables bare = ServerTables::Load("/nonexistent-assets");
    EXPECT_GT(bare.Global.initgold(), 0);
    EXPECT_GT(bare.LevelFor(0).maxblood(), 0);
    EXPECT_GE(bare.RoomTypes.list_size(), 2);

    const char* built = std::getenv("SHOREWILD_ASSETS");
    // Skipping returns from the test here, but the checks on the defaults above have already run
    // and still count.
    if (!built || !ServerTables::ReadAsset(built, "room_cfg")) {
        GTEST_SKIP() << "the content pack has no room table in this build";
    }
    const ServerTables pack = ServerTables::Load(built);
    // Rooms is left untouched, so the list is derived from the pack's room table and must have one
    // room for each of its rows.
    ServerSettings settings;
    const auto rooms = settings.ResolveRooms(pack);
    ASSERT_TRUE(rooms);
    ASSERT_EQ(static_cast<int>(rooms->size()), pack.RoomTypes.list_size());
    for (const auto& room : *rooms) {
        EXPECT_NE(pack.RoomType(room.Type), nullptr) << room.ID;
        EXPECT_GT(room.MaxPlayers, 0);
    }
}

// Writes each JSON text to its own temporary file and removes them all when the test ends. The
// process id keeps test processes running at the same time apart, and the counter separates files
// within one test, as it restarts at 0 with each new fixture.
class RoomsSettingTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& text) {
        const auto file =
            std::filesystem::temp_directory_path() /
            ("sw-rooms-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(file) << text;
        files.push_back(file);
        return file;
    }
    ~RoomsSettingTest() override {
        for (const auto& file : files) {
            std::filesystem::remove(file);
        }
    }
    std::vector<std::filesystem::path> files;
    int counter = 0;
};

TEST_F(RoomsSettingTest, RoomsFileAcceptsNamesAndNumbersAndRefusesBadRooms) {
    // A type may be given by name or by number, maxPlayers may be left out, and rooms keep the
    // order of the file, so id 3 stays ahead of id 1.
    const auto rooms = ServerSettings::LoadRoomsFile(
        Write(R"({"rooms": [{"id": 3, "type": "GTTeam", "maxPlayers": 4}, {"id": 1, "type": 1}]})"));
    ASSERT_TRUE(rooms);
    ASSERT_EQ(rooms->size(), 2u);
    EXPECT_EQ((*rooms)[0].ID, 3);
    EXPECT_EQ((*rooms)[0].Type, pbcomm::GTTeam);
    EXPECT_EQ((*rooms)[0].MaxPlayers, 4);
    EXPECT_EQ((*rooms)[1].Type, pbcomm::GTMelee);

    // Each text breaks a different rule, and a single bad room refuses the whole file.
    for (const char* bad : {
             "not json",
             R"({"rooms": {}})",
             R"({"rooms": [{"type": "GTMelee"}]})",
             R"({"rooms": [{"id": 1, "type": "GTNope"}]})",
             R"({"rooms": [{"id": 1, "type": 7}]})",
             R"({"rooms": [{"id": 0, "type": 1}]})",
             R"({"rooms": [{"id": 1, "type": 1, "maxPlayers": -1}]})",
             R"({"rooms": [{"id": 1, "type": 1, "maxPlayers": "many"}]})",
         }) {
        EXPECT_FALSE(ServerSettings::LoadRoomsFile(Write(bad))) << bad;
    }
    // An unreadable path is refused like bad content, unlike a missing content pack, which yields
    // default tables.
    EXPECT_FALSE(ServerSettings::LoadRoomsFile("/nonexistent/rooms.json"));
}

TEST(RoomsResolveTest, DefaultsFollowTheRoomTableAndBadSettingsAreRefused) {
    const ServerTables tables;
    ServerSettings settings;
    const auto defaults = settings.ResolveRooms(tables);
    ASSERT_TRUE(defaults);
    ASSERT_EQ(static_cast<int>(defaults->size()), tables.RoomTypes.list_size());
    // With no rooms set, row i of the room table becomes the room with id i + 1, taking its type
    // and player limit from that row.
    for (std::size_t i = 0; i < defaults->size(); ++i) {
        EXPECT_EQ((*defaults)[i].ID, static_cast<int>(i) + 1);
        EXPECT_EQ((*defaults)[i].Type, tables.RoomTypes.list(static_cast<int>(i)).type());
        EXPECT_EQ((*defaults)[i].MaxPlayers, tables.RoomTypes.list(static_cast<int>(i)).maxcount());
    }

    settings.Rooms = {{1, pbcomm::GTMelee, 0}, {1, pbcomm::GTTeam, 0}};
    EXPECT_FALSE(settings.ResolveRooms(tables)) << "repeated id";
    settings.Rooms = {{1, pbcomm::GTTest, 0}};
    EXPECT_FALSE(settings.ResolveRooms(tables)) << "a game type the client cannot list";
    // Ids run from 1 without repeats and the type is one accepted elsewhere, so the count, one
    // above MaxRooms, is the only reason left for the refusal.
    settings.Rooms.assign(ServerSettings::MaxRooms + 1, {});
    for (std::size_t i = 0; i < settings.Rooms.size(); ++i) {
        settings.Rooms[i] = {static_cast<std::int32_t>(i + 1), pbcomm::GTMelee, 0};
    }
    EXPECT_FALSE(settings.ResolveRooms(tables)) << "too many rooms for one lobby frame";
}

}  // namespace
}  // namespace sw

namespace sw {
namespace {

// A connection closed while its input was being handled (a failed reply closes it) takes no
// further commands: a later room entry would leave a player in the room that nothing removes.
TEST(GameServerDispatchTest, AClosedConnectionTakesNoFurtherCommands) {
    asio::io_context io;
    GameServer server;
    int handled = 0;
    server.Register(protocol::Ping, EAccess::Anyone, [&](Session&, std::span<const std::uint8_t>) { ++handled; });
    // The socket is never opened and the io_context never run: Dispatch is called directly, so the
    // test needs no network.
    asio::ip::tcp::socket socket(io);
    auto session = std::make_shared<Session>(
        1, std::move(socket), [](Session&, std::int16_t, std::span<const std::uint8_t>) {}, [](Session&) {});
    // The first call shows that the handler is reachable for this session, so an unchanged count
    // after Close can only come from the closed state. The shared_ptr held here keeps the session
    // alive for the second call.
    server.Dispatch(*session, protocol::Ping, {});
    EXPECT_EQ(handled, 1);
    session->Close("reply failed");
    server.Dispatch(*session, protocol::Ping, {});
    EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace sw
