// The Windows program at a Windows console, driven through the console API
// as a user's keys drive it: this test program starts hinded.exe on its own
// console, types into the console's input, reads its screen and its code
// page. Nothing here goes through a C runtime's console handling, which
// under wine is not Windows': wine's msvcrt turns the program's 0xF5 into õ
// itself, whatever the code page, and its terminal does not pass a typed
// Ctrl-Z on, so the pseudo-terminal tests cannot see either.
//
// Each test needs a console of its own (CTest starts each in a process of
// its own, on a terminal of its own, through with_console). To leave the
// program alone on the console, as after a double-click, this program lets
// go of the console after starting it, and goes on with the handles to the
// console's input and screen that it opened before. A test whose streams
// are all files or pipes starts the program in the same way, and needs no
// console.

#include "../support/row_files.h"
#include "../support/scratch.h"
#include "../support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

using namespace std::chrono_literals;

// Wine under load is slow to start a process and to answer; a state that
// should come is waited for this long, checked every 10 ms.
constexpr auto patience = 120s;

// A built program as Windows names it, in UTF-16.
std::wstring wide_windows_path(const std::string& path)
{
    return from_utf8(windows_path(path)).wstring();
}

std::string utf8(const std::wstring& text)
{
    std::string bytes(text.size() * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return bytes;
}

// Starts the command line with these standard streams, which it inherits.
bool start_program(std::wstring command, HANDLE in, HANDLE out, HANDLE err, PROCESS_INFORMATION& process)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) !=
           FALSE;
}

// This program stays when the console is sent Ctrl-C or Ctrl-Break, as a
// shell does; the handler is not passed on to what it starts.
BOOL WINAPI stay(DWORD /*event*/)
{
    return TRUE;
}

// A session typed line by line, each once the screen shows what came before.
struct Line {
    std::wstring typed;
    std::string shown; // after it, echo and line break included
};

// Where the program's standard streams go.
enum class Stream {
    console, // this program's console
    nul,     // NUL
    // A file in the scratch directory: for standard input, one holding
    // `input`.
    file,
    // Standard input alone: a pipe holding `input` (a few bytes, which
    // its buffer takes), with its writing end closed.
    pipe,
    // Standard input alone: a file holding `input`, handed down opened
    // for writing only, as a parent program may hand one down.
    unreadable_file,
    // Standard output alone: a file handed down opened for reading only,
    // which every write fails.
    unwritable_file,
    // Standard output alone: a pipe that no one reads, whose writes block
    // once its buffer is full.
    unread_pipe,
};

// How a program is started: which one, with what argument, and where its
// standard streams go.
struct Launch {
    // The program lets go of the console after the start, as Explorer is
    // not on it.
    bool alone = false;
    Stream in = Stream::console;
    Stream out = Stream::console;
    Stream err = Stream::console;
    std::string input{};
    std::wstring program = wide_windows_path(HINDED_PATH);
    std::wstring options{};  // before the argument, as they are
    std::wstring argument{}; // a path, given in quotes
};

// A program started with its standard streams where a test wants them, in
// the test's scratch directory.
class WindowsProgram : public Scratch {
protected:
    void TearDown() override
    {
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 99);
                WaitForSingleObject(process_.hProcess, INFINITE);
            }
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        for (const HANDLE handle : {input_, output_, pipe_, unread_}) {
            if (handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
            }
        }
        Scratch::TearDown();
    }

    void start(const Launch& launch)
    {
        const HANDLE in = input_handle(launch.in, launch.input);
        const HANDLE out = output_handle(launch.out, "out");
        const HANDLE err = output_handle(launch.err, "err");
        std::wstring command = L"\"" + launch.program + L"\"";
        if (!launch.options.empty()) {
            command += L" " + launch.options;
        }
        if (!launch.argument.empty()) {
            command += L" \"" + launch.argument + L"\"";
        }
        const bool started = start_program(command, in, out, err, process_);
        const DWORD error = GetLastError();
        // The program inherits copies of the handles made for it: they are
        // closed here, the console's are kept.
        for (const HANDLE handle : {in, out, err}) {
            if (handle != input_ && handle != output_ && handle != pipe_ && handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
            }
        }
        ASSERT_TRUE(started) << error;
        if (launch.alone) {
            ASSERT_TRUE(FreeConsole());
        }
    }

    // The program's exit status once it has ended, within the patience.
    DWORD ended()
    {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(patience).count();
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(wait)) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program has not ended";
            return 99;
        }
        DWORD status = 0;
        GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

    // How the run ended: its exit status once it has ended, and the files
    // its standard output and standard error went to.
    Outcome outcome()
    {
        const auto status = static_cast<int>(ended());
        return {slurp(dir / "out"), slurp(dir / "err"), status};
    }

    // What the program left in the pipe that was its standard input.
    std::string left_in_pipe() const
    {
        std::string left;
        char block[64];
        DWORD got = 0;
        // The writing end is closed: a pipe with nothing left in it answers at once.
        while (ReadFile(pipe_, block, sizeof block, &got, nullptr) && got > 0) {
            left.append(block, got);
        }
        return left;
    }

    // The console's input and screen, where a test has a console.
    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;   // the reading end of a pipe for standard input
    HANDLE unread_ = INVALID_HANDLE_VALUE; // the reading end of an unread pipe for standard output
    PROCESS_INFORMATION process_{};

private:
    HANDLE input_handle(Stream stream, const std::string& input)
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        if (stream == Stream::pipe) {
            HANDLE writer = INVALID_HANDLE_VALUE;
            if (!CreatePipe(&pipe_, &writer, &inherited, 0)) {
                return INVALID_HANDLE_VALUE;
            }
            SetHandleInformation(writer, HANDLE_FLAG_INHERIT, 0);
            DWORD written = 0;
            WriteFile(writer, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
            CloseHandle(writer);
            return pipe_;
        }
        if (stream == Stream::file || stream == Stream::unreadable_file) {
            std::ofstream(dir / "in", std::ios::binary) << input;
            const DWORD access = stream == Stream::file ? GENERIC_READ : GENERIC_WRITE;
            return CreateFileW((dir / "in").c_str(), access, FILE_SHARE_READ, &inherited, OPEN_EXISTING, 0, nullptr);
        }
        return stream == Stream::nul ? nul(inherited) : input_;
    }

    HANDLE output_handle(Stream stream, const char* name)
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        if (stream == Stream::unread_pipe) {
            HANDLE writer = INVALID_HANDLE_VALUE;
            if (!CreatePipe(&unread_, &writer, &inherited, 0)) {
                return INVALID_HANDLE_VALUE;
            }
            SetHandleInformation(unread_, HANDLE_FLAG_INHERIT, 0);
            return writer;
        }
        if (stream == Stream::file || stream == Stream::unwritable_file) {
            const DWORD access = stream == Stream::file ? GENERIC_WRITE : GENERIC_READ;
            return CreateFileW((dir / name).c_str(), access, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
        }
        return stream == Stream::nul ? nul(inherited) : output_;
    }

    static HANDLE nul(SECURITY_ATTRIBUTES& inherited)
    {
        return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           OPEN_EXISTING, 0, nullptr);
    }
};

// The program on this program's console, which it types into and reads.
class WindowsConsole : public WindowsProgram {
protected:
    void SetUp() override
    {
        WindowsProgram::SetUp();
        // with_console had no pseudo-terminal for wine to draw a console on.
        if (const char* refused = std::getenv("HINDED_NO_TERMINAL")) {
            GTEST_SKIP() << "no console: the system gives no pseudo-terminal (" << refused << ")";
        }
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
        output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
        if (input_ == INVALID_HANDLE_VALUE && std::getenv("HINDED_CONSOLE_TERMINAL") != nullptr) {
            // On with_console's terminal wine owed this program a console:
            // its console host failed to start. run-test starts the test
            // again on this line (tests/windows/wine/failures).
            std::fputs("wine gave no console on the terminal of with_console\n", stderr);
        }
        ASSERT_NE(input_, INVALID_HANDLE_VALUE) << "no console: run this on a terminal (with_console)";
        ASSERT_NE(output_, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetConsoleCtrlHandler(stay, TRUE));
        // An OEM code page that has no õ, and another for the input, which
        // the program must leave alone.
        ASSERT_TRUE(SetConsoleOutputCP(850));
        ASSERT_TRUE(SetConsoleCP(775));
        // An empty screen with the cursor at the top.
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ASSERT_TRUE(GetConsoleScreenBufferInfo(output_, &info));
        DWORD filled = 0;
        FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(info.dwSize.X * info.dwSize.Y), {0, 0}, &filled);
        SetConsoleCursorPosition(output_, {0, 0});
        FlushConsoleInputBuffer(input_);
        // Wide enough that no line of these sessions wraps.
        ASSERT_TRUE(SetConsoleScreenBufferSize(output_, {160, info.dwSize.Y}));
    }

    // Types `keys` at the console at once: CR is Enter, 0x1A Ctrl-Z.
    void type(const std::wstring& keys) const
    {
        std::vector<INPUT_RECORD> records;
        for (const wchar_t key : keys) {
            for (const BOOL down : {TRUE, FALSE}) {
                INPUT_RECORD record{};
                record.EventType = KEY_EVENT;
                record.Event.KeyEvent.bKeyDown = down;
                record.Event.KeyEvent.wRepeatCount = 1;
                record.Event.KeyEvent.uChar.UnicodeChar = key;
                if (key == L'\r') {
                    record.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
                } else if (key == L'\x1a') {
                    record.Event.KeyEvent.wVirtualKeyCode = 'Z';
                    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
                } else {
                    record.Event.KeyEvent.wVirtualKeyCode = LOBYTE(VkKeyScanW(key));
                }
                records.push_back(record);
            }
        }
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
        ASSERT_EQ(written, records.size());
    }

    // The screen's text in UTF-8, rows ending in line feeds, blanks at their
    // ends left out, up to the cursor. Ctrl-Z as Windows shows it, ^Z: wine
    // keeps the character itself in its cell.
    std::string screen() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(output_, &info)) {
            return "(no screen)";
        }
        std::wstring text;
        for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
            std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            ReadConsoleOutputCharacterW(output_, cells.data(), static_cast<DWORD>(cells.size()), {0, row}, &read);
            if (row == info.dwCursorPosition.Y) {
                cells.resize(static_cast<std::size_t>(info.dwCursorPosition.X));
            } else {
                cells.erase(cells.find_last_not_of(L' ') + 1);
                cells += L'\n';
            }
            for (const wchar_t cell : cells) {
                text += cell == L'\x1a' ? std::wstring(L"^Z") : std::wstring(1, cell);
            }
        }
        return utf8(text);
    }

    // Whether `now()` comes to be `expected` within the patience.
    template <typename Now, typename Value>
    static bool comes(const Now& now, const Value& expected)
    {
        for (auto deadline = std::chrono::steady_clock::now() + patience; now() != expected;) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Whether the screen comes to be `expected` within the patience.
    bool shows(const std::string& expected) const
    {
        return comes([this] { return screen(); }, expected);
    }

    // Types the session from the first prompt on, each line once the screen
    // shows what came before it; `expected` becomes the screen at its end.
    testing::AssertionResult plays(const std::vector<Line>& session, std::string& expected) const
    {
        expected = prompt(1);
        for (const Line& line : session) {
            if (!shows(expected)) {
                return testing::AssertionFailure() << screen();
            }
            type(line.typed);
            expected += line.shown;
        }
        if (!shows(expected)) {
            return testing::AssertionFailure() << screen();
        }
        return testing::AssertionSuccess();
    }

    // Whether the output file comes to hold `expected` within the patience.
    bool writes(const std::string& expected) const
    {
        return comes([this] { return slurp(dir / "out"); }, expected);
    }

    bool code_page_comes(UINT expected) const
    {
        return comes([] { return GetConsoleOutputCP(); }, expected);
    }

    // Whether the program still runs and the screen stays as it is for a
    // second: a program that does not wait for Enter has ended by then.
    bool waits() const
    {
        const std::string before = screen();
        // cppcheck-suppress knownConditionTrueFalse ; the program writes on the screen meanwhile
        return WaitForSingleObject(process_.hProcess, 1000) == WAIT_TIMEOUT && screen() == before;
    }
};

// ---- The code page: the program's run on a console shared with this test
// program, as with cmd. Windows-1257 while the program waits for a mark, the
// code page found (850) once it has ended, however it ended, Ctrl-C with
// STATUS_CONTROL_C_EXIT, as Windows ends a process on it (wine's own
// handler would end it with status 0, a success). Two ends cannot be
// shown under wine: its GenerateConsoleCtrlEvent refuses Ctrl-Break (for all
// the console and for a process group of the program's own alike), and the
// console wine draws on a terminal has no window to close. The program gives
// the code page back on those through the same handler as on Ctrl-C.

struct CodePageEnd {
    const char* name;
    std::vector<Line> session; // after the first prompt
    bool ctrl_c;               // then Ctrl-C, at the prompt the session ends on
    DWORD status;
};

class CodePage : public WindowsConsole, public testing::WithParamInterface<CodePageEnd> {};

TEST_P(CodePage, SetForTheRunGivenBackAtItsEnd)
{
    const CodePageEnd& end = GetParam();
    start({});
    ASSERT_TRUE(shows(prompt(1))) << screen();
    EXPECT_TRUE(code_page_comes(1257)) << GetConsoleOutputCP();
    EXPECT_EQ(GetConsoleCP(), 775U);
    std::string expected;
    ASSERT_TRUE(plays(end.session, expected));
    if (end.ctrl_c) {
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    }
    EXPECT_EQ(ended(), end.status);
    EXPECT_EQ(GetConsoleOutputCP(), 850U);
    EXPECT_EQ(GetConsoleCP(), 775U);
    if (!end.ctrl_c) {
        EXPECT_EQ(screen(), expected); // and no question about the window
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ends, CodePage, testing::Values(
    CodePageEnd{"Result", {
        {L"18 18.5 17\r", "18 18.5 17\n" + prompts(2, 4)},
        {L"7.25\r", "7.25\n" + on_screen(murdosa) + prompt(4)},
        {L"19\r", "19\n" + prompt(5)},
        {L"17.5\r", "17.5\n54\n"}}, false, 0},
    CodePageEnd{"StopMessage", {
        {L"18\r", "18\n" + prompt(2)},
        {L"\x1a\r", "^Z\n\n" + otsas}}, false, 1},
    CodePageEnd{"CtrlC", {
        {L"18\r", "18\n" + prompt(2)}}, true, static_cast<DWORD>(STATUS_CONTROL_C_EXIT)}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// ---- Alone on its console, as after a double-click: after the result or a
// stop message the program asks for Enter and waits for it, read from the
// console itself, whatever was typed before the question.

struct DoubleClick {
    const char* name;
    // After the first prompt, ending on the question or on what is typed
    // after it.
    std::vector<Line> session;
    DWORD status;
};

class AloneOnConsole : public WindowsConsole, public testing::WithParamInterface<DoubleClick> {};

TEST_P(AloneOnConsole, WaitsForEnterAfterTheQuestion)
{
    const DoubleClick& run = GetParam();
    start({.alone = true});
    std::string expected;
    ASSERT_TRUE(plays(run.session, expected));
    EXPECT_TRUE(waits()) << screen();
    type(L"\r");
    EXPECT_EQ(ended(), run.status);
    EXPECT_EQ(screen(), expected + "\n");
}

const std::string& question = akna_sulgemiseks;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sessions, AloneOnConsole, testing::Values(
    // The usual way: the fifth mark alone on its line.
    DoubleClick{"FifthMarkAloneOnItsLine", {
        {L"18\r", "18\n" + prompt(2)}, {L"18.5\r", "18.5\n" + prompt(3)}, {L"17\r", "17\n" + prompt(4)},
        {L"19\r", "19\n" + prompt(5)}, {L"17.5\r", "17.5\n54\n" + question}}, 0},
    // The rest of the fifth mark's line is no answer.
    DoubleClick{"RestOfFifthMarksLine", {
        {L"18 18.5 17\r", "18 18.5 17\n" + prompts(2, 4)},
        {L"19 17.5 6\r", "19 17.5 6\n" + prompt(5) + "54\n" + question}}, 0},
    // A second Enter typed in haste with the fifth mark, before the question.
    DoubleClick{"EnterTypedAhead", {
        {L"18\r", "18\n" + prompt(2)}, {L"18.5\r", "18.5\n" + prompt(3)}, {L"17\r", "17\n" + prompt(4)},
        {L"19\r", "19\n" + prompt(5)}, {L"17.5\r\r", "17.5\n54\n" + question}}, 0},
    // A whole line typed ahead, after the fifth mark.
    DoubleClick{"LineTypedAhead", {
        {L"18\r", "18\n" + prompt(2)}, {L"18.5\r", "18.5\n" + prompt(3)}, {L"17\r", "17\n" + prompt(4)},
        {L"19\r", "19\n" + prompt(5)}, {L"17.5\r6\r", "17.5\n54\n" + question}}, 0},
    // Ctrl-Z Enter ends the input; the C runtime stays at its end, the
    // console does not.
    DoubleClick{"AfterCtrlZ", {
        {L"18\r", "18\n" + prompt(2)},
        {L"\x1a\r", "^Z\n\n" + otsas + question}}, 1},
    // A line longer than one read of the wait (64 characters) typed at the
    // question comes to the program in pieces: the window stays until its
    // Enter, and the status is still the run's.
    DoubleClick{"LongLineAtTheWait", {
        {L"18\r", "18\n" + prompt(2)},
        {L"\x1a\r", "^Z\n\n" + otsas + question},
        {std::wstring(150, L'x'), std::string(150, 'x')}}, 1}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// A marks file dropped on the row scorer in Explorer: it is started alone on
// a console of its own with the file's path as its argument, and the window
// waits for Enter after the summary.
TEST_F(WindowsConsole, ScorerDroppedOnKeepsWindowUntilEnter)
{
    const fs::path rows = dir / "hinded.txt";
    std::ofstream(rows, std::ios::binary) << "1 2 3 4 5\r\n6 7 8 9 10 11\r\n7.25\r\n";
    start({.alone = true, .program = wide_windows_path(HINDA_PATH), .argument = rows.wstring()});
    const std::string expected = rida(1) + "9\n" + rida(2) + liigne + "\n" + rida(3) +
                                 on_screen(faults({murdosa, otsas})) + "\n" + hinnatud_ridu(1) + vigased_read("2, 3") +
                                 question;
    EXPECT_TRUE(shows(expected)) << screen();
    EXPECT_TRUE(waits()) << screen();
    // Its console shows the byte 0xF5 as õ, as the program's does: wine
    // draws õ whatever the code page, so the code page itself is read, on
    // the program's console.
    ASSERT_TRUE(AttachConsole(process_.dwProcessId));
    EXPECT_EQ(GetConsoleOutputCP(), 1257U);
    ASSERT_TRUE(FreeConsole());
    type(L"\r");
    EXPECT_EQ(ended(), 1U);
    EXPECT_EQ(screen(), expected + "\n");
}

// The workbook is refused on a console, shared with this program as from
// cmd: its message, on standard error, a file here, status 2, and nothing
// on the console's screen.
TEST_F(WindowsConsole, WorkbookRefusedOnTheConsole)
{
    const fs::path rows = dir / "hinded.txt";
    std::ofstream(rows, std::ios::binary) << "18 18.5 17 19 17.5\r\n";
    start({.err = Stream::file,
           .program = wide_windows_path(HINDA_PATH),
           .options = L"--xlsx",
           .argument = rows.wstring()});
    EXPECT_EQ(ended(), 2U);
    EXPECT_EQ(slurp(dir / "err"), crlf(tooraamat_terminali));
    EXPECT_EQ(screen(), "");
}

// The screen's rows of a text as the console's width of 160 breaks them:
// each line of more characters wraps onto the next row.
std::string wrapped(const std::string& text)
{
    std::string rows;
    std::size_t column = 0;
    for (const char c : text) {
        // A UTF-8 letter's continuation bytes take no column of their own.
        const bool letter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // A full row moves the cursor on to the next, a line feed after it too.
        if (letter && column == 160) {
            rows += '\n';
            column = 0;
        }
        rows += c;
        column = c == '\n' ? 0 : column + (letter ? 1 : 0);
    }
    return rows;
}

// Every other way the row scorer ends alone on its console keeps the window
// until Enter too, so that its message can be read: started with no file
// (a double-click), or dropped on by a file it cannot open, that is UTF-16
// or that holds no row. So does hinda-tabel.
struct ScorerEnd {
    const char* name;
    std::string file;  // the name dropped, in the scratch directory; none for a double-click
    std::string bytes; // the file's, where it is one
    std::string shown; // "$F" for the path dropped, as the screen shows it
    DWORD status;
    const char* program = HINDA_PATH;
};

class ScorerAlone : public WindowsConsole, public testing::WithParamInterface<ScorerEnd> {};

TEST_P(ScorerAlone, KeepsWindowUntilEnter)
{
    const ScorerEnd& end = GetParam();
    Launch launch{.alone = true, .program = wide_windows_path(end.program)};
    if (!end.file.empty()) {
        const fs::path file = dir / end.file;
        if (end.file != "puudub.txt") {
            std::ofstream(file, std::ios::binary) << end.bytes;
        }
        launch.argument = file.wstring();
    }
    start(launch);
    std::string shown = on_screen(end.shown);
    replace_all(shown, "$F", utf8(launch.argument));
    const std::string expected = wrapped(shown + question);
    EXPECT_TRUE(shows(expected)) << screen();
    EXPECT_TRUE(waits()) << screen();
    type(L"\r");
    EXPECT_EQ(ended(), end.status);
    EXPECT_EQ(screen(), expected + "\n");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ends, ScorerAlone, testing::Values(
    ScorerEnd{"NoFile", "", "", kasutus, 2},
    ScorerEnd{"FileNotOpened", "puudub.txt", "", ei_avanenud("$F", faili_ei_ole), 1},
    ScorerEnd{"Utf16File", "hinded.txt", "\xFF\xFE" "1", utf16, 1},
    ScorerEnd{"NoRows", "hinded.txt", "\r\n \r\n", ridu_ei_ole, 1},
    ScorerEnd{"AllScored", "hinded.txt", "1 2 3 4 5\r\n", rida(1) + "9\n" + hinnatud_ridu(1) + vigaseid_ei_ole, 0},
    ScorerEnd{"SheetNoFile", "", "", tabel_kasutus, 2, TABEL_PATH},
    ScorerEnd{"SheetFileNotOpened", "puudub.txt", "", ei_avanenud("$F", faili_ei_ole), 1, TABEL_PATH}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// ---- A marks file dropped on hinda-tabel: alone on a console of its own,
// with the file's path as its argument, as the row scorer. It writes the
// results for a sheet beside the marks file, in a file of their own, and
// never over anything; the window shows the list, then the file's name,
// and waits for Enter. Each drop compares the folder before and after: every
// name in it and every file's bytes. What wine cannot show: a folder that
// cannot be written, as these tests run as root, whom wine refuses nothing
// (a name too long to create takes the same way here, and the POSIX build
// shows such a folder); a read error after the file was created, which the
// POSIX build shows (rows_test); and that the results' name is used only to
// create the file, which the POSIX build shows with strace.

// What lies at the results' name before the drop.
enum class Taken { nothing, file, folder };

struct SheetDrop {
    const char* name;
    std::string folder;  // the marks file's, in UTF-8, in the scratch directory
    std::string file;    // the marks file's name, in UTF-8
    std::string bytes;   // the marks file's
    std::string results; // the results' name, in UTF-8
    Taken taken;
    std::string taken_bytes; // where a file is there
    // The window before the question, in UTF-8 as the console shows it, and
    // the status.
    std::string shown;
    DWORD status;
    bool written; // the drop leaves the results' file, hinda --xlsx's workbook
};

class SheetDropped : public WindowsConsole, public testing::WithParamInterface<SheetDrop> {};

// What every drop that writes shows of its marks (sheet_rows).
const std::string sheet_list = on_screen(rows_listed(sheet_rows) + hinnatud_ridu(1) + vigased_read("3, 4"));

TEST_P(SheetDropped, WritesBesideNeverOver)
{
    const SheetDrop& drop = GetParam();
    const fs::path folder = dir / from_utf8(drop.folder);
    fs::create_directories(folder);
    const fs::path marks = folder / from_utf8(drop.file);
    std::ofstream(marks, std::ios::binary) << drop.bytes;
    const fs::path results = folder / from_utf8(drop.results);
    if (drop.taken == Taken::file) {
        std::ofstream(results, std::ios::binary) << drop.taken_bytes;
    } else if (drop.taken == Taken::folder) {
        fs::create_directory(results);
    }
    // What hinda --xlsx writes for the marks file, byte for byte, through
    // cmd.exe, whose files of the run then go.
    std::string book;
    if (drop.written) {
        book = run("$S --xlsx " + in_quotes(marks)).out;
        for (const char* file : {"in", "out", "err"}) {
            fs::remove(dir / file);
        }
    }
    std::map<fs::path, std::string> expected = listing(dir);
    if (drop.written) {
        expected[fs::relative(results, dir)] = book;
    }

    start({.alone = true, .program = wide_windows_path(TABEL_PATH), .argument = marks.wstring()});
    const std::string screen_text = wrapped(drop.shown + question);
    EXPECT_TRUE(shows(screen_text)) << screen();
    EXPECT_TRUE(waits()) << screen();
    // The õ of a name is the byte of Windows-1257, the code page of the
    // program's console: wine draws õ whatever the code page.
    ASSERT_TRUE(AttachConsole(process_.dwProcessId));
    EXPECT_EQ(GetConsoleOutputCP(), 1257U);
    ASSERT_TRUE(FreeConsole());
    type(L"\r");
    EXPECT_EQ(ended(), drop.status);
    EXPECT_EQ(screen(), screen_text + "\n");
    EXPECT_EQ(listing(dir), expected);
}

std::string sheet_written(const std::string& results)
{
    return sheet_list + tulemused_failis(results);
}

const std::string marks_bytes = file_of(sheet_rows);
const std::string long_stem(245, 'h');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Drops, SheetDropped, testing::Values(
    SheetDrop{"FreeName", "Hinded", "hinded.txt", marks_bytes, "hinded-tulemused.xlsx", Taken::nothing, "",
              sheet_written("hinded-tulemused.xlsx"), 1, true},
    SheetDrop{"AllScored", "Hinded", "hinded.txt", "1 2 3 4 5\r\n", "hinded-tulemused.xlsx", Taken::nothing, "",
              rida(1) + "9\n" + hinnatud_ridu(1) + vigaseid_ei_ole + tulemused_failis("hinded-tulemused.xlsx"), 0,
              true},
    SheetDrop{"NameHoldsOtherBytes", "Hinded", "hinded.txt", marks_bytes, "hinded-tulemused.xlsx", Taken::file,
              "1;\"54\"\r\n", juba_olemas("hinded-tulemused.xlsx"), 1, false},
    SheetDrop{"NameIsEmptyFile", "Hinded", "hinded.txt", marks_bytes, "hinded-tulemused.xlsx", Taken::file, "",
              juba_olemas("hinded-tulemused.xlsx"), 1, false},
    SheetDrop{"NameIsFolder", "Hinded", "hinded.txt", marks_bytes, "hinded-tulemused.xlsx", Taken::folder, "",
              juba_olemas("hinded-tulemused.xlsx"), 1, false},
    // Wine says a name too long is not found.
    SheetDrop{"NameTooLong", "Hinded", long_stem + ".txt", marks_bytes, long_stem + "-tulemused.xlsx",
              Taken::nothing, "", ei_saanud_luua(long_stem + "-tulemused.xlsx", wine_file_not_found), 1, false},
    SheetDrop{"BlankLinesOnly", "Hinded", "hinded.txt", "\r\n \r\n", "hinded-tulemused.xlsx", Taken::nothing, "",
              ridu_ei_ole, 1, false},
    // The marks file is checked first: the name's being taken is never reached.
    SheetDrop{"BlankLinesNameTaken", "Hinded", "hinded.txt", "\r\n \r\n", "hinded-tulemused.xlsx", Taken::file, "",
              ridu_ei_ole, 1, false},
    SheetDrop{"Utf16", "Hinded", "hinded.txt", "\xFF\xFE" "1", "hinded-tulemused.xlsx", Taken::nothing, "",
              on_screen(utf16), 1, false},
    SheetDrop{"Blank", "Minu hinded", "voor 1.txt", marks_bytes, "voor 1-tulemused.xlsx", Taken::nothing, "",
              sheet_written("voor 1-tulemused.xlsx"), 1, true},
    SheetDrop{"Ampersand", "A&B", "a&echo x.txt", marks_bytes, "a&echo x-tulemused.xlsx", Taken::nothing, "",
              sheet_written("a&echo x-tulemused.xlsx"), 1, true},
    SheetDrop{"Percent", "100%", "%PATH%.txt", marks_bytes, "%PATH%-tulemused.xlsx", Taken::nothing, "",
              sheet_written("%PATH%-tulemused.xlsx"), 1, true},
    SheetDrop{"Exclamation", "Tere!", "!x!.txt", marks_bytes, "!x!-tulemused.xlsx", Taken::nothing, "",
              sheet_written("!x!-tulemused.xlsx"), 1, true},
    // "Contest", "pupils" and "jump", "marks" and "points".
    SheetDrop{"OTilde", "V\xC3\xB5istlus", "\xC3\xB5pilased.txt", marks_bytes,
              "\xC3\xB5pilased-tulemused.xlsx", Taken::nothing, "",
              sheet_written("\xC3\xB5pilased-tulemused.xlsx"), 1, true},
    SheetDrop{"UDiaeresis", "\xC3\x9Cle", "h\xC3\xBCpe.txt", marks_bytes, "h\xC3\xBCpe-tulemused.xlsx",
              Taken::nothing, "", sheet_written("h\xC3\xBCpe-tulemused.xlsx"), 1, true},
    // Windows-1257 has no Cyrillic letter: the name is shown with '?' for each.
    SheetDrop{"Cyrillic", "\xD0\x9E\xD1\x86\xD0\xB5\xD0\xBD\xD0\xBA\xD0\xB8",
              "\xD0\xB1\xD0\xB0\xD0\xBB\xD0\xBB\xD1\x8B.txt", marks_bytes,
              "\xD0\xB1\xD0\xB0\xD0\xBB\xD0\xBB\xD1\x8B-tulemused.xlsx", Taken::nothing, "",
              sheet_written(std::string(5, '?') + "-tulemused.xlsx"), 1, true}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// ---- hinda-tabel with its list in a file: a book of many rows written
// whole; the name it shows in the Estonian code page; and a list that
// cannot be written once the book was begun: nothing is left, its run's
// folder neither, and the marks file stays.
class SheetWithoutWindow : public WindowsProgram {};

TEST_F(SheetWithoutWindow, LargeBookWrittenWhole)
{
    const std::vector<FileLine> many = many_rows();
    std::ofstream(dir / "hinded.txt", std::ios::binary) << file_of(many);
    const std::string book = run("$S --xlsx " + in_quotes(dir / "hinded.txt")).out;
    ASSERT_GT(book.size(), 65536U);
    start({.out = Stream::nul,
           .err = Stream::file,
           .program = wide_windows_path(TABEL_PATH),
           .argument = (dir / "hinded.txt").wstring()});
    EXPECT_EQ(ended(), 1U);
    EXPECT_EQ(slurp(dir / "err"), "");
    EXPECT_EQ(slurp(dir / "hinded-tulemused.xlsx"), book);
}

TEST_F(SheetWithoutWindow, NameInEstonianCodePage)
{
    std::ofstream(dir / from_utf8("\xC5\xA1okk.txt"), std::ios::binary) << file_of({first});
    start({.out = Stream::file,
           .err = Stream::file,
           .program = wide_windows_path(TABEL_PATH),
           .argument = (dir / from_utf8("\xC5\xA1okk.txt")).wstring()});
    expect_outcome(outcome(), {rows_listed({first}) + hinnatud_ridu(1) + vigaseid_ei_ole +
                                   tulemused_failis("\xF0okk-tulemused.xlsx"),
                               "", 0});
}

TEST_F(SheetWithoutWindow, ListUnwritableRemovesTheFile)
{
    const fs::path folder = dir / "Hinded";
    fs::create_directory(folder);
    std::ofstream(folder / "hinded.txt", std::ios::binary) << marks_bytes;
    start({.out = Stream::unwritable_file,
           .err = Stream::file,
           .program = wide_windows_path(TABEL_PATH),
           .argument = (folder / "hinded.txt").wstring()});
    expect_outcome(outcome(), {"", tulemusi_ei_kirjutatud, 1});
    EXPECT_EQ(listing(folder), (std::map<fs::path, std::string>{{"hinded.txt", marks_bytes}}));
}

// ---- hinda-tabel ended from outside midway, once its book is begun in a
// folder of the run's own (NAME.pooleli.PID) and while its list is held up
// in a pipe that no one reads: a kill, and Ctrl-C at its console, leave
// nothing under the results' name, only the run's folder, which the library
// holds files open in; the next drop gives the results all the same. Wine
// cannot show a window closed: the console it draws on a terminal has
// none. Windows closes one by ending its processes, as a kill does.

// The folder of a run's own in `folder`, once it is there, within the
// patience; "" for none.
fs::path own_folder_comes(const fs::path& folder)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        const auto own = std::find_if(
            fs::directory_iterator(folder), fs::directory_iterator(), [](const fs::directory_entry& entry) {
                return entry.path().filename().wstring().find(L".pooleli.") != std::wstring::npos;
            });
        if (own != fs::directory_iterator()) {
            return own->path();
        }
        Sleep(10);
    }
    return {};
}

class SheetEndedMidway : public WindowsConsole {
protected:
    // A folder holding a marks file of many rows, and a run of hinda-tabel
    // on it, its list held up.
    fs::path begin_run()
    {
        const fs::path folder = dir / "Hinded";
        fs::create_directory(folder);
        std::ofstream(folder / "hinded.txt", std::ios::binary) << file_of(many_rows());
        book = run("$S --xlsx " + in_quotes(folder / "hinded.txt")).out;
        before = listing(folder);
        start({.out = Stream::unread_pipe,
               .err = Stream::file,
               .program = wide_windows_path(TABEL_PATH),
               .argument = (folder / "hinded.txt").wstring()});
        return own_folder_comes(folder);
    }

    // Once the run has ended: its folder left, and nothing else; the next
    // drop gives the results.
    void left_only(const fs::path& own)
    {
        const fs::path folder = dir / "Hinded";
        EXPECT_FALSE(fs::exists(folder / "hinded-tulemused.xlsx"));
        EXPECT_TRUE(fs::is_directory(own));
        fs::remove_all(own);
        EXPECT_EQ(listing(folder), before);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        process_ = {};
        start({.out = Stream::nul,
               .err = Stream::file,
               .program = wide_windows_path(TABEL_PATH),
               .argument = (folder / "hinded.txt").wstring()});
        EXPECT_EQ(ended(), 1U);
        EXPECT_EQ(slurp(folder / "hinded-tulemused.xlsx"), book);
    }

    std::string book;
    std::map<fs::path, std::string> before;
};

TEST_F(SheetEndedMidway, KilledLeavesOnlyItsFolder)
{
    const fs::path own = begin_run();
    ASSERT_FALSE(own.empty());
    ASSERT_TRUE(TerminateProcess(process_.hProcess, 9));
    EXPECT_EQ(ended(), 9U);
    left_only(own);
}

TEST_F(SheetEndedMidway, CtrlCLeavesOnlyItsFolder)
{
    const fs::path own = begin_run();
    ASSERT_FALSE(own.empty());
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(ended(), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    left_only(own);
}

// ---- A marks file that cannot be read, in the ways Windows has and POSIX
// has not, each named with why: a file that another program holds open
// without sharing it (this program, meanwhile); a file the
// system denies access to; and standard output the marks file itself.
// Wine refuses root nothing, ACLs included, so the denied file is one
// Linux denies root: procfs' drop_caches, which can only be written, seen
// as Windows sees a file without access. A read error that needs no
// tracer: procfs' memory of the process itself, read at address 0. Each
// leaves the folder as it was.
enum class Held { unshared, denied, as_output, unreadable };

struct HeldFile {
    const char* name;
    Held held;
    std::string err; // "$F" for the marks file's path as shown
};

class HeldMarksFile : public WindowsProgram, public testing::WithParamInterface<std::tuple<HeldFile, const char*>> {};

TEST_P(HeldMarksFile, NamedWithWhy)
{
    const auto& [file, program] = GetParam();
    const fs::path folder = dir / "Hinded";
    fs::create_directory(folder);
    // Standard output is the file "out" of the scratch directory.
    fs::path marks = file.held == Held::as_output ? dir / "out" : folder / "hinded.txt";
    std::ofstream(marks, std::ios::binary) << file_of({first});
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (file.held == Held::unshared) {
        holder = CreateFileW(marks.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
    } else if (file.held == Held::unreadable) {
        // Its first read fails: address 0 is never mapped.
        marks = L"Z:\\proc\\self\\mem";
    } else if (file.held == Held::denied) {
        marks = L"Z:\\proc\\sys\\vm\\drop_caches";
        const HANDLE tried = CreateFileW(marks.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
        const DWORD error = GetLastError();
        if (tried != INVALID_HANDLE_VALUE || error != ERROR_ACCESS_DENIED) {
            if (tried != INVALID_HANDLE_VALUE) {
                CloseHandle(tried);
            }
            std::ofstream(fs::path(testing::TempDir()) / (std::string("HeldMarksFile.") + file.name + ".notes"))
                << "not tried: a file without access (procfs' drop_caches is not denied here)\n";
            GTEST_SKIP() << "procfs' drop_caches is not denied here";
        }
    }
    const std::map<fs::path, std::string> before = listing(folder);
    start(
        {.out = Stream::file, .err = Stream::file, .program = wide_windows_path(program), .argument = marks.wstring()});
    std::string err = file.err;
    replace_all(err, "$F", shown_name(marks));
    expect_outcome(outcome(), {"", err, 1});
    EXPECT_EQ(listing(folder), before);
    EXPECT_FALSE(fs::exists(dir / "out-tulemused.xlsx"));
    if (holder != INVALID_HANDLE_VALUE) {
        CloseHandle(holder);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, HeldMarksFile, testing::Combine(testing::Values(
    HeldFile{"Unshared", Held::unshared, ei_avanenud("$F", kasutuses)},
    HeldFile{"Denied", Held::denied, ei_avanenud("$F", puudub_luba)},
    HeldFile{"AsOutput", Held::as_output, ei_hinnatud("$F")},
    // Opened, and refused at its first read, where Linux says EIO.
    HeldFile{"ReadError", Held::unreadable, ei_loetud("$F", wine_not_ready)}),
    testing::Values(HINDA_PATH, TABEL_PATH)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) +
               (std::get<1>(test.param) == std::string(HINDA_PATH) ? "_hinda" : "_tabel");
    });
// clang-format on

// ---- A named pipe as the marks file: its rows, then the end where its
// writer (this program) has gone, as the C runtime reads it, and no read
// error.
class MarksPipe : public WindowsProgram {};

TEST_F(MarksPipe, EndsWhereItsWriterHasGone)
{
    const std::wstring name = L"\\\\.\\pipe\\hinded-" + std::to_wstring(GetCurrentProcessId());
    // Overlapped, so that a program that never connects fails the test
    // within the patience rather than hanging it.
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED connection{};
    connection.hEvent = event;
    const bool at_once = ConnectNamedPipe(pipe, &connection) != FALSE;
    const DWORD error = GetLastError();
    start({.out = Stream::file, .err = Stream::file, .program = wide_windows_path(HINDA_PATH), .argument = name});
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(patience).count();
    const bool connected =
        at_once || error == ERROR_PIPE_CONNECTED ||
        (error == ERROR_IO_PENDING && WaitForSingleObject(event, static_cast<DWORD>(wait)) == WAIT_OBJECT_0);
    EXPECT_TRUE(connected) << error;
    if (connected) {
        const std::string rows = file_of({first, second});
        OVERLAPPED writing{};
        writing.hEvent = event;
        DWORD written = 0;
        ResetEvent(event);
        if (!WriteFile(pipe, rows.data(), static_cast<DWORD>(rows.size()), nullptr, &writing)) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        }
        EXPECT_TRUE(GetOverlappedResult(pipe, &writing, &written, TRUE));
        EXPECT_EQ(written, rows.size());
    }
    CloseHandle(pipe);
    CloseHandle(event);
    expect_outcome(outcome(), {rows_listed({first, second}) + hinnatud_ridu(2) + vigaseid_ei_ole, "", 0});
}

// ---- One stream redirected, on a console shared with this program, as
// with cmd, or alone on it: a file or NUL in place of the console. Output to
// a file leaves the console's code page as it is, not the program's
// business. Alone, the window waits for Enter only where a judge reads the
// question and can answer it: not with input from a file, where no one is
// at the window, nor with output to a file, where the question would go.

struct Redirected {
    const char* name;
    Launch launch;
    std::wstring typed; // once the first prompt is written, where it goes
    std::string screen; // at the end, before the Enter that a waiting window needs
    std::string out;    // in standard output's file, where it is one
    bool waits;
};

class OneStreamRedirected : public WindowsConsole, public testing::WithParamInterface<Redirected> {};

TEST_P(OneStreamRedirected, WindowWaitsOnlyForAQuestionOnIt)
{
    const Redirected& run = GetParam();
    const bool to_file = run.launch.out == Stream::file;
    start(run.launch);
    if (!run.typed.empty()) {
        ASSERT_TRUE(to_file ? writes(prompt(1)) : shows(prompt(1))) << screen();
        if (!run.launch.alone) {
            EXPECT_EQ(GetConsoleOutputCP(), 850U) << "while the program waits";
        }
        type(run.typed);
    }
    if (run.waits) {
        ASSERT_TRUE(shows(run.screen)) << screen();
        EXPECT_TRUE(waits()) << screen();
        type(L"\r");
    }
    EXPECT_EQ(ended(), 0U);
    EXPECT_EQ(screen(), run.screen + (run.waits ? "\n" : ""));
    if (to_file) {
        EXPECT_EQ(slurp(dir / "out"), run.out);
    }
    if (!run.launch.alone) {
        EXPECT_EQ(GetConsoleOutputCP(), 850U);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Streams, OneStreamRedirected, testing::Values(
    Redirected{"OutputToFileLeavesCodePage", {.out = Stream::file},
               L"18 18.5 17 19 17.5\r", "18 18.5 17 19 17.5\n", prompts(1, 5) + "54\r\n", false},
    Redirected{"AloneInputFromFileEndsAtOnce", {.alone = true, .in = Stream::file, .input = "18 18.5 17 19 17.5\r\n"},
               L"", prompts(1, 5) + "54\n", "", false},
    Redirected{"AloneOutputToFileEndsAtOnce", {.alone = true, .out = Stream::file},
               L"18 18.5 17 19 17.5\r", "18 18.5 17 19 17.5\n", prompts(1, 5) + "54\r\n", false},
    Redirected{"AloneErrorsToNulStillWaits", {.alone = true, .err = Stream::nul},
               L"18 18.5 17 19 17.5\r", prompt(1) + "18 18.5 17 19 17.5\n" + prompts(2, 5) + "54\n" + question, "",
               true}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// ---- Standard input a pipe, which wine's cmd cannot give (it makes a
// temporary file of one). The program reads a pipe through the C runtime: the
// run scores the first row, and takes the rest with it, which no seek can
// give back to a pipe.
class Pipe : public WindowsProgram {};

TEST_F(Pipe, RunScoresFirstRowAndTakesTheRest)
{
    start({.in = Stream::pipe, .out = Stream::file, .err = Stream::file, .input = "1 2 3 4 5\r\n6 7 8 9 10\r\n"});
    expect_outcome(outcome(), {prompts(1, 5) + "9\n", "", 0});
    EXPECT_EQ(left_in_pipe(), "");
}

// A pipe that ends before the fifth mark is the end of the input, not a read
// error: a pipe is read through the C runtime, whose end it is, and never as
// a file (whose read fails where the pipe's writer has gone).
TEST_F(Pipe, EndBeforeFifthMarkIsEndOfInput)
{
    start({.in = Stream::pipe, .out = Stream::file, .err = Stream::file, .input = "1 2 3\r\n"});
    expect_outcome(outcome(), {prompts(1, 4) + "\n", otsas, 1});
}

// ---- Standard input a file on disk that cannot be read: a handle without
// read access, as a parent program may hand one down. That is a read error,
// not the end of the input.
class UnreadableInput : public WindowsProgram {};

TEST_F(UnreadableInput, FileWithoutReadAccessIsReadError)
{
    start({.in = Stream::unreadable_file, .out = Stream::file, .err = Stream::file, .input = "1 2 3 4 5\r\n"});
    expect_outcome(outcome(), {prompt(1) + "\n", lugemisviga, 1});
}

// ---- What Windows shows under Properties > Details: each string looked up
// as Explorer looks it up, through the language and code page of the
// resource's Translation entry.
struct Program {
    const char* test_name;
    std::string name; // as Windows names its file, without ".exe"
    const char* path;
};

class VersionResource : public testing::TestWithParam<Program> {};

TEST_P(VersionResource, DetailsFindEveryString)
{
    const std::string& program = GetParam().name;
    const std::wstring path = wide_windows_path(GetParam().path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0U) << GetLastError();
    std::vector<char> resource(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, resource.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(resource.data(), L"\\", &value, &length));
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
    const DWORD version_ms = MAKELONG(HINDED_VERSION_MINOR, HINDED_VERSION_MAJOR);
    const DWORD version_ls = MAKELONG(0, HINDED_VERSION_PATCH);
    EXPECT_EQ(fixed.dwFileVersionMS, version_ms);
    EXPECT_EQ(fixed.dwFileVersionLS, version_ls);
    EXPECT_EQ(fixed.dwProductVersionMS, version_ms);
    EXPECT_EQ(fixed.dwProductVersionLS, version_ls);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    struct Translation {
        WORD language;
        WORD code_page;
    };
    ASSERT_TRUE(VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, sizeof(Translation));
    const auto& translation = *static_cast<const Translation*>(value);
    wchar_t block[64];
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation.language, translation.code_page);

    const std::vector<std::pair<std::wstring, std::string>> strings = {
        {L"FileDescription", HINDED_DESCRIPTION}, {L"FileVersion", HINDED_VERSION},        {L"InternalName", program},
        {L"LegalCopyright", HINDED_COPYRIGHT},    {L"OriginalFilename", program + ".exe"}, {L"ProductName", "hinded"},
        {L"ProductVersion", HINDED_VERSION},
    };
    for (const auto& [name, expected] : strings) {
        if (VerQueryValueW(resource.data(), (block + name).c_str(), &value, &length) && length > 0) {
            EXPECT_EQ(utf8(static_cast<const wchar_t*>(value)), expected) << utf8(name);
        } else {
            ADD_FAILURE() << utf8(block + name) << " is not found";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, VersionResource,
                         testing::Values(Program{"Program", "hinded", HINDED_PATH},
                                         Program{"Scorer", "hinda", HINDA_PATH},
                                         Program{"Sheet", "hinda-tabel", TABEL_PATH}),
                         [](const auto& test) { return std::string(test.param.test_name); });

} // namespace
