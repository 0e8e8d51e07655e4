# make        build the program as build/vorn
# make test   configure, build and run every test
# make demo   run the program on the bundled carcinoma example and show its report
# make bench  build and run the benchmarks

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build configure test sanitize demo bench clean

all: build

build/CMakeCache.txt:
	@./.ci/setup
	cmake --preset release

configure: build/CMakeCache.txt

build: configure
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

sanitize:
	@./.ci/setup
	cmake --preset sanitize
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

demo: build
	@./examples/demo.sh build/vorn

bench: build
	@for b in build/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build build-sanitize
