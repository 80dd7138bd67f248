#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "camera_api/AnswerClassifier.h"
#include "camera_api/DetailQueries.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "platform/Clock.h"
#include "platform/Sockets.h"

// What became of one of the network setting's writes.
enum class WriteAnswer {
    Confirmed,  // the camera confirmed it
    Refused,    // the camera answered without confirming it (its password, or another reason),
                // or it was too long to send; the refusal went to the sink
    Failed,     // no answer: no connection, or the camera closed it without a byte
};

// How the requests reach the cameras: the port each camera serves HTTP on and the waits of one
// exchange.
struct CameraApiOptions {
    int httpPort = 80;
    int connectTimeoutMs = 5000;
    // A camera that keeps the connection open without a stop text is given up after this long
    // without a byte, as if it had closed the connection.
    int receiveTimeoutMs = 5000;
    // The whole of one exchange (connect, send and answer): a camera that trickles its answer
    // a byte at a time is given up after this long, as if it had closed the connection.
    int exchangeDeadlineMs = 10000;
    // All the detail questions to one camera together, from its first question. A camera that
    // answers each question just within the bounds above would otherwise cost them all, one
    // after another; past this bound the question in flight ends, the connection is closed and
    // the camera's remaining questions are not sent. A setting's writes are not held to it: a
    // camera cut off between two writes would be left half set, so each write keeps the bounds
    // of its own exchange.
    int cameraDeadlineMs = 15000;
};

// The HTTP side of a camera: one synchronous request per call over a connection of its own, and
// the three detail queries of a search built on it. Blocks the calling thread for the whole
// exchange, which is bounded in time and ends at once on a cancel or on closing; failures go
// to the sink.
class CameraApi : public DetailQueries {
  public:
    // All bytes of one answer that are looked at.
    static constexpr std::size_t kAnswerCapacity = AnswerReader::kCapacity;
    // The longest request text sent; a longer one (a password beyond kMaxPasswordBytes) is not
    // sent at all, and a setting write is then reported as SettingRefusedPassword.
    static constexpr std::size_t kRequestLimit = 1024;
    // The longest request with the longest password taken: the mask write to a camera with the
    // longest address, "admin:" and the password in Base64.
    static constexpr std::size_t kLongestRequest =
        sizeof "GET /api/param?network.interface.subnetmask=255.255.255.255 HTTP/1.1\r\n"
               "HOST: 255.255.255.255\r\nConnection: Keep-Alive\r\nAuthorization: Basic "
               "\r\n\r\n" -
        1 + (sizeof "admin:" - 1 + kMaxPasswordBytes + 2) / 3 * 4;
    static_assert(kLongestRequest <= kRequestLimit, "a password taken must fit every request");
    // The buffer the mode query of a "TR-T303H" camera reads into.
    static constexpr std::size_t kModeCapacity = 24;

    // The bounds of the requests and their pauses are on `clock`; the sockets are handed what is
    // left of a bound as a span, so a fake clock's time need not be the system's.
    CameraApi(CameraTable& table, CoreSink& sink, Clock& clock, CameraApiOptions options = {});

    // Any thread: the password every following request carries (user "admin").
    void SetPassword(const std::string& password) override;

    // Asks camera row cameraIndex for parameter (a key, a "key=value" write, or a page path for
    // page-request cameras) and hands the value back in destination, cut to capacity - 1 bytes
    // and NUL-terminated. Waits pauseMs before and after sending. Returns destination on
    // success (which need not mean anything was written), nullptr on failure.
    char* SendCameraRequest(int cameraIndex, const char* parameter, char* destination,
                            std::size_t capacity, int pauseMs);
    // SendCameraRequest for one of the setting's "key=value" writes, which the camera confirms
    // with the value "ok"; also says whether a write that was not confirmed was refused.
    WriteAnswer SendSettingWrite(int cameraIndex, const char* parameter, char* destination,
                                 std::size_t capacity, int pauseMs);

    // The first question to a camera in a pass: a camera given up in an earlier pass is asked
    // again, and its bound (cameraDeadlineMs) begins. One that cannot be connected to, runs out
    // an exchange's deadline or its bound, is asked nothing more in this pass (its remaining
    // fields stay empty), so one camera costs at most one exchange's deadline, however many
    // keys it has, and never more than its bound. A query whose field stays empty tells the
    // sink why, once a camera and pass: the connection, the wait, the answer, the password or
    // the bound. A camera that answered without a value (a model that never reports a version)
    // is no failure and is not told.
    bool QueryVersion(int row) override;
    bool QueryGateway(int row) override;
    bool QueryDhcpStatus(int row) override;

    // Any thread. The detail query in flight ends at once as if the camera had closed the
    // connection, and no further detail query is sent until ResumeQueries. Setting writes are
    // not affected.
    void CancelQueries() override { m_queriesCancelled.Raise(); }
    void ResumeQueries() override { m_queriesCancelled.Lower(); }
    // Any thread, when the core begins closing: the request in flight ends at once, and from
    // here on no request of any kind goes to a camera.
    void StopForClosing() { m_closing.Raise(); }

  private:
    // `refused`, when given, is set when a setting write's refusal was reported.
    char* Request(int cameraIndex, const char* parameter, char* destination, std::size_t capacity,
                  int pauseMs, bool detailQuery, bool* refused = nullptr);
    bool Stopped(bool detailQuery) const;
    // A failure about camera row cameraIndex: its model and present address filled in.
    CoreFailure FailureOf(int cameraIndex, FailureCode code) const;
    void ShowConnectError(int cameraIndex, int errorCode);
    // Why a camera's question got no value, to the sink.
    void TellFault(int cameraIndex, FailureCode code);
    // After each detail question: what it met (nothing: an answer, or a reason told already),
    // kept for its query to tell when its field stays empty.
    void NoteFault(int cameraIndex, std::optional<FailureCode> fault);
    // A detail query's field stayed empty: the sink hears why, once a pass per camera.
    void TellMissingValue(int row, std::optional<FailureCode> fault);
    void ShowSettingFailure(int cameraIndex, bool unauthorized);
    std::string Password();

    CameraTable& m_table;
    CoreSink& m_sink;
    const CameraApiOptions m_options;
    std::mutex m_passwordMutex;
    std::string m_password;
    Clock& m_clock;
    SocketWaker m_queriesCancelled;
    SocketWaker m_closing;
    // Rows whose camera could not be connected to, or ran out an exchange's deadline, in the
    // current pass: they are asked nothing more until their next QueryVersion. Each row is
    // touched only by the thread that asks its camera.
    bool m_bGivenUp[kCameraRows] = {};
    // The end of each row's bound in the current pass; what its last request met and what
    // the one that gave it up met; whether the sink has heard why it gave a query no value
    // (same thread rule).
    std::int64_t m_cameraDeadlineMs[kCameraRows];
    std::optional<FailureCode> m_fault[kCameraRows];
    std::optional<FailureCode> m_givenUpFault[kCameraRows];
    bool m_bFaultTold[kCameraRows] = {};
};
