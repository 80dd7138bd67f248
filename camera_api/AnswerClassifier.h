#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a camera's HTTP answer means, judged from its bytes alone: no socket, nothing reported.
// The engine's transport feeds the pieces it receives to an AnswerReader and hands the bytes held
// at the end to ClassifyAnswer.

// True when the request text holds one of the five writes of the network setting; such a
// request's answer that confirms nothing is reported as a refused setting.
bool IsSettingWrite(std::string_view request);

// Why a setting write's answer does not confirm it: Failed is reported as SettingRefused,
// Password (the camera refused the password) as SettingRefusedPassword.
enum class SettingFailure { None, Failed, Password };

// The bytes of one answer as they arrive, and when to stop reading.
class AnswerReader {
  public:
    // All bytes of one answer that are looked at.
    static constexpr std::size_t kCapacity = 2000;

    explicit AnswerReader(bool settingWrite) : m_settingWrite(settingWrite) {}

    // Room for the next piece; 0 once the reading has ended.
    std::size_t Room() const { return m_done ? 0 : kCapacity - m_held; }
    // Takes the next piece received (what does not fit is dropped). False when the reading
    // ends with it: a stop text came, the buffer is full, or a setting write was not confirmed.
    bool Take(std::string_view piece);
    bool Done() const { return m_done; }
    std::string_view Held() const { return std::string_view(m_bytes, m_held); }
    // For a setting write, once the reading has ended: the failure its answer calls for (None
    // also when nothing at all came).
    SettingFailure Failure() const;

  private:
    char m_bytes[kCapacity] = {};
    std::size_t m_held = 0;
    bool m_settingWrite;
    bool m_done = false;
};

struct AnswerOutcome {
    bool succeeds = false;
    // Whether the caller's destination gets `value`; a success may leave it as it was.
    bool hasValue = false;
    std::string value;
};

// The outcome of a request for `parameter` (a read key, a "key=value" write or a page path) to
// a camera of `model`, from all bytes its answer brought. The value is the camera's bytes as
// they came, uncut and unfiltered.
AnswerOutcome ClassifyAnswer(const std::string& model, std::string_view parameter,
                             std::string_view answer);

// Why an answer that gave no value gave none, from its bytes alone: the camera refused the
// password (a 401 status line, or "401 Unauthorized" anywhere), refused the question (a 500
// status line), or sent bytes that answer nothing (NotUnderstood, an empty answer included).
enum class AnswerFault { PasswordRefused, QuestionRefused, NotUnderstood };
AnswerFault JudgeFailedAnswer(std::string_view answer);
