// The tool's command line, parsed in one place: which command runs and every option it
// takes. Commands are chosen by an exact first word (`edges`, `segments`, ...); anything
// else is the describing command, whose options come before the angle mode.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <regdesc/describing/describe_regions.h>
#include <regdesc/detectors/mser_options.h>
#include <regdesc/evaluation/region_evaluation.h>
#include <regdesc/verification/verify_options.h>

#include <regdesc/tool/run_context.h>

namespace regdesc {

enum class Command {
  describe,  // [options] ANGLE_MODE IMAGE REGIONS OUTPUT
  batch,     // [--threads N] --batch LIST
  help,      // --help, or COMMAND --help (helpTopic says which)
  version,   // --version
  edges,     // edges [options] IMAGE OUTPUT
  segments,  // segments [options] IMAGE OUTPUT
  detect,    // detect [options] IMAGE REGIONS
  match,     // match [options] DESC1 DESC2 MATCHES
  evaluate,  // evaluate --homography H --out DIR [options] IMAGE1 REGIONS1 IMAGE2 REGIONS2
  draw,      // draw [options] IMAGE REGIONS PICTURE
  exportFeatures,  // export colmap|h5 [options] DATABASE|FEATURES IMAGE_FOLDER IMAGE DESC ...
  importFeatures,  // import colmap|h5 [options] DATABASE|FEATURES OUTPUT_FOLDER
  verify,    // verify [options] DESC1 DESC2 MATCHES INLIERS
};

// Defaults of the edges command: Canny thresholds on the gradient magnitude of the grey
// levels 0..255 after Gaussian derivatives at scale S (pixels).
constexpr float default_edges_low = 8.0f;
constexpr float default_edges_high = 24.0f;
constexpr float default_edges_scale = 1.0f;

// Defaults of the segments command, chosen on the example photographs (512 x 512):
// hair, face, suit, flag stripes and background come out as regions of their own.
constexpr float default_segment_threshold = 300.0f;
constexpr int default_segment_min_size = 100;

struct CommandLine {
  Command command = Command::describe;
  Command helpTopic = Command::help;  // the command whose usage --help asks for
  std::string programName = "regdesc";

  // Shared by the commands that take them.
  int threads = 0;                             // --threads N; 0: every core the process may use
  long long maxPixels = default_max_pixels;    // --max-pixels N
  bool quiet = false;                          // --quiet: no progress text

  // describe
  std::string descriptor;    // --descriptor NAME; empty: the classic SIFT road
  float factor = DescribeOptions{}.factor;  // --factor F: the region pipeline's magnification
  bool root = false;         // --root: RootSIFT of the classic road's or sift's rows
  float maxScale = -1.0f;    // --max-scale S for colour LBP; negative: no limit
  std::string batchList;     // --batch LIST: one job per line instead of positional arguments
  std::string angles;        // --angles FILE: the angle file; empty: OUTPUT.angle (none for "-")
  int angleMode = 0;
  std::string regions;

  // edges
  float edgesLow = default_edges_low;      // --low L
  float edgesHigh = default_edges_high;    // --high H
  float edgesScale = default_edges_scale;  // --scale S
  std::string edgesPicture;                // --edges FILE.png; empty: none
  // segments
  float segmentThreshold = default_segment_threshold;  // --threshold C
  int segmentMinSize = default_segment_min_size;        // --min-size N
  std::string labelsPicture;                            // --labels FILE.png; empty: none

  // detect, and the describing command with --detector
  std::string detector;        // --detector NAME; empty: the describing command reads REGIONS
  int maxRegions = 0;          // --max-regions N; 0: all
  float detectorThreshold = std::numeric_limits<float>::quiet_NaN();  // --threshold T; NaN: default
  float detectorRadius = std::numeric_limits<float>::quiet_NaN();     // --radius K; NaN: default
  std::optional<bool> upsample;  // --upsample, --no-upsample; unset: the detector's default
  bool fullFormat = false;     // --full: the full-parameter region format
  float denseStep = 8.0f;      // --step S (dense)
  std::vector<float> denseScales = {2.0f};  // --scales A,B,... (dense)
  MserOptions mser;            // --delta, --min-area, --max-area, --max-variation, --min-diversity
  std::string mserFile;        // --mser-file FILE
  // The settings given that only some detectors take ("step", "delta", ...).
  std::vector<std::string> detectorSettings;
  // match
  double ratio = 0;            // --ratio R; 0: no ratio test
  bool mutual = false;         // --mutual
  double maxDistance = -1;     // --max-distance D; negative: no distance test
  // verify, and match --verify MODEL (which sets verifyMatches)
  VerifyOptions verify;        // --model, --threshold, --confidence, --max-iterations, --seed
  bool verifyMatches = false;
  std::string inliers;         // verify's INLIERS
  // evaluate and draw
  std::string homography;      // --homography H
  std::string estimatedHomography;  // evaluate --estimated H_EST
  std::string descriptors1, descriptors2;  // evaluate --descriptors DESC1 DESC2
  std::string outFolder;       // evaluate --out DIR
  double overlapThreshold = EvaluationOptions{}.overlapThreshold;  // --overlap E
  double matchOverlap = EvaluationOptions{}.matchThreshold;  // --match-overlap E
  double normalisedRadius = EvaluationOptions{}.normalisedRadius;  // --normalised-radius R
  std::string matches;             // draw --matches MATCHES IMAGE2 REGIONS2
  std::string image2, regions2;

  // export and import
  std::string exchangeFormat;                // colmap or h5
  std::vector<std::string> exchangeMatches;  // --matches IMAGE1 IMAGE2 MATCHES: three words per use
  bool singleCamera = false;                 // export colmap --single-camera
  std::string matchesOutput;                 // export h5 --match-file FILE
  float importRadius = 1.0f;                 // import h5 --radius R: circles where no ellipse is stored
  std::vector<std::string> exchangeFiles;    // export: IMAGE DESC, two words per image

  // Positional arguments shared by the commands.
  std::string image;
  std::string output;
};

// What detected regions are for: a region file (the detect command), or the describing
// command's one-step form on the classic road or on the pipeline's.
enum class DetectionUse { regionFile, classicRoad, pipelineRoad };

// The radius K a detector's regions get without --radius: 3 times the characteristic
// scale (1 for mser: the moment ellipse itself); in the describing command's one-step
// form, 7.5 for the classic road, whose circles describe best at that size, and 6 on the
// pipeline's road for the detectors of circles (hessian-laplace, harris-laplace, dog):
// on real view pairs that support gives about 10 to 50 % more correct matches than 3
// (bench/real_pairs.sh), while the adapted ellipses of the affine detectors gain nothing
// from it and keep 3.
float defaultDetectorRadius(const std::string& detector, DetectionUse use);

// The names --descriptor accepts, in the order the usage text lists them (the
// descriptor registry's names).
std::vector<std::string> descriptorNames();

// Option values for the command parsers: a whole decimal integer in [minimum, maximum],
// or a finite float >= minimum (> minimum when minimumAllowed is false). False, with
// "invalid value for NAME: TEXT" in error, otherwise.
bool readIntOption(const std::string& name, const std::string& text, long long minimum,
                   long long maximum, long long& value, std::string& error);
bool readFloatOption(const std::string& name, const std::string& text, float minimum,
                     bool minimumAllowed, float& value, std::string& error);

// Fills line from argv. False, with a one-line reason in error, when the words do not
// form a command (the caller prints the usage text). An empty error with a false result
// means too few arguments for the classic form, which answers with the usage text alone.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);
// The same from the words after the program name.
bool parseCommandWords(const std::vector<std::string>& words, const std::string& programName,
                       CommandLine& line, std::string& error);

// The run context the parsed options ask for, writing to out and err.
RunContext runContextOf(const CommandLine& line, std::ostream* out, std::ostream* err);

}  // namespace regdesc
