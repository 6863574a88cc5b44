# The two commands of the README: `make run` and `make test`.
.PHONY: all deps build run test bench clean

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
	scripts/with-display.sh ctest --preset test -j2

bench: build
	@scripts/install-deps.sh --bench
	bench/compare.sh

clean:
	rm -rf build
