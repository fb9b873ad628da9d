#ifndef HINDED_TESTS_TEXTS_H
#define HINDED_TESTS_TEXTS_H

// What the program and the row scorer write, as a user reads it: each text
// written here once, for every test, and not taken from the program, so that
// a slip in the program's texts fails the tests.

#include <initializer_list>
#include <string>

inline const std::string arv = "Hinne peab olema arv!\n";
inline const std::string vahemik = "Hinne peab olema 0..20\n";
// The letter o with tilde is the single byte 0xF5.
inline const std::string murdosa = "Hinde murdosa peab olema 0.0 v\xF5i 0.5\n";

// The stop messages on standard error.
inline const std::string otsas = "Sisend sai otsa enne viiendat hinnet\n";
inline const std::string lugemisviga = "Sisendit ei saanud lugeda\n";
inline const std::string kirjutusviga = "Tulemust ei saanud kirjutada\n";

// The question that keeps a console window of the program's own open.
inline const std::string akna_sulgemiseks = "Akna sulgemiseks vajuta Enter\n";

inline std::string prompt(int k)
{
    return "Sisesta " + std::to_string(k) + ". hinne: ";
}

// The prompts for marks `from` to `to`, one after another.
inline std::string prompts(int from, int to)
{
    std::string text;
    for (int k = from; k <= to; ++k) {
        text += prompt(k);
    }
    return text;
}

inline void replace_all(std::string& text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// A text with each line feed made CR LF, as the Windows C runtime writes a
// line feed in text mode, and as a terminal shows one.
inline std::string crlf(const std::string& text)
{
    std::string bytes;
    for (const char c : text) {
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return bytes;
}

// A text as a screen shows it in UTF-8: the programs' bytes 0xF5 and 0xE4
// are the letters õ and ä of Windows-1257, the code page they set at a
// console.
inline std::string on_screen(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        shown += c == '\xF5' ? std::string("\xC3\xB5") : c == '\xE4' ? std::string("\xC3\xA4") : std::string(1, c);
    }
    return shown;
}

// The row scorer's: each row's line begins with the number of its line in
// the file, and a summary comes after the last row.
inline std::string rida(long long n)
{
    return "Rida " + std::to_string(n) + ": ";
}

// What is wrong with a faulty row, as its line says it: the program's
// messages and the row scorer's own, in order, each without its line break,
// one after another.
inline std::string faults(std::initializer_list<std::string> texts)
{
    std::string line;
    for (const std::string& text : texts) {
        line += (line.empty() ? "" : "; ") + (text.ends_with('\n') ? text.substr(0, text.size() - 1) : text);
    }
    return line;
}

inline const std::string liigne = "reas on peale viiendat hinnet veel sisendit";
inline const std::string liiga_pikk = "reas on rohkem kui 4096 baiti";
inline const std::string ctrl_z_reas = "reas on Ctrl-Z";
inline const std::string bom_reas = "reas on BOM";

// The rejections past the first three, counted.
inline std::string veel_teateid(int count)
{
    return "ja veel " + std::to_string(count) + " teadet";
}

inline std::string hinnatud_ridu(long long rows)
{
    return "Hinnatud ridu: " + std::to_string(rows) + "\n";
}

// The numbers of the faulty rows, as "1, 3".
inline std::string vigased_read(const std::string& rows)
{
    return "Vigased read: " + rows + "\n";
}

inline const std::string vigaseid_ei_ole = "Vigaseid ridu ei ole\n";

// The row scorer's messages on standard error.
inline const std::string ridu_ei_ole = "Failis ei ole ridu\n";
// The letter a with diaeresis is the single byte 0xE4.
inline const std::string kasutus = "Lohista hinnete fail hinda peale, k\xE4sureal: hinda hinded.txt\n";
// Its usage, on standard output for --help.
inline const std::string abi_tekst = "Kasutus: hinda [--csv | --xlsx] [--] FAIL\n"
                                     "Hindab hinnete faili iga rea eraldi, nagu hinded hindab viis hinnet, ja\n"
                                     "kirjutab iga rea kohta \"Rida N: tulemus\" v\xF5i selle, mis real on valesti.\n"
                                     "\n"
                                     "  --csv      kirjutab tulemused arvutustabelile tekstina (CSV)\n"
                                     "  --xlsx     kirjutab tulemused Exceli t\xF6\xF6raamatuna, faili suunatud\n"
                                     "             v\xE4ljundisse: hinda --xlsx hinded.txt > tulemused.xlsx\n"
                                     "  --help     kirjutab selle abi\n"
                                     "  --version  kirjutab hinda versiooni\n"
                                     "  --         nimi selle j\xE4rel on faili nimi, ka kui see algab m\xE4rgiga -\n"
                                     "\n"
                                     "Vaata ka: man hinda\n";
// A file the system refused, named as the window shows its path, and why.
inline std::string ei_avanenud(const std::string& name, const std::string& pohjus)
{
    return "Faili " + name + " ei saanud avada: " + pohjus + "\n";
}
inline std::string ei_loetud(const std::string& name, const std::string& pohjus)
{
    return "Faili " + name + " ei saanud lugeda: " + pohjus + "\n";
}
// The reasons a judge meets. The system's own words for the rest are below.
inline const std::string faili_ei_ole = "faili ei ole";
inline const std::string puudub_luba = "puudub luba";
inline const std::string on_kaust = "see on kaust";
inline const std::string kasutuses = "fail on teise programmi kasutuses";
// Standard output is the marks file itself. The letter a with diaeresis is
// the single byte 0xE4.
inline std::string ei_hinnatud(const std::string& name)
{
    return "Faili " + name + " ei hinnatud: see on ka v\xE4ljund\n";
}
inline const std::string utf16 = "Fail on UTF-16 kodeeringus, mida hinda ei loe:\n"
                                 "salvesta see Notepadis (\"Salvesta nimega\") UTF-8 v\xF5i ANSI kodeeringus\n";
inline const std::string tulemusi_ei_kirjutatud = "Tulemusi ei saanud kirjutada\n";
// hinda --xlsx's: no workbook at a terminal (o with diaeresis is 0xF6, a
// with diaeresis 0xE4), and a file whose rows a sheet cannot hold.
inline const std::string tooraamat_terminali = "T\xF6\xF6raamatut ei kirjutata terminali: suuna see faili, "
                                               "n\xE4iteks hinda --xlsx hinded.txt > tulemused.xlsx\n";
inline const std::string liiga_palju_ridu = "T\xF6\xF6raamatusse mahuvad read 1 kuni 1048571, failis on neid rohkem\n";

// hinda-tabel's, which names the results' file (in its bytes as shown).
inline const std::string tabel_kasutus = "Lohista hinnete fail hinda-tabel peale: tulemused tulevad selle k\xF5rvale\n";
inline std::string tulemused_failis(const std::string& name)
{
    return "Tulemused on failis " + name + "\n";
}
inline std::string juba_olemas(const std::string& name)
{
    return "Tulemusi ei kirjutatud: fail " + name + " on juba olemas\n";
}
inline std::string ei_saanud_luua(const std::string& name, const std::string& pohjus)
{
    return "Tulemusi ei kirjutatud: faili " + name + " ei saanud luua: " + pohjus + "\n";
}

// The system's own words, which the programs pass on: the GNU C library's
// (strerror) and wine's (FormatMessage, in English).
inline const std::string io_error = "Input/output error";
inline const std::string illegal_seek = "Illegal seek";
inline const std::string no_such_file = "No such file or directory";
inline const std::string name_too_long = "File name too long";
inline const std::string wine_file_not_found = "File not found";
inline const std::string wine_not_ready = "Not ready"; // Linux's EIO

#endif
