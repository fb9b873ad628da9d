#include "system.h"

#include <iostream>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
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

// What the creation of a new file opened: its descriptor, open until the
// file is kept or dropped (then -1), and what the name must still be for
// the name to be removed.
struct NewFile::Made {
    int file;
    std::filesystem::path path;
    dev_t device;
    ino_t inode;
};

namespace {

// POSIX removes a file by its name alone: the name is removed only while it
// is still the file made.
void remove_if_made(const NewFile::Made& made)
{
    struct stat there {};
    if (lstat(made.path.c_str(), &there) == 0 && there.st_dev == made.device && there.st_ino == made.inode) {
        unlink(made.path.c_str());
    }
}

} // namespace

NewFile::NewFile(std::unique_ptr<Made> made) : made_(std::move(made)) {}

NewFile::NewFile(NewFile&& other) noexcept = default;

NewFile::~NewFile()
{
    drop();
}

bool NewFile::write(const char* bytes, std::size_t size)
{
    if (!made_ || made_->file < 0) {
        return false;
    }
    // A write that takes part of them is followed by one for the rest.
    for (std::size_t at = 0; at < size;) {
        const ssize_t wrote = ::write(made_->file, bytes + at, size - at);
        if (wrote <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool NewFile::keep()
{
    if (!made_ || made_->file < 0) {
        return false;
    }
    const int file = std::exchange(made_->file, -1);
    if (close(file) != 0) {
        remove_if_made(*made_);
        return false;
    }
    made_.reset();
    return true;
}

void NewFile::drop()
{
    if (made_ && made_->file >= 0) {
        close(std::exchange(made_->file, -1));
        remove_if_made(*made_);
    }
}

std::optional<NewFile> create_new_file(const std::filesystem::path& path, Creation& outcome)
{
    // Read and write for everyone the umask lets, as any file a program creates.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) {
        outcome = errno == EEXIST ? Creation::exists : Creation::refused;
        return std::nullopt;
    }
    struct stat made {};
    fstat(file, &made);
    outcome = Creation::created;
    return NewFile(std::make_unique<NewFile::Made>(NewFile::Made{file, path, made.st_dev, made.st_ino}));
}

std::string shown_path(const std::filesystem::path& path)
{
    return path.string();
}
