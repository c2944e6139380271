// Match verification on arrays: regions, matched index pairs and (optionally) angles and
// distance ratios in; the model, the inlier indices and the sample count out, computed
// without the GIL.
#include <cstdint>
#include <string>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/verify_matches.h>

#include "bindings.h"

namespace regdesc::python {

namespace {

constexpr int max_threads = 1024;  // the command line's limit for --threads
constexpr int region_columns = 5;  // x y a b c

// Everything that touches Python objects happens first, under the GIL: the options are parsed and
// checked, then the arrays, and each match is copied into a Correspondence. verifyMatches then
// works on that C++ data alone. Bad input and a failed verification both reach the caller as
// ValueError.
py::tuple verify(const py::object& regions1, const py::object& regions2, const py::object& matches,
                 const py::object& angles1, const py::object& angles2, const py::object& ratios,
                 const std::string& model, const py::object& threshold, const py::object& confidence,
                 const py::object& maxIterations, const py::object& seed, long long threads, bool useAffine) {
  VerifyOptions options;
  if (!parseVerifyModel(model, options.model))
    throw py::value_error("invalid value for model: " + model + " (homography, fundamental or affine)");
  options.threshold = realArgument("threshold", threshold);
  options.confidence = realArgument("confidence", confidence);
  const long long iterations = wholeArgument("max_iterations", maxIterations);
  // Checked on the long long, so a value too large for int is rejected before the cast can change
  // it.
  if (iterations < 1 || iterations > max_verify_iterations)
    throw py::value_error("invalid value for max_iterations: " + std::to_string(iterations));
  options.maxIterations = static_cast<int>(iterations);
  const long long seedValue = wholeArgument("seed", seed);
  // Without this test the unsigned cast would wrap: -1 would become 2^64 - 1.
  if (seedValue < 0) throw py::value_error("invalid value for seed: " + std::to_string(seedValue));
  options.seed = static_cast<std::uint64_t>(seedValue);
  options.threads = countArgument("threads", threads, max_threads);
  options.useAffine = useAffine;
  std::string error;
  if (!checkVerifyOptions(options, error)) throw py::value_error(error);

  const auto r1 = realMatrix(regions1, region_columns, "regions1");
  const auto r2 = realMatrix(regions2, region_columns, "regions2");
  const auto pairs = realMatrix(matches, 2, "matches");
  const py::ssize_t count = pairs.shape(0);
  // Angles count only as a pair: if either is None, the other is ignored, its length unchecked,
  // and no match gets an affine map.
  const bool withAngles = !angles1.is_none() && !angles2.is_none();
  py::array_t<double, py::array::c_style> a1, a2, order;
  if (withAngles) {
    // The reshape turns a flat array of n angles into the n x 1 matrix that is asked for here; an
    // n x 1 array keeps its shape.
    a1 = realMatrix(py::module_::import("numpy").attr("reshape")(angles1, py::make_tuple(-1, 1)), 1, "angles1");
    a2 = realMatrix(py::module_::import("numpy").attr("reshape")(angles2, py::make_tuple(-1, 1)), 1, "angles2");
    // The loop looks angles up by region index, ratios by match index, hence the different lengths
    // required.
    if (a1.shape(0) != r1.shape(0) || a2.shape(0) != r2.shape(0))
      throw py::value_error("angles1 and angles2 must hold one angle per region");
  }
  if (!ratios.is_none()) {
    order = realMatrix(py::module_::import("numpy").attr("reshape")(ratios, py::make_tuple(-1, 1)), 1, "ratios");
    if (order.shape(0) != count) throw py::value_error("ratios must hold one value per match");
  }

  std::vector<Correspondence> correspondences(static_cast<std::size_t>(count));
  for (py::ssize_t k = 0; k < count; ++k) {
    const double i1 = pairs.at(k, 0), i2 = pairs.at(k, 1);
    // Written as a negated range so that NaN, which fails every comparison, is rejected too. The
    // casts run only on values already in range. With 10 regions, 9 passes, 10 fails, and 2.5
    // fails because it truncates to 2.
    if (!(i1 >= 0 && i1 < static_cast<double>(r1.shape(0)) && i2 >= 0 && i2 < static_cast<double>(r2.shape(0))) ||
        i1 != static_cast<double>(static_cast<py::ssize_t>(i1)) || i2 != static_cast<double>(static_cast<py::ssize_t>(i2)))
      throw py::value_error("match " + std::to_string(k) + " is out of range");
    const auto j1 = static_cast<py::ssize_t>(i1), j2 = static_cast<py::ssize_t>(i2);
    Correspondence& c = correspondences[static_cast<std::size_t>(k)];
    c.x1 = r1.at(j1, 0), c.y1 = r1.at(j1, 1), c.x2 = r2.at(j2, 0), c.y2 = r2.at(j2, 1);
    if (withAngles) {
      const DescriptorRegion e1{0, 0, r1.at(j1, 2), r1.at(j1, 3), r1.at(j1, 4)};
      const DescriptorRegion e2{0, 0, r2.at(j2, 2), r2.at(j2, 3), r2.at(j2, 4)};
      double map[4];
      // On failure map is not read, and the match still takes part with its two positions.
      if (localAffineMap(e1, a1.at(j1, 0), e2, a2.at(j2, 0), map)) {
        c.a11 = map[0], c.a12 = map[1], c.a21 = map[2], c.a22 = map[3];
        c.hasAffine = true;
      }
    }
    if (!ratios.is_none()) c.order = order.at(k, 0);
  }

  VerifyResult result;
  bool verified;
  {
    // No Python object may be touched in this scope. It closes before the throw and the array
    // building below, which need the GIL again.
    py::gil_scoped_release unlocked;
    verified = verifyMatches(correspondences, options, result, error);
  }
  if (!verified) throw py::value_error(error);
  std::vector<double> matrix(9);
  // Row by row: k = 5 fills from m[1][2].
  for (int k = 0; k < 9; ++k) matrix[static_cast<std::size_t>(k)] = result.model.m[k / 3][k % 3];
  std::vector<std::int64_t> inliers(result.inliers.begin(), result.inliers.end());
  // Read before the return statement moves inliers away.
  const auto kept = static_cast<py::ssize_t>(inliers.size());
  return py::make_tuple(arrayOf(std::move(matrix), {3, 3}), arrayOf(std::move(inliers), {kept}), result.samples,
                        result.usedAffine);
}

}  // namespace

void bindVerification(py::module_& module) {
  // No argument has a default, so callers pass all thirteen, with None for absent angles or
  // ratios.
  module.def("verify", &verify, py::arg("regions1"), py::arg("regions2"), py::arg("matches"), py::arg("angles1"),
             py::arg("angles2"), py::arg("ratios"), py::arg("model"), py::arg("threshold"), py::arg("confidence"),
             py::arg("max_iterations"), py::arg("seed"), py::arg("threads"), py::arg("use_affine"));
}

}  // namespace regdesc::python
