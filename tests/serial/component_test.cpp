// The component's properties, setters, opening steps, errors and device control block,
// against the scripted device.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "serial/commint.h"
#include "tests/serial/fakeplatform.h"

namespace {

class CommTest : public ::testing::Test {
 protected:
  CommTest() { SetHandOver(&handOver); }
  ~CommTest() override {
    // The thread is fetched before Close, and the shared pointer keeps the object alive so that
    // its end can be checked afterwards. The hand-over is unset last, because the component may
    // need it until then and handOver is destroyed right after this body.
    std::shared_ptr<TCommEventThread> thread = comm.EventThread();
    comm.Close();
    if (thread) {
      EXPECT_TRUE(handOver.EndThread(thread));
    }
    SetHandOver(nullptr);
  }
  // The flags must be in place before Open, since Open builds the control block from what the
  // driver reports at that moment.
  void OpenWithDriverFlags(uint32_t flags) {
    fake.driverState.Flags = flags;
    comm.Open();
  }
  // Members are destroyed in reverse order, so the fake and the hand-over must stay declared
  // before comm, whose destructor may still close the port.
  TFakePlatform fake;
  TRecordingHandOver handOver;
  TComm comm{nullptr, fake};
};

// Runs `action` and returns the ECommError it raised.
ECommError CommErrorOf(const std::function<void()>& action) {
  // Only ECommError is caught here; any other exception leaves the function and reaches the test
  // itself.
  try {
    action();
  } catch (const ECommError& e) {
    return e;
  }
  // ADD_FAILURE records the failure but does not leave the function, so a placeholder with code 0
  // is returned and the caller's comparisons still run.
  ADD_FAILURE() << "no ECommError raised";
  return ECommError("", 0);
}

// The blank after the closing bracket belongs to the message, which is why the expected texts in
// the tables below end with one too.
TEST(CommError, MessageCarriesTheCodeWithItsBlanks) {
  ECommError e = CommErrorOf([] { RaiseCommError("Port already assigned (open)", -1); });
  EXPECT_STREQ("Port already assigned (open) (Error: -1) ", e.what());
  EXPECT_EQ(-1, e.ErrorCode);
  e = CommErrorOf([] { RaiseCommError("Read error", 9); });
  EXPECT_STREQ("Read error (Error: 9) ", e.what());
  EXPECT_EQ(9, e.ErrorCode);
}

TEST_F(CommTest, NewComponentIsClosedWithItsDefaults) {
  EXPECT_FALSE(comm.Enabled());
  EXPECT_EQ(kInvalidHandle, comm.Handle());
  EXPECT_EQ("Com2", comm.DeviceName());
  EXPECT_EQ(1000, comm.ReadTimeout());
  EXPECT_EQ(1000, comm.WriteTimeout());
  EXPECT_EQ(4096, comm.ReadBufSize());
  EXPECT_EQ(2048, comm.WriteBufSize());
  EXPECT_EQ(0x01FF, comm.MonitorEvents().ToBits());
  EXPECT_EQ(br9600, comm.BaudRate());
  EXPECT_EQ(paNone, comm.Parity());
  EXPECT_EQ(sb10, comm.Stopbits());
  EXPECT_EQ(da8, comm.Databits());
  EXPECT_TRUE(comm.Options().Empty());
  EXPECT_EQ(fcDefault, comm.FlowControl());
  const TCommEventChars& chars = comm.EventChars();
  EXPECT_EQ(&comm, chars.Owner());
  // Building both strings from character lists keeps the zero characters, so all five are
  // compared. A C string would end at the first zero.
  EXPECT_EQ(std::string({17, 19, 0, 0, 0}),
            std::string({chars.XonChar(), chars.XoffChar(), chars.ErrorChar(), chars.EofChar(),
                         chars.EvtChar()}));
  EXPECT_FALSE(comm.OnRxChar || comm.OnError || comm.OnBreak || comm.OnTxEmpty);
  EXPECT_EQ(nullptr, comm.EventThread());
}

TEST_F(CommTest, OpenAppliesTimeoutsLineSettingsAndQueueSizes) {
  comm.Open();
  EXPECT_TRUE(comm.Enabled());
  // In Win32, the largest interval together with zero read totals makes a read return at once with
  // whatever has already arrived. The component's own ReadTimeout of 1000 is therefore not what
  // the device is given.
  EXPECT_EQ(kMaxDword, fake.timeouts.ReadIntervalTimeout);
  EXPECT_EQ(0u, fake.timeouts.ReadTotalTimeoutConstant + fake.timeouts.ReadTotalTimeoutMultiplier +
                    fake.timeouts.WriteTotalTimeoutConstant +
                    fake.timeouts.WriteTotalTimeoutMultiplier);
  ASSERT_EQ(1u, fake.statesSet.size());
  EXPECT_EQ(9600u, fake.statesSet[0].BaudRate);
  EXPECT_EQ(4096, fake.inQueue);
  EXPECT_EQ(2048, fake.outQueue);
  ASSERT_NE(nullptr, comm.EventThread());
  EXPECT_FALSE(comm.EventThread()->Terminated());
}

TEST_F(CommTest, OpenWhileOpenRaisesAndStartsNoSecondThread) {
  comm.Open();
  auto first = comm.EventThread();
  ECommError e = CommErrorOf([&] { comm.Open(); });
  EXPECT_STREQ("Port already assigned (open) (Error: -1) ", e.what());
  EXPECT_EQ(-1, e.ErrorCode);
  EXPECT_TRUE(comm.Enabled());
  // One entry in masks stands for one started event thread, so a single entry and the unchanged
  // thread pointer show that the refused Open left the running thread alone.
  EXPECT_EQ(1u, fake.masks.size());
  EXPECT_EQ(first, comm.EventThread());
}

// One row of the table: arrange makes one step of Open fail in the fake, and the other fields give
// the error text, its code, and whether the port counts as open and its thread has started
// afterwards.
struct OpenFailure {
  const char* name;
  std::function<void(TFakePlatform&)> arrange;
  const char* message;
  int32_t code;
  bool openAfter;
  bool threadStarted;
};

class OpenFailureTest : public CommTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, RaisesTheTextWithTheCodeAndLeavesTheStateOfTheTable) {
  GetParam().arrange(fake);
  ECommError e = CommErrorOf([&] { comm.Open(); });
  EXPECT_STREQ(GetParam().message, e.what());
  EXPECT_EQ(GetParam().code, e.ErrorCode);
  EXPECT_EQ(GetParam().openAfter, comm.Enabled());
  EXPECT_EQ(GetParam().threadStarted ? 1u : 0u, fake.masks.size());
}

// The rows follow two outcomes. A failure to get a usable handle leaves the component closed with
// no thread. A failure in timeouts, line state or queues comes later, so the port stays open with
// its thread running and the caller still has to close it. Codes such as 22 come from the device,
// while -1 is used where the component itself refuses.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenFailureTest,
    ::testing::Values(OpenFailure{"Missing", [](TFakePlatform& f) { f.openError = 2; },
                                  "Error accessing specified device (Error: 2) ", 2, false, false},
                      OpenFailure{"NotACharDevice", [](TFakePlatform& f) { f.charDevice = false; },
                                  "Invalid device handle, access denied (Error: -1) ", -1, false,
                                  false},
                      OpenFailure{"Timeouts", [](TFakePlatform& f) { f.timeoutsError = 22; },
                                  "Error updating CommTimeouts (Error: 22) ", 22, true, true},
                      OpenFailure{"State", [](TFakePlatform& f) { f.setStateError = 22; },
                                  "Error updating DataControlBlock (Error: 22) ", 22, true, true},
                      OpenFailure{"Queues", [](TFakePlatform& f) { f.setupError = 12; },
                                  "Error initializing Read/Write Buffers (Error: 12) ", 12, true,
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Close does nothing on a component that is not enabled, so Open has to give the handle back
// itself before raising, or nobody would.
TEST_F(CommTest, NonCharDeviceIsClosedBeforeTheError) {
  fake.charDevice = false;
  EXPECT_THROW(comm.Open(), ECommError);
  EXPECT_EQ(1, fake.closes);
}

TEST_F(CommTest, CloseOnClosedDoesNothingAndDestroyClosesAnOpenPort) {
  comm.Close();
  EXPECT_EQ(0, fake.closes);
  {
    // Leaving this block destroys `other` without a call to Close, so the one close counted
    // afterwards comes from its destructor.
    TComm other(nullptr, fake);
    other.Open();
    auto thread = other.EventThread();
    EXPECT_EQ(0, fake.closes);
  }
  EXPECT_EQ(1, fake.closes);
}

// Setters refused while open: a property, a value other than the current one, and a check.
struct GuardedSetter {
  // In each row setSame must pass the default value and setOther a different one, since the tests
  // start from a new component. isOther must be false for the default, or the check after a
  // refusal would prove nothing.
  const char* name;
  std::function<void(TComm&)> setSame;
  std::function<void(TComm&)> setOther;
  std::function<bool(const TComm&)> isOther;
};

class GuardedSetterTest : public CommTest, public ::testing::WithParamInterface<GuardedSetter> {};

// The setter has to compare values before it checks for an open port, otherwise setting the same
// value would raise as well. A refused change leaves the old value in place.
TEST_P(GuardedSetterTest, WhileOpenSameValueDoesNothingOtherValueRaises) {
  comm.Open();
  EXPECT_NO_THROW(GetParam().setSame(comm));
  ECommError e = CommErrorOf([&] { GetParam().setOther(comm); });
  EXPECT_STREQ("Port already assigned (open) (Error: -1) ", e.what());
  EXPECT_FALSE(GetParam().isOther(comm));
  EXPECT_TRUE(comm.Enabled());
}

TEST_P(GuardedSetterTest, WhileClosedStores) {
  GetParam().setOther(comm);
  EXPECT_TRUE(GetParam().isOther(comm));
}

// The DeviceName row differs only in the case of one letter, so "com2" counts as another name than
// "Com2" and is refused while open.
INSTANTIATE_TEST_SUITE_P(
    Table, GuardedSetterTest,
    ::testing::Values(GuardedSetter{"DeviceName", [](TComm& c) { c.SetDeviceName("Com2"); },
                                    [](TComm& c) { c.SetDeviceName("com2"); },
                                    [](const TComm& c) { return c.DeviceName() == "com2"; }},
                      GuardedSetter{"ReadBufSize", [](TComm& c) { c.SetReadBufSize(4096); },
                                    [](TComm& c) { c.SetReadBufSize(100); },
                                    [](const TComm& c) { return c.ReadBufSize() == 100; }},
                      GuardedSetter{"WriteBufSize", [](TComm& c) { c.SetWriteBufSize(2048); },
                                    [](TComm& c) { c.SetWriteBufSize(100); },
                                    [](const TComm& c) { return c.WriteBufSize() == 100; }},
                      GuardedSetter{"MonitorEvents",
                                    [](TComm& c) { c.SetMonitorEvents(kAllCommEvents); },
                                    [](TComm& c) { c.SetMonitorEvents({evRxChar}); },
                                    [](const TComm& c) {
                                      return c.MonitorEvents() == TCommEventTypes{evRxChar};
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Line-setting setters: a change while open reaches the device at once.
struct LineSetter {
  // As with the guarded setters, setSame passes the default. dcbShowsOther looks at the control
  // block the fake received, not at the component's property, so it proves that the value reached
  // the device.
  const char* name;
  std::function<void(TComm&)> setSame;
  std::function<void(TComm&)> setOther;
  std::function<bool(const TDCB&)> dcbShowsOther;
};

class LineSetterTest : public CommTest, public ::testing::WithParamInterface<LineSetter> {};

TEST_P(LineSetterTest, WhileClosedOnlyStoresTheNextOpenApplies) {
  GetParam().setOther(comm);
  EXPECT_TRUE(fake.statesSet.empty());
  comm.Open();
  ASSERT_EQ(1u, fake.statesSet.size());
  EXPECT_TRUE(GetParam().dcbShowsOther(fake.statesSet.back()));
}

// The count of states sent stays at 1 after the same value and goes to 2 after the other one, so
// an unchanged value costs no call to the device.
TEST_P(LineSetterTest, WhileOpenAppliesAtOnceAndTheSameValueDoesNothing) {
  comm.Open();
  GetParam().setSame(comm);
  EXPECT_EQ(1u, fake.statesSet.size());
  GetParam().setOther(comm);
  ASSERT_EQ(2u, fake.statesSet.size());
  EXPECT_TRUE(GetParam().dcbShowsOther(fake.statesSet.back()));
}

// The new value is stored before the device is asked. The two states counted at the end are the
// one from Open and the refused one: setting the same value again sends nothing, even though the
// device would now accept it.
TEST_P(LineSetterTest, RefusedByTheDeviceRaisesButKeepsTheNewValue) {
  comm.Open();
  fake.setStateError = 22;
  ECommError e = CommErrorOf([&] { GetParam().setOther(comm); });
  EXPECT_STREQ("Error updating DataControlBlock (Error: 22) ", e.what());
  fake.setStateError = 0;
  comm.SetReadTimeout(5);     // no re-apply
  GetParam().setOther(comm);  // already the value: nothing happens
  EXPECT_EQ(2u, fake.statesSet.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineSetterTest,
    ::testing::Values(LineSetter{"BaudRate", [](TComm& c) { c.SetBaudRate(br9600); },
                                 [](TComm& c) { c.SetBaudRate(br4800); },
                                 [](const TDCB& d) { return d.BaudRate == 4800; }},
                      LineSetter{"Parity", [](TComm& c) { c.SetParity(paNone); },
                                 [](TComm& c) { c.SetParity(paMark); },
                                 [](const TDCB& d) { return d.Parity == 3; }},
                      LineSetter{"Stopbits", [](TComm& c) { c.SetStopbits(sb10); },
                                 [](TComm& c) { c.SetStopbits(sb20); },
                                 [](const TDCB& d) { return d.StopBits == 2; }},
                      LineSetter{"Databits", [](TComm& c) { c.SetDatabits(da8); },
                                 [](TComm& c) { c.SetDatabits(da5); },
                                 [](const TDCB& d) { return d.ByteSize == 5; }},
                      LineSetter{"Options", [](TComm& c) { c.SetOptions({}); },
                                 [](TComm& c) { c.SetOptions({coParityCheck}); },
                                 [](const TDCB& d) { return (d.Flags & dcb::fParity) != 0; }},
                      LineSetter{"FlowControl", [](TComm& c) { c.SetFlowControl(fcDefault); },
                                 [](TComm& c) { c.SetFlowControl(fcNone); },
                                 [](const TDCB& d) { return d.Flags == dcb::fBinary; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the line setters, a character setter does not compare first: 17 is already the XonChar,
// yet a second state is sent.
TEST_F(CommTest, EventCharIsReappliedEvenWhenUnchangedButCopyFromIsNot) {
  comm.Open();
  comm.EventChars().SetXonChar(17);
  ASSERT_EQ(2u, fake.statesSet.size());
  comm.EventChars().SetEvtChar('\n');
  ASSERT_EQ(3u, fake.statesSet.size());
  EXPECT_EQ('\n', fake.statesSet.back().EvtChar);

  TCommEventChars other(nullptr);
  other.SetXoffChar(1);  // no owner: stored only
  // CopyFrom takes over all the characters, so EvtChar goes back from the line feed to the 0 held
  // by `other`. It sends nothing, so the device keeps the earlier characters until the next time
  // the settings are applied.
  comm.EventChars().CopyFrom(other);
  EXPECT_EQ(3u, fake.statesSet.size());
  EXPECT_EQ(1, comm.EventChars().XoffChar());
  EXPECT_EQ(0, comm.EventChars().EvtChar());
  // A source that is not a TCommEventChars cannot be copied and raises a conversion error.
  EXPECT_THROW(comm.EventChars().CopyFrom(TPersistent()), plat::EConvertError);
}

// The flag word: flow control, options and the driver's current flags.
struct FlagCase {
  TFlowControl flow;
  TCommOptions options;
  uint32_t driverFlags;
  uint32_t expected;
};

class FlagWordTest : public CommTest, public ::testing::WithParamInterface<FlagCase> {};

// The flow control and options are set while closed, so Open sends exactly one state. The word
// sent must also be the one the component keeps in its own DCB.
TEST_P(FlagWordTest, IsComputedFromFlowControlOptionsAndTheDriversFlags) {
  comm.SetFlowControl(GetParam().flow);
  comm.SetOptions(GetParam().options);
  OpenWithDriverFlags(GetParam().driverFlags);
  ASSERT_EQ(1u, fake.statesSet.size());
  EXPECT_EQ(GetParam().expected, fake.statesSet[0].Flags) << std::hex << GetParam().expected;
  EXPECT_EQ(GetParam().expected, comm.DCB().Flags);
}

// The words use the Win32 DCB bit layout. With fcNone only the binary bit 0x0001 survives from the
// driver, and options add theirs: 0x0001 + 0x0002 for parity + 0x0800 for null stripping gives
// 0x0803. The other modes start from the driver's word. fcCTS turns 0x1011 into 0x2015: the RTS
// field goes from 0x1000 to 0x2000 and the CTS bit 0x0004 is added. fcSoftware adds 0x0300 for
// XON/XOFF in both directions. Option bits the driver had set, as in 0x0CC3, are cleared unless
// the component's options ask for them.
INSTANTIATE_TEST_SUITE_P(
    Table, FlagWordTest,
    ::testing::Values(FlagCase{fcNone, {}, 0x7FFF, 0x0001},
                      FlagCase{fcNone, {coParityCheck, coNullStrip}, 0x7FFF, 0x0803},
                      FlagCase{fcNone, {coDsrSensitivity, coIgnoreXOff, coErrorChar}, 0, 0x04C1},
                      FlagCase{fcDefault, {}, 0x1111, 0x1111},
                      FlagCase{fcDefault, {}, 0x0CC3, 0x0001},  // options the driver had
                      FlagCase{fcCTS, {}, 0x1011, 0x2015},      // RTS on becomes handshake
                      FlagCase{fcDTR, {}, 0x1011, 0x1029},      // DTR on becomes handshake
                      FlagCase{fcSoftware, {}, 0x1011, 0x1311},
                      FlagCase{fcSoftware, {coIgnoreXOff}, 0x1011, 0x1391}));

struct LimitCase {
  int32_t readBufSize;
  uint16_t limit;
};

class XonLimTest : public CommTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(XonLimTest, IsAQuarterOfTheReadBufferInSixteenBits) {
  comm.SetReadBufSize(GetParam().readBufSize);
  comm.Open();
  EXPECT_EQ(GetParam().limit, fake.statesSet.at(0).XonLim);
  EXPECT_EQ(GetParam().limit, fake.statesSet.at(0).XoffLim);
}

// The quarter is an integer division cut to 16 bits: 10 gives 2 and 3 gives 0. 300000 gives 75000,
// which wraps to 75000 - 65536 = 9464, and -8 gives -2, stored as 0xFFFE.
INSTANTIATE_TEST_SUITE_P(Table, XonLimTest,
                         ::testing::Values(LimitCase{4096, 1024}, LimitCase{10, 2}, LimitCase{3, 0},
                                           LimitCase{300000, 9464}, LimitCase{-8, 0xFFFE}));

TEST_F(CommTest, DcbTakesTheLineSettingsAndKeepsWhatTheDriverReported) {
  // The component has no property for these three fields, so they must go back to the driver
  // exactly as it reported them.
  fake.driverState.wReserved = 0x1234;
  fake.driverState.wReserved1 = 0x4321;
  fake.driverState.DCBlength = 77;
  comm.SetBaudRate(br256000);
  comm.SetParity(paSpace);
  comm.SetStopbits(sb15);
  comm.SetDatabits(da4);
  comm.EventChars().SetErrorChar('?');
  comm.EventChars().SetEofChar(26);
  comm.Open();
  const TDCB& d = fake.statesSet.at(0);
  EXPECT_EQ(256000u, d.BaudRate);
  EXPECT_EQ(4, d.Parity);
  EXPECT_EQ(1, d.StopBits);
  EXPECT_EQ(4, d.ByteSize);
  EXPECT_EQ(std::string({17, 19, '?', 26, 0}),
            std::string({d.XonChar, d.XoffChar, d.ErrorChar, d.EofChar, d.EvtChar}));
  EXPECT_EQ(0x1234, d.wReserved);
  EXPECT_EQ(0x4321, d.wReserved1);
  EXPECT_EQ(77u, d.DCBlength);
}

TEST_F(CommTest, DcbKeepsItsPreviousContentsWhenTheStateCannotBeRead) {
  fake.driverState.Flags = 0x1111;
  comm.Open();
  // From here on reading the state fails, so the zero flags set next are not seen. The component
  // reuses the block kept from Open, changes the baud rate in it and sends it without raising an
  // error.
  fake.getStateError = 5;
  fake.driverState.Flags = 0;
  comm.SetBaudRate(br1200);
  EXPECT_EQ(0x1111u, fake.statesSet.back().Flags);
  EXPECT_EQ(1200u, fake.statesSet.back().BaudRate);
}

// A set numbers its events by their position in the enum, whereas the device mask uses the Win32
// EV_ bits. evRxChar is 0x0040 in a set but 0x0001 for the device, and evError with evTxEmpty
// gives 0x0080 + 0x0004 = 0x0084. The full set is 0x01FF in both numberings, so only the smaller
// sets can reveal a mix-up.
TEST(CommSets, EventTypesMapToTheDeviceBitsNotTheirOrdinals) {
  EXPECT_EQ(0x0040, TCommEventTypes{evRxChar}.ToBits());
  EXPECT_EQ(0x0001u, TCommEventThread::EventMaskFor({evRxChar}));
  EXPECT_EQ(0x0040u, TCommEventThread::EventMaskFor({evBreak}));
  EXPECT_EQ(0x01FFu, TCommEventThread::EventMaskFor(kAllCommEvents));
  EXPECT_EQ(0x0084u, TCommEventThread::EventMaskFor({evError, evTxEmpty}));
  EXPECT_EQ(0u, TCommEventThread::EventMaskFor({}));
}

}  // namespace
