/*
 * Reads one password line from standard input. On a terminal, echo is switched off just for the
 * read, and the saved settings go back before the outcome is looked at, so a failed read restores
 * them too.
 */
#include "PasswordInput.h"

#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace ulklibrary {

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> ReadPassword(const std::string& prompt) {
    std::string line;
    if (!StdinIsTerminal()) {
        if (!std::getline(std::cin, line))
            return std::nullopt;
        // Piped text with CRLF line ends would otherwise leave a carriage return in the password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    termios saved{};
    const bool haveTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the final newline, so later output starts on a fresh line.
        silent.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (haveTerminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (!read)
        return std::nullopt;
    return line;
}

} // namespace ulklibrary
