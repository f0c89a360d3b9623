# Two entry points: `make demo` runs the tool on the bundled example, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR = $(BUILD)/demo

.PHONY: all build demo test clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	cp examples/tides.in examples/coastdata.grd examples/coastdata.tdb $(DEMO_DIR)/
	cd $(DEMO_DIR) && ../tides_coastdata
	@echo
	@echo "Outputs are in $(DEMO_DIR): tides.out, tides.dia, diag.out"
	@echo "First lines of $(DEMO_DIR)/tides.out:"
	@head -n 20 $(DEMO_DIR)/tides.out

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
