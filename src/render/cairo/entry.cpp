// The one symbol the larkbench-render shared object exports.
#include "render/cairo/paint.h"
#include "render/entry.h"

extern "C" __attribute__((visibility("default"))) const skylark::render::Entry*
larkbench_render_entry() {
  static const skylark::render::Entry entry{.encode = &skylark::render::EncodePNG,
                                            .flame = &skylark::render::EncodeFlamePNG};
  return &entry;
}
