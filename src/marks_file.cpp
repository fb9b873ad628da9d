#include "marks_file.h"

#include "hinne.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

namespace {

// Old editors end a file with Ctrl-Z, and files joined with `copy a+b c` or
// `type a b > c` keep it, and each part's byte order mark, where the parts
// meet. Notepad shows none of them.
constexpr char ctrl_z = '\x1a';
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank(char c)
{
    return c == ctrl_z || is_white_space(c);
}

// Whether a byte is left in the block, once it is read again where used up.
// A block takes only what the stream has at hand, so that a read error never
// takes with it bytes that were read before it: the peek reads from the file
// only where the stream has nothing at hand, one read, which fails whole.
// (What the stream says it has at hand when its own buffer is empty is what
// the file has left, which it would read in many reads.)
bool more(MarksFile& file)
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

// Bytes among a row's entries that a scorer cannot see, in words, each kind
// once, in the order they first appear, each followed by "; ".
std::string unseen_bytes(std::string_view entries)
{
    std::string words;
    bool bom_named = false;
    std::array<bool, 256> named{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries.substr(i).starts_with(byte_order_mark)) {
            if (!bom_named) {
                words += "reas on BOM; ";
                bom_named = true;
            }
            i += byte_order_mark.size() - 1;
            continue;
        }
        const auto byte = static_cast<unsigned char>(entries[i]);
        if (named[byte]) {
            continue;
        }
        if (entries[i] == ctrl_z) {
            words += "reas on Ctrl-Z; ";
        } else if ((byte < 0x20 || byte == 0x7F) && !is_blank(entries[i])) {
            std::array<char, 8> code{};
            std::snprintf(code.data(), code.size(), "0x%02X", static_cast<unsigned>(byte));
            words += std::string("reas on juhtkood ") + code.data() + "; ";
        }
        named[byte] = true;
    }
    return words;
}

} // namespace

MarksFile marks_file(std::istream& in, std::size_t block_size)
{
    return {in, std::vector<char>(std::max<std::size_t>(block_size, 1))};
}

bool open_marks_file(std::ifstream& file, std::vector<char>& buffer, const std::filesystem::path& path)
{
    buffer.resize(file_block_size);
    file.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    file.open(path, std::ios::binary);
    return file.is_open();
}

bool read_line(MarksFile& file, Line& line)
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

bool is_blank_line(const Line& line)
{
    return !line.too_long && entries_of(line.bytes).empty();
}

Rida hinda_rida(const Line& line)
{
    Rida rida;
    rida.rea_nr = line.number;
    if (line.too_long) {
        rida.vigane = true;
        rida.vead = "reas on rohkem kui " + std::to_string(longest_row) + " baiti";
        return rida;
    }
    // Made once and filled again for each row: making a stream costs more
    // than scoring a row. Nobody is there to answer the questions.
    static std::istringstream rea_hinded;
    static std::ostream kysimused(nullptr);
    const std::string_view entries = entries_of(line.bytes);
    rea_hinded.clear();
    rea_hinded.str(std::string(entries));
    std::array<Teade, shown_messages> naidatud{};
    std::size_t teateid = 0;
    const Hindamine hindamine = hinda_viis(rea_hinded, kysimused, [&](Teade teade) {
        if (teateid < naidatud.size()) {
            naidatud.at(teateid) = teade;
        }
        ++teateid;
    });
    // The entries end with no blank, so anything left is an entry.
    const bool yle_jai = hindamine.seis == Seis::hinnatud && rea_hinded.peek() != std::istream::traits_type::eof();
    if (hindamine.seis == Seis::hinnatud && !yle_jai) {
        rida.tulemus = hindamine.tulemus;
        return rida;
    }
    rida.vigane = true;
    for (std::size_t i = 0; i < std::min(teateid, naidatud.size()); ++i) {
        rida.vead += std::string(teate_tekst(naidatud.at(i))) + "; ";
    }
    if (teateid > naidatud.size()) {
        rida.vead += "ja veel " + std::to_string(teateid - naidatud.size()) + " teadet; ";
    }
    rida.vead += unseen_bytes(entries);
    rida.vead += yle_jai ? "reas on peale viiendat hinnet veel sisendit" : pohjus(hindamine.seis);
    return rida;
}

namespace {

// A field in double quotes, a double quote in it doubled, its single-byte
// letters (õ is 0xF5, ä 0xE4) in UTF-8.
void csv_field(std::ostream& out, std::string_view text)
{
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out << "\"\"";
        } else if (byte >= 0x80) {
            out << static_cast<char>(0xC0 | (byte >> 6)) << static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            out << c;
        }
    }
    out << '"';
}

} // namespace

void csv_row(std::ostream& out, const Rida& rida, unsigned long long& lines_written)
{
    if (lines_written == 0) {
        out << byte_order_mark;
    }
    for (; lines_written + 1 < rida.rea_nr; ++lines_written) {
        out << "\r\n";
    }
    out << rida.rea_nr << ';';
    if (rida.vigane) {
        out << ';';
        csv_field(out, rida.vead);
    } else {
        // As the program writes it (six significant digits, no trailing
        // zeros), with the decimal comma of an Estonian sheet.
        std::array<char, 32> tulemus{};
        std::snprintf(tulemus.data(), tulemus.size(), "%g", static_cast<double>(rida.tulemus));
        std::replace(tulemus.begin(), tulemus.end(), '.', ',');
        csv_field(out, tulemus.data());
        // Every row's line has the same three fields, as readers that count
        // them want.
        out << ';';
    }
    out << "\r\n";
    lines_written = rida.rea_nr;
}

void list_row(std::ostream& out, const Rida& rida)
{
    // A scored row's line in one write, as each insertion into a stream costs
    // more than a row's share of the reading. The result as the program
    // writes it: six significant digits, no trailing zeros.
    std::array<char, 64> line{};
    const int length = rida.vigane ? std::snprintf(line.data(), line.size(), "Rida %llu: ", rida.rea_nr)
                                   : std::snprintf(line.data(), line.size(), "Rida %llu: %g\n", rida.rea_nr,
                                                   static_cast<double>(rida.tulemus));
    out.write(line.data(), length);
    if (rida.vigane) {
        out << rida.vead << '\n';
    }
}

Kokkuvote hinda_fail(MarksFile& file, std::ostream* list, std::ostream* sheet)
{
    Kokkuvote kokku;
    Line line;
    unsigned long long sheet_lines = 0;
    while (read_line(file, line) && (list == nullptr || *list) && (sheet == nullptr || *sheet)) {
        if (line.number == 1 && is_utf16(line)) {
            kokku.utf16 = true;
            break;
        }
        if (is_blank_line(line)) {
            continue;
        }
        const Rida rida = hinda_rida(line);
        if (list != nullptr) {
            list_row(*list, rida);
        }
        if (sheet != nullptr) {
            csv_row(*sheet, rida, sheet_lines);
        }
        if (!rida.vigane) {
            ++kokku.hinnatute_arv;
        } else if (++kokku.vigaste_arv <= listed_rows) {
            kokku.vigaste_read.push_back(rida.rea_nr);
        }
    }
    return kokku;
}

const char* lugemise_viga(const Kokkuvote& kokku, const std::istream& in)
{
    if (kokku.utf16) {
        // The letter o with tilde is the single byte 0xF5.
        return "Fail on UTF-16 kodeeringus, mida hinda ei loe:\n"
               "salvesta see Notepadis (\"Salvesta nimega\") UTF-8 v\xF5i ANSI kodeeringus\n";
    }
    if (in.bad()) {
        return "Faili ei saanud lugeda\n";
    }
    if (kokku.hinnatute_arv + kokku.vigaste_arv == 0) {
        return "Failis ei ole ridu\n";
    }
    return nullptr;
}

void kokkuvote(std::ostream& out, const Kokkuvote& kokku)
{
    out << "Hinnatud ridu: " << kokku.hinnatute_arv << '\n';
    if (kokku.vigaste_arv == 0) {
        out << "Vigaseid ridu ei ole\n";
        return;
    }
    out << "Vigased read:";
    for (std::size_t i = 0; i < kokku.vigaste_read.size(); ++i) {
        out << (i == 0 ? " " : ", ") << kokku.vigaste_read[i];
    }
    if (kokku.vigaste_arv > kokku.vigaste_read.size()) {
        out << " ja veel " << kokku.vigaste_arv - kokku.vigaste_read.size();
    }
    out << '\n';
}
