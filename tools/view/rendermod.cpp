// Module renderer: plays a built-in music module through DUMB into a WAV file, to listen to it
// or to draw its spectrogram, and prints its loudness.
//
//   build/rendermod <flavour> <seconds> out.wav     a built-in module (a sized-blob flavour)
//   build/rendermod <file.it> <seconds> out.wav     a module file, while composing
//
// The WAV is 16-bit stereo at 44100 Hz, rendered the way the game's player renders (same
// library, volume 1.0, from the start, looping as the module loops). The mix is taken before
// the conversion to 16 bits, so the peak it prints can exceed 0 dBFS: that is clipping.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <dumb.h>

#include "assets/smoothie.h"

namespace {

constexpr int RATE = 44100;
constexpr int CHUNK = 1024;
constexpr int MAX_SECONDS = 3600; // longest rendering asked for

void put16(std::ofstream &f, int v) {
    f.put(char(v & 255));
    f.put(char(v >> 8 & 255));
}
void put32(std::ofstream &f, long v) {
    put16(f, int(v & 0xffff));
    put16(f, int(v >> 16 & 0xffff));
}

bool writeWav(const char *path, const std::vector<short> &pcm) {
    std::ofstream f(path, std::ios::binary);
    long bytes = (long)pcm.size() * 2;
    f.write("RIFF", 4);
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 2);
    put32(f, RATE);
    put32(f, RATE * 4);
    put16(f, 4);
    put16(f, 16);
    f.write("data", 4);
    put32(f, bytes);
    for (short s : pcm) put16(f, s);
    return bool(f);
}

double dB(double x) {
    return x > 0 ? 20 * std::log10(x) : -999;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rendermod <flavour | file.it> <seconds> out.wav\n");
        return 2;
    }
    std::string what = argv[1];
    char *end = nullptr;
    double seconds = std::strtod(argv[2], &end);
    if (what.empty()) {
        std::fprintf(stderr, "rendermod: no flavour or module file given\n");
        return 2;
    }
    // The whole rendering is held in memory: an hour is already 635 MB.
    if (!*argv[2] || *end || !(seconds > 0 && seconds <= MAX_SECONDS)) {
        std::fprintf(stderr,
                     "rendermod: length '%s' is not a number of seconds above 0 and up to %d\n",
                     argv[2], MAX_SECONDS);
        return 2;
    }
    std::vector<char> module;
    if (what.find_first_not_of("0123456789") == std::string::npos) {
        // Only the module flavours decode without the game library; the others are pictures
        // and fonts, which need it.
        int flavour = what.size() <= 2 ? std::atoi(what.c_str()) : -1;
        bool isModule =
            flavour >= 0 && flavour < FLAVOURS && flavourEncoding[flavour] == SIZED_BLOB;
        unsigned char *blob = isModule ? (unsigned char *)smoothie(flavour) : nullptr;
        if (!blob) {
            std::string modules;
            for (int f = 0; f < FLAVOURS; f++)
                if (flavourEncoding[f] == SIZED_BLOB)
                    modules += (modules.empty() ? "" : ", ") + std::to_string(f);
            std::fprintf(stderr, "rendermod: flavour %s is not a built-in music module (%s)\n",
                         argv[1], modules.c_str());
            return 2;
        }
        module.assign(blob + 2, blob + 2 + (blob[0] | blob[1] << 8));
        std::free(blob);
    } else {
        std::ifstream f(what, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "rendermod: cannot open %s\n", argv[1]);
            return 2;
        }
        module.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    DUMBFILE *file = dumbfile_open_memory(module.data(), (long)module.size());
    DUH *duh = file ? dumb_read_it(file) : nullptr;
    if (!duh) {
        std::fprintf(stderr, "rendermod: %s does not load as a module\n", argv[1]);
        return 1;
    }
    DUH_SIGRENDERER *sr = duh_start_sigrenderer(duh, 0, 2, 0);
    long frames = std::lround(seconds * RATE);
    std::vector<short> pcm;
    pcm.reserve((size_t)frames * 2);
    sample_t **buf = allocate_sample_buffer(2, CHUNK);
    double peak = 0, peakAt = 0, sum = 0;
    long clipped = 0;
    for (long done = 0; done < frames; done += CHUNK) {
        long n = frames - done < CHUNK ? frames - done : CHUNK;
        dumb_silence(buf[0], n * 2);
        duh_sigrenderer_generate_samples(sr, 1.0f, 65536.0f / RATE, n, buf);
        for (long i = 0; i < n * 2; i++) {
            // The library's own conversion to 16 bits: 24-bit mix, rounded, then clamped.
            long s = (buf[0][i] + 0x80) >> 8;
            double x = std::fabs(s / 32768.0);
            if (x > peak) peak = x, peakAt = (done + i / 2) / double(RATE);
            sum += x * x;
            if (s > 32767 || s < -32768) clipped++;
            pcm.push_back((short)(s > 32767 ? 32767 : s < -32768 ? -32768 : s));
        }
    }
    destroy_sample_buffer(buf);
    duh_end_sigrenderer(sr);
    unload_duh(duh);
    dumbfile_close(file);
    if (!writeWav(argv[3], pcm)) {
        std::fprintf(stderr, "rendermod: cannot write %s\n", argv[3]);
        return 1;
    }
    double rms = pcm.empty() ? 0 : std::sqrt(sum / pcm.size());
    std::printf("%s: %.2f s, peak %.1f dBFS at %.3f s, RMS %.1f dBFS, %ld clipped samples\n",
                argv[3], frames / double(RATE), dB(peak), peakAt, dB(rms), clipped);
    return 0;
}
