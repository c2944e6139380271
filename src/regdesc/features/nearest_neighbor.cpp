// Nearest-neighbour search of a record's descriptor in a list of records.
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/support/distances.h>

namespace regdesc {

namespace {
constexpr float no_neighbor_distance = 4e10f;
}

// Equal distances keep the earlier record; the record itself is not skipped.
void FeatureDescriptor::findNearestNeighbor(const FeatureList& list, int dim, int& index,
                                            float& distance) {
  distance = no_neighbor_distance;
  index = -1;
  const bool comparable = dim <= 0 || (vec != nullptr && getSize() >= dim);
  if (!comparable) return;
  for (std::size_t r = 0; r < list.size(); r++) {
    FeatureDescriptor* other = list[r];
    if (other == nullptr) continue;
    if (dim > 0 && (other->vec == nullptr || other->getSize() < dim)) continue;
    const float d = getVar() + other->getVar() + distEuc(vec, other->vec, dim);
    if (d < distance) {
      distance = d;
      index = static_cast<int>(r);
    }
  }
}

}  // namespace regdesc
