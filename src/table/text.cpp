#include "table/text.h"

#include <cctype>
#include <cstring>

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
    destination[n] = '\0';
}

void DecimalReader::feed(char c) {
    if (done) return;
    if (c == ' ' && !in_digits) return;
    if (c >= '0' && c <= '9') {
        in_digits = true;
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
    return reader.result();
}

std::string shell_quoted(std::string_view text) {
    static constexpr std::string_view PLAIN = "/._-+:,@%";
    bool plain = !text.empty();
    for (const char c : text) {
        plain &= std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                 PLAIN.find(c) != std::string_view::npos;
    }
    if (plain) return std::string(text);
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n')
            out += "\\n";
        else if (byte == '\t')
            out += "\\t";
        else if (byte == '\r')
            out += "\\r";
        else if (byte < 32 || byte == 127) {
            const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                  static_cast<char>('0' + ((byte >> 3) & 7)),
                                  static_cast<char>('0' + (byte & 7)), '\0'};
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace table
