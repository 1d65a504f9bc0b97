#include "dos/code_pages.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <unordered_map>

namespace dos {

namespace {

// The OEM code pages of DOS machines, the ones a table may come from.
constexpr auto DOS_CODE_PAGES =
    std::to_array<int>({437, 737, 775, 850, 851, 852, 855, 856, 857, 858, 860, 861, 862, 863, 864,
                        865, 866, 869, 874});

constexpr unsigned FIRST_CHARACTER = 0x20;
constexpr unsigned DELETE_BYTE = 0x7F;

// iconv knows the code pages as IBMnnn or CPnnn (737 only as CP737).
iconv_t open_code_page(int number) {
    for (const std::string& name :
         {"IBM" + std::to_string(number), "CP" + std::to_string(number)}) {
        const iconv_t converter = ::iconv_open("UTF-32LE", name.c_str());
        if (converter != reinterpret_cast<iconv_t>(-1)) return converter;
    }
    return reinterpret_cast<iconv_t>(-1);
}

// The character of one byte, or 0 when the code page has none for it.
char32_t character_of(iconv_t converter, unsigned byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* from = &in;
    char* to = reinterpret_cast<char*>(out);
    std::size_t left_in = 1, left_out = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(converter, &from, &left_in, &to, &left_out) == static_cast<std::size_t>(-1) ||
        left_out != 0) {
        return 0;
    }
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// DOS upper-cases a letter to the code page's own upper-case letter, where it has one.
CaseTable upper_case_of(const std::array<char32_t, 256>& characters) {
    CaseTable upper = ascii_case();
    const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (unicode == static_cast<locale_t>(nullptr)) return upper;
    std::unordered_map<char32_t, uint8_t> byte_of;
    // A capital may be a plain letter (857's dotless i upper-cases to I).
    for (unsigned byte = 'A'; byte <= 'Z'; ++byte)
        byte_of.emplace(byte, static_cast<uint8_t>(byte));
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        if (characters[byte] != 0) byte_of.emplace(characters[byte], static_cast<uint8_t>(byte));
    }
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        if (characters[byte] == 0) continue;
        const auto capital =
            static_cast<char32_t>(::towupper_l(static_cast<wint_t>(characters[byte]), unicode));
        const auto found = byte_of.find(capital);
        if (found != byte_of.end()) upper[byte] = found->second;
    }
    ::freelocale(unicode);
    return upper;
}

iconv_t open_from_utf8(int number) {
    for (const std::string& name :
         {"IBM" + std::to_string(number), "CP" + std::to_string(number)}) {
        const iconv_t converter = ::iconv_open(name.c_str(), "UTF-8");
        if (converter != reinterpret_cast<iconv_t>(-1)) return converter;
    }
    return reinterpret_cast<iconv_t>(-1);
}

}  // namespace

char plain_stand_in(char32_t character) {
    const iconv_t converter = ::iconv_open("ASCII//TRANSLIT", "UTF-32LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) return '?';
    unsigned char in[4] = {static_cast<unsigned char>(character & 0xFF),
                           static_cast<unsigned char>(character >> 8 & 0xFF),
                           static_cast<unsigned char>(character >> 16 & 0xFF),
                           static_cast<unsigned char>(character >> 24)};
    char out[8] = {};
    char* from = reinterpret_cast<char*>(in);
    char* to = out;
    std::size_t left_in = sizeof in, left_out = sizeof out;
    const std::size_t done = ::iconv(converter, &from, &left_in, &to, &left_out);
    ::iconv_close(converter);
    const bool one_letter = done != static_cast<std::size_t>(-1) && sizeof out - left_out == 1;
    return one_letter && out[0] > ' ' && out[0] < 0x7F ? out[0] : '?';
}

std::string in_code_page(std::string_view host, int number) {
    const iconv_t converter = open_from_utf8(number);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(host);
    std::string out(host.size(), '\0');
    char* from = const_cast<char*>(host.data());
    char* to = out.data();
    std::size_t left_in = host.size(), left_out = out.size();
    const std::size_t done = ::iconv(converter, &from, &left_in, &to, &left_out);
    ::iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) return std::string(host);
    out.resize(out.size() - left_out);
    return out;
}

std::vector<int> known_code_pages() {
    std::vector<int> known;
    for (const int number : DOS_CODE_PAGES) {
        const iconv_t converter = open_code_page(number);
        if (converter == reinterpret_cast<iconv_t>(-1)) continue;
        ::iconv_close(converter);
        known.push_back(number);
    }
    return known;
}

std::string known_code_pages_text() {
    std::string text;
    for (const int number : known_code_pages())
        text += (text.empty() ? "" : ", ") + std::to_string(number);
    return text;
}

std::optional<CodePage> load_code_page(int number) {
    bool known = false;
    for (const int dos : DOS_CODE_PAGES) known |= dos == number;
    if (!known) return std::nullopt;
    const iconv_t converter = open_code_page(number);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    CodePage page;
    page.number = number;
    for (unsigned byte = FIRST_CHARACTER; byte < 256; ++byte) {
        if (byte != DELETE_BYTE) page.characters[byte] = character_of(converter, byte);
    }
    ::iconv_close(converter);
    page.upper = upper_case_of(page.characters);
    return page;
}

}  // namespace dos
