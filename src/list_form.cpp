#include "list_form.h"

#include "rida.h"

#include <array>
#include <charconv>
#include <ostream>
#include <string>

void ListForm::row(const Rida& rida)
{
    if (!rida.tulemus) {
        out_ << "Rida " << rida.rea_nr << ": " << vigade_tekst(rida) << '\n';
        return;
    }
    // A scored row's line in one write, as each insertion into a stream costs
    // more than a row's share of the reading.
    std::array<char, 64> line{};
    const int length =
        std::snprintf(line.data(), line.size(), "Rida %llu: %s\n", rida.rea_nr, tulemuse_tekst(*rida.tulemus).c_str());
    out_.write(line.data(), length);
}

void ListForm::end(const Kokkuvote& kokku)
{
    out_ << "Hinnatud ridu: " << kokku.hinnatute_arv << '\n';
    if (kokku.vigaste_arv == 0) {
        out_ << "Vigaseid ridu ei ole\n";
        return;
    }
    out_ << "Vigased read:";
    for (std::size_t i = 0; i < kokku.vigaste_read.size(); ++i) {
        out_ << (i == 0 ? " " : ", ") << kokku.vigaste_read[i];
    }
    if (kokku.vigaste_arv > kokku.vigaste_read.size()) {
        out_ << " ja veel " << kokku.vigaste_arv - kokku.vigaste_read.size();
    }
    out_ << '\n';
}

bool ListForm::failed() const
{
    return !out_;
}
