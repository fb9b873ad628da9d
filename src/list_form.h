#ifndef HINDED_LIST_FORM_H
#define HINDED_LIST_FORM_H

// The row scorers' list: a line for each row, "Rida N: RESULT" with the
// result as the program writes it, or "Rida N: " and its faults' words;
// at the end the summary, "Hinnatud ridu: N", then "Vigaseid ridu ei ole"
// or "Vigased read: " and the lines of the first `listed_rows` faulty rows,
// and how many more there were. Each line ends with a line feed.

#include "form.h"

#include <iosfwd>

class ListForm : public Form {
public:
    explicit ListForm(std::ostream& out) : out_(out) {}
    void start() override {}
    void row(const Rida& rida) override;
    void end(const Kokkuvote& kokku) override;
    bool failed() const override;

private:
    std::ostream& out_;
};

#endif
