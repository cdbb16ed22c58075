# One entry point: the interface is built with Vite, then the host with CMake, which embeds it.
BUILD_DIR ?= build/host
ASAN_DIR ?= build/asan
# Seconds each fuzz target runs under `make fuzz-host`.
FUZZ_SECONDS ?= 60
HOST_BIN := $(BUILD_DIR)/sorvani
UI_SOURCES := $(shell find bridge engine library services ui tools -type f \( -name '*.ts' -o -name '*.tsx' -o -name '*.css' \) ! -name '*.test.*' 2>/dev/null) index.html vite.config.ts package.json

.PHONY: all deps ui host app package update-test-builds check-package run check-display test test-host test-asan test-ui \
        test-e2e lint fuzz fuzz-host fuzz-engine fuzz-seeds bench bench-endurance demo format clean

all: host

deps:
	scripts/install-deps.sh

dist/index.html: $(UI_SOURCES)
	npx vite build --logLevel warn

ui: dist/index.html

$(BUILD_DIR)/build.ninja:
	cmake -S host -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANI_DIST_DIR=$(CURDIR)/dist

host: ui $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

# The executable alone, without the tests the full build adds.
app: ui $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) --target sorvani

# The Debian package, built by CPack from the host's install rules.
package: host
	cd $(BUILD_DIR) && cpack

# The updater's test builds, which trust the test release key, for the journey that installs an
# update; the product's executable and package keep the product's key.
update-test-builds: host
	cmake -S host -B $(BUILD_DIR) -DSORVANI_TEST_RELEASE_KEY_FILE=$(CURDIR)/e2e/fixtures/release/_test-key.pub
	cmake --build $(BUILD_DIR) --target update-test-builds

check-package: package
	scripts/check-package.sh $(BUILD_DIR)/package

# The display is checked first, so a headless machine stops at once instead of after a build.
run: check-display deps
	$(MAKE) host
	$(HOST_BIN)

check-display:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Sorvani membutuhkan layar grafis, tetapi DISPLAY dan WAYLAND_DISPLAY kosong."; \
	  echo "Tanpa layar, jalankan: xvfb-run -a make run"; \
	  exit 1; \
	fi

test: deps
	$(MAKE) package
	$(MAKE) update-test-builds
	scripts/test-all.sh

test-host: host
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j2

$(ASAN_DIR)/build.ninja:
	cmake -S host -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVANI_SANITIZE=ON \
	  -DSORVANI_DIST_DIR=$(CURDIR)/dist

# The host's unit tests built under ASan and UBSan; the first report fails the test. GLib
# allocates with plain malloc, and leaks are recorded with whole stacks, so the suppressions can
# name functions inside the desktop libraries (host/tests/lsan.supp).
test-asan: ui $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR)
	G_SLICE=always-malloc ASAN_OPTIONS=fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/host/tests/lsan.supp \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j2

fuzz: fuzz-host fuzz-engine

fuzz-host: ui
	scripts/fuzz-host.sh $(FUZZ_SECONDS)

fuzz-seeds: ui
	scripts/fuzz-host.sh seeds

test-ui: lint
	npx tsc --noEmit -p .
	npx vitest run

lint:
	lint/node_modules/.bin/eslint .

# The site parsers against many more mutated pages than a test run tries; FUZZ_SEED replays a run.
FUZZ_RUNS ?= 200
fuzz-engine:
	FUZZ_RUNS=$(FUZZ_RUNS) npx vitest run engine/fuzz

test-e2e: package update-test-builds
	node e2e/run.mjs

bench: host
	node bench/run.mjs

# The long session alone (it is part of `make bench` too): about 20 minutes.
bench-endurance: host
	node bench/run.mjs endurance

# Like `run`, the display is checked first; only the application is built.
demo: check-display deps
	$(MAKE) app
	node e2e/demo.mjs

format:
	npx prettier --write .
	find host -name '*.cpp' -o -name '*.hpp' | grep -v '/build' | xargs clang-format -i

clean:
	rm -rf dist build
