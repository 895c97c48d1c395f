# One-command set-up on a fresh Debian machine: make run / make test / make bench.
# Compiles run at most one per 2.4 GB of memory too: a sanitized unity file
# of the client's tests takes about 2 GB to compile, and fifteen at once on
# a machine of 24 GB left it thrashing for half an hour.
JOBS ?= $(shell awk -v j=$$(nproc) '/^MemTotal:/ { m = int($$2 / 2516582); if (m < 1) m = 1; print (m < j ? m : j) }' /proc/meminfo)
# Tests run at most one per 2.4 GB of memory: a sanitized road or world
# server pair takes well over a gigabyte, and more at once than the memory
# holds makes the machine swap or kill them, and the tests time out.
TEST_JOBS ?= $(shell awk -v j=$(JOBS) '/^MemTotal:/ { m = int($$2 / 2516582); if (m < 1) m = 1; print (m < j ? m : j) }' /proc/meminfo)
CMAKE_FLAGS ?=

.PHONY: deps run build test pictures bench fuzz fuzz-build world-server clean

deps:
	@tools/install-deps

build/release/build.ninja: | deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTHUNE_TESTS=OFF $(CMAKE_FLAGS)

build: deps build/release/build.ninja
	cmake --build build/release --target launcher -j $(JOBS)

run: build
	build/release/vorthune

# A world game on this machine: the world server and the local account
# service, built Release and started together (tools/lan-world); with
# ADDRESS=<this machine's LAN address> they serve the LAN's games too.
ADDRESS ?=
world-server: deps build/release/build.ninja
	cmake --build build/release --target vorthune-world-server vorthune-account-fake bundle -j $(JOBS)
	tools/lan-world build/release $(if $(ADDRESS),--address $(ADDRESS))

build/test/build.ninja: | deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORTHUNE_SANITIZE=ON -DVORTHUNE_BENCH=ON $(CMAKE_FLAGS)

# The roads labelled "pictures" only take pictures to read: `make pictures`
# plays them, `make test` leaves them out.
test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(TEST_JOBS) -LE pictures

pictures: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(TEST_JOBS) -L pictures

build/bench/build.ninja: | deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTHUNE_TESTS=OFF $(CMAKE_FLAGS)

bench: deps build/bench/build.ninja
	cmake --build build/bench --target run_benchmarks -j $(JOBS)

fuzz: deps
	JOBS=$(JOBS) tools/run-fuzz

# The clang build of the fuzz targets without running them: the test build
# replays their seeds with GCC, which does not see clang's errors.
fuzz-build: deps
	FUZZ_BUILD_ONLY=1 JOBS=$(JOBS) tools/run-fuzz

clean:
	rm -rf build
