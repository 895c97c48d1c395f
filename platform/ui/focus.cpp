#include "platform/ui/focus.h"

#include <algorithm>

#include "platform/ui/ui_root.h"

namespace engine::ui {

FocusNode::FocusNode(std::string label) : debugLabel(std::move(label)) {}

FocusNode::~FocusNode() { detach(); }

void FocusNode::attach(FocusManager* m, Element* e) {
  _manager = m;
  _element = e;
  if (_pendingRequest) {
    _pendingRequest = false;
    requestFocus();
  }
}

void FocusNode::detach() {
  if (_manager && _manager->_primary == this) _manager->setPrimary(nullptr);
  // A node leaving while a descendant holds the focus loses it with them; the
  // descendants detach themselves.
  _manager = nullptr;
  _element = nullptr;
}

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
  if (_manager && hasFocus()) _manager->setPrimary(nullptr);
}

bool FocusNode::hasPrimaryFocus() const { return _manager && _manager->_primary == this; }

bool FocusNode::hasFocus() const {
  if (!_manager) return false;
  for (FocusNode* n = _manager->_primary; n; n = n->parentNode())
    if (n == this) return true;
  return false;
}

FocusNode* FocusNode::parentNode() const {
  if (!_element) return nullptr;
  for (Element* e = _element->parent(); e; e = e->parent()) {
    if (auto* se = dynamic_cast<StatefulElement*>(e))
      if (auto* fs = dynamic_cast<FocusState*>(se->state())) return &fs->node();
  }
  return nullptr;
}

FocusManager::~FocusManager() { _primary = nullptr; }

int FocusManager::addGlobalHandler(std::function<bool(const KeyEvent&)> handler) {
  int id = _nextId++;
  _handlers.push_back({id, std::move(handler)});
  return id;
}

void FocusManager::removeGlobalHandler(int id) {
  for (auto& h : _handlers)
    if (h.id == id) h.fn = nullptr;
}

bool FocusManager::dispatchKey(const KeyEvent& e) {
  LogicalKey k = LogicalKey::of(e.keyval);
  if (e.phase == KeyPhase::Up) _held.erase(k.keyval); else _held.insert(k.keyval);

  bool used = false;
  for (size_t i = 0; i < _handlers.size() && !used; ++i) {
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
    if (r == KeyEventResult::skipRemainingHandlers) return false;
  }
  return false;
}

TextInputClient* FocusManager::textInputClient() const {
  if (!_primary || !_primary->_element) return nullptr;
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
  _primary = n;
  notifyChains(old, n);
}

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
  if (view().onKeyEvent) node().onKeyEvent = view().onKeyEvent;
}

void FocusState::attachNode() {
  if (_attached) _attached->detach();
  _attached = &node();
  _attached->attach(&context().root().focus(), &context());
  if (view().onKeyEvent) _attached->onKeyEvent = view().onKeyEvent;
  _had = _attached->hasFocus();
  _sub = Subscription(_attached, [this] {
    bool has = node().hasFocus();
    if (has == _had) return;
    _had = has;
    if (view().onFocusChange) view().onFocusChange(has);
  });
}

void FocusState::dispose() {
  _sub.cancel();
  if (_attached) _attached->detach();
  _attached = nullptr;
}

}  // namespace engine::ui
