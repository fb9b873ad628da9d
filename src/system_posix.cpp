#include "system.h"

#include <iostream>

#include <array>
#include <cerrno>
#include <csignal>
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

Creation look_at_name(const std::filesystem::path& path)
{
    struct stat there {};
    if (lstat(path.c_str(), &there) == 0) {
        return Creation::exists;
    }
    return errno == ENOENT ? Creation::created : Creation::refused;
}

// The file's own name, and the name it is to have.
struct NewFile::Made {
    std::filesystem::path own;
    std::filesystem::path path;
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

Creation NewFile::name()
{
    if (!made_) {
        return Creation::refused;
    }
    int named = renameat2(AT_FDCWD, made_->own.c_str(), AT_FDCWD, made_->path.c_str(), RENAME_NOREPLACE);
    if (named != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system that cannot rename without replacing (or a kernel
        // without the call).
        named = link(made_->own.c_str(), made_->path.c_str());
    }
    const bool taken = named != 0 && errno == EEXIST;
    drop();
    if (named != 0) {
        return taken ? Creation::exists : Creation::refused;
    }
    return Creation::created;
}

void NewFile::drop()
{
    if (made_) {
        // Gone already where the rename gave it its name.
        unlink(made_->own.c_str());
        made_.reset();
    }
}

NewFile take_new_file(const std::filesystem::path& own, const std::filesystem::path& path)
{
    return NewFile(std::make_unique<NewFile::Made>(NewFile::Made{own, path}));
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

void take_write_signals_as_errors()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool output_is_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

std::optional<std::filesystem::path> make_run_folder(const std::filesystem::path& in, const std::filesystem::path& name)
{
    std::filesystem::path pattern = in / name;
    pattern += ".XXXXXX";
    std::string folder = pattern.string();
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
