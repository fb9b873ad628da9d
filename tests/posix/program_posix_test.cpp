// The built program where its standard streams are POSIX files: runs that
// share one input file through the shell, and what Windows has no
// counterpart of: /dev/full, a directory or a closed descriptor as a
// stream, a file-size limit, and the peak memory of a child process.

#include "../support/scratch.h"
#include "../support/texts.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/resource.h>

namespace {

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
    expect_outcome(run(command, expected.input), expected.outcome());
}

INSTANTIATE_TEST_SUITE_P(Runs, SharedInput, testing::ValuesIn(shared_runs),
                         [](const auto& test) { return std::string(test.param.run.name); });

class ProgramOnPosix : public Scratch {};

// Standard input that cannot be read at all: a directory, a closed descriptor.
class UnreadableInput : public Scratch, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableInput, IsReadError)
{
    expect_outcome(run(GetParam()), {prompt(1) + "\n", lugemisviga, 1});
}

INSTANTIATE_TEST_SUITE_P(ProgramOnPosix, UnreadableInput, testing::Values("$P <.", "$P <&-"),
                         [](const auto& test) { return test.index == 0 ? "Directory" : "ClosedDescriptor"; });

TEST_F(ProgramOnPosix, FullOutputIsNoSuccess)
{
    const Outcome outcome = run("echo 1 2 3 4 5 | $P >/dev/full");
    EXPECT_EQ(outcome.err, kirjutusviga);
    EXPECT_EQ(outcome.status, 1);
}

// The prompts are written and only the result line is not: the file may grow
// no further than the prompts, so the write of the result fails on its own.
// That is no success either.
TEST_F(ProgramOnPosix, ResultAloneUnwritableIsNoSuccess)
{
    const std::string written = prompts(1, 5);
    expect_outcome(run(with_file_size_limit(written.size(), "$P <$I"), "1 2 3 4 5\n"), {written, kirjutusviga, 1});
}

// A line that is thrown away is not held in memory: 64 MB of bytes that are
// no number and no line feed leave the program at a few megabytes.
// The peak is that of the test program's largest child so far: this run's
// when CTest runs the test alone, and the largest of every earlier test's
// runs too when the program runs whole (as under qemu-user), which can
// only make the bound stricter.
TEST_F(ProgramOnPosix, LongUnreadableLineTakesLittleMemory)
{
    expect_outcome(run("head -c 67108864 /dev/zero | $P"), {prompt(1) + arv + prompt(1) + "\n", otsas, 1});

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak of the largest child process, in KiB";
}

} // namespace
