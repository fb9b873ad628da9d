// The built program, run as a user runs it: the bytes on standard input in,
// the exact bytes on standard output and standard error and the exit status out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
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

// The commands are made in UTF-8, in which the build names the program, so
// that a path beyond ASCII (Estonian letters in the checkout's folder)
// reaches them whole on Windows too, where a narrow path or command is read
// in the ANSI code page.
fs::path from_utf8(const std::string& text)
{
    return std::u8string(text.begin(), text.end());
}

std::string in_quotes(const fs::path& path)
{
    const std::u8string name = path.u8string();
    std::string text = "\"";
    text.append(name.begin(), name.end());
    text += '"';
    return text;
}

// The program as the shell names it. Under wine the Linux file system is
// drive Z:. A program built for another architecture runs under the
// emulator the build names, a command whose words come quoted for the shell
// (qemu-arm is told which processor to be).
std::string program()
{
    const std::string path = HINDED_PATH;
#ifdef _WIN32
    if (path.front() == '/') {
        return in_quotes(from_utf8("Z:" + path));
    }
#endif
#ifdef HINDED_EMULATOR
    return std::string(HINDED_EMULATOR) + " " + in_quotes(from_utf8(path));
#else
    return in_quotes(from_utf8(path));
#endif
}

void replace_all(std::string& text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

#ifdef _WIN32
// Whether wine itself failed in a run through cmd.exe, whatever the program
// did (see run()): it did not start cmd.exe (_wsystem gives -1); cmd.exe
// could not start the program, which it takes for an unknown command (9009);
// or glibc's exit code on wine's Linux side tripped over itself as a process
// ended.
bool wine_failed(int status, const fs::path& err)
{
    const std::string text = slurp(err);
    return status == -1 || (status == 9009 && text.rfind("Can't recognize '", 0) == 0) ||
           text.find("Inconsistency detected by ld.so: dl-fini.c") != std::string::npos;
}
#endif

// Each test runs the program in a scratch directory of its own, under the
// test tree (TEST_TMPDIR, which CTest sets) and named after the test. It is
// removed when the test passes and kept for a look when it fails.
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

    // Runs `command` through the shell, in which `$P` is the program and `$I`
    // a file holding `input`, with the output and errors collected in files
    // unless the command sends them elsewhere.
    Outcome run(std::string command, const std::string& input = "") const
    {
        const fs::path in = dir / "in";
        std::ofstream(in, std::ios::binary) << input;
        replace_all(command, "$P", program());
        replace_all(command, "$I", in_quotes(in));
        const fs::path out = dir / "out";
        const fs::path err = dir / "err";
#ifdef _WIN32
        // cmd.exe takes the outermost quotes off a command line that starts with one.
        // In UTF-16, as std::system would read the command in the ANSI code page.
        const std::wstring line =
            from_utf8("\"" + command + " >" + in_quotes(out) + " 2>" + in_quotes(err) + "\"").wstring();
        int status = _wsystem(line.c_str());
        // Now and then, when many wine processes start and end at once, wine
        // itself fails. Those failures alone are said and the command run
        // again, at most twice; a program that is really missing still fails.
        for (int attempt = 1; attempt < 3 && wine_failed(status, err); ++attempt) {
            std::cerr << "note: wine failed (status " << status << "); running the command again\n";
            status = _wsystem(line.c_str());
        }
#else
        const int raw = std::system(("(" + command + ") >" + in_quotes(out) + " 2>" + in_quotes(err)).c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
        return {slurp(out), slurp(err), status};
    }

    fs::path dir;
};

enum class Source { File, Pipe };

#ifdef _WIN32
const char* const from_pipe = "type $I | $P";
#else
const char* const from_pipe = "cat $I | $P";
#endif

std::string command_reading(Source source)
{
    return source == Source::File ? "$P <$I" : from_pipe;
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
    // The tally: the highest and the lowest mark wherever they come, and
    // only one of each taken off when others share their value.
    {"HighestFirst", "19 18 17 16 15\n", prompts(1, 5) + "51\n", 0, ""},
    {"LowestFirst", "1 5 4 3 2\n", prompts(1, 5) + "9\n", 0, ""},
    {"TiesAtTopAndBottom", "17 12 17 12 15\n", prompts(1, 5) + "44\n", 0, ""},
    {"TiedHighestFirst", "18 18 10 11.5 12\n", prompts(1, 5) + "41.5\n", 0, ""},
    {"TiedLowestFirst", "3 3 9 8 7.5\n", prompts(1, 5) + "18.5\n", 0, ""},
    {"AllEqual", "7.5 7.5 7.5 7.5 7.5\n", prompts(1, 5) + "22.5\n", 0, ""},
    {"RejectionsAskForSameMark",
     "abc\n25 3\n7.25\n12,5 6\n-0\n20\n9\n5\n",
     prompt(1) + arv + prompt(1) + vahemik + prompt(1) +      // abc, 25, then 3
     prompt(2) + murdosa + prompt(2) + arv + prompt(2) +       // 7.25, "12,5 6" thrown away, then -0
     prompts(3, 5) + "17\n",                                   // 20, 9, 5
     0, ""},
    // A decimal comma: 18,5 is no mark, and the judge is asked for it again.
    {"DecimalComma", "18\n18.5\n18,5\n18.5\n19\n17.5\n",
     prompts(1, 3) + arv + prompts(3, 5) + "55\n", 0, ""},
    {"DecimalCommaForLastMark", "18 18.5 17 19 17,5\n17.5\n", prompts(1, 5) + arv + prompts(5, 5) + "54\n", 0, ""},
    {"DecimalCommaAmidLine", "1 2,5 3 4 5\n7 8 9 10\n", prompts(1, 2) + arv + prompts(2, 5) + "24\n", 0, ""},
    {"CommaAfterOutOfRange", "1 2 25,5\n3 4 5\n", prompts(1, 3) + arv + prompts(3, 5) + "9\n", 0, ""},
    {"BlankBeforeComma", "1 2 12 ,5\n4 5\n", prompts(1, 4) + arv + prompts(4, 5) + "11\n", 0, ""},
    {"DecimalCommaAtEndOfInput", "1 2 3 4 17,5", prompts(1, 5) + arv + prompt(5) + "\n", 1, otsas},
    // A byte order mark at the very start, as Notepad saves "UTF-8 with
    // BOM", is skipped; anywhere else, or cut short, it is no number.
    {"ByteOrderMarkThenOne", "\xEF\xBB\xBF" "1\n2\n3\n4\n5\n", prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkWithWindowsLineEnds", "\xEF\xBB\xBF" "18\r\n18.5\r\n17\r\n19\r\n17.5\r\n", prompts(1, 5) + "54\n", 0, ""},
    {"ByteOrderMarkAfterMark", "1 \xEF\xBB\xBF 2\n2 3 4 5\n", prompts(1, 2) + arv + prompts(2, 5) + "9\n", 0, ""},
    {"ByteOrderMarkAfterLineBreak", "\r\n\xEF\xBB\xBF" "1 2 3 4 5\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF" "1 2 3 4 5\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkCutShort", "\xEF\xBB" "1 2 3 4 5\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"FirstByteOfMarkAlone", "\xEF\n1 2 3 4 5\n", prompt(1) + arv + prompts(1, 5) + "9\n", 0, ""},
    {"ByteOrderMarkOnly", "\xEF\xBB\xBF", prompt(1) + "\n", 1, otsas},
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

class Program : public Scratch, public testing::WithParamInterface<std::tuple<Run, Source>> {};

// The exact bytes the run was expected to write, and its status.
void expect_outcome(const Outcome& outcome, const Run& expected)
{
    EXPECT_EQ(outcome.out, on_this_platform(expected.out));
    EXPECT_EQ(outcome.err, on_this_platform(expected.err));
    EXPECT_EQ(outcome.status, expected.status);
}

TEST_P(Program, WritesExactDialogue)
{
    const auto& [expected, source] = GetParam();
    expect_outcome(run(command_reading(source), expected.input), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, Program,
                         testing::Combine(testing::ValuesIn(runs), testing::Values(Source::File, Source::Pipe)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) == Source::File ? "_file" : "_pipe");
                         });

class ProgramRun : public Scratch {};

// The lines of a text, each with its line end, and how often each comes.
std::map<std::string, int> line_counts(const std::string& text)
{
    std::map<std::string, int> counts;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        ++counts[text.substr(at, end - at)];
        at = end;
    }
    return counts;
}

// Five different marks give the same result in each of their 120 orders: a
// tally that misses the highest or the lowest mark in some place shows here.
// One run a row, each row in a file of its own, all run by one shell loop in
// whatever order the directory lists them.
TEST_F(ProgramRun, SameResultInEveryOrder)
{
    std::string marks[] = {"15.5", "16", "17", "18.5", "19"};
    int rows = 0;
    do {
        std::ofstream(dir / ("order" + std::to_string(rows++)), std::ios::binary)
            << marks[0] << ' ' << marks[1] << ' ' << marks[2] << ' ' << marks[3] << ' ' << marks[4] << '\n';
    } while (std::next_permutation(std::begin(marks), std::end(marks)));
    ASSERT_EQ(rows, 120);

#ifdef _WIN32
    // The program is named on the command line, as cmd.exe would read a path
    // beyond ASCII in a batch file in another code page.
    std::ofstream(dir / "runs.bat", std::ios::binary) << "@cd /d \"%~dp0\"\r\n"
                                                      << "@for %%f in (order*) do @%1 <%%f\r\n";
    const Outcome outcome = run(in_quotes(dir / "runs.bat") + " $P");
#else
    const Outcome outcome = run("for f in " + in_quotes(dir) + "/order*; do $P <\"$f\"; done");
#endif
    const std::map<std::string, int> expected = {{on_this_platform(prompts(1, 5) + "51.5\n"), 120}};
    EXPECT_EQ(line_counts(outcome.out), expected);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

// Ctrl-Z (0x1A) ends the input on Windows, in a file as at a console; elsewhere
// it is an entry that is not a number.
TEST_F(ProgramRun, CtrlZ)
{
    const Outcome outcome = run(command_reading(Source::File), "1 2 3 4\n\x1a 5\n");
#ifdef _WIN32
    EXPECT_EQ(outcome.out, on_this_platform(prompts(1, 5) + "\n"));
#else
    EXPECT_EQ(outcome.out, prompts(1, 5) + arv + prompt(5) + "\n");
#endif
    EXPECT_EQ(outcome.err, on_this_platform(otsas));
    EXPECT_EQ(outcome.status, 1);
}

// Runs that share one input file, as a script scoring one row per run does:
// each run leaves the file's offset just after the last character it
// consumed, so the next reader starts there. A pipe cannot be given back
// what was read ahead of it.
struct SharedRun {
    const char* command;
    Run run;
};

#ifdef _WIN32

// Windows line ends, `count` of them.
std::string line_ends(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "\r\n";
    }
    return text;
}

// Here the runs are the lines of a batch file (`$P` the program) that gets the
// file as its standard input: every program it starts shares that handle and
// its offset. What a run left shows through more, which under wine copies its
// input byte for byte, up to a screen of lines. (Windows' more is made for
// the screen too: it pages, and can expand tabs.) A pipe cannot be shown through wine's cmd, which makes a
// pipe of a temporary file, a file on disk that the program then gives back.
// clang-format off
const SharedRun shared_runs[] = {
    {"$P\n$P", {"RowsScoredInTurn", "1 2 3 4 5\r\n6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n"), 0, ""}},
    {"$P\nmore", {"RestOfFifthMarksLine", "18 18.5 17 19 17.5 and more\r\nnext\r\n",
     on_this_platform(prompts(1, 5) + "54\n") + " and more\r\nnext\r\n", 0, ""}},
    // The CR of a line end the run did not use stays with its LF.
    {"$P\nmore", {"LineEndAfterFifthMark", "1 2 3 4 5\r\nnext\r\n",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nnext\r\n", 0, ""}},
    {"$P\nmore", {"LoneCarriageReturns", "1\r2\r3\r4\r5\rnext\r",
     on_this_platform(prompts(1, 5) + "9\n") + "\rnext\r", 0, ""}},
    {"$P\nmore", {"LineFeedsOnly", "1 2 3 4 5\nnext\n", on_this_platform(prompts(1, 5) + "9\n") + "\nnext\n", 0, ""}},
    {"$P\n$P\nmore", {"DecimalCommaForFifthMark", "1 2 3 4 12,5 6\r\n12.5\r\n6 7 8 9 10\r\nend\r\n",
     on_this_platform(prompts(1, 5) + arv + prompt(5) + "9\n" + prompts(1, 5) + "24\n") + "\r\nend\r\n", 0, ""}},
    // Ctrl-Z ends the input there, though the C runtime has read past it.
    {"$P\n$P\nmore", {"CtrlZAfterFirstRow", "1 2 3 4 5\r\n\x1a" "6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompt(1) + "\n") + "\x1a" "6 7 8 9 10\r\n", 0, on_this_platform(otsas)}},
    {"$P\nmore", {"CtrlZRightAfterFifthMark", "1 2 3 4 5\x1a\r\n",
     on_this_platform(prompts(1, 5) + "9\n") + "\x1a\r\n", 0, ""}},
    // Across the 4096-byte blocks the program reads a file in: a CR LF, a
    // mark, and a Ctrl-Z that only the second block holds. (The rest is
    // short: more pages a long one, even into a file.)
    {"$P\nmore", {"LineEndTornBetweenBlocks", std::string(4086, ' ') + "1 2 3 4 5\r\nend",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nend", 0, ""}},
    {"$P\nmore", {"MarkTornBetweenBlocks", std::string(4086, ' ') + "1 2 3 4 17.5\r\nend",
     on_this_platform(prompts(1, 5) + "9\n") + "\r\nend", 0, ""}},
    {"$P\n$P\nmore", {"CtrlZInSecondBlock", "1 2 3 4 5\r\n" + std::string(5000, ' ') + "\x1a" "6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompt(1) + "\n") + "\x1a" "6 7 8 9 10\r\n", 0, on_this_platform(otsas)}},
    // Many blocks on.
    {"$P\n$P", {"MarksAfterLongGap", line_ends(40000) + "1 2 3 4 5\r\n6 7 8 9 10\r\n",
     on_this_platform(prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n"), 0, ""}},
    {"$P\n$P\nmore", {"LongLineThrownAway", std::string(150000, 'x') + "\r\n1 2 3 4 5\r\n6 7 8 9 10\r\nend\r\n",
     on_this_platform(prompt(1) + arv + prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n") + "\r\nend\r\n", 0, ""}},
    {"$P\nmore\necho end", {"EndOfInputLeavesNothing", "1 2 3\r\n",
     on_this_platform(prompts(1, 4) + "\nend\n"), 0, on_this_platform(otsas)}},
};
// clang-format on

class SharedInput : public Scratch, public testing::WithParamInterface<SharedRun> {};

// A batch file of these lines, `$P` the program, in the scratch directory.
// The program comes as its first argument: cmd.exe reads a batch file in the
// console's code page, not in the UTF-8 of a path beyond ASCII.
std::string batch_file(const fs::path& dir, std::string lines)
{
    replace_all(lines, "$P", "%1");
    replace_all(lines, "\n", "\r\n");
    std::ofstream(dir / "runs.bat", std::ios::binary) << "@echo off\r\n" << lines << "\r\n";
    return in_quotes(dir / "runs.bat") + " $P";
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

// Every row of a file, scored as the guide says: by the loop in a batch file
// of one's own, started as `score.bat < rows.txt`, and by the batch file in
// the zip, hinda.bat, given the file as a file dropped on it is given. The
// loop runs the program until a run fails, which the last run does: it finds
// the input at its end.
struct RowFile {
    const char* name;
    std::string input;
    std::string out; // of every run
    int scored;      // rows
};

// clang-format off
const RowFile row_files[] = {
    {"WindowsLineEnds", "1 2 3 4 5\r\n6 7 8 9 10\r\n11 12 13 14 15\r\n",
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n" + prompts(1, 5) + "39\n" + prompt(1) + "\n", 3},
    {"LineFeeds", "1 2 3 4 5\n6 7 8 9 10\n", prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n" + prompt(1) + "\n", 2},
    {"NoFinalLineBreak", "1 2 3 4 5\r\n6 7 8 9 10", prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n" + prompt(1) + "\n", 2},
    {"CtrlZMidFile", "1 2 3 4 5\r\n\x1a" "6 7 8 9 10\r\n", prompts(1, 5) + "9\n" + prompt(1) + "\n", 1},
    {"ByteOrderMark", "\xEF\xBB\xBF" "18 18.5 17 19 17.5\r\n6 7 8 9 10\r\n",
     prompts(1, 5) + "54\n" + prompts(1, 5) + "24\n" + prompt(1) + "\n", 2},
    {"RowWithRejection", "1 2 abc 3\r\n3 4 5\r\n6 7 8 9 10\r\n",
     prompts(1, 3) + arv + prompts(3, 5) + "9\n" + prompts(1, 5) + "24\n" + prompt(1) + "\n", 2},
    {"RowsFarApart", "1 2 3 4 5" + line_ends(30000) + "6 7 8 9 10" + line_ends(30000),
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n" + prompt(1) + "\n", 2},
};
// clang-format on

enum class Loop { OwnBatchFile, DropBatchFile };

class EveryRow : public Scratch, public testing::WithParamInterface<std::tuple<RowFile, Loop>> {};

// The zip's batch file beside a copy of the program, in a folder whose path
// has blanks and an Estonian letter, as a judge's folders have.
fs::path drop_batch_file(const fs::path& dir)
{
    const fs::path folder = dir / L"Hinded \u00fcle kahe"; // "marks over two"
    fs::create_directories(folder);
    fs::copy_file(from_utf8(HINDED_PATH), folder / "hinded.exe");
    fs::copy_file(from_utf8(HINDED_DROP_BATCH), folder / "hinda.bat");
    return folder / "hinda.bat";
}

// What the drop batch file writes after the last run, and when it waits.
const std::string ridu = "\nHinnatud ridu: ";
const std::string lopp = "Fail sai otsa: \"Sisend sai otsa\" kohe \"Sisesta 1. hinne:\" peale ei ole viga.\n"
                         "Akna sulgemiseks vajuta Enter\n";

TEST_P(EveryRow, OneRunEachUntilInputEnds)
{
    const auto& [rows, loop] = GetParam();
    if (loop == Loop::OwnBatchFile) {
        // The program as the first argument, as in batch_file().
        std::ofstream(dir / "score.bat", std::ios::binary)
            << "@echo off\r\n:next\r\n%1\r\nif not errorlevel 1 goto next\r\n";
        const Outcome outcome = run(in_quotes(dir / "score.bat") + " $P <$I", rows.input);
        EXPECT_EQ(outcome.out, on_this_platform(rows.out));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, on_this_platform(otsas));
    } else {
        const fs::path batch = drop_batch_file(dir);
        const fs::path marks = batch.parent_path() / L"read \u00fcks.txt"; // "rows one"
        std::ofstream(marks, std::ios::binary) << rows.input;
        // Its wait for a key reads standard input, here NUL, which ends at once.
        const Outcome outcome = run(in_quotes(batch) + " " + in_quotes(marks) + " <nul");
        EXPECT_EQ(outcome.out, on_this_platform(rows.out + ridu + std::to_string(rows.scored) + "\n" + lopp));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, on_this_platform(otsas));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, EveryRow,
                         testing::Combine(testing::ValuesIn(row_files),
                                          testing::Values(Loop::OwnBatchFile, Loop::DropBatchFile)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    (std::get<1>(test.param) == Loop::OwnBatchFile ? "_own" : "_drop");
                         });

// The drop batch file started with no file, with one that is not there, or
// with no hinded.exe beside it: one line that says what to do, the wait,
// and no run.
TEST_F(ProgramRun, DropBatchFileWithoutFile)
{
    const std::string batch = in_quotes(drop_batch_file(dir));
    Outcome outcome = run(batch + " <nul");
    EXPECT_EQ(outcome.out, on_this_platform("Lohista hinnete fail faili hinda.bat peale, cmd-s: hinda.bat hinded.txt\n"
                                            "Akna sulgemiseks vajuta Enter\n"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);

    outcome = run(batch + " \"puudub.txt\" <nul");
    EXPECT_EQ(outcome.out, on_this_platform("Faili ei ole: \"puudub.txt\"\nAkna sulgemiseks vajuta Enter\n"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);

    // Copied away from hinded.exe: it names the program it looked for, here
    // in a folder of the scratch directory, whose path ends the line.
    fs::create_directories(dir / "ilma");
    fs::copy_file(from_utf8(HINDED_DROP_BATCH), dir / "ilma" / "hinda.bat");
    std::ofstream(dir / "read.txt", std::ios::binary) << "1 2 3 4 5\r\n";
    outcome = run(in_quotes(dir / "ilma" / "hinda.bat") + " " + in_quotes(dir / "read.txt") + " <nul");
    const std::string start = "Programmi ei ole: \"";
    const std::string end = on_this_platform("\\ilma\\hinded.exe\"\nAkna sulgemiseks vajuta Enter\n");
    EXPECT_EQ(outcome.out.substr(0, start.size()), start) << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with(end)) << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
}

#else

// clang-format off
const SharedRun shared_runs[] = {
    {"{ $P; $P; } <$I", {"RowsScoredInTurn", "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P; cat; } <$I", {"RestOfFifthMarksLine", "18 18.5 17 19 17.5 and more\nnext\n",
     prompts(1, 5) + "54\n" + " and more\nnext\n", 0, ""}},
    {"{ $P; $P; } <$I", {"ByteOrderMarkBeforeFirstRow", "\xEF\xBB\xBF" "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P; $P; } <$I", {"DecimalCommaForFifthMark", "1 2 3 4 12,5 6\n12.5\n6 7 8 9 10\n",
     prompts(1, 5) + arv + prompt(5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P; $P; cat; } <$I", {"RejectionsBeforeMarks", "abc\n25 1 2 3 4 5 6\n7 8 9 10 11\n",
     prompt(1) + arv + prompt(1) + vahemik + prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n" + " 11\n", 0, ""}},
    // Past the first block the stream reads.
    {"{ $P; $P; } <$I", {"MarksAfterLongGap", std::string(20000, '\n') + "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\n" + prompts(1, 5) + "24\n", 0, ""}},
    {"{ $P >/dev/full; cat; } <$I", {"FailedWriteLeavesRest", "1 2 3 4 5 and more\n",
     " and more\n", 0, kirjutusviga}},
    {"{ $P; cat; echo end; } <$I", {"EndOfInputLeavesNothing", "1 2 3\n",
     prompts(1, 4) + "\nend\n", 0, otsas}},
    {"cat $I | { $P; cat; echo end; }", {"PipeScoresItsOneRow", "1 2 3 4 5\n6 7 8 9 10\n",
     prompts(1, 5) + "9\nend\n", 0, ""}},
};
// clang-format on

class SharedInput : public Scratch, public testing::WithParamInterface<SharedRun> {};

TEST_P(SharedInput, NextReaderStartsAfterWhatRunConsumed)
{
    const auto& [command, expected] = GetParam();
    expect_outcome(run(command, expected.input), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, SharedInput, testing::ValuesIn(shared_runs),
                         [](const auto& test) { return std::string(test.param.run.name); });

#endif

// What follows has no counterpart on Windows: /dev/full, a directory or a
// closed descriptor as a stream, and the peak memory of a child process.
#ifndef _WIN32

class ProgramOnPosix : public Scratch {};

// Standard input that cannot be read at all: a directory, a closed descriptor.
class UnreadableInput : public Scratch, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableInput, IsReadError)
{
    const Outcome outcome = run(GetParam());
    EXPECT_EQ(outcome.out, prompt(1) + "\n");
    EXPECT_EQ(outcome.err, lugemisviga);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(ProgramOnPosix, UnreadableInput, testing::Values("$P <.", "$P <&-"),
                         [](const auto& test) { return test.index == 0 ? "Directory" : "ClosedDescriptor"; });

TEST_F(ProgramOnPosix, FullOutputIsNoSuccess)
{
    const Outcome outcome = run("echo 1 2 3 4 5 | $P >/dev/full", dir);
    EXPECT_EQ(outcome.err, kirjutusviga);
    EXPECT_EQ(outcome.status, 1);
}

// The prompts are written and only the result line is not: the file may grow
// no further than the prompts (a file-size limit, with the signal that would
// otherwise end the program ignored), so the write of the result fails on
// its own. That is no success either.
TEST_F(ProgramOnPosix, ResultAloneUnwritableIsNoSuccess)
{
    const std::string written = prompts(1, 5);
    const Outcome outcome =
        run("trap '' XFSZ; prlimit --fsize=" + std::to_string(written.size()) + " $P <$I", "1 2 3 4 5\n");
    EXPECT_EQ(outcome.out, written);
    EXPECT_EQ(outcome.err, kirjutusviga);
    EXPECT_EQ(outcome.status, 1);
}

// A line that is thrown away is not held in memory: 64 MB of bytes that are
// no number and no line feed leave the program at a few megabytes.
TEST_F(ProgramOnPosix, LongUnreadableLineTakesLittleMemory)
{
    const Outcome outcome = run("head -c 67108864 /dev/zero | $P", dir);
    EXPECT_EQ(outcome.out, prompt(1) + arv + prompt(1) + "\n");
    EXPECT_EQ(outcome.err, otsas);
    EXPECT_EQ(outcome.status, 1);

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak of the largest child process, in KiB";
}

#endif

} // namespace
