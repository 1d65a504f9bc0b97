/*
 * Feeds lists of words to the command line reader and compares what it makes of them: the request,
 * the table name and the mouse setting, or the exact problem text of a wrong call. Both tables of
 * cases go through read, which turns the words into an argument count and vector. The last test
 * looks at the help text alone, for its contents and its width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/command_line.h"

namespace {

using program::Request;

program::CommandLine read(std::vector<std::string> words) {
    // Static, so that pointers into the words stay good after the return; the next call replaces
    // them, so a result is to be checked before another is read.
    static std::vector<std::string> kept;
    static std::vector<char*> argv;
    kept = std::move(words);
    kept.insert(kept.begin(), "tavelo-edit");
    argv.clear();
    // The pointers are taken only after the program's name was inserted in front, because an
    // insertion can move the strings.
    for (std::string& word : kept) argv.push_back(word.data());
    return program::read_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, WhatEachCallAsksFor) {
    // Help drops a table given before or after it, and in -hV the first letter decides. Behind --
    // a word that starts with a dash is a table name. Only the --no-mouse rows spell out the last
    // field; the others take its default.
    const struct {
        std::vector<std::string> words;
        Request request;
        const char* table;  // nullptr: none given
        bool mouse = true;
    } cases[] = {
        {{}, Request::EDIT, nullptr},
        {{"menu.tbl"}, Request::EDIT, "menu.tbl"},
        {{"-"}, Request::EDIT, "-"},
        {{"--help", "menu.tbl"}, Request::HELP, nullptr},
        {{"-h"}, Request::HELP, nullptr},
        {{"menu.tbl", "--help"}, Request::HELP, nullptr},
        {{"--version"}, Request::VERSION, nullptr},
        {{"-V"}, Request::VERSION, nullptr},
        {{"--check"}, Request::CHECK, nullptr},
        {{"--print", "menu.tbl"}, Request::PRINT, "menu.tbl"},
        {{"menu.tbl", "--print"}, Request::PRINT, "menu.tbl"},
        {{"--no-mouse", "menu.tbl"}, Request::EDIT, "menu.tbl", false},
        {{"menu.tbl", "--no-mouse"}, Request::EDIT, "menu.tbl", false},
        {{"--"}, Request::EDIT, nullptr},
        {{"--", "--help"}, Request::EDIT, "--help"},
        {{"--check", "--", "-x.tbl"}, Request::CHECK, "-x.tbl"},
        {{"--che", "menu.tbl"}, Request::CHECK, "menu.tbl"},  // an abbreviation of one option
        {{"-hV"}, Request::HELP, nullptr},
    };
    for (const auto& c : cases) {
        const program::CommandLine line = read(c.words);
        const std::string called = ::testing::PrintToString(c.words);
        EXPECT_EQ(line.request, c.request) << called;
        EXPECT_EQ(line.mouse, c.mouse) << called;
        // A nullptr must not reach the comparison below, which reads it as a string.
        if (c.table == nullptr) {
            EXPECT_FALSE(line.table_argument.has_value()) << called;
        } else {
            // With value_or, a table missing by mistake shows up as a failed comparison instead of
            // an exception that ends the test.
            EXPECT_EQ(line.table_argument.value_or(""), c.table) << called;
        }
    }
}

TEST(CommandLine, EachUsageErrorNamesItsProblem) {
    // A shortened option is named as typed: --che=3 is reported as --che, not --check. --helper is
    // longer than any option it resembles and so abbreviates none, while --dr fits two and is
    // refused with both names. Of -zq only the first bad letter is reported. An escape character
    // in a word comes back as \033, so that the message cannot act on the terminal.
    const struct {
        std::vector<std::string> words;
        const char* problem;
    } cases[] = {
        {{"-x"}, "invalid option -- 'x'"},
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--helper"}, "unrecognized option '--helper'"},
        {{"a.tbl", "b.tbl"}, "one table file at most: 'b.tbl' is one too many"},
        {{"--print", "f.tbl", "extra"}, "one table file at most: 'extra' is one too many"},
        {{"--check", "--print"}, "--check and --print cannot be used together"},
        // The option as typed, and what is wrong with it.
        {{"--print", "-x.tbl"}, "invalid option -- 'x'"},
        {{"--no-mouse", "-x.tbl"}, "invalid option -- 'x'"},
        {{"--check", "-zq", "f.tbl"}, "invalid option -- 'z'"},
        {{"-h\x1b[31m"}, "invalid option -- '\\033'"},
        {{"--ima"}, "option '--ima' requires an argument"},
        {{"--part"}, "option '--part' requires an argument"},
        {{"--dri"}, "option '--dri' requires an argument"},
        {{"--dos"}, "option '--dos' requires an argument"},
        {{"--che=3"}, "option '--che' doesn't allow an argument"},
        {{"--no-m=1"}, "option '--no-m' doesn't allow an argument"},
        {{"--vers=1"}, "option '--vers' doesn't allow an argument"},
        {{"--hel=1"}, "option '--hel' doesn't allow an argument"},
        {{"--dr", "x"}, "option '--dr' is ambiguous; possibilities: '--drive' '--dry-run'"},
        {{"--\x1b[2J"}, "unrecognized option '--\\033[2J'"},
        {{"--image", "fd.img", "--partition", "x\x1b"}, "invalid partition number 'x\\033'"},
    };
    for (const auto& c : cases) {
        const program::CommandLine line = read(c.words);
        EXPECT_EQ(line.request, Request::WRONG) << c.problem;
        EXPECT_EQ(line.wrong, c.problem);
    }
}

TEST(CommandLine, TheHelpNamesEveryOptionAndKey) {
    const std::string help = program::usage_text();
    for (const char* part : {"--check", "--print", "--no-mouse", "-h, --help", "-V, --version",
                             "U undo", "F1", "Mouse", "Change form keeps", "tavelo.tbl"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    // Each pass measures from at to the next newline, then starts one past it. The newline itself
    // is not counted: a line of 80 bytes passes and one of 81 fails. Bytes are counted, so a
    // character of several bytes would weigh more than its one column.
    for (std::size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
        EXPECT_LE(end - at, 80u) << "a line wider than a terminal: " << help.substr(at, end - at);
    }
}

}  // namespace
