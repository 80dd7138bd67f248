/*
 * Turns a configuration line into a CameraConfig, field by field and in whatever order the fields
 * stand. Each value is stored first and judged through ok, so after a false return cfg may be half
 * filled and is not to be used. Keys that are absent keep the defaults of the struct, and the
 * required ones are checked only after the last field.
 */
#include "camera_sim/CameraConfig.h"

#include <net/if.h>

#include <sstream>

#include "camera_sim/SimText.h"

namespace {

const std::set<std::string> kKnownFaults = {
    "none",         "silent",       "slow",    "pieces",  "401",          "500",        "close",
    "no-discovery", "second-query", "no-http", "trickle", "no-stop-text", "never-back",
};

bool ParseInt(const std::string& s, int lo, int hi, int* out) {
    // Nine digits at most keep v at or below 999999999, so the sum cannot overflow a 32-bit int.
    // Signs and blanks fail the digit test, and out is left untouched on failure.
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

bool ParseCameraLine(const std::string& line, CameraConfig* cfg, std::string* error) {
    std::istringstream in(line);
    std::string field;
    while (in >> field) {
        const std::size_t eq = field.find('=');
        // Only the first '=' divides the field, so password=a=b gives the value "a=b". A field
        // that starts with '=' has no key and is refused.
        if (eq == std::string::npos || eq == 0) {
            *error = "field without key=value: " + field;
            return false;
        }
        const std::string key = field.substr(0, eq);
        const std::string value = field.substr(eq + 1);
        bool ok = true;
        if (key == "model") {
            cfg->model = value;
        } else if (key == "mac") {
            cfg->mac = value;
        } else if (key == "ip") {
            cfg->ip = value;
            ok = IsIpv4(value);
        } else if (key == "prefix") {
            ok = ParseInt(value, 0, 32, &cfg->prefix);
        } else if (key == "gw") {
            cfg->gateway = value;
        } else if (key == "dhcp") {
            ok = value == "on" || value == "off";
            cfg->dhcp = value == "on";
        } else if (key == "version") {
            cfg->version = value;
        } else if (key == "rev_net") {
            cfg->revNet = value;
        } else if (key == "rev_sys") {
            cfg->revSys = value;
        } else if (key == "rev_cam") {
            cfg->revCam = value;
        } else if (key == "rev_lens") {
            cfg->revLens = value;
        } else if (key == "mode") {
            cfg->mode = value;
        } else if (key == "password") {
            cfg->password = value;
        } else if (key == "if") {
            cfg->ifname = value;
            // IFNAMSIZ counts the terminating zero, so a name may have at most 15 characters.
            ok = !value.empty() && value.size() < IFNAMSIZ;
        } else if (key == "text") {
            cfg->text = value;
        } else if (key == "fault") {
            std::size_t start = 0;
            // The test is <= so that an empty value or a trailing comma yields one more, empty
            // name, which is refused as unknown. With "slow,401" the first name ends at 4 and
            // start becomes 5; the second ends at 8, start becomes 9 and the loop ends.
            while (start <= value.size()) {
                std::size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                const std::string f = value.substr(start, comma - start);
                if (!kKnownFaults.count(f)) {
                    *error = "unknown fault: " + f;
                    return false;
                }
                // "none" passes the check but is not stored, so it does not cancel faults listed
                // beside it. Several fault= fields add up.
                if (f != "none") cfg->faults.insert(f);
                start = comma + 1;
            }
        } else if (key == "delay_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->delayMs);
        } else if (key == "latency_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->latencyMs);
        } else if (key == "udp_delay_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->udpDelayMs);
        } else if (key == "piece_bytes") {
            ok = ParseInt(value, 0, 65536, &cfg->pieceBytes);
        } else if (key == "piece_gap_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->pieceGapMs);
        } else if (key == "trickle_bps") {
            ok = ParseInt(value, 1, 1000, &cfg->trickleBps);
        } else if (key == "reply_model") {
            cfg->replyModel = value;
            ok = !value.empty();
        } else if (key == "write_status") {
            ok = value == "200" || value == "202";
            cfg->writeStatus = value;
        } else if (key == "boxed") {
            ok = value == "on" || value == "off";
            cfg->boxed = value == "on";
        } else if (key == "lan") {
            // Which segment the interface hangs on: the test-LAN script's business.
        } else if (key.rfind("param.", 0) == 0 && key.size() > 6) {
            // The size test before this guarantees a key of at least one character after "param.".
            // A repeated key keeps its last value.
            cfg->params[key.substr(6)] = value;
        } else {
            *error = "unknown key: " + key;
            return false;
        }
        if (!ok) {
            *error = "bad value for " + key;
            *error += ": " + value;
            return false;
        }
    }
    // An empty value counts as missing, so "model=" passes the loop and is refused here.
    if (cfg->model.empty() || cfg->ip.empty() || cfg->ifname.empty()) {
        *error = "model=, ip= and if= are required";
        return false;
    }
    return true;
}
