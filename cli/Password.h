#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "model/CoreSink.h"

// Reading the admin password without it ever showing: from a descriptor the caller's script
// feeds, or typed at the terminal with echo off.

// More than kMaxPasswordBytes bytes on the password's line is refused rather than cut.

enum class PasswordStatus {
    Ok,
    NoInput,  // end of input before any byte: nothing was given
    TooLong,  // the line holds more than kMaxPasswordBytes bytes
    NulByte,  // the line holds a NUL byte, which no request can carry
    Failed,   // the descriptor could not be read, or the terminal not set up
};

struct PasswordResult {
    PasswordStatus status = PasswordStatus::Failed;
    std::string password;
};

// Writes all of `text` to `fd`, going on after an interrupted or partial write; false when a
// write fails.
bool WriteAll(int fd, const std::string& text);

// One line from `fd`: the bytes up to LF, CR LF or the end of input, the line end not part of
// it. Reads byte by byte, so nothing after the line is taken from the descriptor. An empty
// line is an empty password. `waitForByte`, when given, is called before each byte is read and
// waits until one can be; false from it ends the reading as Failed.
PasswordResult ReadPasswordLine(int fd, const std::function<bool()>& waitForByte = {});

// A whole line read as the password (its line end taken off): refused when it holds more than
// kMaxPasswordBytes bytes or a NUL byte.
PasswordResult PasswordFromLine(std::string line);

// Writes `prompt` to terminal `ttyFd` and reads one line from it with echo off. The terminal's
// settings come back afterwards, also when the read fails or SIGINT, SIGTERM, SIGHUP or
// SIGQUIT ends the program meanwhile; the line end typed (which the terminal did not echo) is
// written as a newline.
PasswordResult PromptPasswordOn(int ttyFd, const std::string& prompt);
