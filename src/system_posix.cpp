#include "system.h"

#include <iostream>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

FileError::Reason reason(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR: // a file on the way taken for a folder
        return FileError::Reason::missing;
    case EACCES:
    case EPERM:
        return FileError::Reason::denied;
    case EISDIR:
        return FileError::Reason::folder;
    default:
        return FileError::Reason::other;
    }
}

FileError file_error(int code)
{
    return {reason(code), std::strerror(code)};
}

} // namespace

FileError last_file_error()
{
    return file_error(errno);
}

// The descriptor of the marks file, and the block last read from it.
class MarksFile::Buffer : public std::streambuf {
public:
    explicit Buffer(std::size_t block_size) : block_(std::max<std::size_t>(block_size, 1)) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&&) = delete;
    Buffer& operator=(Buffer&&) = delete;
    ~Buffer() override
    {
        if (file_ >= 0) {
            close(file_);
        }
    }

    bool open(const std::filesystem::path& path)
    {
        path_ = path;
        file_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file_ < 0) {
            error_ = last_file_error();
            return false;
        }
        // A folder opens for reading, and only its read fails.
        struct stat opened {};
        if (fstat(file_, &opened) == 0 && S_ISDIR(opened.st_mode)) {
            error_ = file_error(EISDIR);
            return false;
        }
        return true;
    }

    // A regular file alone: a terminal or /dev/null may well be both. With
    // standard output closed, the file opened takes its descriptor, and is
    // no output.
    bool is_standard_output() const
    {
        struct stat opened {};
        struct stat output {};
        return file_ != STDOUT_FILENO && fstat(file_, &opened) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
               S_ISREG(opened.st_mode) && opened.st_dev == output.st_dev && opened.st_ino == output.st_ino;
    }

    std::filesystem::path path_;
    FileError error_;

protected:
    int_type underflow() override
    {
        const ssize_t got = ::read(file_, block_.data(), block_.size());
        if (got < 0) {
            error_ = last_file_error();
            throw std::ios_base::failure("read"); // the stream's bad state
        }
        setg(block_.data(), block_.data(), block_.data() + got);
        return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode /*which*/) override
    {
        if (lseek(file_, off_t(pos), SEEK_SET) < 0) {
            error_ = last_file_error();
            return pos_type(off_type(-1));
        }
        setg(block_.data(), block_.data(), block_.data());
        return pos;
    }

private:
    int file_ = -1;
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
