/*
 * Checks how a message that may name a path is fitted into lines of a given width. Each case gives
 * fitted_lines the message, the path it may shorten and the width, and names the exact lines
 * wanted. The cases cover a folder that loses its middle or is dropped whole, control characters
 * written as escapes, and a text without a path, which is broken between words.
 */
#include <string>
#include <vector>

#include "menu/message_line.h"
#include "support.h"

namespace {

using Lines = std::vector<std::string>;

TEST(MessageLine, ALongPathIsShortenedInItsFolderAndTheNameAndTheReasonStayWhole) {
    const std::string dir = "/home/user/" + std::string(60, 'd');
    // Worked for the second case: 60 columns less "cannot write " (13), "/m.tbl" (6) and the
    // reason with its colon (20) leave 21 for a folder of 71, so 9 characters stay at the front,
    // three dots follow and 9 stay at the end.
    const struct {
        std::string message;
        // In one case the message names just the folder while this is the whole table path, and
        // the folder is still found and shortened.
        std::string path;
        std::size_t width;
        Lines lines;
    } cases[] = {
        {"short enough", "", 20, {"short enough"}},
        {"cannot write " + dir + "/m.tbl: Input/output error",
         dir + "/m.tbl",
         60,
         {"cannot write /home/use...ddddddddd/m.tbl: Input/output error"}},
        {"cannot write /tmp/" + std::string(40, 'x') + "/cargo-manifest.tbl: Input/output error",
         "/tmp/" + std::string(40, 'x') + "/cargo-manifest.tbl",
         78,
         {"cannot write /tmp/xxxxxx...xxxxxxxxxxxx/cargo-manifest.tbl: Input/output error"}},
        {"menu\033[2J\n.tbl read error: Permission denied",
         "menu\033[2J\n.tbl",
         78,
         {"menu\\033[2J\\n.tbl read error: Permission denied"}},
        {"cannot create a file in " + dir + ": Permission denied",
         dir + "/m.tbl",
         60,
         {"cannot create a file in /home/u...ddddddd: Permission denied"}},
        // The table's own name stays whole where the folder can give way as a whole.
        {"cannot write /long/folder/cargo-manifest.tbl: Input/output error: read-only",
         "/long/folder/cargo-manifest.tbl",
         70,
         {"cannot write .../cargo-manifest.tbl: Input/output error: read-only"}},
        // Inside an image: the image's own name and the path inside it stay whole.
        {"/home/u/old/dos-games-collection-1995.img:\\MENUS\\TAVELO.TBL changed since it was read",
         "/home/u/old/dos-games-collection-1995.img:\\MENUS\\TAVELO.TBL",
         78,
         {".../dos-games-collection-1995.img:\\MENUS\\TAVELO.TBL changed since it was read"}},
        {"a reason that is long all by itself and no path to shorten",
         "",
         30,
         {"a reason that is long all by", "itself and no path to shorten"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Lines lines = menu::fitted_lines(c.message, c.path, c.width);
        // size() counts bytes, which equals columns here because the expected lines are plain
        // ASCII.
        for (const std::string& line : lines) EXPECT_LE(line.size(), c.width) << line;
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
