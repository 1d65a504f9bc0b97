#!/bin/sh
# Stops with one line naming the Debian package when a build or test dependency is missing.
# Usage: check-deps.sh build|test
need_test=false
[ "${1:-build}" = test ] && need_test=true

missing() {
    echo "tavelo-edit: $1 is missing: install the Debian package $2" >&2
    exit 1
}
# The compiler CMake will pick: CXX when it is set, otherwise c++ (then g++).
compiler=${CXX:-}
if [ -z "$compiler" ]; then
    for candidate in c++ g++ clang++; do
        if command -v "$candidate" >/dev/null 2>&1; then compiler=$candidate; break; fi
    done
fi
[ -n "$compiler" ] && command -v "$compiler" >/dev/null 2>&1 || missing "a C++ compiler" g++
has_header() {
    printf '#include <%s>\n' "$1" | "$compiler" -std=c++20 -E -x c++ - >/dev/null 2>&1
}
needs_command() {
    command -v "$1" >/dev/null 2>&1 || missing "$1" "$2"
}

needs_command cmake cmake
needs_command ninja ninja-build
has_header ncursesw/curses.h || missing "the ncursesw header" libncurses-dev
if $need_test; then
    has_header gtest/gtest.h || missing GoogleTest libgtest-dev
    needs_command tmux tmux
    needs_command python3 python3
    needs_command valgrind valgrind
    needs_command prlimit util-linux
    needs_command setpriv util-linux
    needs_command pgrep procps
    needs_command man man-db
    needs_command strace strace
    needs_command groff groff
    needs_command gzip gzip
fi
exit 0
