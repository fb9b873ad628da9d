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

namespace {

// A file create_new_file made, written through the descriptor its creation
// opened. POSIX can remove a file by its name alone: the name is removed
// only while it is still this file (its device and inode), so that a file
// put in its place since is left alone.
class NewFileBuffer : public std::streambuf {
public:
    NewFileBuffer(int file, std::filesystem::path path, const struct stat& made)
        : file_(file), path_(std::move(path)), device_(made.st_dev), inode_(made.st_ino), block_(65536)
    {
        setp(block_.data(), block_.data() + block_.size());
    }
    NewFileBuffer(const NewFileBuffer&) = delete;
    NewFileBuffer& operator=(const NewFileBuffer&) = delete;

    ~NewFileBuffer() override
    {
        if (file_ >= 0) {
            close(file_);
            remove_made();
        }
    }

    bool keep()
    {
        const bool written = sync() == 0;
        const bool closed = close(file_) == 0;
        file_ = -1;
        if (!written || !closed) {
            remove_made();
        }
        return written && closed;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    // Writes what the block holds; a write that takes part of it is
    // followed by one for the rest.
    int sync() override
    {
        for (const char* at = pbase(); at < pptr();) {
            const ssize_t wrote = write(file_, at, static_cast<std::size_t>(pptr() - at));
            if (wrote <= 0) {
                return -1;
            }
            at += wrote;
        }
        setp(block_.data(), block_.data() + block_.size());
        return 0;
    }

private:
    void remove_made()
    {
        struct stat there {};
        if (lstat(path_.c_str(), &there) == 0 && there.st_dev == device_ && there.st_ino == inode_) {
            unlink(path_.c_str());
        }
    }

    int file_;
    std::filesystem::path path_;
    dev_t device_;
    ino_t inode_;
    std::vector<char> block_;
};

} // namespace

std::unique_ptr<std::streambuf> create_new_file(const std::filesystem::path& path, NewFile& outcome)
{
    // Read and write for everyone the umask lets, as any file a program creates.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) {
        outcome = errno == EEXIST ? NewFile::exists : NewFile::refused;
        return nullptr;
    }
    struct stat made {};
    fstat(file, &made);
    outcome = NewFile::created;
    return std::make_unique<NewFileBuffer>(file, path, made);
}

bool keep_new_file(std::unique_ptr<std::streambuf> file)
{
    // Every buffer given here is one create_new_file made.
    return static_cast<NewFileBuffer&>(*file).keep();
}

std::string shown_path(const std::filesystem::path& path)
{
    return path.string();
}
