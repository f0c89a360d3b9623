// tides_predict: the tide at given times from the tables of a tides_coastdata run. Reads
// tides.out, the constituent lines of coastdata.tdb and tides.dia in the current directory;
// writes the series (predict.csv or --output) and, with --extremes, the high and low waters.
// tides.out is read in batches of positions (results_source.h) and each batch's positions are
// shared out in units over the cores and written in order (parallel/ordered_loop.h), so the bytes
// never depend on the number of threads or batches, and memory holds one batch's constants. Exit status 0 when done, 1 for a
// refusal (one line on standard error), 2 for a command line this tool does not take.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "parallel/job_thread.h"
#include "parallel/ordered_loop.h"
#include "parallel/parallel_for.h"
#include "predict/constituents.h"
#include "predict/degree.h"
#include "predict/extremes.h"
#include "predict/harmonic_sum.h"
#include "predict/nodal.h"
#include "predict/tide_model.h"
#include "predict/utc_time.h"
#include "predict_tool/command_line.h"
#include "predict_tool/csv_rows.h"
#include "predict_tool/line_reader.h"
#include "predict_tool/results_source.h"
#include "predict_tool/run_files.h"

#ifndef TIDES_VERSION
#error "TIDES_VERSION must be defined by the build"
#endif

namespace tides::predict_tool {

namespace {

constexpr std::size_t rows_per_unit = 8192;
// The constants of one batch of positions; with the text of one unit per thread, the run
// stays well within 512 MiB.
constexpr std::size_t batch_budget_bytes = std::size_t{256} << 20;

// The instants of the series: a regular range or the lines of a file.
struct Instants {
    double start = 0, step = 0;
    std::size_t count = 0;
    std::vector<double> listed;
    double at(std::size_t j) const { return listed.empty() ? start + static_cast<double>(j) * step : listed[j]; }
};

Instants read_instants(const Options& o) {
    Instants in;
    if (o.times_file.empty()) {
        in.start = *o.start;
        in.step = *o.step;
        in.count = static_cast<std::size_t>(std::floor((*o.end - *o.start) / *o.step * (1 + 1e-12))) + 1;
        return in;
    }
    LineReader file(o.times_file);
    std::string_view line;
    while (file.next(line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto t = predict::parse_utc_time(line);
        if (!t)
            throw FileFailure(o.times_file + ":" + std::to_string(file.number()) +
                          ": expected a time in UTC such as 2026-01-01T00:00Z, found \"" + std::string(line) + "\"");
        in.listed.push_back(*t);
    }
    if (in.listed.empty()) throw FileFailure(o.times_file + ": no instant in it");
    in.count = in.listed.size();
    return in;
}

// The table entries of the database's constituents; keep[k] false for one left out.
std::vector<const predict::Constituent*> resolve(const std::vector<DatabaseConstituent>& db, bool skip_unknown,
                                                 std::vector<bool>& keep) {
    std::vector<const predict::Constituent*> out;
    keep.assign(db.size(), true);
    for (std::size_t k = 0; k < db.size(); ++k) {
        const predict::Constituent* c = predict::find_constituent(db[k].name);
        const std::string where = "coastdata.tdb:" + std::to_string(db[k].line);
        if (!c) {
            if (!skip_unknown)
                throw FileFailure(where + ": constituent \"" + db[k].name +
                              "\" is not in the prediction table (--skip-unknown leaves it out)");
            std::fprintf(stderr, "%s: warning: constituent \"%s\" is not in the prediction table and is left out\n",
                         where.c_str(), db[k].name.c_str());
            keep[k] = false;
            continue;
        }
        if (!predict::turns_at_its_speed(*c, db[k].freq)) {
            const double speed = predict::speed_radians_per_second(*c);
            char text[320];
            std::snprintf(text, sizeof text,
                          "%s: constituent \"%s\" has the frequency %.10E rad/s, but %s turns at %.10E rad/s "
                          "(%.7f degrees per hour): it is not what its name says",
                          where.c_str(), db[k].name.c_str(), db[k].freq, c->name.c_str(), speed,
                          predict::speed_degrees_per_hour(*c));
            throw FileFailure(text);
        }
        out.push_back(c);
    }
    return out;
}

double angle_difference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

int check_reference(const Options& o) {
    const auto db = read_database_header("coastdata.tdb");
    std::vector<bool> keep;
    const auto table = resolve(db, o.skip_unknown, keep);
    const predict::NodalState state = predict::nodal_state(*o.check_reference);
    std::string out = "coastdata.tdb header against the astronomical arguments at " +
                      predict::format_utc_time(*o.check_reference) + "\n";
    out += "constituent      nfact          f   nfact - f       eqarg      V + u  eqarg - (V + u)\n";
    double worst_f = 0, worst_phase = 0;
    std::size_t t = 0;
    for (std::size_t k = 0; k < db.size(); ++k) {
        if (!keep[k]) continue;
        const predict::Constituent& c = *table[t++];
        const predict::NodalCorrection nodal = predict::nodal_correction(c, state);
        const double vu = predict::wrap_degrees(predict::equilibrium_argument(c, state.longitudes) + nodal.u);
        const double df = db[k].nfact - nodal.f, dp = angle_difference(db[k].eqarg, vu);
        worst_f = std::max(worst_f, std::abs(df));
        worst_phase = std::max(worst_phase, std::abs(dp));
        char line[160];
        std::snprintf(line, sizeof line, "%-10s %10.7f %10.7f %11.7f %11.6f %10.6f %16.6f\n", db[k].name.c_str(),
                      db[k].nfact, nodal.f, df, db[k].eqarg, vu, dp);
        out += line;
    }
    char line[160];
    std::snprintf(line, sizeof line, "largest differences: nodal factor %.7f, argument %.6f degrees\n", worst_f, worst_phase);
    out += line;
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw FileFailure(std::string("standard output: cannot be written: ") + std::strerror(errno));
    return 0;
}

// An output file or standard output, with its failures turned into refusals. Texts go to
// write(2) as they come: they are large units already, and a stdio buffer would only copy them
// once more on the thread that writes.
struct Sink {
    std::string name;
    int fd = -1;
    bool standard = false;
    explicit Sink(const std::string& path) : name(path == "-" ? "standard output" : path), standard(path == "-") {
        fd = standard ? STDOUT_FILENO : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw FileFailure(path + ": cannot be opened for writing: " + std::strerror(errno));
    }
    void write(std::string_view text) {
        while (!text.empty()) {
            const ssize_t put = ::write(fd, text.data(), text.size());
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) throw FileFailure(name + ": cannot be written: " + std::strerror(put < 0 ? errno : ENOSPC));
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    void close() {
        const int closing = fd;
        fd = -1;
        if (!standard && ::close(closing) != 0) throw FileFailure(name + ": cannot be written: " + std::strerror(errno));
    }
    ~Sink() {
        if (fd >= 0 && !standard) ::close(fd);
    }
};

void write_series(const predict::TideModel& model, const PositionTable& table, const Instants& instants, Sink& sink,
                  int threads) {
    const std::size_t npos = table.numbers.size(), nhc = table.nhc;
    // A unit is some whole positions over all instants, or one position over a block of them.
    const bool split = instants.count >= rows_per_unit;
    const std::size_t blocks = split ? (instants.count + rows_per_unit - 1) / rows_per_unit : 1;
    const std::size_t per_unit = split ? 1 : rows_per_unit / instants.count;
    const std::size_t units = split ? npos * blocks : (npos + per_unit - 1) / per_unit;
    ordered_for(units, threads, [&](std::size_t unit, std::string& out) {
        const std::size_t first_pos = split ? unit / blocks : unit * per_unit;
        const std::size_t end_pos = split ? first_pos + 1 : std::min(npos, first_pos + per_unit);
        const std::size_t first_time = split ? (unit % blocks) * rows_per_unit : 0;
        const std::size_t end_time = split ? std::min(instants.count, first_time + rows_per_unit) : instants.count;
        std::vector<double> times;
        for (std::size_t j = first_time; j < end_time; ++j) times.push_back(instants.at(j));
        predict::PhaseFrame frame;
        predict::phase_frame(model, times, frame);
        std::vector<std::string> stamps;
        for (double t : times) {
            std::string s;
            append_time(s, t);
            stamps.push_back(s);
        }
        out.reserve((end_pos - first_pos) * times.size() * 96);
        for (std::size_t i = first_pos; i < end_pos; ++i) {
            std::string prefix;
            append_integer(prefix, table.numbers[i]);
            prefix += ',' + table.lon[i] + ',' + table.lat[i] + (table.outside[i] ? ",1," : ",0,");
            for (std::size_t j = 0; j < times.size(); ++j) {
                out += prefix;
                out += stamps[j];
                for (int q = 0; q < 3; ++q) {
                    out += ',';
                    append_value(out, predict::sum_at(frame, j, table.a[q].data() + i * nhc, table.b[q].data() + i * nhc));
                }
                out += '\n';
            }
        }
    }, [&](const std::string& text) { sink.write(text); });
}

void write_extremes(const predict::TideModel& model, const PositionTable& table, double start, double end, Sink& sink,
                    int threads) {
    const std::size_t npos = table.numbers.size(), nhc = table.nhc;
    const double per_position = (end - start) / 86400.0 * 4.0 + 2.0;
    const std::size_t per_unit = std::clamp<std::size_t>(static_cast<std::size_t>(rows_per_unit / per_position), 1, 256);
    const std::size_t units = (npos + per_unit - 1) / per_unit;
    // The sum takes amplitudes and phases; the table holds components, which are the
    // amplitude and phase of A e^{iG} back again.
    ordered_for(units, threads, [&](std::size_t unit, std::string& out) {
        const std::size_t first = unit * per_unit, count = std::min(npos, first + per_unit) - first;
        std::vector<double> amp(count * nhc), pha(count * nhc);
        for (std::size_t i = 0; i < count * nhc; ++i) {
            const double a = table.a[0][first * nhc + i], b = table.b[0][first * nhc + i];
            amp[i] = std::hypot(a, b);
            pha[i] = std::atan2(b, a) / predict::degree;
        }
        std::vector<std::vector<predict::Extreme>> found(count);
        predict::ExtremeSearch search;
        search.start = start;
        search.end = end;
        predict::find_extremes(model, search, count, amp.data(), pha.data(), found);
        for (std::size_t i = 0; i < count; ++i) {
            for (const predict::Extreme& e : found[i]) {
                append_integer(out, table.numbers[first + i]);
                out += ',';
                append_time(out, e.time);
                out += ',';
                append_value(out, e.elevation);
                out += e.high ? ",high\n" : ",low\n";
            }
        }
    }, [&](const std::string& text) { sink.write(text); });
}

int predict_run(const Options& o) {
    if (::access("tides.out", R_OK) != 0)
        throw FileFailure(std::string("tides.out: cannot be opened for reading: ") + std::strerror(errno) +
                      " (run tides_coastdata in this directory first)");
    const auto db = read_database_header("coastdata.tdb");
    std::vector<bool> keep(db.size(), true);
    predict::TideModel model;
    if (o.reference_time) {
        std::vector<double> freq, nfact, eqarg;
        for (const auto& c : db) {
            freq.push_back(c.freq);
            nfact.push_back(c.nfact);
            eqarg.push_back(c.eqarg);
        }
        model = predict::reference_model(*o.reference_time, freq, nfact, eqarg);
    } else {
        model = predict::astronomical_model(resolve(db, o.skip_unknown, keep));
    }
    const int threads = usable_cores();
    // tides.dia is read beside tides.out, by a job thread; its refusals come after those of
    // tides.out.
    OutsideReports dia;
    JobThread dia_reader(true);
    dia_reader.hand_over([&dia] { dia = scan_outside("tides.dia"); });
    ResultsSource source = open_results("tides.out", db, keep, o.positions, threads, batch_budget_bytes);
    dia_reader.finish();
    set_outside(source, outside_marks(dia, "tides.dia", source.numbers, source.total));
    const Instants instants = read_instants(o);

    Sink series(o.output);
    series.write(series_header);
    for (std::size_t b = 0; b < batch_count(source); ++b)
        write_series(model, read_batch(source, b, threads), instants, series, threads);
    series.close();
    if (!o.extremes.empty()) {
        double start = o.start.value_or(0.0), end = o.end.value_or(0.0);
        if (!instants.listed.empty()) {
            start = *std::min_element(instants.listed.begin(), instants.listed.end());
            end = *std::max_element(instants.listed.begin(), instants.listed.end());
        }
        Sink extremes(o.extremes);
        extremes.write(extremes_header);
        for (std::size_t b = 0; b < batch_count(source); ++b)
            write_extremes(model, read_batch(source, b, threads), start, end, extremes, threads);
        extremes.close();
    }
    return 0;
}

}  // namespace

}  // namespace tides::predict_tool

int main(int argc, char** argv) {
    using namespace tides::predict_tool;
    Options options;
    try {
        options = parse_command_line(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tides_predict: %s\n\n%s", e.what(), usage_text);
        return 2;
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (options.help) {
        std::fputs(usage_text, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options.version) {
        std::printf("tides_predict %s\n", TIDES_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        return options.check_reference ? check_reference(options) : predict_run(options);
    } catch (const tides::FileFailure& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tides_predict: not enough memory\n");
    }
    return 1;
}
