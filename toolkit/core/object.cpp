/*
 * Builds the message as resource:line:column: text and keeps the three location parts separately
 * for callers to read.
 */
#include "core/object.h"

namespace tk {

EFormDescriptionError::EFormDescriptionError(const std::string& resource, int line, int column,
                                             const std::string& what)
    : Exception(resource + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what),
      resource_(resource),
      line_(line),
      column_(column) {}

}  // namespace tk
