#include <malloc.h>

#include "my_application.h"

int main(int argc, char** argv) {
  // Blocks of a megabyte or more (pictures, layers, decoded sounds) get
  // mappings of their own, handed back whole when freed. glibc's threshold
  // would otherwise rise with the first such free and take later ones into
  // the arenas, where the holes they leave stay resident.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
