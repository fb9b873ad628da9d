// The row scorer, hinda, on files of rows: each row is scored on its own, so
// whatever one row holds, every other row's result is what it would be
// alone, and each row is listed by its line in the file, with its result or
// with what is wrong and no result. The file lies in a folder whose path has
// blanks and an Estonian letter, as a judge's folders have, and is named on
// the command line, as Explorer names a file dropped on the scorer.

#include "support/scratch.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

// A line of a marks file, and what the scorer lists for it after "Rida N: ":
// its result, or its faults. A blank line lists nothing.
struct Line {
    std::string text;
    std::string listed;
    bool faulty = false;
};

Line scored(const std::string& text, const std::string& result)
{
    return {text, result};
}

Line faulty(const std::string& text, const std::string& faults)
{
    return {text, faults, true};
}

Line blank(const std::string& text)
{
    return {text, ""};
}

const Line first = scored("1 2 3 4 5", "9");
const Line second = scored("6 7 8 9 10", "24");
const Line third = scored("18 18.5 17 19 17.5", "54");

// One faulty row of each kind.
// clang-format off
const std::vector<std::pair<const char*, Line>> faulty_rows = {
    {"RejectionNotCorrected", faulty("18 25 17 19 17.5", faults({vahemik, otsas}))},
    {"FourMarks", faulty("1 2 3 4", faults({otsas}))},
    {"DecimalComma", faulty("1 2 3 4 17,5", faults({arv, otsas}))},
    {"DecimalCommaFirst", faulty("17,5 1 2 3 4 5", faults({arv, otsas}))},
    {"SixMarks", faulty("1 2 3 4 5 6", faults({liigne}))},
    {"TextAfterFifthMark", faulty("1 2 3 4 5 x", faults({liigne}))},
};
// clang-format on

// What the scorer writes for a file of these lines, and its status.
Outcome listed(const std::vector<Line>& lines)
{
    Outcome expected{"", "", 0};
    long long results = 0;
    std::string numbers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto n = static_cast<long long>(i) + 1;
        if (lines[i].listed.empty()) {
            continue;
        }
        expected.out += rida(n) + lines[i].listed + "\n";
        if (lines[i].faulty) {
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        } else {
            ++results;
        }
    }
    expected.out += hinnatud(results) + (numbers.empty() ? vigaseid_ei_ole : vigased(numbers));
    expected.status = numbers.empty() ? 0 : 1;
    return expected;
}

std::string file_of(const std::vector<Line>& lines, const std::string& line_end = "\r\n")
{
    std::string bytes;
    for (const Line& line : lines) {
        bytes += line.text + line_end;
    }
    return bytes;
}

class RowScorer : public Scratch {
protected:
    // A file holding `bytes`, in a folder of a judge's.
    fs::path marks_file(const std::string& bytes) const
    {
        const fs::path folder = dir / from_utf8("Hinded \xC3\xBCle kahe"); // "marks over two"
        fs::create_directories(folder);
        fs::path file = folder / from_utf8("read \xC3\xBCks.txt"); // "rows one"
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // The scorer run on a file holding `bytes`, its output sent on by `to`.
    Outcome score(const std::string& bytes, const std::string& to = "") const
    {
        return run("$S " + in_quotes(marks_file(bytes)) + to);
    }
};

// ---- One faulty row, first, in the middle or last among good ones: the
// good rows' results are those they have alone, and the faulty one is named.

class FaultyRow : public RowScorer,
                  public testing::WithParamInterface<std::tuple<std::pair<const char*, Line>, int>> {};

TEST_P(FaultyRow, ChangesNoOtherRow)
{
    const auto& [row, place] = GetParam();
    std::vector<Line> lines = {first, second};
    lines.insert(lines.begin() + place, row.second);
    expect_outcome(score(file_of(lines)), listed(lines));
}

std::string faulty_row_name(const testing::TestParamInfo<FaultyRow::ParamType>& test)
{
    const char* const places[] = {"_first", "_middle", "_last"};
    return std::string(std::get<0>(test.param).first) + places[std::get<1>(test.param)];
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultyRow, testing::Combine(testing::ValuesIn(faulty_rows), testing::Values(0, 1, 2)),
                         faulty_row_name);

// ---- Files as they come: their line ends, blank lines, rows whose bytes a
// shell would read as its own, and the bytes a scorer cannot see: byte
// order marks and Ctrl-Z, which old editors end a file with and which files
// joined into one keep where they meet.

struct RowFile {
    const char* name;
    std::string bytes;
    std::vector<Line> lines; // what each line of it lists, in order
};

// The entries of `rows` one after another, for a row that draws many messages.
std::string repeated(const std::string& entry, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += entry;
    }
    return text;
}

// clang-format off
const RowFile row_files[] = {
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
     {faulty("", faults({arv, otsas, bom_reas})), second}},
    // Ctrl-Z before a row's first entry or after its last is no entry: a
    // file ended with one, or joined across one, loses no row. Between
    // entries it is no mark, and said so.
    {"CtrlZEndsFile", file_of({first, second}) + "\x1a", {first, second}},
    {"CtrlZAtStartOfLine", file_of({first}) + "\x1a" + file_of({second}), {first, second}},
    {"CtrlZAtEndOfLine", first.text + "\x1a\r\n" + second.text + " \x1a\x1a", {first, second}},
    {"CtrlZJoinsFiles", file_of({first}) + "\x1a\xEF\xBB\xBF" + file_of({second}), {first, second}},
    {"CtrlZBetweenEntries", file_of({first}) + "6 7\x1a 8 9 10\r\n11 12 13 14 15\r\n",
     {first, faulty("", faults({arv, otsas, ctrl_z_reas})), scored("", "39")}},
    {"ControlByteBetweenEntries", "1 2\x07 3 4 5\r\n" + file_of({second}),
     {faulty("", faults({arv, otsas, "reas on juhtkood 0x07"})), second}},
    // A row of 4096 bytes is scored; one longer is faulty, unread, and no
    // other row is changed. Blanks after the entries do not count.
    {"RowAtLimit", "1 2 3 4" + std::string(4088, ' ') + "5\r\n" + second.text,
     {scored("", "9"), second}},
    {"RowOverLimit", "1 2 3 4" + std::string(4089, ' ') + "5\r\n" + second.text,
     {faulty("", liiga_pikk), second}},
    {"BlanksPastLimit", first.text + std::string(10000, ' ') + "\x1a\r\n" + second.text,
     {first, second}},
    // A thousand rejections: the first three are shown and the rest counted,
    // and why the row has no result comes last.
    {"ThousandMessages", repeated("25 ", 1000) + "\r\n" + repeated("x\n", 2) + second.text,
     {faulty("", faults({vahemik, vahemik, vahemik, veel_teateid(997), otsas})), faulty("", faults({arv, otsas})),
      faulty("", faults({arv, otsas})), second}},
};
// clang-format on

class RowFiles : public RowScorer, public testing::WithParamInterface<RowFile> {};

TEST_P(RowFiles, EveryRowScoredAlone)
{
    const RowFile& file = GetParam();
    expect_outcome(score(file.bytes), listed(file.lines));
    EXPECT_FALSE(fs::exists(dir / "ran.txt"));
}

INSTANTIATE_TEST_SUITE_P(Files, RowFiles, testing::ValuesIn(row_files),
                         [](const auto& test) { return std::string(test.param.name); });

// A file far larger than any block it is read in: every line counted, and
// a faulty row deep in it found.
TEST_F(RowScorer, LargeFile)
{
    std::vector<Line> lines;
    lines.reserve(60000);
    for (int i = 0; i < 60000; ++i) {
        lines.push_back(i % 7 == 3 ? blank("") : (i == 45678 ? faulty("1 2", faults({otsas})) : third));
    }
    expect_outcome(score(file_of(lines, "\n")), listed(lines));
}

// The summary names the first twenty faulty rows and counts the rest, so
// that it stays one line, and what the scorer keeps does not grow with them.
TEST_F(RowScorer, ManyFaultyRows)
{
    std::vector<Line> lines(25, faulty("1 2", faults({otsas})));
    lines.push_back(first);
    Outcome expected = listed(lines);
    const std::string named = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20";
    replace_all(expected.out, vigased(named + ", 21, 22, 23, 24, 25"), vigased(named + " ja veel 5"));
    expect_outcome(score(file_of(lines)), expected);
}

// ---- Files with no rows, and files that are no marks file.

struct NotRows {
    const char* name;
    std::string bytes;
    std::string err;
};

// ASCII text in UTF-16, with its byte order mark first.
std::string in_utf16(const std::string& text, bool big_endian)
{
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

class NoRows : public RowScorer, public testing::WithParamInterface<NotRows> {};

TEST_P(NoRows, SaysWhy)
{
    expect_outcome(score(GetParam().bytes), {"", GetParam().err, 1});
}

// Windows PowerShell 5.1 writes UTF-16 with `>`: refused as a whole, with
// no row shown.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, NoRows, testing::Values(
    NotRows{"Empty", "", ridu_ei_ole},
    NotRows{"BlankLines", " \r\n\t\r\n\r\n", ridu_ei_ole},
    NotRows{"ByteOrderMarkOnly", "\xEF\xBB\xBF", ridu_ei_ole},
    NotRows{"CtrlZOnly", "\x1a", ridu_ei_ole},
    NotRows{"Utf16LittleEndian", in_utf16(file_of({first, second}), false), utf16},
    NotRows{"Utf16BigEndian", in_utf16(file_of({first, second}), true), utf16}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// ---- Each scored row's result is what a run of the program gives on that
// row alone.

TEST_F(RowScorer, ResultsAreThoseOfTheProgram)
{
    const std::string rows[] = {
        "18 18.5 17 19 17.5", "15.5 16 17 16.5 18",      "20 20 20 20 20",       "0 0 0 0 0",          "10 10 20 20 15",
        "-0 -0 -0 -0 -0",     "1e1 +5 -0 20 0.50000001", "25 3 7.25 12 -0 20 9", "18 25 17 19 17.5 16"};
    std::vector<Line> lines;
    for (const std::string& row : rows) {
        const Outcome alone = run("$P <$I", row + "\n");
        ASSERT_EQ(alone.status, 0) << row;
        const std::string::size_type last = alone.out.rfind(prompt(5));
        ASSERT_NE(last, std::string::npos) << row;
        std::string result = alone.out.substr(last + prompt(5).size());
        result.erase(result.find_first_of("\r\n"));
        lines.push_back(scored(row, result));
    }
    expect_outcome(score(file_of(lines)), listed(lines));
}

// ---- What the scorer needs: one file that it can read, and a place to
// write its list. It needs no other program and no other file.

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

TEST_F(RowScorer, AloneInAnEmptyFolder)
{
    fs::create_directories(dir / "ilma");
    const fs::path alone = dir / "ilma" / from_utf8(HINDA_PATH).filename();
    fs::copy_file(from_utf8(HINDA_PATH), alone);
    const std::vector<Line> lines = {first, faulty("1 2 3 4 5 6", faults({liigne}))};
    const std::u8string path = alone.u8string();
    expect_outcome(run(shell_name({path.begin(), path.end()}) + " " + in_quotes(marks_file(file_of(lines)))),
                   listed(lines));
}

#ifndef _WIN32
TEST_F(RowScorer, UnreadableFile)
{
    expect_outcome(run("$S " + in_quotes(dir)), {"", ei_loetud, 1});
}

// A list that cannot be written is no success: on a full disk, or with
// standard output closed, where the marks file itself would otherwise be
// the first file the scorer opens.
TEST_F(RowScorer, ListUnwritable)
{
    const std::string rows = file_of({first, second});
    expect_outcome(score(rows, " >/dev/full"), {"", tulemusi_ei_kirjutatud, 1});
    expect_outcome(score(rows, " >&-"), {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(slurp(marks_file(rows)), rows);
}

// Memory does not grow with a line: 64 MB with no line break is one row,
// too long, read and not held.
// The peak is that of the test program's largest child so far: this run's
// when CTest runs the test alone, and the largest of every earlier test's
// runs too when the program runs whole (as under qemu-user), which can
// only make the bound stricter.
TEST_F(RowScorer, LongLineTakesLittleMemory)
{
    const fs::path file = marks_file("");
    expect_outcome(run("head -c 67108864 /dev/zero | tr '\\0' 1 >" + in_quotes(file) + " && $S " + in_quotes(file)),
                   {rida(1) + liiga_pikk + "\n" + hinnatud(0) + vigased("1"), "", 1});
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak of the largest child process, in KiB";
}
#endif

} // namespace
