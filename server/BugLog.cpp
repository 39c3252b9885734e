#include "server/BugLog.h"

#include "server/ServerLog.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>

namespace sw {

BugLog::BugLog(std::filesystem::path file) : file(std::move(file)) {}

bool BugLog::Append(std::string_view peer, std::string_view game, std::string_view text) {
    nlohmann::json line;
    line["time"] =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    line["peer"] = peer;
    line["game"] = game.substr(0, 64);
    line["wlog"] = text.substr(0, MaxReportBytes);
    // Invalid UTF-8 from a client is replaced, never allowed to throw.
    const std::string encoded = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::lock_guard lock(writeMutex);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (!out || !(out << encoded << '\n') || !out.flush()) {
        ServerLog::Error("cannot append the error report to " + file.string());
        return false;
    }
    return true;
}

}  // namespace sw
