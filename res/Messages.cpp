#include "res/Messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "res/Texts.h"

namespace {

struct WinsockName {
    int code;
    const char* name;
};

constexpr WinsockName kWinsockNames[] = {
    {10004, "WSAEINTR"},         {10013, "WSAEACCES"},       {10014, "WSAEFAULT"},
    {10035, "WSAEWOULDBLOCK"},   {10036, "WSAEINPROGRESS"},  {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},      {10047, "WSAEAFNOSUPPORT"}, {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"}, {10050, "WSAENETDOWN"},     {10051, "WSAENETUNREACH"},
    {10053, "WSAECONNABORTED"},  {10054, "WSAECONNRESET"},   {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},       {10057, "WSAENOTCONN"},     {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},  {10065, "WSAEHOSTUNREACH"}, {10093, "WSANOTINITIALISED"},
};

std::string Piece(std::string_view text) {
    return std::string(text);
}
std::string Piece(int number) {
    return std::to_string(number);
}

// A text of the table with its %s and %d filled in. The table is data, so it is never handed
// to printf as a format: a placeholder without a value stays as it stands.
template <class... Args>
std::string Format(int textId, int lang, const Args&... args) {
    const std::array<std::string, sizeof...(Args)> values{Piece(args)...};
    return FillText(Text(textId, lang), values);
}

}  // namespace

std::string NoSuchInterfaceText(const std::string& name, int lang) {
    return Format(TXT_NO_SUCH_INTERFACE, lang, name);
}

namespace {

int FailureTextId(FailureCode code) {
    switch (code) {
        case FailureCode::ConnectFailed:
            return TXT_CONNECT_ERROR;
        case FailureCode::SettingRefusedPassword:
            return TXT_SETTING_FAILED_PASSWORD;
        case FailureCode::SettingRefused:
            return TXT_SETTING_FAILED;
        case FailureCode::CaptureListFailed:
            return TXT_PCAP_FINDALLDEVS_ERROR;
        case FailureCode::CaptureFailed:
            return TXT_WINPCAP_ERROR;
        case FailureCode::CaptureInUse:
            return TXT_WINPCAP_IN_USE;
        case FailureCode::CaptureOpenFailed:
            return TXT_PCAP_OPEN_LIVE_ERROR;
        case FailureCode::SearchPortTaken:
            return TXT_SEARCH_PORT_TAKEN;
        case FailureCode::NoCameraSelected:
            return TXT_SELECT_CAMERA;
        case FailureCode::SettingUnsupported:
            return TXT_SETTING_UNSUPPORTED;
        case FailureCode::NoPassword:
            return TXT_ENTER_PASSWORD;
        case FailureCode::BadAddress:
            return TXT_BAD_IP;
        case FailureCode::BadAddressOrMask:
            return TXT_BAD_IP_MASK;
        case FailureCode::BadGatewayOrMask:
            return TXT_BAD_GATEWAY_MASK;
        case FailureCode::BadAddressOrGateway:
            return TXT_BAD_IP_GATEWAY;
        case FailureCode::PasswordTooLong:
            return TXT_PASSWORD_TOO_LONG;
        case FailureCode::AddressNotChecked:
            return TXT_ADDRESS_NOT_CHECKED;
        case FailureCode::AddressInUse:
            return TXT_ADDRESS_IN_USE;
        case FailureCode::CameraNotBack:
            return TXT_CAMERA_NOT_BACK;
        case FailureCode::TemporaryAddressNotAllowed:
            return TXT_TEMPORARY_ADDRESS_NOT_ALLOWED;
        case FailureCode::DetailsNotRead:
            return TXT_DETAILS_NOT_READ;
        case FailureCode::CameraNotAsked:
            return TXT_CAMERA_NOT_ASKED;
        case FailureCode::SettingNotReached:
            return TXT_SETTING_NOT_REACHED;
        case FailureCode::NoAnswer:
            return TXT_NO_ANSWER;
        case FailureCode::ConnectionLost:
            return TXT_CONNECTION_LOST;
        case FailureCode::AnswerNotUnderstood:
            return TXT_ANSWER_NOT_UNDERSTOOD;
        case FailureCode::QuestionRefused:
            return TXT_QUESTION_REFUSED;
        case FailureCode::CameraGivenUp:
            return TXT_CAMERA_GIVEN_UP;
    }
    return TXT_SETTING_FAILED;
}

int NotReachedTextId(NotReachedReason reason) {
    switch (reason) {
        case NotReachedReason::HeldElsewhere:
            return TXT_REASON_HELD_ELSEWHERE;
        case NotReachedReason::NoFreeAddress:
            return TXT_REASON_NO_FREE_ADDRESS;
        case NotReachedReason::InterfaceGone:
            return TXT_REASON_INTERFACE_GONE;
        case NotReachedReason::TemporaryAddressesOff:
            return TXT_REASON_TEMPORARY_ADDRESSES_OFF;
        case NotReachedReason::NoAddressAdded:
            break;
    }
    return TXT_REASON_NO_ADDRESS_ADDED;
}

}  // namespace

std::string FillText(std::string_view text, std::span<const std::string> values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char kind = text[i + 1];
        if (kind == '%') {
            out += '%';
            ++i;
        } else if ((kind == 's' || kind == 'd') && next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

const char* WinsockErrorName(int code) {
    for (const auto& entry : kWinsockNames) {
        if (entry.code == code) return entry.name;
    }
    return "UNKNOWN";
}

std::string StatusNotes(const CoreStatus& status, int lang) {
    std::string notes;
    const auto add = [&](const std::string& note) {
        if (!notes.empty()) notes.push_back(' ');
        notes += note;
    };
    if (status.listFull) add(Text(TXT_LIST_FULL, lang));
    if (status.interfacesLeftOut > 0)
        add(Format(TXT_INTERFACES_LEFT_OUT, lang, status.interfacesLeftOut, kNicSlots));
    return notes;
}

namespace {

std::string WithNotes(std::string text, const CoreStatus& status, int lang) {
    const std::string notes = StatusNotes(status, lang);
    if (!notes.empty() && !text.empty()) text.push_back(' ');
    return text + notes;
}

}  // namespace

std::string StatusText(const CoreStatus& status, int lang) {
    const char* address = status.address.c_str();
    switch (status.code) {
        case StatusCode::Clear:
            return WithNotes({}, status, lang);
        case StatusCode::Restore:
            return {};
        case StatusCode::CamerasDetected:
            return WithNotes(DetectedText(status.count, lang), status, lang);
        case StatusCode::VersionFailed:
            return WithNotes(Text(TXT_VERSION_FAILED, lang), status, lang);
        case StatusCode::NoInterface:
            return Text(TXT_NO_INTERFACE, lang);
        case StatusCode::CheckingAddress:
            return Format(TXT_CHECKING_ADDRESS, lang, address);
        case StatusCode::SettingProgress:
            return Format(TXT_SETTING_PROGRESS, lang, status.count, kSettingWriteCount);
        case StatusCode::BatchProgress:
            return Format(TXT_BATCH_PROGRESS, lang, status.count, status.total);
        case StatusCode::WaitingForCamera:
            return Format(TXT_WAITING_FOR_CAMERA, lang, address);
        case StatusCode::CameraAnswers:
            return Format(TXT_CAMERA_ANSWERS, lang, address);
        case StatusCode::CameraNotWatched:
            return Format(TXT_CAMERA_NOT_WATCHED, lang, address);
    }
    return {};
}

std::string FailureText(const CoreFailure& failure, int lang) {
    const int id = FailureTextId(failure.code);
    switch (failure.code) {
        case FailureCode::ConnectFailed: {
            char text[1024];
            std::snprintf(text, sizeof text, "%s (%s)\n\t%s %03d\n\t%s: %s\n\t%s: %s",
                          Text(id, lang), WinsockErrorName(failure.socketError), Text(TXT_NO, lang),
                          failure.row + 1, Text(TXT_MODEL, lang), failure.model.c_str(),
                          Text(TXT_IP_ADDRESS, lang), failure.ip.c_str());
            return text;
        }
        case FailureCode::SearchPortTaken:
            return Format(id, lang, failure.address.c_str(), WinsockErrorName(failure.socketError));
        case FailureCode::PasswordTooLong:
            return Format(id, lang, static_cast<int>(kMaxPasswordBytes));
        case FailureCode::AddressNotChecked:
            return Format(id, lang, failure.address.c_str());
        case FailureCode::AddressInUse:
            return Format(id, lang, failure.address.c_str(), failure.mac.c_str());
        case FailureCode::CameraNotBack:
            return Format(id, lang, failure.address.c_str(), failure.seconds);
        case FailureCode::CameraNotAsked:
        case FailureCode::SettingNotReached:
            return Format(id, lang, Text(NotReachedTextId(failure.notReached), lang));
        case FailureCode::CameraGivenUp:
            return Format(id, lang, failure.seconds);
        // The socket error's name, when there is one, says the same to whoever reads logs.
        case FailureCode::NoAnswer:
            if (failure.socketError == 0) return Text(id, lang);
            return std::string(Text(id, lang)) + " (" + WinsockErrorName(failure.socketError) + ")";
        default:
            return Text(id, lang);
    }
}

std::string CameraLine(const CoreFailure& camera, const std::string& what, int lang) {
    char text[512];
    std::snprintf(text, sizeof text, "%s %03d  %s  %s  %s", Text(TXT_NO, lang), camera.row + 1,
                  camera.model.c_str(), camera.ip.c_str(), what.c_str());
    return text;
}

std::string CameraFailureLine(const CoreFailure& failure, int lang) {
    if (failure.code == FailureCode::ConnectFailed)
        return CameraLine(failure,
                          std::string(Text(TXT_CONNECT_ERROR, lang)) + " (" +
                              WinsockErrorName(failure.socketError) + ")",
                          lang);
    return CameraLine(failure, FailureText(failure, lang), lang);
}

std::vector<std::string> FirstLinesAndMore(const std::vector<std::string>& lines, int lang,
                                           int maxLines) {
    const int count = static_cast<int>(lines.size());
    if (count <= maxLines) return lines;
    std::vector<std::string> shown(lines.begin(), lines.begin() + maxLines);
    shown.push_back(Format(TXT_DETAILS_FAILED_MORE, lang, count - maxLines));
    return shown;
}

std::vector<std::string> SearchFailureLines(const std::vector<CoreFailure>& failures, int lang,
                                            int maxLines) {
    std::vector<std::string> lines;
    for (const CoreFailure& failure : failures)
        if (failure.row < 0) lines.push_back(FailureText(failure, lang));
    std::vector<int> rows;
    std::vector<std::string> cameraLines;
    for (const CoreFailure& failure : failures) {
        if (failure.row < 0) continue;
        if (std::find(rows.begin(), rows.end(), failure.row) != rows.end()) continue;
        rows.push_back(failure.row);
        cameraLines.push_back(CameraFailureLine(failure, lang));
    }
    for (std::string& line : FirstLinesAndMore(cameraLines, lang, maxLines))
        lines.push_back(std::move(line));
    return lines;
}

std::string SearchFailuresText(const std::vector<CoreFailure>& failures, int lang) {
    if (failures.empty()) return {};
    std::string text = Text(TXT_DETAILS_FAILED, lang);
    for (const std::string& line : SearchFailureLines(failures, lang)) text += "\n" + line;
    return text;
}

std::string QuestionText(const SettingQuestion& question, int lang) {
    const std::string ip = Ipv4Text(question.address);
    const std::string mask = Ipv4Text(question.mask);
    const std::string gateway = Ipv4Text(question.gateway);
    char text[1024];
    std::snprintf(text, sizeof text, "%s\r\r\t%s: %s\r\t%s: %s\r\t%s: %s\r\t%s: %s",
                  Text(TXT_SETTING_CONFIRM, lang), Text(TXT_IP_ADDRESS, lang), ip.c_str(),
                  Text(TXT_SUBNET_MASK, lang), mask.c_str(), Text(TXT_DEFAULT_GATEWAY, lang),
                  gateway.c_str(), Text(TXT_IP_SETTING, lang), Text(TXT_DHCP_DISABLE, lang));
    return text;
}
