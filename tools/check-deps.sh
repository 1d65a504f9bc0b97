#!/bin/sh
# Stops with one line naming the Debian package when a build or test dependency is missing.
# Usage: check-deps.sh build|test
need_test=false
[ "${1:-build}" = test ] && need_test=true

missing() {
    echo "tavelo-edit: $1 is missing: install the Debian package $2" >&2
    exit 1
}
has_header() {
    printf '#include <%s>\n' "$1" | g++ -std=c++20 -E -x c++ - >/dev/null 2>&1
}

command -v g++ >/dev/null 2>&1 || missing "the C++ compiler g++" g++
command -v cmake >/dev/null 2>&1 || missing cmake cmake
command -v ninja >/dev/null 2>&1 || missing ninja ninja-build
has_header ncursesw/curses.h || missing "the ncursesw header" libncurses-dev
if $need_test; then
    has_header gtest/gtest.h || missing GoogleTest libgtest-dev
    command -v tmux >/dev/null 2>&1 || missing tmux tmux
    command -v python3 >/dev/null 2>&1 || missing python3 python3
fi
exit 0
