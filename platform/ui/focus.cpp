/*
 * Keeps track of which node holds the keyboard focus and routes keys and committed text by it. The
 * manager holds one primary node and a list of attached nodes. A node's parent is not stored but
 * found by walking up the element tree, and key dispatch, hasFocus() and focus notifications all
 * follow that walk. While the manager lives, the primary changes through setPrimary, which then
 * tells the nodes whose state changed. FocusState ties a node to an element: it attaches the node
 * in initState, before asking for autofocus, and detaches it in dispose.
 */
#include "platform/ui/focus.h"

#include <algorithm>

#include "platform/ui/scroll.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

namespace {
// The key the window system sends for Shift+Tab.
constexpr uint32_t kLeftTab = 0xfe20;
}  // namespace

FocusNode::FocusNode(std::string label) : debugLabel(std::move(label)) {}

FocusNode::~FocusNode() { detach(); }

// Attaching again to the same manager only replaces the element; the search keeps the node from
// being listed twice. A request made before the node had a manager is carried out here, once, and
// canRequestFocus is checked again at that point.
void FocusNode::attach(FocusManager* m, Element* e) {
  if (_manager && _manager != m) detach();
  _manager = m;
  _element = e;
  if (std::find(m->_nodes.begin(), m->_nodes.end(), this) == m->_nodes.end()) m->_nodes.push_back(this);
  if (_pendingRequest) {
    _pendingRequest = false;
    requestFocus();
  }
}

void FocusNode::detach() {
  if (_manager) {
    auto& nodes = _manager->_nodes;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
  }
  // This must run while _manager and _element are still set: the notification finds the ancestors
  // through _element, and they have to learn that the focus has left them.
  if (_manager && _manager->_primary == this) _manager->setPrimary(nullptr);
  // A node leaving while a descendant holds the focus loses it with them; the
  // descendants detach themselves.
  _manager = nullptr;
  _element = nullptr;
}

// A node that may not take the focus drops the request altogether; only a node without a manager
// remembers it for attach().
void FocusNode::requestFocus() {
  if (!canRequestFocus) return;
  if (!_manager) {
    _pendingRequest = true;
    return;
  }
  _manager->setPrimary(this);
}

void FocusNode::unfocus() {
  _pendingRequest = false;
  // hasFocus() also covers descendants, so this clears the focus even when a node below this one
  // holds it.
  if (_manager && hasFocus()) _manager->setPrimary(nullptr);
}

bool FocusNode::hasPrimaryFocus() const { return _manager && _manager->_primary == this; }

bool FocusNode::hasFocus() const {
  if (!_manager) return false;
  // Walks up from the primary node instead of down from this one, so the cost is the depth of the
  // focus chain.
  for (FocusNode* n = _manager->_primary; n; n = n->parentNode())
    if (n == this) return true;
  return false;
}

// The nearest FocusState strictly above this node's own element gives the parent. It is worked out
// on each call, so it follows the tree as it is now; a detached node has no parent.
FocusNode* FocusNode::parentNode() const {
  if (!_element) return nullptr;
  for (Element* e = _element->parent(); e; e = e->parent()) {
    if (auto* se = dynamic_cast<StatefulElement*>(e))
      if (auto* fs = dynamic_cast<FocusState*>(se->state())) return &fs->node();
  }
  return nullptr;
}

FocusManager::~FocusManager() {
  _primary = nullptr;
  // Nodes may outlive the manager. Clearing their pointer keeps their later detach() from reaching
  // into a destroyed object.
  for (auto* n : _nodes) n->_manager = nullptr;
}

int FocusManager::addGlobalHandler(std::function<bool(const KeyEvent&)> handler) {
  int id = _nextId++;
  _handlers.push_back({id, std::move(handler)});
  return id;
}

// Only empties the function, because dispatchKey may be walking the list by index; the empty
// entries are swept out there after the walk.
void FocusManager::removeGlobalHandler(int id) {
  for (auto& h : _handlers)
    if (h.id == id) h.fn = nullptr;
}

bool FocusManager::dispatchKey(const KeyEvent& e) {
  LogicalKey k = LogicalKey::of(e.keyval);
  // The held set is updated before the handlers run, so a handler asking isPressed() sees the key
  // of this very event as already down, or already up.
  if (e.phase == KeyPhase::Up) _held.erase(k.keyval); else _held.insert(k.keyval);

  bool used = false;
  // The most recent handler first: a card over the game takes its Enter
  // before the game's chat sees it. A handler added meanwhile waits for the
  // next key.
  for (size_t i = _handlers.size(); i-- > 0 && !used;) {
    auto fn = _handlers[i].fn;  // a handler may remove itself
    if (fn && fn(e)) used = true;
  }
  _handlers.erase(std::remove_if(_handlers.begin(), _handlers.end(), [](const Handler& h) { return !h.fn; }),
                  _handlers.end());
  if (used) return true;
  for (FocusNode* n = _primary; n; n = n->parentNode()) {
    if (!n->onKeyEvent) continue;
    KeyEventResult r = n->onKeyEvent(*n, e);
    if (r == KeyEventResult::handled) return true;
    // Returning here also skips the Tab traversal and the fallback handlers below.
    if (r == KeyEventResult::skipRemainingHandlers) return false;
  }
  // A release ends here, so Tab moves the focus once per press and fallback handlers don't see
  // releases.
  if (e.phase == KeyPhase::Up) return false;
  // Tab and Shift+Tab (which the window system sends as its own key).
  if ((k == keys::tab || k.keyval == kLeftTab) && !e.control && !e.alt) {
    moveFocus(!(e.shift || k.keyval == kLeftTab));
    return true;
  }
  for (size_t i = _fallbacks.size(); i-- > 0;) {
    auto fn = _fallbacks[i].fn;
    if (fn && fn(e)) return true;
  }
  return false;
}

int FocusManager::addFallbackHandler(std::function<bool(const KeyEvent&)> handler) {
  int id = _nextId++;
  _fallbacks.push_back({id, std::move(handler)});
  return id;
}

void FocusManager::removeFallbackHandler(int id) {
  _fallbacks.erase(std::remove_if(_fallbacks.begin(), _fallbacks.end(), [id](const Handler& h) { return h.id == id; }),
                   _fallbacks.end());
}

// Only the primary node is notified, as its hasFocus() has not changed and setPrimary would stay
// silent.
void FocusManager::setHighlight(bool on) {
  if (_highlight == on) return;
  _highlight = on;
  // The focused control draws its ring, or stops drawing it.
  if (_primary) _primary->notifyListeners();
}

std::vector<FocusNode*> FocusManager::traversalOrder() const {
  struct Entry {
    FocusNode* node;
    Rect rect;
  };
  std::vector<Entry> reachable;
  for (FocusNode* n : _nodes) {
    if (!n->canRequestFocus || n->skipTraversal || !n->_element || !n->_element->mounted()) continue;
    RenderBox* box = n->_element->renderBox();
    UiRoot* root = n->_element->rootOrNull();
    if (!box || !root || box->size().width <= 0 || box->size().height <= 0) continue;
    // Reachable: a press at its centre would land on it.
    Rect r = box->globalRect();
    // A control covered by something else, or scrolled out of sight, fails this test because its
    // box is not on the hit path at its centre.
    if (!root->hitTest(r.center()).contains(box)) continue;
    reachable.push_back({n, r});
  }
  // Reading order: lines from top to bottom (boxes that overlap vertically
  // share a line), each from left to right.
  std::stable_sort(reachable.begin(), reachable.end(),
                   [](const Entry& a, const Entry& b) { return a.rect.top < b.rect.top; });
  std::vector<FocusNode*> out;
  size_t i = 0;
  while (i < reachable.size()) {
    double bottom = reachable[i].rect.bottom;
    size_t j = i + 1;
    // The line grows as boxes join it. With boxes spanning 0 to 20, 10 to 30 and 29 to 50, the
    // second joins as 10 < 19 and moves the bottom to 30; the third starts a new line as 29 < 29
    // fails. The 1 lets boxes that barely touch stay on separate lines.
    while (j < reachable.size() && reachable[j].rect.top < bottom - 1) {
      bottom = std::max(bottom, reachable[j].rect.bottom);
      ++j;
    }
    std::stable_sort(reachable.begin() + long(i), reachable.begin() + long(j),
                     [](const Entry& a, const Entry& b) { return a.rect.left < b.rect.left; });
    for (size_t k = i; k < j; ++k) out.push_back(reachable[k].node);
    i = j;
  }
  return out;
}

bool FocusManager::moveFocus(bool forward) {
  auto order = traversalOrder();
  if (order.empty()) return false;
  auto it = std::find(order.begin(), order.end(), _primary);
  FocusNode* next;
  // With no primary, or one that Tab can't reach, the traversal enters at the near end: the first
  // control going forward, the last going back.
  if (it == order.end()) next = forward ? order.front() : order.back();
  else if (forward) next = std::next(it) == order.end() ? order.front() : *std::next(it);
  else next = it == order.begin() ? order.back() : *std::prev(it);
  _highlight = true;
  // With a single reachable control next may already be the primary, and setPrimary would return
  // early; notifying directly lets it draw its ring.
  if (next == _primary) next->notifyListeners();
  else next->requestFocus();
  // A control in a scrolled list comes into view.
  if (next->_element)
    if (RenderBox* box = next->_element->renderBox()) RenderViewport::ensureVisible(*box);
  return true;
}

TextInputClient* FocusManager::textInputClient() const {
  if (!_primary || !_primary->_element) return nullptr;
  // Starts at the focused node's own element, then goes up, so the nearest enclosing text input
  // receives the text.
  for (Element* e = _primary->_element; e; e = e->parent()) {
    if (auto* se = dynamic_cast<StatefulElement*>(e))
      if (auto* c = dynamic_cast<TextInputClient*>(se->state())) return c;
  }
  return nullptr;
}

bool FocusManager::dispatchText(const std::string& utf8) {
  auto* c = textInputClient();
  if (!c) return false;
  c->insertText(utf8);
  return true;
}

bool FocusManager::isControlPressed() const {
  return isPressed(keys::controlLeft) || isPressed(keys::controlRight);
}
bool FocusManager::isShiftPressed() const { return isPressed(keys::shiftLeft) || isPressed(keys::shiftRight); }
bool FocusManager::isMetaPressed() const {
  return isPressed(keys::metaLeft) || isPressed(keys::metaRight) || isPressed(keys::superLeft) ||
         isPressed(keys::superRight);
}
bool FocusManager::isAltPressed() const { return isPressed(keys::altLeft) || isPressed(keys::altRight); }

void FocusManager::setPrimary(FocusNode* n) {
  if (_primary == n) return;
  FocusNode* old = _primary;
  // Set before the notifications, since hasFocus() reads it and listeners must see the new state.
  _primary = n;
  notifyChains(old, n);
}

// Collects both chains without repeats, then notifies only nodes whose hasFocus() flipped. Moving
// from A to B under a shared parent P visits A, P, B: A loses the focus, B gains it, and P, still
// true, stays quiet.
void FocusManager::notifyChains(FocusNode* a, FocusNode* b) {
  std::vector<FocusNode*> nodes;
  for (FocusNode* n = a; n; n = n->parentNode()) nodes.push_back(n);
  for (FocusNode* n = b; n; n = n->parentNode())
    if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
  for (auto* n : nodes) {
    bool has = n->hasFocus();
    if (has != n->_hadFocus) {
      n->_hadFocus = has;
      n->notifyListeners();
    }
  }
}

// ---------------------------------------------------------------- Focus view

std::unique_ptr<ViewStateBase> Focus::createState() const { return std::make_unique<FocusState>(); }

void FocusState::initState() {
  attachNode();
  if (view().autofocus) node().requestFocus();
}

void FocusState::didUpdateView(const Focus& old) {
  if (old.node != view().node) attachNode();
  // Copied only when set, so a node given by the caller keeps a handler of its own.
  if (view().onKeyEvent) node().onKeyEvent = view().onKeyEvent;
}

void FocusState::attachNode() {
  if (_attached) _attached->detach();
  _attached = &node();
  _attached->attach(&context().root().focus(), &context());
  if (view().onKeyEvent) _attached->onKeyEvent = view().onKeyEvent;
  // Read after attach(), which may have granted a waiting request, and before subscribing. That
  // focus therefore counts as the starting state and does not call onFocusChange, while autofocus,
  // requested later, does.
  _had = _attached->hasFocus();
  _sub = Subscription(_attached, [this] {
    bool has = node().hasFocus();
    // Nodes also notify when only the highlight changes; this keeps those from being reported as
    // focus changes.
    if (has == _had) return;
    _had = has;
    if (view().onFocusChange) view().onFocusChange(has);
  });
}

void FocusState::dispose() {
  // Cancelled first, because detach() may clear the focus and notify, and the view's callback must
  // not run for a state being disposed.
  _sub.cancel();
  if (_attached) _attached->detach();
  _attached = nullptr;
}

}  // namespace engine::ui
