// The Windows program typed at a Windows console. Wine, started on a
// pseudo-terminal, gives the program a console of its own drawn on that
// terminal, and the program reads its input through the console's line input,
// not from a pipe. Started so, the program is alone on its console, as when
// it is started by a double-click; started through cmd /c, it shares the
// console with cmd, as when it is started from a shell.
//
// Ctrl-Z cannot be typed here: wine's terminal console does not pass it on
// (a line "ab", Ctrl-Z, Enter reaches the program as a bare CR LF). The
// console's code page cannot be seen either, as wine's msvcrt turns the
// program's 0xF5 into õ itself. windows_console_test.cpp puts Ctrl-Z into
// the console's input and reads the code page through the console API.
//
// Also here, as it needs the Linux side: the program's output limited by a
// file-size limit, which Windows has no counterpart of.

#include "../../support/scratch.h"
#include "../../support/terminal.h"
#include "../../support/texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

class Console : public Terminal {
protected:
    // Starts `command` under wine on a UTF-8 terminal, on which wine shows
    // the program's 0xF5 as the letter it stands for, and waits until the
    // first prompt is on screen and the console has the terminal.
    void start_at_console(const std::vector<std::string>& command)
    {
        std::vector<std::string> line = {HINDED_WINE};
        line.insert(line.end(), command.begin(), command.end());
        // Wine takes a while to start, more so on a loaded machine. Where
        // wine itself fails to start the program, it says so on the screen;
        // the screen is then in this test's output, where run-test
        // (tests/windows/wine/run-test) finds the sign and starts the test
        // again.
        start(line, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
        ASSERT_TRUE(shows(prompt(1), 120)) << "on the screen:\n" << screen() << "\nwritten: " << written();
        ASSERT_TRUE(console_has_terminal()) << written();
    }

    // Whether the screen stays as it is, with the program running, until it
    // has written nothing for `seconds`.
    bool stays(int seconds)
    {
        const std::string before = screen();
        read_until_quiet(seconds);
        return screen() == before && running();
    }

    // A session with rejections (out of range, a quarter step, letters), two
    // marks on one line, and a sixth number after the fifth mark, typed
    // before the end of the run, which shows `end` after the last line.
    // Enter at the console is CR.
    static std::vector<Step> session(const std::string& end)
    {
        // clang-format off
        return {
            {"25 3\r", "25 3\n" + vahemik + prompts(1, 2)},
            {"7.25\r", "7.25\n" + on_screen(murdosa) + prompt(2)},
            {"abc\r", "abc\n" + arv + prompt(2)},
            {"18 18.5\r", "18 18.5\n" + prompts(3, 4)},
            {"17\r", "17\n" + prompt(5)},
            {"19 6\r", "19 6\n" + end},
        };
        // clang-format on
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

// Alone on its console, as after a double-click: the window would close with
// the program, so after the result it asks for Enter and waits for it, the
// number typed after the fifth mark being no answer.
TEST_F(Console, StartedAloneKeepsWindowUntilEnter)
{
    start_at_console({HINDED_PATH});
    std::string expected = type_steps(prompt(1), session("53.5\n" + akna_sulgemiseks), 30);
    EXPECT_TRUE(stays(1)) << written();

    expected = type_steps(expected, {{"\r", "\n"}}, 30);
    EXPECT_EQ(finish(30), 0);
    EXPECT_EQ(screen(), expected) << written();
}

// Started from a shell, whose window stays: the run ends with the result.
TEST_F(Console, StartedFromCmdEndsAtOnce)
{
    start_at_console({"cmd", "/c", windows_path(HINDED_PATH)});
    const std::string expected = type_steps(prompt(1), session("53.5\n"), 30);
    EXPECT_EQ(finish(30), 0);
    EXPECT_EQ(screen(), expected) << written();
}

// The prompts are written and only the result line is not: the output file
// may grow no further than the prompts, so the write of the result fails on
// its own. The program must not call that a success. The wine server runs
// already (the emulator fixture), outside the limit.
class RedirectedOutput : public Scratch {};

TEST_F(RedirectedOutput, ResultAloneUnwritableIsNoSuccess)
{
    const std::string written = prompts(1, 5);
    expect_outcome(run(with_file_size_limit(written.size(), "$P <$I"), "1 2 3 4 5\n"),
                   {written, crlf(kirjutusviga), 1});
}

} // namespace
