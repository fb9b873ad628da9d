// The row scorer, hinda, on files of rows: each row is scored by a run of
// the program of its own, so whatever one row holds, every other row's
// result is what it would be alone. The file lies in a folder whose path has
// blanks and an Estonian letter, as a judge's folders have, and is named on
// the command line, as Explorer names a file dropped on the scorer.

#include "support/scratch.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A row and what its run writes.
struct Row {
    std::string text;
    std::string out;        // the run's dialogue
    std::string err{};      // the run's stop message, if any
    bool scored = true;     // the run wrote a result
    bool left_over = false; // entries were left after the result
};

const Row first{"1 2 3 4 5", prompts(1, 5) + "9\n"};
const Row second{"6 7 8 9 10", prompts(1, 5) + "24\n"};
const Row third{"18 18.5 17 19 17.5", prompts(1, 5) + "54\n"};

// One faulty row of each kind.
// clang-format off
const std::vector<std::pair<const char*, Row>> faulty_rows = {
    {"RejectionNotCorrected", {"18 25 17 19 17.5", prompts(1, 2) + vahemik + prompts(2, 5) + "\n", otsas, false}},
    {"FourMarks", {"1 2 3 4", prompts(1, 5) + "\n", otsas, false}},
    {"DecimalComma", {"1 2 3 4 17,5", prompts(1, 5) + arv + prompt(5) + "\n", otsas, false}},
    {"DecimalCommaFirst", {"17,5 1 2 3 4 5", prompt(1) + arv + prompt(1) + "\n", otsas, false}},
    {"SixMarks", {"1 2 3 4 5 6", prompts(1, 5) + "9\n", "", true, true}},
    {"TextAfterFifthMark", {"1 2 3 4 5 x", prompts(1, 5) + "9\n", "", true, true}},
};
// clang-format on

// What the scorer writes for these rows, numbered from 1, and its status.
Outcome scored(const std::vector<Row>& rows)
{
    Outcome expected{"", "", 0};
    int results = 0;
    std::string faulty;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        expected.out += rida(n) + rows[i].out;
        expected.err += rows[i].err + (rows[i].left_over ? liigne(n) : "");
        results += rows[i].scored ? 1 : 0;
        if (!rows[i].scored || rows[i].left_over) {
            faulty += (faulty.empty() ? "" : ", ") + std::to_string(n);
        }
    }
    expected.out += hinnatud(results) + (faulty.empty() ? vigaseid_ei_ole : vigased(faulty));
    expected.status = faulty.empty() ? 0 : 1;
    return expected;
}

std::string lines(const std::vector<Row>& rows, const std::string& line_end = "\r\n")
{
    std::string text;
    for (const Row& row : rows) {
        text += row.text + line_end;
    }
    return text;
}

class RowScorer : public Scratch {
protected:
    // The scorer run on a file holding `bytes`.
    Outcome score(const std::string& bytes) const
    {
        const fs::path folder = dir / from_utf8("Hinded \xC3\xBCle kahe"); // "marks over two"
        fs::create_directories(folder);
        const fs::path file = folder / from_utf8("read \xC3\xBCks.txt"); // "rows one"
        std::ofstream(file, std::ios::binary) << bytes;
        return run("$S " + in_quotes(file));
    }
};

// ---- One faulty row, first, in the middle or last among good ones: the
// good rows' results are those they have alone, and the faulty one is named.

class FaultyRow : public RowScorer, public testing::WithParamInterface<std::tuple<std::pair<const char*, Row>, int>> {};

TEST_P(FaultyRow, ChangesNoOtherRow)
{
    const auto& [faulty, place] = GetParam();
    std::vector<Row> rows = {first, second};
    rows.insert(rows.begin() + place, faulty.second);
    expect_outcome(score(lines(rows)), scored(rows));
}

std::string faulty_row_name(const testing::TestParamInfo<FaultyRow::ParamType>& test)
{
    const char* const places[] = {"_first", "_middle", "_last"};
    return std::string(std::get<0>(test.param).first) + places[std::get<1>(test.param)];
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultyRow, testing::Combine(testing::ValuesIn(faulty_rows), testing::Values(0, 1, 2)),
                         faulty_row_name);

// ---- Files as they come: their line ends, byte order mark, blank lines,
// and rows whose bytes a shell would read as its own.

struct RowFile {
    const char* name;
    std::string bytes;
    std::vector<Row> rows; // what is scored, in order
};

// clang-format off
const RowFile row_files[] = {
    {"WindowsLineEnds", lines({first, second, third}), {first, second, third}},
    {"LineFeeds", lines({first, second, third}, "\n"), {first, second, third}},
    {"LoneCarriageReturns", lines({first, second, third}, "\r"), {first, second, third}},
    {"MixedLineEnds", first.text + "\r\n" + second.text + "\n" + third.text + "\r" + first.text,
     {first, second, third, first}},
    {"NoFinalLineBreak", first.text + "\r\n" + second.text, {first, second}},
    {"ByteOrderMark", "\xEF\xBB\xBF" + lines({third, first}), {third, first}},
    {"ByteOrderMarkOnItsOwnLine", "\xEF\xBB\xBF\r\n" + lines({first}), {first}},
    // Not counted: the faulty row is the second.
    {"BlankLinesAreNoRows", "\n\r\n \t \r\n" + first.text + "\n\n\r\r\n1 2 3\n  \n" + second.text + "\n\n",
     {first, {"1 2 3", prompts(1, 4) + "\n", otsas, false}, second}},
    // A rejected entry corrected later in its own row, as at the console.
    {"RejectionCorrectedInItsRow", "18 25 17 19 17.5 16\r\n7.25 7 1 2 3 4\r\nabc\r\n" + second.text + "\r\n",
     {{"", prompts(1, 2) + vahemik + prompts(2, 5) + "52.5\n"},
      {"", prompt(1) + murdosa + prompts(1, 5) + "9\n"},
      {"", prompt(1) + arv + prompt(1) + "\n", otsas, false},
      second}},
    // Every byte is data: nothing runs, nothing is dropped, no row is skipped.
    {"ShellCharacters",
     "1 2 3 4 5 & echo ran | echo piped > ran.txt ^ %PATH% !PATH! ; \"q\" 'q'\r\n"
     ";1 2 3 4 5\r\n\"1 2 3 4 5\"\r\n" + second.text + "\r\n",
     {{"", prompts(1, 5) + "9\n", "", true, true},
      {"", prompt(1) + arv + prompt(1) + "\n", otsas, false},
      {"", prompt(1) + arv + prompt(1) + "\n", otsas, false},
      second}},
};
// clang-format on

class RowFiles : public RowScorer, public testing::WithParamInterface<RowFile> {};

TEST_P(RowFiles, EveryRowScoredAlone)
{
    const RowFile& file = GetParam();
    expect_outcome(score(file.bytes), scored(file.rows));
    EXPECT_FALSE(fs::exists(dir / "ran.txt"));
}

INSTANTIATE_TEST_SUITE_P(Files, RowFiles, testing::ValuesIn(row_files),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- A file with no rows is no success.

class NoRows : public RowScorer, public testing::WithParamInterface<std::pair<const char*, std::string>> {};

TEST_P(NoRows, SaysSo)
{
    expect_outcome(score(GetParam().second), {"", ridu_ei_ole, 1});
}

INSTANTIATE_TEST_SUITE_P(Files, NoRows,
                         testing::Values(std::pair<const char*, std::string>{"Empty", ""},
                                         std::pair<const char*, std::string>{"BlankLines", " \r\n\t\r\n\r\n"},
                                         std::pair<const char*, std::string>{"ByteOrderMarkOnly", "\xEF\xBB\xBF"}),
                         [](const auto& test) { return std::string(test.param.first); });

// ---- Ctrl-Z ends a text on Windows, in a marks file as at the console;
// elsewhere it is an entry that is no number.
TEST_F(RowScorer, CtrlZ)
{
    const Outcome outcome = score(lines({first}) + "\x1a" + lines({second}));
#ifdef _WIN32
    expect_outcome(outcome, scored({first}));
#else
    expect_outcome(outcome, scored({first, {"", prompt(1) + arv + prompt(1) + "\n", otsas, false}}));
#endif
}

// ---- What the scorer needs: one file that it can read, and the program
// beside it.

struct Call {
    const char* name;
    const char* arguments;
    Outcome expected;
};

class Calls : public RowScorer, public testing::WithParamInterface<Call> {};

TEST_P(Calls, SayWhatIsWrong)
{
    expect_outcome(run("$S " + std::string(GetParam().arguments)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Calls,
                         testing::Values(Call{"NoFile", "", {"", kasutus, 2}},
                                         Call{"TwoFiles", "$I $I", {"", kasutus, 2}},
                                         Call{"MissingFile", "puudub.txt", {"", ei_avanenud, 1}}),
                         [](const auto& test) { return std::string(test.param.name); });

// Copied away from the program, the scorer names the program it looked for.
TEST_F(RowScorer, ProgramNotBeside)
{
    fs::create_directories(dir / "ilma");
    const fs::path alone = dir / "ilma" / from_utf8(HINDA_PATH).filename();
    fs::copy_file(from_utf8(HINDA_PATH), alone);
    std::ofstream(dir / "read.txt", std::ios::binary) << lines({first, second});
#ifdef _WIN32
    const std::string name = "hinded.exe";
#else
    const std::string name = "hinded";
#endif
    const std::u8string path = alone.u8string();
    expect_outcome(run(shell_name({path.begin(), path.end()}) + " " + in_quotes(dir / "read.txt")),
                   {rida(1) + "\n" + hinnatud(0) + vigased("1"), programmi_ei_leitud(name), 1});
}

#ifndef _WIN32
TEST_F(RowScorer, UnreadableFile)
{
    expect_outcome(run("$S " + in_quotes(dir)), {"", ei_loetud, 1});
}
#endif

} // namespace
