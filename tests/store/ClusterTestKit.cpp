#include "tests/store/ClusterTestKit.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace sw::test {

std::filesystem::path Assets() {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    return assets ? assets : SHOREWILD_DEFAULT_ASSETS;
}

protocol::MallDataResp Page(TestPeer& peer, protocol::EMallType type, int page) {
    protocol::ReqMallData request;
    request.set_type(type);
    request.set_page(page);
    return Ask<protocol::MallDataResp>(peer, protocol::MallRequest, request);
}

protocol::MallBuyResp Buy(TestPeer& peer, std::int64_t id, protocol::EMallType type) {
    protocol::ReqMallBuy request;
    request.set_id(static_cast<std::int32_t>(id));
    request.set_type(type);
    return Ask<protocol::MallBuyResp>(peer, protocol::MallBuy, request);
}

bool Eventually(const std::function<bool()>& ready, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace sw::test
