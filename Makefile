# Entry points: `make demo` builds the tool alone and runs it on the bundled example, `make test`
# runs every test, `make install PREFIX=...` installs the tool and its manual page (DESTDIR is
# honoured too).
# Only `make test` and `make test-sanitize` need GoogleTest.
# `make test-sanitize` runs them again with AddressSanitizer and UndefinedBehaviorSanitizer and
# replays the fuzz corpus, `make fuzz` runs every fuzz target for FUZZ_SECONDS (needs clang).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR = $(BUILD)/demo
# Float conversions that overflow are caught too; a float division by zero is not, since it
# gives an infinity by the IEEE rules, which the tool relies on.
SANITIZE_FLAGS = -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer

.PHONY: all build demo test test-sanitize fuzz install clean python

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Only the tool: the demo runs nothing else (no test, reference design, module or tides_predict).
demo:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target tides_coastdata
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	cp examples/tides.in examples/coastdata.grd examples/coastdata.tdb $(DEMO_DIR)/
	cd $(DEMO_DIR) && ../tides_coastdata
	@echo
	@echo "Outputs are in $(DEMO_DIR): tides.out, tides.dia, diag.out"
	@echo "First lines of $(DEMO_DIR)/tides.out:"
	@head -n 20 $(DEMO_DIR)/tides.out
	@echo
	@echo "A picture of the run (needs python3-matplotlib and python3-numpy):"
	@echo "  /usr/bin/python3 tools/plot_run.py $(DEMO_DIR)    # writes $(DEMO_DIR)/tides.png"
	@echo "  options: -c NAME|NUMBER (constituent), -q elevation|east|north, --bbox LON0 LON1 LAT0 LAT1,"
	@echo "           -o FILE (.png, .pdf or .svg)"

# The tests are asked for here, so a missing GoogleTest is an error, not a suite left out.
test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTIDES_BUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Python module built in place: python/tides_coastdata takes the compiled _core, so that
# PYTHONPATH=python imports it (needs pybind11-dev and python3-dev; /usr/bin/python3 by default).
python:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTIDES_BUILD_PYTHON=ON
	cmake --build $(BUILD) -j $(JOBS) --target tides_python_core
	cp $(BUILD)/python/tides_coastdata/_core*.so python/tides_coastdata/
	@echo "built in place: PYTHONPATH=$(CURDIR)/python /usr/bin/python3 -c 'import tides_coastdata'"

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The suite and the corpus replay (fuzz/corpus, through the fuzz targets built over a replay
# driver) in a build of their own with the sanitizers.
test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDES_BUILD_TESTS=ON -DTIDES_BUILD_FUZZ=ON \
	      -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DTIDES_BUILD_TESTS=OFF -DTIDES_BUILD_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tides_fuzz_targets
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run_fuzz.sh $(FUZZ_BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
