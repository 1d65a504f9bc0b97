#include "program/options.h"

#include "table/text.h"

namespace program {

namespace {

// The option a long name names: itself, or the one option it abbreviates; nullptr with why.
const OptionSpec* long_option(std::span<const OptionSpec> specs, std::string_view typed,
                              std::string& wrong) {
    const std::string_view name = typed.substr(2);
    std::vector<const OptionSpec*> found;
    for (const OptionSpec& spec : specs) {
        if (spec.name == name) return &spec;
        if (!name.empty() && spec.name.starts_with(name)) found.push_back(&spec);
    }
    if (found.size() == 1) return found.front();
    const std::string shown = table::escaped(typed);
    if (found.empty()) {
        wrong = "unrecognized option '" + shown + "'";
        return nullptr;
    }
    wrong = "option '" + shown + "' is ambiguous; possibilities:";
    for (const OptionSpec* spec : found) wrong += " '--" + std::string(spec->name) + "'";
    return nullptr;
}

const OptionSpec* short_option(std::span<const OptionSpec> specs, char letter) {
    for (const OptionSpec& spec : specs) {
        if (spec.short_name != 0 && spec.short_name == letter) return &spec;
    }
    return nullptr;
}

// --name, --name=value, or --name value; false with the problem.
bool take_long(std::span<const OptionSpec> specs, std::string_view word, int& at, int argc,
               char** argv, ReadOptions& read) {
    const std::size_t equals = word.find('=');
    const std::string_view typed = word.substr(0, equals);
    const OptionSpec* spec = long_option(specs, typed, read.wrong);
    if (spec == nullptr) return false;
    const std::string shown = table::escaped(typed);
    GivenOption given{spec->id, {}, std::string(typed)};
    if (equals != std::string_view::npos) {
        if (!spec->takes_value) {
            read.wrong = "option '" + shown + "' doesn't allow an argument";
            return false;
        }
        given.value = std::string(word.substr(equals + 1));
    } else if (spec->takes_value) {
        if (at + 1 >= argc) {
            read.wrong = "option '" + shown + "' requires an argument";
            return false;
        }
        given.value = argv[++at];
    }
    if (spec->takes_second) {
        if (at + 1 >= argc) {
            read.wrong = "option '" + shown + "' requires two arguments";
            return false;
        }
        given.second = argv[++at];
    }
    read.options.push_back(std::move(given));
    return true;
}

// -abc: each letter an option; one that takes a value takes the rest, or the next word.
bool take_short(std::span<const OptionSpec> specs, std::string_view word, int& at, int argc,
                char** argv, ReadOptions& read) {
    for (std::size_t i = 1; i < word.size(); ++i) {
        const OptionSpec* spec = short_option(specs, word[i]);
        if (spec == nullptr) {
            read.wrong = "invalid option -- '" + table::escaped(word.substr(i, 1)) + "'";
            return false;
        }
        GivenOption given{spec->id, {}, "-" + std::string(1, word[i])};
        if (spec->takes_value) {
            if (i + 1 < word.size()) {
                given.value = std::string(word.substr(i + 1));
            } else if (at + 1 < argc) {
                given.value = argv[++at];
            } else {
                read.wrong = "option requires an argument -- '" + std::string(1, word[i]) + "'";
                return false;
            }
            read.options.push_back(std::move(given));
            return true;
        }
        read.options.push_back(std::move(given));
    }
    return true;
}

}  // namespace

ReadOptions read_options(std::span<const OptionSpec> specs, int argc, char** argv) {
    ReadOptions read;
    bool options_ended = false;
    for (int at = 1; at < argc; ++at) {
        const std::string_view word = argv[at];
        if (options_ended || word == "-" || !word.starts_with("-")) {
            read.operands.emplace_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        const bool taken = word.starts_with("--") ? take_long(specs, word, at, argc, argv, read)
                                                  : take_short(specs, word, at, argc, argv, read);
        if (!taken) return read;
    }
    return read;
}

}  // namespace program
