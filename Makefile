# Convenience front-end over CMake + Ninja. `make run ARGS=BENCH` builds and starts the engine,
# `make test` builds and runs every test.
BUILD_DIR ?= build/release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

WINDOWS_DIR ?= build/windows

.PHONY: all build run test bench windows dist clean

all: build

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: $(BUILD_DIR)/build.ninja
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target pbrain-korvel >&2
	@$(BUILD_DIR)/pbrain-korvel $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/korvel-bench

# Windows x86-64 engine (pbrain-korvel.exe) and korvel-debug.exe, cross-compiled with mingw-w64.
windows:
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKORVEL_TESTS=OFF -DKORVEL_BENCHMARKS=OFF
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target pbrain-korvel korvel-debug

# Release packages: a zip per platform in dist/, named with the version (tools/dist.sh).
dist:
	JOBS=$(JOBS) tools/dist.sh

clean:
	rm -rf build dist
