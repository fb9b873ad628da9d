#include "hinne.h"

#include <iostream>
#include <optional>

#ifdef _WIN32
#include <limits>
#ifndef NOMINMAX
#define NOMINMAX // no min and max macros from windows.h
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// The input stream reads ahead a whole block. When standard input is a file,
// put its offset back just after the last character the run consumed, as C
// stdio does at exit, so that whatever reads the same file next (another run,
// a script) starts where this run stopped. A pipe or a terminal cannot be
// wound back; there the seek fails and nothing changes. On Windows the buffer
// holds text-mode characters with CR LF already made LF, so its count is no
// byte offset in the file: there the offset is left where reading stopped.
void leave_unread_input()
{
#ifndef _WIN32
    std::streambuf& input = *std::cin.rdbuf();
    const std::streampos unread = input.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (unread != std::streampos(-1)) {
        input.pubseekpos(unread, std::ios_base::in);
    }
#endif
}

// Started by a double-click, the program gets a console window of its own,
// which Windows closes the moment the program ends, before the judge has read
// the result or the message. Only there (the program alone on its console,
// with standard input and output on it) the window is kept until Enter.
// Started from a shell, or with input or output redirected, the run ends as
// it does everywhere else.
int after_window_is_read(int status)
{
#ifdef _WIN32
    DWORD processes[2];
    DWORD mode = 0;
    if (GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
        GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        std::cout << "Akna sulgemiseks vajuta Enter\n" << std::flush;
        // What is left of the last line typed was typed before the question.
        std::cin.clear();
        const std::streamsize typed = std::cin.rdbuf()->in_avail();
        if (typed > 0) {
            std::cin.ignore(typed);
        }
        std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
#endif
    return status;
}

} // namespace

int main()
{
    // The streams' own buffers: reading and discarding go through whole
    // blocks instead of one C stdio call per character, and a read error
    // shows as the input stream's bad state.
    std::ios_base::sync_with_stdio(false);

    float summa = 0;
    float halvim = 20;
    float parim = 0;
    for (int k = 1; k <= 5; ++k) {
        const std::optional<float> hinne = kysi_hinne(k, std::cin, std::cout);
        if (!hinne) {
            leave_unread_input();
            std::cout << '\n' << std::flush; // ends the open prompt line
            std::cerr << (std::cin.bad() ? "Sisendit ei saanud lugeda\n" : "Sisend sai otsa enne viiendat hinnet\n");
            return after_window_is_read(1);
        }
        summa += *hinne;
        if (*hinne < halvim) {
            halvim = *hinne;
        }
        if (*hinne > parim) {
            parim = *hinne;
        }
    }
    leave_unread_input();

    const float tulemus = summa - parim - halvim;
    std::cout << tulemus << '\n' << std::flush;
    if (!std::cout) {
        std::cerr << "Tulemust ei saanud kirjutada\n";
        return after_window_is_read(1);
    }
    return after_window_is_read(0);
}
