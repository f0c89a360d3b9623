# Entry points: `make demo` runs the tool on the bundled example, `make test` runs every test,
# `make install PREFIX=...` installs the tool and its manual page (DESTDIR is honoured too).
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR = $(BUILD)/demo

.PHONY: all build demo test install clean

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
	@echo
	@echo "A picture of the run (needs python3-matplotlib and python3-numpy):"
	@echo "  /usr/bin/python3 tools/plot_run.py $(DEMO_DIR)    # writes $(DEMO_DIR)/tides.png"
	@echo "  options: -c NAME|NUMBER (constituent), -q elevation|east|north, -o FILE"

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
