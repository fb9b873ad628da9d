#include "xlsx_form.h"

#include "rida.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <utility>

namespace {

// 2000-01-01 00:00 UTC: the book's document time, any constant but 0, which
// the library takes for "now".
constexpr time_t document_time = 946684800;

// A sheet's row and column from the file's line.
lxw_row_t sheet_row(unsigned long long line)
{
    return static_cast<lxw_row_t>(line);
}

} // namespace

XlsxForm::XlsxForm(std::string name, std::string tmpdir) : name_(std::move(name)), tmpdir_(std::move(tmpdir)) {}

XlsxForm::~XlsxForm()
{
    drop();
}

void XlsxForm::drop()
{
    if (book_ != nullptr) {
        // The library frees a book unwritten but leaves its sheet's file of
        // rows open, which on Windows is a file until it is closed: it would
        // keep the run's folder from going.
        if (sheet_ != nullptr && sheet_->optimize_tmpfile != nullptr) {
            std::fclose(std::exchange(sheet_->optimize_tmpfile, nullptr));
        }
        lxw_workbook_free(std::exchange(book_, nullptr));
        sheet_ = nullptr;
        failed_ = true;
    }
}

void XlsxForm::start()
{
    // The library keeps the options' pointer for the book's life.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir_.data();
    book_ = workbook_new_opt(name_.c_str(), &options);
    if (book_ == nullptr) {
        failed_ = true;
        return;
    }
    lxw_doc_properties properties{};
    properties.created = document_time;
    sheet_ = workbook_add_worksheet(book_, "Tulemused");
    failed_ = workbook_set_properties(book_, &properties) != LXW_NO_ERROR || sheet_ == nullptr ||
              // Wide enough that no number shows rounded: A holds "Hinnatud
              // ridu", B a total of up to 62914260.
              worksheet_set_column(sheet_, 0, 0, 15, nullptr) != LXW_NO_ERROR ||
              worksheet_set_column(sheet_, 1, 1, 12, nullptr) != LXW_NO_ERROR ||
              worksheet_set_column(sheet_, 2, 2, 80, nullptr) != LXW_NO_ERROR ||
              worksheet_write_string(sheet_, 0, 0, "Rida", nullptr) != LXW_NO_ERROR ||
              worksheet_write_string(sheet_, 0, 1, "Tulemus", nullptr) != LXW_NO_ERROR ||
              worksheet_write_string(sheet_, 0, 2, "Vead", nullptr) != LXW_NO_ERROR;
}

void XlsxForm::row(const Rida& rida)
{
    if (failed_) {
        return;
    }
    if (rida.rea_nr > last_book_line) {
        too_many_lines_ = true;
        failed_ = true;
        return;
    }
    const lxw_row_t row = sheet_row(rida.rea_nr);
    failed_ = worksheet_write_number(sheet_, row, 0, static_cast<double>(rida.rea_nr), nullptr) != LXW_NO_ERROR;
    if (rida.tulemus) {
        const auto tulemus = static_cast<double>(*rida.tulemus);
        total_ += tulemus;
        failed_ = failed_ || worksheet_write_number(sheet_, row, 1, tulemus, nullptr) != LXW_NO_ERROR;
    } else {
        failed_ = failed_ ||
                  worksheet_write_string(sheet_, row, 2, in_utf8(vigade_tekst(rida)).c_str(), nullptr) != LXW_NO_ERROR;
    }
    last_line_ = rida.rea_nr;
}

void XlsxForm::end(const Kokkuvote& kokku)
{
    if (failed_ || book_ == nullptr) {
        failed_ = true;
        return;
    }
    const lxw_row_t total = sheet_row(last_line_) + 2;
    const std::string sum = "=SUM(B2:B" + std::to_string(last_line_ + 1) + ")";
    failed_ =
        worksheet_write_string(sheet_, total, 0, "Kokku", nullptr) != LXW_NO_ERROR ||
        worksheet_write_formula_num(sheet_, total, 1, sum.c_str(), nullptr, total_) != LXW_NO_ERROR ||
        worksheet_write_string(sheet_, total + 1, 0, "Hinnatud ridu", nullptr) != LXW_NO_ERROR ||
        worksheet_write_number(sheet_, total + 1, 1, static_cast<double>(kokku.hinnatute_arv), nullptr) !=
            LXW_NO_ERROR ||
        worksheet_write_string(sheet_, total + 2, 0, "Vigaseid ridu", nullptr) != LXW_NO_ERROR ||
        worksheet_write_number(sheet_, total + 2, 1, static_cast<double>(kokku.vigaste_arv), nullptr) != LXW_NO_ERROR;
    // The rows went to a temporary file whose writes the library does not
    // check: one that failed (a full disk) would make a book cut short.
    failed_ = failed_ || std::fflush(sheet_->optimize_tmpfile) != 0 || std::ferror(sheet_->optimize_tmpfile) != 0;
    if (failed_) {
        return;
    }
    // The book is written, and freed, by its closing, however it goes.
    failed_ = workbook_close(std::exchange(book_, nullptr)) != LXW_NO_ERROR;
}

bool XlsxForm::failed() const
{
    return failed_;
}
