// The HTTP side of a test server: answers discovery with its own address as the gate and the
// version query with the TCP test peer's port, both as Base64-encoded JSON like the real gate.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <thread>

namespace sw::test {

class TestGate {
public:
    explicit TestGate(std::uint16_t gamePort);
    ~TestGate();

    // "http://127.0.0.1:<port>" and "127.0.0.1:<port>".
    std::string Base() const { return "http://" + Address(); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

}  // namespace sw::test
