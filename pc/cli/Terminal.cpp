#include "pc/cli/Terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::size_t terminalColumns() {
    winsize size = {};
    if (!outputIsTerminal() || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool askToGoOn(const std::string& question) {
    std::cout << question << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

bool readPasswordWithoutEcho(const std::string& prompt, std::string& password) {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return false;
    termios saved;
    bool ok = tcgetattr(tty, &saved) == 0;
    if (ok) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        ok = tcsetattr(tty, TCSAFLUSH, &quiet) == 0;
    }
    if (ok) {
        ok = write(tty, prompt.data(), prompt.size()) == static_cast<ssize_t>(prompt.size());
        password.clear();
        char c;
        ssize_t n;
        while (ok && (n = read(tty, &c, 1)) == 1 && c != '\n')
            password += c;
        tcsetattr(tty, TCSAFLUSH, &saved);
    }
    close(tty);
    return ok;
}
