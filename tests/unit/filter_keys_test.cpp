// Designator keys: what the filter levels compare, parsed once per record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DesignatorKey.h"

namespace {

// Each case is parsed two ways, by Satellite::parseDesignator and by designatorKey, and both must
// agree. "19x8-067A" shows that an unreadable year gives 0 while the launch number and letters are
// still read.
TEST(DesignatorKeys, ParsedFieldByField) {
    struct Case {
        std::string id;
        int year, number;
        std::string letters;   // "" for empty letters
    } cases[] = {
        {"1998-067A", 1998, 67, "A"},
        {"1998-067AB", 1998, 67, "AB"},
        {"1998-067ABA", 1998, 67, "ABA"},
        {"1998", 1998, 0, ""},
        {"", 0, 0, ""},
        {"19x8-067A", 0, 67, "A"},
    };
    for (const Case& c : cases) {
        Satellite s;
        s.objID = c.id;
        s.parseDesignator();
        const DesignatorKey k = designatorKey(c.id);
        EXPECT_EQ(k.year, c.year) << c.id;
        EXPECT_EQ(k.number, c.number) << c.id;
        EXPECT_EQ(s.launchYear, c.year) << c.id;
        EXPECT_EQ(s.launchNumber, c.number) << c.id;
        for (int i = 0; i < 3; ++i) {
            // Letter slots past the case's letters must be 0, so unused piece letters stay zero.
            const char want = (size_t)i < c.letters.size() ? c.letters[(size_t)i] : 0;
            EXPECT_EQ(k.letters[i], want) << c.id << " letter " << i;
            EXPECT_EQ(s.pieceLetters[i], want) << c.id << " letter " << i;
        }
    }
}

TEST(DesignatorKeys, EmptyLetterSortsFirstAndKeysFollowTextOrder) {
    // The list is in text order; "1998-067A" comes before "1998-067AA" because an empty letter
    // sorts before any letter.
    const std::vector<std::string> sorted = {"1998-066C",  "1998-067A",  "1998-067AA", "1998-067AB",
                                             "1998-067ABA", "1998-067B", "1999-001A"};
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        const DesignatorKey a = designatorKey(sorted[i]), b = designatorKey(sorted[i + 1]);
        EXPECT_LT(compareKeys(a, b, 5), 0) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_GT(compareKeys(b, a, 5), 0);
    }
    // Compared up to a level, the deeper fields do not count.
    EXPECT_EQ(compareKeys(designatorKey("1998-067A"), designatorKey("1998-067ABA"), 3), 0);
    // At level 4 the second letter counts: A's empty second letter sorts before B.
    EXPECT_LT(compareKeys(designatorKey("1998-067A"), designatorKey("1998-067ABA"), 4), 0);
    // At level 1 only the year is compared, so different launches of 1998 are equal.
    EXPECT_EQ(compareKeys(designatorKey("1998-001A"), designatorKey("1998-300C"), 1), 0);
}

TEST(DesignatorKeys, PartsNeverReadPastTheEnd) {
    // The length is cut at the string's end, and a start past the end ("1998" from 5) gives an
    // empty part.
    EXPECT_EQ(designatorPart("1998-067AB", 8, 3), "AB");
    EXPECT_EQ(designatorPart("1998", 5, 3), "");
    EXPECT_EQ(designatorPart("", 0, 4), "");
}

}  // namespace
