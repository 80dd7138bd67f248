#include "camera_api/AnswerClassifier.h"

#include <algorithm>
#include <cstring>

#include "catalogue/ModelRules.h"

namespace {

constexpr std::string_view kOk = "&200 OK";
constexpr std::string_view kAccepted = "&202 Accepted";
constexpr std::string_view kUnauthorized = "401 Unauthorized";

constexpr std::string_view kSettingWrites[] = {
    "network.interface.dhcp.status=off", "network.interface.ip=",
    "network.interface.subnetmask=",     "network.gateway(ipv4)=",
    "network.interface.status=restart",
};

bool Contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool IsFailureStatus(std::string_view answer) {
    return Contains(answer, "401") || Contains(answer, "500");
}

// The value that follows searchText in answer up to the first "&200 OK". The camera's answer is
// "key=value&200 OK"; skip is how many bytes past the search text the value starts. A missing
// search text fails; no "&200 OK", or one before the value's start, succeeds without a value.
AnswerOutcome FindValue(std::string_view answer, std::string_view searchText, std::size_t skip) {
    AnswerOutcome outcome;
    const std::size_t key = answer.find(searchText);
    if (key == std::string_view::npos) return outcome;
    outcome.succeeds = true;
    const std::size_t ok = answer.find(kOk);
    if (ok == std::string_view::npos) return outcome;
    const std::size_t start = key + searchText.size() + skip;
    if (ok < start) return outcome;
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
    const bool confirmed = Contains(got, kOk) || Contains(got, kAccepted);
    if (!confirmed && m_settingWrite) {
        // The first piece decides a setting write.
        m_failure =
            Contains(got, kUnauthorized) ? SettingFailure::Password : SettingFailure::Failed;
    }
    m_done = confirmed || m_settingWrite || IsFailureStatus(got) || m_held == kCapacity;
    return !m_done;
}

AnswerOutcome ClassifyAnswer(const std::string& model, std::string_view parameter,
                             std::string_view answer) {
    if (IsFailureStatus(answer)) return {};
    const bool write = Contains(parameter, "=");
    const AnswerHandling handling = GetAnswerHandling(model.c_str());
    switch (handling) {
        case ParameterAnswer:
        case TrA2Answer:
            if (write) {
                // A "TR-A2" camera confirms a write as every other camera does.
                if (!Contains(answer, kOk) && !Contains(answer, kAccepted)) return {};
                return {true, true, "ok"};
            }
            if (handling == TrA2Answer) return FindValue(answer, std::string(parameter) + "=", 0);
            // The byte after the key is the "=" between key and value.
            return FindValue(answer, parameter, 1);
        case VersionPageAnswer: {
            constexpr std::string_view kVersion = "Version:";
            const std::size_t at = answer.find(kVersion);
            if (at == std::string_view::npos) return {true, false, {}};
            const std::size_t length =
                static_cast<std::size_t>(std::max(0, GetVersionPageLength(model.c_str())));
            return {true, true, std::string(answer.substr(at + kVersion.size(), length))};
        }
    }
    return {};
}
