#pragma once
// The embedding of the engine in a GTK window, as the launcher uses it.
#include <gtk/gtk.h>

G_BEGIN_DECLS

// The engine project: where the game library is and what its entry point gets.
G_DECLARE_FINAL_TYPE(EngineProject, engine_project, ENGINE, PROJECT, GObject)
// The GTK element that hosts the game: it draws frames and takes input and focus.
G_DECLARE_FINAL_TYPE(EngineView, engine_view, ENGINE, VIEW, GtkDrawingArea)
// The registrar through which one native plug-in talks to the game.
G_DECLARE_FINAL_TYPE(EnginePluginRegistrar, engine_plugin_registrar, ENGINE, PLUGIN_REGISTRAR, GObject)

typedef struct _EnginePluginRegistry EnginePluginRegistry;

// The default project finds the game library at lib/libgame.so beside the
// program ($VORTHUNE_GAME_LIBRARY overrides it).
EngineProject* engine_project_new(void);
void engine_project_set_entrypoint_arguments(EngineProject* self, char** argv);
// NULL-terminated; never NULL (an empty vector when none were given).
gchar** engine_project_get_entrypoint_arguments(EngineProject* self);
const gchar* engine_project_get_game_library_path(EngineProject* self);

EngineView* engine_view_new(EngineProject* project);
EngineProject* engine_view_get_project(EngineView* self);
EnginePluginRegistry* engine_view_get_plugin_registry(EngineView* self);

// Returns a new reference.
EnginePluginRegistrar* engine_plugin_registry_get_registrar_for_plugin(EnginePluginRegistry* registry,
                                                                       const gchar* name);
// The names asked for, in order (for diagnostics and tests). NULL-terminated, owned by the registry.
const gchar* const* engine_plugin_registry_get_requested_plugins(EnginePluginRegistry* registry);
const gchar* engine_plugin_registrar_get_name(EnginePluginRegistrar* self);

// The native plug-ins shipped with the engine.
void secure_storage_plugin_register_with_registrar(EnginePluginRegistrar* registrar);
void webrtc_plugin_register_with_registrar(EnginePluginRegistrar* registrar);
void url_launcher_plugin_register_with_registrar(EnginePluginRegistrar* registrar);

G_END_DECLS
