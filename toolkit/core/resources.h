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

std::optional<std::string_view> FindResource(ResourceType type, std::string_view name);

}  // namespace tk
