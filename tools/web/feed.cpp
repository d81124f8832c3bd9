#include "tools/web/feed.h"

#include <algorithm>
#include <utility>

#include "platform/datetime.h"

namespace web {

Feed::Feed(std::string port, size_t capacity)
    : port_(std::move(port)), capacity_(std::max<size_t>(capacity, 1)) {
  status_ = formats::StatusJson(RecordingStatus::Stopped, port_, plat::Now());
}

void Feed::ValueAccepted(plat::TDateTime when, const std::string& value, double frequency) {
  const Value v{when, offsets_.At(when), value, frequency};
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& e = NextEntry();
  e.type.clear();
  e.value = v;
  last_ = v;
  valued_ = true;
}

std::string Feed::FrequencyText(const Value& v) {
  return formats::FrequencyMessage(v.when, v.utcOffsetMinutes, v.line, v.frequency);
}

FeedMessage Feed::MessageOf(const Entry& e) {
  if (e.type.empty()) return {e.id, "frequency", FrequencyText(e.value)};
  return {e.id, e.type, e.data};
}

void Feed::StatusChanged(RecordingStatus status) {
  std::string message = formats::StatusJson(status, port_, plat::Now());
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = message;
  Entry& e = NextEntry();
  e.type = "status";
  e.data = std::move(message);
}

void Feed::Put(const std::string& type, const std::string& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (type == "gridtime") {
    gridtime_ = data;
  } else if (type == "event") {
    events_.push_back(data);
    if (events_.size() > kLastEvents) events_.pop_front();
  }
  Entry& e = NextEntry();
  e.type = type;
  e.data = data;
}

void Feed::LogStarted(const std::string& name, const std::string&) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_ = name;
}

Feed::Entry& Feed::NextEntry() {
  const size_t slot = (next_ - 1) % capacity_;
  if (slot == messages_.size()) messages_.emplace_back();
  Entry& e = messages_[slot];
  e.id = next_++;
  return e;
}

uint64_t Feed::FirstKept() const {
  return next_ - std::min<uint64_t>(next_ - 1, capacity_);
}

// The waker's thread: while streams are open, it looks for new messages every kPoll and
// wakes them once for all that came. The recorder wakes nobody: a wake-up from its
// thread would cost it a system call, and often its processor to the thread woken.
void Feed::WakeReaders() {
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t seen = 0;
  while (!closed_) {
    if (streams_ == 0)
      posted_.wait(lock, [&] { return closed_ || streams_ > 0; });
    else
      posted_.wait_for(lock, kPoll, [&] { return closed_; });
    if (closed_ || next_ == seen) continue;
    seen = next_;
    lock.unlock();
    wake_.notify_all();
    lock.lock();
  }
}

Feed::Snapshot Feed::Now() const {
  Snapshot s;
  Value last;
  bool valued;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last = last_;
    valued = valued_;
    s.status = status_;
    s.gridtime = gridtime_;
    s.events.assign(events_.begin(), events_.end());
    s.log = log_;
    s.next = next_;
  }
  if (valued) s.frequency = FrequencyText(last);
  return s;
}

Feed::Read Feed::Wait(uint64_t& next, std::vector<FeedMessage>& out,
                      std::chrono::steady_clock::time_point until) {
  std::vector<Entry> got;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_until(lock, until, [&] { return closed_ || next < next_; });
    if (closed_) return Read::Closed;
    if (next >= next_) return Read::Timeout;
    if (next < FirstKept()) return Read::Behind;
    for (; next < next_; ++next) got.push_back(messages_[(next - 1) % capacity_]);
  }
  for (const Entry& e : got) out.push_back(MessageOf(e));
  return Read::Messages;
}

bool Feed::Join() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || streams_ >= kMaxStreams) return false;
  ++streams_;
  if (!waker_.joinable()) waker_ = std::thread([this] { WakeReaders(); });
  posted_.notify_one();
  return true;
}

void Feed::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (streams_ > 0) --streams_;
}

void Feed::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
  posted_.notify_all();
}

Feed::~Feed() {
  Close();
  if (waker_.joinable()) waker_.join();
}

}  // namespace web
