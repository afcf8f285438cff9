// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// A bounded hand-over of byte chunks from one producer thread to one consumer thread. The
// download receives on one thread while the engine thread reports and writes, and a third
// hashes what was written, so a slow disk does not hold up the network nor the hash the disk;
// the bound keeps memory flat, and the chunks' buffers go round instead of being allocated anew.

#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::transfer {

class ChunkPipe
{
public:
    explicit ChunkPipe(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) { }

    // Producer: blocks while the pipe is full. False once the consumer has stopped the pipe;
    // the chunk is then dropped.
    bool push(std::string chunk)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || chunks_.size() < capacity_; });
        if (stopped_)
            return false;
        chunks_.push_back(std::move(chunk));
        ready_.notify_one();
        return true;
    }

    // Producer: no more chunks will come.
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }

    // Consumer: the next chunk in order; false once the pipe is closed and empty, or stopped.
    bool pop(std::string &chunk)
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stopped_ || closed_ || !chunks_.empty(); });
        if (stopped_ || chunks_.empty())
            return false;
        chunk = std::move(chunks_.front());
        chunks_.pop_front();
        room_.notify_one();
        return true;
    }

    // Consumer: wants nothing more; a waiting or later push returns false.
    void stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        chunks_.clear();
        room_.notify_all();
        ready_.notify_all();
    }

private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::string> chunks_;
    bool closed_ = false;
    bool stopped_ = false;
};

// The buffers of chunks that have been used up, kept for the chunks to come: a transfer
// allocates its few buffers once (and the system maps their pages once), not one per chunk.
class SpareBuffers
{
public:
    explicit SpareBuffers(std::size_t limit) : limit_(limit) { }

    // An empty buffer with room for `size` bytes: a kept one when there is one.
    std::string take(std::size_t size)
    {
        std::string buffer;
        {
            std::lock_guard lock(mutex_);
            if (!spares_.empty()) {
                buffer = std::move(spares_.back());
                spares_.pop_back();
            }
        }
        buffer.clear();
        buffer.reserve(size);
        return buffer;
    }

    // Keeps a used buffer for a later take; beyond the limit it is freed.
    void give_back(std::string buffer)
    {
        std::lock_guard lock(mutex_);
        if (spares_.size() < limit_)
            spares_.push_back(std::move(buffer));
    }

private:
    const std::size_t limit_;
    std::mutex mutex_;
    std::vector<std::string> spares_;
};

} // namespace vesk::transfer
