// A fake joystick device for the end-to-end tests, preloaded into the game: the FIFO named by
// PANACELLA_FAKE_JS answers the joystick ioctls the library's Linux driver asks (the version,
// 8 axes, 11 buttons, as a common pad), so that the library reads the Linux js_event records the
// test writes into it as a real device's. Every other ioctl goes to the C library.
#include <dlfcn.h>
#include <linux/joystick.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static bool isFake(int fd) {
    const char *fake = getenv("PANACELLA_FAKE_JS");
    char link[64], path[4096];
    ssize_t n;
    if (!fake || !*fake) return false;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    return strcmp(path, fake) == 0;
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
    using Ioctl = int (*)(int, unsigned long, ...);
    static Ioctl real;
    va_list ap;
    void *arg;
    va_start(ap, request);
    arg = va_arg(ap, void *);
    va_end(ap);
    if (isFake(fd)) {
        if (request == JSIOCGVERSION) {
            *(unsigned int *)arg = JS_VERSION;
            return false;
        }
        if (request == JSIOCGAXES) {
            *(char *)arg = 8;
            return false;
        }
        if (request == JSIOCGBUTTONS) {
            *(char *)arg = 11;
            return false;
        }
    }
    if (!real) real = (Ioctl)dlsym(RTLD_NEXT, "ioctl");
    return real(fd, request, arg);
}
