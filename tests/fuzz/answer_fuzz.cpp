// libFuzzer target: any answer a camera sends, in any pieces, to any question must be read and
// judged without reading past the bytes received, and give only values that came from them.
//
// Input: one byte choosing the model, one choosing the question (0xFF: the question follows as
// text up to a NUL), then the answer's pieces, each a length byte and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "camera_api/AnswerClassifier.h"
#include "model/CameraText.h"

namespace {

const char* const kModels[] = {"TR-Y81",  "TR-A2", "TR-A5",    "TR-S358", "TR-S94",
                               "TR-S388", "TR-G2", "TR-T303H", "",        "TR-A2X-TR-S94"};
const char* const kQuestions[] = {
    "system.software.revision",
    "network.gateway(ipv4)",
    "network.interface.dhcp.status",
    "system.mode",
    "GetVersion.cgi",
    "network.interface.dhcp.status=off",
    "network.interface.ip=192.168.0.20",
    "network.interface.status=restart",
    "system.text=x",
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string model = kModels[data[0] % std::size(kModels)];
    std::size_t at = 2;
    std::string question;
    if (data[1] == 0xFF) {
        while (at < size && data[at] != 0 && question.size() < 64)
            question.push_back(static_cast<char>(data[at++]));
        ++at;
    } else {
        question = kQuestions[data[1] % std::size(kQuestions)];
    }

    AnswerReader reader(IsSettingWrite("GET /api/param?" + question + " HTTP/1.1"));
    bool ended = false;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        // Each piece in a buffer of its own size, so the sanitizer sees any read beyond it.
        const std::vector<char> piece(data + at + 1, data + at + 1 + length);
        at += 1 + length;
        const bool more = reader.Take(std::string_view(piece.data(), piece.size()));
        if (ended) Check(!more);
        if (!more) {
            ended = true;
            Check(reader.Done() && reader.Room() == 0);
        }
    }
    const std::string_view held = reader.Held();
    Check(held.size() <= AnswerReader::kCapacity);
    if (reader.Failure() != SettingFailure::None) Check(IsSettingWrite("?" + question));

    const AnswerOutcome outcome = ClassifyAnswer(model, question, held);
    if (!outcome.succeeds) Check(!outcome.hasValue);
    // A refusal's status line always fails; the digits elsewhere fail an answer that confirms
    // nothing.
    const auto has = [&](std::string_view text) {
        return held.find(text) != std::string_view::npos;
    };
    if ((held.rfind("HTTP/1.1 401 ", 0) == 0 || held.rfind("HTTP/1.1 500 ", 0) == 0) && has("\n"))
        Check(!outcome.succeeds);
    if ((has("401") || has("500")) && !has("&200 OK") && !has("&202 Accepted") && !has("Version:"))
        Check(!outcome.succeeds);
    if (outcome.hasValue && outcome.value != "ok") {
        // A value read is bytes of the answer, as they came.
        Check(held.find(outcome.value) != std::string_view::npos);
    }

    // Why an answer gave no value: the password only where a 401 shows.
    if (!outcome.succeeds && JudgeFailedAnswer(held) == AnswerFault::PasswordRefused)
        Check(has("401"));

    // As the engine hands a value to a 16-byte field of a camera row.
    char field[16];
    std::memset(field, '#', sizeof field);
    CopyCameraText(field, outcome.value);
    Check(std::memchr(field, 0, sizeof field) != nullptr);
    for (std::size_t i = 0; i < std::strlen(field); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        Check(c >= 0x20 && c != 0x7F);
    }
    return 0;
}
