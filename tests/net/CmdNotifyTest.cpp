// The dispatcher: one callback per command, silent drops, caught and logged failures, and
// callbacks that change the registrations while they run.
#include "net/CmdNotify.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sw {
namespace {

// Checks command dispatch through a local CmdNotify in each test, with no network or engine.
// Callbacks record their runs in captured locals, and Pkg supplies packages with an empty payload
// because only the command selects the callback. Each test registers first, then passes packages
// by pointer to DoCallBack, and reads the counters or captured log last.
Package Pkg(protocol::EClientMsg cmd) { return Package(cmd, std::vector<std::uint8_t>{}); }

TEST(CmdNotify, UnregisteredCommandIsDroppedWithoutALogLine) {
    LogCapture log;
    CmdNotify notify;
    int calls = 0;
    notify.RegisterCallBack(protocol::ReqLogin, [&](const Package&) { ++calls; });
    Package other = Pkg(protocol::GameEvent);
    notify.DoCallBack(&other);
    notify.DoCallBack(nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(CmdNotify, FailingCallbackIsLoggedWithCommandNameAndDispatchGoesOn) {
    LogCapture log;
    CmdNotify notify;
    int later = 0;
    notify.RegisterCallBack(protocol::ReqLogin, [](const Package&) { throw std::runtime_error("bad cookie field"); });
    // An int carries no what() text, so the expected log line ends in "unknown error" instead of a
    // message.
    notify.RegisterCallBack(protocol::IntoRoom, [](const Package&) { throw 7; });
    notify.RegisterCallBack(protocol::ReqRoomInfos, [&](const Package&) { ++later; });
    // The throwing commands go first: later reaches 1 only if neither exception escapes
    // DoCallBack.
    for (auto cmd : {protocol::ReqLogin, protocol::IntoRoom, protocol::ReqRoomInfos}) {
        Package pkg = Pkg(cmd);
        notify.DoCallBack(&pkg);
    }
    auto lines = log.Lines();
    // Stops the test here on a wrong count, since lines[0] and lines[1] are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Text, "ReqLogin: bad cookie field");
    EXPECT_EQ(lines[0].Level, ELogLevel::Error);
    EXPECT_EQ(lines[1].Text, "IntoRoom: unknown error");
    EXPECT_EQ(later, 1);
}

TEST(CmdNotify, SecondRegistrationIsRefusedUntilTheFirstIsRemoved) {
    CmdNotify notify;
    int first = 0, second = 0;
    notify.RegisterCallBack(protocol::MallBuy, [&](const Package&) { ++first; });
    // The refused callback must not replace the first: the next dispatch gives first = 1, second =
    // 0.
    EXPECT_THROW(notify.RegisterCallBack(protocol::MallBuy, [&](const Package&) { ++second; }), std::logic_error);
    Package pkg = Pkg(protocol::MallBuy);
    notify.DoCallBack(&pkg);
    notify.UnRegisterCallBack(protocol::MallBuy);
    notify.UnRegisterCallBack(protocol::MallBuy);  // nothing left to remove: no effect
    notify.RegisterCallBack(protocol::MallBuy, [&](const Package&) { ++second; });
    notify.DoCallBack(&pkg);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(CmdNotify, CallbackMayRemoveItselfAndRegisterAnotherWhileRunning) {
    CmdNotify notify;
    std::vector<std::string> seen;
    auto big = std::make_shared<std::string>(1000, 'x');  // captured state that must outlive removal
    notify.RegisterCallBack(protocol::ReqLogin, [&, big](const Package&) {
        // Removal has to precede the new registration, as a command that still has a callback
        // refuses another.
        notify.UnRegisterCallBack(protocol::ReqLogin);
        notify.RegisterCallBack(protocol::ReqLogin, [&](const Package&) { seen.push_back("second"); });
        // Reads big from the running closure after its registration is gone, so dispatch must keep
        // the closure alive until it returns.
        seen.push_back("first " + std::to_string(big->size()));
    });
    Package pkg = Pkg(protocol::ReqLogin);
    notify.DoCallBack(&pkg);
    notify.DoCallBack(&pkg);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1000", "second"}));
}

}  // namespace
}  // namespace sw
