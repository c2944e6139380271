// FeatureDescriptor: one image region (centre, scale, affine shape, orientation and
// further attributes in 36 float parameter slots) with the descriptor computed for it.
// Readers fill records, descriptor operations fill `vec`, writers store them.
#pragma once

#include <cstdio>
#include <istream>
#include <ostream>
#include <vector>

namespace regdesc {

class ImageContent;

// Parameter slots of FeatureDescriptor::par. Slots count from 0.
enum FeatureSlot : int {
  SLOT_X = 0,      // column of the region centre
  SLOT_Y = 1,      // row of the region centre
  SLOT_V = 2,      // fourth argument of the four-value constructor
  SLOT_S = 3,      // scale: geometric mean of the ellipse's semi-axes
  SLOT_ANGLE = 4,  // orientation in radians; angle_unset when none assigned
  SLOT_TYPE = 6,   // descriptor type code, stored as a float
  SLOT_EXTR = 8,   // kind of extremum the region came from
  SLOT_M11 = 9,    // shape matrix, determinant 1 for regions read from a file
  SLOT_M12 = 10,
  SLOT_M21 = 11,
  SLOT_M22 = 12,
  SLOT_SIZE = 13,  // number of descriptor values, as a float
  SLOT_VAR = 17,   // per-record term of descriptor distances
  SLOT_NBF = 23,
};

constexpr int feature_slot_count = 36;
constexpr float angle_unset = 10000.0f;

// A plain record whose first member is an owned array; the record owns both.
struct AuxRecord {
  float* values = nullptr;
};

class FeatureDescriptor;
using FeatureList = std::vector<FeatureDescriptor*>;

class FeatureDescriptor {
 public:
  float* vec = nullptr;       // `size` descriptor values; null until allocVec
  float* par = nullptr;       // the 36 parameter slots
  char* imageName = nullptr;  // 512-byte buffer, null until setImageName
  ImageContent* image = nullptr;
  FeatureList subFeatures;             // child records; not released by the destructor
  std::vector<AuxRecord*> auxRecords;  // released by the destructor
  std::vector<float> auxValues1, auxValues2, auxValues3;

  FeatureDescriptor();
  FeatureDescriptor(float x, float y, float s, float v);
  ~FeatureDescriptor();

  FeatureDescriptor(const FeatureDescriptor&) = delete;
  FeatureDescriptor& operator=(const FeatureDescriptor&) = delete;

  // Allocates zeroed slots and writes their defaults. Called by the constructors.
  void init();
  // n > 0: replaces vec by n zeros and sets size to n. n <= 0: nothing changes.
  void allocVec(int n);
  // Deep copy of slots and descriptor values; imageName and image are not copied.
  void copy(FeatureDescriptor* other);
  // Copies at most 511 characters of name.
  void setImageName(const char* name);
  // One line on standard output with the main slots and the first count values.
  void Cout(int count);

  float getX() const { return par[SLOT_X]; }
  float getY() const { return par[SLOT_Y]; }
  float getScale() const { return par[SLOT_S]; }
  float getAngle() const { return par[SLOT_ANGLE]; }
  float getType() const { return par[SLOT_TYPE]; }
  float getExtr() const { return par[SLOT_EXTR]; }
  float getMi11() const { return par[SLOT_M11]; }
  float getMi12() const { return par[SLOT_M12]; }
  float getMi21() const { return par[SLOT_M21]; }
  float getMi22() const { return par[SLOT_M22]; }
  int getSize() const { return static_cast<int>(par[SLOT_SIZE]); }
  float getVar() const { return par[SLOT_VAR]; }
  float getNbf() const { return par[SLOT_NBF]; }
  float* getVec() const { return vec; }
  float getV(int i) const { return vec[i]; }

  void setX(float v) { par[SLOT_X] = v; }
  void setY(float v) { par[SLOT_Y] = v; }
  void setScale(float v) { par[SLOT_S] = v; }
  void setAngle(float v) { par[SLOT_ANGLE] = v; }
  void setType(float v) { par[SLOT_TYPE] = v; }
  void setExtr(float v) { par[SLOT_EXTR] = v; }
  void setMi(float m11, float m12, float m21, float m22) {
    par[SLOT_M11] = m11;
    par[SLOT_M12] = m12;
    par[SLOT_M21] = m21;
    par[SLOT_M22] = m22;
  }
  void setVar(float v) { par[SLOT_VAR] = v; }
  void setNbf(float v) { par[SLOT_NBF] = v; }

  // Text records (feature_text_file.cpp). n is the descriptor length of the file.
  // They return false when a number could not be read.
  bool readCommon(std::istream& input, int n);
  bool read(std::istream& input, int n);
  void writeCommon(std::ostream& output);
  void write(std::ostream& output);

  // MSER region record (mser_file.cpp): x, y, the matrix a, b, (unused), c and an unused
  // value. False, and the record unchanged, when a number could not be read.
  bool readMSER(std::istream& input);

  // Binary records (binary_feature_file.cpp): the 36 slots, then the descriptor values,
  // as little-endian 32-bit floats. The buffer arguments are not used. False when the
  // stream ended early; readBin then leaves the record unchanged.
  bool writeBin(FILE* stream, float* buffer);
  // dim is the descriptor length of the file; the record ends with dim values.
  bool readBin(FILE* stream, int dim, float* buffer);

  // Projection (projection.cpp). vec[i] *= w[i] for i < size.
  void changeBase(const float* w);
  // Centres the values on mean and replaces them by their newDim projections on the
  // rows of base (newDim x size, row-major); size becomes newDim. Nothing changes, and
  // a line is written, when newDim is not in 1 .. size.
  void pca(int newDim, const float* mean, const float* base);

  // Nearest record of list (nearest_neighbor.cpp): distance = var of both records plus
  // the squared distance of the first dim values; index -1 and distance 4e10 when no
  // record is nearer. Records holding fewer than dim values are skipped.
  void findNearestNeighbor(const FeatureList& list, int dim, int& index, float& distance);
};

// Releases every record of the list (children first), skipping null entries, then
// empties the list.
void deleteDescriptors(FeatureList& list);

}  // namespace regdesc
