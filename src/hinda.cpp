// hinda FILE: scores every row of a marks file, each by a run of hinded of
// its own, so that one faulty row cannot change another's result.
//
// A row is one line of the file, ended by CR LF, LF or a lone CR, or by the
// end of the file; a line of nothing but white space is no row. Each run gets
// its row alone as a file for its standard input, and leaves that file's
// offset just after what it used: what is left shows whether the row held
// more than its five marks. Its texts are ASCII, which every console code
// page and terminal shows alike.

#include "system.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* valge = " \t\v\f\r\n"; // white space, as mark entry skips it

// The file's text, or nothing with the reason written, as a message.
bool loe_fail(const std::filesystem::path& nimi, std::string& tekst)
{
    std::ifstream fail(nimi, std::ios::binary);
    if (!fail) {
        std::cerr << "Faili ei saanud avada\n";
        return false;
    }
    char plokk[4096];
    while (fail.read(plokk, sizeof plokk) || fail.gcount() > 0) {
        tekst.append(plokk, static_cast<std::size_t>(fail.gcount()));
    }
    if (fail.bad()) {
        std::cerr << "Faili ei saanud lugeda\n";
        return false;
    }
    if (const std::optional<char> lopp = end_of_text()) {
        tekst.resize(std::min(tekst.find(*lopp), tekst.size()));
    }
    // A byte order mark tells the encoding and is no part of the first row.
    if (tekst.starts_with("\xEF\xBB\xBF")) {
        tekst.erase(0, 3);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::filesystem::path> failid = named_files(argc, argv);
    if (failid.size() != 1) {
        std::cerr << "Lohista hinnete fail hinda peale, kasureal: hinda hinded.txt\n";
        return end_run(2);
    }
    std::string tekst;
    if (!loe_fail(failid.front(), tekst)) {
        return end_run(1);
    }
    const std::filesystem::path programm = program_beside("hinded");

    int ridu = 0;
    int hinnatud = 0;
    std::vector<int> vigased;
    for (std::size_t algus = 0; algus < tekst.size();) {
        const std::size_t lopp = std::min(tekst.find_first_of("\r\n", algus), tekst.size());
        const std::string rida = tekst.substr(algus, lopp - algus);
        algus = tekst.compare(lopp, 2, "\r\n") == 0 ? lopp + 2 : lopp + 1;
        if (rida.find_first_not_of(valge) == std::string::npos) {
            continue;
        }
        ++ridu;
        std::cout << "Rida " << ridu << ": " << std::flush;
        const Finished run = run_with_input(programm, rida + '\n');
        if (!run.started) {
            std::cout << '\n' << std::flush;
            std::cerr << "Programmi ei leitud: " << programm.filename().string() << '\n';
            vigased.push_back(ridu);
            break;
        }
        if (run.status == 0) {
            ++hinnatud;
        } else if (run.status != 1) {
            std::cerr << "Rida " << ridu << ": hinded andis staatuse " << run.status << '\n';
        }
        const bool jai_ule = run.left.find_first_not_of(valge) != std::string::npos;
        if (run.status == 0 && jai_ule) {
            std::cerr << "Rida " << ridu << ": reas on peale viiendat hinnet veel sisendit\n";
        }
        if (run.status != 0 || jai_ule) {
            vigased.push_back(ridu);
        }
    }

    if (ridu == 0) {
        std::cerr << "Failis ei ole ridu\n";
        return end_run(1);
    }
    std::cout << "Hinnatud ridu: " << hinnatud << '\n';
    if (vigased.empty()) {
        std::cout << "Vigaseid ridu ei ole\n";
    } else {
        std::cout << "Vigased read:";
        for (std::size_t i = 0; i < vigased.size(); ++i) {
            std::cout << (i == 0 ? " " : ", ") << vigased[i];
        }
        std::cout << '\n';
    }
    std::cout << std::flush;
    if (!std::cout) {
        std::cerr << "Tulemusi ei saanud kirjutada\n";
        return end_run(1);
    }
    // A row that got no result is among the faulty ones.
    return end_run(vigased.empty() ? 0 : 1);
}
