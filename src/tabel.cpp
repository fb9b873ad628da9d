// hinda-tabel FILE: a marks file dropped on it in Explorer gives the row
// scorer's results for a spreadsheet (hinda --csv) in a file of their own
// beside it, named after it: hinded-tulemused.csv for hinded.txt. The window
// shows the row scorer's list and summary, then the name of the file. The
// file is read once, the list to the window and the rows for the sheet to
// their file as they come, as no results are held in memory. The results'
// file is made at the first row, so that a file that gives no results
// (UTF-16, unreadable from its start, no rows) makes nothing, and appears
// under its name only at the end, whole, and never over anything: where the
// name is taken, by a file or a folder, nothing is written. Whatever fails,
// and whatever ends the run, leaves nothing of it.

#include "csv_form.h"
#include "line_reader.h"
#include "list_form.h"
#include "messages.h"
#include "rida.h"
#include "system.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <streambuf>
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

// The sheet's file as a form: the CSV form's bytes into a new file made at
// the first row, which takes its name only once it is whole.
class SheetFile : public Form {
public:
    explicit SheetFile(std::filesystem::path path) : path_(std::move(path)) {}

    void start() override
    {
        Creation made = Creation::refused;
        file_ = create_new_file(path_, made);
        creation_ = made;
        if (made == Creation::created) {
            csv_.start();
        }
    }
    void row(const Rida& rida) override { csv_.row(rida); }
    void end(const Kokkuvote& kokku) override { csv_.end(kokku); }
    bool failed() const override { return (creation_ && *creation_ != Creation::created) || csv_.failed(); }

    // How the file's making at the first row went; none before.
    std::optional<Creation> creation() const { return creation_; }

    // The file, all of it written, under its name: as NewFile::name says.
    Creation name()
    {
        if (!sheet_.flush()) {
            file_.drop();
            return Creation::refused;
        }
        return file_.name();
    }

    void drop() { file_.drop(); }

private:
    std::filesystem::path path_;
    std::optional<Creation> creation_;
    // In this order, so that no stream outlives what it writes to.
    NewFile file_;
    NewFileBuffer into_file_{file_};
    std::ostream sheet_{&into_file_};
    CsvForm csv_{sheet_};
};

} // namespace

int main(int argc, char** argv)
{
    std::ios_base::sync_with_stdio(false);
    start_run();
    keep_standard_streams();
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

    const std::filesystem::path results = results_path(files.front());
    const std::string name = shown_path(results.filename());
    LineReader marks = line_reader(file, file_block_size);
    SheetFile sheet(results);
    ListForm list(std::cout);
    // The sheet first: where its file cannot be made, no row is listed.
    const Kokkuvote kokku = hinda_fail(marks, {&sheet, &list});
    Creation outcome = sheet.creation().value_or(Creation::created);
    const char* viga =
        outcome == Creation::created ? lugemise_viga(kokku, file, list.failed() || sheet.failed()) : nullptr;
    if (outcome == Creation::created && viga == nullptr) {
        list.end(kokku);
        sheet.end(kokku);
        // The window has shown the results: only then is the file named.
        std::cout << std::flush;
        outcome = std::cout ? sheet.name() : Creation::refused;
        if (outcome == Creation::refused) {
            viga = kirjutamise_viga;
        }
    }
    sheet.drop();
    switch (outcome) {
    case Creation::exists:
        std::cerr << "Tulemusi ei kirjutatud: fail " << name << " on juba olemas\n";
        return end_run(1);
    case Creation::refused:
        if (viga == nullptr) {
            std::cerr << "Tulemusi ei kirjutatud: faili " << name << " ei saanud luua\n";
            return end_run(1);
        }
        break;
    case Creation::created:
        break;
    }
    if (viga != nullptr) {
        std::cerr << viga;
        return end_run(1);
    }
    std::cout << "Tulemused on failis " << name << '\n' << std::flush;
    // A row that got no result is among the faulty ones.
    return end_run(kokku.vigaste_arv == 0 ? 0 : 1);
}
