// Reading and writing feature text files, and the per-record text forms.
#include "features/feature_text_file.h"

#include <fstream>
#include <iostream>
#include <vector>

#include "features/ellipse.h"
#include "support/general_format.h"

namespace regdesc {

namespace {

// Reads n descriptor values into the record. The values are collected first, so a
// header that claims more values than the file holds costs no more memory than the
// file itself.
bool readDescriptorValues(std::istream& input, int n, FeatureDescriptor& record) {
  if (n <= 0) return true;
  static thread_local std::vector<float> values;
  values.clear();
  float value;
  for (int i = 0; i < n; ++i) {
    if (!(input >> value)) return false;
    values.push_back(value);
  }
  record.allocVec(n);
  std::copy(values.begin(), values.end(), record.vec);
  return true;
}

void writeNumber(std::ostream& output, double value) {
  char text[general_format_max_chars];
  output.write(text, formatGeneral(text, value) - text);
}

}  // namespace

bool FeatureDescriptor::readCommon(std::istream& input, int n) {
  float x, y;
  double a, b, c;
  if (!(input >> x >> y >> a >> b >> c)) return false;
  par[SLOT_X] = x;
  par[SLOT_Y] = y;
  const ScaleShape shape = ellipseToScaleShape(a, b, c);
  par[SLOT_S] = static_cast<float>(shape.s);
  setMi(static_cast<float>(shape.m11), static_cast<float>(shape.m12),
        static_cast<float>(shape.m21), static_cast<float>(shape.m22));
  return readDescriptorValues(input, n, *this);
}

// The file's value for `size` is kept only when the record really holds that many
// values, so size and vec never disagree.
bool FeatureDescriptor::read(std::istream& input, int n) {
  float slots[feature_slot_count];
  for (float& slot : slots) {
    if (!(input >> slot)) return false;
  }
  const float heldSize = par[SLOT_SIZE];
  std::copy(slots, slots + feature_slot_count, par);
  par[SLOT_SIZE] = heldSize;
  return readDescriptorValues(input, n, *this);
}

void FeatureDescriptor::writeCommon(std::ostream& output) {
  double a, b, c;
  scaleShapeToEllipse(par[SLOT_S], par[SLOT_M11], par[SLOT_M12], par[SLOT_M21], par[SLOT_M22], a,
                      b, c);
  writeNumber(output, par[SLOT_X]);
  output << ' ';
  writeNumber(output, par[SLOT_Y]);
  output << ' ';
  writeNumber(output, a);
  output << ' ';
  writeNumber(output, b);
  output << ' ';
  writeNumber(output, c);
  const int n = getSize();
  for (int i = 0; i < n && vec != nullptr; ++i) {
    output << ' ';
    writeNumber(output, vec[i]);
  }
  output << '\n';
}

void FeatureDescriptor::write(std::ostream& output) {
  for (int i = 0; i < feature_slot_count; ++i) {
    writeNumber(output, par[i]);
    output << ' ';
  }
  const int n = getSize();
  for (int i = 0; i < n && vec != nullptr; ++i) {
    writeNumber(output, vec[i]);
    output << ' ';
  }
  output << '\n';
}

void loadFeatures(const char* fileName, FeatureList& list, int formatFlag) {
  std::ifstream input(fileName);
  if (!input) return;
  float dimension;
  int count;
  if (!(input >> dimension >> count)) return;
  const int n = dimension > 1 ? static_cast<int>(std::min(dimension, 2147483520.0f)) : 0;
  if (count == 0) return;
  if (input.good() && count > 0) {
    for (int read = 0; read < count; ++read) {
      FeatureDescriptor* record = new FeatureDescriptor();
      const bool complete = formatFlag != 0 ? record->readCommon(input, n) : record->read(input, n);
      if (!complete) {
        delete record;
        break;
      }
      list.push_back(record);
      if (input.eof()) break;
    }
  }
  // The size counts records that were in the list before the call, as callers expect.
  if (static_cast<long long>(list.size()) != count) {
    std::cout << "warning:" << std::endl;
    std::cout << "in header: " << count << ", in file: " << list.size() << std::endl;
  }
}

void writeFeatures(const FeatureList& list, const char* fileName, int formatFlag) {
  if (list.empty()) {
    std::cout << " descriptors nb " << 0 << std::endl;
    return;
  }
  std::ofstream output(fileName, std::ios::trunc);
  if (!output) {
    std::cout << "error opening " << fileName << std::endl;
    return;
  }
  output << list.front()->getSize() << '\n' << list.size() << '\n';
  for (FeatureDescriptor* record : list) {
    if (formatFlag != 0) record->writeCommon(output);
    else record->write(output);
  }
}

}  // namespace regdesc
