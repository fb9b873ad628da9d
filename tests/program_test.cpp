// The built program, run as a user runs it: the bytes on standard input in,
// the exact bytes on standard output and standard error and the exit status out.

#include "support/scratch.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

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
    // U+FFFF: each byte at least the mark's, and no mark.
    {"UFFFFIsNoByteOrderMark", "\xEF\xBF\xBF" "1 2 3 4 5\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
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

TEST_P(Program, WritesExactDialogue)
{
    const auto& [expected, source] = GetParam();
    expect_outcome(run(command_reading(source), expected.input), expected.outcome());
}

INSTANTIATE_TEST_SUITE_P(Runs, Program,
                         testing::Combine(testing::ValuesIn(runs), testing::Values(Source::File, Source::Pipe)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) == Source::File ? "_file" : "_pipe");
                         });

class ProgramRun : public Scratch {};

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

} // namespace
