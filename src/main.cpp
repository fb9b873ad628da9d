#include "hinne.h"
#include "system.h"

#include <iostream>

int main()
{
    // The streams' own buffers: reading and discarding go through whole
    // blocks instead of one C stdio call per character, and a read error
    // shows as the input stream's bad state.
    std::ios_base::sync_with_stdio(false);
    start_run();

    const Hindamine hindamine = hinda_viis(std::cin, std::cout, kirjuta_teated(std::cout));
    leave_unread_input();
    if (hindamine.seis != Seis::hinnatud) {
        std::cout << '\n' << std::flush; // ends the open prompt line
        std::cerr << pohjus(hindamine.seis) << '\n';
        return end_run(1);
    }

    std::cout << tulemuse_tekst(hindamine.tulemus) << '\n' << std::flush;
    if (!std::cout) {
        std::cerr << "Tulemust ei saanud kirjutada\n";
        return end_run(1);
    }
    return end_run(0);
}
