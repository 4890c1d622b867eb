// Particles: ageing pictures, movement, death after their life, and spawns over live slots.
#include "harness.h"

#include <cmath>

#include "screens/parts.h"
#include "shell/drawkit.h"

namespace {

// Stand-in sparkle pictures: 9 by 9 squares in colours 10..14, so a drawing tells its picture.
class PartsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        for (int i = 0; i < 5; i++) {
            real[i] = boo[i];
            boo[i] = create_bitmap_ex(8, 9, 9);
            clear_to_color(boo[i], 10 + i);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 5; i++) {
            destroy_bitmap(boo[i]);
            boo[i] = real[i];
        }
        GameTest::TearDown();
    }
    // The picture drawn with its top-left corner at (x, y), 0..4; -1 if none is there.
    int drawnAt(int x, int y) {
        clear_to_color(buffa, 4);
        drawParticles();
        int c = getpixel(buffa, x, y);
        return c >= 10 && c <= 14 ? c - 10 : -1;
    }
    BITMAP *real[5];
};

TEST_F(PartsTest, AStillParticleChangesPictureWithAgeAndDiesAfterItsLife) {
    setData(7, 100.9f, 50.6f, 1.0f, 0, 40, 40); // drawn from (100 - 4, 50 - 4): truncated
    int expected[41] = {};
    for (int life = 1; life <= 40; life++)
        expected[life] = life >= 33 ? 0 : life >= 25 ? 1 : life >= 16 ? 2 : life >= 8 ? 3 : 4;
    int drawn = 0;
    for (int life = 40; life >= 1; life--) {
        ASSERT_EQ(partsy[7].life, life);
        EXPECT_EQ(drawnAt(96, 46), expected[life]) << "life " << life;
        EXPECT_EQ(getpixel(buffa, 95, 46), 4);
        EXPECT_EQ(getpixel(buffa, 104, 54), 10 + expected[life]) << "9 by 9";
        drawn++;
        updateParticles();
    }
    EXPECT_EQ(drawn, 40);
    EXPECT_EQ(drawnAt(96, 46), -1) << "gone after 40 updates";
    updateParticles(); // the 41st leaves a dead particle alone
    EXPECT_EQ(partsy[7].life, 0);
    EXPECT_FLOAT_EQ(partsy[7].x, 100.9f);
    EXPECT_FLOAT_EQ(partsy[7].y, 50.6f);
}

TEST_F(PartsTest, AngleZeroMovesRightAndAPositiveAngleTurnsDown) {
    setData(0, 10, 10, 0, 2, 40, 40);
    setData(1, 10, 10, (float)(M_PI / 2), 3, 40, 40);
    for (int i = 0; i < 10; i++) updateParticles();
    EXPECT_NEAR(partsy[0].x, 30, 1e-4);
    EXPECT_NEAR(partsy[0].y, 10, 1e-4);
    EXPECT_NEAR(partsy[1].x, 10, 1e-4);
    EXPECT_NEAR(partsy[1].y, 40, 1e-4);
    EXPECT_EQ(partsy[1].life, 30);
}

TEST_F(PartsTest, ASpawnReplacesALiveSlotOutright) {
    setData(3, 50, 50, 0, 1, 40, 40);
    for (int i = 0; i < 30; i++) updateParticles(); // old and faded by now
    setData(3, 200.5f, 100.5f, 0, 0, 20, 20);
    EXPECT_EQ(partsy[3].life, 20);
    EXPECT_EQ(partsy[3].maxlife, 20);
    EXPECT_EQ(drawnAt(196, 96), 0) << "fresh again at its new place";
    EXPECT_EQ(getpixel(buffa, 80, 50), 4) << "nothing left where the old one was";
}

TEST_F(PartsTest, LaterSlotsDrawOverEarlierOnesAndAMissingPictureIsSkipped) {
    setData(2, 60, 60, 0, 0, 40, 40); // boo[0]
    setData(9, 60, 60, 0, 0, 10, 40); // boo[3], drawn over it
    EXPECT_EQ(drawnAt(56, 56), 3);
    BITMAP *keep = boo[3];
    boo[3] = NULL;
    EXPECT_EQ(drawnAt(56, 56), 0);
    boo[3] = keep;
}

} // namespace
