/*
 * Keeps a tree of persistent elements in step with the immutable views that builds return. A
 * rebuild asks an element for its new view and passes it to updateChild or updateChildren, which
 * keep, update or replace the elements below, so a change travels downwards. Requests travel the
 * other way: setState, a notifying scope or a listenable marks an element dirty and queues it on
 * the root. An element needs its view before mount, and must be mounted before it can rebuild.
 * Parents own their children, while the links to parents, scopes and dependants are raw pointers
 * that unmount has to clear.
 */
#include "platform/ui/element.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/ui/render_box.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

V keyed(Key k, const V& v) {
  auto w = make<KeyedSubtree>(v);
  w->key = std::move(k);
  return w;
}

bool canUpdate(const View& a, const View& b) { return typeid(a) == typeid(b) && a.key == b.key; }

Element::Element() = default;

// A flag made late starts from the current state; setMounted then keeps it up to date.
std::shared_ptr<const bool> Element::mountedFlag() const {
  if (!_mountedShared) _mountedShared = std::make_shared<bool>(_isMounted);
  return _mountedShared;
}

std::unique_ptr<Element> inflate(const V& view) {
  auto e = view->createElement();
  e->_view = view;
  return e;
}

// Holders may outlive the element, so the shared flag must read false even if unmount never ran.
Element::~Element() {
  if (_mountedShared) *_mountedShared = false;
}

void Element::mount(Element* parent) {
  _parent = parent;
  if (parent) {
    _root = parent->_root;
    _depth = parent->_depth + 1;
    // A scope is the nearest one for its children but not for itself: a lookup from a scope
    // element starts above it.
    _scopeAbove = parent->_isScope ? static_cast<InheritedElement*>(parent) : parent->_scopeAbove;
  }
  setMounted(true);
  if (_view->key.isGlobal()) {
    auto& slot = _view->key._global;
    // The previous holder has to release the slot, by unmount or by an update to another key,
    // before a new element may claim it.
    if (slot->element && slot->element != this)
      throw std::logic_error("global key used twice in the tree: " + _view->key.value());
    slot->element = this;
  }
}

void Element::update(V newView) {
  if (_view->key.isGlobal() && _view->key._global->element == this && !(newView->key == _view->key))
    _view->key._global->element = nullptr;
  _view = std::move(newView);
}

void Element::unmount() {
  // Scopes and the root's build queue hold raw pointers to this element, so both must let go
  // before it is destroyed.
  forgetDependencies();
  if (_inDirtyList && _root) _root->forgetDirty(this);
  _inDirtyList = false;
  _dirty = false;
  // The slot is cleared only while it still names this element, so another holder's entry is left
  // alone.
  if (_view->key.isGlobal() && _view->key._global->element == this) _view->key._global->element = nullptr;
  setMounted(false);
}

void Element::visitChildren(const std::function<void(Element&)>&) const {}

RenderBox* Element::renderBox() const { return nullptr; }

Size Element::size() const {
  auto* b = renderBox();
  return b ? b->size() : Size{};
}

Rect Element::globalRect() const {
  auto* b = renderBox();
  return b ? b->globalRect() : Rect{};
}

void Element::markNeedsBuild() {
  // Repeated requests before the next rebuild collapse into one, and an unmounted element is never
  // queued.
  if (!mounted() || _dirty) return;
  _dirty = true;
  if (_root && !_inDirtyList) {
    _inDirtyList = true;
    _root->scheduleBuildFor(this);
  }
}

void Element::rebuild() {
  if (!mounted()) return;
  // Cleared before the build, so that a request made during it counts as new instead of being
  // dropped.
  _dirty = false;
  _inDirtyList = false;
  performRebuild();
}

void Element::didChangeDependencies() { markNeedsBuild(); }

void Element::renderChildChanged() {
  if (_parent) _parent->renderChildChanged();
}

const InheritedElement* Element::dependOnElement(InheritedElement* e) {
  // The link is recorded once on both sides, however often a build looks the scope up: the scope
  // needs it to notify, the element to withdraw.
  if (std::find(_dependencies.begin(), _dependencies.end(), e) == _dependencies.end()) {
    _dependencies.push_back(e);
    e->_dependents.insert(this);
  }
  return e;
}

void Element::forgetDependencies() {
  for (auto* e : _dependencies) e->_dependents.erase(this);
  _dependencies.clear();
}

// Takes over the slot's old child and returns what the slot holds next: null for a null view, the
// same element when it can be updated, otherwise a fresh mounted one.
std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child, const V& view) {
  if (!view) {
    if (child) child->unmount();
    return nullptr;
  }
  if (child) {
    // This compares pointers, not contents. A parent that hands back a cached view stops the
    // rebuild here; dirty elements further down still rebuild through the root's queue.
    if (child->_view == view) return child;  // the very same view: nothing below changes
    if (canUpdate(*child->_view, *view)) {
      child->update(view);
      return child;
    }
    // The old child leaves before its replacement mounts, so a global key they share is free
    // again.
    child->unmount();
    child.reset();
  }
  auto fresh = inflate(view);
  fresh->mount(this);
  return fresh;
}

std::vector<std::unique_ptr<Element>> Element::updateChildren(std::vector<std::unique_ptr<Element>> old,
                                                              std::span<const V> views) {
  // Keyed old children are found by key wherever they were; unkeyed ones
  // only in the same position.
  std::map<std::string, size_t> keyed;
  for (size_t i = 0; i < old.size(); ++i) {
    const Key& k = old[i]->_view->key;
    // The prefix keeps a global and a local key with equal text apart. For duplicate keys emplace
    // keeps the first position.
    if (k.isSet()) keyed.emplace((k.isGlobal() ? "\x01" : "") + k.value(), i);
  }
  std::vector<std::unique_ptr<Element>> out;
  out.reserve(views.size());
  // `i` counts the views that make a child.
  size_t i = 0;
  for (const V& v : views) {
    if (!v) continue;
    std::unique_ptr<Element> reuse;
    if (v->key.isSet()) {
      // A first build has nothing to find: no key string is made.
      auto it = keyed.empty() ? keyed.end() : keyed.find((v->key.isGlobal() ? "\x01" : "") + v->key.value());
      if (it != keyed.end() && old[it->second] && canUpdate(*old[it->second]->_view, *v)) {
        reuse = std::move(old[it->second]);
        // A second view with the same key finds nothing and gets a fresh element.
        keyed.erase(it);
      }
    } else if (i < old.size() && old[i] && !old[i]->_view->key.isSet() && canUpdate(*old[i]->_view, *v)) {
      reuse = std::move(old[i]);
    }
    out.push_back(updateChild(std::move(reuse), v));
    // Keyed views take a position too. With unkeyed old children [a, b] and views [k, x, y] of one
    // type, k is made fresh, x at position 1 reuses b, y is made fresh, and a is unmounted below.
    ++i;
  }
  // Reused entries were moved out and are null; what is left matched no view.
  for (auto& e : old)
    if (e) e->unmount();
  return out;
}

// ---------------------------------------------------------------- components

void ComponentElement::mount(Element* parent) {
  // Must come first: rebuild does nothing on an element that is not mounted.
  Element::mount(parent);
  rebuild();
}

void ComponentElement::unmount() {
  if (_child) _child->unmount();
  _child.reset();
  Element::unmount();
}

void ComponentElement::visitChildren(const std::function<void(Element&)>& fn) const {
  if (_child) fn(*_child);
}

RenderBox* ComponentElement::renderBox() const { return _child ? _child->renderBox() : nullptr; }

void ComponentElement::performRebuild() {
  V built = build();
  // Read before updateChild, which may destroy the child and its box.
  RenderBox* before = _child ? _child->renderBox() : nullptr;
  // The old box is freed before the new one is made, which may then take its
  // address: the serial tells the two apart.
  const uint64_t beforeSerial = before ? before->serial() : 0;
  _child = updateChild(std::move(_child), built);
  RenderBox* after = _child ? _child->renderBox() : nullptr;
  const uint64_t afterSerial = after ? after->serial() : 0;
  // On the first build the parent collects the box itself once mounted.
  if (_built && (before != after || beforeSerial != afterSerial) && parent()) parent()->renderChildChanged();
  _built = true;
}

std::unique_ptr<Element> StatelessView::createElement() const {
  return std::make_unique<StatelessElement>();
}

void StatelessElement::update(V newView) {
  Element::update(std::move(newView));
  rebuild();
}

V StatelessElement::build() { return static_cast<const StatelessView&>(view()).build(*this); }

// ---------------------------------------------------------------- state

void ViewStateBase::setState(const std::function<void()>& fn) {
  // Late callbacks end here, without running fn, once the element has left the tree.
  if (!_element || !_element->mounted()) return;
  if (fn) fn();
  _element->markNeedsBuild();
}

bool ViewStateBase::mounted() const { return _element && _element->mounted(); }
// The element owns its state, so while the state lives its element does.
std::shared_ptr<const bool> ViewStateBase::mountedFlag() const {
  return _element ? _element->mountedFlag() : std::make_shared<const bool>(false);
}
// Valid only after the element's constructor has set the back pointer, so a state's own
// constructor must not use the context or the view.
BuildContext& ViewStateBase::context() const { return *_element; }
const View& ViewStateBase::viewBase() const { return _element->view(); }

std::unique_ptr<Element> StatefulView::createElement() const {
  return std::make_unique<StatefulElement>(createState());
}

StatefulElement::StatefulElement(std::unique_ptr<ViewStateBase> state) : _state(std::move(state)) {
  _state->_element = this;
}

StatefulElement::~StatefulElement() = default;

void StatefulElement::mount(Element* parent) {
  Element::mount(parent);
  // The state can already reach its view, parent and scopes here, but no child exists until the
  // rebuild below.
  _state->initState();
  _state->didChangeDependencies();
  rebuild();
}

void StatefulElement::update(V newView) {
  // Holds a reference to the old view, which the state still reads after the element has let go of
  // it.
  V old = viewPtr();
  Element::update(std::move(newView));
  _state->didUpdateViewBase(*old);
  rebuild();
}

void StatefulElement::unmount() {
  ComponentElement::unmount();
  // Runs last: the children are gone and mounted() is false, so a setState from dispose is
  // ignored.
  _state->dispose();
}

void StatefulElement::didChangeDependencies() {
  // The state is told at the next build rather than now, so several scope changes before it give
  // one call.
  _dependenciesChanged = true;
  markNeedsBuild();
}

V StatefulElement::build() {
  if (_dependenciesChanged) {
    _dependenciesChanged = false;
    _state->didChangeDependencies();
  }
  return _state->build(*this);
}

// ---------------------------------------------------------------- scopes

InheritedElement::InheritedElement() { _isScope = true; }

std::unique_ptr<Element> InheritedView::createElement() const {
  return std::make_unique<InheritedElement>();
}

void InheritedElement::update(V newView) {
  V old = viewPtr();
  Element::update(std::move(newView));
  // Dependants are marked directly because the rebuild below stops at an unchanged child view and
  // would not reach them.
  if (static_cast<const InheritedView&>(view()).updateShouldNotify(static_cast<const InheritedView&>(*old)))
    notifyDependents();
  rebuild();
}

void InheritedElement::unmount() {
  // Dependants are below this element and have left already; drop any stragglers.
  for (auto* d : _dependents) {
    // The link is cut from the dependant's side as well, so its own unmount will not reach back
    // into this scope.
    auto& deps = d->_dependencies;
    deps.erase(std::remove(deps.begin(), deps.end(), this), deps.end());
  }
  _dependents.clear();
  ComponentElement::unmount();
}

void InheritedElement::notifyDependents() {
  // Iterates over a copy, since a reaction may add or remove dependants and invalidate the
  // iterators.
  auto copy = _dependents;
  for (auto* d : copy) d->didChangeDependencies();
}

namespace {
// Turns each notification of the listenable into a rebuild of the dependants; the scope itself is
// not rebuilt.
class ListenableScopeElement : public InheritedElement {
 public:
  using InheritedElement::InheritedElement;
  void mount(Element* parent) override {
    InheritedElement::mount(parent);
    listen();
  }
  void update(V newView) override {
    InheritedElement::update(std::move(newView));
    // Compares with the subscribed source, so a new view around the same listenable keeps its
    // subscription. On a change, the base update has already notified the dependants.
    if (_sub.source() != static_cast<const ListenableScopeBase&>(view()).listenable()) listen();
  }
  void unmount() override {
    // Cancelled first, so that a notification during the teardown cannot reach this scope.
    _sub.cancel();
    InheritedElement::unmount();
  }

 private:
  void listen() {
    _sub = Subscription(static_cast<const ListenableScopeBase&>(view()).listenable(), [this] { notifyDependents(); });
  }
  Subscription _sub;
};

class ListenableBuilderState : public ViewState<ListenableBuilder> {
 public:
  void initState() override { listen(); }
  void didUpdateView(const ListenableBuilder& old) override {
    // A new builder function alone needs no new subscription: build reads it from the current
    // view.
    if (old.listenable != view().listenable) listen();
  }
  void dispose() override { _sub.cancel(); }
  V build(BuildContext& c) override { return view().builder ? view().builder(c) : nullptr; }

 private:
  void listen() {
    // The callback captures this state, which is why dispose has to cancel it.
    _sub = Subscription(view().listenable, [this] { setState(); });
  }
  Subscription _sub;
};
}  // namespace

std::unique_ptr<Element> ListenableScopeBase::createElement() const {
  return std::make_unique<ListenableScopeElement>();
}

std::unique_ptr<ViewStateBase> ListenableBuilder::createState() const {
  return std::make_unique<ListenableBuilderState>();
}

}  // namespace engine::ui
