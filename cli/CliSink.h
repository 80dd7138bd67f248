#pragma once

#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliTerminal.h"
#include "model/CoreSink.h"

// The command-line tool's side of the core: it keeps the rows it is told of, writes progress
// and failures to stderr and answers the setting's question. The core calls it from its
// workers; every member takes the one lock (but for the wait on the user's answer).
class CliSink : public CoreSink {
  public:
    // `err` is stderr in the program; texts come in language `lang`; `assumeYes` answers the
    // setting's question without asking (--yes).
    CliSink(std::ostream& err, CliTerminal& terminal, int lang, bool assumeYes);

    // The search's count goes to stderr only when stderr is a terminal, on one line rewritten
    // in place; a failed version query is a warning and always shown, and so are the search's
    // notes (the list full, interfaces left out), each once. No interface is left to
    // the caller, which ends on it. The setting's progress is always shown, one line each.
    void Status(const CoreStatus& status) override;
    void RowChanged(int index, const CAMERA_INFO& row) override;
    void StateChanged(CoreState state) override;
    bool Confirm(const SettingQuestion& question) override;
    // Shown at once as "nalder-tarvex-cli: <text>" and kept; the failures of a search's
    // questions are only kept, for the caller to tell one line per camera after the list.
    void Failure(const CoreFailure& failure) override;

    std::vector<CoreFailure> Failures() const;
    // Those of them that came during a search's final pass and were kept to be told after the
    // list rather than printed at once.
    std::vector<CoreFailure> HeldFailures() const;
    // The code of the last status told; Clear before any.
    StatusCode LastStatus() const;
    // Ends the search's progress line, if one is open, before anything else is printed.
    void EndProgressLine();
    // True from the first write's progress until the writes have ended.
    bool WritesUnderway() const;
    // A line of the tool's own: "nalder-tarvex-cli: <text>".
    void Note(std::string_view text);

  private:
    void EndProgressLineLocked();
    void PrintLineLocked(std::string_view text);

    mutable std::mutex m_mutex;
    std::ostream& m_err;
    CliTerminal& m_terminal;
    const int m_lang;
    const bool m_assumeYes;
    const bool m_progressOnTerminal;
    bool m_progressLineOpen = false;
    std::vector<CoreFailure> m_failures;
    std::vector<CoreFailure> m_heldFailures;
    StatusCode m_lastStatus = StatusCode::Clear;
    CoreState m_state = CoreState::Idle;
    bool m_writesUnderway = false;
    std::string m_notesTold;
    // The cameras told of, by row: model, present address and MAC, for the setting's question.
    struct ToldCamera {
        std::string model;
        std::string address;
        std::string mac;
    };
    std::map<int, ToldCamera> m_cameras;
};

// A text of the table made for a terminal line: CR LF and CR as line breaks, the spaces after a
// break dropped and each tab as two spaces.
std::string ReadableText(std::string_view text);

// The program's name before a message on stderr.
inline constexpr char kCliName[] = "nalder-tarvex-cli";
