#include "viewer/thumbnail_command.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_folder.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/icons/extract_icon.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/png_format.h"
#include "viewer/command_messages.h"
#include "viewer/image_argument.h"
#include "viewer/output_file.h"
#include "viewer/picture_export.h"
#include "viewer/thumbnail_command_common.h"

#include <QGuiApplication>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr const char* kThumbnailUsage = "usage: artvane --thumbnail SIZE IN OUT.png";

std::string thumbnail_DosName(const std::string& host)
{
    std::string error;
    return DosNameOfArgument(host, error);
}

// Icon files and modules are read by the icon extractor; every other file by the picture
// registry.
bool thumbnail_HoldsIcons(const std::string& dosName)
{
    DosFile file;
    if (!file.Open(dosName, DosFile::Mode::Read))
        return false;
    IconSource source(file);
    return DetectIconFileKind(source) != IconFileKind::Unknown;
}

QSize thumbnail_Fit(QSize natural, int maxSide, bool grows)
{
    const auto [w, h] = FitThumbnail(natural.width(), natural.height(), maxSide, grows);
    return QSize(w, h);
}

// Thumbnail services hand over the output in one of two ways: some name a file that does not
// exist yet and read it by name once we are done; tumbler makes the file itself and reads what
// it holds open, so a file of exactly that name is emptied and written in place, never
// replaced by a new one. A new file is made beside any case twin, wholly or not at all. The
// service reads it as soon as we exit: no flush to disk.
void thumbnail_Write(const std::string& dosName, const QImage& image)
{
    std::vector<std::uint8_t> png;
    try {
        png = EncodeFlatPng(image, kThumbnailPngLevel);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(dosName + ": " + e.what());
    }

    const std::string full = DosNamespace::Instance().FullPath(dosName);
    const std::string name = ExtractFileName(full);
    std::optional<DosFolder::Entry> existing;
    DosFolder folder;
    if (!DosParentFolder(full).empty() && folder.Open(DosParentFolder(full)))
        existing = folder.Find(name);
    if (!existing || !existing->isFile || existing->hostName != name) {
        WriteOutputFile(full, png, OutputFlush::Unflushed);
        return;
    }
    DosFile file;
    if (!file.Open(full, DosFile::Mode::Create))
        throw EInOutError("Cannot create " + full + ": " + std::strerror(errno), 5);
    const auto data = std::as_bytes(std::span(png));
    for (std::size_t done = 0; done < data.size();) {
        const std::size_t n = file.Write(data.subspan(done));
        if (n == 0)
            throw EInOutError("Disk full writing " + full, 39);
        done += n;
    }
}

} // namespace

QImage MakeThumbnail(
    const std::string& dosName, int maxSide, const std::function<void()>& startPainting)
{
    ExportPicture picture;
    const bool holdsIcons = thumbnail_HoldsIcons(dosName);
    if (holdsIcons) {
        const auto bytes = ExtractIconImage(dosName, 0, IconImagePick::Largest);
        if (!bytes)
            throw EInvalidGraphic(dosName + ": no icon can be read from the file");
        TIcon icon;
        icon.LoadFromResourceImage(*bytes, dosName);
        picture.SetImage(icon.Image());
    } else {
        picture.LoadFromFile(dosName);
        // Most clipart is shapes alone: only text needs fonts, and the GUI application that
        // brings them costs more than the whole thumbnail.
        if (picture.DrawsText() && startPainting)
            startPainting();
    }
    const QSize natural = picture.NaturalSize();
    if (natural.isEmpty())
        throw EInvalidGraphic(dosName + ": the picture has no size");
    // An icon is drawn at the size asked, as a file manager shows it beside other files;
    // a bitmap keeps its pixels and only shrinks.
    return RenderTransparent(
        picture, thumbnail_Fit(natural, maxSide, holdsIcons || picture.Scalable()));
}

int RunThumbnailCommand(const std::vector<std::string>& args, std::ostream& err,
    const std::function<void()>& startPainting)
{
    if (args.size() != 3) {
        err << kThumbnailUsage << '\n';
        return 2;
    }
    const std::string& size = args[0];
    const std::optional<int> side = ParseThumbnailSide(size);
    if (!side) {
        err << "artvane: the thumbnail size must be a whole number from 1 to " << kMaxThumbnailSide
            << ", not \"" << size << "\"\n"
            << kThumbnailUsage << '\n';
        return 2;
    }
    const int maxSide = *side;
    const std::string input = thumbnail_DosName(args[1]);
    const std::string output = thumbnail_DosName(args[2]);
    if (input.empty() || output.empty()) {
        err << (input.empty() ? args[1] : args[2]) << ": no drive holds this file\n";
        return 1;
    }
    // Opening a FIFO or a device waits for a writer that may never come, and the service
    // with it.
    std::error_code ec;
    if (const auto host = DosNamespace::Instance().ToHost(input); host && fs::exists(*host, ec)
        && !fs::is_regular_file(*host, ec) && !fs::is_directory(*host, ec)) {
        err << args[1] << ": not a file\n";
        return 1;
    }
    try {
        thumbnail_Write(output, MakeThumbnail(input, maxSide, startPainting));
    } catch (const std::exception& e) {
        err << args[1] << ": " << AsTyped(e.what(), { { input, args[1] }, { output, args[2] } })
            << '\n';
        return 1;
    }
    return 0;
}

int RunThumbnailProcess(int& argc, char** argv, const std::vector<std::string>& args)
{
    std::optional<QGuiApplication> app;
    return RunThumbnailCommand(args, std::cerr, [&] {
        if (!app) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app.emplace(argc, argv);
        }
    });
}
