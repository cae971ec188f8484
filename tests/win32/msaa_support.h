#pragma once

// What both MSAA clients of the tests share, the one inside the test program and the one
// run beside the real program: the interface's id, the event that MinGW's headers do not
// name, the variant that names an object or one of its children, and a BSTR taken over.

#include "win32/win32_api.h"

#include <oleacc.h>

#include <string>

namespace msaa {

constexpr GUID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr DWORD kEventLiveRegionChanged = 0x8019;

// An object itself (CHILDID_SELF) or its simple child of that id.
inline VARIANT Child(long id = CHILDID_SELF) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// The text of a BSTR that an MSAA call returned, which is freed here.
inline std::wstring Take(BSTR text) {
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

}  // namespace msaa
