// One-line messages and yes-or-no questions below the preview, kept whole: a path too long for
// the row is shortened in its middle, never the reason behind it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace menu {

// The widest text a message row holds.
constexpr std::size_t MESSAGE_WIDTH = 78;

// The message in lines of at most width: path (where the message holds it) shortened in its
// middle with "..." first; what still does not fit goes on a second line.
std::vector<std::string> fitted_lines(std::string_view message, std::string_view path,
                                      std::size_t width = MESSAGE_WIDTH);

// Shows the message centered on the row below the prompt (and the one below that if needed),
// and a hint, when there is one, on a line of its own after it.
void show_message(std::string_view message, std::string_view path, std::string_view hint = "");

// The same until the next key a form reads: the rows it covers are put back then, and then
// (when given) is called, before the key is acted on.
void show_until_next_key(std::string_view message, std::string_view path,
                         std::string_view hint = "", void (*then)() = nullptr);

// A character typed that the code page does not have, until the next key.
void say_not_in_code_page(char32_t character);

// A line of text asked for on the prompt row (a row's ? parameters): the question, then a field
// for the answer, which takes what the parameter field takes; false for Esc.
bool ask_text(std::string_view question, std::string& answer);

// Asks on the prompt row, the answer in a one-letter field behind the question: true for Y,
// false for N or Esc (either case).
bool ask_yes_no(std::string_view question, std::string_view path);

// The same with a third answer, V, that calls view (a screen of its own) and asks again.
bool ask_yes_no_or_view(std::string_view question, std::string_view path,
                        const std::function<void()>& view);

}  // namespace menu
