#ifndef HINDED_HINNE_H
#define HINDED_HINNE_H

#include <iosfwd>
#include <optional>

// Asks for mark number k on `out` and reads it from `in` until an acceptable
// mark (0 to 20 in half steps) is entered; every rejected entry gets one
// message and the same question again. For the first mark (k of 1), `in` is
// the start of the input: a byte order mark at its very start is skipped.
//
// Returns no mark when no mark can come any more: the input has ended with
// nothing but white space left, or it could not be read. In the second case
// `in.bad()` is set, which tells the two apart.
std::optional<float> kysi_hinne(int k, std::istream& in, std::ostream& out);

#endif
