#!/bin/sh
# Checks the build (or test) dependencies. Run as root on a Debian machine with apt-get, it
# installs the Debian packages that are missing; otherwise a missing one stops the build with
# one line naming the package to install.
# Usage: check-deps.sh build|test
need_test=false
[ "${1:-build}" = test ] && need_test=true

can_install=false
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 && [ -z "${TAVELO_NO_INSTALL:-}" ]; then
    can_install=true
fi
installed_once=false

# install PACKAGE: true when it could be installed here.
install() {
    $can_install || return 1
    echo "tavelo-edit: installing the Debian package $1" >&2
    export DEBIAN_FRONTEND=noninteractive
    if ! $installed_once; then
        apt-get update -qq >/dev/null 2>&1 || true
        installed_once=true
    fi
    apt-get install -y -qq --no-install-recommends "$1" >/dev/null 2>&1
}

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
needs_header() {
    has_header "$1" || { install "$3" && has_header "$1"; } || missing "$2" "$3"
}
needs_command() {
    command -v "$1" >/dev/null 2>&1 || { install "$2" && command -v "$1" >/dev/null 2>&1; } ||
        missing "$1" "$2"
}

needs_command cmake cmake
needs_command ninja ninja-build
needs_header ncursesw/curses.h "the ncursesw header" libncurses-dev
needs_header acl/libacl.h "the libacl header" libacl1-dev
needs_header attr/libattr.h "the libattr header" libattr1-dev
needs_header blkid/blkid.h "the libblkid header" libblkid-dev
needs_header cdio/iso9660.h "the libiso9660 header" libiso9660-dev
needs_header nlohmann/json.hpp "the nlohmann JSON header" nlohmann-json3-dev
needs_header png.h "the libpng header" libpng-dev
needs_header zlib.h "the zlib header" zlib1g-dev
needs_file() {
    [ -e "$1" ] || { install "$3" && [ -e "$1" ]; } || missing "$2" "$3"
}
needs_file /usr/share/consolefonts/Lat15-VGA16.psf.gz "the VGA console fonts" console-setup-linux
if $need_test; then
    needs_command mcopy mtools
    needs_command mren mtools
    needs_header gtest/gtest.h GoogleTest libgtest-dev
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
    needs_command mkfs.vfat dosfstools
    needs_command fsck.fat dosfstools
    needs_command sfdisk fdisk
    needs_command fusefat fusefat
    needs_command fusermount fuse
    needs_command setfacl acl
    needs_command getfacl acl
    needs_command setfattr attr
    needs_command getfattr attr
    needs_command mattrib mtools
    needs_command genisoimage genisoimage
    needs_command dosbox dosbox
    needs_command rsvg-convert librsvg2-bin
    needs_command ansible-playbook ansible-core
fi
exit 0
