/*
 * Runs a serial port from opening to closing and turns device events into handler calls. Open gets
 * the handle, starts a detached thread and then writes timeouts, line settings and buffer sizes to
 * the device. The thread waits for events and passes each through the hand-over to the main
 * thread, where the component queries the device status and calls the assigned handlers. A valid
 * handle is what counts as open, and setters, dispatch and Close test it. Close marks the thread
 * as terminated before it gives up the handle, which lets late notifications be recognised and
 * dropped.
 */
#include "serial/commint.h"

#include <climits>
#include <thread>

// ---------------------------------------------------------------------------------------
// Errors

ECommError MakeCommError(const std::string& Msg, int32_t Code) {
  return ECommError(Msg + plat::FormatMessage(" (Error: %d) ", Code), Code);
}

void RaiseCommError(const std::string& Msg, int32_t Code) {
  throw MakeCommError(Msg, Code);
}

// ---------------------------------------------------------------------------------------
// Event characters

TCommEventChars::TCommEventChars(TCustomComm* AOwner) : FOwner(AOwner) {}

// The cast gives null for a source of another class, and the base version then raises the
// conversion error.
void TCommEventChars::CopyFrom(const TPersistent& Source) {
  const auto* chars = dynamic_cast<const TCommEventChars*>(&Source);
  if (!chars) {
    TPersistent::CopyFrom(Source);
    return;
  }
  // FOwner is not copied: the characters move, the tie to a component stays. An open port sees
  // them with its next UpdateDataControlBlock.
  FXonChar = chars->FXonChar;
  FXoffChar = chars->FXoffChar;
  FErrorChar = chars->FErrorChar;
  FEofChar = chars->FEofChar;
  FEvtChar = chars->FEvtChar;
}

// Index counts from 1, so 3 picks fields[2], the error character. An index outside 1 to 5 changes
// nothing and does not touch the device; without an owner the character is only stored.
void TCommEventChars::SetEventChar(int Index, char Value) {
  char* const fields[] = {&FXonChar, &FXoffChar, &FErrorChar, &FEofChar, &FEvtChar};
  if (Index < 1 || Index > 5) return;
  *fields[Index - 1] = Value;
  if (FOwner) FOwner->UpdateDataControlBlock();
}

// ---------------------------------------------------------------------------------------
// Event thread

uint32_t TCommEventThread::EventMaskFor(TCommEventTypes Events) {
  // Ordered like TCommEventType, whose ordinal is the index. A new event type needs its bit at the
  // same position, and the loop below must reach it.
  static constexpr uint32_t kBits[] = {ev::kBreak, ev::kCts,    ev::kDsr,    ev::kErr,    ev::kRing,
                                       ev::kRlsd,  ev::kRxChar, ev::kRxFlag, ev::kTxEmpty};
  uint32_t mask = 0;
  // The set {evBreak, evRxChar} has ordinals 0 and 6 and gives kBreak | kRxChar.
  for (unsigned e = evBreak; e <= evTxEmpty; ++e)
    if (Events.Contains(static_cast<TCommEventType>(e))) mask |= kBits[e];
  return mask;
}

TCommEventThread::TCommEventThread(THandle AHandle, THandOver& HandOver, THooks Hooks)
    : FCommHandle(AHandle), FHooks(std::move(Hooks)), FHandOver(HandOver) {}

TCommEventThread::~TCommEventThread() = default;

std::shared_ptr<TCommEventThread> TCommEventThread::Create(TCommPlatform& Platform, THandle AHandle,
                                                           TCommEventTypes Events,
                                                           THandOver& HandOver, THooks Hooks) {
  // The constructor is private, out of reach for std::make_shared, hence the plain new.
  std::shared_ptr<TCommEventThread> self(new TCommEventThread(AHandle, HandOver, std::move(Hooks)));
  // The waiter must exist before the thread starts, because EventLoop uses it without a check. If
  // creating it raises, no thread has been started.
  self->FWaiter = Platform.CreateEventWaiter(AHandle, EventMaskFor(Events), self->FWaitEvent);
  // The running thread holds a reference, so the object lives until its loop is done.
  std::thread([self] {
    RaiseThreadPriority();
    self->EventLoop();
  }).detach();
  return self;
}

void TCommEventThread::Stop() {
  FTerminated = true;  // first, so the woken thread finds it
  FWaitEvent.SetEvent();
}

// The result is that of the predicate, so a thread that has already finished gives true even with
// a timeout of 0.
bool TCommEventThread::WaitForEnd(int timeoutMs) {
  std::unique_lock<std::mutex> lock(FEndLock);
  return FEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FFinished; });
}

void TCommEventThread::EventLoop() {
  try {
    while (!Terminated()) {
      uint32_t events = 0;
      int error = 0;
      const TCommEventWaiter::TResult result = FWaiter->Wait(events, error);
      // Checked again after the wait, since Stop may have come while the thread was blocked in it.
      if (Terminated() || result == TCommEventWaiter::TResult::Stopped) break;
      if (result == TCommEventWaiter::TResult::Lost) {
        FLostCode = error;
        FHandOver.Synchronize([this] { DoLost(); });
        break;  // nothing more comes from this device
      }
      // DoNotify reads the mask from this member, and the next round overwrites it. The loop
      // therefore relies on Synchronize returning only after DoNotify has run.
      FEventMask = events;
      FHandOver.Synchronize([this] { DoNotify(); });
    }
  } catch (...) {
    // Only the hand-over itself can get here (handlers are caught on the main thread);
    // with no way to reach the main thread, the thread ends.
  }
  FWaiter.reset();  // gives up the thread's own descriptors
  // FFinished is set after the waiter is gone, so a true result from WaitForEnd also means that
  // the thread no longer holds the waiter.
  std::lock_guard<std::mutex> lock(FEndLock);
  FFinished = true;
  FEnded.notify_all();
}

// DoNotify and DoLost run on the main thread, where Close runs too: a notification that
// was on its way when the port was closed is dropped here.
void TCommEventThread::DoNotify() {
  if (Terminated()) return;
  try {
    if (FHooks.OnSignal) FHooks.OnSignal(this, FEventMask);
  } catch (...) {
    Fail(std::current_exception());
  }
}

void TCommEventThread::DoLost() {
  if (Terminated()) return;
  try {
    if (FHooks.OnLost) FHooks.OnLost(FLostCode);
  } catch (...) {
    Fail(std::current_exception());
  }
}

// An error gets two chances: the OnFailure hook, or HandlerError if there is none, and then
// HandlerError for whatever the first attempt raised. A component without OnHandlerError uses this
// second step: its hook rethrows the error, which is caught here and handed on.
void TCommEventThread::Fail(std::exception_ptr error) {
  try {
    if (FHooks.OnFailure)
      FHooks.OnFailure(error);
    else
      FHandOver.HandlerError(error);
  } catch (...) {
    try {
      FHandOver.HandlerError(std::current_exception());
    } catch (...) {
      // Nothing is left to tell; the exception must not reach the event loop.
    }
  }
}

// ---------------------------------------------------------------------------------------
// Component: life, opening and closing

TCustomComm::TCustomComm(TComponent* AOwner) : TCustomComm(AOwner, SystemCommPlatform()) {}

// The platform is held by reference and must outlive the component, whose destructor still closes
// the device through it.
TCustomComm::TCustomComm(TComponent* AOwner, TCommPlatform& Platform)
    : TComponent(AOwner), FPlatform(Platform) {}

TCustomComm::~TCustomComm() {
  Close();
}

void TCustomComm::EnsureClosed() {
  // The code -1 stands for a refusal by the component itself, with no system error behind it.
  if (Enabled()) RaiseCommError("Port already assigned (open)", -1);
}

void TCustomComm::CreateHandle() {
  THandle handle = kInvalidHandle;
  if (int error = FPlatform.OpenDevice(FDeviceName, handle))
    RaiseCommError("Error accessing specified device", error);
  // Stored before the check below, because DestroyHandle closes whatever FHandle holds. A device
  // that is refused is thus closed again, and Enabled is false when the error is raised.
  FHandle = handle;
  if (!FPlatform.IsCharDevice(FHandle)) {
    DestroyHandle();
    RaiseCommError("Invalid device handle, access denied", -1);
  }
}

void TCustomComm::DestroyHandle() {
  FPlatform.CloseDevice(FHandle);
  FHandle = kInvalidHandle;
}

void TCustomComm::Open() {
  EnsureClosed();
  CreateHandle();
  // CreateHandle is virtual, and an override may return without a handle; then there is nothing to
  // watch or set.
  if (!Enabled()) return;
  TCommEventThread::THooks hooks;
  // The hooks hold a bare pointer to the component. They depend on Close, which the destructor
  // also calls, to stop the thread before the component is gone.
  hooks.OnSignal = [this](TObject* Sender, uint32_t EventMask) {
    HandleCommEvents(Sender, EventMask);
  };
  hooks.OnLost = [this](int Code) { DeviceLost(Code); };
  hooks.OnFailure = [this](std::exception_ptr Error) { ReportHandlerError(Error); };
  FEventThread =
      TCommEventThread::Create(FPlatform, FHandle, FMonitorEvents, CurrentHandOver(), hooks);
  UpdateCommTimeouts();
  UpdateDataControlBlock();
  if (int error = FPlatform.SetupComm(FHandle, FReadBufSize, FWriteBufSize))
    RaiseCommError("Error initializing Read/Write Buffers", error);
}

// Does not wait for the thread to end. FEventThread keeps its pointer until the next Open, so a
// caller can still use WaitForEnd on it. A second Close finds no handle and does nothing.
void TCustomComm::Close() {
  if (!Enabled()) return;
  if (FEventThread) FEventThread->Stop();
  DestroyHandle();
}

int TCustomComm::Read(void* Buffer, int Count) {
  Lock();
  // Releases the lock on every way out, including the exception raised for a failed read.
  struct TUnlock {
    TCustomComm* comm;
    ~TUnlock() { comm->Unlock(); }
  } unlock{this};
  int error = 0;
  const int n = FPlatform.ReadFile(FHandle, Buffer, Count, error);
  if (n < 0) RaiseCommError("Read error", error);
  return n;
}

// ---------------------------------------------------------------------------------------
// Component: line settings

namespace {
// Indexed by the ordinal of TBaudrate: br4800 is 5 and finds 4800. Both tables must keep the order
// of their enumerations.
constexpr uint32_t kBitsPerSecond[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                       19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr uint8_t kByteSizes[] = {4, 5, 6, 7, 8};

// An ordinal outside the table gives 0, which the device refuses.
template <typename T, size_t N>
T Lookup(const T (&table)[N], unsigned ordinal) {
  return ordinal < N ? table[ordinal] : T{0};
}
}  // namespace

void TCustomComm::UpdateCommTimeouts() {
  TCommTimeouts timeouts;
  timeouts.ReadIntervalTimeout = kMaxDword;  // reads return at once with what has arrived
  if (int error = FPlatform.SetCommTimeouts(FHandle, timeouts))
    RaiseCommError("Error updating CommTimeouts", error);
}

// Works on the flags already in the block. fcNone replaces them all, option flags included, so the
// caller must set the options after this call and not before.
void TCustomComm::ApplyFlowControl(TDCB& ADCB) {
  switch (FFlowControl) {
    case fcNone:
      ADCB.Flags = dcb::fBinary;
      break;
    case fcCTS:  // the RTS field is set, not ORed, so an RTS "on" does not become "toggle"
      ADCB.Flags = (ADCB.Flags & ~dcb::kRtsControlMask) | dcb::fOutxCtsFlow | dcb::kRtsHandshake;
      break;
    case fcDTR:  // likewise DTR "on" does not become the undefined value 3
      ADCB.Flags = (ADCB.Flags & ~dcb::kDtrControlMask) | dcb::fOutxDsrFlow | dcb::kDtrHandshake;
      break;
    case fcSoftware:
      ADCB.Flags |= dcb::fOutX | dcb::fInX;
      break;
    // Keeps the flow control flags as they were read from the device.
    case fcDefault:
      break;
  }
}

// Rebuilds the whole block from the stored properties. While the port is closed it does nothing,
// so setters may be called in any order beforehand and Open applies the result.
void TCustomComm::UpdateDataControlBlock() {
  if (!Enabled()) return;
  // Read first, so that fields and flags not set below keep the device's own values.
  FPlatform.GetCommState(FHandle, FDCB);  // on failure the previous contents stay
  FDCB.BaudRate = Lookup(kBitsPerSecond, FBaudRate);
  FDCB.Parity = FParity;
  FDCB.StopBits = FStopbits;
  FDCB.ByteSize = Lookup(kByteSizes, FDatabits);
  FDCB.XonChar = FEventChars.XonChar();
  FDCB.XoffChar = FEventChars.XoffChar();
  FDCB.ErrorChar = FEventChars.ErrorChar();
  FDCB.EofChar = FEventChars.EofChar();
  FDCB.EvtChar = FEventChars.EvtChar();
  // Both limits are a quarter of the read buffer: 4096 gives 1024. The result fits 16 bits only
  // for buffers below 262144 bytes.
  FDCB.XonLim = static_cast<uint16_t>(FReadBufSize / 4);
  FDCB.XoffLim = static_cast<uint16_t>(FReadBufSize / 4);
  ApplyFlowControl(FDCB);
  // In the order of TCommOption, whose ordinal is the index.
  static constexpr uint32_t kOptionFlags[] = {dcb::fParity, dcb::fDsrSensitivity,
                                              dcb::fTXContinueOnXoff, dcb::fErrorChar, dcb::fNull};
  for (unsigned o = coParityCheck; o <= coNullStrip; ++o) {
    // An option that is off must be cleared explicitly, because its flag may be set in what the
    // device returned.
    if (FOptions.Contains(static_cast<TCommOption>(o)))
      FDCB.Flags |= kOptionFlags[o];
    else
      FDCB.Flags &= ~kOptionFlags[o];
  }
  if (int error = FPlatform.SetCommState(FHandle, FDCB))
    RaiseCommError("Error updating DataControlBlock", error);
}

// ---------------------------------------------------------------------------------------
// Component: setters

void TCustomComm::SetDeviceName(const std::string& Value) {
  // The comparison comes first, so setting the same name again is accepted even while the port is
  // open. The buffer sizes and the event set follow the same rule.
  if (Value == FDeviceName) return;
  EnsureClosed();
  FDeviceName = Value;
}

void TCustomComm::SetReadBufSize(int32_t Value) {
  if (Value == FReadBufSize) return;
  // Must be closed, since SetupComm receives the sizes only during Open.
  EnsureClosed();
  FReadBufSize = Value;
}

void TCustomComm::SetWriteBufSize(int32_t Value) {
  if (Value == FWriteBufSize) return;
  EnsureClosed();
  FWriteBufSize = Value;
}

void TCustomComm::SetMonitorEvents(TCommEventTypes Value) {
  if (Value == FMonitorEvents) return;
  // The waiter gets its event mask when Open creates it, so a change to an open port would not
  // reach it.
  EnsureClosed();
  FMonitorEvents = Value;
}

// Line settings may change while the port is open: this setter and those below store the value and
// rewrite the whole control block. On a closed port the value just waits for Open.
void TCustomComm::SetBaudRate(TBaudrate Value) {
  if (Value == FBaudRate) return;
  FBaudRate = Value;
  UpdateDataControlBlock();
}

void TCustomComm::SetParity(TParity Value) {
  if (Value == FParity) return;
  FParity = Value;
  UpdateDataControlBlock();
}

void TCustomComm::SetStopbits(TStopbits Value) {
  if (Value == FStopbits) return;
  FStopbits = Value;
  UpdateDataControlBlock();
}

void TCustomComm::SetDatabits(TDatabits Value) {
  if (Value == FDatabits) return;
  FDatabits = Value;
  UpdateDataControlBlock();
}

void TCustomComm::SetOptions(TCommOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  UpdateDataControlBlock();
}

void TCustomComm::SetFlowControl(TFlowControl Value) {
  if (Value == FFlowControl) return;
  FFlowControl = Value;
  UpdateDataControlBlock();
}

// ---------------------------------------------------------------------------------------
// Component: event dispatch (main thread)

void TCustomComm::HandleCommEvents(TObject*, uint32_t EventMask) {
  if (!Enabled()) return;  // closed meanwhile: the status would mean nothing
  TCommStatus status;
  // After a failed query a default status is used, so that nothing half filled reaches the
  // handlers.
  if (FPlatform.ClearCommError(FHandle, status) != 0) status = TCommStatus{};
  DispatchStatus(EventMask, status);
}

// Each handler runs from a copy, so it may replace itself; once a handler has closed the
// port, the rest of this notification is dropped.
void TCustomComm::DispatchStatus(uint32_t EventMask, const TCommStatus& Status) {
  auto notify = [&](uint32_t bit, const TNotifyEvent& handler) {
    if (!(EventMask & bit) || !handler || !Enabled()) return;
    TNotifyEvent call = handler;
    call(this);
  };
  // Limited before the cast: a larger number could turn negative and fail the count > 0 test
  // below.
  const int count = Status.InQueue > INT_MAX ? INT_MAX : static_cast<int>(Status.InQueue);
  notify(ev::kBreak, OnBreak);
  notify(ev::kCts, OnCts);
  notify(ev::kDsr, OnDsr);
  // Not done through notify, because this handler takes the error bits as a second argument; the
  // conditions are the same.
  if ((EventMask & ev::kErr) && OnError && Enabled()) {
    TCommErrorEvent call = OnError;
    call(this, static_cast<int>(Status.Errors));
  }
  notify(ev::kRing, OnRing);
  notify(ev::kRlsd, OnRlsd);
  // An empty queue gives no call, which happens when an earlier notification's handler has already
  // read the bytes. The count dates from before the first handler of this round, so Read may
  // return fewer.
  if ((EventMask & ev::kRxChar) && OnRxChar && count > 0 && Enabled()) {
    TCommRxCharEvent call = OnRxChar;
    call(this, count);
  }
  notify(ev::kRxFlag, OnRxFlag);
  notify(ev::kTxEmpty, OnTxEmpty);
}

// Without a handler of its own, the loss is reported like a handler's error.
void TCustomComm::DeviceLost(int Code) {
  const ECommError reason = MakeCommError("Error accessing specified device", Code);
  // The throw is caught in DoLost and takes the path of handler errors. The handle stays open
  // either way until Close is called.
  if (!OnDeviceLost) throw reason;
  TCommDeviceLostEvent call = OnDeviceLost;
  call(this, reason);
}

// Without OnHandlerError the error goes back to the event thread's hand-over.
void TCustomComm::ReportHandlerError(std::exception_ptr Error) {
  // Rethrown into TCommEventThread::Fail, which is the caller and catches it.
  if (!OnHandlerError) std::rethrow_exception(Error);
  TCommHandlerErrorEvent call = OnHandlerError;
  call(this, Error);
}
