#pragma once

// The discovery answer of every camera: each query on a camera's UDP port 80 (by broadcast or to
// the group) is recorded and answered with the camera's model and prefix length, at once or after
// the camera's delay, from the camera's own interface and address; a boxed camera answers a query
// from outside its subnet with a limited broadcast, as it cannot route to the stranger. The
// discovery faults keep an answer back.

#include <netinet/in.h>

#include <cstdint>
#include <vector>

struct Camera;
class RecordFile;

class DiscoveryResponder {
  public:
    explicit DiscoveryResponder(RecordFile& record) : m_record(record) {}

    // Reads every datagram waiting on the camera's socket and answers the queries among them.
    void OnReadable(Camera& cam);
    // Sends the delayed answers that are due.
    void OnTimers();
    // The earliest of next and the delayed answers' due times.
    std::int64_t NextDue(std::int64_t next) const;

  private:
    struct DelayedReply {
        Camera* cam;
        sockaddr_in to;
        std::int64_t dueMs;
    };

    void Answer(Camera& cam, const sockaddr_in& from);

    RecordFile& m_record;
    std::vector<DelayedReply> m_delayed;
};
