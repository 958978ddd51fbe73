# The two commands a user needs: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)

.PHONY: all deps build run test test-ctest test-asan test-fuzz test-releases bench format tidy install \
        package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/teilomat

# Every test: the board, the pictures, the window offscreen and the real program under Xvfb;
# then the picture readers fuzzed for a bounded time; then the offscreen suites again with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
test: test-ctest
	$(MAKE) --no-print-directory test-fuzz
	$(MAKE) --no-print-directory test-asan

# CTEST_ARGS picks tests, e.g. make test-ctest CTEST_ARGS='-L e2e'.
test-ctest: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

test-fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++-19 -DTEILOMAT_BUILD_FUZZ=ON -DFUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_jpeg fuzz_bmp
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure --verbose -L fuzz

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTEILOMAT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L 'board|pictures|offscreen'
	# The real program in a real X session under the sanitizers: a shorter soak, which fails on any
	# report, a leak at exit included (src/SanitizerSuppressions.cpp names what is not ours).
	TEILOMAT_SOAK_GESTURES=120 ctest --test-dir $(ASAN_BUILD) --output-on-failure -R '^e2e_soak$$'

bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEILOMAT_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_bench.py --build $(BENCH_BUILD)

format: deps
	clang-format-19 -i $$(git ls-files '*.cpp' '*.h')

tidy: build
	run-clang-tidy-19 -quiet -clang-tidy-binary clang-tidy-19 -p $(BUILD) 'src/'

# make test on every Debian release we support, each in a fresh, minimal root made from Debian's
# archive (as root; see scripts/test-release.sh). The fuzz and sanitizer stages build and check the
# same code with the same clang whatever the release, so they run on one: the first, so that a
# failure there shows early.
test-releases:
	@scripts/install-deps.sh --releases
	scripts/test-release.sh bookworm test
	scripts/test-release.sh trixie test-ctest

install: build
	cmake --install $(BUILD)

# The Debian package, $(BUILD)/teilomat_<version>_<arch>.deb: the software centre's screenshots are
# taken from the real program under Xvfb first, then CPack packs what `cmake --install` installs.
package: build
	cmake --build $(BUILD) --target screenshots
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
