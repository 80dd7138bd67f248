#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/Password.h"

// What the command-line tool asks of the terminal it may run on. PosixTerminal is the real one;
// tests answer from a script.
class CliTerminal {
  public:
    virtual ~CliTerminal() = default;
    virtual bool StdinIsTerminal() = 0;
    // Progress lines go to stderr only when someone watches it.
    virtual bool StderrIsTerminal() = 0;
    // The columns of the terminal standard output is; 0 when it is a file or a pipe.
    virtual int StdoutColumns() = 0;
    // The password typed at the controlling terminal after `prompt`, with echo off, refused as
    // a line of --password-stdin is (too long, a NUL byte); Failed when there is no terminal or
    // it could not be read.
    virtual PasswordResult PromptPassword(const std::string& prompt) = 0;
    // `question` shown at the controlling terminal and answered with y or n; nothing when there
    // is no terminal to ask on.
    virtual std::optional<bool> AskYesNo(const std::string& question) = 0;
    // Any thread, when the tool is asked to end: a question open now ends at once as answered
    // no, and so does every later one.
    virtual void EndQuestions() = 0;
};

// The question as the terminal shows it: "[y/N]" after a one-line question, on a line of its
// own after a question of several lines.
std::string YesNoPrompt(const std::string& question);

// y or yes in either case: yes; everything else, an empty answer included: no.
bool IsYesAnswer(const std::string& answer);

// The terminal of the system the tool runs on.
std::unique_ptr<CliTerminal> MakeSystemTerminal();
