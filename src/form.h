#ifndef HINDED_FORM_H
#define HINDED_FORM_H

// An output form of the row scorers: the list, the sheet's CSV. The reading
// of a file tells each form of the run when its first row comes, then each
// row in order; the program tells it the end, where the run has results.
// A form keeps its own state, and only a form turns a row's faults into
// words.

#include <string>
#include <string_view>

struct Rida;
struct Kokkuvote;

class Form {
public:
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    Form(Form&&) = delete;
    Form& operator=(Form&&) = delete;
    virtual ~Form() = default;

    // Before the first row: a file that holds none starts no form.
    virtual void start() = 0;
    virtual void row(const Rida& rida) = 0;
    // After the last row, with what the reading found, where the run gives
    // results (no read error, not UTF-16, some row).
    virtual void end(const Kokkuvote& kokku) = 0;
    // Its output could not be written: the reading stops.
    virtual bool failed() const = 0;
};

// A faulty row's words, as the list gives them: its rejections in order
// (the first `shown_messages`, then how many more), the bytes no one sees,
// and last why it has no result, separated by "; ". In the programs'
// single-byte texts (õ is 0xF5).
std::string vigade_tekst(const Rida& rida);

// The programs' single-byte text (õ is 0xF5, ä 0xE4, ü 0xFC, as in
// Windows-1257 and ISO 8859-1, which agree on every letter they use) in
// UTF-8, as a sheet's files take it.
std::string in_utf8(std::string_view text);

#endif
