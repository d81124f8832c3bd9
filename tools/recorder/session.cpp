#include "tools/recorder/session.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/numtext.h"
#include "platform/stopsignal.h"

RecordSession::RecordSession(std::ostream& err) : view_(err) {
  SetHandOver(&handOver_);
  state_.XMax = 2;  // the window's defaults
  state_.YMin = 49.5;
  state_.YMax = 50.5;
  comm_.OnRxChar = [this](TObject*, int count) { live_.RxChar(count); };
  comm_.OnDeviceLost = [this](TObject*, const ECommError& e) { live_.DeviceLost(e.what()); };
  comm_.OnHandlerError = [this](TObject*, std::exception_ptr e) {
    view_.Report(ExceptionMessage(e));
  };
}

RecordSession::~RecordSession() {
  comm_.Close();
  SetHandOver(nullptr);
}

namespace {
std::string WithMeaning(const ECommError& e) {
  std::string text = plat::Trim(e.what());
  if (e.ErrorCode > 0) text += ": " + std::system_category().message(e.ErrorCode);
  return text;
}
}  // namespace

bool RecordSession::Start(const std::string& port) {
  try {
    live_.Start(port);
    return true;
  } catch (const ECommError& e) {
    view_.Line("cannot open " + port + " (" + WithMeaning(e) + ")");
  } catch (const std::exception& e) {
    view_.Line("cannot start recording from " + port + " (" + e.what() + ")");
  }
  // A port that did not open leaves no header-only log behind.
  if (live_.LogOpen()) {
    std::string name = live_.LogFileName();
    live_.FileClose();
    std::error_code ec;
    std::filesystem::remove(name, ec);
  }
  comm_.Close();
  return false;
}

void RecordSession::Run(const std::function<bool()>& stop) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const milliseconds second(LiveRecorder::kTickMs);
  const milliseconds early(5);  // a wait that ends a little early still counts
  auto next = Clock::now() + second;
  while (!stop()) {
    auto now = Clock::now();
    if (now + early >= next) {
      live_.Tick();
      next = std::max(next + second, now + second / 2);  // no burst after a stall
    }
    // Rounded up, so that the wait does not end just before the second and spin.
    auto wait = std::chrono::ceil<milliseconds>(next - Clock::now()).count();
    handOver_.WaitForMessage(static_cast<int>(std::clamp<long long>(wait, 1, LiveRecorder::kTickMs)));
  }
}

int RunRecorder(const RecordOptions& options, std::ostream& err) {
  if (!options.dir.empty()) {
    std::error_code ec;
    std::filesystem::current_path(options.dir, ec);
    if (ec) {
      err << "tavrolin-record: cannot record into " << options.dir << ": " << ec.message()
          << std::endl;
      return 1;
    }
  }
  RecordSession session(err);
  if (!session.Start(options.port)) return 1;
  session.Run(plat::StopRequested);
  session.Stop();
  return 0;
}
