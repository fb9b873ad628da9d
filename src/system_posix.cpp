#include "system.h"

#include <iostream>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

void start_run() {}

// The input stream reads ahead a whole block. When standard input is a file,
// put its offset back just after the last character the run consumed, as C
// stdio does at exit. A pipe or a terminal cannot be wound back; there the
// seek fails and nothing changes.
void leave_unread_input()
{
    std::streambuf& input = *std::cin.rdbuf();
    const std::streampos unread = input.pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (unread != std::streampos(-1)) {
        input.pubseekpos(unread, std::ios_base::in);
    }
}

void binary_output() {}

int end_run(int status)
{
    return status;
}

std::vector<std::filesystem::path> named_files(int argc, char** argv)
{
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

NewFile create_new_file(const std::filesystem::path& path)
{
    // Read and write for everyone the umask lets, as any file a program creates.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0) {
        close(file);
        return NewFile::created;
    }
    return errno == EEXIST ? NewFile::exists : NewFile::refused;
}

void remove_created_file(const std::filesystem::path& path)
{
    unlink(path.c_str());
}

std::string shown_path(const std::filesystem::path& path)
{
    return path.string();
}
