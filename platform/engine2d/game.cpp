#include "platform/engine2d/game.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace engine::e2d {

Game::Game(std::shared_ptr<World> world, std::shared_ptr<Camera> camera)
    : Component(0),
      _world(world ? std::move(world) : std::make_shared<World>()),
      _camera(camera ? std::move(camera) : std::make_shared<Camera>()) {
  if (!_camera->world()) _camera->setWorld(_world);
  // Not attached yet: both wait in the pending list and join on attach.
  add(_world);
  add(_camera);
}

Game::~Game() { *_alive = false; }

void Game::attach(Vector2 size) {
  _size = size;
  _hasSize = true;
  if (_attached) {
    onGameResize(size);
    return;
  }
  _attached = true;
  attachToGame(*this);
  processLifecycleEvents();
}

void Game::detach() {
  if (!_attached) return;
  processLifecycleEvents();
  for (auto& [id, track] : _pointers) track.longTap.cancel();
  _pointers.clear();
  _keysPressed.clear();
  if (_mounted) unmountTree();
  _attached = false;
}

void Game::onGameResize(Vector2 size) {
  _size = size;
  _hasSize = true;
  // Every mounted descendant, parents before children.
  std::vector<Component*> stack;
  for (auto it = _children.rbegin(); it != _children.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Component* c = stack.back();
    stack.pop_back();
    if (!c->_mounted) continue;
    c->onGameResize(size);
    for (auto it = c->_children.rbegin(); it != c->_children.rend(); ++it) stack.push_back(it->get());
  }
}

void Game::tick(double dt) {
  processLifecycleEvents();
  if (!_mounted) return;
  if (maxFrameTime) dt = clampFrameTime(dt, *maxFrameTime);
  const std::optional<double> before = nextDrawStep();
  update(dt);
  processLifecycleEvents();
  _atDrawStep = reachedDrawStep(before, nextDrawStep(), dt);
}

bool Game::reachedDrawStep(std::optional<double> before, std::optional<double> after, double dt) {
  if (!before || !after) return true;
  // Far below any step's length, far above the rounding of a clock summed
  // over a long session. A clock that moved less than dt (a clamped stall)
  // reads as a step: a picture refreshed once too often, never held.
  constexpr double kSlack = 1e-4;
  return !(*after <= *before - dt + kSlack);
}

void Game::compactChildren(Component& parent) {
  if (!parent._hasRemovedChildren) return;
  parent._hasRemovedChildren = false;
  auto& list = parent._children;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Ptr& c) { return c->_parent != &parent; }),
             list.end());
}

void Game::processLifecycleEvents() {
  if (_processing || !_attached) return;
  _processing = true;
  // Each round applies what is ready; mounting a parent can make its
  // children ready, so rounds repeat until nothing moves.
  for (;;) {
    bool progress = false;
    if (!_mounted && _load == LoadState::loaded) {
      mountTree(*this);
      progress = true;
    }

    // The queues are swapped with kept lists rather than moved out, so
    // every list keeps its room: adding and removing effects every few
    // frames allocates nothing.
    std::vector<Ptr>& removes = _removing;
    removes.swap(_removeQueue);
    std::vector<Component*>& touched = _touchedParents;
    touched.clear();
    if (touched.capacity() < 16) touched.reserve(16);  // grown once, not a step at a time
    for (auto& c : removes) {
      if (!c->_removeRequested) continue;
      c->_removeRequested = false;
      Component* p = c->_parent;
      if (!p) continue;
      if (c->_mounted) c->unmountTree();
      c->_parent = nullptr;
      p->_hasRemovedChildren = true;
      touched.push_back(p);
      progress = true;
    }
    for (Component* p : touched) compactChildren(*p);
    removes.clear();

    std::vector<Ptr>& adds = _adding;
    adds.swap(_addQueue);
    std::vector<Ptr>& waiting = _waiting;
    waiting.clear();
    for (auto& c : adds) {
      Component* p = c->_pendingParent;
      if (!p) continue;  // dropped, or already mounted by an earlier entry
      if (c->_load == LoadState::failed) {
        p->dropPending(*c);
        continue;
      }
      if (c->_load != LoadState::loaded || !p->_mounted) {
        waiting.push_back(c);
        continue;
      }
      c->mountInto(*p, *this);
      progress = true;
    }
    adds.clear();
    waiting.insert(waiting.end(), _addQueue.begin(), _addQueue.end());
    _addQueue.swap(waiting);
    waiting.clear();

    if (!progress && _removeQueue.empty()) break;
  }
  std::vector<Ptr>& sorts = _sorting;
  sorts.swap(_sortQueue);
  for (auto& p : sorts) p->sortChildrenIfNeeded();
  sorts.clear();
  _processing = false;
}

void Game::reportLoadError(Component& component, std::exception_ptr error) {
  std::string what = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "engine2d: a component failed to load (%s): %s\n", typeid(component).name(),
               what.c_str());
}

void Game::onLoadError(Component& component, std::exception_ptr error) { reportLoadError(component, error); }

// ---- hit testing

void Game::collectAt(Component& c, Vector2 local, std::vector<Hit>& out) {
  for (size_t i = c._children.size(); i-- > 0;) {
    Component& child = *c._children[i];
    if (!child._mounted || !child.rendersWithParent()) continue;
    if (auto p = child.parentToLocal(local)) collectAt(child, *p, out);
  }
  if (auto* cam = dynamic_cast<Camera*>(&c)) {
    World* w = cam->world();
    bool inside = local.x >= 0 && local.y >= 0 && local.x < cam->viewport.size.x && local.y < cam->viewport.size.y;
    if (w && w->_mounted && inside) collectAt(*w, cam->screenToWorld(local + cam->viewport.position), out);
  }
  if (c.containsLocalPoint(local)) out.push_back({&c, local});
}

std::vector<Game::Hit> Game::componentsAtPoint(Vector2 screen) {
  std::vector<Hit> out;
  if (_mounted) collectAt(*this, screen, out);
  return out;
}

std::optional<Vector2> Game::screenToLocal(const Component& c, Vector2 screen) const {
  std::vector<const Component*> chain;
  const Component* top = &c;
  for (; top && top != this; top = top->_parent) chain.push_back(top);
  if (top != this) return std::nullopt;
  Vector2 p = screen;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Component* node = *it;
    if (node == _world.get()) {
      p = _camera->screenToWorld(p);
      continue;
    }
    auto q = node->parentToLocal(p);
    if (!q) return std::nullopt;
    p = *q;
  }
  return p;
}

}  // namespace engine::e2d
