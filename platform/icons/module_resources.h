#pragma once
// The resources of a 16-bit NE or a 32/64-bit PE module, as the extractor walks them.

#include "platform/binary/source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

// A damaged structure; caught at the extractor's entry points and turned into a problem text.
class IconFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void IconFail(const char* what)
{
    throw IconFormatError(what);
}

template <typename T> T IconNeed(std::optional<T> value, const char* what)
{
    if (!value)
        IconFail(what);
    return *value;
}

struct ResourceSpan {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

enum class ResourceType { Icon, GroupIcon };

// ForEach visits the resources of a type in file order, only those whose data lies inside the
// file; `id` is the integer name, -1 for a named resource. The visitor returns false to stop.
// A damaged structure met on the way raises IconFormatError after the resources before it.
class ModuleResources {
public:
    using Visitor = std::function<bool(ResourceSpan span, long id)>;
    virtual ~ModuleResources() = default;
    virtual void ForEach(ResourceType type, const Visitor& visit) = 0;
};

// `header` is the file offset of the "NE" or "PE\0\0" signature.
std::unique_ptr<ModuleResources> OpenNeResources(binary::Source& source, std::uint64_t header);
std::unique_ptr<ModuleResources> OpenPeResources(binary::Source& source, std::uint64_t header);
