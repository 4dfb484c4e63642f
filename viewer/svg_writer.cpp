#include "viewer/svg_writer.h"

#include "platform/graphics/graphic.h"
#include "viewer/svg_writer_module.h"

#include <dlfcn.h>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct SvgModule {
    SvgDeviceNew create = nullptr;
    SvgDeviceDocument document = nullptr;
    SvgDeviceDelete destroy = nullptr;
    std::string error; // why it could not be loaded; empty once it is
};

namespace {

constexpr const char* kSvgModuleName = "artvane-svg-writer.so";

// Where the module may be: in the library folder, as far from the running program as the
// build set it (the build tree keeps the same layout), or beside the program.
std::vector<fs::path> svgwriter_Candidates()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path folder = ec ? fs::current_path(ec) : self.parent_path();
    return { (folder / VELMORA_SVG_MODULE).lexically_normal(), folder / kSvgModuleName };
}

SvgModule svgwriter_Load()
{
    SvgModule module;
    const auto candidates = svgwriter_Candidates();
    fs::path found;
    for (const fs::path& path : candidates) {
        std::error_code ec;
        if (fs::exists(path, ec)) {
            found = path;
            break;
        }
    }
    if (found.empty()) {
        module.error = std::string("SVG cannot be written: its module ") + kSvgModuleName
            + " is not installed (looked for " + candidates[0].string() + " and "
            + candidates[1].string() + ")";
        return module;
    }
    // Never closed: Qt keeps pointers into it (the device's engine, its meta data).
    void* handle = ::dlopen(found.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        module.error = "SVG cannot be written: the module " + found.string()
            + " cannot be loaded: " + ::dlerror();
        return module;
    }
    module.create = reinterpret_cast<SvgDeviceNew>(::dlsym(handle, kSvgDeviceNew));
    module.document = reinterpret_cast<SvgDeviceDocument>(::dlsym(handle, kSvgDeviceDocument));
    module.destroy = reinterpret_cast<SvgDeviceDelete>(::dlsym(handle, kSvgDeviceDelete));
    if (!module.create || !module.document || !module.destroy)
        module.error = "SVG cannot be written: " + found.string() + " is not the SVG module";
    return module;
}

const SvgModule& svgwriter_Module()
{
    static const SvgModule module = svgwriter_Load();
    if (!module.error.empty())
        throw EInvalidGraphic(module.error);
    return module;
}

} // namespace

SvgDocument::SvgDocument(QSize size, const QString& title)
    : module_(svgwriter_Module())
    , device_(module_.create(size.width(), size.height(), &title))
{
    if (!device_)
        throw std::bad_alloc();
}

SvgDocument::~SvgDocument()
{
    module_.destroy(device_);
}

QByteArray SvgDocument::Svg() const
{
    QByteArray out;
    module_.document(device_, &out);
    return out;
}
