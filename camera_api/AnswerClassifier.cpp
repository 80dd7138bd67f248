#include "camera_api/AnswerClassifier.h"

#include <algorithm>
#include <cstring>

#include "catalogue/ModelRules.h"
#include "model/TextSearch.h"

namespace {

constexpr std::string_view kOk = "&200 OK";
constexpr std::string_view kAccepted = "&202 Accepted";
constexpr std::string_view kUnauthorized = "401 Unauthorized";

constexpr std::string_view kSettingWrites[] = {
    "network.interface.dhcp.status=off", "network.interface.ip=",
    "network.interface.subnetmask=",     "network.gateway(ipv4)=",
    "network.interface.status=restart",
};

// The three digits of a whole HTTP status line at the answer's start; "" without one.
std::string_view StatusCodeOf(std::string_view answer) {
    const std::size_t end = answer.find('\n');
    if (end == std::string_view::npos) return {};
    const std::string_view line = answer.substr(0, end);
    if (line.substr(0, 5) != "HTTP/") return {};
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return {};
    const std::string_view code = line.substr(space + 1, 3);
    const std::string_view after = line.substr(std::min(line.size(), space + 4), 1);
    if (code.size() != 3 || !(after.empty() || after == " " || after == "\r")) return {};
    return code;
}

// True when the answer begins with a whole HTTP status line of a refusal: 401 or 500.
bool IsFailureStatusLine(std::string_view answer) {
    const std::string_view code = StatusCodeOf(answer);
    return code == "401" || code == "500";
}

// An answer that confirms nothing is a refusal when "401" or "500" shows anywhere in it (a
// camera's refusal need not come with a status line). An answer that confirms its value is
// judged by its status line alone: a version 1.401 is no refusal.
bool RefusedWithoutConfirmation(std::string_view answer) {
    return Contains(answer, "401") || Contains(answer, "500");
}

bool Confirms(std::string_view answer) {
    return Contains(answer, kOk) || Contains(answer, kAccepted);
}

// The value that follows searchText in answer up to the first "&200 OK". The camera's answer is
// "key=value&200 OK"; skip is how many bytes past the search text the value starts. A missing
// search text fails; no "&200 OK", or one before the value's start, succeeds without a value.
AnswerOutcome FindValue(std::string_view answer, std::string_view searchText, std::size_t skip) {
    AnswerOutcome outcome;
    const std::size_t key = answer.find(searchText);
    if (key == std::string_view::npos) return outcome;
    const std::size_t ok = answer.find(kOk);
    const std::size_t start = key + searchText.size() + skip;
    outcome.succeeds = true;
    if (ok == std::string_view::npos || ok < start) {
        outcome.succeeds = !RefusedWithoutConfirmation(answer);
        return outcome;
    }
    outcome.hasValue = true;
    outcome.value = std::string(answer.substr(start, ok - start));
    return outcome;
}

}  // namespace

bool IsSettingWrite(std::string_view request) {
    return std::any_of(std::begin(kSettingWrites), std::end(kSettingWrites),
                       [&](std::string_view write) { return Contains(request, write); });
}

bool AnswerReader::Take(std::string_view piece) {
    if (m_done) return false;
    const std::size_t n = std::min(piece.size(), kCapacity - m_held);
    if (n > 0) std::memcpy(m_bytes + m_held, piece.data(), n);
    m_held += n;
    const std::string_view got = Held();
    // A setting write is read like any answer, to its stop text, a refusal's status line, the
    // close or the deadline: a camera may send its header and its body apart.
    m_done = Confirms(got) || IsFailureStatusLine(got) || m_held == kCapacity;
    return !m_done;
}

SettingFailure AnswerReader::Failure() const {
    if (!m_settingWrite || m_held == 0) return SettingFailure::None;
    const std::string_view got = Held();
    if (Confirms(got) && !IsFailureStatusLine(got)) return SettingFailure::None;
    return Contains(got, kUnauthorized) ? SettingFailure::Password : SettingFailure::Failed;
}

AnswerOutcome ClassifyAnswer(const std::string& model, std::string_view parameter,
                             std::string_view answer) {
    if (IsFailureStatusLine(answer)) return {};
    const bool write = Contains(parameter, "=");
    const AnswerHandling handling = GetAnswerHandling(model.c_str());
    switch (handling) {
        case ParameterAnswer:
        case TrA2Answer:
            if (write) {
                // A "TR-A2" camera confirms a write as every other camera does.
                if (!Confirms(answer)) return {};
                return {true, true, "ok"};
            }
            if (handling == TrA2Answer) return FindValue(answer, std::string(parameter) + "=", 0);
            // The byte after the key is the "=" between key and value.
            return FindValue(answer, parameter, 1);
        case VersionPageAnswer: {
            constexpr std::string_view kVersion = "Version:";
            const std::size_t at = answer.find(kVersion);
            if (at == std::string_view::npos)
                return {!RefusedWithoutConfirmation(answer), false, {}};
            const std::size_t length =
                static_cast<std::size_t>(std::max(0, GetVersionPageLength(model.c_str())));
            return {true, true, std::string(answer.substr(at + kVersion.size(), length))};
        }
    }
    return {};
}

AnswerFault JudgeFailedAnswer(std::string_view answer) {
    const std::string_view code = StatusCodeOf(answer);
    if (code == "401" || Contains(answer, kUnauthorized)) return AnswerFault::PasswordRefused;
    if (code == "500") return AnswerFault::QuestionRefused;
    return AnswerFault::NotUnderstood;
}
