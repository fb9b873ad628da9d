#ifndef HINDED_TESTS_TEXTS_H
#define HINDED_TESTS_TEXTS_H

// What the program and the row scorer write, as a user reads it: each text
// written here once, for every test, and not taken from the program, so that
// a slip in the program's texts fails the tests.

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

// A text as a screen shows it in UTF-8: the program's byte 0xF5 is the
// letter õ of Windows-1257, the code page it sets at a console.
inline std::string on_screen(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        shown += c == '\xF5' ? std::string("\xC3\xB5") : std::string(1, c);
    }
    return shown;
}

// The row scorer's: each row's dialogue comes after its number, and a
// summary after the last row.
inline std::string rida(int n)
{
    return "Rida " + std::to_string(n) + ": ";
}

inline std::string liigne(int n)
{
    return rida(n) + "reas on peale viiendat hinnet veel sisendit\n";
}

inline std::string hinnatud(int rows)
{
    return "Hinnatud ridu: " + std::to_string(rows) + "\n";
}

// The numbers of the faulty rows, as "1, 3".
inline std::string vigased(const std::string& rows)
{
    return "Vigased read: " + rows + "\n";
}

inline const std::string vigaseid_ei_ole = "Vigaseid ridu ei ole\n";
inline const std::string ridu_ei_ole = "Failis ei ole ridu\n";
inline const std::string kasutus = "Lohista hinnete fail hinda peale, kasureal: hinda hinded.txt\n";
inline const std::string ei_avanenud = "Faili ei saanud avada\n";
inline const std::string ei_loetud = "Faili ei saanud lugeda\n";

// The scorer's message when the program is not beside it.
inline std::string programmi_ei_leitud(const std::string& name)
{
    return "Programmi ei leitud: " + name + "\n";
}

#endif
