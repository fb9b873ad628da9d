#ifndef HINDED_TESTS_PSEUDO_TERMINAL_H
#define HINDED_TESTS_PSEUDO_TERMINAL_H

// Pseudo-terminals, for the tests that run a program on one. A system may
// have none to give (a chroot without /dev/pts): those tests say so instead
// of failing.

#include <cerrno>
#include <cstring>
#include <string>

#include <pty.h>
#include <unistd.h>

// Why the system gives no pseudo-terminal, or nothing when it gives one. One
// is opened, both its sides, and closed again.
inline std::string no_pseudo_terminal()
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return std::string("openpty: ") + std::strerror(errno);
    }
    close(master);
    close(slave);
    return {};
}

// forkpty on a new pseudo-terminal of 80 columns by 24 rows, a terminal
// window's size, so that what is drawn on it wraps and scrolls the same on
// every machine: the child's process id (0 in the child), and in the parent
// the terminal's side to read the screen from and type into.
inline pid_t fork_on_pseudo_terminal(int& terminal)
{
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    return forkpty(&terminal, nullptr, nullptr, &size);
}

#endif
