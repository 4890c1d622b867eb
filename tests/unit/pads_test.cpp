// The desktop's pads through the input layer: a fake joystick's state, as the library's driver
// leaves it in joy[], read on tick passes as the screens read key[].
#include "harness.h"

#include "shell/input.h"
#include "shell/pads.h"

namespace {

class PadsTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        clear_keybuf();
        // A pad as Linux's driver shows one with its d-pad on a hat: the left stick, the right
        // stick with the triggers (two sticks of two axes), the hat last; eleven buttons.
        num_joysticks = 1;
        JOYSTICK_INFO &p = joy[0];
        p = JOYSTICK_INFO();
        p.num_buttons = 11;
        p.num_sticks = 3;
        for (int s = 0; s < 3; s++) p.stick[s].num_axis = 2;
        initPads(); // the pad read afresh: nothing held yet counts
        readKeys(); // and read once at rest
    }
    void TearDown() override {
        num_joysticks = 0;
        joy[0] = JOYSTICK_INFO();
        GameTest::TearDown();
    }
    void button(int b, bool down) { joy[0].button[b].b = down; }
    // way: 0 left/up (d1), 1 right/down (d2)
    void lean(int stick, int axis, int way, bool on) {
        JOYSTICK_AXIS_INFO &a = joy[0].stick[stick].axis[axis];
        (way ? a.d2 : a.d1) = on;
    }
    // One tick pass: whether k shows down; a screen that acts on it writes 0.
    bool tick(int k, bool acts = false) {
        readKeys();
        bool down = key[k] != 0;
        if (acts) key[k] = 0;
        return down;
    }
};

TEST_F(PadsTest, ButtonsAreTheirKeysHeldAsLongAsTheButton) {
    const struct {
        int button, key;
    } map[] = {{0, KEY_SPACE}, {1, KEY_ESC}, {9, KEY_ENTER}, {7, KEY_ENTER}};
    for (auto m : map) {
        SCOPED_TRACE(m.button);
        EXPECT_FALSE(tick(m.key));
        button(m.button, true);
        EXPECT_TRUE(tick(m.key));
        EXPECT_TRUE(keypressed()) << "a press is a key press, as any key";
        clear_keybuf();
        EXPECT_TRUE(tick(m.key)) << "held, it stays down";
        EXPECT_TRUE(tick(m.key));
        button(m.button, false);
        EXPECT_FALSE(tick(m.key));
    }
    // Other buttons press nothing.
    button(2, true);
    readKeys();
    for (int k = 1; k < KEY_MAX; k++) EXPECT_EQ(key[k], 0) << k;
}

TEST_F(PadsTest, AHeldButtonActsOnceAndEachNewPressAgain) {
    button(0, true);
    EXPECT_TRUE(tick(KEY_SPACE, true));
    EXPECT_FALSE(tick(KEY_SPACE, true)) << "acted on, it stays used while held";
    EXPECT_FALSE(tick(KEY_SPACE, true));
    button(0, false);
    EXPECT_FALSE(tick(KEY_SPACE, true));
    button(0, true);
    EXPECT_TRUE(tick(KEY_SPACE, true));
}

TEST_F(PadsTest, TheLeftStickAndTheHatAreTheArrowsTheRightStickNothing) {
    const struct {
        int stick, axis, way, key;
    } map[] = {{0, 0, 0, KEY_LEFT}, {0, 0, 1, KEY_RIGHT}, {0, 1, 0, KEY_UP}, {0, 1, 1, KEY_DOWN},
               {2, 0, 0, KEY_LEFT}, {2, 0, 1, KEY_RIGHT}, {2, 1, 0, KEY_UP}, {2, 1, 1, KEY_DOWN}};
    for (auto m : map) {
        SCOPED_TRACE(testing::Message() << "stick " << m.stick << " axis " << m.axis);
        lean(m.stick, m.axis, m.way, true);
        EXPECT_TRUE(tick(m.key));
        EXPECT_TRUE(tick(m.key));
        lean(m.stick, m.axis, m.way, false);
        EXPECT_FALSE(tick(m.key));
    }
    lean(1, 0, 0, true);
    lean(1, 1, 1, true);
    readKeys();
    EXPECT_FALSE(key[KEY_LEFT] || key[KEY_DOWN]);
}

TEST_F(PadsTest, AnInputHeldWhenThePadIsFirstReadCountsOnlyOnceLetGo) {
    // A trigger resting at one end of its axis, on the hat's stick of a pad without a hat.
    lean(2, 1, 0, true);
    initPads();
    EXPECT_FALSE(tick(KEY_UP));
    EXPECT_FALSE(tick(KEY_UP));
    lean(2, 1, 0, false);
    EXPECT_FALSE(tick(KEY_UP));
    lean(2, 1, 0, true);
    EXPECT_TRUE(tick(KEY_UP));
}

TEST_F(PadsTest, APadAndTheKeyboardHoldingOneKeyKeepItDownUntilBothLetGo) {
    keyDown(KEY_SPACE);
    EXPECT_TRUE(tick(KEY_SPACE));
    button(0, true);
    EXPECT_TRUE(tick(KEY_SPACE)) << "no second press of a key held";
    button(0, false);
    EXPECT_TRUE(tick(KEY_SPACE)) << "the keyboard still holds it";
    keyUp(KEY_SPACE);
    EXPECT_FALSE(tick(KEY_SPACE));
}

} // namespace
