// The serial port component: opens a serial device by name, sets its line, reads what
// has arrived and reports device events on the main thread.
//
// Use (the main window holds one `TComm Comm1;`):
//
//   TQtHandOver handOver;            // once at program start, on the main thread
//   SetHandOver(&handOver);          // (serial/qthandover.h); before the first Open
//
//   Comm1.SetBaudRate(br4800);
//   Comm1.SetMonitorEvents(kAllCommEvents);
//   Comm1.OnRxChar = [this](TObject* sender, int count) { Comm1RxChar(sender, count); };
//   Comm1.OnDeviceLost = [this](TObject*, const ECommError& e) { Comm1DeviceLost(e.what()); };
//   Comm1.OnHandlerError = [](TObject*, std::exception_ptr e) {   // optional
//     plat::ShowMessage(ExceptionMessage(e));
//   };
//
//   Comm1.SetDeviceName("Com4");     // "ComN" is /dev/ttyS(N-1); paths are used as typed
//   Comm1.Open();                    // raises ECommError
//   ... in OnRxChar: n = Comm1.Read(buffer, std::min(count, Comm1.ReadBufSize()));
//   Comm1.Close();                   // never raises; returns at once
//
// Handlers run on the main thread through the installed hand-over, one at a time. An
// exception that a handler lets out goes to OnHandlerError when assigned, otherwise to
// the hand-over's HandlerError (a message box); reception goes on. A device that goes
// away while open (a USB adapter pulled out) is reported once through OnDeviceLost; no
// further events come until Close and a new Open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/errors.h"
#include "serial/classes.h"
#include "serial/commobjs.h"
#include "serial/commplatform.h"
#include "serial/handover.h"

enum TBaudrate : uint8_t {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum TParity : uint8_t { paNone, paOdd, paEven, paMark, paSpace };
enum TStopbits : uint8_t { sb10, sb15, sb20 };
enum TDatabits : uint8_t { da4, da5, da6, da7, da8 };
enum TFlowControl : uint8_t { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
enum TCommOption : uint8_t {
  coParityCheck,
  coDsrSensitivity,
  coIgnoreXOff,
  coErrorChar,
  coNullStrip
};
enum TCommEventType : uint8_t {
  evBreak,
  evCts,
  evDsr,
  evError,
  evRing,
  evRlsd,
  evRxChar,
  evRxFlag,
  evTxEmpty
};

// A set of enumeration values, bit n standing for the value with ordinal n.
template <typename E, typename Bits>
class TSmallSet {
 public:
  constexpr TSmallSet() = default;
  constexpr TSmallSet(std::initializer_list<E> items) {
    for (E e : items) FBits |= Bit(e);
  }
  static constexpr TSmallSet FromBits(Bits bits) {
    TSmallSet s;
    s.FBits = bits;
    return s;
  }
  constexpr Bits ToBits() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  TSmallSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  TSmallSet& Exclude(E e) {
    FBits &= static_cast<Bits>(~Bit(e));
    return *this;
  }
  friend constexpr bool operator==(TSmallSet a, TSmallSet b) { return a.FBits == b.FBits; }
  friend constexpr bool operator!=(TSmallSet a, TSmallSet b) { return a.FBits != b.FBits; }
  friend constexpr TSmallSet operator+(TSmallSet a, TSmallSet b) {
    return FromBits(static_cast<Bits>(a.FBits | b.FBits));
  }

 private:
  static constexpr Bits Bit(E e) { return static_cast<Bits>(1u << static_cast<unsigned>(e)); }
  Bits FBits = 0;
};

using TCommOptions = TSmallSet<TCommOption, uint8_t>;
using TCommEventTypes = TSmallSet<TCommEventType, uint16_t>;
inline constexpr TCommEventTypes kAllCommEvents = TCommEventTypes::FromBits(0x01FF);

class ECommError;

// Event properties; a handler is assigned when the function is set.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCommRxCharEvent = std::function<void(TObject* Sender, int Count)>;
using TCommErrorEvent = std::function<void(TObject* Sender, int Errors)>;
// An error a handler let out, on the main thread.
using TCommHandlerErrorEvent = std::function<void(TObject* Sender, std::exception_ptr Error)>;
// The open device went away; Reason is "Error accessing specified device" with the
// system's code (EIO, 5, for a device that was unplugged or hung up).
using TCommDeviceLostEvent = std::function<void(TObject* Sender, const ECommError& Reason)>;

class ECommError : public plat::Exception {
 public:
  ECommError(const std::string& message, int32_t code)
      : plat::Exception(message), ErrorCode(code) {}
  int32_t ErrorCode;
};

// The error as RaiseCommError raises it: Msg followed by " (Error: <Code>) ".
ECommError MakeCommError(const std::string& Msg, int32_t Code);
[[noreturn]] void RaiseCommError(const std::string& Msg, int32_t Code);

class TCustomComm;

class TCommEventChars : public TPersistent {
 public:
  explicit TCommEventChars(TCustomComm* AOwner);
  const char* ClassName() const override { return "TCommEventChars"; }
  // Copies the five characters from another TCommEventChars without applying them.
  void CopyFrom(const TPersistent& Source) override;
  // Index 1 to 5: XonChar, XoffChar, ErrorChar, EofChar, EvtChar. Stores the character
  // and applies the line settings of the owner (which raises while open and refused).
  void SetEventChar(int Index, char Value);

  TCustomComm* Owner() const { return FOwner; }
  char XonChar() const { return FXonChar; }
  char XoffChar() const { return FXoffChar; }
  char ErrorChar() const { return FErrorChar; }
  char EofChar() const { return FEofChar; }
  char EvtChar() const { return FEvtChar; }
  void SetXonChar(char Value) { SetEventChar(1, Value); }
  void SetXoffChar(char Value) { SetEventChar(2, Value); }
  void SetErrorChar(char Value) { SetEventChar(3, Value); }
  void SetEofChar(char Value) { SetEventChar(4, Value); }
  void SetEvtChar(char Value) { SetEventChar(5, Value); }

 private:
  TCustomComm* FOwner;
  char FXonChar = 17;
  char FXoffChar = 19;
  char FErrorChar = 0;
  char FEofChar = 0;
  char FEvtChar = 0;
};

// The thread that waits for device events while the port is open and hands each
// notification to the main thread. It keeps itself alive while it runs (the component
// and the running thread share it), so a Close after it has ended is harmless.
class TCommEventThread : public TObject, public std::enable_shared_from_this<TCommEventThread> {
 public:
  using TSignalEvent = std::function<void(TObject* Sender, uint32_t EventMask)>;
  struct THooks {
    TSignalEvent OnSignal;                              // a device notification
    std::function<void(int Code)> OnLost;               // the device went away
    std::function<void(std::exception_ptr)> OnFailure;  // a hook above raised
  };

  // Starts watching `AHandle` for `Events` and starts the thread. Called by Open.
  static std::shared_ptr<TCommEventThread> Create(TCommPlatform& Platform, THandle AHandle,
                                                  TCommEventTypes Events, THandOver& HandOver,
                                                  THooks Hooks);
  ~TCommEventThread() override;
  const char* ClassName() const override { return "TCommEventThread"; }

  // Wakes the thread and asks it to end; returns at once. Once Stop has returned, no
  // hook is called any more.
  void Stop();
  bool Terminated() const { return FTerminated; }
  // Waits up to `timeoutMs` for the thread to end; true when it has.
  bool WaitForEnd(int timeoutMs);
  // The device's event bits for a set of event types.
  static uint32_t EventMaskFor(TCommEventTypes Events);

 private:
  TCommEventThread(THandle AHandle, THandOver& HandOver, THooks Hooks);
  void EventLoop();
  void DoNotify();
  void DoLost();
  void Fail(std::exception_ptr error);

  // The device the thread was made for; the waiter holds what it waits on.
  [[maybe_unused]] THandle FCommHandle;
  TSimpleEvent FWaitEvent;
  uint32_t FEventMask = 0;
  int FLostCode = 0;
  THooks FHooks;
  THandOver& FHandOver;
  std::unique_ptr<TCommEventWaiter> FWaiter;
  std::atomic<bool> FTerminated{false};
  std::mutex FEndLock;
  std::condition_variable FEnded;
  bool FFinished = false;
};

class TCustomComm : public TComponent {
 public:
  explicit TCustomComm(TComponent* AOwner = nullptr);
  // A component on another platform layer (tests).
  TCustomComm(TComponent* AOwner, TCommPlatform& Platform);
  ~TCustomComm() override;  // closes the port first
  const char* ClassName() const override { return "TCustomComm"; }

  void Open();
  void Close();
  // Reads the bytes that have arrived, at most Count, and returns at once with their
  // number (0 when none are waiting). The read is finished when Read returns.
  int Read(void* Buffer, int Count);
  bool Enabled() const { return FHandle != kInvalidHandle; }

  const std::string& DeviceName() const { return FDeviceName; }
  void SetDeviceName(const std::string& Value);
  int32_t ReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int32_t Value) { FReadTimeout = Value; }
  int32_t WriteTimeout() const { return FWriteTimeout; }
  void SetWriteTimeout(int32_t Value) { FWriteTimeout = Value; }
  int32_t ReadBufSize() const { return FReadBufSize; }
  void SetReadBufSize(int32_t Value);
  int32_t WriteBufSize() const { return FWriteBufSize; }
  void SetWriteBufSize(int32_t Value);
  TCommEventTypes MonitorEvents() const { return FMonitorEvents; }
  void SetMonitorEvents(TCommEventTypes Value);
  TBaudrate BaudRate() const { return FBaudRate; }
  void SetBaudRate(TBaudrate Value);
  TParity Parity() const { return FParity; }
  void SetParity(TParity Value);
  TStopbits Stopbits() const { return FStopbits; }
  void SetStopbits(TStopbits Value);
  TDatabits Databits() const { return FDatabits; }
  void SetDatabits(TDatabits Value);
  TCommEventChars& EventChars() { return FEventChars; }
  const TCommEventChars& EventChars() const { return FEventChars; }
  TCommOptions Options() const { return FOptions; }
  void SetOptions(TCommOptions Value);
  TFlowControl FlowControl() const { return FFlowControl; }
  void SetFlowControl(TFlowControl Value);

  TNotifyEvent OnBreak;
  TNotifyEvent OnCts;
  TNotifyEvent OnDsr;
  TCommErrorEvent OnError;
  TNotifyEvent OnRing;
  TNotifyEvent OnRlsd;
  TCommRxCharEvent OnRxChar;
  TNotifyEvent OnRxFlag;
  TNotifyEvent OnTxEmpty;
  TCommHandlerErrorEvent OnHandlerError;
  TCommDeviceLostEvent OnDeviceLost;

  THandle Handle() const { return FHandle; }
  // The device control block as last written to the device.
  const TDCB& DCB() const { return FDCB; }
  // The thread started by the last Open (null before the first).
  const std::shared_ptr<TCommEventThread>& EventThread() const { return FEventThread; }

 protected:
  friend class TCommEventChars;
  virtual void CreateHandle();
  void DestroyHandle();
  void EnsureClosed();
  void Lock() { FCriticalSection.Enter(); }
  void Unlock() { FCriticalSection.Leave(); }
  void UpdateDataControlBlock();
  void ApplyFlowControl(TDCB& ADCB);
  void UpdateCommTimeouts();
  void HandleCommEvents(TObject* Sender, uint32_t EventMask);
  TCommPlatform& Platform() { return FPlatform; }

  THandle FHandle = kInvalidHandle;

 private:
  void DispatchStatus(uint32_t EventMask, const TCommStatus& Status);
  void DeviceLost(int Code);
  void ReportHandlerError(std::exception_ptr Error);

  TCommPlatform& FPlatform;
  TDCB FDCB;
  std::string FDeviceName = "Com2";
  TCriticalSection FCriticalSection;
  int32_t FReadTimeout = 1000;
  int32_t FWriteTimeout = 1000;
  int32_t FReadBufSize = 4096;
  int32_t FWriteBufSize = 2048;
  TCommEventTypes FMonitorEvents = kAllCommEvents;
  TBaudrate FBaudRate = br9600;
  TParity FParity = paNone;
  TStopbits FStopbits = sb10;
  TDatabits FDatabits = da8;
  std::shared_ptr<TCommEventThread> FEventThread;
  TCommEventChars FEventChars{this};
  TCommOptions FOptions;
  TFlowControl FFlowControl = fcDefault;
};

// The component as the main window uses it; its properties are those of TCustomComm.
class TComm : public TCustomComm {
 public:
  using TCustomComm::TCustomComm;
  const char* ClassName() const override { return "TComm"; }
};
