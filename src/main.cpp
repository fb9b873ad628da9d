#include "hinne.h"

#include <iostream>
#include <optional>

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
            return 1;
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
        return 1;
    }
    return 0;
}
