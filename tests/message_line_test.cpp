#include <string>
#include <vector>

#include "menu/message_line.h"
#include "support.h"

namespace {

using Lines = std::vector<std::string>;

TEST(MessageLine, ALongPathIsShortenedInItsMiddleAndTheReasonStaysWhole) {
    const std::string dir = "/home/user/" + std::string(60, 'd');
    const struct {
        std::string message;
        std::string path;
        std::size_t width;
        Lines lines;
    } cases[] = {
        {"short enough", "", 20, {"short enough"}},
        {"cannot write " + dir + "/m.tbl: Input/output error",
         dir + "/m.tbl",
         60,
         {"cannot write /home/user/d...dddddd/m.tbl: Input/output error"}},
        {"cannot create a file in " + dir + ": Permission denied",
         dir + "/m.tbl",
         60,
         {"cannot create a file in /home/u...ddddddd: Permission denied"}},
        {"a reason that is long all by itself and no path to shorten",
         "",
         30,
         {"a reason that is long all by", "itself and no path to shorten"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Lines lines = menu::fitted_lines(c.message, c.path, c.width);
        for (const std::string& line : lines) EXPECT_LE(line.size(), c.width) << line;
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
