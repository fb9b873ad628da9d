// The Windows program typed at a Windows console. Wine, started on a
// pseudo-terminal, gives the program a console of its own drawn on that
// terminal, and the program reads its input through the console's line input,
// not from a pipe.
//
// Ctrl-Z at this console is not tested: wine's terminal console does not pass
// it on (a line "ab", Ctrl-Z, Enter reaches the program as a bare CR LF).

#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

class Console : public Terminal {
protected:
    void SetUp() override
    {
        // A UTF-8 terminal, on which wine shows the program's 0xF5 as the
        // letter it stands for.
        start({HINDED_WINE, HINDED_PROGRAM}, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
    }

    // Wine's console takes the terminal over (no echo, no line editing of its
    // own) just after it has drawn the first prompt. Keys typed before that
    // would be echoed and changed by the terminal, so wait for it.
    bool console_has_terminal() const
    {
        for (int waited = 0; echoes(); waited += 10) {
            if (waited > 120000) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The text on the screen. Wine draws its console with escape sequences
    // (cursor hidden and shown, the rest of the line erased, the cursor moved
    // right over the erased cells) and ends lines with CR CR LF: the erased
    // cells the cursor moves over are blanks, the rest is taken out.
    std::string screen() const override
    {
        const std::string& bytes = written();
        std::string text;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            if (bytes[at] == '\r') {
                continue;
            }
            if (bytes[at] != '\x1b') {
                text += bytes[at];
                continue;
            }
            if (at + 1 < bytes.size() && bytes[at + 1] == '[') {
                // Parameters and intermediates, then the final byte.
                std::size_t end = at + 2;
                while (end < bytes.size() && (bytes[end] < '@' || bytes[end] > '~')) {
                    ++end;
                }
                if (end < bytes.size() && bytes[end] == 'C') {
                    const std::string count = bytes.substr(at + 2, end - at - 2);
                    text.append(count.empty() ? 1 : std::stoul(count), ' ');
                }
                at = end;
            } else {
                ++at; // a two-byte sequence
            }
        }
        return text;
    }
};

TEST_F(Console, SessionTypedLineByLine)
{
    // Enter at the console is CR.
    // clang-format off
    const std::vector<Step> steps = {
        {"25 3\r", "25 3\nHinne peab olema 0..20\nSisesta 1. hinne: Sisesta 2. hinne: "},
        {"7.25\r", "7.25\nHinde murdosa peab olema 0.0 v\xC3\xB5i 0.5\nSisesta 2. hinne: "},
        {"abc\r", "abc\nHinne peab olema arv!\nSisesta 2. hinne: "},
        {"18 18.5\r", "18 18.5\nSisesta 3. hinne: Sisesta 4. hinne: "},
        {"17\r", "17\nSisesta 5. hinne: "},
        {"19\r", "19\n53.5\n"},
    };
    // clang-format on

    // Wine takes a while to start, more so on a loaded machine.
    const std::string first = "Sisesta 1. hinne: ";
    ASSERT_TRUE(shows(first, 120)) << written();
    ASSERT_TRUE(console_has_terminal()) << written();
    const std::string expected = type_steps(first, steps, 30);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(screen(), expected) << written();
}

} // namespace
