/*
 * Lists the player's characters, for solo play or for a server account, and creates, deletes and
 * takes them into a world. The longer operations are coroutines on the page's state; they hold on
 * to its mounted flag because the page can go away during a wait. Solo entry and server entry can
 * both end in a request for a co-op room, which is then entered with the same character. The two
 * networked entries share the connecting, queueing and playing steps. What the page shows follows
 * from a few fields: loading, loadError, busy, actionError and the last list that was read.
 */
#include "components/ui/character_select/character_select_page.h"

#include <algorithm>
#include <cstdlib>

#include "audio/game_sfx.h"
#include "components/ui/audio_controls.h"
#include "components/ui/character_select/character_cards.h"
#include "components/ui/build_version_dialogs.h"
#include "components/ui/character_select/create_character_dialog.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/residency_picker.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/welcome_background.h"
#include "core/codec/wire_text.h"
#include "core/error_text.h"
#include "net/account/account_errors.h"
#include "net/account/account_session.h"
#include "l10n/l10n.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"
#include "save/save_repository.h"
#include "sim/ship_travel.h"
#include "save/save_session.h"
#include "save/server_character_mapper.h"
#include "save/local_stores.h"
#include "sim/day_night_cycle.h"
#include "sim/server/account_auth.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using namespace engine::ui;

std::unique_ptr<ViewStateBase> CharacterSelectPage::createState() const {
  return std::make_unique<CharacterSelectPageState>();
}

WorldEntryServices& CharacterSelectPageState::services() const {
  return worldEntryServicesFor(context(), view().services);
}

// The load is not awaited here. If it fails, the text ends up in loadError, which the body shows
// with a button to try again.
void CharacterSelectPageState::initState() { _reload(); }

namespace {

// The hour a world is entered at: before dawn, or (builds with test seams)
// VORTHUNE_WORLD_HOUR=<0..24>, so screenshots of the day and the night are
// taken at hours they choose.
double entryHour() {
#ifdef VORTHUNE_TEST_SEAMS
  // The number must reach the end of the text and lie in range: "6.5" gives 6.5, while "6h", "25"
  // or an empty value falls through to the default below.
  if (const char* raw = std::getenv("VORTHUNE_WORLD_HOUR"); raw && *raw) {
    char* end = nullptr;
    const double h = std::strtod(raw, &end);
    if (end && *end == 0 && h >= 0 && h <= 24) return h;
  }
#endif
  return 4.5;
}

// Builds with test seams: VORTHUNE_START_SHORE=<land id> puts a new solo
// character on that land's harbour landing, with the story flag its captains
// ask for, so a land far along the story is reached (and shot) at once.
bool applyStartShore(CharacterSave& save) {
#ifdef VORTHUNE_TEST_SEAMS
  const char* raw = std::getenv("VORTHUNE_START_SHORE");
  // An unset, empty or unknown land leaves the save untouched. The false result tells the caller
  // there is nothing new to store from here.
  if (!raw || !*raw) return false;
  const ShipPort* port = ShipTravel::portFor(raw);
  if (!port) return false;
  save.world.floorId = port->floorId();
  save.world.gridX = port->x;
  save.world.gridY = port->y;
  if (port->storyFlag) save.world.storyFlags[std::string(*port->storyFlag)] = true;
  return true;
#else
  (void)save;
  return false;
#endif
}

codec::WireTime characterSelectNow() {
  using namespace std::chrono;
  return codec::WireTime{engine::FramePacing::epochMicros()};
}

// The text form of a failure, as the page shows it.
std::string characterSelectFailureText(std::exception_ptr e) { return errorText(std::move(e)); }

}  // namespace

// Gathers the results in locals and publishes them in one setState, so the page does not show a
// half-read list. After a failure the earlier list and counts stay as they were and only loadError
// is set.
engine::Future<void> CharacterSelectPageState::_reload() {
  auto mounted = mountedFlag();
  // The first load starts in initState, already showing the spinner.
  if (!loading || loadError)
    setState([&] {
      loading = true;
      loadError.reset();
    });
  std::vector<CharacterSave> listed;
  int64_t sealed = 0;
  std::optional<int64_t> recovered;
  std::exception_ptr failure;
  try {
    if (isSolo()) {
      auto list = services().saves->listSavesReport();
      SaveListing listing = co_await list;
      listed = std::move(listing.saves);
      sealed = int64_t(listing.unreadable.size());
      // Left empty unless the settings were set aside. A count of 0 is therefore different from no
      // count: the page still shows the notice with a zero.
      if (listing.preferencesSetAside) recovered = listing.recoveredFromSetAside;
    } else {
      AccountSession& account = services().accountSession();
      auto ready = account.ready();
      co_await ready;
      auto list = account.listCharacters();
      std::vector<ServerCharacterSummary> online = co_await list;
      // Read once, so that all characters of this load are converted with the same time.
      const codec::WireTime now = characterSelectNow();
      for (const auto& summary : online) listed.push_back(characterSaveFromServer(summary, now));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*mounted) co_return;
  // With an expired session the page is being left for the login, so no error is put on it.
  if (failure && _leaveIfSignedOut(failure)) co_return;
  setState([&] {
    if (failure) {
      loadError = characterSelectFailureText(failure);
    } else {
      saves = std::move(listed);
      unreadableSaves = sealed;
      recoveredFromDamagedSettings = recovered;
    }
    loading = false;
  });
}

// Returns true only when the error is an expired account session, after it has started the way
// back to the login. A caller that gets true should show nothing more for that error. Solo play, a
// null error and any other exception give false.
bool CharacterSelectPageState::_leaveIfSignedOut(std::exception_ptr error) {
  if (isSolo() || !error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const AccountSessionExpiredException& e) {
    returnToLoginAfterSessionExpired(context(), e.message(), view().services);
    return true;
  } catch (...) {
  }
  return false;
}

// Leaving means two different things. On an account with no world chosen it logs out and puts the
// login page in place of this one. In solo play, or with a world chosen, it only goes back one
// route.
void CharacterSelectPageState::_leaveSelection() {
  if (!mounted()) return;
  if (!isSolo() && !view().world) {
    auto mounted = mountedFlag();
    BuildContext* ctx = &context();
    WorldEntryServices* s = view().services;
    engine::Future<void> out;
    try {
      out = services().accountSession().logout();
    } catch (...) {
      // A logout that throws at once is replaced by a finished future, so the player still gets to
      // the login page.
      out = engine::Future<void>::value();
    }
    // The callback may run after this page is gone. It therefore holds the flag, the context
    // pointer and the services pointer by value, and looks at the flag before it uses the context.
    out.onComplete([mounted, ctx, s] {
      if (!*mounted) return;
      Navigator::of(*ctx).pushReplacement(std::make_shared<PageRoute>(
          [s](BuildContext&) -> V { return make<MultiplayerAuthPage>(false, std::nullopt, s); }, "multiplayer-auth"));
    });
    return;
  }
  popRoute(context());
}

// The order differs by mode. In solo play the form and the land come first and the save is made
// afterwards. On an account the form's callback creates the character while the dialog is open, so
// by the time the land is asked for the character already exists.
engine::Future<void> CharacterSelectPageState::_createCharacter() {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto& s = services();
  std::optional<CreateCharacterDraft> made;
  try {
    auto catalogs = s.worldGame().ensureCatalogs();
    co_await catalogs;
    if (!*mounted) co_return;
    if (isSolo()) {
      // A keyring that cannot keep the save is told before the form is
      // filled, not after; pressing Create again asks it afresh.
      setState([&] { actionError.reset(); });
      auto key = s.saves->ensureKey();
      co_await key;
      if (!*mounted) co_return;
    }
    // Forgets the result of an earlier attempt, which would otherwise be entered in place of the
    // character made now.
    _createdOnline.reset();
    CreateCharacterCallback onCreate;
    if (!isSolo()) {
      // The returned future carries a failed creation back to the dialog. The summary is kept on
      // the page only while the page is still there.
      onCreate = [this, mounted, &s](const CreateCharacterDraft& draft) -> engine::Future<void> {
        auto made = s.accountSession().createCharacter(draft.name, multiplayerCreateSheet(draft));
        return made.then([this, mounted](const ServerCharacterSummary& summary) {
          if (*mounted) _createdOnline = summary;
        });
      };
    }
    auto dialog = showCreateCharacterDialog(*ctx, isSolo(), onCreate, _keptDraft);
    std::optional<CreateCharacterDraft> draft = co_await dialog;
    if (!draft || !*mounted) co_return;
    // From here on the form counts as filled in. The handler at the end uses this to tell a
    // failure after the form, whose entries are worth keeping, from one before it.
    made = draft;
    auto picker = showResidencyPicker(*ctx);
    std::optional<std::string> land = co_await picker;
    if (!*mounted) co_return;
    if (!isSolo()) {
      // Without a summary from the server there is no character to enter with.
      if (!_createdOnline) co_return;
      // Copied before the wait, because the member can be reset by another creation while the
      // world is being played.
      const std::string createdId = _createdOnline->id;
      auto entered = _enterServerWorld(*_createdOnline, land);
      co_await entered;
      // The character is on the account now: list it even when its first
      // entry failed, which reloads nothing by itself.
      if (*mounted && std::none_of(saves.begin(), saves.end(), [&](const CharacterSave& shown) { return shown.id == createdId; }))
        _reload();
      co_return;
    }
    CharacterSave::NewOptions options;
    options.appearance = draft->appearance();
    options.difficulty = draft->difficulty;
    options.dropRateMultiplier = draft->dropRate;
    options.startingWeaponIndex = draft->weaponIndex;
    options.xpMultiplier = draft->xpRate;
    auto created = s.saves->createSave(draft->name, options);
    auto save = std::make_shared<CharacterSave>(co_await created);
    // Worked out before the condition below, so its short circuit cannot skip either change. The
    // start shore is applied second, and its floor and cell replace those the residence may have
    // set.
    const bool resident = land && applyStartingResidence(*save, *land);
    if (applyStartShore(*save) || resident) {
      // The new save was changed after it was created, so it is stored once more with both changes
      // in it.
      auto stored = s.saves->upsertSave(*save);
      co_await stored;
    }
    if (!*mounted) co_return;
    // The kept form is dropped only after the character has been stored. A failure before this
    // point leaves it for the next attempt.
    _keptDraft.reset();
    // Not awaited: a failed load or start inside reports itself in actionError.
    _enterSoloWorld(save);
  } catch (...) {
    // A local store that refuses the new character says so under the list;
    // the form comes back as it was filled at the next Create.
    const std::string text = errorText(std::current_exception());
    if (*mounted) setState([&] {
      actionError = text;
      if (made && isSolo()) _keptDraft = made;
    });
  }
}

// Takes its own copy of the save, since the list it came from can be replaced while the dialog is
// open or the deletion runs.
engine::Future<void> CharacterSelectPageState::_confirmDelete(CharacterSave save) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto asked = showDeleteCharacterDialog(*ctx, save.name);
  const bool confirmed = co_await asked;
  if (!confirmed || !*mounted) co_return;
  if (isSolo()) {
    try {
      auto removed = services().saves->deleteSave(save.id);
      co_await removed;
    } catch (...) {
      const std::string text = errorText(std::current_exception());
      if (*mounted) setState([&] { actionError = text; });
      co_return;
    }
    if (*mounted) _reload();
    co_return;
  }
  // Only the server path turns busy on. It disables creating, leaving and retrying until the
  // deletion has been answered.
  setState([&] {
    busy = true;
    actionError.reset();
  });
  std::exception_ptr failure;
  try {
    auto removed = services().accountSession().deleteCharacter(save.id);
    co_await removed;
    // The local hotbar goes only after the server has accepted the deletion, so a refused deletion
    // keeps it.
    if (services().hotbars) {
      auto hotbar = services().hotbars->remove(save.id);
      co_await hotbar;
    }
    if (*mounted) _reload();
  } catch (...) {
    failure = std::current_exception();
  }
  // An expired session leads to the login instead of a message on this page.
  if (failure && *mounted && !_leaveIfSignedOut(failure)) {
    setState([&] { actionError = characterSelectFailureText(failure); });
  }
  if (*mounted) setState([&] { busy = false; });
}

engine::Future<void> CharacterSelectPageState::_playSave(CharacterSave save) {
  // The cards keep their callbacks while the page is busy, so the second entry is stopped here.
  if (busy) co_return;
  if (isSolo()) {
    auto entered = _enterSoloWorld(std::make_shared<CharacterSave>(std::move(save)));
    co_await entered;
    co_return;
  }
  // The page keeps server characters in the form of saves, so the summary the entry needs is put
  // together again from the save. No starting land is passed, because that choice belongs to new
  // characters.
  ServerCharacterSummary summary;
  summary.id = save.id;
  summary.name = save.name;
  summary.createdAt = save.createdAt;
  summary.sheet = sheetFromCharacterSave(save);
  auto entered = _enterServerWorld(std::move(summary), std::nullopt);
  co_await entered;
}

// Enters the local world and returns once it has been left. The catalogs, the clock and the save
// session have to be ready before the game view opens, and the view's result decides whether the
// character goes on to a co-op room or back to the list.
engine::Future<void> CharacterSelectPageState::_enterSoloWorld(std::shared_ptr<CharacterSave> save) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto& s = services();
  // May be null, in which case the entry runs without a loading cover.
  WorldEntryBoot* boot = s.boot;
  if (boot) {
    boot->begin(save->name, WorldEntryBoot::defaultPlan());
    boot->enter("catalogs", 4);
  }
  setState([&] { actionError.reset(); });
  std::any result;
  try {
    auto catalogs = s.worldGame().ensureCatalogs();
    co_await catalogs;
    if (!*mounted) {
      if (boot) boot->end();
      co_return;
    }
    // A server session marks its character here with begin, and solo play must not start under
    // that mark.
    s.serverPlay->clear();
    // The default of 4.5 stands for half past four in the morning. The clock is set before the
    // session and the view start, so the world opens at that hour.
    DayNightCycle::alignNowToHour(entryHour());
    auto started = s.saveSession->start(save);
    co_await started;
    if (!*mounted) {
      if (boot) boot->end();
      co_return;
    }
    // This future completes when the player leaves the world, and its value tells how they left.
    auto played = s.worldGame().openGameView(*ctx, save);
    result = co_await played;
  } catch (...) {
    // Guarded: a failed load or start must not leave the cover up.
    const std::string text = errorText(std::current_exception());
    if (boot) boot->end();
    s.saveSession->clear();
    if (*mounted) setState([&] { actionError = text; });
    co_return;
  }
  // The cover and the session are closed before the result is looked at, because a co-op entry
  // begins both anew.
  if (boot) boot->end();
  s.saveSession->clear();
  if (!*mounted) co_return;
  // The pointer form of any_cast gives null for another type or an empty result, so an ordinary
  // exit falls through to the reload.
  if (const auto* coop = std::any_cast<CoopLaunchRequest>(&result)) {
    _enterCoopWorld(save, coop->role);
    co_return;
  }
  // The cards hold copies taken before the world was played, so the list is read again.
  _reload();
}

// The common start of both networked entries. Whoever calls this must set busy back to false at
// the end, or the page stays locked.
void CharacterSelectPageState::_beginWorldSimBoot(const std::string& name) {
  // A co-op or server entry keeps the page's controls off for its whole run.
  setState([&] {
    busy = true;
    actionError.reset();
  });
  if (WorldEntryBoot* boot = services().boot) {
    boot->begin(name, WorldEntryBoot::worldEntryPlan());
    boot->enter("catalogs");
  }
}

// With the prefix "Disconnected from server" and a last error of " timeout " the text is
// "Disconnected from server: timeout". A missing or blank error gives the prefix alone, without
// the colon.
std::string CharacterSelectPageState::_disconnectText(const char* prefix) const {
  std::optional<std::string> last;
  last = services().net->lastError();
  const std::string trimmed = last ? std::string(codec::trimWhiteSpace(*last)) : std::string();
  const std::string head = L10n::render(prefix);
  if (trimmed.empty()) return head;
  return head + ": " + trimmed;
}

// Starts or joins the room, logs in with what the room hands back and plays there with the given
// save. Success and failure both run on to the same ending, which leaves the room, frees the
// controls and reloads the list.
engine::Future<void> CharacterSelectPageState::_enterCoopWorld(std::shared_ptr<CharacterSave> save, CoopRole role) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto& s = services();
  _beginWorldSimBoot(save->name);
  std::exception_ptr failure;
  try {
    auto catalogs = s.worldGame().ensureCatalogs();
    co_await catalogs;
    s.net->setDayNightEpoch(0);
    if (s.boot) s.boot->enter("connecting");
    auto started = s.net->startCoop(save, role);
    CoopLogin login = co_await started;
    WorldLoginRequest request;
    request.characterId = login.characterId;
    request.name = login.name;
    request.shardId = login.shardId;
    request.token = login.token;
    // Set only when the room supplies one; otherwise the request keeps its default.
    if (login.connector) request.connector = *login.connector;
    auto connected = _connectOrQueue(request);
    const bool inWorld = co_await connected;
    if (inWorld) {
      auto played = _playWorldSimSession(login.characterId, save);
      std::optional<std::any> result = co_await played;
      // The result is empty when the page went away before the world opened. An ordinary exit
      // carries some other value, so only a lost connection puts a message on the page.
      const auto* text = result ? std::any_cast<std::string>(&*result) : nullptr;
      if (text && *text == kSimDisconnectedResult && *mounted)
        setState([&] { actionError = _disconnectText("Disconnected from the co-op world"); });
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The cover is drawn above everything else on the page, so it has to go before a dialog or
    // message can be seen.
    if (s.boot) s.boot->end();
    if (*mounted) {
      try {
        std::rethrow_exception(failure);
      } catch (const ClientUpdateRequired&) {
        showClientUpdateRequiredDialog(*ctx);
      } catch (...) {
        setState([&] { actionError = characterSelectFailureText(failure); });
      }
    }
  }
  if (s.boot) s.boot->end();
  // A failure to leave the room is dropped, so that the steps below still free the page.
  try {
    auto left = s.net->leaveCoop();
    co_await left;
  } catch (...) {
  }
  if (*mounted) {
    setState([&] { busy = false; });
    _reload();
  }
}

// Logs a character in to the chosen world, or to the account's own host when none was chosen, and
// plays until the world is left. Failures are sorted after the try block: an expired or refused
// sign-in goes to the login, an outdated client gets its dialog, and the rest become actionError.
// A co-op request is carried out last, after this entry has been closed.
engine::Future<void> CharacterSelectPageState::_enterServerWorld(ServerCharacterSummary summary,
                                                                 std::optional<std::string> startingLandId) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto& s = services();
  _beginWorldSimBoot(summary.name);
  // C++ allows no co_await inside a catch handler. The failure is kept here and handled
  // afterwards, where the account can be asked about it.
  std::exception_ptr failure;
  // The social card left the world to host or join a co-op room.
  std::optional<CoopLaunchRequest> coop;
  std::shared_ptr<CharacterSave> played;
  try {
    auto catalogs = s.worldGame().ensureCatalogs();
    co_await catalogs;
    if (*mounted) {
      s.net->setDayNightEpoch(0);
      // Holds the world itself, so its host, id and endpoint stay valid across the waits below.
      std::shared_ptr<const WorldSummary> world = view().world;
      if (world && world->requiresClientUpdate()) {
        // No connection is tried: this client cannot speak to that world.
        if (s.boot) s.boot->end();
        // Awaited, so the page's controls stay off until the dialog is closed.
        auto shown = showClientUpdateRequiredDialog(*ctx);
        co_await shown;
      } else {
        if (s.boot) s.boot->enter("connecting");
        AccountSession& account = s.accountSession();
        // Without a chosen world the account's host is used together with the shard "world-1", and
        // the request's endpoint is left at its default.
        auto host = s.net->setSimHost(world ? world->host : account.apiHost);
        co_await host;
        WorldLoginRequest request;
        request.characterId = summary.id;
        request.name = summary.name;
        request.shardId = world ? world->id : "world-1";
        request.token = account.token.value_or("");
        if (world) request.endpoint = world->endpoint();
        request.startingLandId = startingLandId;
        auto connected = _connectOrQueue(request);
        const bool inWorld = co_await connected;
        if (inWorld) {
          auto save = std::make_shared<CharacterSave>(characterSaveFromServer(summary, characterSelectNow()));
          // The land also goes into the local copy of the character, so the view opens with the
          // same choice the server was sent.
          if (startingLandId) applyStartingResidence(*save, *startingLandId);
          auto playing = _playWorldSimSession(summary.id, save);
          std::optional<std::any> result = co_await playing;
          // This name hides the login request above; inside this branch it is the co-op request.
          if (const auto* request = result ? std::any_cast<CoopLaunchRequest>(&*result) : nullptr) {
            coop = *request;
            played = save;
          } else if (result && *mounted) {
            // Reloading does not touch actionError, so the message set below stays visible over
            // the new list.
            _reload();
            const auto* text = std::any_cast<std::string>(&*result);
            if (text && *text == kSimDisconnectedResult)
              setState([&] { actionError = _disconnectText("Disconnected from server"); });
          }
        }
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (s.boot) s.boot->end();
    bool superseded = false;
    try {
      std::rethrow_exception(failure);
    } catch (const SimLoginSuperseded&) {
      // A login overtaken by another one is not reported to the player.
      superseded = true;
    } catch (...) {
    }
    if (!superseded && *mounted && !_leaveIfSignedOut(failure)) {
      const std::string text = characterSelectFailureText(failure);
      bool rejected = false;
      // The text only raises the suspicion that the sign-in was refused; the account session is
      // asked to settle it. If that question fails too, rejected stays false and the first error
      // is shown.
      if (SimAuthMessages::isRejection(text)) {
        try {
          auto asked = s.accountSession().signOutIfRejected();
          rejected = co_await asked;
        } catch (...) {
        }
      }
      if (rejected) {
        // A refused sign-in is passed on as an expired session, so both take the same way to the
        // login.
        if (*mounted) _leaveIfSignedOut(std::make_exception_ptr(AccountSessionExpiredException()));
      } else if (*mounted) {
        bool update = false;
        try {
          std::rethrow_exception(failure);
        } catch (const ClientUpdateRequired&) {
          update = true;
        } catch (...) {
        }
        if (update) showClientUpdateRequiredDialog(*ctx);
        else setState([&] { actionError = text; });
      }
    }
  }
  if (s.boot) s.boot->end();
  // Freed before the co-op entry below, which turns busy on again for its own run.
  if (*mounted) setState([&] { busy = false; });
  // The room is open already: the character goes into it, as from solo play.
  if (coop && *mounted) {
    auto entered = _enterCoopWorld(played, coop->role);
    co_await entered;
  }
}

// Returns true once the character is in the world, and false when the page is gone or the player
// ends up not getting in from the queue. Errors other than being queued go through to the caller.
engine::Future<bool> CharacterSelectPageState::_connectOrQueue(WorldLoginRequest login) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  WorldEntryNet& net = *services().net;
  std::optional<LoginQueueStatus> queued;
  try {
    auto connected = net.connect(login);
    co_await connected;
    co_return true;
  } catch (const LoginQueuedException& e) {
    // Only the queue status is kept here, since the steps that follow have to wait and cannot do
    // so inside the handler.
    queued = e.status;
  }
  // Holds its own copy of the login, because the waiter can call it long after this point. The net
  // object is held by reference and has to outlive it.
  auto leave = [&net, login] { return net.leaveLoginQueue(login); };
  // With no page to show the queue on, the place in it is given up instead of being held for
  // nobody.
  if (!*mounted) {
    auto left = leave();
    co_await left;
    co_return false;
  }
  // The waiter gets the same connect call to try again with, the status to start from, and the way
  // to give up the place.
  auto waiter = std::make_shared<LoginQueueWaiter>([&net, login] { return net.connect(login); }, *queued, leave);
  auto waited = showLoginQueueDialog(*ctx, waiter);
  const bool in = co_await waited;
  co_return in;
}

// Plays one networked session, from opening the view to closing the connection. An empty optional
// means the world was never opened because the page had gone; otherwise it holds the view's
// result.
engine::Future<std::optional<std::any>> CharacterSelectPageState::_playWorldSimSession(
    std::string characterId, std::shared_ptr<CharacterSave> save) {
  auto mounted = mountedFlag();
  BuildContext* ctx = &context();
  auto& s = services();
  s.serverPlay->begin(characterId);
  if (s.boot) {
    // The cover may have been taken down since the entry began, so it is started again before its
    // steps are reported.
    if (!s.boot->active()) s.boot->begin(save->name, WorldEntryBoot::worldEntryPlan());
    s.boot->enter("connecting");
    s.boot->step();
  }
  s.saveSession->startRemote(save);
  // Loaded before the view opens, so that the world starts with the hotbar kept on this device.
  auto hotbar = s.saveSession->loadLocalHotbar();
  co_await hotbar;
  if (!*mounted) {
    if (s.boot) s.boot->end();
    s.serverPlay->clear();
    s.saveSession->clear();
    co_return std::nullopt;
  }
  auto played = s.worldGame().openGameView(*ctx, save);
  std::any result = co_await played;
  if (s.boot) s.boot->end();
  // The world may take its time to let go; the page does not wait past this.
  engine::Completer<void> closed;
  // The disconnect and the timer race for one completer. Whichever ends first lets the page go on,
  // and the other finds it completed and does nothing.
  auto disconnected = s.net->disconnect();
  auto bound = worldEntryDelay(s.disconnectWait);
  disconnected.onComplete([closed] {
    if (!closed.isCompleted()) closed.complete();
  });
  bound.onComplete([closed] {
    if (!closed.isCompleted()) closed.complete();
  });
  auto bounded = closed.future();
  co_await bounded;
  s.serverPlay->clear();
  s.saveSession->clear();
  // Thrown only after the session has been cleared, so a failed disconnect leaves nothing of it
  // behind. A disconnect that is still running when the time is up has no error yet and counts as
  // done.
  if (disconnected.hasError()) std::rethrow_exception(disconnected.exception());
  co_return std::optional<std::any>(std::move(result));
}

// The order of the checks matters: the list is not cleared when a reload starts or fails, so
// loading and the error come first and hide the old cards.
V CharacterSelectPageState::_buildBody(BuildContext& c) {
  auto& theme = ThemeData::of(c);
  if (loading) return keyed("character-select-loading", center(padding(EdgeInsets::all(24), spinner())));
  if (loadError) {
    std::function<void()> retry;
    if (!busy) retry = GameSfx::withClick([this] { _reload(); });
    ButtonOptions o;
    o.icon = "refresh";
    return column({keyed("character-select-load-error", uiText(*loadError, bodyTextStyle(c), TextAlign::center)),
                   sizedBox(NAN, 10), keyed("character-select-retry", outlinedButton(L10n::render("Try again"), retry, o))},
                  FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min, 0});
  }
  if (saves.empty()) {
    BoxDecoration box;
    box.color = theme.surface.withOpacity(0.7);
    box.border = BorderSide{Color(0xFFD4A84B).withOpacity(0.45), 1};
    box.borderRadius = 12;
    TextStyle t = bodyTextStyle(c);
    return keyed("character-select-empty",
                 decoratedBox(box, padding(EdgeInsets::all(20),
                                           center(column({uiText("No heroes yet.", t, TextAlign::center),
                                                          uiText("Create your first adventurer to begin.", t, TextAlign::center)},
                                                         FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                                     MainAxisSize::min, 4})))));
  }
  std::vector<V> cards;
  // One set of rules serves all the cards. They hold a plain pointer, and a page without a save
  // session passes null.
  const RestoreRules* rules = services().saveSession ? services().saveSession->restoreRules() : nullptr;
  for (const auto& save : saves) {
    // The callbacks copy the save, so they remain valid when a reload replaces the list. The last
    // argument shows the world rates in solo play only.
    auto card = make<CharacterSaveCard>(
        save, [this, save] { _playSave(save); }, [this, save] { _confirmDelete(save); }, isSolo());
    card->restoreRules = rules;
    cards.push_back(card);
  }
  return column(cards, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min, 10});
}

V CharacterSelectPageState::build(BuildContext& c) {
  auto& theme = ThemeData::of(c);
  // Used to keep the top bar clear of the screen's edges: with a top inset of 30 the bar sits 42
  // from the top.
  EdgeInsets insets = ScreenMetrics::of(c).padding;
  BoxDecoration veil;
  veil.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                   {Color(0xFF000000).withOpacity(0.55), Color(0xFF000000).withOpacity(0.82)}, {0, 1});
  const bool solo = isSolo();

  TextStyle title;
  title.fontSize = 30;
  title.fontWeight = 700;
  title.color = theme.primary;
  ButtonOptions create;
  create.icon = "person_add";
  create.minHeight = 48;
  create.expand = true;
  // Left empty while busy, so the button has nothing to start during another operation. The retry,
  // log-out and back buttons follow the same pattern.
  std::function<void()> onCreate;
  if (!busy) onCreate = GameSfx::withClick([this] { _createCharacter(); });

  std::vector<V> content{make<VorthuneTitle>(52, 10),
                         sizedBox(NAN, 10),
                         uiText("Choose your fate", title, TextAlign::center),
                         sizedBox(NAN, 4),
                         uiText(solo ? "Each adventurer keeps their own world and story."
                                     : "Server characters are stored on your account.",
                                bodyTextStyle(c), TextAlign::center)};
  if (!solo) {
    std::optional<std::string> user;
    // The name is only a courtesy line, so if the account cannot be read the page is built without
    // it.
    try {
      user = services().accountSession().username;
    } catch (...) {
    }
    if (user) {
      content.push_back(sizedBox(NAN, 4));
      content.push_back(keyed("character-select-user", centredEntryText(L10n::render("Logged in as ") + *user, bodyTextStyle(c))));
    }
  }
  content.push_back(sizedBox(NAN, 18));
  content.push_back(keyed("character-select-create", filledButton(L10n::render("Create character"), onCreate, create)));
  content.push_back(sizedBox(NAN, 16));
  TextStyle muted = bodyTextStyle(c);
  muted.fontSize = 13;
  muted.color = Color(0xFFC4B49A);
  // The count belongs to the last load that worked, so it is held back while a new one runs or has
  // failed.
  if (!loading && !loadError && recoveredFromDamagedSettings) {
    // Otherwise a damaged file reads as characters that were never made.
    const std::string count = std::to_string(*recoveredFromDamagedSettings);
    content.push_back(keyed(
        "character-select-damaged-settings",
        centredEntryText(
            L10n::trf("The settings file was damaged and was set aside unchanged. Saves recovered from it: {count}.",
                      {{"count", count}}),
            muted)));
    content.push_back(sizedBox(NAN, 12));
  }
  content.push_back(_buildBody(c));
  if (!solo) {
    ButtonOptions out;
    out.icon = "logout";
    std::function<void()> leave;
    if (!busy) leave = GameSfx::withClick([this] { _leaveSelection(); });
    content.push_back(sizedBox(NAN, 12));
    // Both labels run the same action, which itself decides between going back to the worlds and
    // logging out.
    content.push_back(center(keyed("character-select-logout",
                                   textButton(L10n::render(view().world ? "Choose another world" : "Log Out"), leave, out))));
  }
  if (!loading && !loadError && unreadableSaves > 0) {
    // Records that do not open under this device's key stay on disk untouched;
    // the player should know they exist rather than think them lost.
    content.push_back(sizedBox(NAN, 12));
    content.push_back(keyed("character-select-unreadable",
                            centredEntryText(L10n::trf("Saves that could not be opened: {count}. They are kept on this device unchanged.",
                                                       {{"count", std::to_string(unreadableSaves)}}),
                                             muted)));
  }
  if (busy) content.push_back(padding(EdgeInsets::all(12), center(spinner())));
  if (actionError) {
    TextStyle red = bodyTextStyle(c);
    red.color = theme.error;
    content.push_back(sizedBox(NAN, 12));
    content.push_back(keyed("character-select-error", uiText(*actionError, red, TextAlign::center)));
  }
  V column_ = center(maxWidth(560, padding(EdgeInsets::symmetric(20, 24),
                                           column(content, FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                                       MainAxisSize::min, 0}))));

  std::function<void()> back;
  if (!busy) back = GameSfx::withClick([this] { _leaveSelection(); });
  ButtonOptions backOptions;
  const std::string backTip = solo ? "Back" : (view().world ? "Worlds" : "Log out");
  backOptions.tooltip = L10n::render(backTip);
  backOptions.semanticLabel = L10n::render(backTip);
  V topBar = row({keyed("character-select-back", tooltip(L10n::render(backTip), iconButton("arrow_back", back, backOptions))),
                  spacer(), make<SoundMuteButton>()});

  // Only sideways drags are taken, which leaves vertical movement to the scrolling list.
  GestureCallbacks swipe;
  swipe.dragAxis = DragAxis::horizontal;
  swipe.onDragEnd = [this](const DragEndDetails& d) {
    // The swipe has no button that could be disabled, so busy is checked here.
    if (!busy && CharacterSelectPage::swipeLeaves(d.velocity.x)) _leaveSelection();
  };

  // Later children lie over earlier ones: background, veil, scrolling content, top bar, and the
  // loading cover over everything, including the back button.
  return keyed("character-select-page",
               stack({positionedFill(make<WelcomeScreenBackground>()), positionedFill(rasterBoundary(decoratedBox(veil))),
                      positionedFill(gestureDetector(scrollView(column_), swipe, HitBehavior::translucent)),
                      positioned(PositionedSpec{12 + insets.left, 12 + insets.top, 12 + insets.right, NAN, NAN, NAN}, topBar),
                      positionedFill(worldEntryBootOverlay(services().boot))},
                     StackOptions{Alignment::topLeft(), StackFit::expand}));
}

}  // namespace vorthune
