// Reading and writing feature text files, and the per-record text forms.
#include <regdesc/features/feature_text_file.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include <regdesc/features/ellipse.h>
#include <regdesc/support/general_format.h>
#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

// Reads n descriptor values into the record. The values are collected first, so a
// header that claims more values than the file holds costs no more memory than the
// file itself. Input is an input stream or a TextNumberReader.
template <class Input>
bool readDescriptorValues(Input& input, int n, FeatureDescriptor& record) {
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

// One record of the common format: x y a b c, then n values.
template <class Input>
bool readCommonRecord(Input& input, int n, FeatureDescriptor& record) {
  float x, y;
  double a, b, c;
  if (!(input >> x >> y >> a >> b >> c)) return false;
  record.par[SLOT_X] = x;
  record.par[SLOT_Y] = y;
  const ScaleShape shape = ellipseToScaleShape(a, b, c);
  record.par[SLOT_S] = static_cast<float>(shape.s);
  record.setMi(static_cast<float>(shape.m11), static_cast<float>(shape.m12),
               static_cast<float>(shape.m21), static_cast<float>(shape.m22));
  return readDescriptorValues(input, n, record);
}

// One record of the full-parameter format: 36 slots, then n values. The file's value
// for `size` is kept only when the record really holds that many values, so size and
// vec never disagree.
template <class Input>
bool readFullRecord(Input& input, int n, FeatureDescriptor& record) {
  float slots[feature_slot_count];
  for (float& slot : slots) {
    if (!(input >> slot)) return false;
  }
  const float heldSize = record.par[SLOT_SIZE];
  std::copy(slots, slots + feature_slot_count, record.par);
  record.par[SLOT_SIZE] = heldSize;
  return readDescriptorValues(input, n, record);
}

void writeNumber(std::ostream& output, double value) {
  char text[general_format_max_chars];
  output.write(text, formatGeneral(text, value) - text);
}

}  // namespace

bool FeatureDescriptor::readCommon(std::istream& input, int n) {
  return readCommonRecord(input, n, *this);
}

bool FeatureDescriptor::read(std::istream& input, int n) { return readFullRecord(input, n, *this); }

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
  loadFeatures(fileName, list, formatFlag, std::cout);
}

namespace {

// The reading loop of loadFeatures and scanFeatures: reads records into the record that
// source.next() supplies and hands each complete one to source.keep(), in file order.
// source.listed() is the size the header count is checked against.
template <class RecordSource>
void readRecords(const char* fileName, int formatFlag, std::ostream& messages, RecordSource& source) {
  std::string text;
  if (!TextNumberReader::loadFile(fileName, text)) return;
  TextNumberReader input(std::move(text));
  float dimension;
  int count;
  if (!(input >> dimension >> count)) return;
  const int n = dimension > 1 ? static_cast<int>(std::min(dimension, 2147483520.0f)) : 0;
  if (count == 0) return;
  if (input.good() && count > 0) {
    for (int read = 0; read < count; ++read) {
      FeatureDescriptor* record = source.next();
      const bool complete =
          formatFlag != 0 ? readCommonRecord(input, n, *record) : readFullRecord(input, n, *record);
      if (!complete) {
        source.drop(record);
        break;
      }
      source.keep(record);
      if (input.eof()) break;
    }
  }
  if (static_cast<long long>(source.listed()) != count) {
    messages << "warning:" << std::endl;
    messages << "in header: " << count << ", in file: " << source.listed() << std::endl;
  }
}

// A new record for each line, appended to a list.
struct NewRecords {
  FeatureList& list;
  FeatureDescriptor* next() { return new FeatureDescriptor(); }
  void drop(FeatureDescriptor* record) { delete record; }
  void keep(FeatureDescriptor* record) { list.push_back(record); }
  // The size counts records that were in the list before the call, as callers expect.
  std::size_t listed() const { return list.size(); }
};

// One record for every line, shown to a visitor.
struct VisitedRecords {
  explicit VisitedRecords(const std::function<void(const FeatureDescriptor&)>& visitor) : visit(visitor) {}
  const std::function<void(const FeatureDescriptor&)>& visit;
  FeatureDescriptor record;
  std::size_t visited = 0;
  FeatureDescriptor* next() { return &record; }
  void drop(FeatureDescriptor*) {}
  void keep(FeatureDescriptor* kept) {
    visit(*kept);
    ++visited;
  }
  std::size_t listed() const { return visited; }
};

}  // namespace

void loadFeatures(const char* fileName, FeatureList& list, int formatFlag, std::ostream& messages) {
  NewRecords source{list};
  readRecords(fileName, formatFlag, messages, source);
}

void scanFeatures(const char* fileName, int formatFlag, std::ostream& messages,
                  const std::function<void(const FeatureDescriptor&)>& visit) {
  VisitedRecords source(visit);
  readRecords(fileName, formatFlag, messages, source);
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
