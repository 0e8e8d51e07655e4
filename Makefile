# make        build the program as build/vorn
# make test   configure, build and run every test
# make demo   run the program on the bundled carcinoma example and show its report
# make bench  build and run the benchmarks
# make fuzz   build the fuzzing harnesses with clang and run each for
#             FUZZ_SECONDS seconds (default 10)

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# No "Entering directory" lines from the makes that CMake runs.
MAKEFLAGS += --no-print-directory
FUZZ_SECONDS ?= 10

.PHONY: all build configure test sanitize demo bench fuzz clean

all: build

build/CMakeCache.txt:
	@./.ci/setup build
	cmake --preset release

configure: build/CMakeCache.txt

build: configure
	cmake --build build -j $(JOBS)

test: build
	@./.ci/setup test
	ctest --test-dir build --output-on-failure -j $(JOBS)

sanitize:
	@./.ci/setup test
	cmake --preset sanitize
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The demo builds only the program, quietly; the build's output is shown
# only when it fails.
demo:
	@log=$$(mktemp) && { ./.ci/setup build && { [ -f build/CMakeCache.txt ] || cmake --preset release; } && \
	  cmake --build build --target vorn -j $(JOBS); } >"$$log" 2>&1 || { cat "$$log"; rm -f "$$log"; exit 1; }; \
	  rm -f "$$log"
	@./examples/demo.sh build/vorn

bench: build
	@for b in build/bench/*_bench; do echo "== $$b"; $$b; done

fuzz:
	@./.ci/setup fuzz
	./fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf build build-sanitize
