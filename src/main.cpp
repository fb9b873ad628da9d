#include "hinne.h"
#include "system.h"

#include <iostream>
#include <optional>

int main()
{
    // The streams' own buffers: reading and discarding go through whole
    // blocks instead of one C stdio call per character, and a read error
    // shows as the input stream's bad state.
    std::ios_base::sync_with_stdio(false);
    start_run();

    float summa = 0;
    float halvim = 20;
    float parim = 0;
    for (int k = 1; k <= 5; ++k) {
        const std::optional<float> hinne = kysi_hinne(k, std::cin, std::cout);
        if (!hinne) {
            leave_unread_input();
            std::cout << '\n' << std::flush; // ends the open prompt line
            std::cerr << (std::cin.bad() ? "Sisendit ei saanud lugeda\n" : "Sisend sai otsa enne viiendat hinnet\n");
            return end_run(1);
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
        return end_run(1);
    }
    return end_run(0);
}
