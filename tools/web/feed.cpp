/*
 * Carries a recording's values, states and notes from the recorder's thread to the threads that
 * serve streams. Messages are numbered from 1 and put in a ring under mutex_; Wait copies those
 * past a stream's cursor and makes their text once the lock is released. Streams asleep in Wait
 * are marked by WakingFor and woken by the Relay thread. A full cursor gets the messages one by
 * one, while for the others Take holds values until their second is over and SendHeld sends them
 * as one.
 */
#include "tools/web/feed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "formats/json.h"
#include "platform/datetime.h"
#include "platform/sysinfo.h"

namespace web {

using std::chrono::steady_clock;

namespace {

// Hz to three decimals in JSON's own notation; null for none.
std::string HzText(double hz) {
  if (!std::isfinite(hz)) return "null";
  char digits[64];
  auto end = std::to_chars(digits, digits + sizeof digits, hz, std::chars_format::fixed, 3);
  return std::string(digits, end.ptr);
}

}  // namespace

double JsonNumber(const std::string& json, const std::string& key) {
  // The quotes belong to the search, so that hz is not found inside least_hz.
  const std::string at = "\"" + key + "\":";
  const size_t from = json.find(at);
  if (from == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  const char* begin = json.c_str() + from + at.size();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  return end == begin ? std::numeric_limits<double>::quiet_NaN() : value;
}

std::string JsonField(const std::string& json, const std::string& key) {
  const std::string at = "\"" + key + "\":";
  const size_t from = json.find(at);
  if (from == std::string::npos) return "";
  size_t i = from + at.size();
  if (i < json.size() && json[i] == '"') {
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    for (++i; i < json.size() && json[i] != '"'; ++i)
      if (json[i] == '\\') ++i;
    return json.substr(from + at.size(), i + 1 - from - at.size());
  }
  // For flat values only: an object or array would be cut at its first comma or brace.
  const size_t end = json.find_first_of(",}", i);
  return json.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

Feed::Feed(std::string port, size_t capacity, Clock clock)
    : port_(std::move(port)), capacity_(std::max<size_t>(capacity, 1)), clock_(std::move(clock)) {
  // Lies a full gap back, so that the first value wakes the pages at once.
  pageLead_ = clock_() - kPageGap;
  status_ = formats::StatusJson(RecordingStatus::Stopped, port_, plat::Now());
}

void Feed::ValueAccepted(plat::TDateTime when, const std::string& value, double frequency) {
  const Value v{when, offsets_.At(when), value, frequency, clock_()};
  Waking waking;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    CountUnlogged();
    Entry& e = NextEntry();
    e.type.clear();
    e.value = v;
    last_ = v;
    valued_ = true;
    unlogged_ = true;
    // With a gap of 1000 ms and 50 early, a value 960 ms after the last lead is a lead itself, one
    // 940 ms after is not.
    const bool lead = v.arrived - pageLead_ >= kPageGap - kPageEarly;
    const bool timed = pageUnwoken_;
    if (lead) pageLead_ = v.arrived;
    pageUnwoken_ = !lead;
    afterLead_ = lead;
    waking = WakingFor(lead);
    // The first value held back changes the relay's wait from open-ended to timed, so the relay is
    // woken for that even when no stream is marked.
    if (pageUnwoken_ && !timed) waking.full = waking.full || relayWaiting_;  // its timer
  }
  Wake(waking);
}

void Feed::ValueLogged(const std::string&, double, int64_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.logged;
  unlogged_ = false;
}

// The recorder tells a value logged right after it was accepted: one still untold when
// the next message comes was not logged.
void Feed::CountUnlogged() {
  if (unlogged_) ++counts_.notLogged;
  unlogged_ = false;
}

void Feed::ValueRefused(RefusedLine why) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++(why == RefusedLine::Gate ? counts_.gated : counts_.unreadable);
}

std::string Feed::FrequencyText(const Value& v) {
  return formats::FrequencyMessage(v.when, v.utcOffsetMinutes, v.line, v.frequency);
}

void Feed::SetStatus(RecordingStatus status, const std::string& why) {
  std::string message = formats::StatusJson(status, port_, plat::Now(), why);
  Waking waking;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    CountUnlogged();
    status_ = message;
    state_ = status;
    Entry& e = NextEntry();
    e.type = "status";
    e.data = std::move(message);
    waking = WakingFor(true);
  }
  Wake(waking);
}

void Feed::StatusChanged(RecordingStatus status) {
  SetStatus(status, "");
}

void Feed::RecordingEnded(const std::string& why) {
  SetStatus(RecordingStatus::Stopped, why);
}

void Feed::ClockNoted(const std::string& text) {
  Put("note", "{\"time\":" + formats::JsonString(plat::IsoLocalTime(plat::Now())) +
                  ",\"text\":" + formats::JsonString(text) + "}");
}

void Feed::Put(const std::string& type, const std::string& data) {
  Waking waking;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (type == "gridtime") {
      gridtime_ = data;
    } else if (type == "event") {
      events_.push_back(data);
      if (events_.size() > kLastEvents) events_.pop_front();
      // JsonField leaves the quotes on, so they are compared too; whatever is not a rise counts as
      // a drop.
      ++(JsonField(data, "direction") == "\"rise\"" ? counts_.rises : counts_.drops);
    } else if (type == "note") {
      note_ = data;
    }
    Entry& e = NextEntry();
    e.type = type;
    e.data = data;
    // A grid time behind a held value does not wake the pages: it goes with that value when the
    // relay's timer runs out.
    const bool forPages = type != "gridtime" || afterLead_ || !pageUnwoken_;
    waking = WakingFor(forPages);
  }
  Wake(waking);
}

void Feed::LogStarted(const std::string& name, const std::string&) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_ = name;
}

Feed::Entry& Feed::NextEntry() {
  // With 4 places id 5 lands in slot 0, over id 1. The old strings stay in the entry, so the
  // caller has to set type itself.
  const size_t slot = (next_ - 1) % capacity_;
  if (slot == messages_.size()) messages_.emplace_back();
  Entry& e = messages_[slot];
  e.id = next_++;
  return e;
}

uint64_t Feed::FirstKept() const {
  // With 4 places and next_ at 7 this is 7 - 4 = 3, so ids 3 to 6 are kept; before the first
  // message it equals next_.
  return next_ - std::min<uint64_t>(next_ - 1, capacity_);
}

// The streams are woken through the relay: the recorder wakes one thread at most, and
// with no stream waiting makes no system call.
Feed::Waking Feed::WakingFor(bool forPages) {
  const Waking w{fullWaiting_ > 0, forPages && secondWaiting_ > 0};
  if (!w.full && !w.seconds) return {};
  wakeFull_ = wakeFull_ || w.full;
  wakeSeconds_ = wakeSeconds_ || w.seconds;
  // A relay that is not waiting needs no signal: it tests the marks before it sleeps.
  return {relayWaiting_, false};
}

void Feed::Wake(Waking waking) {
  if (waking.full) relay_.notify_one();
}

void Feed::Relay() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!closed_) {
    relayWaiting_ = true;
    // Values the pages' streams were not woken for: theirs a second after the last that was.
    const bool timing = pageUnwoken_;
    // The last condition ends a wait of the wrong kind; the loop then starts the other one.
    const auto pred = [&] {
      return closed_ || wakeFull_ || wakeSeconds_ || pageUnwoken_ != timing;
    };
    if (timing) {
      if (!relay_.wait_until(lock, pageLead_ + kPageGap, pred)) {
        pageUnwoken_ = false;
        wakeSeconds_ = true;
      }
    } else {
      relay_.wait(lock, pred);
    }
    relayWaiting_ = false;
    // Taken and cleared together under the lock, so a mark set during the notifying below is left
    // for the next round.
    const bool full = wakeFull_, seconds = wakeSeconds_;
    wakeFull_ = wakeSeconds_ = false;
    lock.unlock();
    if (full) every_.notify_all();
    if (seconds) second_.notify_all();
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
    s.state = state_;
    s.gridtime = gridtime_;
    s.events.assign(events_.begin(), events_.end());
    s.note = note_;
    s.log = log_;
    s.counts = counts_;
    s.next = next_;
  }
  if (valued) {
    s.frequency = FrequencyText(last);
    s.when = last.when;
    s.offset = last.utcOffsetMinutes;
    s.hz = last.frequency;
  }
  return s;
}

Feed::Cursor Feed::Follow(bool full) {
  Cursor c;
  c.full = full;
  std::lock_guard<std::mutex> lock(mutex_);
  c.next = next_;
  // A gap back, so that the stream's first value goes out at once.
  c.sent = clock_() - kPageGap;
  if (!relayThread_.joinable() && !closed_) relayThread_ = std::thread([this] { Relay(); });
  return c;
}

// Something for the cursor: any message (a page's stream holds what it cannot send yet).
bool Feed::Ready(const Cursor& c) const {
  return closed_ || c.next < FirstKept() || c.next < next_;
}

// The values held: the last with the least and greatest of them, then the newest grid
// time.
void Feed::SendHeld(Cursor& c, std::vector<FeedMessage>& out, TimePoint now) {
  if (c.open) {
    Value v;
    v.when = c.when;
    v.utcOffsetMinutes = c.offset;
    v.line = c.line;
    v.frequency = c.hz;
    std::string text = FrequencyText(v);
    // Takes off the closing brace so that two more fields fit in the object.
    text.pop_back();
    text += ",\"least_hz\":" + HzText(c.least) + ",\"greatest_hz\":" + HzText(c.greatest) + "}";
    // Id 0, which no message in the ring has, as this one may stand for several values.
    out.push_back({0, "frequency", std::move(text)});
    c.open = false;
    c.sent = now;
  }
  if (!c.gridtime.empty()) {
    out.push_back({0, "gridtime", std::move(c.gridtime)});
    // A moved-from string need not be empty, and the test above relies on its being so.
    c.gridtime.clear();
  }
}

void Feed::Take(Cursor& c, const Entry& e, std::vector<FeedMessage>& out, TimePoint now) {
  if (c.full) {
    out.push_back({e.id, e.type.empty() ? "frequency" : e.type,
                   e.type.empty() ? FrequencyText(e.value) : e.data});
    return;
  }
  if (e.type == "gridtime") {
    c.gridtime = e.data;
    if (!c.open) SendHeld(c, out, now);  // no value held to go with
    return;
  }
  if (!e.type.empty()) {  // a state, an event, a note: now, after what came before it
    SendHeld(c, out, now);
    out.push_back({e.id, e.type, e.data});
    return;
  }
  const double hz = e.value.frequency;
  if (!c.open) {  // after a second without a value sent it goes at once, else when it is over
    c.open = true;
    c.least = c.greatest = hz;
    // Last sent at 10.000 s: a value at 10.960 goes at once, one at 10.400 is held until 11.000.
    // If that is 50.01 and 49.99 follows at 10.700, one message gives 49.99 with both as its
    // bounds.
    const bool quiet = e.value.arrived - c.sent >= kPageGap - kPageEarly;
    c.closes = quiet ? e.value.arrived : c.sent + kPageGap;
  }
  c.when = e.value.when;
  c.offset = e.value.utcOffsetMinutes;
  c.line = e.value.line;
  c.hz = hz;
  c.least = std::min(c.least, hz);
  c.greatest = std::max(c.greatest, hz);
}

Feed::Read Feed::Wait(Cursor& c, std::vector<FeedMessage>& out, steady_clock::time_point until) {
  std::vector<Entry> got;
  for (;;) {
    got.clear();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!(c.open && clock_() >= c.closes)) {
        const steady_clock::time_point end = c.open && c.closes < until ? c.closes : until;
        size_t& waiting = c.full ? fullWaiting_ : secondWaiting_;
        // Raised under the lock before sleeping: WakingFor passes over a kind of stream whose
        // count is 0.
        ++waiting;
        (c.full ? every_ : second_).wait_until(lock, end, [&] { return Ready(c); });
        --waiting;
      }
      if (closed_) return Read::Closed;
      // Has to come before the copying: slots that were overwritten hold newer messages.
      if (c.next < FirstKept()) return Read::Behind;
      for (; c.next < next_; ++c.next) got.push_back(messages_[(c.next - 1) % capacity_]);
    }
    const size_t before = out.size();
    const steady_clock::time_point now = clock_();
    for (const Entry& e : got) Take(c, e, out, now);
    if (c.open && now >= c.closes) SendHeld(c, out, now);
    // A page's stream may have only held values so far, and then goes round again until they are
    // due. On a timeout they stay in the cursor for the next call.
    if (out.size() > before) return Read::Messages;
    if (now >= until) return Read::Timeout;
  }
}

bool Feed::Join(const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t& mine = clients_[client];
  if (closed_ || streams_ >= kMaxStreams || mine >= kMaxStreamsPerClient) {
    // The lookup above made an entry; a refused client with no stream must not leave it behind.
    if (mine == 0) clients_.erase(client);
    return false;
  }
  ++mine;
  ++streams_;
  return true;
}

// Call once for each Join that gave true; a further call could free a place still in use.
void Feed::Leave(const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(client);
  if (it == clients_.end()) return;
  if (--it->second == 0) clients_.erase(it);
  if (streams_ > 0) --streams_;
}

void Feed::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so that a thread between its test and its sleep cannot miss it.
    closed_ = true;
  }
  every_.notify_all();
  second_.notify_all();
  relay_.notify_all();
}

Feed::~Feed() {
  Close();
  // Relay uses the members until it returns. Threads in the other methods must be out before the
  // destructor runs.
  if (relayThread_.joinable()) relayThread_.join();
}

}  // namespace web
