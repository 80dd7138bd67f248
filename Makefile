# make demo   - install, build, and show the program finding simulated cameras
# make test   - install, build, and run every test: plain, the lint gate (clang-format,
#               clang-tidy), ASan+UBSan, TSan, the fuzzers, and the Debian package gate (lintian,
#               desktop entry, AppStream, one version)
# make check  - the quick daily loop: plain build and its tests
SHELL := /bin/bash
JOBS ?= 2
CMAKE_FLAGS ?=
CTEST := ctest --output-on-failure --no-tests=error -j$(JOBS)
export ASAN_OPTIONS := detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS := suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS := halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp

.PHONY: deps build check lint test test-plain test-asan test-tsan test-fuzz test-package demo run install package bench clean

deps:
	scripts/install-deps

build/build.ninja:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps build/build.ninja
	cmake --build build -j$(JOBS)

check: build
	cd build && $(CTEST)

test-plain: check

# clang-format over the tracked sources, clang-tidy over the plain build; any finding fails.
lint: build
	JOBS=$(JOBS) scripts/lint build

test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNT_SANITIZE=address -DNT_WITH_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j$(JOBS)
	cd build-asan && $(CTEST)

test-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNT_SANITIZE=thread -DNT_WITH_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-tsan -j$(JOBS)
	cd build-tsan && setarch $$(uname -m) -R $(CTEST)

test-fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DNT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j$(JOBS)
	cd build-fuzz && $(CTEST)

# Builds the package afresh and checks it as Debian's tools would.
test-package: build
	rm -f build/nalder-tarvex_*.deb
	cd build && cpack -G DEB
	scripts/check-package build/nalder-tarvex_*.deb

test: test-plain lint test-asan test-tsan test-fuzz test-package

bench: build
	build/bench/parse_frame_bench

demo: build
	tools/demo.sh

run: demo

install: build
	cmake --install build

package: build
	cd build && cpack -G DEB

clean:
	rm -rf build build-asan build-tsan build-fuzz
