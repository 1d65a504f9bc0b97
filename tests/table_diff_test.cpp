/*
 * Compares the text of program::unified_diff with the expected hunks. The helpers build numbered
 * lines and join them with CR LF, the line end that the diff shows without a remark; the second
 * test covers the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/table_diff.h"

namespace {

std::string file_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> numbered(const char* prefix, int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
    return lines;
}

// The expected texts are what GNU diff -u writes for the same lines.
TEST(TableDiff, HunksAreThoseOfDiffU) {
    const std::vector<std::string> twelve = numbered("L", 12);
    std::vector<std::string> two_changes = twelve;
    two_changes[0] = "X1";
    two_changes[9] = "X10";
    std::vector<std::string> shifted = twelve;
    // L5 goes out, after which index 7 holds L9, so Y lands between L8 and L9. Only L6, L7 and L8
    // lie between the two changes, and their contexts merge into one hunk.
    shifted.erase(shifted.begin() + 4);
    shifted.insert(shifted.begin() + 7, "Y");
    struct Case {
        const char* what;
        std::vector<std::string> old_lines, new_lines;
        std::string diff;
    };
    // The expected texts begin at the first hunk; the loop puts the two file name lines in front.
    const Case cases[] = {
        {"two hunks", twelve, two_changes,
         "@@ -1,4 +1,4 @@\n-L1\n+X1\n L2\n L3\n L4\n@@ -7,6 +7,6 @@\n L7\n L8\n L9\n-L10\n+X10\n"
         " L11\n L12\n"},
        {"into an empty file", {}, {"N1", "N2"}, "@@ -0,0 +1,2 @@\n+N1\n+N2\n"},
        {"all taken out", {"O1", "O2"}, {}, "@@ -1,2 +0,0 @@\n-O1\n-O2\n"},
        {"changes close together are one hunk", twelve, shifted,
         "@@ -2,10 +2,10 @@\n L2\n L3\n L4\n-L5\n L6\n L7\n L8\n+Y\n L9\n L10\n L11\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(program::unified_diff(file_of(c.old_lines), file_of(c.new_lines), "t", "t"),
                  "--- t\n+++ t\n" + c.diff)
            << c.what;
    }
    // Equal texts give nothing at all, not even the file name lines.
    EXPECT_EQ(program::unified_diff(file_of(twelve), file_of(twelve), "t", "t"), "");
}

TEST(TableDiff, LineEndsShowWhereTheyAreNotCrLf) {
    // The old text has three lines: A ended by LF alone, B by CR LF, and the byte 0x1A with no
    // end. A counts as changed though its letter is the same, the odd ends are named in brackets,
    // and 0x1A is shown in octal as \032.
    EXPECT_EQ(program::unified_diff("A\nB\r\n\x1a", "A\r\nB\r\n", "t", "t"),
              "--- t\n+++ t\n@@ -1,3 +1,2 @@\n-A [LF]\n+A\n B\n-\\032 [no line end]\n");
}

}  // namespace
