# The two commands of the README: `make run` and `make test`.
.PHONY: all deps build run test bench install uninstall package clean windows windows-configure windows-test

PREFIX ?= /usr/local

WERROR := $(if $(QV_WERROR),-DQV_WERROR=$(QV_WERROR),)

all: build

deps:
	@scripts/install-deps.sh --check 2>/dev/null || scripts/install-deps.sh

build: deps
	cmake --preset release $(WERROR) >/dev/null
	cmake --build --preset release

run: build
	build/release/bin/quorvane

test: deps
	cmake --preset test $(WERROR) >/dev/null
	cmake --build --preset test
	$(MAKE) --no-print-directory package
	scripts/with-display.sh ctest --preset test -j2
	$(MAKE) windows-test

# The Windows program, cross-built with mingw-w64 into build/windows:
# Quorvane.exe, quorvane-cli.exe and quorvane-bench.exe in build/windows/bin, and
# the archive build/windows/Quorvane-<version>-win64.zip (Quorvane.exe,
# quorvane-cli.exe, README.txt).
# Warnings of the cross build are shown, not made fatal: QV_WERROR is for the
# Linux compiler the code is developed with.
WINDOWS_DIR := build/windows
windows-configure:
	@scripts/install-deps.sh --windows
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=ON >/dev/null

windows: windows-configure
	cmake --build $(WINDOWS_DIR) --target quorvane quorvane-cli quorvane-bench quorvane-zip

# The Windows tests run under Wine through CTest, with a display for the window test.
windows-test: windows-configure
	cmake --build $(WINDOWS_DIR)
	scripts/with-display.sh ctest --test-dir $(WINDOWS_DIR) --output-on-failure --timeout 600 -j2

# DESTDIR, when given, is put before every installed path (for packagers).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	@[ -f build/release/install_manifest.txt ] || { echo "nothing was installed from this build" >&2; exit 1; }
	xargs -d '\n' rm -f -- < build/release/install_manifest.txt

# Two .deb files in build/release: quorvane-cli (the command line, for a
# server) and quorvane (the window, which depends on it). Those of an older
# build go first, so the paths printed are this build's.
package: build
	cd build/release && rm -f quorvane_*.deb quorvane-cli_*.deb && cpack -G DEB >/dev/null
	@ls build/release/quorvane-cli_*.deb build/release/quorvane_*.deb

bench: build
	@scripts/install-deps.sh --bench
	bench/compare.sh

clean:
	rm -rf build
