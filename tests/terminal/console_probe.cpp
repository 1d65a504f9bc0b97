// Test-only program: draws what the terminal tests look at and reports each key code it reads.
//   console_probe keys FILE   each key code on a line of FILE (and on screen); Ctrl-Q ends
//   console_probe glyphs      all 256 glyphs, 32 to a row, on rows 1 to 8
//   console_probe colors      the 16 x 8 grid: row 1 + background, column 1 + 2 x foreground
//   console_probe cursor      each key steps the cursor: hidden, block, normal; q ends
//   console_probe escape      a text holding byte 27 on row 1; any key ends
//   console_probe present     each key presents again; x changes one cell; q ends
#include <cstdio>
#include <string>
#include <string_view>

#include "console/frames.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace {

using namespace console;

void show_keys(const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    int line = 2;
    put_text("keys");
    for (;;) {
        const KeyCode key = read_key();
        std::fprintf(out, "%d\n", key);
        std::fflush(out);
        if (key == 17) break;
        clear_row(line);
        move_to(line, 1);
        put_text(std::to_string(key));
        line = line < 24 ? line + 1 : 2;
    }
    std::fclose(out);
}

void show_glyphs() {
    // Set into the model directly: put_char acts on bytes 7, 8, 10 and 13 instead of showing them.
    for (int byte = 0; byte < 256; ++byte) {
        screen.cells[static_cast<std::size_t>(byte / 32)][static_cast<std::size_t>(byte % 32)] =
            Cell{static_cast<uint8_t>(byte), screen.attribute};
    }
    move_to(10, 1);
    put_text("glyphs");
    read_key();
}

void show_colors() {
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            set_colors(foreground, background);
            move_to(1 + background, 1 + 2 * foreground);
            put_text("X");
        }
    }
    set_colors(7, 0);
    move_to(10, 1);
    put_text("colors");
    read_key();
}

void step_cursor() {
    constexpr CursorShape SHAPES[] = {CURSOR_HIDDEN, CURSOR_BLOCK, CURSOR_NORMAL};
    constexpr std::string_view NAMES[] = {"hidden", "block ", "normal"};
    for (int step = 0;; step = (step + 1) % 3) {
        set_cursor_shape(SHAPES[step]);
        move_to(1, 1);
        put_text(NAMES[step]);
        move_to(5, 10);
        if (read_key() == 'q') break;
    }
}

void show_escape() {
    constexpr char TEXT[] =
        "A\x1b[31mB\x1b]0;title\x1b\\C\x9b"
        "2J";
    put_text(std::string_view(TEXT, sizeof TEXT - 1));
    move_to(3, 1);
    put_text("escape");
    read_key();
}

void present_again() {
    put_text("present");
    for (;;) {
        const KeyCode key = read_key();
        if (key == 'q') break;
        if (key == 'x') {
            move_to(12, 40);
            put_char(cell_at(12, 40).glyph == 'x' ? 'y' : 'x');
            move_to(1, 1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string_view mode = argv[1];
    std::string reason;
    if (!start_terminal(reason)) {
        std::fprintf(stderr, "console_probe: %s\n", reason.c_str());
        return 1;
    }
    set_colors(7, 0);
    clear_screen();
    if (mode == "keys" && argc > 2) show_keys(argv[2]);
    if (mode == "glyphs") show_glyphs();
    if (mode == "colors") show_colors();
    if (mode == "cursor") step_cursor();
    if (mode == "escape") show_escape();
    if (mode == "present") present_again();
    stop_terminal(true);
    return 0;
}
