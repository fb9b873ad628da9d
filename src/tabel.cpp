// hinda-tabel FILE: a marks file dropped on it in Explorer gives the row
// scorer's results as a workbook (hinda --xlsx) in a file of their own
// beside it, named after it: hinded-tulemused.xlsx for hinded.txt, which a
// spreadsheet opens by a double-click. The window shows the row scorer's
// list and summary, then the name of the file. The marks file is read once,
// the list to the window and the rows to the workbook as they come. The
// workbook is begun at the first row, so that a file that gives no results
// (UTF-16, unreadable from its start, no rows) makes nothing, in a folder of
// the run's own beside the marks file, NAME.pooleli.*, where the library
// writes it by name; it then takes the results' name whole, never over
// anything: where the name is taken, by a file or a folder, nothing is
// written. Whatever fails leaves nothing; a run killed before the end may
// leave its own folder, never anything under the results' name.

#include "line_reader.h"
#include "list_form.h"
#include "messages.h"
#include "rida.h"
#include "system.h"
#include "xlsx_form.h"

#include <filesystem>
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
    name += "-tulemused.xlsx";
    return std::filesystem::path(marks).replace_filename(name);
}

// The workbook's file as a form: the workbook form's book, begun at the
// first row in a folder of the run's own beside the results' name, entered
// for the library's relative names (the Windows build of the library takes
// names in the ANSI code page), and given the results' name at the end.
class BookFile : public Form {
public:
    explicit BookFile(const std::filesystem::path& path)
        : path_(std::filesystem::absolute(path, error_)), here_(std::filesystem::current_path(error_))
    {
    }
    BookFile(const BookFile&) = delete;
    BookFile& operator=(const BookFile&) = delete;
    BookFile(BookFile&&) = delete;
    BookFile& operator=(BookFile&&) = delete;
    ~BookFile() override { drop(); }

    void start() override
    {
        creation_ = error_ ? Creation::refused : look_at_name(path_);
        if (creation_ != Creation::created) {
            refusal_ = last_file_error();
            return;
        }
        std::filesystem::path own = path_.filename();
        own += ".pooleli";
        folder_ = make_run_folder(path_.parent_path(), own);
        if (!folder_) {
            refusal_ = last_file_error();
            creation_ = Creation::refused;
            return;
        }
        std::error_code error;
        std::filesystem::current_path(*folder_, error);
        if (error) {
            refusal_ = last_file_error();
            creation_ = Creation::refused;
            return;
        }
        book_.start();
    }
    void row(const Rida& rida) override { book_.row(rida); }
    void end(const Kokkuvote& kokku) override { book_.end(kokku); }
    bool failed() const override { return (creation_ && *creation_ != Creation::created) || book_.failed(); }

    // How the making of its folder at the first row went; none before.
    std::optional<Creation> creation() const { return creation_; }
    // Why the system refused it, where it did.
    const FileError& refusal() const { return refusal_; }
    bool too_many_lines() const { return book_.too_many_lines(); }

    // The finished book under the results' name: as NewFile::name says.
    Creation name()
    {
        NewFile book = take_new_file(*folder_ / "tulemused.xlsx", path_);
        const Creation named = book.name();
        drop();
        return named;
    }

    // The run's folder goes, with whatever it holds, once the library has
    // closed its files there.
    void drop()
    {
        book_.drop();
        if (folder_) {
            std::error_code error;
            std::filesystem::current_path(here_, error);
            std::filesystem::remove_all(*folder_, error);
            folder_.reset();
        }
    }

private:
    std::error_code error_; // of the two below, which a failure leaves empty
    std::filesystem::path path_;
    std::filesystem::path here_;
    std::optional<Creation> creation_;
    FileError refusal_;
    std::optional<std::filesystem::path> folder_;
    XlsxForm book_{"tulemused.xlsx", "."};
};

} // namespace

int main(int argc, char** argv)
{
    std::ios_base::sync_with_stdio(false);
    start_run();
    keep_standard_streams();
    // Its folder goes however a write fails.
    take_write_signals_as_errors();
    const std::vector<std::filesystem::path> files = named_files(argc, argv);
    if (files.size() != 1) {
        std::cerr << kasutus;
        return end_run(2);
    }
    MarksFile file(file_block_size);
    if (const std::string viga = open_marks_file(file, files.front()); !viga.empty()) {
        std::cerr << viga;
        return end_run(1);
    }

    const std::filesystem::path results = results_path(files.front());
    const std::string name = shown_path(results.filename());
    LineReader marks = line_reader(file, file_block_size);
    BookFile book(results);
    ListForm list(std::cout);
    // The library's own messages are in English: the run says its own.
    const int hushed = hush_standard_error();
    // The book first: where its file cannot be made, no row is listed.
    const Kokkuvote kokku = hinda_fail(marks, {&book, &list});
    Creation outcome = book.creation().value_or(Creation::created);
    const char* viga = nullptr;
    if (outcome == Creation::created) {
        viga = book.too_many_lines() ? liiga_palju_ridu : lugemise_viga(kokku, file, list.failed() || book.failed());
    }
    if (outcome == Creation::created && viga == nullptr) {
        list.end(kokku);
        book.end(kokku);
        // The window has shown the results: only then is the book named.
        std::cout << std::flush;
        outcome = std::cout && !book.failed() ? book.name() : Creation::refused;
        if (outcome == Creation::refused) {
            viga = kirjutamise_viga;
        }
    }
    book.drop();
    restore_standard_error(hushed);
    switch (outcome) {
    case Creation::exists:
        std::cerr << "Tulemusi ei kirjutatud: fail " << name << " on juba olemas\n";
        return end_run(1);
    case Creation::refused:
        if (viga == nullptr) {
            // No file of the name is what creation needs: where the system
            // says there is none (a folder gone, procfs), that is said in its
            // own words.
            const FileError& why = book.refusal();
            std::cerr << "Tulemusi ei kirjutatud: faili " << name
                      << " ei saanud luua: " << (why.reason == FileError::Reason::missing ? why.text : pohjus(why))
                      << '\n';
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
