#include "line_reader.h"

#include "hinne.h"

#include <algorithm>
#include <istream>

bool is_blank(char c)
{
    return c == ctrl_z || is_white_space(c);
}

namespace {

// Whether a byte is left in the block, once it is read again where used up.
// A block takes only what the stream has at hand, so that a read error never
// takes with it bytes that were read before it: the peek reads from the file
// only where the stream has nothing at hand, one read, which fails whole.
// (What the stream says it has at hand when its own buffer is empty is what
// the file has left, which it would read in many reads.)
bool more(LineReader& file)
{
    if (file.at == file.end && file.in.good()) {
        file.at = 0;
        file.end = 0;
        if (file.in.peek() != std::istream::traits_type::eof()) {
            const std::streamsize at_hand = std::max<std::streamsize>(file.in.rdbuf()->in_avail(), 1);
            file.in.read(file.block.data(), std::min(at_hand, static_cast<std::streamsize>(file.block.size())));
            file.end = static_cast<std::size_t>(file.in.gcount());
        }
    }
    return file.at < file.end;
}

} // namespace

LineReader line_reader(std::istream& in, std::size_t block_size)
{
    return {in, std::vector<char>(std::max<std::size_t>(block_size, 1))};
}

bool read_line(LineReader& file, Line& line)
{
    line.bytes.clear();
    line.too_long = false;
    if (!more(file)) {
        return false;
    }
    line.number = ++file.lines_read;
    do {
        const char* const from = file.block.data() + file.at;
        const char* const to = file.block.data() + file.end;
        const char* const stop = std::find_if(from, to, [](char c) { return c == '\n' || c == '\r'; });
        // The limit counts the whole line, whichever blocks it came in.
        const char* const kept =
            from + std::min(static_cast<std::size_t>(stop - from), longest_row - line.bytes.size());
        line.bytes.append(from, kept);
        line.too_long = line.too_long || !std::all_of(kept, stop, is_blank);
        file.at = static_cast<std::size_t>(stop - file.block.data());
        if (stop != to) {
            ++file.at;
            // The LF of a CR LF may come in the next block.
            if (*stop == '\r' && more(file) && file.block[file.at] == '\n') {
                ++file.at;
            }
            return true;
        }
    } while (more(file));
    // The end of the file ends a line; a read error leaves it unfinished.
    return !file.in.bad();
}

bool is_utf16(const Line& first)
{
    const std::string& bytes = first.bytes;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return true;
    }
    // ASCII text in UTF-16 has a NUL in every other byte: the odd ones in
    // little-endian, the even ones in big-endian.
    bool odd_nul = true;
    bool even_nul = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') {
            (i % 2 == 0 ? even_nul : odd_nul) = false;
        }
    }
    return bytes.size() >= 2 && (odd_nul || even_nul);
}

std::string_view entries_of(std::string_view line)
{
    for (;;) {
        if (line.starts_with(byte_order_mark)) {
            line.remove_prefix(byte_order_mark.size());
        } else if (!line.empty() && is_blank(line.front())) {
            line.remove_prefix(1);
        } else {
            break;
        }
    }
    while (!line.empty() && is_blank(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

bool is_blank_line(const Line& line)
{
    return !line.too_long && entries_of(line.bytes).empty();
}
