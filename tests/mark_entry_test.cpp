// Mark entry in-process: one mark asked for, read and judged, on a table of
// entries with the exact transcript, the mark and what stays unread, from
// input delivered whole and a few bytes at a time; read errors; and five
// marks scored, in every order of them.

#include "hinne.h"
#include "support/feed.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

namespace {

struct Entry {
    const char* name;
    int k;
    std::string input;
    std::string transcript;    // everything written, byte for byte
    std::optional<float> mark; // what comes back
    std::string left;          // input that stays unread
};

// clang-format off
const Entry entries[] = {
    {"Zero", 1, "0\n", prompt(1), 0.0F, "\n"},
    {"Twenty", 2, "20\n", prompt(2), 20.0F, "\n"},
    {"Whole", 3, "7\n", prompt(3), 7.0F, "\n"},
    {"WholeWithDecimal", 3, "7.0\n", prompt(3), 7.0F, "\n"},
    {"Half", 4, "7.5\n", prompt(4), 7.5F, "\n"},
    {"AboveRangeIsNotAskedForHalfStep", 5, "20.5\n4\n", prompt(5) + vahemik + prompt(5), 4.0F, "\n"},
    {"BelowRange", 1, "-0.5\n4\n", prompt(1) + vahemik + prompt(1), 4.0F, "\n"},
    {"RangeBeforeHalfStep", 1, "25.3\n4\n", prompt(1) + vahemik + prompt(1), 4.0F, "\n"},
    {"QuarterStep", 2, "7.25\n4\n", prompt(2) + murdosa + prompt(2), 4.0F, "\n"},
    {"LettersDiscardWholeLine", 3, "abc 5 6\n4\n", prompt(3) + arv + prompt(3), 4.0F, "\n"},
    {"RangeKeepsRestOfLine", 3, "25 3\n", prompt(3) + vahemik + prompt(3), 3.0F, "\n"},
    {"HalfStepKeepsRestOfLine", 3, "1.2 3 9\n", prompt(3) + murdosa + prompt(3), 3.0F, " 9\n"},
    // A decimal comma: the number before it is no mark, and its line goes.
    {"DecimalComma", 2, "12,5 6\n8\n", prompt(2) + arv + prompt(2), 8.0F, "\n"},
    {"TrailingComma", 2, "12,\n8\n", prompt(2) + arv + prompt(2), 8.0F, "\n"},
    {"CommaBeforeRange", 2, "25,5\n8\n", prompt(2) + arv + prompt(2), 8.0F, "\n"},
    {"CommaAfterHalf", 2, "7.5,5\n8\n", prompt(2) + arv + prompt(2), 8.0F, "\n"},
    {"BlankBeforeComma", 2, "12 ,5\n", prompt(2), 12.0F, " ,5\n"},
    {"LeadingCommaIsNoNumber", 2, ",5\n8\n", prompt(2) + arv + prompt(2), 8.0F, "\n"},
    {"LettersAfterNumber", 2, "12abc\n", prompt(2), 12.0F, "abc\n"},
    {"SecondDecimalPoint", 2, "5.5.5\n", prompt(2), 5.5F, ".5\n"},
    {"LoneSign", 2, "-\n+\n8\n", prompt(2) + arv + prompt(2) + arv + prompt(2), 8.0F, "\n"},
    {"SeveralOnOneLine", 1, "6 7 8\n", prompt(1), 6.0F, " 7 8\n"},
    {"BlankLinesAreNoEntry", 1, "\n  \n\t 9\n", prompt(1), 9.0F, "\n"},
    {"WindowsLineEnd", 1, "9\r\n", prompt(1), 9.0F, "\r\n"},
    {"Exponent", 1, "1e1\n", prompt(1), 10.0F, "\n"},
    {"PlusSign", 1, "+5\n", prompt(1), 5.0F, "\n"},
    {"RoundsOntoHalfStep", 1, "0.50000001\n", prompt(1), 0.5F, "\n"},
    {"CloseToHalfStep", 1, "0.5001\n1\n", prompt(1) + murdosa + prompt(1), 1.0F, "\n"},
    {"NegativeZero", 1, "-0\n", prompt(1), 0.0F, "\n"},
    {"TooLargeForFloat", 1, "1e39\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"NotANumberWord", 1, "nan inf\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    // A byte order mark at the very start of the input, before the first
    // mark, is skipped, even when it comes a byte at a time. Anywhere else,
    // and bytes that only begin like one, are no number.
    {"ByteOrderMarkThenOne", 1, "\xEF\xBB\xBF" "1\n", prompt(1), 1.0F, "\n"},
    {"ByteOrderMarkThenLineEnd", 1, "\xEF\xBB\xBF\r\n9\n", prompt(1), 9.0F, "\n"},
    {"ByteOrderMarkOnly", 1, "\xEF\xBB\xBF", prompt(1), std::nullopt, ""},
    {"ByteOrderMarkForLaterMark", 2, "\xEF\xBB\xBF" "1\n2\n", prompt(2) + arv + prompt(2), 2.0F, "\n"},
    {"ByteOrderMarkAfterWhiteSpace", 1, " \xEF\xBB\xBF" "1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"ByteOrderMarkAfterRejection", 1, "x\n\xEF\xBB\xBF" "1\n2\n", prompt(1) + arv + prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"ByteOrderMarkTwice", 1, "\xEF\xBB\xBF\xEF\xBB\xBF" "1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"MarkCutAfterTwoBytes", 1, "\xEF\xBB" " 1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"MarkCutAfterOneByte", 1, "\xEF" "1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"MarkCutByLineEnd", 1, "\xEF\xBB\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    // Bytes above a mark's in its place: no byte order mark either.
    {"HigherByteForSecond", 1, "\xEF\xFF\xBF" "1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"HigherByteForThird", 1, "\xEF\xBB\xFF" "1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"MarkCutByEnd", 1, "\xEF\xBB", prompt(1) + arv + prompt(1), std::nullopt, ""},
    // Three bytes that are each at least the mark's, and no mark: U+FFFF,
    // and a last byte above the mark's.
    {"UFFFFIsNoByteOrderMark", 1, "\xEF\xBF\xBF" "1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    {"EFBBC0IsNoByteOrderMark", 1, "\xEF\xBB\xC0" "1\n2\n", prompt(1) + arv + prompt(1), 2.0F, "\n"},
    // The end of the input.
    {"NothingLeft", 1, "", prompt(1), std::nullopt, ""},
    {"OnlyWhiteSpaceLeft", 4, " \n\t\n", prompt(4), std::nullopt, ""},
    {"LastNumberWithoutLineEnd", 5, "17.5", prompt(5), 17.5F, ""},
    {"LastNumberOutOfRange", 5, "25", prompt(5) + vahemik + prompt(5), std::nullopt, ""},
    {"LastTextNoNumber", 5, "abc", prompt(5) + arv + prompt(5), std::nullopt, ""},
    {"LastNumberTooLarge", 5, "1e39", prompt(5) + arv + prompt(5), std::nullopt, ""},
    {"UnfinishedExponentAtEnd", 5, "1e", prompt(5) + arv + prompt(5), std::nullopt, ""},
    {"CommaAtEnd", 5, "17,", prompt(5) + arv + prompt(5), std::nullopt, ""},
    {"DecimalCommaAtEnd", 5, "17,5", prompt(5) + arv + prompt(5), std::nullopt, ""},
};
// clang-format on

// Each entry is read from input delivered whole, and one and three bytes at a time.
class MarkEntry : public testing::TestWithParam<std::tuple<Entry, std::size_t>> {};

TEST_P(MarkEntry, WritesTranscriptAndReturnsMark)
{
    const auto& [entry, chunk] = GetParam();
    Feed feed(entry.input, chunk);
    std::istream in(&feed);
    std::ostringstream out;

    const std::optional<float> mark = kysi_hinne(entry.k, in, out, kirjuta_teated(out));

    EXPECT_EQ(out.str(), entry.transcript);
    EXPECT_EQ(mark, entry.mark);
    EXPECT_FALSE(in.bad());
    in.clear();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), entry.left);
}

// The prompts and the messages on streams of their own, as the row scorer
// keeps the messages alone: each gets its part of the transcript.
TEST_P(MarkEntry, PromptsApartFromMessages)
{
    const auto& [entry, chunk] = GetParam();
    Feed feed(entry.input, chunk);
    std::istream in(&feed);
    std::ostringstream asked;
    std::ostringstream messages;

    EXPECT_EQ(kysi_hinne(entry.k, in, asked, kirjuta_teated(messages)), entry.mark);

    std::string expected_messages = entry.transcript;
    std::string expected_prompts;
    const std::string question = prompt(entry.k);
    for (std::size_t at = expected_messages.find(question); at != std::string::npos;
         at = expected_messages.find(question)) {
        expected_messages.erase(at, question.size());
        expected_prompts += question;
    }
    EXPECT_EQ(asked.str(), expected_prompts);
    EXPECT_EQ(messages.str(), expected_messages);
}

INSTANTIATE_TEST_SUITE_P(Entries, MarkEntry, testing::Combine(testing::ValuesIn(entries), testing::Values(0, 1, 3)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_chunk" +
                                    std::to_string(std::get<1>(test.param));
                         });

// A negative zero is taken as read, sign and all: it passes the range and
// half-step tests as itself. The result of five of them is written as 0, not
// -0 (the program's tests show that).
TEST(MarkEntry, NegativeZeroIsTakenAsRead)
{
    std::istringstream in("-0\n");
    std::ostringstream out;
    const std::optional<float> mark = kysi_hinne(1, in, out, kirjuta_teated(out));
    ASSERT_TRUE(mark.has_value());
    EXPECT_TRUE(std::signbit(*mark));
    EXPECT_EQ(out.str(), prompt(1));
}

TEST(MarkEntry, AsksAgainForEveryRejectionWithoutLimit)
{
    const std::string rejections = arv + prompt(2) + vahemik + prompt(2) + murdosa + prompt(2);
    std::string input;
    std::string transcript = prompt(2);
    for (int i = 0; i < 1000; ++i) {
        input += "x\n21\n0.1\n";
        transcript += rejections;
    }
    std::istringstream in(input + "19.5\n");
    std::ostringstream out;

    EXPECT_EQ(kysi_hinne(2, in, out, kirjuta_teated(out)), 19.5F);
    EXPECT_EQ(out.str(), transcript);
}

struct ReadError {
    const char* name;
    std::string before; // what could be read before the error
    std::string transcript;
};

class MarkEntryReadError : public testing::TestWithParam<ReadError> {};

TEST_P(MarkEntryReadError, ReturnsNoMarkAndLeavesStreamBad)
{
    Feed feed(GetParam().before, 0, true);
    std::istream in(&feed);
    std::ostringstream out;

    EXPECT_EQ(kysi_hinne(1, in, out, kirjuta_teated(out)), std::nullopt);
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(out.str(), GetParam().transcript);
}

INSTANTIATE_TEST_SUITE_P(ReadErrors, MarkEntryReadError,
                         testing::Values(ReadError{"AtOnce", "", prompt(1)},
                                         ReadError{"AfterWhiteSpace", "\n ", prompt(1)},
                                         ReadError{"InsideNumber", "12", prompt(1)},
                                         ReadError{"WhileDiscarding", "abc", prompt(1) + arv + prompt(1)},
                                         ReadError{"AfterRejection", "25\n", prompt(1) + vahemik + prompt(1)}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Five marks scored: the total of the middle three, or why there is none.

struct Scoring {
    const char* name;
    std::string input;
    Seis seis;
    float tulemus;
    std::string messages;
    std::string left; // input that stays unread after the fifth mark
};

// clang-format off
const Scoring scorings[] = {
    {"MiddleThree", "18 18.5 17 19 17.5", Seis::hinnatud, 54.0F, "", ""},
    {"AllTwenty", "20 20 20 20 20", Seis::hinnatud, 60.0F, "", ""},
    {"AllZero", "0 0 0 0 0", Seis::hinnatud, 0.0F, "", ""},
    {"OneOfEachExtremeTakenOff", "10 10 20 20 15", Seis::hinnatud, 45.0F, "", ""},
    {"RejectionCorrected", "18 25 17 19 17.5 16", Seis::hinnatud, 52.5F, vahemik, ""},
    {"MoreThanFiveLeftUnread", "1 2 3 4 5 6 x\n", Seis::hinnatud, 9.0F, "", " 6 x\n"},
    {"FourMarks", "1 2 3 4\n", Seis::sisend_otsas, 0.0F, "", ""},
    {"DecimalCommaLast", "1 2 3 4 17,5", Seis::sisend_otsas, 0.0F, arv, ""},
    {"NothingAtAll", "", Seis::sisend_otsas, 0.0F, "", ""},
};
// clang-format on

class Scored : public testing::TestWithParam<Scoring> {};

TEST_P(Scored, TotalsMiddleThree)
{
    const Scoring& expected = GetParam();
    std::istringstream in(expected.input);
    std::ostringstream asked;
    std::ostringstream messages;

    const Hindamine hindamine = hinda_viis(in, asked, kirjuta_teated(messages));

    EXPECT_EQ(hindamine.seis, expected.seis);
    if (expected.seis == Seis::hinnatud) {
        EXPECT_EQ(hindamine.tulemus, expected.tulemus);
        EXPECT_TRUE(asked.str().ends_with(prompt(5)));
    }
    EXPECT_EQ(messages.str(), expected.messages);
    in.clear();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected.left);
}

INSTANTIATE_TEST_SUITE_P(Marks, Scored, testing::ValuesIn(scorings),
                         [](const auto& test) { return std::string(test.param.name); });

// Five different marks give the same result in each of their 120 orders: a
// tally that misses the highest or the lowest mark in some place shows here.
TEST(Scored, SameResultInEveryOrder)
{
    std::string marks[] = {"15.5", "16", "17", "18.5", "19"};
    int orders = 0;
    do {
        std::istringstream in(marks[0] + ' ' + marks[1] + ' ' + marks[2] + ' ' + marks[3] + ' ' + marks[4] + '\n');
        std::ostringstream out;
        const Hindamine hindamine = hinda_viis(in, out, kirjuta_teated(out));
        EXPECT_EQ(hindamine.seis, Seis::hinnatud) << in.str();
        EXPECT_EQ(hindamine.tulemus, 51.5F) << in.str();
        EXPECT_EQ(out.str(), prompts(1, 5)) << in.str();
        ++orders;
    } while (std::next_permutation(std::begin(marks), std::end(marks)));
    EXPECT_EQ(orders, 120);
}

// A read error before the fifth mark is no end of the input.
TEST(Scored, ReadErrorIsSaid)
{
    Feed feed("1 2 3 ", 0, true);
    std::istream in(&feed);
    std::ostringstream out;
    EXPECT_EQ(hinda_viis(in, out, kirjuta_teated(out)).seis, Seis::lugemisviga);
    EXPECT_EQ(out.str(), prompts(1, 4));
}

} // namespace
