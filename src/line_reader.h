#ifndef HINDED_LINE_READER_H
#define HINDED_LINE_READER_H

// The row scorers' reading of a marks file: the file split into lines, and
// what tells a line that holds a row from one that does not.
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
// - The file is read from a stream, `block_size` bytes at a time at most,
//   and whatever block boundaries fall where gives the same lines. A read
//   error ends the lines: every line whose end was read before it is given,
//   the one it cut short is not, and the stream is left bad.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Far above any row of marks ("18 18.5 17 19 17.5" is 18 bytes, and a row
// of corrections a few times that), and small enough that a file without
// line breaks is never held whole.
constexpr std::size_t longest_row = 4096;

// Old editors end a file with Ctrl-Z, and files joined with `copy a+b c` or
// `type a b > c` keep it, and each part's byte order mark, where the parts
// meet. Notepad shows none of them.
constexpr char ctrl_z = '\x1a';
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// White space or Ctrl-Z: what separates entries and surrounds them.
bool is_blank(char c);

// A marks file being read: `in`, and the block of it not yet split.
struct LineReader {
    std::istream& in;
    std::vector<char> block;
    std::size_t at = 0;
    std::size_t end = 0;
    unsigned long long lines_read = 0;
};

// `in` to be read at most `block_size` bytes (at least 1) at a time.
LineReader line_reader(std::istream& in, std::size_t block_size);

// The block a marks file on disk is read in: a line is found with one
// search of a block, not a call for each byte.
constexpr std::size_t file_block_size = 65536;

struct Line {
    unsigned long long number = 0; // its line in the file, from 1
    std::string bytes;             // without its end, at most `longest_row` of them
    bool too_long = false;         // more than blanks came after those bytes
};

// The next line of the file into `line`. False at the end of the file, and
// at a read error (`in.bad()`), which the line it cut short does not reach.
bool read_line(LineReader& file, Line& line);

// Whether a file whose first line this is is UTF-16, which is not read as
// marks: the line starts with a UTF-16 byte order mark (FF FE, FE FF), or,
// where the file has none, a NUL is every other byte of it.
bool is_utf16(const Line& first);

// A line's entries, without the blanks around them and the byte order marks
// before the first.
std::string_view entries_of(std::string_view line);

// Whether a line holds no row: nothing but blanks and byte order marks.
bool is_blank_line(const Line& line);

#endif
