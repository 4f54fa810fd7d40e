/*
 * Runs jobs on a pool of threads and lets the caller wait for them in the order submitted,
 * whichever finishes first. Submit enters each task in order_, used without the lock and so by one
 * calling thread at a time, and in queue_, which the workers share under mutex_.
 */
#include "OrderedWorkers.h"

#include <new>
#include <system_error>

namespace cli {

OrderedWorkers::OrderedWorkers(unsigned threads)
{
    // As many as the system grants: with none, jobs run on the caller's
    // thread.
    try {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { Work(); });
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

OrderedWorkers::~OrderedWorkers()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

void OrderedWorkers::Submit(std::function<void()> job)
{
    auto task = std::make_shared<Task>();
    task->job = std::move(job);
    order_.push_back(task);
    if (threads_.empty()) {
        task->job();
        task->done = true;
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void OrderedWorkers::CollectOldest()
{
    // At least one job must be uncollected. One run inside Submit is already done, so the wait
    // returns at once.
    const std::shared_ptr<Task> oldest = order_.front();
    order_.pop_front();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return oldest->done; });
}

void OrderedWorkers::Work()
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping alone ends no worker: jobs still queued at destruction are run first.
            if (queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task->job();
        {
            // Without the lock, CollectOldest could see done unset, miss the notification and
            // sleep on.
            const std::lock_guard lock(mutex_);
            task->done = true;
        }
        finished_.notify_all();
    }
}

} // namespace cli
