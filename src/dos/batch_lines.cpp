/*
 * Splits DOS text into lines and lines into words, working on bytes without regard to the code
 * page. The functions keep no state and can be used in any order; all but without_redirection
 * return copies.
 */
#include "dos/batch_lines.h"

#include <cctype>

namespace dos {

namespace {

constexpr char END_OF_FILE_MARK = 0x1A;

bool blank(char c) {
    // isspace is undefined for negative values, which bytes above 127 can be as plain char.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::vector<std::string> batch_lines(std::string_view text) {
    const std::size_t mark = text.find(END_OF_FILE_MARK);
    if (mark != std::string_view::npos) text = text.substr(0, mark);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one line end, so "a", CR LF, CR LF, "b" gives three lines, the middle
        // one empty.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::string trimmed(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    std::size_t last = text.size();
    while (last > first && blank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) ++at;
        if (at >= line.size()) break;
        std::string word;
        // Only a quote at the start of a word groups; an unclosed one takes the rest of the line,
        // and "" gives an empty word.
        if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            word = std::string(line.substr(
                at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1));
            at = end == std::string_view::npos ? line.size() : end + 1;
        } else {
            while (at < line.size() && !blank(line[at])) word += line[at++];
        }
        words.push_back(word);
    }
    return words;
}

std::string_view without_redirection(std::string_view line) {
    // With no such sign the position is npos, and substr keeps the whole line. The result points
    // into the caller's text.
    return line.substr(0, line.find_first_of("<>|"));
}

}  // namespace dos
