#ifndef HINDED_MARKS_FILE_H
#define HINDED_MARKS_FILE_H

// The row scorer's reading of a marks file: the file split into lines, each
// line's row scored on its own with mark entry, and the row's line in the
// list.
//
// The contract:
// - A line ends at CR LF, LF, a lone CR, or the end of the file; lines are
//   numbered from 1, blank ones too, as an editor numbers them.
// - Only the first `longest_row` bytes of a line are kept, so a file of any
//   size takes the same memory; a line with more than blanks past them is
//   too long and is not read as marks.
// - Blanks are white space and Ctrl-Z. Blanks and UTF-8 byte order marks
//   before a line's first entry, and blanks after its last, are no part of
//   the row: a line of nothing else is blank, and is no row.
// - Among the entries, a Ctrl-Z, a byte order mark and any other control
//   byte are named in the row's words, once each, in the order they first
//   appear.
// - The file is read from a stream, `block_size` bytes at a time at most,
//   and whatever block boundaries fall where gives the same lines. A read
//   error ends the lines: every line whose end was read before it is given,
//   the one it cut short is not, and the stream is left bad.

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// Far above any row of marks ("18 18.5 17 19 17.5" is 18 bytes, and a row
// of corrections a few times that), and small enough that a file without
// line breaks is never held whole.
constexpr std::size_t longest_row = 4096;

// A faulty row's words show this many rejections and count the rest, so a
// row's line stays readable.
constexpr std::size_t shown_messages = 3;

// A marks file being read: `in`, and the block of it not yet split.
struct MarksFile {
    std::istream& in;
    std::vector<char> block;
    std::size_t at = 0;
    std::size_t end = 0;
    unsigned long long lines_read = 0;
};

// `in` to be read at most `block_size` bytes (at least 1) at a time.
MarksFile marks_file(std::istream& in, std::size_t block_size);

// The block a marks file on disk is read in: a line is found with one
// search of a block, not a call for each byte.
constexpr std::size_t file_block_size = 65536;

// Opens the marks file `path` in `file`, whose stream reads it from the
// system in blocks of `file_block_size` too, into `buffer`, which must
// outlive it. False where it cannot be opened.
bool open_marks_file(std::ifstream& file, std::vector<char>& buffer, const std::filesystem::path& path);

struct Line {
    unsigned long long number = 0; // its line in the file, from 1
    std::string bytes;             // without its end, at most `longest_row` of them
    bool too_long = false;         // more than blanks came after those bytes
};

// The next line of the file into `line`. False at the end of the file, and
// at a read error (`in.bad()`), which the line it cut short does not reach.
bool read_line(MarksFile& file, Line& line);

// Whether a file whose first line this is is UTF-16, which is not read as
// marks: the line starts with a UTF-16 byte order mark (FF FE, FE FF), or,
// where the file has none, a NUL is every other byte of it.
bool is_utf16(const Line& first);

// Whether a line holds no row: nothing but blanks and byte order marks.
bool is_blank_line(const Line& line);

// A row scored: its result, or what is wrong with it and no result.
struct Rida {
    unsigned long long rea_nr = 0; // its line in the file
    bool vigane = false;
    float tulemus = 0; // when not faulty
    std::string vead;  // when faulty: the words, separated by "; "
};

// Scores the row of a line that is not blank on its own, with mark entry,
// as the program scores five marks from its standard input. The row is
// faulty when it gets no result, when anything is left in it after the
// fifth mark, and when its line is too long. Its words are its rejections
// in order (the first `shown_messages`, then how many more), the bytes no
// one sees, and last why it has no result.
Rida hinda_rida(const Line& line);

// The row's line in the list, with its line end: "Rida N: RESULT", the
// result as the program writes it, or "Rida N: " and its words.
void list_row(std::ostream& out, const Rida& rida);

// The row's line for a spreadsheet, so that the sheet's row N is the
// file's line N: after the `lines_written` lines so far, the blank lines
// before the row as empty lines, then the row as "N;\"R\";", with a decimal
// comma in the result, or "N;;\"WORDS\"", in UTF-8: three fields on every
// row's line, each line ending CR LF.
// The first line written starts with a UTF-8 byte order mark, by which
// both systems' spreadsheets tell the encoding. Blank lines after the last
// row get no line.
void csv_row(std::ostream& out, const Rida& rida, unsigned long long& lines_written);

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
// blank, in order: each is written to `list` as list_row writes it and to
// `sheet` as csv_row writes it, where given (nullptr: not written). Reading
// stops at a UTF-16 first line (before anything is written), at a read error
// (the stream left bad), and after a line once a stream written to has
// failed.
Kokkuvote hinda_fail(MarksFile& file, std::ostream* list, std::ostream* sheet);

// Why a read by hinda_fail of `in` gives no results, as the row scorer says
// it on standard error, or nullptr where it gives them: the file is UTF-16,
// it could not be read, or it holds no row (where nothing was written, so
// no write can have failed).
const char* lugemise_viga(const Kokkuvote& kokku, const std::istream& in);

// The summary after the last row, with its line ends: "Hinnatud ridu: N",
// then "Vigaseid ridu ei ole" or "Vigased read: " and the lines of the
// first `listed_rows` faulty rows, and how many more there were.
void kokkuvote(std::ostream& out, const Kokkuvote& kokku);

// The row scorer's messages beyond lugemise_viga's, with their line ends:
// the file could not be opened, the results could not be written.
constexpr const char* avamise_viga = "Faili ei saanud avada\n";
constexpr const char* kirjutamise_viga = "Tulemusi ei saanud kirjutada\n";

#endif
