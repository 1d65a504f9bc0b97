// The command line read GNU style: options anywhere before "--", which ends them; long options
// by their name or an abbreviation that names one alone, their value after "=" or as the next
// word; short options alone or together (-hV). Each problem is said in one line, naming the
// option as it was typed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace program {

struct OptionRule {
    std::string_view name;  // the long name, without --
    char short_name = 0;    // or 0
    bool takes_value = false;
    int id = 0;
    bool takes_second = false;  // a second value, always the next word (--set K FIELD=VALUE)
};

struct GivenOption {
    int id = 0;
    std::string value;
    std::string typed;  // as the user wrote it: --ima, -h
    std::string second = {};
};

struct ReadOptions {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    std::string wrong;  // the first problem, or empty
};

ReadOptions read_options(std::span<const OptionRule> rules, int argc, char** argv);

}  // namespace program
