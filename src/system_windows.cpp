#include "system.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX // no min and max macros from windows.h
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

// The C runtime's own parse of the command line in UTF-16, from msvcrt.dll,
// which the program imports already (shell32's CommandLineToArgvW would
// bring another DLL). Its name is the runtime's, reserved as it is.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand, int* start);

namespace {

// Standard input when it is a file on disk, read from the file itself. The C
// runtime reads it in text mode, CR LF made LF, so what it has read ahead is
// no count of bytes in the file; and how it translates depends on flags a
// parent program may hand down, as measured with wine's C runtime: a CR at
// the end of a block is kept back inside the C runtime, out of sight. Here
// the bytes come as they are, in blocks, which mark entry reads as the same
// text (a CR is white space like the LF it comes with), and a Ctrl-Z ends
// the input there, as in text mode. So the offset of the first unread byte
// is known exactly.
class DiskFile : public std::streambuf {
public:
    explicit DiskFile(HANDLE file) : file_(file) {}

protected:
    int_type underflow() override
    {
        if (!ended_) {
            DWORD got = 0;
            if (!ReadFile(file_, block_, sizeof block_, &got, nullptr)) {
                throw std::ios_base::failure("ReadFile"); // the stream's bad state
            }
            read_ = got;
            char* const end = std::find(block_, block_ + got, '\x1a');
            ended_ = end != block_ + got || got == 0;
            setg(block_, block_, end);
        }
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    // Where the run stands: the file's offset less the bytes read ahead.
    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode /*which*/) override
    {
        LARGE_INTEGER at{};
        if (off != 0 || way != std::ios_base::cur || !SetFilePointerEx(file_, {}, &at, FILE_CURRENT)) {
            return pos_type(off_type(-1));
        }
        return pos_type(at.QuadPart - (read_ - (gptr() - eback())));
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode /*which*/) override
    {
        LARGE_INTEGER at{};
        at.QuadPart = off_type(pos);
        if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) {
            return pos_type(off_type(-1));
        }
        read_ = 0;
        ended_ = false;
        setg(block_, block_, block_);
        return pos;
    }

private:
    HANDLE file_;
    char block_[4096]{};
    off_type read_ = 0; // bytes of the block, those after a Ctrl-Z too
    bool ended_ = false;
};

// Whether standard input is a file on disk, which DiskFile reads. A console
// and a pipe stay with the C runtime, which ends the input at Ctrl-Z there
// as well.
bool input_is_disk_file()
{
    return GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_DISK;
}

// A console shows each byte by its output code page, which starts as the OEM
// one (775 in Estonia, 850, 437), where the 0xF5 of "või" is no õ. In
// Windows-1257, the Estonian code page, it is. The code page belongs to the
// console, which the shell and every program on it share, and it outlives the
// program that set it: so the run puts back the one it found, at every end.
// 0 while the run has not changed it.
UINT code_page_found = 0;

void give_back_code_page()
{
    if (code_page_found != 0) {
        SetConsoleOutputCP(code_page_found);
    }
}

// Ctrl-C, Ctrl-Break and closing the window end the process in the middle of
// the run: give the code page back, then end it as Windows would, Ctrl-C and
// Ctrl-Break with STATUS_CONTROL_C_EXIT (which wine gives as 0: no run
// ended so is a success).
BOOL WINAPI on_console_event(DWORD event)
{
    give_back_code_page();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
    return FALSE;
}

// Only output to a console changes: the bytes stay the same, files and pipes
// get them as they are, and standard input's code page is left alone. Where
// the code page cannot be set, the run goes on with the one there is.
void use_estonian_code_page()
{
    DWORD mode = 0;
    const UINT found = GetConsoleOutputCP();
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && found != 0 && SetConsoleOutputCP(1257)) {
        code_page_found = found;
    }
}

} // namespace

void start_run()
{
    use_estonian_code_page();
    SetConsoleCtrlHandler(on_console_event, TRUE);
    if (input_is_disk_file()) {
        static DiskFile file(GetStdHandle(STD_INPUT_HANDLE));
        std::cin.rdbuf(&file);
    }
}

// Only a file on disk, which DiskFile reads, is wound back: a console and a
// pipe stay with the C runtime, untouched, as nothing documents what a seek
// does to them.
void leave_unread_input()
{
    if (!input_is_disk_file()) {
        return;
    }
    std::streambuf& input = *std::cin.rdbuf();
    const std::streampos unread = input.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (unread != std::streampos(-1)) {
        input.pubseekpos(unread, std::ios_base::in);
    }
}

// Started by a double-click, the program gets a console window of its own,
// which Windows closes the moment the program ends, before the judge has read
// the result or the message. Only there (the program alone on its console,
// with standard input and output on it) the window is kept until Enter.
// Started from a shell, or with input or output redirected, the run ends as
// it does everywhere else. Either way the console gets its code page back.
int end_run(int status)
{
    DWORD processes[2];
    DWORD mode = 0;
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(console, &mode) &&
        GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        std::cout << "Akna sulgemiseks vajuta Enter\n" << std::flush;
        // The Enter is read from the console itself, not through the C
        // runtime, which may be at the end of its input after Ctrl-Z or hold
        // the rest of the last line. Keys typed before the question are
        // dropped, so that neither a second Enter typed in haste nor a line
        // typed ahead closes the window unread.
        FlushConsoleInputBuffer(console);
        // Enter is a CR at the console; a long line comes in pieces.
        wchar_t typed[64];
        DWORD count = 0;
        while (ReadConsoleW(console, typed, 64, &count, nullptr) && count > 0 &&
               std::find(typed, typed + count, L'\r') == typed + count) {
        }
    }
    give_back_code_page();
    return status;
}

void binary_output()
{
    std::cout << std::flush;
    _setmode(_fileno(stdout), _O_BINARY);
}

std::vector<std::filesystem::path> named_files(int /*argc*/, char** /*argv*/)
{
    int count = 0;
    wchar_t** arguments = nullptr;
    wchar_t** environment = nullptr;
    int start = 0;
    if (__wgetmainargs(&count, &arguments, &environment, 0, &start) < 0 || count < 1) {
        return {};
    }
    return {arguments + 1, arguments + count};
}

Creation look_at_name(const std::filesystem::path& path)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return Creation::exists;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Creation::created : Creation::refused;
}

// The file's handle, which shares it with no one, so that nothing can open,
// rename or remove it meanwhile, and the name it is to have.
struct NewFile::Made {
    HANDLE file;
    std::filesystem::path path;
};

namespace {

// Marks the file to go when its handle closes, or takes the mark back.
bool mark_to_go(HANDLE file, bool go)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = go ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Renames the file to `path` through its handle, never over anything.
bool rename_to(HANDLE file, const std::filesystem::path& path)
{
    const std::wstring name = std::filesystem::absolute(path).native();
    const std::size_t name_bytes = name.size() * sizeof(wchar_t);
    std::vector<unsigned char> block(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    std::copy(name.begin(), name.end(), rename->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(block.size())) != 0;
}

} // namespace

NewFile::NewFile() = default;

NewFile::NewFile(std::unique_ptr<Made> made) : made_(std::move(made)) {}

NewFile::NewFile(NewFile&& other) noexcept = default;

NewFile& NewFile::operator=(NewFile&& other) noexcept
{
    drop();
    made_ = std::move(other.made_);
    return *this;
}

NewFile::~NewFile()
{
    drop();
}

Creation NewFile::name()
{
    if (!made_) {
        return Creation::refused;
    }
    const auto name_taken = [] {
        const DWORD error = GetLastError();
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    };
    bool named = rename_to(made_->file, made_->path);
    bool taken = !named && name_taken();
    if (!named && !taken && mark_to_go(made_->file, false)) {
        // Where the system renames no file that is marked to go, the mark
        // is taken back for the rename, and put back where it fails.
        named = rename_to(made_->file, made_->path);
        taken = !named && name_taken();
        if (!named) {
            mark_to_go(made_->file, true);
        }
    }
    if (!named || !mark_to_go(made_->file, false)) {
        drop();
        return taken ? Creation::exists : Creation::refused;
    }
    CloseHandle(made_->file);
    made_.reset();
    return Creation::created;
}

void NewFile::drop()
{
    if (made_) {
        // Marked to go since it was taken: the very file goes, whatever its
        // name may be by now.
        CloseHandle(made_->file);
        made_.reset();
    }
}

NewFile take_new_file(const std::filesystem::path& own, const std::filesystem::path& path)
{
    // DELETE, so that the file can be renamed, and marked to go, through
    // its handle.
    const HANDLE file = CreateFileW(own.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    if (!mark_to_go(file, true)) {
        CloseHandle(file);
        return {};
    }
    return NewFile(std::make_unique<NewFile::Made>(NewFile::Made{file, path}));
}

void keep_standard_streams() {}

void take_write_signals_as_errors() {}

bool output_is_terminal()
{
    // A console, and not NUL, which is a character device too.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::optional<std::filesystem::path> make_run_folder(const std::filesystem::path& in, const std::filesystem::path& name)
{
    std::filesystem::path folder = in / name;
    folder += L'.';
    folder += std::to_wstring(GetCurrentProcessId());
    for (int number = 1; number < 100; ++number) {
        std::filesystem::path tried = folder;
        if (number > 1) {
            tried += L'.';
            tried += std::to_wstring(number);
        }
        if (CreateDirectoryW(tried.c_str(), nullptr)) {
            return tried;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return std::nullopt;
}

int hush_standard_error()
{
    std::fflush(stderr);
    const int hushed = _dup(_fileno(stderr));
    const int nothing = _open("NUL", _O_WRONLY);
    if (nothing >= 0) {
        _dup2(nothing, _fileno(stderr));
        _close(nothing);
    }
    return hushed;
}

void restore_standard_error(int hushed)
{
    std::fflush(stderr);
    if (hushed >= 0) {
        _dup2(hushed, _fileno(stderr));
        _close(hushed);
    }
}

namespace {

// `text` in the bytes that show it where the run writes: in the console's
// output code page when standard output is a console (1257 from start_run
// on), else in 1257, as the programs' own texts, a letter the code page
// lacks as '?'.
std::string shown_text(const std::wstring& text)
{
    DWORD mode = 0;
    const UINT console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ? GetConsoleOutputCP() : 0;
    const UINT code_page = console != 0 ? console : 1257;
    // UTF-8 takes every letter, and no stand-in.
    const char* const stand_in = code_page == CP_UTF8 ? nullptr : "?";
    const int size =
        WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, stand_in, nullptr);
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, stand_in,
                        nullptr);
    return bytes;
}

// The system's words for an error, which come in the language of Windows
// and in UTF-16 here, without the full stop and line end they end with.
std::string system_text(DWORD code)
{
    wchar_t* words = nullptr;
    const DWORD size =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring text = size > 0 ? std::wstring(words, size) : std::wstring();
    LocalFree(words);
    text.erase(text.find_last_not_of(L" .\r\n") + 1);
    return text.empty() ? "viga " + std::to_string(code) : shown_text(text);
}

FileError::Reason reason(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileError::Reason::missing;
    case ERROR_ACCESS_DENIED:
        return FileError::Reason::denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: // a part of it locked, as a database locks it
        return FileError::Reason::in_use;
    default:
        return FileError::Reason::other;
    }
}

FileError file_error(DWORD code)
{
    return {reason(code), system_text(code)};
}

} // namespace

FileError last_file_error()
{
    return file_error(GetLastError());
}

// The handle of the marks file, and the block last read from it.
class MarksFile::Buffer : public std::streambuf {
public:
    explicit Buffer(std::size_t block_size) : block_(std::max<std::size_t>(block_size, 1)) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&&) = delete;
    Buffer& operator=(Buffer&&) = delete;
    ~Buffer() override
    {
        if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
        }
    }

    bool open(const std::filesystem::path& path)
    {
        path_ = path;
        // Shared as the C runtime shares a file it reads: another program
        // may read it and write it meanwhile, as an editor that has it open.
        file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) {
            // A folder is refused as access denied: it is told by its name.
            const DWORD code = GetLastError();
            const DWORD attributes = GetFileAttributesW(path.c_str());
            error_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                         ? FileError{FileError::Reason::folder, system_text(code)}
                         : file_error(code);
            return false;
        }
        return true;
    }

    // A file on disk alone: NUL or a console is no file of the volume.
    bool is_standard_output() const
    {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        BY_HANDLE_FILE_INFORMATION opened{};
        BY_HANDLE_FILE_INFORMATION written{};
        return GetFileType(output) == FILE_TYPE_DISK && GetFileInformationByHandle(file_, &opened) &&
               GetFileInformationByHandle(output, &written) &&
               opened.dwVolumeSerialNumber == written.dwVolumeSerialNumber &&
               opened.nFileIndexHigh == written.nFileIndexHigh && opened.nFileIndexLow == written.nFileIndexLow;
    }

    std::filesystem::path path_;
    FileError error_;

protected:
    int_type underflow() override
    {
        DWORD got = 0;
        // A pipe whose writer has gone has ended, as the C runtime reads it.
        if (!ReadFile(file_, block_.data(), static_cast<DWORD>(block_.size()), &got, nullptr) &&
            GetLastError() != ERROR_BROKEN_PIPE) {
            error_ = last_file_error();
            throw std::ios_base::failure("ReadFile"); // the stream's bad state
        }
        setg(block_.data(), block_.data(), block_.data() + got);
        return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode /*which*/) override
    {
        LARGE_INTEGER at{};
        at.QuadPart = off_type(pos);
        if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) {
            error_ = last_file_error();
            return pos_type(off_type(-1));
        }
        setg(block_.data(), block_.data(), block_.data());
        return pos;
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::vector<char> block_;
};

MarksFile::MarksFile(std::size_t block_size) : std::istream(nullptr), buffer_(std::make_unique<Buffer>(block_size))
{
    rdbuf(buffer_.get());
}

MarksFile::~MarksFile() = default;

bool MarksFile::open(const std::filesystem::path& path)
{
    return buffer_->open(path);
}

const std::filesystem::path& MarksFile::path() const
{
    return buffer_->path_;
}

const FileError& MarksFile::error() const
{
    return buffer_->error_;
}

bool MarksFile::is_standard_output() const
{
    return buffer_->is_standard_output();
}

std::string shown_path(const std::filesystem::path& path)
{
    return shown_text(path.native());
}
