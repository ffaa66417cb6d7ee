#include "engine/instance.h"

namespace qel {

void oru_commit(OruInstance& engine) {
  Parameters& params = engine.params;
  if (!params.dirty) return;

  if (params.output.commit()) engine.chain.output_mix_stale = true;
  params.gains.commit();

  params.dirty = false;
}

}  // namespace qel
