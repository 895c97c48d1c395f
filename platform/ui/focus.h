#pragma once
// Focus and keys. A key event goes first to the global keyboard handlers (the
// most recently added first; one that returns true consumes it), then to the
// primary focus and each of its ancestors.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/embed/app_root.h"
#include "platform/ui/element.h"
#include "platform/ui/keys.h"
#include "platform/ui/notifier.h"

namespace engine::ui {

enum class KeyEventResult {
  handled,
  ignored,
  // Stops the walk up the focus chain but reports the key as unused, so the
  // window's input method still turns it into text.
  skipRemainingHandlers,
};

class FocusManager;

class FocusNode : public ChangeNotifier {
 public:
  explicit FocusNode(std::string debugLabel = {});
  ~FocusNode() override;

  std::function<KeyEventResult(FocusNode&, const KeyEvent&)> onKeyEvent;
  bool canRequestFocus = true;
  // Tab passes over it (a game view that takes the keys while pointed at).
  bool skipTraversal = false;
  std::string debugLabel;

  // Before the node is in the tree the request waits until it is.
  void requestFocus();
  void unfocus();
  bool hasPrimaryFocus() const;
  // This node or one below it has the primary focus.
  bool hasFocus() const;
  Element* context() const { return _element; }
  FocusNode* parentNode() const;

 private:
  friend class FocusManager;
  friend class FocusState;
  void attach(FocusManager* m, Element* e);
  void detach();
  FocusManager* _manager = nullptr;
  Element* _element = nullptr;
  bool _pendingRequest = false;
  bool _hadFocus = false;
};

// What receives committed text while it holds the focus (editable text).
class TextInputClient {
 public:
  virtual ~TextInputClient() = default;
  virtual void insertText(const std::string& utf8) = 0;
};

class FocusManager {
 public:
  FocusManager() = default;
  ~FocusManager();
  FocusNode* primaryFocus() const { return _primary; }

  int addGlobalHandler(std::function<bool(const KeyEvent&)> handler);
  void removeGlobalHandler(int id);

  // Routes a key; true when something used it. A key nothing used goes to
  // the traversal (Tab and Shift+Tab), then to the fallback handlers.
  bool dispatchKey(const KeyEvent& e);

  // Moves the focus to the next (or the previous) control in reading order
  // among those a pointer could reach now: a control under a modal barrier
  // or on a hidden page is passed over. Wraps around; false when there is none.
  bool moveFocus(bool forward);
  // The controls Tab reaches now, in reading order.
  std::vector<FocusNode*> traversalOrder() const;
  // Handlers for keys nothing else used (Escape closes the top route); the
  // last added is asked first.
  int addFallbackHandler(std::function<bool(const KeyEvent&)> handler);
  void removeFallbackHandler(int id);
  // Focus rings show after the keyboard moved the focus, until a pointer press.
  bool highlight() const { return _highlight; }
  // Whether the node is in this manager's tree now.
  bool isAttached(const FocusNode* n) const { return std::find(_nodes.begin(), _nodes.end(), n) != _nodes.end(); }
  void setHighlight(bool on);
  // Hands committed text to the focused text input, if any.
  bool dispatchText(const std::string& utf8);
  TextInputClient* textInputClient() const;
  bool isTextInputFocused() const { return textInputClient() != nullptr; }

  // Keys held down now, and modifier tests over them.
  bool isPressed(LogicalKey k) const { return _held.count(k.keyval) > 0; }
  bool isControlPressed() const;
  bool isShiftPressed() const;
  bool isMetaPressed() const;
  bool isAltPressed() const;
  const std::set<uint32_t>& heldKeys() const { return _held; }
  void clearHeldKeys() { _held.clear(); }

 private:
  friend class FocusNode;
  void setPrimary(FocusNode* n);
  void notifyChains(FocusNode* a, FocusNode* b);
  FocusNode* _primary = nullptr;
  struct Handler {
    int id;
    std::function<bool(const KeyEvent&)> fn;
  };
  std::vector<Handler> _handlers;
  std::vector<Handler> _fallbacks;
  int _nextId = 1;
  std::set<uint32_t> _held;
  std::vector<FocusNode*> _nodes;  // attached nodes, in attach order
  bool _highlight = false;
};

// Puts a focus node in the tree (its own when none is given).
class Focus : public StatefulView {
 public:
  Focus(V c, FocusNode* n = nullptr) : child(std::move(c)), node(n) {}
  V child;
  FocusNode* node;
  bool autofocus = false;
  std::function<KeyEventResult(FocusNode&, const KeyEvent&)> onKeyEvent;
  std::function<void(bool)> onFocusChange;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class FocusState : public ViewState<Focus> {
 public:
  void initState() override;
  void didUpdateView(const Focus& old) override;
  void dispose() override;
  V build(BuildContext&) override { return view().child; }
  FocusNode& node() { return view().node ? *view().node : _own; }

 private:
  void attachNode();
  FocusNode _own;
  FocusNode* _attached = nullptr;
  Subscription _sub;
  bool _had = false;
};

}  // namespace engine::ui
