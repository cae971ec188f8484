/*
 * Checks that ShellExecuteA passes only "open" of a bare host name on to the installed widget
 * set's ShellOpen. The host goes as an https address, the other arguments go unchanged, and
 * ShellOpen's result comes back as the call's. Every other request gets a result of 32 or less,
 * and the widget set never sees it. TShellRecorder stands in for the widget set and records each
 * call. The ShellCall fixture installs it before each test and removes it afterwards, so each test
 * starts with an empty record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/peers.h"
#include "core/shell.h"
#include "windowless_widget_set.h"

namespace tk {
namespace {

// A widget set that has no windows and writes down each shell call it is handed, with
// the result the test chose.
class TShellRecorder : public TWindowlessWidgetSet {
public:
    struct Call {
        DesktopWindow* parent;
        std::string operation;
        std::string url;
        // Kept as raw pointers, so the checks below compare addresses and show that the caller's
        // own strings arrive.
        const char* parameters;
        const char* directory;
        int showCommand;
    };
    std::vector<Call> calls;
    // Starts at 42, the same value TWindowlessWidgetSet returns. Any value above 32 counts as an
    // accepted call.
    std::intptr_t result = 42;

    std::intptr_t ShellOpen(DesktopWindow* parent, const char* operation, const std::string& url,
                            const char* parameters, const char* directory, int showCommand) override {
        calls.push_back({parent, operation, url, parameters, directory, showCommand});
        return result;
    }
};

class ShellCall : public ::testing::Test {
protected:
    void SetUp() override { InstallWidgetSet(&recorder); }
    void TearDown() override { InstallWidgetSet(nullptr); }
    TShellRecorder recorder;
};

// The host goes on with its scheme, in one call with the caller's other arguments, and
// the widget set's result is the call's.
TEST_F(ShellCall, HandsTheHostOnAsAnHttpsAddressWithTheCallersArguments) {
    EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "open", "www.example.org", nullptr, nullptr, SW_SHOWNORMAL), 42);
    const char* parameters = "-x";
    const char* directory = "C:\\";
    // An error code from the widget set also comes back unchanged.
    recorder.result = SE_ERR_NOASSOC;
    EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "open", "Sub-1.Example.com", parameters, directory, 3),
              SE_ERR_NOASSOC);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].parent, GetDesktopWindow());
    EXPECT_EQ(recorder.calls[0].operation, "open");
    EXPECT_EQ(recorder.calls[0].url, "https://www.example.org");
    EXPECT_EQ(recorder.calls[0].parameters, nullptr);
    EXPECT_EQ(recorder.calls[0].directory, nullptr);
    EXPECT_EQ(recorder.calls[0].showCommand, SW_SHOWNORMAL);
    // The host's capital letters and its hyphen survive, so the host is not lowercased.
    EXPECT_EQ(recorder.calls[1].url, "https://Sub-1.Example.com");
    EXPECT_EQ(recorder.calls[1].parameters, parameters);
    EXPECT_EQ(recorder.calls[1].directory, directory);
    EXPECT_EQ(recorder.calls[1].showCommand, 3);
}

// Anything but "open" of a bare host name is refused before the widget set sees it.
TEST_F(ShellCall, RefusesAnythingButOpeningABareHostName) {
    struct Case {
        const char* operation;
        const char* file;
    };
    // Null operation or file, empty file, a path, a scheme, a drive path, a leading "..\" or
    // hyphen, an empty or trailing label, non-ASCII letters, a space and a semicolon.
    const Case refused[] = {
        {"edit", "www.example.org"},    {nullptr, "www.example.org"}, {"open", nullptr},
        {"open", ""},                   {"open", "www.example.org/x"}, {"open", "https://www.example.org"},
        {"open", "C:\\setup.exe"},      {"open", "..\\www.example.org"}, {"open", "-www.example.org"},
        {"open", "www..example.org"},   {"open", "www.example.org."},  {"open", "www.пример.org"},
        {"open", "a b"},                {"open", "x;y"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.file ? c.file : "(null)");
        EXPECT_LE(ShellExecuteA(GetDesktopWindow(), c.operation, c.file, nullptr, nullptr, SW_SHOWNORMAL), 32);
    }
    EXPECT_TRUE(recorder.calls.empty());
    // A 63-character host is accepted and a 64-character one is refused, which fixes the length
    // limit between them.
    std::string longest(63, 'a');
    EXPECT_GT(ShellExecuteA(GetDesktopWindow(), "open", longest.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
    std::string tooLong(64, 'a');
    EXPECT_LE(ShellExecuteA(GetDesktopWindow(), "open", tooLong.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
    // The single recorded call is the 63-character host.
    EXPECT_EQ(recorder.calls.size(), 1u);
}

// No fixture here, so no widget set is installed, and the call gets SE_ERR_NOASSOC.
TEST(ShellCallWithoutWidgetSet, IsRefused) {
    EXPECT_EQ(ShellExecuteA(GetDesktopWindow(), "open", "www.example.org", nullptr, nullptr, SW_SHOWNORMAL),
              SE_ERR_NOASSOC);
}

}  // namespace
}  // namespace tk
