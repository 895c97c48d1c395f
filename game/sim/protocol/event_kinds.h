#pragma once
// Every event class with its kind tag, wire type and audience.
// X(Class, kind, "wire_type", audience)
#define VORTHUNE_SIM_EVENTS(X)                                                          \
  /* actors, presence and movement */                                                  \
  X(HeartbeatAckEvent, heartbeatAck, "heartbeat_ack", origin)                           \
  X(ActorJoinedEvent, actorJoined, "actor_joined", all)                                 \
  X(ActorLeftEvent, actorLeft, "actor_left", all)                                       \
  X(MoveStartedEvent, moveStarted, "move_started", others)                              \
  X(MoveRejectedEvent, moveRejected, "move_rejected", origin)                           \
  X(ActorPulledEvent, actorPulled, "actor_pulled", all)                                 \
  X(ActorPassThroughEvent, actorPassThrough, "actor_pass_through", all)                 \
  X(TravelEvent, travel, "travel", all)                                                 \
  X(DoorToggledEvent, doorToggled, "door_toggled", all)                                 \
  X(EntitySnapshotEvent, entitySnapshot, "entity_snapshot", all)                        \
  X(EntityDespawnedEvent, entityDespawned, "entity_despawned", all)                     \
  X(DayNightClockEvent, dayNightClock, "day_night_clock", all)                          \
  X(LandWeatherEvent, landWeather, "land_weather", all)                                 \
  X(WorldDrainNoticeEvent, worldDrainNotice, "world_drain_notice", all)                 \
  X(AdminCommandAppliedEvent, adminCommandApplied, "admin_command_applied", origin)     \
  X(PvpEnabledAckEvent, pvpEnabledAck, "pvp_enabled_ack", actor)                        \
  X(CapturedSummonUpdatedEvent, capturedSummonUpdated, "captured_summon_updated", all) \
  /* instances and dungeons */                                                         \
  X(InstanceOpenedEvent, instanceOpened, "instance_opened", all)                        \
  X(InstanceClosedEvent, instanceClosed, "instance_closed", all)                        \
  X(InstanceCapacityChangedEvent, instanceCapacityChanged, "instance_capacity_changed", all) \
  X(InstanceCompletedEvent, instanceCompleted, "instance_completed", all)               \
  X(InstanceBossKilledEvent, instanceBossKilled, "instance_boss_killed", all)           \
  X(DungeonTimerEvent, dungeonTimer, "dungeon_timer", actor)                             \
  /* combat hits, healing and casts */                                                   \
  X(EntityKilledEvent, entityKilled, "entity_killed", all)                               \
  X(EntityDamagedEvent, entityDamaged, "entity_damaged", all)                            \
  X(ActorDamagedEvent, actorDamaged, "actor_damaged", all)                               \
  X(ActorHealedEvent, actorHealed, "actor_healed", all)                                  \
  X(ActorRevivedEvent, actorRevived, "actor_revived", all)                               \
  X(ActorShieldEvent, actorShield, "actor_shield", all)                                  \
  X(MonsterHealedEvent, monsterHealed, "monster_healed", all)                            \
  X(MonsterRangedCastEvent, monsterRangedCast, "monster_ranged_cast", all)               \
  X(SpellCastEvent, spellCast, "spell_cast", all)                                        \
  /* loot, ground loot, inventory and equipment */                                       \
  X(LootGrantedEvent, lootGranted, "loot_granted", origin)                               \
  X(LootRemovedFromGroundEvent, lootRemoved, "loot_removed", all)                        \
  X(GroundLootSpawnedEvent, groundLootSpawned, "ground_loot_spawned", all)               \
  X(GroundLootRelocatedEvent, groundLootRelocated, "ground_loot_relocated", all)         \
  X(BatPetFetchEvent, batPetFetch, "bat_pet_fetch", all)                                 \
  X(EquipmentChangedEvent, equipmentChanged, "equipment_changed", actor)                 \
  X(BossChestEvent, bossChest, "boss_chest", actor)                                      \
  X(BossChestOpenedEvent, bossChestOpened, "boss_chest_opened", origin)                  \
  X(BossChestExpiringEvent, bossChestExpiring, "boss_chest_expiring", all)               \
  X(BossChestRemovedEvent, bossChestRemoved, "boss_chest_removed", all)                  \
  X(DungeonRewardGrantedEvent, dungeonRewardGranted, "dungeon_reward_granted", actor)    \
  /* forge and item changes */                                                           \
  X(ItemEnhancedEvent, itemEnhanced, "item_enhanced", origin)                            \
  X(ItemSalvagedEvent, itemSalvaged, "item_salvaged", origin)                            \
  X(ItemShardAppliedEvent, itemShardApplied, "item_shard_applied", origin)               \
  X(HolyForgeRiteEvent, holyForgeRite, "holy_forge_rite", origin)                        \
  X(HolyForgeLifeRingEvent, holyForgeLifeRing, "holy_forge_life_ring", origin)           \
  X(ForgeCraftResultEvent, forgeCraftResult, "forge_craft_result", origin)               \
  X(ForgeSkinsEvent, forgeSkins, "forge_skins", actor)                                   \
  X(ForgeCodexEvent, forgeCodex, "forge_codex", actor)                                   \
  /* shop, trade, stash, marketplace and wallet */                                       \
  X(ShopPurchaseEvent, shopPurchase, "shop_purchase", origin)                            \
  X(ShopPurchaseRejectedEvent, shopPurchaseRejected, "shop_purchase_rejected", origin)   \
  X(ShopSellEvent, shopSell, "shop_sell", origin)                                        \
  X(TradeInviteReceivedEvent, tradeInviteReceived, "trade_invite_received", actor)       \
  X(TradeOpenedEvent, tradeOpened, "trade_opened", actor)                                \
  X(TradeUpdatedEvent, tradeUpdated, "trade_updated", actor)                             \
  X(TradeCompletedEvent, tradeCompleted, "trade_completed", actor)                       \
  X(TradeCancelledEvent, tradeCancelled, "trade_cancelled", actor)                       \
  X(TradeErrorEvent, tradeError, "trade_error", origin)                                  \
  X(StashErrorEvent, stashError, "stash_error", origin)                                  \
  X(StashUpdatedEvent, stashUpdated, "stash_updated", origin)                            \
  X(MarketplaceRejectedEvent, marketplaceRejected, "marketplace_rejected", origin)       \
  X(MarketplaceSnapshotEvent, marketplaceSnapshot, "marketplace_snapshot", origin)       \
  X(VyreCoinsGrantedEvent, vyreCoinsGranted, "vyre_coins_granted", actor)                \
  /* character build and appearance */                                                   \
  X(SkillTreeEvent, skillTree, "skill_tree", actor)                                      \
  X(ReincarnationEvent, reincarnation, "reincarnation", all)                             \
  X(OutfitProgressEvent, outfitProgress, "outfit_progress", actor)                       \
  X(AppearanceUpdatedEvent, appearanceUpdated, "appearance_updated", origin)             \
  X(HotbarUpdatedEvent, hotbarUpdated, "hotbar_updated", origin)                         \
  X(BackpackUpgradedEvent, backpackUpgraded, "backpack_upgraded", actor)                 \
  /* quests, story, NPCs and reputation */                                               \
  X(QuestAcceptedEvent, questAccepted, "quest_accepted", origin)                         \
  X(QuestProgressEvent, questProgress, "quest_progress", actor)                          \
  X(QuestRewardEvent, questReward, "quest_reward", origin)                               \
  X(QuestTurnInRejectedEvent, questTurnInRejected, "quest_turn_in_rejected", origin)     \
  X(QuestCancelledEvent, questCancelled, "quest_cancelled", origin)                      \
  X(QuestUnlockedEvent, questUnlocked, "quest_unlocked", actor)                          \
  X(ActivityUnlockedEvent, activityUnlocked, "activity_unlocked", actor)                 \
  X(QuestMasterUtilityEvent, questMasterUtility, "quest_master_utility", actor)          \
  X(StoryFlagsEvent, storyFlags, "story_flags", actor)                                   \
  X(NpcInteractAcceptedEvent, npcInteractAccepted, "npc_interact_accepted", origin)      \
  X(NpcInteractRejectedEvent, npcInteractRejected, "npc_interact_rejected", origin)      \
  X(NpcSnapshotEvent, npcSnapshot, "npc_snapshot", all)                                  \
  X(ReputationChangedEvent, reputationChanged, "reputation_changed", all)                \
  /* Zorer Iziru, arena and activities */                                                \
  X(NightReignResultEvent, nightReignResult, "night_reign_result", actor)                \
  X(NightReignMarkersEvent, nightReignMarkers, "night_reign_markers", all)               \
  X(NightReignWaveIncomingEvent, nightReignWaveIncoming, "night_reign_wave_incoming", actor) \
  X(NightReignRunEvent, nightReignRun, "night_reign_run", actor)                         \
  X(NightReignEnlistmentEvent, nightReignEnlistment, "night_reign_enlistment", actor)    \
  X(NightReignStatusEvent, nightReignStatus, "night_reign_status", all)                  \
  X(ArenaDefeatEvent, arenaDefeat, "arena_defeat", origin)                               \
  X(ArenaVictoryEvent, arenaVictory, "arena_victory", origin)                            \
  X(ArenaCooldownClearedEvent, arenaCooldownCleared, "arena_cooldown_cleared", origin)   \
  X(ZezavuActivityCooldownClearedEvent, activityCooldownCleared, "activity_cooldown_cleared", origin) \
  X(ArenaStartRejectedEvent, arenaStartRejected, "arena_start_rejected", origin)         \
  X(ArenaTimerEvent, arenaTimer, "arena_timer", actor)                                   \
  X(ArenaMatchStartedEvent, arenaMatchStarted, "arena_match_started", all)               \
  /* party, activity summon and guild */                                                 \
  X(PartyUpdatedEvent, partyUpdated, "party_updated", all)                               \
  X(PartyActionRejectedEvent, partyActionRejected, "party_action_rejected", origin)      \
  X(PartyInviteReceivedEvent, partyInviteReceived, "party_invite_received", actor)       \
  X(PartyInviteDeclinedEvent, partyInviteDeclined, "party_invite_declined", actor)       \
  X(ActivitySummonOfferedEvent, activitySummonOffered, "activity_summon_offered", actor) \
  X(ActivitySummonAcceptedEvent, activitySummonAccepted, "activity_summon_accepted", actor) \
  X(ActivitySummonDeclinedEvent, activitySummonDeclined, "activity_summon_declined", actor) \
  X(ActivitySummonRejectedEvent, activitySummonRejected, "activity_summon_rejected", origin) \
  X(GuildTagsEvent, guildTags, "guild_tags", all)                                        \
  X(GuildRosterEvent, guildRoster, "guild_roster", actor)                                \
  X(GuildListEvent, guildList, "guild_list", actor)                                      \
  X(GuildIsleStateEvent, guildIsleState, "guild_isle_state", actor)                      \
  X(GuildInviteReceivedEvent, guildInviteReceived, "guild_invite_received", actor)       \
  X(GuildRejectedEvent, guildRejected, "guild_rejected", actor)                          \
  X(GuildStateEvent, guildState, "guild_state", actor)                                   \
  /* travel, teleport stones and world features */                                       \
  X(WaygateTravelEvent, waygateTravel, "waygate_travel", actor)                          \
  X(WaygateRejectedEvent, waygateRejected, "waygate_rejected", actor)                    \
  X(ShipVoyageEvent, shipVoyage, "ship_voyage", origin)                                  \
  X(ShipVoyageRejectedEvent, shipVoyageRejected, "ship_voyage_rejected", origin)         \
  X(ChartReadEvent, chartRead, "chart_read", origin)                                     \
  X(TeleportStoneWarpEvent, teleportStoneWarp, "teleport_stone_warp", origin)            \
  X(TeleportStoneDiscoveredEvent, teleportStoneDiscovered, "teleport_stone_discovered", origin) \
  X(TeleportStoneStateEvent, teleportStoneState, "teleport_stone_state", origin)         \
  X(HiddenPocketEvent, hiddenPocket, "hidden_pocket", actor)                             \
  X(SignReadEvent, signRead, "sign_read", origin)                                        \
  X(LandSummonNoticeEvent, landSummonNotice, "land_summon_notice", actor)                \
  X(BossSummonedEvent, bossSummoned, "boss_summoned", all)                               \
  X(SummonAltairResultEvent, summonAltairResult, "summon_altair_result", origin)         \
  X(OfferAltairResultEvent, offerAltairResult, "offer_altair_result", origin)            \
  /* combat status, death and progression */                                             \
  X(CombatStateEvent, combatState, "combat_state", actor)                                \
  X(CombatStatusEvent, combatStatus, "combat_status", actor)                             \
  X(FightStatusEvent, fightStatus, "fight_status", actor)                                \
  X(StunProtectionEvent, stunProtection, "stun_protection", actor)                       \
  X(MomentumStatusEvent, momentumStatus, "momentum_status", actor)                       \
  X(RiteStackStatusEvent, riteStackStatus, "rite_stack_status", actor)                   \
  X(UniquePassiveCooldownEvent, uniquePassiveCooldown, "unique_passive_cooldown", actor) \
  X(FinalTrapStatusEvent, finalTrapStatus, "final_trap_status", actor)                   \
  X(SpellCooldownsResetEvent, spellCooldownsReset, "spell_cooldowns_reset", actor)       \
  X(DeathMarkerEvent, deathMarker, "death_marker", actor)                                \
  X(GoldDroppedOnDeathEvent, goldDroppedOnDeath, "gold_dropped_on_death", actor)         \
  X(ExperienceLostEvent, experienceLost, "experience_lost", actor)                       \
  X(ExperienceGrantedEvent, experienceGranted, "experience_granted", actor)              \
  X(HunterClassAssignedEvent, hunterClassAssigned, "hunter_class_assigned", actor)       \
  X(DebugProgressionAppliedEvent, debugProgressionApplied, "debug_progression_applied", origin) \
  /* chat, friend teleport, inspect and auto-hunt */                                     \
  X(ChatEvent, chat, "chat", others)                                                     \
  X(ChatRejectedEvent, chatRejected, "chat_rejected", origin)                            \
  X(FriendTeleportRequestedEvent, friendTeleportRequested, "friend_teleport_requested", actor) \
  X(FriendTeleportRequestSentEvent, friendTeleportRequestSent, "friend_teleport_request_sent", origin) \
  X(FriendTeleportEvent, friendTeleport, "friend_teleport", actor)                       \
  X(FriendTeleportDeclinedEvent, friendTeleportDeclined, "friend_teleport_declined", actor) \
  X(FriendTeleportRejectedEvent, friendTeleportRejected, "friend_teleport_rejected", actor) \
  X(PlayerInspectedEvent, playerInspected, "player_inspected", actor)                    \
  X(AutoHuntOfflineStartedEvent, autoHuntOfflineStarted, "auto_hunt_offline_started", origin) \
  X(AutoHuntOfflineRejectedEvent, autoHuntOfflineRejected, "auto_hunt_offline_rejected", origin) \
  X(AutoHuntAsleepEvent, autoHuntAsleep, "auto_hunt_asleep", all)
