// What the game asks of the system beside the library: error output held back around a noisy
// call, shown only when the call fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "shell/hostos.h"

namespace {

int printsAndSucceeds() {
    std::fputs("ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n", stderr);
    return 0;
}
int printsAndFails() {
    std::fputs("no sound device\n", stderr);
    return -1;
}
int failsQuietly() {
    return -1;
}
int writesStraightToTheDescriptor() { // as a library that bypasses stdio does
    return write(STDERR_FILENO, "raw\n", 4) == 4 ? 1 : 0;
}

// What the terminal shows of a call through quietUnlessFailed and a line printed after it.
std::string shownAround(int (*call)(), int *result) {
    std::fflush(stderr);
    std::FILE *terminal = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(terminal), STDERR_FILENO);
    *result = quietUnlessFailed(call);
    std::fputs("after\n", stderr);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(terminal);
    std::string text;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, terminal)) > 0) text.append(buf, n);
    std::fclose(terminal);
    return text;
}

TEST(QuietUnlessFailed, ShowsWhatACallPrintedOnlyWhenItFails) {
    struct Case {
        int (*call)();
        int result;
        const char *shown;
    } cases[] = {
        {printsAndSucceeds, 0, "after\n"},
        {printsAndFails, -1, "no sound device\nafter\n"},
        {failsQuietly, -1, "after\n"},
        {writesStraightToTheDescriptor, 1, "raw\nafter\n"},
    };
    for (const Case &c : cases) {
        int result = 0;
        EXPECT_EQ(shownAround(c.call, &result), c.shown);
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
