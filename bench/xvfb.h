// A private Xvfb server for a benchmark, so that what it measures draws for no one else.
#pragma once

#include <X11/Xlib.h>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <sys/types.h>
#include <vector>

// A private X server: its display name and process.
struct Xserver {
    std::string display;
    pid_t pid = -1;
};

// Xvfb chooses a free display itself and writes its number to the pipe given with -displayfd.
// Ends the program when no server can be had.
inline Xserver startXvfb(const char *size = "1024x768x24") {
    int fds[2];
    if (pipe(fds) == 0) {
        Xserver x;
        x.pid = fork();
        if (x.pid == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            // -noreset: a server resets when its last client leaves, and a program that
            // connects during the reset fails.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size, "-nolisten",
                   "tcp", "-noreset", (char *)NULL);
            _exit(127);
        }
        close(fds[1]);
        std::string number; // the digits may come in more than one read
        struct pollfd pf = {fds[0], POLLIN, 0};
        char c;
        while (x.pid > 0 && poll(&pf, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) {
            x.display = ":" + number;
            if (Display *d = XOpenDisplay(x.display.c_str())) {
                XCloseDisplay(d);
                return x;
            }
        }
    }
    std::fprintf(stderr, "could not start Xvfb\n");
    std::exit(1);
}

// The window below w (w itself included) whose name is name; 0 when there is none.
inline Window findNamed(Display *d, Window w, const char *name) {
    char *n = NULL;
    if (XFetchName(d, w, &n) && n) {
        bool m = std::strcmp(n, name) == 0;
        XFree(n);
        if (m) return w;
    }
    Window root, parent, *kids = NULL;
    unsigned nk = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &nk)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < nk && !found; i++) found = findNamed(d, kids[i], name);
    if (kids) XFree(kids);
    return found;
}

// The window named name on d once it is shown, given the keyboard's focus; 0 when it is not
// shown within the given number of seconds.
inline Window shownWindow(Display *d, const char *name, double seconds) {
    for (int i = 0; i * 0.02 < seconds; i++) {
        Window w = findNamed(d, DefaultRootWindow(d), name);
        XWindowAttributes a;
        if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
            XSync(d, False);
            return w;
        }
        usleep(20000);
    }
    return 0;
}

// Starts argv (a path, then its arguments) in dir on the server x with HOME home, its output
// thrown away; the child's process id.
inline pid_t launch(const std::vector<std::string> &argv, const std::string &dir, const Xserver &x,
                    const std::string &home) {
    pid_t p = fork();
    if (p == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(NULL);
        execv(args[0], args.data());
        _exit(127);
    }
    return p;
}
