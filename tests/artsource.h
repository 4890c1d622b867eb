// The game's art as its artist drew it, read from its sources under assets/: the tests compare
// what the player sees with it.
#pragma once

#include <dirent.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// One source: a picture's grid of rows ('.' for nothing, '1'..'4' for a shade) or a font's glyph
// grids by character ('#' for ink).
struct Drawn {
    int flavour = -1;
    int w = 0, h = 0; // the picture's size, or each glyph's
    std::vector<std::string> rows;
    std::map<char, std::vector<std::string>> glyphs;
};

inline Drawn readSource(const std::string &path) {
    Drawn d;
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> *into = &d.rows;
    while (std::getline(in, line)) {
        // Comments start with '#', and so do glyph rows, which hold nothing but '#' and '.'.
        bool row = line.find_first_not_of("#.1234") == std::string::npos;
        if (line.empty() || (line[0] == '#' && !row)) continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "flavour") {
            words >> d.flavour;
        } else if (word == "size" || word == "glyph") {
            words >> d.w >> d.h;
        } else if (word == ":") {
            char c = 0;
            words >> c;
            into = &d.glyphs[c];
        } else {
            into->push_back(line);
        }
    }
    return d;
}

// The sources in assets/<folder> whose names end in suffix.
inline std::vector<std::string> sourcesIn(const std::string &folder, const std::string &suffix) {
    std::vector<std::string> paths;
    std::string dir = std::string(PANACELLA_ASSETS) + "/" + folder;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > suffix.size() &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                paths.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return paths;
}
