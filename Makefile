# Convenience front-end over CMake + Ninja. `make run ARGS=BENCH` builds and starts the engine,
# `make test` builds and runs every test, `make release` builds the profile-guided, link-time
# optimised engine for tournaments.
BUILD_DIR ?= build/release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

WINDOWS_DIR ?= build/windows
WEB_DIR ?= build/web

# Instruction set of the release builds: x86-64 (any x86-64 processor) or x86-64-v3 (AVX2).
KORVEL_ARCH ?= x86-64
PGO_TRAIN_DIR ?= build/pgo-train-$(KORVEL_ARCH)
PGO_PROFILE_DIR ?= $(abspath $(PGO_TRAIN_DIR))/profile
RELEASE_DIR ?= build/pgo-$(KORVEL_ARCH)
WINDOWS_RELEASE_DIR ?= build/windows-lto-$(KORVEL_ARCH)
ENGINE_ONLY = -DKORVEL_TESTS=OFF -DKORVEL_BENCHMARKS=OFF

.PHONY: all build run test bench windows web web-engine web-page serve web-test web-bench dist release profile windows-release train clean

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

# One generation of the learned evaluation's training for a rule, reproducible from SEED
# (tools/train/train.sh; FROM=weights file of the last generation, GAMES, PROCS).
RULE ?= 0
SEED ?= 1
train:
	tools/train/train.sh --rule $(RULE) --seed $(SEED) $(if $(GAMES),--games $(GAMES)) $(if $(PROCS),--procs $(PROCS)) $(if $(FROM),--from $(FROM))

# The engine as WebAssembly with Debian's emscripten, whose optimiser finds its JavaScript parser
# among Debian's node modules: a build with threads for cross-origin isolated pages
# ($(WEB_DIR)/pbrain-korvel.js, .wasm, .worker.js) and one without for other pages
# ($(WEB_DIR)/single/), beside a copy of the page (web/). web-page copies the page and the last
# engine builds again without compiling; serve serves $(WEB_DIR) on localhost with the headers
# that isolate the page (PLAIN=1: without them, as a plain static host would). web-bench runs
# BENCH under node (node's own fetch must be off: this emscripten would fetch the .wasm file with
# it).
WEB_THREADS_DIR ?= build/web-threads
WEB_SINGLE_DIR ?= build/web-single
PORT ?= 8000
web: web-engine web-page

web-engine:
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_THREADS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DKORVEL_TESTS=OFF -DKORVEL_BENCHMARKS=OFF -DKORVEL_WEB_THREADS=ON
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_THREADS_DIR) -j $(JOBS) --target pbrain-korvel
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_SINGLE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DKORVEL_TESTS=OFF -DKORVEL_BENCHMARKS=OFF -DKORVEL_WEB_THREADS=OFF
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_SINGLE_DIR) -j $(JOBS) --target pbrain-korvel

web-page:
	mkdir -p $(WEB_DIR)/single
	cp $(WEB_THREADS_DIR)/pbrain-korvel.js $(WEB_THREADS_DIR)/pbrain-korvel.wasm $(WEB_THREADS_DIR)/pbrain-korvel.worker.js $(WEB_DIR)/
	cp $(WEB_SINGLE_DIR)/pbrain-korvel.js $(WEB_SINGLE_DIR)/pbrain-korvel.wasm $(WEB_DIR)/single/
	cp -R web/. $(WEB_DIR)/

serve: web
	python3 tools/serve.py --dir $(WEB_DIR) --port $(PORT) $(if $(PLAIN),--plain)

# The page's tests in a real browser: Debian's chromium driven by playwright-core from npm (the
# journeys in tests/web/journeys; screenshots and figures in build/web-test/).
web-test: web
	cd tests/web && npm ci --no-audit --no-fund --silent
	node --test tests/web/unit/
	node tests/web/journeys/run.mjs

web-bench: web
	cd $(WEB_DIR) && node --no-experimental-fetch pbrain-korvel.js BENCH $(ARGS)

# Release packages: a zip per platform in dist/, named with the version (tools/dist.sh).
dist:
	JOBS=$(JOBS) tools/dist.sh

# The training run: an instrumented engine searches the BENCH positions and leaves its profile in
# $(PGO_PROFILE_DIR). The run must execute the chosen instruction set, so an AVX2 profile is made
# on a processor with AVX2.
profile:
	cmake -S . -B $(PGO_TRAIN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(ENGINE_ONLY) \
	  -DKORVEL_ARCH=$(KORVEL_ARCH) -DKORVEL_PGO=GENERATE -DKORVEL_PGO_DIR=$(PGO_PROFILE_DIR) $(CMAKE_FLAGS)
	cmake --build $(PGO_TRAIN_DIR) -j $(JOBS) --target pbrain-korvel
	rm -rf $(PGO_PROFILE_DIR)
	cd $(PGO_TRAIN_DIR) && ./pbrain-korvel BENCH >/dev/null

# Tournament engine: profile-guided and link-time optimised, $(RELEASE_DIR)/pbrain-korvel. Built
# from clean each time: the objects depend on the profile, which the build tool does not track.
release: profile
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(ENGINE_ONLY) \
	  -DKORVEL_ARCH=$(KORVEL_ARCH) -DKORVEL_LTO=ON -DKORVEL_PGO=USE -DKORVEL_PGO_DIR=$(PGO_PROFILE_DIR) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target pbrain-korvel --clean-first

# The Windows tournament engine, $(WINDOWS_RELEASE_DIR)/pbrain-korvel.exe: link-time optimised. Not
# profile-guided: Debian's mingw-w64 compiler reads another profile format version than its
# native g++ writes, and an instrumented Windows engine would have to be trained under wine.
windows-release:
	cmake -S . -B $(WINDOWS_RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(ENGINE_ONLY) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKORVEL_ARCH=$(KORVEL_ARCH) -DKORVEL_LTO=ON $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_RELEASE_DIR) -j $(JOBS) --target pbrain-korvel

clean:
	rm -rf build dist
