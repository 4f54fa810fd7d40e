// A small pool of worker threads whose results are taken back in the order
// the work was given, so that rows keep the order of the input lines.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

class OrderedWorkers {
public:
    // threads == 0 runs every job on the caller's thread; so do fewer
    // threads, or none, when the system refuses to start more.
    explicit OrderedWorkers(unsigned threads);
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // Starts a job; its completion is collected, in order, by Collect.
    void Submit(std::function<void()> job);
    // Jobs started and not yet collected.
    std::size_t Pending() const noexcept { return order_.size(); }
    // Waits for the oldest job still pending and forgets it.
    void CollectOldest();

private:
    struct Task {
        std::function<void()> job;
        bool done = false;
    };
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Task>> queue_; // waiting for a worker
    std::deque<std::shared_ptr<Task>> order_; // submitted, not collected
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace cli
