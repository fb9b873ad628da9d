// hinda FILE: scores every row of a marks file on its own, so that one
// faulty row cannot change another's result, and lists each row by its line
// in the file: its result, or what is wrong with it and no result.
//
// Each row goes to the program's own mark entry as a stream of its own, its
// prompts dropped; what is left in that stream after the fifth mark shows a
// row that holds more than its five marks. The file is read a line at a
// time, and a line is held only up to a fixed length, so a file of any size
// takes the same memory.

#include "hinne.h"
#include "system.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Far above any row of marks ("18 18.5 17 19 17.5" is 18 bytes, and a row
// of corrections a few times that), and small enough that a file without
// line breaks is never held whole.
constexpr std::size_t longest_row = 4096;

// A faulty row's line shows this many rejections and counts the rest; the
// summary names this many faulty rows and counts the rest. So each stays
// readable, and what the scorer keeps does not grow with the file.
constexpr std::size_t shown_messages = 3;
constexpr std::size_t listed_rows = 20;

// Old editors end a file with Ctrl-Z, and files joined with `copy a+b c` or
// `type a b > c` keep it, and each part's byte order mark, where the parts
// meet. Notepad shows none of them.
constexpr char ctrl_z = '\x1a';
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c)
{
    return c == ctrl_z || is_white_space(c);
}

// The file, read a block at a time: a line is found with one search of the
// block, not a call for each byte.
struct Blocks {
    std::ifstream& file;
    std::vector<char> block = std::vector<char>(65536);
    std::size_t at = 0;
    std::size_t end = 0;
};

// Whether a byte is left in the block, once it is read again where used up.
bool more(Blocks& blocks)
{
    if (blocks.at == blocks.end && blocks.file) {
        blocks.file.read(blocks.block.data(), static_cast<std::streamsize>(blocks.block.size()));
        blocks.at = 0;
        blocks.end = static_cast<std::size_t>(blocks.file.gcount());
    }
    return blocks.at < blocks.end;
}

// The next line of the file in `line`, without its end: CR LF, LF, a lone
// CR, or the end of the file. Only its first `longest_row` bytes are kept;
// `too_long` tells whether anything but blanks came after them. False at
// the end of the file, and when it cannot be read (`file.bad()`).
bool read_line(Blocks& blocks, std::string& line, bool& too_long)
{
    line.clear();
    too_long = false;
    if (!more(blocks)) {
        return false;
    }
    do {
        const char* const from = blocks.block.data() + blocks.at;
        const char* const to = blocks.block.data() + blocks.end;
        const char* const stop = std::find_if(from, to, [](char c) { return c == '\n' || c == '\r'; });
        const char* const kept = from + std::min(static_cast<std::size_t>(stop - from), longest_row - line.size());
        line.append(from, kept);
        too_long = too_long || !std::all_of(kept, stop, is_blank);
        blocks.at = static_cast<std::size_t>(stop - blocks.block.data());
        if (stop != to) {
            ++blocks.at;
            if (*stop == '\r' && more(blocks) && blocks.block[blocks.at] == '\n') {
                ++blocks.at;
            }
            return !blocks.file.bad();
        }
    } while (more(blocks));
    return !blocks.file.bad();
}

// A line's entries, without the blanks around them and the byte order marks
// before the first.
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

// Bytes among a row's entries that a scorer cannot see, in words.
std::string unseen_bytes(std::string_view entries)
{
    std::string words;
    if (entries.find(ctrl_z) != std::string_view::npos) {
        words += "; reas on Ctrl-Z";
    }
    if (entries.find(byte_order_mark) != std::string_view::npos) {
        words += "; reas on BOM";
    }
    for (const char c : entries) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && !is_blank(c)) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            words += std::string("; reas on juhtkood ") + code;
            break;
        }
    }
    return words;
}

// What is wrong with a row that got no result, or held more than five
// marks: its rejections in order, the first few of them, then why.
std::string faults(const std::string& teated, Seis seis)
{
    std::string words;
    std::size_t count = 0;
    for (std::size_t at = 0; at < teated.size(); ++count) {
        const std::size_t end = teated.find('\n', at);
        if (count < shown_messages) {
            words += teated.substr(at, end - at) + "; ";
        }
        at = end + 1;
    }
    if (count > shown_messages) {
        words += "ja veel " + std::to_string(count - shown_messages) + " teadet; ";
    }
    if (seis == Seis::hinnatud) {
        return words + "reas on peale viiendat hinnet veel sisendit";
    }
    return words + pohjus(seis);
}

} // namespace

int main(int argc, char** argv)
{
    std::ios_base::sync_with_stdio(false);
    start_run();
    const std::vector<std::filesystem::path> failid = named_files(argc, argv);
    if (failid.size() != 1) {
        std::cerr << "Lohista hinnete fail hinda peale, kasureal: hinda hinded.txt\n";
        return end_run(2);
    }
    std::ifstream fail(failid.front(), std::ios::binary);
    if (!fail) {
        std::cerr << "Faili ei saanud avada\n";
        return end_run(1);
    }

    std::ostream kysimused(nullptr); // nobody is there to answer them
    // Each row's stream of marks and its messages, made once and filled
    // again for each row: making a stream costs more than scoring a row.
    std::istringstream hinded;
    std::ostringstream teated;
    unsigned long long rea_nr = 0;
    unsigned long long hinnatud = 0;
    unsigned long long vigaseid = 0;
    std::vector<unsigned long long> vigased; // the first listed_rows of them
    Blocks blocks{fail};
    std::string line;
    bool too_long = false;
    while (read_line(blocks, line, too_long) && std::cout) {
        ++rea_nr;
        if (rea_nr == 1 && (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF"))) {
            std::cerr << "Fail on UTF-16 kodeeringus, mida hinda ei loe:\n"
                         "salvesta see Notepadis (\"Salvesta nimega\") UTF-8 v\xF5i ANSI kodeeringus\n";
            return end_run(1);
        }
        const std::string_view entries = entries_of(line);
        if (entries.empty() && !too_long) {
            continue;
        }
        std::string rida = "Rida " + std::to_string(rea_nr) + ": ";
        if (too_long) {
            rida += "reas on rohkem kui " + std::to_string(longest_row) + " baiti";
        } else {
            hinded.clear();
            hinded.str(std::string(entries));
            teated.str("");
            const Hindamine hindamine = hinda_viis(hinded, kysimused, teated);
            // The entries end with no blank, so anything left is an entry.
            const bool jai_ule = hindamine.seis == Seis::hinnatud && hinded.peek() != std::istream::traits_type::eof();
            if (hindamine.seis == Seis::hinnatud && !jai_ule) {
                ++hinnatud;
                std::cout << rida << hindamine.tulemus << '\n';
                continue;
            }
            rida += faults(teated.str(), hindamine.seis) + unseen_bytes(entries);
        }
        if (++vigaseid <= listed_rows) {
            vigased.push_back(rea_nr);
        }
        std::cout << rida << '\n';
    }
    if (fail.bad()) {
        std::cout << std::flush;
        std::cerr << "Faili ei saanud lugeda\n";
        return end_run(1);
    }

    if (hinnatud + vigaseid == 0 && std::cout) {
        std::cerr << "Failis ei ole ridu\n";
        return end_run(1);
    }
    std::cout << "Hinnatud ridu: " << hinnatud << '\n';
    if (vigaseid == 0) {
        std::cout << "Vigaseid ridu ei ole\n";
    } else {
        std::cout << "Vigased read:";
        for (std::size_t i = 0; i < vigased.size(); ++i) {
            std::cout << (i == 0 ? " " : ", ") << vigased[i];
        }
        if (vigaseid > vigased.size()) {
            std::cout << " ja veel " << vigaseid - vigased.size();
        }
        std::cout << '\n';
    }
    std::cout << std::flush;
    if (!std::cout) {
        std::cerr << "Tulemusi ei saanud kirjutada\n";
        return end_run(1);
    }
    // A row that got no result is among the faulty ones.
    return end_run(vigaseid == 0 ? 0 : 1);
}
