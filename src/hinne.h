#ifndef HINDED_HINNE_H
#define HINDED_HINNE_H

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

// Why an entry was rejected, one kind for each message.
enum class Teade { arv, vahemik, murdosa };

// A rejection's message, as the program writes it, without its line end.
const char* teate_tekst(Teade teade);

// What is done with each rejection: the program writes its message at once,
// between the questions; the row scorer keeps the rejections of a row. A
// rejection is a value, so no message's bytes can reach the row scorer.
using Teatamine = std::function<void(Teade)>;

// Writes each rejection's message on `out`, with its line end.
Teatamine kirjuta_teated(std::ostream& out);

// Asks for mark number k on `kysimused` and reads it from `in` until an
// acceptable mark (0 to 20 in half steps) is entered; every rejected entry
// goes to `teata`, and the same question is asked again. The program
// gives its standard output for the questions; the row scorer drops them.
// For the first mark (k of 1), `in` is the start of the input: a byte order
// mark at its very start is skipped.
//
// Returns no mark when no mark can come any more: the input has ended with
// nothing but white space left, or it could not be read. In the second case
// `in.bad()` is set, which tells the two apart.
std::optional<float> kysi_hinne(int k, std::istream& in, std::ostream& kysimused, const Teatamine& teata);

// How the entry of five marks ended: with their result, or without one, as
// the input ended first or could not be read.
enum class Seis { hinnatud, sisend_otsas, lugemisviga };

struct Hindamine {
    Seis seis;
    float tulemus; // the total of the middle three, when `seis` is hinnatud
};

// Asks for marks 1 to 5 as kysi_hinne does and totals the middle three: the
// sum of the five less the highest and the lowest. Whatever follows the
// fifth mark is left unread in `in`.
Hindamine hinda_viis(std::istream& in, std::ostream& kysimused, const Teatamine& teata);

// A result as every place that shows one writes it: the standard default
// floating-point form, six significant digits with no trailing zeros and
// a point for a half (54, 49.5).
std::string tulemuse_tekst(float tulemus);

// Why five marks got no result, as both programs say it (without a line
// end); for `Seis::hinnatud`, an empty text.
const char* pohjus(Seis seis);

// White space, which separates marks and is skipped before each: the
// classic locale's, as the input streams read it.
bool is_white_space(char c);

#endif
