#pragma once
// What entering a co-op or server world asks of the client's networking:
// the simulation session's connect with its refusals, the withdrawal of a
// queued login, the co-op session, and the waiter that keeps a login in a
// full world's queue. The simulation session and the program's
// `CoopSession` serve these through `SimSessionWorldEntryNet`.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "net/account/account_records.h"
#include "net/client/coop_login.h"
#include "net/client/coop_session.h"
#include "net/client/sim_session.h"
#include "net/client/sim_session_errors.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"
#include "platform/ui/notifier.h"
#include "save/character_save.h"
#include "sim/server/login_queue.h"

namespace vorthune {

// The game view's result when the player asked to host or join a co-op world.
struct CoopLaunchRequest {
  CoopRole role = CoopRole::host;
};
// The text with which a game view closes when the world session dropped.
inline constexpr const char* kSimDisconnectedResult = "sim_disconnected";

// One login to a world: who, where and with which token.
struct WorldLoginRequest {
  std::string characterId, name, shardId, token;
  std::optional<SimEndpoint> endpoint;
  std::optional<std::string> startingLandId;
  SimConnector connector;  // co-op only
};

// Why the world was left when six tries to reconnect failed.
inline constexpr const char* kReconnectGaveUpText =
    "the world stopped answering, and six tries to reconnect failed. It may be restarting: try again in a moment.";

// What entering a world asks of the client's networking; the program's is
// `SimSessionWorldEntryNet`, tests hand a recorder.
class WorldEntryNet {
 public:
  virtual ~WorldEntryNet() = default;
  // Completes once the world welcomed the character; fails with
  // LoginQueuedException, SimLoginSuperseded, ClientUpdateRequired or a
  // plain error whose text is shown.
  virtual engine::Future<void> connect(const WorldLoginRequest& login) = 0;
  // Withdraws a queued login; never fails for network or server reasons.
  virtual engine::Future<void> leaveLoginQueue(const WorldLoginRequest& login) = 0;
  virtual engine::Future<void> setSimHost(std::string host) = 0;
  virtual engine::Future<void> disconnect() = 0;
  // The last refusal or drop the session heard, if any.
  virtual std::optional<std::string> lastError() const = 0;
  // Starts hosting or joining a co-op world with the save.
  virtual engine::Future<CoopLogin> startCoop(std::shared_ptr<CharacterSave> save, CoopRole role) = 0;
  virtual engine::Future<void> leaveCoop() = 0;
  // Sets the in-world day and night epoch (0 until a welcome sets it).
  virtual void setDayNightEpoch(int64_t originMs) = 0;
  // The round trip to a world's own endpoint in whole milliseconds, or none
  // when it did not answer within `timeout`; never fails.
  virtual engine::Future<std::optional<int64_t>> probeWorldPing(const DirectSimEndpoint& endpoint,
                                                                engine::Duration timeout) = 0;
};

class SaveRepository;
struct WorldEntryServices;

// The entry served by `session` and `coop`; none: the process-wide ones,
// looked up per call (tests and the shell may install others).
class SimSessionWorldEntryNet : public WorldEntryNet {
 public:
  explicit SimSessionWorldEntryNet(SimSession* session = nullptr, CoopSession* coop = nullptr)
      : _session(session), _coop(coop) {}
  engine::Future<void> connect(const WorldLoginRequest& login) override;
  engine::Future<void> leaveLoginQueue(const WorldLoginRequest& login) override;
  engine::Future<void> setSimHost(std::string host) override;
  engine::Future<void> disconnect() override;
  std::optional<std::string> lastError() const override;
  engine::Future<CoopLogin> startCoop(std::shared_ptr<CharacterSave> save, CoopRole role) override;
  engine::Future<void> leaveCoop() override;
  void setDayNightEpoch(int64_t originMs) override;
  engine::Future<std::optional<int64_t>> probeWorldPing(const DirectSimEndpoint& endpoint,
                                                        engine::Duration timeout) override;

 private:
  SimSession& _sim() const;
  CoopSession& _coopSession() const;
  SimSession* _session;
  CoopSession* _coop;
};

// The entry over the process-wide sessions.
WorldEntryNet& processWorldEntryNet();
// Lets the session's welcome reach the client world (difficulty, rain) and
// gives its failover the cluster's worlds (through the entry's account
// client) and this client's release.
void wireSimSessionToClient(SimSession& session, WorldEntryServices& entry);
// The client program around a co-op session: a hosted world starts from the
// bundle's floors, the player's sheets are saved into `saves`, and each
// hosting character's world is kept in a file of its own beside the settings.
class RepositoryCoopClient final : public CoopSessionClient {
 public:
  explicit RepositoryCoopClient(SaveRepository& saves) : _saves(saves) {}
  engine::Future<CoopWorldContent> loadContent() override;
  engine::Future<void> writeSave(const CharacterSave& save) override;
  std::string worldFile(const CharacterSave& host) override;

 private:
  SaveRepository& _saves;
};
// The login as the session's connect takes it: empty ids and tokens are none.
SimLogin simLoginOf(const WorldLoginRequest& login);

// A stand-in world that is full: each connect queues the login one place
// further up, from `places` down to 1 of a queue 9 longer, a few seconds
// apart; past the first place it answers as `base` does. Withdrawing the
// login puts it back at the end. It lets the queue be played against a
// local build, which reaches no world server yet.
class QueueingWorldEntryNet : public WorldEntryNet {
 public:
  QueueingWorldEntryNet(WorldEntryNet& base, int64_t places);
  engine::Future<void> connect(const WorldLoginRequest& login) override;
  engine::Future<void> leaveLoginQueue(const WorldLoginRequest& login) override;
  engine::Future<void> setSimHost(std::string host) override { return _base.setSimHost(std::move(host)); }
  engine::Future<void> disconnect() override { return _base.disconnect(); }
  std::optional<std::string> lastError() const override { return _base.lastError(); }
  engine::Future<CoopLogin> startCoop(std::shared_ptr<CharacterSave> save, CoopRole role) override {
    return _base.startCoop(std::move(save), role);
  }
  engine::Future<void> leaveCoop() override { return _base.leaveCoop(); }
  void setDayNightEpoch(int64_t originMs) override { _base.setDayNightEpoch(originMs); }
  engine::Future<std::optional<int64_t>> probeWorldPing(const DirectSimEndpoint& endpoint,
                                                        engine::Duration timeout) override {
    return _base.probeWorldPing(endpoint, timeout);
  }

 private:
  WorldEntryNet& _base;
  int64_t _places;
  // The place the next connect answers.
  int64_t _next;
};
// The stand-in's depth asked by VORTHUNE_FAKE_WORLD_QUEUE (1..100), if any.
std::optional<int64_t> fakeWorldQueueFromEnvironment();

// Keeps a queued login waiting: waits the delay the world asked for, tries
// again, follows the new place, and withdraws the login when cancelled.
class LoginQueueWaiter : public engine::ui::ChangeNotifier {
 public:
  using Delay = std::function<engine::Future<void>(engine::Duration)>;
  LoginQueueWaiter(std::function<engine::Future<void>()> retry, LoginQueueStatus initial,
                   std::function<engine::Future<void>()> leave, Delay delay = {});

  // True when the login got in, false when cancelled (the login withdrawn).
  engine::Future<bool> run();
  bool cancelled() const { return _cancel.isCompleted(); }
  void cancel();

  const LoginQueueStatus& status() const { return _status; }
  int64_t attempts() const { return _attempts; }
  bool retrying() const { return _retrying; }

 private:
  std::function<engine::Future<void>()> _retry, _leave;
  Delay _delay;
  engine::Completer<void> _cancel;
  LoginQueueStatus _status;
  int64_t _attempts = 0;
  bool _retrying = false;
};

// The platform's delayed completion on the current executor.
engine::Future<void> worldEntryDelay(engine::Duration d);

}  // namespace vorthune
