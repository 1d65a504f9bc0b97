# The two commands a newcomer types: `make run` and `make test`. CMake does the real work.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
ARGS ?=
CMAKE_GEN := -G Ninja

.PHONY: all run test clean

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

test: $(TEST_BUILD_DIR)/build.ninja
	@cmake --build $(TEST_BUILD_DIR)
	@cd $(TEST_BUILD_DIR) && ctest --output-on-failure

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR)
