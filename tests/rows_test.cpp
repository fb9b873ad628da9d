// The row scorer, hinda, on files of rows: each row is scored on its own, so
// whatever one row holds, every other row's result is what it would be
// alone, and each row is listed by its line in the file, with its result or
// with what is wrong and no result. The file lies in a folder whose path has
// blanks and an Estonian letter, as a judge's folders have, and is named on
// the command line, as Explorer names a file dropped on the scorer.

#include "support/row_files.h"
#include "support/scratch.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// What the scorer writes for a file of these lines, and its status.
Outcome listed(const std::vector<FileLine>& lines)
{
    Outcome expected{rows_listed(lines), "", 0};
    long long results = 0;
    std::string numbers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto n = static_cast<long long>(i) + 1;
        if (lines[i].listed.empty()) {
            continue;
        }
        if (lines[i].faulty) {
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        } else {
            ++results;
        }
    }
    expected.out += hinnatud_ridu(results) + (numbers.empty() ? vigaseid_ei_ole : vigased_read(numbers));
    expected.status = numbers.empty() ? 0 : 1;
    return expected;
}

class RowScorer : public Scratch {
protected:
    // A file holding `bytes`, in a folder of a judge's.
    fs::path marks_file(const std::string& bytes) const
    {
        const fs::path folder = dir / from_utf8("Hinded \xC3\xBCle kahe"); // "marks over two"
        fs::create_directories(folder);
        fs::path file = folder / from_utf8("read \xC3\xBCks.txt"); // "rows one"
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // The scorer run on a file holding `bytes`, its output sent on by `to`.
    Outcome score(const std::string& bytes, const std::string& to = "") const
    {
        return run("$S " + in_quotes(marks_file(bytes)) + to);
    }
};

// ---- One faulty row, first, in the middle or last among good ones: the
// good rows' results are those they have alone, and the faulty one is named.

class FaultyRow : public RowScorer,
                  public testing::WithParamInterface<std::tuple<std::pair<const char*, FileLine>, int>> {};

TEST_P(FaultyRow, ChangesNoOtherRow)
{
    const auto& [row, place] = GetParam();
    std::vector<FileLine> lines = {first, second};
    lines.insert(lines.begin() + place, row.second);
    expect_outcome(score(file_of(lines)), listed(lines));
}

std::string faulty_row_name(const testing::TestParamInfo<FaultyRow::ParamType>& test)
{
    const char* const places[] = {"_first", "_middle", "_last"};
    return std::string(std::get<0>(test.param).first) + places[std::get<1>(test.param)];
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultyRow, testing::Combine(testing::ValuesIn(faulty_rows), testing::Values(0, 1, 2)),
                         faulty_row_name);

class RowFiles : public RowScorer, public testing::WithParamInterface<RowFile> {};

TEST_P(RowFiles, EveryRowScoredAlone)
{
    const RowFile& file = GetParam();
    expect_outcome(score(file.bytes), listed(file.lines));
    // Where a shell would have run its commands: the run's own folder.
    EXPECT_FALSE(fs::exists("ran.txt"));
}

INSTANTIATE_TEST_SUITE_P(Files, RowFiles, testing::ValuesIn(row_files),
                         [](const auto& test) { return std::string(test.param.name); });

// For a spreadsheet, row for row: the same rows with the same words, each
// on the sheet's row of its line. The bytes are the same on every system,
// CR LF written as they are, and no summary is added.
class RowFilesForSheet : public RowScorer, public testing::WithParamInterface<RowFile> {};

TEST_P(RowFilesForSheet, EveryLineOnItsRow)
{
    const RowFile& file = GetParam();
    const Outcome outcome = run("$S --csv " + in_quotes(marks_file(file.bytes)));
    EXPECT_EQ(outcome.out, csv_of(file.lines));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, listed(file.lines).status);
}

INSTANTIATE_TEST_SUITE_P(Files, RowFilesForSheet, testing::ValuesIn(row_files),
                         [](const auto& test) { return std::string(test.param.name); });

// A file far larger than any block it is read in: every line counted, and
// a faulty row deep in it found.
TEST_F(RowScorer, LargeFile)
{
    std::vector<FileLine> lines;
    lines.reserve(60000);
    for (int i = 0; i < 60000; ++i) {
        lines.push_back(i % 7 == 3 ? blank("") : (i == 45678 ? faulty("1 2", faults({otsas})) : third));
    }
    expect_outcome(score(file_of(lines, "\n")), listed(lines));
}

// The summary names the first twenty faulty rows and counts the rest, so
// that it stays one line, and what the scorer keeps does not grow with them.
TEST_F(RowScorer, ManyFaultyRows)
{
    std::vector<FileLine> lines(25, faulty("1 2", faults({otsas})));
    lines.push_back(first);
    Outcome expected = listed(lines);
    const std::string named = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20";
    replace_all(expected.out, vigased_read(named + ", 21, 22, 23, 24, 25"), vigased_read(named + " ja veel 5"));
    expect_outcome(score(file_of(lines)), expected);
}

// ---- Files with no rows, and files that are no marks file.

struct NotRows {
    const char* name;
    std::string bytes;
    std::string err;
};

class NoRows : public RowScorer, public testing::WithParamInterface<NotRows> {};

TEST_P(NoRows, SaysWhy)
{
    expect_outcome(score(GetParam().bytes), {"", GetParam().err, 1});
    expect_outcome(run("$S --csv " + in_quotes(marks_file(GetParam().bytes))), {"", GetParam().err, 1});
}

// Windows PowerShell 5.1 writes UTF-16 with `>`: refused as a whole, with
// no row shown.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, NoRows, testing::Values(
    NotRows{"Empty", "", ridu_ei_ole},
    NotRows{"BlankLines", " \r\n\t\r\n\r\n", ridu_ei_ole},
    NotRows{"ByteOrderMarkOnly", "\xEF\xBB\xBF", ridu_ei_ole},
    NotRows{"CtrlZOnly", "\x1a", ridu_ei_ole},
    NotRows{"Utf16LittleEndian", in_utf16(file_of({first, second}), false), utf16},
    NotRows{"Utf16BigEndian", in_utf16(file_of({first, second}), true), utf16},
    // Without a byte order mark, UTF-16 is known by its NUL in every other byte.
    NotRows{"Utf16LittleEndianWithoutMark", in_utf16(file_of({first, second}), false, false), utf16},
    NotRows{"Utf16BigEndianWithoutMark", in_utf16(file_of({first, second}), true, false), utf16}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// ---- Each scored row's result is what a run of the program gives on that
// row alone.

TEST_F(RowScorer, ResultsAreThoseOfTheProgram)
{
    const std::string rows[] = {
        "18 18.5 17 19 17.5", "15.5 16 17 16.5 18",      "20 20 20 20 20",       "0 0 0 0 0",          "10 10 20 20 15",
        "-0 -0 -0 -0 -0",     "1e1 +5 -0 20 0.50000001", "25 3 7.25 12 -0 20 9", "18 25 17 19 17.5 16"};
    std::vector<FileLine> lines;
    for (const std::string& row : rows) {
        const Outcome alone = run("$P <$I", row + "\n");
        ASSERT_EQ(alone.status, 0) << row;
        const std::string::size_type last = alone.out.rfind(prompt(5));
        ASSERT_NE(last, std::string::npos) << row;
        std::string result = alone.out.substr(last + prompt(5).size());
        result.erase(result.find_first_of("\r\n"));
        lines.push_back(scored(row, result));
    }
    expect_outcome(score(file_of(lines)), listed(lines));
}

// ---- What the scorer needs: one file that it can read, and a place to
// write its list. It needs no other program and no other file. Only
// "--help", "--version" and "--" are its own; after "--" every name is a
// file's, and so is every other name, one that begins with "-" too.

struct Call {
    const char* name;
    const char* arguments;
    Outcome expected;
};

class Calls : public RowScorer, public testing::WithParamInterface<Call> {};

TEST_P(Calls, SayWhatIsWrong)
{
    // Files whose names a call could take for its options, in the folder it runs in.
    for (const char* name : {"-rida.txt", "+rida.txt", "--help", "--version", "--csv"}) {
        std::ofstream(dir / name, std::ios::binary) << first.text << "\n";
    }
#ifdef _WIN32
    const std::string in_folder = "cd /d " + in_quotes(dir) + " && ";
#else
    const std::string in_folder = "cd " + in_quotes(dir) + " && ";
#endif
    expect_outcome(run(in_folder + "$S " + GetParam().arguments), GetParam().expected);
}

const Outcome first_listed = listed({first});
const Outcome version = {"hinda " HINDED_VERSION "\n", "", 0};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Arguments, Calls, testing::Values(
    Call{"NoFile", "", {"", kasutus, 2}},
    Call{"TwoFiles", "$I $I", {"", kasutus, 2}},
    Call{"MissingFile", "puudub.txt", {"", ei_avanenud("puudub.txt", faili_ei_ole), 1}},
    Call{"Help", "--help", {abi_tekst, "", 0}},
    Call{"HelpBeforeFile", "--help $I", {abi_tekst, "", 0}},
    Call{"HelpAfterFile", "$I --help", {abi_tekst, "", 0}},
    Call{"Version", "--version", version},
    Call{"VersionAfterFile", "$I --version", version},
    Call{"HelpOverVersion", "--version --help", {abi_tekst, "", 0}},
    Call{"SheetWithoutFile", "--csv", {"", kasutus, 2}},
    Call{"DashFile", "-rida.txt", first_listed},
    // Sorted before the options' names, and no option either.
    Call{"PlusFile", "+rida.txt", first_listed},
    Call{"DashFileAfterDoubleDash", "-- -rida.txt", first_listed},
    Call{"HelpFileAfterDoubleDash", "-- --help", first_listed},
    Call{"VersionFileAfterDoubleDash", "-- --version", first_listed},
    Call{"SheetFileAfterDoubleDash", "-- --csv", first_listed},
    Call{"DoubleDashAlone", "--", {"", kasutus, 2}},
    Call{"SecondDoubleDashIsFile", "-- --", {"", ei_avanenud("--", faili_ei_ole), 1}}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

TEST_F(RowScorer, AloneInAnEmptyFolder)
{
    fs::create_directories(dir / "ilma");
    const fs::path alone = dir / "ilma" / from_utf8(HINDA_PATH).filename();
    fs::copy_file(from_utf8(HINDA_PATH), alone);
    const std::vector<FileLine> lines = {first, faulty("1 2 3 4 5 6", faults({liigne}))};
    const std::u8string path = alone.u8string();
    expect_outcome(run(shell_name({path.begin(), path.end()}) + " " + in_quotes(marks_file(file_of(lines)))),
                   listed(lines));
}

// ---- A marks file that cannot be read: both scorers name it as it was
// given and say why, and a list that would be read back as rows (standard
// output appended to the marks file itself) is refused before any row is
// read. The folder is left as it was: no results' file, the marks unchanged.

struct Refused {
    const char* name;
    const char* command; // `$X` the scorer, in a folder that holds hinded.txt and the folder kaust
    std::string err;
};

class FileRefused : public RowScorer, public testing::WithParamInterface<Refused> {};

TEST_P(FileRefused, NamedWithWhy)
{
    const fs::path folder = dir / "Hinded";
    fs::create_directories(folder / "kaust");
    std::ofstream(folder / "hinded.txt", std::ios::binary) << file_of({first});
    const std::map<fs::path, std::string> before = listing(folder);
#ifdef _WIN32
    const std::string in_folder = "cd /d " + in_quotes(folder) + " && ";
#else
    const std::string in_folder = "cd " + in_quotes(folder) + " && ";
#endif
    for (const char* program : {"$S", "$T"}) {
        std::string command = GetParam().command;
        replace_all(command, "$X", program);
        expect_outcome(run(in_folder + command), {"", GetParam().err, 1});
        EXPECT_EQ(listing(folder), before) << program;
    }
}

const Refused refusals[] = {
    {"Missing", "$X puudub.txt", ei_avanenud("puudub.txt", faili_ei_ole)},
    {"FolderMissing", "$X puudub/hinded.txt", ei_avanenud("puudub/hinded.txt", faili_ei_ole)},
    {"Folder", "$X kaust", ei_avanenud("kaust", on_kaust)},
#ifndef _WIN32
    // In parentheses, so that the run's own redirections come first. Wine's
    // cmd takes no redirection inside them: under wine, standard output is
    // the marks file in windows_console_test.
    {"OwnOutput", "($X hinded.txt >>hinded.txt)", ei_hinnatud("hinded.txt")},
    // Standard input closed: the marks file takes its descriptor, 0.
    {"OwnOutputInputClosed", "($X hinded.txt <&- >>hinded.txt)", ei_hinnatud("hinded.txt")},
#endif
};

INSTANTIATE_TEST_SUITE_P(Files, FileRefused, testing::ValuesIn(refusals),
                         [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
// A device may be standard output and the marks file at once: /dev/null
// holds no rows, and nothing read from it comes back.
TEST_F(RowScorer, DeviceIsNoOwnOutput)
{
    expect_outcome(run("$S /dev/null >/dev/null"), {"", ridu_ei_ole, 1});
}

// A file without read permission, for a user who is not root: root's runs
// become nobody through setpriv. Where the system refuses that, or nobody
// cannot run the scorer from here, the test is left out and says so.
TEST_F(RowScorer, FileWithoutPermission)
{
    std::string as_user;
    if (geteuid() == 0) {
        as_user = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        if (run(as_user + "$S --version").status != 0) {
            std::ofstream(fs::path(testing::TempDir()) / "RowScorer.FileWithoutPermission.notes")
                << "not tried: a file without read permission (root cannot run the scorer as nobody here)\n";
            GTEST_SKIP() << "root cannot run the scorer as nobody here";
        }
    }
    const fs::path file = marks_file(file_of({first}));
    fs::permissions(file, fs::perms::owner_write);
    for (const char* program : {"$S ", "$T "}) {
        expect_outcome(run(as_user + program + in_quotes(file)), {"", ei_avanenud(shown_name(file), puudub_luba), 1});
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    // A marks file that can be read, in a folder the user may not write:
    // no results' file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(file.parent_path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string no_results = ei_saanud_luua("read \xC3\xBCks-tulemused.csv", puudub_luba);
    expect_outcome(run(as_user + "$T " + in_quotes(file)), {"", no_results, 1});
    fs::permissions(file.parent_path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

#ifndef HINDED_EMULATOR
// A read error at once, which needs no tracer: procfs' memory of the
// process itself, read at address 0, which is never mapped. (Under
// qemu-user, /proc/self is the emulator's.)
TEST_F(RowScorer, ReadErrorAtOnce)
{
    for (const char* program : {"$S ", "$T "}) {
        expect_outcome(run(program + std::string("/proc/self/mem")), {"", ei_loetud("/proc/self/mem", io_error), 1});
    }
}

// Whether strace can trace here. strace missing is a tool the test command
// installs, and in CI an error; a system that refuses to let a program be
// traced (a container without ptrace) leaves the test out, as the system's
// refusals do. A test left out says in its notes what it would have tried.
bool strace_works(const char* test, const char* what)
{
    const bool installed = std::system("command -v strace >/dev/null 2>&1") == 0;
    const char* const ci = std::getenv("CI");
    EXPECT_FALSE(!installed && ci != nullptr && std::string(ci) == "true") << "strace is missing";
    if (installed && std::system("strace -o /dev/null true >/dev/null 2>&1") == 0) {
        return true;
    }
    const std::string why = installed ? "this system does not let strace trace" : "strace is missing";
    std::ofstream(fs::path(testing::TempDir()) / (std::string(test) + ".notes"))
        << "not tried: " << what << " (" << why << ")\n";
    return false;
}

// A read error after the first rows, made by strace, which fails the second
// read of the file: the rows whose lines were read are listed, and the
// message comes after them on one stream, with no summary.
TEST_F(RowScorer, ReadErrorAfterRows)
{
    if (!strace_works("RowScorer.ReadErrorAfterRows", "a read error after the first rows")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const fs::path file = marks_file("1 2 3 4 5\n6 7 8 9 10\nx\n");
    const fs::path both = dir / "both";
    const std::string file_name = in_quotes(file);
    // (LeakSanitizer, in a build with the sanitizers, cannot run under a tracer.)
    expect_outcome(run("ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P " + file_name +
                       " -e trace=read -e inject=read:error=EIO:when=2 $S " + file_name + " >" + in_quotes(both) +
                       " 2>&1"),
                   {"", "", 1});
    EXPECT_EQ(slurp(both),
              rows_listed({first, second, faulty("", faults({arv, otsas}))}) + ei_loetud(shown_name(file), io_error));
}
#endif

// ---- hinda-tabel, which writes the results for a sheet beside the marks
// file (its drops under wine are in windows_console_test): its list, then
// the results' name; and whatever fails once it has created their file
// removes it, so that the folder holds what it held before.

class SheetBeside : public RowScorer {
protected:
    void SetUp() override
    {
        RowScorer::SetUp();
        marks = marks_file(file_of(lines));
    }

    // The marks file's folder where a run leaves nothing: the marks file
    // alone, holding `bytes`.
    std::map<fs::path, std::string> only_marks(const std::string& bytes) const
    {
        return {{from_utf8(marks_name), bytes}};
    }

    const std::vector<FileLine> lines = {first, blank(""), faulty("1 2 3 4 5 6", faults({liigne}))};
    fs::path marks;
    const std::string marks_name = "read \xC3\xBCks.txt";
    const std::string results_name = "read \xC3\xBCks-tulemused.csv";
};

TEST_F(SheetBeside, ListThenItsName)
{
    Outcome expected = listed(lines);
    expected.out += tulemused_failis(results_name);
    expect_outcome(run("$T " + in_quotes(marks)), expected);
    std::map<fs::path, std::string> expected_folder = only_marks(file_of(lines));
    expected_folder[from_utf8(results_name)] = csv_of(lines);
    EXPECT_EQ(listing(marks.parent_path()), expected_folder);
}

// Standard output closed, and the sheet's file over a file-size limit as on
// a full disk: 32 bytes, which the message takes and the sheet's 63 do not,
// its list to /dev/null, which has no limit.
TEST_F(SheetBeside, WriteFailureRemovesIt)
{
    for (const std::string& command :
         {"$T " + in_quotes(marks) + " >&-", with_file_size_limit(32, "$T " + in_quotes(marks) + " >/dev/null")}) {
        expect_outcome(run(command), {"", tulemusi_ei_kirjutatud, 1});
        EXPECT_EQ(listing(marks.parent_path()), only_marks(file_of(lines))) << command;
    }
}

// A sheet larger than the block the file is written in, a few times over,
// written whole; and with a file-size limit as on a disk that fills in the
// middle of it, removed.
TEST_F(SheetBeside, LargeSheet)
{
    const std::vector<FileLine> many = many_rows();
    const fs::path large = marks_file(file_of(many));
    const fs::path results = large.parent_path() / from_utf8(results_name);
    const std::string sheet = csv_of(many);
    ASSERT_GT(sheet.size(), 3U * 65536);
    EXPECT_EQ(run("$T " + in_quotes(large) + " >/dev/null").status, 1);
    EXPECT_EQ(slurp(results), sheet);
    fs::remove(results);
    expect_outcome(run(with_file_size_limit(100000, "$T " + in_quotes(large) + " >/dev/null")),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(listing(large.parent_path()), only_marks(file_of(many)));
}

// A marks file that is a pipe (a FIFO) is read once: it cannot be read a
// second time, which is a read error, and the file made for the sheet goes.
TEST_F(SheetBeside, PipeCannotBeReadAgain)
{
    const fs::path folder = dir / "toru";
    fs::create_directory(folder);
    const fs::path pipe = folder / "hinded.txt";
    ASSERT_EQ(run("mkfifo " + in_quotes(pipe)).status, 0);
    expect_outcome(run("printf '1 2 3 4 5\\n' >" + in_quotes(pipe) + " & $T " + in_quotes(pipe)),
                   {"", ei_loetud(shown_name(pipe), illegal_seek), 1});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

#ifndef HINDED_EMULATOR
// A folder that cannot be written, for root too: /dev/fd, procfs' table of
// the run's open files, where the marks file is /dev/fd/3. (Under
// qemu-user, /proc/self is the emulator's own.)
TEST_F(SheetBeside, UnwritableFolder)
{
    expect_outcome(run("$T /dev/fd/3 3<" + in_quotes(marks)), {"", ei_saanud_luua("3-tulemused.csv", no_such_file), 1});
    EXPECT_EQ(listing(marks.parent_path()), only_marks(file_of(lines)));
}

// The file is read twice, to check it and then to score it. strace fails
// the first read of the second time (the third read of the file, after its
// content and its end), once the results' file was created: with a read
// error, and with the end of the file, as if it had been emptied since.
struct AfterCreation {
    const char* name;
    const char* injected; // into that read
    std::string message;  // "$M" for the marks file's name as shown
};

class SheetRemoved : public SheetBeside, public testing::WithParamInterface<AfterCreation> {};

TEST_P(SheetRemoved, WhenTheSecondReadFails)
{
    if (!strace_works("SheetRemoved.WhenTheSecondReadFails", "a failure after the sheet's file was created")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const std::string file_name = in_quotes(marks);
    std::string message = GetParam().message;
    replace_all(message, "$M", shown_name(marks));
    expect_outcome(run("ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P " + file_name +
                       " -e trace=read -e inject=read:" + GetParam().injected + ":when=3 $T " + file_name),
                   {"", message, 1});
    EXPECT_EQ(listing(marks.parent_path()), only_marks(file_of(lines)));
}

INSTANTIATE_TEST_SUITE_P(Failures, SheetRemoved,
                         testing::Values(AfterCreation{"ReadError", "error=EIO", ei_loetud("$M", io_error)},
                                         AfterCreation{"NoRowsLeft", "retval=0", ridu_ei_ole}),
                         [](const auto& test) { return std::string(test.param.name); });

// A file put in the place of the one made, after it was made and before a
// failure removes it, is left alone: only the file the run made is removed.
// strace stops the run at the second time's first read (which it fails),
// and the test puts another file under the results' name meanwhile.
TEST_F(SheetBeside, OtherFileInItsPlaceLeftAlone)
{
    if (!strace_works("SheetBeside.OtherFileInItsPlaceLeftAlone", "a file put in the place of the one made")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const std::string log = in_quotes(dir / "calls");
    const fs::path results = marks.parent_path() / from_utf8(results_name);
    const std::string other = in_quotes(dir / "other");
    // The run stops where strace has said so; the wait for that is bounded,
    // so that a strace that cannot stop it ends the test in a failure.
    const std::string script = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + log + " -P " + in_quotes(marks) +
                               " -e trace=read -e inject=read:error=EIO:signal=SIGSTOP:when=3 $T " + in_quotes(marks) +
                               " &\n" + "n=0; until grep -qs 'stopped by SIGSTOP' " + log +
                               " || [ $n -ge 6000 ]; do sleep 0.01; n=$((n + 1)); done\n" + "printf other >" + other +
                               " && mv " + other + " " + in_quotes(results) + "\n" +
                               "kill -CONT $(awk '/stopped by SIGSTOP/ { print $1 }' " + log + ")\n" + "wait $!\n";
    expect_outcome(run(script), {"", ei_loetud(shown_name(marks), io_error), 1});
    EXPECT_EQ(slurp(results), "other");
    EXPECT_EQ(slurp(marks), file_of(lines));
}

// Nothing is written over: the results' name is used once, in the call that
// creates the file only where nothing is, and the file is written through
// what that call opened. A second open by the name could write over a file
// put there in between.
TEST_F(SheetBeside, NameUsedOnceToCreate)
{
    if (!strace_works("SheetBeside.NameUsedOnceToCreate", "the calls that use the results' name")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const fs::path calls = dir / "calls";
    const fs::path results = marks.parent_path() / from_utf8(results_name);
    expect_outcome(run("ASAN_OPTIONS=detect_leaks=0 strace -qq -f -o " + in_quotes(calls) + " -P " +
                       in_quotes(results) + " -e trace=%file $T " + in_quotes(marks) + " >/dev/null"),
                   {"", "", 1});
    std::istringstream log(slurp(calls));
    std::vector<std::string> used;
    for (std::string line; std::getline(log, line);) {
        // strace names the file by what it was opened as, too: only the
        // calls given its name count.
        if (line.find("-tulemused.csv\"") != std::string::npos) {
            used.push_back(line);
        }
    }
    ASSERT_EQ(used.size(), 1U) << slurp(calls);
    EXPECT_NE(used.front().find("O_CREAT|O_EXCL"), std::string::npos) << used.front();
    EXPECT_EQ(slurp(results), csv_of(lines));
}
#endif

// ---- hinda-tabel's calls, and what it meets at the results' name: the
// marks file's folder compared before and after, every name in it and every
// file's bytes. (Its drops under wine are in windows_console_test.)

// What lies at the results' name before the run.
enum class Taken { nothing, file, folder, dangling_link };

struct SheetCall {
    const char* name;
    std::string file;    // the marks file's name, in UTF-8
    std::string bytes;   // its bytes
    std::string results; // the results' name
    Taken taken;
    std::string arguments; // `$M` the marks file's path, `$D` its folder's
    Outcome expected;
    std::string sheet; // the results' file the run leaves; "" for none
};

class SheetCalls : public RowScorer, public testing::WithParamInterface<SheetCall> {};

TEST_P(SheetCalls, WriteBesideNeverOver)
{
    const SheetCall& call = GetParam();
    const fs::path folder = dir / from_utf8("Hinded \xC3\xBCle kahe");
    fs::create_directories(folder);
    const fs::path marks = folder / from_utf8(call.file);
    std::ofstream(marks, std::ios::binary) << call.bytes;
    const fs::path results = folder / from_utf8(call.results);
    if (call.taken == Taken::file) {
        std::ofstream(results, std::ios::binary) << "1;\"54\"\r\n";
    } else if (call.taken == Taken::folder) {
        fs::create_directory(results);
    } else if (call.taken == Taken::dangling_link) {
        fs::create_symlink("puudub.csv", results);
    }
    std::map<fs::path, std::string> expected = listing(folder);
    if (!call.sheet.empty()) {
        expected[from_utf8(call.results)] = call.sheet;
    }
    std::string arguments = call.arguments;
    replace_all(arguments, "$M", in_quotes(marks));
    replace_all(arguments, "$D", in_quotes(folder));
    Outcome outcome = call.expected;
    replace_all(outcome.err, "$D", shown_name(folder));
    expect_outcome(run("$T " + arguments), outcome);
    EXPECT_EQ(listing(folder), expected);
}

// What a run that writes the sheet shows: the list, then the results' name.
Outcome sheet_written(const std::vector<FileLine>& lines, const std::string& results)
{
    Outcome expected = listed(lines);
    expected.out += tulemused_failis(results);
    return expected;
}

const std::string long_stem(245, 'h');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sheets, SheetCalls, testing::Values(
    SheetCall{"NoFile", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.csv", Taken::nothing, "",
              {"", tabel_kasutus, 2}, ""},
    SheetCall{"TwoFiles", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.csv", Taken::nothing, "$M $M",
              {"", tabel_kasutus, 2}, ""},
    SheetCall{"MissingFile", "hinded.txt", file_of(sheet_rows), "puudub-tulemused.csv", Taken::nothing,
              "$D/puudub.txt", {"", ei_avanenud("$D/puudub.txt", faili_ei_ole), 1}, ""},
    SheetCall{"FaultyRows", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.csv", Taken::nothing, "$M",
              sheet_written(sheet_rows, "hinded-tulemused.csv"), csv_of(sheet_rows)},
    SheetCall{"AllScored", "hinded.txt", file_of({first, third}), "hinded-tulemused.csv", Taken::nothing, "$M",
              sheet_written({first, third}, "hinded-tulemused.csv"), csv_of({first, third})},
    SheetCall{"NoExtension", "hinded", file_of({first}), "hinded-tulemused.csv", Taken::nothing, "$M",
              sheet_written({first}, "hinded-tulemused.csv"), csv_of({first})},
    SheetCall{"TwoDots", "voor.1.txt", file_of({first}), "voor.1-tulemused.csv", Taken::nothing, "$M",
              sheet_written({first}, "voor.1-tulemused.csv"), csv_of({first})},
    // A marks file with a results' name gets a name of its own beside it.
    SheetCall{"NamedLikeResults", "hinded-tulemused.csv", file_of({first}), "hinded-tulemused-tulemused.csv",
              Taken::nothing, "$M", sheet_written({first}, "hinded-tulemused-tulemused.csv"), csv_of({first})},
    SheetCall{"Utf16", "hinded.txt", in_utf16(file_of({first}), false), "hinded-tulemused.csv", Taken::nothing,
              "$M", {"", utf16, 1}, ""},
    SheetCall{"BlankLinesOnly", "hinded.txt", "\r\n \r\n", "hinded-tulemused.csv", Taken::nothing, "$M",
              {"", ridu_ei_ole, 1}, ""},
    // The marks file is checked first: the name's being taken is never reached.
    SheetCall{"BlankLinesNameTaken", "hinded.txt", "\r\n \r\n", "hinded-tulemused.csv", Taken::file, "$M",
              {"", ridu_ei_ole, 1}, ""},
    SheetCall{"NameHoldsOtherBytes", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.csv", Taken::file, "$M",
              {"", juba_olemas("hinded-tulemused.csv"), 1}, ""},
    SheetCall{"NameIsFolder", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.csv", Taken::folder, "$M",
              {"", juba_olemas("hinded-tulemused.csv"), 1}, ""},
    // A link to nothing is something: its target is not made either.
    SheetCall{"NameIsLinkToNothing", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.csv",
              Taken::dangling_link, "$M", {"", juba_olemas("hinded-tulemused.csv"), 1}, ""},
    SheetCall{"NameTooLong", long_stem + ".txt", file_of(sheet_rows), long_stem + "-tulemused.csv", Taken::nothing,
              "$M", {"", ei_saanud_luua(long_stem + "-tulemused.csv", name_too_long), 1}, ""}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// A list that cannot be written is no success: on a full disk, or with
// standard output closed, where the marks file itself would otherwise be
// the first file the scorer opens.
TEST_F(RowScorer, ListUnwritable)
{
    const std::string rows = file_of({first, second});
    expect_outcome(score(rows, " >/dev/full"), {"", tulemusi_ei_kirjutatud, 1});
    expect_outcome(run("$S --csv " + in_quotes(marks_file(rows)) + " >/dev/full"), {"", tulemusi_ei_kirjutatud, 1});
    // Its usage and its version too: no success where nothing was written.
    expect_outcome(run("$S --help >/dev/full"), {"", "", 1});
    expect_outcome(run("$S --version >/dev/full"), {"", "", 1});
    expect_outcome(score(rows, " >&-"), {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(slurp(marks_file(rows)), rows);
    // Reading stops with the list: rows that never end, from a pipe, end
    // the run once the list cannot take them (timeout only ends a hang).
    expect_outcome(run("yes '1 2 3 4 5' | timeout 60 $S /dev/stdin >/dev/full"), {"", tulemusi_ei_kirjutatud, 1});
}

// Memory does not grow with a line: 64 MB with no line break is one row,
// too long, read and not held.
// The peak is that of the test program's largest child so far: this run's
// when CTest runs the test alone, and the largest of every earlier test's
// runs too when the program runs whole (as under qemu-user), which can
// only make the bound stricter.
TEST_F(RowScorer, LongLineTakesLittleMemory)
{
    const fs::path file = marks_file("");
    expect_outcome(run("head -c 67108864 /dev/zero | tr '\\0' 1 >" + in_quotes(file) + " && $S " + in_quotes(file)),
                   {rida(1) + liiga_pikk + "\n" + hinnatud_ridu(0) + vigased_read("1"), "", 1});
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "peak of the largest child process, in KiB";
}
#endif

} // namespace
