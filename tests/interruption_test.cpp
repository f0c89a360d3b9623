// Runs stopped by SIGINT, SIGTERM and SIGHUP, through both executables: the run writes no more,
// says so in one line on standard error and ends with 128 + the signal number, and never prints
// the closing line. Each signal is sent while the tool is held at a known place, so the test does
// not depend on timing: waiting for the rest of a position list on a FIFO (the test has written
// part of it), or writing a console that the test does not read (the pipe is full). A run killed
// outright is checked at instants spread over its whole length instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "support/run_tool.h"
#include "support/small_case.h"

namespace tides_test {
namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto deadline = std::chrono::seconds(20);

// The tool running in `dir`, its standard output a pipe the test reads, its standard error a
// file of the directory.
struct Running {
    pid_t pid = -1;
    int out = -1;  // reading end of the child's standard output
};

Running start(const std::string& binary, const ScratchDir& dir) {
    int out_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string work = dir.path().string();
    const std::string err_path = (dir.path() / "stderr.txt").string();
    Running run;
    run.pid = ::fork();
    if (run.pid < 0) throw std::runtime_error("fork failed");
    if (run.pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int in = ::open("/dev/null", O_RDONLY);
        if (err < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(work.c_str()) != 0) {
            ::_exit(127);
        }
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    run.out = out_pipe[0];
    return run;
}

// Reads the child's standard output to its end and waits for it: the exit status, or -1 when it
// did not exit by itself before the deadline (it is then killed).
int finish(Running& run, std::string& out) {
    const auto end = clock_type::now() + deadline;
    char chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count();
        pollfd fd{run.out, POLLIN, 0};
        if (left <= 0 || (::poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR)) break;
        const ssize_t got = ::read(run.out, chunk, sizeof chunk);
        if (got > 0) out.append(chunk, static_cast<std::size_t>(got));
        if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    ::close(run.out);
    int raw = 0;
    while (::waitpid(run.pid, &raw, WNOHANG) == 0) {
        if (clock_type::now() >= end) {
            ::kill(run.pid, SIGKILL);
            ::waitpid(run.pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool is_prefix(const std::string& part, const std::string& whole) { return whole.compare(0, part.size(), part) == 0; }

struct SignalCase {
    int signal;
    const char* name;
};
const SignalCase signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

TEST(Interruption, ASignalWhileThePositionsAreReadEndsTheRunWithItsLine) {
    for (const std::string& binary : tool_binaries) {
        for (const SignalCase& sent : signals) {
            SCOPED_TRACE(binary + " " + sent.name);
            ScratchDir dir;
            dir.write("coastdata.grd", square_mesh);
            dir.write("coastdata.tdb", base_tdb);
            ASSERT_EQ(::mkfifo((dir.path() / "tides.in").c_str(), 0666), 0);
            Running run = start(binary, dir);
            // The FIFO opens for writing once the tool has opened it for reading, which it does
            // after its handlers are in place.
            int fifo = -1;
            const auto end = clock_type::now() + deadline;
            while ((fifo = ::open((dir.path() / "tides.in").c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
                   clock_type::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_GE(fifo, 0) << "the tool never opened tides.in";
            const std::string part = "3\n0.75 0.25\n";
            ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
            ::kill(run.pid, sent.signal);
            ::close(fifo);  // had the signal been missed, the list would end short: a different line
            std::string out;
            EXPECT_EQ(finish(run, out), 128 + sent.signal);
            EXPECT_EQ(dir.read("stderr.txt"),
                      std::string("tides_coastdata: interrupted by signal ") + sent.name + "\n");
            EXPECT_EQ(out, "");
            EXPECT_TRUE(is_prefix(dir.read("tides.out"), results_header));
            EXPECT_TRUE(is_prefix(dir.read("tides.dia"), block_of_base));
            EXPECT_FALSE(dir.exists("diag.out"));
        }
    }
}

TEST(Interruption, ASignalWhileTheConsoleIsBlockedStopsAllWriting) {
    // The console of this run is far larger than a pipe holds, so the tool cannot end before the
    // test reads it.
    constexpr int many = 5000;
    const std::string many_in = std::to_string(many) + "\n" + repeated("0.75 0.25\n", many);
    const std::string complete_out = mesh_progress + repeated(report_of_base, many) + closing_lines;
    const std::string complete_dia = repeated(block_of_base, many) + repeated(report_of_base, many);
    const std::string complete_results = results_header + constituent_heading("M2") + repeated(data_line_of_base, many);
    for (const std::string& binary : tool_binaries) {
        SCOPED_TRACE(binary);
        ScratchDir dir;
        dir.write("tides.in", many_in);
        dir.write("coastdata.grd", square_mesh);
        dir.write("coastdata.tdb", base_tdb);
        Running run = start(binary, dir);
        // The first byte of the console comes after the handlers are in place.
        char first = 0;
        pollfd fd{run.out, POLLIN, 0};
        ASSERT_EQ(::poll(&fd, 1, 20000), 1);
        ASSERT_EQ(::read(run.out, &first, 1), 1);
        ::kill(run.pid, SIGTERM);
        std::string out(1, first);
        EXPECT_EQ(finish(run, out), 128 + SIGTERM);
        EXPECT_EQ(dir.read("stderr.txt"), "tides_coastdata: interrupted by signal SIGTERM\n");
        EXPECT_LT(out.size(), complete_out.size());
        EXPECT_TRUE(is_prefix(out, complete_out));
        EXPECT_TRUE(is_prefix(dir.read("tides.dia"), complete_dia));
        EXPECT_TRUE(is_prefix(dir.read("tides.out"), complete_results));
    }
}

// Killed at instants spread over a whole run, with an earlier run's outputs in place: every output
// is then the earlier file whole (not yet replaced), absent (being replaced), or a prefix of what
// the complete run writes, never the earlier bytes cut short or mixed with the new ones.
TEST(Interruption, ARunKilledAtAnyInstantLeavesTheEarlierFileOrAPrefix) {
    constexpr int many = 20000;
    const std::string many_in = std::to_string(many) + "\n" + repeated("0.75 0.25\n", many);
    const std::string earlier = repeated("an earlier run's bytes\n", 40000);
    const std::string outputs[] = {"tides.out", "tides.dia", "diag.out"};
    for (const std::string& binary : tool_binaries) {
        SCOPED_TRACE(binary);
        ScratchDir dir;
        dir.write("tides.in", many_in);
        dir.write("coastdata.grd", square_mesh);
        dir.write("coastdata.tdb", base_tdb);
        auto run_once = [&](std::chrono::microseconds kill_after, std::string& out) {
            for (const std::string& name : outputs) dir.write(name, earlier);
            Running run = start(binary, dir);
            if (kill_after.count() >= 0) {
                std::this_thread::sleep_for(kill_after);
                ::kill(run.pid, SIGKILL);
            }
            return finish(run, out);
        };
        std::string complete_out;
        const auto began = clock_type::now();
        ASSERT_EQ(run_once(std::chrono::microseconds(-1), complete_out), 0);
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - began);
        std::map<std::string, std::string> complete;
        for (const std::string& name : outputs) complete[name] = dir.read(name);
        ASSERT_NE(complete["tides.out"], earlier);
        constexpr int instants = 12;
        for (int at = 0; at <= instants; ++at) {
            const auto kill_after = whole * at / instants;
            SCOPED_TRACE("killed after " + std::to_string(kill_after.count()) + " us");
            std::string out;
            run_once(kill_after, out);
            EXPECT_TRUE(is_prefix(out, complete_out));
            for (const std::string& name : outputs) {
                if (!dir.exists(name)) continue;
                const std::string left = dir.read(name);
                EXPECT_TRUE(left == earlier || is_prefix(left, complete[name]))
                    << name << ", " << left.size() << " bytes";
            }
        }
    }
}

}  // namespace
}  // namespace tides_test
