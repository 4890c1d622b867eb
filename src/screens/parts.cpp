// Particles: a fixed pool of 100 sparkles whose picture changes as they age.
#include "screens/parts.h"

#include <allegro.h>
#include <cmath>

#include "assets/smoothie.h"
#include "shell/drawkit.h"

Particle partsy[PARTICLES];
BITMAP *boo[5] = {NULL, NULL, NULL, NULL, NULL};

void initParts() {
    for (int i = 0; i < 5; i++) boo[i] = (BITMAP *)smoothie(FL_PARTICLE_SPECK + i);
    resetParts();
}

void resetParts() {
    for (Particle &p : partsy) p.life = 0;
}

void uninitParts() {
    for (BITMAP *&b : boo) {
        if (b) destroy_bitmap(b);
        b = NULL;
    }
}

void setData(int slot, float x, float y, float angle, float speed, int life, int maxlife) {
    partsy[slot] = {x, y, angle, speed, life, maxlife};
}

void updateParticles() {
    for (Particle &p : partsy) {
        if (p.life <= 0) continue;
        p.x = (float)(p.x + std::cos((double)p.angle) * p.speed);
        p.y = (float)(p.y + std::sin((double)p.angle) * p.speed);
        p.life--;
    }
}

void drawParticles() {
    for (const Particle &p : partsy) {
        if (p.life <= 0) continue;
        // Age ratio: fresh particles show boo[0], the last fifth of a life boo[4].
        float r = (float)p.life / p.maxlife;
        BITMAP *b = r > 0.8f    ? boo[0]
                    : r > 0.6f  ? boo[1]
                    : r >= 0.4f ? boo[2]
                    : r >= 0.2f ? boo[3]
                                : boo[4];
        if (!b) continue; // a picture that failed to decode is left out, not dereferenced
        drawSprite(b, (int)p.x - b->w / 2, (int)p.y - b->h / 2);
    }
}
