# The README's commands. Each first installs what is missing, then builds in build/.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run bench bench-kernels bench-sklearn bench-raw-columns fuzz sanitize tsan install package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@$(BUILD)/workbench/corvalith

bench: build
	@$(BUILD)/bench/corvalith_bench
	@$(BUILD)/bench/corvalith_train_bench
	@$(BUILD)/bench/corvalith_cli_bench
	@$(BUILD)/bench/corvalith_gui_bench
	@$(BUILD)/bench/corvalith_editor_bench

# Each kernel in each form this processor runs, then Eigen's products on the
# same shapes for each instruction set the processor has.
bench-kernels: build
	@$(BUILD)/bench/corvalith_kernel_bench
	@$(BUILD)/bench/corvalith_eigen_floor_baseline
	@if grep -qw avx2 /proc/cpuinfo; then $(BUILD)/bench/corvalith_eigen_floor_avx2; fi
	@if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then $(BUILD)/bench/corvalith_eigen_floor_avx2-fma; fi
	@if grep -qw avx512f /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then $(BUILD)/bench/corvalith_eigen_floor_avx512-fma; fi

# Our default networks beside scikit-learn's MLP on the same rows, as a table.
bench-sklearn: build
	@/usr/bin/python3 bench/sklearn-compare.py --cli $(BUILD)/cli/corvalith-cli

# A table with categories and gaps: new --from-data beside scikit-learn's
# ColumnTransformer pipeline, and one network's outputs from every consumer.
bench-raw-columns: build
	@/usr/bin/python3 bench/raw-columns-compare.py --cli $(BUILD)/cli/corvalith-cli

# Installs both programs, the menu entry, icons, file types and description
# under PREFIX (DESTDIR, when set, is put in front of every path).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same, in build/.
package: build
	@cd $(BUILD) && cpack -G DEB

# The core tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVALITH_GUI=OFF -DCORVALITH_BENCH=OFF \
		-DCORVALITH_SANITIZE=address,undefined > /dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

# The tests of the thread pool and of everything spread over it, under
# ThreadSanitizer.
tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCORVALITH_GUI=OFF -DCORVALITH_BENCH=OFF \
		-DCORVALITH_SANITIZE=thread > /dev/null
	@cmake --build build-tsan -j $(JOBS) --target corvalith_core_tests
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) -R '^(ThreadPool|EngineThreads|ThreadedEpoch|BatchEngine)\.'

# libFuzzer targets for the two file readers and the file-level code; built
# with clang, and archived with the ar that g++ brings, whatever other
# toolchains the machine has.
fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_AR=/usr/bin/ar -DCMAKE_RANLIB=/usr/bin/ranlib \
		-DCORVALITH_GUI=OFF -DCORVALITH_BENCH=OFF -DCORVALITH_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS) --target NetFileFuzz DatasetFileFuzz FileReadFuzz TextDatasetFuzz corvalith_fuzz_seeds

clean:
	@rm -rf $(BUILD) build-asan build-tsan build-fuzz
