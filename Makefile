# make        build the program as build/vorn
# make test   configure, build and run every test
# make ctest  build and run the tests of the program and of vornfit alone
# make demo   run the program on the bundled carcinoma example and show its report
# make bench  build and run the benchmarks
# make fuzz   build the fuzzing harnesses with clang and run each for
#             FUZZ_SECONDS seconds (default 10)
# make r-package  the R package's source tarball, build/r-package/vorn_*.tar.gz
# make r-install  the R package, built on every core, into R's own library
# make r-check    R CMD check --no-manual of the tarball

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# No "Entering directory" lines from the makes that CMake runs.
MAKEFLAGS += --no-print-directory
FUZZ_SECONDS ?= 10

.PHONY: all build configure test ctest sanitize demo bench fuzz clean r-package r-install r-test r-check

R_OUT = build/r-package
R_VERSION = $(shell sed -n 's/^Version: //p' r-package/DESCRIPTION)
R_TARBALL = $(R_OUT)/vorn_$(R_VERSION).tar.gz
R_LIB = $(R_OUT)/lib
R_PACKAGE = $(R_OUT)/vorn
# The tests are copied into the staged package for the tarball alone, so
# that a changed test compiles nothing.
R_TESTS = $(shell find r-package/tests -type f)
R_SOURCES = $(filter-out $(R_TESTS),$(shell find r-package src tools/vornfit/src tools/vornfit/layers.txt tools/vornfit/core_sources.sh examples/carcinoma examples/carcinoma.csv -type f))

all: build

build/CMakeCache.txt:
	@./.ci/setup build
	cmake --preset release

configure: build/CMakeCache.txt

build: configure
	cmake --build build -j $(JOBS)

# The program's tests leave most cores idle: the R package compiles meanwhile.
test: build
	@./.ci/setup test
	@./.ci/setup r
	$(MAKE) -j2 ctest $(R_TARBALL)
	$(MAKE) r-test

ctest: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The package staged and installed into $(R_LIB), compiled once on $(JOBS)
# cores. Its objects stay in the staged sources, so that the tarball's
# vignette and r-install compile nothing again.
$(R_LIB)/vorn/DESCRIPTION: $(R_SOURCES)
	@./.ci/setup r
	r-package/build.sh $(R_OUT)
	rm -rf $(R_LIB) && mkdir -p $(R_LIB)
	MAKEFLAGS=-j$(JOBS) R CMD INSTALL --no-multiarch -l $(R_LIB) $(R_PACKAGE)

r-package: $(R_TARBALL)

$(R_TARBALL): $(R_LIB)/vorn/DESCRIPTION $(R_TESTS)
	rm -rf $(R_PACKAGE)/tests && cp -R r-package/tests $(R_PACKAGE)/tests
	rm -f $(R_OUT)/vorn_*.tar.gz
	cd $(R_OUT) && MAKEFLAGS=-j$(JOBS) R CMD build --no-manual vorn

# Into R's own library, the first of .libPaths().
r-install: $(R_LIB)/vorn/DESCRIPTION
	R CMD INSTALL --no-multiarch $(R_PACKAGE)

# The package's tests, with the built vornfit and the reference runs for the
# agreement tests; the tarball first, as its vignette is a run of the package.
r-test: build $(R_TARBALL)
	cd r-package/tests && R_LIBS=$(abspath $(R_LIB)) VORNFIT=$(abspath build/tools/vornfit/vornfit) VORN_E2E=$(abspath tests/e2e) \
	  Rscript --vanilla -e 'testthat::test_dir("testthat", package = "vorn", load_package = "installed", stop_on_failure = TRUE)'

r-check: $(R_TARBALL)
	cd $(R_OUT) && MAKEFLAGS=-j$(JOBS) _R_CHECK_TESTS_NLINES_=0 R CMD check --no-manual --no-multiarch \
	  $(notdir $(R_TARBALL))
	@! grep -E "^Status: .*(ERROR|WARNING)" $(R_OUT)/vorn.Rcheck/00check.log

# A statistical simulation of many trait fits: it takes most of the
# sanitized run's time and its code paths are run by the other tests.
SANITIZE_SKIP = CompareLatent.TraitDataAreWonByTheTraitAndClassDataByClasses

sanitize:
	@./.ci/setup test
	cmake --preset sanitize
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) -E '$(SANITIZE_SKIP)'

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
