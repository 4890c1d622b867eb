// Soak: the real game loop played by seeded random keys through every screen, with the
// invariants that must hold after every tick. SOAK_TICKS sets the ticks a seed (default 60000),
// SOAK_SEEDS the number of seeds (default 5); a failure names the seed and the tick.
#include "harness.h"

#include <cmath>
#include <random>
#include <sys/stat.h>

#include "audio/sounds.h"
#include "screens/amath.h"
#include "screens/fth.h"
#include "screens/hom.h"
#include "screens/modes.h"
#include "screens/parts.h"
#include "screens/titlescr.h"
#include "shell/ache.h"
#include "shell/common.h"
#include "shell/loop.h"

namespace {

long envOr(const char *name, long fallback) {
    const char *v = std::getenv(name);
    return v ? std::atol(v) : fallback;
}

const int soakKeys[] = {KEY_SPACE, KEY_ENTER, KEY_ESC, KEY_UP, KEY_DOWN,
                        KEY_LEFT,  KEY_RIGHT, KEY_TAB, KEY_A};

// How the random player behaves for a while: each mode favours some keys and hold lengths.
enum Mood { NAVIGATE, MASH, HOLD_SPACE, IDLE, ESCAPE };

class Soak : public GameTest {
  protected:
    // Seeds the working folder with save files of this seed's choosing.
    void seedFiles(std::mt19937 &rng) {
        int kind = rng() % 4;
        if (kind == 0) return; // a first run
        std::vector<unsigned char> ache(kind == 1 ? rng() % 31 : 30);
        for (auto &b : ache) b = rng() % 3 ? 255 : 0;
        if (kind == 3) std::fill(ache.begin(), ache.end(), 255); // everything unlocked
        writeFile("ache.dat", ache);
        std::vector<unsigned char> max(rng() % 8);
        for (auto &b : max) b = rng() % 60;
        writeFile("max.dat", max);
    }

    void check(const char *what, bool ok) {
        if (!ok) {
            failed = true;
            ADD_FAILURE() << "seed " << seed << " tick " << tick << ": " << what;
        }
    }

    // Everything that must hold between ticks, whatever the player did.
    void invariants() {
        check("palette step 0..6", palstate >= 0 && palstate <= 6);
        check("volume step 0..6", sndstate >= 0 && sndstate <= 6);
        for (int i = 0; i < ACHE_SLOTS; i++) {
            check("an achievement was locked again", !(wasUnlocked[i] && !achievements[i]));
            wasUnlocked[i] = wasUnlocked[i] || achievements[i];
        }
        check("notice counter 0..120", achecounter >= 0 && achecounter <= 120);
        check("achievement count 0..30", achemastercount >= 0 && achemastercount <= 30);
        for (int i = 10; i < 30; i++) check("slots 10..29 stay empty", butnaps[i] == NULL);
        for (const Particle &p : partsy) {
            check("particle life within its maximum", p.life <= 0 || p.life <= p.maxlife);
            check("particle position finite",
                  p.life <= 0 || (std::isfinite(p.x) && std::isfinite(p.y)));
        }
        check("option flags 0 or 1", (fastheal | fastsuccuss | invertpalette) <= 1 &&
                                         fastheal >= 0 && fastsuccuss >= 0 && invertpalette >= 0);
        check("title clock 0..350", fx2i >= 0 && fx2i <= 350);
        check("menu page 0..3", menupage >= 0 && menupage <= 3);
        check("trivia page 0..11", curtrivia >= 0 && curtrivia <= maxtrivia);
        check("clock seconds 0..59", curSeconds >= 0 && curSeconds <= 59);
        check("clock minutes 0..59", curMinutes >= 0 && curMinutes <= 59);
        check("clock hours 0..99", curHours >= 0 && curHours <= 99);
        if (procGame == procFaithHealing) {
            check("chain hours 0..23", curHours <= 23);
            check("chain days 0..364", curDays >= 0 && curDays <= 364);
            check("chain years 0..999", curYears >= 0 && curYears <= 999);
            check("close-up 0..300", zoomer >= 0 && zoomer <= 300);
            check("record flash 0..60", newMaxChain >= 0 && newMaxChain <= 60);
            check("held ticks 0..59", seccn >= 0 && seccn <= 59);
        }
        if (procGame == procHomeopathy) {
            check("succussions 0..10", succussions >= 0 && succussions <= 10);
            check("level 1..goal", curLevel >= 1 && curLevel <= curGoal);
            check("shake 0..120", succusstimer >= 0 && succusstimer <= 120);
            check("countdown 0..90", startingtimer >= 0 && startingtimer <= 90);
            check("level end 0..120", levelendingcnt >= 0 && levelendingcnt <= 120);
            check("completion 0..120", dilutionendingcnt >= 0 && dilutionendingcnt <= 120);
        }
        if (procGame == procAftermath) check("aftermath clock 0..330", tc >= 0 && tc <= 330);
        struct stat st;
        if (stat("ache.dat", &st) == 0) check("ache.dat is 30 bytes", st.st_size == 30);
        if (stat("max.dat", &st) == 0 && maxFileWritten)
            check("max.dat is 7 bytes", st.st_size == 7);
    }

    // One tick of the random player: maybe change mood, then press or release keys.
    void play(std::mt19937 &rng) {
        if (moodLeft-- <= 0) {
            mood = Mood(rng() % 5);
            moodLeft = 30 + rng() % (mood == HOLD_SPACE ? 4000 : 400);
            for (int k : soakKeys) keyUp(k);
            if (mood == HOLD_SPACE) keyDown(KEY_SPACE);
        }
        switch (mood) {
        case NAVIGATE:
            if (rng() % 12 == 0) {
                int k = soakKeys[3 + rng() % 4];
                if (rng() % 4 == 0) k = rng() % 2 ? KEY_ENTER : KEY_SPACE;
                if (rng() % 40 == 0) k = rng() % 2 ? KEY_A : KEY_TAB;
                keyDown(k);
                releaseAt[k] = tick + 1 + rng() % 6;
            }
            break;
        case MASH:
            for (int k : soakKeys)
                if (k != KEY_ESC && rng() % 5 == 0) {
                    keyDown(k);
                    releaseAt[k] = tick + 1 + rng() % 3;
                }
            break;
        case ESCAPE:
            if (rng() % 50 == 0) {
                keyDown(KEY_ESC);
                releaseAt[KEY_ESC] = tick + 1 + rng() % 10;
            }
            break;
        default: break;
        }
        for (int k : soakKeys)
            if (releaseAt[k] && releaseAt[k] <= tick) {
                keyUp(k);
                releaseAt[k] = 0;
            }
    }

    void run(unsigned s, long totalTicks) {
        seed = s;
        std::mt19937 rng(s);
        seedFiles(rng);
        maxFileWritten = false;
        std::vector<unsigned char> maxBefore = readFile("max.dat");
        for (bool &u : wasUnlocked) u = false;
        startGame();
        for (tick = 0; tick < totalTicks && !failed; tick++) {
            play(rng);
            if (rng() % 4 == 0) pass(); // passes without a tick come between ticks too
            ticks(1);
            if (!maxFileWritten && readFile("max.dat") != maxBefore) maxFileWritten = true;
            if (ended) { // the player quit: start the game again, as a new run would
                for (int i = 0; i < 10; i++) {
                    if (butnaps[i]) destroy_bitmap(butnaps[i]);
                    butnaps[i] = NULL;
                }
                // What a new run starts with; saved achievements must come back from the file.
                invertpalette = fastheal = fastsuccuss = interrupted = 0;
                bonuslocked = 1;
                startGame();
            }
            invariants();
            if (procGame == procTitlescreen) visited[0]++;
            if (procGame == procHomeopathy) visited[1]++;
            if (procGame == procFaithHealing) visited[2]++;
            if (procGame == procAftermath) visited[3]++;
        }
    }

    long visited[4] = {}; // ticks spent on the title, homeopathy, faith healing, aftermath
    unsigned seed = 0;
    long tick = 0;
    bool failed = false;
    bool maxFileWritten = false;
    bool wasUnlocked[ACHE_SLOTS] = {};
    Mood mood = NAVIGATE;
    long moodLeft = 0;
    long releaseAt[KEY_MAX] = {};
};

TEST_F(Soak, RandomPlayKeepsEveryInvariant) {
    long ticksPerSeed = envOr("SOAK_TICKS", 60000);
    long seeds = envOr("SOAK_SEEDS", 5);
    long first = envOr("SOAK_FIRST_SEED", 1);
    for (long s = first; s < first + seeds && !failed; s++) {
        if (s != first) { // each seed in its own fresh folder and program-start state
            TearDown();
            SetUp();
        }
        run((unsigned)s, ticksPerSeed);
    }
    // A soak that never left the title screen would prove little.
    const char *names[4] = {"title", "homeopathy", "faith healing", "aftermath"};
    for (int i = 0; i < 4; i++) {
        std::printf("soak: %ld ticks on %s\n", visited[i], names[i]);
        EXPECT_GT(visited[i], 0) << names[i] << " was never reached";
    }
}

} // namespace
