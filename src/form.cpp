/*
 * Joins a faulty row's words from fragments that each close with "; ", so the reason for no
 * result, which comes last, ends the text bare. Recoding to UTF-8 is a separate step, left to the
 * caller.
 */
#include "form.h"

#include "rida.h"

#include <array>
#include <cstdio>

namespace {

std::string nahtamatu_tekst(const NahtamatuBait& bait)
{
    switch (bait.liik) {
    case Nahtamatu::lopukood:
        return "reas on Ctrl-Z";
    case Nahtamatu::bom:
        return "reas on BOM";
    case Nahtamatu::juhtkood:
        break;
    }
    std::array<char, 8> kood{};
    std::snprintf(kood.data(), kood.size(), "0x%02X", static_cast<unsigned>(bait.kood));
    return std::string("reas on juhtkood ") + kood.data();
}

std::string puuduse_tekst(Puudus puudus)
{
    switch (puudus) {
    case Puudus::sisend_otsas:
        return pohjus(Seis::sisend_otsas);
    case Puudus::lugemisviga:
        return pohjus(Seis::lugemisviga);
    case Puudus::yle_jai:
        return "reas on peale viiendat hinnet veel sisendit";
    case Puudus::liiga_pikk:
        break;
    }
    return "reas on rohkem kui " + std::to_string(longest_row) + " baiti";
}

} // namespace

std::string vigade_tekst(const Rida& rida)
{
    std::string vead;
    for (std::size_t i = 0; i < std::min(rida.teadete_arv, rida.teated.size()); ++i) {
        vead += std::string(teate_tekst(rida.teated.at(i))) + "; ";
    }
    // The count may exceed what is kept: 5 rejections with 3 kept add "ja veel 2 teadet; ". The
    // test also keeps the unsigned subtraction from wrapping.
    if (rida.teadete_arv > rida.teated.size()) {
        vead += "ja veel " + std::to_string(rida.teadete_arv - rida.teated.size()) + " teadet; ";
    }
    for (const NahtamatuBait& bait : rida.nahtamatud) {
        vead += nahtamatu_tekst(bait) + "; ";
    }
    return vead + puuduse_tekst(rida.puudus);
}

std::string in_utf8(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, 0xF5 would be negative and fail the comparison below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // Two bytes hold the top two bits and the low six: 0xF5 becomes 0xC3 0xB5.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            utf8 += c;
        }
    }
    return utf8;
}
