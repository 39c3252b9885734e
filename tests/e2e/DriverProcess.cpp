#include "tests/e2e/DriverProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sw::e2e {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

DriverProcess::DriverProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps the raw pipe ends out of the child; the dup2 copies on descriptors 0 to
    // 2 do not inherit the flag. Otherwise the child would hold a write end of its own stdin and
    // never see it close.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> argvStrings{program.string()};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvStrings, which must not change or go away before the spawn
    // call.
    for (auto& arg : argvStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Returns the error number directly instead of setting errno, hence strerror(rc) below.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends whether or not the spawn worked. With out[1] still open
    // here, reading stdout would never report end of file after the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
    }
    toChild = in[1];
    fromChild = out[0];
    errFromChild = err[0];
    // DrainStderr reads until nothing is left, which would hang on a blocking descriptor.
    fcntl(fromChild, F_SETFL, O_NONBLOCK);
    fcntl(errFromChild, F_SETFL, O_NONBLOCK);
    // Applies to the whole test process. Writing to a child that has gone then fails with an
    // error, which Request turns into an exception, instead of ending the tests.
    signal(SIGPIPE, SIG_IGN);
}

DriverProcess::~DriverProcess() {
    if (!exited && pid > 0) {
        kill(pid, SIGKILL);
        WaitExit(5.0);
    }
    for (int fd : {toChild, fromChild, errFromChild})
        if (fd >= 0) close(fd);
}

// Overwrites any id in the request with the next number. The timeout covers waiting for the
// answer, not the write.
nlohmann::json DriverProcess::Request(nlohmann::json request, double timeoutSeconds) {
    int id = nextId++;
    request["id"] = id;
    std::string line = request.dump() + "\n";
    const char* data = line.data();
    std::size_t left = line.size();
    // A pipe may accept only part of the line, so the rest is sent in further rounds.
    while (left > 0) {
        ssize_t written = write(toChild, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("driver stdin closed; log:\n" + Stderr());
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    auto start = Clock::now();
    while (true) {
        // Skipped lines use up the same allowance: with 5 seconds given and 2 spent, the next read
        // gets 3.
        double remaining = timeoutSeconds - SecondsSince(start);
        std::string answerLine = ReadLine(remaining);
        auto answer = nlohmann::json::parse(answerLine, nullptr, false);
        if (answer.is_discarded())
            throw std::runtime_error("driver wrote a line that is not JSON: " + answerLine);
        if (answer.value("id", nlohmann::json()) == id) return answer;
    }
}

// Returns one line without its newline and keeps the remainder in pending for the next call. If a
// read brings one and a half lines, the half waits there until its end arrives.
std::string DriverProcess::ReadLine(double timeoutSeconds) {
    auto start = Clock::now();
    while (true) {
        auto newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        double remaining = timeoutSeconds - SecondsSince(start);
        if (remaining <= 0) throw std::runtime_error("no answer from the driver in time; log:\n" + Stderr());
        pollfd fds[2] = {{fromChild, POLLIN, 0}, {errFromChild, POLLIN, 0}};
        // Waits at most about a second per round. The added millisecond keeps a tiny remainder,
        // such as 0.0004 s, from becoming a zero timeout and a busy loop.
        int ready = poll(fds, 2, static_cast<int>(std::min(remaining, 1.0) * 1000) + 1);
        if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
        // Emptied on each round, since a child blocked on a full stderr pipe could not answer.
        DrainStderr();
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[65536];
            ssize_t got = read(fromChild, buffer, sizeof buffer);
            if (got > 0) {
                pending.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                throw std::runtime_error("the driver closed its output; log:\n" + Stderr());
            }
        }
    }
}

void DriverProcess::DrainStderr() {
    char buffer[65536];
    while (true) {
        ssize_t got = read(errFromChild, buffer, sizeof buffer);
        if (got <= 0) return;
        errText.append(buffer, static_cast<std::size_t>(got));
    }
}

// Gives the last 20000 bytes at most: of 25000 gathered, the first 5000 are left out, though
// errText keeps them. The cast lets a const call collect fresh output first.
std::string DriverProcess::Stderr() const {
    auto* self = const_cast<DriverProcess*>(this);
    self->DrainStderr();
    constexpr std::size_t tail = 20000;
    return errText.size() > tail ? errText.substr(errText.size() - tail) : errText;
}

// The timeout applies separately to the answer and to the exit, so the call can take about twice
// as long.
int DriverProcess::Quit(double timeoutSeconds) {
    try {
        Request({{"op", "quit"}}, timeoutSeconds);
    } catch (const std::exception&) {
        // A process that went away before answering is waited for below.
    }
    return WaitExit(timeoutSeconds);
}

int DriverProcess::Signal(int sig, double timeoutSeconds) {
    // Running comes first because a collected pid may already belong to another process.
    if (Running()) kill(pid, sig);
    return WaitExit(timeoutSeconds);
}

void DriverProcess::Notify(int sig) {
    if (Running()) kill(pid, sig);
}

// Searches all stderr gathered so far, so text logged before the call matches at once.
bool DriverProcess::WaitForLog(const std::string& fragment, double timeoutSeconds) {
    auto start = Clock::now();
    while (errText.find(fragment) == std::string::npos) {
        const double remaining = timeoutSeconds - SecondsSince(start);
        if (remaining <= 0 || !Running()) return false;
        pollfd fds[1] = {{errFromChild, POLLIN, 0}};
        if (poll(fds, 1, static_cast<int>(std::min(remaining, 1.0) * 1000) + 1) < 0 && errno != EINTR) return false;
        DrainStderr();
    }
    return true;
}

// Collects the exit status without blocking, and just once, as the pid is no longer valid for
// waitpid afterwards. Death by a signal is recorded as -1.
bool DriverProcess::Running() {
    if (exited) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return !exited;
}

// Checks about every 10 ms and keeps draining stderr so the child can finish writing. A child that
// outlasts the timeout is killed and gives -1; one already collected returns its stored code at
// once.
int DriverProcess::WaitExit(double timeoutSeconds) {
    auto start = Clock::now();
    while (Running()) {
        if (SecondsSince(start) > timeoutSeconds) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            exited = true;
            exitCode = -1;
            break;
        }
        DrainStderr();
        usleep(10000);
    }
    return exitCode;
}

}  // namespace sw::e2e
