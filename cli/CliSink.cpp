#include "cli/CliSink.h"

#include <algorithm>

#include "res/Messages.h"
#include "res/Texts.h"
#include "result_list/ListText.h"

namespace {

// A header without the blanks that centre it in the window's list.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ReadableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool lineStart = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back('\n');
            lineStart = true;
        } else if (c == '\t') {
            out.append("  ");
        } else if (c == ' ' && lineStart) {
            continue;
        } else {
            out.push_back(c);
            lineStart = false;
        }
    }
    return out;
}

CliSink::CliSink(std::ostream& err, CliTerminal& terminal, int lang, bool assumeYes)
    : m_err(err),
      m_terminal(terminal),
      m_lang(lang),
      m_assumeYes(assumeYes),
      m_progressOnTerminal(terminal.StderrIsTerminal()) {}

void CliSink::EndProgressLineLocked() {
    if (!m_progressLineOpen) return;
    m_err << '\n';
    m_err.flush();
    m_progressLineOpen = false;
}

void CliSink::PrintLineLocked(std::string_view text) {
    EndProgressLineLocked();
    m_err << text << '\n';
    m_err.flush();
}

void CliSink::EndProgressLine() {
    const std::lock_guard lock(m_mutex);
    EndProgressLineLocked();
}

void CliSink::Status(const CoreStatus& reported) {
    const std::lock_guard lock(m_mutex);
    m_lastStatus = reported.code;
    m_writesUnderway = reported.code == StatusCode::SettingProgress;
    // A search's notes (the list full, interfaces left out) always reach stderr, once each.
    const std::string notes = StatusNotes(reported, m_lang);
    if (!notes.empty() && notes != m_notesTold) {
        PrintLineLocked(std::string(kCliName) + ": " + notes);
        m_notesTold = notes;
    }
    CoreStatus status = reported;
    status.listFull = false;
    status.interfacesLeftOut = 0;
    switch (status.code) {
        case StatusCode::Clear:
        case StatusCode::Restore:
        case StatusCode::NoInterface:
            return;
        case StatusCode::CamerasDetected:
            if (!m_progressOnTerminal) return;
            // Back to the line's start and the rest of the line cleared: the count in place.
            m_err << '\r' << StatusText(status, m_lang) << "\x1b[K";
            m_err.flush();
            m_progressLineOpen = true;
            return;
        case StatusCode::VersionFailed:
            PrintLineLocked(std::string(kCliName) + ": " +
                            ReadableText(StatusText(status, m_lang)));
            return;
        case StatusCode::CheckingAddress:
        case StatusCode::SettingProgress:
        case StatusCode::BatchProgress:
        case StatusCode::WaitingForCamera:
        case StatusCode::CameraAnswers:
        case StatusCode::CameraNotWatched:
            PrintLineLocked(ReadableText(StatusText(status, m_lang)));
            return;
    }
}

void CliSink::RowChanged(int index, const CAMERA_INFO& row) {
    {
        const std::lock_guard lock(m_mutex);
        m_cameras[index] = {CellText(row, 1, m_lang), CellText(row, 2, m_lang),
                            CellText(row, 4, m_lang)};
    }
    // The list is printed once, from the table the search leaves.
}

void CliSink::StateChanged(CoreState state) {
    {
        const std::lock_guard lock(m_mutex);
        m_state = state;
    }
    if (state == CoreState::Idle) EndProgressLine();
}

bool CliSink::Confirm(const SettingQuestion& question) {
    if (m_assumeYes) return true;
    std::string text;
    {
        const std::lock_guard lock(m_mutex);
        EndProgressLineLocked();
        text = ReadableText(QuestionText(question, m_lang));
        // The camera the values are for, each on a line of its own after the first line.
        const auto told = m_cameras.find(question.row);
        if (told != m_cameras.end()) {
            const auto line = [&](const std::string& label, const std::string& value) {
                return "  " + label + ": " + value + "\n";
            };
            const std::string camera =
                line(Trimmed(ListHeaderTextFor(1, m_lang)), told->second.model) +
                line(Trimmed(ListHeaderTextFor(4, m_lang)), told->second.mac) +
                line(Text(TXT_PRESENT_ADDRESS, m_lang), told->second.address) + "\n";
            const std::size_t afterFirst = text.find("\n\n");
            if (afterFirst != std::string::npos) text.insert(afterFirst + 2, camera);
        }
    }
    // No lock while the user thinks: other reports may come meanwhile. Ctrl+C at the question
    // ends it as a no (the tool's stop ends the terminal's questions): nothing has been written,
    // and the core, closed before the tool ends, takes back the camera's neighbour entry it
    // wrote before asking.
    const std::optional<bool> answer = m_terminal.AskYesNo(text);
    const std::lock_guard lock(m_mutex);
    if (!answer) {
        PrintLineLocked(std::string(kCliName) +
                        ": the setting must be confirmed and there is no terminal to ask on; "
                        "give --yes to confirm it in advance");
    }
    return answer.value_or(false);
}

void CliSink::Failure(const CoreFailure& failure) {
    const std::lock_guard lock(m_mutex);
    m_failures.push_back(failure);
    if (m_state == CoreState::Completing) {
        m_heldFailures.push_back(failure);
        return;
    }
    PrintLineLocked(std::string(kCliName) + ": " + ReadableText(FailureText(failure, m_lang)));
}

std::vector<CoreFailure> CliSink::Failures() const {
    const std::lock_guard lock(m_mutex);
    return m_failures;
}

std::vector<CoreFailure> CliSink::HeldFailures() const {
    const std::lock_guard lock(m_mutex);
    return m_heldFailures;
}

StatusCode CliSink::LastStatus() const {
    const std::lock_guard lock(m_mutex);
    return m_lastStatus;
}

bool CliSink::WritesUnderway() const {
    const std::lock_guard lock(m_mutex);
    return m_writesUnderway;
}

void CliSink::Note(std::string_view text) {
    const std::lock_guard lock(m_mutex);
    PrintLineLocked(std::string(kCliName) + ": " + std::string(text));
}
