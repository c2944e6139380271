// Trains the principal-component tables of ESIFT, PCA-SIFT and the shape context on the
// example images and writes each table as a source file of its own. The vectors are those
// the descriptors project (computeESiftHistogram, computePcaSiftGradients,
// computeShapeHistogram), made by the affine region pipeline (factor 3, every dominant
// orientation) over every region of every image; pcaBase gives the mean and the
// components. The same inputs give the same files, byte for byte.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <regdesc/descriptors/affine_pipeline.h>
#include <regdesc/descriptors/esift.h>
#include <regdesc/descriptors/pca_sift.h>
#include <regdesc/descriptors/shape_context.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/features/pca_estimation.h>
#include <regdesc/image/image_content.h>

#include "table_generators.h"

namespace regdesc::training {
namespace {

constexpr float training_factor = 3.0f;
// Each name stands for two files in the examples folder, NAME.png and NAME.regions. Changing the
// list changes the training vectors, and with them the tables and the patch counts written in
// their comments.
const char* const training_images[] = {"astronaut", "brick", "camera", "chelsea", "coffee", "gravel"};
constexpr int values_per_line = 6;

// The vectors of one descriptor, one record each.
struct TrainingSet {
  // The set owns its records and frees them on every return path of writePcaTables. Do not copy a
  // set: both copies would delete the same records.
  FeatureList records;
  ~TrainingSet() { deleteDescriptors(records); }
};

// A float literal that reads back as exactly v.
std::string floatLiteral(float v) {
  // Nine significant digits are enough to restore any finite float. A whole number such as 1
  // prints as "1", and "1f" is not valid C++, so it becomes "1.0f"; "1e-05" already has an
  // exponent and only gets the f.
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  std::string literal = text;
  if (literal.find_first_of(".e") == std::string::npos) literal += ".0";
  return literal + "f";
}

// Writes `const float name[size] = {...};` into directory/file.
bool writeTable(const std::string& directory, const std::string& file, const std::string& header,
                const std::string& name, const std::string& size, const std::string& about,
                const std::vector<float>& values) {
  const std::string path = directory + "/" + file;
  // Binary mode keeps "\n" as one byte on every platform, which the byte-for-byte comparison of
  // the files needs.
  std::ofstream out(path, std::ios::binary);
  out << generated_table_notice << "// " << about << "\n"
      << "#include <regdesc/" << header << ">\n\n"
      << "namespace regdesc {\n\n"
      << "const float " << name << "[" << size << "] = {\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << (i % values_per_line == 0 ? "    " : " ") << floatLiteral(values[i]) << ",";
    // The line also ends after the last value, so a table of 128 values has 21 full lines and one
    // of 2.
    if (i % values_per_line == values_per_line - 1 || i + 1 == values.size()) out << "\n";
  }
  out << "};\n\n}  // namespace regdesc\n";
  // Closing flushes the buffer, so the test after it also catches a write that fails only at the
  // end, as well as a file that could not be opened.
  out.close();
  if (!out) {
    std::cerr << "error: cannot write " << path << std::endl;
    return false;
  }
  return true;
}

// Mean and the first `components` components of the first `used` values of the set's
// records, laid out in rows of `stored` values (zeros beyond `used`).
bool train(TrainingSet& set, int used, int stored, int components, std::vector<float>& mean,
           std::vector<float>& base) {
  // pcaBase works on copies, so the records of the set keep their full length. Each record must
  // hold at least `used` values, since the copy does not check its size.
  FeatureList prefixes;
  for (FeatureDescriptor* record : set.records) {
    auto* prefix = new FeatureDescriptor();
    prefix->allocVec(used);
    std::copy(record->vec, record->vec + used, prefix->vec);
    prefixes.push_back(prefix);
  }
  std::vector<float> eigenvalues(used), trainedMean(used);
  std::vector<float> trainedBase(static_cast<std::size_t>(components) * used, 0.0f);
  pcaBase(prefixes, eigenvalues.data(), trainedMean.data(), trainedBase.data(), components);
  // The outcome is read from the first prefix, so this must come before the prefixes are deleted.
  // An empty set counts as a failure.
  const bool trained = !prefixes.empty() && prefixes[0]->getSize() == components;
  deleteDescriptors(prefixes);
  if (!trained) return false;
  // assign also clears what the previous table left behind, as the caller passes the same two
  // vectors each time.
  mean.assign(stored, 0.0f);
  std::copy(trainedMean.begin(), trainedMean.end(), mean.begin());
  base.assign(static_cast<std::size_t>(components) * stored, 0.0f);
  for (int c = 0; c < components; ++c) {
    // Moves row c from offset c * used to c * stored. Where stored is larger, the rest of the row
    // keeps the zeros set above.
    std::copy_n(&trainedBase[static_cast<std::size_t>(c) * used], used,
                &base[static_cast<std::size_t>(c) * stored]);
  }
  return true;
}

}  // namespace

// Works in two phases: first the vectors of all images are collected, then each set is trained and
// its two tables are written. A missing image or region file therefore stops the run before any
// table is touched, while a failure in the second phase leaves the tables already written in
// place.
bool writePcaTables(const std::string& examples, const std::string& output) {
  TrainingSet esift, pcaSift, shape;
  for (const char* name : training_images) {
    const std::string imagePath = examples + "/" + name + ".png";
    const std::string regionPath = examples + "/" + name + ".regions";
    ImageContent image(imagePath.c_str());
    if (image.bufferType == BUF_NONE || image.size == 0) {
      std::cerr << "error: cannot read image " << imagePath << std::endl;
      return false;
    }
    image.toGRAY();
    image.char2float();
    FeatureList regions;
    loadFeatures(regionPath.c_str(), regions, 1);
    // An image without regions is an error and is not skipped, so the tables cannot quietly be
    // trained on fewer images.
    if (regions.empty()) {
      std::cerr << "error: no regions in " << regionPath << std::endl;
      return false;
    }
    // Keeps the loaded records reachable, because the pipeline call leaves other records in
    // regions; both lists have to be accounted for afterwards.
    FeatureList originals = regions;
    computeAffineDescriptors(
        &image, regions,
        [&](ImageContent* patch, FeatureDescriptor* record) {
          // The ESIFT histogram goes into the pipeline's own record, which ends up in regions. The
          // other two descriptors of the same patch need records of their own, which their sets
          // own from the push_back on.
          computeESiftHistogram(patch, record);
          auto* gradients = new FeatureDescriptor();
          computePcaSiftGradients(patch, gradients);
          pcaSift.records.push_back(gradients);
          auto* edges = new FeatureDescriptor();
          computeShapeHistogram(patch, edges);
          shape.records.push_back(edges);
        },
        training_factor);
    // Ownership of the new records passes to the ESIFT set here, so only the loaded originals are
    // deleted below and regions is simply dropped.
    for (FeatureDescriptor* record : regions) esift.records.push_back(record);
    deleteDescriptors(originals);
  }

  std::vector<float> mean, base;
  const std::string sets = "trained on the examples' regions (";
  if (!train(esift, esift_length, esift_length, esift_length, mean, base)) return false;
  // The || stops at the first failed write, so the base table is not attempted when the mean could
  // not be written.
  if (!writeTable(output, "esift_pca_avg.cpp", "descriptors/esift.h", "esift_pca_avg",
                  "esift_length", "Mean of the normalised ESIFT histograms " + sets +
                  std::to_string(esift.records.size()) + " patches).", mean) ||
      !writeTable(output, "esift_pca_base.cpp", "descriptors/esift.h", "esift_pca_base",
                  "esift_length * esift_length",
                  "Principal components of the normalised ESIFT histograms, by decreasing "
                  "variance, one row of 96 each.", base)) {
    return false;
  }
  // The one reduced table: training sees only the first pca_sift_used values, and the rows are
  // then padded to the full 3042, giving 36 * 3042 = 109512 stored values.
  if (!train(pcaSift, pca_sift_used, pca_sift_vector_length, pca_sift_length, mean, base)) return false;
  if (!writeTable(output, "pca_sift_avgs.cpp", "descriptors/pca_sift.h", "avgs",
                  "pca_sift_vector_length", "Mean of the normalised PCA-SIFT gradient vectors " +
                  sets + std::to_string(pcaSift.records.size()) + " patches).", mean) ||
      !writeTable(output, "pca_sift_eigs.cpp", "descriptors/pca_sift.h", "eigs",
                  "pca_sift_length * pca_sift_vector_length",
                  "The 36 principal components of the PCA-SIFT gradient vectors, by decreasing "
                  "variance, one row of 3042 each (zeros where the vectors are always 0).",
                  base)) {
    return false;
  }
  // All components are kept here, so the base is square: 128 rows of 128 values.
  if (!train(shape, shape_histogram_length, shape_histogram_length, shape_histogram_length, mean,
             base)) {
    return false;
  }
  if (!writeTable(output, "sc_pca_avg.cpp", "descriptors/shape_context.h", "sc_pca_avg",
                  "shape_histogram_length", "Mean of the shape-context edge histograms " + sets +
                  std::to_string(shape.records.size()) + " patches).", mean) ||
      !writeTable(output, "sc_pca_base.cpp", "descriptors/shape_context.h", "sc_pca_base",
                  "shape_histogram_length * shape_histogram_length",
                  "Principal components of the shape-context edge histograms, by decreasing "
                  "variance, one row of 128 each.", base)) {
    return false;
  }
  return true;
}

}  // namespace regdesc::training
