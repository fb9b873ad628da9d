// rest: copies what is left of its standard input to its standard output,
// byte for byte, so that a test sees where the runs before it left a shared
// input. Windows' more is made for the screen (it pages, and can expand
// tabs), and wine's pages past a screen of lines, even into a file.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

int main()
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char block[4096];
    DWORD got = 0;
    while (ReadFile(in, block, sizeof block, &got, nullptr) && got > 0) {
        DWORD written = 0;
        if (!WriteFile(out, block, got, &written, nullptr) || written != got) {
            return 1;
        }
    }
    return 0;
}
