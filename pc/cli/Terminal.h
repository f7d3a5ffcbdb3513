// What romwright-pc asks of the owner's terminal.
#pragma once

#include <cstddef>
#include <string>

// True when standard output is a terminal (the bar can be redrawn in place).
bool outputIsTerminal();

// The terminal's width in columns where standard output is one; 0 otherwise
// or when it does not say.
std::size_t terminalColumns();

// Asks question on standard output and reads the answer from standard input:
// true only for an answer that begins with y or Y; false at the end of input.
bool askToGoOn(const std::string& question);

// Reads one line from the terminal itself with its echo off; false when there
// is no terminal to ask.
bool readPasswordWithoutEcho(const std::string& prompt, std::string& password);
