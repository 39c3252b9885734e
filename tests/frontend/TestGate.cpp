#include "tests/frontend/TestGate.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <stdexcept>

namespace sw::test {

namespace {

std::string Base64Json(const nlohmann::json& value) {
    const std::string text = value.dump();
    std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

}  // namespace

TestGate::TestGate(std::uint16_t gamePort) {
    if (sodium_init() < 0) throw std::runtime_error("test gate: libsodium did not start");
    server.Get("/api/ServerAddress.php", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(Base64Json({{"server", Address()}}), "text/plain");
    });
    server.Get("/gate", [gamePort](const httplib::Request&, httplib::Response& res) {
        res.set_content(Base64Json({{"server", "127.0.0.1"}, {"port", gamePort}}), "text/plain");
    });
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test gate: cannot bind");
    // The socket already listens, so the client may connect before the thread runs.
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() before the loop runs would be lost and the join would hang.
    while (!server.is_running()) std::this_thread::yield();
}

TestGate::~TestGate() {
    server.stop();
    if (thread.joinable()) thread.join();
}

}  // namespace sw::test
