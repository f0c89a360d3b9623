// The peer's run: read the positions and the mesh of the current directory, locate every
// position, read the database blocks of the nodes in use, interpolate and write tides.out.
// Writes nothing else: no tides.dia, no diag.out, no console lines. Used by bench/run to
// compare speed only; with --phases it prints how long each step took to standard error.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "parallel.h"
#include "peer.h"

namespace {

struct Phases {
    bool wanted = false;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    void mark(const char* what) {
        const auto now = std::chrono::steady_clock::now();
        if (wanted) {
            std::fprintf(stderr, "peer: %-24s %8.1f ms\n", what,
                         std::chrono::duration<double, std::milli>(now - last).count());
        }
        last = now;
    }
};

}  // namespace

int main(int argc, char** argv) {
    Phases phases;
    phases.wanted = argc > 1 && std::strcmp(argv[1], "--phases") == 0;
    if (phases.wanted) std::fprintf(stderr, "peer: %u threads\n", peer::thread_count());
    const peer::Positions positions = peer::read_positions("tides.in");
    phases.mark("positions");
    const peer::Mesh mesh = peer::read_mesh("coastdata.grd");
    phases.mark("mesh");
    const std::vector<peer::Placement> placements = peer::locate_all(mesh, positions);
    phases.mark("index and locate");
    const peer::NodesInUse in_use = peer::nodes_in_use(mesh, placements);
    // With no position the database is not read, as the tool does not read it.
    const peer::Harmonics harmonics =
        positions.x.empty() ? peer::Harmonics{} : peer::read_harmonics("coastdata.tdb", in_use);
    phases.mark("database");
    if (phases.wanted) {
        std::fprintf(stderr, "peer: %zu nodes in use, the highest %d\n", in_use.count, static_cast<int>(in_use.last));
    }
    peer::write_tables("tides.out", positions, harmonics, placements, mesh, in_use);
    phases.mark("interpolate and write");
    return 0;
}
