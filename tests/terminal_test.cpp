// The program at a real terminal: every prompt must be on screen before the
// user types, and Ctrl-D at a prompt must end the run.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        pid_ = forkpty(&screen_, nullptr, nullptr, nullptr);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            execl(HINDED_PATH, "hinded", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    void TearDown() override
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (screen_ >= 0) {
            close(screen_);
        }
    }

    // Reads what the program shows until the screen ends with `text`; gives
    // up when nothing comes for a while, so that a program that does not
    // show its prompt fails the test instead of hanging it.
    bool shows(const std::string& text)
    {
        while (!(screen.size() >= text.size() && screen.compare(screen.size() - text.size(), text.size(), text) == 0)) {
            if (!read_some()) {
                return false;
            }
        }
        return true;
    }

    void type(const std::string& keys) const
    {
        ASSERT_EQ(write(screen_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads the rest of the screen and the exit status.
    int finish()
    {
        while (read_some()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string screen;

private:
    bool read_some()
    {
        pollfd ready{screen_, POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) {
            return false;
        }
        char bytes[256];
        const ssize_t got = read(screen_, bytes, sizeof bytes);
        if (got <= 0) {
            return false; // the program has ended and closed the terminal
        }
        screen.append(bytes, static_cast<std::size_t>(got));
        return true;
    }

    int screen_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
};

// The terminal echoes what is typed and shows a line feed as CR LF.
TEST_F(Terminal, SessionTypedLineByLine)
{
    struct Step {
        std::string typed;
        std::string shown; // what appears on the screen after it, echo included
    };
    // clang-format off
    const Step steps[] = {
        {"18\n", "18\r\nSisesta 2. hinne: "},
        {"abc\n", "abc\r\nHinne peab olema arv!\r\nSisesta 2. hinne: "},
        {"18.5\n", "18.5\r\nSisesta 3. hinne: "},
        {"17\n", "17\r\nSisesta 4. hinne: "},
        {"19\n", "19\r\nSisesta 5. hinne: "},
        {"17.5\n", "17.5\r\n54\r\n"},
    };
    // clang-format on

    std::string expected = "Sisesta 1. hinne: ";
    ASSERT_TRUE(shows(expected)) << screen;
    for (const Step& step : steps) {
        type(step.typed);
        expected += step.shown;
        ASSERT_TRUE(shows(expected)) << screen;
        EXPECT_EQ(screen, expected);
    }
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(screen, expected);
}

TEST_F(Terminal, CtrlDAtPromptEndsRun)
{
    ASSERT_TRUE(shows("Sisesta 1. hinne: ")) << screen;
    type("17\n");
    ASSERT_TRUE(shows("Sisesta 2. hinne: ")) << screen;
    type("\x04");

    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(screen, "Sisesta 1. hinne: 17\r\nSisesta 2. hinne: \r\nSisend sai otsa enne viiendat hinnet\r\n");
}

} // namespace
