// The program at a real terminal: every prompt must be on screen before the
// user types, and Ctrl-D at a prompt must end the run. The row scorer's
// workbook is refused there: its bytes are no use on a screen.

#include "../support/terminal.h"
#include "../support/texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ProgramTerminal : public Terminal {
protected:
    void SetUp() override
    {
        Terminal::SetUp();
        if (!IsSkipped()) {
            start({HINDED_PATH});
        }
    }
};

// The terminal echoes what is typed and shows a line feed as CR LF.
TEST_F(ProgramTerminal, SessionTypedLineByLine)
{
    // clang-format off
    const std::vector<Step> steps = {
        {"18\n", crlf("18\n" + prompt(2))},
        {"abc\n", crlf("abc\n" + arv + prompt(2))},
        {"18.5\n", crlf("18.5\n" + prompt(3))},
        {"17\n", crlf("17\n" + prompt(4))},
        {"19\n", crlf("19\n" + prompt(5))},
        {"17.5\n", crlf("17.5\n54\n")},
    };
    // clang-format on

    ASSERT_TRUE(shows(prompt(1))) << screen();
    const std::string expected = type_steps(prompt(1), steps);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(screen(), expected);
}

TEST_F(ProgramTerminal, CtrlDAtPromptEndsRun)
{
    ASSERT_TRUE(shows(prompt(1))) << screen();
    type("17\n");
    ASSERT_TRUE(shows(prompt(2))) << screen();
    type("\x04");

    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(screen(), crlf(prompt(1) + "17\n" + prompt(2) + "\n" + otsas));
}

// The row scorer at a terminal, its standard output and standard error
// both on it: the list and the CSV are shown (the terminal shows a line
// feed as CR LF); the workbook is refused with status 2, and the screen
// shows the message alone, so nothing of a workbook went to it.
struct ScorerShown {
    const char* name;
    std::vector<std::string> options;
    std::string screen;
    int status;
};

class ScorerAtTerminal : public Terminal, public testing::WithParamInterface<ScorerShown> {};

TEST_P(ScorerAtTerminal, ShowsWhatATerminalCanShow)
{
    const ScorerShown& shown = GetParam();
    // A folder of the test's own in the scratch directory, which no other
    // test may have made yet.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / (std::string("ScorerAtTerminal.") + shown.name);
    std::filesystem::create_directories(folder);
    const std::filesystem::path marks = folder / "hinded.txt";
    std::ofstream(marks, std::ios::binary) << "18 18.5 17 19 17.5\r\n";
    std::vector<std::string> command = {HINDA_PATH};
    command.insert(command.end(), shown.options.begin(), shown.options.end());
    command.push_back(marks.string());
    start(command);
    EXPECT_EQ(finish(), shown.status);
    EXPECT_EQ(screen(), crlf(shown.screen));
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ScorerAtTerminal,
    testing::Values(ScorerShown{"List", {}, rida(1) + "54\n" + hinnatud_ridu(1) + vigaseid_ei_ole, 0},
                    ScorerShown{"Csv",
                                {"--csv"},
                                "\xEF\xBB\xBF"
                                "1;\"54\";\r\n",
                                0},
                    ScorerShown{"WorkbookRefused", {"--xlsx"}, tooraamat_terminali, 2}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
