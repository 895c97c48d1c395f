#pragma once
// Views and elements. A view is an immutable description made by `build`; an
// element is the persistent node that a view inflates into. On a rebuild each
// child slot keeps its element when the new view has the same type and key
// (a keyed child keeps its state when it moves); any other element is disposed
// and a fresh one is made.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/key.h"
#include "platform/ui/notifier.h"

namespace engine::ui {

class Element;
class RenderBox;
class UiRoot;
class InheritedElement;
using BuildContext = Element;

class View {
 public:
  virtual ~View() = default;
  // Set on a freshly made view only; views are never changed once shared.
  Key key;
  virtual std::unique_ptr<Element> createElement() const = 0;
  // The text a finder matches (text views, labels of buttons).
  virtual const std::string* findableText() const { return nullptr; }
};
using V = std::shared_ptr<const View>;

template <class T, class... A>
std::shared_ptr<T> make(A&&... args) {
  return std::make_shared<T>(std::forward<A>(args)...);
}

// Gives a freshly made view its key.
template <class T, std::enable_if_t<!std::is_const_v<T>, int> = 0>
std::shared_ptr<T> keyed(Key k, std::shared_ptr<T> v) {
  v->key = std::move(k);
  return v;
}
// A shared (const) view gets its key on a wrapper that builds it.
V keyed(Key k, const V& v);

bool canUpdate(const View& a, const View& b);
// Makes the element of a view (not mounted yet).
std::unique_ptr<Element> inflate(const V& view);

class Element {
 public:
  Element();
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const View& view() const { return *_view; }
  const V& viewPtr() const { return _view; }
  Element* parent() const { return _parent; }
  int depth() const { return _depth; }
  bool mounted() const { return _isMounted; }
  // Shared with async work: still true while the element is in the tree.
  // Made when first asked for: most elements never hand one out.
  std::shared_ptr<const bool> mountedFlag() const;
  UiRoot& root() const { return *_root; }
  UiRoot* rootOrNull() const { return _root; }

  virtual void mount(Element* parent);
  virtual void update(V newView);
  // Removes the subtree: children first, then this element.
  virtual void unmount();
  virtual void visitChildren(const std::function<void(Element&)>& fn) const;

  // The nearest render box at or below this element.
  virtual RenderBox* renderBox() const;
  // Size and position after layout (zero before the first layout).
  Size size() const;
  Rect globalRect() const;

  void markNeedsBuild();
  bool dirty() const { return _dirty; }
  void rebuild();

  // ---- lookups through the tree
  template <class T>
  const T* dependOnInherited();
  template <class T>
  const T* findInherited() const;
  template <class S>
  S* findAncestorState() const;
  template <class T>
  T* findAncestorElement() const {
    for (Element* e = _parent; e; e = e->_parent)
      if (auto* t = dynamic_cast<T*>(e)) return t;
    return nullptr;
  }
  // The nearest notifier of type T put in scope by a NotifierScope<T>;
  // `watch` also rebuilds this element whenever it notifies.
  template <class T>
  T* watch();
  template <class T>
  T* read() const;

  // Called when a scope this element depends on changed.
  virtual void didChangeDependencies();
  // A render box somewhere below changed identity.
  virtual void renderChildChanged();

 protected:
  virtual void performRebuild() {}
  std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, const V& view);
  // Null views are skipped: they make no child and take no position.
  std::vector<std::unique_ptr<Element>> updateChildren(std::vector<std::unique_ptr<Element>> old,
                                                       std::span<const V> views);
  const InheritedElement* dependOnElement(InheritedElement* e);

 private:
  friend class UiRoot;
  friend class InheritedElement;
  friend std::unique_ptr<Element> inflate(const V& view);
  void forgetDependencies();
  V _view;
  Element* _parent = nullptr;
  // The nearest scope above: lookups walk the scopes only, not every element.
  InheritedElement* _scopeAbove = nullptr;
  bool _isScope = false;
  UiRoot* _root = nullptr;
  int _depth = 0;
  bool _dirty = false;
  bool _inDirtyList = false;
  bool _isMounted = false;
  mutable std::shared_ptr<bool> _mountedShared;
  std::vector<InheritedElement*> _dependencies;
  void setMounted(bool on) {
    _isMounted = on;
    if (_mountedShared) *_mountedShared = on;
  }
};

// ---------------------------------------------------------------- components

class ComponentElement : public Element {
 public:
  using Element::Element;
  void mount(Element* parent) override;
  void unmount() override;
  void visitChildren(const std::function<void(Element&)>& fn) const override;
  RenderBox* renderBox() const override;
  Element* child() const { return _child.get(); }

 protected:
  virtual V build() = 0;
  void performRebuild() override;

 private:
  std::unique_ptr<Element> _child;
  bool _built = false;
};

class StatelessView : public View {
 public:
  virtual V build(BuildContext& context) const = 0;
  std::unique_ptr<Element> createElement() const override;
};

class StatelessElement : public ComponentElement {
 public:
  using ComponentElement::ComponentElement;
  void update(V newView) override;

 protected:
  V build() override;
};

// A view made from a function.
class Builder : public StatelessView {
 public:
  explicit Builder(std::function<V(BuildContext&)> fn) : _fn(std::move(fn)) {}
  V build(BuildContext& c) const override { return _fn ? _fn(c) : nullptr; }

 private:
  std::function<V(BuildContext&)> _fn;
};
inline V builder(std::function<V(BuildContext&)> fn) { return make<Builder>(std::move(fn)); }

class KeyedSubtree : public StatelessView {
 public:
  explicit KeyedSubtree(V c) : child(std::move(c)) {}
  V child;
  V build(BuildContext&) const override { return child; }
};

class StatefulElement;

class ViewStateBase {
 public:
  virtual ~ViewStateBase() = default;
  virtual void initState() {}
  virtual void didChangeDependencies() {}
  virtual void dispose() {}
  virtual V build(BuildContext& context) = 0;
  // Runs fn and rebuilds this state's element; ignored once disposed.
  void setState(const std::function<void()>& fn = {});
  bool mounted() const;
  std::shared_ptr<const bool> mountedFlag() const;
  BuildContext& context() const;
  const View& viewBase() const;

 protected:
  virtual void didUpdateViewBase(const View& /*old*/) {}

 private:
  friend class StatefulElement;
  StatefulElement* _element = nullptr;
};

template <class W>
class ViewState : public ViewStateBase {
 public:
  const W& view() const { return static_cast<const W&>(viewBase()); }
  virtual void didUpdateView(const W& /*old*/) {}

 protected:
  void didUpdateViewBase(const View& old) final { didUpdateView(static_cast<const W&>(old)); }
};

class StatefulView : public View {
 public:
  virtual std::unique_ptr<ViewStateBase> createState() const = 0;
  std::unique_ptr<Element> createElement() const override;
};

class StatefulElement : public ComponentElement {
 public:
  explicit StatefulElement(std::unique_ptr<ViewStateBase> state);
  ~StatefulElement() override;
  void mount(Element* parent) override;
  void update(V newView) override;
  void unmount() override;
  void didChangeDependencies() override;
  ViewStateBase* state() const { return _state.get(); }

 protected:
  V build() override;

 private:
  std::unique_ptr<ViewStateBase> _state;
  bool _dependenciesChanged = false;
};

template <class S>
S* GlobalKey<S>::currentState() const {
  auto* se = dynamic_cast<StatefulElement*>(_global->element);
  return se ? dynamic_cast<S*>(se->state()) : nullptr;
}

template <class S>
S* Element::findAncestorState() const {
  for (Element* e = _parent; e; e = e->_parent) {
    if (auto* se = dynamic_cast<StatefulElement*>(e))
      if (auto* s = dynamic_cast<S*>(se->state())) return s;
  }
  return nullptr;
}

// ---------------------------------------------------------------- scopes

// A view whose descendants can look it up and rebuild when it changes.
class InheritedView : public View {
 public:
  V child;
  std::unique_ptr<Element> createElement() const override;
  virtual bool updateShouldNotify(const InheritedView& old) const = 0;
};

class InheritedElement : public ComponentElement {
 public:
  InheritedElement();
  void update(V newView) override;
  void unmount() override;
  void notifyDependents();
  size_t dependentCount() const { return _dependents.size(); }

 protected:
  V build() override { return static_cast<const InheritedView&>(view()).child; }

 private:
  friend class Element;
  std::unordered_set<Element*> _dependents;
};

template <class T>
const T* Element::dependOnInherited() {
  for (InheritedElement* ie = _scopeAbove; ie; ie = static_cast<Element*>(ie)->_scopeAbove)
    if (auto* v = dynamic_cast<const T*>(&ie->view())) {
      dependOnElement(ie);
      return v;
    }
  return nullptr;
}

template <class T>
const T* Element::findInherited() const {
  for (InheritedElement* ie = _scopeAbove; ie; ie = static_cast<Element*>(ie)->_scopeAbove)
    if (auto* v = dynamic_cast<const T*>(&ie->view())) return v;
  return nullptr;
}

// Puts a value in scope; dependants rebuild when a different value comes.
template <class T>
class ValueScope : public InheritedView {
 public:
  ValueScope(T v, V c) : value(std::move(v)) { child = std::move(c); }
  T value;
  bool updateShouldNotify(const InheritedView& old) const override {
    return !(static_cast<const ValueScope&>(old).value == value);
  }
  static const T* maybeOf(BuildContext& c) {
    auto* s = c.dependOnInherited<ValueScope<T>>();
    return s ? &s->value : nullptr;
  }
};

// Puts a change notifier in scope; `watch` rebuilds when it notifies.
class ListenableScopeBase : public InheritedView {
 public:
  virtual Listenable* listenable() const = 0;
  std::unique_ptr<Element> createElement() const override;
  bool updateShouldNotify(const InheritedView& old) const override {
    return static_cast<const ListenableScopeBase&>(old).listenable() != listenable();
  }
};

template <class T>
class NotifierScope : public ListenableScopeBase {
 public:
  NotifierScope(T* n, V c) : notifier(n) { child = std::move(c); }
  NotifierScope(std::shared_ptr<T> n, V c) : notifier(n.get()), _owned(std::move(n)) { child = std::move(c); }
  T* notifier;
  Listenable* listenable() const override { return notifier; }
  static T* maybeOf(BuildContext& c) { return c.watch<T>(); }

 private:
  std::shared_ptr<T> _owned;
};

template <class T>
T* Element::watch() {
  auto* s = dependOnInherited<NotifierScope<T>>();
  return s ? s->notifier : nullptr;
}

template <class T>
T* Element::read() const {
  auto* s = findInherited<NotifierScope<T>>();
  return s ? s->notifier : nullptr;
}

// ---------------------------------------------------------------- builders

// Rebuilds whenever the listenable fires.
class ListenableBuilder : public StatefulView {
 public:
  ListenableBuilder(Listenable* l, std::function<V(BuildContext&)> b) : listenable(l), builder(std::move(b)) {}
  Listenable* listenable;
  std::function<V(BuildContext&)> builder;
  std::unique_ptr<ViewStateBase> createState() const override;
};
inline V listenableBuilder(Listenable* l, std::function<V(BuildContext&)> b) {
  return make<ListenableBuilder>(l, std::move(b));
}

template <class T>
V valueListenableBuilder(ValueNotifier<T>* n, std::function<V(BuildContext&, const T&)> b) {
  return make<ListenableBuilder>(n, [n, b = std::move(b)](BuildContext& c) { return b(c, n->value()); });
}

// Rebuilds when the listenable fires and what `select` reads differs from
// what the last build used: a notifier shared by many parts then rebuilds
// only the parts whose own inputs changed. A rebuild from above always
// builds again.
template <class T>
class SelectBuilder : public StatefulView {
 public:
  SelectBuilder(Listenable* l, std::function<T()> s, std::function<V(BuildContext&, const T&)> b)
      : listenable(l), select(std::move(s)), builder(std::move(b)) {}
  Listenable* listenable;
  std::function<T()> select;
  std::function<V(BuildContext&, const T&)> builder;
  std::unique_ptr<ViewStateBase> createState() const override;
};

template <class T>
class SelectBuilderState : public ViewState<SelectBuilder<T>> {
 public:
  void initState() override { listen(); }
  void didUpdateView(const SelectBuilder<T>& old) override {
    if (old.listenable != this->view().listenable) listen();
  }
  void dispose() override { _sub.cancel(); }
  V build(BuildContext& c) override {
    _used = this->view().select();
    return this->view().builder(c, _used);
  }

 private:
  void listen() {
    _sub = Subscription(this->view().listenable, [this] {
      if (!(this->view().select() == _used)) this->setState();
    });
  }
  T _used{};
  Subscription _sub;
};

template <class T>
std::unique_ptr<ViewStateBase> SelectBuilder<T>::createState() const {
  return std::make_unique<SelectBuilderState<T>>();
}

template <class T>
V selectBuilder(Listenable* l, std::function<T()> select, std::function<V(BuildContext&, const T&)> b) {
  return make<SelectBuilder<T>>(l, std::move(select), std::move(b));
}

}  // namespace engine::ui
