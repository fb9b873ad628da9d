#ifndef HINDED_SYSTEM_H
#define HINDED_SYSTEM_H

// What a run needs of the system it runs on: on Windows the console (its code
// page, its window) and files read as they are; on POSIX little beyond what
// the standard streams do; on both, a file made only where nothing is.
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

// The error of the system's last call that failed: after create_new_file's
// refusal, the refusal's.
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

// What came of creating a file.
enum class Creation {
    created,
    exists,  // something of that name is there already: a file, a folder
    refused, // nothing is there, and the system made nothing
};

// A file create_new_file made: written, then kept or dropped. It is written
// through what its creation opened, never by its name again; a file that is
// not kept is dropped when this ends.
class NewFile {
public:
    struct Made; // what the system's creation opened
    explicit NewFile(std::unique_ptr<Made> made);
    NewFile(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    NewFile& operator=(NewFile&&) = delete;
    ~NewFile();

    // Writes all `size` bytes, in as many writes as the system takes. False
    // where one fails, and once the file is kept or dropped.
    bool write(const char* bytes, std::size_t size);

    // Keeps the file under its name with all that was written to it. True
    // only where the system took all of it: on POSIX the close succeeded; on
    // Windows the bytes were flushed to the file (FlushFileBuffers), after
    // which the close loses nothing. Otherwise the file is dropped.
    bool keep();

    // Removes the file made, and only it: on Windows through its handle, marked
    // to go as it closes; on POSIX by its name while the name is still this
    // file (its device and inode), so that a file put in its place is left
    // alone.
    void drop();

private:
    std::unique_ptr<Made> made_;
};

// Creates the file `path`, empty, only where nothing of its name is, in one
// step with the check (CREATE_NEW on Windows, O_CREAT with O_EXCL on POSIX),
// so that nothing is ever written over. The file where `outcome` is
// `created`, else none.
std::optional<NewFile> create_new_file(const std::filesystem::path& path, Creation& outcome);

// `path` as the bytes that show it where the run writes: on Windows in the
// console's output code page when standard output is a console (1257 from
// start_run on), else in 1257, as the programs' own texts, a letter the code
// page lacks as '?'; on POSIX its own bytes.
std::string shown_path(const std::filesystem::path& path);

#endif
