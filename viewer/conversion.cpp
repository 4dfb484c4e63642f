#include "viewer/conversion.h"

#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/picture.h"
#include "platform/text/text.h"
#include "viewer/command_messages.h"
#include "viewer/image_argument.h"
#include "viewer/output_file.h"
#include "viewer/picture_export.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

std::string BitmapNameFor(const std::string& name)
{
    return name.substr(0, name.size() - DosExtension(name).size()) + ".bmp";
}

std::string OutputInFolder(const std::string& output, const std::string& folder)
{
    if (folder.empty())
        return output;
    const auto cut = output.find_last_of(":\\");
    const std::string bare = cut == std::string::npos ? output : output.substr(cut + 1);
    return folder + (folder.back() == '\\' ? "" : "\\") + bare;
}

std::string ConvertToBitmap(
    const std::string& dosName, bool refuseNothingDrawn, const std::string& intoFolder)
{
    // A bitmap's own name is its output name: converting it would rewrite the source.
    if (EqualsIgnoreAsciiCase(BitmapNameFor(dosName), dosName))
        throw std::runtime_error("bitmaps are not converted");
    TPicture picture;
    picture.LoadFromFile(dosName);
    TBitmap bitmap;
    bitmap.SetWidth(picture.Width());
    bitmap.SetHeight(picture.Height());
    // A metafile plays into the rectangle of its own size; an icon draws at its own size.
    const bool drew
        = picture.DrawReporting(bitmap.Canvas(), Rect(0, 0, picture.Width(), picture.Height()));
    bitmap.ReleaseCanvas();
    if (refuseNothingDrawn && !drew)
        throw ENothingDrawn();
    // Beside the source under the name made from it, never over a file that differs from
    // that name only in letter case.
    return WriteOutputFile(
        OutputInFolder(BitmapNameFor(dosName), intoFolder), EncodeBmp24(bitmap.Image()));
}

int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    ConvertArguments parsed;
    const bool wellFormed = ParseConvertArguments(args, parsed, err);
    if (!wellFormed || parsed.files.empty()) {
        err << "usage: artvane --convert [--to bmp|png|svg|pdf] [--size WxH] FILE...\n";
        return 2;
    }
    int status = 0;
    for (const std::string& host : parsed.files) {
        std::string dosName;
        try {
            const bool inImage = NamesFileInImage(host);
            if (const std::string problem = inImage ? std::string() : ReadProblem(host);
                !problem.empty()) {
                err << host << ": " << problem << '\n';
                status = 1;
                continue;
            }
            std::string error;
            dosName = DosNameOfArgument(host, error);
            if (dosName.empty()) {
                err << host << ": " << error << '\n';
                status = 1;
                continue;
            }
            // Nothing can be written beside a picture on a disk image: into the current
            // folder instead.
            std::string intoFolder;
            if (DosNamespace::Instance().IsImageDrive(dosName[0]))
                intoFolder = DosNamespace::Instance().ToDos(std::filesystem::current_path());
            const std::string written
                = ExportPictureFile(dosName, parsed.format, parsed.size, intoFolder);
            const auto hostOut = DosNamespace::Instance().ToHost(written);
            out << (hostOut ? hostOut->string() : written) << '\n';
        } catch (const std::exception& e) {
            err << host << ": " << AsTyped(e.what(), dosName, host) << '\n';
            status = 1;
        }
    }
    return status;
}
