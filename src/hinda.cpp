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
#include "xlsx_form.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// How the scorer was called: for its usage, for its version, to score the
// one marks file named (in `files`), or wrongly.
enum class Kutse { abi, versioon, failiga, vale };

// The results' form: the list, the sheet's CSV, or the workbook.
enum class Kuju { loend, csv, xlsx };

// Only "--help", "--version", "--csv", "--xlsx" and "--" are options; after
// "--", every name is a file's, one that begins with "-" too. With "--csv"
// the results are written for a spreadsheet as text, with "--xlsx" as a
// workbook; of the two, the last one given counts.
Kutse loe_kutse(const std::vector<std::filesystem::path>& arguments, std::vector<std::filesystem::path>& files,
                Kuju& kuju)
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
            kuju = Kuju::csv;
        } else if (options && argument == "--xlsx") {
            kuju = Kuju::xlsx;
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
constexpr const char* abi_tekst = "Kasutus: hinda [--csv | --xlsx] [--] FAIL\n"
                                  "Hindab hinnete faili iga rea eraldi, nagu hinded hindab viis hinnet, ja\n"
                                  "kirjutab iga rea kohta \"Rida N: tulemus\" v\xF5i selle, mis real on valesti.\n"
                                  "\n"
                                  "  --csv      kirjutab tulemused arvutustabelile tekstina (CSV)\n"
                                  "  --xlsx     kirjutab tulemused Exceli t\xF6\xF6raamatuna, faili suunatud\n"
                                  "             v\xE4ljundisse: hinda --xlsx hinded.txt > tulemused.xlsx\n"
                                  "  --help     kirjutab selle abi\n"
                                  "  --version  kirjutab hinda versiooni\n"
                                  "  --         nimi selle j\xE4rel on faili nimi, ka kui see algab m\xE4rgiga -\n"
                                  "\n"
                                  "Vaata ka: man hinda\n";

// The letters a with diaeresis and o with diaeresis are 0xE4 and 0xF6.
constexpr const char* terminali_ei = "T\xF6\xF6raamatut ei kirjutata terminali: suuna see faili, "
                                     "n\xE4iteks hinda --xlsx hinded.txt > tulemused.xlsx\n";

// The workbook's road: the library writes the book by name, so it writes
// it in a folder of the run's own, entered for its relative names (the
// Windows build of the library takes them in the ANSI code page); the
// finished book is then copied to standard output, and the folder goes,
// however the run fails (a run ended from outside may leave it).
int write_workbook(LineReader& marks, const MarksFile& file)
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    const bool no_temporary = static_cast<bool>(error);
    const std::filesystem::path here = std::filesystem::current_path(error);
    const std::optional<std::filesystem::path> folder =
        no_temporary || error ? std::nullopt : make_run_folder(temporary, "hinda-tooraamat");
    if (!folder) {
        std::cerr << kirjutamise_viga;
        return 1;
    }
    std::filesystem::current_path(*folder, error);
    const char* viga = error ? kirjutamise_viga : nullptr;
    Kokkuvote kokku;
    if (viga == nullptr) {
        XlsxForm book("tulemused.xlsx", ".");
        // The library's own messages are in English: the run says its own.
        const int hushed = hush_standard_error();
        kokku = hinda_fail(marks, {&book});
        viga = book.too_many_lines() ? liiga_palju_ridu : lugemise_viga(kokku, file, book.failed());
        if (viga == nullptr) {
            book.end(kokku);
        }
        restore_standard_error(hushed);
        if (viga == nullptr && book.failed()) {
            viga = kirjutamise_viga;
        }
    }
    if (viga == nullptr) {
        binary_output();
        std::ifstream written("tulemused.xlsx", std::ios::binary);
        // A copy that a failed write cut short still counts as inserted:
        // what is left of the book unread tells it.
        if (!(std::cout << written.rdbuf()) || !written || written.peek() != std::ifstream::traits_type::eof() ||
            !(std::cout << std::flush)) {
            viga = kirjutamise_viga;
        }
    }
    std::filesystem::current_path(here, error);
    std::filesystem::remove_all(*folder, error);
    if (viga != nullptr) {
        std::cerr << viga;
        return 1;
    }
    // A row that got no result is among the faulty ones.
    return kokku.vigaste_arv == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::ios_base::sync_with_stdio(false);
    start_run();
    keep_standard_streams();
    std::vector<std::filesystem::path> files;
    Kuju kuju = Kuju::loend;
    switch (loe_kutse(named_files(argc, argv), files, kuju)) {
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
    if (kuju == Kuju::xlsx && output_is_terminal()) {
        std::cerr << terminali_ei;
        return end_run(2);
    }
    MarksFile file(file_block_size);
    if (const std::string viga = open_marks_file(file, files.front()); !viga.empty()) {
        std::cerr << viga;
        return end_run(1);
    }

    LineReader marks = line_reader(file, file_block_size);
    if (kuju == Kuju::xlsx) {
        // Its folder goes however a write fails.
        take_write_signals_as_errors();
        return end_run(write_workbook(marks, file));
    }
    const bool csv = kuju == Kuju::csv;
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
    if (const char* viga = lugemise_viga(kokku, file, form->failed())) {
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
