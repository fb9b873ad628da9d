#ifndef HINDED_MESSAGES_H
#define HINDED_MESSAGES_H

// The row scorers' messages on standard error, which hinda and hinda-tabel
// both say, each with its line end.

#include "rida.h"
#include "system.h"

#include <string>

// The results could not be written.
constexpr const char* kirjutamise_viga = "Tulemusi ei saanud kirjutada\n";

// Why the system refused the marks file or the results' file, in the words
// a judge reads: the reasons a judge meets in Estonian, any other in the
// system's own words.
inline std::string pohjus(const FileError& viga)
{
    switch (viga.reason) {
    case FileError::Reason::missing:
        return "faili ei ole";
    case FileError::Reason::denied:
        return "puudub luba";
    case FileError::Reason::folder:
        return "see on kaust";
    case FileError::Reason::in_use:
        return "fail on teise programmi kasutuses";
    case FileError::Reason::none:
    case FileError::Reason::other:
        break;
    }
    return viga.text;
}

// The marks file could not be opened: its name as the window shows it, and why.
inline std::string avamise_viga(const MarksFile& file)
{
    return "Faili " + shown_path(file.path()) + " ei saanud avada: " + pohjus(file.error()) + "\n";
}

// Standard output is the marks file itself: the list would be read back as
// rows, and the file would grow without end. (The letter a with diaeresis is
// the single byte 0xE4.)
inline std::string sama_fail(const MarksFile& file)
{
    return "Faili " + shown_path(file.path()) + " ei hinnatud: see on ka v\xE4ljund\n";
}

// Opens the marks file `path` in `file` for both row scorers: the message
// where it cannot be opened or is standard output itself, else "".
inline std::string open_marks_file(MarksFile& file, const std::filesystem::path& path)
{
    if (!file.open(path)) {
        return avamise_viga(file);
    }
    return file.is_standard_output() ? sama_fail(file) : "";
}

// Why a read by hinda_fail of `file` gives no results, or nullptr where it
// gives them: the file is UTF-16, it could not be read, the results could
// not be written (`not_written`: a form failed), or it holds no row. A read
// error's text names the file and the system's reason, and stays until the
// next call.
inline const char* lugemise_viga(const Kokkuvote& kokku, const MarksFile& file, bool not_written)
{
    if (kokku.utf16) {
        // The letter o with tilde is the single byte 0xF5.
        return "Fail on UTF-16 kodeeringus, mida hinda ei loe:\n"
               "salvesta see Notepadis (\"Salvesta nimega\") UTF-8 v\xF5i ANSI kodeeringus\n";
    }
    if (file.bad()) {
        static std::string teade;
        teade = "Faili " + shown_path(file.path()) + " ei saanud lugeda: " + pohjus(file.error()) + "\n";
        return teade.c_str();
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

#endif
