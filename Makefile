# The two commands a newcomer needs: `make run` and `make test`.
# Every target installs what it needs first (scripts/setup is idempotent).
.PHONY: all setup build run serve test test-host test-web test-pages test-desktop bench format clean

all: build

setup:
	@bash scripts/setup

build: setup

run: setup
	@bash scripts/run

# The stand-in service alone, for a browser.
serve: setup
	@node dev-service/server.js $(ARGS)

test: setup
	@bash scripts/test all

test-host: setup
	@bash scripts/test host

test-web: setup
	@bash scripts/test web

test-pages: setup
	@bash scripts/test pages

test-desktop: setup
	@bash scripts/test desktop

bench: setup
	@bash scripts/bench

format:
	@clang-format -i $$(find src tests/host bench -name '*.cpp' -o -name '*.hpp')

clean:
	rm -rf build test-output bench-output
