#ifndef HINDED_TESTS_SCRATCH_H
#define HINDED_TESTS_SCRATCH_H

// The built programs run as a user runs them, through the shell (cmd.exe on
// Windows), each test in a scratch directory of its own: the bytes on
// standard input in, the exact bytes on standard output and standard error
// and the exit status out.

#include "texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // no min and max macros from windows.h
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// A row of a table of runs: the bytes on standard input, and what the run
// must write, with line feeds for line ends, and its status.
struct Run {
    const char* name;
    std::string input;
    std::string out;
    int status;
    std::string err;

    Outcome outcome() const { return {out, err, status}; }
};

// Runs that share one input file, as a loop over one stream of marks does:
// each run leaves the file's offset just after the last character it
// consumed, so the next reader starts there. A pipe cannot be given back
// what was read ahead of it. `command` runs them, the shell's or a batch
// file's lines.
struct SharedRun {
    const char* command;
    Run run;
};

inline std::string slurp(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// What a folder holds, every name under it with its file's bytes,
// "(folder)", or "(link to TARGET)" for a symbolic link, which is not
// followed.
inline std::map<fs::path, std::string> listing(const fs::path& folder)
{
    std::map<fs::path, std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path name = fs::relative(entry.path(), folder);
        if (entry.is_symlink()) {
            names[name] = "(link to " + fs::read_symlink(entry.path()).string() + ")";
        } else {
            names[name] = entry.is_directory() ? "(folder)" : slurp(entry.path());
        }
    }
    return names;
}

// The commands are made in UTF-8, in which the build names the programs, so
// that a path beyond ASCII (Estonian letters in the checkout's folder)
// reaches them whole on Windows too, where a narrow path or command is read
// in the ANSI code page.
inline fs::path from_utf8(const std::string& text)
{
    return std::u8string(text.begin(), text.end());
}

inline std::string in_quotes(const fs::path& path)
{
    const std::u8string name = path.u8string();
    std::string text = "\"";
    text.append(name.begin(), name.end());
    text += '"';
    return text;
}

// A path in a message, as the programs show it where standard output is no
// console: its own bytes on POSIX; on Windows in Windows-1257, as their
// texts, a letter it lacks as '?'.
inline std::string shown_name(const fs::path& path)
{
#ifdef _WIN32
    const std::wstring& name = path.native();
    std::string bytes(name.size() * 2, '\0');
    const int size = WideCharToMultiByte(1257, 0, name.data(), static_cast<int>(name.size()), bytes.data(),
                                         static_cast<int>(bytes.size()), "?", nullptr);
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return bytes;
#else
    return path.string();
#endif
}

// A path as Windows names it: under wine the Linux file system is drive Z:.
inline std::string windows_path(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path.front() == '\\' ? "Z:" + path : path;
}

// A built program as the shell names it. One that this system cannot start
// by itself (built for another architecture, or a Windows program run from
// Linux) runs under the emulator the build names, a command whose words come
// quoted for the shell (qemu-arm is told which processor to be).
inline std::string shell_name(const std::string& path)
{
#ifdef _WIN32
    return in_quotes(from_utf8(windows_path(path)));
#elif defined(HINDED_EMULATOR)
    return std::string(HINDED_EMULATOR) + " " + in_quotes(from_utf8(path));
#else
    return in_quotes(from_utf8(path));
#endif
}

// The bytes a text written with line feeds becomes on this platform: the
// Windows C runtime writes a line feed in text mode as CR LF.
inline std::string on_this_platform(const std::string& text)
{
#ifdef _WIN32
    return crlf(text);
#else
    return text;
#endif
}

#ifndef _WIN32
// `command` in the shell with a file-size limit of `size` bytes, and the
// signal that would end the program at the limit ignored, so that a write
// past it fails on its own, as on a full disk.
inline std::string with_file_size_limit(std::size_t size, const std::string& command)
{
    return "trap '' XFSZ; prlimit --fsize=" + std::to_string(size) + " " + command;
}
#endif

#if defined(_WIN32) || defined(HINDED_WINE)
// Wine now and then fails itself, whatever the program does; run-test
// (tests/windows/wine/run-test), which starts every test under wine, tells
// those failures apart by the signs that tests/windows/wine/failures lists
// and starts the test again. A sign that a command leaves on its standard
// error must reach the test's own output to be seen there, so it is
// written there too: in a loop of runs, one run that cmd.exe could not
// start leaves its sign among the others' errors, whatever the last run's
// status.
inline void pass_on_errors(const std::string& command, const std::string& errors)
{
    if (!errors.empty()) {
        std::cerr << "what " << command << " wrote on standard error:\n" << errors << '\n';
    }
}
#endif

// The exact bytes the run was expected to write, and its status; `expected`
// with line feeds for line ends.
inline void expect_outcome(const Outcome& outcome, const Outcome& expected)
{
    EXPECT_EQ(outcome.out, on_this_platform(expected.out));
    EXPECT_EQ(outcome.err, on_this_platform(expected.err));
    EXPECT_EQ(outcome.status, expected.status);
}

// Each test runs in a scratch directory of its own, under the test tree
// (TEST_TMPDIR, which CTest sets) and named after the test. It is removed
// when the test passes and kept for a look when it fails.
class Scratch : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::absolute(testing::TempDir()) / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    // Runs `command` through the shell, in which `$P` is the program, `$S`
    // the row scorer, `$T` hinda-tabel and `$I` a file holding `input`,
    // with the output and errors collected in files unless the command
    // sends them elsewhere.
    // (`input` is a view, so that no path, which converts to a string on
    // POSIX, is taken for it.)
    Outcome run(std::string command, std::string_view input = {}) const
    {
        const fs::path in = dir / "in";
        std::ofstream(in, std::ios::binary) << input;
        replace_all(command, "$P", shell_name(HINDED_PATH));
#ifdef HINDA_PATH
        replace_all(command, "$S", shell_name(HINDA_PATH));
        replace_all(command, "$T", shell_name(TABEL_PATH));
#endif
        replace_all(command, "$I", in_quotes(in));
        const fs::path out = dir / "out";
        const fs::path err = dir / "err";
#ifdef _WIN32
        // cmd.exe takes the outermost quotes off a command line that starts with one.
        // In UTF-16, as std::system would read the command in the ANSI code page.
        const std::wstring line =
            from_utf8("\"" + command + " >" + in_quotes(out) + " 2>" + in_quotes(err) + "\"").wstring();
        const int status = _wsystem(line.c_str());
        if (status == -1) {
            std::cerr << "wine did not start cmd.exe for " << command << '\n';
        }
#else
        const int raw = std::system(("(" + command + ") >" + in_quotes(out) + " 2>" + in_quotes(err)).c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
        Outcome outcome{slurp(out), slurp(err), status};
#if defined(_WIN32) || defined(HINDED_WINE)
        pass_on_errors(command, outcome.err);
#endif
        return outcome;
    }

    fs::path dir;
};

#endif
