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

#include "csv_form.h"
#include "line_reader.h"
#include "list_form.h"
#include "messages.h"
#include "rida.h"
#include "system.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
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

// The sheet's stream into the new file, a block at a time.
class NewFileBuffer : public std::streambuf {
public:
    explicit NewFileBuffer(NewFile& file) : file_(file), block_(65536)
    {
        setp(block_.data(), block_.data() + block_.size());
    }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        if (!file_.write(pbase(), static_cast<std::size_t>(pptr() - pbase()))) {
            return -1;
        }
        setp(block_.data(), block_.data() + block_.size());
        return 0;
    }

private:
    NewFile& file_;
    std::vector<char> block_;
};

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
    MarksFile file(file_block_size);
    if (!file.open(files.front())) {
        std::cerr << avamise_viga(file);
        return end_run(1);
    }
    if (file.is_standard_output()) {
        std::cerr << sama_fail(file);
        return end_run(1);
    }

    // The check: the whole file read, nothing written.
    LineReader checked = line_reader(file, file_block_size);
    if (const char* viga = lugemise_viga(hinda_fail(checked, {}), file)) {
        std::cerr << viga;
        return end_run(1);
    }

    const std::filesystem::path results = results_path(files.front());
    const std::string name = shown_path(results.filename());
    Creation outcome = Creation::refused;
    std::optional<NewFile> created = create_new_file(results, outcome);
    switch (outcome) {
    case Creation::exists:
        std::cerr << "Tulemusi ei kirjutatud: fail " << name << " on juba olemas\n";
        return end_run(1);
    case Creation::refused: {
        // Taken at once, before any other call can set another. No file of
        // the name is what creation needs: where the system says there is
        // none (a folder gone, procfs), that is said in its own words.
        const FileError why = last_file_error();
        std::cerr << "Tulemusi ei kirjutatud: faili " << name
                  << " ei saanud luua: " << (why.reason == FileError::Reason::missing ? why.text : pohjus(why)) << '\n';
        return end_run(1);
    }
    case Creation::created:
        break;
    }
    NewFileBuffer into_file(*created);
    std::ostream sheet(&into_file);

    // The scoring, from the start again. Whatever fails from here on leaves
    // the created file to be removed.
    file.clear();
    // A file that cannot go back to its start (a pipe) cannot be read again.
    if (!file.seekg(0)) {
        file.setstate(std::ios::badbit);
    }
    LineReader marks = line_reader(file, file_block_size);
    ListForm list(std::cout);
    CsvForm csv(sheet);
    const Kokkuvote kokku = hinda_fail(marks, {&list, &csv});
    const char* viga = lugemise_viga(kokku, file);
    if (viga == nullptr && sheet.flush()) {
        list.end(kokku);
        csv.end(kokku);
        std::cout << "Tulemused on failis " << name << '\n' << std::flush;
        // The window has said where the results are: only then are they kept.
        if (!std::cout || !created->keep()) {
            viga = kirjutamise_viga;
        }
    } else if (viga == nullptr) {
        viga = kirjutamise_viga;
    }
    if (viga != nullptr) {
        created->drop();
        std::cerr << viga;
        return end_run(1);
    }
    // A row that got no result is among the faulty ones.
    return end_run(kokku.vigaste_arv == 0 ? 0 : 1);
}
