// Feeds arbitrary bytes to the row scorer's reading of a marks file, and
// checks on every input what must hold whatever it is: the lines are those
// of a plain split of the bytes, the same at a block of one byte as at the
// scorer's 64 KiB, whether the stream hands them out whole or a few at a
// time; and each row's result is what mark entry gives for its entries
// alone.

#include "../tests/support/feed.h"
#include "hinne.h"
#include "line_reader.h"
#include "list_form.h"
#include "rida.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

struct Read {
    std::vector<Line> lines;
    std::string list;
};

Read read_all(const std::string& bytes, std::size_t block_size, std::size_t chunk)
{
    Feed feed(bytes, chunk);
    std::istream in(&feed);
    LineReader file = line_reader(in, block_size);
    Read read;
    Line line;
    std::ostringstream list;
    ListForm form(list);
    while (read_line(file, line)) {
        read.lines.push_back(line);
        if (line.number == 1 && is_utf16(line)) {
            list << "UTF-16\n";
            break;
        }
        if (!is_blank_line(line)) {
            form.row(hinda_rida(line));
        }
    }
    require(!in.bad(), "the stream is bad although every read succeeded");
    read.list = list.str();
    return read;
}

// The lines as a plain split gives them: each ends at CR LF, LF, a lone CR
// or the end of the bytes.
std::vector<std::string> split(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t stop = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        lines.push_back(bytes.substr(at, stop - at));
        at = stop + (bytes.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

bool blank(char c)
{
    return c == '\x1a' || c == ' ' || (c >= '\t' && c <= '\r');
}

// A row's entries: the line without byte order marks and blanks before its
// first entry and blanks after its last.
std::string plain_entries(std::string line)
{
    for (;;) {
        if (line.starts_with("\xEF\xBB\xBF")) {
            line.erase(0, 3);
        } else if (!line.empty() && blank(line.front())) {
            line.erase(0, 1);
        } else {
            break;
        }
    }
    while (!line.empty() && blank(line.back())) {
        line.pop_back();
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Read whole = read_all(bytes, 65536, 0);

    const std::vector<std::string> lines = split(bytes);
    // A file refused as UTF-16 is read no further than its first line.
    const bool refused = whole.list == "UTF-16\n";
    require(whole.lines.size() == (refused ? 1 : lines.size()), "not as many lines as a plain split gives");
    for (std::size_t i = 0; i < whole.lines.size(); ++i) {
        const Line& line = whole.lines[i];
        require(line.number == i + 1, "a line's number is not its place in the file");
        const std::string& split_line = lines.at(i);
        const std::size_t kept = std::min(split_line.size(), longest_row);
        require(line.bytes == split_line.substr(0, kept), "a line's bytes are not those of a plain split");
        const std::string_view past(split_line.data() + kept, split_line.size() - kept);
        require(line.too_long == !std::all_of(past.begin(), past.end(), blank),
                "a line is too long, or not, by other bytes than those past the limit");
        if (refused || line.too_long || plain_entries(line.bytes).empty()) {
            continue;
        }
        // The row alone, scored by mark entry, as the program scores its input.
        std::istringstream in(plain_entries(line.bytes));
        std::ostringstream out;
        const Hindamine alone = hinda_viis(in, out, kirjuta_teated(out));
        const bool scored = alone.seis == Seis::hinnatud && in.peek() == std::istream::traits_type::eof();
        const Rida rida = hinda_rida(line);
        require(rida.tulemus.has_value() == scored,
                "a row is faulty, or scored, where mark entry alone says otherwise");
        require(!rida.tulemus || *rida.tulemus == alone.tulemus, "a row's result is not mark entry's for it alone");
    }

    // At a block of one byte, and from a stream that hands out a few bytes
    // at a time, the number taken from the input so that the fuzzer varies it.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 8;
    require(read_all(bytes, 1, 0).list == whole.list, "the list depends on the block size");
    require(read_all(bytes, 1 + chunk, chunk).list == whole.list, "the list depends on how the stream hands it out");
    return 0;
}
