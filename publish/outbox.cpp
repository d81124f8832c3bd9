/*
 * Keeps values, status changes and messages in one queue under one mutex, with values_ counting
 * the plain values so that the capacity applies to them alone. The Put methods append under the
 * lock and signal after releasing it. Wait reports only whether the outbox is closed, so Take is
 * what tells if an entry was there.
 */
#include "publish/outbox.h"

#include <algorithm>

// At least 1: with 0, PutValue would ask DropOldestValue for a value when none is queued.
Outbox::Outbox(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

void Outbox::PutValue(plat::TDateTime when, const std::string& value, double frequency) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (values_ == capacity_) DropOldestValue();
    OutboxEntry& e = entries_.emplace_back();
    e.when = when;
    e.value = value;
    e.frequency = frequency;
    ++values_;
    wake = waitingForEntries_;
  }
  // Only a publisher waiting for entries is woken, so a broker that is away costs no
  // wake-ups.
  if (wake) wake_.notify_one();
}

void Outbox::PutStatus(RecordingStatus status, const std::string& why) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the last entry is overwritten; a status with a value queued behind it stays, and the
    // new one is appended.
    if (entries_.empty() || !entries_.back().isStatus) entries_.emplace_back().isStatus = true;
    entries_.back().status = status;
    entries_.back().why = why;
    wake = waitingForEntries_;
  }
  if (wake) wake_.notify_one();
}

void Outbox::PutMessage(const std::string& subtopic, const std::string& json, bool retain) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto same = [&](const OutboxEntry& e) { return e.subtopic == subtopic; };
    if (retain) {
      // The replacement goes to the back of the queue, not into the old one's place.
      entries_.erase(std::remove_if(entries_.begin(), entries_.end(), same), entries_.end());
    } else if (static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), same)) >=
               kMaxMessages) {
      entries_.erase(std::find_if(entries_.begin(), entries_.end(), same));
    }
    OutboxEntry& e = entries_.emplace_back();
    e.subtopic = subtopic;
    e.value = json;
    e.retain = retain;
    wake = waitingForEntries_;
  }
  if (wake) wake_.notify_one();
}

// The caller holds mutex_ and has made sure that a value is queued, as erasing end() is undefined.
void Outbox::DropOldestValue() {
  auto oldest = std::find_if(entries_.begin(), entries_.end(), [](const OutboxEntry& e) {
    return !e.isStatus && e.subtopic.empty();
  });
  entries_.erase(oldest);
  --values_;
  ++dropped_;
}

bool Outbox::Wait(TimePoint until, bool forEntries) {
  std::unique_lock<std::mutex> lock(mutex_);
  waitingForEntries_ = forEntries;
  // The flag was set under this same lock, so no entry can slip in unnoticed before the wait.
  // Without forEntries only Close ends the pause early.
  wake_.wait_until(lock, until, [&] { return closed_ || (forEntries && !entries_.empty()); });
  waitingForEntries_ = false;
  return !closed_;
}

std::optional<OutboxEntry> Outbox::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.empty()) return std::nullopt;
  OutboxEntry e = std::move(entries_.front());
  entries_.pop_front();
  // Must match the test in DropOldestValue, or values_ drifts from the queue.
  if (!e.isStatus && e.subtopic.empty()) --values_;
  return e;
}

void Outbox::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
}

bool Outbox::Closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void Outbox::CountDropped(uint64_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  dropped_ += n;
}

uint64_t Outbox::Dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

size_t Outbox::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}
