// The built program, run as a user runs it: the bytes on standard input in,
// the exact bytes on standard output and standard error and the exit status out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string arv = "Hinne peab olema arv!\n";
const std::string vahemik = "Hinne peab olema 0..20\n";
const std::string murdosa = "Hinde murdosa peab olema 0.0 v\xF5i 0.5\n";
const std::string otsas = "Sisend sai otsa enne viiendat hinnet\n";
const std::string lugemisviga = "Sisendit ei saanud lugeda\n";
const std::string kirjutusviga = "Tulemust ei saanud kirjutada\n";

std::string prompt(int k)
{
    return "Sisesta " + std::to_string(k) + ". hinne: ";
}

std::string prompts(int from, int to)
{
    std::string text;
    for (int k = from; k <= to; ++k) {
        text += prompt(k);
    }
    return text;
}

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

std::string slurp(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string in_quotes(const fs::path& path)
{
    std::string text = "\"";
    text += path.string();
    text += '"';
    return text;
}

// A directory of its own for each run, named after the test, so that runs
// never share files, also when tests run in parallel.
fs::path fresh_directory()
{
    static int made = 0;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(made++);
    std::replace(name.begin(), name.end(), '/', '_');
    fs::path dir = fs::path(testing::TempDir()) / "hinded" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The program as the shell names it. Under wine the Linux file system is
// drive Z:.
std::string program()
{
    const std::string path = HINDED_PATH;
#ifdef _WIN32
    if (path.front() == '/') {
        return in_quotes("Z:" + path);
    }
#endif
    return in_quotes(path);
}

// Runs `command` through the shell, in which `$P` is the program, with the
// output and errors collected in files unless the command sends them elsewhere.
Outcome run_shell(std::string command, const fs::path& dir)
{
    const std::string name = program();
    for (std::size_t at = command.find("$P"); at != std::string::npos; at = command.find("$P")) {
        command.replace(at, 2, name);
    }
    const fs::path out = dir / "out";
    const fs::path err = dir / "err";
#ifdef _WIN32
    // cmd.exe takes the outermost quotes off a command line that starts with one.
    const int status = std::system(("\"" + command + " >" + in_quotes(out) + " 2>" + in_quotes(err) + "\"").c_str());
#else
    const int raw = std::system(("(" + command + ") >" + in_quotes(out) + " 2>" + in_quotes(err)).c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    return {slurp(out), slurp(err), status};
}

enum class Source { File, Pipe };

Outcome run_with_input(const std::string& input, Source source)
{
    const fs::path dir = fresh_directory();
    const fs::path in = dir / "in";
    std::ofstream(in, std::ios::binary) << input;
    const std::string name = in_quotes(in);
#ifdef _WIN32
    return run_shell(source == Source::File ? "$P <" + name : "type " + name + " | $P", dir);
#else
    return run_shell(source == Source::File ? "$P <" + name : "cat " + name + " | $P", dir);
#endif
}

struct Run {
    const char* name;
    std::string input;
    std::string out;
    int status;
    std::string err;
};

// clang-format off
const Run runs[] = {
    {"MiddleThree", "18\n18.5\n17\n19\n17.5\n", prompts(1, 5) + "54\n", 0, ""},
    {"HalfResult", "15.5\n16\n17\n16.5\n18\n", prompts(1, 5) + "49.5\n", 0, ""},
    {"AllTwenty", "20\n20\n20\n20\n20\n", prompts(1, 5) + "60\n", 0, ""},
    {"AllZero", "0\n0\n0\n0\n0\n", prompts(1, 5) + "0\n", 0, ""},
    {"OneOfEachExtremeTakenOff", "10\n10\n20\n20\n15\n", prompts(1, 5) + "45\n", 0, ""},
    {"AllOnOneLine", "1 2 3 4 5\n", prompts(1, 5) + "9\n", 0, ""},
    {"NegativeZeroIsZero", "-0\n-0\n-0\n-0\n-0\n", prompts(1, 5) + "0\n", 0, ""},
    {"ExponentPlusAndLongDecimals", "1e1 +5 -0 20 0.50000001\n", prompts(1, 5) + "15.5\n", 0, ""},
    {"WindowsLineEnds", "18\r\n18.5\r\n17\r\n19\r\n17.5\r\n", prompts(1, 5) + "54\n", 0, ""},
    {"LastNumberWithoutLineEnd", "18 18.5 17 19 17.5", prompts(1, 5) + "54\n", 0, ""},
    {"RejectionsAskForSameMark",
     "abc\n25 3\n7.25\n12,5\n-0\n20\n9\n",
     prompt(1) + arv + prompt(1) + vahemik + prompt(1) +      // abc, 25, then 3
     prompt(2) + murdosa + prompt(2) +                         // 7.25, then 12
     prompt(3) + arv + prompt(3) +                             // ",5" thrown away, then -0
     prompts(4, 5) + "24\n",                                   // 20, 9
     0, ""},
    {"DecimalCommaForLastMarkIsNeverRead", "1 2 3 4 12,5\n", prompts(1, 5) + "9\n", 0, ""},
    {"NoInput", "", prompt(1) + "\n", 1, otsas},
    {"OnlyWhiteSpace", "\n \t\n\n", prompt(1) + "\n", 1, otsas},
    {"FourMarksOnly", "1\n2\n3\n4\n", prompts(1, 5) + "\n", 1, otsas},
    {"LastNumberOutOfRange", "1 2 3 4 25", prompts(1, 5) + vahemik + prompt(5) + "\n", 1, otsas},
    {"LastTextNoNumber", "1 2 3 4 abc", prompts(1, 5) + arv + prompt(5) + "\n", 1, otsas},
    {"LastNumberTooLarge", "1 2 3 4 1e39", prompts(1, 5) + arv + prompt(5) + "\n", 1, otsas},
};
// clang-format on

// The bytes a text written with line feeds becomes on this platform: the
// Windows C runtime writes a line feed in text mode as CR LF.
std::string on_this_platform(const std::string& text)
{
#ifdef _WIN32
    std::string bytes;
    for (const char c : text) {
        bytes += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return bytes;
#else
    return text;
#endif
}

class Program : public testing::TestWithParam<std::tuple<Run, Source>> {};

TEST_P(Program, WritesExactDialogue)
{
    const auto& [run, source] = GetParam();
    const Outcome outcome = run_with_input(run.input, source);
    EXPECT_EQ(outcome.out, on_this_platform(run.out));
    EXPECT_EQ(outcome.err, on_this_platform(run.err));
    EXPECT_EQ(outcome.status, run.status);
}

INSTANTIATE_TEST_SUITE_P(Runs, Program,
                         testing::Combine(testing::ValuesIn(runs), testing::Values(Source::File, Source::Pipe)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) == Source::File ? "_file" : "_pipe");
                         });

// Ctrl-Z (0x1A) ends the input on Windows, in a file as at a console; elsewhere
// it is an entry that is not a number.
TEST(Program, CtrlZ)
{
    const Outcome outcome = run_with_input("1 2 3 4\n\x1a 5\n", Source::File);
#ifdef _WIN32
    EXPECT_EQ(outcome.out, on_this_platform(prompts(1, 5) + "\n"));
#else
    EXPECT_EQ(outcome.out, prompts(1, 5) + arv + prompt(5) + "\n");
#endif
    EXPECT_EQ(outcome.err, on_this_platform(otsas));
    EXPECT_EQ(outcome.status, 1);
}

// What follows has no counterpart on Windows: /dev/full, a directory or a
// closed descriptor as a stream, and the peak memory of a child process.
#ifndef _WIN32

// Standard input that cannot be read at all: a directory, a closed descriptor.
class UnreadableInput : public testing::TestWithParam<const char*> {};

TEST_P(UnreadableInput, IsReadError)
{
    const fs::path dir = fresh_directory();
    const Outcome outcome = run_shell(GetParam(), dir);
    EXPECT_EQ(outcome.out, prompt(1) + "\n");
    EXPECT_EQ(outcome.err, lugemisviga);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(ProgramOnPosix, UnreadableInput, testing::Values("$P <.", "$P <&-"),
                         [](const auto& test) { return test.index == 0 ? "Directory" : "ClosedDescriptor"; });

TEST(ProgramOnPosix, FullOutputIsNoSuccess)
{
    const fs::path dir = fresh_directory();
    const Outcome outcome = run_shell("echo 1 2 3 4 5 | $P >/dev/full", dir);
    EXPECT_EQ(outcome.err, kirjutusviga);
    EXPECT_EQ(outcome.status, 1);
}

// A line that is thrown away is not held in memory: 64 MB of bytes that are
// no number and no line feed leave the program at a few megabytes.
TEST(ProgramOnPosix, LongUnreadableLineTakesLittleMemory)
{
    const fs::path dir = fresh_directory();
    const Outcome outcome = run_shell("head -c 67108864 /dev/zero | $P", dir);
    EXPECT_EQ(outcome.out, prompt(1) + arv + prompt(1) + "\n");
    EXPECT_EQ(outcome.err, otsas);
    EXPECT_EQ(outcome.status, 1);

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak of the largest child process, in KiB";
}

#endif

} // namespace
