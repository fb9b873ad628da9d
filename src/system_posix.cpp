#include "system.h"

#include <iostream>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
