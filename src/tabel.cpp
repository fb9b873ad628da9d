// hinda-tabel FILE: a marks file dropped on it in Explorer gives the row
// scorer's results for a spreadsheet (hinda --csv) in a file of their own
// beside it, named after it: hinded-tulemused.csv for hinded.txt. The window
// shows the row scorer's list and summary, then the name of the file. It
// never writes over anything: where the name is taken, by a file or a
// folder, nothing is written. The file is read twice: first to check it,
// before anything is created, so that a file that gives no results (UTF-16,
// unreadable, no rows) leaves nothing behind; then to score it, the list to
// the window and the rows for the sheet to the file in one pass, as no
// results are held in memory. Whatever fails after the file was created
// removes it.

#include "marks_file.h"
#include "system.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The letter o with tilde is the single byte 0xF5, as in every text of the
// programs.
constexpr const char* kasutus = "Lohista hinnete fail hinda-tabel peale: tulemused tulevad selle k\xF5rvale\n";

// The results' name beside the marks file, made from its own without its
// extension, and never the same.
std::filesystem::path results_path(const std::filesystem::path& marks)
{
    std::filesystem::path name = marks.stem();
    name += "-tulemused.csv";
    return std::filesystem::path(marks).replace_filename(name);
}

} // namespace

int main(int argc, char** argv)
{
    std::ios_base::sync_with_stdio(false);
    start_run();
    const std::vector<std::filesystem::path> files = named_files(argc, argv);
    if (files.size() != 1) {
        std::cerr << kasutus;
        return end_run(2);
    }
    std::vector<char> buffer;
    std::ifstream file;
    if (!open_marks_file(file, buffer, files.front())) {
        std::cerr << avamise_viga;
        return end_run(1);
    }

    // The check: the whole file read, nothing written.
    MarksFile checked = marks_file(file, file_block_size);
    if (const char* viga = lugemise_viga(hinda_fail(checked, nullptr, nullptr), file)) {
        std::cerr << viga;
        return end_run(1);
    }

    const std::filesystem::path results = results_path(files.front());
    const std::string name = shown_path(results.filename());
    NewFile outcome = NewFile::refused;
    std::unique_ptr<std::streambuf> created = create_new_file(results, outcome);
    switch (outcome) {
    case NewFile::exists:
        std::cerr << "Tulemusi ei kirjutatud: fail " << name << " on juba olemas\n";
        return end_run(1);
    case NewFile::refused:
        std::cerr << "Tulemusi ei kirjutatud: faili " << name << " ei saanud luua\n";
        return end_run(1);
    case NewFile::created:
        break;
    }
    std::ostream sheet(created.get());

    // The scoring, from the start again. Whatever fails from here on leaves
    // the created file to be removed.
    file.clear();
    // A file that cannot go back to its start (a pipe) cannot be read again.
    if (!file.seekg(0)) {
        file.setstate(std::ios::badbit);
    }
    MarksFile marks = marks_file(file, file_block_size);
    const Kokkuvote kokku = hinda_fail(marks, &std::cout, &sheet);
    const char* viga = lugemise_viga(kokku, file);
    if (viga == nullptr && sheet.flush()) {
        kokkuvote(std::cout, kokku);
        std::cout << "Tulemused on failis " << name << '\n' << std::flush;
        // The window has said where the results are: only then are they kept.
        if (!std::cout || !keep_new_file(std::move(created))) {
            viga = kirjutamise_viga;
        }
    } else if (viga == nullptr) {
        viga = kirjutamise_viga;
    }
    if (viga != nullptr) {
        created.reset();
        std::cerr << viga;
        return end_run(1);
    }
    // A row that got no result is among the faulty ones.
    return end_run(kokku.vigaste_arv == 0 ? 0 : 1);
}
