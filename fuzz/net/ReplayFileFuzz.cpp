// The session recording's reader under arbitrary bytes: it never reads past the input, and a
// file it accepts writes back, record for record, to bytes that read the same again.
#include "net/SessionRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = sw::SessionRecord::Parse(std::span(data, size));
    auto* recording = std::get_if<sw::SessionRecording>(&parsed);
    if (recording == nullptr) {
        if (std::get<sw::SessionRecordError>(parsed).Offset > size) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> again = sw::SessionRecord::Header(recording->ProgramVersion);
    for (const sw::SessionRecordEntry& record : recording->Records) {
        switch (record.Kind) {
            case sw::ERecordKind::Received:
            case sw::ERecordKind::Sent:
                sw::SessionRecord::AppendFrame(again, record.Kind, record.Time, record.Cmd, record.Payload);
                break;
            case sw::ERecordKind::SessionStart:
                sw::SessionRecord::AppendSessionStart(again, record.Time, *record.Start);
                break;
            case sw::ERecordKind::SessionEnd:
                sw::SessionRecord::AppendSessionEnd(again, record.Time);
                break;
        }
    }
    // The format version is this program's own, so only a version-1 file writes back byte for byte.
    auto reread = sw::SessionRecord::Parse(again);
    auto* second = std::get_if<sw::SessionRecording>(&reread);
    if (second == nullptr || second->Records.size() != recording->Records.size()) std::abort();
    for (std::size_t i = 0; i < second->Records.size(); ++i) {
        const auto& a = recording->Records[i];
        const auto& b = second->Records[i];
        if (a.Kind != b.Kind || a.Time != b.Time || a.Cmd != b.Cmd || a.Payload != b.Payload ||
            a.Start.has_value() != b.Start.has_value())
            std::abort();
        if (a.Start && (a.Start->PlayerState != b.Start->PlayerState || a.Start->TablesHash != b.Start->TablesHash))
            std::abort();
    }
    return 0;
}
