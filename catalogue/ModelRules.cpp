#include "catalogue/ModelRules.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "catalogue/ModelTokens.h"

namespace {

constexpr std::string_view kParamEqualsList[] = {
    "TR-T58",   "TR-T58I",   "TR-T53",  "TR-T53I",   "TR-T558",    "TR-T558I",
    "TR-B98",   "TR-B98I",   "TR-B598", "TR-B598I",  "TR-T303",    "TR-T303I",
    "TR-T303H", "TR-T303HI", "TR-T308", "TR-T308I",  "TR-T303ZQS", "TR-S54",
    "TR-S54I",  "TR-Y71",    "TR-Y571", "TR-Y571TQ", "TR-Y791",    "TR-Y91",
    "TR-Y591",  "TR-Y591TQ", "TR-Y81",  "TR-Y581",   "TR-Y581TQ",  "TR-Y781ZQ"};
static_assert(std::size(kParamEqualsList) == 30);

constexpr std::string_view kParamTokens[] = {"TR-G2", "TR-S578"};

// The version page length of each legacy token, in the order the tokens are tested.
struct PageLength {
    std::string_view token;
    int length;
};
constexpr PageLength kPageLengths[] = {{"TR-S358", 5}, {"TR-S94", 3},  {"TR-F7", 5},
                                       {"TR-S74", 5},  {"TR-S388", 0}, {"TR-S548", 5}};

constexpr std::string_view kMultiRevisionToken = "TR-T30";
constexpr std::string_view kModeCheckToken = "TR-T303H";

template <std::size_t N>
bool ContainsAny(std::string_view name, const std::string_view (&tokens)[N]) {
    for (std::string_view token : tokens)
        if (Contains(name, token)) return true;
    return false;
}

bool InParamEqualsList(std::string_view name) {
    for (std::string_view entry : kParamEqualsList)
        if (name == entry) return true;
    return false;
}

// Rule part shared by request style, answer handling and version keys.
bool IsParamInterface(std::string_view name) {
    return InParamEqualsList(name) || ContainsAny(name, kParamTokens);
}

std::string_view FieldText(const char* field, std::size_t size) {
    return std::string_view(field, strnlen(field, size));
}

}  // namespace

bool UsesPageRequest(const char* model) {
    const std::string_view name = ModelName(model);
    if (InParamEqualsList(name)) return false;
    if (ContainsAny(name, kParamTokens)) return false;
    if (ContainsAny(name, kLegacyTokens)) return true;
    return false;
}

AnswerHandling GetAnswerHandling(const char* model) {
    const std::string_view name = ModelName(model);
    if (IsParamInterface(name)) return ParameterAnswer;
    if (Contains(name, "TR-A2")) return TrA2Answer;
    if (ContainsAny(name, kLegacyTokens)) return VersionPageAnswer;
    return ParameterAnswer;
}

int GetVersionPageLength(const char* model) {
    const std::string_view name = ModelName(model);
    for (const PageLength& entry : kPageLengths)
        if (Contains(name, entry.token)) return entry.length;
    return 0;
}

VersionKeys GetVersionKeys(const char* model) {
    const std::string_view name = ModelName(model);
    if (Contains(name, kMultiRevisionToken))
        return {4,
                {{"system.software.revision(net)", &CAMERA_INFO::szVersion},
                 {"system.software.revision(sys)", &CAMERA_INFO::szRevSys},
                 {"system.software.revision(cam)", &CAMERA_INFO::szRevCam},
                 {"system.software.revision(lens)", &CAMERA_INFO::szRevLens}}};
    if (IsParamInterface(name)) return {1, {{"system.software.revision", &CAMERA_INFO::szVersion}}};
    if (ContainsAny(name, kLegacyTokens)) return {1, {{"GetVersion.cgi", &CAMERA_INFO::szVersion}}};
    return {1, {{"system.software.revision", &CAMERA_INFO::szVersion}}};
}

bool NeedsModeCheck(const char* model) {
    const std::string_view name = ModelName(model);
    // The mode is asked only of cameras that were asked the four revisions.
    return Contains(name, kMultiRevisionToken) && Contains(name, kModeCheckToken);
}

std::string FormatVersionText(const CAMERA_INFO& row) {
    const std::string_view version = row.IsUnvouched(CAMERA_INFO::kUnvouchedVersion)
                                         ? std::string_view("-")
                                         : FieldText(row.szVersion, sizeof row.szVersion);
    if (!Contains(FieldText(row.szModel, sizeof row.szModel), kMultiRevisionToken))
        return std::string(version);
    const std::string_view sys = FieldText(row.szRevSys, sizeof row.szRevSys);
    const std::string_view cam = FieldText(row.szRevCam, sizeof row.szRevCam);
    const std::string_view lens = FieldText(row.szRevLens, sizeof row.szRevLens);
    if (version.empty() && sys.empty() && cam.empty() && lens.empty()) return {};
    std::string text;
    text.reserve(version.size() + sys.size() + cam.size() + lens.size() + 6);
    text.append(version).append("/ ").append(sys).append("/ ").append(cam).append("/ ").append(
        lens);
    return text;
}

bool IsSettingSupported(const char* model) {
    return !ContainsAny(ModelName(model), kLegacyTokens);
}

bool HasWebPage(const char* model) {
    return !ContainsAny(ModelName(model), kNoWebPageTokens);
}

bool WarnsOnVersionFailure(const char* model) {
    if (ContainsAny(ModelName(model), kNoWebPageTokens)) return false;
    // A model whose version page gives none of its characters never reports a version: its
    // empty version is no failure.
    return !(GetAnswerHandling(model) == VersionPageAnswer && GetVersionPageLength(model) == 0);
}
