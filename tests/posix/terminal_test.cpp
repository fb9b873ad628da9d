// The program at a real terminal: every prompt must be on screen before the
// user types, and Ctrl-D at a prompt must end the run.

#include "../terminal.h"

#include <gtest/gtest.h>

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
        {"18\n", "18\r\nSisesta 2. hinne: "},
        {"abc\n", "abc\r\nHinne peab olema arv!\r\nSisesta 2. hinne: "},
        {"18.5\n", "18.5\r\nSisesta 3. hinne: "},
        {"17\n", "17\r\nSisesta 4. hinne: "},
        {"19\n", "19\r\nSisesta 5. hinne: "},
        {"17.5\n", "17.5\r\n54\r\n"},
    };
    // clang-format on

    const std::string first = "Sisesta 1. hinne: ";
    ASSERT_TRUE(shows(first)) << screen();
    const std::string expected = type_steps(first, steps);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(screen(), expected);
}

TEST_F(ProgramTerminal, CtrlDAtPromptEndsRun)
{
    ASSERT_TRUE(shows("Sisesta 1. hinne: ")) << screen();
    type("17\n");
    ASSERT_TRUE(shows("Sisesta 2. hinne: ")) << screen();
    type("\x04");

    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(screen(), "Sisesta 1. hinne: 17\r\nSisesta 2. hinne: \r\nSisend sai otsa enne viiendat hinnet\r\n");
}

} // namespace
