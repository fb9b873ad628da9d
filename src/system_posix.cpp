#include "system.h"

#include <iostream>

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
