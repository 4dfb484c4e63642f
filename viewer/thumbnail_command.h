#pragma once
// `artvane --thumbnail SIZE IN OUT`, the thumbnailer a file manager runs for each file it
// shows: a PNG of at most SIZE x SIZE. Metafiles, bitmaps and icon files show their picture;
// NE and PE modules (executables, libraries, icon libraries) the largest image of their first
// icon group. Runs once per file in a folder of thousands, so it starts no window system.

#include <QImage>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The thumbnail of the picture or module `dosName`, fitted into `maxSide` x `maxSide`
// keeping its proportions: a metafile or an icon grows or shrinks to fit, a bitmap only
// shrinks. `startPainting` is called before anything is drawn with fonts (a metafile's
// text); shapes, icon images and bitmaps need none. Throws EInvalidGraphic naming the file.
QImage MakeThumbnail(
    const std::string& dosName, int maxSide, const std::function<void()>& startPainting = {});

// The command on host names: 0 when OUT was written, 1 when IN cannot be shown or OUT
// written, 2 for a malformed command.
int RunThumbnailCommand(const std::vector<std::string>& args, std::ostream& err,
    const std::function<void()>& startPainting = {});

// The whole thumbnail run of a process (`artvane --thumbnail` and artvane-thumbnailer): the
// command, with an offscreen GUI application made only when a picture's text needs fonts.
int RunThumbnailProcess(int& argc, char** argv, const std::vector<std::string>& args);
