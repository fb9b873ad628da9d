#include "system.h"

#include <iostream>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// What the creation of a new file opened: its descriptor, and the name it
// is to have. `own` is empty for an unnamed file, else the name of the
// run's own that it has meanwhile.
struct NewFile::Made {
    int file;
    std::filesystem::path path;
    std::filesystem::path own;
};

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

bool NewFile::write(const char* bytes, std::size_t size)
{
    if (!made_) {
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

namespace {

// Gives the unnamed file open as `file` the name `path`, failing where the
// name is taken. Through procfs, which needs no privilege; where procfs is
// not mounted, by the descriptor itself, which needs one on older kernels.
int link_unnamed(int file, const std::filesystem::path& path)
{
    const std::string by_procfs = "/proc/self/fd/" + std::to_string(file);
    if (linkat(AT_FDCWD, by_procfs.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return -1;
    }
    return linkat(file, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

// Renames the file of the run's own name `own` to `path`, failing where the
// name is taken; where the file system cannot rename so, a link and the
// own name removed.
int rename_own(const std::filesystem::path& own, const std::filesystem::path& path)
{
    if (renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    if (link(own.c_str(), path.c_str()) != 0) {
        return -1;
    }
    unlink(own.c_str());
    return 0;
}

} // namespace

Creation NewFile::name()
{
    if (!made_) {
        return Creation::refused;
    }
    // A close is where a file system such as NFS reports a write that
    // failed. An unnamed file is named through its descriptor, so the close
    // that reports is of a copy of it, and the copy names it.
    const int copy = made_->own.empty() ? dup(made_->file) : -1;
    const bool closed = (!made_->own.empty() || copy >= 0) && close(std::exchange(made_->file, copy)) == 0;
    int named = -1;
    if (closed) {
        named = made_->own.empty() ? link_unnamed(made_->file, made_->path) : rename_own(made_->own, made_->path);
    }
    const bool taken = named != 0 && errno == EEXIST;
    if (named != 0) {
        drop();
        return taken ? Creation::exists : Creation::refused;
    }
    if (made_->file >= 0) {
        close(made_->file);
    }
    made_.reset();
    return Creation::created;
}

void NewFile::drop()
{
    if (!made_) {
        return;
    }
    if (made_->file >= 0) {
        close(made_->file);
    }
    // An unnamed file goes with its last descriptor.
    if (!made_->own.empty()) {
        unlink(made_->own.c_str());
    }
    made_.reset();
}

NewFile create_new_file(const std::filesystem::path& path, Creation& outcome)
{
    struct stat there {};
    if (lstat(path.c_str(), &there) == 0) {
        outcome = Creation::exists;
        return {};
    }
    if (errno != ENOENT) {
        outcome = Creation::refused;
        return {};
    }
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // Read and write for everyone the umask lets, as any file a program creates.
    int file = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    std::filesystem::path own;
    if (file < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        own = path;
        own += '.';
        own += std::to_string(getpid());
        own += ".pooleli";
        file = open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (file < 0) {
        outcome = Creation::refused;
        return {};
    }
    outcome = Creation::created;
    return NewFile(std::make_unique<NewFile::Made>(NewFile::Made{file, path, own}));
}

void keep_standard_streams()
{
    const std::array<std::ios*, 3> streams = {&std::cin, &std::cout, &std::cerr};
    for (int number = 0; number < 3; ++number) {
        if (fcntl(number, F_GETFD) == -1 && errno == EBADF) {
            // Takes the lowest free number, this one. Were /dev/null missing,
            // the stream's failed state alone keeps the run from writing
            // through it.
            open("/dev/null", O_RDWR);
            streams.at(static_cast<std::size_t>(number))->setstate(std::ios::badbit);
        }
    }
}

bool output_is_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

std::optional<std::filesystem::path> make_run_folder(const std::filesystem::path& in, const std::string& name)
{
    std::string folder = (in / (name + ".XXXXXX")).string();
    if (mkdtemp(folder.data()) == nullptr) {
        return std::nullopt;
    }
    return folder;
}

int hush_standard_error()
{
    std::fflush(stderr);
    const int hushed = dup(STDERR_FILENO);
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDERR_FILENO);
        close(nothing);
    }
    return hushed;
}

void restore_standard_error(int hushed)
{
    std::fflush(stderr);
    if (hushed >= 0) {
        dup2(hushed, STDERR_FILENO);
        close(hushed);
    }
}

std::string shown_path(const std::filesystem::path& path)
{
    return path.string();
}
