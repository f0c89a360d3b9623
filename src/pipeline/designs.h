// The two designs, the one seam of the pipeline: each names a locator (locate a position,
// filling its ElementChoice), a database (harmonics/harmonics_database.h) and how the readers
// take their tables. The reference design scans every element, reads the database from its
// start for every position and reads every table record by record, in one thread; the fast one
// searches the element index, reads the database once and reads whole tables at once, over the
// usable cores. Both give the same bytes. The run takes either (driver/run.h); the model of the
// Python module (model/model.h) takes the fast one's locator and table reading.
#pragma once

#include "harmonics/indexed_harmonics.h"
#include "harmonics/sequential_harmonics.h"
#include "input/mesh.h"
#include "locate/element_index.h"
#include "locate/element_locator.h"
#include "parallel/parallel_for.h"
#include "records/blank_records.h"

namespace tides {

struct ReferenceDesign {
    static int threads() { return 1; }
    static TableReading table_reading() { return TableReading::record_by_record(); }
    struct Locator {
        explicit Locator(const Mesh& mesh) : mesh(mesh) {}
        bool locate(float xo, float yo, ElementChoice& choice) const { return locate_by_scan(mesh, xo, yo, choice); }
        const Mesh& mesh;
    };
    using Database = SequentialHarmonics;
};

struct FastDesign {
    static int threads() { return usable_cores(); }
    static TableReading table_reading() { return TableReading::whole_table(threads()); }
    struct Locator {
        explicit Locator(const Mesh& mesh) : index(build_element_index(mesh)) {}
        bool locate(float xo, float yo, ElementChoice& choice) const { return locate_by_index(index, xo, yo, choice); }
        ElementIndex index;
    };
    using Database = IndexedHarmonics;
};

}  // namespace tides
