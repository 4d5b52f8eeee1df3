// Message-box text as the host reads and prints it.
#include "mx/host.h"

#include <gtest/gtest.h>

namespace {

// One case: the text typed into a message box, the selector parsing must give, and the text the
// parsed message prints back.
struct ParseCase {
    const char* text;
    const char* selector;
    const char* printed;
};

TEST(MessageText, ParsesAsAMessageBoxWould) {
    // Digits beyond the 64-bit integer range fall back to float, so twenty nines print as 1e+20,
    // while the most negative 64-bit value stays an int; blank text becomes bang.
    const ParseCase cases[] = {
        {"2", "int", "2"},
        {"2.", "float", "2."},
        {"2.0", "float", "2."},
        {"-0.5", "float", "-0.5"},
        {"1e3", "float", "1000."},
        {"nan", "nan", "nan"},
        {"1 0 0 208", "list", "1 0 0 208"},
        {"set 24 440", "set", "set 24 440"},
        {"", "bang", "bang"},
        {"  clear  ", "clear", "clear"},
        {"99999999999999999999", "float", "1e+20"},
        {"-9223372036854775808", "int", "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mx::Message m = mx::parse_message(c.text);
        EXPECT_EQ(m.selector, c.selector);
        EXPECT_EQ(m.text(), c.printed);
    }
}

} // namespace
