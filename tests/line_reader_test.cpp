// The row scorer's reading of a marks file, in-process: the tables of row
// files that the built scorer runs on, read here at block sizes that put a
// block boundary at every byte of a row (between CR and LF, inside a byte
// order mark, at the length limit, across a Ctrl-Z), and from streams that
// hand out a few bytes at a time or fail after some of them.

#include "line_reader.h"
#include "list_form.h"
#include "rida.h"
#include "support/feed.h"
#include "support/row_files.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <istream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What the scorer lists for the rows of `in`, read `block_size` bytes at a
// time, as its run reads them; a first line in UTF-16 lists "UTF-16" alone.
std::string list_of(std::istream& in, std::size_t block_size)
{
    LineReader file = line_reader(in, block_size);
    Line line;
    std::ostringstream list;
    ListForm form(list);
    while (read_line(file, line)) {
        if (line.number == 1 && is_utf16(line)) {
            return "UTF-16\n";
        }
        if (!is_blank_line(line)) {
            form.row(hinda_rida(line));
        }
    }
    return list.str();
}

std::string list_of(const std::string& bytes, std::size_t block_size, std::size_t chunk = 0)
{
    Feed feed(bytes, chunk);
    std::istream in(&feed);
    return list_of(in, block_size);
}

// 1 to 3: a boundary at every byte of every row. 17 to 19: about a row's
// length, so that boundaries fall at each place of one row after another.
// 4095 to 4097: about the length limit. 65536: the block the scorer reads.
const std::size_t block_sizes[] = {1, 2, 3, 17, 18, 19, 4095, 4096, 4097, 65536};

class RowFileBlocks : public testing::TestWithParam<std::tuple<RowFile, std::size_t>> {};

TEST_P(RowFileBlocks, ListTheSameRows)
{
    const auto& [file, block_size] = GetParam();
    EXPECT_EQ(list_of(file.bytes, block_size), rows_listed(file.lines));
}

INSTANTIATE_TEST_SUITE_P(Files, RowFileBlocks,
                         testing::Combine(testing::ValuesIn(row_files), testing::ValuesIn(block_sizes)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_block" +
                                    std::to_string(std::get<1>(test.param));
                         });

// Each faulty row of each kind, between two good ones.
class FaultyRowBlocks : public testing::TestWithParam<std::tuple<std::pair<const char*, FileLine>, std::size_t>> {};

TEST_P(FaultyRowBlocks, ChangesNoOtherRow)
{
    const auto& [row, block_size] = GetParam();
    const std::vector<FileLine> lines = {first, row.second, third};
    EXPECT_EQ(list_of(file_of(lines), block_size), rows_listed(lines));
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultyRowBlocks,
                         testing::Combine(testing::ValuesIn(faulty_rows), testing::ValuesIn(block_sizes)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).first) + "_block" +
                                    std::to_string(std::get<1>(test.param));
                         });

// A block of no bytes is read as one of one byte.
TEST(LineReader, BlockOfNoBytesIsOne)
{
    const std::vector<FileLine> lines = {first, faulty("1 2 3", faults({otsas}))};
    EXPECT_EQ(list_of(file_of(lines), 0), rows_listed(lines));
}

// A stream that hands out a few bytes at a time, as a pipe does, whatever
// the block: the same rows.
TEST(LineReader, StreamInPiecesListsTheSameRows)
{
    const std::vector<FileLine> lines = {first, blank(" "), faulty("1 2 3", faults({otsas})), third};
    for (const std::size_t chunk : {1U, 2U, 5U}) {
        for (const std::size_t block_size : {1U, 7U, 65536U}) {
            EXPECT_EQ(list_of(file_of(lines), block_size, chunk), rows_listed(lines))
                << "chunk " << chunk << ", block " << block_size;
        }
    }
}

// ---- A read error: every row whose line end came before it is listed, the
// line it cut short is not (its marks may go on past the error), and the
// stream is left bad for the run to say so.

struct ReadError {
    const char* name;
    std::string before; // what could be read before the error
    std::vector<FileLine> listed;
};

class ReadErrors : public testing::TestWithParam<std::tuple<ReadError, std::size_t>> {};

TEST_P(ReadErrors, ListRowsReadBefore)
{
    const auto& [error, chunk] = GetParam();
    for (const std::size_t block_size : {1U, 3U, 65536U}) {
        // A stream that tells how many bytes are left, as a file's does, and
        // one that does not.
        for (const bool tells_left : {false, true}) {
            Feed feed(error.before, chunk, true, tells_left);
            std::istream in(&feed);
            EXPECT_EQ(list_of(in, block_size), rows_listed(error.listed))
                << "block " << block_size << (tells_left ? ", telling what is left" : "");
            EXPECT_TRUE(in.bad()) << "block " << block_size;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, ReadErrors, testing::Combine(testing::Values(
    ReadError{"AtOnce", "", {}},
    ReadError{"AfterWholeLines", "1 2 3 4 5\n6 7 8 9 10\nx\n",
              {first, second, faulty("", faults({arv, otsas}))}},
    ReadError{"InsideLine", "1 2 3 4 5\r\n18 18.5 17 19 17", {first}},
    ReadError{"AfterCarriageReturn", "1 2 3 4 5\r6 7 8 9 10\r", {first, second}}),
    testing::Values(0U, 1U, 4U)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + "_chunk" + std::to_string(std::get<1>(test.param));
    });
// clang-format on

// ---- UTF-16 is known by its first line alone: by its byte order mark, or
// without one by a NUL in every other byte. A later line is only a row.

struct FirstLine {
    const char* name;
    std::string bytes;
    bool utf16;
};

class FirstLines : public testing::TestWithParam<FirstLine> {};

TEST_P(FirstLines, TellUtf16)
{
    const FirstLine& first_line = GetParam();
    EXPECT_EQ(list_of(first_line.bytes + "\r\n1 2 3 4 5\r\n", 65536) == "UTF-16\n", first_line.utf16);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, FirstLines, testing::Values(
    FirstLine{"LittleEndianMark", "\xFF\xFE", true},
    FirstLine{"BigEndianMark", "\xFE\xFF" + std::string(1, '\0') + "1", true},
    FirstLine{"LittleEndianWithoutMark", in_utf16("18 18.5", false, false), true},
    FirstLine{"BigEndianWithoutMark", in_utf16("18 18.5", true, false), true},
    FirstLine{"OneLetterLittleEndian", in_utf16("1", false, false), true},
    FirstLine{"OneNul", std::string(1, '\0'), false},
    FirstLine{"NulInside", "1 2" + std::string(1, '\0') + "3 4 5", false},
    FirstLine{"NulsNotEveryOther", in_utf16("18", false, false) + "12", false},
    FirstLine{"Marks", "18 18.5 17 19 17.5", false}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

} // namespace
