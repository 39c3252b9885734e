// One HTTP request's progress and, once done, its result. The client fills it in during its
// per-frame poll; the requester reads it whenever it likes and may drop it at any time (a
// request nobody holds still runs to its end, as a fire-and-forget report does).
#pragma once

#include <string>

namespace sw {

struct HttpResult {
    // No usable reply: no connection, no name resolution, a time-out, a refused redirect, a body
    // over the size cap. An HTTP error status is not a network error.
    bool IsNetworkError = false;
    std::string Error;  // what went wrong, when IsNetworkError
    long Status = 0;    // the HTTP status of the last response, 0 if none
    std::string Body;   // empty on a network error
};

class HttpExchange {
public:
    bool IsDone() const { return done; }
    // Meaningful once IsDone().
    const HttpResult& Result() const { return result; }

private:
    friend class HttpClient;
    bool done = false;
    HttpResult result;
};

}  // namespace sw
