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

// Standard output and standard error both the terminal: the screen shows
// the message alone, so nothing of a workbook went to it.
TEST_F(Terminal, WorkbookRefusedWithStatus2)
{
    const std::filesystem::path marks = std::filesystem::path(testing::TempDir()) / "Terminal.WorkbookRefused.txt";
    std::ofstream(marks, std::ios::binary) << "18 18.5 17 19 17.5\r\n";
    start({HINDA_PATH, "--xlsx", marks.string()});
    EXPECT_EQ(finish(), 2);
    EXPECT_EQ(screen(), crlf(tooraamat_terminali));
    std::filesystem::remove(marks);
}

} // namespace
