// hinda --csv's output opened as a scorer opens it: in LibreOffice Calc, in
// the et_EE.UTF-8 locale, with the text import's first-use options (comma,
// semicolon and TAB as separators, the double quote around text, the
// system's character set, from the first row, special numbers not
// detected). What the sheet then holds is read back from the flat ODS it is
// saved as, and held against the row scorer's own list of the same file:
// row N is line N of the marks file, blank lines and faulty rows included;
// each result is a number equal to the list's; a faulty row's words are
// text, õ whole; A1 is the number 1, which a byte order mark left in the
// cell would make text. The README's advice for a sheet in English is tried
// too: half-point results are text there, and numbers with Estonian as the
// import's locale (the dialog's field "Locale"). So is its sum, typed where
// it says, which LibreOffice computes: the list's total, and the circular
// reference, the double count and the text of "Format quoted field as text"
// that it warns of. The same file read by Python's csv module has three
// fields on every row's line. hinda --xlsx's workbook is read by
// LibreOffice, Gnumeric and openpyxl (see "hinda --xlsx's workbook" below).
//
// LibreOffice runs headless with a profile, a home, a temporary folder and a
// locale of the test's own, all in the test's scratch folder, in a folder
// whose name has a blank and Estonian letters, as a judge's has; the
// profile's URL is percent-encoded (LibreOffice 7.4 given such a path
// unencoded, or run where the locale is missing, hangs). Each start is given
// 90 seconds, and no process of it is left behind.

#include "../support/scratch.h"
#include "../support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The import's filter and its first-use options, which the text import
// dialog shows on its first use; the sixth is the dialog's "Locale", as a
// language number, 0 for the system's, and the seventh its box "Format
// quoted field as text", which a scorer may have left ticked.
const std::string csv_filter = "Text - txt - csv (StarCalc)";

std::string first_use_options(const std::string& locale = "0", bool quoted_field_as_text = false)
{
    return "44/59/9,34,SYSTEM,1,," + locale + "," + (quoted_field_as_text ? "true" : "false") + ",false";
}

// Estonian's language number, as the import's locale field takes it.
const std::string estonian = "1061";

// LibreOffice's start with a fresh profile takes two seconds, and on a busy
// machine of two processors some more; this is far past any start that
// works, and leaves CTest's 300 s for a test of two starts and a locale.
constexpr int patience_seconds = 90;

// ---- A program run without a shell, in a process group of its own, with
// only the environment it is given, so that what is left of it can be
// ended whole.

struct Ran {
    bool ended = false; // within its time
    int status = -1;
    std::string out;
    std::string err;
};

// The bytes of a process's file in /proc, read with read(2) and not through
// a stream, or nothing when the process has gone. A process may end at any
// moment between the listing of /proc and the end of the read: its files
// are then gone (ENOENT), or one already open gives ESRCH on read, which a
// stream's buffer throws as an exception.
std::optional<std::string> from_proc(const std::string& path)
{
    const auto gone = [&path](int error) {
        if (error != ENOENT && error != ESRCH) {
            ADD_FAILURE() << path << ": " << std::strerror(error);
        }
        return std::nullopt;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return gone(errno);
    }
    std::string bytes;
    std::array<char, 4096> block{};
    ssize_t got = 0;
    do {
        got = read(fd, block.data(), block.size());
        if (got > 0) {
            bytes.append(block.data(), static_cast<std::size_t>(got));
        }
    } while (got > 0 || (got < 0 && errno == EINTR));
    const int error = errno;
    close(fd);
    if (got < 0) {
        return gone(error);
    }
    return bytes;
}

// What /proc/PID/FILE holds for each process that is there, by its number.
std::map<pid_t, std::string> from_each_process(const std::string& file)
{
    std::map<pid_t, std::string> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (std::optional<std::string> bytes = from_proc((entry.path() / file).string())) {
            found[static_cast<pid_t>(std::stol(name))] = std::move(*bytes);
        }
    }
    return found;
}

// Whether a process of the process group `group` is there, a zombie too.
bool in_group(pid_t group)
{
    for (const auto& [pid, stat] : from_each_process("stat")) {
        // /proc/PID/stat: "PID (NAME) STATE PARENT GROUP ...", NAME any bytes.
        const std::size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(name_end + 1));
        std::string state;
        long parent = 0;
        long process_group = 0;
        if (fields >> state >> parent >> process_group && process_group == group) {
            return true;
        }
    }
    return false;
}

// The words as exec takes them, ended by a null pointer.
std::vector<char*> c_strings(const std::vector<std::string>& words)
{
    std::vector<char*> pointers(words.size());
    std::transform(words.begin(), words.end(), pointers.begin(), [](const std::string& word) {
        return const_cast<char*>(word.c_str()); // NOLINT: exec takes char*
    });
    pointers.push_back(nullptr);
    return pointers;
}

Ran run_program(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                const fs::path& dir, const std::string& name, int seconds)
{
    const fs::path out = dir / (name + ".out");
    const fs::path err = dir / (name + ".err");
    std::vector<char*> arguments = c_strings(command);
    std::vector<char*> variables = c_strings(environment);
    const std::string out_name = out.string();
    const std::string err_name = err.string();
    const std::string dir_name = dir.string();

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || errors < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(errors, 2) < 0 ||
            chdir(dir_name.c_str()) != 0) {
            _exit(126);
        }
        execve(arguments[0], arguments.data(), variables.data());
        _exit(127);
    }
    Ran ran;
    if (pid < 0) {
        ran.err = std::string("fork: ") + std::strerror(errno);
        return ran;
    }
    setpgid(pid, pid); // (as the child does, whichever comes first)
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int raw = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Whatever it started and left in its group goes with it, and is
    // reaped here: an orphan of the group comes to this process, its
    // subreaper, as its parent ends.
    kill(-pid, SIGKILL);
    if (waited == 0) {
        waitpid(pid, &raw, 0);
    }
    for (int i = 0; i < 500 && in_group(pid); ++i) {
        while (waitpid(-pid, nullptr, WNOHANG) > 0) {
        }
        kill(-pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ran.ended = waited == pid;
    ran.status = ran.ended && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.out = slurp(out);
    ran.err = slurp(err);
    return ran;
}

// The processes whose command line holds `text` (a path of this test's own).
std::vector<pid_t> processes_with(const std::string& text)
{
    std::vector<pid_t> found;
    for (const auto& [pid, line] : from_each_process("cmdline")) {
        if (line.find(text) != std::string::npos) {
            found.push_back(pid);
        }
    }
    return found;
}

// A path as a file URL: every byte but the unreserved ones and the slashes
// percent-encoded, the UTF-8 bytes of a letter such as õ each on its own.
std::string file_url(const fs::path& path)
{
    const std::u8string bytes = path.u8string();
    std::string url = "file://";
    for (const char8_t byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        const bool unreserved = (c < 0x80 && std::isalnum(c) != 0) ||
                                std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos;
        if (unreserved) {
            url += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            url += code;
        }
    }
    return url;
}

// ---- The sheet, as its flat ODS file says it.

struct Cell {
    std::string type;      // office:value-type: "float", "string", ...; empty for an empty cell
    std::string value;     // office:value, a number's
    std::string text;      // what the cell shows: its paragraphs, joined by line feeds
    std::string formula{}; // table:formula, a formula cell's

    bool empty() const { return type.empty() && text.empty(); }
};

std::string describe(const Cell& cell)
{
    if (cell.empty()) {
        return "an empty cell";
    }
    return "a cell of type '" + cell.type + "'" + (cell.value.empty() ? "" : " of value " + cell.value) + " showing '" +
           cell.text + "'";
}

// The cells of a row up to its last one that is not empty.
using Row = std::vector<Cell>;
// The rows that hold a cell, by number from 1.
using Sheet = std::map<long long, Row>;

// An attribute's value, with the five entities and numeric references
// resolved (a numeric one only below 0x80, as none other occurs here).
std::string unescaped(std::string_view text)
{
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string plain;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            plain += text[at++];
            continue;
        }
        bool known = false;
        for (const auto& [entity, c] : entities) {
            if (text.substr(at, entity.size()) == entity) {
                plain += c;
                at += entity.size();
                known = true;
                break;
            }
        }
        if (!known && text.substr(at, 2) == "&#") {
            const std::size_t end = text.find(';', at);
            const std::string digits(text.substr(at + 2, end - at - 2));
            const long code = digits.starts_with('x') ? std::stol(digits.substr(1), nullptr, 16) : std::stol(digits);
            plain += static_cast<char>(code);
            at = end + 1;
            known = true;
        }
        if (!known) {
            plain += text[at++];
        }
    }
    return plain;
}

std::string attribute(std::string_view tag, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) {
        return "";
    }
    const std::size_t begin = at + key.size();
    return unescaped(tag.substr(begin, tag.find('"', begin) - begin));
}

long long repeated(std::string_view tag, const std::string& name)
{
    const std::string count = attribute(tag, name);
    return count.empty() ? 1 : std::stoll(count);
}

// Whether `tag` is an element named `name` (so that table:table-row is not
// taken for table:table-rows).
bool is_element(std::string_view tag, std::string_view name)
{
    if (tag.size() <= name.size() + 1 || tag[0] != '<' || tag.substr(1, name.size()) != name) {
        return false;
    }
    const char after = tag[name.size() + 1];
    return after == ' ' || after == '>' || after == '/';
}

// The next tag at or after `at` in `xml`, or an empty view at the end.
std::string_view next_tag(std::string_view xml, std::size_t& at)
{
    const std::size_t begin = xml.find('<', at);
    if (begin == std::string_view::npos) {
        at = xml.size();
        return {};
    }
    const std::size_t end = xml.find('>', begin);
    at = end + 1;
    return xml.substr(begin, end + 1 - begin);
}

// What a cell's content shows: the text of its paragraphs, with the spaces,
// tabs and line breaks that ODF writes as elements.
std::string shown(std::string_view content)
{
    std::string text;
    int paragraphs = 0;
    bool in_paragraph = false;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t begin = content.find('<', at);
        if (in_paragraph) {
            text += unescaped(content.substr(at, begin - at));
        }
        if (begin == std::string_view::npos) {
            break;
        }
        at = begin;
        const std::string_view tag = next_tag(content, at);
        const bool closed = tag.ends_with("/>");
        if (is_element(tag, "text:p")) {
            text += paragraphs++ > 0 ? "\n" : "";
            in_paragraph = !closed;
        } else if (tag.starts_with("</text:p")) {
            in_paragraph = false;
        } else if (is_element(tag, "text:s")) {
            text += std::string(static_cast<std::size_t>(repeated(tag, "text:c")), ' ');
        } else if (is_element(tag, "text:tab")) {
            text += '\t';
        } else if (is_element(tag, "text:line-break")) {
            text += '\n';
        }
    }
    return text;
}

// The first table of a flat ODS document. A repeat of more than this many
// cells or rows is the empty rest of a sheet.
constexpr long long most_repeated = 10000;

Sheet read_sheet(const std::string& xml)
{
    Sheet sheet;
    std::size_t at = xml.find("<table:table ");
    const std::size_t table_end = xml.find("</table:table>", at);
    if (at == std::string::npos || table_end == std::string::npos) {
        ADD_FAILURE() << "the saved document holds no table";
        return sheet;
    }
    const std::string_view table = std::string_view(xml).substr(0, table_end);
    long long row_number = 0;
    while (at < table.size()) {
        const std::string_view row_tag = next_tag(table, at);
        if (!is_element(row_tag, "table:table-row")) {
            continue;
        }
        const long long rows = repeated(row_tag, "table:number-rows-repeated");
        Row row;
        if (!row_tag.ends_with("/>")) {
            const std::size_t row_end = table.find("</table:table-row>", at);
            const std::string_view content = table.substr(at, row_end - at);
            at = row_end;
            for (std::size_t in = 0; in < content.size();) {
                const std::string_view cell_tag = next_tag(content, in);
                if (!is_element(cell_tag, "table:table-cell") && !is_element(cell_tag, "table:covered-table-cell")) {
                    continue;
                }
                Cell cell{attribute(cell_tag, "office:value-type"), attribute(cell_tag, "office:value"), "",
                          attribute(cell_tag, "table:formula")};
                if (!cell_tag.ends_with("/>")) {
                    const std::size_t cell_end = content.find("</table:", in);
                    cell.text = shown(content.substr(in, cell_end - in));
                    in = cell_end;
                }
                const long long cells = repeated(cell_tag, "table:number-columns-repeated");
                if (!cell.empty() || cells <= most_repeated) {
                    row.insert(row.end(), static_cast<std::size_t>(std::min(cells, most_repeated)), cell);
                }
            }
        }
        while (!row.empty() && row.back().empty()) {
            row.pop_back();
        }
        if (!row.empty()) {
            for (long long i = 1; i <= std::min(rows, most_repeated); ++i) {
                sheet[row_number + i] = row;
            }
        }
        row_number += rows;
    }
    return sheet;
}

// ---- The row scorer's list: what it lists after "Rida N: " for each line.

std::map<long long, std::string> list_by_line(const std::string& list)
{
    std::map<long long, std::string> listed;
    const std::regex line_of_row("Rida ([0-9]+): (.*)");
    std::istringstream lines(list);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, line_of_row)) {
            listed[std::stoll(match[1])] = match[2];
        }
    }
    return listed;
}

bool is_result(const std::string& listed)
{
    return std::regex_match(listed, std::regex("[0-9]+(\\.5)?"));
}

// A number as the list and the saved document write it, with a point.
double number(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = -1;
    in >> value;
    return value;
}

class Spreadsheet : public Scratch {
protected:
    void SetUp() override
    {
        Scratch::SetUp();
        // "Competition's marks": a blank and Estonian letters, in every
        // path LibreOffice is given, its profile's URL too.
        work = dir / from_utf8("V\xC3\xB5istluse hinded \xC3\xBC");
        fs::create_directories(work / "locale");
        fs::create_directories(work / "home");
        fs::create_directories(work / "tmp");
        profile = file_url(work / "profile");
    }

    void TearDown() override
    {
        // None of LibreOffice's processes, which name the profile, may be
        // left; any that is, is ended.
        const std::string mark = "-env:UserInstallation=" + profile;
        std::vector<pid_t> left = processes_with(mark);
        for (const pid_t pid : left) {
            kill(pid, SIGKILL);
        }
        EXPECT_TRUE(left.empty()) << left.size() << " LibreOffice processes were left running";
        for (int i = 0; i < 100 && !processes_with(mark).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(processes_with(mark).empty()) << "a LibreOffice process could not be ended";
        Scratch::TearDown();
    }

    // The locale NAME.UTF-8, made from the system's definition into the
    // test's own folder, where LOCPATH points.
    void make_locale(const std::string& name) const
    {
        const Ran made = run_program({HINDED_LOCALEDEF, "-i", name, "-f", "UTF-8", "locale/" + name + ".UTF-8"},
                                     {"PATH=/usr/bin:/bin", "LC_ALL=C"}, work, "localedef-" + name, 60);
        ASSERT_TRUE(made.ended && made.status == 0) << "localedef for " << name << ": " << made.out << made.err;
    }

    // The sheet that LibreOffice Calc makes of the file `csv` in the locale
    // NAME.UTF-8, imported with `options`, as it saves it in flat ODS.
    Sheet open_in_calc(const fs::path& csv, const std::string& locale, const std::string& options)
    {
        return convert_in_calc(csv, locale, csv_filter + ":" + options);
    }

    // The sheet that LibreOffice Calc makes of `file` in the locale
    // NAME.UTF-8, read by the import filter `filter`, as it saves it in flat
    // ODS.
    Sheet convert_in_calc(const fs::path& csv, const std::string& locale, const std::string& filter)
    {
        const fs::path saved = work / "saved";
        fs::remove_all(saved);
        const std::string l = locale + ".UTF-8";
        const std::vector<std::string> environment = {
            std::string("PATH=") + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin"),
            "HOME=" + (work / "home").string(),
            "TMPDIR=" + (work / "tmp").string(),
            "LOCPATH=" + (work / "locale").string(),
            "LC_ALL=" + l,
            "LANG=" + l};
        const Ran calc = run_program({HINDED_SOFFICE, "-env:UserInstallation=" + profile, "--headless", "--norestore",
                                      "--nolockcheck", "--infilter=" + filter, "--convert-to", "fods", "--outdir",
                                      saved.string(), csv.string()},
                                     environment, work, "soffice", patience_seconds);
        EXPECT_TRUE(calc.ended) << "LibreOffice had not ended after " << patience_seconds << " s";
        EXPECT_EQ(calc.status, 0) << calc.out << calc.err;
        const fs::path document = saved / (csv.stem().string() + ".fods");
        const std::string xml = slurp(document);
        if (xml.empty()) {
            ADD_FAILURE() << "LibreOffice saved no " << document << " (status " << calc.status << "): " << calc.out
                          << calc.err;
            return {};
        }
        // LibreOffice ran in the locale: the document's default language is
        // the locale's.
        const std::string language = locale.substr(0, 2);
        const std::string country = locale.substr(3, 2);
        EXPECT_NE(xml.find("fo:language=\"" + language + "\" fo:country=\"" + country + "\""), std::string::npos)
            << "LibreOffice did not run in " << l;
        return read_sheet(xml);
    }

    // A marks file of these lines, ended with CR LF, as Notepad writes them.
    fs::path marks_file(const std::vector<std::string>& lines) const
    {
        fs::path file = work / "hinded.txt";
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) {
            out << line << "\r\n";
        }
        return file;
    }

    // hinda --csv's output for `marks`, in a file that a scorer would open.
    fs::path csv_of(const fs::path& marks, int expected_status) const
    {
        const Outcome csv = run("$S --csv " + in_quotes(marks));
        EXPECT_EQ(csv.status, expected_status) << csv.err;
        EXPECT_EQ(csv.err, "");
        fs::path file = work / "tulemused.csv";
        std::ofstream(file, std::ios::binary) << csv.out;
        return file;
    }

    // The judges' file below, the row scorer's list of it by line, and its
    // results for a sheet; the locale et_EE.UTF-8 made.
    struct Scored {
        Outcome list;
        std::map<long long, std::string> listed;
        fs::path csv;
    };
    Scored judges_csv() const;

    fs::path work;
    std::string profile;
};

// A judge's file: whole and half-point results, the three that a sheet
// with special numbers detected would take for dates, a result of 0, blank
// lines (one of white space) in the middle and at the end, and a faulty row
// of each kind among them, one whose words hold õ and the separator "; ".
const std::vector<std::string> judges_file = {
    "18 18.5 17 19 17.5",  // 1: 54
    "",                    // 2
    "1 2 3 4 7.25",        // 3: faulty, "... 0.0 või 0.5; Sisend sai otsa ..."
    "18 25 17 19 17.5 16", // 4: 52.5
    "17.5 17.5 17.5 17.5 17.5",
    "",
    " \t ", // 7: white space alone
    "20 20 20 20 20",
    "0 0 0 0 0",
    "1 2 3 4",     // 10: faulty, too few
    "1 2 3 4 5 6", // 11: faulty, too many
    "",
    "2.5 2.5 2.5 2.5 2.5",  // 13: 7.5
    "9.5 9.5 10 10 10.5",   // 14: 29.5
    "10.5 10.5 10.5 10 11", // 15: 31.5
    "17,5 1 2 3 4 5",       // 16: faulty, a decimal comma
    "x",                    // 17: faulty, no number
    "15.5 16 17 16.5 18",
    "10 10 20 20 15",
    "5 5 5 5 5",
    "",
    "",
};

Spreadsheet::Scored Spreadsheet::judges_csv() const
{
    const fs::path marks = marks_file(judges_file);
    Scored scored;
    scored.list = run("$S " + in_quotes(marks));
    scored.listed = list_by_line(scored.list.out);
    scored.csv = csv_of(marks, scored.list.status);
    make_locale("et_EE");
    return scored;
}

// The list's results added up.
double total(const std::map<long long, std::string>& listed)
{
    double sum = 0;
    for (const auto& [n, words] : listed) {
        sum += is_result(words) ? number(words) : 0;
    }
    return sum;
}

TEST_F(Spreadsheet, EveryResultANumberInTheRowOfItsLine)
{
    const auto [list, listed, csv] = judges_csv();
    ASSERT_FALSE(HasFailure());
    const Sheet sheet = open_in_calc(csv, "et_EE", first_use_options());
    ASSERT_FALSE(sheet.empty()) << "the sheet is empty";

    // A1: the first line's number, which a byte order mark left in the
    // cell would make text.
    ASSERT_TRUE(sheet.contains(1) && !sheet.at(1).empty()) << "A1 is empty";
    EXPECT_EQ(sheet.at(1)[0].type, "float") << "A1 is " << describe(sheet.at(1)[0]);
    EXPECT_EQ(sheet.at(1)[0].value, "1") << "A1 is " << describe(sheet.at(1)[0]);

    double sum = 0;
    double list_sum = 0;
    int half_points = 0;
    for (std::size_t i = 0; i < judges_file.size(); ++i) {
        const auto n = static_cast<long long>(i) + 1;
        const std::string where = "row " + std::to_string(n) + " (line '" + judges_file[i] + "')";
        const bool blank = judges_file[i].find_first_not_of(" \t") == std::string::npos;
        if (blank) {
            EXPECT_FALSE(sheet.contains(n)) << where << " is blank, but its first cell is " << describe(sheet.at(n)[0]);
            EXPECT_FALSE(listed.contains(n)) << where;
            continue;
        }
        ASSERT_TRUE(listed.contains(n)) << where << " is not in the list: " << list.out;
        if (!sheet.contains(n)) {
            ADD_FAILURE() << where << " is empty in the sheet";
            continue;
        }
        const Row& row = sheet.at(n);
        EXPECT_EQ(row[0].type, "float") << where << ": A is " << describe(row[0]);
        EXPECT_EQ(row[0].value, std::to_string(n)) << where << ": A is " << describe(row[0]);
        const std::string& words = listed.at(n);
        if (is_result(words)) {
            // B: the result, a number equal to the list's; nothing after it.
            ASSERT_GE(row.size(), 2U) << where << ": no result in B; the list has " << words;
            EXPECT_EQ(row[1].type, "float") << where << ": B is " << describe(row[1]) << "; the list has " << words;
            EXPECT_EQ(number(row[1].value), number(words)) << where << ": B is " << describe(row[1]);
            EXPECT_EQ(row.size(), 2U) << where << ": C is " << describe(row.back());
            sum += number(row[1].value);
            list_sum += number(words);
            half_points += words.ends_with(".5") ? 1 : 0;
        } else {
            // B empty, C the list's words, õ in UTF-8 as the sheet shows it.
            ASSERT_EQ(row.size(), 3U) << where << ": the list has " << words;
            EXPECT_TRUE(row[1].empty()) << where << ": B is " << describe(row[1]);
            EXPECT_EQ(row[2].type, "string") << where << ": C is " << describe(row[2]);
            EXPECT_EQ(row[2].text, on_screen(words)) << where;
        }
    }
    for (const auto& [n, row] : sheet) {
        EXPECT_LE(n, static_cast<long long>(judges_file.size()))
            << "row " << n << ", past the file's last line, holds " << describe(row[0]);
    }
    // What this file is for: half-point results, and the row whose words
    // hold õ and "; ", whole in one cell.
    EXPECT_GE(half_points, 5) << list.out;
    ASSERT_TRUE(sheet.contains(3) && sheet.at(3).size() == 3);
    EXPECT_EQ(sheet.at(3)[2].text, on_screen(faults({murdosa, otsas})));
    EXPECT_NE(sheet.at(3)[2].text.find("v\xC3\xB5i"), std::string::npos) << sheet.at(3)[2].text;

    EXPECT_EQ(sum, list_sum);
    std::cout << "the sum of column B, as the sheet has it: " << sum << "\n";
    RecordProperty("sum_of_results", std::to_string(sum));
}

// The README's word for a sheet in English: its import reads 52,5 as text,
// and as a number when the import's locale is set to Estonian. Whole
// results are numbers either way.
TEST_F(Spreadsheet, InEnglishHalfPointsNeedEstonianAsTheImportsLocale)
{
    const std::vector<std::string> lines = {"18 18.5 17 19 17.5", "18 25 17 19 17.5 16"};
    const fs::path marks = marks_file(lines);
    const std::map<long long, std::string> listed = list_by_line(run("$S " + in_quotes(marks)).out);
    ASSERT_EQ(listed.size(), 2U);
    ASSERT_FALSE(listed.at(1).ends_with(".5"));
    ASSERT_TRUE(listed.at(2).ends_with(".5"));
    const fs::path csv = csv_of(marks, 0);
    make_locale("en_US");
    ASSERT_FALSE(HasFailure());

    const Sheet as_is = open_in_calc(csv, "en_US", first_use_options());
    ASSERT_TRUE(as_is.contains(1) && as_is.contains(2) && as_is.at(1).size() == 2 && as_is.at(2).size() == 2);
    EXPECT_EQ(as_is.at(1)[1].type, "float") << describe(as_is.at(1)[1]);
    EXPECT_EQ(number(as_is.at(1)[1].value), number(listed.at(1)));
    EXPECT_EQ(as_is.at(2)[1].type, "string") << describe(as_is.at(2)[1]);

    const Sheet in_estonian = open_in_calc(csv, "en_US", first_use_options(estonian));
    ASSERT_TRUE(in_estonian.contains(2) && in_estonian.at(2).size() == 2);
    for (const long long n : {1, 2}) {
        EXPECT_EQ(in_estonian.at(n)[1].type, "float") << describe(in_estonian.at(n)[1]);
        EXPECT_EQ(number(in_estonian.at(n)[1].value), number(listed.at(n)));
    }
}

// Python's csv module, as a script reads the file (with the encoding
// "utf-8-sig", which takes the byte order mark off, and strict quoting):
// three fields on every row's line, the result with its decimal comma in
// the second and the words of a faulty row in the third, whole; no fields
// on a blank line. The script writes each line's fields after their count,
// separated by tabs, which no field holds.
TEST_F(Spreadsheet, PythonsCsvModuleReadsThreeFieldsOnEveryRowsLine)
{
    const auto [list, listed, csv] = judges_csv();
    ASSERT_FALSE(HasFailure());
    const std::string script = "import csv, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8-sig') as file:\n"
                               "    for row in csv.reader(file, delimiter=';', strict=True):\n"
                               "        print(len(row), *row, sep='\\t')\n";
    const Ran read = run_program({HINDED_PYTHON, "-I", "-X", "utf8", "-c", script, csv.string()},
                                 {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"}, work, "python", patience_seconds);
    ASSERT_TRUE(read.ended && read.status == 0) << read.out << read.err;

    ASSERT_FALSE(listed.empty()) << list.out;
    std::string expected;
    const long long last_row = listed.rbegin()->first;
    for (long long n = 1; n <= last_row; ++n) {
        if (!listed.contains(n)) {
            expected += "0\n";
            continue;
        }
        const std::string& words = listed.at(n);
        std::string result = words;
        std::replace(result.begin(), result.end(), '.', ',');
        expected +=
            "3\t" + std::to_string(n) + "\t" + (is_result(words) ? result + "\t" : "\t" + on_screen(words)) + "\n";
    }
    EXPECT_EQ(read.out, expected);
    EXPECT_EQ(read.err, "");
    // What this file is for: half-point results, blank lines, and a faulty
    // row's words with õ and the separator "; ".
    EXPECT_NE(expected.find(",5\t"), std::string::npos) << expected;
    EXPECT_NE(expected.find("\n0\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find(on_screen(faults({murdosa, otsas}))), std::string::npos) << expected;
}

// ---- The sum, typed as the README says: a formula in a cell of the sheet
// as the import leaves it. The formula goes into its cell in a copy of the
// file, where the import evaluates it as if it were typed there, and
// LibreOffice computes it with the rest of the sheet.

// A formula in the cell of column `column` (0 for A) in row `row`.
struct Typed {
    int column;
    long long row;
    std::string formula;
};

// The file's bytes with these formulas in their cells, each a field of its
// line after those already there, unquoted, as a quoted field may be taken
// for text; so a formula holds none of the separators.
std::string with_typed(const std::string& csv, const std::vector<Typed>& typed)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        lines.push_back(csv.substr(at, end - at));
        at = end == std::string::npos ? csv.size() : end + 2;
    }
    for (const Typed& cell : typed) {
        if (lines.size() < static_cast<std::size_t>(cell.row)) {
            lines.resize(static_cast<std::size_t>(cell.row));
        }
        std::string& line = lines[static_cast<std::size_t>(cell.row - 1)];
        int fields = line.empty() ? 0 : 1;
        bool quoted = false;
        for (const char c : line) {
            quoted = c == '"' ? !quoted : quoted;
            fields += c == ';' && !quoted ? 1 : 0;
        }
        EXPECT_LE(fields, cell.column) << "row " << cell.row << " already has a field in that column: " << line;
        EXPECT_EQ(cell.formula.find_first_of(",;\t\""), std::string::npos) << cell.formula;
        line += std::string(static_cast<std::size_t>(cell.column - fields + (fields > 0 ? 1 : 0)), ';') + cell.formula;
    }
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// A way of typing a sum, with the import's box "Format quoted field as text"
// ticked or not, and what the last cell typed then shows: the list's total
// so many times, or LibreOffice's error for a circular reference. LAST in a
// formula stands for the marks file's last line.
struct SumCase {
    const char* name;
    std::vector<Typed> typed;
    bool quoted_field_as_text;
    double times_the_total;
    bool circular;
};

constexpr int column_B = 1;
constexpr int column_D = 3;
constexpr long long below = -1; // the row two below the marks file's last line

const SumCase sum_cases[] = {
    // The README's: over the rows alone, below them; or the whole of column
    // B outside it.
    {"BelowTheRows", {{column_B, below, "=SUM(B1:BLAST)"}}, false, 1, false},
    {"WholeColumnBInD1", {{column_D, 1, "=SUM(B:B)"}}, false, 1, false},
    // What the README warns of.
    {"WholeColumnBInColumnB", {{column_B, below, "=SUM(B:B)"}}, false, 0, true},
    {"WholeColumnBBesideASumInB", {{column_B, below, "=SUM(B1:BLAST)"}, {column_D, 1, "=SUM(B:B)"}}, false, 2, false},
    {"QuotedFieldAsText", {{column_B, below, "=SUM(B1:BLAST)"}}, true, 0, false},
};

void PrintTo(const SumCase& sum, std::ostream* out)
{
    *out << sum.name;
}

class SpreadsheetSum : public Spreadsheet, public testing::WithParamInterface<SumCase> {};

TEST_P(SpreadsheetSum, AsTheReadmeSays)
{
    const SumCase& sum = GetParam();
    const auto [list, listed, csv] = judges_csv();
    ASSERT_FALSE(HasFailure());
    const auto last_line = static_cast<long long>(judges_file.size());
    std::vector<Typed> typed = sum.typed;
    for (Typed& cell : typed) {
        cell.row = cell.row == below ? last_line + 2 : cell.row;
        replace_all(cell.formula, "LAST", std::to_string(last_line));
    }
    const fs::path summed = work / "summa.csv";
    std::ofstream(summed, std::ios::binary) << with_typed(slurp(csv), typed);
    ASSERT_FALSE(HasFailure());

    const Sheet sheet = open_in_calc(summed, "et_EE", first_use_options("0", sum.quoted_field_as_text));
    const Typed& last = typed.back();
    ASSERT_TRUE(sheet.contains(last.row) && sheet.at(last.row).size() > static_cast<std::size_t>(last.column))
        << "the sum's cell in row " << last.row << " is empty";
    const Cell& cell = sheet.at(last.row)[static_cast<std::size_t>(last.column)];
    if (sum.circular) {
        EXPECT_EQ(cell.text, "Err:522") << describe(cell);
    } else {
        EXPECT_EQ(cell.type, "float") << describe(cell);
        EXPECT_EQ(number(cell.value), sum.times_the_total * total(listed)) << describe(cell);
    }
    EXPECT_GT(total(listed), 0) << list.out;
}

INSTANTIATE_TEST_SUITE_P(Sums, SpreadsheetSum, testing::ValuesIn(sum_cases),
                         [](const testing::TestParamInfo<SumCase>& param) { return std::string(param.param.name); });

// ---- hinda --xlsx's workbook, read by three readers that no one here
// wrote: LibreOffice Calc in et_EE.UTF-8 and in en_US.UTF-8, saved as flat
// ODS; Gnumeric's ssconvert, which computes the sum again (--recalc) and
// saves it as ODS; and Python's openpyxl, which reads the formula and the
// value stored with it. Every cell's type and value is held against the
// row scorer's list of the same file: the header, line N on row N + 1 (its
// number, a result as a number, a faulty row's words as text), blank lines
// as empty rows, and after one empty row the total, whose value is the
// list's, and the counts; nothing past them, blank lines at the end of the
// file included. On the judges' file, and on one of three rows whose first
// result is a half point, from which a reader that guesses the decimal
// mark (Gnumeric did so with the CSV) would guess wrong: a workbook's
// numbers need no guess. The numbers show as the locale writes them, 52,5
// in Estonian; the sheet's name, its columns' widths and the fixed
// document time are read by openpyxl.

enum class Reader { calc_et, calc_en, gnumeric, openpyxl };

std::string reader_name(Reader reader)
{
    switch (reader) {
    case Reader::calc_et:
        return "CalcInEstonian";
    case Reader::calc_en:
        return "CalcInEnglish";
    case Reader::gnumeric:
        return "Gnumeric";
    case Reader::openpyxl:
        break;
    }
    return "Openpyxl";
}

void PrintTo(Reader reader, std::ostream* out)
{
    *out << reader_name(reader);
}

// A number as a line of the expected cells writes it.
std::string number_text(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(15);
    text << value;
    return text.str();
}

// One line for each cell that is not empty: "ROW COLUMN TYPE VALUE", tab
// separated, TYPE float or string, VALUE a number's or a text's.
std::string cell_line(long long row, char column, const std::string& type, const std::string& value)
{
    return std::to_string(row) + "\t" + column + "\t" + type + "\t" + value + "\n";
}

std::string float_line(long long row, char column, double value)
{
    return cell_line(row, column, "float", number_text(value));
}

// The cells the book of a file with this list holds, and the row of its
// total.
std::string expected_cells(const std::map<long long, std::string>& listed, long long& total_row)
{
    std::string cells = cell_line(1, 'A', "string", "Rida") + cell_line(1, 'B', "string", "Tulemus") +
                        cell_line(1, 'C', "string", "Vead");
    long long scored_rows = 0;
    for (const auto& [n, words] : listed) {
        cells += float_line(n + 1, 'A', static_cast<double>(n));
        if (is_result(words)) {
            cells += float_line(n + 1, 'B', number(words));
            ++scored_rows;
        } else {
            cells += cell_line(n + 1, 'C', "string", on_screen(words));
        }
    }
    total_row = listed.rbegin()->first + 3;
    cells += cell_line(total_row, 'A', "string", "Kokku") + float_line(total_row, 'B', total(listed)) +
             cell_line(total_row + 1, 'A', "string", "Hinnatud ridu") +
             float_line(total_row + 1, 'B', static_cast<double>(scored_rows)) +
             cell_line(total_row + 2, 'A', "string", "Vigaseid ridu") +
             float_line(total_row + 2, 'B', static_cast<double>(static_cast<long long>(listed.size()) - scored_rows));
    return cells;
}

// A sheet's cells as expected_cells writes them.
std::string cells_of(const Sheet& sheet)
{
    std::string cells;
    for (const auto& [n, row] : sheet) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            const Cell& cell = row[column];
            if (cell.empty()) {
                continue;
            }
            const char letter = static_cast<char>('A' + column);
            cells += cell.type == "float" ? float_line(n, letter, number(cell.value))
                                          : cell_line(n, letter, cell.type, cell.text);
        }
    }
    return cells;
}

// The three-row file whose first result is a half point.
const std::vector<std::string> half_point_first = {"17.5 17.5 17.5 17.5 17.5", "1 2 3 4 5", "20 20 20 20 20"};

class WorkbookRead : public Spreadsheet, public testing::WithParamInterface<Reader> {
protected:
    void SetUp() override
    {
        Spreadsheet::SetUp();
        if (GetParam() == Reader::gnumeric) {
            expect_reader(fs::exists(ssconvert), "ssconvert is missing (Debian's gnumeric)");
            expect_reader(fs::exists(unzip), "unzip is missing (Debian's unzip)");
        }
        if (GetParam() == Reader::openpyxl) {
            const Ran found = run_program({HINDED_PYTHON, "-I", "-c", "import openpyxl"}, {"PATH=/usr/bin:/bin"}, work,
                                          "import", patience_seconds);
            expect_reader(found.ended && found.status == 0, "openpyxl is missing (Debian's python3-openpyxl)");
        }
    }

    // A reader that is missing: a failure in CI, which installs them all,
    // else the test is skipped and its note says why.
    static void expect_reader(bool there, const std::string& why)
    {
        if (there || IsSkipped()) {
            return;
        }
        const char* const ci = std::getenv("CI");
        ASSERT_FALSE(ci != nullptr && std::string(ci) == "true") << why;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        std::ofstream(fs::path(testing::TempDir()) / (name + ".notes"))
            << "not tried: the workbook read by " << test->value_param() << " (" << why << ")\n";
        GTEST_SKIP() << why;
    }

    // hinda --xlsx's workbook of a marks file of these lines, the list of
    // the same file by line.
    fs::path book_of(const std::vector<std::string>& lines, std::map<long long, std::string>& listed) const
    {
        const fs::path marks = marks_file(lines);
        const Outcome list = run("$S " + in_quotes(marks));
        listed = list_by_line(list.out);
        const Outcome book = run("$S --xlsx " + in_quotes(marks));
        EXPECT_EQ(book.status, list.status) << book.err;
        EXPECT_EQ(book.err, "");
        fs::path file = work / "tulemused.xlsx";
        std::ofstream(file, std::ios::binary) << book.out;
        return file;
    }

    // The book as Gnumeric computes and saves it, read back from its ODS.
    Sheet in_gnumeric(const fs::path& book) const
    {
        const fs::path saved = work / "gnumeric.ods";
        fs::remove(saved);
        const std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + (work / "home").string(),
                                                      "TMPDIR=" + (work / "tmp").string(), "LC_ALL=C.UTF-8"};
        const Ran converted = run_program({ssconvert, "--recalc", book.string(), saved.string()}, environment, work,
                                          "ssconvert", patience_seconds);
        EXPECT_TRUE(converted.ended && converted.status == 0) << converted.out << converted.err;
        const Ran content =
            run_program({unzip, "-p", saved.string(), "content.xml"}, environment, work, "unzip", patience_seconds);
        EXPECT_TRUE(content.ended && content.status == 0) << content.err;
        return read_sheet(content.out);
    }

    // The book as openpyxl reads it: its sheets' names, the columns'
    // widths, the document time, and each cell that is not empty as
    // expected_cells writes it, a formula's as the value stored with it,
    // and each formula on a line of its own.
    std::string in_openpyxl(const fs::path& book) const
    {
        const std::string script =
            "import sys, openpyxl\n"
            "book = openpyxl.load_workbook(sys.argv[1])\n"
            "stored = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
            "sheet = book.active\n"
            "print('sheets', *book.sheetnames, sep='\\t')\n"
            "print('widths', *(int(sheet.column_dimensions[c].width) for c in 'ABC'), sep='\\t')\n"
            "print('created', book.properties.created.isoformat(), sep='\\t')\n"
            "for row in sheet.iter_rows():\n"
            "    for cell in row:\n"
            "        if cell.value is None:\n"
            "            continue\n"
            "        value = stored[cell.coordinate].value\n"
            "        kind = 'string' if isinstance(value, str) else 'float'\n"
            "        print(cell.row, cell.column_letter, kind, value, sep='\\t')\n"
            "        if cell.data_type == 'f':\n"
            "            print('formula', cell.coordinate, cell.value, sep='\\t')\n";
        const Ran read = run_program({HINDED_PYTHON, "-I", "-X", "utf8", "-c", script, book.string()},
                                     {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"}, work, "openpyxl", patience_seconds);
        EXPECT_TRUE(read.ended && read.status == 0) << read.out << read.err;
        EXPECT_EQ(read.err, "");
        return read.out;
    }

    const std::string ssconvert = "/usr/bin/ssconvert";
    const std::string unzip = "/usr/bin/unzip";
};

// The openpyxl script's lines of a float cell are Python's: 52.5, 54 (an
// int) or 54.0 (a float), which number_text writes as 52.5 and 54.
std::string cells_of_openpyxl(const std::string& out, std::string& rest)
{
    std::string cells;
    std::istringstream lines(out);
    std::string line;
    const std::regex number_cell("([0-9]+\t[A-Z]+\tfloat\t)(.*)");
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, number_cell)) {
            cells += match[1].str() + number_text(number(match[2])) + "\n";
        } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) != 0) {
            cells += line + "\n";
        } else {
            rest += line + "\n";
        }
    }
    return cells;
}

TEST_P(WorkbookRead, EveryCellAsTheListHasIt)
{
    const Reader reader = GetParam();
    if (reader == Reader::calc_et) {
        make_locale("et_EE");
    }
    if (reader == Reader::calc_en) {
        make_locale("en_US");
    }
    ASSERT_FALSE(HasFailure());
    for (const std::vector<std::string>* lines : {&judges_file, &half_point_first}) {
        std::map<long long, std::string> listed;
        const fs::path book = book_of(*lines, listed);
        ASSERT_FALSE(listed.empty());
        long long total_row = 0;
        const std::string expected = expected_cells(listed, total_row);
        const std::string sum = "SUM(B2:B" + std::to_string(listed.rbegin()->first + 1) + ")";
        // (the first result is a half point in both files' second row or in
        // their fifth)
        const long long half_row = lines == &judges_file ? 5 : 2;
        ASSERT_EQ(listed.at(half_row - 1), "52.5");
        const std::string shown_half = reader == Reader::calc_et ? "52,5" : "52.5";
        switch (reader) {
        case Reader::calc_et:
        case Reader::calc_en: {
            const Sheet sheet =
                convert_in_calc(book, reader == Reader::calc_et ? "et_EE" : "en_US", "Calc MS Excel 2007 XML");
            EXPECT_EQ(cells_of(sheet), expected);
            ASSERT_TRUE(sheet.contains(half_row) && sheet.at(half_row).size() >= 2);
            EXPECT_EQ(sheet.at(half_row)[1].text, shown_half) << describe(sheet.at(half_row)[1]);
            ASSERT_TRUE(sheet.contains(total_row) && sheet.at(total_row).size() >= 2);
            EXPECT_EQ(sheet.at(total_row)[1].formula, "of:=SUM([.B2:.B" + std::to_string(total_row - 2) + "])");
            break;
        }
        case Reader::gnumeric: {
            const Sheet sheet = in_gnumeric(book);
            EXPECT_EQ(cells_of(sheet), expected);
            ASSERT_TRUE(sheet.contains(total_row) && sheet.at(total_row).size() >= 2);
            EXPECT_EQ(sheet.at(total_row)[1].formula, "of:=SUM([.B2:.B" + std::to_string(total_row - 2) + "])");
            break;
        }
        case Reader::openpyxl: {
            std::string rest;
            EXPECT_EQ(cells_of_openpyxl(in_openpyxl(book), rest), expected);
            EXPECT_EQ(rest, "sheets\tTulemused\nwidths\t15\t12\t80\ncreated\t2000-01-01T00:00:00\nformula\tB" +
                                std::to_string(total_row) + "\t=" + sum + "\n");
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, WorkbookRead,
                         testing::Values(Reader::calc_et, Reader::calc_en, Reader::gnumeric, Reader::openpyxl),
                         [](const testing::TestParamInfo<Reader>& param) { return reader_name(param.param); });

} // namespace
