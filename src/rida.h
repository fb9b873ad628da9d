#ifndef HINDED_RIDA_H
#define HINDED_RIDA_H

// The row scorers' scoring: each row of a marks file scored on its own with
// mark entry, as the program scores five marks from its standard input; the
// loop over a file's rows, which tells the output forms; and its summary.

#include "form.h"
#include "hinne.h"
#include "line_reader.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

// A faulty row's words show this many rejections and count the rest, so a
// row's line stays readable.
constexpr std::size_t shown_messages = 3;

// The kinds of bytes among a row's entries that no one sees.
enum class Nahtamatu { lopukood, bom, juhtkood }; // lopukood: Ctrl-Z, the end of a file to old editors

struct NahtamatuBait {
    Nahtamatu liik;
    unsigned char kood; // the control byte itself, for `juhtkood`
};

// Why a row has no result.
enum class Puudus {
    sisend_otsas, // it has fewer than five marks
    lugemisviga,  // its marks could not be read
    yle_jai,      // something is left in it after its fifth mark
    liiga_pikk,   // its line is longer than `longest_row`: not read as marks
};

// A row scored: its result, or its faults and no result.
struct Rida {
    unsigned long long rea_nr = 0; // its line in the file
    std::optional<float> tulemus;  // none: the row is faulty
    // A faulty row's faults, in the order its words name them.
    std::array<Teade, shown_messages> teated{}; // its first rejections
    std::size_t teadete_arv = 0;                // all of its rejections
    std::vector<NahtamatuBait> nahtamatud;      // each kind once, as they first come
    Puudus puudus = Puudus::sisend_otsas;
};

// Scores the row of a line that is not blank on its own, with mark entry.
// The row is faulty when it gets no result, when anything is left in it
// after the fifth mark, and when its line is too long.
Rida hinda_rida(const Line& line);

// The summary names this many faulty rows and counts the rest, so that it
// stays one line, and what the scorer keeps does not grow with the file.
constexpr std::size_t listed_rows = 20;

// What a read of a whole marks file found.
struct Kokkuvote {
    unsigned long long hinnatute_arv = 0;
    unsigned long long vigaste_arv = 0;
    std::vector<unsigned long long> vigaste_read; // the first `listed_rows` of them
    bool utf16 = false;                           // its first line is UTF-16: no row was read
};

// Reads `file` line by line to its end and scores each row that is not
// blank, in order, telling each of `forms` (none, one or more) the start
// before the first row and then each row. Reading stops at a UTF-16 first
// line (before any form starts), at a read error (the stream left bad), once
// a form has failed: after its start, before the first row is scored; after
// a row, before the next.
Kokkuvote hinda_fail(LineReader& file, std::initializer_list<Form*> forms);

#endif
