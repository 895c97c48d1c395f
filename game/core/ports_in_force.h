#pragma once
// Rule hooks that functions without a world in hand (item creation, a sheet
// rebuild deep inside a hit) still need. Each world owns its own set and puts
// it in force on the thread that runs the world's call, so two worlds in one
// process never read each other's hooks. With no world's set in force, a
// thread reads its own set: empty (neutral) unless a test filled it.
namespace vorthune {

template <class Ports>
class PortsInForce {
 public:
  static Ports& current() {
    Ports* a = active();
    return a ? *a : own();
  }

  // Puts `ports` in force on this thread until the scope ends; scopes nest,
  // so a world calling into another restores the first on return.
  class Scope {
   public:
    explicit Scope(Ports& ports) : _previous(active()) { active() = &ports; }
    explicit Scope(Ports* ports) : _previous(active()) {
      if (ports) active() = ports;
    }
    ~Scope() { active() = _previous; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Ports* _previous;
  };

 private:
  static Ports*& active() {
    thread_local Ports* p = nullptr;
    return p;
  }
  static Ports& own() {
    thread_local Ports p;
    return p;
  }
};

}  // namespace vorthune
