/*
 * Works out the reply to a request as bytes plus flags and sends nothing itself. Faults that
 * replace the whole reply are decided before the request is parsed; then come the request line,
 * the version page, and the parameter interface behind its password check. Reads and writes go to
 * the camera's state, and a write that calls for a restart is only flagged in the answer, for the
 * caller to act on.
 */
#include "camera_sim/CameraHttpApi.h"

#include <map>

#include "camera_sim/Camera.h"
#include "camera_sim/SimText.h"

namespace {

// The models that serve the version page instead of the parameter interface. The program has
// this rule too (catalogue/ModelRules.cpp); the simulator keeps its own copy on purpose and never
// links the program's: it is an independent oracle, a camera that behaves as the real models do,
// so a fault in the program's rule shows in the end-to-end tests instead of being copied into
// the camera it is tested against.
bool UsesPageRequest(const std::string& model) {
    for (const char* name : {"TR-S358", "TR-S94", "TR-F7", "TR-S74", "TR-S388", "TR-S548"}) {
        if (Contains(model, name)) return true;
    }
    return false;
}

// headerBytes includes the blank line, so the body starts at bytes[headerBytes]. Content-Length is
// taken from the body itself, and the two must stay in step.
HttpAnswer MakeAnswer(int status, const std::string& reason, const std::string& contentType,
                      const std::string& body, bool challenge = false) {
    HttpAnswer a;
    a.status = status;
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    if (challenge) head += "WWW-Authenticate: Basic realm=\"camera\"\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    a.headerBytes = head.size();
    a.bytes = head + body;
    return a;
}

// The outcome of a parameter request stands in the body, while the HTTP status is 200 even for an
// unknown key or a bad value. Reading key k with value v gives "k=v&200 OK". Without '=' the query
// is a read; with one it is a write, and "k=" writes an empty value.
HttpAnswer ParamAnswer(Camera& cam, const std::string& query) {
    const std::string ok = "&200 OK\r\n";
    const std::size_t eq = query.find('=');
    if (eq == std::string::npos) {
        std::string value;
        if (!cam.state.Read(cam.cfg, query, &value)) {
            return MakeAnswer(200, "OK", "text/plain", query + "&404 Not Found\r\n");
        }
        return MakeAnswer(200, "OK", "text/plain", query + "=" + value + ok);
    }

    const CameraState::Write write = cam.state.Take(query.substr(0, eq), query.substr(eq + 1));
    if (write == CameraState::Write::Bad)
        return MakeAnswer(200, "OK", "text/plain", "&400 Bad Request\r\n");
    const std::string body = cam.cfg.writeStatus == "202" ? std::string("&202 Accepted\r\n") : ok;
    HttpAnswer made = MakeAnswer(200, "OK", "text/plain", body);
    made.restart = write == CameraState::Write::Restart;
    return made;
}

}  // namespace

HttpAnswer AnswerHttpRequest(Camera& cam, const std::string& request) {
    const auto& faults = cam.cfg.faults;
    // The order decides which fault wins when several are set: silent, close, 500, no-stop-text.
    // All four return before the request is looked at, so a write sent to such a camera changes
    // nothing.
    if (faults.count("silent")) {
        HttpAnswer a;
        a.silent = true;
        return a;
    }
    if (faults.count("close")) {
        HttpAnswer a;
        a.closeAtOnce = true;
        return a;
    }
    if (faults.count("500")) {
        return MakeAnswer(500, "Internal Server Error", "text/plain",
                          "500 Internal Server Error\r\n");
    }
    if (faults.count("no-stop-text")) {
        // A body of filler that holds none of the texts a client stops at.
        return MakeAnswer(200, "OK", "text/plain", std::string(4096, 'x'));
    }

    const std::size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' ');
    // When there is no first space the search must be skipped: npos + 1 wraps to 0 and would
    // search from the start again.
    const std::size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.substr(0, sp1) != "GET") {
        return MakeAnswer(400, "Bad Request", "text/plain", "400 Bad Request\r\n");
    }
    // For "GET /api/param?k HTTP/1.1" the spaces are at 3 and 16, so the target is the 12
    // characters from position 4.
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);

    // The version page is answered before the password check and so needs no login. The whole
    // target must match: with a query string added it falls through to the 404 below.
    if (ToLower(target) == "/getversion.cgi") {
        if (!UsesPageRequest(cam.cfg.model)) {
            return MakeAnswer(404, "Not Found", "text/plain", "404 Not Found\r\n");
        }
        return MakeAnswer(200, "OK", "text/html",
                          "<html><body>\r\nModel:" + cam.cfg.model +
                              "<br>\r\nVersion:" + cam.cfg.version + "<br>\r\n</body></html>\r\n");
    }

    const std::string prefix = "/api/param?";
    if (target.rfind(prefix, 0) != 0 || target.size() == prefix.size()) {
        return MakeAnswer(404, "Not Found", "text/plain", "404 Not Found\r\n");
    }

    // Basic authentication as "admin".
    bool authorised = false;
    // Walks the header lines after the request line. A last line without a line end is taken up to
    // the end of the request, and pos then passes the size, which ends the loop.
    std::size_t pos = lineEnd == std::string::npos ? request.size() : lineEnd + 2;
    while (pos < request.size()) {
        std::size_t end = request.find("\r\n", pos);
        if (end == std::string::npos) end = request.size();
        const std::string header = request.substr(pos, end - pos);
        pos = end + 2;
        const std::size_t colon = header.find(':');
        if (colon == std::string::npos) continue;
        if (ToLower(Trim(header.substr(0, colon))) != "authorization") continue;
        const std::string value = Trim(header.substr(colon + 1));
        // The scheme name is compared without regard to case, but user and password must match
        // exactly. If several Basic headers are present, the last one decides.
        if (ToLower(value.substr(0, 6)) == "basic ") {
            authorised = DecodeBase64(Trim(value.substr(6))) == "admin:" + cam.cfg.password;
        }
    }
    // The "401" fault refuses even the right password, and does so before ParamAnswer, so no
    // setting is read or written.
    if (!authorised || faults.count("401")) {
        return MakeAnswer(401, "Unauthorized", "text/plain", "401 Unauthorized\r\n", true);
    }
    // Decoding comes before the split at '=', so an encoded %3D can also turn a query into a
    // write.
    return ParamAnswer(cam, PercentDecode(target.substr(prefix.size())));
}
