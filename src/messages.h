#ifndef HINDED_MESSAGES_H
#define HINDED_MESSAGES_H

// The row scorers' messages on standard error, which hinda and hinda-tabel
// both say, each with its line end.

#include "rida.h"

#include <istream>

// The results could not be written.
constexpr const char* kirjutamise_viga = "Tulemusi ei saanud kirjutada\n";

// Why a read by hinda_fail of `in` gives no results, or nullptr where it
// gives them: the file is UTF-16, it could not be read, the results could
// not be written (`not_written`: a form failed), or it holds no row.
inline const char* lugemise_viga(const Kokkuvote& kokku, const std::istream& in, bool not_written)
{
    if (kokku.utf16) {
        // The letter o with tilde is the single byte 0xF5.
        return "Fail on UTF-16 kodeeringus, mida hinda ei loe:\n"
               "salvesta see Notepadis (\"Salvesta nimega\") UTF-8 v\xF5i ANSI kodeeringus\n";
    }
    if (in.bad()) {
        return "Faili ei saanud lugeda\n";
    }
    if (not_written) {
        return kirjutamise_viga;
    }
    if (kokku.hinnatute_arv + kokku.vigaste_arv == 0) {
        return "Failis ei ole ridu\n";
    }
    return nullptr;
}

// A row came on a line past the last that a workbook's sheet holds (the
// letter o with diaeresis is 0xF6).
constexpr const char* liiga_palju_ridu = "T\xF6\xF6raamatusse mahuvad read 1 kuni 1048571, failis on neid rohkem\n";

// The file could not be opened.
constexpr const char* avamise_viga = "Faili ei saanud avada\n";

#endif
