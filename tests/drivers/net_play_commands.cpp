#include "drivers/net_play_drive.h"

#include "components/ui/minimap/world_map_overlay.h"
#include "components/ui/travel/warp_points.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_quest.h"

namespace net_play_drive {

void Player::command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty() || walkCommand(verb, in) || fightCommand(verb, in, line) || socialCommand(verb, in, line) ||
      storyCommand(verb, in, line))
    return;
  fail("unknown command: " + line);
}

// In legs of at most five tiles, as a player taps ahead (a tap off the
// screen walks nowhere), up to the last leg's start.
void Player::walkLegsToward(int64_t x, int64_t y) {
  for (;;) {
    const GridPosition at = hero().gridPosition;
    const int64_t legX = std::clamp<int64_t>(x - at.x(), -5, 5), legY = std::clamp<int64_t>(y - at.y(), -5, 5);
    if (at.x() + legX == x && at.y() + legY == y) return;
    walkTo(at.x() + legX, at.y() + legY, false);
  }
}

// The hero's walks, pictures and reports of the world around it.
bool Player::walkCommand(const std::string& verb, std::istringstream& in) {
  if (verb == "walk") {
    int64_t dx = 0, dy = 0, tiles = 0;
    in >> dx >> dy >> tiles;
    walk(dx, dy, tiles);
  } else if (verb == "goto") {
    int64_t x = 0, y = 0;
    in >> x >> y;
    walkLegsToward(x, y);
    walkTo(x, y);
  } else if (verb == "maptap") {
    int64_t x = 0, y = 0;
    in >> x >> y;
    // As a tap on the world map or the minimap sends the hero.
    say(std::string("maptap planned=") + (minimapWalkTo(x, y) ? "1" : "0"));
  } else if (verb == "hunt") {
    std::string png;
    int64_t id = 0;
    in >> png >> id;
    hunt(png, id);
  } else if (verb == "follow") {
    std::string actor;
    in >> actor;
    follow(actor);
  } else if (verb == "shot") {
    std::string png;
    in >> png;
    shot(png, true);
  } else if (verb == "warp") {
    // As a row of the warp points' list is tapped: the rows it offers, then
    // the warp it asks for.
    std::string stone;
    in >> stone;
    WarpPointsWorld* warp = warpPointsPorts().world;
    const std::optional<WarpPointsPlayer> player = warp ? warp->player() : std::nullopt;
    std::string rows;
    if (player)
      for (const WarpPointListEntry& e : warpPointsList(*player, TeleportStoneCatalog::stones()).entries)
        rows += (rows.empty() ? "" : ",") + e.stone.id + (e.affordable ? "" : "(poor)");
    say("warp rows=" + (rows.empty() ? std::string("none") : rows) +
        " sent=" + (warp && warp->warp(stone) ? "1" : "0"));
    frames(2);
  } else if (verb == "ghosts") {
    reportGhosts();
  } else if (verb == "sound") {
    soundOn();
  } else if (verb == "loot") {
    loot();
  } else if (verb == "occupied") {
    int64_t x = 0, y = 0, want = 1;
    in >> x >> y >> want;
    CreatureManager& creatures = *_session->solo->creatureManager();
    const std::string tile = std::to_string(x) + "," + std::to_string(y);
    waitFor([&] { return creatures._isDynamicallyOccupied(x, y) == (want != 0); },
            "tile " + tile + " never became " + (want ? "taken" : "free"), 60);
    say("occupied tile=" + tile + " blocked=" + std::to_string(want != 0));
  } else if (verb == "dungeon") {
    std::string classId;
    in >> classId;
    auto entered = _session->solo->enterDungeonInstance(classId, true, false);
    waitFor([&] { return entered.isReady(); }, "the dungeon's entry never ended", 60);
    say("entered dungeon=" + classId + " ok=" + (entered.get() ? "1" : "0") +
        " floor=" + std::to_string(_session->solo->floorId()));
  } else if (verb == "leave") {
    leave();
  } else {
    return false;
  }
  return true;
}

// Fights: the PvP switch, targets, strikes, casts, keys and the arena.
bool Player::fightCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
  if (verb == "pvp") {
    _settings->setPvpEnabled(true);
    gameUiSettings().pvpEnabled = true;  // what the targeting rules read
    simSession().setPvpEnabled(true);
    frames(10);
    say("pvp on");
  } else if (verb == "offense") {
    reportOffense();
  } else if (verb == "toggle") {
    std::string what;
    in >> what;
    if (what != "pvp") fail("nothing to toggle: " + line);
    playerTogglePvpEnabled(*_settings);
    gameUiSettings().pvpEnabled = _settings->pvpEnabled;  // what the targeting rules read
    say(std::string("pvp asked on=") + (_settings->pvpEnabled ? "1" : "0") +
        " banner=" + gameBannerState().message().value_or(""));
    reportTargeting();  // before any frame: what the press itself let go of
  } else if (verb == "cast") {
    std::string actor;
    in >> actor;
    cast(actor);
  } else if (verb == "strike") {
    std::string actor, how;
    in >> actor >> how;
    if (how == "kill") strike(actor, 0, true);
    else strike(actor, how.empty() ? 0 : std::stod(how));
  } else if (verb == "aim") {
    int64_t id = 0;
    in >> id;
    aim(id);
  } else if (verb == "target") {
    std::string actor;
    in >> actor;
    targetPlayer(actor);
  } else if (verb == "press") {
    std::string key;
    in >> key;
    if (key == "space") {
      // What the in-game keys run for Space: the nearest foe becomes the target.
      HudControls* controls = hudControlPorts().controls;
      if (!controls) fail("the Space key does nothing here");
      controls->handleSpaceAction();
      frames(5);
      reportTargeting();
      return true;
    }
    if (key.size() != 1) fail("not one key: " + line);
    engine::e2d::KeyboardEvent e;
    e.key = engine::e2d::LogicalKey::character(key[0]);
    e.character = key;
    e.type = engine::e2d::KeyEventType::down;
    _session->game->handleKey(e);
    e.type = engine::e2d::KeyEventType::up;
    _session->game->handleKey(e);
    frames(2);
  } else if (verb == "targeting") {
    reportTargeting();
  } else if (verb == "spell") {
    int64_t id = 0;
    in >> id;
    // From the action bar's first slot, as a player presses it.
    actionBarState().slots[0] = id;
    const bool sent = actionBarState().activateSlot(0);
    say("spell id=" + std::to_string(id) + " sent=" + (sent ? "1" : "0"));
  } else if (verb == "arena") {
    std::string what;
    in >> what;
    arena(what == "start");
  } else {
    return false;
  }
  return true;
}

// Chat, trades, friends and their teleports.
bool Player::socialCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
  if (verb == "open") {
    std::string what, name;
    in >> what;
    std::getline(in, name);
    if (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (what != "chat") fail("nothing to open: " + line);
    chatState().focusInput();
    if (!name.empty()) chatState().selectPrivateChat(name);
    frames(40);  // the panel opens fully
    say("opened chat");
  } else if (verb == "chat") {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    chatState().input.setText(rest);
    chatState().submitInput();
    frames(2);
  } else if (verb == "trade") {
    std::string what, arg;
    in >> what >> arg;
    PlayerTradeState& t = playerTradeState();
    if (what == "request") t.requestTrade(arg);
    else if (what == "accept") t.acceptInvite();
    else if (what == "decline") t.declineInvite();
    else if (what == "confirm") t.confirmTrade();
    else if (what == "cancel") t.cancelTrade();
    else if (what == "gold") t.submitGoldOffer(std::stoll(arg));
    else if (what == "offer") t.toggleBagOffer(arg);
    else if (what == "forge") t.updateOffer(t.ownGold, {TradeOfferLine{.itemInstanceId = arg, .quantity = 1}});
    else fail("no such trade step: " + line);
    frames(2);
  } else if (verb == "friend") {
    std::string what, arg;
    in >> what >> arg;
    FriendSocialService& service = friendSocialService();
    if (what == "add") {
      std::string name;
      in >> name;
      (void)service.sendToActorId(arg, name);
    } else if (what == "accept") {
      for (const FriendRequest& r : service.social.incoming)
        if (r.status == FriendRequestStatus::pending) {
          (void)service.acceptRequest(r);
          break;
        }
    } else {
      fail("no such friend step: " + line);
    }
    frames(2);
  } else if (verb == "teleport") {
    std::string what, arg, name;
    in >> what >> arg;
    if (what == "friend") {
      // The icon stands on the card's row of a friend the server says is online.
      bool asked = false;
      for (const FriendRowModel& f : friendRows(friendsRepository().friends(), friendSocialService().social))
        if (f.online && f.name == arg) {
          FriendTeleportState::requestTeleportTo(f.id, f.name);
          asked = true;
        }
      if (!asked) say("teleport icon=none name=" + arg);
    } else if (what == "forge") {
      in >> name;
      FriendTeleportState::requestTeleportTo(arg, name);
    } else if (what == "accept") {
      friendTeleportState().accept();
    } else if (what == "decline") {
      friendTeleportState().decline();
    } else {
      fail("no such teleport step: " + line);
    }
    // The answered prompt is told gone now: on a slow machine the next
    // request may already be in before the main loop reports again.
    reportSocial();
    frames(2);
  } else {
    return false;
  }
  return true;
}

// Talks, answers, the occultist, death, boards, summons and the hand-over.
bool Player::storyCommand(const std::string& verb, std::istringstream& in, const std::string& line) {
  if (verb == "handover") {
    auto answer = _controls->handOverToWorld();
    waitFor([&] { return answer.isReady(); }, "the hand-over never ended", 20);
    say("handover answer=" + answer.get().value_or("none"));
  } else if (verb == "talk") {
    std::string npcId;
    in >> npcId;
    NpcPresentationProxy* proxy = _session->solo->cityNpcProxy(npcId);
    if (!proxy) fail("no figure of " + npcId + " here");
    proxy->onTapDown();
    waitFor([&] { return dialogueOverlayStateManager().npcId() == std::optional<std::string>(npcId); },
            "no dialogue of " + npcId + " opened", 30);
    reportDialogue();
  } else if (verb == "ask") {
    std::string npcId;
    in >> npcId;
    if (NpcPresentationProxy* proxy = _session->solo->cityNpcProxy(npcId)) {
      proxy->submitInteractIntent();
    } else {
      auto intent = std::make_shared<InteractNpcIntent>();
      intent->actorId = "local";
      intent->npcId = npcId;
      intent->requestId = npc_interact::requestIdFor(npcId, engine::FramePacing::epochMillis());
      _session->solo->worldManager()->clientRuntime->submitIntent(intent);
    }
    say("asked npc=" + npcId);
  } else if (verb == "sail") {
    std::string captainId, landId;
    in >> captainId >> landId;
    NpcPresentationProxy* proxy = _session->solo->cityNpcProxy(captainId);
    if (!proxy) fail("no figure of " + captainId + " here");
    proxy->onTapDown();
    // The captain greets first; his answer that opens the chart is taken.
    DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
    waitFor([&] { return shipVoyageOverlayState().isOpen() || (talk.isOpen() && talk.node()); },
            "no word of " + captainId, 30);
    for (const DialogueChoice& a : talk.isOpen() ? talk.choices() : std::vector<DialogueChoice>{})
      if (a.action == DialogueAction::open) {
        talk.choose(a);
        break;
      }
    waitFor([] { return shipVoyageOverlayState().isOpen(); }, "no chart of " + captainId + " opened", 30);
    // What an island of the chart calls when tapped.
    const int64_t from = _session->solo->floorId();
    if (!sailShipVoyage(landId)) fail("the chart sends no voyage");
    waitFor([&] { return _session->solo->floorId() != from || shipVoyageOverlayState().rejectionReason; },
            "the voyage to " + landId + " was never answered", 60);
    say("sailed land=" + landId + " floor=" + std::to_string(_session->solo->floorId()) +
        " refused=" + shipVoyageOverlayState().rejectionReason.value_or("none"));
  } else if (verb == "portal") {
    // Walks up to a stair or portal tile of this floor, taps it and waits
    // to be taken off the floor.
    int64_t x = 0, y = 0;
    in >> x >> y;
    walkLegsToward(x, y);
    const int64_t from = _session->solo->floorId();
    tapWorld({(double(x) + 0.5) * 16, (double(y) + 0.5) * 16});
    waitFor([&] { return _session->solo->floorId() != from && !_session->world->floorChangeInFlight(); },
            "the tile " + std::to_string(x) + "," + std::to_string(y) + " took the hero nowhere (at " +
                tileText(hero().position) + ")",
            60);
    frames(30);
    say("crossed floor=" + std::to_string(_session->solo->floorId()) + " tile=" + tileText(hero().position));
  } else if (verb == "answer") {
    std::string id;
    in >> id;
    const std::vector<DialogueChoice> answers = dialogueOverlayStateManager().choices();
    const auto it = std::find_if(answers.begin(), answers.end(), [&](const DialogueChoice& a) { return a.id == id; });
    if (it == answers.end()) fail("no answer " + id + " in the dialogue shown");
    dialogueOverlayStateManager().choose(*it);
    frames(2);
  } else if (verb == "infuse" || verb == "burn") {
    int64_t rite = 0;
    in >> rite;
    occultistAct(verb == "burn", rite);
  } else if (verb == "start-over") {
    if (!playerDeath().dead()) fail("no death screen to start over from");
    // What the screen's button calls.
    if (!deathOverlayRespawn()) fail("the death screen's Start over does nothing");
    deathOverlayRespawn()();
    frames(2);
    say("started over");
  } else if (verb == "board") {
    std::string classId;
    in >> classId;
    const ZezavuStoryActivity* activity = ZezavuStoryActivities::byDungeonClassId(classId);
    if (!activity) fail("no activity of " + classId + " on any board");
    // The board its giver opened in talk ("talk" and "answer" first), as
    // a player reads it beside the giver.
    QuestOverlayStateManager& board = questOverlayStateManager();
    if (!board.isOpen() || board.giverId() != activity->giverNpcId)
      fail("no board of " + activity->giverNpcId + " open to start " + classId + " from");
    frames(2);
    // What the activity card's button calls.
    QuestBoardSession(board, [&board] { board.closeBoard(); }).openActivity(*activity);
    const double until = _gameSeconds + 90;
    while (!DungeonInstanceService::ownsFloor(_session->solo->floorId())) {
      if (_gameSeconds > until)
        fail("the board's activity never took the hero in (banner: " + gameBannerState().message().value_or("") + ")");
      frame();
    }
    say("boarded activity=" + classId + " floor=" + std::to_string(_session->solo->floorId()));
    // How the world showed it: its banner, and whether a portal stands in
    // the city square.
    frames(2);
    bool cityPortal = false;
    if (const DungeonFloor* city = DungeonFloors::byId(DungeonFloors::cityFloorId()))
      for (const DungeonStair& s : city->stairs) cityPortal = cityPortal || (s.isTeleport() && s.toFloor < -999);
    say("boarded banner=" + gameBannerState().message().value_or("") + " city_portal=" + (cityPortal ? "1" : "0"));
  } else if (verb == "summon") {
    std::string what;
    in >> what;
    if (!activitySummonState().pending()) fail("no activity summon to answer");
    const int64_t from = _session->solo->floorId();
    if (what == "accept") {
      activitySummonState().accept();
      waitFor([&] { return _session->solo->floorId() != from; }, "the summon never took the hero in", 60);
    } else if (what == "decline") {
      activitySummonState().decline();
      frames(2);
    } else {
      fail("no such answer: " + line);
    }
    // Where the world opened it: its exit leads back there.
    std::string origin = "none";
    if (auto inst = DungeonInstanceService::current())
      origin =
          std::to_string(inst->cityFloorId) + ":" + std::to_string(inst->cityX) + "," + std::to_string(inst->cityY);
    say("summoned floor=" + std::to_string(_session->solo->floorId()) + " origin=" + origin);
  } else {
    return false;
  }
  return true;
}

void Player::walk(int64_t dx, int64_t dy, int64_t tiles) {
  const GridPosition from = hero().gridPosition;
  walkTo(from.x() + dx * tiles, from.y() + dy * tiles);
}

void Player::walkTo(int64_t toX, int64_t toY, bool tell) {
  const Vector2 target{(double(toX) + 0.5) * 16, (double(toY) + 0.5) * 16};
  // A tap where an NPC's figure is drawn (a head reaches the tile above it,
  // a stroll the tile it steps to) talks to it: there the walk goes by the
  // map's walk-to, as a player taps the minimap instead.
  const auto go = [&] {
    if (npcFigureAt(target)) hero().walkToGridTile(toX, toY);
    else tapWorld(target);
  };
  go();
  // A tap the world was not ready for (its floor still coming in on a
  // slow machine) leaves the hero standing: a player taps again.
  double retapAt = _gameSeconds + 3;
  waitFor(
      [&] {
        const bool there = hero().gridPosition.x() == toX && hero().gridPosition.y() == toY;
        if (!there && _gameSeconds > retapAt && !hero().moving() && hero().moveQueue.isEmpty()) {
          go();
          retapAt = _gameSeconds + 3;
        }
        return there;
      },
      "the hero never reached " + std::to_string(toX) + "," + std::to_string(toY) + " (at " +
          tileText(hero().position) + ")",
      60);
  waitFor([&] { return !hero().moving() && hero().moveQueue.isEmpty(); }, "the hero never stopped", 30);
  frames(10);
  if (tell) say("arrived tile=" + tileText(hero().position));
}

bool Player::npcFigureAt(Vector2 world) {
  const SoloWorld& solo = *_session->solo;
  for (const std::string& id : solo.shownCityNpcs()) {
    const NpcPresentationProxy* npc = solo.cityNpcProxy(id);
    if (npc && npc->isMounted() && npc->strideBox().contains({world.x, world.y})) return true;
  }
  return false;
}

}  // namespace net_play_drive
