# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
# How long each fuzz target runs, and which ones (all when empty).
FUZZ_SECONDS ?= 20
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)
# Where `make install` puts the programs, their manual pages, desktop entry and completions;
# DESTDIR stages them elsewhere (packaging).
PREFIX ?= /usr/local
DESTDIR ?=
DEMO_LIBRARY ?= $(HOME)/.local/share/tunedek-demo

.PHONY: all deps build run test unit e2e asan clang fuzz bench clean install uninstall package

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNEDEK_WERROR=ON -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-demo.sh $(BUILD)/tunedek "$(DEMO_LIBRARY)"

unit: build
	cd $(BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

e2e: build
	cd $(BUILD) && ctest -L e2e -j 4 --output-on-failure

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTUNEDEK_SANITIZE=ON -DTUNEDEK_WERROR=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target tunedek_tests
	cd $(ASAN_BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

# A packager's build: clang, optimised, every target, and the unit tests on it.
clang: deps
	@CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-O3 -DTUNEDEK_WERROR=ON >/dev/null
	@cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test: unit e2e asan clang

# Every parser under libFuzzer with AddressSanitizer and UBSan, each for FUZZ_SECONDS on its corpus.
fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNEDEK_FUZZ=ON -DTUNEDEK_WERROR=ON \
		-DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: build
	@scripts/install-deps.sh --bench
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Takes away what the last `make install` put in place, as its manifest lists it.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "Nothing installed from $(BUILD)"; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do rm -fv "$(DESTDIR)$$f"; done < $(BUILD)/install_manifest.txt
	@rm -f $(BUILD)/install_manifest.txt

# The Debian package, built in a copy of the tree so the clone stays as it is, and linted.
package: deps
	@scripts/build-package.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD)
