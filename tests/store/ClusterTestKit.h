// What the tests of several shards on one database share: the content pack, a request and its
// reply on a test peer, a page of the market, a purchase, and a bounded wait for news that comes
// on the servers' own threads.
#pragma once

#include "tests/server/TestPeer.h"

#include "Protocol.pb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace sw::test {

// The built content pack (SHOREWILD_ASSETS, else the build's).
std::filesystem::path Assets();

// Sends `request` and waits for the reply of the same command; an empty reply (and a failure)
// when none comes.
template <typename Reply, typename Request>
Reply Ask(TestPeer& peer, protocol::EClientMsg cmd, const Request& request) {
    peer.Send(cmd, request);
    const auto reply = peer.ReceiveCmd(cmd);
    EXPECT_TRUE(reply) << protocol::EClientMsg_Name(cmd);
    return reply ? reply->As<Reply>() : Reply{};
}

protocol::MallDataResp Page(TestPeer& peer, protocol::EMallType type, int page = 1);
protocol::MallBuyResp Buy(TestPeer& peer, std::int64_t id, protocol::EMallType type);

// Asks until `ready` holds, for at most `seconds` (the news comes on the servers' own threads).
bool Eventually(const std::function<bool()>& ready, int seconds = 10);

}  // namespace sw::test
