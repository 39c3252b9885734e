#include "server/BugLog.h"

#include "server/ServerLog.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

BugLog::BugLog(std::filesystem::path file, std::uintmax_t maxFileBytes)
    : file(std::move(file)), maxFileBytes(maxFileBytes) {}

bool BugLog::Reopen() {
    std::lock_guard lock(writeMutex);
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ServerLog::Error("cannot reopen the error-report log " + file.string() + ": " +
                         std::error_code(errno, std::generic_category()).message());
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    ServerLog::Info("reopened the error-report log " + file.string());
    return true;
}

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
    // Reports carry what players wrote and where from: for the server's owner only.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ServerLog::Error("cannot append the error report to " + file.string());
        return false;
    }
    ::fchmod(fd, 0600);
    const std::string record = encoded + '\n';
    struct stat status {};
    if (maxFileBytes > 0 && ::fstat(fd, &status) == 0 && status.st_size > 0 &&
        static_cast<std::uintmax_t>(status.st_size) + record.size() > maxFileBytes) {
        // The full file moves aside and the report begins a new one. A rename that fails (the
        // folder is not writable) leaves the file growing rather than losing the report.
        ::close(fd);
        std::error_code error;
        std::filesystem::rename(file, RotatedFile(), error);
        if (error) {
            ServerLog::Error("cannot move the full error-report log " + file.string() +
                             " aside: " + error.message());
        }
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            ServerLog::Error("cannot append the error report to " + file.string());
            return false;
        }
        ::fchmod(fd, 0600);
    }
    std::size_t written = 0;
    while (written < record.size()) {
        const ssize_t n = ::write(fd, record.data() + written, record.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written != record.size()) {
        ServerLog::Error("cannot append the error report to " + file.string());
        return false;
    }
    return true;
}

}  // namespace sw
