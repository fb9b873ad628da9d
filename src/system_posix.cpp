#include "system.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX names it, no header declares it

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

int end_run(int status)
{
    return status;
}

std::vector<std::filesystem::path> named_files(int argc, char** argv)
{
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

std::filesystem::path program_beside(const std::string& name)
{
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    // Without /proc the program is looked for on the PATH, where this one was.
    return failed ? std::filesystem::path(name) : self.parent_path() / name;
}

std::optional<char> end_of_text()
{
    return std::nullopt;
}

namespace {

bool write_all(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno != EINTR) {
            return false;
        }
        done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    return true;
}

// Everything from the file's offset to its end.
std::string rest_of(int fd)
{
    std::string rest;
    char block[4096];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return rest;
        }
        rest.append(block, static_cast<std::size_t>(got));
    }
}

} // namespace

Finished run_with_input(const std::filesystem::path& program, const std::string& input)
{
    Finished finished;
    // A file with no name, gone with its last descriptor whatever happens.
    std::FILE* const file = std::tmpfile();
    if (file == nullptr) {
        return finished;
    }
    const int fd = fileno(file);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDIN_FILENO);
    std::string path = program.string();
    char* arguments[] = {path.data(), nullptr};
    pid_t pid = 0;
    if (write_all(fd, input) && lseek(fd, 0, SEEK_SET) == 0 &&
        posix_spawnp(&pid, path.c_str(), &actions, nullptr, arguments, environ) == 0) {
        int raw = 0;
        while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        finished.started = true;
        finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        finished.left = rest_of(fd);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::fclose(file);
    return finished;
}
