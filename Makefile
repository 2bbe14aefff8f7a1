# Two entry points: `make demo` runs the main job, `make test` runs every test.
# Both install missing Debian packages, configure and build into build/ first.
BUILD := build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# ON in CI: a warning fails the build.
WERROR ?= OFF

.PHONY: all setup configure build test demo bench sanitize fuzz clean format windows windows-qt package

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUK_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@scripts/demo.sh

bench: build
	@scripts/bench.sh

# The core's tests under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/ (clang), the tree the
# fuzz targets share.
sanitize: setup
	@WERROR=$(WERROR) scripts/asan_configure.sh
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets under ASan + UBSan in build-asan/, each for FUZZ_SECONDS (default 60) after its seeds.
fuzz: setup
	@JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

format:
	@find common config spool compose service delivery pdf app batch tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)

# The core, tuk-spoolbatch, tuk-spoolgen and the core's tests cross-built for Windows into build-windows/, and
# the window tuk-spoolmanager.exe with its tests when a static Qt for MinGW is at hand (the shared archive, or
# `make windows-qt`); then the tests and a composition of every kind run under Wine.
windows:
	@scripts/setup.sh windows
	@WERROR=$(WERROR) scripts/windows_configure.sh build-windows
	@cmake --build build-windows -j $(JOBS)
	@scripts/windows_check.sh build-windows

# The static Qt for MinGW that `make windows` builds the window with, built from Debian's source package into
# the cache folder (35-45 minutes).
windows-qt:
	@scripts/setup.sh windows-qt
	@JOBS=$(JOBS) scripts/build_qt_mingw.sh

# The Debian package of the three programs into build/package/, then installed into a scratch root and run
# there by a user who cannot write the program folder.
package: setup
	@scripts/setup.sh package
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUK_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@rm -rf $(BUILD)/package
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@scripts/package_check.sh $(BUILD)/package/tuk-spoolmanager_*.deb
