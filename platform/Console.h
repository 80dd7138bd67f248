#pragma once

#include <cstddef>
#include <string>

// The console the program was started from, for what a command-line tool asks its user.

// Whether standard input and standard error are the console rather than a file or a pipe.
bool StdinIsConsole();
bool StderrIsConsole();
// The columns of the console window standard output is; 0 when it is a file or a pipe.
int StdoutConsoleColumns();

// A line typed at the console: Ok with its text, TooLong when it holds more than the bytes
// allowed, Failed when there is no console or the line could not be read.
enum class ConsoleLineStatus { Ok, TooLong, Failed };
struct ConsoleLine {
    ConsoleLineStatus status = ConsoleLineStatus::Failed;
    std::string text;
};

// Shows `prompt` on the console and reads the line typed there (without its line end), with
// echo off unless `echo`, at most maxBytes bytes of it. The console's own settings come back
// afterwards, also when the user breaks off with Ctrl+C.
ConsoleLine ReadConsoleLine(const std::string& prompt, bool echo, std::size_t maxBytes);
