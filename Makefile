# Set-up commands: `make run` builds the tool and runs it on the bundled example;
# `make test` builds and runs every test; `make tables` retrains the built-in tables. Both install missing Debian packages first.
JOBS ?= 2
RELEASE := build/release
TESTBUILD := build/test
ASANBUILD := build/asan
PORTABLEBUILD := build/portable
BENCHBUILD := build/bench
FUZZBUILD := build/fuzz
# make fuzz: every harness for FUZZ_SECONDS from the seed corpus in fuzz/corpus/;
# inputs that crash are kept in FUZZ_FINDINGS.
FUZZ_SECONDS ?= 60
FUZZ_FINDINGS ?= build/fuzz-findings
OUT := build/example
# WERROR=ON makes every compiler warning an error (CI builds this way).
WERROR ?= OFF
# Compiles through ccache when it is installed: rebuilds and sibling checkouts reuse objects.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps run test test-sanitize test-portable bench tables fuzz install clean

all: run

deps:
	@bash scripts/ensure_deps.sh

$(RELEASE)/CMakeCache.txt: | deps
	cmake -S . -B $(RELEASE) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DREGDESC_BUILD_TESTS=OFF

run: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS) --target regdesc_cli
	@mkdir -p $(OUT)
	$(RELEASE)/regdesc 2 examples/astronaut.png examples/astronaut.regions $(OUT)/astronaut.sift
	@echo "descriptors: $(OUT)/astronaut.sift"
	@echo "angles:      $(OUT)/astronaut.sift.angle"

test: deps
	cmake -S . -B $(TESTBUILD) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGDESC_BUILD_TESTS=ON -DREGDESC_WERROR=$(WERROR)
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASANBUILD) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DREGDESC_BUILD_TESTS=ON -DREGDESC_SANITIZE=ON -DREGDESC_WERROR=$(WERROR)
	cmake --build $(ASANBUILD) -j $(JOBS)
	cd $(ASANBUILD) && ctest --output-on-failure -j $(JOBS)

# The unit tests of a build without the x86 paths (REGDESC_PORTABLE): what other processors
# compile. No Python module, no sanitizers: it checks that the plain paths build and agree.
test-portable: deps
	cmake -S . -B $(PORTABLEBUILD) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREGDESC_BUILD_TESTS=ON -DREGDESC_PORTABLE=ON -DREGDESC_BUILD_PYTHON=OFF -DREGDESC_WERROR=$(WERROR)
	cmake --build $(PORTABLEBUILD) -j $(JOBS)
	cd $(PORTABLEBUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	@bash scripts/ensure_deps.sh --bench
	cmake -S . -B $(BENCHBUILD) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DREGDESC_BUILD_TESTS=OFF -DREGDESC_BUILD_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	bash bench/run_benchmarks.sh $(BENCHBUILD)

# Rewrites every generated table in src/regdesc/descriptors/tables/: retrains the
# principal-component tables on examples/ and recomputes the local-jet kernels.
tables: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS) --target tables

fuzz:
	@bash scripts/ensure_deps.sh --fuzz
	cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DREGDESC_BUILD_TESTS=OFF -DREGDESC_BUILD_FUZZ=ON
	cmake --build $(FUZZBUILD) -j $(JOBS)
	bash scripts/fuzz_run.sh $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_FINDINGS)

install: $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS)
	cmake --install $(RELEASE) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build
