# The two commands of the README: `make run` and `make test`.
.PHONY: all deps build run test bench install uninstall package clean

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

# DESTDIR, when given, is put before every installed path (for packagers).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	@[ -f build/release/install_manifest.txt ] || { echo "nothing was installed from this build" >&2; exit 1; }
	xargs -d '\n' rm -f -- < build/release/install_manifest.txt

# A .deb in build/release, for `apt install ./build/release/quorvane_*.deb`.
package: build
	cd build/release && cpack -G DEB >/dev/null && ls quorvane_*.deb

bench: build
	@scripts/install-deps.sh --bench
	bench/compare.sh

clean:
	rm -rf build
