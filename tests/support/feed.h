#ifndef HINDED_TESTS_FEED_H
#define HINDED_TESTS_FEED_H

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

// An input stream buffer that hands out its bytes a few at a time, as a pipe
// or a terminal does, and optionally fails to read once they are used up.
// A chunk of 0 hands out everything at once. Like a file's, it can say how
// many bytes are left to read when it has none at hand: where it fails, the
// file has more than it can read, as on a disk with a bad block.
class Feed : public std::streambuf {
public:
    explicit Feed(std::string bytes, std::size_t chunk = 0, bool fails_at_end = false, bool tells_left = false)
        : bytes_(std::move(bytes)), chunk_(chunk == 0 ? bytes_.size() : chunk), fails_at_end_(fails_at_end),
          tells_left_(tells_left)
    {
    }

protected:
    std::streamsize showmanyc() override
    {
        return tells_left_ ? static_cast<std::streamsize>(bytes_.size() - next_ + (fails_at_end_ ? 1 : 0)) : 0;
    }

    int_type underflow() override
    {
        if (next_ == bytes_.size()) {
            if (fails_at_end_) {
                throw std::runtime_error("read error"); // how a stream buffer reports one
            }
            return traits_type::eof();
        }
        const std::size_t size = std::min(chunk_, bytes_.size() - next_);
        char* begin = bytes_.data() + next_;
        setg(begin, begin, begin + size);
        next_ += size;
        return traits_type::to_int_type(*begin);
    }

private:
    std::string bytes_;
    std::size_t chunk_;
    bool fails_at_end_;
    bool tells_left_;
    std::size_t next_ = 0;
};

#endif
