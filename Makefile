# The two commands a newcomer types: `make run` and `make test`. CMake does the real work.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
FUZZ_BUILD_DIR ?= build-fuzz
BENCH_BUILD_DIR ?= build-bench
SECONDS ?= 60
FUZZER := $(FUZZ_BUILD_DIR)/tests/fuzz/table_reader_fuzz
FUZZ_CORPUS := tests/fuzz/corpus
ARGS ?=
CMAKE_GEN := -G Ninja
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

DEB_BUILD_DIR ?= build-deb

# Where make install puts things: PREFIX, and BINDIR and MANDIR (or GNU's bindir and mandir)
# below it unless set; DESTDIR in front of all of them, for staging.
PREFIX ?= /usr/local
prefix ?= $(PREFIX)
bindir ?= $(prefix)/bin
mandir ?= $(prefix)/share/man
datadir ?= $(prefix)/share
BINDIR ?= $(bindir)
MANDIR ?= $(mandir)
DATADIR ?= $(datadir)
DESTDIR ?=
COLLECTION = $(DESTDIR)$(DATADIR)/ansible/collections/ansible_collections/tavelo/edit
COLLECTION_FILES = galaxy.yml README.md meta/runtime.yml plugins/modules/table.py
INSTALLED = $(DESTDIR)$(BINDIR)/tavelo-edit $(DESTDIR)$(MANDIR)/man1/tavelo-edit.1.gz \
    $(DESTDIR)$(DATADIR)/bash-completion/completions/tavelo-edit \
    $(addprefix $(COLLECTION)/,$(COLLECTION_FILES))

.PHONY: all run test clean fuzz fuzz-smoke install uninstall bench deb screenshots

all: $(BUILD_DIR)/build.ninja
	@cmake --build $(BUILD_DIR)

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	@sh tools/check-deps.sh build
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

run: all
	@$(BUILD_DIR)/tavelo-edit $(ARGS)

$(TEST_BUILD_DIR)/build.ninja: CMakeLists.txt tests/CMakeLists.txt
	@sh tools/check-deps.sh test
	@cmake -S . -B $(TEST_BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	    -DTAVELO_TESTS=ON -DTAVELO_SANITIZE=ON -DTAVELO_WERROR=ON

# The optimised build too: the memory checker runs the program users run. The fuzz run is a
# ctest entry of its own.
test: all $(TEST_BUILD_DIR)/build.ninja
	@cmake --build $(TEST_BUILD_DIR)
	@cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The pictures of the README's screens, drawn from the screen model into docs/screens.
screenshots: $(TEST_BUILD_DIR)/build.ninja
	@cmake --build $(TEST_BUILD_DIR) --target screen_shots
	@$(TEST_BUILD_DIR)/tests/screen_shots docs/screens
	@ls docs/screens

# The table reader under libFuzzer; built with clang when it is installed.
$(FUZZ_BUILD_DIR)/build.ninja: CMakeLists.txt tests/fuzz/CMakeLists.txt
	@cmake -S . -B $(FUZZ_BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_COMPILER=clang++ -DTAVELO_FUZZ=ON

fuzz-smoke:
	@if command -v clang++ >/dev/null 2>&1; then \
	    $(MAKE) --no-print-directory $(FUZZ_BUILD_DIR)/build.ninja && \
	    cmake --build $(FUZZ_BUILD_DIR) --target table_reader_fuzz && \
	    found=$$(mktemp -d) && \
	    { $(FUZZER) -seed=1 -max_total_time=5 -rss_limit_mb=512 -max_len=4096 \
	        $$found $(FUZZ_CORPUS) > $$found.log 2>&1; status=$$?; }; \
	    if [ $$status -ne 0 ]; then cat $$found.log; else \
	        sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/fuzz: \1 runs in \2 s, no fault found/p' \
	            $$found.log; fi; \
	    rm -rf $$found $$found.log; exit $$status; \
	else echo "clang++ is missing, the fuzz run is skipped: install the Debian package clang"; fi

fuzz: $(FUZZ_BUILD_DIR)/build.ninja
	@cmake --build $(FUZZ_BUILD_DIR) --target table_reader_fuzz
	@$(FUZZER) -max_total_time=$(SECONDS) -rss_limit_mb=512 $(FUZZ_CORPUS)

# What the terminal receives and how fast the editor starts, beside a minimal ncurses program.
$(BENCH_BUILD_DIR)/build.ninja: CMakeLists.txt bench/CMakeLists.txt
	@sh tools/check-deps.sh build
	@cmake -S . -B $(BENCH_BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTAVELO_BENCH=ON

bench: $(BENCH_BUILD_DIR)/build.ninja
	@cmake --build $(BENCH_BUILD_DIR)
	@python3 bench/run_bench.py $(BENCH_BUILD_DIR)

# A directory under the prefix is given to CMake relative to it, so that a later
# cmake --install --prefix still moves it.
below_prefix = $(patsubst $(prefix)/%,%,$(1))

# Through CMake's own install rules, with the directories asked for here.
install: all
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_INSTALL_PREFIX=$(prefix) \
	    -DCMAKE_INSTALL_BINDIR=$(call below_prefix,$(BINDIR)) \
	    -DCMAKE_INSTALL_MANDIR=$(call below_prefix,$(MANDIR)) \
	    -DCMAKE_INSTALL_DATADIR=$(call below_prefix,$(DATADIR)) > /dev/null
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR)

uninstall:
	rm -f $(INSTALLED)
	@for folder in plugins/modules plugins meta .; do \
	    rmdir --ignore-fail-on-non-empty "$(COLLECTION)/$$folder" 2>/dev/null || true; done

# A Debian package built by CPack, its dependencies found by dpkg-shlibdeps.
deb:
	@sh tools/check-deps.sh build
	@command -v dpkg-shlibdeps >/dev/null 2>&1 || \
	    { echo "tavelo-edit: dpkg-shlibdeps is missing: install the Debian package dpkg-dev" >&2; exit 1; }
	@cmake -S . -B $(DEB_BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTAVELO_DEB=ON \
	    -DCMAKE_INSTALL_PREFIX=/usr > /dev/null
	@cmake --build $(DEB_BUILD_DIR)
	@cd $(DEB_BUILD_DIR) && cpack -G DEB > cpack.log || { cat cpack.log; exit 1; }
	@ls $(DEB_BUILD_DIR)/*.deb

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(FUZZ_BUILD_DIR) $(BENCH_BUILD_DIR) $(DEB_BUILD_DIR)
