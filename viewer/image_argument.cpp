/*
 * Turns a name typed on the command line into a DOS name, giving a disk or CD image a drive letter
 * when the name points inside one. DosNameOfArgument splits the text at the mark and
 * PlaceImageDrive finds or maps the letter. Failure is an empty name or letter 0, with the reason
 * in `error`.
 */
#include "viewer/image_argument.h"

#include "platform/dos/dos_namespace.h"
#include "platform/images/disk_image.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// DosNameOfArgument skips this mark with a literal 2, so its length must match.
constexpr char kInsideImage[] = "::";

} // namespace

char PlaceImageDrive(const fs::path& image, std::string& error)
{
    std::error_code ec;
    // Resolves links and relative parts, so one image typed two ways can match the same drive
    // root.
    const fs::path full = fs::weakly_canonical(fs::absolute(image, ec), ec);
    DosNamespace& dos = DosNamespace::Instance();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const auto root = dos.DriveRoot(letter);
        if (root && *root == full)
            return letter;
    }
    bool floppy = false;
    try {
        floppy = OpenImageDisk(full).image->GetKind() == DiskImage::Kind::Fat;
    } catch (const ImageError& e) {
        error = e.what();
        return 0;
    }
    // C is in neither list, so an image never takes it.
    const std::string letters = floppy ? "ABDEFGHIJKLMNOPQRSTUVWXY" : "DEFGHIJKLMNOPQRSTUVWXY";
    for (const char letter : letters) {
        if (dos.IsMapped(letter))
            continue;
        dos.MapDrive(letter, full, floppy ? DRIVE_REMOVABLE : DRIVE_CDROM);
        return letter;
    }
    error = "no free drive letter for " + image.string();
    return 0;
}

bool NamesFileInImage(const std::string& typed)
{
    const auto mark = typed.find(kInsideImage);
    std::error_code ec;
    // The error-code overload makes an unreadable path count as false instead of throwing.
    return mark != std::string::npos && mark > 0
        && fs::is_regular_file(fs::path(typed.substr(0, mark)), ec);
}

std::string DosNameOfArgument(const std::string& typed, std::string& error)
{
    if (NamesFileInImage(typed)) {
        const auto mark = typed.find(kInsideImage);
        const fs::path image = typed.substr(0, mark);
        {
            const char letter = PlaceImageDrive(image, error);
            if (!letter)
                return {};
            std::string inside = typed.substr(mark + 2);
            for (char& c : inside)
                if (c == '/')
                    c = '\\';
            // On drive D, "a/b.wmf" becomes "D:\a\b.wmf", and nothing after the mark gives the
            // root, "D:\".
            if (inside.empty() || inside.front() != '\\')
                inside.insert(inside.begin(), '\\');
            return std::string(1, letter) + ":" + inside;
        }
    }
    std::error_code ec;
    const fs::path path = fs::absolute(typed, ec);
    const std::string dos = ec ? std::string() : DosNamespace::Instance().ToDos(path);
    if (dos.empty())
        error = "no drive holds this file";
    return dos;
}
