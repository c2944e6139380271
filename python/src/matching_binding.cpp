// Exact descriptor matching on arrays: two N x D descriptor arrays (uint8 or float) in,
// the matches the match command writes out as arrays, computed without the GIL.
#include <cstdint>
#include <optional>
#include <string>

#include <regdesc/matching/descriptor_matching.h>
#include <regdesc/matching/descriptor_set.h>

#include <regdesc/support/parallel_tasks.h>

#include "bindings.h"

namespace regdesc::python {

namespace {


// The descriptor set of an N x D array of real numbers (values as float, as a descriptor
// file is read). D = 0 gives a set of that length, which the matcher refuses with its
// own message.
DescriptorSet descriptorSetOf(const py::handle& object, const char* what) {
  const auto matrix = floatMatrix(object, -1, what);
  const auto rows = static_cast<std::size_t>(matrix.shape(0));
  const auto length = static_cast<std::size_t>(matrix.shape(1));
  if (length == 0) {
    DescriptorSet set;
    set.regions.resize(rows);
    return set;
  }
  std::vector<float> values(matrix.data(), matrix.data() + rows * length);
  return descriptorSetFromValues(static_cast<int>(length), std::move(values));
}

py::tuple match(const py::object& descriptors1, const py::object& descriptors2, const py::object& ratio,
                bool mutual, const py::object& maxDistance, long long threads) {
  MatchOptions options;
  if (!ratio.is_none()) options.ratio = realArgument("ratio", ratio);
  options.mutual = mutual;
  if (!maxDistance.is_none()) options.maxDistance = realArgument("max_distance", maxDistance);
  options.threads = countArgument("threads", threads, max_thread_count);
  const DescriptorSet set1 = descriptorSetOf(descriptors1, "descriptors1");
  const DescriptorSet set2 = descriptorSetOf(descriptors2, "descriptors2");

  std::vector<DescriptorMatch> matches;
  std::string error;
  bool matched;
  {
    py::gil_scoped_release unlocked;
    matched = matchDescriptors(set1, set2, options, matches, error);
  }
  if (!matched) throw py::value_error(error);
  const auto count = static_cast<py::ssize_t>(matches.size());
  std::vector<std::int64_t> index1(matches.size()), index2(matches.size());
  std::vector<double> distance(matches.size()), second(matches.size());
  for (std::size_t k = 0; k < matches.size(); ++k) {
    index1[k] = static_cast<std::int64_t>(matches[k].index1);
    index2[k] = static_cast<std::int64_t>(matches[k].index2);
    distance[k] = matches[k].distance;
    second[k] = matches[k].secondDistance;
  }
  return py::make_tuple(arrayOf(std::move(index1), {count}), arrayOf(std::move(index2), {count}),
                        arrayOf(std::move(distance), {count}), arrayOf(std::move(second), {count}));
}

}  // namespace

void bindMatching(py::module_& module) {
  module.def("match", &match, py::arg("descriptors1"), py::arg("descriptors2"), py::arg("ratio"),
             py::arg("mutual"), py::arg("max_distance"), py::arg("threads"));
  module.attr("no_second_distance") = no_second_distance;
}

}  // namespace regdesc::python
