// A headless client started as a child process in driver mode, spoken to over its stdin and
// stdout one JSON line at a time, the way outside acceptance checks and bots drive it.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sw::e2e {

class DriverProcess {
public:
    // Starts `program` with `args` (after the program name). Throws when it cannot be started.
    DriverProcess(const std::filesystem::path& program, const std::vector<std::string>& args);
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Sends one request (an "id" is added) and returns its answer. Throws when no answer line
    // arrives within `timeoutSeconds` of wall-clock time or the process has gone.
    nlohmann::json Request(nlohmann::json request, double timeoutSeconds = 120.0);

    // Sends "quit" and waits for the exit; returns the exit code (-1 if it had to be killed).
    int Quit(double timeoutSeconds = 30.0);
    bool Running();
    // Sends signal `sig` and waits for the exit; returns the exit code (-1 if it had to be
    // killed or ended by a signal).
    int Signal(int sig, double timeoutSeconds = 30.0);
    // Sends signal `sig` and returns at once.
    void Notify(int sig);
    // Waits for the process to end by itself; the exit code, or -1 if it had to be killed.
    int Wait(double timeoutSeconds = 30.0) { return WaitExit(timeoutSeconds); }
    // Reads the process's log until it holds `fragment`; false when the process ended or the
    // wall-clock time-out passed first.
    bool WaitForLog(const std::string& fragment, double timeoutSeconds = 60.0);

    // Everything the process wrote to stderr so far (its log), for failure messages.
    std::string Stderr() const;

private:
    std::string ReadLine(double timeoutSeconds);
    void DrainStderr();
    int WaitExit(double timeoutSeconds);

    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    int errFromChild = -1;
    std::string pending;
    std::string errText;
    int nextId = 1;
    int exitCode = -1;
    bool exited = false;
};

}  // namespace sw::e2e
