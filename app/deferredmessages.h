// Messages of live reception. A box shown while a serial notification is being handled
// would hold up reception until someone answers it, so the box is shown only after the
// notification has been handled; while it is open, reception goes on and later errors
// are counted, then summed up in one further box.
#pragma once

#include <QObject>

#include <string>

class DeferredMessages : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void Post(const std::string& text);
  bool Showing() const { return showing_; }

  // While held (a serial notification is being handled, and it processes window
  // messages itself) no box appears; the first release lets it come.
  void Hold() { ++held_; }
  void Release();

  struct Holder {
    explicit Holder(DeferredMessages& m) : messages(m) { messages.Hold(); }
    ~Holder() { messages.Release(); }
    DeferredMessages& messages;
  };

 private:
  void Schedule();
  void ShowPending();

  int held_ = 0;
  bool showing_ = false;
  bool scheduled_ = false;
  bool due_ = false;     // a box waits for the release
  std::string pending_;  // the text of the next box
  int further_ = 0;      // errors since the open box appeared
  std::string latest_;   // the last of those
};
