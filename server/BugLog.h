// Error reports posted by clients, appended to a file as one JSON object per line (time, peer,
// game, text). Reports are capped in size so a client cannot fill the disk with one post (the
// HTTP layer already refuses forms above 8 KiB with 413).
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace sw {

class BugLog {
public:
    static constexpr std::size_t MaxReportBytes = std::size_t{8} * 1024;

    explicit BugLog(std::filesystem::path file);

    // False (logged) when the file cannot be written. Longer texts are cut at MaxReportBytes.
    bool Append(std::string_view peer, std::string_view game, std::string_view text);

    const std::filesystem::path& File() const { return file; }

private:
    std::filesystem::path file;
    std::mutex writeMutex;
};

}  // namespace sw
