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
  X(DungeonTimerEvent, dungeonTimer, "dungeon_timer", actor)
