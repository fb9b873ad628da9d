#ifndef HINDED_CSV_FORM_H
#define HINDED_CSV_FORM_H

// The row scorers' results for a spreadsheet, so that the sheet's row N is
// the file's line N: the blank lines before each row as empty lines, then
// the row as "N;\"R\";", with a decimal comma in the result, or
// "N;;\"WORDS\"": three fields on every row's line, in UTF-8, each line
// ending CR LF. The first line starts with a UTF-8 byte order mark, by which
// both systems' spreadsheets tell the encoding. Blank lines after the last
// row get no line, and a file of no rows gives no bytes at all.

#include "form.h"

#include <iosfwd>

class CsvForm : public Form {
public:
    explicit CsvForm(std::ostream& out) : out_(out) {}
    void start() override;
    void row(const Rida& rida) override;
    // A sheet's rows are the file's lines: nothing follows them.
    void end(const Kokkuvote& /*kokku*/) override {}
    bool failed() const override;

private:
    std::ostream& out_;
    unsigned long long lines_written_ = 0;
};

#endif
