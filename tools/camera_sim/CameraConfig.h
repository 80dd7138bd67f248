#pragma once

// One simulated camera's configuration: a line of blank-separated key=value fields, e.g.
//   model=TR-Y81 mac=02:00:00:00:00:01 ip=10.77.0.11 prefix=24 gw=10.77.0.1 dhcp=off
//   version=1.23 password=secret if=c1 fault=none
// See the keys in ParseCameraLine.

#include <map>
#include <set>
#include <string>

struct CameraConfig {
    std::string model;
    std::string mac;
    std::string ip;
    int prefix = 24;
    std::string gateway = "0.0.0.0";
    bool dhcp = false;
    std::string version = "1.00";
    std::string revNet, revSys, revCam, revLens;
    std::string mode;
    std::string password = "admin";
    std::string ifname;
    std::string text = "ipcam";
    std::set<std::string> faults;
    int delayMs = 2000;      // fault "slow": wait before the HTTP answer
    int latencyMs = 0;       // every HTTP answer comes this late, as small camera web servers do
    int udpDelayMs = 0;      // wait before the discovery answer
    int pieceBytes = 0;      // fault "pieces": body piece size (0: headers, then the whole body)
    int pieceGapMs = 300;    // fault "pieces": pause between pieces
    int trickleBps = 1;      // fault "trickle": bytes of the HTTP answer per second
    std::string replyModel;  // the model the discovery reply names, percent-encoded; empty: model
    std::string writeStatus = "200";  // "200" answers "&200 OK", "202" answers "&202 Accepted"
    std::map<std::string, std::string> params;  // extra readable keys (param.KEY=VALUE)
    bool boxed = false;  // routes only its own subnet, answers strangers by broadcast
};

// Reads one line into cfg; false with the reason in error when a field is unknown or bad, or
// model=, ip= or if= is missing.
bool ParseCameraLine(const std::string& line, CameraConfig* cfg, std::string* error);
