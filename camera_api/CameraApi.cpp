#include "camera_api/CameraApi.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include "camera_api/AnswerClassifier.h"
#include "camera_api/Base64.h"
#include "catalogue/ModelRules.h"
#include "model/CameraText.h"
#include "model/DetailAnswers.h"

namespace {

constexpr int kWsaENotSock = 10038;
// The camera's interface is gone: nothing is sent.
constexpr int kWsaENetDown = 10050;
constexpr int kWsaETimedOut = 10060;
// The waits count in whole milliseconds, so the last one may end just short of its time.
constexpr std::int64_t kWaitSlackMs = 2;

FailureCode FaultCode(AnswerFault fault) {
    switch (fault) {
        case AnswerFault::PasswordRefused:
            return FailureCode::DetailsNotRead;
        case AnswerFault::QuestionRefused:
            return FailureCode::QuestionRefused;
        case AnswerFault::NotUnderstood:
            break;
    }
    return FailureCode::AnswerNotUnderstood;
}

// Hands an outcome to the caller: the value, when there is one, cut to the destination and
// with the camera's control characters blanked; the destination on success, null on failure.
char* Conclude(const AnswerOutcome& outcome, char* destination, std::size_t capacity) {
    if (!outcome.succeeds) return nullptr;
    if (outcome.hasValue) CopyCameraText(destination, capacity, outcome.value);
    return destination;
}

}  // namespace

CameraApi::CameraApi(CameraTable& table, CoreSink& sink, Clock& clock, CameraApiOptions options)
    : m_table(table), m_sink(sink), m_options(options), m_clock(clock) {
    // A row asked before any first question of a pass has no bound of its own.
    std::fill(std::begin(m_cameraDeadlineMs), std::end(m_cameraDeadlineMs), TcpWait::kNoDeadline);
}

void CameraApi::SetPassword(const std::string& password) {
    std::lock_guard lock(m_passwordMutex);
    m_password = password;
}

std::string CameraApi::Password() {
    std::lock_guard lock(m_passwordMutex);
    return m_password;
}

CoreFailure CameraApi::FailureOf(int cameraIndex, FailureCode code) const {
    const CAMERA_INFO& row = m_table.m_cameraTable[cameraIndex];
    CoreFailure failure;
    failure.code = code;
    failure.row = cameraIndex;
    failure.model = FieldText(row.szModel);
    failure.ip = FieldText(row.szIp);
    return failure;
}

void CameraApi::ShowConnectError(int cameraIndex, int errorCode) {
    CoreFailure failure = FailureOf(cameraIndex, FailureCode::ConnectFailed);
    failure.socketError = errorCode;
    m_sink.Failure(failure);
}

void CameraApi::TellFault(int cameraIndex, FailureCode code) {
    CoreFailure failure = FailureOf(cameraIndex, code);
    if (code == FailureCode::NoAnswer) failure.socketError = kWsaETimedOut;
    if (code == FailureCode::CameraGivenUp)
        failure.seconds = (m_options.cameraDeadlineMs + 999) / 1000;
    m_sink.Failure(failure);
}

void CameraApi::NoteFault(int cameraIndex, std::optional<FailureCode> fault) {
    m_fault[cameraIndex] = fault;
    if (m_bGivenUp[cameraIndex] && !m_givenUpFault[cameraIndex])
        m_givenUpFault[cameraIndex] = fault;
}

void CameraApi::TellMissingValue(int row, std::optional<FailureCode> fault) {
    if (!fault || m_bFaultTold[row]) return;
    m_bFaultTold[row] = true;
    TellFault(row, *fault);
}

void CameraApi::ShowSettingFailure(int cameraIndex, bool unauthorized) {
    m_sink.Failure(FailureOf(cameraIndex, unauthorized ? FailureCode::SettingRefusedPassword
                                                       : FailureCode::SettingRefused));
}

char* CameraApi::SendCameraRequest(int cameraIndex, const char* parameter, char* destination,
                                   std::size_t capacity, int pauseMs) {
    return Request(cameraIndex, parameter, destination, capacity, pauseMs, false);
}

WriteAnswer CameraApi::SendSettingWrite(int cameraIndex, const char* parameter, char* destination,
                                        std::size_t capacity, int pauseMs) {
    bool refused = false;
    const char* result =
        Request(cameraIndex, parameter, destination, capacity, pauseMs, false, &refused);
    if (result != nullptr && std::strcmp(result, "ok") == 0) return WriteAnswer::Confirmed;
    return refused ? WriteAnswer::Refused : WriteAnswer::Failed;
}

bool CameraApi::Stopped(bool detailQuery) const {
    return m_closing.IsRaised() || (detailQuery && m_queriesCancelled.IsRaised());
}

char* CameraApi::Request(int cameraIndex, const char* parameter, char* destination,
                         std::size_t capacity, int pauseMs, bool detailQuery, bool* refused) {
    if (cameraIndex < 0 || cameraIndex >= kCameraRows || parameter == nullptr ||
        destination == nullptr)
        return nullptr;
    const CAMERA_INFO& row = m_table.m_cameraTable[cameraIndex];
    // The camera's address as it goes out: the HOST line's text and the connect's number.
    const std::uint32_t address = row.dwIp;
    const std::string model = FieldText(row.szModel);
    const std::string_view param(parameter);
    // A request that may not go out ends as a camera that closed the connection at once.
    const auto unsent = [&] {
        return Conclude(ClassifyAnswer(model, param, {}), destination, capacity);
    };
    if (detailQuery) m_fault[cameraIndex].reset();
    if (Stopped(detailQuery)) return unsent();
    // A camera given up in this pass: its questions end as the one that gave it up.
    if (detailQuery && m_bGivenUp[cameraIndex]) {
        m_fault[cameraIndex] = m_givenUpFault[cameraIndex];
        return unsent();
    }

    // The password is read afresh at every call, so a password typed during a search counts
    // for the next request; the credentials are built whole, whatever the password's length.
    std::string request;
    if (UsesPageRequest(model.c_str())) {
        request = "GET /";
        request += param;
        request += " HTTP/1.1\r\nHOST: ";
        request += Ipv4Text(address);
        request += "\r\nConnection: Keep-Alive\r\n\r\n\r\n";
    } else {
        const std::string credentials = "admin:" + Password();
        std::string encoded(Base64Length(credentials.size()) + 1, '\0');
        EncodeBase64(credentials.c_str(), encoded.data(), encoded.size());
        encoded.resize(std::strlen(encoded.c_str()));
        request = "GET /api/param?";
        request += param;
        request += " HTTP/1.1\r\nHOST: ";
        request += Ipv4Text(address);
        request += "\r\nConnection: Keep-Alive\r\nAuthorization: Basic ";
        request += encoded;
        request += "\r\n\r\n";
    }
    // Closing may have begun while the request was built: such a request never goes out.
    if (Stopped(detailQuery)) return unsent();
    const bool settingWrite = IsSettingWrite(request);
    // A request this long is no camera request (a password far beyond anything a camera
    // takes): nothing is sent. A setting write is reported as refused for the password, so the
    // user learns why the setting failed; a read ends as a camera that gave no value.
    if (request.size() > kRequestLimit) {
        if (settingWrite) {
            ShowSettingFailure(cameraIndex, true);
            if (refused != nullptr) *refused = true;
        }
        return nullptr;
    }

    // The camera's bound: its detail questions of this pass. A setting's writes have none
    // beyond each exchange's own.
    const std::int64_t bound = detailQuery ? m_cameraDeadlineMs[cameraIndex] : TcpWait::kNoDeadline;
    const auto pastBound = [&] {
        return bound != TcpWait::kNoDeadline && m_clock.MonotonicMs() + kWaitSlackMs >= bound;
    };
    // The bound ran out between two questions: the rest are not sent. (Only a detail query
    // has a bound.)
    if (pastBound()) {
        m_bGivenUp[cameraIndex] = true;
        NoteFault(cameraIndex, FailureCode::CameraGivenUp);
        return unsent();
    }

    // The exchange's deadline is on this engine's clock; each socket call is handed what is
    // left of it as a span of its own, so that the socket layer's time and ours never mix.
    const std::int64_t deadline =
        std::min(bound, m_clock.MonotonicMs() + m_options.exchangeDeadlineMs);
    TcpWait wakers;
    wakers.wakers[0] = &m_closing;
    if (detailQuery) wakers.wakers[1] = &m_queriesCancelled;
    const auto waitFor = [&](int ownMs) {
        TcpWait wait = wakers;
        if (deadline == TcpWait::kNoDeadline) {
            wait.waitMs = ownMs;
        } else {
            const std::int64_t left = std::max<std::int64_t>(0, deadline - m_clock.MonotonicMs());
            const int leftMs = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
            wait.waitMs = ownMs < 0 ? leftMs : std::min(ownMs, leftMs);
        }
        return wait;
    };

    const SOCKET s = TcpSocket();
    int connectError = kWsaENotSock;
    // Only the camera's own interface may carry its questions and the password in them: bound
    // there, a connect fails rather than follow the routes out of another interface. With that
    // interface gone (unplugged since the camera's reach was made) nothing is sent at all. A
    // system that cannot bind a socket still has the reach's word that the camera lies on that
    // interface.
    bool interfaceGone = false;
    if (s != INVALID_SOCKET && row.dwIfIndex != 0)
        interfaceGone = TcpBindToInterface(s, row.dwIfIndex) == InterfaceBinding::Gone;
    if (interfaceGone) {
        connectError = kWsaENetDown;
    } else if (s != INVALID_SOCKET) {
        connectError = TcpConnect(s, NetworkOrder(address),
                                  static_cast<std::uint16_t>(m_options.httpPort),
                                  waitFor(m_options.connectTimeoutMs));
    }
    const bool connected = connectError == 0;
    // After a failed connect the call runs on with an empty answer, so that each answer
    // handling decides as it does for a camera that said nothing. A connect ended by a cancel
    // or by closing is no camera's error; one ended by the camera's bound is told as such.
    const bool connectOverBound = !connected && pastBound();
    if (!connected && !Stopped(detailQuery) && !connectOverBound) {
        ShowConnectError(cameraIndex, connectError);
        // The camera has been named with its reason.
        if (detailQuery) m_bFaultTold[cameraIndex] = true;
    }

    if (pauseMs > 0) m_clock.SleepMs(pauseMs);
    bool sent = false;
    if (connected && !Stopped(detailQuery))
        sent = TcpSend(s, request.data(), request.size(), waitFor(m_options.receiveTimeoutMs)) >= 0;
    if (pauseMs > 0) m_clock.SleepMs(pauseMs);

    AnswerReader reader(settingWrite);
    char piece[kAnswerCapacity];
    // Not a byte for the whole receive wait: the camera takes connections but does not answer.
    // (One that answered and keeps the connection open without a stop text is not silent.)
    bool fellSilent = false;
    bool answered = false;
    // How the reading ended when the answer did not end it: a wait ran out (the receive wait
    // or the exchange's deadline), or the connection failed (a reset).
    bool waitRanOut = false;
    bool lost = false;
    while (sent && reader.Room() > 0) {
        const std::int64_t asked = m_clock.MonotonicMs();
        const long received =
            TcpRecv(s, piece, reader.Room(), waitFor(m_options.receiveTimeoutMs));
        if (received <= 0) {
            const std::int64_t now = m_clock.MonotonicMs();
            const bool silentWait = now - asked + kWaitSlackMs >= m_options.receiveTimeoutMs;
            lost = received < 0;
            waitRanOut = received == 0 && (silentWait || now + kWaitSlackMs >= deadline);
            fellSilent = !answered && received == 0 && silentWait;
            break;
        }
        answered = true;
        if (!reader.Take(std::string_view(piece, static_cast<std::size_t>(received)))) break;
    }
    bool refusalTold = false;
    if (reader.Failure() != SettingFailure::None) {
        ShowSettingFailure(cameraIndex, reader.Failure() == SettingFailure::Password);
        if (refused != nullptr) *refused = true;
        refusalTold = true;
    }
    if (s != INVALID_SOCKET) CloseSocket(s);
    // A camera that cannot be reached, that used up the whole exchange or its bound, or that
    // fell silent for a whole receive wait would cost as much again for each of its other keys.
    const bool outOfTime = m_clock.MonotonicMs() + kWaitSlackMs >= deadline;
    const bool overBound = pastBound();
    if (detailQuery && !Stopped(detailQuery) && (!connected || outOfTime || fellSilent))
        m_bGivenUp[cameraIndex] = true;

    const AnswerOutcome outcome = ClassifyAnswer(model, param, reader.Held());
    // Why the question got no value, from what happened on the connection first and from the
    // answer's bytes last. An answer the camera held open without a stop text is an answer when
    // it brought a value.
    const bool got = answered && !lost && outcome.succeeds && (outcome.hasValue || !waitRanOut);
    const auto faultOf = [&]() -> std::optional<FailureCode> {
        // Nothing to tell: a stop, a refusal or a connect error told already, or an answer.
        if (Stopped(detailQuery) || refusalTold || (!connected && !connectOverBound) || got)
            return std::nullopt;
        if (overBound || connectOverBound) return FailureCode::CameraGivenUp;
        if (!sent || lost) return FailureCode::ConnectionLost;
        if (!answered) return waitRanOut ? FailureCode::NoAnswer : FailureCode::ConnectionLost;
        if (waitRanOut) return FailureCode::NoAnswer;
        return FaultCode(JudgeFailedAnswer(reader.Held()));
    };
    const std::optional<FailureCode> fault = faultOf();
    // A setting's write without an answer says nothing beyond its connection error.
    if (detailQuery) NoteFault(cameraIndex, fault);

    return Conclude(outcome, destination, capacity);
}

bool CameraApi::QueryVersion(int row) {
    if (row < 0 || row >= kCameraRows) return false;
    m_bGivenUp[row] = false;
    m_givenUpFault[row].reset();
    m_bFaultTold[row] = false;
    m_cameraDeadlineMs[row] = m_clock.MonotonicMs() + m_options.cameraDeadlineMs;
    CAMERA_INFO& info = m_table.m_cameraTable[row];
    const std::string model = FieldText(info.szModel);
    const VersionKeys keys = GetVersionKeys(model.c_str());
    // The first key fills the version: what its question met is why a version is missing.
    std::optional<FailureCode> versionFault;
    for (int i = 0; i < keys.count && i < 4; ++i) {
        char(&field)[16] = info.*(keys.keys[i].field);
        Request(row, keys.keys[i].key, field, sizeof field, 0, true);
        if (i == 0) versionFault = m_fault[row];
    }
    if (NeedsModeCheck(model.c_str())) {
        char mode[kModeCapacity] = {};
        Request(row, "system.mode", mode, sizeof mode, 0, true);
        if (std::strcmp(mode, "TR-T303ZQS") == 0) CopyText(info.szModel, mode);
    }
    if (info.szVersion[0] == '\0') TellMissingValue(row, versionFault);
    return info.szVersion[0] != '\0';
}

bool CameraApi::QueryGateway(int row) {
    if (row < 0 || row >= kCameraRows) return false;
    CAMERA_INFO& info = m_table.m_cameraTable[row];
    Request(row, "network.gateway(ipv4)", info.szGateway, sizeof info.szGateway, 0, true);
    // An answer that is no gateway is an answer not understood.
    const bool answered = info.szGateway[0] != '\0';
    CheckGatewayAnswer(info);
    if (info.szGateway[0] == '\0')
        TellMissingValue(row, answered ? FailureCode::AnswerNotUnderstood : m_fault[row]);
    return info.szGateway[0] != '\0';
}

bool CameraApi::QueryDhcpStatus(int row) {
    if (row < 0 || row >= kCameraRows) return false;
    CAMERA_INFO& info = m_table.m_cameraTable[row];
    Request(row, "network.interface.dhcp.status", info.szDhcp, sizeof info.szDhcp, 0, true);
    // The state is what the front-ends show; an answer that is neither state is an answer not
    // understood.
    const bool answered = info.szDhcp[0] != '\0';
    CheckDhcpAnswer(info);
    if (info.szDhcp[0] == '\0')
        TellMissingValue(row, answered ? FailureCode::AnswerNotUnderstood : m_fault[row]);
    return info.szDhcp[0] != '\0';
}
