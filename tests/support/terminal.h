#ifndef HINDED_TESTS_TERMINAL_H
#define HINDED_TESTS_TERMINAL_H

// A program run on a pseudo-terminal of its own, as a user at a terminal runs
// it: what it writes to the terminal is read back, keys are typed into it.

#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

class Terminal : public testing::Test {
protected:
    // Skipped, saying why, where the system gives no pseudo-terminal.
    void SetUp() override
    {
        if (const std::string why = no_pseudo_terminal(); !why.empty()) {
            GTEST_SKIP() << "no pseudo-terminal here: " << why;
        }
    }

    void TearDown() override { stop(); }

    // Ends the program, if it runs, and its terminal, so that another can
    // be started.
    void stop()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) {
            close(terminal_);
        }
        terminal_ = -1;
        pid_ = -1;
        waited_ = false;
        written_.clear();
    }

    // Starts command[0] with the rest as its arguments on a new terminal of
    // 80 by 24, with the environment variables in `environment` set.
    void start(const std::vector<std::string>& command,
               const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        pid_ = fork_on_pseudo_terminal(terminal_);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            for (const auto& [name, value] : environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            std::vector<char*> arguments(command.size());
            std::transform(command.begin(), command.end(), arguments.begin(), [](const std::string& argument) {
                return const_cast<char*>(argument.c_str()); // NOLINT: exec takes char*
            });
            arguments.push_back(nullptr);
            execv(arguments[0], arguments.data());
            _exit(127);
        }
    }

    // Reads what the program writes until screen() ends with `text`. Gives up
    // when nothing comes for `patience` seconds, so that a program that does
    // not show what it should fails the test instead of hanging it.
    bool shows(const std::string& text, int patience = 10)
    {
        for (;;) {
            const std::string now = screen();
            if (now.size() >= text.size() && now.compare(now.size() - text.size(), text.size(), text) == 0) {
                return true;
            }
            if (!read_some(patience)) {
                return false;
            }
        }
    }

    void type(const std::string& keys) const
    {
        ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Keys typed at one point of a session, and what the screen shows after
    // them, echo included.
    struct Step {
        std::string typed;
        std::string shown;
    };

    // Types the steps' keys in turn, each once the screen shows exactly
    // `expected` and what the steps before it added; waits for what a step
    // shows as shows() does. Returns the screen expected after the last step.
    std::string type_steps(std::string expected, const std::vector<Step>& steps, int patience = 10)
    {
        for (const Step& step : steps) {
            type(step.typed);
            expected += step.shown;
            if (!shows(expected, patience)) {
                ADD_FAILURE() << "the screen does not show what was expected after " << step.typed << ": " << written();
                break;
            }
            EXPECT_EQ(screen(), expected) << written();
        }
        return expected;
    }

    // Whether the terminal itself echoes what is typed, as it does until a
    // program takes it over.
    bool echoes() const
    {
        termios settings{};
        return tcgetattr(terminal_, &settings) != 0 || (settings.c_lflag & ECHO) != 0;
    }

    // Reads what the program writes until it has written nothing for
    // `seconds`, or has closed the terminal.
    void read_until_quiet(int seconds)
    {
        while (read_some(seconds)) {
        }
    }

    // Whether the program has not ended yet.
    bool running()
    {
        if (pid_ <= 0) {
            return false; // never started
        }
        if (!waited_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
            waited_ = true;
        }
        return !waited_;
    }

    // Reads the rest of what the program writes and returns its exit status.
    // A program that has not ended within `patience` seconds fails the test,
    // which so ends in its own time, not the test runner's.
    int finish(int patience = 10)
    {
        if (pid_ <= 0) {
            ADD_FAILURE() << "no program was started";
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience);
        while (running() && std::chrono::steady_clock::now() < deadline) {
            read_some(1);
        }
        if (running()) {
            // (TearDown kills it)
            ADD_FAILURE() << "the program had not ended " << patience << " s after it was to end: " << written();
            return -1;
        }
        read_until_quiet(1);
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    // What is on the screen: by default every byte written to the terminal.
    virtual std::string screen() const { return written_; }

    const std::string& written() const { return written_; }

private:
    bool read_some(int patience)
    {
        pollfd ready{terminal_, POLLIN, 0};
        if (poll(&ready, 1, patience * 1000) != 1) {
            return false;
        }
        char bytes[256];
        const ssize_t got = read(terminal_, bytes, sizeof bytes);
        if (got <= 0) {
            return false; // the program has ended and closed the terminal
        }
        written_.append(bytes, static_cast<std::size_t>(got));
        return true;
    }

    int terminal_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
    int status_ = 0;
    std::string written_;
};

#endif
