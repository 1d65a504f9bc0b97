/*
 * Edits a host path on the prompt row. ask_path cuts the given text into pieces, one for each
 * character, then repeats the same round: PathLine draws itself, a key is read, and act changes
 * the line or ends the loop. Cursor and scroll position count pieces, not bytes, so a character of
 * several bytes moves and is erased as one. Each piece keeps its own bytes, so the parts of a path
 * that are not edited come back exactly as given.
 */
#include "menu/path_prompt.h"

#include <array>
#include <vector>

#include "console/cp437.h"
#include "console/frames.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/screen_text.h"
#include "form/form_state.h"
#include "menu/help_screen.h"
#include "menu/menu_display.h"
#include "menu/menu_state.h"

namespace menu {

namespace {

using namespace console;

constexpr int LABEL_COLUMN = 2;
constexpr int FIELD_COLUMN = 12;
constexpr int FIELD_WIDTH = 66;  // to column 77, the pointer in 78: short of the row's end
constexpr uint8_t LEFT_POINTER = 0x10;
constexpr uint8_t RIGHT_POINTER = 0x11;
// Stands in on the screen only; the piece's bytes stay what they were, so the path returned is not
// changed by it.
constexpr uint8_t NO_GLYPH = '?';

// One character of the path: its bytes as the path holds them, and the glyph that shows it.
struct Piece {
    std::string bytes;
    uint8_t glyph;
};

// A character of the given path and how many of its bytes it takes; a byte that is no UTF-8
// stays a byte of its own.
Piece next_piece(std::string_view text, std::size_t& at) {
    // Moves at past the character, which is what ends the loop in ask_path. A two-byte UTF-8
    // character gives one piece and moves at by 2.
    const HostCharacter character = host_character(text, at);
    Piece piece{std::string(text.substr(at, character.length)), NO_GLYPH};
    at += character.length;
    const int glyph = byte_for(*console_state.glyphs, character.code);  // none for code 0
    if (glyph >= 0) piece.glyph = static_cast<uint8_t>(glyph);
    return piece;
}

// The cursor runs from 0 to pieces.size(); at the size it stands behind the last piece, where
// typing appends. Keys move only the cursor, and first follows at the next draw.
struct PathLine {
    std::vector<Piece> pieces;
    std::size_t cursor = 0;  // in pieces
    std::size_t first = 0;   // the first piece in view
    bool insert = false;
    int row = 0;

    // Scrolls no further than needed. With first at 0, a cursor at 66 makes first 1 and stands in
    // the last cell, column 77. Afterwards cursor - first is 0 to 65, so the unsigned subtraction
    // in draw cannot wrap.
    void keep_cursor_in_view() {
        if (cursor < first) first = cursor;
        if (cursor >= first + FIELD_WIDTH) first = cursor - FIELD_WIDTH + 1;
    }
    void draw() {
        keep_cursor_in_view();
        move_to(row, FIELD_COLUMN - 1);
        put_char(LEFT_POINTER);
        // All 66 cells are written, with blanks past the end, so that nothing stays behind from a
        // longer path or another scroll position.
        for (std::size_t i = 0; i < static_cast<std::size_t>(FIELD_WIDTH); ++i) {
            const std::size_t at = first + i;
            put_char(at < pieces.size() ? pieces[at].glyph : ' ');
        }
        put_char(RIGHT_POINTER);
        set_cursor_shape(insert ? CURSOR_BLOCK : CURSOR_NORMAL);
        // Comes last, because writing the cells and pointers moves the position on.
        move_to(row, FIELD_COLUMN + static_cast<int>(cursor - first));
    }
    // Joins the bytes without trimming: blanks at the end of the path are part of it.
    std::string text() const {
        std::string out;
        for (const Piece& piece : pieces) out += piece.bytes;
        return out;
    }
    // The key is a code page byte: it serves directly as the glyph, while the path gets the
    // character's UTF-8. At the end of the line there is no piece to replace, so overwriting
    // appends as inserting does.
    void type(KeyCode key) {
        const auto byte = static_cast<uint8_t>(key);
        const Piece piece{utf8_of(console_state.glyphs->unicode[byte]), byte};
        if (insert || cursor == pieces.size()) {
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(cursor), piece);
        } else {
            pieces[cursor] = piece;
        }
        ++cursor;
    }
    // Needs an index below pieces.size(); the Backspace and Delete cases check that before
    // calling.
    void erase(std::size_t at) { pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(at)); }
    bool separator(std::size_t at) const {
        return pieces[at].bytes == "/" || pieces[at].bytes == " ";
    }
    // Skips separators first, then the word before them. In "/home/my docs" the cursor goes from
    // the end, 13, to 9 and then to 6; word_right goes from 6 back to 9.
    void word_left() {
        while (cursor > 0 && separator(cursor - 1)) --cursor;
        while (cursor > 0 && !separator(cursor - 1)) --cursor;
    }
    void word_right() {
        while (cursor < pieces.size() && !separator(cursor)) ++cursor;
        while (cursor < pieces.size() && separator(cursor)) ++cursor;
    }
};

enum class Outcome { GOING_ON, DONE, ABANDONED };

// What one key does to the path; the tone for a key that can do nothing here.
Outcome act(PathLine& line, KeyCode key) {
    switch (key) {
        case KEYCODE_ENTER:
        case KEYCODE_F10:
        case KEYCODE_CTRL_A:
            return Outcome::DONE;
        case KEYCODE_ESCAPE:
        // The key that ends the run counts as Esc here, so a half-typed path is not returned.
        case KEYCODE_END_RUN:
            return Outcome::ABANDONED;
        case KEYCODE_LEFT:
            if (line.cursor > 0) --line.cursor;
            break;
        case KEYCODE_RIGHT:
            if (line.cursor < line.pieces.size()) ++line.cursor;
            break;
        case KEYCODE_HOME:
            line.cursor = 0;
            break;
        case KEYCODE_END:
            line.cursor = line.pieces.size();
            break;
        case KEYCODE_INSERT:
            line.insert = !line.insert;
            break;
        case KEYCODE_BACKSPACE:
            if (line.cursor == 0) {
                beep();  // nothing before the path's start
            } else {
                // The cursor steps back first, and the piece it then stands on is erased.
                line.erase(--line.cursor);
            }
            break;
        case KEYCODE_DELETE:
            if (line.cursor < line.pieces.size()) line.erase(line.cursor);
            break;
        case KEYCODE_CTRL_Y:
            line.pieces.clear();
            // The cursor has to go to 0 along with the pieces, or it would point beyond the empty
            // line.
            line.cursor = line.first = 0;
            break;
        case KEYCODE_CTRL_K:
            // Cuts off what stands from the cursor on. The cursor is never beyond the size, so
            // resize adds no pieces.
            line.pieces.resize(line.cursor);
            break;
        case KEYCODE_CTRL_LEFT:
            line.word_left();
            break;
        case KEYCODE_CTRL_RIGHT:
            line.word_right();
            break;
        case KEYCODE_F1:
            show_help();
            break;
        case KEYCODE_CLICK:
            // Clicks outside the field are ignored. The column is counted from the first piece in
            // view: with first at 10, a click in column 14 gives piece 12. A click on the blanks
            // after the path puts the cursor at its end.
            if (click.row == line.row && click.column >= FIELD_COLUMN &&
                click.column < FIELD_COLUMN + FIELD_WIDTH) {
                line.cursor =
                    std::min(line.first + static_cast<std::size_t>(click.column - FIELD_COLUMN),
                             line.pieces.size());
            }
            break;
        default:
            // A character of the path; keys without one do nothing, a control character sounds
            // the tone as in every field.
            if (key >= ' ' && key <= 0xFF && key != 0x7F) {
                // Only keys from the blank to 0xFF without 0x7F get here, so the cast to a byte in
                // type loses nothing.
                line.type(key);
            } else if (key >= 0 && key < ' ') {
                beep();
            }
    }
    return Outcome::GOING_ON;
}

}  // namespace

// An accepted empty line returns an empty string, which callers can tell from the nullopt of Esc.
std::optional<std::string> ask_path(std::string_view label, std::string_view given) {
    PathLine line;
    line.row = prompt_row();
    for (std::size_t at = 0; at < given.size();) line.pieces.push_back(next_piece(given, at));
    line.cursor = line.pieces.size();
    clear_row(line.row);
    move_to(line.row, LABEL_COLUMN);
    put_text(label);
    menu_state.place = Place::PATH;
    for (;;) {
        line.draw();
        const KeyCode key = read_key();
        // This loop reads its own keys, so it has to run the action left for the next key itself.
        // The pointer is cleared before the call, so the action runs once and may set a new one.
        // It comes before act, so the key works on a row already put back.
        if (form::form_state.after_key != nullptr) {
            void (*once)() = form::form_state.after_key;
            form::form_state.after_key = nullptr;
            once();
        }
        const Outcome outcome = act(line, key);
        if (outcome == Outcome::ABANDONED) return std::nullopt;
        if (outcome == Outcome::DONE) return line.text();
    }
}

}  // namespace menu
