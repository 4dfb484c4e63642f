/*
 * Saves icons taken from a file as ICO, BMP or PNG and runs the command line form of that job.
 * RunIconsCommand checks the arguments, the source, the icon number and the output name in turn,
 * so nothing is written until all have passed. The savers choose by extension and return false for
 * one that is not theirs. Work is done on DOS names, while messages name files as the user typed
 * them.
 */
#include "viewer/icons_command.h"

#include "platform/dos/dos_namespace.h"
#include "platform/graphics/graphic.h"
#include "platform/icons/extract_icon.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/picture.h"
#include "platform/text/text.h"
#include "platform/widgets/file_dialogs.h"
#include "viewer/command_messages.h"
#include "viewer/image_argument.h"
#include "viewer/output_file.h"
#include "viewer/picture_export.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <memory>

namespace {

// The DOS name of a host file named on the command line; empty when no drive holds it.
std::string icons_DosName(const std::string& host)
{
    // The reason for a failure is dropped; callers test for an empty name and print their own
    // message.
    std::string error;
    return DosNameOfArgument(host, error);
}

std::string icons_HostName(const std::string& dosName)
{
    const auto host = DosNamespace::Instance().ToHost(dosName);
    // Falls back to the DOS name when it maps to no host path, so there is still something to
    // print.
    return host ? host->string() : dosName;
}

}

bool HasExtension(const std::string& name, const std::string& ext)
{
    return EqualsIgnoreAsciiCase(PictureExtension(name), ext);
}

// False means the extension is not .ICO and nothing was written. A failed write is not reported
// that way but thrown by the writer.
bool SaveIconAsIco(const TIcon& icon, const std::string& fileName)
{
    if (!HasExtension(fileName, ".ICO"))
        return false;
    WriteOutputFile(fileName, icon.SaveToIcoData());
    return true;
}

// Reads the icon group from the source file again instead of taking a TIcon. When that fails it
// throws, with the extractor's reason if there is one.
bool SaveIconGroupAsIco(const std::string& sourceDos, int index, const std::string& fileName)
{
    if (!HasExtension(fileName, ".ICO"))
        return false;
    std::string problem;
    const auto bytes = ExtractIconGroupFile(sourceDos, index, &problem);
    if (!bytes)
        throw EInvalidGraphic(problem.empty() ? sourceDos + ": the icon cannot be read" : problem);
    WriteOutputFile(fileName, *bytes);
    return true;
}

bool SaveIconAsBmp(const TIcon& icon, const std::string& fileName)
{
    if (!HasExtension(fileName, ".BMP"))
        return false;
    // The icon is drawn at the system's icon size, whatever its size in the file. A 24-bit bitmap
    // has no transparency, so the drawn result is all that remains.
    TBitmap bitmap;
    const int width = GetSystemMetrics(SM_CXICON);
    const int height = GetSystemMetrics(SM_CYICON);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    icon.Draw(bitmap.Canvas(), Rect(0, 0, width, height));
    // The canvas has to be released before Image() is read for encoding.
    bitmap.ReleaseCanvas();
    WriteOutputFile(fileName, EncodeBmp24(bitmap.Image()));
    return true;
}

std::string IconsStatusText(int count, const std::string& fileName)
{
    // With 3 icons in C:\PICS\A.DLL the text is "3 icon(s) have been found in A.DLL".
    if (count <= 0)
        return "No icons have been found";
    return std::to_string(count) + " icon(s) have been found in " + ExtractFileName(fileName);
}

int RunIconsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // One argument counts, four save, and five save only when the last is --all. Past the usage
    // check args[0] exists, and args[2] and args[3] exist whenever save is true.
    const bool all = args.size() == 5 && args[4] == "--all";
    const bool save = (args.size() == 4 || all) && args[1] == "--save";
    if (args.size() != 1 && !save) {
        err << "usage: artvane --icons FILE [--save N OUT.ICO|OUT.BMP|OUT.PNG]\n"
               "       artvane --icons FILE --save N OUT.ICO --all\n";
        return 2;
    }
    const std::string& file = args[0];
    // Names that NamesFileInImage accepts skip the host file check; the FileExists test below
    // still applies to them.
    if (const std::string problem = NamesFileInImage(file) ? std::string() : ReadProblem(file);
        !problem.empty()) {
        err << file << ": " << problem << '\n';
        return 1;
    }
    const std::string dosName = icons_DosName(file);
    if (dosName.empty()) {
        err << file << ": no drive holds this file\n";
        return 1;
    }
    if (!DosNamespace::Instance().FileExists(dosName)) {
        err << file << ": the file cannot be opened\n";
        return 1;
    }
    // Counted for saving too, because the count bounds the icon number. Finding no icons is not a
    // problem in itself: the count form prints 0 and succeeds.
    const IconCountResult counted = CountIconsInFile(dosName);
    if (!counted.problem.empty()) {
        err << file << ": " << AsTyped(counted.problem, dosName, file) << '\n';
        return 1;
    }
    if (!save) {
        out << counted.count << '\n';
        return 0;
    }

    int index = -1;
    const std::string& number = args[2];
    // The whole argument must be used up: "3x" stops at the x and is refused, as is an empty one.
    // "-1" does parse and is caught by the range check instead, with exit code 1 rather than 2.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), index);
    if (ec != std::errc() || end != number.data() + number.size()) {
        err << "artvane: the icon number must be a whole number, not \"" << number << "\"\n";
        return 2;
    }
    if (index < 0 || index >= counted.count) {
        err << file << ": there is no icon " << number << "; the file holds " << counted.count
            << " icon(s), numbered from 0\n";
        return 1;
    }
    const std::string& output = args[3];
    if (!HasExtension(output, ".ICO") && !HasExtension(output, ".BMP")
        && !HasExtension(output, ".PNG")) {
        err << output << ": the name must end in .ICO, .BMP or .PNG\n";
        return 2;
    }
    if (all && !HasExtension(output, ".ICO")) {
        err << output << ": --all writes an icon file; the name must end in .ICO\n";
        return 2;
    }
    const std::string target = icons_DosName(output);
    if (target.empty()) {
        err << output << ": no drive holds this folder\n";
        return 1;
    }
    try {
        if (all) {
            SaveIconGroupAsIco(dosName, index, target);
            out << icons_HostName(target) << '\n';
            return 0;
        }
        // A null result means the icon is unreadable. Otherwise the savers are tried as ICO, then
        // PNG, and BMP is what remains after the extension check above.
        const std::unique_ptr<TIcon> icon = ExtractIcon(dosName, index);
        if (!icon) {
            err << file << ": icon " << index << " cannot be read\n";
            return 1;
        }
        // A PNG keeps the image at the size it has in the file, with its transparency.
        if (!SaveIconAsIco(*icon, target) && !SaveIconAsPng(*icon, target, true))
            SaveIconAsBmp(*icon, target);
    } catch (const std::exception& e) {
        // The error may name either file, so both DOS names are turned back into what was typed.
        err << output << ": " << AsTyped(e.what(), { { target, output }, { dosName, file } })
            << '\n';
        return 1;
    }
    out << icons_HostName(target) << '\n';
    return 0;
}
