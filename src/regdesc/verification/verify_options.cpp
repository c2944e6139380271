// Limits and names of the verification settings.
#include <regdesc/verification/verify_options.h>

#include <cmath>

#include <regdesc/support/general_format.h>

namespace regdesc {

namespace {

// formatGeneral yields the number of characters written, and the string is built from exactly that
// many, so no terminator is needed.
std::string numberText(double value) {
  char text[general_format_max_chars];
  return std::string(text, formatGeneral(text, value));
}

}  // namespace

bool checkVerifyOptions(const VerifyOptions& options, std::string& message) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
  // Infinity passes the first test and needs the second.
  if (!(options.threshold > 0) || !std::isfinite(options.threshold)) {
    message = "verification threshold must be positive and finite: " + numberText(options.threshold);
    return false;
  }
  // Both ends are excluded. A confidence of 1 would make the sample bound take the logarithm of 0
  // and never stop early.
  if (!(options.confidence > 0 && options.confidence < 1)) {
    message = "verification confidence must lie between 0 and 1: " + numberText(options.confidence);
    return false;
  }
  if (options.maxIterations < 1 || options.maxIterations > max_verify_iterations) {
    message = "verification iterations must lie in 1.." + std::to_string(max_verify_iterations) + ": " +
              std::to_string(options.maxIterations);
    return false;
  }
  // An enum can hold a value outside its names after a cast, and the switches on the model would
  // then fall through to 0 or "unknown".
  if (options.model != VerifyModel::homography && options.model != VerifyModel::fundamental &&
      options.model != VerifyModel::affine) {
    message = "unknown verification model";
    return false;
  }
  return true;
}

const char* verifyModelName(VerifyModel model) {
  switch (model) {
    case VerifyModel::homography:
      return "homography";
    case VerifyModel::fundamental:
      return "fundamental";
    case VerifyModel::affine:
      return "affine";
  }
  return "unknown";
}

// On an unknown name model keeps its previous value.
bool parseVerifyModel(const std::string& name, VerifyModel& model) {
  for (VerifyModel candidate : {VerifyModel::homography, VerifyModel::fundamental, VerifyModel::affine}) {
    if (name == verifyModelName(candidate)) {
      model = candidate;
      return true;
    }
  }
  return false;
}

std::size_t minVerifyMatches(VerifyModel model) {
  switch (model) {
    case VerifyModel::homography:
      return 4;
    case VerifyModel::fundamental:
      return 8;
    case VerifyModel::affine:
      return 3;
  }
  return 0;
}

}  // namespace regdesc
