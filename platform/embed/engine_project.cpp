// The project the view runs: the game's arguments and the game library it
// loads (beside the program, or where VORTHUNE_GAME_LIBRARY says).
#include <glib-object.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/embed/engine_embed.h"

namespace {

// An empty variable counts as unset. Otherwise the path follows the running executable, not the
// working directory: /opt/game/run gives /opt/game/lib/libgame.so. The working directory serves
// only when the link cannot be read.
std::string defaultGameLibrary() {
  if (const char* env = std::getenv("VORTHUNE_GAME_LIBRARY"); env && *env) return env;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  auto dir = ec ? std::filesystem::current_path() : exe.parent_path();
  return (dir / "lib" / "libgame.so").string();
}

}  // namespace

// ------------------------------------------------------------------ project

struct _EngineProject {
  GObject parent_instance;
  // Owned, NULL-terminated copy; init and the setter keep it non-null until finalize.
  gchar** arguments;
  gchar* game_library;
};

G_DEFINE_TYPE(EngineProject, engine_project, G_TYPE_OBJECT)

static void engine_project_finalize(GObject* object) {
  EngineProject* self = ENGINE_PROJECT(object);
  g_clear_pointer(&self->arguments, g_strfreev);
  g_clear_pointer(&self->game_library, g_free);
  // The parent's finalize goes last, since it frees the instance itself.
  G_OBJECT_CLASS(engine_project_parent_class)->finalize(object);
}

static void engine_project_class_init(EngineProjectClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = engine_project_finalize;
}

static void engine_project_init(EngineProject* self) {
  self->arguments = g_new0(gchar*, 1);
  // The environment is read here, once per project; changing the variable later does not move an
  // existing project's path.
  self->game_library = g_strdup(defaultGameLibrary().c_str());
}

EngineProject* engine_project_new(void) { return ENGINE_PROJECT(g_object_new(engine_project_get_type(), nullptr)); }

void engine_project_set_entrypoint_arguments(EngineProject* self, char** argv) {
  g_return_if_fail(ENGINE_IS_PROJECT(self));
  g_strfreev(self->arguments);
  self->arguments = argv ? g_strdupv(argv) : g_new0(gchar*, 1);
}

// Both getters lend the project's own memory: callers must not free it, and the argument vector is
// gone after the next set.
gchar** engine_project_get_entrypoint_arguments(EngineProject* self) { return self->arguments; }
const gchar* engine_project_get_game_library_path(EngineProject* self) { return self->game_library; }
