#include "os/MessageBox.h"

#include <gtest/gtest.h>

TEST(MessageBox, LongLinesAreBrokenAtSpacesAndLongWordsKeptWhole)
{
    struct Case {
        const char* text;
        size_t columns;
        const char* shown;
    };
    const Case cases[] = {
        {"short line", 20, "short line"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"kept\nlines stay lines", 10, "kept\nlines stay\nlines"},
        {"the file /a/very/long/path/name.xml is damaged", 12, "the file\n/a/very/long/path/name.xml\nis damaged"},
        {"/no/space/at/all/in/this/line", 5, "/no/space/at/all/in/this/line"},
        {"ends in a newline\n", 40, "ends in a newline\n"},
        {"", 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::wrapBoxText(c.text, c.columns), c.shown) << c.text;
}
