#ifndef HINDED_MESSAGES_H
#define HINDED_MESSAGES_H

// The row scorers' messages on standard error, which hinda and hinda-tabel
// both say, each with its line end.

#include "rida.h"

#include <istream>

// Why a read by hinda_fail of `in` gives no results, or nullptr where it
// gives them: the file is UTF-16, it could not be read, or it holds no row
// (where nothing was written, so no write can have failed).
inline const char* lugemise_viga(const Kokkuvote& kokku, const std::istream& in)
{
    if (kokku.utf16) {
        // The letter o with tilde is the single byte 0xF5.
        return "Fail on UTF-16 kodeeringus, mida hinda ei loe:\n"
               "salvesta see Notepadis (\"Salvesta nimega\") UTF-8 v\xF5i ANSI kodeeringus\n";
    }
    if (in.bad()) {
        return "Faili ei saanud lugeda\n";
    }
    if (kokku.hinnatute_arv + kokku.vigaste_arv == 0) {
        return "Failis ei ole ridu\n";
    }
    return nullptr;
}

// The file could not be opened; the results could not be written.
constexpr const char* avamise_viga = "Faili ei saanud avada\n";
constexpr const char* kirjutamise_viga = "Tulemusi ei saanud kirjutada\n";

#endif
