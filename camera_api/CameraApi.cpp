#include "camera_api/CameraApi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "camera_api/Base64.h"
#include "catalogue/ModelRules.h"
#include "platform/Sockets.h"
#include "res/Resource.h"
#include "res/Texts.h"

namespace {

constexpr std::string_view kOk = "&200 OK";
constexpr std::string_view kAccepted = "&202 Accepted";
constexpr std::string_view kUnauthorized = "401 Unauthorized";

// The writes of the network setting. A request holding one of them is judged by the first
// piece of its answer.
constexpr std::string_view kSettingWrites[] = {
    "network.interface.dhcp.status=off", "network.interface.ip=",
    "network.interface.subnetmask=",     "network.gateway(ipv4)=",
    "network.interface.status=restart",
};

struct WinsockName {
    int code;
    const char* name;
};

constexpr WinsockName kWinsockNames[] = {
    {10004, "WSAEINTR"},         {10013, "WSAEACCES"},       {10014, "WSAEFAULT"},
    {10035, "WSAEWOULDBLOCK"},   {10036, "WSAEINPROGRESS"},  {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},      {10047, "WSAEAFNOSUPPORT"}, {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"}, {10050, "WSAENETDOWN"},     {10051, "WSAENETUNREACH"},
    {10055, "WSAENOBUFS"},       {10056, "WSAEISCONN"},      {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},  {10065, "WSAEHOSTUNREACH"}, {10093, "WSANOTINITIALISED"},
};

constexpr int kWsaENotSock = 10038;

bool Contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

// The text of a fixed field, never reading past the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Copies value into the caller's buffer, cut to its capacity, NUL-terminated.
void CopyValue(std::string_view value, char* destination, std::size_t capacity) {
    if (capacity == 0) return;
    const std::size_t n = std::min(value.size(), capacity - 1);
    std::memcpy(destination, value.data(), n);
    destination[n] = '\0';
}

// The value that follows searchText in answer up to the first "&200 OK". The camera's answer is
// "key=value&200 OK"; skip is how many bytes past the search text the value starts. Returns
// false when the search text is missing; leaves value empty with true when no value stands
// before "&200 OK" (none at all, or one that comes before the end of the search text).
bool FindValue(std::string_view answer, std::string_view searchText, std::size_t skip,
               bool& hasValue, std::string_view& value) {
    hasValue = false;
    const std::size_t key = answer.find(searchText);
    if (key == std::string_view::npos) return false;
    const std::size_t ok = answer.find(kOk);
    if (ok == std::string_view::npos) return true;
    const std::size_t start = key + searchText.size() + skip;
    if (ok < start) return true;
    value = answer.substr(start, ok - start);
    hasValue = true;
    return true;
}

}  // namespace

const char* WinsockErrorName(int code) {
    for (const auto& entry : kWinsockNames) {
        if (entry.code == code) return entry.name;
    }
    return "UNKNOWN";
}

CameraApi::CameraApi(CameraTable& table, UiPort& ui, int lang, Clock& clock)
    : m_table(table), m_ui(ui), m_nLang(lang), m_clock(clock) {}

void CameraApi::ShowConnectError(int cameraIndex, int errorCode) {
    const CAMERA_INFO& row = m_table.m_cameraTable[cameraIndex];
    const std::string model = FieldText(row.szModel);
    const std::string ip = FieldText(row.szIp);
    const std::string text =
        Format("%s (%s)\n\t%s %03d\n\t%s: %s\n\t%s: %s", Text(TXT_CONNECT_ERROR, m_nLang),
               WinsockErrorName(errorCode), Text(TXT_NO, m_nLang), cameraIndex + 1,
               Text(TXT_MODEL, m_nLang), model.c_str(), Text(TXT_IP_ADDRESS, m_nLang), ip.c_str());
    m_ui.ShowMessageBox(text, Text(TXT_APP_NAME, m_nLang), MB_OK);
}

void CameraApi::ShowSettingFailure(bool unauthorized) {
    m_ui.ShowMessageBox(
        Text(unauthorized ? TXT_SETTING_FAILED_PASSWORD : TXT_SETTING_FAILED, m_nLang),
        Text(TXT_APP_NAME, m_nLang), MB_ICONEXCLAMATION);
}

char* CameraApi::SendCameraRequest(int cameraIndex, const char* parameter, char* destination,
                                   std::size_t capacity, int pauseMs) {
    if (cameraIndex < 0 || cameraIndex >= kCameraRows || parameter == nullptr ||
        destination == nullptr)
        return nullptr;
    const CAMERA_INFO& row = m_table.m_cameraTable[cameraIndex];
    const std::string ip = FieldText(row.szIp);
    const std::string model = FieldText(row.szModel);
    const std::string_view param(parameter);

    // The password is read afresh from the edit at every call and lives only in this call; the
    // credentials are built whole, whatever the password's length.
    std::string request;
    if (UsesPageRequest(model.c_str())) {
        request = "GET /";
        request += param;
        request += " HTTP/1.1\r\nHOST: ";
        request += ip;
        request += "\r\nConnection: Keep-Alive\r\n\r\n\r\n";
    } else {
        const std::string credentials = "admin:" + m_ui.ControlText(IDC_PASSWORD);
        std::string encoded(Base64Length(credentials.size()) + 1, '\0');
        EncodeBase64(credentials.c_str(), encoded.data(), encoded.size());
        encoded.resize(std::strlen(encoded.c_str()));
        request = "GET /api/param?";
        request += param;
        request += " HTTP/1.1\r\nHOST: ";
        request += ip;
        request += "\r\nConnection: Keep-Alive\r\nAuthorization: Basic ";
        request += encoded;
        request += "\r\n\r\n";
    }
    bool settingWrite = false;
    for (std::string_view write : kSettingWrites) {
        if (Contains(request, write)) settingWrite = true;
    }
    // A request this long is no camera request (a password far beyond anything a camera
    // takes): nothing is sent. A setting write says so with the password box, so the user
    // learns why the setting failed; a read ends as a camera that gave no value.
    if (request.size() > kRequestLimit) {
        if (settingWrite) ShowSettingFailure(true);
        return nullptr;
    }

    const SOCKET s = TcpSocket();
    int connectError = kWsaENotSock;
    if (s != INVALID_SOCKET) {
        connectError = TcpConnect(s, InetAddr(ip.c_str()), static_cast<std::uint16_t>(m_nHttpPort),
                                  m_nConnectTimeoutMs);
    }
    const bool connected = connectError == 0;
    // After a failed connect the call runs on with an empty answer, so that each answer
    // handling decides as it does for a camera that said nothing.
    if (!connected) ShowConnectError(cameraIndex, connectError);

    if (pauseMs > 0) m_clock.SleepMs(pauseMs);
    if (connected) TcpSend(s, request.data(), request.size());
    if (pauseMs > 0) m_clock.SleepMs(pauseMs);

    char answer[kAnswerCapacity];
    std::size_t held = 0;
    while (connected && held < kAnswerCapacity) {
        const long received =
            TcpRecv(s, answer + held, kAnswerCapacity - held, m_nReceiveTimeoutMs);
        if (received <= 0) break;
        held += static_cast<std::size_t>(received);
        const std::string_view got(answer, held);
        if (Contains(got, kOk) || Contains(got, kAccepted)) break;
        if (settingWrite) {
            ShowSettingFailure(Contains(got, kUnauthorized));
            break;
        }
        if (Contains(got, "401") || Contains(got, "500")) break;
    }
    if (s != INVALID_SOCKET) CloseSocket(s);

    const std::string_view got(answer, held);
    if (Contains(got, "401") || Contains(got, "500")) return nullptr;

    const bool write = Contains(param, "=");
    std::string_view value;
    bool hasValue = false;
    switch (GetAnswerHandling(model.c_str())) {
        case ParameterAnswer:
        case TrA2Answer:
            if (write) {
                // A "TR-A2" camera confirms a write as every other camera does.
                if (!Contains(got, kOk) && !Contains(got, kAccepted)) return nullptr;
                CopyValue("ok", destination, capacity);
                return destination;
            }
            if (GetAnswerHandling(model.c_str()) == TrA2Answer) {
                const std::string searchText = std::string(param) + "=";
                if (!FindValue(got, searchText, 0, hasValue, value)) return nullptr;
            } else {
                // The byte after the key is the "=" between key and value.
                if (!FindValue(got, param, 1, hasValue, value)) return nullptr;
            }
            if (hasValue) CopyValue(value, destination, capacity);
            return destination;
        case VersionPageAnswer: {
            constexpr std::string_view kVersion = "Version:";
            const std::size_t at = got.find(kVersion);
            if (at == std::string_view::npos) return destination;
            const std::size_t length =
                static_cast<std::size_t>(std::max(0, GetVersionPageLength(model.c_str())));
            CopyValue(got.substr(at + kVersion.size(), length), destination, capacity);
            return destination;
        }
    }
    return nullptr;
}

bool CameraApi::QueryVersion(int row) {
    if (row < 0 || row >= kCameraRows) return false;
    CAMERA_INFO& info = m_table.m_cameraTable[row];
    const std::string model = FieldText(info.szModel);
    const VersionKeys keys = GetVersionKeys(model.c_str());
    for (int i = 0; i < keys.count && i < 4; ++i) {
        char(&field)[16] = info.*(keys.keys[i].field);
        SendCameraRequest(row, keys.keys[i].key, field, sizeof field, 0);
    }
    if (NeedsModeCheck(model.c_str())) {
        char mode[kModeCapacity] = {};
        SendCameraRequest(row, "system.mode", mode, sizeof mode, 0);
        if (std::strcmp(mode, "TR-T303ZQS") == 0) {
            CopyText(info.szModel, mode);
            m_ui.ListSetCellText(row, 1, FieldText(info.szModel));
        }
    }
    return info.szVersion[0] != '\0';
}

bool CameraApi::QueryGateway(int row) {
    if (row < 0 || row >= kCameraRows) return false;
    CAMERA_INFO& info = m_table.m_cameraTable[row];
    SendCameraRequest(row, "network.gateway(ipv4)", info.szGateway, sizeof info.szGateway, 0);
    return info.szGateway[0] != '\0';
}

bool CameraApi::QueryDhcpStatus(int row) {
    if (row < 0 || row >= kCameraRows) return false;
    CAMERA_INFO& info = m_table.m_cameraTable[row];
    SendCameraRequest(row, "network.interface.dhcp.status", info.szDhcp, sizeof info.szDhcp, 0);
    if (std::strncmp(info.szDhcp, "on", 2) == 0) {
        CopyText(info.szDhcp, Text(TXT_DHCP_ENABLE, m_nLang));
    } else if (std::strncmp(info.szDhcp, "off", 3) == 0) {
        CopyText(info.szDhcp, Text(TXT_DHCP_DISABLE, m_nLang));
    }
    return info.szDhcp[0] != '\0';
}
