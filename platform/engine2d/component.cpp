/*
 * Keeps a tree of components and takes each one through loading, mounting, updating, drawing and
 * removal. Adding a child only parks it in the parent's pending list; in an attached game it is
 * also queued and starts loading, and mountInto later moves it into the real child list. Removing
 * a mounted child likewise sets a flag and queues it, so the lists stay stable while a pass walks
 * them. Parents own children through shared pointers, and children point back with raw ones that
 * must be cleared on every detach.
 */
#include "platform/engine2d/component.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine2d/game.h"

namespace engine::e2d {

namespace {
uint64_t nextMountOrder() {
  static uint64_t order = 0;
  return ++order;
}
}  // namespace

Component::Component(int priority) : _priority(priority) {}

Component::~Component() {
  // Children may be held elsewhere and outlive this parent. The comparison spares a child whose
  // back pointer already names another component.
  for (auto& c : _children) {
    if (c->_parent == this) c->_parent = nullptr;
  }
  for (auto& c : _pending) {
    if (c->_pendingParent == this) c->_pendingParent = nullptr;
  }
}

Future<void> Component::onLoad() { return Future<void>::value(); }

void Component::updateTree(double dt) {
  update(dt);
  updateChildren(dt);
}

void Component::updateChildren(double dt) {
  // Indexing, not iterators: the list only changes between passes, but a
  // component may still hold on to its own shared pointer while updating.
  for (size_t i = 0; i < _children.size(); ++i) {
    Component& c = *_children[i];
    if (c._mounted) c.updateTree(dt);
  }
}

void Component::renderTree(gfx::Canvas& canvas) {
  render(canvas);
  renderChildren(canvas);
}

void Component::renderChildren(gfx::Canvas& canvas) {
  for (size_t i = 0; i < _children.size(); ++i) {
    Component& c = *_children[i];
    if (c._mounted && c.rendersWithParent()) c.renderTree(canvas);
  }
}

Game* Component::findGame() const {
  for (const Component* c = this; c; c = c->parent()) {
    if (auto* g = dynamic_cast<const Game*>(c)) return const_cast<Game*>(g);
  }
  return nullptr;
}

Future<void> Component::add(Ptr child) {
  if (!child || child.get() == this) return Future<void>::error(std::make_exception_ptr(
      std::invalid_argument("a component cannot be added to itself or be null")));
  // Walks up from this component: adding an ancestor would close a loop of owning pointers and
  // make tree walks endless.
  for (Component* a = this; a; a = a->parent()) {
    if (a == child.get()) {
      return Future<void>::error(std::make_exception_ptr(
          std::invalid_argument("a component cannot be added under its own subtree")));
    }
  }
  Component& c = *child;
  if (c._pendingParent == this) return c.loaded();
  if (c._parent == this && !c._pendingParent) {
    c._removeRequested = false;  // re-adding cancels a requested removal
    return c.loaded();
  }
  // A component waits under one parent at a time, so the latest add wins over an earlier one still
  // pending.
  if (c._pendingParent) c._pendingParent->dropPending(c);
  c._pendingParent = this;
  _pending.push_back(child);

  Game* game = findGame();
  if (game && game->isAttached()) {
    // Queued ahead of the descendants that attachToGame appends, so parents come before their
    // children in the queue.
    game->_addQueue.push_back(child);
    c.attachToGame(*game);
  } else if (c._parent && c._mounted) {
    // Moving out of a live tree into one that is not attached: leave the old
    // parent now and wait here.
    c._removeRequested = true;
    if (Game* old = c._parent->findGame()) old->_removeQueue.push_back(child);
  }
  return c.loaded();
}

void Component::dropPending(Component& child) {
  auto it = std::find_if(_pending.begin(), _pending.end(), [&](const Ptr& p) { return p.get() == &child; });
  if (it != _pending.end()) _pending.erase(it);
  if (child._pendingParent == this) child._pendingParent = nullptr;
}

void Component::remove(const Ptr& child) {
  if (child) remove(*child);
}

void Component::remove(Component& child) {
  if (child.parent() == this) child.removeFromParent();
}

void Component::removeAll() {
  // Walks copies, because dropPending and removeFromParent erase from the very lists being
  // emptied.
  auto pending = _pending;
  for (auto& p : pending) dropPending(*p);
  auto children = _children;
  for (auto& c : children) c->removeFromParent();
}

void Component::removeFromParent() {
  if (_pendingParent) {
    // The pending list may hold the last owning pointer, and erasing it would destroy this object
    // in the middle of the call.
    auto keep = shared_from_this();
    _pendingParent->dropPending(*this);
  }
  if (!_parent) return;
  if (_mounted) {
    // The flag keeps a repeated request from queuing the component twice.
    if (_removeRequested) return;
    _removeRequested = true;
    if (Game* game = _parent->findGame()) game->_removeQueue.push_back(shared_from_this());
    return;
  }
  // The parent is not in a live tree: nothing is iterating it.
  auto& list = _parent->_children;
  auto it = std::find_if(list.begin(), list.end(), [&](const Ptr& p) { return p.get() == this; });
  _parent = nullptr;
  if (it != list.end()) list.erase(it);
}

// Only waits: loading starts when the component is attached to a game, so until then the future
// stays open.
Future<void> Component::loaded() {
  if (_load == LoadState::loaded) return Future<void>::value();
  if (_load == LoadState::failed) return Future<void>::error(_loadError);
  Completer<void> c;
  _loadWaiters.push_back(c);
  return c.future();
}

// Completed by mountTree alone; a failed load does not complete these waiters.
Future<void> Component::mounted() {
  if (_mounted) return Future<void>::value();
  Completer<void> c;
  _mountWaiters.push_back(c);
  return c.future();
}

void Component::setPriority(int priority) {
  if (priority == _priority) return;
  _priority = priority;
  Component* p = _parent;
  // A parent already marked needs no second queue entry. One that is not mounted just keeps the
  // mark, and mountTree sorts it later.
  if (!p || p->_needsSort) {
    if (p) p->_needsSort = true;
    return;
  }
  p->_needsSort = true;
  Game* game = p->findGame();
  if (game && p->_mounted) game->_sortQueue.push_back(p->shared_from_this());
}

void Component::sortChildrenIfNeeded() {
  if (!_needsSort) return;
  _needsSort = false;
  std::sort(_children.begin(), _children.end(), [](const Ptr& a, const Ptr& b) {
    // Mount order breaks ties, since std::sort does not keep equal elements in place. Priority and
    // order pairs (1, 5), (0, 7), (1, 3) end as (0, 7), (1, 3), (1, 5).
    return a->_priority != b->_priority ? a->_priority < b->_priority : a->_order < b->_order;
  });
}

void Component::attachToGame(Game& game) {
  startLoad();
  // Children added before the tree had an attached game were never queued, so they are queued
  // here.
  for (auto& p : _pending) {
    game._addQueue.push_back(p);
    p->attachToGame(game);
  }
  for (auto& c : _children) c->attachToGame(game);
}

void Component::startLoad() {
  if (_load != LoadState::notStarted) return;
  // Set before onLoad runs, so a nested attach cannot start the load a second time.
  _load = LoadState::loading;
  Future<void> f;
  try {
    f = onLoad();
  } catch (...) {
    finishLoad(std::current_exception());
    return;
  }
  // An onLoad that returns an empty future counts as loaded at once.
  if (!f.valid()) {
    finishLoad(nullptr);
  } else if (f.isReady()) {
    finishLoad(f.exception());
  } else {
    // A weak pointer lets the component be destroyed while its load is still running; the late
    // result is then dropped.
    std::weak_ptr<Component> self = weak_from_this();
    f.onComplete([self, f] {
      if (auto s = self.lock()) s->finishLoad(f.exception());
    });
  }
}

void Component::finishLoad(std::exception_ptr error) {
  // The list is taken out first because completing a waiter may run code that calls back into this
  // component.
  auto waiters = std::move(_loadWaiters);
  _loadWaiters.clear();
  if (error) {
    _load = LoadState::failed;
    _loadError = error;
    if (Game* g = findGame()) {
      g->onLoadError(*this, error);
    } else {
      Game::reportLoadError(*this, error);
    }
    for (auto& w : waiters) w.completeError(error);
  } else {
    _load = LoadState::loaded;
    for (auto& w : waiters) w.complete();
  }
}

void Component::mountTree(Game& game) {
  _mounted = true;
  _removeRequested = false;
  // Sorted before the children are mounted, so their onMount calls run in priority order.
  sortChildrenIfNeeded();
  if (game.hasSize()) onGameResize(game.size());
  onMount();
  auto waiters = std::move(_mountWaiters);
  _mountWaiters.clear();
  for (auto& w : waiters) w.complete();
  // A copy: onMount of a child may detach a sibling that is not mounted yet.
  auto children = _children;
  for (auto& c : children) {
    if (c->_parent == this && !c->_mounted) c->mountTree(game);
  }
}

void Component::unmountTree() {
  auto children = _children;
  // Children leave before their parent and in reverse order, so onRemove runs while the parent is
  // still mounted.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if ((*it)->_mounted) (*it)->unmountTree();
  }
  onRemove();
  _mounted = false;
}

void Component::mountInto(Component& parent, Game& game) {
  // Leaving the old parent may release its owning pointer; this one keeps the component alive
  // until the new list holds it.
  auto self = shared_from_this();
  if (_parent) {
    // A move: leave the old parent first.
    Component* old = _parent;
    if (_mounted) unmountTree();
    _parent = nullptr;
    old->_hasRemovedChildren = true;
    game.compactChildren(*old);
  }
  parent.dropPending(*this);
  _parent = &parent;
  _removeRequested = false;
  // A fresh number on every mount puts a moved component behind siblings of equal priority.
  _order = nextMountOrder();
  auto& list = parent._children;
  // Comparing with the last child is enough: if the list is sorted, a newcomer of equal or higher
  // priority belongs at the end. After priorities 0 and 5, a 5 just appends while a 3 asks for a
  // sort.
  if (!list.empty() && list.back()->_priority > _priority) {
    parent._needsSort = true;
    game._sortQueue.push_back(parent.shared_from_this());
  }
  list.push_back(self);
  mountTree(game);
}

}  // namespace engine::e2d
