/*
 * Trims, copies, parses and quotes short texts, and makes them fit for a terminal. parse_decimal
 * feeds a DecimalReader until it is done; escaped asks printable_character about bytes from 128 up
 * and falls back to octal.
 */
#include "table/text.h"

#include <cctype>
#include <cstring>

#include "dos/utf8.h"

namespace table {

void trim_right(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    text[length] = '\0';
}

void copy_bounded(char* destination, std::string_view source, std::size_t n) {
    const std::size_t terminator = source.find('\0');
    if (terminator != std::string_view::npos) source = source.substr(0, terminator);
    const std::size_t length = source.size() < n ? source.size() : n;
    std::memcpy(destination, source.data(), length);
    destination[length] = '\0';
    // Position n is zero even after a shorter copy; bytes between the two zeros keep their old
    // contents.
    destination[n] = '\0';
}

void DecimalReader::feed(char c) {
    if (done) return;
    // A blank counts as leading only before the first digit: "12 3" gives 12.
    if (c == ' ' && !in_digits) return;
    if (c >= '0' && c <= '9') {
        in_digits = true;
        // The cast drops the high bits at each digit: 65537 ends as 1.
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
        return;
    }
    done = true;
}

int16_t parse_decimal(std::string_view text) {
    DecimalReader reader;
    for (char c : text) {
        if (c == '\0') break;
        reader.feed(c);
        if (reader.done) break;
    }
    // Values from 32768 up come out negative: 40000 gives -25536.
    return reader.result();
}

std::string shell_quoted(std::string_view text) {
    static constexpr std::string_view PLAIN = "/._-+:,@%";
    // Empty text must be quoted, or the shell would see no word at all.
    bool plain = !text.empty();
    for (const char c : text) {
        plain &= std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                 PLAIN.find(c) != std::string_view::npos;
    }
    if (plain) return std::string(text);
    std::string quoted = "'";
    // No escape works inside single quotes, so a quote closes them, adds \' and opens them again:
    // it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

std::string octal(unsigned char byte) {
    // Two, three and three bits, always three digits: byte 27 gives \033, so a digit that follows
    // cannot be read as part of it.
    const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                           static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7)), '\0'};
    return digits;
}

// The length of the UTF-8 character at the start of text that is no control character (C1
// included), or 0 when its bytes are none.
std::size_t printable_character(std::string_view text) {
    const dos::Utf8Character character = dos::utf8_character(text);
    const bool control = character.code >= 0x80 && character.code <= 0x9F;
    return character.valid && !control ? character.length : 0;
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 32 || byte == 127) {
            out += octal(byte);
        } else if (byte < 128) {
            out += text[at];
        } else if (const std::size_t length = printable_character(text.substr(at)); length > 0) {
            out += text.substr(at, length);
            // Steps over the whole character, so that its later bytes are not judged alone and
            // escaped.
            at += length;
            continue;
        } else {
            out += octal(byte);  // no character of its own, or one a terminal acts on
        }
        ++at;
    }
    return out;
}

}  // namespace table
