// A thread of its own that runs the jobs handed to it one after the other, in the order given,
// while the caller prepares the next one: at most one job is in flight. It lets each tidy output
// be written by its own writer while the pool computes the next batch. A job that throws keeps
// the jobs after it from running (a writer that failed writes no more), and its exception comes
// back to the caller at the next hand_over or at finish. Without a thread of its own (one core),
// hand_over runs the job at once in the caller's thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tides {

class JobThread {
public:
    explicit JobThread(bool own_thread);
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;
    // Waits for the job in flight; never throws (a failure not yet collected is dropped).
    ~JobThread();

    // Waits until the job handed over before has run (rethrowing its exception), then hands
    // `job` over; what it uses must stay valid until the next hand_over or finish.
    void hand_over(std::function<void()> job);
    // Waits until the last job has run; rethrows its exception.
    void finish();

private:
    void wait_for_job(std::unique_lock<std::mutex>& lock);
    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool pending_ = false;  // job_ is handed over and has not run yet
    bool stopping_ = false;
    bool failed_ = false;  // a job threw: the later ones do not run
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace tides
