// Built on the kernel's own termios2 (asm/termbits.h), which cannot be mixed with the C
// library's <termios.h> in one file.
#include "serial/serialport_linux.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "serial/modemwatch_linux.h"

namespace linuxcomm {

// GetCommState and SetCommState copy whole structures between the two types with memcpy, so a
// different size would overrun one of them. Only the size is checked here; the fields must also
// lie in the same order.
static_assert(sizeof(TTermios) == sizeof(termios2), "TTermios mirrors termios2");

// ---------------------------------------------------------------------------------------
// Device names

std::string DevicePath(const std::string& deviceName) {
  if (deviceName.find('/') != std::string::npos) return deviceName;
  const bool comPrefix = deviceName.size() > 3 &&
                         std::tolower(static_cast<unsigned char>(deviceName[0])) == 'c' &&
                         std::tolower(static_cast<unsigned char>(deviceName[1])) == 'o' &&
                         std::tolower(static_cast<unsigned char>(deviceName[2])) == 'm';
  // The limit of 8 characters leaves at most five digits, so stol cannot overflow, and the prefix
  // test ensures at least one. COM3 becomes /dev/ttyS2, since the kernel counts from 0; COM0 has
  // no counterpart and falls through to /dev/COM0.
  if (comPrefix && deviceName.size() <= 8) {
    const std::string digits = deviceName.substr(3);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const long n = std::stol(digits);
      if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  return deviceName.empty() ? deviceName : "/dev/" + deviceName;
}

// ---------------------------------------------------------------------------------------
// Line settings

namespace {
struct TRate {
  uint32_t bps;
  uint32_t code;
};
constexpr TRate kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

uint32_t RateCode(uint32_t bps) {
  for (const TRate& r : kRates)
    if (r.bps == bps) return r.code;
  // BOTHER tells the kernel to take the rate as a plain number from c_ospeed, which SetFraming
  // fills in. 250000, for example, is not in the table and goes this way.
  return BOTHER;
}

uint32_t RateOf(uint32_t code) {
  for (const TRate& r : kRates)
    if (r.code == code) return r.bps;
  return 0;
}

constexpr uint32_t kSizes[] = {CS5, CS6, CS7, CS8};

// The line settings through termios2, or, where the system answers that it has no such
// call (ENOSYS: an emulator such as qemu-user, never a Linux kernel), through the classic
// termios, which holds the standard rates only.
int GetTermios(int fd, termios2& t) {
  if (ioctl(fd, TCGETS2, &t) == 0) return 0;
  if (errno != ENOSYS) return errno;
  termios classic;
  if (ioctl(fd, TCGETS, &classic) != 0) return errno;
  t = termios2{};
  t.c_iflag = classic.c_iflag;
  t.c_oflag = classic.c_oflag;
  t.c_cflag = classic.c_cflag;
  t.c_lflag = classic.c_lflag;
  t.c_line = classic.c_line;
  std::memcpy(t.c_cc, classic.c_cc, std::min(sizeof t.c_cc, sizeof classic.c_cc));
  // The classic structure gives the rate as a code, so the numeric fields are filled from the
  // table. A code the table lacks gives 0.
  t.c_ispeed = t.c_ospeed = RateOf(classic.c_cflag & CBAUD);
  return 0;
}

int SetTermios(int fd, const termios2& t) {
  if (ioctl(fd, TCSETS2, &t) == 0) return 0;
  if (errno != ENOSYS) return errno;
  // The code BOTHER alone does not say which rate is meant, and the number would be lost in the
  // copy below, so the request is refused rather than sent without it.
  if ((t.c_cflag & CBAUD) == BOTHER) return EINVAL;
  termios classic{};
  classic.c_iflag = t.c_iflag;
  classic.c_oflag = t.c_oflag;
  classic.c_cflag = t.c_cflag;
  classic.c_lflag = t.c_lflag;
  classic.c_line = t.c_line;
  std::memcpy(classic.c_cc, t.c_cc, std::min(sizeof t.c_cc, sizeof classic.c_cc));
  return ioctl(fd, TCSETS, &classic) == 0 ? 0 : errno;
}

int CheckDcb(const TDCB& d) {
  const uint32_t f = d.Flags;
  // These ranges also protect SetFraming, which uses ByteSize - 5 and Parity as array indexes.
  // Stop bits depend on the character size because termios has a single flag for them: 1.5 is
  // accepted with 5 data bits only, and 2 with 6 to 8 only.
  const bool framingOk = d.BaudRate != 0 && d.ByteSize >= 5 && d.ByteSize <= 8 && d.Parity <= 4 &&
                         d.StopBits <= 2 && !(d.StopBits == 1 && d.ByteSize != 5) &&
                         !(d.StopBits == 2 && d.ByteSize == 5);
  // Refuses DSR flow control, DTR handshake (0x20 is above kDtrEnable, 0x10) and RTS toggle. Equal
  // XON and XOFF characters matter only when one direction uses them, so two zeros pass while both
  // are off.
  const bool flowOk = !(f & (dcb::fOutxDsrFlow | dcb::fDsrSensitivity)) &&
                      (f & dcb::kDtrControlMask) <= dcb::kDtrEnable &&
                      (f & dcb::kRtsControlMask) != dcb::kRtsToggle &&
                      !((f & (dcb::fOutX | dcb::fInX)) && d.XonChar == d.XoffChar);
  return framingOk && flowOk ? 0 : EINVAL;
}

void MakeRaw(TTermios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                 IUCLC | IXON | IXANY | IXOFF | IMAXBEL | IUTF8);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CLOCAL: the port works without carrier, and a carrier drop does not hang it up.
  t.c_cflag |= CREAD | CLOCAL;
}

void SetFraming(const TDCB& d, TTermios& t) {
  // The old rate, size, parity and stop bits must go first, as the new ones are only or-ed in. A
  // cleared CIBAUD makes the input rate follow the output rate.
  t.c_cflag &= ~(CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  t.c_cflag |= RateCode(d.BaudRate) | kSizes[d.ByteSize - 5];
  t.c_ispeed = t.c_ospeed = d.BaudRate;
  // Indexed by TDCB::Parity. CMSPAR turns odd into mark and even into space, so 3 gives all three
  // flags and 4 leaves PARODD out.
  static constexpr uint32_t kParity[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                         PARENB | CMSPAR};
  t.c_cflag |= kParity[d.Parity];
  if (d.StopBits != 0) t.c_cflag |= CSTOPB;  // with 5 data bits the UART sends 1.5
}

void SetFlow(const TDCB& d, TTermios& t) {
  const uint32_t f = d.Flags;
  // CRTSCTS is one flag for both directions, so asking for either CTS output control or RTS
  // handshake turns on both. TermiosToDcb accordingly reports both when it finds the flag.
  const bool rtsCts = (f & dcb::fOutxCtsFlow) || (f & dcb::kRtsControlMask) == dcb::kRtsHandshake;
  t.c_cflag &= ~CRTSCTS;
  if (rtsCts) t.c_cflag |= CRTSCTS;
  if (f & dcb::fOutX) t.c_iflag |= IXON;
  if (f & dcb::fInX) t.c_iflag |= IXOFF;
  if (f & dcb::fParity) t.c_iflag |= INPCK;
  t.c_cc[VSTART] = static_cast<uint8_t>(d.XonChar);
  t.c_cc[VSTOP] = static_cast<uint8_t>(d.XoffChar);
}
}  // namespace

int DcbToTermios(const TDCB& dcb, TTermios& t) {
  // The check comes before the first change, so a refused block leaves `t` as it was. MakeRaw must
  // run before SetFlow, because it clears IXON, IXOFF and INPCK, which SetFlow sets again where
  // they are wanted.
  if (int error = CheckDcb(dcb)) return error;
  MakeRaw(t);
  SetFraming(dcb, t);
  SetFlow(dcb, t);
  return 0;
}

void TermiosToDcb(const TTermios& t, TDCB& d) {
  const uint32_t code = t.c_cflag & CBAUD;
  // A numeric rate takes precedence over the code; the table is used only when c_ospeed is 0 and
  // the code is not BOTHER.
  d.BaudRate = code == BOTHER || t.c_ospeed != 0 ? t.c_ospeed : RateOf(code);
  // The position in kSizes plus 5 is the number of data bits: CS7 is at index 2 and gives 7.
  d.ByteSize =
      static_cast<uint8_t>(5 + (std::find(std::begin(kSizes), std::end(kSizes), t.c_cflag & CSIZE) -
                                std::begin(kSizes)));
  if (!(t.c_cflag & PARENB))
    d.Parity = 0;
  else if (t.c_cflag & CMSPAR)
    d.Parity = t.c_cflag & PARODD ? 3 : 4;
  else
    d.Parity = t.c_cflag & PARODD ? 1 : 2;
  d.StopBits = !(t.c_cflag & CSTOPB) ? 0 : (t.c_cflag & CSIZE) == CS5 ? 1 : 2;
  d.XonChar = static_cast<char>(t.c_cc[VSTART]);
  d.XoffChar = static_cast<char>(t.c_cc[VSTOP]);

  // `d` is input as well as output: flags that a terminal cannot tell about, such as fNull or
  // fAbortOnError, keep the values the caller put in. Only the bits decided below are cleared.
  uint32_t f = d.Flags & ~(dcb::fParity | dcb::fOutxCtsFlow | dcb::fOutX | dcb::fInX);
  f |= dcb::fBinary;
  if (t.c_iflag & INPCK) f |= dcb::fParity;
  // A terminal still cooked, as the kernel sets up every new one, has IXON on for typing,
  // not as a choice for serial data; only a terminal set up raw tells about XON/XOFF.
  if ((t.c_iflag & IXON) && !(t.c_lflag & ICANON)) f |= dcb::fOutX;
  if (t.c_iflag & IXOFF) f |= dcb::fInX;
  // Without CRTSCTS a remembered handshake is no longer true and is reported as RTS on; the other
  // RTS modes are kept, and GetModemLines may then correct them from the real line.
  const uint32_t rts = f & dcb::kRtsControlMask;
  f &= ~dcb::kRtsControlMask;
  if (t.c_cflag & CRTSCTS)
    f |= dcb::fOutxCtsFlow | dcb::kRtsHandshake;
  else
    f |= rts == dcb::kRtsHandshake ? dcb::kRtsEnable : rts;
  d.Flags = f;
}

// ---------------------------------------------------------------------------------------
// Line-error and modem-line counters (real UARTs and USB adapters; not pseudo-terminals)

namespace {
bool ReadCounters(int fd, serial_icounter_struct& counts) {
  return ioctl(fd, TIOCGICOUNT, &counts) == 0;
}

uint32_t EventBits(const serial_icounter_struct& was, const serial_icounter_struct& now) {
  uint32_t bits = 0;
  // Counters are compared for inequality, not order, so one that wraps round still counts as a
  // change. Several changes between two looks give a single bit.
  if (now.brk != was.brk) bits |= ev::kBreak;
  if (now.frame != was.frame || now.overrun != was.overrun || now.parity != was.parity)
    bits |= ev::kErr;
  if (now.cts != was.cts) bits |= ev::kCts;
  if (now.dsr != was.dsr) bits |= ev::kDsr;
  if (now.dcd != was.dcd) bits |= ev::kRlsd;
  if (now.rng != was.rng) bits |= ev::kRing;
  return bits;
}

int ReadInQueue(int fd, int& count) {
  return ioctl(fd, TIOCINQ, &count) == 0 ? 0 : errno;
}

// Raises or lowers DTR and RTS as the DCB says; where the device has no such lines
// (pseudo-terminals) nothing happens.
void SetModemLines(int fd, uint32_t flags) {
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  // TIOCMBIS raises and TIOCMBIC lowers just the lines named in the argument, so setting DTR does
  // not disturb RTS.
  ioctl(fd, (flags & dcb::kDtrControlMask) == dcb::kDtrEnable ? TIOCMBIS : TIOCMBIC, &dtr);
  const uint32_t rtsControl = flags & dcb::kRtsControlMask;
  if (rtsControl == dcb::kRtsHandshake) return;  // the driver drives RTS
  ioctl(fd, rtsControl == dcb::kRtsEnable ? TIOCMBIS : TIOCMBIC, &rts);
}

void GetModemLines(int fd, uint32_t& flags) {
  int lines = 0;
  // A device that cannot report its lines keeps the DTR and RTS flags that GetCommState started
  // from.
  if (ioctl(fd, TIOCMGET, &lines) != 0) return;
  flags = (flags & ~dcb::kDtrControlMask) | (lines & TIOCM_DTR ? dcb::kDtrEnable : 0);
  if ((flags & dcb::kRtsControlMask) == dcb::kRtsHandshake) return;
  flags = (flags & ~dcb::kRtsControlMask) | (lines & TIOCM_RTS ? dcb::kRtsEnable : 0);
}

TDCB FreshDcb() {
  TDCB d;
  d.Flags = dcb::fBinary | dcb::kDtrEnable | dcb::kRtsEnable;
  return d;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Opening, settings, reading, status

bool TLinuxCommPlatform::ReadErrorCounts(THandle handle, TErrorCounts& counts) {
  serial_icounter_struct now{};
  if (!ReadCounters(handle, now)) return false;
  counts = {static_cast<uint32_t>(now.buf_overrun), static_cast<uint32_t>(now.overrun),
            static_cast<uint32_t>(now.parity), static_cast<uint32_t>(now.frame),
            static_cast<uint32_t>(now.brk)};
  return true;
}

uint32_t TLinuxCommPlatform::ErrorFlags(const TErrorCounts& was, const TErrorCounts& now) {
  uint32_t flags = 0;
  if (now.rxOver != was.rxOver) flags |= ce::kRxOver;
  if (now.overrun != was.overrun) flags |= ce::kOverrun;
  if (now.parity != was.parity) flags |= ce::kRxParity;
  if (now.frame != was.frame) flags |= ce::kFrame;
  if (now.brk != was.brk) flags |= ce::kBreak;
  return flags;
}

int TLinuxCommPlatform::OpenDevice(const std::string& name, THandle& handle) {
  const std::string path = DevicePath(name);
  // O_NOCTTY keeps the port from becoming the program's controlling terminal. O_NONBLOCK lets the
  // open return without waiting for carrier and makes an empty read fail with EAGAIN, which
  // ReadFile turns into 0.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  // Something that is not a terminal is still opened, but gets no lock and no entry in devices_;
  // IsCharDevice tells the caller which it is.
  if (isatty(fd)) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // A port locked by another opener is reported with the same code as one refused through
      // TIOCEXCL.
      const int error = errno == EWOULDBLOCK ? EBUSY : errno;
      close(fd);
      return error;
    }
    ioctl(fd, TIOCEXCL);  // other openers get EBUSY (a privileged one excepted)
    TDevice device;
    // The counts at opening are the baseline, so errors that the driver counted earlier are not
    // reported by the first ClearCommError.
    device.counted = ReadErrorCounts(fd, device.counts);
    std::lock_guard<std::mutex> lock(lock_);
    devices_[fd] = device;
  }
  handle = fd;
  return 0;
}

bool TLinuxCommPlatform::IsCharDevice(THandle handle) {
  return isatty(handle) == 1;
}

void TLinuxCommPlatform::CloseDevice(THandle handle) {
  bool terminal;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The entry is removed before the descriptor is closed. Once closed, the number may be given
    // to another opened device, whose new entry a later erase would delete.
    terminal = devices_.erase(handle) > 0;
  }
  if (terminal) {
    // The event thread may hold the device a moment longer; undo now what only the last
    // close would undo, so the device can be opened again at once and starts empty.
    ioctl(handle, TCFLSH, TCIOFLUSH);
    ioctl(handle, TIOCNXCL);
    flock(handle, LOCK_UN);
  }
  close(handle);
}

int TLinuxCommPlatform::SetupComm(THandle handle, int32_t inQueue, int32_t outQueue) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = devices_.find(handle);
  if (it == devices_.end()) return EBADF;
  if (inQueue < 0 || outQueue < 0) return EINVAL;
  it->second.inQueue = inQueue;
  it->second.outQueue = outQueue;
  return 0;
}

int TLinuxCommPlatform::GetCommState(THandle handle, TDCB& dcb) {
  termios2 t;
  if (int error = GetTermios(handle, t)) return error;
  TTermios settings;
  std::memcpy(static_cast<void*>(&settings), &t, sizeof t);
  // TermiosToDcb fills in only what the terminal knows, so the block starts from the one last set
  // on this handle, or from the defaults. That way fields such as XonLim or ErrorChar come back as
  // they were given.
  TDCB d = FreshDcb();
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = devices_.find(handle);
    if (it != devices_.end() && it->second.stateSet) d = it->second.lastSet;
  }
  TermiosToDcb(settings, d);
  GetModemLines(handle, d.Flags);
  dcb = d;
  return 0;
}

int TLinuxCommPlatform::SetCommState(THandle handle, const TDCB& dcb) {
  // The current settings are read first and changed in place, so whatever DcbToTermios does not
  // touch is written back unaltered.
  termios2 t;
  if (int error = GetTermios(handle, t)) return error;
  TTermios settings;
  std::memcpy(static_cast<void*>(&settings), &t, sizeof t);
  if (int error = DcbToTermios(dcb, settings)) return error;
  std::memcpy(&t, &settings, sizeof t);
  if (int error = SetTermios(handle, t)) return error;
  SetModemLines(handle, dcb.Flags);
  // Remembered only after the terminal accepted the settings, so a refused block never shows up in
  // a later GetCommState.
  std::lock_guard<std::mutex> lock(lock_);
  TDevice& device = devices_[handle];
  device.lastSet = dcb;
  device.stateSet = true;
  device.stripNull = (dcb.Flags & dcb::fNull) != 0;
  return 0;
}

int TLinuxCommPlatform::SetCommTimeouts(THandle handle, const TCommTimeouts& timeouts) {
  // The one supported combination is an interval of all bits set with both totals zero, which
  // means a read returns at once with what is there. VMIN and VTIME of 0 express the same for a
  // terminal. Any other combination gives EINVAL, though a failure to read the settings is
  // reported first.
  const bool atOnce = timeouts.ReadIntervalTimeout == kMaxDword &&
                      timeouts.ReadTotalTimeoutMultiplier == 0 &&
                      timeouts.ReadTotalTimeoutConstant == 0;
  termios2 t;
  if (int error = GetTermios(handle, t)) return error;
  if (!atOnce) return EINVAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return SetTermios(handle, t);
}

int TLinuxCommPlatform::ReadFile(THandle handle, void* buffer, int32_t count, int& error) {
  if (count < 0) {
    error = EINVAL;
    return -1;
  }
  ssize_t n;
  do n = read(handle, buffer, static_cast<size_t>(count));
  while (n < 0 && errno == EINTR);
  // An empty input queue is not an error for the caller: it gets 0 bytes.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) n = 0;
  if (n < 0) {
    error = errno;
    return -1;
  }
  bool stripNull;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = devices_.find(handle);
    stripNull = it != devices_.end() && it->second.stripNull;
  }
  // Zero bytes are squeezed out in place, so the result can be smaller than what was read: the
  // bytes 41 00 42 give 2. A read of zero bytes only gives 0, the same as when nothing is waiting.
  if (stripNull) {
    char* bytes = static_cast<char*>(buffer);
    n = std::remove(bytes, bytes + n, '\0') - bytes;
  }
  return static_cast<int>(n);
}

int TLinuxCommPlatform::ClearCommError(THandle handle, TCommStatus& status) {
  int waiting = 0;
  if (int error = ReadInQueue(handle, waiting)) return error;
  uint32_t flags = 0;
  TErrorCounts now;
  // The lock covers both reading the counters and storing them as the new baseline. Otherwise two
  // queries at the same time could compare with the same old counts and report one error twice.
  std::lock_guard<std::mutex> lock(lock_);
  auto it = devices_.find(handle);
  if (it != devices_.end() && it->second.counted && ReadErrorCounts(handle, now)) {
    flags = ErrorFlags(it->second.counts, now);
    it->second.counts = now;
  }
  status.Errors = flags;
  status.InQueue = static_cast<uint32_t>(waiting);
  return 0;
}

// ---------------------------------------------------------------------------------------
// The event wait

namespace {
enum TTag : uint32_t { kDeviceTag, kStopTag, kModemTag };
constexpr uint32_t kModemEvents = ev::kCts | ev::kDsr | ev::kRlsd | ev::kRing;

class TLinuxEventWaiter : public TCommEventWaiter {
 public:
  TLinuxEventWaiter(THandle handle, uint32_t mask, THandle stop) : mask_(mask) {
    // A constructor cannot return a code, so a failed setup is kept and the first Wait reports it
    // as Lost.
    setupError_ = Setup(handle, stop);
  }
  ~TLinuxEventWaiter() override {
    modem_.reset();  // before the descriptor it blocks on is closed
    for (int fd : {modemFd_, epoll_, device_})
      if (fd >= 0) close(fd);
  }
  TResult Wait(uint32_t& events, int& error) override;

 private:
  int Setup(THandle handle, THandle stop);
  int Watch(int fd, uint32_t what, TTag tag);
  void StartModemWatch();
  uint32_t CounterEvents(bool& lost);
  int LossCode();

  uint32_t mask_;
  int setupError_ = 0;
  // The value -1 marks what is not open, so the destructor closes just the descriptors Setup
  // obtained, even when it stopped halfway.
  int device_ = -1, epoll_ = -1, modemFd_ = -1;
  bool counters_ = false;
  serial_icounter_struct last_{};
  std::unique_ptr<TBlockingWatcher> modem_;
};

int TLinuxEventWaiter::Watch(int fd, uint32_t what, TTag tag) {
  epoll_event e{};
  e.events = what;
  e.data.u32 = tag;
  return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) == 0 ? 0 : errno;
}

int TLinuxEventWaiter::Setup(THandle handle, THandle stop) {
  // A descriptor of our own: the component may close and reuse its number meanwhile.
  device_ = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (device_ < 0) return errno;
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return errno;
  // Edge-triggered: a wake-up for each arrival, not for bytes that are still unread.
  if (int error = Watch(device_, EPOLLIN | EPOLLET, kDeviceTag)) return error;
  // Level-triggered, unlike the device: the stop event stays ready as long as it is signalled, so
  // one set before Wait begins is still seen. It is never drained here.
  if (int error = Watch(stop, EPOLLIN, kStopTag)) return error;
  // Takes the starting counts for later comparison. Where the device has no counters, only
  // arriving data, loss and the stop event can end a wait.
  counters_ = ReadCounters(device_, last_);
  if (counters_ && (mask_ & kModemEvents)) StartModemWatch();
  return 0;
}

void TLinuxEventWaiter::StartModemWatch() {
  // If the blocking call could not be broken off, destroying the helper could wait forever, so
  // none is started. Line changes are then noticed only when the device itself wakes the wait.
  if (!TBlockingWatcher::CanInterrupt()) return;
  modemFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (modemFd_ < 0 || Watch(modemFd_, EPOLLIN, kModemTag) != 0) return;
  // Translates the event mask into the lines to wait for: kCts with kRing (0x0108) gives TIOCM_CTS
  // | TIOCM_RNG.
  const int lines = (mask_ & ev::kCts ? TIOCM_CTS : 0) | (mask_ & ev::kDsr ? TIOCM_DSR : 0) |
                    (mask_ & ev::kRlsd ? TIOCM_CD : 0) | (mask_ & ev::kRing ? TIOCM_RNG : 0);
  const int fd = device_;
  modem_ = std::make_unique<TBlockingWatcher>(
      [fd, lines] { return ioctl(fd, TIOCMIWAIT, lines) == 0 ? 0 : errno; }, modemFd_);
}

uint32_t TLinuxEventWaiter::CounterEvents(bool& lost) {
  if (!counters_) return 0;
  serial_icounter_struct now{};
  if (!ReadCounters(device_, now)) {
    lost = true;
    return 0;
  }
  const uint32_t bits = EventBits(last_, now);
  // Advancing the baseline makes each change count once, even if the mask then drops its bit.
  last_ = now;
  return bits;
}

int TLinuxEventWaiter::LossCode() {
  int waiting;
  const int error = ReadInQueue(device_, waiting);
  // A hang-up may leave the queue query working, so EIO stands in to keep the reported code from
  // being 0.
  return error != 0 ? error : EIO;
}

TCommEventWaiter::TResult TLinuxEventWaiter::Wait(uint32_t& events, int& error) {
  if (setupError_ != 0) {
    error = setupError_;
    return TResult::Lost;
  }
  for (;;) {
    // At most three descriptors are registered (device, stop, modem), so one call can return
    // everything that is ready.
    epoll_event got[3];
    const int n = epoll_wait(epoll_, got, 3, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return TResult::Lost;
    }
    uint32_t bits = 0;
    bool stopped = false, lost = false, look = false;
    for (int i = 0; i < n; ++i) {
      if (got[i].data.u32 == kStopTag) stopped = true;
      if (got[i].data.u32 == kModemTag) {
        eventfd_t drained;
        // This descriptor is level-triggered, so without emptying it epoll_wait would return at
        // once again and again.
        eventfd_read(modemFd_, &drained);
        look = true;
      }
      if (got[i].data.u32 != kDeviceTag) continue;
      if (got[i].events & (EPOLLHUP | EPOLLERR)) lost = true;
      if (got[i].events & EPOLLIN) bits |= ev::kRxChar;
      // Arriving data also prompts a look at the counters, which is how breaks and line errors are
      // found alongside it.
      look = true;
    }
    // Stopping takes precedence over data or loss found in the same round, and the bits gathered
    // so far are dropped.
    if (stopped) return TResult::Stopped;
    if (look) bits |= CounterEvents(lost);
    if (lost) {
      error = LossCode();
      return TResult::Lost;
    }
    // Wake-ups for events nobody asked for end here with 0 bits and the loop waits again, which
    // keeps the promise that Events never comes with an empty set.
    bits &= mask_;
    if (bits != 0) {
      events = bits;
      return TResult::Events;
    }
  }
}
}  // namespace

std::unique_ptr<TCommEventWaiter> TLinuxCommPlatform::CreateEventWaiter(THandle handle,
                                                                        uint32_t mask,
                                                                        const TEvent& stop) {
  // The stop descriptor is watched without being duplicated, so the event must stay open for as
  // long as the waiter is used.
  return std::make_unique<TLinuxEventWaiter>(handle, mask, stop.Handle());
}

}  // namespace linuxcomm

TCommPlatform& SystemCommPlatform() {
  // Built on the first call and shared by all callers, so every component sees the same table of
  // open devices.
  static linuxcomm::TLinuxCommPlatform platform;
  return platform;
}

void RaiseThreadPriority() {
  // On Linux a thread id given here changes that thread alone, not the whole process; a lower nice
  // value means a higher priority.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -1);  // refused without privilege
}
