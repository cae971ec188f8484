/*
 * Changes the line list, then tells OnChange the first changed index.
 */
#include "core/strings.h"

namespace tk {

void TStrings::Add(const std::string& line) {
    lines_.push_back(line);
    if (OnChange) OnChange(Count() - 1);
}

// Reports index 0, since every line may have changed.
void TStrings::Assign(const std::vector<std::string>& lines) {
    lines_ = lines;
    if (OnChange) OnChange(0);
}

}  // namespace tk
