// JSON and CSV text of an evaluation.
#include <regdesc/evaluation/evaluation_report.h>

#include <regdesc/evaluation/homography_accuracy.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

// Standard parameters of the 64-bit FNV hash. Changing either one makes new checksums incomparable
// with those in reports already written.
constexpr std::uint64_t fnv_offset_basis = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

// At most 6 significant digits; a non-finite value (never expected) is written as 0
// so that the text stays valid JSON and CSV.
std::string number(double value) {
  if (!std::isfinite(value)) value = 0;
  // The longest text "%.6g" can give, such as -1.23457e-308, takes 13 characters and the
  // terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string count(std::uint64_t value) { return std::to_string(value); }

// Renders text as a JSON string literal, quotes included. Bytes from 0x80 up pass through
// unchanged, so UTF-8 input stays UTF-8.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte such as 0xC3 would be negative, pass the test below 0x20 and be
    // escaped as a control character.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Zero-padded to 16 digits, so 255 gives 00000000000000ff. The summary stores it as a string
// because many JSON readers hold numbers as doubles, exact only up to 2^53.
std::string hex(std::uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

}  // namespace

// FNV-1a: the exclusive-or comes before the multiplication, which wraps modulo 2^64. Empty input
// returns the offset basis.
std::uint64_t fnv1a64(const char* data, std::size_t length) {
  std::uint64_t hash = fnv_offset_basis;
  for (std::size_t k = 0; k < length; ++k) {
    // Without the cast a signed char of 0x80 or more would be sign-extended and flip the upper 56
    // bits too.
    hash ^= static_cast<unsigned char>(data[k]);
    hash *= fnv_prime;
  }
  return hash;
}

// Size and checksum are taken from the same loaded content, so they describe the same bytes. On
// failure only error is written and input keeps its old values.
bool describeInputFile(const std::string& role, const std::string& path, InputFile& input,
                       std::string& error) {
  std::string content;
  if (!TextNumberReader::loadFile(path.c_str(), content)) {
    error = "cannot read " + role + " file " + path;
    return false;
  }
  input.role = role;
  input.path = path;
  input.bytes = content.size();
  input.checksum = fnv1a64(content.data(), content.size());
  return true;
}

// Members are appended in a fixed order. A null cornerError leaves out the homography_estimate
// member altogether, whereas missing descriptors are written as an explicit null.
std::string evaluationSummaryJson(const RegionEvaluation& e, const EvaluationOptions& options,
                                  const std::vector<InputFile>& inputs, const double* cornerError) {
  std::string j = "{\n  \"inputs\": [";
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const InputFile& in = inputs[k];
    j += (k ? ",\n    " : "\n    ");
    j += "{\"role\": " + quoted(in.role) + ", \"path\": " + quoted(in.path) +
         ", \"bytes\": " + count(in.bytes) + ", \"fnv1a64\": \"" + hex(in.checksum) + "\"}";
  }
  // An empty list closes on the same line as "[]".
  j += inputs.empty() ? "],\n" : "\n  ],\n";
  j += "  \"images\": {\"image1\": {\"width\": " + count(e.size1.width) +
       ", \"height\": " + count(e.size1.height) +
       "}, \"image2\": {\"width\": " + count(e.size2.width) +
       ", \"height\": " + count(e.size2.height) + "}},\n";
  j += "  \"parameters\": {\"overlap_threshold\": " + number(options.overlapThreshold) +
       ", \"match_threshold\": " + number(options.matchThreshold) +
       ", \"normalised_radius\": " + number(options.normalisedRadius) +
       ", \"curve_points\": " + count(static_cast<std::uint64_t>(options.curvePoints)) + "},\n";
  j += "  \"regions\": {\"image1\": {\"total\": " + count(e.regions1) +
       ", \"skipped\": " + count(e.improper1) + ", \"common\": " + count(e.common1) +
       "}, \"image2\": {\"total\": " + count(e.regions2) + ", \"skipped\": " + count(e.improper2) +
       ", \"common\": " + count(e.common2) + "}},\n";
  j += "  \"repeatability\": {\"correspondences\": " + count(e.correspondences.size()) +
       ", \"score\": " + number(e.repeatability) + "},\n";
  j += "  \"ground_truth\": {\"pairs\": " + count(e.groundTruthPairs) +
       ", \"regions1\": " + count(e.groundTruthRegions1) + "},\n";
  // Built before the descriptor branch because both exits append it. It starts with a comma since
  // it follows the descriptors member.
  std::string estimate;
  if (cornerError != nullptr) {
    estimate = ",\n  \"homography_estimate\": {\"mean_corner_error\": " + number(*cornerError) + ", \"within\": {";
    bool first = true;
    for (double threshold : corner_error_thresholds) {
      // The comparison uses the unrounded error: 3.0000001 is printed as 3 but gives 0 under a
      // threshold of 3.
      estimate += (first ? "\"" : ", \"") + number(threshold) + "\": " + (*cornerError <= threshold ? "1" : "0");
      first = false;
    }
    estimate += "}}";
  }
  if (!e.hasDescriptors) {
    j += "  \"descriptors\": null" + estimate + "\n}\n";
    return j;
  }
  j += "  \"descriptors\": {\"dimension\": " + count(static_cast<std::uint64_t>(e.dimension)) +
       ", \"correct_matches\": " + count(e.correctMatches) +
       ", \"matching_score\": " + number(e.matchingScore) + ", \"curve_areas\": {";
  for (std::size_t k = 0; k < e.curves.size(); ++k)
    j += (k ? ", " : "") + quoted(e.curves[k].name) + ": " + number(e.curves[k].area);
  // The two braces close curve_areas and descriptors.
  j += "}}" + estimate + "\n}\n";
  return j;
}

// One row per curve point, so a curve without points leaves no row. Names are written unquoted and
// must therefore hold no comma, quote or line break.
std::string evaluationCurvesCsv(const RegionEvaluation& e) {
  std::string csv = "curve,threshold,recall,one_minus_precision,correct,false\n";
  for (const MatchingCurve& curve : e.curves)
    for (const CurvePoint& p : curve.points)
      csv += curve.name + "," + number(p.threshold) + "," + number(p.recall) + "," +
             number(p.oneMinusPrecision) + "," + count(p.correct) + "," + count(p.falseMatches) +
             "\n";
  return csv;
}

}  // namespace regdesc
