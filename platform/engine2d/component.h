#pragma once
// The component tree of the 2D game layer.
//
// Life cycle: a component added under a tree that belongs to an attached game
// loads once (`onLoad`, asynchronous), then mounts at the next lifecycle pass
// of the game (`onMount`), is updated and rendered while mounted, and is
// unmounted (`onRemove`) when removed. Moving a mounted component to another
// parent is a removal followed by a mount; it never loads again.
//
// Adds, removes, moves and priority changes requested during a pass are
// applied between passes (before and after the update of each frame), so a
// traversal never sees its child list change under it.
//
// Children are kept in ascending priority; equal priorities keep the order in
// which they were mounted. Components are owned by `std::shared_ptr`.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine2d/vector2.h"
#include "platform/runtime/future.h"

namespace engine::gfx { class Canvas; }

namespace engine::e2d {

class Game;

class Component : public std::enable_shared_from_this<Component> {
 public:
  using Ptr = std::shared_ptr<Component>;

  explicit Component(int priority = 0);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // ---- life cycle, overridden by components
  // Runs once, when the component first joins an attached game; awaited
  // before its mount (and so before its first update).
  virtual Future<void> onLoad();
  // Each time the component joins the mounted tree.
  virtual void onMount() {}
  // Each time the component leaves the mounted tree (children first).
  virtual void onRemove() {}
  virtual void update(double /*dt*/) {}
  virtual void render(gfx::Canvas& /*canvas*/) {}
  // Own update, then the children's trees in order.
  virtual void updateTree(double dt);
  // Own render, then the children's trees in order.
  virtual void renderTree(gfx::Canvas& canvas);
  // The game's size changed (also called once before each mount).
  virtual void onGameResize(Vector2 /*size*/) {}

  // ---- tree
  // Adds `child` (moving it from another parent if it has one). The future
  // completes when the child has loaded, with its load error if it failed.
  Future<void> add(Ptr child);
  // Removes a child of this component (mounted or still waiting to mount).
  void remove(const Ptr& child);
  void remove(Component& child);
  void removeAll();
  void removeFromParent();

  // The parent this component is mounted in, or waiting to mount in.
  Component* parent() const { return _pendingParent ? _pendingParent : _parent; }
  // Mounted children in draw and update order.
  const std::vector<Ptr>& children() const { return _children; }
  bool hasChildren() const { return !_children.empty(); }
  template <class T>
  void forEachChild(auto&& fn) const {
    for (const auto& c : _children) {
      if (auto* t = dynamic_cast<T*>(c.get())) fn(*t);
    }
  }

  bool isLoading() const { return _load == LoadState::loading; }
  bool isLoaded() const { return _load == LoadState::loaded; }
  bool isMounted() const { return _mounted; }
  // A removal was requested and is applied at the next lifecycle pass.
  bool isRemoving() const { return _removeRequested; }
  std::exception_ptr loadError() const { return _loadError; }
  // Complete when the component has loaded, respectively mounted.
  Future<void> loaded();
  Future<void> mounted();

  int priority() const { return _priority; }
  // Re-sorts the parent's children at the next lifecycle pass.
  void setPriority(int priority);

  // The game this component is part of (mounted or waiting), or null.
  Game* findGame() const;

  // ---- hit testing and coordinates (positioned components override)
  virtual bool containsLocalPoint(Vector2 /*point*/) const { return false; }
  // Maps a point from the parent's space into this component's; nothing
  // when the transform cannot be inverted.
  virtual std::optional<Vector2> parentToLocal(Vector2 point) const { return point; }
  virtual Vector2 localToParent(Vector2 point) const { return point; }
  // Cheaper than a dynamic_cast in the per-frame walks up the tree.
  virtual const class PositionComponent* asPositioned() const { return nullptr; }
  // A world: the root of world coordinates.
  virtual bool isWorld() const { return false; }
  // False for components drawn by someone else (a world is drawn by its camera).
  virtual bool rendersWithParent() const { return true; }

  // Starts a draw of children only (for components that override renderTree).
  void renderChildren(gfx::Canvas& canvas);
  void updateChildren(double dt);

 private:
  friend class Game;
  enum class LoadState { notStarted, loading, loaded, failed };

  void attachToGame(Game& game);
  void startLoad();
  void finishLoad(std::exception_ptr error);
  void mountInto(Component& parent, Game& game);
  void unmountTree();
  void mountTree(Game& game);
  void sortChildrenIfNeeded();
  void dropPending(Component& child);

  int _priority;
  uint64_t _order = 0;  // mount sequence among siblings
  Component* _parent = nullptr;         // mounted in
  Component* _pendingParent = nullptr;  // waiting to mount in (also for moves)
  std::vector<Ptr> _children;
  std::vector<Ptr> _pending;  // added, not yet mounted
  LoadState _load = LoadState::notStarted;
  std::exception_ptr _loadError;
  bool _mounted = false;
  bool _removeRequested = false;
  bool _needsSort = false;
  bool _hasRemovedChildren = false;
  std::vector<Completer<void>> _loadWaiters;
  std::vector<Completer<void>> _mountWaiters;
};

}  // namespace engine::e2d
