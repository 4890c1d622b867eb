// Particles: a fixed pool of 100 sparkles whose picture changes as they age.
#pragma once

struct BITMAP;

constexpr int PARTICLES = 100; // slots in the pool

struct Particle {
    float x, y;  // centre on the double buffer, pixels
    float angle; // direction of motion, radians, positive turning down
    float speed; // pixels per tick
    int life;    // ticks left; 0 or less = dead
    int maxlife; // life given at spawn, for the age ratio
};

extern Particle partsy[PARTICLES]; // the pool
extern BITMAP *boo[5];             // sparkle pictures from freshest (0) to most faded (4)

void initParts();   // decodes the five pictures and kills every particle
void uninitParts(); // destroys the pictures
void resetParts();  // kills every particle
void setData(int slot, float x, float y, float angle, float speed, int life, int maxlife);
void updateParticles(); // moves every live particle one tick and ages it
void drawParticles();   // draws every live particle into buffa
