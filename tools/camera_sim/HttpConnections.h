#pragma once

// The HTTP side of every camera: the connections the cameras' listeners accepted, each read up to
// the end of its request, answered (CameraHttpApi) whole or in pieces, late or never as the
// camera's faults say, and drained until the client closes. Every request and answer goes to the
// record.

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera_sim/CameraHttpApi.h"

struct Camera;
class RecordFile;

class HttpConnections {
  public:
    explicit HttpConnections(RecordFile& record) : m_record(record) {}

    // Takes every connection waiting on the camera's listener.
    void Accept(Camera& cam);

    std::size_t Count() const { return m_conns.size(); }
    // The poll entry of connection i.
    pollfd PollEntry(std::size_t i) const;
    // Connection i is ready as revents says.
    void OnReady(std::size_t i, short revents);
    // The pieces due and the waits that ended.
    void OnTimers();
    // The earliest of next and the connections' next due time.
    std::int64_t NextDue(std::int64_t next) const;
    // Closes the finished connections; the cameras whose restart answer was taken, in order.
    std::vector<Camera*> CloseFinished();

  private:
    enum class ConnState { Reading, Sending, Silent, Draining };

    struct Connection {
        int fd = -1;
        Camera* cam = nullptr;
        std::string peer;
        ConnState state = ConnState::Reading;
        std::string in;
        bool recorded = false;
        std::size_t recordedBytes = 0;
        HttpAnswer answer;
        std::vector<std::size_t> pieceEnds;  // where each piece ends in answer.bytes
        std::size_t piece = 0;
        std::size_t sent = 0;
        std::int64_t dueMs = 0;  // next piece (Sending) or give-up time (Draining, Silent)
        int gapMs = 0;           // pause between pieces
        bool restartAfter = false;
    };

    void RecordRequest(Connection& c);
    // Marks the connection for closing at the end of the loop cycle.
    static void Finish(Connection& c);
    void BeginAnswer(Connection& c);
    static void SendPieces(Connection& c);

    RecordFile& m_record;
    std::vector<std::unique_ptr<Connection>> m_conns;
};
