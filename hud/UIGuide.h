// The new player's guide: the first notices say what to do next ("先采集石头…"), one step
// after another, from the global table's Guide (texts in the table, not here). A step's text
// shows when it becomes the current one and again a few times while it stays undone; a step is
// done once the bag holds its prop. Only a player that enters with (almost) no time online —
// new or restarted — is guided.
#pragma once

#include "PbCfg.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <cstddef>
#include <functional>
#include <google/protobuf/repeated_field.h>

namespace sw {

class Text;

class UIGuide : public Component {
public:
    static constexpr double CheckPeriod = 1.0;
    static constexpr double ShowSeconds = 8.0;     // a notice stays this long
    static constexpr double RemindPeriod = 45.0;   // an undone step is said again after this
    static constexpr int Reminders = 2;            // at most this many times
    static constexpr float NewPlayerSeconds = 120; // online time at entry that counts as new

    using Steps = google::protobuf::RepeatedPtrField<pbcfg::GuideStep>;
    // The first step from `from` on whose prop the bag does not hold (`holds`), or the count of
    // steps when all are done. Done steps stay done: the stones used up do not bring back
    // "collect stones".
    static std::size_t Progress(const Steps& steps, std::size_t from, const std::function<bool(int)>& holds);

    Handle<Text> line;
    Handle<GameObject> back;  // shown while a notice is

    std::size_t Current() const { return current; }

protected:
    void Start() override;

private:
    void Check();

    bool guiding = false;
    std::size_t current = 0;
    bool shownOnce = false;
    int remindersLeft = 0;
    double shownAt = -1;
};

}  // namespace sw
