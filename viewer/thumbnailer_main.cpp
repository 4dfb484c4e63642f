// artvane-thumbnailer SIZE IN OUT: the thumbnailer file managers run, once for every file they
// show. The thumbnails of `artvane --thumbnail`, from a program that links Qt Gui and the
// picture code only: a folder of thousands of files does not wait, file after file, for the
// dynamic linker to bring in the widget libraries and the disk image readers' forty.

#include "viewer/thumbnail_command.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << "usage: artvane-thumbnailer SIZE IN OUT.png\n";
        return 0;
    }
    return RunThumbnailProcess(argc, argv, args);
}
