#pragma once
// The open flag of a panel over the game screen and the one-shot open
// request; every room's panel state builds on them.
#include "utils/change_notifier.h"

namespace vorthune {

// An overlay state whose open flag opens a panel of the game screen.
class OverlayOpenState : public ChangeNotifier {
 public:
  bool isOpen() const { return _open; }
  void open();
  void close();
  // Clears the flag without telling anyone (the panel closed it already).
  void clearOpenQuietly() { _open = false; }
  int closeCalls = 0;

 private:
  bool _open = false;
};

// A one-shot open request (the skill tree's, the doll tutorial's).
class OpenRequestState : public ChangeNotifier {
 public:
  void request();
  bool takeOpenRequest();
  int finishCalls = 0;

 private:
  bool _requested = false;
};

}  // namespace vorthune
