#pragma once
// Whether this process has loaded one of Qt's image format plugins. Qt loads them all to
// read one built-in image whose format it is not told, which the first windows avoid.

#include <fstream>
#include <string>

inline bool ImageFormatPluginLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/imageformats/") != std::string::npos)
            return true;
    return false;
}
