#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tk {

// A list of text lines owned by a control (a list box's items, a memo's lines). The
// control listens to OnChange to show each change; its argument is the index of the
// first line that changed, every line after it being new as well.
class TStrings {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }
    const std::vector<std::string>& Lines() const { return lines_; }

    void Add(const std::string& line);
    void Assign(const std::vector<std::string>& lines);
    void Clear() { Assign({}); }

    std::function<void(int firstChanged)> OnChange;

private:
    std::vector<std::string> lines_;
};

}  // namespace tk
