#include "csv_form.h"

#include "rida.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// A field in double quotes, a double quote in it doubled, its single-byte
// letters in UTF-8.
void csv_field(std::ostream& out, std::string_view text)
{
    out << '"';
    for (const char c : in_utf8(text)) {
        if (c == '"') {
            out << "\"\"";
        } else {
            out << c;
        }
    }
    out << '"';
}

} // namespace

void CsvForm::start()
{
    out_ << byte_order_mark;
}

void CsvForm::row(const Rida& rida)
{
    for (; lines_written_ + 1 < rida.rea_nr; ++lines_written_) {
        out_ << "\r\n";
    }
    out_ << rida.rea_nr << ';';
    if (rida.tulemus) {
        // With the decimal comma of an Estonian sheet.
        std::string tulemus = tulemuse_tekst(*rida.tulemus);
        std::replace(tulemus.begin(), tulemus.end(), '.', ',');
        csv_field(out_, tulemus);
        // Every row's line has the same three fields, as readers that count
        // them want.
        out_ << ';';
    } else {
        out_ << ';';
        csv_field(out_, vigade_tekst(rida));
    }
    out_ << "\r\n";
    lines_written_ = rida.rea_nr;
}

bool CsvForm::failed() const
{
    return !out_;
}
