# Front door: make build | run | test | bench | install | deb | fuzz | lint | format-check | screens
SHELL   := /bin/bash
BUILD   ?= build
ASAN    ?= build-asan
TSAN    ?= build-tsan
DEB     ?= build-deb
BUILD_TYPE ?= RelWithDebInfo
CMAKE_ARGS ?=
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)
FUZZ    ?= build-fuzz
TIDY    ?= build-tidy
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := item_reader item_skipper from_address log_viewer log_printout log_csv key_decoder \
                label_file
FUZZ_CC  ?= $(shell command -v clang 2>/dev/null || command -v clang-14)
FUZZ_CXX ?= $(shell command -v clang++ 2>/dev/null || command -v clang++-14)

.PHONY: build run test bench install deb fuzz lint format-check screens clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Only the program: the tests are built by make test.
run:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target parvelt
	mkdir -p run
	cd run && PARVELT_PRINTER=$${PARVELT_PRINTER:-$(CURDIR)/run/printer.prn} ../$(BUILD)/parvelt

# A ThreadSanitizer program dies at its start ("FATAL: ThreadSanitizer: unexpected memory
# mapping") on a kernel that randomises more address bits (vm.mmap_rnd_bits above 28, as Linux 6.5
# and later may) than GCC 12's runtime expects. So the TSan build (its test discovery runs the tests
# program) and its tests run with address randomisation off, where setarch may turn it off: a
# container's seccomp profile may refuse it, and then they run as they are.
NO_ASLR := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)

# Warnings are errors here, and without GoogleTest this says what to install rather than pass. The
# third pass runs the thread tests alone under ThreadSanitizer (PARVELT_THREAD_TESTS in CMakeLists).
test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPARVELT_WERROR=ON $(CMAKE_ARGS) \
	  >/dev/null
	@grep -q '^PARVELT_HAVE_TESTS:INTERNAL=ON$$' $(BUILD)/CMakeCache.txt || { \
	  echo "make test: GoogleTest is missing; on Debian: apt-get install libgtest-dev" >&2; \
	  exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DPARVELT_SANITIZE=ON -DPARVELT_WERROR=ON \
	  >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARVELT_TSAN=ON -DPARVELT_WERROR=ON \
	  >/dev/null
	$(NO_ASLR) cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && $(NO_ASLR) ctest --output-on-failure -j $(JOBS) -L unit

bench: build
	bash bench/run.sh $(BUILD)

# Configured with the prefix, so that the program names the licence where it is installed.
install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package in its own build folder: Release, installed under /usr, man page and changelog
# gzipped, the licence as /usr/share/doc/parvelt/copyright, dependencies from dpkg-shlibdeps, and
# the compiler and linker flags (fortified functions, stack protector, RELRO and BIND_NOW) from
# dpkg-buildflags, as a Debian package build takes them (all from dpkg-dev).
deb:
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	cmake -S . -B $(DEB) -DCMAKE_BUILD_TYPE=Release -DPARVELT_TESTS=OFF -DPARVELT_DEB_LAYOUT=ON \
	  -DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_CXX_FLAGS=$$CPPFLAGS $$CXXFLAGS" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$LDFLAGS" >/dev/null
	cmake --build $(DEB) -j $(JOBS)
	cd $(DEB) && cpack -G DEB

# libFuzzer with clang in its own build folder, each target for FUZZ_SECONDS; the committed seeds
# are read from fuzz/corpus/, what the fuzzer finds goes to $(FUZZ)/corpus/ (and crash files to
# $(FUZZ)/). Not part of make test: it needs clang and takes minutes.
fuzz:
	CC=$(FUZZ_CC) CXX=$(FUZZ_CXX) cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPARVELT_FUZZ=ON -DPARVELT_TESTS=OFF >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ)/corpus/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  $(FUZZ)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ)/$$t- $(FUZZ)/corpus/$$t fuzz/corpus/$$t; \
	done

# The pictures of the screens in doc/screens/, made again from the program's own screens (the tool
# is built with the tests, so it needs GoogleTest); the unit tests fail while one is out of date.
screens:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target screen_svg
	$(BUILD)/screen_svg doc/screens

# clang-tidy with the checks of .clang-tidy (and tests/.clang-tidy) over every source of src/,
# tests/, tools/, bench/ and fuzz/ but fuzz/main.cpp, which only make fuzz builds; any finding
# fails. The tests are configured in, so that they are in the compile database. The TEST bodies,
# which clang-tidy does not measure, are held to its 60 lines by tests/support/long_tests.awk. The
# largest files go first, so that no long one is left to run alone at the end.
lint:
	cmake -S . -B $(TIDY) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  -DPARVELT_TESTS=ON >/dev/null
	@grep -q '^PARVELT_HAVE_TESTS:INTERNAL=ON$$' $(TIDY)/CMakeCache.txt || { \
	  echo "make lint: GoogleTest is missing; on Debian: apt-get install libgtest-dev" >&2; \
	  exit 1; }
	find tests -name '*.cpp' -print0 | xargs -0 awk -f tests/support/long_tests.awk
	set -o pipefail; find src tests tools bench fuzz -name '*.cpp' ! -path fuzz/main.cpp \
	  -printf '%s\t%p\0' | sort -z -rn | cut -z -f2- | \
	  xargs -0 -P $(JOBS) -n 1 clang-tidy -p $(TIDY) --quiet --extra-arg=-w 2>&1 | \
	  { grep -v '^[0-9]* warnings\? generated' || true; }

# The tree as .clang-format has it; lists what differs and fails.
format-check:
	find src tests bench fuzz tools -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZ) $(TIDY) $(DEB)
