// The built program, run as a user runs it: the bytes on standard input in,
// the exact bytes on standard output and standard error and the exit status out.

#include "scratch.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

enum class Source { File, Pipe };

#ifdef _WIN32
const char* const from_pipe = "type $I | $P";
#else
const char* const from_pipe = "cat $I | $P";
#endif

std::string command_reading(Source source)
{
    return source == Source::File ? "$P <$I" : from_pipe;
}

struct Run {
    const char* name;
    std::string input;
    std::string out;
    int status;
    std::string err;
};

// clang-format off
const Run runs[] = {
    {"MiddleThree", "18\n18.5\n17\n19\n17.5\n", prompts(1, 5) + "54\n", 0, ""},
    {"HalfResult", "15.5\n16\n17\n16.5\n18\n", prompts(1, 5) + "49.5\n", 0, ""},
    {"AllTwenty", "20\n20\n20\n20\n20\n", prompts(1, 5) + "60\n", 0, ""},
    {"AllZero", "0\n0\n0\n0\n0\n", prompts(1, 5) + "0\n", 0, ""},
    {"OneOfEachExtremeTakenOff", "10\n10\n20\n20\n15\n", prompts(1, 5) + "45\n", 0, ""},
    {"AllOnOneLine", "1 2 3 4 5\n", prompts(1, 5) + "9\n", 0, ""},
    {"NegativeZeroIsZero", "-0\n-0\n-0\n-0\n-0\n", prompts(1, 5) + "0\n", 0, ""},
    {"ExponentPlusAndLongDecimals", "1e1 +5 -0 20 0.50000001\n", prompts(1, 5) + "15.5\n", 0, ""},
    {"WindowsLineEnds", "18\r\n18.5\r\n17\r\n19\r\n17.5\r\n", prompts(1, 5) + "54\n", 0, ""},
    {"LastNumberWithoutLineEnd", "18 18.5 17 19 17.5", prompts(1, 5) + "54\n", 0, ""},
    // The tally: the highest and the lowest mark wherever they come, and
    // only one of each taken off when others share their value.
    {"HighestFirst", "19 18 17 16 15\n", prompts(1, 5) + "51\n", 0, ""},
    {"LowestFirst", "1 5 4 3 2\n", prompts(1, 5) + "9\n", 0, ""},
    {"TiesAtTopAndBottom", "17 12 17 12 15\n", prompts(1, 5) + "44\n", 0, ""},
    {"TiedHighestFirst", "18 18 10 11.5 12\n", prompts(1, 5) + "41.5\n", 0, ""},
    {"TiedLowestFirst", "3 3 9 8 7.5\n", prompts(1, 5) + "18.5\n", 0, ""},
    {"AllEqual", "7.5 7.5 7.5 7.5 7.5\n", prompts(1, 5) + "22.5\n", 0, ""},
    {"RejectionsAskForSameMark",
     "abc\n25 3\n7.25\n12,5 6\n-0\n20\n9\n5\n",
     prompt(1) + arv + prompt(1) + vahemik + prompt(1) +      // abc, 25, then 3
     prompt(2) + murdosa + prompt(2) + arv + prompt(2) +       // 7.25, "12,5 6" thrown away, then -0
     prompts(3, 5) + "17\n",                                   // 20, 9, 5
     0, ""},
    // A decimal comma: 18,5 is no mark, and the judge is asked for it again.
    {"DecimalComma", "18\n18.5\n18,5\n18.5\n19\n17.5\n",
     prompts(1, 3) + arv + prompts(3, 5) + "55\n", 0, ""},
    {"DecimalCommaForLastMark", "18 18.5 17 19 17,5\n17.5\n", prompts(1, 5) + arv + prompts(5, 5) + "54\n", 0, ""},
    {"DecimalCommaAmidLine", "1 2,5 3 4 5\n7 8 9 10\n", prompts(1, 2) + arv + prompts(2, 5) + "24\n", 0, ""},
    {"CommaAfterOutOfRange", "1 2 25,5\n3 4 5\n", prompts(1, 3) + arv + prompts(3, 5) + "9\n", 0, ""},
    {"BlankBeforeComma", "1 2 12 ,5\n4 5\n", prompts(1, 4) + arv + prompts(4, 5) + "11\n", 0, ""},
    {"DecimalCommaAtEndOfInput", "1 2 3 4 17,5", prompts(1, 5) + arv + prompt(5) + "\n", 1, otsas},
    // A byte order mark at the very start, as Notepad saves "UTF-8 with
    // BOM", is skipped; anywhere else, or cut short, it is no number.
    {"ByteOrderMarkThenOne", "\xEF\xBB\xBF" "1\n2\n3\n4\n5\n", prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkWithWindowsLineEnds", "\xEF\xBB\xBF" "18\r\n18.5\r\n17\r\n19\r\n17.5\r\n", prompts(1, 5) + "54\n", 0, ""},
    {"ByteOrderMarkAfterMark", "1 \xEF\xBB\xBF 2\n2 3 4 5\n", prompts(1, 2) + arv + prompts(2, 5) + "9\n", 0, ""},
    {"ByteOrderMarkAfterLineBreak", "\r\n\xEF\xBB\xBF" "1 2 3 4 5\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF" "1 2 3 4 5\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkCutShort", "\xEF\xBB" "1 2 3 4 5\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"FirstByteOfMarkAlone", "\xEF\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkOnly", "\xEF\xBB\xBF", prompt(1) + "\n", 1, otsas},
    {"NoInput", "", prompt(1) + "\n", 1, otsas},
    {"OnlyWhiteSpace", "\n \t\n\n", prompt(1) + "\n", 1, otsas},
    {"FourMarksOnly", "1\n2\n3\n4\n", prompts(1, 5) + "\n", 1, otsas},
    {"LastNumberOutOfRange", "1 2 3 4 25", prompts(1, 5) + vahemik + prompt(5) + "\n", 1, otsas},
    {"LastTextNoNumber", "1 2 3 4 abc", prompts(1, 5) + arv + prompt(5) + "\n", 1, otsas},
    {"LastNumberTooLarge", "1 2 3 4 1e39", prompts(1, 5) + arv + prompt(5) + "\n", 1, otsas},
};
// clang-format on

class Program : public Scratch, public testing::WithParamInterface<std::tuple<Run, Source>> {};

// The exact bytes the run was expected to write, and its status.
void expect_outcome(const Outcome& outcome, const Run& expected)
{
    EXPECT_EQ(outcome.out, on_this_platform(expected.out));
    EXPECT_EQ(outcome.err, on_this_platform(expected.err));
    EXPECT_EQ(outcome.status, expected.status);
}

TEST_P(Program, WritesExactDialogue)
{
    const auto& [expected, source] = GetParam();
    expect_outcome(run(command_reading(source), expected.input), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, Program,
                         testing::Combine(testing::ValuesIn(runs), testing::Values(Source::File, Source::Pipe)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) == Source::File ? "_file" : "_pipe");
                         });

class ProgramRun : public Scratch {};

// The lines of a text, each with its line end, and how often each comes.
std::map<std::string, int> line_counts(const std::string& text)
{
    std::map<std::string, int> counts;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        ++counts[text.substr(at, end - at)];
        at = end;
    }
    return counts;
}

// Five different marks give the same result in each of their 120 orders: a
// tally that misses the highest or the lowest mark in some place shows here.
// One run a row, each row in a file of its own, all run by one shell loop in
// whatever order the directory lists them.
TEST_F(ProgramRun, SameResultInEveryOrder)
{
    std::string marks[] = {"15.5", "16", "17", "18.5", "19"};
    int rows = 0;
    do {
        std::ofstream(dir / ("order" + std::to_string(rows++)), std::ios::binary)
            << marks[0] << ' ' << marks[1] << ' ' << marks[2] << ' ' << marks[3] << ' ' << marks[4] << '\n';
    } while (std::next_permutation(std::begin(marks), std::end(marks)));
    ASSERT_EQ(rows, 120);

#ifdef _WIN32
    // The program is named on the command line, as cmd.exe would read a path
    // beyond ASCII in a batch file in another code page.
    std::ofstream(dir / "runs.bat", std::ios::binary) << "@cd /d \"%~dp0\"\r\n"
                                                      << "@for %%f in (order*) do @%1 <%%f\r\n";
    const Outcome outcome = run(in_quotes(dir / "runs.bat") + " $P");
#else
    const Outcome outcome = run("for f in " + in_quotes(dir) + "/order*; do $P <\"$f\"; done");
#endif
    const std::map<std::string, int> expected = {{on_this_platform(prompts(1, 5) + "51.5\n"), 120}};
    EXPECT_EQ(line_counts(outcome.out), expected);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

// Ctrl-Z (0x1A) ends the input on Windows, in a file as at a console; elsewhere
// it is an entry that is not a number.
TEST_F(ProgramRun, CtrlZ)
{
    const Outcome outcome = run(command_reading(Source::File), "1 2 3 4\n\x1a 5\n");
#ifdef _WIN32
    EXPECT_EQ(outcome.out, on_this_platform(prompts(1, 5) + "\n"));
#else
    EXPECT_EQ(outcome.out, prompts(1, 5) + arv + prompt(5) + "\n");
#endif
    EXPECT_EQ(outcome.err, on_this_platform(otsas));
    EXPECT_EQ(outcome.status, 1);
}

// Runs that share one input file, as a script scoring one row per run does:
// each run leaves the file's offset just after the last character it
// consumed, so the next reader starts there. A pipe cannot be given back
// what was read ahead of it.
struct SharedRun {
    const char* command;
    Run run;
};

#ifdef _WIN32

// Windows line ends, `count` of them.
std::string line_ends(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\r\n";
    }
    return text;
}

// Here the runs are the lines of a batch file (`$P` the program) that gets the
// file as its standard input: every program it starts shares that handle and
// its offset. What a run left shows through more, which under wine copies its
// input byte for byte, up to a screen of lines. (Windows' more is made for
// the screen too: it pages, and can expand tabs.) A pipe cannot be shown through wine's cmd, which makes a
// pipe of a temporary file, a file on disk that the program then gives back.
// clang-format off
const SharedRun shared_runs[] = {
    {"$P\n$P", {"RowsScoredInTurn", "1 2 3 4 5\r\n6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n"), 0, ""}},
    {"$P\nmore", {"RestOfFifthMarksLine", "18 18.5 17 19 17.5 and more\r\nnext\r\n",
     on_this_platform(prompts(1, 5) + "54\n") + " and more\r\nnext\r\n", 0, ""}},
    // The CR of a line end the run did not use stays with its LF.
    {"$P\nmore", {"LineEndAfterFifthMark", "1 2 3 4 5\r\nnext\r\n",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nnext\r\n", 0, ""}},
    {"$P\nmore", {"LoneCarriageReturns", "1\r2\r3\r4\r5\rnext\r",
     on_this_platform(prompts(1, 5) + "9\n") + "\rnext\r", 0, ""}},
    {"$P\nmore", {"LineFeedsOnly", "1 2 3 4 5\nnext\n", on_this_platform(prompts(1, 5) + "9\n") + "\nnext\n", 0, ""}},
    {"$P\n$P\nmore", {"DecimalCommaForFifthMark", "1 2 3 4 12,5 6\r\n12.5\r\n6 7 8 9 10\r\nend\r\n",
     on_this_platform(prompts(1, 5) + arv + prompt(5) + "9\n" + prompts(1, 5) + "24\n") + "\r\nend\r\n", 0, ""}},
    // Ctrl-Z ends the input there, though the C runtime has read past it.
    {"$P\n$P\nmore", {"CtrlZAfterFirstRow", "1 2 3 4 5\r\n\x1a" "6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompt(1) + "\n") + "\x1a" "6 7 8 9 10\r\n", 0, on_this_platform(otsas)}},
    {"$P\nmore", {"CtrlZRightAfterFifthMark", "1 2 3 4 5\x1a\r\n",
     on_this_platform(prompts(1, 5) + "9\n") + "\x1a\r\n", 0, ""}},
    // Across the 4096-byte blocks the program reads a file in: a CR LF, a
    // mark, and a Ctrl-Z that only the second block holds. (The rest is
    // short: more pages a long one, even into a file.)
    {"$P\nmore", {"LineEndTornBetweenBlocks", std::string(4086, ' ') + "1 2 3 4 5\r\nend",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nend", 0, ""}},
    {"$P\nmore", {"MarkTornBetweenBlocks", std::string(4086, ' ') + "1 2 3 4 17.5\r\nend",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nend", 0, ""}},
    {"$P\n$P\nmore", {"CtrlZInSecondBlock", "1 2 3 4 5\r\n" + std::string(5000, ' ') + "\x1a" "6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompt(1) + "\n") + "\x1a" "6 7 8 9 10\r\n", 0, on_this_platform(otsas)}},
    // Many blocks on.
    {"$P\n$P", {"MarksAfterLongGap", line_ends(40000) + "1 2 3 4 5\r\n6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n"), 0, ""}},
    {"$P\n$P\nmore", {"LongLineThrownAway", std::string(150000, 'x') + "\r\n1 2 3 4 5\r\n6 7 8 9 10\r\nend\r\n",
     on_this_platform(prompt(1) + arv + prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n") + "\r\nend\r\n", 0, ""}},
    {"$P\nmore\necho end", {"EndOfInputLeavesNothing", "1 2 3\r\n",
     on_this_platform(prompts(1, 4) + "\nend\n"), 0, on_this_platform(otsas)}},
};
// clang-format on

class SharedInput : public Scratch, public testing::WithParamInterface<SharedRun> {};

// A batch file of these lines, `$P` the program, in the scratch directory.
// The program comes as its first argument: cmd.exe reads a batch file in the
// console's code page, not in the UTF-8 of a path beyond ASCII.
std::string batch_file(const fs::path& dir, std::string lines)
{
    replace_all(lines, "$P", "%1");
    replace_all(lines, "\n", "\r\n");
    std::ofstream(dir / "runs.bat", std::ios::binary) << "@echo off\r\n" << lines << "\r\n";
    return in_quotes(dir / "runs.bat") + " $P";
}

TEST_P(SharedInput, NextReaderStartsAfterWhatRunConsumed)
{
    const auto& [lines, expected] = GetParam();
    const Outcome outcome = run(batch_file(dir, lines) + " <$I", expected.input);
    EXPECT_EQ(outcome.out, expected.out);
    EXPECT_EQ(outcome.err, expected.err);
    EXPECT_EQ(outcome.status, expected.status);
}

INSTANTIATE_TEST_SUITE_P(Runs, SharedInput, testing::ValuesIn(shared_runs),
                         [](const auto& test) { return std::string(test.param.run.name); });

#else

// clang-format off
const SharedRun shared_runs[] = {
    {"{ $P; $P; } <$I", {"RowsScoredInTurn", "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P; cat; } <$I", {"RestOfFifthMarksLine", "18 18.5 17 19 17.5 and more\nnext\n",
     prompts(1, 5) + "54\n" + " and more\nnext\n", 0, ""}},
    {"{ $P; $P; } <$I", {"ByteOrderMarkBeforeFirstRow", "\xEF\xBB\xBF" "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P; $P; } <$I", {"DecimalCommaForFifthMark", "1 2 3 4 12,5 6\n12.5\n6 7 8 9 10\n",
     prompts(1, 5) + arv + prompt(5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P; $P; cat; } <$I", {"RejectionsBeforeMarks", "abc\n25 1 2 3 4 5 6\n7 8 9 10 11\n",
     prompt(1) + arv + prompt(1) + vahemik + prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n" + " 11\n", 0, ""}},
    // Past the first block the stream reads.
    {"{ $P; $P; } <$I", {"MarksAfterLongGap", std::string(20000, '\n') + "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P >/dev/full; cat; } <$I", {"FailedWriteLeavesRest", "1 2 3 4 5 and more\n",
     " and more\n", 0, kirjutusviga}},
    {"{ $P; cat; echo end; } <$I", {"EndOfInputLeavesNothing", "1 2 3\n",
     prompts(1, 4) + "\nend\n", 0, otsas}},
    {"cat $I | { $P; cat; echo end; }", {"PipeScoresItsOneRow", "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\nend\n", 0, ""}},
};
// clang-format on

class SharedInput : public Scratch, public testing::WithParamInterface<SharedRun> {};

TEST_P(SharedInput, NextReaderStartsAfterWhatRunConsumed)
{
    const auto& [command, expected] = GetParam();
    expect_outcome(run(command, expected.input), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, SharedInput, testing::ValuesIn(shared_runs),
                         [](const auto& test) { return std::string(test.param.run.name); });

#endif

// What follows has no counterpart on Windows: /dev/full, a directory or a
// closed descriptor as a stream, and the peak memory of a child process.
#ifndef _WIN32

class ProgramOnPosix : public Scratch {};

// Standard input that cannot be read at all: a directory, a closed descriptor.
class UnreadableInput : public Scratch, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableInput, IsReadError)
{
    const Outcome outcome = run(GetParam());
    EXPECT_EQ(outcome.out, prompt(1) + "\n");
    EXPECT_EQ(outcome.err, lugemisviga);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(ProgramOnPosix, UnreadableInput, testing::Values("$P <.", "$P <&-"),
                         [](const auto& test) { return test.index == 0 ? "Directory" : "ClosedDescriptor"; });

TEST_F(ProgramOnPosix, FullOutputIsNoSuccess)
{
    const Outcome outcome = run("echo 1 2 3 4 5 | $P >/dev/full", dir);
    EXPECT_EQ(outcome.err, kirjutusviga);
    EXPECT_EQ(outcome.status, 1);
}

// The prompts are written and only the result line is not: the file may grow
// no further than the prompts (a file-size limit, with the signal that would
// otherwise end the program ignored), so the write of the result fails on
// its own. That is no success either.
TEST_F(ProgramOnPosix, ResultAloneUnwritableIsNoSuccess)
{
    const std::string written = prompts(1, 5);
    const Outcome outcome =
        run("trap '' XFSZ; prlimit --fsize=" + std::to_string(written.size()) + " $P <$I", "1 2 3 4 5\n");
    EXPECT_EQ(outcome.out, written);
    EXPECT_EQ(outcome.err, kirjutusviga);
    EXPECT_EQ(outcome.status, 1);
}

// A line that is thrown away is not held in memory: 64 MB of bytes that are
// no number and no line feed leave the program at a few megabytes.
TEST_F(ProgramOnPosix, LongUnreadableLineTakesLittleMemory)
{
    const Outcome outcome = run("head -c 67108864 /dev/zero | $P", dir);
    EXPECT_EQ(outcome.out, prompt(1) + arv + prompt(1) + "\n");
    EXPECT_EQ(outcome.err, otsas);
    EXPECT_EQ(outcome.status, 1);

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak of the largest child process, in KiB";
}

#endif

} // namespace
