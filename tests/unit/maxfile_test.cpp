// The faith-healing record file "max.dat": reading whole, short and long files, and writing the
// 7 bytes. How saves fare on awkward file systems is in hostile_files_test.cpp.
#include "harness.h"

#include <cstdio>
#include <random>

#include "screens/fth.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Fields stand in the file's order, so a case's braces can be read beside its bytes: one byte each
// for s, m and h, then two each for d and y.
struct Record {
    int s, m, h, d, y;
    bool operator==(const Record &o) const {
        return s == o.s && m == o.m && h == o.h && d == o.d && y == o.y;
    }
};

// Found by googletest when a comparison fails, so a mismatch prints as a duration and not as raw
// bytes.
std::ostream &operator<<(std::ostream &o, const Record &r) {
    return o << r.y << "y " << r.d << "d " << r.h << "h " << r.m << "m " << r.s << "s";
}

void setRecord(const Record &r) {
    maxSeconds = r.s, maxMinutes = r.m, maxHours = r.h, maxDays = r.d, maxYears = r.y;
}
Record record() {
    return {maxSeconds, maxMinutes, maxHours, maxDays, maxYears};
}

// Values the file must either replace or leave alone.
const Record before = {11, 12, 13, 14, 15};

class MaxFileTest : public GameTest {};

TEST_F(MaxFileTest, ReadingTakesWhatTheFileHoldsAndLeavesTheRest) {
    struct Case {
        const char *what;
        bool exists;
        Bytes bytes;
        Record expect;
    };
    const Case cases[] = {
        {"no file", false, {}, before},
        {"empty", true, {}, before},
        {"4 bytes: days from one byte", true, {1, 2, 3, 4}, {1, 2, 3, 4, 15}},
        {"6 bytes: years from one byte", true, {1, 2, 3, 4, 1, 9}, {1, 2, 3, 260, 9}},
        {"the example", true, {0x07, 0x06, 0x05, 0x64, 0x00, 0x02, 0x00}, {7, 6, 5, 100, 2}},
        {"8 bytes: the eighth ignored", true, {1, 2, 3, 4, 0, 5, 0, 77}, {1, 2, 3, 4, 5}},
        {"the longest chain play gives",
         true,
         {59, 59, 23, 0x6c, 0x01, 0xe7, 0x03},
         {59, 59, 23, 364, 999}},
        // A field past what play gives makes the file no record: nothing of it is taken.
        {"60 seconds", true, {60, 0, 0, 0, 0, 0, 0}, before},
        {"60 minutes", true, {0, 60, 0, 0, 0, 0, 0}, before},
        {"24 hours", true, {0, 0, 24, 0, 0, 0, 0}, before},
        {"365 days", true, {0, 0, 0, 0x6d, 0x01, 0, 0}, before},
        {"1000 years", true, {0, 0, 0, 0, 0, 0xe8, 0x03}, before},
        {"high bytes", true, {0, 0, 0, 0x34, 0x12, 0xff, 0xff}, before},
        {"short, its hours out of range", true, {1, 2, 30, 4}, before},
    };
    for (const Case &c : cases) {
        std::remove("max.dat");
        if (c.exists) writeFile("max.dat", c.bytes);
        setRecord(before);
        maxkept = 0;
        loadmax();
        EXPECT_EQ(record(), c.expect) << c.what;
        EXPECT_EQ(maxkept, c.exists && c.expect == before && !c.bytes.empty()) << c.what;
    }
}

// A record file out of range is left as it is, as one that cannot be read is, however long the
// chains played: read so at the screen's start, or found so when a record is saved (another
// program wrote it meanwhile).
TEST_F(MaxFileTest, ARecordOutOfRangeIsNeverWrittenOver) {
    std::mt19937 rng(5);
    Bytes garbage(1 << 16);
    for (auto &b : garbage) b = (unsigned char)rng();
    garbage[0] = 200; // out of range whatever the rest holds
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "there at the start" : "written during the run");
        std::remove("max.dat");
        if (before) writeFile("max.dat", garbage);
        startGame();
        goToFaithHealing();
        ASSERT_GE(untilInputAccepted(), 0);
        EXPECT_EQ(record(), (Record{0, 0, 0, 0, 0})) << "shown as no record";
        if (!before) writeFile("max.dat", garbage);
        replay("+ENTER 1 -ENTER 1 +SPACE 130 -SPACE 5");
        EXPECT_EQ(record(), (Record{2, 0, 0, 0, 0})) << "the run's own record";
        EXPECT_EQ(readFile("max.dat"), garbage);
        EXPECT_EQ(temporaries(), std::vector<std::string>());
    }
}

TEST_F(MaxFileTest, WritingStoresSevenBytesLowByteFirst) {
    struct Case {
        Record r;
        Bytes bytes;
    };
    // 364 is 0x016c, stored as 6c 01. 70000 is 0x11170, of which 0x1170 is kept, stored as 70 11.
    const Case cases[] = {
        {{7, 6, 5, 100, 2}, {0x07, 0x06, 0x05, 0x64, 0x00, 0x02, 0x00}},
        {{59, 59, 23, 364, 999}, {59, 59, 23, 0x6c, 0x01, 0xe7, 0x03}},
        {{200, 0, 0, 0x12345, 70000}, {200, 0, 0, 0x45, 0x23, 0x70, 0x11}}, // low 16 bits
    };
    for (const Case &c : cases) {
        setRecord(c.r);
        savemax();
        EXPECT_EQ(readFile("max.dat"), c.bytes) << c.r;
        EXPECT_EQ(temporaries(), std::vector<std::string>());
    }
    // Overwriting in place would leave 20 bytes here, and the comparison covers the length as
    // well.
    writeFile("max.dat", Bytes(20, 0)); // a longer old file is replaced whole
    setRecord({1, 2, 3, 4, 5});
    savemax();
    EXPECT_EQ(readFile("max.dat"), (Bytes{1, 2, 3, 4, 0, 5, 0}));
}

} // namespace
