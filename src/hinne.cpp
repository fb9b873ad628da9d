#include "hinne.h"

#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <string>

namespace {

// A byte order mark (EF BB BF), which Notepad and Windows PowerShell write at
// the start of a UTF-8 file, tells the encoding and is no part of the first
// mark: it is skipped. Bytes that only begin like one have been read by the
// time that shows, as a stream looks only one byte ahead. They fail `in`, as
// any text that is no number does, and go with the rest of their line.
void jata_bom_vahele(std::istream& in)
{
    for (const char bait : {'\xEF', '\xBB', '\xBF'}) {
        if (in.peek() != std::char_traits<char>::to_int_type(bait)) {
            if (bait != '\xEF') {
                in.setstate(std::ios_base::failbit);
            }
            return;
        }
        in.get();
    }
}

} // namespace

const char* teate_tekst(Teade teade)
{
    switch (teade) {
    case Teade::arv:
        return "Hinne peab olema arv!";
    case Teade::vahemik:
        return "Hinne peab olema 0..20";
    case Teade::murdosa:
        break;
    }
    // The letter o with tilde is the single byte 0xF5.
    return "Hinde murdosa peab olema 0.0 v\xF5i 0.5";
}

Teatamine kirjuta_teated(std::ostream& out)
{
    return [&out](Teade teade) { out << teate_tekst(teade) << '\n'; };
}

std::optional<float> kysi_hinne(int k, std::istream& in, std::ostream& kysimused, const Teatamine& teata)
{
    // The first mark's first entry is the start of the input.
    for (bool algus = k == 1;; algus = false) {
        kysimused << "Sisesta " << k << ". hinne: " << std::flush;

        if (algus) {
            jata_bom_vahele(in);
        }
        // Skipping the white space first tells an input that has run out
        // apart from one whose last text is not a number.
        if (!in.fail() && !(in >> std::ws).good()) {
            return std::nullopt;
        }

        float hinne = 0;
        in >> hinne;
        if (in.bad()) {
            return std::nullopt;
        }
        // Estonian writes a decimal comma: read as far as the comma, 12,5
        // would be taken as the mark 12, with ",5" left for the next mark or,
        // after the last one, never read. A number directly followed by a
        // comma is therefore no number at all.
        if (in.fail() || (!in.eof() && in.peek() == ',')) {
            in.clear();
            // Thrown away without being stored, so that a line of any length
            // takes no memory.
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            teata(Teade::arv);
            continue;
        }
        if (hinne < 0 || hinne > 20) {
            teata(Teade::vahemik);
            continue;
        }
        const float murdosa = hinne - std::trunc(hinne);
        if (murdosa == 0 || murdosa == 0.5F) {
            return hinne;
        }
        teata(Teade::murdosa);
    }
}

Hindamine hinda_viis(std::istream& in, std::ostream& kysimused, const Teatamine& teata)
{
    float summa = 0;
    float halvim = 20;
    float parim = 0;
    for (int k = 1; k <= 5; ++k) {
        const std::optional<float> hinne = kysi_hinne(k, in, kysimused, teata);
        if (!hinne) {
            return {in.bad() ? Seis::lugemisviga : Seis::sisend_otsas, 0};
        }
        summa += *hinne;
        if (*hinne < halvim) {
            halvim = *hinne;
        }
        if (*hinne > parim) {
            parim = *hinne;
        }
    }
    return {Seis::hinnatud, summa - parim - halvim};
}

std::string tulemuse_tekst(float tulemus)
{
    // As `std::cout << tulemus` writes it (printf's %g), without a stream
    // for each result.
    std::array<char, 32> tekst{};
    const std::to_chars_result kirjutatud =
        std::to_chars(tekst.data(), tekst.data() + tekst.size(), tulemus, std::chars_format::general, 6);
    return {tekst.data(), kirjutatud.ptr};
}

const char* pohjus(Seis seis)
{
    switch (seis) {
    case Seis::sisend_otsas:
        return "Sisend sai otsa enne viiendat hinnet";
    case Seis::lugemisviga:
        return "Sisendit ei saanud lugeda";
    case Seis::hinnatud:
        break;
    }
    return "";
}

bool is_white_space(char c)
{
    static const std::ctype<char>& classic = std::use_facet<std::ctype<char>>(std::locale::classic());
    return classic.is(std::ctype_base::space, c);
}
