// The picture module artvane-thumbnailer loads for every file it does not draw on its own:
// the thumbnail command over Qt Gui and the picture code. Only its entry is exported.

#include "viewer/thumbnail_command.h"

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"))) int artvane_thumbnail_process(
    int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunThumbnailProcess(argc, argv, args);
}
