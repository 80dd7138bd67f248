#include "catalogue/WebPage.h"

#include <cstring>
#include <string_view>

#include "catalogue/ModelRules.h"
#include "catalogue/ModelTokens.h"
#include "model/CameraInfo.h"

namespace {

enum class Test { Equals, Contains };

struct PageLine {
    Test test;
    std::string_view name;
    const char* scheme;  // "" for the bare address
    const char* path;    // "" for the address alone
};

constexpr const char kT303Page[] = "/cgi-bin/t303viewing.cgi?t303monitor_j.html";
constexpr const char kJavaPage[] = "/java.html";
constexpr const char kS54Page[] = "/cgi-bin/s54viewing.cgi?s54monitor.html";
constexpr const char kPtzPage[] = "/cgi-bin/viewing.cgi?ptzviewer.html";

// Tested in this order; the first matching line decides. A name matching none opens the bare
// address.
constexpr PageLine kPageTable[] = {
    {Test::Equals, "TR-T303", "", kT303Page},
    {Test::Equals, "TR-T303I", "", kT303Page},
    {Test::Contains, "TR-S358", "", kJavaPage},
    {Test::Equals, "TR-S54", "", kS54Page},
    {Test::Equals, "TR-S54I", "", kS54Page},
    {Test::Contains, "TR-G2", "https://", "/g2viewer/g2monitor.html"},
    {Test::Contains, "TR-S94", "", kJavaPage},
    {Test::Contains, "TR-F7", "", kJavaPage},
    {Test::Contains, "TR-S74", "", kJavaPage},
    {Test::Contains, "TR-S388", "", kJavaPage},
    {Test::Contains, "TR-S548", "", kJavaPage},
    {Test::Contains, "TR-S578", "", "/cgi-bin/s578viewing.cgi?s578monitor.html"},
    {Test::Contains, "TR-Y71", "", kPtzPage},
    {Test::Contains, "TR-Y571", "", kPtzPage},
    {Test::Contains, "TR-Y571TQ", "", kPtzPage},
    {Test::Contains, "TR-Y791", "", kPtzPage},
    {Test::Contains, "TR-Y91", "", kPtzPage},
    {Test::Contains, "TR-Y591", "", kPtzPage},
    {Test::Contains, "TR-Y591TQ", "", kPtzPage},
    {Test::Contains, "TR-Y81", "", kPtzPage},
    {Test::Contains, "TR-Y581", "", kPtzPage},
    {Test::Contains, "TR-Y581TQ", "", kPtzPage},
    {Test::Contains, "TR-Y781ZQ", "", kPtzPage},
};

}  // namespace

std::string BuildWebPageTarget(const char* model, const char* ip) {
    const std::string_view name = ModelName(model);
    const std::string_view address =
        ip == nullptr ? std::string_view()
                      : std::string_view(ip, strnlen(ip, sizeof(CAMERA_INFO::szIp)));
    for (const PageLine& line : kPageTable) {
        const bool match =
            line.test == Test::Equals ? name == line.name : Contains(name, line.name);
        if (match) return std::string(line.scheme).append(address).append(line.path);
    }
    return std::string(address);
}
