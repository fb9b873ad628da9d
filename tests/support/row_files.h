#ifndef HINDED_TESTS_ROW_FILES_H
#define HINDED_TESTS_ROW_FILES_H

// Marks files and what the row scorer lists for each of their lines: the
// tables that the built scorer runs on (rows_test.cpp) and that its reading
// runs on in-process, at every block size that matters (line_reader_test.cpp).

#include "texts.h"

#include <string>
#include <utility>
#include <vector>

// A line of a marks file, and what the scorer lists for it after "Rida N: ":
// its result, or its faults. A blank line lists nothing.
struct FileLine {
    std::string text;
    std::string listed;
    bool faulty = false;
};

inline FileLine scored(const std::string& text, const std::string& result)
{
    return {text, result};
}

inline FileLine faulty(const std::string& text, const std::string& faults)
{
    return {text, faults, true};
}

inline FileLine blank(const std::string& text)
{
    return {text, ""};
}

inline const FileLine first = scored("1 2 3 4 5", "9");
inline const FileLine second = scored("6 7 8 9 10", "24");
inline const FileLine third = scored("18 18.5 17 19 17.5", "54");

// One faulty row of each kind.
// clang-format off
inline const std::vector<std::pair<const char*, FileLine>> faulty_rows = {
    {"RejectionNotCorrected", faulty("18 25 17 19 17.5", faults({vahemik, otsas}))},
    {"FourMarks", faulty("1 2 3 4", faults({otsas}))},
    {"DecimalComma", faulty("1 2 3 4 17,5", faults({arv, otsas}))},
    {"DecimalCommaFirst", faulty("17,5 1 2 3 4 5", faults({arv, otsas}))},
    {"HalfStepNotCorrected", faulty("7.25 1 2 3 4", faults({murdosa, otsas}))},
    {"SixMarks", faulty("1 2 3 4 5 6", faults({liigne}))},
    {"TextAfterFifthMark", faulty("1 2 3 4 5 x", faults({liigne}))},
};
// clang-format on

inline std::string file_of(const std::vector<FileLine>& lines, const std::string& line_end = "\r\n")
{
    std::string bytes;
    for (const FileLine& line : lines) {
        bytes += line.text + line_end;
    }
    return bytes;
}

// The rows' lines of the list, for a file of these lines: blank lines list
// nothing, and every other line is listed by its number.
inline std::string rows_listed(const std::vector<FileLine>& lines)
{
    std::string list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].listed.empty()) {
            list += rida(static_cast<long long>(i) + 1) + lines[i].listed + "\n";
        }
    }
    return list;
}

// What `hinda --csv` writes for a file of these lines: a UTF-8 byte order
// mark, then the file's lines up to its last row, each ending CR LF, a
// blank one empty, a scored one "N;\"R\";" with a decimal comma, a faulty
// one "N;;\"WORDS\"", its õ in UTF-8 (none of the words holds a double
// quote).
inline std::string csv_of(const std::vector<FileLine>& lines)
{
    std::string csv;
    std::string blank_lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].listed.empty()) {
            blank_lines += "\r\n";
            continue;
        }
        std::string field = lines[i].listed;
        replace_all(field, ".", lines[i].faulty ? "." : ",");
        replace_all(field, "\xF5", "\xC3\xB5");
        if (csv.empty()) {
            csv = "\xEF\xBB\xBF";
        }
        csv += blank_lines;
        csv += std::to_string(i + 1);
        csv += lines[i].faulty ? ";;\"" : ";\"";
        csv += field;
        csv += lines[i].faulty ? "\"\r\n" : "\";\r\n";
        blank_lines.clear();
    }
    return csv;
}

// A marks file's rows for a sheet of every kind of line: a half-point
// result, a blank line, and two faulty rows.
inline const std::vector<FileLine> sheet_rows = {scored("1 2.5 3 4 5", "9.5"), blank(""),
                                                 faulty("6 7 8 9 10 11", faults({liigne})),
                                                 faulty("7.25", faults({murdosa, otsas}))};

// Rows enough that their sheet is a few times the 64 KiB block it is
// written in: scored ones, and every fifth faulty.
inline std::vector<FileLine> many_rows()
{
    std::vector<FileLine> lines;
    lines.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        lines.push_back(i % 5 == 2 ? faulty("1 2", faults({otsas})) : (i % 3 == 0 ? third : second));
    }
    return lines;
}

// ---- Files as they come: their line ends, blank lines, rows whose bytes a
// shell would read as its own, and the bytes a scorer cannot see: byte
// order marks and Ctrl-Z, which old editors end a file with and which files
// joined into one keep where they meet.

struct RowFile {
    const char* name;
    std::string bytes;
    std::vector<FileLine> lines; // what each line of it lists, in order
};

// The entries of `rows` one after another, for a row that draws many messages.
inline std::string repeated(const std::string& entry, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += entry;
    }
    return text;
}

// clang-format off
inline const RowFile row_files[] = {
    {"WindowsLineEnds", file_of({first, second, third}), {first, second, third}},
    {"LineFeeds", file_of({first, second, third}, "\n"), {first, second, third}},
    {"LoneCarriageReturns", file_of({first, second, third}, "\r"), {first, second, third}},
    {"MixedLineEnds", first.text + "\r\n" + second.text + "\n" + third.text + "\r" + first.text,
     {first, second, third, first}},
    {"NoFinalLineBreak", first.text + "\r\n" + second.text, {first, second}},
    // Counted as an editor counts lines: each blank line too, each CR LF,
    // LF and lone CR one line end.
    {"BlankLinesCountedAsLines", "\n\r\n \t \r\n" + first.text + "\n\n\r\r\n1 2 3\n  \n" + second.text + "\n\n",
     {blank(""), blank(""), blank(""), first, blank(""), blank(""), blank(""), faulty("1 2 3", faults({otsas})),
      blank(""), second, blank("")}},
    // Only an LF after a CR is part of its line end: a NUL there begins the
    // next line, and is named in it.
    {"NulAfterCarriageReturn", first.text + "\r" + std::string(1, '\0') + second.text + "\r\n" + third.text,
     {first, faulty("", faults({arv, "reas on juhtkood 0x00", otsas})), third}},
    // A rejected entry corrected later in its own row, as at the console,
    // is no fault; one not corrected is.
    {"RejectionCorrectedInItsRow", "18 25 17 19 17.5 16\r\n7.25 7 1 2 3 4\r\nabc\r\n" + second.text + "\r\n",
     {scored("", "52.5"), scored("", "9"), faulty("", faults({arv, otsas})), second}},
    // Every byte is data: nothing runs, nothing is dropped, no row is skipped.
    {"ShellCharacters",
     "1 2 3 4 5 & echo ran | echo piped > ran.txt ^ %PATH% !PATH! ; \"q\" 'q'\r\n"
     ";1 2 3 4 5\r\n\"1 2 3 4 5\"\r\n" + second.text + "\r\n",
     {faulty("", faults({liigne})), faulty("", faults({arv, otsas})), faulty("", faults({arv, otsas})), second}},
    // A byte order mark starts the file, or a row of a file joined from two.
    {"ByteOrderMark", "\xEF\xBB\xBF" + file_of({third, first}), {third, first}},
    {"ByteOrderMarkOnItsOwnLine", "\xEF\xBB\xBF\r\n" + file_of({first}), {blank(""), first}},
    {"ByteOrderMarkOnLaterRow", file_of({first}) + "\xEF\xBB\xBF" + file_of({second}), {first, second}},
    {"ByteOrderMarkInsideRow", "1 2 \xEF\xBB\xBF" "3 4 5\r\n" + file_of({second}),
     {faulty("", faults({arv, bom_reas, otsas})), second}},
    // A later line that begins as UTF-16 does is a faulty row, not a file
    // to refuse.
    {"Utf16MarkOnLaterLine", file_of({first}) + "\xFF\xFE" + file_of({second, third}),
     {first, faulty("", faults({arv, otsas})), third}},
    // Ctrl-Z before a row's first entry or after its last is no entry: a
    // file ended with one, or joined across one, loses no row. Between
    // entries it is no mark, and said so.
    {"CtrlZEndsFile", file_of({first, second}) + "\x1a", {first, second}},
    {"CtrlZAtStartOfLine", file_of({first}) + "\x1a" + file_of({second}), {first, second}},
    {"CtrlZAtEndOfLine", first.text + "\x1a\r\n" + second.text + " \x1a\x1a", {first, second}},
    {"CtrlZJoinsFiles", file_of({first}) + "\x1a\xEF\xBB\xBF" + file_of({second}), {first, second}},
    {"CtrlZBetweenEntries", file_of({first}) + "6 7\x1a 8 9 10\r\n11 12 13 14 15\r\n",
     {first, faulty("", faults({arv, ctrl_z_reas, otsas})), scored("", "39")}},
    // Every kind of byte no one sees is named, once, in the order it first
    // comes: the reason the row has no result stays last.
    {"CtrlZThenByteOrderMark", "1 \x1a" "2 \xEF\xBB\xBF" "3 \x1a" "4 5\r\n" + file_of({second}),
     {faulty("", faults({arv, ctrl_z_reas, bom_reas, otsas})), second}},
    {"ByteOrderMarkThenCtrlZ", "1 \xEF\xBB\xBF" "2 \x1a" "3 \xEF\xBB\xBF" "4 5\r\n" + file_of({second}),
     {faulty("", faults({arv, bom_reas, ctrl_z_reas, otsas})), second}},
    {"CtrlZRightAfterByteOrderMark", "1 \xEF\xBB\xBF\x1a" "2 3 4 5\r\n" + file_of({second}),
     {faulty("", faults({arv, bom_reas, ctrl_z_reas, otsas})), second}},
    {"ControlByteBetweenEntries", "1 2\x07 3 4 5\r\n" + file_of({second}),
     {faulty("", faults({arv, "reas on juhtkood 0x07", otsas})), second}},
    {"ControlBytesOfTwoKinds", "1\x07 2\x08 3\x07 4\x7f 5\r\n" + file_of({second}),
     {faulty("", faults({arv, "reas on juhtkood 0x07", "reas on juhtkood 0x08", "reas on juhtkood 0x7F", otsas})),
      second}},
    {"ControlByteAfterFifthMark", "1 2 3 4 5 \x1b\r\n" + file_of({second}),
     {faulty("", faults({"reas on juhtkood 0x1B", liigne})), second}},
    // A row of 4096 bytes is scored; one longer is faulty, unread, and no
    // other row is changed. Blanks after the entries do not count.
    {"RowAtLimit", "1 2 3 4" + std::string(4088, ' ') + "5\r\n" + second.text,
     {scored("", "9"), second}},
    {"RowOverLimit", "1 2 3 4" + std::string(4089, ' ') + "5\r\n" + second.text,
     {faulty("", liiga_pikk), second}},
    {"BlanksPastLimit", first.text + std::string(10000, ' ') + "\x1a\r\n" + second.text,
     {first, second}},
    // Three rejections are all shown; past three, the rest are counted, and
    // why the row has no result comes last.
    {"ThreeMessages", repeated("25 ", 3) + "1 2 3 4\r\n" + file_of({second}),
     {faulty("", faults({vahemik, vahemik, vahemik, otsas})), second}},
    {"FourMessages", repeated("25 ", 4) + "1 2 3 4\r\n" + file_of({second}),
     {faulty("", faults({vahemik, vahemik, vahemik, veel_teateid(1), otsas})), second}},
    {"ThousandMessages", repeated("25 ", 1000) + "\r\n" + repeated("x\n", 2) + second.text,
     {faulty("", faults({vahemik, vahemik, vahemik, veel_teateid(997), otsas})), faulty("", faults({arv, otsas})),
      faulty("", faults({arv, otsas})), second}},
};
// clang-format on

// ASCII text in UTF-16, with its byte order mark first or without one.
inline std::string in_utf16(const std::string& text, bool big_endian, bool with_mark = true)
{
    std::string bytes = !with_mark ? "" : big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

#endif
