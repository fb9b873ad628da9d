#ifndef HINDED_SYSTEM_H
#define HINDED_SYSTEM_H

// What a run needs of the system it runs on: on Windows the console (its code
// page, its window) and files read as they are; on POSIX little beyond what
// the standard streams do. system_windows.cpp and system_posix.cpp each
// give all of it; the build takes the one for its platform.

#include <filesystem>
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

#endif
