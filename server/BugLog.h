// Error reports posted by clients, appended to a file as one JSON object per line (time, peer,
// game, text). Reports are capped in size so a client cannot fill the disk with one post (the
// HTTP layer already refuses forms above 8 KiB with 413), and the file is capped too: before a
// report would take it past its cap, it moves aside to <file>.1 (replacing the older one) and
// a new file is begun, so the two hold at most twice the cap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace sw {

class BugLog {
public:
    static constexpr std::size_t MaxReportBytes = std::size_t{8} * 1024;

    // `maxFileBytes` 0: the file is never moved aside.
    explicit BugLog(std::filesystem::path file, std::uintmax_t maxFileBytes = 0);

    // False (logged) when the file cannot be written. Longer texts are cut at MaxReportBytes.
    bool Append(std::string_view peer, std::string_view game, std::string_view text);
    // The file is opened by its name for each report, so one moved away (log rotation) is
    // followed at the next report. Reopen opens it at once, made if missing (mode 0600), and
    // says in the log whether it can be written: the server's answer to SIGHUP. False (logged)
    // when it cannot.
    bool Reopen();

    const std::filesystem::path& File() const { return file; }
    // Where the file moves when it is full.
    std::filesystem::path RotatedFile() const { return file.string() + ".1"; }

private:
    std::filesystem::path file;
    std::uintmax_t maxFileBytes;
    std::mutex writeMutex;
};

}  // namespace sw
