#pragma once
// Conversion of metafiles and icons into bitmap files beside them, shared by the Clipart
// page's "WMF to BMP" / "ICO to BMP" commands and `artvane --convert`.

#include <ostream>
#include <string>
#include <vector>

// The name with its extension (from the last ".") replaced by ".bmp"; ".bmp" appended when
// the name has none.
std::string BitmapNameFor(const std::string& name);

// Loads the picture, draws it at 0,0 on a white bitmap of its size and saves that beside it.
// Returns the bitmap's name; throws the loader's or the writer's error. With
// `refuseNothingDrawn` a metafile none of whose records could be drawn throws
// ENothingDrawn and writes nothing.
// With `intoFolder` the bitmap goes into that DOS folder instead (a picture on a read-only
// drive such as a CD image cannot have one beside it).
std::string ConvertToBitmap(const std::string& dosName, bool refuseNothingDrawn = false,
    const std::string& intoFolder = std::string());

// `output` (a name beside its source) moved into `folder`; unchanged when `folder` is empty.
std::string OutputInFolder(const std::string& output, const std::string& folder);

// `artvane --convert [--to bmp|png|svg|pdf] [--size WxH] FILE...`: converts each host file
// beside it, one line per file written, one error line per file that failed; 0 when all were
// converted, 1 otherwise, 2 (with the usage) for a malformed command or no file.
int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
