# Two entry points: `make demo` runs the main job, `make test` runs every test.
# Both install missing Debian packages, configure and build into build/ first.
BUILD := build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build test demo bench clean format

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@scripts/demo.sh

bench: build
	@scripts/bench.sh

format:
	@find common config spool compose pdf app batch tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
