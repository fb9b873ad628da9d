// Feeds arbitrary bytes to mark entry, asked for marks 1 to 5 as the program
// asks for them, and checks on every input what must hold whatever it is;
// then scores the same bytes as five marks, as the program and the row
// scorer do.

#include "../tests/support/feed.h"
#include "../tests/support/texts.h"
#include "hinne.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Dialogue {
    std::vector<std::string> transcripts; // what each call wrote
    std::vector<float> marks;             // the marks accepted, in order
    bool ran_out = false;                 // a call came back with no mark
};

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

Dialogue converse(const std::string& bytes, std::size_t chunk)
{
    Feed feed(bytes, chunk);
    std::istream in(&feed);
    Dialogue dialogue;
    for (int k = 1; k <= 5 && !dialogue.ran_out; ++k) {
        std::ostringstream out;
        const std::optional<float> mark = kysi_hinne(k, in, out, kirjuta_teated(out));
        dialogue.transcripts.push_back(out.str());
        require(!in.bad(), "the stream is bad although every read succeeded");
        if (mark) {
            dialogue.marks.push_back(*mark);
        } else {
            dialogue.ran_out = true;
            require(in.eof() && in.rdbuf()->sgetc() == std::char_traits<char>::eof(),
                    "no mark came back although input is left");
        }
    }
    return dialogue;
}

bool is_half_step(float mark)
{
    return mark >= 0 && mark <= 20 && std::floor(mark * 2) == mark * 2;
}

// Consumes `text` at `at` when it stands there.
bool take(const std::string& transcript, std::size_t& at, const std::string& text)
{
    if (transcript.compare(at, text.size(), text) != 0) {
        return false;
    }
    at += text.size();
    return true;
}

// A call's transcript is its prompt, followed by one message and the prompt
// again for every rejected attempt: (prompt message)* prompt.
bool is_prompts_and_messages(const std::string& transcript, int k)
{
    const std::string asked = prompt(k);
    std::size_t at = 0;
    for (;;) {
        if (!take(transcript, at, asked)) {
            return false;
        }
        if (at == transcript.size()) {
            return true;
        }
        bool rejected = false;
        for (const std::string* message : {&arv, &vahemik, &murdosa}) {
            rejected = rejected || take(transcript, at, *message);
        }
        if (!rejected) {
            return false;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Dialogue whole = converse(bytes, 0);

    require(whole.marks.size() == 5 || whole.ran_out, "fewer than five marks without the input running out");
    for (const float mark : whole.marks) {
        require(is_half_step(mark), "an accepted mark is not a half step from 0 to 20");
    }
    for (std::size_t call = 0; call < whole.transcripts.size(); ++call) {
        require(is_prompts_and_messages(whole.transcripts[call], static_cast<int>(call) + 1),
                "the output is not the prompts for the mark asked for and one message per rejection");
    }

    // As a pipe or a terminal delivers it: a few bytes at a time, the number
    // taken from the input itself so that the fuzzer varies it.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[0] % 8;
    const Dialogue trickled = converse(bytes, chunk);
    require(trickled.transcripts == whole.transcripts, "the transcript depends on how the input arrives");
    require(trickled.marks == whole.marks, "the marks depend on how the input arrives");
    require(trickled.ran_out == whole.ran_out, "the end of input depends on how the input arrives");

    // Scored at once, with the prompts apart: the same dialogue, and the
    // total of the middle three of the marks accepted.
    std::istringstream in(bytes);
    std::ostringstream asked;
    std::ostringstream messages;
    const Hindamine hindamine = hinda_viis(in, asked, kirjuta_teated(messages));
    require((hindamine.seis == Seis::hinnatud) == !whole.ran_out, "scored although a mark was missing, or not scored");
    if (hindamine.seis == Seis::hinnatud) {
        const auto [lowest, highest] = std::minmax_element(whole.marks.begin(), whole.marks.end());
        const float sum = std::accumulate(whole.marks.begin(), whole.marks.end(), 0.0F);
        require(hindamine.tulemus == sum - *highest - *lowest, "the result is not the total of the middle three");
    }
    std::string transcript;
    for (const std::string& call : whole.transcripts) {
        transcript += call;
    }
    require(asked.str().size() + messages.str().size() == transcript.size(),
            "the prompts and messages apart are not the dialogue");
    return 0;
}
