#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The console the program was started from, for what a command-line tool asks its user.

// Whether standard input and standard error are the console rather than a file or a pipe.
bool StdinIsConsole();
bool StderrIsConsole();

// Shows `prompt` on the console and reads the line typed there (without its line end), with
// echo off unless `echo`. Nothing when there is no console, the line could not be read, or it
// holds more than maxBytes bytes. The console's own settings come back afterwards, also when
// the user breaks off with Ctrl+C.
std::optional<std::string> ReadConsoleLine(const std::string& prompt, bool echo,
                                           std::size_t maxBytes);
