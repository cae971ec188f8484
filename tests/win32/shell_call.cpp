// The program's shell call, made from a file of its own: the core names its types and
// constants as the Windows API does, whose headers the tests' other files include.

#include <cstdint>

#include "core/shell.h"

std::intptr_t CallShell(const char* operation, const char* file) {
    return tk::ShellExecuteA(tk::GetDesktopWindow(), operation, file, nullptr, nullptr, tk::SW_SHOWNORMAL);
}
