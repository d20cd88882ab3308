# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO ?= demo

.PHONY: all build run test bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Creates the standard installation in demo/ when it is missing, then starts velt there.
run: build
	@if [ ! -f $(DEMO)/config.vlt ]; then $(BUILD)/tools/velt_install $(DEMO); fi
	cd $(DEMO) && ../$(BUILD)/app/velt $(ARGS)

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

bench: build
	bash bench/run_all.sh $(BUILD)

clean:
	rm -rf $(BUILD)
