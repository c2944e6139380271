// FeatureDescriptor life cycle: slot defaults, descriptor allocation, copies, release.
#include <regdesc/features/feature_descriptor.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include <regdesc/image/image_content.h>

namespace regdesc {

namespace {
constexpr int image_name_capacity = 512;  // 511 characters and the terminator
}

FeatureDescriptor::FeatureDescriptor() { init(); }

FeatureDescriptor::FeatureDescriptor(float x, float y, float s, float v) {
  init();
  par[SLOT_X] = x;
  par[SLOT_Y] = y;
  par[SLOT_S] = s;
  par[SLOT_V] = v;
}

void FeatureDescriptor::init() {
  // The trailing parentheses zero all 36 slots, so only defaults other than 0 are written below.
  // No earlier array is released here, so the record must not own any yet.
  par = new float[feature_slot_count]();
  vec = nullptr;
  imageName = nullptr;
  image = nullptr;
  par[SLOT_V] = 1;
  par[SLOT_S] = 1;
  par[SLOT_M11] = 1;
  par[SLOT_M22] = 1;
  par[SLOT_NBF] = 1;
  par[24] = 1;
  par[SLOT_ANGLE] = angle_unset;
}

FeatureDescriptor::~FeatureDescriptor() {
  delete[] vec;
  delete[] par;
  delete image;
  delete[] imageName;
  // An AuxRecord has no destructor of its own, so its array has to go before the struct that holds
  // the pointer.
  for (AuxRecord* record : auxRecords) {
    if (record == nullptr) continue;
    delete[] record->values;
    delete record;
  }
}

void FeatureDescriptor::allocVec(int n) {
  if (n <= 0) return;
  // The old array goes even when n equals the current size, so a pointer taken earlier from
  // getVec() is invalid afterwards.
  delete[] vec;
  par[SLOT_SIZE] = static_cast<float>(n);
  vec = new float[n]();
}

// The target's own image name and image are released before they are reset, so a copy
// into a record that held them does not leak.
void FeatureDescriptor::copy(FeatureDescriptor* other) {
  // Copying a record onto itself would delete its own name and image below.
  if (other == nullptr || other == this) return;
  std::copy_n(other->par, feature_slot_count, par);
  delete[] imageName;
  imageName = nullptr;
  delete image;
  image = nullptr;
  // The slots already hold the source's values, so this is the source's size. At 0 the target
  // keeps its old array, though its size now reads 0.
  const int n = getSize();
  if (n > 0) {
    allocVec(n);
    if (other->vec != nullptr) std::copy_n(other->vec, n, vec);
  }
}

void FeatureDescriptor::setImageName(const char* name) {
  if (name == nullptr) return;
  if (imageName == nullptr) imageName = new char[image_name_capacity];
  // A 2000-character name gives length 511, which puts the terminator in the last byte of the
  // buffer.
  const std::size_t length = strnlen(name, image_name_capacity - 1);
  std::memcpy(imageName, name, length);
  imageName[length] = '\0';
}

void FeatureDescriptor::Cout(int count) {
  std::cout << "x " << par[SLOT_X] << " y " << par[SLOT_Y] << " s " << par[SLOT_S] << " nbf "
            << par[SLOT_NBF] << " var " << par[SLOT_VAR] << " angle " << par[SLOT_ANGLE]
            << " extr " << par[SLOT_EXTR] << " type " << par[SLOT_TYPE] << " m11 "
            << par[SLOT_M11] << " m21 " << par[SLOT_M21] << " m22 " << par[SLOT_M22] << " type "
            << par[SLOT_TYPE];
  const int n = getSize();
  if (n > 0 && vec != nullptr) {
    std::cout << " vec ";
    for (int i = 0; i < std::min(count, n); ++i) std::cout << vec[i] << " ";
  }
  std::cout << std::endl;
}

void deleteDescriptors(FeatureList& list) {
  for (FeatureDescriptor* record : list) {
    if (record == nullptr) continue;
    // The destructor leaves subFeatures alone, so children must be released while their parent
    // still exists.
    if (!record->subFeatures.empty()) deleteDescriptors(record->subFeatures);
    delete record;
  }
  list.clear();
}

}  // namespace regdesc
