// hinda FILE: scores every row of a marks file on its own, so that one
// faulty row cannot change another's result, and lists each row by its line
// in the file: its result, or what is wrong with it and no result. Then the
// summary: how many rows were scored, and which were faulty.

#include "csv_form.h"
#include "line_reader.h"
#include "list_form.h"
#include "messages.h"
#include "rida.h"
#include "system.h"

#include <filesystem>
#include <iostream>
#include <vector>

namespace {

// How the scorer was called: for its usage, for its version, to score the
// one marks file named (in `files`), or wrongly.
enum class Kutse { abi, versioon, failiga, vale };

// Only "--help", "--version", "--csv" and "--" are options; after "--",
// every name is a file's, one that begins with "-" too. With "--csv" the
// results are written for a spreadsheet.
Kutse loe_kutse(const std::vector<std::filesystem::path>& arguments, std::vector<std::filesystem::path>& files,
                bool& csv)
{
    bool options = true;
    bool version = false;
    for (const std::filesystem::path& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && argument == "--help") {
            return Kutse::abi;
        } else if (options && argument == "--version") {
            version = true;
        } else if (options && argument == "--csv") {
            csv = true;
        } else {
            files.push_back(argument);
        }
    }
    if (version) {
        return Kutse::versioon;
    }
    return files.size() == 1 ? Kutse::failiga : Kutse::vale;
}

// The letters a with diaeresis and o with tilde are the single bytes 0xE4
// and 0xF5, as in every text of the programs.
constexpr const char* kasutus = "Lohista hinnete fail hinda peale, k\xE4sureal: hinda hinded.txt\n";
constexpr const char* abi_tekst = "Kasutus: hinda [--csv] [--] FAIL\n"
                                  "Hindab hinnete faili iga rea eraldi, nagu hinded hindab viis hinnet, ja\n"
                                  "kirjutab iga rea kohta \"Rida N: tulemus\" v\xF5i selle, mis real on valesti.\n"
                                  "\n"
                                  "  --csv      kirjutab tulemused arvutustabelile\n"
                                  "  --help     kirjutab selle abi\n"
                                  "  --version  kirjutab hinda versiooni\n"
                                  "  --         nimi selle j\xE4rel on faili nimi, ka kui see algab m\xE4rgiga -\n"
                                  "\n"
                                  "Vaata ka: man hinda\n";

} // namespace

int main(int argc, char** argv)
{
    std::ios_base::sync_with_stdio(false);
    start_run();
    std::vector<std::filesystem::path> files;
    bool csv = false;
    switch (loe_kutse(named_files(argc, argv), files, csv)) {
    case Kutse::abi:
        std::cout << abi_tekst << std::flush;
        return end_run(std::cout ? 0 : 1);
    case Kutse::versioon:
        std::cout << "hinda " HINDED_VERSION "\n" << std::flush;
        return end_run(std::cout ? 0 : 1);
    case Kutse::vale:
        std::cerr << kasutus;
        return end_run(2);
    case Kutse::failiga:
        break;
    }
    MarksFile file(file_block_size);
    if (!file.open(files.front())) {
        std::cerr << avamise_viga(file);
        return end_run(1);
    }
    if (file.is_standard_output()) {
        std::cerr << sama_fail(file);
        return end_run(1);
    }

    LineReader marks = line_reader(file, file_block_size);
    if (csv) {
        // Its line ends are CR LF on every system, written as they are.
        binary_output();
    }
    ListForm list(std::cout);
    CsvForm sheet(std::cout);
    Form* const form = csv ? static_cast<Form*>(&sheet) : &list;
    // Reading stops once the results cannot be written.
    const Kokkuvote kokku = hinda_fail(marks, {form});
    // Standard error is tied to standard output: the rows listed so far are
    // written before any message.
    if (const char* viga = lugemise_viga(kokku, file)) {
        std::cerr << viga;
        return end_run(1);
    }
    form->end(kokku);
    std::cout << std::flush;
    if (!std::cout) {
        std::cerr << kirjutamise_viga;
        return end_run(1);
    }
    // A row that got no result is among the faulty ones.
    return end_run(kokku.vigaste_arv == 0 ? 0 : 1);
}
