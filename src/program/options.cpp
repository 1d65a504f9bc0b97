/*
 * Sorts the words of argv into options and operands by a table of rules, without judging what the
 * values mean. read_options walks the words once; take_long and take_short get its index by
 * reference and move it past each value word they use up. The first word that fails leaves its
 * message in wrong and ends the walk, with what was gathered before it still in the result, so
 * wrong has to be looked at first.
 */
#include "program/options.h"

#include "table/text.h"

namespace program {

namespace {

// The option a long name names: itself, or the one option it abbreviates; nullptr with why.
const OptionRule* long_option(std::span<const OptionRule> rules, std::string_view typed,
                              std::string& wrong) {
    const std::string_view name = typed.substr(2);
    std::vector<const OptionRule*> found;
    for (const OptionRule& rule : rules) {
        // An exact name wins at once, even where it begins a longer one: with rules print and
        // print-all, --print is the first, --print- the second, and --pri is ambiguous.
        if (rule.name == name) return &rule;
        // Every name starts with an empty one, so without this test --=x would count as an
        // abbreviation of all the rules.
        if (!name.empty() && rule.name.starts_with(name)) found.push_back(&rule);
    }
    if (found.size() == 1) return found.front();
    const std::string shown = table::escaped(typed);
    if (found.empty()) {
        wrong = "unrecognized option '" + shown + "'";
        return nullptr;
    }
    wrong = "option '" + shown + "' is ambiguous; possibilities:";
    for (const OptionRule* rule : found) wrong += " '--" + std::string(rule->name) + "'";
    return nullptr;
}

const OptionRule* short_option(std::span<const OptionRule> rules, char letter) {
    for (const OptionRule& rule : rules) {
        if (rule.short_name != 0 && rule.short_name == letter) return &rule;
    }
    return nullptr;
}

// --name, --name=value, or --name value; false with the problem.
bool take_long(std::span<const OptionRule> rules, std::string_view word, int& at, int argc,
               char** argv, ReadOptions& read) {
    // The first = splits the word: --name=a=b has the value a=b, and --name= has an empty value,
    // which does not make the next word the value.
    const std::size_t equals = word.find('=');
    const std::string_view typed = word.substr(0, equals);
    const OptionRule* rule = long_option(rules, typed, read.wrong);
    if (rule == nullptr) return false;
    const std::string shown = table::escaped(typed);
    GivenOption given{rule->id, {}, std::string(typed)};
    if (equals != std::string_view::npos) {
        if (!rule->takes_value) {
            read.wrong = "option '" + shown + "' doesn't allow an argument";
            return false;
        }
        given.value = std::string(word.substr(equals + 1));
    } else if (rule->takes_value) {
        if (at + 1 >= argc) {
            read.wrong = "option '" + shown + "' requires an argument";
            return false;
        }
        // Taken whatever it looks like, even with a leading dash; moving at keeps read_options
        // from reading it again as an option.
        given.value = argv[++at];
    }
    if (rule->takes_second) {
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
bool take_short(std::span<const OptionRule> rules, std::string_view word, int& at, int argc,
                char** argv, ReadOptions& read) {
    for (std::size_t i = 1; i < word.size(); ++i) {
        const OptionRule* rule = short_option(rules, word[i]);
        if (rule == nullptr) {
            read.wrong = "invalid option -- '" + table::escaped(word.substr(i, 1)) + "'";
            return false;
        }
        GivenOption given{rule->id, {}, "-" + std::string(1, word[i])};
        if (rule->takes_value) {
            // If o takes a value and x does not, -xofile gives x, then o with the value file, the
            // same as -xo file.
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

ReadOptions read_options(std::span<const OptionRule> rules, int argc, char** argv) {
    ReadOptions read;
    bool options_ended = false;
    for (int at = 1; at < argc; ++at) {
        const std::string_view word = argv[at];
        // Tested before "--" is, so only the first "--" ends the options: -- -- -h leaves the
        // operands -- and -h.
        if (options_ended || word == "-" || !word.starts_with("-")) {
            read.operands.emplace_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        const bool taken = word.starts_with("--") ? take_long(rules, word, at, argc, argv, read)
                                                  : take_short(rules, word, at, argc, argv, read);
        if (!taken) return read;
    }
    return read;
}

}  // namespace program
