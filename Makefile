# The two set-up commands are `make run` and `make test`; the rest serve development.
BUILD       ?= build
FUZZ_BUILD  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
GENERATOR   := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: deps configure build test run bench bench-process fuzz sanitize clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Only what the demo runs: the engine binary (run-demo makes the demo's assets).
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target taliven
	@scripts/run-demo $(BUILD)

# The micro-benchmarks, then the whole process against its peer (bench/process).
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target taliven_bench taliven taliven_present_probe
	@$(BUILD)/taliven_bench
	@bench/process/process-bench $(BUILD)

bench-process: configure
	@cmake --build $(BUILD) -j $(JOBS) --target taliven taliven_present_probe
	@bench/process/process-bench $(BUILD)

# ASan + UBSan build of everything, with the whole test suite.
sanitize: deps
	@cmake -S . -B build-asan -G "$(GENERATOR)" -DTALIVEN_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G "$(GENERATOR)" -DTALIVEN_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) build-asan
