#ifndef HINDED_SYSTEM_H
#define HINDED_SYSTEM_H

// What a run needs of the system it runs on: on Windows the console (its code
// page, its window) and files read as they are; on POSIX little beyond what
// the standard streams do; on both, a file made only where nothing is. system_windows.cpp and system_posix.cpp each
// give all of it; the build takes the one for its platform.

#include <filesystem>
#include <memory>
#include <streambuf>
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

// What came of creating a file.
enum class NewFile {
    created,
    exists,  // something of that name is there already: a file, a folder
    refused, // nothing is there, and the system made nothing
};

// Creates the file `path`, empty, only where nothing of its name is, in one
// step with the check (CREATE_NEW on Windows, O_CREAT with O_EXCL on POSIX),
// so that nothing is ever written over. Where `outcome` is `created`, the
// stream buffer returned writes to that very file, through what its creation
// opened and never by its name, and removes it when it is destroyed unless
// it was kept; otherwise it is null.
std::unique_ptr<std::streambuf> create_new_file(const std::filesystem::path& path, NewFile& outcome);

// Keeps the file that `file` (from create_new_file) writes, with all that
// was written to it, and closes it. False where the system did not take all
// of it: then the file is removed.
bool keep_new_file(std::unique_ptr<std::streambuf> file);

// `path` as the bytes that show it where the run writes: on Windows in the
// console's output code page when standard output is a console (1257 from
// start_run on), else in 1257, as the programs' own texts, a letter the code
// page lacks as '?'; on POSIX its own bytes.
std::string shown_path(const std::filesystem::path& path);

#endif
