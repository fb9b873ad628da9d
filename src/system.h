#ifndef HINDED_SYSTEM_H
#define HINDED_SYSTEM_H

// What a run needs of the system it runs on: on Windows the console (its code
// page, its window) and files read as they are; on POSIX little beyond what
// the standard streams do; on both, a finished file given its name only where
// nothing has it, and a folder of the run's own.
// system_windows.cpp and system_posix.cpp each give all of it; the build
// takes the one for its platform.

#include <cstddef>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Before the first prompt: on Windows the console shows õ, and a file on
// disk as standard input is read from the file itself.
void start_run();

// Leaves standard input just after the last character the run consumed, when
// it is a file: whatever reads the same file next starts there.
void leave_unread_input();

// The run's end with `status`: where the run has a console window of its own
// (a double-click, a file dropped on the program), that window is kept until
// Enter. The console gets its code page back. Returns `status`.
int end_run(int status);

// Standard output written byte for byte from here on: on Windows the C
// runtime no longer writes a line feed as CR LF.
void binary_output();

// For the row scorer: the files named on the command line, as the system
// spells them (UTF-16 on Windows, so that a name beyond the ANSI code page
// reaches the program).
std::vector<std::filesystem::path> named_files(int argc, char** argv);

// Why the system refused a file: the reasons a judge meets, told apart, and
// any other in the system's own words.
struct FileError {
    enum class Reason {
        none,
        missing, // no such file, or no such folder on its way
        denied,  // no permission
        folder,  // the name is a folder's
        in_use,  // another program holds it without sharing it (Windows)
        other,
    };
    Reason reason = Reason::none;
    // The system's own words (strerror, FormatMessage), whatever the
    // reason, in the bytes that shown_path gives.
    // cppcheck-suppress unusedStructMember ; the messages read it, in other files
    std::string text;
};

// The error of the system's last call that failed: right after a refusal of
// look_at_name or make_run_folder, the refusal's.
FileError last_file_error();

// A marks file named on the command line, read through the system itself
// (open and read, CreateFileW and ReadFile), a block at a time, so that an
// open or a read that fails keeps the system's reason, which the C++ streams
// lose. A read that fails leaves the stream bad, as a file stream's does.
class MarksFile : public std::istream {
public:
    class Buffer; // the system's file and the block read from it
    // Read `block_size` bytes (at least 1) at a time at most.
    explicit MarksFile(std::size_t block_size);
    MarksFile(const MarksFile&) = delete;
    MarksFile& operator=(const MarksFile&) = delete;
    MarksFile(MarksFile&&) = delete;
    MarksFile& operator=(MarksFile&&) = delete;
    ~MarksFile() override;

    // Opens `path` for reading: false where the system refuses, or where it
    // is a folder, which opens on POSIX and is no file to read.
    bool open(const std::filesystem::path& path);

    // The path opened, as it was given.
    const std::filesystem::path& path() const;

    // Why the open, the last read, or a seek failed.
    const FileError& error() const;

    // Whether standard output is this very file (the same device and inode;
    // on Windows the same volume and file index), as after `hinda f >> f`,
    // where the list would be read back as rows without end.
    bool is_standard_output() const;

private:
    std::unique_ptr<Buffer> buffer_;
};

// What came of looking at a name, or of giving a file it.
enum class Creation {
    created, // the name was free (and the file has it)
    exists,  // something of that name is there already: a file, a folder, a link
    refused, // nothing is there, and the system made nothing
};

// Whether anything has the name `path`, looked at once.
Creation look_at_name(const std::filesystem::path& path);

// A finished file that the run wrote by a name of its own, in a folder of
// its own beside the name `path`, to take that name whole or not at all,
// and never over anything: in one call that fails where anything has the
// name.
// - POSIX: renamed with renameat2 (RENAME_NOREPLACE), or, where the file
//   system cannot rename so, linked and its own name removed.
// - Windows: opened by its own name, sharing it with no one, and marked to
//   go when that handle closes, so that from here on a run killed, ended
//   by Ctrl-C or by its window's closing leaves nothing of it; renamed
//   through its handle (FileRenameInfo, never replacing), and only then no
//   longer marked.
class NewFile {
public:
    struct Made; // what the system holds of it
    NewFile();
    explicit NewFile(std::unique_ptr<Made> made);
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // Gives the file its name: `created` where the name was free, `exists`
    // where something has it by now; otherwise, and then, the file is
    // dropped.
    Creation name();

    // Drops the file, by its own name or its handle: nothing of it is left.
    // Never removes anything by the name the file was to have.
    void drop();

private:
    std::unique_ptr<Made> made_;
};

// Takes the file `own` that the run finished writing, to be given the name
// `path` (on the same file system). None where the system cannot take it
// (Windows: it cannot be opened so).
NewFile take_new_file(const std::filesystem::path& own, const std::filesystem::path& path);

// On POSIX: standard input, output and error that the run was started with
// closed get /dev/null in their place, before the run opens a file, so that
// nothing it opens takes their numbers and is written through std::cout;
// the streams of those that were closed are left failed. Elsewhere nothing.
void keep_standard_streams();

// On POSIX: a write that the system refuses because its reader has gone
// (SIGPIPE) or past a file-size limit (SIGXFSZ) fails as any write that
// fails, rather than ending the run where it stands, so that the run can
// take back what it made. Elsewhere nothing.
void take_write_signals_as_errors();

// Whether standard output is a terminal (a console on Windows), where a
// workbook's bytes would be no use.
bool output_is_terminal();

// A folder of the run's own in `in`, named `name` and a part that makes it
// the run's (POSIX: mkdtemp, `name.XXXXXX`, for the user alone; Windows:
// `name.PID`, and a number where that is taken); none where it cannot be
// made.
std::optional<std::filesystem::path> make_run_folder(const std::filesystem::path& in,
                                                     const std::filesystem::path& name);

// Keeps what the C library writes on standard error from the user while a
// library that writes its own messages there works, and gives it back.
// hush_standard_error returns what restore_standard_error takes.
int hush_standard_error();
void restore_standard_error(int hushed);

// `path` as the bytes that show it where the run writes: on Windows in the
// console's output code page when standard output is a console (1257 from
// start_run on), else in 1257, as the programs' own texts, a letter the code
// page lacks as '?'; on POSIX its own bytes.
std::string shown_path(const std::filesystem::path& path);

#endif
