#ifndef HINDED_XLSX_FORM_H
#define HINDED_XLSX_FORM_H

// The row scorers' results as an Excel workbook (Office Open XML), which
// every spreadsheet opens by a double-click with numbers as numbers, in any
// locale, written with libxlsxwriter. One sheet, "Tulemused":
// - row 1 the header: "Rida", "Tulemus", "Vead";
// - line N of the marks file on row N + 1: in A its number, in B a scored
//   row's result, both numbers; in C a faulty row's words, as the list
//   gives them, in UTF-8; a blank line an empty row;
// - after the last row that holds a row, one empty row, then "Kokku" and
//   the total of column B (a formula, with its value stored, for viewers
//   that do not calculate), "Hinnatud ridu" and "Vigaseid ridu" with their
//   counts. Blank lines after the last row get no rows, as in the CSV.
// The book's document time is a constant, so that the same marks file gives
// the same bytes on every run and every system.
//
// The library writes the book by its name `name` once the form ends, and
// its temporary files in the folder `tmpdir`, both in the run's own folder.
// Its own messages (English, on standard error) are the caller's to keep
// from the user.

#include "form.h"

#include <string>

struct lxw_workbook;
struct lxw_worksheet;

// The last line of a marks file whose row the sheet holds, with its header
// and the total and counts after it: Excel's 1,048,576 rows in all.
constexpr unsigned long long last_book_line = 1048576 - 5;

class XlsxForm : public Form {
public:
    XlsxForm(std::string name, std::string tmpdir);
    XlsxForm(const XlsxForm&) = delete;
    XlsxForm& operator=(const XlsxForm&) = delete;
    XlsxForm(XlsxForm&&) = delete;
    XlsxForm& operator=(XlsxForm&&) = delete;
    // A book not ended is dropped unwritten.
    ~XlsxForm() override;

    // Drops a book not ended, unwritten, with every file of the library's
    // closed; a book ended is left as it is.
    void drop();

    void start() override;
    void row(const Rida& rida) override;
    // Writes the total and the counts, and the book by its name.
    void end(const Kokkuvote& kokku) override;
    bool failed() const override;

    // A row came on a line past `last_book_line`: the form failed there.
    bool too_many_lines() const { return too_many_lines_; }

private:
    std::string name_;
    std::string tmpdir_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    bool failed_ = false;
    bool too_many_lines_ = false;
    unsigned long long last_line_ = 0; // of the last row written
    double total_ = 0;
};

#endif
