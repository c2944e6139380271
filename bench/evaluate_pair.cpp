// Evaluates the regions (and descriptors) of two views of a plane related by a known
// homography and writes what an evaluation command would: summary.json, curves.csv,
// curves.png (with descriptors), and pictures of the regions and of the matches.
//   evaluate_pair IMAGE1 REGIONS1 IMAGE2 REGIONS2 H OUT_FOLDER [THREADS]
// REGIONS1 and REGIONS2 are feature text files in the common format (regions or
// descriptors); H maps image 1 to image 2. Prints the summary.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <regdesc/drawing/curve_plot.h>
#include <regdesc/drawing/match_drawing.h>
#include <regdesc/drawing/region_drawing.h>
#include <regdesc/evaluation/evaluation_report.h>
#include <regdesc/evaluation/region_evaluation.h>
#include <regdesc/image/image_content.h>

namespace {

using namespace regdesc;

bool fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return false;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return out.good() || fail("cannot write " + path);
}

bool run(int argc, char** argv) {
  const std::string folder = argv[6];
  ImageContent image1(argv[1]), image2(argv[3]);
  if (image1.bufferType == BUF_NONE) return fail(std::string("cannot read ") + argv[1]);
  if (image2.bufferType == BUF_NONE) return fail(std::string("cannot read ") + argv[3]);
  RegionSet regions1, regions2;
  Homography h;
  std::string error;
  if (!readRegionFile(argv[2], regions1, error) || !readRegionFile(argv[4], regions2, error) ||
      !readHomographyFile(argv[5], h, error))
    return fail(error);
  std::vector<InputFile> inputs(5);
  const char* roles[] = {"image1", "regions1", "image2", "regions2", "homography"};
  for (int k = 0; k < 5; ++k)
    if (!describeInputFile(roles[k], argv[k + 1], inputs[static_cast<std::size_t>(k)], error))
      return fail(error);

  EvaluationOptions options;
  options.threads = argc > 7 ? std::atoi(argv[7]) : 0;
  RegionEvaluation result;
  if (!evaluateRegions(regions1, {image1.width, image1.height}, regions2,
                       {image2.width, image2.height}, h, options, result, error))
    return fail(error);
  const std::string summary = evaluationSummaryJson(result, options, inputs);
  if (!writeFile(folder + "/summary.json", summary) ||
      !writeFile(folder + "/curves.csv", evaluationCurvesCsv(result)))
    return false;

  Picture picture;
  if (result.hasDescriptors) {
    if (!drawCurves(result, {}, picture, error)) return fail(error);
    if (!writeFile(folder + "/curves.png", picture.bytes)) return false;
  }
  if (!drawRegions(image1, regions1.regions, {}, {}, picture, error) ||
      !writeFile(folder + "/regions1.png", picture.bytes))
    return fail(error);
  if (!drawRegions(image2, regions2.regions, {}, {}, picture, error) ||
      !writeFile(folder + "/regions2.png", picture.bytes))
    return fail(error);
  // Nearest-neighbour matches with descriptors, else the repeatability's pairs.
  std::vector<RegionMatch> matches;
  if (result.hasDescriptors) {
    for (const NearestNeighbourMatch& m : result.nearestNeighbours)
      matches.push_back({m.index1, m.index2});
  } else {
    for (const RegionPair& p : result.correspondences) matches.push_back({p.index1, p.index2});
  }
  if (!drawMatches(image1, image2, regions1.regions, regions2.regions, matches, &h, {}, picture,
                   error) ||
      !writeFile(folder + "/matches.png", picture.bytes))
    return fail(error);
  std::fputs(summary.c_str(), stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr,
                 "usage: evaluate_pair IMAGE1 REGIONS1 IMAGE2 REGIONS2 H OUT_FOLDER [THREADS]\n");
    return 1;
  }
  return run(argc, argv) ? 0 : 1;
}
