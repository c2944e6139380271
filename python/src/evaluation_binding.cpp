// The evaluation of two views' regions on arrays: repeatability, correspondences and,
// with descriptors, the matching score and recall / 1-precision curves, as the evaluate
// command computes them, without the GIL.
#include <climits>
#include <cstdint>
#include <string>

#include <regdesc/evaluation/region_evaluation.h>

#include <regdesc/support/parallel_tasks.h>

#include "bindings.h"
#include "geometry_arrays.h"

namespace regdesc::python {

namespace {


// A pair (width, height) of whole numbers, as an image size.
ImageSize sizeOf(const py::handle& object, const char* what) {
  // The length is asked for only once the object is known to be a sequence. Strings are excluded
  // by name, since a two-character string is also a sequence of length 2.
  if (!py::isinstance<py::sequence>(object) || py::isinstance<py::str>(object) || py::len(object) != 2)
    throw py::type_error(std::string(what) + " must be a pair (width, height)");
  const py::sequence pair = py::reinterpret_borrow<py::sequence>(object);
  // Python's operator.index accepts integers, NumPy's included, and refuses floats, so 640.0 is an
  // error and is not quietly converted.
  const py::object index = py::module_::import("operator").attr("index");
  long long side[2];
  for (int k = 0; k < 2; ++k) {
    try {
      side[k] = index(pair[static_cast<std::size_t>(k)]).cast<long long>();
    } catch (py::error_already_set&) {
      throw py::type_error(std::string(what) + " must be a pair (width, height) of whole numbers");
    }
  }
  // Each side is range-checked as a long long before it is narrowed; UINT_MAX is the largest value
  // an unsigned side can hold.
  return {static_cast<unsigned>(countArgument(what, side[0], UINT_MAX)),
          static_cast<unsigned>(countArgument(what, side[1], UINT_MAX))};
}

// The regions and, with descriptors, their rows: one per region, or with rowRegions
// (the region index of every row, as describe() returns it) one or more per region.
RegionSet regionSetOf(const py::handle& regions, const py::handle& descriptors, const py::handle& rowRegions,
                      const char* regionsName, const char* descriptorsName) {
  RegionSet set;
  set.regions = ellipsesOf(regions, regionsName);
  // Without descriptors the set carries regions alone, and the dimension and row fields keep their
  // initial state.
  if (descriptors.is_none()) return set;
  if (rowRegions.is_none()) {
    // With no row owners given, row k belongs to region k, so the matrix must have as many rows as
    // there are regions. firstRow is left as it was constructed in this case.
    const auto values = floatMatrix(descriptors, static_cast<py::ssize_t>(set.size()), descriptorsName);
    set.dimension = static_cast<int>(values.shape(1));
    set.descriptors.assign(values.data(), values.data() + values.size());
    return set;
  }
  const auto owners = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(rowRegions);
  if (!owners || owners.ndim() != 1)
    throw py::value_error(std::string("the row regions of ") + descriptorsName + " must be a 1-dimensional array");
  // Here the row count comes from the owners, one per descriptor row, and may exceed the number of
  // regions.
  const auto values = floatMatrix(descriptors, owners.shape(0), descriptorsName);
  set.dimension = static_cast<int>(values.shape(1));
  set.descriptors.assign(values.data(), values.data() + values.size());
  // Rows in region order, every region with at least one.
  set.firstRow.assign(1, 0);
  std::size_t row = 0;
  const std::size_t rows = static_cast<std::size_t>(owners.shape(0));
  for (std::size_t k = 0; k < set.size(); ++k) {
    // The row position carries on from one region to the next, so a single pass both groups the
    // rows and checks their order.
    const std::size_t first = row;
    while (row < rows && owners.data()[row] == static_cast<std::int64_t>(k)) ++row;
    // No progress means that region k has no row at this position. Owners 0, 2 for three regions
    // stop here at region 1, as the row in its place belongs to region 2.
    if (row == first)
      throw py::value_error(std::string("the rows of ") + descriptorsName + " do not follow " + regionsName +
                            ": region " + std::to_string(k) + " has no row in order");
    set.firstRow.push_back(row);
  }
  // Rows left after the last region have an owner outside the regions or out of order. Owners 0,
  // 1, 0 for two regions leave row 2 over.
  if (row != rows)
    throw py::value_error(std::string("the rows of ") + descriptorsName + " do not follow " + regionsName +
                          ": row " + std::to_string(row) + " belongs to no region in order");
  return set;
}

// Turns the curve's list of points into one array per quantity, with entry k of each describing
// the same point. It builds Python objects, so evaluate calls it after the GIL is back.
py::dict curveOf(const MatchingCurve& curve) {
  const auto count = static_cast<py::ssize_t>(curve.points.size());
  std::vector<double> threshold, recall, falseShare;
  std::vector<std::uint64_t> correct, wrong;
  for (const CurvePoint& point : curve.points) {
    threshold.push_back(point.threshold);
    recall.push_back(point.recall);
    falseShare.push_back(point.oneMinusPrecision);
    correct.push_back(point.correct);
    wrong.push_back(point.falseMatches);
  }
  py::dict out;
  out["name"] = curve.name;
  out["threshold"] = arrayOf(std::move(threshold), {count});
  out["recall"] = arrayOf(std::move(recall), {count});
  out["one_minus_precision"] = arrayOf(std::move(falseShare), {count});
  out["correct"] = arrayOf(std::move(correct), {count});
  out["false_matches"] = arrayOf(std::move(wrong), {count});
  out["area"] = curve.area;
  return out;
}

// Arguments are checked and copied into C++ structures first, the evaluation runs on those without
// the GIL, and the result is then unpacked into a dictionary. Its keys are set whether or not
// descriptors were given, so has_descriptors tells the two cases apart.
py::dict evaluate(const py::object& regions1, const py::object& size1, const py::object& regions2,
                  const py::object& size2, const py::object& homographyArray, const py::object& descriptors1,
                  const py::object& descriptors2, const py::object& rows1, const py::object& rows2, double overlap, double matchOverlap, double normalisedRadius,
                  long long threads) {
  EvaluationOptions options;
  options.overlapThreshold = overlap;
  options.matchThreshold = matchOverlap;
  options.normalisedRadius = normalisedRadius;
  options.threads = countArgument("threads", threads, max_thread_count);
  // The comparison is true when exactly one of the two is None. Both or neither is accepted.
  if (descriptors1.is_none() != descriptors2.is_none())
    throw py::value_error("descriptors1 and descriptors2 must be given together");
  const ImageSize first = sizeOf(size1, "size1"), second = sizeOf(size2, "size2");
  const RegionSet set1 = regionSetOf(regions1, descriptors1, rows1, "regions1", "descriptors1");
  const RegionSet set2 = regionSetOf(regions2, descriptors2, rows2, "regions2", "descriptors2");
  const Homography homography = homographyOf(homographyArray, "homography");

  RegionEvaluation result;
  std::string error;
  bool evaluated;
  {
    // The block uses only C++ data and reports failure through a flag and a text; the Python
    // exception is raised after it.
    py::gil_scoped_release unlocked;
    evaluated = evaluateRegions(set1, first, set2, second, homography, options, result, error);
  }
  if (!evaluated) throw py::value_error(error);

  // The count is fixed here because the vectors are moved into arrays below. Index pairs are
  // stored flat, so (0, 3) and (2, 1) become 0, 3, 2, 1 and are shaped 2 x 2; an empty result
  // gives a 0 x 2 array.
  const auto pairs = static_cast<py::ssize_t>(result.correspondences.size());
  std::vector<std::int64_t> pairIndex;
  std::vector<double> pairError;
  for (const RegionPair& pair : result.correspondences) {
    pairIndex.insert(pairIndex.end(), {static_cast<std::int64_t>(pair.index1), static_cast<std::int64_t>(pair.index2)});
    pairError.push_back(pair.overlapError);
  }
  py::dict out;
  out["repeatability"] = result.repeatability;
  out["correspondences"] = arrayOf(std::move(pairIndex), {pairs, py::ssize_t{2}});
  out["overlap_errors"] = arrayOf(std::move(pairError), {pairs});
  out["regions"] = py::make_tuple(result.regions1, result.regions2);
  out["improper"] = py::make_tuple(result.improper1, result.improper2);
  out["common"] = py::make_tuple(result.common1, result.common2);
  out["ground_truth_pairs"] = result.groundTruthPairs;
  out["ground_truth_regions1"] = result.groundTruthRegions1;
  out["has_descriptors"] = result.hasDescriptors;
  out["correct_matches"] = result.correctMatches;
  out["matching_score"] = result.matchingScore;

  const auto neighbours = static_cast<py::ssize_t>(result.nearestNeighbours.size());
  std::vector<std::int64_t> neighbourIndex;
  std::vector<double> distance, ratio;
  // A vector of bool packs its values into bits and has no plain array of bools to hand over, so
  // these are copied one by one into a NumPy array below, unlike the other columns.
  std::vector<bool> correctList;
  for (const NearestNeighbourMatch& match : result.nearestNeighbours) {
    neighbourIndex.insert(neighbourIndex.end(),
                          {static_cast<std::int64_t>(match.index1), static_cast<std::int64_t>(match.index2)});
    distance.push_back(match.distance);
    ratio.push_back(match.distanceRatio);
    correctList.push_back(match.correct);
  }
  py::array_t<bool> correct(neighbours);
  for (py::ssize_t k = 0; k < neighbours; ++k) correct.mutable_data()[k] = correctList[static_cast<std::size_t>(k)];
  out["neighbours"] = arrayOf(std::move(neighbourIndex), {neighbours, py::ssize_t{2}});
  out["neighbour_distances"] = arrayOf(std::move(distance), {neighbours});
  out["neighbour_ratios"] = arrayOf(std::move(ratio), {neighbours});
  out["neighbour_correct"] = correct;
  py::list curves;
  // The curves stay a list of dictionaries, in the library's order, because each may have a
  // different number of points.
  for (const MatchingCurve& curve : result.curves) curves.append(curveOf(curve));
  out["curves"] = curves;
  return out;
}

}  // namespace

void bindEvaluation(py::module_& module) {
  // Names are tied to parameters by position. The overlap, match overlap and radius are
  // neighbouring doubles, so a swap here would compile and silently exchange their values.
  module.def("evaluate", &evaluate, py::arg("regions1"), py::arg("size1"), py::arg("regions2"),
             py::arg("size2"), py::arg("homography"), py::arg("descriptors1"), py::arg("descriptors2"),
             py::arg("rows1"), py::arg("rows2"), py::arg("overlap"), py::arg("match_overlap"), py::arg("normalised_radius"), py::arg("threads"));
}

}  // namespace regdesc::python
