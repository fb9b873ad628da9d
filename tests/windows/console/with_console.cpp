// with_console PROGRAM [ARGUMENT...]: runs PROGRAM with standard input on a
// pseudo-terminal of its own, standard output and standard error left as
// they are, and passes its exit status on, with HINDED_CONSOLE_TERMINAL
// set. Where the system gives no pseudo-terminal, PROGRAM runs without
// one, with HINDED_NO_TERMINAL saying why.
//
// Wine gives a console only to a program started on a terminal (without one
// it has none, and AllocConsole fails with no display), and draws that console
// on the terminal. So a Windows test program started so has a console to
// drive through the console API, while what it reports goes to CTest as any
// test's output does. The drawing is read and thrown away: unread, it would
// fill the terminal and stop wine.

#include "../../support/pseudo_terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: with_console PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    // Without a pseudo-terminal the program runs without a console, and is
    // told why, to skip what needs the console and say so.
    if (const std::string why = no_pseudo_terminal(); !why.empty()) {
        setenv("HINDED_NO_TERMINAL", why.c_str(), 1);
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        return 127;
    }

    // forkpty puts the terminal on all three streams: keep the two to restore.
    const int out = dup(STDOUT_FILENO);
    const int err = dup(STDERR_FILENO);
    int terminal = -1;
    const pid_t pid = fork_on_pseudo_terminal(terminal);
    if (pid < 0 || out < 0 || err < 0) {
        std::perror("with_console");
        return 2;
    }
    if (pid == 0) {
        setenv("HINDED_CONSOLE_TERMINAL", "1", 1);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(out);
        close(err);
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    close(out);
    close(err);

    // Until the program has ended: the terminal stays open as long as wine's
    // console on it, which may outlive the program by a little.
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            std::perror("with_console");
            return 2;
        }
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) == 1) {
            char drawn[4096];
            if (read(terminal, drawn, sizeof drawn) <= 0) {
                // Closed by everything on it: only the end is left to wait for.
                waitpid(pid, &status, 0);
                break;
            }
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
