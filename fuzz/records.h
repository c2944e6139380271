// Checks shared by the harnesses of the feature readers: every record the readers give
// can be read whole and written back.
#pragma once

#include <sstream>

#include <regdesc/features/feature_descriptor.h>
#include "fuzz_support.h"

namespace regdesc::fuzz {

// Touches every descriptor value the size slot promises (the address sanitizer catches
// a vector shorter than its size), writes each record in both text forms, and releases
// the list.
inline void checkAndRelease(FeatureList& list) {
  std::ostringstream text;
  for (FeatureDescriptor* record : list) {
    require(record != nullptr, "a reader appended a null record");
    const int size = record->getSize();
    require(size <= 0 || record->vec != nullptr, "size slot without descriptor values");
    float sum = 0;
    for (int i = 0; i < size; ++i) sum += record->vec[i];
    text << sum;
    record->writeCommon(text);
    record->write(text);
  }
  deleteDescriptors(list);
}

}  // namespace regdesc::fuzz
