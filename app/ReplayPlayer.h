// Plays a session recording back (`--replay FILE`): starts straight into the recorded room with
// a replay hub (no server), and hands the hub the recorded frames when the playback clock
// reaches their times, so they go through the hub's drain and dispatch as the network's did.
// The local player's own movement and animation reports, which the server never echoed, move
// the local role as reports move a remote one. Pause, speed (x0.25 to x8) and seek; a seek restarts the room
// scene and feeds everything up to the point again (SeekStep decides how fast).
//
// The playback clock starts when the room scene has started (its handlers are there), as the
// recording's session started: a frame recorded t seconds after the session start is handed in
// at the first tick t seconds of playback after the scene's start.
#pragma once

#include "net/SessionRecord.h"

#include <cstddef>
#include <optional>
#include <string>

namespace sw {

class Client;
class Engine;

class ReplayPlayer {
public:
    static constexpr double MinSpeed = 0.25;
    static constexpr double MaxSpeed = 8.0;
    static constexpr const char* StartScene = "Replay";

    // Room session number `session` (from 1) of the recording; none, with `error` filled, when
    // it holds fewer (the error says how many it holds) or the session was recorded with other
    // tables than these (`tablesHash`).
    static std::optional<ReplayPlayer> Prepare(SessionRecording recording, std::uint64_t tablesHash,
                                               std::string& error, std::size_t session = 1);

    // Registers the start scene (message boxes, the replay hub) and the island scene's replay
    // builder (the player as the session began, then the island), and the window's keys.
    // The player must outlive the engine's frames.
    void Install(Engine& engine);

    // Seconds of the session: from its start to its end (or its last record).
    double Duration() const { return duration; }
    // Seconds of playback since the session's start.
    double Position() const { return clock; }
    bool Paused() const { return paused; }
    double Speed() const { return speed; }
    bool Seeking() const { return seekTarget.has_value(); }
    // Every record of the session has been handed in.
    bool Ended() const { return next >= end; }

    void SetPaused(bool value) { paused = value; }
    // Clamped to MinSpeed..MaxSpeed.
    void SetSpeed(double value);
    // Restarts the room scene and plays up to `seconds` (clamped to the session) at full speed.
    void Seek(double seconds);
    // Seconds of recording played per frame while seeking: 0 plays it frame by frame as
    // recorded (the headless runner then runs its frames back to back), more catches up in
    // fewer frames (the window, whose frames take real time).
    void SetSeekStep(double seconds) { seekStep = seconds; }

    // Frames and reports handed to the hub so far (since the last restart).
    std::size_t Fed() const { return fed; }

private:
    ReplayPlayer() = default;
    void BuildStart(Engine& engine);
    void BuildIsland(Engine& engine);
    void OnSceneStarted(Engine& engine);
    void Feed(Engine& engine);
    void HandKeys(Engine& engine);
    void FeedRecord(Client& hub, const SessionRecordEntry& record);

    Engine* owner = nullptr;  // set by Install
    SessionRecording recording;
    SessionStartData start;
    std::size_t first = 0;  // the first record after the session start
    std::size_t end = 0;    // one past the session's last record
    double startTime = 0.0;
    double duration = 0.0;

    std::size_t next = 0;
    bool playing = false;  // the room scene has started
    double clock = 0.0;
    double lastFrameTime = 0.0;
    double speed = 1.0;
    bool paused = false;
    std::optional<double> seekTarget;
    double seekStep = 0.0;
    std::size_t fed = 0;
    bool endLogged = false;
};

}  // namespace sw
