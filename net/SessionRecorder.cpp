#include "net/SessionRecorder.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace sw {

std::unique_ptr<SessionRecorder> SessionRecorder::Open(const std::filesystem::path& path,
                                                       std::string_view programVersion, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path.string() + ": " + std::generic_category().message(errno);
        return nullptr;
    }
    const std::vector<std::uint8_t> header = SessionRecord::Header(programVersion);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size() || std::fflush(file) != 0) {
        error = "cannot write " + path.string() + ": " + std::generic_category().message(errno);
        std::fclose(file);
        return nullptr;
    }
    std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(file));
    recorder->written = header.size();
    return recorder;
}

SessionRecorder::SessionRecorder(std::FILE* output) : file(output), writer([this] { WriterLoop(); }) {}

SessionRecorder::~SessionRecorder() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    writer.join();
    std::fclose(file);
}

void SessionRecorder::Received(double time, std::int16_t cmd, std::span<const std::uint8_t> payload) {
    scratch.clear();
    SessionRecord::AppendFrame(scratch, ERecordKind::Received, time, cmd, payload);
    Append(scratch);
}

void SessionRecorder::Sent(double time, std::int16_t cmd, std::span<const std::uint8_t> payload) {
    scratch.clear();
    SessionRecord::AppendFrame(scratch, ERecordKind::Sent, time, cmd, payload);
    Append(scratch);
}

void SessionRecorder::SessionStart(double time, const SessionStartData& start) {
    scratch.clear();
    SessionRecord::AppendSessionStart(scratch, time, start);
    Append(scratch);
}

void SessionRecorder::SessionEnd(double time) {
    scratch.clear();
    SessionRecord::AppendSessionEnd(scratch, time);
    Append(scratch);
    Flush();
}

void SessionRecorder::Append(const std::vector<std::uint8_t>& record) {
    std::lock_guard lock(mutex);
    pending.insert(pending.end(), record.begin(), record.end());
}

void SessionRecorder::Flush() {
    {
        std::lock_guard lock(mutex);
        flushAsked = true;
    }
    wake.notify_one();
}

std::uint64_t SessionRecorder::BytesWritten() const {
    std::lock_guard lock(mutex);
    return written;
}

bool SessionRecorder::Failed() const {
    std::lock_guard lock(mutex);
    return failed;
}

void SessionRecorder::WriterLoop() {
    std::vector<std::uint8_t> out;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait_for(lock, FlushEvery, [this] { return flushAsked || stopping; });
        const bool last = stopping;
        flushAsked = false;
        out.clear();
        out.swap(pending);
        if (out.empty() && !last) continue;
        // The file is written without the lock: the frame goes on appending meanwhile.
        lock.unlock();
        bool ok = out.empty() || std::fwrite(out.data(), 1, out.size(), file) == out.size();
        ok = std::fflush(file) == 0 && ok;
        const int error = errno;
        lock.lock();
        if (ok) {
            written += out.size();
        } else if (!failed) {
            failed = true;
            Log::Error("session recording: a write failed (" + std::generic_category().message(error) +
                       "); the recording is incomplete");
        }
        if (last && pending.empty()) return;
    }
}

}  // namespace sw
