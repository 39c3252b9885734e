// Writes a session recording (`--record FILE`) without holding the frame up: the hub hands each
// frame it dispatches to Received (and the local player's own reports to Sent), which only
// append to a buffer in memory; a writer thread of its own puts the buffer into the file every
// FlushEvery, and at once when asked (Flush: on leaving a room) and when the recorder goes (at
// exit). A crash loses at most the last few seconds. The record layout is SessionRecord's.
#pragma once

#include "net/SessionRecord.h"

#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace sw {

class SessionRecorder {
public:
    static constexpr std::chrono::seconds FlushEvery{2};
    // What an engine keeps of its recorder (in its services): the hubs it makes record into it.
    struct EngineState {
        std::shared_ptr<SessionRecorder> Live;
    };

    // Creates (or truncates) `path` and writes the header; none, with `error` filled, when the
    // file cannot be made.
    static std::unique_ptr<SessionRecorder> Open(const std::filesystem::path& path, std::string_view programVersion,
                                                 std::string& error);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    void Received(double time, std::int16_t cmd, std::span<const std::uint8_t> payload);
    void Sent(double time, std::int16_t cmd, std::span<const std::uint8_t> payload);
    void SessionStart(double time, const SessionStartData& start);
    void SessionEnd(double time);
    // Asks the writer to write what is buffered now; does not wait for it.
    void Flush();
    // Bytes handed to the file so far, and whether a write failed (logged once).
    std::uint64_t BytesWritten() const;
    bool Failed() const;

private:
    explicit SessionRecorder(std::FILE* file);
    void Append(const std::vector<std::uint8_t>& record);
    void WriterLoop();

    std::FILE* file;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> scratch;  // the frame's record, built outside the lock
    std::uint64_t written = 0;
    bool flushAsked = false;
    bool stopping = false;
    bool failed = false;
    std::thread writer;  // last: started once everything it reads exists
};

}  // namespace sw
