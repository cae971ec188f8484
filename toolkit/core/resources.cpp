/*
 * Finds a resource first through the optional installed finder, then in a process-wide registry
 * that each ResourceTable constructor appends to. A registry entry must match the type exactly and
 * the name without regard to case. The first match wins, so a table registered earlier shadows a
 * later entry with the same type and name.
 */
#include "core/resources.h"

#include <cctype>
#include <vector>

namespace tk {

namespace {

std::vector<ResourceEntry>& Registry() {
    // Being a function-local static, the vector is built on first use, so tables registered from
    // other files' static constructors never meet an unconstructed registry.
    static std::vector<ResourceEntry> entries;
    return entries;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

ResourceFinder installedFinder = nullptr;

}  // namespace

void InstallResourceFinder(ResourceFinder finder) { installedFinder = finder; }

ResourceTable::ResourceTable(const ResourceEntry* entries, std::size_t count) {
    Registry().insert(Registry().end(), entries, entries + count);
}

std::optional<std::string_view> FindResource(ResourceType type, std::string_view name) {
    if (installedFinder)
        if (auto found = installedFinder(type, name)) return found;
    for (const ResourceEntry& entry : Registry())
        if (entry.Type == type && SameName(entry.Name, name))
            return std::string_view(reinterpret_cast<const char*>(entry.Bytes), entry.Size);
    return std::nullopt;
}

}  // namespace tk
