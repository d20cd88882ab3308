# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO ?= demo

PREFIX ?= /usr/local

.PHONY: all build programs run install test test-asan bench clean

all: build

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/CMakeCache.txt:
	$(CONFIGURE)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds only the program and its tools: a first configure leaves the test
# suite out, so running needs no GoogleTest.
# Creates the standard installation in demo/ when it is missing (its first
# month the current one), then starts velt there.
run: programs
	@if [ ! -f $(DEMO)/config.vlt ]; then $(BUILD)/tools/velt_install $(DEMO); fi
	cd $(DEMO) && ../$(BUILD)/app/velt $(ARGS)

programs:
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then $(CONFIGURE) -DVELT_TESTS=OFF; fi
	cmake --build $(BUILD) -j $(JOBS) --target velt_programs

# velt and the tools into PREFIX/bin, the installation sources into
# PREFIX/share/velt/install (velt_install finds them there).
install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

# The test suite is switched on here whatever an earlier `make run` chose.
test:
	$(CONFIGURE) -DVELT_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

# The suite again under AddressSanitizer and UBSan, in a build tree of its own.
# Leak checks are off for the crash sweep, whose killed children leave their
# memory to the system on purpose.
ASAN_BUILD ?= build-asan
test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELT_TESTS=ON -DVELT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 900 -E '[Cc]rash|fuzz'
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 900 -R '[Cc]rash'

bench:
	$(CONFIGURE) -DVELT_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	bash bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
