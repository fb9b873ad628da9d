/*
 * Turns the lines of a marks file into scored or faulty rows and hands each row to a set of output
 * forms. hinda_fail drives it: it reads lines, skips blank ones, has hinda_rida score the rest one
 * by one, and passes each result to every form before counting it. A row with a result carries no
 * search for unseen bytes; that is made only when scoring fails or input is left over. The forms'
 * end is not called here, only start and row.
 */
#include "rida.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Bytes among a row's entries that a scorer cannot see, each kind once, in
// the order they first appear.
std::vector<NahtamatuBait> unseen_bytes(std::string_view entries)
{
    std::vector<NahtamatuBait> nahtamatud;
    bool bom_found = false;
    std::array<bool, 256> found{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries.substr(i).starts_with(byte_order_mark)) {
            if (!bom_found) {
                nahtamatud.push_back({Nahtamatu::bom, 0});
                bom_found = true;
            }
            // The loop's own step passes the mark's last byte: a mark at 4 moves i to 6, then to
            // 7.
            i += byte_order_mark.size() - 1;
            continue;
        }
        const auto byte = static_cast<unsigned char>(entries[i]);
        if (found[byte]) {
            continue;
        }
        if (entries[i] == ctrl_z) {
            nahtamatud.push_back({Nahtamatu::lopukood, byte});
        } else if ((byte < 0x20 || byte == 0x7F) && !is_blank(entries[i])) {
            nahtamatud.push_back({Nahtamatu::juhtkood, byte});
        }
        found[byte] = true;
    }
    return nahtamatud;
}

} // namespace

Rida hinda_rida(const Line& line)
{
    Rida rida;
    rida.rea_nr = line.number;
    if (line.too_long) {
        rida.puudus = Puudus::liiga_pikk;
        return rida;
    }
    // Made once and filled again for each row: making a stream costs more
    // than scoring a row. Nobody is there to answer the questions.
    static std::istringstream rea_hinded;
    static std::ostream kysimused(nullptr);
    const std::string_view entries = entries_of(line.bytes);
    // New text does not reset the stream's state, so the end of input met in the previous row
    // would otherwise fail this one at once.
    rea_hinded.clear();
    rea_hinded.str(std::string(entries));
    const Hindamine hindamine = hinda_viis(rea_hinded, kysimused, [&rida](Teade teade) {
        // Rejections past the array's room are still counted, so the count may exceed what is
        // stored.
        if (rida.teadete_arv < rida.teated.size()) {
            rida.teated.at(rida.teadete_arv) = teade;
        }
        ++rida.teadete_arv;
    });
    // The entries end with no blank, so anything left is an entry.
    const bool yle_jai = hindamine.seis == Seis::hinnatud && rea_hinded.peek() != std::istream::traits_type::eof();
    if (hindamine.seis == Seis::hinnatud && !yle_jai) {
        rida.tulemus = hindamine.tulemus;
        return rida;
    }
    rida.nahtamatud = unseen_bytes(entries);
    rida.puudus = yle_jai                                ? Puudus::yle_jai
                  : hindamine.seis == Seis::sisend_otsas ? Puudus::sisend_otsas
                                                         : Puudus::lugemisviga;
    return rida;
}

Kokkuvote hinda_fail(LineReader& file, std::initializer_list<Form*> forms)
{
    Kokkuvote kokku;
    Line line;
    bool started = false;
    const auto failed = [&forms] {
        return std::any_of(forms.begin(), forms.end(), [](Form* form) { return form->failed(); });
    };
    // The line is read before the forms are asked, so after a failed write one more line is
    // consumed but not scored.
    while (read_line(file, line) && !failed()) {
        if (line.number == 1 && is_utf16(line)) {
            kokku.utf16 = true;
            break;
        }
        if (is_blank_line(line)) {
            continue;
        }
        // Starting waits for the first row, so a UTF-16 file or one of blank lines leaves the
        // forms untouched.
        if (!started) {
            for (Form* form : forms) {
                form->start();
            }
            started = true;
            if (failed()) {
                break;
            }
        }
        const Rida rida = hinda_rida(line);
        for (Form* form : forms) {
            form->row(rida);
        }
        if (rida.tulemus) {
            ++kokku.hinnatute_arv;
        } else if (++kokku.vigaste_arv <= listed_rows) {
            kokku.vigaste_read.push_back(rida.rea_nr);
        }
    }
    return kokku;
}
