// The ordered loop: texts come out in unit order whatever the threads and the unit times,
// no more than the window of units is rendered ahead of the one written, and the first failure
// of a render or a write stops the work and comes back, with only earlier units written.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "parallel/ordered_loop.h"

namespace tides_test {
namespace {

// Units of uneven cost, so that later units often finish before earlier ones.
void uneven_work(std::size_t unit) {
    if (unit % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
}

TEST(OrderedLoop, WritesEveryUnitOnceInOrderWithinTheWindow) {
    for (const int threads : {1, 2, 5, 16}) {
        SCOPED_TRACE(threads);
        const std::size_t count = 200;
        std::atomic<std::size_t> started{0}, written{0}, widest{0};
        std::vector<std::string> out;
        tides::ordered_for(
            count, threads,
            [&](std::size_t unit, std::string& text) {
                const std::size_t ahead = ++started - written.load();
                for (std::size_t w = widest.load(); ahead > w && !widest.compare_exchange_weak(w, ahead);) {}
                uneven_work(unit);
                text = std::to_string(unit);
            },
            [&](const std::string& text) {
                out.push_back(text);
                ++written;
            });
        ASSERT_EQ(out.size(), count);
        for (std::size_t u = 0; u < count; ++u) EXPECT_EQ(out[u], std::to_string(u));
        EXPECT_LE(widest.load(), 2u * static_cast<std::size_t>(threads) + 1);
    }
    bool called = false;
    tides::ordered_for(
        0, 4, [&](std::size_t, std::string&) { called = true; }, [&](const std::string&) { called = true; });
    EXPECT_FALSE(called);
}

TEST(OrderedLoop, AFailureStopsTheWorkAndComesBack) {
    struct Case {
        const char* what;
        bool in_render;  // else in the write of the failing unit
    };
    for (const Case c : {Case{"render", true}, Case{"write", false}}) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(threads));
            const std::size_t failing = 37, count = 10000;
            std::atomic<std::size_t> rendered{0};
            std::vector<std::string> out;
            try {
                tides::ordered_for(
                    count, threads,
                    [&](std::size_t unit, std::string& text) {
                        ++rendered;
                        uneven_work(unit);
                        if (c.in_render && unit == failing) throw std::runtime_error(c.what);
                        text = std::to_string(unit);
                    },
                    [&](const std::string& text) {
                        if (!c.in_render && text == std::to_string(failing)) throw std::runtime_error(c.what);
                        out.push_back(text);
                    });
                ADD_FAILURE() << "no failure came back";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.what);
            }
            ASSERT_LE(out.size(), failing);
            for (std::size_t u = 0; u < out.size(); ++u) EXPECT_EQ(out[u], std::to_string(u));
            // The work stopped: at most a window beyond the failing unit was rendered.
            EXPECT_LE(rendered.load(), failing + 1 + 2 * static_cast<std::size_t>(threads) + 1);
        }
    }
}

}  // namespace
}  // namespace tides_test
