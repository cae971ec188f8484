#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tk {

// The kinds of resource a program carries inside its binary.
enum class ResourceType { Data, Icon, Manifest };

struct ResourceEntry {
    ResourceType Type;
    const char* Name;  // Stored in capitals; looked up without regard to case.
    const unsigned char* Bytes;
    std::size_t Size;
};

// Adds a table of built-in resources. The build generates one static registration per
// program from the files it embeds, so nothing is read from disk at run time.
class ResourceTable {
public:
    ResourceTable(const ResourceEntry* entries, std::size_t count);
};

// Where the system keeps a program's resources itself (the resource section of a
// Windows program file), the widget set installs a finder for them, which is asked
// before the built-in tables; nullptr removes it.
using ResourceFinder = std::optional<std::string_view> (*)(ResourceType type, std::string_view name);
void InstallResourceFinder(ResourceFinder finder);

std::optional<std::string_view> FindResource(ResourceType type, std::string_view name);

}  // namespace tk
