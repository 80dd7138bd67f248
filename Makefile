# make demo   - install what the program and the demo need, build the program and the simulator
#               (nothing else), and show the program finding simulated cameras
# make test   - install the rest, build everything and run every check: plain build and tests,
#               the tree make demo builds (without the tests), the lint gate (clang-format,
#               clang-tidy), ASan+UBSan, TSan, the fuzzers, the Debian package gate (lintian,
#               desktop entry, AppStream, one version) and the Windows stage; each stage prints
#               its time at its end, and a table of them closes
# make check  - the quick daily loop: plain build and its unit tests (ctest label `unit`)
# make windows - cross-build the Windows window and tool (mingw-w64):
#               dist/nalder-tarvex-VERSION-win64.zip
# make test-windows - the Windows adapters' and window's tests, the window's screenshots, and the
#               window and the tool end to end, under Wine
SHELL := /bin/bash
JOBS ?= 2
CMAKE_FLAGS ?=
CTEST := ctest --output-on-failure --no-tests=error -j$(JOBS)
export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS := suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS := halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp

# One compiler cache for all the build trees of this checkout, kept beside them (build-ccache/,
# which `make clean` leaves), so a fresh clone needs nothing of the machine's own ccache set-up
# and a second run of any stage compiles only what changed. Depend mode: a miss costs no extra
# preprocessor run, so a first build is not slowed down.
ifneq ($(shell command -v ccache),)
export CCACHE_DIR ?= $(CURDIR)/build-ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DEPEND := 1
LAUNCHER := -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
endif
# The build trees are named once, in CMakePresets.json (plain: build/, demo, asan, tsan, fuzz,
# windows: build-NAME/); `$(call configure,NAME)` configures one, with the compiler cache and
# CMAKE_FLAGS (the fuzz tree, built with clang, takes the cache alone), and `$(call compile,NAME)`
# builds it.
configure = cmake --preset $(1) $(LAUNCHER) $(CMAKE_FLAGS)
compile = $(LANE1) cmake --build --preset $(1) -j$(JOBS)

# Every stage runs through scripts/stage, which prints its time at its end.
STAGE := scripts/stage
STAGE_LOG := $(CURDIR)/build/stages.log

.PHONY: deps deps-all build check lint test test-plain demo-build asan-build test-asan tsan-build \
        test-tsan fuzz-build test-fuzz test-package windows-build windows test-windows demo run \
        install package bench clean

# What building the program and the demo need; the rest for everything else.
deps:
	scripts/install-deps
deps-all:
	scripts/install-deps --all

# The plain tree with everything in it. A tree that `make demo` configured without the tests
# is configured again with them, keeping what it built.
build: deps-all
	@$(STAGE) build '[[ -f build/build.ninja ]] && ! grep -q "^NT_WITH_TESTS:BOOL=OFF" build/CMakeCache.txt || \
	    $(call configure,plain); \
	    $(call compile,plain)'

# The unit tests alone: no root, network namespace, X server or Wine needed.
check: build
	@$(STAGE) unit-tests 'cd build && $(CTEST) -L unit'

test-plain: build
	@$(STAGE) tests 'cd build && $(CTEST)'

# The tree `make demo` configures when it finds none: the program and the simulator alone,
# without the tests (so without GoogleTest, Google Benchmark or Qt Test), here in a tree of its
# own on the shared compiler cache. Something the program takes from the tests' side fails to
# configure or link here, and the program built must start: its --version, without a display.
demo-build: deps-all
	@$(STAGE) demo-tree '[[ -f build-demo/build.ninja ]] || $(call configure,demo); \
	    $(call compile,demo); \
	    sh tests/app/version_option.sh build-demo/app/nalder-tarvex \
	        "$$(sed -n "s/^CMAKE_PROJECT_VERSION:STATIC=//p" build-demo/CMakeCache.txt)"'

# clang-format over the tracked sources, clang-tidy over the plain build's compile database.
lint: build
	@$(STAGE) lint 'JOBS=$(JOBS) $(LANE1) scripts/lint build'

# The sanitizer builds are unoptimised, with line tables only (-g1): every report still names
# the file and line, and the full debug information of every test costs minutes to compile and
# link. Neither builds the benchmarks, which they could not check.
asan-build: deps-all
	@$(STAGE) build-asan '$(call configure,asan); $(call compile,asan)'
test-asan: asan-build
	@$(STAGE) test-asan 'cd build-asan && $(CTEST)'

# TSan finds races between threads: the tests of code that runs on one thread alone (texts,
# tables, parsers, encoders) give it nothing to check, and its tree neither builds nor runs them.
# They say so where they are defined (nt_gtest's SINGLE_THREADED, the label single_threaded).
# The plain and the ASan+UBSan trees run them.
tsan-build: deps-all
	@$(STAGE) build-tsan '$(call configure,tsan); $(call compile,tsan)'
test-tsan: tsan-build
	@$(STAGE) test-tsan 'cd build-tsan && \
	    setarch $$(uname -m) -R $(CTEST) -LE "^single_threaded$$"'

fuzz-build: deps-all
	@$(STAGE) build-fuzz 'cmake --preset fuzz $(LAUNCHER); $(call compile,fuzz)'
test-fuzz: fuzz-build
	@$(STAGE) test-fuzz 'cd build-fuzz && $(CTEST)'

# Builds the package afresh and checks it as Debian's tools would.
test-package: build
	@$(STAGE) package 'rm -f build/nalder-tarvex_*.deb; (cd build && cpack -G DEB); \
	    scripts/check-package build/nalder-tarvex_*.deb'

# The Windows stage: the mingw-w64 cross build of the core, the window and the command-line tool
# (windows-build, in the compilers' lane) and its tests under Wine (test-windows, in the tests'
# lane). Its own tree, mingw-w64's toolchain, GoogleTest built from Debian's sources; the zip
# comes with the build.
windows-build: deps-all
	@$(STAGE) windows-build '[[ -f build-windows/build.ninja ]] || $(call configure,windows); \
	    $(call compile,windows)'
windows: windows-build
	@ls -l dist/nalder-tarvex-*-win64.zip
# Under Wine: the adapters' and the window's tests (the window on an X server of its own), then
# the window and the tool on the test LAN against the Linux tool and the camera simulator of the
# plain tree.
test-windows: windows-build build
	@$(STAGE) test-windows 'cd build-windows && ctest --output-on-failure --no-tests=error -j1'

# `make test` runs the stages in two lanes side by side: the compilers' lane (every build, then
# the lint, one after the other, at a lower priority) and the tests' lane (every test run, one
# after the other, each as soon as its tree is built). The tests mostly wait on the simulated
# networks and their timers, so the next tree compiles meanwhile; the lint comes last, beside
# the last test runs. Each stage's output is printed in one piece when it ends.
ifeq ($(LANES),1)
LANE1 := nice -n 10
demo-build: | build
asan-build: | demo-build
tsan-build: | asan-build
fuzz-build: | tsan-build
windows-build: | fuzz-build
lint: | windows-build
test-package: | test-plain
test-asan: | test-package
test-tsan: | test-asan
test-fuzz: | test-tsan
test-windows: | test-fuzz
endif

test: deps-all
	@mkdir -p build && rm -f $(STAGE_LOG) && touch $(STAGE_LOG).start
	@rc=0; $(MAKE) --no-print-directory -j2 --output-sync=target LANES=1 NT_STAGE_LOG=$(STAGE_LOG) \
	    test-plain demo-build lint test-asan test-tsan test-fuzz test-package test-windows || rc=$$?; \
	    $(STAGE) --summary $(STAGE_LOG); exit $$rc

bench: build
	build/bench/parse_frame_bench
	@if [[ $$EUID -eq 0 ]]; then build/bench/batch_bench --benchmark_filter='BM_Batch' \
	    --benchmark_counters_tabular=true; \
	else echo "bench: the batch bench needs root for its network namespaces; not run"; fi

# The first run: the program and the simulator alone, then the demo. A tree configured for
# `make test` already is used as it is.
demo: deps
	@$(STAGE) build-demo '[[ -f build/build.ninja ]] || $(call configure,plain) -DNT_WITH_TESTS=OFF; \
	    cmake --build --preset plain -j$(JOBS) --target nalder-tarvex camera-sim'
	tools/demo.sh

run: demo

install: build
	cmake --install build

package: build
	cd build && cpack -G DEB

clean:
	rm -rf build build-demo build-asan build-tsan build-fuzz build-windows dist
