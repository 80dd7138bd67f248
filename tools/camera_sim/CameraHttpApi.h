#pragma once

// The camera's web interface as a function of the request: the parameter interface
// (/api/param?KEY reads, /api/param?KEY=VALUE writes, with Basic authentication as "admin"), the
// version page of the legacy models, and the faults that spoil an answer. The bytes are sent by
// HttpConnections.

#include <cstddef>
#include <string>

struct Camera;

struct HttpAnswer {
    std::string bytes;
    std::size_t headerBytes = 0;
    int status = 200;
    bool restart = false;      // the camera restarts once the client has taken the answer
    bool silent = false;       // fault "silent": no answer at all
    bool closeAtOnce = false;  // fault "close": the connection is closed without an answer
};

// The answer to one complete request (its head, up to the blank line).
HttpAnswer AnswerHttpRequest(Camera& cam, const std::string& request);
