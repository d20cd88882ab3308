# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO ?= demo

.PHONY: all build run test bench clean

all: build

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/CMakeCache.txt:
	$(CONFIGURE)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds only the program and the installation tool: a first configure
# leaves the test suite out, so running needs no GoogleTest.
# Creates the standard installation in demo/ when it is missing, then starts velt there.
run:
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then $(CONFIGURE) -DVELT_TESTS=OFF; fi
	cmake --build $(BUILD) -j $(JOBS) --target velt velt_install
	@if [ ! -f $(DEMO)/config.vlt ]; then $(BUILD)/tools/velt_install $(DEMO); fi
	cd $(DEMO) && ../$(BUILD)/app/velt $(ARGS)

# The test suite is switched on here whatever an earlier `make run` chose.
test:
	$(CONFIGURE) -DVELT_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

bench:
	$(CONFIGURE) -DVELT_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	bash bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD)
