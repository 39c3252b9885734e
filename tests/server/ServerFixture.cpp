#include "tests/server/ServerFixture.h"

#include <cstdlib>
#include <stdexcept>

namespace sw::test {

ServerFixture::ServerFixture() {
    // mkdtemp replaces the six X's in place, so the string must be writable, and it holds the real
    // folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "sw-server-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir = pattern;
    std::filesystem::create_directories(dir / "assets");
    settings.HttpPort = 0;
    settings.TcpPort = 0;
    settings.DatabasePath = dir / "accounts.db";
    settings.BugLogPath = dir / "bugs.log";
    settings.AssetsDir = dir / "assets";
    settings.Rooms = {{5, pbcomm::GTMelee, 0}, {2, pbcomm::GTTeam, 2}, {9, pbcomm::GTHat, 0}};
}

// The server stops first so that it is no longer using the database and log when their folder
// goes. The error_code overload keeps a failed removal from throwing out of the destructor.
ServerFixture::~ServerFixture() {
    StopServer();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void ServerFixture::StartServer() {
    server = std::make_unique<LocalServer>(settings);
    // A fatal assertion leaves only this function. The server pointer stays set after a failed
    // start, so StopServer still runs on it.
    ASSERT_TRUE(server->Start());
}

void ServerFixture::StopServer() {
    // Resetting the pointer makes a second call do nothing, so a test may stop the server itself
    // before the destructor does.
    if (server) {
        server->Stop();
        server.reset();
    }
}

std::unique_ptr<TestPeer> ServerFixture::Connect() {
    auto peer = std::make_unique<TestPeer>(server->TcpPort());
    EXPECT_TRUE(peer->IsConnected());
    gatemsg::RequestCheckVersion check;
    check.set_version(clientVersion);
    peer->Send(protocol::CheckVersion, check);
    const auto reply = peer->ReceiveCmd(protocol::CheckVersion);
    EXPECT_TRUE(reply && reply->As<gatemsg::CheckViersionRes>().ischeck());
    return peer;
}

gatemsg::ResponseRegister ServerFixture::Register(TestPeer& peer, const std::string& name) {
    gatemsg::RequestRegister request;
    request.set_rolename(name);
    request.set_deviceid("device-" + name);
    request.set_devicename("test device");
    request.set_devicemodel("loopback");
    peer.Send(protocol::ReqRegister, request);
    const auto reply = peer.ReceiveCmd(protocol::ReqRegister);
    if (!reply) {
        // ASSERT macros need a function returning void, so the failure is recorded by hand and an
        // empty reply returned.
        ADD_FAILURE() << "no registration reply";
        return {};
    }
    return reply->As<gatemsg::ResponseRegister>();
}

gatemsg::LoginResponse ServerFixture::Login(TestPeer& peer, const std::string& cookie) {
    gatemsg::RequestLogin request;
    request.set_cookie(cookie);
    peer.Send(protocol::ReqLogin, request);
    const auto reply = peer.ReceiveCmd(protocol::ReqLogin);
    if (!reply) {
        ADD_FAILURE() << "no login reply";
        return {};
    }
    return reply->As<gatemsg::LoginResponse>();
}

std::unique_ptr<TestPeer> ServerFixture::Player(const std::string& name, std::string* cookie) {
    auto peer = Connect();
    const auto registered = Register(*peer, name);
    EXPECT_EQ(registered.error(), gatemsg::NonErr) << name;
    EXPECT_TRUE(Login(*peer, registered.cookie()).state()) << name;
    if (cookie) {
        *cookie = registered.cookie();
    }
    return peer;
}

roommsg::IntoRoomResponse ServerFixture::Enter(TestPeer& peer, int room, roommsg::EIntoRoomType type) {
    roommsg::IntoRoomRequest request;
    request.set_roomid(room);
    request.set_intotype(type);
    peer.Send(protocol::IntoRoom, request);
    const auto reply = peer.ReceiveCmd(protocol::IntoRoom);
    if (!reply) {
        ADD_FAILURE() << "no room reply";
        return {};
    }
    return reply->As<roommsg::IntoRoomResponse>();
}

std::unique_ptr<AccountStore> ServerFixture::OpenStore() {
    auto store = settings.DatabaseUrl.empty() ? AccountStore::Open(settings.DatabasePath)
                                              : AccountStore::OpenPostgres(settings.DatabaseUrl);
    EXPECT_TRUE(store);
    return store;
}

}  // namespace sw::test
