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

    // The workbook that `hinda --xlsx` writes for the marks file `marks`,
    // which hinda-tabel's file holds byte for byte.
    std::string book_of(const fs::path& marks) const { return run("$S --xlsx " + in_quotes(marks)).out; }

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
// become nobody through setpriv. Where the system refuses that, nobody
// cannot run the scorer from here, or cannot reach a file that everyone may
// read in the test's folder (a clone in a folder that only root may enter,
// as /root is), the test is left out and says so.
TEST_F(RowScorer, FileWithoutPermission)
{
    const fs::path file = marks_file(file_of({first}));
    std::string as_user;
    if (geteuid() == 0) {
        as_user = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        // The program is found while setpriv is still root; the file, once
        // the run is nobody's.
        if (run(as_user + "$S --version").status != 0 || run(as_user + "test -r " + in_quotes(file)).status != 0) {
            std::ofstream(fs::path(testing::TempDir()) / "RowScorer.FileWithoutPermission.notes")
                << "not tried: a file without read permission (root cannot run the scorer as nobody here, "
                   "or nobody cannot reach the test's folder)\n";
            GTEST_SKIP() << "root cannot run the scorer as nobody here, or nobody cannot reach the test's folder";
        }
    }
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
    const std::string no_results = ei_saanud_luua("read \xC3\xBCks-tulemused.xlsx", puudub_luba);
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

    // The log of the calls `traced` (strace's -e trace=) that a run of
    // hinda-tabel on the marks file made, one a line.
    std::vector<std::string> calls_of(const std::string& traced) const
    {
        const fs::path log = dir / "calls";
        run("ASAN_OPTIONS=detect_leaks=0 strace -qq -o " + in_quotes(log) + " -e trace=" + traced + " $T " +
            in_quotes(marks) + " >/dev/null");
        std::istringstream log_lines(slurp(log));
        std::vector<std::string> calls;
        for (std::string line; std::getline(log_lines, line);) {
            calls.push_back(line);
        }
        fs::remove(log);
        fs::remove(marks.parent_path() / from_utf8(results_name));
        return calls;
    }

    // The number, among a run's calls of `call` (write, close), of its
    // first on the descriptor of the first file it opened whose openat's
    // line holds `opened`; 0 for none.
    int call_on(const std::string& call, const std::string& opened) const
    {
        std::string made;
        int count = 0;
        for (const std::string& line : calls_of("openat," + call)) {
            if (line.starts_with("openat(") && made.empty() && line.find(opened) != std::string::npos) {
                made = line.substr(line.rfind("= ") + 2);
            } else if (line.starts_with(call + "(")) {
                ++count;
                const std::string on = line.substr(call.size() + 1, made.size() + 1);
                if (!made.empty() && (on == made + "," || on == made + ")")) {
                    return count;
                }
            }
        }
        return 0;
    }

    // The folder of the run's own that a run ended from outside left beside
    // the marks file, as the system named it; "" for none.
    std::string own_folder_left() const
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(marks.parent_path())) {
            const std::u8string name = entry.path().filename().u8string();
            if (entry.is_directory() && std::string(name.begin(), name.end()).starts_with(results_name + ".pooleli.")) {
                return {name.begin(), name.end()};
            }
        }
        return "";
    }

    // hinda-tabel on the marks file, stopped by strace just before the
    // results get their name; then `meanwhile`, and the run sent SIGCONT. `$PID` in
    // `meanwhile` is the run's process. The wait for the stop is bounded, so
    // that a strace that cannot stop the run ends the test in a failure.
    Outcome stopped_before_naming(const std::string& meanwhile) const
    {
        // The book is written and closed just before it is named.
        const int book_closed = call_on("close", "\"tulemused.xlsx\"");
        EXPECT_GT(book_closed, 0) << "no close of the book";
        const std::string log = in_quotes(dir / "calls");
        std::string then = meanwhile;
        replace_all(then, "$PID", "$(awk '/stopped by SIGSTOP/ { print $1 }' " + log + ")");
        // The run's own output apart from the shell's, which reports a job
        // that a signal ended.
        const fs::path out = dir / "run-out";
        const fs::path err = dir / "run-err";
        // A shell without job control has a run in the background ignore
        // SIGINT, which a run at a terminal takes: env gives it back.
        const Outcome outcome =
            run("ASAN_OPTIONS=detect_leaks=0 env --default-signal=INT strace -f -qq -o " + log +
                " -e trace=close -e inject=close:signal=SIGSTOP:when=" + std::to_string(book_closed) + " $T " +
                in_quotes(marks) + " >" + in_quotes(out) + " 2>" + in_quotes(err) + " &\n" +
                "n=0; until grep -qs 'stopped by SIGSTOP' " + log +
                " || [ $n -ge 6000 ]; do sleep 0.01; n=$((n + 1)); done\n" + then + "\n" +
                "kill -CONT $(awk '/stopped by SIGSTOP/ { print $1 }' " + log + ")\n" + "wait $!\n");
        return {slurp(out), slurp(err), outcome.status};
    }

    const std::vector<FileLine> lines = {first, blank(""), faulty("1 2 3 4 5 6", faults({liigne}))};
    fs::path marks;
    const std::string marks_name = "read \xC3\xBCks.txt";
    const std::string results_name = "read \xC3\xBCks-tulemused.xlsx";
};

TEST_F(SheetBeside, ListThenItsName)
{
    Outcome expected = listed(lines);
    expected.out += tulemused_failis(results_name);
    std::map<fs::path, std::string> expected_folder = only_marks(file_of(lines));
    expected_folder[from_utf8(results_name)] = book_of(marks);
    expect_outcome(run("$T " + in_quotes(marks)), expected);
    EXPECT_EQ(listing(marks.parent_path()), expected_folder);
}

// Standard output closed, and the book over a file-size limit as on a full
// disk, its list to /dev/null, which has no limit: nothing is left, the
// run's own folder neither.
TEST_F(SheetBeside, WriteFailureRemovesIt)
{
    for (const std::string& command :
         {"$T " + in_quotes(marks) + " >&-", with_file_size_limit(32, "$T " + in_quotes(marks) + " >/dev/null")}) {
        expect_outcome(run(command), {"", tulemusi_ei_kirjutatud, 1});
        EXPECT_EQ(listing(marks.parent_path()), only_marks(file_of(lines))) << command;
    }
}

// A book of many rows, written whole; and with a file-size limit as on a
// disk that fills in the middle of it, nothing left.
TEST_F(SheetBeside, LargeBook)
{
    const std::vector<FileLine> many = many_rows();
    const fs::path large = marks_file(file_of(many));
    const fs::path results = large.parent_path() / from_utf8(results_name);
    const std::string book = book_of(large);
    ASSERT_GT(book.size(), 65536U);
    EXPECT_EQ(run("$T " + in_quotes(large) + " >/dev/null").status, 1);
    EXPECT_EQ(slurp(results), book);
    fs::remove(results);
    expect_outcome(run(with_file_size_limit(100000, "$T " + in_quotes(large) + " >/dev/null")),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(listing(large.parent_path()), only_marks(file_of(many)));
    // A limit that the library's file of rows keeps within, and its copy
    // into the sheet's part of the zip does not: no book cut short.
    const fs::path rows205 = marks_file(file_of(std::vector<FileLine>(205, second)));
    expect_outcome(run(with_file_size_limit(14336, "$T " + in_quotes(rows205) + " >/dev/null")),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(listing(rows205.parent_path()), only_marks(file_of(std::vector<FileLine>(205, second))));
}

// A marks file that is a pipe (a FIFO), which can be read only once, gives
// its results beside it: the file is read in one pass.
TEST_F(SheetBeside, PipeReadOnce)
{
    const fs::path folder = dir / "toru";
    fs::create_directory(folder);
    const fs::path pipe = folder / "hinded.txt";
    ASSERT_EQ(run("mkfifo " + in_quotes(pipe)).status, 0);
    Outcome expected = listed(lines);
    expected.out += tulemused_failis("hinded-tulemused.xlsx");
    expect_outcome(run("printf '" + file_of(lines) + "' >" + in_quotes(pipe) + " & $T " + in_quotes(pipe)), expected);
    EXPECT_EQ(slurp(folder / "hinded-tulemused.xlsx"), book_of(marks));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// Standard streams closed when the run starts: nothing the run opens takes
// their place, so no results go through standard output into a file; with
// standard output closed the list cannot be written, and nothing is left.
TEST_F(SheetBeside, ClosedStandardStreams)
{
    const std::map<fs::path, std::string> before = listing(marks.parent_path());
    for (const std::string_view closed : {" <&- >&-", " >&-", " >&- 2>&-"}) {
        const bool error_closed = closed.find("2>&-") != std::string_view::npos;
        expect_outcome(run("$T " + in_quotes(marks) + std::string(closed)),
                       {"", error_closed ? "" : tulemusi_ei_kirjutatud, 1});
        EXPECT_EQ(listing(marks.parent_path()), before) << closed;
    }
    Outcome expected = listed(lines);
    expected.out += tulemused_failis(results_name);
    expect_outcome(run("$T " + in_quotes(marks) + " <&- 2>&-"), expected);
    EXPECT_EQ(slurp(marks.parent_path() / from_utf8(results_name)), book_of(marks));
}

// The ways a write ends a run by itself, which hinda-tabel takes as the
// write's failure, so that nothing is left: a list whose reader has gone
// (SIGPIPE), and a file-size limit (SIGXFSZ).
TEST_F(SheetBeside, WriteSignalsLeaveNothing)
{
    const fs::path large = marks_file(file_of(many_rows()));
    const std::map<fs::path, std::string> before = listing(large.parent_path());
    // Python's reader of the pipe closed before the run starts, and SIGPIPE
    // given back to the run its default action.
    expect_outcome(run("/usr/bin/python3 -c 'import os, subprocess, sys\n"
                       "r, w = os.pipe(); os.close(r)\n"
                       "sys.exit(subprocess.call(sys.argv[1:], stdout=w))' $T " +
                       in_quotes(large)),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(listing(large.parent_path()), before);
    expect_outcome(run("ulimit -c 0; prlimit --fsize=100000 $T " + in_quotes(large) + " >/dev/null"),
                   {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(listing(large.parent_path()), before);
}

#ifndef HINDED_EMULATOR
// A folder that cannot be written, for root too: /dev/fd, procfs' table of
// the run's open files, where the marks file is /dev/fd/3. (Under
// qemu-user, /proc/self is the emulator's own.)
TEST_F(SheetBeside, UnwritableFolder)
{
    expect_outcome(run("$T /dev/fd/3 3<" + in_quotes(marks)),
                   {"", ei_saanud_luua("3-tulemused.xlsx", no_such_file), 1});
    EXPECT_EQ(listing(marks.parent_path()), only_marks(file_of(lines)));
}

// ---- Every way the run can fail once its book is begun, made by strace's
// fault injection into the system's calls: each leaves the folder as it
// was, status 1, and no success message. strace's `-P` takes the calls on
// one path: the marks file, or the results' name.

struct Fault {
    const char* name;
    // The strace options that make it, `$M` the marks file, `$R` the
    // results' name; `$write` and `$close` the number of the first such call
    // on the book, `$rows` of the first write of its rows' temporary file,
    // among the run's.
    std::string injected;
    // `$A` its list and summary, `$L` its rows' lines alone; `$N` the marks
    // file's name as shown.
    Outcome expected;
};

class SheetFaults : public SheetBeside, public testing::WithParamInterface<Fault> {};

TEST_P(SheetFaults, LeaveNothing)
{
    if (!strace_works("SheetFaults.LeaveNothing", "the failures of calls once the book is begun")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    std::string injected = GetParam().injected;
    for (const auto& [number, call, opened] :
         {std::tuple{"$write", "write", "\"tulemused.xlsx\""}, std::tuple{"$close", "close", "\"tulemused.xlsx\""},
          std::tuple{"$rows", "write", "\"./tmp."}}) {
        if (injected.find(number) != std::string::npos) {
            const int on = call_on(call, opened);
            ASSERT_GT(on, 0) << "no " << call << " on " << opened;
            replace_all(injected, number, std::to_string(on));
        }
    }
    replace_all(injected, "$M", in_quotes(marks));
    replace_all(injected, "$R", in_quotes(marks.parent_path() / from_utf8(results_name)));
    Outcome expected = GetParam().expected;
    replace_all(expected.out, "$A", listed(lines).out);
    replace_all(expected.out, "$L", rows_listed(lines));
    replace_all(expected.err, "$N", shown_name(marks));
    const std::map<fs::path, std::string> before = listing(marks.parent_path());
    expect_outcome(run("ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null " + injected + " $T " + in_quotes(marks)),
                   expected);
    EXPECT_EQ(listing(marks.parent_path()), before);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Calls, SheetFaults, testing::Values(
    // The marks file's read after its rows: its end, read as an error.
    Fault{"ReadError", "-P $M -e trace=read -e inject=read:error=EIO:when=2", {"$L", ei_loetud("$N", io_error), 1}},
    // The rows go to a temporary file, which the library writes unchecked.
    Fault{"RowsWriteFails", "-e trace=write -e inject=write:error=ENOSPC:when=$rows", {"$A", tulemusi_ei_kirjutatud, 1}},
    // The list and its summary are shown first, then the book is closed.
    Fault{"WriteFails", "-e trace=write -e inject=write:error=ENOSPC:when=$write", {"$A", tulemusi_ei_kirjutatud, 1}},
    // The close that reports a failed write on a file system such as NFS.
    Fault{"CloseFails", "-e trace=close -e inject=close:error=EIO:when=$close", {"$A", tulemusi_ei_kirjutatud, 1}},
    // A quota exceeded, not a taken name, nor a file system that cannot
    // rename so: the run says that it could not write.
    Fault{"NamingFails", "-P $R -e trace=renameat2 -e inject=renameat2:error=EDQUOT",
          {"$A", tulemusi_ei_kirjutatud, 1}},
    Fault{"NameTakenMeanwhile", "-P $R -e trace=renameat2 -e inject=renameat2:error=EEXIST",
          {"$A", juba_olemas("read \xC3\xBCks-tulemused.xlsx"), 1}},
    // A file system that cannot rename without replacing: a link, which
    // fails here.
    Fault{"LinkFails", "-P $R -e trace=renameat2,link -e inject=renameat2:error=EINVAL -e inject=link:error=EIO",
          {"$A", tulemusi_ei_kirjutatud, 1}}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// A file system that cannot rename without replacing, as strace makes it:
// the finished book is linked to the results' name, and its own name
// removed; only the results are left.
TEST_F(SheetBeside, FileSystemWithoutRenameThatNeverReplaces)
{
    if (!strace_works("SheetBeside.FileSystemWithoutRenameThatNeverReplaces",
                      "a file system that cannot rename without replacing")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const fs::path results = marks.parent_path() / from_utf8(results_name);
    Outcome expected = listed(lines);
    expected.out += tulemused_failis(results_name);
    std::map<fs::path, std::string> expected_folder = only_marks(file_of(lines));
    expected_folder[from_utf8(results_name)] = book_of(marks);
    expect_outcome(run("ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P " + in_quotes(results) +
                       " -e trace=renameat2 -e inject=renameat2:error=EINVAL $T " + in_quotes(marks)),
                   expected);
    EXPECT_EQ(listing(marks.parent_path()), expected_folder);
}

// ---- The run ended from outside once its book is written and before it
// has its name, where strace stops it: nothing is under the results' name,
// the run's own folder is left, named so that a judge knows it, and the
// next drop gives the results all the same; a file put at the name
// meanwhile is left alone.

class SheetEnded : public SheetBeside, public testing::WithParamInterface<const char*> {};

TEST_P(SheetEnded, FromOutsideLeavesOnlyItsFolder)
{
    if (!strace_works("SheetEnded.FromOutsideLeavesOnlyItsFolder", "a run ended from outside")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const std::map<fs::path, std::string> before = listing(marks.parent_path());
    const Outcome outcome = stopped_before_naming(std::string("ulimit -c 0; kill -") + GetParam() + " $PID");
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.status, 0);
    const std::string left = own_folder_left();
    EXPECT_NE(left, "");
    EXPECT_FALSE(fs::exists(marks.parent_path() / from_utf8(results_name)));
    Outcome expected = listed(lines);
    expected.out += tulemused_failis(results_name);
    expect_outcome(run("$T " + in_quotes(marks)), expected);
    EXPECT_EQ(slurp(marks.parent_path() / from_utf8(results_name)), book_of(marks));
    fs::remove(marks.parent_path() / from_utf8(results_name));
    fs::remove_all(marks.parent_path() / from_utf8(left));
    EXPECT_EQ(listing(marks.parent_path()), before);
}

INSTANTIATE_TEST_SUITE_P(Signals, SheetEnded, testing::Values("INT", "TERM", "HUP", "KILL"),
                         [](const auto& test) { return std::string(test.param); });

TEST_F(SheetBeside, OtherFileInItsPlaceLeftAlone)
{
    if (!strace_works("SheetBeside.OtherFileInItsPlaceLeftAlone", "a file put in the place of the one made")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const fs::path results = marks.parent_path() / from_utf8(results_name);
    const std::string other = in_quotes(dir / "other");
    const Outcome outcome =
        stopped_before_naming("printf other >" + other + " && mv " + other + " " + in_quotes(results));
    EXPECT_EQ(outcome.err, juba_olemas(results_name));
    EXPECT_EQ(outcome.status, 1);
    std::map<fs::path, std::string> expected_folder = only_marks(file_of(lines));
    expected_folder[from_utf8(results_name)] = "other";
    EXPECT_EQ(listing(marks.parent_path()), expected_folder);
}

// Nothing is written over: the results' name is used twice, once to look
// whether anything has it, and once in the call that gives it to the
// finished book, which fails where anything has it; the book is written
// under a name of the run's own, never under that one.
TEST_F(SheetBeside, NameOnlyLookedAtAndGiven)
{
    if (!strace_works("SheetBeside.NameOnlyLookedAtAndGiven", "the calls that use the results' name")) {
        GTEST_SKIP() << "strace is missing, or cannot trace here";
    }
    const fs::path calls = dir / "calls";
    const fs::path results = marks.parent_path() / from_utf8(results_name);
    expect_outcome(run("ASAN_OPTIONS=detect_leaks=0 strace -qq -o " + in_quotes(calls) + " -P " + in_quotes(results) +
                       " -e trace=%file $T " + in_quotes(marks) + " >/dev/null"),
                   {"", "", 1});
    std::istringstream log(slurp(calls));
    std::vector<std::string> used;
    for (std::string line; std::getline(log, line);) {
        // strace names the file by what it was opened as, too: only the
        // calls given its name count.
        if (line.find("-tulemused.xlsx\"") != std::string::npos) {
            used.push_back(line.substr(0, line.find('(')));
        }
    }
    EXPECT_EQ(used, (std::vector<std::string>{"newfstatat", "renameat2"})) << slurp(calls);
    EXPECT_EQ(slurp(results), book_of(marks));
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
    bool written; // the run leaves the results' file, hinda --xlsx's workbook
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
        fs::create_symlink("puudub.xlsx", results);
    }
    std::map<fs::path, std::string> expected = listing(folder);
    if (call.written) {
        expected[from_utf8(call.results)] = book_of(marks);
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
    SheetCall{"NoFile", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.xlsx", Taken::nothing, "",
              {"", tabel_kasutus, 2}, false},
    SheetCall{"TwoFiles", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.xlsx", Taken::nothing, "$M $M",
              {"", tabel_kasutus, 2}, false},
    SheetCall{"MissingFile", "hinded.txt", file_of(sheet_rows), "puudub-tulemused.xlsx", Taken::nothing,
              "$D/puudub.txt", {"", ei_avanenud("$D/puudub.txt", faili_ei_ole), 1}, false},
    SheetCall{"FaultyRows", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.xlsx", Taken::nothing, "$M",
              sheet_written(sheet_rows, "hinded-tulemused.xlsx"), true},
    SheetCall{"AllScored", "hinded.txt", file_of({first, third}), "hinded-tulemused.xlsx", Taken::nothing, "$M",
              sheet_written({first, third}, "hinded-tulemused.xlsx"), true},
    SheetCall{"NoExtension", "hinded", file_of({first}), "hinded-tulemused.xlsx", Taken::nothing, "$M",
              sheet_written({first}, "hinded-tulemused.xlsx"), true},
    SheetCall{"TwoDots", "voor.1.txt", file_of({first}), "voor.1-tulemused.xlsx", Taken::nothing, "$M",
              sheet_written({first}, "voor.1-tulemused.xlsx"), true},
    // A marks file with a results' name gets a name of its own beside it.
    SheetCall{"NamedLikeResults", "hinded-tulemused.xlsx", file_of({first}), "hinded-tulemused-tulemused.xlsx",
              Taken::nothing, "$M", sheet_written({first}, "hinded-tulemused-tulemused.xlsx"), true},
    SheetCall{"Utf16", "hinded.txt", in_utf16(file_of({first}), false), "hinded-tulemused.xlsx", Taken::nothing,
              "$M", {"", utf16, 1}, false},
    SheetCall{"BlankLinesOnly", "hinded.txt", "\r\n \r\n", "hinded-tulemused.xlsx", Taken::nothing, "$M",
              {"", ridu_ei_ole, 1}, false},
    // The marks file is checked first: the name's being taken is never reached.
    SheetCall{"BlankLinesNameTaken", "hinded.txt", "\r\n \r\n", "hinded-tulemused.xlsx", Taken::file, "$M",
              {"", ridu_ei_ole, 1}, false},
    SheetCall{"NameHoldsOtherBytes", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.xlsx", Taken::file, "$M",
              {"", juba_olemas("hinded-tulemused.xlsx"), 1}, false},
    SheetCall{"NameIsFolder", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.xlsx", Taken::folder, "$M",
              {"", juba_olemas("hinded-tulemused.xlsx"), 1}, false},
    // A link to nothing is something: its target is not made either.
    SheetCall{"NameIsLinkToNothing", "hinded.txt", file_of(sheet_rows), "hinded-tulemused.xlsx",
              Taken::dangling_link, "$M", {"", juba_olemas("hinded-tulemused.xlsx"), 1}, false},
    SheetCall{"NameTooLong", long_stem + ".txt", file_of(sheet_rows), long_stem + "-tulemused.xlsx", Taken::nothing,
              "$M", {"", ei_saanud_luua(long_stem + "-tulemused.xlsx", name_too_long), 1}, false}),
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
