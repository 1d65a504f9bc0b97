#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/command_line.h"

namespace {

using program::Request;

program::CommandLine read(std::vector<std::string> words) {
    static std::vector<std::string> kept;
    static std::vector<char*> argv;
    kept = std::move(words);
    kept.insert(kept.begin(), "tavelo-edit");
    argv.clear();
    for (std::string& word : kept) argv.push_back(word.data());
    return program::read_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, WhatEachCallAsksFor) {
    const struct {
        std::vector<std::string> words;
        Request request;
        const char* table;  // nullptr: none given
    } cases[] = {
        {{}, Request::EDIT, nullptr},
        {{"menu.tbl"}, Request::EDIT, "menu.tbl"},
        {{"first.tbl", "second.tbl"}, Request::EDIT, "first.tbl"},
        {{"-"}, Request::EDIT, "-"},
        {{"--help", "menu.tbl"}, Request::HELP, nullptr},
        {{"--version"}, Request::VERSION, nullptr},
        {{"--check"}, Request::CHECK, nullptr},
        {{"--check", "menu.tbl", "more"}, Request::CHECK, "menu.tbl"},
        {{"--print", "menu.tbl"}, Request::PRINT, "menu.tbl"},
        {{"-x"}, Request::WRONG, nullptr},
        {{"--"}, Request::WRONG, nullptr},
        {{"menu.tbl", "--help"}, Request::EDIT, "menu.tbl"},
    };
    for (const auto& c : cases) {
        const program::CommandLine line = read(c.words);
        const std::string called = ::testing::PrintToString(c.words);
        EXPECT_EQ(line.request, c.request) << called;
        if (c.table == nullptr) {
            EXPECT_FALSE(line.table_argument.has_value()) << called;
        } else {
            EXPECT_EQ(line.table_argument.value_or(""), c.table) << called;
        }
    }
    EXPECT_EQ(read({"--frobnicate"}).wrong, "--frobnicate");
}

TEST(CommandLine, TheHelpNamesEveryOptionAndTheTableLookup) {
    const std::string help = program::usage_text();
    for (const char* part : {"--check", "--print", "--help", "--version", "tavelo.tbl", "Esc"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

}  // namespace
