// hinda --xlsx as a user runs it, its output redirected to a file: the
// workbook's bytes are the same on every run of the same marks file, as its
// document time is fixed; a file with a row past the last line a sheet
// holds writes nothing, one whose last line is that line writes its book;
// whatever fails, standard output gets nothing and standard error one
// message of the program's own, never the library's English; and the
// temporary folder is left as it was, the run's own folder in it gone. What
// the book holds, as spreadsheets read it, is tested in tests/spreadsheet
// by readers that no one here wrote; that the Windows build writes the
// Linux build's bytes, in the release test (tests/release/programs.sh),
// which has both builds.

#include "support/scratch.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

namespace {

// A zip file, which an Office Open XML book is, starts with a local header.
const std::string zip_start = "PK\x03\x04";

// Excel's last row: a row on the line before it keeps the header, the row,
// an empty row and the three of the total and counts within 1,048,576.
constexpr long long last_line_held = 1048571;

// A marks file of `blank_lines` blank lines and then one row.
std::string row_after_blank_lines(long long blank_lines)
{
    return std::string(static_cast<std::size_t>(blank_lines), '\n') + "1 2 3 4 5\n";
}

class Workbook : public Scratch {
protected:
    void SetUp() override
    {
        Scratch::SetUp();
        temporary = dir / "tmp";
        fs::create_directories(temporary);
        here = dir / "here";
        fs::create_directories(here);
    }

    // A file holding `bytes`, in a folder of a judge's.
    fs::path marks_file(const std::string& bytes) const
    {
        const fs::path folder = dir / from_utf8("Hinded \xC3\xBCle kahe"); // "marks over two"
        fs::create_directories(folder);
        fs::path file = folder / "hinded.txt";
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // `command`, which may be a list of commands, with `folder` as the
    // temporary folder that the runs take.
    static std::string with_temporary(const fs::path& folder, const std::string& command)
    {
#ifdef _WIN32
        const std::u8string name = folder.u8string();
        return "set \"TMP=" + windows_path(std::string(name.begin(), name.end())) + "\"&& " + command;
#else
        return "TMPDIR=" + in_quotes(folder) + "; export TMPDIR; " + command;
#endif
    }

    // hinda --xlsx on a file holding `bytes`, with the test's own temporary
    // folder, started in a folder of its own; what it writes sent on by `to`.
    Outcome book_of(const std::string& bytes, const std::string& to = "") const
    {
        const std::string book = "$S --xlsx " + in_quotes(marks_file(bytes)) + to;
#ifdef _WIN32
        const std::u8string folder = here.u8string();
        return run("cd /d \"" + windows_path(std::string(folder.begin(), folder.end())) + "\" && " +
                   with_temporary(temporary, book));
#else
        return run("cd " + in_quotes(here) + " && " + with_temporary(temporary, book));
#endif
    }

    // Whether the temporary folder and the folder the run started in are as
    // they were before it: empty.
    testing::AssertionResult temporary_left_empty() const
    {
        std::string left;
        for (const fs::path& folder : {temporary, here}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                left += " " + (entry.path().parent_path().filename() / entry.path().filename()).string();
            }
        }
        if (left.empty()) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "left:" << left;
    }

    fs::path temporary; // the runs' own temporary folder, in the scratch directory
    fs::path here;      // where they start
};

// Scored rows, half points among them, faulty ones and blank lines: the
// same bytes twice, a zip's, and the faulty rows' status.
TEST_F(Workbook, SameBytesOnEveryRun)
{
    const std::string marks = "18 18.5 17 19 17.5\r\n\r\n1 2 3 4 7.25\r\n18 25 17 19 17.5 16\r\n \t \r\nx\r\n\r\n";
    const Outcome once = book_of(marks);
    EXPECT_TRUE(temporary_left_empty());
    const Outcome again = book_of(marks);
    EXPECT_TRUE(temporary_left_empty());
    EXPECT_EQ(once.err, "");
    EXPECT_EQ(once.status, 1);
    ASSERT_TRUE(once.out.starts_with(zip_start)) << once.out.substr(0, 64);
    EXPECT_TRUE(once.out == again.out) << "the second run wrote other bytes";
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.status, 1);
}

// A row on the last line the sheet holds is written; the bytes differ from
// a book of the same row on line 1.
TEST_F(Workbook, RowOnTheLastLineASheetHolds)
{
    const Outcome last = book_of(row_after_blank_lines(last_line_held - 1));
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(last.status, 0);
    EXPECT_TRUE(last.out.starts_with(zip_start)) << last.out.substr(0, 64);
    EXPECT_TRUE(temporary_left_empty());
    EXPECT_NE(last.out, book_of(row_after_blank_lines(0)).out);
}

// What fails writes nothing on standard output, its one message on standard
// error, and leaves the temporary folder as it was.
struct Refused {
    const char* name;
    std::string bytes;   // the marks file's
    std::string to;      // where the output goes, after the command
    std::string message; // on standard error
};

class WorkbookRefused : public Workbook, public testing::WithParamInterface<Refused> {};

TEST_P(WorkbookRefused, NothingWrittenAndOneMessage)
{
    const Refused& refused = GetParam();
    expect_outcome(book_of(refused.bytes, refused.to), {"", refused.message, 1});
    EXPECT_TRUE(temporary_left_empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Runs, WorkbookRefused, testing::Values(
    // Line 1,048,572 is the first that the sheet cannot hold; the rows
    // before it are not written either.
    Refused{"RowPastTheLastLine", row_after_blank_lines(last_line_held), "", liiga_palju_ridu},
    Refused{"RowsUpToPastTheLastLine", "1 2 3 4 5\n" + row_after_blank_lines(last_line_held - 1), "",
            liiga_palju_ridu},
    // (nothing is put in the book before a file is known to be no UTF-16)
    Refused{"Utf16", std::string("\xFF\xFE" "1\0 \0", 6), "", utf16},
    Refused{"NoRows", "\r\n \r\n", "", ridu_ei_ole}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

#ifndef _WIN32
// Where the book cannot be written: to /dev/full; a file-size limit, which
// the library's own writes meet, whose failures it reports in English on
// standard error (none of its words reach the user, and the run's folder
// goes); a temporary folder that cannot be written, or is none.
INSTANTIATE_TEST_SUITE_P(Posix, WorkbookRefused,
                         testing::Values(Refused{"OutputFull", "1 2 3 4 5\n", " >/dev/full", tulemusi_ei_kirjutatud}),
                         [](const auto& test) { return std::string(test.param.name); });

// A file-size limit that the library's writes meet: on a small book, those
// of its closing, which it reports in English; on 20,000 rows, those of its
// temporary file of rows (88 bytes a row), which it does not check, past
// 1,000,000 bytes, while their book, deflated, would be a fifth of that.
struct SizeLimit {
    const char* name;
    int rows;
    std::size_t limit;
};

class FileSizeLimit : public Workbook, public testing::WithParamInterface<SizeLimit> {};

TEST_P(FileSizeLimit, NothingWrittenAndNoWordOfTheLibrarys)
{
    std::string bytes;
    for (int i = 0; i < GetParam().rows; ++i) {
        bytes += i % 3 == 2 ? "7.25\n" : "18 18.5 17 19 17.5\n";
    }
    const std::string command = "$S --xlsx " + in_quotes(marks_file(bytes));
    expect_outcome(run(with_temporary(temporary, with_file_size_limit(GetParam().limit, command))),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_TRUE(temporary_left_empty());
}

INSTANTIATE_TEST_SUITE_P(Workbook, FileSizeLimit,
                         testing::Values(SizeLimit{"BooksClosing", 3, 1024},
                                         SizeLimit{"TemporaryFileOfRows", 20000, 1000000}),
                         [](const auto& test) { return std::string(test.param.name); });

// A file-size limit that the library's file of rows keeps within, and its
// copy into the sheet's part of the zip does not (205 rows of five marks:
// about 14 KB of rows, 15,065 bytes of the sheet's part), as a disk that
// fills then: the part would go into the zip cut short, a workbook that no
// spreadsheet opens, were its writes not looked at.
TEST_F(Workbook, SheetsPartCutShortIsAWriteError)
{
    std::string bytes;
    for (int i = 0; i < 205; ++i) {
        bytes += "18 18.5 17 19 17.5\n";
    }
    const std::string command = "$S --xlsx " + in_quotes(marks_file(bytes)) + " >" + in_quotes(dir / "output");
    expect_outcome(run(with_temporary(temporary, with_file_size_limit(14336, command))),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_TRUE(temporary_left_empty());
}

// Standard output that a file-size limit cuts short in the book's last
// bytes, while the book itself, in the run's folder, is within it: the
// output is a file that holds 100,000 bytes already, appended to.
TEST_F(Workbook, OutputCutShortIsAWriteError)
{
    const fs::path marks = marks_file("1 2 3 4 5\n");
    const std::size_t book = book_of("1 2 3 4 5\n").out.size();
    ASSERT_GT(book, 1000U);
    const fs::path output = dir / "output";
    std::ofstream(output, std::ios::binary) << std::string(100000, 'x');
    const std::string command = "$S --xlsx " + in_quotes(marks) + " >>" + in_quotes(output);
    expect_outcome(run(with_temporary(temporary, with_file_size_limit(100000 + book - 100, command))),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(fs::file_size(output), 100000 + book - 100);
    EXPECT_TRUE(temporary_left_empty());
}

// The ways a write ends a run by itself, which hinda --xlsx takes as the
// write's failure, so that its folder goes: a reader gone from the pipe of
// its output (SIGPIPE, given back its default action by Python, whose end
// of the pipe is closed before the run starts), and a file-size limit
// (SIGXFSZ) on its output.
TEST_F(Workbook, WriteSignalsLeaveNothing)
{
    const fs::path marks = marks_file("1 2 3 4 5\n");
    expect_outcome(run(with_temporary(temporary, "/usr/bin/python3 -c 'import os, subprocess, sys\n"
                                                 "r, w = os.pipe(); os.close(r)\n"
                                                 "sys.exit(subprocess.call(sys.argv[1:], stdout=w))' $S --xlsx " +
                                                     in_quotes(marks))),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_TRUE(temporary_left_empty());
    expect_outcome(run(with_temporary(temporary, "ulimit -c 0; prlimit --fsize=1000 $S --xlsx " + in_quotes(marks) +
                                                     " >" + in_quotes(dir / "output"))),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_TRUE(temporary_left_empty());
}

class UnwritableTemporary : public Workbook, public testing::WithParamInterface<const char*> {};

// (run in a folder of its own, where it makes no folder in the place of the
// temporary one)
TEST_P(UnwritableTemporary, IsAWriteError)
{
    const fs::path file = marks_file("1 2 3 4 5\n");
    expect_outcome(run("cd " + in_quotes(here) + " && " + with_temporary(GetParam(), "$S --xlsx " + in_quotes(file))),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_TRUE(fs::is_empty(here));
}

INSTANTIATE_TEST_SUITE_P(Workbook, UnwritableTemporary, testing::Values("/proc", "/nonexistent/tmp"),
                         [](const auto& test) { return test.index == 0 ? "ReadOnly" : "Missing"; });
#endif

#if !defined(_WIN32) && !defined(HINDED_EMULATOR)
// A file of Excel's 1,048,576 rows, every line one: the rows up to the last
// line held went to the library's temporary file, which goes with the rest.
// (Natively alone: an emulator takes minutes over so many rows.)
std::string every_line_a_row()
{
    std::string bytes;
    for (long long i = 0; i < 1048576; ++i) {
        bytes += "18 18.5 17 19 17.5\n";
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Native, WorkbookRefused,
                         testing::Values(Refused{"EveryLineARow", every_line_a_row(), "", liiga_palju_ridu}),
                         [](const auto& test) { return std::string(test.param.name); });
#endif

#if !defined(_WIN32) && !defined(HINDED_EMULATOR)
// The run's own folder, as strace sees it made: in the temporary folder,
// named hinda-tooraamat and six letters of mkdtemp's, for the user alone;
// it goes at the end (above), so only a trace of the run can see it. Where
// strace is missing or cannot trace, the test is left out with a note (in
// CI, which installs strace, a missing one fails).
TEST_F(Workbook, RunsOwnFolderInTheTemporaryFolder)
{
    const char* const ci = std::getenv("CI");
    const bool installed = std::system("command -v strace >/dev/null 2>&1") == 0;
    ASSERT_FALSE(!installed && ci != nullptr && std::string(ci) == "true") << "strace is missing";
    if (!installed || std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
        std::ofstream(fs::path(testing::TempDir()) / "Workbook.RunsOwnFolderInTheTemporaryFolder.notes")
            << "not tried: the workbook's folder as it is made (strace is missing, or cannot trace here)\n";
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const fs::path log = dir / "calls";
    // (LeakSanitizer, in a build with the sanitizers, cannot run under a tracer.)
    const Outcome outcome =
        run(with_temporary(temporary, "ASAN_OPTIONS=detect_leaks=0 strace -qq -o " + in_quotes(log) +
                                          " -e trace=mkdir,mkdirat $S --xlsx " + in_quotes(marks_file("1 2 3 4 5\n"))));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.starts_with(zip_start));
    EXPECT_TRUE(temporary_left_empty());
    const std::u8string folder = temporary.u8string();
    const std::string quoted =
        std::regex_replace(std::string(folder.begin(), folder.end()), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    EXPECT_TRUE(std::regex_match(
        slurp(log), std::regex("mkdir\\(\"" + quoted + "/hinda-tooraamat\\.[A-Za-z0-9]{6}\", 0700\\) = 0\n")))
        << slurp(log);
}
#endif

#if !defined(_WIN32) && !defined(HINDED_EMULATOR) && !defined(HINDED_SANITIZED)
// The rows go to the library's temporary file as they come, so that a
// million of them take little memory: the peak that GNU time reports, of
// the native program alone (an emulator's or the sanitizers' own memory
// would be counted with it).
TEST_F(Workbook, MillionRowsTakeLittleMemory)
{
    const char* const ci = std::getenv("CI");
    const bool installed = fs::exists("/usr/bin/time");
    ASSERT_FALSE(!installed && ci != nullptr && std::string(ci) == "true") << "/usr/bin/time is missing";
    if (!installed) {
        std::ofstream(fs::path(testing::TempDir()) / "Workbook.MillionRowsTakeLittleMemory.notes")
            << "not tried: the memory of a workbook of 1,000,000 rows (/usr/bin/time is missing: Debian's time)\n";
        GTEST_SKIP() << "/usr/bin/time is missing";
    }
    std::string bytes;
    for (int i = 0; i < 1000000; ++i) {
        bytes += i % 10 == 9 ? "1 2 3\r\n" : "18 18.5 17 " + std::to_string(i % 21) + " 17.5\r\n";
    }
    const fs::path measured = dir / "time";
    const Outcome outcome = run(with_temporary(temporary, "/usr/bin/time -v -o " + in_quotes(measured) + " $S --xlsx " +
                                                              in_quotes(marks_file(bytes)) + " >/dev/null"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(temporary_left_empty());
    std::smatch peak;
    const std::string report = slurp(measured);
    ASSERT_TRUE(std::regex_search(report, peak, std::regex("Maximum resident set size \\(kbytes\\): ([0-9]+)")))
        << report;
    EXPECT_LE(std::stoll(peak[1]), 16 * 1024) << "the peak, in KiB";
    std::cout << "peak memory: " << peak[1] << " KiB\n";
}
#endif

} // namespace
