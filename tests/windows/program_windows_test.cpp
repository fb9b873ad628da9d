// The Windows program's runs that share one input file, as the lines of a
// batch file: cmd.exe gives every program it starts the batch file's
// standard input, a handle whose offset they share.

#include "../support/scratch.h"
#include "../support/texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Windows line ends, `count` of them.
std::string line_ends(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\r\n";
    }
    return text;
}

// What a run left shows through rest (`$R`), which copies what is left of
// its input byte for byte. A pipe cannot be shown through wine's cmd, which
// makes a pipe of a temporary file, a file on disk that the program then
// gives back.
// clang-format off
const SharedRun shared_runs[] = {
    {"$P\n$P", {"RowsScoredInTurn", "1 2 3 4 5\r\n6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n"), 0, ""}},
    {"$P\n$R", {"RestOfFifthMarksLine", "18 18.5 17 19 17.5 and more\r\nnext\r\n",
     on_this_platform(prompts(1, 5) + "54\n") + " and more\r\nnext\r\n", 0, ""}},
    // The CR of a line end the run did not use stays with its LF.
    {"$P\n$R", {"LineEndAfterFifthMark", "1 2 3 4 5\r\nnext\r\n",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nnext\r\n", 0, ""}},
    {"$P\n$R", {"LoneCarriageReturns", "1\r2\r3\r4\r5\rnext\r",
     on_this_platform(prompts(1, 5) + "9\n") + "\rnext\r", 0, ""}},
    {"$P\n$R", {"LineFeedsOnly", "1 2 3 4 5\nnext\n", on_this_platform(prompts(1, 5) + "9\n") + "\nnext\n", 0, ""}},
    {"$P\n$P\n$R", {"DecimalCommaForFifthMark", "1 2 3 4 12,5 6\r\n12.5\r\n6 7 8 9 10\r\nend\r\n",
     on_this_platform(prompts(1, 5) + arv + prompt(5) + "9\n" + prompts(1, 5) + "24\n") + "\r\nend\r\n", 0, ""}},
    // Ctrl-Z ends the input there, though the C runtime has read past it.
    {"$P\n$P\n$R", {"CtrlZAfterFirstRow", "1 2 3 4 5\r\n\x1a" "6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompt(1) + "\n") + "\x1a" "6 7 8 9 10\r\n", 0, on_this_platform(otsas)}},
    {"$P\n$R", {"CtrlZRightAfterFifthMark", "1 2 3 4 5\x1a\r\n",
     on_this_platform(prompts(1, 5) + "9\n") + "\x1a\r\n", 0, ""}},
    // Across the 4096-byte blocks the program reads a file in: a CR LF, a
    // mark, and a Ctrl-Z that only the second block holds.
    {"$P\n$R", {"LineEndTornBetweenBlocks", std::string(4086, ' ') + "1 2 3 4 5\r\nend",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nend", 0, ""}},
    {"$P\n$R", {"MarkTornBetweenBlocks", std::string(4086, ' ') + "1 2 3 4 17.5\r\nend",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nend", 0, ""}},
    {"$P\n$P\n$R", {"CtrlZInSecondBlock", "1 2 3 4 5\r\n" + std::string(5000, ' ') + "\x1a" "6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompt(1) + "\n") + "\x1a" "6 7 8 9 10\r\n", 0, on_this_platform(otsas)}},
    // Many blocks on.
    {"$P\n$P", {"MarksAfterLongGap", line_ends(40000) + "1 2 3 4 5\r\n6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n"), 0, ""}},
    {"$P\n$P\n$R", {"LongLineThrownAway", std::string(150000, 'x') + "\r\n1 2 3 4 5\r\n6 7 8 9 10\r\nend\r\n",
     on_this_platform(prompt(1) + arv + prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n") + "\r\nend\r\n", 0, ""}},
    {"$P\n$R", {"LongRestLeftWhole", "1 2 3 4 5\t" + std::string(3000, 'x') + line_ends(300) + "end\r\n",
     on_this_platform(prompts(1, 5) + "9\n") + "\t" + std::string(3000, 'x') + line_ends(300) + "end\r\n", 0, ""}},
    {"$P\n$R\necho end", {"EndOfInputLeavesNothing", "1 2 3\r\n",
     on_this_platform(prompts(1, 4) + "\nend\n"), 0, on_this_platform(otsas)}},
};
// clang-format on

class SharedInput : public Scratch, public testing::WithParamInterface<SharedRun> {};

// A batch file of these lines, `$P` the program and `$R` rest, in the
// scratch directory. The programs come as its arguments: cmd.exe reads a
// batch file in the console's code page, not in the UTF-8 of a path beyond
// ASCII.
std::string batch_file(const fs::path& dir, std::string lines)
{
    replace_all(lines, "$P", "%1");
    replace_all(lines, "$R", "%2");
    replace_all(lines, "\n", "\r\n");
    std::ofstream(dir / "runs.bat", std::ios::binary) << "@echo off\r\n" << lines << "\r\n";
    return in_quotes(dir / "runs.bat") + " $P " + shell_name(HINDED_REST);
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

} // namespace
