#include "dos/code_pages.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <unordered_map>

#include "dos/utf8.h"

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

// C.UTF-8 for this thread while it stands, whatever the user's locale: the Unicode rules of
// letter case, width and transliteration.
class UnicodeLocale {
  public:
    UnicodeLocale()
        : own_(::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))),
          before_(own_ == static_cast<locale_t>(nullptr) ? nullptr : ::uselocale(own_)) {}
    ~UnicodeLocale() {
        if (before_ != nullptr) ::uselocale(before_);
        if (own_ != static_cast<locale_t>(nullptr)) ::freelocale(own_);
    }
    UnicodeLocale(const UnicodeLocale&) = delete;
    UnicodeLocale& operator=(const UnicodeLocale&) = delete;

  private:
    locale_t own_;
    locale_t before_;
};

// DOS upper-cases a letter to the code page's own upper-case letter, where it has one. Under
// the Unicode locale.
CaseTable upper_case_of(const std::array<char32_t, 256>& characters) {
    CaseTable upper = ascii_case();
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
            static_cast<char32_t>(std::towupper(static_cast<wint_t>(characters[byte])));
        const auto found = byte_of.find(capital);
        if (found != byte_of.end()) upper[byte] = found->second;
    }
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

bool plain_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The name in the code page, or as it stands where the code page cannot hold it.
std::string converted(iconv_t converter, const std::string& host) {
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string out(host.size(), '\0');  // a code page takes at most the bytes UTF-8 takes
    char* from = const_cast<char*>(host.data());
    char* to = out.data();
    std::size_t left_in = host.size(), left_out = out.size();
    if (::iconv(converter, &from, &left_in, &to, &left_out) == static_cast<std::size_t>(-1))
        return host;
    out.resize(out.size() - left_out);
    return out;
}

// A plain ASCII letter or sign for each character (e for é), ? where there is none. Under the
// Unicode locale, whose tables transliteration follows.
std::array<char, 256> plain_stand_ins(const std::array<char32_t, 256>& characters) {
    std::array<char, 256> plain{};
    plain.fill('?');
    const iconv_t converter = ::iconv_open("ASCII//TRANSLIT", "UTF-32LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) return plain;
    for (std::size_t byte = 0; byte < characters.size(); ++byte) {
        const char32_t character = characters[byte];
        if (character == 0) continue;
        unsigned char in[4] = {static_cast<unsigned char>(character & 0xFF),
                               static_cast<unsigned char>(character >> 8 & 0xFF),
                               static_cast<unsigned char>(character >> 16 & 0xFF),
                               static_cast<unsigned char>(character >> 24)};
        char out[8] = {};
        char* from = reinterpret_cast<char*>(in);
        char* to = out;
        std::size_t left_in = sizeof in, left_out = sizeof out;
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const std::size_t done = ::iconv(converter, &from, &left_in, &to, &left_out);
        if (done != static_cast<std::size_t>(-1) && sizeof out - left_out == 1 && out[0] > ' ' &&
            out[0] < 0x7F)
            plain[byte] = out[0];
    }
    ::iconv_close(converter);
    return plain;
}

}  // namespace

bool same_long_name(std::string_view a, std::string_view b) {
    const UnicodeLocale unicode;  // the letter case of every letter, whatever the user's locale
    // A byte that is no UTF-8 is a character of its own, compared as it is.
    auto next = [](std::string_view& text) {
        const Utf8Character character = utf8_character(text);
        const auto code = character.valid ? character.code : static_cast<unsigned char>(text[0]);
        text.remove_prefix(character.valid ? character.length : 1);
        return std::towupper(static_cast<wint_t>(code));
    };
    while (!a.empty() && !b.empty()) {
        if (next(a) != next(b)) return false;
    }
    return a.empty() && b.empty();
}

int character_width(char32_t character) {
    const UnicodeLocale unicode;
    return ::wcwidth(static_cast<wchar_t>(character));
}

std::string in_code_page(std::string_view host, int number) {
    std::vector<std::string> names{std::string(host)};
    in_code_page(names, number);
    return names.front();
}

void in_code_page(std::vector<std::string>& names, int number) {
    iconv_t converter = reinterpret_cast<iconv_t>(-1);  // opened for the first that needs it
    for (std::string& name : names) {
        if (plain_ascii(name)) continue;
        if (converter == reinterpret_cast<iconv_t>(-1)) converter = open_from_utf8(number);
        if (converter == reinterpret_cast<iconv_t>(-1)) return;
        name = converted(converter, name);
    }
    if (converter != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter);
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

bool dos_code_page(int number) {
    return std::find(DOS_CODE_PAGES.begin(), DOS_CODE_PAGES.end(), number) != DOS_CODE_PAGES.end();
}

std::string known_code_pages_text() {
    std::string text;
    for (const int number : known_code_pages())
        text += (text.empty() ? "" : ", ") + std::to_string(number);
    return text;
}

std::optional<CodePage> load_code_page(int number) {
    if (std::find(DOS_CODE_PAGES.begin(), DOS_CODE_PAGES.end(), number) == DOS_CODE_PAGES.end())
        return std::nullopt;
    const iconv_t converter = open_code_page(number);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    CodePage page;
    page.number = number;
    for (unsigned byte = FIRST_CHARACTER; byte < 256; ++byte) {
        if (byte != DELETE_BYTE) page.characters[byte] = character_of(converter, byte);
    }
    ::iconv_close(converter);
    const UnicodeLocale unicode;
    page.upper = upper_case_of(page.characters);
    page.plain = plain_stand_ins(page.characters);
    return page;
}

}  // namespace dos
