/*
 * Turns the running client's state into lines of text that a reader can follow, plus pictures of
 * the screen on request. The repeated reports build a line from live state, compare it with what
 * the last call kept in a member and say it only when something changed, so they rely on being
 * called again and again. reportOffense, reportGhosts and shot work once per call instead. The
 * kept members are shared beyond these methods: hunt and follow wait on the killed marks that
 * reportMonsters sets, loot waits on the bag text from reportSocial, and reportConnection empties
 * the list that reportProxies compares with.
 */
#include "drivers/net_play_drive.h"

namespace net_play_drive {

// One HUD frame over the time since its last, at most a tenth of a
// second: its timers run on the executor, the frame catches its tickers
// and rebuilds up.
void Player::frameHud() {
  // Between pictures no HUD is mounted, and the call does nothing. With one, time above the cap is
  // dropped rather than carried over: 0.25 s gathered gives a frame of 0.1 s and then starts again
  // from 0.
  if (!_hud) return;
  _hud->frame(std::min(_hudDt, 0.1), _ex.now());
  _hudDt = 0;
}

// The frame as the window would show it, as a PNG.
// `settle`: a few HUD frames first, so what just came up (a prompt) has
// finished coming in; a hit's picture is taken at once.
void Player::shot(const std::string& png, bool settle) {
  mountHud();
  frameHud();
  if (settle) frames(30);
  engine::gfx::Image image = engine::gfx::Image::create(1280, 720);
  {
    engine::gfx::Canvas canvas(image);
    // Painting goes from back to front: black over the whole image, then the game, then the HUD on
    // top of it.
    canvas.drawColor(engine::gfx::Color(0xFF000000));
    _session->game->renderTree(canvas);
    if (_hud) {
      frameHud();
      // Layout comes after the HUD's frame, since that frame may have rebuilt elements, and before
      // paint, which needs their final places.
      _hud->layout();
      engine::ui::PaintContext ctx{canvas};
      if (auto* r = _hud->renderRoot()) r->paint(ctx, {0, 0});
    }
  }
  const std::vector<uint8_t> bytes = engine::gfx::encodePng(image);
  fs::create_directories(fs::path(png).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement. Whoever
  // reads the "shot path" line below finds the file already written out.
  std::ofstream(png, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The HUD goes again after the picture, so a later picture has to call mountHud first, as this
  // method does at its top.
  _hud.reset();
  say("shot path=" + png);
}

// The offense card as the HUD's right pane draws it, after the server's
// sheet: its rows' texts, by row key.
void Player::reportOffense() {
  // The right pane asks the server for the sheet when it is first shown.
  mountHud();
  // This frame is what shows the pane and so sends the request; without it the wait below could
  // run out. A sheet already held from earlier ends that wait at once.
  frameHud();
  waitFor([] { return authoritativeCombatDisplay().sheet.has_value(); }, "the server's combat sheet");
  say("sheet physical=" + std::to_string(authoritativeCombatDisplay().sheet->physicalDamageRating));
  // Lets the pane rebuild with the sheet's values before it is read: five HUD frames, each set to
  // the full 0.1 s step, move its clock on by half a second.
  for (int i = 0; i < 5; ++i) {
    frames(3);
    _hudDt = 0.1;
    frameHud();
  }
  std::vector<std::string> lines;
  _hud->visitElements([&](engine::ui::Element& e) {
    const auto& k = e.view().key;
    // Global keys carry no string value to match, so they are passed over together with elements
    // that have no key.
    if (!k.isSet() || k.isGlobal()) return;
    const std::string key = k.value();
    if (key.rfind("offense-weapon-", 0) != 0 && key.rfind("offense-element-", 0) != 0) return;
    std::string texts;
    // Walks the row's whole subtree, which is why the function has to be able to name itself.
    // Texts are joined in visiting order: "Fire" and then "12" give "Fire|12".
    std::function<void(engine::ui::Element&)> visit = [&](engine::ui::Element& c) {
      if (const std::string* t = c.view().findableText()) texts += (texts.empty() ? "" : "|") + *t;
      c.visitChildren(visit);
    };
    e.visitChildren(visit);
    lines.push_back("offense " + key + " " + texts);
  });
  // The lines are copies, so the HUD can go before they are said.
  _hud.reset();
  for (const std::string& l : lines) say(l);
  // Said even when no row matched, so a reader knows the list has ended.
  say("offense read");
}

// Each sound of a hit, a pickup or a door the game started.
void Player::reportSounds() {
  // Nothing is counted until soundOn has started the sound.
  if (!_sound) return;
  static const char* const kKeys[] = {"combat/arrow_hit_flesh", "combat/hit_slime", "combat/block",
                                      "combat/hit_player_soft", "loot/pickup",      "loot/coins",
                                      "world/door_open",        "world/door_close"};
  for (const char* key : kKeys) {
    // The count is a running total, so one line stands for all starts since the last call: going
    // from 2 to 5 says the key once, not three times.
    const int64_t n = gameSfx().startedCount(key);
    if (n > _soundsStarted[key]) say(std::string("sound key=") + key);
    _soundsStarted[key] = n;
  }
}

// Called once more by strike just before its "struck" line, so changed values are told ahead of
// it. The part about the hero comes first because the rest needs both the replication and the
// presence layer, and the method returns early without them.
void Player::reportVitals() {
  const std::string text = "hp=" + std::to_string(hero().hitPoints) + "/" + std::to_string(hero().maxHitPoints);
  if (text != _vitals) say(_vitals = text);
  const std::string mana = "mana=" + std::to_string(hero().mana) + "/" + std::to_string(hero().maxMana);
  if (mana != _mana) say(_mana = mana);
  // The pace the hero walks at on its own screen, as the world told it.
  const std::string pace = "pace speed=" + std::to_string(std::lround(hero().naturalSpeed));
  // The pace is rounded before it is compared, so a change from 109.6 to 110.2 says nothing.
  if (pace != _pace) say(_pace = pace);
  if (!_reignTold && nightReignState().hasStatus()) {
    _reignTold = true;
    say("reign told");
  }
  // A leap told where it came down, once the hero stands there.
  if (hero().leaping()) _leaping = true;
  else if (_leaping) {
    // Cleared on the first call after the leap ends, so one leap gives one line, with the tile of
    // landing.
    _leaping = false;
    say("leapt tile=" + tileText(hero().position));
  }
  // Told only when a cooldown begins, in tenths of a second: 2.5 s left reads 25. The countdown
  // after that stays silent until it has run out and another one starts.
  const bool cooling = potionCooldown().remaining > 0;
  if (cooling && !_potionCooling)
    say("potion cooldown=" + std::to_string(int64_t(std::lround(potionCooldown().remaining * 10))));
  _potionCooling = cooling;
  const auto& banners = _session->solo->banners();
  // Goes on from the count already told: with 2 seen and 4 in the list, entries 2 and 3 are said.
  // If the list has become shorter, nothing is said and counting resumes from its new length.
  for (size_t i = std::min(_bannersSeen, banners.size()); i < banners.size(); ++i) say("banner text=" + banners[i]);
  _bannersSeen = banners.size();
  // The banner over the world the action bar and the cast road show.
  const std::optional<std::string>& shown = gameBannerState().message();
  if (shown && shown != _gameBanner) say("banner text=" + *shown);
  // Stored even when no banner is up, so the same text coming back after a pause is told again.
  _gameBanner = shown;
  // Whom the hero follows, by the presence layer's figure, and where it stands.
  std::string peer = "none";
  // The followed peer is compared by address with the figures, and the name stays "none" when it
  // matches none of them.
  if (const auto& followed = hero().followPeer())
    if (NetPresenceLayer* presence = _session->solo->netPresence())
      for (NetPlayerProxy* proxy : presence->proxies())
        if (static_cast<const FollowablePeer*>(proxy) == followed.get()) peer = proxy->peerId;
  const std::string following = "peer=" + peer + " tile=" + tileText(hero().position);
  // While a peer is followed, every new tile makes a new line. Once following ends, the change to
  // "none" is told, and later steps without a peer are not.
  if (following != _following && (peer != "none" || _following.rfind("peer=none", 0) != 0)) say(following);
  _following = following;
  NetWorldSync* sync = _session->solo->netWorldSync();
  NetPresenceLayer* layer = _session->solo->netPresence();
  if (!sync || !layer) return;
  for (NetPlayerProxy* proxy : layer->proxies())
    if (const RemotePlayerSim* sim = sync->remoteSim(proxy->peerId)) {
      // These are the hit points of the combat counterpart; the "bar" line below reads those of
      // the figure. They are kept apart because the two are separate values and need not change in
      // the same frame.
      const std::string line = "counterpart actor=" + proxy->peerId + " hp=" + std::to_string(sim->hitPoints) + "/" +
                               std::to_string(sim->maxHitPoints) + " dead=" + (sim->dead() ? "1" : "0");
      if (_counterparts[proxy->peerId] != line) say(_counterparts[proxy->peerId] = line);
    }
  for (NetPlayerProxy* proxy : layer->proxies()) {
    if (!proxy->hasPose()) continue;
    const std::string line =
        "bar actor=" + proxy->peerId + " hp=" + std::to_string(proxy->hp) + "/" + std::to_string(proxy->maxHp);
    if (_bars[proxy->peerId] != line) say(_bars[proxy->peerId] = line);
    // Whether the world says the player dashes unseen.
    const std::string dash = "dash actor=" + proxy->peerId + " on=" + (proxy->nightDash ? "1" : "0");
    if (_dashes[proxy->peerId] != dash) say(_dashes[proxy->peerId] = dash);
    // The pace its figure walks at, each time a step changes it.
    if (proxy->moving && proxy->walkSpeed > 0) {
      // Looked at only while the figure walks, so stopping and setting off again at the same pace
      // adds no line.
      const std::string stride =
          "stride actor=" + proxy->peerId + " speed=" + std::to_string(std::lround(proxy->walkSpeed));
      if (_strides[proxy->peerId] != stride) say(_strides[proxy->peerId] = stride);
    }
  }
  // The insert runs only once the policy says yes, so an actor is not marked too early, and its
  // line comes a single time.
  for (NetPlayerProxy* proxy : layer->proxies())
    if (sync->castVfxPolicy().relaysOwnFx(proxy->peerId) && _relaying.insert(proxy->peerId).second)
      say("relayed actor=" + proxy->peerId +
          " effects=" + std::to_string(_session->solo->spellFx() ? _session->solo->spellFx()->effectsPlaced() : 0));
}

void Player::reportMonsters() {
  NetWorldSync* sync = _session->solo->netWorldSync();
  if (!sync) return;
  for (const auto& [id, proxy] : sync->monsterProxies()) {
    // An entry is made even for a monster that is already dead when first met. Its "seen" stays
    // false, so it never counts as a kill.
    Watched& w = _monsters[id];
    if (proxy->dead()) {
      // The marks mount with the next frames: told on the third one.
      if (w.seen && !w.killed && ++w.framesDead == 3) {
        // The count is of calls to this method, so it has to run about once a frame for the third
        // to mean the third frame. hunt and follow end on this mark, not on the death itself.
        w.killed = true;
        int stains = 0, bursts = 0;
        CreatureManager& m = *_session->solo->creatureManager();
        // Marks may hang directly under either of two parents, so both are searched, one level
        // deep. The effects layer may be null and then counts as having no children.
        for (engine::e2d::Component* layer : {static_cast<engine::e2d::Component*>(&m), m.combatFxLayer})
          for (const auto& c : layer ? layer->children() : std::vector<engine::e2d::Component::Ptr>{}) {
            if (dynamic_cast<BloodStain*>(c.get())) ++stains;
            if (dynamic_cast<KillBurst*>(c.get())) ++bursts;
          }
        say("killed id=" + std::to_string(id) + " stains=" + std::to_string(stains) +
            " bursts=" + std::to_string(bursts));
      }
      // A dead monster gets no further "monster" or "number" line; its end is told by "killed"
      // alone.
      continue;
    }
    if (!proxy->showOnThisFloor()) continue;
    w.seen = true;
    const std::string text = "monster id=" + std::to_string(id) + " sprite=" + std::to_string(proxy->creatureId) +
                             " hp=" + std::to_string(proxy->hitPoints) + "/" + std::to_string(proxy->maxHitPoints) +
                             " floor=" + std::to_string(proxy->floorId) + " tile=" + tileText(proxy->targetPosition());
    if (text != w.line) say(w.line = text);
    // A damage number stays up for many frames, so its id is remembered and it is told once.
    for (const auto& n : proxy->damageNumbers)
      if (w.numbers.insert(n.id()).second)
        say("number id=" + std::to_string(id) + " amount=" + std::to_string(n.amount()));
  }
}

// What the chat, the party and the hero's experience show now.
void Player::reportSocial() {
  const auto& log = chatState().messages();
  // The log keeps its last 300 lines; a player here never says that many.
  for (size_t i = std::min(_chatSeen, log.size()); i < log.size(); ++i)
    say("chat channel=" + std::string(chatChannelName(log[i].channel)) + " line=" + log[i].formattedLine());
  _chatSeen = log.size();
  std::string tabs;
  for (const PrivateChatTab& t : chatState().privateTabs()) {
    const std::string line = "tab name=" + t.name + " unread=" + (t.unread ? "1" : "0");
    // The newline closes each entry, and the list is rebuilt on every call. A changed unread mark
    // therefore gives a new line, and a tab that was closed and opened again is told again.
    tabs += line + "\n";
    if (_tabs.find(line + "\n") == std::string::npos) say(line);
  }
  _tabs = tabs;
  const PartyState& party = partyState();
  const std::string invite = party.pendingInvite ? party.pendingInvite->fromName : "";
  // An invitation that goes away is silent but still clears the kept name, so a second one from
  // the same player is told. The summon, friend, teleport and trade requests below work the same
  // way.
  if (invite != _invite && !invite.empty()) say("invite from=" + invite);
  _invite = invite;
  const auto& summon = activitySummonState().pending();
  const std::string summoned = summon ? "summon from=" + summon->fromName + " activity=" + summon->activityTitle : "";
  if (summoned != _summon && !summoned.empty()) say(summoned);
  _summon = summoned;
  std::vector<std::string> names;
  for (const PartyMemberView& m : party.members) names.push_back(m.name);
  // Sorted so that a mere change of order in the party is not told as a change of members.
  std::sort(names.begin(), names.end());
  std::string members;
  for (const auto& n : names) members += (members.empty() ? "" : ",") + n;
  if (members != _members) say("party members=" + (members.empty() ? std::string("none") : members));
  _members = members;
  if (hero().experience != _xp) say("xp=" + std::to_string(_xp = hero().experience));
  // This keeps its own memory, apart from that of reportVitals, so one banner can appear in both
  // forms, "banner text=..." and "banner ...".
  const std::string banner = gameBannerState().message().value_or("");
  if (banner != _banner && !banner.empty()) say("banner " + banner);
  _banner = banner;
  std::string friends;
  for (const FriendRowModel& f : friendRows(friendsRepository().friends(), friendSocialService().social))
    friends += (friends.empty() ? "" : ",") + f.name + ":" + (f.online ? "1" : "0");
  if (friends != _friends) say("friends " + (friends.empty() ? std::string("none") : friends));
  _friends = friends;
  std::string asking;
  // With several requests pending, the last in the list is the one told.
  for (const FriendRequest& r : friendSocialService().social.incoming)
    if (r.status == FriendRequestStatus::pending) asking = r.fromDisplayName;
  if (asking != _friendAsking && !asking.empty()) say("friend request from=" + asking);
  _friendAsking = asking;
  const std::string teleporting = friendTeleportState().pending() ? friendTeleportState().pending()->requesterName : "";
  if (teleporting != _teleportAsking && !teleporting.empty()) say("teleport asked from=" + teleporting);
  _teleportAsking = teleporting;
  const PlayerTradeState& t = playerTradeState();
  // One side of the trade as text: 50 gold and two of item "a" give "50:ax2;".
  auto side = [](int64_t gold, const std::vector<TradeOfferLine>& lines) {
    std::string out = std::to_string(gold) + ":";
    for (const TradeOfferLine& l : lines) out += l.itemInstanceId + "x" + std::to_string(l.quantity) + ";";
    return out;
  };
  const std::string trade =
      "trade open=" + std::string(t.isOpen() ? "1" : "0") + " partner=" + t.partnerName.value_or("") +
      " own=" + side(t.ownGold, t.ownLines) + " theirs=" + side(t.partnerGold, t.partnerLines) +
      " confirmed=" + (t.ownConfirmed ? "1" : "0") + " partnerConfirmed=" + (t.partnerConfirmed ? "1" : "0");
  if (trade != _trade) say(_trade = trade);
  const std::string asked = t.pendingInvite ? t.pendingInvite->fromName : "";
  if (asked != _tradeInvite && !asked.empty()) say("traded invite=" + asked);
  _tradeInvite = asked;
  std::string bag = "bag gold=" + std::to_string(hero().gold) + " items=";
  for (const ItemPtr& it : hero().inventory.items)
    if (it) bag += it->instanceId.value_or("?") + "x" + std::to_string(it->count()) + ",";
  // loot compares this text to learn that a pickup arrived, so gold, items and counts must all
  // stay in it.
  if (bag != _bag) say(_bag = bag);
  std::string skills = "skills class=" + hero().hunterClassId.value_or("none") +
                       " rebirths=" + std::to_string(hero().rebirths) + " points=";
  std::string spent;
  for (const auto& [id, n] : SkillTreeRules::encode(hero().skillPoints))
    spent += (spent.empty() ? "" : ",") + id + ":" + std::to_string(n);
  skills += (spent.empty() ? "none" : spent) + " free=" +
            std::to_string(SkillTreeRules::availablePoints(CharacterProgress::levelFromExperience(hero().experience),
                                                           hero().skillPoints, hero().rebirths));
  if (skills != _skills) say(_skills = skills);
  const ItemPtr quiver = hero().equipment.at(Equipment::kAmmoSlot);
  const int64_t arrows = quiver ? quiver->count() : 0;
  if (arrows != _arrows) say("arrows=" + std::to_string(_arrows = arrows));
  auto held = [this](EQ slot) {
    const ItemPtr it = hero().equipment.at(int64_t(slot));
    return it ? std::to_string(it->classID()) : std::string("none");
  };
  const std::string hands = "hands left=" + held(EQ::leftHand) + " right=" + held(EQ::rightHand);
  if (hands != _hands) say(_hands = hands);
  reportDialogue();
  const OccultistOverlayStateManager& occultist = occultistOverlayStateManager();
  const std::string panel = std::string("occultist open=") + (occultist.isOpen() ? "1" : "0") +
                            " unbind=" + (occultist.unbind ? "1" : "0") + " title=" + occultist.title;
  // Told while the panel is open and once more when it closes; changes to a closed panel are
  // silent. The stash below follows the same rule.
  if (panel != _occultist && (occultist.isOpen() || _occultist.rfind("occultist open=1", 0) == 0)) say(panel);
  _occultist = panel;
  const StashStateManager& stash = stashStateManager();
  const std::string chest = std::string("stash open=") + (stash.isOpen ? "1" : "0") +
                            " tile=" + std::to_string(stash.tileX.value_or(0)) + "," +
                            std::to_string(stash.tileY.value_or(0)) + " shown=" + (stash.snapshot ? "1" : "0") +
                            " error=" + stash.error.value_or("none");
  if (chest != _stash && (stash.isOpen || _stash.rfind("stash open=1", 0) == 0)) say(chest);
  _stash = chest;
  const bool card = arenaVictoryState().reward.has_value();
  if (card && !_arenaCard) say("arena card shown");
  _arenaCard = card;
  const std::optional<double> timer = dungeonTimerState().remainingSeconds;
  // Rounded up, so 4.2 s reads 5 and the last part of a second still reads 1. No timer, or one
  // that has run down to zero, reads "none".
  const std::string countdown = timer && *timer > 0 ? std::to_string(int64_t(std::ceil(*timer))) : std::string("none");
  if (countdown != _countdown) say("dungeon timer=" + (_countdown = countdown));
  std::string tasks;
  for (const codec::WireTime& t : hero().records.zezavuTaskStartTimes)
    tasks += (tasks.empty() ? "" : ",") + codec::formatWireTime(t);
  if (tasks.empty()) tasks = "none";
  if (tasks != _tasks) say("tasks started=" + (_tasks = tasks));
  // A flag is told the first time it is true; one that is cleared and set again adds no line.
  for (const std::string& flag : hero().storyFlags.keys())
    if (hero().storyFlags.isTrue(flag) && _flagsSet.insert(flag).second) say("flag set=" + flag);
  const bool dead = playerDeath().dead();
  if (dead != _deathShown) say(std::string("death shown=") + (dead ? "1" : "0"));
  _deathShown = dead;
  const std::string at = "at floor=" + std::to_string(_session->solo->floorId()) + " tile=" + tileText(hero().position);
  // The kept place changes only when it is said, and it is said only when the hero stands with no
  // steps queued. A walk thus gives one line at its end, and none if it ends on the tile where it
  // began.
  if (at != _at && !hero().moving() && hero().moveQueue.isEmpty()) say(_at = at);
}

void Player::reportDialogue() {
  const DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  std::string line;
  // The line stays empty unless the talk is open with both a speaker and a node. Closing is silent
  // but clears the kept text, so opening the same node again is told.
  if (talk.isOpen() && talk.npcId() && talk.node()) {
    line = "dialogue npc=" + *talk.npcId() + " node=" + talk.node()->id + " answers=";
    for (const DialogueChoice& a : talk.choices()) line += a.id + ",";
  }
  if (line != _dialogue && !line.empty()) say(line);
  _dialogue = line;
}

// What shows through the holes of the floor on view, as the ghost layer
// counts what it drew over a frame of the screen.
void Player::reportGhosts() {
  engine::gfx::Image image = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(image);
  _session->game->renderTree(canvas);
  auto* layer = dynamic_cast<LowerFloorGhostLayer*>(_session->solo->creatureManager()->ghostLayer);
  // Without a ghost layer the count is -1, which a reader can tell from a layer that drew nothing,
  // 0.
  say("ghosts drawn=" + std::to_string(layer ? layer->paintGhosts(canvas, 1, true, std::nullopt) : -1));
}

void Player::reportProxies() {
  NetPresenceLayer* layer = _session->solo->netPresence();
  if (!layer) return;
  std::map<std::string, std::string> now;
  static const std::vector<int64_t> none;
  const GameMap* map = _session->solo->gameMap();
  // Without a map the reference binds to the static empty list, so the search below needs no null
  // check.
  const std::vector<int64_t>& below = map ? map->lowerFloorIds() : none;
  for (NetPlayerProxy* proxy : layer->proxies()) {
    // A player on a floor seen through this one's holes.
    if (proxy->hasPose() && !proxy->onLocalFloor &&
        std::find(below.begin(), below.end(), proxy->floorId) != below.end()) {
      // The text starts differently from that of a player on this floor, so a player who comes up
      // is told anew as "proxy", with no "gone" in between.
      now[proxy->peerId] = "below actor=" + proxy->peerId + " floor=" + std::to_string(proxy->floorId) +
                           " tile=" + tileText(proxy->position);
      continue;
    }
    // Whoever is left out here is missing from the new list, and is told as "gone" below if shown
    // before.
    if (!proxy->hasPose() || !proxy->onLocalFloor) continue;
    now[proxy->peerId] =
        "proxy actor=" + proxy->peerId + " name=" + proxy->name + " level=" + std::to_string(proxy->level) +
        " sprite=" + std::to_string(proxy->spriteId) +
        " hair=" + (proxy->appearance.hairColor ? std::to_string(*proxy->appearance.hairColor) : "none") +
        " floor=" + std::to_string(proxy->floorId) + " tile=" + tileText(proxy->position);
  }
  for (const auto& [id, text] : now)
    if (_shown[id] != text) say(text);
  for (const auto& [id, text] : _shown)
    if (!text.empty() && !now.count(id)) say("gone actor=" + id);
  // Replaced as a whole, so a player who left is forgotten and "gone" is said only once.
  _shown.clear();
  for (auto& [id, text] : now) _shown[id] = text;
}

// The reconnect overlay's own rule and lines, fed as the game screen
// feeds them, so what is said here is what the window shows.
void Player::reportConnection() {
  auto& s = simSession();
  const ConnectionLostFeed f = connectionLostFeed({playingOnline(), s.wanted, s.recovering, s.fatal});
  // The notice has to take in this call's state before its visibility is asked for below.
  _notice.update(f.fatal, gameBootState().active(), f.reconnecting);
  std::string overlay = "hidden";
  if (_notice.visible()) {
    overlay.clear();
    for (const auto& line :
         connectionLostLines(f.fatal, s.message, s.reconnectAttempt, SimSession::kReconnectAttemptLimit))
      overlay += (overlay.empty() ? "" : "|") + line;
  }
  if (overlay != _overlay) {
    // The attempt line changes while it shows; only its coming and going
    // and the first lines matter to a reader.
    if (overlay == "hidden" || _overlay == "hidden") say("overlay " + overlay);
    _overlay = overlay;
  }
  // Marks that a drop is under way, so the first call that finds the session connected again tells
  // the return once.
  if (s.recovering) _recovered = false;
  if (!s.recovering && !_recovered && s.isConnected()) {
    _recovered = true;
    // The first welcome is the ordinary start, so only the second and later ones count as
    // rejoining.
    if (s.welcomeCount > 1) {
      say("rejoined welcome=" + std::to_string(s.welcomeCount));
      // Every player standing now is said again, kept through the drop or not.
      _shown.clear();
    }
  }
}

}  // namespace net_play_drive
