// The writer thread of a tidy output: jobs run in the order handed over, one at a time; a job
// that throws stops the later ones, and its exception comes back once, at the next hand-over
// or at finish; without a thread of its own every job runs at once in the caller's thread.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "parallel/job_thread.h"

namespace tides_test {
namespace {

TEST(JobThread, RunsJobsInOrderAndStopsAtTheFirstFailure) {
    for (const bool own_thread : {true, false}) {
        SCOPED_TRACE(own_thread ? "own thread" : "caller's thread");
        std::vector<int> ran;
        std::vector<std::thread::id> where;
        tides::JobThread jobs(own_thread);
        for (int j = 0; j < 50; ++j) {
            jobs.hand_over([&ran, &where, j] {
                ran.push_back(j);
                where.push_back(std::this_thread::get_id());
            });
        }
        jobs.finish();
        ASSERT_EQ(ran.size(), 50u);
        for (int j = 0; j < 50; ++j) EXPECT_EQ(ran[static_cast<std::size_t>(j)], j);
        EXPECT_EQ(where.front() == std::this_thread::get_id(), !own_thread);

        ran.clear();
        bool thrown = false;
        try {
            jobs.hand_over([&ran] { ran.push_back(1); });
            jobs.hand_over([] { throw std::runtime_error("disk full"); });
            jobs.hand_over([&ran] { ran.push_back(3); });  // the failure may come back here
            jobs.hand_over([&ran] { ran.push_back(4); });
            jobs.finish();
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "disk full");
            thrown = true;
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(ran, std::vector<int>{1});
        if (own_thread) {
            // Collected once: the thread stays usable and runs nothing more after the failure.
            EXPECT_NO_THROW(jobs.hand_over([&ran] { ran.push_back(5); }));
            EXPECT_NO_THROW(jobs.finish());
            EXPECT_EQ(ran, std::vector<int>{1});
        }
    }
}

}  // namespace
}  // namespace tides_test
